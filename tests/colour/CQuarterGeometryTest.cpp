#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
        {0, 199, 0.0, 199.0},  // the bottom row's far end
        {199, 0, 1.0, 199.0},  // the right column's top
        {99, 99, 0.5, 141.42}, // the diagonal
        {199, 199, 0.0, 0.0},  // the corner itself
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
    // Radial fractions: from the start out over the span, never below 0, and
    // 0 for a span of no length rather than a division by it.
    EXPECT_DOUBLE_EQ(quarter.RadialFraction(0, 199, 99, 100), 1.0);
    EXPECT_DOUBLE_EQ(quarter.RadialFraction(199 - 149, 199, 99, 100), 0.5);
    EXPECT_EQ(quarter.RadialFraction(199 - 20, 199, 99, 100), 0.0);
    EXPECT_EQ(quarter.RadialFraction(0, 199, 99, 0), 0.0);
    EXPECT_EQ(quarter.RadialFraction(0, 199, 99, -3), 0.0);
}

TEST(CQuarterGeometry, ARingHoldsTheSamePixelsAndValuesAsTheQuarterItIsTakenFrom)
{
    const CQuarterGeometry quarter(60, 40);
    CQuarterRing ring;
    ring.Prepare(60, 40, 20, 45, 22, 23);
    long inside = 0;
    for (long row = 0; row < 40; ++row)
        for (long column = 0; column < 60; ++column)
            inside += quarter.InRing(column, row, 20, 45);
    ASSERT_EQ(long(ring.Pixels().size()), inside);
    for (const CQuarterRing::SPixel& p : ring.Pixels())
    {
        ASSERT_TRUE(quarter.InRing(p.m_nColumn, p.m_nRow, 20, 45));
        EXPECT_EQ(p.m_rAngle, quarter.Angle(p.m_nColumn, p.m_nRow));
        EXPECT_EQ(p.m_rRadial, quarter.RadialFraction(p.m_nColumn, p.m_nRow, 22, 23));
    }
    ring.Prepare(1, 1, 0, 45, 22, 23);
    EXPECT_TRUE(ring.Pixels().empty()) << "a degenerate widget has no ring";
}

// A ring holds exactly the pixels of its quarter that InRing puts in it, row
// by row from the top and each row from the left, with their values: rings
// that take in the corner pixel or the whole quarter, none of it, a circle
// of one radius, bounds that are not whole, a negative or crossed pair, and
// bounds no pixel can meet.
TEST(CQuarterGeometry, ARingHoldsTheQuartersPixelsInItInRowOrder)
{
    struct SCase
    {
        long w, h;
        double inner, outer;
    };
    const double nan = std::nan("");
    const SCase cases[] = {{60, 40, 20, 45},      {200, 200, 0, 300},   {305, 305, 150, 232.5},
                           {50, 80, 10, 10},      {2, 2, 0, 1},         {100, 30, -5, 40},
                           {40, 40, 30, 20},      {40, 40, 0, 0},       {90, 7, 3.25, 88.75},
                           {7, 90, 0.5, 1e300},   {40, 40, nan, 30},    {40, 40, 10, nan},
                           {300, 300, 1e6, 2e6},  {1, 300, 0, 1000},    {300, 2, 0.99, 1.01}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.inner << ".." << c.outer);
        const CQuarterGeometry quarter(c.w, c.h);
        std::vector<CQuarterRing::SPixel> expected;
        for (long row = 0; row < c.h; ++row)
            for (long column = 0; column < c.w; ++column)
                if (quarter.InRing(double(column), double(row), c.inner, c.outer))
                    expected.push_back({int32_t(column), int32_t(row), quarter.Angle(double(column), double(row)),
                                        quarter.RadialFraction(double(column), double(row), c.inner, 17)});
        CQuarterRing ring;
        ring.Prepare(c.w, c.h, c.inner, c.outer, c.inner, 17);
        const std::vector<CQuarterRing::SPixel>& got = ring.Pixels();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t k = 0; k < got.size(); ++k)
        {
            ASSERT_EQ(got[k].m_nColumn, expected[k].m_nColumn) << k;
            ASSERT_EQ(got[k].m_nRow, expected[k].m_nRow) << k;
            EXPECT_EQ(got[k].m_rAngle, expected[k].m_rAngle) << k;
            EXPECT_EQ(got[k].m_rRadial, expected[k].m_rRadial) << k;
        }
    }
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
