/*
 * Draws a small known composite into a window image and checks the resulting pixels for plain
 * copying, mirroring, reducing, turning, shadow and marquee. The fixture fills the composite with
 * repeatable pseudo-random colours, and each drawing test sets the view and calls one of the
 * canvas's render functions. Expected values are worked out in the test from the same composite,
 * so a pixel that comes from the wrong place shows up as a wrong colour. The band tests replace
 * the thread pool and check both when the screen is split and that splitting leaves the picture
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CFakeSelectionUtils.h"
#include "CPoolForTest.h"
#include "RendererTestSupport.h"
#include "gCMaths.h"

namespace
{
constexpr uint32_t kDesk = 0xFF303050u;

// The canvas drawn into a 40 × 30 window image, without a widget (so at the
// image's origin, on the plain desk colour), from an 8 × 8 composite of
// distinct opaque pixels.
class CDrawTest : public CRendererTest
{
protected:
    CDrawTest()
    {
        Project(8, 8);
        EXPECT_EQ(window.SetSize(40, 30), 0);
        CImNav nav(canvas.m_pComposite.get());
        uint32_t seed = 5;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
            {
                // Unsigned arithmetic wraps at 32 bits, so each run gives the same colours. Some
                // checks below rely on neighbouring pixels differing.
                seed = seed * 1664525u + 1013904223u;
                nav.Row(y)[x] = CPixel(seed | 0xFF000000u);
            }
        // No shadow unless a test lays one.
        canvas.m_fShadowDirty = 1;
    }

    // Rectangle and scale are stored independently, so the caller keeps them in step: 8 composite
    // pixels at scale 0.5 need a view 4 wide.
    void View(const gCRect& view, float scale)
    {
        canvas.m_rcView = view;
        canvas.m_rScale = scale;
    }

    CPixel Composite(int32_t x, int32_t y) { return Pixel(*canvas.m_pComposite, x, y); }
    CPixel Window(int32_t x, int32_t y) { return Pixel(window, x, y); }

    CImage window;
};

TEST_F(CDrawTest, AtScaleOneThePaintingIsCopiedAndMirroredWhenAsked)
{
    View(gCRect(5, 4, 13, 12), 1.0f);
    ASSERT_EQ(canvas.CanvasRenderNoRotation(gCRect(0, 0, 40, 30), &window), 0);
    EXPECT_EQ(Window(5, 4), Composite(0, 0));
    // Right and bottom edges are exclusive: the view ends at (13, 12), so (12, 11) is the last
    // painted pixel and shows 12 - 5 = 7, 11 - 4 = 7.
    EXPECT_EQ(Window(12, 11), Composite(7, 7));
    EXPECT_EQ(Window(4, 4).Value(), kDesk);
    EXPECT_EQ(Window(13, 11).Value(), kDesk);
    canvas.m_fFlipHorizontal = 1;
    ASSERT_EQ(canvas.CanvasRenderNoRotation(gCRect(0, 0, 40, 30), &window), 0);
    EXPECT_EQ(Window(5, 4), Composite(7, 0));
    // Mirrored, column 6 is 1 from the left edge and shows column 7 - 1 = 6. The row is
    // unaffected: 9 - 4 = 5.
    EXPECT_EQ(Window(6, 9), Composite(6, 5));
}

TEST_F(CDrawTest, AtScaleHalfEachScreenPixelAveragesExactlyTwoByTwo)
{
    View(gCRect(0, 0, 4, 4), 0.5f);
    ASSERT_EQ(canvas.CanvasRenderNoRotation(gCRect(0, 0, 40, 30), &window), 0);
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 4; ++i)
        {
            uint32_t sum[3] = {0, 0, 0};
            for (int32_t y = 2 * j; y < 2 * j + 2; ++y)
                for (int32_t x = 2 * i; x < 2 * i + 2; ++x)
                {
                    sum[0] += Composite(x, y).R();
                    sum[1] += Composite(x, y).G();
                    sum[2] += Composite(x, y).B();
                }
            // The average is truncated, not rounded: a channel sum of 1019 gives 254.
            EXPECT_EQ(Window(i, j), CPixel(255, sum[0] / 4, sum[1] / 4, sum[2] / 4))
                << i << "," << j;
        }
}

TEST_F(CDrawTest, JustAboveHalfTheSmoothstepIsUsed)
{
    // Here 1 / scale is about 1.9992, so view pixel (1, 2) falls at about (1.9992, 3.9984). The
    // whole parts are 1 and 3, and both fractions give a smoothstep weight of 255 where 256 would
    // be one. The result therefore lies very near composite pixel (2, 4), far from a box average.
    const float scale = 0.5002f;
    View(gCRect(0, 0, 4, 4), scale);
    ASSERT_EQ(canvas.CanvasRenderNoRotation(gCRect(0, 0, 40, 30), &window), 0);
    // View pixel (1, 2): positions i / scale in 16.16, smoothstep weights
    // of their fractions between the four pixels around them.
    const auto pos = [&](int32_t i) { return std::llround(double(float(i) / scale) * 65536.0); };
    const auto smooth = [](uint32_t f)
    { return uint32_t((uint64_t(f) * f / 65536 * (0x30000u - 2 * f)) >> 24); };
    const int64_t sx = pos(1), sy = pos(2);
    const int32_t ix = int32_t(sx >> 16), iy = int32_t(sy >> 16);
    const CPixel expected(Blerp(Composite(ix, iy), Composite(ix + 1, iy), Composite(ix, iy + 1),
                                Composite(ix + 1, iy + 1), smooth(uint32_t(sx) & 0xFFFF),
                                smooth(uint32_t(sy) & 0xFFFF)));
    EXPECT_EQ(Window(1, 2), expected);
    // The box that exact halving would average for view pixel (1, 2): columns 2 and 3, rows 4 and
    // 5.
    uint32_t red = 0;
    for (int32_t y = 4; y < 6; ++y)
        for (int32_t x = 2; x < 4; ++x)
            red += Composite(x, y).R();
    EXPECT_NE(Window(1, 2).R(), red / 4) << "not the box average";
}

TEST_F(CDrawTest, ScreenBandsOnlyAboveSeventyNinePixelsEachWay)
{
    struct SCase
    {
        gCRect rect;
        long processors, multithreading;
        bool banded;
    };
    // Each refusal breaks one condition alone: width 79, height 79, a single processor, or
    // multithreading switched off. The last case shows that a width of exactly 80 is enough.
    const SCase cases[] = {
        {gCRect(0, 0, 80, 80), 2, 1, true},    {gCRect(0, 0, 79, 200), 2, 1, false},
        {gCRect(0, 0, 200, 79), 2, 1, false},  {gCRect(0, 0, 80, 80), 1, 1, false},
        {gCRect(0, 0, 300, 300), 8, 0, false}, {gCRect(0, 0, 80, 400), 8, 1, true},
    };
    for (const SCase& c : cases)
    {
        // The pool must exist before the count is asked for, as the expected answer depends on its
        // processors and its switch.
        CPoolForTest pool(c.processors, c.multithreading);
        EXPECT_EQ(CCanvas::ScreenBandCount(c.rect) > 1, c.banded)
            << c.rect.Width() << "x" << c.rect.Height();
    }
    // Bands are at least 50 rows: 80 rows make two.
    CPoolForTest pool(2);
    EXPECT_EQ(CCanvas::ScreenBandCount(gCRect(0, 0, 80, 80)), 2);
}

TEST_F(CDrawTest, ConcurrentScreenBandsDrawWhatOnePieceDraws)
{
    // The fixture's 40 × 30 window is below the 80 pixel limit and would be drawn in one piece
    // both times, leaving nothing to compare.
    ASSERT_EQ(window.SetSize(300, 240), 0);
    // Rotation is measured in whole turns, so this is 36 degrees.
    canvas.m_rRotation = 0.1f;
    for (float scale : {1.0f, 0.37f, 3.3f})
    {
        View(gCRect(60, 40, 60 + int32_t(8 * scale), 40 + int32_t(8 * scale)), scale);
        std::vector<uint32_t> one, many;
        {
            CPoolForTest pool(1, 0);
            ASSERT_EQ(
                CCanvas::CanvasRenderProc(&canvas, nullptr, gCRect(0, 0, 300, 240), &window, 255),
                0);
            one = Pixels(window);
        }
        // Wiping the first picture keeps rows that a band failed to draw from passing as correct
        // leftovers.
        Clear(window, CPixel(0u));
        {
            CPoolForTest pool(4);
            ASSERT_EQ(
                CCanvas::CanvasRenderProc(&canvas, nullptr, gCRect(0, 0, 300, 240), &window, 255),
                0);
            many = Pixels(window);
        }
        EXPECT_EQ(many, one) << scale;
    }
}

TEST_F(CDrawTest, ATurnedViewShowsThePaintingTurnedOnTheDesk)
{
    // A quarter turn about the view's centre keeps a square painting on the
    // same square; its corners trade places.
    View(gCRect(10, 10, 18, 18), 1.0f);
    canvas.m_rRotation = 0.25f;
    ASSERT_EQ(canvas.CanvasRenderWithRotation(gCRect(0, 0, 40, 30), &window), 0);
    EXPECT_EQ(Window(2, 2).Value(), kDesk);
    EXPECT_EQ(Window(25, 25).Value(), kDesk);
    int32_t painted = 0;
    for (int32_t y = 10; y < 18; ++y)
        for (int32_t x = 10; x < 18; ++x)
            painted += Window(x, y).Value() != kDesk ? 1 : 0;
    // 8 × 8 pixels, so the turn leaves no desk showing through inside the square.
    EXPECT_EQ(painted, 64);
    // Each corner of the window's square shows a corner of the painting
    // (within the rounding of a quarter turn in reals), turned by a quarter.
    const auto near = [](CPixel a, CPixel b)
    {
        return std::abs(int(a.R()) - int(b.R())) <= 2 && std::abs(int(a.G()) - int(b.G())) <= 2 &&
               std::abs(int(a.B()) - int(b.B())) <= 2;
    };
    const CPixel corners[4] = {Composite(0, 0), Composite(7, 0), Composite(7, 7), Composite(0, 7)};
    const gCPoint at[4] = {gCPoint(10, 10), gCPoint(17, 10), gCPoint(17, 17), gCPoint(10, 17)};
    for (int k = 0; k < 4; ++k)
    {
        int matches = 0;
        for (int m = 0; m < 4; ++m)
            matches += near(Window(at[k].x, at[k].y), corners[m]) ? 1 : 0;
        // Exactly one match shows that the window corner holds a single painting corner, and the
        // next check rules out its own. The direction of the turn is left open.
        EXPECT_EQ(matches, 1) << at[k].x << "," << at[k].y;
        EXPECT_FALSE(near(Window(at[k].x, at[k].y), corners[k])) << "turned, not in place";
    }
}

TEST_F(CDrawTest, TheShadowDarkensTheDeskBesideThePainting)
{
    View(gCRect(10, 8, 18, 16), 1.0f);
    // The shadow is 18 pixels each way (24 - 6 and 22 - 4), which is why both weight arrays get 18
    // entries, one for each column and row.
    canvas.m_rcShadow = gCRect(6, 4, 24, 22);
    ASSERT_TRUE(canvas.m_aShadowX.Resize(18, 0));
    ASSERT_TRUE(canvas.m_aShadowY.Resize(18, 0));
    std::fill_n(canvas.m_aShadowX.m_pData, 18, 65536u);
    std::fill_n(canvas.m_aShadowY.m_pData, 18, 0x60u * 257u);
    // The fixture marks the shadow dirty to keep it out of the other tests. Clearing the mark
    // comes last, once the rectangle and both arrays agree.
    canvas.m_fShadowDirty = 0;
    ASSERT_EQ(canvas.CanvasRenderNoRotation(gCRect(0, 0, 40, 30), &window), 0);
    CPixel shaded(kDesk);
    // Column and row weights multiply: 65536 × 24672 >> 24 = 96, which is 0x60 again, so black is
    // blended at 96 of 255. Pixel (20, 12) lies right of the painting, which ends at 18, but
    // inside the shadow, which ends at 24.
    shaded.Blend255((65536ull * 0x60u * 257u) >> 24, CPixel(0xFF000000u));
    EXPECT_EQ(Window(20, 12), shaded);
    EXPECT_EQ(Window(30, 12).Value(), kDesk);
}
} // namespace

namespace
{
TEST_F(CDrawTest, TheMarqueeIsDrawnOverTheDocumentCanvasOnly)
{
    // The fake is not passed to the render call, so it has to be alive before the first one.
    CFakeSelectionUtils selection;
    View(gCRect(5, 4, 13, 12), 1.0f);
    ASSERT_EQ(CCanvas::CanvasRenderProc(&canvas, nullptr, gCRect(2, 3, 20, 9), &window, 255), 0);
    ASSERT_EQ(selection.m_aMarquees.size(), 1u);
    EXPECT_EQ(selection.m_aMarquees[0].m_pCanvas, &canvas);
    // The marquee is asked for over the area being drawn, not over the view rectangle.
    EXPECT_EQ(selection.m_aMarquees[0].m_rcArea, gCRect(2, 3, 20, 9));
    EXPECT_EQ(selection.m_aMarquees[0].m_pImage, &window);
    canvas.SetType(CCanvas::kPreviewCanvas);
    ASSERT_EQ(CCanvas::CanvasRenderProc(&canvas, nullptr, gCRect(2, 3, 20, 9), &window, 255), 0);
    // The count stays at one, so the preview canvas drew without adding a marquee.
    EXPECT_EQ(selection.m_aMarquees.size(), 1u);
}
} // namespace
