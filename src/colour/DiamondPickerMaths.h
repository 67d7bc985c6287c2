#pragma once
// What the diamond picker's building, painting and picking share.
#include <algorithm>
#include <cstdint>

namespace diamondpicker
{
// The middle of the hue ring, as a fraction of the picker's size: halfway
// between the ring's inner and outer diameter.
inline constexpr double kRingMiddle = 0.8076923;
// Below this the diamond's local half-height counts as none.
inline constexpr double kFlat = 0.00001;

// Rounds half away from zero.
inline long Round(double v)
{
    return long(v > 0.0 ? v + 0.5 : v - 0.5);
}

// A byte from a value 0..255, rounded and held to the byte.
inline uint8_t Byte(double v)
{
    return uint8_t(std::clamp<long>(Round(v), 0, 255));
}
} // namespace diamondpicker
