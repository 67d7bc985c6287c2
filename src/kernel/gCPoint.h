#pragma once
#include <cstdint>

// An integer point; the origin is at the top left, y grows downwards.
struct gCPoint
{
    int32_t x = 0;
    int32_t y = 0;

    constexpr gCPoint() = default;
    constexpr gCPoint(int32_t px, int32_t py) : x(px), y(py) {}
    constexpr bool operator==(const gCPoint&) const = default;
};
