/*
 * Drives the canvas's static handlers for right press, wheel, pinch, middle press and heartbeat
 * directly, then checks the view's rectangle, scale and rotation and the requests that went out.
 * Pointer input is queued in the application double before a press, because the right-press
 * handler runs its own loop until it reads a release. The backbone and interface doubles log
 * requests, and the fake managers answer for the cursor, menus, script and symmetry. Those logs
 * and the pointer queue last through a whole test, so tests with several parts empty them in
 * between.
 */
#include <cmath>

#include "CFakeCursorManager.h"
#include "CFakeMenuManager.h"
#include "CFakePaintSymmetryManager.h"
#include "CFakeScriptManager.h"
#include "CFakeSelectionUtils.h"
#include "CFakeStickerLayer.h"
#include "CFakeTextLayer.h"
#include "CFakeTool.h"
#include "CGestureData.h"
#include "CIdleBeat.h"
#include "CRegion.h"
#include "CSelectionToolFace.h"
#include "CanvasTestSupport.h"

namespace
{
constexpr uint32_t kKeyShift = CAppBase::kKeyShift;
constexpr uint32_t kKeyCommand = CAppBase::kKeyCommand;
constexpr uint32_t kKeyOption = CAppBase::kKeyOption;

// Stands in for a selection tool in a polygon mode. Its loops do nothing and answer 0, so what the
// test observes comes from the canvas's own handling of the right press.
class CPolygonSelection : public CFakeTool, public CSelectionToolFace
{
public:
    CPolygonSelection() { m_nType = 4922; }
    long SelectionMode() const override { return m_nMode; }
    long CombineMode() const override { return 0; }
    void SetCombineMode(long) override {}
    long HandleCanvasDragLoop(CCanvas&) override { return 0; }
    long HandleCanvasMoveLoop(CCanvas&) override { return 0; }
    // Public so that the test can switch it; modes 2 and 3 both count as polygon modes in the
    // right-press test.
    long m_nMode = 2;
};

// A painting 200 × 100 at (100, 50) of a 640 × 480 window whose canvas area
// fills it, so that window and view pixels are the same; the interface has
// a cursor and a menu manager, the backbone a script manager and symmetry.
class CCanvasGesturesTest : public CCanvasTest
{
protected:
    void SetUp() override
    {
        PaintingInWindow();
        ui.m_pCursorManager = &cursors;
        ui.m_pMenuManager = &menus;
        backbone.m_pScript = &script;
        backbone.m_pSymmetry = &symmetry;
        (void)m_pBackdrop->SetWidgetRolloverEnabled(1);
        // The painting's widget takes the pointer everywhere in it.
        (void)m_pArea->SetOpaqueThreshold(1);
        // Emptied last, so that requests sent while the fixture is being built do not show up in
        // ViewChanges or in the counts.
        backbone.m_aRequests.clear();
    }
    // The canvas, a member of the base, tells the cursor manager it goes
    // only after this fixture's own cursor manager is gone.
    ~CCanvasGesturesTest() override { ui.m_pCursorManager = nullptr; }

