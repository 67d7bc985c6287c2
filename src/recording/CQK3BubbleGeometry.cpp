/*
 * Works out where the note editor's tail, grip and button bar go, from plain numbers and without
 * touching a widget. A pointer position first becomes a side and a clamped grip point; the grip's
 * centre then gives the tail image, its origin and the tail's place along the side. The image
 * index also decides whether the bar has to move. Nothing is kept between calls, so the caller
 * holds the side, the corner and the sizes.
 */
#include "CQK3BubbleGeometry.h"

#include <algorithm>
#include <cmath>

namespace bubblegeometry
{
long GetPOITargetCoordinate(gCPoint& point, long width, long height, int32_t& side)
{
    // In a 400 by 200 bubble, (345, 195) lies in the bottom band and becomes (320, 160); the
    // middle of the bubble is in no band and gives 2.
    const long x = point.x, y = point.y;
    int32_t target = -1;
    if (x <= 49 || x > width - 50)
    {
        // The corners stay free for the bar and the grips.
        if (y >= 51 && y < height - 50 && height >= kMinSideHeight)
            target = x <= 49 ? kLeft : kRight;
    }
    else if (y > 49)
    {
        if (y > height - 50 && x >= 51 && x < width - 50)
            target = kBottom;
    }
    else if (x >= 51 && x < width - 50)
        target = kTop;
    if (target < 0)
        return 2;
    switch (target)
    {
    case kTop:
        // The inner max matters under 130 wide: width - 80 would fall below 50, and std::clamp
        // needs its bounds in order.
        point = gCPoint(int32_t(std::clamp<long>(x, 50, std::max<long>(50, width - 80))), 10);
        break;
    case kLeft:
        point = gCPoint(10, int32_t(std::clamp<long>(y, 50, std::max<long>(50, height - 80))));
        break;
    case kBottom:
        point = gCPoint(int32_t(std::clamp<long>(x, 50, std::max<long>(50, width - 80))), int32_t(height - 40));
        break;
    default:
        point = gCPoint(int32_t(width - 40), int32_t(std::clamp<long>(y, 50, std::max<long>(50, height - 80))));
        break;
    }
    side = target;
    return 0;
}

int32_t TailImageIndex(int32_t side, long centreX, long centreY, long width, long height)
{
    switch (side)
    {
    case kTop:
        // Doubling the centre avoids rounding width / 2: at 301 wide, a centre of 150 still counts
        // as the first half.
        return centreX * 2 >= width ? 3 : 2;
    case kLeft:
        return centreY * 2 < height ? 1 : 0;
    case kBottom:
        return centreX * 2 >= width ? 7 : 6;
    default:
        return centreY * 2 < height ? 5 : 4;
    }
}

gCPoint TailOrigin(int32_t index, long left, long top, long centreX, long centreY, long width)
{
    switch (index)
    {
    case 0:
        return gCPoint(25, int32_t(top));
    case 1:
        return gCPoint(25, int32_t(centreY));
    case 2:
        return gCPoint(int32_t(centreX), 25);
    case 3:
        return gCPoint(int32_t(left), 25);
    case 4:
        return gCPoint(int32_t(width - 50), int32_t(top));
    case 5:
        return gCPoint(int32_t(width - 50), int32_t(centreY));
    case 6:
        return gCPoint(int32_t(centreX), int32_t(centreY - 25));
    default:
        return gCPoint(int32_t(left), int32_t(centreY - 25));
    }
}

int32_t ButtonCorner(int32_t side, int32_t tailIndex, int32_t corner, long width)
{
    // The top and bottom image indices equal the corner values (2, 3, 6, 7), so tail and bar
    // compare directly; renumber them together. With image 3 and the bar top right, a 400 wide
    // bubble sends the bar top left, a 300 wide one bottom left.
    if (side == kTop && (corner == kTopLeft || corner == kTopRight))
    {
        if (width < kMinSwapWidth)
            return kBottomLeft;
        if (tailIndex == corner)
            return corner == kTopLeft ? kTopRight : kTopLeft;
    }
    else if (side == kBottom && (corner == kBottomLeft || corner == kBottomRight))
    {
        if (width < kMinSwapWidth)
            return kTopLeft;
        if (tailIndex == corner)
            return corner == kBottomLeft ? kBottomRight : kBottomLeft;
    }
    return corner;
}

gCPoint CornerPosition(int32_t corner, long width, long height, long barWidth, long barHeight)
{
    const bool right = corner == kTopRight || corner == kBottomRight;
    const bool bottom = corner == kBottomLeft || corner == kBottomRight;
    return gCPoint(int32_t(right ? width - barWidth - 40 : 40), int32_t(bottom ? height - barHeight : 0));
}

float TailPosition(int32_t side, long centreX, long centreY, long width, long height)
{
    if (side < kTop || side > kRight)
        return 0.75f;
    const bool across = side == kTop || side == kBottom;
    const long along = across ? centreX : centreY;
    const long length = across ? width : height;
    // Keeps the divisor below above zero. For a length of 400 and a centre at 125 the result is 75
    // / 300 = 0.25.
    if (length <= 100)
        return 0.0f;
    return std::clamp(float(along - 50) / float(length - 100), 0.0f, 1.0f);
}

long GripWidth(long pressWidth, long dx, bool leftGrip)
{
    // Counts from the width at the press, so repeated calls during one drag do not add up.
    return std::clamp(pressWidth + 2 * (leftGrip ? -dx : dx), kMinWidth, kMaxWidth);
}

long TextHeight(long rowHeight, long rows)
{
    return std::min(std::max(rowHeight * rows, rowHeight), kMaxTextHeight);
}

long BubbleHeight(long textHeight, bool holdsPlayback)
{
    return textHeight + (holdsPlayback ? 132 : 110);
}
} // namespace bubblegeometry
