#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImage.h"
#include "CRotaterer.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace rotaterertest
{
constexpr float kPi = 3.14159265f;

// Opaque pixels that differ from each other.
void FillNumbered(CImage& image)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(y * 16 + x) << 8 | uint32_t(x * 8));
}

uint32_t At(CImage& image, int32_t x, int32_t y)
{
    return CImNav(&image).Row(y)[x].Value();
}

TEST(CRotaterer, AngleZeroMovesTheImageHalfAPixel)
{
    CImage source(4, 4), destination(4, 4);
    FillNumbered(source);
    gCRect touched(9, 9, 9, 9);
    ASSERT_EQ(CRotaterer::FastRotate(&destination, &source, 0.0f, 1.0f, 0.5f, 0.5f, touched, 0), 0);
    EXPECT_EQ(touched, gCRect(0, 0, 4, 4));
    CImNav src(&source);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(At(destination, x, y),
                      src.SubSample(x * 65536 - 32768, y * 65536 - 32768).Value())
                << x << "," << y;
}

TEST(CRotaterer, AQuarterTurnAboutAPixelCornerMovesWholePixels)
{
    // Centre (2.5, 2.5): destination (x, y) samples source (4 − y, x − 1).
    CImage source(4, 4), destination(4, 4);
    FillNumbered(source);
    gCRect touched;
    ASSERT_EQ(
        CRotaterer::FastRotate(&destination, &source, kPi / 2, 1.0f, 0.625f, 0.625f, touched, 0),
        0);
    for (int32_t y = 1; y < 4; ++y)
        for (int32_t x = 1; x < 4; ++x)
            EXPECT_EQ(At(destination, x, y), At(source, 4 - y, x - 1)) << x << "," << y;
    // Doubled in size the image covers its touched rectangle twice as wide.
    CImage large(16, 16);
    ASSERT_EQ(CRotaterer::FastRotate(&large, &source, 0.0f, 2.0f, 0.5f, 0.5f, touched, 0), 0);
    EXPECT_EQ(touched, gCRect(2, 2, 14, 14));
    // Its centre pixel shows the source's centre, between four pixels.
    EXPECT_EQ(At(large, 8, 8), CImNav(&source).SubSample(3 << 15, 3 << 15).Value());
}

TEST(CRotaterer, NothingIsDrawnOutsideTheTouchedOrClippedArea)
{
    CImage source(4, 4), destination(8, 8);
    FillNumbered(source);
    CImNav(&destination).Fill(CPixel(0xFF336699));
    gCRect touched;
    EXPECT_EQ(CRotaterer::FastRotate(&destination, &source, 0.3f, 1.0f, 3.0f, 3.0f, touched, 0), 0);
    EXPECT_TRUE(touched.IsEmpty());
    // The second form with a clipping rectangle that misses the bounds.
    EXPECT_EQ(
        CRotaterer::FastRotate(&destination, &source, 0.3f, gCRPoint(1, 1), gCRect(6, 6, 8, 8), 0),
        0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(At(destination, x, y), 0xFF336699u);
    // A clipping rectangle that cuts the drawing keeps it inside.
    EXPECT_EQ(
        CRotaterer::FastRotate(&destination, &source, 0.3f, gCRPoint(4, 4), gCRect(0, 0, 4, 8), 0),
        0);
    EXPECT_NE(At(destination, 3, 4), 0xFF336699u);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 4; x < 8; ++x)
            ASSERT_EQ(At(destination, x, y), 0xFF336699u);
}