    // A window point on the desktop.
    gCPoint Desktop(gCPoint p) const
    {
        // The client area's corner is the offset between window and desktop: with a corner at (8,
        // 30), window point (150, 100) becomes (158, 130).
        const gCRect client = m_pWindow->ClientArea();
        return gCPoint(p.x + client.left, p.y + client.top);
    }
    // A right press at `start` held through the points, released at the
    // last (window points): the press's code.
    long RightDrag(gCPoint start, std::initializer_list<gCPoint> path)
    {
        // The pointer state has to match the press before the handler starts, since the handler
        // reads the position and the button from the application as well as from its arguments.
        app.m_ptCursor = Desktop(start);
        app.m_fRButtonDown = 1;
        (void)m_pBackdrop->PassRolloverTest();
        for (const gCPoint& p : path)
            app.m_aPointerScript.push_back({Desktop(p), 0, 1});
        // The release repeats the last point with both buttons up, so it adds no movement of its
        // own. With an empty path it falls back on the start, which makes the drag a plain click.
        // Without this entry the queue would hold no release for the handler's loop.
        app.m_aPointerScript.push_back({Desktop(path.size() ? *(path.end() - 1) : start), 0, 0});
        CWidget* capture = nullptr;
        gCPoint point = start;
        return CCanvas::CanvasRDown(&canvas, m_pArea, capture, point);
    }
    // Collects the values in the order they were sent. A completed gesture leaves the pair 0, 1,
    // however many moves lie between, and an empty list means that no gesture began.
    std::vector<int64_t> ViewChanges() const
    {
        std::vector<int64_t> values;
        for (const auto& r : backbone.m_aRequests)
            if (r.m_nId == msgViewChange)
                values.push_back(r.m_nValue);
        return values;
    }
    // The pointer stays at (150, 100), inside the painting. The amounts are wheel units, five to a
    // notch.
    long Wheel(int32_t dx, int32_t dy)
    {
        CWidget* capture = nullptr;
        gCPoint point(150, 100);
        return CCanvas::MouseWheelProc(&canvas, m_pArea, capture, point, gCPoint(dx, dy));
    }
    // The magnification, rotation and translation are totals since the gesture began, not steps
    // from the previous event, so a test must pass the accumulated value each time.
    long Gesture(float magnification, float rotation, float x, float y, CWidget::EGestureState state)
    {
        CGestureData data;
        data.m_rMagnification = magnification;
        data.m_rRotation = rotation;
        data.m_rX = x;
        data.m_rY = y;
        CWidget* capture = nullptr;
        return CCanvas::GestureProc(&canvas, m_pArea, capture, gCPoint(), data, state);
    }
    // Adds the sticker layer as the second layer, index 1, and makes it active. The pointer goes
    // into the canvas's layer list and the fixture does not delete it.
    CFakeStickerLayer* StickerLayer()
    {
        auto* sticker = new CFakeStickerLayer;
        EXPECT_EQ(sticker->SetSize(200, 100), 0);
        sticker->SetLayerTypeUnfixed(0);
        // Three instances make index 2, which the tests report under the pointer, a valid one.
        sticker->m_aInstances.resize(3);
        EXPECT_EQ(canvas.m_LayerManager.m_aLayers.Add(sticker), 0);
        canvas.m_LayerManager.m_nActiveLayer = 1;
        return sticker;
    }

    CFakeCursorManager cursors;
    CFakeMenuManager menus;
    CFakeScriptManager script;
    CFakePaintSymmetryManager symmetry;
};

// The dead zone is measured along each axis: (158, 92) is 8 pixels off both ways, over 11 in a
// straight line, and still counts as a click, while 9 pixels along x alone start a drag.
TEST_F(CCanvasGesturesTest, AClickInsideTheDeadZoneOpensTheMenuAndADragPansTheView)
{
    ASSERT_EQ(RightDrag({150, 100}, {{158, 92}}), 0);
    EXPECT_TRUE(ViewChanges().empty());
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, 100053);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, &ui);
    EXPECT_EQ(canvas.m_rcView, gCRect(100, 50, 300, 150));
    EXPECT_EQ(canvas.m_fViewDragging, 0);

    ASSERT_EQ(RightDrag({150, 100}, {{159, 100}}), 0);
    EXPECT_EQ(ViewChanges(), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(menus.m_aPopups.size(), 1u);
    // The whole 9 pixels are applied once the dead zone is left, not just the part beyond it: left
    // goes from 100 to 109.
    EXPECT_EQ(canvas.m_rcView, gCRect(109, 50, 309, 150));
    EXPECT_EQ(canvas.m_fViewDragging, 0);
}

// The sticker manager: reads the record the right click sends, through
// the whole address the value carries, and answers 7.
class CStickerManagerDouble : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        if (id != msgStickerRightClick)
            return 0;
        // The value is a 64-bit integer holding an address, so it is narrowed to pointer size
        // before the cast. The record is read during the call and its fields are copied, so the
        // pointer is not kept.
        const auto* prop = reinterpret_cast<const CStickerInstanceProp*>(static_cast<intptr_t>(value));
        m_nLayer = prop->m_nLayerIndex;
        m_nInstance = prop->m_nInstanceIndex;
        // An answer other than 0 lets the test see that the manager's result comes back out of the
        // right press.
        return 7;
    }
    // Starts at a value that differs from both expected indices, so a message that never arrived
    // would fail the test.
    int32_t m_nLayer = -9;
    int32_t m_nInstance = -9;
};

