#pragma once
#include <cstdint>

// The five channels of CPixelCMYK at 16 bits each.
struct CPixelCMYK80
{
    uint16_t m_aChannel[5] = {0, 0, 0, 0, 0};

    constexpr bool operator==(const CPixelCMYK80&) const = default;
};

static_assert(sizeof(CPixelCMYK80) == 10, "an 80-bit CMYK pixel is ten bytes");
