#pragma once
#include <cmath>

// Layout reals become whole pixels by rounding to the nearest integer with
// halves away from zero: 0.5 is added to a positive value or taken from a
// negative one, and the result truncated.
inline long RoundHalfAway(double value)
{
    return long(value >= 0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5));
}
