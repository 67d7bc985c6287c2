#include <gtest/gtest.h>

#include "CQK3BubbleGeometry.h"

using namespace bubblegeometry;

namespace
{
TEST(BubbleGeometryTest, TheTailsGripTargetsOneSideAndIsClampedOntoIt)
{
    struct SRow
    {
        int x, y, w, h;
        long result;
        int side, ox, oy;
    } rows[] = {
        // Top, left, bottom and right of a 300 × 200 bubble.
        {150, 20, 300, 200, 0, kTop, 150, 10},
        {260, 5, 300, 200, 2, -1, 260, 5}, // the top right corner region
        {30, 100, 300, 200, 0, kLeft, 10, 100},
        {30, 40, 300, 200, 2, -1, 30, 40}, // the top left corner region
        {150, 180, 300, 200, 0, kBottom, 150, 160},
        {290, 140, 300, 200, 0, kRight, 260, 120},
        {290, 160, 300, 200, 2, -1, 290, 160}, // the bottom right corner region
        {150, 100, 300, 200, 2, -1, 150, 100}, // inside the bubble
        // Under 130 high a left or right side is refused.
        {30, 60, 300, 129, 2, -1, 30, 60},
        {30, 60, 300, 130, 0, kLeft, 10, 50},
        // A top point held to W - 80.
        {240, 20, 300, 200, 0, kTop, 220, 10},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.x << "," << row.y << " in " << row.w << "x" << row.h);
        gCPoint point(row.x, row.y);
        int32_t side = -1;
        EXPECT_EQ(GetPOITargetCoordinate(point, row.w, row.h, side), row.result);
        EXPECT_EQ(side, row.side);
        EXPECT_EQ(point.x, row.ox);
        EXPECT_EQ(point.y, row.oy);
    }
}

TEST(BubbleGeometryTest, TailImagesAndTheirPlacesFollowTheGripsHalf)
{
    struct SRow
    {
        int side, cx, cy, index, left, top, ox, oy;
    } rows[] = {
        {kTop, 100, 10, 2, 90, 0, 100, 25},    {kTop, 150, 10, 3, 140, 0, 140, 25},
        {kLeft, 10, 50, 1, 0, 40, 25, 50},     {kLeft, 10, 100, 0, 0, 90, 25, 90},
        {kBottom, 100, 160, 6, 90, 150, 100, 135}, {kBottom, 200, 160, 7, 190, 150, 190, 135},
        {kRight, 260, 50, 5, 250, 40, 250, 50},  {kRight, 260, 150, 4, 250, 140, 250, 140},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(TailImageIndex(row.side, row.cx, row.cy, 300, 200), row.index);
        const gCPoint origin = TailOrigin(row.index, row.left, row.top, row.cx, row.cy, 300);
        EXPECT_EQ(origin.x, row.ox);
        EXPECT_EQ(origin.y, row.oy);
    }
}

TEST(BubbleGeometryTest, TheButtonBarKeepsOutOfTheTailsWay)
{
    // 329 wide with the tail on top: the bar goes to the bottom left.
    EXPECT_EQ(ButtonCorner(kTop, 3, kTopRight, 329), kBottomLeft);
    EXPECT_EQ(ButtonCorner(kTop, 2, kTopRight, 329), kBottomLeft);
    // 330 wide: it only swaps top corners, and only under the tail.
    EXPECT_EQ(ButtonCorner(kTop, 3, kTopRight, 330), kTopLeft);
    EXPECT_EQ(ButtonCorner(kTop, 2, kTopRight, 330), kTopRight);
    EXPECT_EQ(ButtonCorner(kBottom, 6, kBottomLeft, 329), kTopLeft);
    EXPECT_EQ(ButtonCorner(kBottom, 6, kBottomLeft, 400), kBottomRight);
    // Side tails, and a bar on the other edge, leave it alone.
    EXPECT_EQ(ButtonCorner(kLeft, 1, kTopLeft, 200), kTopLeft);
    EXPECT_EQ(ButtonCorner(kTop, 2, kBottomLeft, 200), kBottomLeft);

    const gCPoint corners[] = {CornerPosition(kTopLeft, 400, 200, 150, 30), CornerPosition(kTopRight, 400, 200, 150, 30),
                               CornerPosition(kBottomLeft, 400, 200, 150, 30),
                               CornerPosition(kBottomRight, 400, 200, 150, 30)};
    EXPECT_EQ(corners[0], gCPoint(40, 0));
    EXPECT_EQ(corners[1], gCPoint(210, 0));
    EXPECT_EQ(corners[2], gCPoint(40, 170));
    EXPECT_EQ(corners[3], gCPoint(210, 170));
}

TEST(BubbleGeometryTest, TheTailsPlaceRunsFromFiftyPixelsInToFiftyPixelsFromTheEnd)
{
    EXPECT_FLOAT_EQ(TailPosition(kTop, 50, 10, 300, 200), 0.0f);
    EXPECT_FLOAT_EQ(TailPosition(kTop, 250, 10, 300, 200), 1.0f);
    EXPECT_FLOAT_EQ(TailPosition(kBottom, 150, 160, 300, 200), 0.5f);
    EXPECT_FLOAT_EQ(TailPosition(kLeft, 10, 50, 300, 200), 0.0f);
    EXPECT_FLOAT_EQ(TailPosition(kRight, 260, 150, 300, 200), 1.0f);
    EXPECT_FLOAT_EQ(TailPosition(kRight, 260, 10, 300, 200), 0.0f);
    EXPECT_FLOAT_EQ(TailPosition(7, 0, 0, 300, 200), 0.75f);
}

TEST(BubbleGeometryTest, GripsAndTextStopAtTheirLimits)
{
    EXPECT_EQ(GripWidth(300, -200, false), 210);
    EXPECT_EQ(GripWidth(300, 300, false), 700);
    EXPECT_EQ(GripWidth(300, 40, true), 220);
    EXPECT_EQ(GripWidth(300, 10, false), 320);
    // The text editor is then 90 or 580 wide.
    EXPECT_EQ(GripWidth(300, -200, false) - kTextInset, 90);
    EXPECT_EQ(GripWidth(300, 300, false) - kTextInset, 580);
    EXPECT_EQ(TextHeight(16, 0), 16);
    EXPECT_EQ(TextHeight(16, 10), 160);
    EXPECT_EQ(TextHeight(16, 100), 500);
    EXPECT_EQ(BubbleHeight(500, true), 632);
    EXPECT_EQ(BubbleHeight(16, false), 126);
}
} // namespace
