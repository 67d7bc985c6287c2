#pragma once
#include <cstdint>

// An integer point in three dimensions.
struct C3Point
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    constexpr C3Point() = default;
    constexpr C3Point(int32_t px, int32_t py, int32_t pz) : x(px), y(py), z(pz) {}
    constexpr bool operator==(const C3Point&) const = default;
};
