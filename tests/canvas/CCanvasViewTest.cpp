/*
 * Exercises how a canvas converts between window, view and document points, and how turning,
 * zooming, panning, fitting and script replay change its scale, rotation and view rectangle. Tests
 * plant a painting and a view, then act through the canvas's methods or through ProcessData
 * messages. They read back the view rectangle, or convert a window point before and after the
 * change to see whether the same document point still lies under it. The fake backbone and
 * interface log the messages they get, so announcements and refusals can be counted as well.
 */
#include <cmath>
#include <limits>

#include "CFakePaintSymmetryManager.h"
#include "CFakeScriptManager.h"
#include "CFakeXFormOverlayManager.h"
#include "CTabletPoint.h"
#include "CanvasTestSupport.h"

namespace
{
float Distance(const gCRPoint& a, const gCRPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The document point under a window point.
gCRPoint DocumentAt(const CCanvas& canvas, float x, float y)
{
    // Translate converts in place, so p goes in as the window point and comes out as the document
    // point.
    gCRPoint p(x, y);
    canvas.Translate(p);
    return p;
}

long SetViewScale(CCanvas& canvas, float scale)
{
    // The scale travels as an address, and the closing 1 asks the canvas to set it. The result is
    // 0 when the scale was taken and 6 when it was refused.
    return canvas.ProcessData(msgSetViewScale, nullptr, Addr(&scale), 1);
}

// --- Points ---

TEST_F(CCanvasTest, WindowPointsBecomeDocumentPointsAndDocumentPointsViewPoints)
{
    // The widget's origin is (20, 10), so window and view points differ by that much. With scale 2
    // and the view at (100, 50), document (100, 100) gives view (100 + 200, 50 + 200) = (300,
    // 250).
    Window(gCRect(20, 10, 620, 470));
    Project(400, 300);
    canvas.m_rScale = 2.0f;
    PlaceView(100, 50);
    // The window point lies at the widget's origin plus the view point.
    gCRPoint p = DocumentAt(canvas, 20 + 300, 10 + 250);
    EXPECT_FLOAT_EQ(p.x, 100.0f);
    EXPECT_FLOAT_EQ(p.y, 100.0f);
    gCRPoint v(100, 100);
    canvas.UnTranslate(v);
    EXPECT_FLOAT_EQ(v.x, 300.0f);
    EXPECT_FLOAT_EQ(v.y, 250.0f);
    // A sample keeps its other members.
    CTabletPoint sample;
    sample.m_rX = 100;
    sample.m_rY = 100;
    sample.m_rPressure = 0.4f;
    canvas.UnTranslate(sample);
    EXPECT_FLOAT_EQ(sample.m_rX, 300.0f);
    EXPECT_FLOAT_EQ(sample.m_rPressure, 0.4f);
    canvas.Translate(sample);
    // Translate expects a window point but gets the view point 300 here, so the widget's origin is
    // taken off as well: (300 - 20 - 100) / 2 = 90.
    EXPECT_FLOAT_EQ(sample.m_rX, 100.0f - 10.0f);
}

TEST_F(CCanvasTest, PointsGoThereAndBackAtEveryScaleTurnAndMirror)
{
    Window(gCRect(30, 20, 630, 460));
    Project(300, 200);
    const gCRPoint points[] = {{0, 0}, {150.5f, 99.25f}, {299, 1}, {12, 187}};
    for (float scale : {0.25f, 1.0f, 2.5f, 7.0f})
        for (float turns : {0.0f, 0.1f, 0.25f, 0.5f, 0.875f})
            for (int mirror = 0; mirror < 4; ++mirror)
            {
                canvas.m_rScale = scale;
                canvas.m_rRotation = turns;
                // Bit 0 of mirror flips horizontally and bit 1 vertically, so 0 to 3 cover all
                // four combinations.
                canvas.m_fFlipHorizontal = mirror & 1;
                canvas.m_fFlipVertical = mirror >> 1;
                PlaceView(-37, 41);
                for (const gCRPoint& p : points)
                {
                    gCRPoint q = p;
                    canvas.UnTranslate(q);
                    // UnTranslate gives a view point while Translate takes a window point, so the
                    // widget's origin (30, 20) has to be added for the way back.
                    const gCRPoint back = DocumentAt(canvas, q.x + 30, q.y + 20);
                    // An error in view pixels grows by 1 / scale in the document, and the
                    // tolerance grows with it: 0.01 at scale 0.25, about 0.0023 at scale 7.
                    EXPECT_LT(Distance(back, p), 2e-3f * (1.0f + 1.0f / scale))
                        << "scale " << scale << " turns " << turns << " mirror " << mirror;
                }
            }
}

TEST_F(CCanvasTest, AMirroredViewShowsAPointWhereItsMirrorImageWouldShow)
{
    // In a painting 1000 wide the mirror image of x = 10 is 1000 - 10 = 990. The height plays no
    // part in a horizontal flip.
    Project(1000, 500);
    PlaceView(0, 0);
    gCRPoint unmirrored(990, 40);
    canvas.UnTranslate(unmirrored);
    canvas.m_fFlipHorizontal = 1;
    gCRPoint mirrored(10, 40);
    canvas.UnTranslate(mirrored);
    EXPECT_FLOAT_EQ(mirrored.x, unmirrored.x);
    EXPECT_FLOAT_EQ(mirrored.y, unmirrored.y);
}

// --- Rotation ---

TEST_F(CCanvasTest, TheRotationIsKeptWithinOneTurnAndANonNumberIsRefused)
{
    struct
    {
        float asked;
        float kept;
    } cases[] = {{1.25f, 0.25f}, {-0.25f, 0.75f}, {0.0f, 0.0f}, {3.0f, 0.0f}, {-1e-9f, 0.0f}, {0.5f, 0.5f}};
    // Whole turns are dropped and negative turns wrap upwards. The delicate row is -1e-9f: adding
    // 1 to it rounds to exactly 1.0f in float, so it has to come out as 0 for the result to stay
    // below one turn.
    for (const auto& c : cases)
    {
        EXPECT_EQ(canvas.SetRotation(c.asked, 0), 0);
        EXPECT_FLOAT_EQ(canvas.m_rRotation, c.kept) << c.asked;
        EXPECT_LT(canvas.m_rRotation, 1.0f);
    }
    EXPECT_EQ(canvas.SetRotation(std::numeric_limits<float>::quiet_NaN(), 0), 6);
    EXPECT_EQ(canvas.SetRotation(std::numeric_limits<float>::infinity(), 0), 6);
    // The 0.5 is left from the last row of the table, so a refusal must not touch the rotation
    // already set.
    EXPECT_FLOAT_EQ(canvas.m_rRotation, 0.5f);
}

TEST_F(CCanvasTest, ALargeViewTurnedWhileDraggedKeepsTheDocumentPointUnderTheWindowCentre)
{
    Window();
    Project(2000, 1600);
    // The view's own centre lies at (300, 300), away from the window centre (320, 240). A turn
    // about the wrong centre would therefore shift the point by far more than the one pixel
    // allowed.
    PlaceView(-700, -500);
    const gCRPoint before = DocumentAt(canvas, 320, 240);
    canvas.m_fViewDragging = 1;
    ASSERT_EQ(canvas.SetRotation(0.1f, 0), 0);
    EXPECT_LT(Distance(DocumentAt(canvas, 320, 240), before), 1.0f);
    // Without dragging the view turns about its own centre.
    canvas.m_fViewDragging = 0;
    // m_rcView holds the unturned rectangle and the rotation is kept apart from it, so a turn
    // about the view's own centre leaves the rectangle equal.
    const gCRect view = canvas.m_rcView;
    ASSERT_EQ(canvas.SetRotation(0.3f, 0), 0);
    EXPECT_EQ(canvas.m_rcView, view);
}

// --- Scale ---

TEST_F(CCanvasTest, ZoomStepsGoStrictlyUpOrDownThroughTheBackboneAndStopAtTheEnds)
{
    struct
    {
        float from;
        long in;
        float to;
        bool sent;
    } cases[] = {
        {0.3f, 1, 0.5f, true},  {8.0f, 1, 8.0f, false}, {7.5f, 0, 7.0f, true}, {0.05f, 0, 0.05f, false},
        {0.04f, 1, 0.05f, true}, {1.0f, 1, 2.0f, true},  {1.0f, 0, 0.75f, true}, {9.0f, 0, 8.0f, true},
    };
    for (const auto& c : cases)
    {
        // Writing the member directly plants scales between the steps or beyond the ends. From 9 a
        // step out lands on 8, and from 0.04 a step in lands on 0.05.
        canvas.m_rScale = c.from;
        backbone.m_aRequests.clear();
        EXPECT_EQ(canvas.DoZoom(c.in), 0);
        EXPECT_FLOAT_EQ(canvas.m_rScale, c.to) << c.from << (c.in ? " in" : " out");
        // At an end the zoom still returns 0, but neither a new scale nor a bracket is sent.
        EXPECT_EQ(backbone.CountOf(msgSetViewScale), c.sent ? 1 : 0);
        // The change is bracketed for the stencils and the outline.
        const auto brackets = backbone.RequestsOf(msgViewChange);
        ASSERT_EQ(brackets.size(), c.sent ? 2u : 0u);
        if (c.sent)
        {
            EXPECT_EQ(brackets[0].m_nValue, 0);
            EXPECT_EQ(brackets[1].m_nValue, 1);
        }
    }
}

TEST_F(CCanvasTest, AZoomStepIsRecordedOnlyWhileAScriptRecordsAndOnlyWhenItWasMade)
{
    CFakeScriptManager script;
    backbone.m_pScript = &script;
    canvas.m_rScale = 1.0f;
    EXPECT_EQ(canvas.ProcessData(msgZoomIn, nullptr, 0, 1), 0);
    EXPECT_EQ(script.m_nViewsRecorded, 0);
    script.m_nState = CScriptManagerFace::kRecording;
    // This step goes back from 2 to 1 and is recorded, while the step in before it ran without a
    // recording script and left no trace.
    EXPECT_EQ(canvas.ProcessData(msgZoomOut, nullptr, 0, 1), 0);
    EXPECT_EQ(script.m_nViewsRecorded, 1);
    EXPECT_FLOAT_EQ(canvas.m_rScale, 1.0f);
    // Each step is announced, and so is the scale it sets.
    EXPECT_EQ(backbone.CountOf(msgViewAboutToChange), 4);
    // A refused scale is returned and not recorded.
    backbone.m_aAnswers[msgSetViewScale] = 6;
    // The script is still recording here, so the unchanged count below comes from the refusal
    // alone.
    EXPECT_EQ(canvas.DoZoom(1), 6);
    EXPECT_EQ(script.m_nViewsRecorded, 1);
}

TEST_F(CCanvasTest, ScalingWithTheWindowCentreOnThePaintingKeepsThatPointThere)
{
    Window();
    Project(1000, 700);
    PlaceView(-100, -50);
    for (float scale : {2.0f, 3.0f, 1.0f, 0.75f, 4.0f})
    {
        // The reference point is taken afresh for each scale, so the rounding of one step does not
        // add up over the series.
        const gCRPoint before = DocumentAt(canvas, 320, 240);
        ASSERT_EQ(SetViewScale(canvas, scale), 0);
        EXPECT_FLOAT_EQ(canvas.m_rScale, scale);
        EXPECT_EQ(canvas.m_rcView.Width(), CWidget::R(1000 * scale));
        EXPECT_LE(Distance(DocumentAt(canvas, 320, 240), before), 1.0f) << scale;
    }
}

TEST_F(CCanvasTest, ScalingWithThePaintingOffTheCentreKeepsTheViewsOwnCentre)
{
    Window();
    Project(100, 100);
    // The painting covers x from 500 to 600 and misses the window centre at 320. It shrinks about
    // its own centre (550, 250) to 50 by 50, which gives 525 to 575 and 225 to 275.
    PlaceView(500, 200);
    ASSERT_EQ(SetViewScale(canvas, 0.5f), 0);
    EXPECT_EQ(canvas.m_rcView, gCRect(525, 225, 575, 275));
}

TEST_F(CCanvasTest, AViewWithoutWidthOrHeightKeepsItsCentreInsteadOfDividingByZero)
{
    Window();
    Project(100, 60);
    // An empty view offers no proportion to scale from. Its centre (320, 240) is kept and the size
    // comes from the painting: 200 by 120 at scale 2.
    canvas.m_rcView = gCRect(320, 240, 320, 240);
    ASSERT_EQ(canvas.SetScale(2.0f, 0), 0);
    EXPECT_EQ(canvas.m_rcView, gCRect(220, 180, 420, 300));
}

TEST_F(CCanvasTest, AScaleThatIsNotAPositiveNumberIsRefusedWithTheViewUnchanged)
{
    Window();
    Project(100, 60);
    PlaceView(30, 40);
    const gCRect view = canvas.m_rcView;
    // 1e30f is finite and positive, yet the edges of a view that large would not fit a 32-bit
    // integer, so it is refused like the others.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity(), 1e30f})
    {
        // Emptied for each value, so the check below sees just what this refusal invalidated.
        m_pBackdrop->ResetInvalidationRegion();
        EXPECT_EQ(SetViewScale(canvas, bad), 6) << bad;
        EXPECT_EQ(canvas.SetScale(bad, 0), 6) << bad;
        EXPECT_EQ(canvas.m_rScale, 1.0f);
        EXPECT_EQ(canvas.m_rcView, view);
        EXPECT_TRUE(Invalid().IsEmpty());
    }
    // The refusal has to come before the announcement, or listeners would prepare for a change
    // that never happens.
    EXPECT_EQ(backbone.CountOf(msgViewAboutToChange), 0);
}

// --- Keeping the view reachable ---

TEST_F(CCanvasTest, AViewPushedFarAwayStillReachesTheWindowsMiddle)
{
    Window();
    Project(1000, 700);
    gCPoint origin(-5000, 0);
    ASSERT_EQ(canvas.ProcessData(msgSetViewOrigin, nullptr, Addr(&origin), 1), 0);
    // Asked for -5000, the right edge would be at -4000. The view is moved, not resized, until
    // that edge reaches the middle of the 640 wide window.
    EXPECT_EQ(canvas.m_rcView.right, 320);
    EXPECT_EQ(canvas.m_rcView.Width(), 1000);
    // A painting smaller than half the window stays wholly inside it.
    Project(100, 80);
    origin = gCPoint(5000, -3000);
    ASSERT_EQ(canvas.ProcessData(msgSetViewOrigin, nullptr, Addr(&origin), 1), 0);
    EXPECT_EQ(canvas.m_rcView, gCRect(540, 0, 640, 80));
    // With a closing 0 the same message reads the origin back into the variable, giving the held
    // position and not the one asked for.
    ASSERT_EQ(canvas.ProcessData(msgSetViewOrigin, nullptr, Addr(&origin), 0), 0);
    EXPECT_EQ(origin, gCPoint(540, 0));
    // A corner beyond any screen is held where the view's edges stay
    // numbers.
    origin = gCPoint(INT32_MAX, INT32_MIN);
    // Adding the painting's width to INT32_MAX would overflow, so the corner must be limited
    // before the right edge is computed.
    ASSERT_EQ(canvas.ProcessData(msgSetViewOrigin, nullptr, Addr(&origin), 1), 0);
    EXPECT_EQ(canvas.m_rcView, gCRect(540, 0, 640, 80));
}

TEST_F(CCanvasTest, ATurnedPaintingIsKeptReachableByItsTurnedBounds)
{
    Window();
    Project(1000, 800);
    ASSERT_EQ(canvas.SetRotation(0.25f, 0), 0);
    gCPoint origin(-5000, 0);
    ASSERT_EQ(canvas.ProcessData(msgSetViewOrigin, nullptr, Addr(&origin), 1), 0);
    // Turned a quarter, the painting is 800 wide: its turned right edge
    // ends at the window's middle.
    gCRect turned = canvas.m_rcView.GetBoundsRotate(6.2831855f * 0.25f);
    // SetRotation counts in turns but GetBoundsRotate takes radians, hence the factor. The turned
    // bounds run from -480 to 320 about x = -80, so the unturned rectangle itself ends at 420.
    EXPECT_EQ(turned.right, 320);
    // Turned, a wide and low painting is narrower than half the window and
    // stays wholly inside it.
    Project(1000, 200);
    ASSERT_EQ(canvas.SetRotation(0.25f, 0), 0);
    ASSERT_EQ(canvas.ProcessData(msgSetViewOrigin, nullptr, Addr(&origin), 1), 0);
    turned = canvas.m_rcView.GetBoundsRotate(6.2831855f * 0.25f);
    EXPECT_EQ(turned.left, 0);
    EXPECT_EQ(turned.right, canvas.m_rcView.Height());
}

// --- Fitting and replaying ---

TEST_F(CCanvasTest, FittingPutsTheWholePaintingUnturnedAndUnmirroredInTheWidget)
{
    Window();
    Project(1280, 960);
    canvas.m_fFlipHorizontal = 1;
    canvas.m_fFlipVertical = 1;
    ASSERT_EQ(canvas.SetRotation(0.4f, 0), 0);
    ASSERT_EQ(canvas.ProcessData(msgFitView, nullptr, 0, 1), 0);
    // Both sides give the same ratio, 640 / 1280 = 480 / 960 = 0.5, so the painting fills the
    // window exactly.
    EXPECT_FLOAT_EQ(canvas.m_rScale, 0.5f);
    EXPECT_EQ(canvas.m_rRotation, 0.0f);
    EXPECT_EQ(canvas.m_rcView, gCRect(0, 0, 640, 480));
    EXPECT_EQ(canvas.m_fFlipHorizontal, 0);
    EXPECT_EQ(canvas.m_fFlipVertical, 0);
    // Fitting must release every hold it puts on redrawing, or the backdrop would stay frozen.
    EXPECT_EQ(m_pBackdrop->RedrawPrevented(), 0);
    // A small painting is shown at its own size, centred.
    Project(100, 60);
    // Filling the window would need a scale of 6.4, but fitting stops at 1. The margins are (640 -
    // 100) / 2 = 270 and (480 - 60) / 2 = 210.
    ASSERT_EQ(canvas.ProcessData(msgFitView, nullptr, 0, 1), 0);
    EXPECT_EQ(canvas.m_rScale, 1.0f);
    EXPECT_EQ(canvas.m_rcView, gCRect(270, 210, 370, 270));
}

TEST_F(CCanvasTest, ARecordedViewIsReplayedWithItsScaleHeldAndTheInterfaceTold)
{
    Window();
    Project(400, 300);
    CFakeScriptManager script;
    CFakePaintSymmetryManager symmetry;
    symmetry.m_fVisible = 1;
    backbone.m_pSymmetry = &symmetry;
    backbone.m_XFormOverlay.m_pAttached = &canvas;
    // Scale 20 is held at 10, which makes the 400 wide painting 4000 wide, and 1.25 turns become
    // 0.25. Replay accepts 0.1 to 10, a different range from the zoom steps, which end at 0.05 and
    // 8.
    EXPECT_EQ(canvas.ScriptProcessXForm(20.0f, 1.25f, gCRPoint(10.4f, -20.6f)), 0);
    EXPECT_EQ(canvas.m_rScale, 10.0f);
    EXPECT_FLOAT_EQ(canvas.m_rRotation, 0.25f);
    EXPECT_EQ(canvas.m_rcView.Width(), 4000);
    // Overlay and guide were hidden and shown again.
    EXPECT_EQ(backbone.m_XFormOverlay.m_fVisible, 1);
    EXPECT_EQ(backbone.m_XFormOverlay.CountOf("SetVisibility"), 2);
    EXPECT_EQ(symmetry.m_fVisible, 1);
    const auto told = ui.RequestsOf(msgSetViewScale);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(ui.CountOf(msgSetViewRotation), 1);
    EXPECT_EQ(canvas.ScriptProcessXForm(0.01f, 0, gCRPoint(0, 0)), 0);
    EXPECT_FLOAT_EQ(canvas.m_rScale, 0.1f);
    EXPECT_EQ(canvas.ScriptProcessXForm(std::numeric_limits<float>::quiet_NaN(), 0, gCRPoint(0, 0)), 6);
}
} // namespace
