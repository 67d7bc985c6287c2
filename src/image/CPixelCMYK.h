#pragma once
#include <cstdint>

// Four ink channels and alpha, 8 bits each, in the order cyan, magenta,
// yellow, black, alpha.
struct CPixelCMYK
{
    uint8_t m_aChannel[5] = {0, 0, 0, 0, 0};

    constexpr bool operator==(const CPixelCMYK&) const = default;
};

static_assert(sizeof(CPixelCMYK) == 5, "a CMYK pixel is five bytes");
