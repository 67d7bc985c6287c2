#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImage.h"
#include "CSpline.h"
#include "ImagePixels.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace splinetest
{
TEST(CSpline, HermiteCurveEndsAndMiddle)
{
    const gCRPoint p0(1.0f, 2.0f), p1(10.0f, -4.0f), t0(0.0f, 8.0f), t1(0.0f, -8.0f);
    EXPECT_EQ(CSpline::HermiteCurve(p0, p1, t0, t1, 0.0f), p0);
    EXPECT_EQ(CSpline::HermiteCurve(p0, p1, t0, t1, 1.0f), p1);
    // h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125.
    const gCRPoint mid = CSpline::HermiteCurve(p0, p1, t0, t1, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, 5.5f);
    EXPECT_FLOAT_EQ(mid.y, -1.0f + 1.0f + 1.0f);
}

TEST(CSpline, DrawSplinePlotsInImageCoordinates)
{
    // A straight curve along row 2 covers columns 0 to 6 and nothing else.
    CImage image(8, 8);
    CImNav(&image).Fill(CPixel(0xFF000000));
    {
        CImNav nav(&image);
        CSpline::DrawSpline(gCRPoint(0, 2), gCRPoint(6, 2), gCRPoint(), gCRPoint(),
                            CPixel(0xFFFF0000), &nav);
    }
    std::vector<uint32_t> expected(64, 0xFF000000);
    for (int x = 0; x <= 6; ++x)
        expected[size_t(2 * 8 + x)] = 0xFFFF0000;
    EXPECT_EQ(Pixels(image), expected);

    // Through a navigator over part of the image the curve keeps the image's
    // coordinates; coinciding ends plot the first sample alone.
    CImage other(8, 8);
    {
        const gCRect right(2, 1, 8, 8);
        CImNav nav(&other, &right);
        CSpline::DrawSpline(gCRPoint(3, 4), gCRPoint(3, 4), gCRPoint(5, 5), gCRPoint(9, 0),
                            CPixel(0xFF00FF00), &nav);
    }
    std::vector<uint32_t> one(64, 0);
    one[4 * 8 + 3] = 0xFF00FF00;
    EXPECT_EQ(Pixels(other), one);
}

TEST(CSpline, SeveralSamplesInAPixelBlendItSeveralTimes)
{
    // Step 0.5: samples at x = 0, 0.5 (rounds to 1) and 1.
    CImage image(4, 1);
    CImNav(&image).Fill(CPixel(0xFF000000));
    const CPixel colour(0x80FFFFFF);
    {
        CImNav nav(&image);
        CSpline::DrawSpline(gCRPoint(0, 0), gCRPoint(1, 0), gCRPoint(), gCRPoint(), colour, &nav);
    }
    const CPixel once = CPixel::Blend(CPixel(0xFF000000), colour);
    const CPixel twice = CPixel::Blend(once, colour);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{once, twice, 0xFF000000, 0xFF000000}));
}

TEST(CSpline, EndsTooFarApartForTheStepStillFinish)
{
    // The step vanishes against s long before s reaches 1: the plot stops
    // instead of looping for ever.
    CImage image(4, 4);
    CImNav nav(&image);
    CSpline::DrawSpline(gCRPoint(0, 0), gCRPoint(1.0e9f, 0), gCRPoint(), gCRPoint(),
                        CPixel(0xFFFFFFFF), &nav);
    EXPECT_EQ(nav.Row(0)[0].Value(), 0xFFFFFFFFu);
    CSpline::DrawSpline(gCRPoint(0, 0), gCRPoint(1, 1), gCRPoint(), gCRPoint(), CPixel(0xFFFFFFFF),
                        nullptr);
}
} // namespace splinetest
