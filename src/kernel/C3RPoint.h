#pragma once

// A point of single-precision reals in three dimensions.
struct C3RPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr C3RPoint() = default;
    constexpr C3RPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
    constexpr bool operator==(const C3RPoint&) const = default;
};
