/*
 * Checks a highlight that darkens a ring around a clear spot on the canvas: its timing, drawing,
 * invalidation, recording and editing with the mouse. DoCanvasHighlight and DismissCanvasHighlight
 * only set things up; a following Heartbeat reads the clock and changes the strength that is
 * shown. Tests therefore advance the headless clock first and then beat. The clock, the Gaussian
 * table and the installed highlight are static state, so the order of setting up and putting back
 * matters.
 */
#include <cmath>

#include "CCanvasHighlightOverlayManager.h"
#include "CClockService.h"
#include "CFakeScriptManager.h"
#include "CHeadlessClockService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CRegion.h"
#include "CToolBaseFace.h"
#include "CanvasTestSupport.h"

namespace
{
// A painting 200 × 100 at (100, 50) of the window, the highlight given the
// canvas, the clock headless and the tools' Gaussian table filled as the
// tools fill it.
class CCanvasHighlightOverlayManagerTest : public CCanvasTest
{
protected:
    void SetUp() override
    {
        // The previous clock is kept for TearDown. The headless one stands still until a test
        // advances it, which makes the fade times exact.
        m_pPreviousClock = CClockService::Install(&clock);
        clock.SetMilliSeconds(1000000);
        for (int32_t i = 0; i < CToolBaseFace::kGaussLutSize; ++i)
        {
            const float x = float(i) * 3.5f / float(CToolBaseFace::kGaussLutSize);
            // Shifts and scales the bell curve so that the table starts at 1 for x = 0 and comes
            // down to practically 0 near x = 3.5, where the plain curve would still be about
            // 0.0022.
            CToolBaseFace::m_rGaussLut[i] = (std::exp(-x * x / 2.0f) - 0.0021888309f) / 0.9978112f;
        }
        PaintingInWindow();
        highlight.SetCanvas(&canvas);
        backbone.m_pScript = &script;
    }
    // The headless clock is a member of the fixture and is destroyed with it, so it must not stay
    // installed.
    void TearDown() override { CClockService::Install(m_pPreviousClock); }

    // Looks through the separate rectangles instead of their bounds, because the bounds would also
    // cover the hole in the ring's middle. A rectangle's right and bottom edges lie outside it.
    bool InvalidAt(int32_t x, int32_t y) const
    {
        const gCArray<gCRect>& rects = Invalid().Rects();
        for (long i = 0; i < rects.GetSize(); ++i)
            if (rects[i].Contains(gCPoint(x, y)))
                return true;
        return false;
    }

    CHeadlessClockService clock;
    CClockService* m_pPreviousClock = nullptr;
    CFakeScriptManager script;
    CCanvasHighlightOverlayManager highlight;
};

TEST_F(CCanvasHighlightOverlayManagerTest, ShowsThePeakAtOnceAndFadesToExactlyNothingInHalfASecond)
{
    ASSERT_EQ(highlight.DoCanvasHighlight(gCRPoint(50, 50), 100.0f, CPixel(0xFF000000u), 0), 0);
    EXPECT_EQ(highlight.m_rShownStrength, 0.0f);
    clock.AdvanceMilliSeconds(5);
    // One beat brings the full 0.2 after 5 ms; there is no fade in.
    ASSERT_EQ(highlight.Heartbeat(), 0);
    EXPECT_EQ(highlight.m_rShownStrength, 0.2f);

    ASSERT_EQ(highlight.DismissCanvasHighlight(), 0);
    clock.AdvanceMilliSeconds(250);
    ASSERT_EQ(highlight.Heartbeat(), 0);
    const float halfway = highlight.m_rShownStrength;
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 0.2f);
    // A second dismissal while the fade runs starts nothing again.
    ASSERT_EQ(highlight.DismissCanvasHighlight(), 0);
    ASSERT_EQ(highlight.Heartbeat(), 0);
    EXPECT_EQ(highlight.m_rShownStrength, halfway);
    // These 250 ms complete the 500 of the first dismissal. Had the second dismissal restarted the
    // fade, some strength would be left here.
    clock.AdvanceMilliSeconds(250);
    ASSERT_EQ(highlight.Heartbeat(), 0);
    EXPECT_EQ(highlight.m_rShownStrength, 0.0f);
    EXPECT_FALSE(highlight.m_tsStrength.m_fRunning);
    EXPECT_FALSE(highlight.Shows());

    // A new highlight during a fade shows at once.
    ASSERT_EQ(highlight.DoCanvasHighlight(gCRPoint(50, 50), 100.0f, CPixel(0xFF000000u), 0), 0);
    ASSERT_EQ(highlight.DismissCanvasHighlight(), 0); // nothing shown yet: no fade
    // The clock has not moved since the new highlight was set, so the peak needs a beat but no
    // elapsed time.
    ASSERT_EQ(highlight.Heartbeat(), 0);
    EXPECT_EQ(highlight.m_rShownStrength, 0.2f);
    EXPECT_TRUE(highlight.Shows());
}

