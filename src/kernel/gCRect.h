#pragma once
#include <cstdint>

#include "gCPoint.h"
#include "gCRPoint.h"

// An integer rectangle; the right and bottom edges lie outside it, so two
// rectangles that only share an edge do not overlap. The origin is at the top
// left, y grows downwards; angles are in radians, positive clockwise on the
// screen.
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
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr void Offset(int32_t dx, int32_t dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr bool Contains(const gCPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr bool Overlaps(const gCRect& r) const
    {
        return (right < r.right ? right : r.right) > (left > r.left ? left : r.left) &&
               (bottom < r.bottom ? bottom : r.bottom) > (top > r.top ? top : r.top);
    }
    // The common part; empty (possibly inverted) when they do not overlap.
    constexpr gCRect Intersection(const gCRect& r) const
    {
        return gCRect(left > r.left ? left : r.left, top > r.top ? top : r.top,
                      right < r.right ? right : r.right, bottom < r.bottom ? bottom : r.bottom);
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    constexpr gCRect Union(const gCRect& r) const
    {
        if (r.IsEmpty())
            return *this;
        if (IsEmpty())
            return r;
        return gCRect(left < r.left ? left : r.left, top < r.top ? top : r.top,
                      right > r.right ? right : r.right, bottom > r.bottom ? bottom : r.bottom);
    }

    // The parts of a not covered by b, at most 4, into out; answers how many:
    // the strip above b, the strip below it, then left and right of it between
    // those. 1 (a itself) when they do not overlap, 0 when b covers a.
    static long Difference(const gCRect& a, const gCRect& b, gCRect* out);
    // The content centred in the frame when it fits, else scaled down,
    // keeping its proportions, to the frame's width or height and centred.
    static gCRect FitInside(const gCRect& content, const gCRect& frame);
    // The distance from the point to the rectangle's outline.
    float DistanceToPoint(const gCPoint& p) const;
    // The bounds of the rectangle turned about its centre, or about a point;
    // the rotated corners are rounded half away from zero.
    gCRect GetBoundsRotate(float angle) const;
    gCRect GetBoundsRotate(float angle, const gCPoint& centre) const;
    // The corners turned, top left, top right, bottom right, bottom left.
    void Rotate(float angle, gCRPoint* out) const;
    void Rotate(float angle, const gCRPoint& centre, gCRPoint* out) const;
    // The centre the forms without a centre turn about, halves rounded down.
    gCPoint Centre() const;
};
