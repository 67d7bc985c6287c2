#pragma once

// A point of single-precision reals.
struct gCRPoint
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr gCRPoint() = default;
    constexpr gCRPoint(float px, float py) : x(px), y(py) {}
    constexpr bool operator==(const gCRPoint&) const = default;
};