TEST_F(CCanvasHighlightOverlayManagerTest, WithoutARadiusNothingIsDrawnInvalidatedOrDismissed)
{
    ASSERT_EQ(highlight.DoCanvasHighlight(gCRPoint(50, 50), 0.0f, CPixel(0xFF000000u), 1), 0);
    ASSERT_EQ(highlight.Heartbeat(), 0);
    EXPECT_TRUE(Invalid().IsEmpty());
    CImage image(640, 480);
    // Filled with opaque white so that the darkening of even one pixel would show in the loop
    // below.
    CImNav(&image).Fill(CPixel(0xFFFFFFFFu));
    ASSERT_EQ(highlight.RenderHighlight(gCRect(0, 0, 640, 480), &image), 0);
    CImNav nav(&image);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            ASSERT_EQ(nav.Row(y)[x].Value(), 0xFFFFFFFFu) << x << ", " << y;
    ASSERT_EQ(highlight.DismissCanvasHighlight(), 0);
    EXPECT_FALSE(highlight.Fading());
}

TEST_F(CCanvasHighlightOverlayManagerTest, TheRingIsInvalidatedInViewPixelsAroundTheScaledSpotButNotItsMiddle)
{
    canvas.m_rScale = 2.0f;
    PlaceView(100, 50);
    ASSERT_EQ(highlight.DoCanvasHighlight(gCRPoint(50, 50), 50.0f, CPixel(0xFF000000u), 0), 0);
    ASSERT_EQ(highlight.Heartbeat(), 0);
    // The centre lands at (200, 150); the spot is 100 view pixels wide and
    // the ring ends 200 beyond it, with 2 pixels to spare (the window cuts
    // the left and top off).
    const gCRect bounds = Invalid().GetBounds();
    EXPECT_EQ(bounds.right, 200 + 302);
    EXPECT_EQ(bounds.bottom, 150 + 302);
    EXPECT_TRUE(InvalidAt(200 + 301, 150));
    // The hole is the square that fits inside the spot's circle. With radius 50 × 2 = 100 its half
    // side is 100 / √2, about 70.7, so 71 to the right is invalid while the corner 68 across and
    // 68 down is not.
    EXPECT_TRUE(InvalidAt(200 + 71, 150));
    EXPECT_FALSE(InvalidAt(200 + 302, 150));
    EXPECT_FALSE(InvalidAt(200, 150));
    EXPECT_FALSE(InvalidAt(200 + 68, 150 + 68));
}

TEST_F(CCanvasHighlightOverlayManagerTest, TheRingRisesFromNothingAtTheEdgeAndLaysAtMostAFifth)
{
    ASSERT_EQ(highlight.DoCanvasHighlight(gCRPoint(50, 50), 20.0f, CPixel(0xFF000000u), 0), 0);
    ASSERT_EQ(highlight.Heartbeat(), 0);
    CImage image(640, 480);
    CImNav(&image).Fill(CPixel(0xFFFFFFFFu));
    ASSERT_EQ(highlight.RenderHighlight(gCRect(0, 0, 640, 480), &image), 0);
    CImNav nav(&image);
    // The centre lies at view (150, 100), which is also the image's pixel.
    const auto at = [&](int32_t x, int32_t y) { return nav.Row(y)[x]; };
    // The darkest result allowed is black at alpha 50 laid on white. Full strength would be 0.2 ×
    // 255 = 51, and 50 is what the ring reaches just beyond its edge.
    CPixel darkest(0xFFFFFFFFu);
    darkest.Blend(CPixel(50, 0, 0, 0));
    EXPECT_EQ(at(150, 100).Value(), 0xFFFFFFFFu) << "inside the spot";
    EXPECT_EQ(at(170, 100).Value(), 0xFFFFFFFFu) << "on the edge: weight 0";
    EXPECT_EQ(at(172, 100).Value(), darkest.Value()) << "just beyond: nearly the full strength";
    // The ring ends 200 pixels past the spot's edge, at x = 370, so 371 must be untouched.
    EXPECT_EQ(at(150 + 20 + 201, 100).Value(), 0xFFFFFFFFu) << "beyond the ring";
    // Searches the whole image, so that a darker pixel anywhere in the ring would be found and not
    // just one on the sampled row.
    uint32_t lowest = 255;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            lowest = std::min(lowest, at(x, y).R());
    EXPECT_EQ(lowest, darkest.R());
}

