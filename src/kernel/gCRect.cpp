/*
 * Fits, measures and turns integer rectangles, with the turning itself done in single precision by
 * gCRectOps. Corners come back relative to the centre; the bounds are rounded to whole numbers
 * before the centre is added, while Rotate hands out the corners as unrounded reals.
 */
#include "gCRect.h"

#include <cstdint>

#include "gCRectOps.h"

namespace
{
// The cast truncates towards zero, so the half must carry the sign of v: -2.5 becomes -3, where
// adding 0.5 would give -2. The result must fit 32 bits.
int32_t RoundHalfAway(float v)
{
    return int32_t(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// a × b / c in 64 bits, truncated towards zero; 0 when c is 0.
int32_t ScaleSide(int32_t a, int32_t b, int32_t c)
{
    return c == 0 ? 0 : int32_t(int64_t(a) * b / c);
}
} // namespace

long gCRect::Difference(const gCRect& a, const gCRect& b, gCRect* out)
{
    return gCRectOps::Difference(a, b, out);
}

gCRect gCRect::FitInside(const gCRect& content, const gCRect& frame)
{
    const int32_t w = content.Width(), h = content.Height();
    const int32_t W = frame.Width(), H = frame.Height();
    if (W >= w && H >= h)
    {
        // An odd remainder leaves the extra unit on the right or at the bottom: 5 spare columns
        // put 2 on the left and 3 on the right.
        const int32_t left = frame.left + (W - w) / 2;
        const int32_t top = frame.top + (H - h) / 2;
        return gCRect(left, top, left + w, top + h);
    }
    // Compared as floats, since integer division would drop the fractions that decide and would
    // fail on a side of 0. Content of 400 × 300 in 200 × 200 compares about 0.67 with 0.5, so the
    // width decides: the height becomes 150 and the top margin 25.
    if (float(H) / float(h) > float(W) / float(w))
    {
        const int32_t height = ScaleSide(h, W, w);
        const int32_t top = frame.top + (H - height) / 2;
        return gCRect(frame.left, top, frame.right, top + height);
    }
    const int32_t width = ScaleSide(w, H, h);
    const int32_t left = frame.left + (W - width) / 2;
    return gCRect(left, frame.top, left + width, frame.bottom);
}

float gCRect::DistanceToPoint(const gCPoint& p) const
{
    return gCRectOps::DistanceToPoint(*this, float(p.x), float(p.y));
}

gCPoint gCRect::Centre() const
{
    // The sum is widened first because two large edges can exceed 32 bits. The shift rounds down
    // for negative sums too: edges -3 and 0 give -2, where dividing by 2 would give -1.
    return gCPoint(int32_t((int64_t(left) + right) >> 1), int32_t((int64_t(top) + bottom) >> 1));
}

gCRect gCRect::GetBoundsRotate(float angle) const
{
    return GetBoundsRotate(angle, Centre());
}

gCRect gCRect::GetBoundsRotate(float angle, const gCPoint& centre) const
{
    gCRPoint corners[4];
    gCRectOps::TurnCorners(*this, angle, float(centre.x), float(centre.y), corners);
    // Offsets are rounded here, so halves move away from the centre and not from the origin: -2.5
    // about a centre of 10 ends at 7, while rounding 7.5 would give 8.
    int32_t minX = RoundHalfAway(corners[0].x), maxX = minX;
    int32_t minY = RoundHalfAway(corners[0].y), maxY = minY;
    for (int k = 1; k < 4; ++k)
    {
        const int32_t x = RoundHalfAway(corners[k].x), y = RoundHalfAway(corners[k].y);
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    return gCRect(minX + centre.x, minY + centre.y, maxX + centre.x, maxY + centre.y);
}

void gCRect::Rotate(float angle, gCRPoint* out) const
{
    // Uses the whole-number centre, so the corners turn about the same point as the bounds do: a
    // width from 0 to 5 turns about 2, not 2.5.
    const gCPoint c = Centre();
    Rotate(angle, gCRPoint(float(c.x), float(c.y)), out);
}

void gCRect::Rotate(float angle, const gCRPoint& centre, gCRPoint* out) const
{
    gCRectOps::TurnCorners(*this, angle, centre.x, centre.y, out);
    for (int k = 0; k < 4; ++k)
        out[k] = gCRPoint(out[k].x + centre.x, out[k].y + centre.y);
}
