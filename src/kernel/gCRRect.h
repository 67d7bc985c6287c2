/*
 * Keeps a rectangle as four edges, stored as given and never put in order, so an inverted one is a
 * valid value that counts as empty. Intersection relies on this to express that nothing is shared,
 * and Union tests for it before it compares edges.
 */
#pragma once

#include "gCRPoint.h"

// A rectangle of single-precision reals; the right and bottom edges lie
// outside it. Its operations are those of gCRect, computed in reals without
// rounding.
struct gCRRect
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    constexpr gCRRect() = default;
    constexpr gCRRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr bool operator==(const gCRRect&) const = default;
    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    // Written as negated comparisons so that an edge that is not a number makes the rectangle
    // empty; right <= left would be false for it.
    constexpr bool IsEmpty() const { return !(right > left) || !(bottom > top); }
    constexpr void Offset(float dx, float dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr bool Contains(const gCRPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr bool Overlaps(const gCRRect& r) const
    {
        // The smaller right edge must lie strictly beyond the larger left one, and likewise
        // downwards. Spans 0 to 10 and 10 to 20 compare 10 with 10 and do not overlap, nor does a
        // rectangle without width or height overlap anything.
        return (right < r.right ? right : r.right) > (left > r.left ? left : r.left) &&
               (bottom < r.bottom ? bottom : r.bottom) > (top > r.top ? top : r.top);
    }
    constexpr gCRRect Intersection(const gCRRect& r) const
    {
        // Spans 0 to 10 and 20 to 30 give left 20 and right 10, a width of -10, so test IsEmpty
        // before using the sides.
        return gCRRect(left > r.left ? left : r.left, top > r.top ? top : r.top,
                       right < r.right ? right : r.right, bottom < r.bottom ? bottom : r.bottom);
    }
    constexpr gCRRect Union(const gCRRect& r) const
    {
        // Without these tests an empty rectangle at the origin would stretch the result to 0, 0.
        // When both are empty the answer is this one, edges unchanged.
        if (r.IsEmpty())
            return *this;
        if (IsEmpty())
            return r;
        return gCRRect(left < r.left ? left : r.left, top < r.top ? top : r.top,
                       right > r.right ? right : r.right, bottom > r.bottom ? bottom : r.bottom);
    }

    static long Difference(const gCRRect& a, const gCRRect& b, gCRRect* out);
    static gCRRect FitInside(const gCRRect& content, const gCRRect& frame);
    float DistanceToPoint(const gCRPoint& p) const;
    gCRRect GetBoundsRotate(float angle) const;
    gCRRect GetBoundsRotate(float angle, const gCRPoint& centre) const;
    void Rotate(float angle, gCRPoint* out) const;
    void Rotate(float angle, const gCRPoint& centre, gCRPoint* out) const;
    // The half is kept: edges 0 and 5 give 2.5, where gCRect answers 2.
    gCRPoint Centre() const { return gCRPoint((left + right) * 0.5f, (top + bottom) * 0.5f); }
};
