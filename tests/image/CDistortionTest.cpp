/*
 * Checks the perspective and the bilinear map between a quad and a rectangle, both through their
 * common base. Transform leads from the quad to the rectangle and Reverse back again; a point
 * without an image comes out as kOut in both coordinates. The tests go from cases where the two
 * maps must agree, such as a parallelogram, to a trapezoid where they must differ, and end with
 * shapes that cannot be mapped.
 */
#include <memory>

#include <gtest/gtest.h>

#include "CDistortion.h"

namespace
{
using CBase = CDistortion::CDistortionBase;

constexpr float kOut = 1e20f;
// Left, top, right, bottom: 100 wide and 50 high, so unit coordinates (u, v) land on (10 + 100u,
// 20 + 50v).
const gCRRect kRect(10, 20, 110, 70);

// Both maps of one quad, used through the base as their users do.
struct SMaps
{
    // Expects four corners in the order top left, top right, bottom right, bottom left, matching
    // those of kRect.
    explicit SMaps(const gCRPoint* corners)
        : perspective(new CDistortion::CPerspective(corners, kRect)),
          bilinear(new CDistortion::CBilinear(corners, kRect))
    {
    }
    std::unique_ptr<CBase> perspective;
    std::unique_ptr<CBase> bilinear;
};

void ExpectNear(const gCRPoint& a, const gCRPoint& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(CDistortion, TheRectanglesOwnCornersGiveTheIdentity)
{
    const gCRPoint corners[4] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
    SMaps maps(corners);
    for (CBase* map : {maps.perspective.get(), maps.bilinear.get()})
    {
        // The first two are corners of the rectangle: the unit coordinates 0 and 1 both count as
        // inside.
        const gCRPoint inside[] = {{10, 20}, {110, 70}, {60, 45}, {33.5f, 69}};
        for (const gCRPoint& p : inside)
        {
            ExpectNear(map->Transform(p), p);
            ExpectNear(map->Reverse(p), p);
        }
        // Just past the edge is already outside: x = 9.9 gives u = -0.001, and y = 70.5 gives v =
        // 1.01.
        const gCRPoint outside[] = {{9.9f, 30}, {50, 70.5f}, {200, 200}};
        for (const gCRPoint& p : outside)
            EXPECT_EQ(map->Transform(p), gCRPoint(kOut, kOut));
    }
}

TEST(CDistortion, TheCornersMapOntoEachOther)
{
    // No two sides are parallel, so neither map can pass as a merely affine one.
    const gCRPoint corners[4] = {{5, 5}, {80, 15}, {95, 90}, {-10, 60}};
    const gCRPoint rectCorners[4] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
    SMaps maps(corners);
    for (CBase* map : {maps.perspective.get(), maps.bilinear.get()})
    {
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(k);
            ExpectNear(map->Reverse(rectCorners[k]), corners[k]);
        }
        // Unit coordinates of exactly 0 are inside.
        ExpectNear(map->Transform(corners[0]), rectCorners[0]);
        // There and back.
        const gCRPoint p(47, 38);
        ExpectNear(map->Reverse(map->Transform(p)), p);
    }
}

TEST(CDistortion, BothMapsAgreeOnAParallelogram)
{
    const gCRPoint corners[4] = {{0, 0}, {100, 20}, {130, 80}, {30, 60}};
    SMaps maps(corners);
    for (float u = 0.05f; u < 1.0f; u += 0.15f)
        for (float v = 0.05f; v < 1.0f; v += 0.15f)
        {
            // The first corner plus u times the top edge and v times the left one. For u = 0.2 and
            // v = 0.05 that is (21.5, 7), which must go to (30, 22.5).
            const gCRPoint p(30 * v + 100 * u, 60 * v + 20 * u);
            const gCRPoint a = maps.perspective->Transform(p);
            ExpectNear(a, gCRPoint(10 + 100 * u, 20 + 50 * v));
            ExpectNear(maps.bilinear->Transform(p), a);
        }
}

TEST(CDistortion, ATrapezoidsCentreGoesToDifferentPlaces)
{
    const gCRPoint corners[4] = {{20, 0}, {80, 0}, {100, 100}, {0, 100}};
    SMaps maps(corners);
    const gCRPoint centre(60, 45);
    // Bilinear: halfway between the midpoints of the left and right edges.
    ExpectNear(maps.bilinear->Transform(gCRPoint(50, 50)), centre);
    // Projective: the crossing of the diagonals, which lies higher.
    const gCRPoint crossing(50, 37.5f);
    ExpectNear(maps.perspective->Transform(crossing), centre, 2e-3f);
    // Below the crossing the perspective map runs ahead of the bilinear one: y = 50 becomes v =
    // 0.625, that is 51.25 in the rectangle against 45 at its centre.
    const gCRPoint other = maps.perspective->Transform(gCRPoint(50, 50));
    EXPECT_GT(other.y, centre.y + 1.0f);
    ExpectNear(maps.perspective->Reverse(centre), crossing, 2e-3f);
}

TEST(CDistortion, DegenerateQuadsMapNothing)
{
    // Three corners on a line, and all four on one.
    const gCRPoint flat[4] = {{0, 0}, {50, 0}, {60, 40}, {100, 0}};
    const gCRPoint line[4] = {{0, 0}, {10, 10}, {20, 20}, {30, 30}};
    for (const gCRPoint* corners : {flat, line})
    {
        SMaps maps(corners);
        for (CBase* map : {maps.perspective.get(), maps.bilinear.get()})
            for (const gCRPoint& p : {gCRPoint(0, 0), gCRPoint(40, 10), gCRPoint(10, 10)})
                EXPECT_EQ(map->Transform(p), gCRPoint(kOut, kOut));
        // Asked of the perspective map alone: interpolating between corners still gives a point
        // when the quad is flat.
        EXPECT_EQ(maps.perspective->Reverse(gCRPoint(60, 45)), gCRPoint(kOut, kOut));
    }
    // A rectangle without area has no unit coordinates to give.
    const gCRPoint corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Left and right are both 5, so u would be 0 / 0 for the point below.
    CDistortion::CBilinear thin(corners, gCRRect(5, 5, 5, 20));
    EXPECT_EQ(thin.Reverse(gCRPoint(5, 10)), gCRPoint(kOut, kOut));
}
} // namespace
