/*
 * Checks rectangle arithmetic in its integer form, gCRect, and its floating-point form, gCRRect,
 * largely through tables of inputs and expected results. Coordinates grow to the right and
 * downwards, and the right and bottom edges lie outside the rectangle. Tests that turn rectangles
 * run under a fixture that calls InitSinCosLut once before them. The last test uses no angles and
 * does without it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gCMaths.h"
#include "gCRRect.h"
#include "gCRect.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace recttest
{
constexpr float kPi = 3.14159265f;

// GoogleTest calls SetUpTestSuite once before the first test of the suite, not before each test. A
// new test that rotates must use TEST_F with this class to get it.
class gCRectTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitSinCosLut(); }
};

std::vector<gCRect> Difference(const gCRect& a, const gCRect& b)
{
    // Four is the most that can remain: a hole in the middle leaves a strip on each side. The
    // returned count says how many entries were filled.
    gCRect out[4];
    const long n = gCRect::Difference(a, b, out);
    return std::vector<gCRect>(out, out + n);
}

TEST_F(gCRectTest, DifferenceGivesTheUncoveredStripsInOrder)
{
    const gCRect a(0, 0, 10, 10);
    // The strips come in the order top, bottom, left, right. Top and bottom take the full width,
    // left and right only the height of the overlap, so no strips overlap. For {3,3,6,6} the areas
    // are 30 + 40 + 9 + 12 = 91, which is 100 less the 9 covered.
    struct
    {
        gCRect b;
        std::vector<gCRect> parts;
    } cases[] = {
        {{5, 5, 15, 15}, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
        {{10, 0, 20, 10}, {a}}, // only an edge in common: no overlap
        {{0, 10, 10, 20}, {a}},
        {{-1, -1, 11, 11}, {}}, // covered
        {a, {}},
        {{3, 3, 6, 6}, {{0, 0, 10, 3}, {0, 6, 10, 10}, {0, 3, 3, 6}, {6, 3, 10, 6}}},
        {{-5, 2, 15, 4}, {{0, 0, 10, 2}, {0, 4, 10, 10}}},
        {{2, -5, 4, 15}, {{0, 0, 2, 10}, {4, 0, 10, 10}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "b " << c.b.left << "," << c.b.top << "," << c.b.right
                                          << "," << c.b.bottom);
        const std::vector<gCRect> got = Difference(a, c.b);
        // Must stop the test on a mismatch, since the loop below uses one size to index both
        // lists.
        ASSERT_EQ(got.size(), c.parts.size()) << c.b.left << "," << c.b.top;
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(got[k], c.parts[k]) << c.b.left << "," << c.b.top << " part " << k;
    }

    gCRRect out[4];
    ASSERT_EQ(gCRRect::Difference({0, 0, 10, 10}, {5, 5, 15, 15}, out), 2);
    EXPECT_EQ(out[0], gCRRect(0, 0, 10, 5));
    EXPECT_EQ(out[1], gCRRect(0, 5, 5, 10));
}

TEST_F(gCRectTest, FitInsideCentresOrScalesKeepingProportions)
{
    // Content is shrunk if too large but never enlarged. 200 by 100 in a square of 100 becomes 100
    // by 50, with a margin of (100 - 50) / 2 = 25 above and below. In the large case 60000 * 50000
    // is 3000000000, more than a signed 32-bit integer can hold.
    struct
    {
        gCRect content, frame, fitted;
    } cases[] = {
        {{0, 0, 200, 100}, {0, 0, 100, 100}, {0, 25, 100, 75}},
        {{0, 0, 100, 200}, {0, 0, 100, 100}, {25, 0, 75, 100}},
        {{7, 7, 57, 57}, {10, 10, 110, 110}, {35, 35, 85, 85}},                  // fits: centred
        {{0, 0, 3, 3}, {0, 0, 10, 10}, {3, 3, 6, 6}},                            // halves truncate
        {{0, 0, 100000, 50000}, {0, 0, 60000, 60000}, {0, 15000, 60000, 45000}}, // no overflow
        {{0, 0, 200, 0}, {0, 0, 100, 0}, {50, 0, 50, 0}}, // no height: no division
    };
    for (const auto& c : cases)
        EXPECT_EQ(gCRect::FitInside(c.content, c.frame), c.fitted) << c.content.right;

    EXPECT_EQ(gCRRect::FitInside({0, 0, 200, 100}, {0, 0, 100, 100}), gCRRect(0, 25, 100, 75));
    EXPECT_EQ(gCRRect::FitInside({0, 0, 3, 3}, {0, 0, 10, 10}), gCRRect(3.5f, 3.5f, 6.5f, 6.5f));
    // Content without height collapses to zero width at the middle of the frame, x = 50.
    const gCRRect flat = gCRRect::FitInside({0, 0, 200, 0}, {0, 0, 100, 0});
    EXPECT_EQ(flat, gCRRect(50, 0, 50, 0));
}

TEST_F(gCRectTest, DistanceToPointMeasuresToTheOutline)
{
    const gCRect r(0, 0, 10, 10);
    // Inside, the distance is to the nearest edge, so {5,2} gives 2. Outside a corner it is the
    // diagonal: {13,14} is 3 and 4 away, giving 5. {-3,10} is level with the bottom edge and only
    // 3 away.
    struct
    {
        gCPoint p;
        float distance;
    } cases[] = {
        {{5, 5}, 5},   {{5, 2}, 2},   {{5, -3}, 3},  {{8, 5}, 2}, {{-3, 5}, 3},
        {{-3, -4}, 5}, {{13, 14}, 5}, {{-3, 10}, 3}, {{0, 0}, 0}, {{10, 10}, 0},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(r.DistanceToPoint(c.p), c.distance) << c.p.x << "," << c.p.y;
    EXPECT_FLOAT_EQ(gCRRect(0, 0, 10, 10).DistanceToPoint(gCRPoint(13, 14)), 5);
}

TEST_F(gCRectTest, GetBoundsRotateRoundsTheTurnedCorners)
{
    const gCRect r(0, 0, 10, 4);
    // The centre is (5, 2). A quarter turn swaps the half extents 5 and 2, so x runs from 3 to 7
    // and y from -3 to 7.
    EXPECT_EQ(r.GetBoundsRotate(kPi / 2), gCRect(3, -3, 7, 7));
    EXPECT_EQ(r.GetBoundsRotate(0), r);
    EXPECT_EQ(r.GetBoundsRotate(kPi, gCPoint(0, 0)), gCRect(-10, -4, 0, 0));
    // The centre of an odd extent is rounded down: (5, 2) for {0,0,11,5}.
    EXPECT_EQ(gCRect(0, 0, 11, 5).Centre(), gCPoint(5, 2));
    // Rounding is towards minus infinity: -5.5 becomes -6, where plain integer division would give
    // -5.
    EXPECT_EQ(gCRect(-11, -5, 0, 0).Centre(), gCPoint(-6, -3));

    // The real version does not round its corners, and kPi / 2 is only nearly a quarter turn,
    // hence the tolerance.
    const gCRRect b = gCRRect(0, 0, 10, 4).GetBoundsRotate(kPi / 2);
    EXPECT_NEAR(b.left, 3, 1e-3);
    EXPECT_NEAR(b.top, -3, 1e-3);
    EXPECT_NEAR(b.right, 7, 1e-3);
    EXPECT_NEAR(b.bottom, 7, 1e-3);
}

TEST_F(gCRectTest, RotateTurnsTheCornersClockwiseOnTheScreen)
{
    gCRPoint out[4];
    gCRect(0, 0, 10, 4).Rotate(0, out);
    // Corners are given as top left, top right, bottom right, bottom left, and keep these places
    // when turned.
    const gCRPoint unturned[4] = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out[k], unturned[k]) << k;

    // A quarter turn about the top left: right becomes down.
    gCRect(0, 0, 10, 4).Rotate(kPi / 2, gCRPoint(0, 0), out);
    // With y pointing down, a clockwise quarter turn about the origin takes (x, y) to (-y, x), so
    // (10, 4) becomes (-4, 10).
    const gCRPoint turned[4] = {{0, 0}, {0, 10}, {-4, 10}, {-4, 0}};
    gCRPoint real[4];
    gCRRect(0, 0, 10, 4).Rotate(kPi / 2, gCRPoint(0, 0), real);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(out[k].x, turned[k].x, 1e-3) << k;
        EXPECT_NEAR(out[k].y, turned[k].y, 1e-3) << k;
        EXPECT_EQ(real[k], out[k]) << k;
    }
}

TEST(gCRect, SmallOperationsTreatTheRightAndBottomEdgesAsOutside)
{
    const gCRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains({0, 0}));
    EXPECT_FALSE(r.Contains({10, 5}));
    EXPECT_FALSE(r.Overlaps({10, 0, 20, 10}));
    EXPECT_TRUE(r.Overlaps({9, 9, 20, 20}));
    EXPECT_EQ(r.Intersection({5, -5, 20, 5}), gCRect(5, 0, 10, 5));
    EXPECT_EQ(r.Union({20, 20, 30, 30}), gCRect(0, 0, 30, 30));
    EXPECT_EQ(r.Union({}), r);
    // No width is enough to be empty, although this rectangle has a height of 4.
    EXPECT_TRUE(gCRect(5, 5, 5, 9).IsEmpty());
    gCRect moved = r;
    moved.Offset(3, -2);
    EXPECT_EQ(moved, gCRect(3, -2, 13, 8));
    EXPECT_TRUE(gCRRect(0, 0, 1, 1).Contains({0.5f, 0.999f}));
    EXPECT_FALSE(gCRRect(0, 0, 1, 1).Contains({1, 0}));
}
} // namespace recttest
