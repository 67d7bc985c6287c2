/*
 * Fits, measures and turns rectangles of reals, leaving the shared geometry to gCRectOps.
 * TurnCorners gives corners relative to the centre of the turn, so both the bounds and the corner
 * forms add that centre back as their last step.
 */
#include "gCRRect.h"

#include "gCRectOps.h"

long gCRRect::Difference(const gCRRect& a, const gCRRect& b, gCRRect* out)
{
    return gCRectOps::Difference(a, b, out);
}

gCRRect gCRRect::FitInside(const gCRRect& content, const gCRRect& frame)
{
    const float w = content.Width(), h = content.Height();
    const float W = frame.Width(), H = frame.Height();
    // Content that fits on both sides keeps its size; it is never enlarged.
    if (W >= w && H >= h)
    {
        const float left = frame.left + (W - w) * 0.5f;
        const float top = frame.top + (H - h) * 0.5f;
        return gCRRect(left, top, left + w, top + h);
    }
    // A side of 0 has nothing to scale: it stays 0 rather than becoming NaN.
    if (H / h > W / w)
    {
        // The width is the tighter side here. Content of 200 × 100 in a frame of 100 × 100
        // compares 1 with 0.5, gets a height of 50 and starts 25 below the frame's top.
        const float height = w != 0.0f ? h * W / w : 0.0f;
        const float top = frame.top + (H - height) * 0.5f;
        return gCRRect(frame.left, top, frame.right, top + height);
    }
    // The height decides, or both sides alike when the ratios are equal: 100 × 200 in 100 × 100
    // becomes 50 wide, 25 in from the left.
    const float width = h != 0.0f ? w * H / h : 0.0f;
    const float left = frame.left + (W - width) * 0.5f;
    return gCRRect(left, frame.top, left + width, frame.bottom);
}

float gCRRect::DistanceToPoint(const gCRPoint& p) const
{
    return gCRectOps::DistanceToPoint(*this, p.x, p.y);
}

gCRRect gCRRect::GetBoundsRotate(float angle) const
{
    return GetBoundsRotate(angle, Centre());
}

gCRRect gCRRect::GetBoundsRotate(float angle, const gCRPoint& centre) const
{
    gCRPoint corners[4];
    gCRectOps::TurnCorners(*this, angle, centre.x, centre.y, corners);
    // Starts from a real corner, not from zeros: those would pull the centre into the bounds even
    // when it lies outside the turned rectangle.
    gCRRect r(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
    for (int k = 1; k < 4; ++k)
    {
        r.left = corners[k].x < r.left ? corners[k].x : r.left;
        r.right = corners[k].x > r.right ? corners[k].x : r.right;
        r.top = corners[k].y < r.top ? corners[k].y : r.top;
        r.bottom = corners[k].y > r.bottom ? corners[k].y : r.bottom;
    }
    r.Offset(centre.x, centre.y);
    return r;
}

void gCRRect::Rotate(float angle, gCRPoint* out) const
{
    Rotate(angle, Centre(), out);
}

void gCRRect::Rotate(float angle, const gCRPoint& centre, gCRPoint* out) const
{
    // The caller's array needs room for four points; it holds the relative corners until the loop
    // moves them into place.
    gCRectOps::TurnCorners(*this, angle, centre.x, centre.y, out);
    for (int k = 0; k < 4; ++k)
        out[k] = gCRPoint(out[k].x + centre.x, out[k].y + centre.y);
}
