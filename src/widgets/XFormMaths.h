#pragma once
#include <algorithm>

#include "gCRPoint.h"
#include "gCRRect.h"

// The small geometry the transform widget repeats: turning a vector and the
// box around four corners.
namespace xform
{
// One turn in radians, as the rotations in turns are converted.
inline constexpr float kTurn = 6.2831855f;

// The vector turned by the angle whose sine and cosine are given:
// (x cos a − y sin a, x sin a + y cos a).
inline gCRPoint Rot(float sine, float cosine, const gCRPoint& v)
{
    return gCRPoint(v.x * cosine - v.y * sine, v.x * sine + v.y * cosine);
}

// The smallest and largest x and y of four corners.
inline gCRRect BoxOf(const gCRPoint* c)
{
    return gCRRect(std::min({c[0].x, c[1].x, c[2].x, c[3].x}), std::min({c[0].y, c[1].y, c[2].y, c[3].y}),
                   std::max({c[0].x, c[1].x, c[2].x, c[3].x}), std::max({c[0].y, c[1].y, c[2].y, c[3].y}));
}
} // namespace xform
