#pragma once
#include <cmath>

#include "gCMaths.h"
#include "gCRPoint.h"

// The rectangle operations shared by gCRect and gCRRect, written once over
// the coordinate type. Internal to the two rectangle types.
namespace gCRectOps
{
template <class T> T Min(T a, T b)
{
    return a < b ? a : b;
}
template <class T> T Max(T a, T b)
{
    return a > b ? a : b;
}

template <class R> long Difference(const R& a, const R& b, R* out)
{
    if (Min(a.right, b.right) <= Max(a.left, b.left) ||
        Max(a.top, b.top) >= Min(a.bottom, b.bottom))
    {
        out[0] = a;
        return 1;
    }
    if (a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom)
        return 0;
    long n = 0;
    if (b.top > a.top)
        out[n++] = R(a.left, a.top, a.right, b.top);
    if (a.bottom > b.bottom)
        out[n++] = R(a.left, b.bottom, a.right, a.bottom);
    const auto top = Max(a.top, b.top);
    const auto bottom = Min(a.bottom, b.bottom);
    if (b.left > a.left)
        out[n++] = R(a.left, top, b.left, bottom);
    if (a.right > b.right)
        out[n++] = R(b.right, top, a.right, bottom);
    return n;
}

// Distance from p to the outline of r, with p's coordinates as reals.
template <class R> float DistanceToPoint(const R& r, float px, float py)
{
    const float left = float(r.left), top = float(r.top);
    const float right = float(r.right), bottom = float(r.bottom);
    const float toTopOrBottom = Min(std::fabs(py - top), std::fabs(py - bottom));
    const float toLeftOrRight = Min(std::fabs(px - left), std::fabs(px - right));
    // Inside, the nearest of all four sides: a point near a side edge is near
    // the outline, whatever its distance to the top and bottom.
    if (left < px && px < right && top < py && py < bottom)
        return Min(toTopOrBottom, toLeftOrRight);
    if (left < px && px < right)
        return toTopOrBottom;
    if (top < py && py < bottom)
        return toLeftOrRight;
    const float cx = px < right ? left : right;
    const float cy = py > top ? bottom : top;
    return std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
}

// The corners of r relative to (cx, cy), turned: top left, top right, bottom
// right, bottom left.
template <class R> void TurnCorners(const R& r, float angle, float cx, float cy, gCRPoint* out)
{
    float s, c;
    LutSinCos(angle, s, c);
    const float xs[4] = {float(r.left) - cx, float(r.right) - cx, float(r.right) - cx,
                         float(r.left) - cx};
    const float ys[4] = {float(r.top) - cy, float(r.top) - cy, float(r.bottom) - cy,
                         float(r.bottom) - cy};
    for (int k = 0; k < 4; ++k)
        out[k] = gCRPoint(c * xs[k] - s * ys[k], s * xs[k] + c * ys[k]);
}
} // namespace gCRectOps
