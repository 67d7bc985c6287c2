#pragma once
#include <cmath>
#include <cstdint>

// The painting aids round half away from zero wherever they round.
namespace AidsMaths
{
inline double RoundHalfAway(double v)
{
    return v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}
inline int64_t RoundToInt(double v)
{
    return int64_t(RoundHalfAway(v));
}
} // namespace AidsMaths
