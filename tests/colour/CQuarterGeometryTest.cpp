#include <gtest/gtest.h>

#include "CQuarterGeometry.h"

// Places measured from the bottom-right pixel of a 200 x 200 quarter.
TEST(CQuarterGeometry, AnglesRunFromTheBottomRowToTheRightColumn)
{
    const CQuarterGeometry quarter(200, 200);
    struct SCase
    {
        double column, row, angle, radius;
    };
    const SCase cases[] = {
        {0, 199, 0.0, 199.0},   // the bottom row's far end
        {199, 0, 1.0, 199.0},   // the right column's top
        {99, 99, 0.5, 141.42},  // the diagonal
        {199, 199, 0.0, 0.0},   // the corner itself
    };
    for (const SCase& c : cases)
    {
        EXPECT_NEAR(quarter.Angle(c.column, c.row), c.angle, 1e-9) << c.column << ", " << c.row;
        EXPECT_NEAR(quarter.Radius(c.column, c.row), c.radius, 0.01) << c.column << ", " << c.row;
    }
    EXPECT_TRUE(quarter.InRing(0, 199, 96, 199)) << "both ends of the ring count";
    EXPECT_FALSE(quarter.InRing(199 - 95, 199, 96, 199));
    EXPECT_EQ(quarter.ClampColumn(-4), 0);
    EXPECT_EQ(quarter.ClampRow(500), 199);
}

TEST(CQuarterGeometry, AWidgetOfOnePixelOrNoneHasNothingInside)
{
    for (const auto& [w, h] : {std::pair{0L, 0L}, {1L, 1L}, {1L, 50L}, {50L, 0L}})
    {
        const CQuarterGeometry quarter(w, h);
        EXPECT_TRUE(quarter.Degenerate());
        EXPECT_FALSE(quarter.InRing(0, 0, 0, 1000));
        EXPECT_GE(quarter.ClampColumn(3), 0);
    }
    EXPECT_FALSE(CQuarterGeometry(2, 2).Degenerate());
}