TEST_F(CCanvasGesturesTest, ARightClickOnAStickerGoesToTheStickerManagerAndALockedLayerRefuses)
{
    CFakeStickerLayer* sticker = StickerLayer();
    sticker->m_nStickerAtPoint = 2;
    CStickerManagerDouble manager;
    backbone.m_pForward = &manager;
    // The path goes 50 pixels, far beyond the dead zone, yet nothing pans: the sticker takes the
    // press before a gesture can begin.
    EXPECT_EQ(RightDrag({150, 100}, {{200, 100}}), 7);
    // The canvas has to be the receiver again before the next part, whose requests are meant for
    // it and not for the manager.
    backbone.m_pForward = &canvas;
    EXPECT_EQ(manager.m_nLayer, 1);
    EXPECT_EQ(manager.m_nInstance, 2);
    EXPECT_TRUE(ViewChanges().empty()) << "no gesture";
    EXPECT_EQ(canvas.m_rcView, gCRect(100, 50, 300, 150));
    // The sticker's press returned without reading the queued moves; left there, they would be
    // played into the next drag.
    app.m_aPointerScript.clear();

    // Without a sticker under the point the view pans.
    sticker->m_nStickerAtPoint = -1;
    EXPECT_EQ(RightDrag({150, 100}, {{200, 100}}), 0);
    EXPECT_EQ(ViewChanges(), (std::vector<int64_t>{0, 1}));
    // The pan moved the view 50 pixels to the right, and the last check expects it at its first
    // place.
    PlaceView(100, 50);

    // The position-locked layer refuses instead.
    sticker->m_nStickerAtPoint = 2;
    sticker->SetPreservePosition(1);
    // Both logs are emptied so that the counts below concern the refused press alone; the earlier
    // parts already sent a sticker click and view changes.
    ui.m_aRequests.clear();
    backbone.m_aRequests.clear();
    EXPECT_EQ(RightDrag({150, 100}, {{200, 100}}), 0);
    EXPECT_EQ(ui.CountOf(msgLayerLocked), 1);
    EXPECT_EQ(backbone.CountOf(msgStickerRightClick), 0);
    EXPECT_TRUE(ViewChanges().empty());
    EXPECT_EQ(canvas.m_rcView, gCRect(100, 50, 300, 150));
}

TEST_F(CCanvasGesturesTest, ARightPressDuringALeftPressOrWithAPolygonPreviewDoesNoGesture)
{
    // This flag is 0 while a left press is being handled; setting it by hand imitates a right
    // press that arrives in the middle of one.
    canvas.m_fAcceptRightButton = 0;
    EXPECT_EQ(RightDrag({150, 100}, {{200, 100}}), 0);
    canvas.m_fAcceptRightButton = 1;
    EXPECT_TRUE(ViewChanges().empty());
    EXPECT_TRUE(menus.m_aPopups.empty());
    EXPECT_EQ(canvas.m_rcView, gCRect(100, 50, 300, 150));
    app.m_aPointerScript.clear();

    CPolygonSelection selection;
    canvas.m_pCurrentTool = &selection;
    for (long mode : {2L, 3L})
    {
        selection.m_nMode = mode;
        // Gives the cursor manager a polygon preview line of three points to take away, which the
        // press must do once in either mode.
        cursors.m_nLineProxyPoints = 3;
        cursors.m_aLineProxyRemovals.clear();
        EXPECT_EQ(RightDrag({150, 100}, {{200, 100}}), 0);
        app.m_aPointerScript.clear();
        EXPECT_EQ(cursors.m_aLineProxyRemovals, (std::vector<long>{1})) << mode;
        EXPECT_TRUE(ViewChanges().empty());
        EXPECT_TRUE(menus.m_aPopups.empty());
    }
    // The selection is local to this test while the canvas outlives it, so the canvas must not
    // keep the pointer.
    canvas.m_pCurrentTool = nullptr;
}

