#pragma once
#include <cstdint>

// Three colour bytes without alpha, in the order of CPixel's low three bytes
// in memory: blue, green, red. Operations treat the three alike.
struct CPixel24
{
    uint8_t m_aChannel[3] = {0, 0, 0};

    constexpr CPixel24() = default;
    constexpr CPixel24(uint8_t b, uint8_t g, uint8_t r) : m_aChannel{b, g, r} {}
    constexpr bool operator==(const CPixel24&) const = default;
};

static_assert(sizeof(CPixel24) == 3, "a 24-bit pixel is three bytes");