TEST(CRotaterer, BlendingLeavesPixelsUnderTransparentSamples)
{
    CImage source(6, 6), destination(10, 10);
    CImNav(&source, nullptr).Fill(CPixel(0));
    {
        const gCRect middle(2, 2, 4, 4);
        CImNav(&source, &middle).Fill(CPixel(0xFFFF0000));
    }
    CImNav(&destination).Fill(CPixel(0xFF00FF00));
    gCRect touched;
    ASSERT_EQ(CRotaterer::FastRotateBlend(&destination, &source, 0.7f, 1.0f, 0.5f, 0.5f, touched),
              0);
    EXPECT_EQ(At(destination, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(destination, touched.left, touched.top), 0xFF00FF00u);
    EXPECT_EQ(At(destination, 5, 5), 0xFFFF0000u);
    // Without blending the margin of the touched rectangle turns transparent.
    ASSERT_EQ(CRotaterer::FastRotate(&destination, &source, 0.7f, 1.0f, 0.5f, 0.5f, touched, 0), 0);
    EXPECT_EQ(At(destination, touched.left, touched.top), 0u);
}

TEST(CRotaterer, TheViewDrawsFromAPyramidLevelWhenZoomedOut)
{
    CRotaterer view;
    EXPECT_FLOAT_EQ(view.DrawingScale(0), 1.0f);
    // A one-pixel checkerboard: its pyramid levels are an even grey.
    CImage* checks = new CImage(64, 64);
    {
        CImNav nav(checks);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                nav.Row(y)[x] = CPixel((x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    }
    ASSERT_EQ(view.LoadImage(checks), 0);
    CImage destination(16, 16);
    view.m_rZoom = 0.3f;
    EXPECT_NEAR(view.DrawingScale(0), 0.2552f, 1e-4f);
    ASSERT_EQ(view.Render(&destination, 0, nullptr), 0);
    // Away from the level's borders, where the repeated border rows weigh
    // differently.
    CImNav nav(&destination);
    for (int32_t y = 4; y < 12; ++y)
        for (int32_t x = 4; x < 12; ++x)
        {
            const CPixel p = nav.Row(y)[x];
            ASSERT_EQ(p.A(), 255u);
            ASSERT_NEAR(int(p.G()), 128, 8) << x << "," << y;
        }
    // At scale 1 the image itself is drawn: black and white pixels.
    view.m_rZoom = 0.5f;
    ASSERT_EQ(view.Render(&destination, 0, nullptr), 0);
    EXPECT_EQ(nav.Row(0)[0].Value() | nav.Row(0)[1].Value(), 0xFFFFFFFFu);
    // Inversion all the way turns the colours over.
    view.m_rInversion = 1.0f;
    const uint32_t before = nav.Row(3)[3].Value();
    ASSERT_EQ(view.Render(&destination, 0, nullptr), 0);
    EXPECT_EQ(nav.Row(3)[3].Value(), before ^ 0x00FFFFFFu);

    // An image without pyramid levels cannot be drawn zoomed out.
    CImage* dot = new CImage(1, 1);
    ASSERT_EQ(view.LoadImage(dot), 0);
    view.m_rZoom = 0.3f;
    EXPECT_EQ(view.Render(&destination, 0, nullptr), 25);
    EXPECT_EQ(view.PlaceOffsetSingle(&destination, 0, 16, 16, 0, 0), 0);
    EXPECT_EQ(view.Render(nullptr, 0, nullptr), 0);
}

TEST(CRotaterer, TheTiledViewRepeatsTheImage)
{
    CRotaterer view;
    CImage* image = new CImage(4, 4);
    FillNumbered(*image);
    ASSERT_EQ(view.LoadImage(image), 0);
    // Scale 1, no turn: the frame's centre shows the image's centre, and the
    // image repeats every 4 pixels.
    CImage destination(12, 12);
    ASSERT_EQ(view.Render(&destination, 0, nullptr), 0);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x)
            ASSERT_EQ(At(destination, x, y),
                      At(*image, (x + 2 - 6 + 12) % 4, (y + 2 - 6 + 12) % 4));
}

TEST(CRotaterer, SetAngleKeepsTheViewCentredOnTheSameImagePoint)
{
    CRotaterer view;
    view.m_rPanX = 0.6f;
    view.SetAngle(0.125f, 1, 1, 1);
    EXPECT_NEAR(view.m_rPanX, 0.4243f, 1e-4f);
    EXPECT_NEAR(view.m_rPanY, 0.4243f, 1e-4f);
    // A pan that turns out of the unit square comes back by whole periods.
    view.m_rAngle = 0.0f;
    view.m_rPanX = 0.9f;
    view.m_rPanY = 0.0f;
    view.SetAngle(0.25f, 1, 1, 1);
    EXPECT_NEAR(view.m_rPanX, 0.7071f, 1e-4f);
    EXPECT_NEAR(view.m_rPanY, 0.1929f, 1e-4f);
    // Without keep only the angle changes.
    view.SetAngle(0.5f, 0, 1, 1);
    EXPECT_NEAR(view.m_rPanX, 0.7071f, 1e-4f);
    EXPECT_FLOAT_EQ(view.m_rAngle, 0.5f);
}

TEST(CRotaterer, ASinglePlacementOnTheCornerDrawsTheQuarterInside)
{
    CRotaterer view;
    CImage* image = new CImage(8, 8);
    FillNumbered(*image);
    ASSERT_EQ(view.LoadImage(image), 0);
    CImage destination(10, 10);
    CImNav(&destination).Fill(CPixel(0xFF000000));
    ASSERT_EQ(view.PlaceOffsetSingle(&destination, 0, 10, 10, 0, 0), 0);
    EXPECT_EQ(view.m_rcPlaced, gCRect(0, 0, 4, 4));
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(At(destination, x, y),
                      x < 4 && y < 4 ? At(*image, x + 4, y + 4) : 0xFF000000u)
                << x << "," << y;
    // Wholly outside: nothing drawn, an empty rectangle kept.
    view.m_rPanX = -5.0f;
    ASSERT_EQ(view.PlaceOffsetSingle(&destination, 0, 10, 10, 0, 0), 0);
    EXPECT_EQ(view.m_rcPlaced, gCRect(0, 0, 0, 0));
}
} // namespace rotaterertest
