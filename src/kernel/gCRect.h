#pragma once
#include <cstdint>

// An integer rectangle; the right and bottom edges lie outside it.
struct gCRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr gCRect() = default;
    constexpr gCRect(int32_t l, int32_t t, int32_t r, int32_t b)
        : left(l), top(t), right(r), bottom(b)
    {
    }
    constexpr bool operator==(const gCRect&) const = default;
    constexpr int32_t Width() const { return right - left; }
    constexpr int32_t Height() const { return bottom - top; }
};