TEST_F(CCanvasGesturesTest, AltTurnsTheViewByTheSweptAngleAndAFullCircleComesBack)
{
    // The pivot is the view's centre (200, 100): the view is much smaller
    // than the window.
    app.m_aKeysDown = {kKeyOption};
    // Rotation is counted in whole turns. Seen from the pivot (200, 100), the start lies due right
    // and the end due below, a quarter turn clockwise on the screen, hence 0.25.
    ASSERT_EQ(RightDrag({300, 100}, {{200, 200}}), 0);
    EXPECT_NEAR(canvas.m_rRotation, 0.25f, 1e-6f);
    EXPECT_EQ(ViewChanges(), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(ui.CountOf(msgSetViewRotation), 1);

    canvas.m_rRotation = 0.1f;
    ASSERT_EQ(RightDrag({300, 100}, {{200, 200}, {100, 100}, {200, 0}, {300, 100}}), 0);
    // Four quarter turns add up to one, so 0.1 may end as 0.1 or as 1.1. The remainder by 1
    // accepts both, and the tolerance covers the rounding of the separate steps.
    EXPECT_NEAR(std::remainder(canvas.m_rRotation - 0.1f, 1.0f), 0.0f, 1e-5f);
}

TEST_F(CCanvasGesturesTest, ZoomDragsMultiplyByEachRoundsMovementWithinTheScaleRange)
{
    // A round multiplies the scale by 1 + 0.004 × the horizontal pixels moved. 100 pixels to the
    // right give 1.4 and 100 to the left 0.6. 7.9 × 1.4 = 11.06 is held at 8, and 0.06 × 0.6 =
    // 0.036 is raised to 0.05.
    struct SCase
    {
        uint32_t key;
        float start;
        std::vector<gCPoint> path;
        float expected;
    } cases[] = {
        {kKeyCommand, 1.0f, {{250, 100}}, 1.4f},
        {kKeyShift, 1.0f, {{250, 100}}, 1.4f},
        {kKeyCommand, 7.9f, {{250, 100}}, 8.0f},
        {kKeyCommand, 0.06f, {{50, 100}}, 0.05f},
    };
    for (const SCase& c : cases)
    {
        // Set before PlaceView, so that the view is placed at the scale this case starts from.
        canvas.m_rScale = c.start;
        PlaceView(100, 50);
        app.m_aKeysDown = {c.key};
        app.m_ptCursor = {150, 100};
        app.m_fRButtonDown = 1;
        for (const gCPoint& p : c.path)
            app.m_aPointerScript.push_back({p, 0, 1});
        app.m_aPointerScript.push_back({c.path.back(), 0, 0});
        CWidget* capture = nullptr;
        gCPoint point(150, 100);
        ASSERT_EQ(CCanvas::CanvasRDown(&canvas, m_pArea, capture, point), 0);
        EXPECT_FLOAT_EQ(canvas.m_rScale, c.expected) << c.start;
    }

    // In rounds of one pixel each round multiplies by 1.004.
    canvas.m_rScale = 1.0f;
    PlaceView(100, 50);
    app.m_aKeysDown = {kKeyCommand};
    app.m_ptCursor = {150, 100};
    app.m_fRButtonDown = 1;
    // Starts at 159 because the first 8 pixels lie in the dead zone. That makes 92 rounds: one of
    // 9 pixels, then 91 of one pixel.
    for (int32_t x = 159; x <= 250; ++x)
        app.m_aPointerScript.push_back({{x, 100}, 0, 1});
    app.m_aPointerScript.push_back({{250, 100}, 0, 0});
    CWidget* capture = nullptr;
    gCPoint point(150, 100);
    ASSERT_EQ(CCanvas::CanvasRDown(&canvas, m_pArea, capture, point), 0);
    // The first round leaves the dead zone 9 pixels at once.
    EXPECT_NEAR(canvas.m_rScale, 1.036f * std::pow(1.004f, 91.0f), 2e-3f);
}

TEST_F(CCanvasGesturesTest, TheWheelZoomsWithControlAndOtherwiseScrollsFortyPixelsANotch)
{
    // One unit, 24 of the formula's, at scale 2 with Control.
    canvas.m_rScale = 2.0f;
    PlaceView(100, 50);
    app.m_aKeysDown = {kKeyCommand};
    EXPECT_EQ(Wheel(0, 1), 0);
    // Turning by a positive amount shrinks the view: 2 - 0.001 × 2 × 24 = 1.952.
    EXPECT_FLOAT_EQ(canvas.m_rScale, 2.0f - 0.001f * 2.0f * 24.0f);
    EXPECT_EQ(ViewChanges(), (std::vector<int64_t>{0, 1}));
    // A huge turn the other way is held at the largest scale, 8, which sets up the next check: a
    // further turn there changes nothing and must announce nothing.
    EXPECT_EQ(Wheel(0, -100000), 0);
    EXPECT_FLOAT_EQ(canvas.m_rScale, 8.0f);
    backbone.m_aRequests.clear();
    EXPECT_EQ(Wheel(0, -5), 0);
    EXPECT_FLOAT_EQ(canvas.m_rScale, 8.0f);
    EXPECT_TRUE(ViewChanges().empty()) << "the scale did not change";

    // Without Control the wheel scrolls: a notch is 5 units.
    canvas.m_rScale = 1.0f;
    PlaceView(100, 50);
    app.m_aKeysDown = {};
    EXPECT_EQ(Wheel(0, 5), 0);
    EXPECT_EQ(canvas.m_rcView, gCRect(100, 10, 300, 110));
    // Negative amounts move the view right and down. Left goes from 100 to 140, and top returns
    // from 10 to 50, undoing the notch before.
    EXPECT_EQ(Wheel(-5, -5), 0);
    EXPECT_EQ(canvas.m_rcView, gCRect(140, 50, 340, 150));
    // Unless the wheel always zooms.
    CCanvas::m_fMouseWheelZoomWithControlKey = 0;
    EXPECT_EQ(Wheel(0, 5), 0);
    // The setting is static and shared by all canvases, so it is put back right after the one call
    // that needs it.
    CCanvas::m_fMouseWheelZoomWithControlKey = 1;
    // Five units are 120 of the formula's, so the scale becomes 1 - 0.12 = 0.88.
    EXPECT_FLOAT_EQ(canvas.m_rScale, 1.0f - 0.001f * 120.0f);
}

TEST_F(CCanvasGesturesTest, APinchStopsAtTheLargestScaleAndAnIdleGestureInvalidatesNothing)
{
    canvas.m_rScale = 5.0f;
    PlaceView(100, 50);
    EXPECT_EQ(Gesture(1.0f, 0.0f, 0.0f, 0.0f, CWidget::eGestureBegin), 0);
    EXPECT_EQ(canvas.m_fViewDragging, 1);
    // The begin may have invalidated something; emptying the region makes the next check concern
    // the idle change alone.
    m_pBackdrop->ResetInvalidationRegion();
    EXPECT_EQ(Gesture(1.0f, 0.0f, 0.0f, 0.0f, CWidget::eGestureChange), 0);
    EXPECT_TRUE(Invalid().IsEmpty());
    EXPECT_EQ(Gesture(2.0f, 0.0f, 0.0f, 0.0f, CWidget::eGestureChange), 0);
    // 5 × 2 = 10 is held at 8. The end below repeats the magnification 2, and since it is a total,
    // it asks for no further zoom.
    EXPECT_FLOAT_EQ(canvas.m_rScale, 8.0f);
    EXPECT_FALSE(Invalid().IsEmpty());
    EXPECT_EQ(Gesture(2.0f, 0.0f, 0.0f, 0.0f, CWidget::eGestureEnd), 0);
    EXPECT_EQ(canvas.m_fViewDragging, 0);
    EXPECT_EQ(ViewChanges(), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(ui.CountOf(msgSetViewScale), 1);

    // Turning and moving: the rotation is taken from the start, the view
    // moves by the translation's change.
    canvas.m_rScale = 1.0f;
    PlaceView(100, 50);
    EXPECT_EQ(Gesture(1.0f, 0.0f, 0.0f, 0.0f, CWidget::eGestureBegin), 0);
    EXPECT_EQ(Gesture(1.0f, 0.0f, 10.4f, -5.0f, CWidget::eGestureChange), 0);
    EXPECT_EQ(Gesture(1.0f, 0.0f, 20.0f, -5.0f, CWidget::eGestureChange), 0);
    // 100 + 20 = 120, the last total. Adding the two translations as steps would give about 130,
    // and would take top to 40 instead of 45.
    EXPECT_EQ(canvas.m_rcView.left, 120);
    EXPECT_EQ(canvas.m_rcView.top, 45);
    // The turn arrives with the end event alone, so the end must apply its values before it closes
    // the gesture. The sign flips: -0.25 from the gesture is +0.25 in the view.
    EXPECT_EQ(Gesture(1.0f, -0.25f, 20.0f, -5.0f, CWidget::eGestureEnd), 0);
    EXPECT_FLOAT_EQ(canvas.m_rRotation, 0.25f);
}

TEST_F(CCanvasGesturesTest, TheMiddlePressFitsTheViewAndTheHeartbeatAnimatesOnlyAStillView)
{
    script.m_nState = CScriptManagerFace::kRecording;
    CWidget* capture = nullptr;
    gCPoint point(150, 100);
    EXPECT_EQ(CCanvas::CanvasMDown(&canvas, m_pArea, capture, point), 0);
    EXPECT_EQ(backbone.CountOf(msgFitView), 1);
    EXPECT_EQ(script.m_nViewsRecorded, 1);
    EXPECT_EQ(capture, nullptr);
    // While a script plays, neither the middle press nor the wheel may touch the view, so the
    // counts below stay where the first press left them.
    script.m_nState = CScriptManagerFace::kPlaying;
    EXPECT_EQ(CCanvas::CanvasMDown(&canvas, m_pArea, capture, point), 0);
    EXPECT_EQ(Wheel(0, 5), 0);
    EXPECT_EQ(backbone.CountOf(msgFitView), 1);
    EXPECT_EQ(ViewChanges().size(), 2u) << "the fit's own";
    script.m_nState = CScriptManagerFace::kIdle;

    // Nothing here hands this object to the canvas; constructing it is enough for the heartbeat to
    // reach it.
    CFakeSelectionUtils utils;
    EXPECT_EQ(CCanvas::HeartbeatProc(&canvas, m_pArea), 0);
    EXPECT_EQ(utils.m_aInvalidations.size(), 1u);
    // The drag flag and the stroke flag are tried one at a time, which shows that either alone
    // holds the animation back; the count stays at 1.
    canvas.m_fViewDragging = 1;
    EXPECT_EQ(CCanvas::HeartbeatProc(&canvas, m_pArea), 0);
    canvas.m_fViewDragging = 0;
    canvas.m_fInStroke = 1;
    EXPECT_EQ(CCanvas::HeartbeatProc(&canvas, m_pArea), 0);
    canvas.m_fInStroke = 0;
    EXPECT_EQ(utils.m_aInvalidations.size(), 1u);

    // An active text layer's caret beats first; its failure ends the beat.
    auto* text = new CFakeTextLayer;
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.Add(text), 0);
    canvas.m_LayerManager.m_nActiveLayer = 1;
    text->m_nHeartbeatResult = 3;
    EXPECT_EQ(CCanvas::HeartbeatProc(&canvas, m_pArea), 3);
    EXPECT_EQ(text->m_nHeartbeats, 1);
    // Still 1: the failing caret ended the beat before the selection was invalidated.
    EXPECT_EQ(utils.m_aInvalidations.size(), 1u);
}

// The painting needs the beat only for what its heartbeat moves: the
// selection's ants and an active text layer's caret.
TEST_F(CCanvasGesturesTest, ThePaintingNeedsTheBeatOnlyForASelectionOrAnActiveTextLayer)
{
    CFakeSelectionUtils utils;
    const auto due = [&] { return CCanvas::HeartbeatDueProc(&canvas, m_pArea, 0); };
    EXPECT_EQ(due(), CIdleBeat::kNever);
    // The flag alone decides; no mask has to exist for the beat to be due.
    canvas.m_fHasSelectionMask = 1;
    EXPECT_EQ(due(), CIdleBeat::kNow) << "a selection";
    canvas.m_fHasSelectionMask = 0;
    auto* text = new CFakeTextLayer;
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.Add(text), 0);
    const auto activateLast = [&]
    { canvas.m_LayerManager.m_nActiveLayer = int32_t(canvas.m_LayerManager.m_aLayers.GetSize() - 1); };
    activateLast();
    EXPECT_EQ(due(), CIdleBeat::kNow) << "an active text layer";
    // The text layer stays in the list beneath this one, so the answer depends on the active layer
    // and not on whether a text layer exists.
    auto* sticker = new CFakeStickerLayer;
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.Add(sticker), 0);
    activateLast();
    EXPECT_EQ(due(), CIdleBeat::kNever) << "another layer active";
}

TEST_F(CCanvasGesturesTest, KeysBelongToAGestureOrAPressUntilItEnds)
{
    PlaceView(100, 50);
    EXPECT_EQ(canvas.InStrokeOrViewGesture(), 0);
    EXPECT_EQ(Gesture(1.5f, 0.0f, 0.0f, 0.0f, CWidget::eGestureBegin), 0);
    EXPECT_EQ(canvas.InStrokeOrViewGesture(), 1);
    EXPECT_EQ(Gesture(1.5f, 0.0f, 0.0f, 0.0f, CWidget::eGestureEnd), 0);
    EXPECT_EQ(canvas.InStrokeOrViewGesture(), 0);
    // A stroke run by events, and any left press while it is handled.
    canvas.m_fInStroke = 1;
    EXPECT_EQ(canvas.InStrokeOrViewGesture(), 1);
    canvas.m_fInStroke = 0;
    // No stroke or gesture runs here, so this flag alone must make the answer 1. The test sets it
    // by hand and therefore puts it back itself.
    canvas.m_fAcceptRightButton = 0;
    EXPECT_EQ(canvas.InStrokeOrViewGesture(), 1);
    canvas.m_fAcceptRightButton = 1;
}
} // namespace
