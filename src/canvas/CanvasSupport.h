#pragma once
// Small pieces of geometry the canvas's files share. Internal to the canvas
// library.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRect.h"

namespace CanvasSupport
{
// One turn in radians, in single precision as every turn is converted.
constexpr float kTurn = 6.2831855f;

// The largest side a scaled view may have, and the farthest its corner may
// be placed: far beyond any screen, and small enough that every edge of the
// view, turned or not, is a whole number a float holds exactly.
constexpr int32_t kMaxViewSide = 1 << 22;
constexpr int64_t kMaxViewCorner = int64_t(1) << 22;

// The view moved so that its top-left corner is (x, y), its size kept; the
// corner is held within kMaxViewCorner.
inline gCRect PlacedAt(const gCRect& view, int64_t x, int64_t y)
{
    const auto left = int32_t(std::clamp(x, -kMaxViewCorner, kMaxViewCorner));
    const auto top = int32_t(std::clamp(y, -kMaxViewCorner, kMaxViewCorner));
    return gCRect(left, top, left + view.Width(), top + view.Height());
}

// A message's 64-bit value carrying an address: the whole pointer.
inline int64_t AsValue(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The view's half size as its centre lies from its top-left corner, the
// halving done by an arithmetic shift of the summed edges.
inline gCPoint HalfSize(const gCRect& view)
{
    return gCPoint(int32_t(((int64_t(view.right) + view.left) >> 1) - view.left),
                   int32_t(((int64_t(view.bottom) + view.top) >> 1) - view.top));
}

// The centre the view turns about, in the widget's pixels.
inline gCRPoint TurnCentre(const gCRect& view)
{
    const gCPoint c = view.Centre();
    return gCRPoint(float(c.x), float(c.y));
}

// How far to move one axis of the view (its near and far edge) so that the
// painting, `turned` wide once turned, reaches at least the middle of a
// window `window` wide from whichever side it was pushed to; a painting
// narrower than half the window stays wholly inside.
inline int64_t ReachMiddle(int64_t nearEdge, int64_t farEdge, int64_t turned, int64_t window)
{
    const int64_t grown = turned - (farEdge - nearEdge);
    const int64_t maxNear = std::max(window - turned, window / 2) + grown / 2;
    const int64_t minFar = std::min(turned, window / 2) - grown / 2;
    if (nearEdge > maxNear)
        return maxNear - nearEdge;
    if (farEdge < minFar)
        return minFar - farEdge;
    return 0;
}

inline gCPoint ReachingMiddle(const gCRect& view, const gCRect& turned, int32_t windowWidth, int32_t windowHeight)
{
    return gCPoint(int32_t(ReachMiddle(view.left, view.right, turned.Width(), windowWidth)),
                   int32_t(ReachMiddle(view.top, view.bottom, turned.Height(), windowHeight)));
}
} // namespace CanvasSupport