TEST_F(CCanvasHighlightOverlayManagerTest, OnlyAShownHighlightIsRecordedAndAFadeWritesNothing)
{
    script.m_nState = CScriptManagerFace::kRecording;
    ASSERT_EQ(highlight.DoCanvasHighlight(gCRPoint(30, 40), 25.0f, CPixel(0xFF102030u), 0), 0);
    EXPECT_EQ(highlight.ScriptHighlight(), 0); // not shown yet
    ASSERT_EQ(highlight.Heartbeat(), 0);
    EXPECT_EQ(highlight.ScriptHighlight(), 0);
    ASSERT_EQ(script.m_aHighlights.size(), 1u);
    EXPECT_EQ(script.m_aHighlights[0].m_rRadius, 25.0f);
    EXPECT_EQ(script.m_aHighlights[0].m_ptPosition.x, 30.0f);
    EXPECT_EQ(script.m_aHighlights[0].m_nColour, 0xFF102030u);
    ASSERT_EQ(highlight.DismissCanvasHighlight(), 0);
    // After 100 of the 500 ms the highlight is still partly visible, yet recording it now must add
    // no entry.
    clock.AdvanceMilliSeconds(100);
    ASSERT_EQ(highlight.Heartbeat(), 0);
    EXPECT_EQ(highlight.ScriptHighlight(), 0);
    EXPECT_EQ(script.m_aHighlights.size(), 1u);
    EXPECT_EQ(highlight.ScriptDismissHighlight(), 0);
    EXPECT_EQ(script.m_nHighlightDismissals, 1);
    // Outside recording the same call answers 0 and leaves the script's count alone.
    script.m_nState = CScriptManagerFace::kIdle;
    EXPECT_EQ(highlight.ScriptDismissHighlight(), 0);
    EXPECT_EQ(script.m_nHighlightDismissals, 1);
}
} // namespace

namespace
{
TEST_F(CCanvasHighlightOverlayManagerTest, TheWholeViewsInvalidationTakesTheInstalledRingAlongUntilItFades)
{
    CCanvasHighlightOverlayManager::Install(&highlight);
    ASSERT_EQ(highlight.DoCanvasHighlight(gCRPoint(50, 50), 20.0f, CPixel(0xFF000000u), 0), 0);
    ASSERT_EQ(highlight.Heartbeat(), 0);
    // The ring reaches x = 372, well beyond the painting and its shadow.
    m_pBackdrop->ResetInvalidationRegion();
    canvas.InvalidateVCanvasTotal(0);
    // 360 lies within the ring, which spans 170 to 370 on this row. The region was emptied just
    // before, so the invalidation comes from the canvas's call.
    EXPECT_TRUE(InvalidAt(360, 100));
    ASSERT_EQ(highlight.DismissCanvasHighlight(), 0);
    clock.AdvanceMilliSeconds(500);
    ASSERT_EQ(highlight.Heartbeat(), 0);
    m_pBackdrop->ResetInvalidationRegion();
    canvas.InvalidateVCanvasTotal(0);
    EXPECT_FALSE(InvalidAt(360, 100));
    // The installed pointer is static and the highlight belongs to this fixture, so it is taken
    // out before the fixture goes.
    CCanvasHighlightOverlayManager::Install(nullptr);
}
} // namespace

namespace
{
TEST_F(CCanvasHighlightOverlayManagerTest, InEditModeAPressPlacesTheSpotAndTheDragSizesOrWithShiftMovesIt)
{
    gCPoint press(150, 100); // document (50, 50)
    // Off, nothing happens.
    highlight.SetHostWidget(m_pArea);
    // With edit mode off the press leaves the starting values alone: radius 0 and x at 400.
    EXPECT_EQ(highlight.ButtonDownLProc(press), 0);
    EXPECT_EQ(highlight.m_rRadius, 0.0f);
    EXPECT_EQ(highlight.m_ptPosition.x, 400.0f);

    highlight.m_fEditMode = 1;
    // The pointer script takes desktop points, while the press is given in the widget's own
    // coordinates; LocalToDesktop changes its argument in place.
    const auto desktop = [&](int32_t x, int32_t y) {
        gCPoint p(x, y);
        m_pArea->LocalToDesktop(p);
        return p;
    };
    app.m_fLButtonDown = 1;
    // The radius is the distance from the press to the pointer: (180, 140) is 30 across and 40
    // down, so 50. The last entry repeats that point with the button up and ends the drag.
    app.m_aPointerScript = {{desktop(170, 100), 1}, {desktop(180, 140), 1}, {desktop(180, 140), 0}};
    EXPECT_EQ(highlight.ButtonDownLProc(press), 0);
    EXPECT_EQ(highlight.m_ptPosition.x, 50.0f);
    EXPECT_EQ(highlight.m_ptPosition.y, 50.0f);
    EXPECT_FLOAT_EQ(highlight.m_rRadius, 50.0f);

    // With Shift the centre follows and the radius stays.
    app.m_aKeysDown = {CAppBase::kKeyShift};
    app.m_fLButtonDown = 1;
    // The press puts the centre at document (50, 50) again, and the drag of 10 pixels each way
    // takes it to (60, 60).
    app.m_aPointerScript = {{desktop(160, 110), 1}, {desktop(160, 110), 0}};
    EXPECT_EQ(highlight.ButtonDownLProc(press), 0);
    app.m_aKeysDown.clear();
    EXPECT_EQ(highlight.m_ptPosition.x, 60.0f);
    EXPECT_EQ(highlight.m_ptPosition.y, 60.0f);
    EXPECT_FLOAT_EQ(highlight.m_rRadius, 50.0f);
}
} // namespace
