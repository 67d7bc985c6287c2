/*
 * Checks which widget pixels a canvas marks for redrawing when its view is mirrored, turned,
 * shadowed or scrolled. The fixture starts with a painting whose view is (100, 50, 300, 150); a
 * test changes the flips, the rotation or the position, calls the canvas and reads the region the
 * backdrop has collected. Where exact areas matter, that region is emptied just before the call,
 * since it would otherwise still hold areas from the setup or an earlier case. Rotation is counted
 * in whole turns, so 0.25 is a quarter.
 */
#include <cmath>

#include "CFakePaintSymmetryManager.h"
#include "CRegion.h"
#include "CanvasTestSupport.h"

namespace
{
class CCanvasInvalidateTest : public CCanvasTest
{
protected:
    void SetUp() override { PaintingInWindow(); }

    // Where a view point lands once the view is turned about its centre.
    gCRPoint Turned(float x, float y) const
    {
        const float a = 6.2831855f * canvas.m_rRotation;
        const gCPoint c = canvas.m_rcView.Centre();
        const float dx = x - float(c.x), dy = y - float(c.y);
        // At 0.25 turns the corner (100, 50) has dx = -100 and dy = -50, so it lands at (50 + 200,
        // -100 + 100) = (250, 0).
        return gCRPoint(std::cos(a) * dx - std::sin(a) * dy + float(c.x),
                        std::sin(a) * dx + std::cos(a) * dy + float(c.y));
    }
};

TEST_F(CCanvasInvalidateTest, AMirroredViewInvalidatesTheMirroredRectangle)
{
    // The area spans painting pixels 10 to 20. Unflipped it counts from the view's left edge, 100
    // + 10 = 110. Flipped it counts back from the right edge, 300 - 20 = 280 to 300 - 10 = 290,
    // and likewise 150 - 20 = 130 vertically.
    struct
    {
        int32_t horizontal;
        int32_t vertical;
        gCRect invalid;
    } cases[] = {
        {0, 0, {110, 60, 120, 70}},
        {1, 0, {280, 60, 290, 70}},
        {0, 1, {110, 130, 120, 140}},
        {1, 1, {280, 130, 290, 140}},
    };
    for (const auto& c : cases)
    {
        canvas.m_fFlipHorizontal = c.horizontal;
        canvas.m_fFlipVertical = c.vertical;
        m_pBackdrop->ResetInvalidationRegion();
        canvas.InvalidateVCanvasArea(gCRect(10, 10, 20, 20), 0);
        ASSERT_EQ(Invalid().GetCount(), 1);
        EXPECT_EQ(Invalid().Rects()[0], c.invalid) << c.horizontal << c.vertical;
    }
    // Outside the painting nothing is invalidated.
    m_pBackdrop->ResetInvalidationRegion();
    // Right edges are exclusive: the painting is 200 wide, so an area starting at 200 shares no
    // column with it.
    canvas.InvalidateVCanvasArea(gCRect(200, 0, 260, 20), 0);
    EXPECT_TRUE(Invalid().IsEmpty());
}

TEST_F(CCanvasInvalidateTest, ATurnedViewInvalidatesTenSlicesAroundTheTurnedRectangle)
{
    ASSERT_EQ(canvas.SetRotation(0.1f, 0), 0);
    CRegion slices;
    ASSERT_EQ(canvas.GetSlices(canvas.m_rcView, slices, 1), 0);
    EXPECT_EQ(slices.GetCount(), 10);
    // Every point of the turned painting is in a slice.
    for (float y = 50.5f; y < 150; y += 4.0f)
        for (float x = 100.5f; x < 300; x += 4.0f)
        {
            const gCRPoint p = Turned(x, y);
            EXPECT_TRUE(Covers(slices, p.x, p.y)) << x << ", " << y;
        }
    // ... and together they cover far less than the turned bounds.
    const gCRect bounds = slices.GetBounds();
    // One box around the turned painting would be about 221 by 198 pixels for 20,000 pixels of
    // painting, so this limit fails if the slices degrade to that box.
    EXPECT_LT(CoveredPixels(slices, bounds), long(bounds.Width()) * bounds.Height() * 4 / 5);

    // Invalidating the view invalidates the slices on the widget.
    m_pBackdrop->ResetInvalidationRegion();
    ASSERT_EQ(canvas.SliceInvalidationArea(canvas.m_rcView, 0), 0);
    // Pixels are counted instead of comparing rectangles, because two regions may divide the same
    // area differently.
    EXPECT_EQ(CoveredPixels(Invalid(), bounds), CoveredPixels(slices, bounds));
}

TEST_F(CCanvasInvalidateTest, AQuarterTurnTakesTheTurnedPathToo)
{
    ASSERT_EQ(canvas.SetRotation(0.25f, 0), 0);
    m_pBackdrop->ResetInvalidationRegion();
    // The view's corner (100, 50) turns a quarter about (200, 100) to
    // (250, 0).
    canvas.InvalidateVCanvasArea(gCRect(0, 0, 10, 10), 0);
    EXPECT_TRUE(Covers(Invalid(), 245, 5));
    EXPECT_FALSE(Covers(Invalid(), 105, 55));
    CRegion slices;
    // GetSlices takes view coordinates where InvalidateVCanvasArea takes painting ones, so the
    // same square is written with the view's corner (100, 50) added.
    ASSERT_EQ(canvas.GetSlices(gCRect(100, 50, 110, 60), slices, 1), 0);
    EXPECT_TRUE(Covers(slices, 245, 5));
    EXPECT_FALSE(Covers(slices, 105, 55));
}

TEST_F(CCanvasInvalidateTest, ATurnedAreaReachesTheWidgetsLastColumnAndRow)
{
    Project(640, 480);
    PlaceView(0, 0);
    // A half turn maps the widget-filling painting onto itself, so a slice rounded one pixel short
    // shows at a corner.
    ASSERT_EQ(canvas.SetRotation(0.5f, 0), 0);
    m_pBackdrop->ResetInvalidationRegion();
    canvas.InvalidateVCanvasArea(gCRect(0, 0, 640, 480), 0);
    EXPECT_TRUE(Covers(Invalid(), 639, 479));
    EXPECT_TRUE(Covers(Invalid(), 0, 0));
}

TEST_F(CCanvasInvalidateTest, TheWholeViewTakesItsShadowWhoseFalloffIsTabulatedOnce)
{
    canvas.InvalidateVCanvasTotal(0);
    // The view moved by the offset (2, 2) and widened by trunc(4 × 2.4).
    EXPECT_EQ(canvas.m_rcShadow, gCRect(93, 43, 311, 161));
    EXPECT_EQ(canvas.m_rcLastTotal, gCRect(93, 43, 311, 161));
    EXPECT_EQ(canvas.m_fShadowDirty, 0);
    ASSERT_EQ(canvas.m_aShadowX.m_nCount, 218u);
    ASSERT_EQ(canvas.m_aShadowY.m_nCount, 118u);
    // Size 4: b = 14, k = 0.25, the 14 outermost entries fall off.
    const uint32_t* x = canvas.m_aShadowX.m_pData;
    // Entry 0 lies 13 steps of k from the full value: 13 × 0.25 = 3.25. The falloff exp(-d²/2) is
    // stored in fixed point with 65536 as one.
    EXPECT_EQ(x[0], uint32_t(std::lround(std::exp(-(3.25 * 3.25) / 2) * 65536)));
    EXPECT_EQ(x[0], x[217]);
    EXPECT_EQ(x[13], 65536u);
    EXPECT_EQ(x[109], 65536u);
    EXPECT_LT(x[12], x[13]);
    const uint32_t* y = canvas.m_aShadowY.m_pData;
    EXPECT_EQ(y[59], 0x60u * 257u);
    EXPECT_LT(y[0], y[1]);
    EXPECT_EQ(Invalid().GetBounds(), gCRect(93, 43, 311, 161));

    // Turned a quarter, the offset turns the other way.
    ASSERT_EQ(canvas.SetRotation(0.25f, 0), 0);
    canvas.InvalidateVCanvasTotal(0);
    // The rectangle is kept as it is before turning. An offset of (2, -2) there comes out as (2,
    // 2) after the quarter turn, so the shadow stays at the lower right on the widget.
    gCRect expected(100 + 2 - 9, 50 - 2 - 9, 300 + 2 + 9, 150 - 2 + 9);
    EXPECT_EQ(canvas.m_rcShadow, expected);
}

TEST_F(CCanvasInvalidateTest, TheSymmetryGuideIsInvalidatedWithTheViewWhileSymmetryIsOn)
{
    CFakePaintSymmetryManager symmetry;
    backbone.m_pSymmetry = &symmetry;
    canvas.InvalidateVCanvasTotal(0);
    EXPECT_EQ(symmetry.m_nInvalidations, 0);
    symmetry.m_fActive = 1;
    canvas.InvalidateVCanvasTotal(0);
    EXPECT_EQ(symmetry.m_nInvalidations, 1);
}

TEST_F(CCanvasInvalidateTest, ScrollingCopiesThePaintingAndNeverLeavesLessThanHalfTheWidget)
{
    Project(1000, 700);
    canvas.m_rScale = 1.0f;
    PlaceView(0, 0);
    m_pBackdrop->ResetInvalidationRegion();
    gCPoint by(-200, -40);
    ASSERT_EQ(canvas.ProcessData(msgDirectBlitView, nullptr, Addr(&by), 1), 0);
    EXPECT_EQ(canvas.m_rcView, gCRect(-200, -40, 800, 660));
    // What stays in the window is copied, not drawn again.
    ASSERT_GT(m_pBackdrop->BlitDefs().GetSize(), 0);
    EXPECT_EQ(m_pBackdrop->BlitDefs()[0].m_ptOffset, gCPoint(-200, -40));
    EXPECT_EQ(canvas.m_rcLastTotal, canvas.m_rcView.Union(canvas.m_rcShadow));
    // Held so that 320 of the widget's 640 columns still show painting.
    by = gCPoint(-900, 0);
    ASSERT_EQ(canvas.ProcessData(msgDirectBlitView, nullptr, Addr(&by), 1), 0);
    // The full move would put the right edge at 800 - 900 = -100, off the widget. It is held at
    // 320, so the view moves by only -480.
    EXPECT_EQ(canvas.m_rcView, gCRect(-680, -40, 320, 660));
    // A small painting stays wholly in view.
    Project(100, 80);
    PlaceView(10, 10);
    by = gCPoint(5000, 5000);
    ASSERT_EQ(canvas.ProcessData(msgDirectBlitView, nullptr, Addr(&by), 1), 0);
    // The painting stops in the lower right corner: 640 - 100 = 540 and 480 - 80 = 400.
    EXPECT_EQ(canvas.m_rcView, gCRect(540, 400, 640, 480));
    EXPECT_EQ(backbone.CountOf(msgViewAboutToChange), 1);
}
} // namespace
