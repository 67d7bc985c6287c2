#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "CFakeSampleTool.h"
#include "CFakeSelectionUtils.h"
#include "CFakeStickerLayer.h"
#include "CFakeTextLayer.h"
#include "CLayerNavs.h"
#include "CQK3FrisketManagerFace.h"
#include "CSelectionToolFace.h"
#include "CPaintCellNav.h"
#include "CQK3Renderer.h"
#include "CTimer.h"
#include "CanvasInputTestSupport.h"

namespace
{
using Stylus = CStylusApp;

// A stencil manager that moves every sample to a fixed place and gives a
// path of two points.
class CGuidingStencils : public CQK3FrisketManagerFace
{
public:
    long FirstUnmaskedPoint(CCanvas&, CTabletPoint& point, long copyIndex) override
    {
        point.m_rX = 7.0f;
        m_nCopy = copyIndex;
        return 0;
    }
    long PathUnmaskedPoints(CCanvas&, const gCRPoint& from, gCArray<gCRPoint>& points, long) override
    {
        points.RemoveAll();
        (void)points.Add(from);
        return points.Add(gCRPoint(from.x + 1.0f, from.y));
    }
    long m_nCopy = -1;
};

// The selection tool in the mode the test gives it.
class CSelectionToolDouble : public CFakeTool, public CSelectionToolFace
{
public:
    CSelectionToolDouble() { m_nType = 4922; }
    long SelectionMode() const override { return m_nMode; }
    long CombineMode() const override { return m_nCombine; }
    void SetCombineMode(long mode) override { m_aCombineModes.push_back(m_nCombine = mode); }
    long HandleCanvasDragLoop(CCanvas&) override
    {
        ++m_nDragLoops;
        return 0;
    }
    long HandleCanvasMoveLoop(CCanvas&) override { return 0; }
    long m_nMode = 5;
    long m_nCombine = 0;
    std::vector<long> m_aCombineModes;
    int m_nDragLoops = 0;
};
} // namespace

TEST_F(CanvasInputTest, TheWidgetTakesTheNineHandlersWithTheCanvasAsContext)
{
    struct SRow
    {
        long slot;
        CWidget::AnyProcType proc;
    };
    const SRow rows[] = {
        {CWidget::kButtonDownL, reinterpret_cast<CWidget::AnyProcType>(&CCanvas::CanvasLDown)},
        {CWidget::kButtonUpL, reinterpret_cast<CWidget::AnyProcType>(&CCanvas::CanvasLUp)},
        {CWidget::kMouseMove, reinterpret_cast<CWidget::AnyProcType>(&CCanvas::CanvasMouseMove)},
        {CWidget::kButtonDownR, reinterpret_cast<CWidget::AnyProcType>(&CCanvas::CanvasRDown)},
        {CWidget::kButtonDownM, reinterpret_cast<CWidget::AnyProcType>(&CCanvas::CanvasMDown)},
        {CWidget::kRenderProc, reinterpret_cast<CWidget::AnyProcType>(&CCanvas::CanvasRenderProc)},
        {CWidget::kMouseWheel, reinterpret_cast<CWidget::AnyProcType>(&CCanvas::MouseWheelProc)},
        {CWidget::kHeartbeat, reinterpret_cast<CWidget::AnyProcType>(&CCanvas::HeartbeatProc)},
        {CWidget::kGesture, reinterpret_cast<CWidget::AnyProcType>(&CCanvas::GestureProc)},
    };
    ASSERT_EQ(canvas.m_pCanvasWidget, m_pArea);
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.slot);
        EXPECT_EQ(m_pArea->EventProc(row.slot), row.proc);
        EXPECT_EQ(m_pArea->EventContext(row.slot), &canvas);
    }
}

TEST_F(CanvasInputTest, AStrokeRunsFromPressToReleaseInOneUndoRecord)
{
    app.Then(Stylus::Sample(30, 20));
    app.Then(Stylus::Sample(50, 25), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);

    ASSERT_EQ(tool.m_aCalls.size(), 4u);
    const char kinds[] = {'d', 'm', 'm', 'u'};
    const float xs[] = {10, 10, 30, 50};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(tool.m_aCalls[i].m_cKind, kinds[i]);
        EXPECT_EQ(tool.m_aCalls[i].m_Point.m_rX, xs[i]);
        EXPECT_EQ(tool.m_aCalls[i].m_pLayer, canvas.m_LayerManager.ActiveLayer());
    }
    EXPECT_EQ(ui.CountOf(msgStrokeStarting), 1);
    EXPECT_EQ(ui.CountOf(msgStrokePoint), 2);
    ASSERT_EQ(backbone.CountOf(msgLayerChanged), 1);
    EXPECT_EQ(backbone.RequestsOf(msgLayerChanged)[0].m_nValue, -1);
    const std::vector<CRecordingUndoRecorder::CRecord> expected = {{"StartProtect", 0, 0}, {"EndProtect", 0, 0}};
    EXPECT_EQ(undo.m_aRecords, expected) << undo.Describe();
    // The copies were driven alongside, and the release went through the
    // symmetry manager.
    EXPECT_EQ(symmetry.m_nDowns, 1);
    EXPECT_EQ(symmetry.m_nMoves, 2);
    EXPECT_EQ(symmetry.m_nUps, 1);
    // Everything the press set is put back.
    EXPECT_EQ(canvas.m_fInStroke, 0);
    EXPECT_EQ(canvas.m_pStrokeTool, nullptr);
    EXPECT_EQ(canvas.m_fAcceptRightButton, 1);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CanvasInputTest, APressSoonAfterAPushButtonDoesNothing)
{
    struct SRow
    {
        uint64_t now;
        uint32_t click;
        bool strokes;
    };
    const SRow rows[] = {
        {10000000, 10000000 - 50, false},
        {10000000, 10000000 - 99, false},
        {10000000, 10000000 - 100, true},
        // The 32-bit clock wrapped between the click and the press.
        {(uint64_t(1) << 32) + 20, uint32_t(-30), false},
        {(uint64_t(1) << 32) + 80, uint32_t(-30), true},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.click);
        Reset();
        clock.SetMilliSeconds(row.now);
        app.m_nButtonClickMilliSeconds = row.click;
        app.Then(Stylus::Sample(12, 12), 0);
        EXPECT_EQ(Press(Stylus::Sample(10, 10)), 0);
        EXPECT_EQ(!tool.m_aCalls.empty(), row.strokes);
        EXPECT_EQ(Recorded("StartProtect"), row.strokes);
        app.m_aSteps.clear();
    }
}

TEST_F(CanvasInputTest, TheInterfaceCancelsTheStrokeBeforeAnyUndoRecord)
{
    ui.m_aAnswers[msgStrokeStarting] = 7;
    app.Then(Stylus::Sample(30, 20), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 7);
    EXPECT_TRUE(tool.m_aCalls.empty());
    EXPECT_TRUE(undo.m_aRecords.empty()) << undo.Describe();
    EXPECT_EQ(backbone.CountOf(msgLayerChanged), 0);
    EXPECT_EQ(canvas.m_fInStroke, 0);
}

TEST_F(CanvasInputTest, AToolThatRefusesThePressClosesTheRecord)
{
    tool.m_nStrokeResult = 9;
    app.Then(Stylus::Sample(30, 20), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 9);
    ASSERT_EQ(tool.m_aCalls.size(), 1u);
    const std::vector<CRecordingUndoRecorder::CRecord> expected = {{"StartProtect", 0, 0}, {"EndProtect", 0, 0}};
    EXPECT_EQ(undo.m_aRecords, expected) << undo.Describe();
    EXPECT_EQ(canvas.m_fInStroke, 0);
}

TEST_F(CanvasInputTest, RefusedLayersAreToldToTheInterfaceAndOpenNoRecord)
{
    struct SRow
    {
        const char* what;
        void (*set)(CCanvas&, CLayerBase&);
        uint32_t notice;
    };
    const SRow rows[] = {
        {"hidden", [](CCanvas&, CLayerBase& l) { (void)l.SetLayerVisible(0); }, msgLayerHidden},
        {"hidden group", [](CCanvas&, CLayerBase& l) { l.m_fGroupVisible = 0; }, msgLayerHidden},
        {"nothing selected", [](CCanvas& c, CLayerBase&) { c.m_fNothingSelected = 1; }, msgNothingSelected},
        {"locked", [](CCanvas&, CLayerBase& l) { l.SetLayerLockAll(1); }, msgLayerLocked},
        {"pixels kept", [](CCanvas&, CLayerBase& l) { l.SetPreservePixels(1); }, msgLayerLocked},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        CLayerBase* layer = canvas.m_LayerManager.ActiveLayer();
        ASSERT_NE(layer, nullptr);
        layer->SetLayerTypeUnfixed(0);
        (void)layer->SetLayerVisible(1);
        layer->m_fGroupVisible = 1;
        layer->SetLayerLockAll(0);
        layer->SetPreservePixels(0);
        canvas.m_fNothingSelected = 0;
        row.set(canvas, *layer);
        Reset();
        ui.m_aAnswers[row.notice] = 3;
        app.Then(Stylus::Sample(30, 20), 0);
        // The press answers what the interface answered.
        EXPECT_EQ(Press(Stylus::Sample(10, 20)), 3);
        EXPECT_EQ(ui.CountOf(row.notice), 1);
        EXPECT_TRUE(tool.m_aCalls.empty());
        EXPECT_FALSE(Recorded("StartProtect")) << undo.Describe();
        ui.m_aAnswers.clear();
        app.m_aSteps.clear();
    }
}

TEST_F(CanvasInputTest, APaintingToolOnATextLayerPaintsANewLayerAboveWhileTheKnifeIsRefused)
{
    auto* text = new CFakeTextLayer;
    ASSERT_EQ(text->SetSize(kWidth, kHeight), 0);
    text->SetLayerTypeUnfixed(0);
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.Add(text), 0);
    canvas.m_LayerManager.m_nActiveLayer = 1;

    struct SRow
    {
        long type;
        bool paints;
    };
    for (const SRow row : {SRow{4905, false}, SRow{4906, false}, SRow{4900, true}})
    {
        SCOPED_TRACE(row.type);
        Reset();
        tool.m_nType = row.type;
        app.Then(Stylus::Sample(30, 20), 0);
        EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
        EXPECT_EQ(ui.CountOf(msgToolNotForLayer), row.paints ? 0 : 1);
        EXPECT_EQ(backbone.CountOf(msgAddLayerOfType), row.paints ? 1 : 0);
        EXPECT_EQ(tool.m_aCalls.empty(), !row.paints);
        app.m_aSteps.clear();
    }
    // The new paint layer lies above the text and took the stroke.
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.GetSize(), 3);
    CLayerBase* painted = canvas.m_LayerManager.m_aLayers[2];
    EXPECT_EQ(painted->LayerType(), CLayerBase::kLayerPaint);
    ASSERT_FALSE(tool.m_aCalls.empty());
    EXPECT_EQ(tool.m_aCalls[0].m_pLayer, painted);
    EXPECT_EQ(canvas.m_LayerManager.m_aLayers[1], text);
}

TEST_F(CanvasInputTest, AMouseStrokePressesByTheToolsCurve)
{
    // x = w / ((1/g - 2)(1 - w) + 1); the first sample of a stroke and the
    // later ones read the tool's curve at x.
    struct SRow
    {
        long type;
        float weight;
        float global;
        float first;
        float later;
    };
    const SRow rows[] = {
        {4900, 1.0f, 0.5f, 1.0f, 1.0f},       // oil brush, w = 1: full pressure
        {4900, 0.25f, 0.5f, 0.4f, 0.4f},      // 1.4x + 0.05
        {4901, 0.25f, 0.5f, 0.525f, 0.525f},  // pencil: 1.8x + 0.075
        {4901, 0.75f, 0.5f, 1.112f, 1.112f},  // (2x - 1) × 0.274 + 0.975
        {4914, 0.25f, 0.5f, 0.35f, 0.35f},    // airbrush: 1.2x + 0.05
        {4923, 0.75f, 0.5f, 0.825f, 0.825f},  // clone brush: (2x - 1) × 0.35 + 0.65
        {4902, 0.5f, 0.5f, 1.0f, 1.0f},       // any other tool at x = 0.5
        {4902, 0.25f, 0.5f, 0.525f, 0.51f},   // 1.9x + 0.05 first, 1.96x + 0.02 later
        {4902, 0.9f, 0.5f, 1.224f, 1.224f},   // capped
        {4902, 0.5f, 0.25f, 0.525f, 0.51f},   // g = 0.25 makes x = 0.25
    };
    const float global = CTabletServices::m_rGlobalWeight;
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.type) + " w " + std::to_string(row.weight));
        Reset();
        // No stylus sample has come: the tablet reads as the mouse.
        app.SetTabletServices(new CTabletServices);
        tool.m_nType = row.type;
        tool.m_rWeight = row.weight;
        CTabletServices::m_rGlobalWeight = row.global;
        app.m_fLButtonDown = 1;
        app.ThenButton(0);
        CWidget* capture = nullptr;
        gCPoint point(10, 10);
        EXPECT_EQ(CCanvas::CanvasLDown(&canvas, m_pArea, capture, point), 0);
        ASSERT_EQ(tool.m_aCalls.size(), 3u);
        EXPECT_NEAR(tool.m_aCalls[0].m_Point.m_rPressure, row.first, 1e-5f);
        EXPECT_NEAR(tool.m_aCalls[1].m_Point.m_rPressure, row.later, 1e-5f);
        // The mouse's release keeps the last moved pressure.
        EXPECT_NEAR(tool.m_aCalls[2].m_Point.m_rPressure, row.later, 1e-5f);
        EXPECT_EQ(CTabletServices::m_rLocalWeight, row.weight);
    }
    CTabletServices::m_rGlobalWeight = global;
}

// Moves the hand made faster than the stroke samples are taken as exact, so
// that the tool keeps the turns of their path instead of thinning them by
// time; slower moves are not, however far behind them the stroke is
// handled.
TEST_F(CanvasInputTest, MovesFasterThanTheSamplingAreExactHoweverLateTheyAreHandled)
{
    struct SCase
    {
        uint64_t interval;
        bool queued, exact;
    };
    for (const SCase c : {SCase{0, false, true}, SCase{17, true, true}, SCase{18, false, false},
                          SCase{18, true, false}, SCase{UINT64_MAX, true, false}})
    {
        SCOPED_TRACE(std::to_string(c.interval) + (c.queued ? " ms, behind" : " ms, in step"));
        Reset();
        app.SetTabletServices(new CTabletServices);
        app.m_nInputInterval = c.interval;
        app.m_fMovesQueued = c.queued;
        app.m_fLButtonDown = 1;
        app.ThenButton(0);
        CWidget* capture = nullptr;
        gCPoint point(10, 10);
        EXPECT_EQ(CCanvas::CanvasLDown(&canvas, m_pArea, capture, point), 0);
        ASSERT_EQ(tool.m_aCalls.size(), 3u);
        EXPECT_EQ(tool.m_aCalls[0].m_Point.m_nReserved, 0) << "the press";
        EXPECT_EQ(tool.m_aCalls[1].m_Point.m_nReserved, c.exact ? 1 : 0) << "the move";
    }
    app.m_nInputInterval = UINT64_MAX;
    app.m_fMovesQueued = false;
}

TEST_F(CanvasInputTest, AMouseStrokePressesByTheCurveWhateverCameBeforeAndAPenStrokeByItsOwnPressure)
{
    // The oil brush at weight 0.5: the mouse's curve gives 0.75. Every
    // stroke ends by flushing the tablet's sample, and pen and mouse take
    // turns.
    tool.m_nType = 4900;
    tool.m_rWeight = 0.5f;
    struct SStroke
    {
        bool mouse;
        float stored;
        float expected;
    } strokes[] = {{false, 0.4f, 0.4f}, {true, 1.0f, 0.75f}, {false, 0.9f, 0.9f}, {true, 1.0f, 0.75f}};
    int n = 0;
    for (const SStroke& s : strokes)
    {
        SCOPED_TRACE(n++);
        Reset();
        if (s.mouse)
        {
            app.ThenMouse(Stylus::Sample(30, 20, s.stored));
            app.ThenMouse(Stylus::Sample(50, 20, s.stored), 0);
            app.TouchMouse(Stylus::Sample(10, 20, s.stored));
        }
        else
        {
            app.Then(Stylus::Sample(30, 20, s.stored));
            app.Then(Stylus::Sample(50, 20, s.stored), 0);
            app.Touch(Stylus::Sample(10, 20, s.stored));
        }
        CWidget* capture = nullptr;
        gCPoint point(10, 20);
        EXPECT_EQ(CCanvas::CanvasLDown(&canvas, m_pArea, capture, point), 0);
        ASSERT_EQ(tool.m_aCalls.size(), 4u);
        for (const auto& call : tool.m_aCalls)
            EXPECT_FLOAT_EQ(call.m_Point.m_rPressure, s.expected) << call.m_cKind;
        // The positions are the window's, whichever reported them.
        EXPECT_FLOAT_EQ(tool.m_aCalls[0].m_Point.m_rX, 10.0f);
        EXPECT_FLOAT_EQ(tool.m_aCalls[2].m_Point.m_rX, 30.0f);
        EXPECT_FLOAT_EQ(tool.m_aCalls[3].m_Point.m_rX, 50.0f);
    }
}

TEST_F(CanvasInputTest, ThePencilsReleaseKeepsTheLastMovedPressureEvenWithATablet)
{
    for (const long type : {4901L, 4902L})
    {
        SCOPED_TRACE(type);
        Reset();
        tool.m_nType = type;
        tool.m_rWeight = 0.5f; // the tablet's pressure passes unshaped
        app.Then(Stylus::Sample(30, 20, 0.8f));
        app.Then(Stylus::Sample(50, 20, 0.2f), 0);
        EXPECT_EQ(Press(Stylus::Sample(10, 20, 0.5f)), 0);
        ASSERT_EQ(tool.m_aCalls.size(), 4u);
        EXPECT_FLOAT_EQ(tool.m_aCalls[2].m_Point.m_rPressure, 0.8f);
        EXPECT_FLOAT_EQ(tool.m_aCalls[3].m_Point.m_rPressure, type == 4901 ? 0.8f : 0.2f);
        EXPECT_FLOAT_EQ(canvas.m_rLastPressure, type == 4901 ? 0.8f : 0.2f);
    }
    // The pencil starts every stroke unreversed.
    ASSERT_FALSE(tool.m_aReversed.empty());
    EXPECT_EQ(tool.m_aReversed.back(), 0);
}

TEST_F(CanvasInputTest, TheStylusEraserEndPaintsWithTheEraserAndItsCopies)
{
    CFakeTool eraser;
    eraser.m_nType = 4906;
    canvas.SetEraserPointer(&eraser);
    CTabletPoint::m_fInverted = 1;
    app.Then(Stylus::Sample(30, 20), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
    CTabletPoint::m_fInverted = 0;
    EXPECT_TRUE(tool.m_aCalls.empty());
    EXPECT_EQ(eraser.m_aCalls.size(), 3u);
    EXPECT_EQ(symmetry.m_pLastUpTool, &eraser);
    // The copies are erasers for the stroke and follow the tool again after.
    EXPECT_EQ(symmetry.m_aToolArrays, (std::vector<long>{1, 0}));
}

TEST_F(CanvasInputTest, TheSelectionToolPaintsInItsPaintModeAndDragsInTheOthers)
{
    CSelectionToolDouble selection;
    backbone.m_pTool = &selection;
    ASSERT_EQ(canvas.ProcessData(msgSelectTool, nullptr, 0, 1), 0);
    // The painted selection shows as an overlay at once.
    EXPECT_EQ(ui.CountOf(msgEndPendingEdits), 1);

    // The eraser end subtracts for one stroke; its undo record is a
    // selection stroke's.
    CTabletPoint::m_fInverted = 1;
    app.Then(Stylus::Sample(30, 20), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
    CTabletPoint::m_fInverted = 0;
    EXPECT_EQ(selection.m_aCalls.size(), 3u);
    EXPECT_EQ(selection.m_aCombineModes, (std::vector<long>{2, 0}));
    ASSERT_FALSE(undo.m_aRecords.empty());
    EXPECT_EQ(undo.m_aRecords[0], (CRecordingUndoRecorder::CRecord{"StartProtect", 25, 0}));

    // Out of its paint mode the tool's own loop takes the press; leaving a
    // polygon mode takes its line away.
    selection.m_nMode = 2;
    selection.m_aCalls.clear();
    app.Then(Stylus::Sample(30, 20), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
    EXPECT_EQ(selection.m_nDragLoops, 1);
    EXPECT_TRUE(selection.m_aCalls.empty());
    backbone.m_pTool = &tool;
    ASSERT_EQ(canvas.ProcessData(msgSelectTool, nullptr, 0, 1), 0);
    EXPECT_EQ(cursors.m_aLineProxyRemovals, (std::vector<long>{1}));
    EXPECT_EQ(canvas.m_pCurrentTool, &tool);
}

TEST_F(CanvasInputTest, TheMoveToolPressGoesToAStickerLayerFirst)
{
    auto* sticker = new CFakeStickerLayer;
    ASSERT_EQ(sticker->SetSize(kWidth, kHeight), 0);
    sticker->SetLayerTypeUnfixed(0);
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.Add(sticker), 0);
    canvas.m_LayerManager.m_nActiveLayer = 1;
    tool.m_nType = 4910;
    sticker->m_nTranslationResult = 2;
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
    EXPECT_EQ(sticker->m_aTranslations, (std::vector<long>{4910}));
    EXPECT_TRUE(tool.m_aCalls.empty());
}

TEST_F(CanvasInputTest, HoverReachesTheToolInDocumentCoordinatesButNotDuringAStroke)
{
    canvas.m_rcView = gCRect(100, 50, 100 + kWidth, 50 + kHeight);
    tool.m_nHoverResult = 4;
    app.Store(Stylus::Sample(130, 70));
    CWidget* capture = nullptr;
    gCPoint point(130, 70);
    EXPECT_EQ(CCanvas::CanvasMouseMove(&canvas, m_pArea, capture, point), 4);
    ASSERT_EQ(tool.m_aCalls.size(), 1u);
    EXPECT_EQ(tool.m_aCalls[0].m_cKind, 'h');
    EXPECT_FLOAT_EQ(tool.m_aCalls[0].m_Point.m_rX, 30.0f);
    EXPECT_FLOAT_EQ(tool.m_aCalls[0].m_Point.m_rY, 20.0f);
    EXPECT_EQ(symmetry.m_nHovers, 1);

    canvas.m_fInStroke = 1;
    EXPECT_EQ(CCanvas::CanvasMouseMove(&canvas, m_pArea, capture, point), 0);
    canvas.m_fInStroke = 0;
    script.m_nState = CScriptManagerFace::kPlaying;
    EXPECT_EQ(CCanvas::CanvasMouseMove(&canvas, m_pArea, capture, point), 0);
    EXPECT_EQ(tool.m_aCalls.size(), 1u);
}

TEST_F(CanvasInputTest, AWaitingScriptTakesThePressAndTheRelease)
{
    script.m_nState = CScriptManagerFace::kWaitingForClick;
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
    ASSERT_EQ(script.m_aInputs.size(), 1u);
    EXPECT_EQ(script.m_aInputs[0].m_nKind, CScriptManagerFace::kInputPress);
    EXPECT_EQ(script.m_aInputs[0].m_fResume, 1);
    EXPECT_FLOAT_EQ(script.m_aInputs[0].m_Point.m_rX, 10.0f);
    EXPECT_TRUE(tool.m_aCalls.empty());

    script.m_nState = CScriptManagerFace::kWaitingForSample;
    CWidget* capture = nullptr;
    gCPoint point(10, 20);
    EXPECT_EQ(CCanvas::CanvasLUp(&canvas, m_pArea, capture, point), 0);
    EXPECT_EQ(capture, m_pArea);
    ASSERT_EQ(script.m_aInputs.size(), 2u);
    EXPECT_EQ(script.m_aInputs[1].m_nKind, CScriptManagerFace::kInputRelease);
    EXPECT_EQ(script.m_aReturns, (std::vector<long>{1, 1}));
}

TEST_F(CanvasInputTest, StrokePointsFollowTheStencilsOnlyWhileTheirGuidesShow)
{
    CGuidingStencils stencils;
    ui.m_pFrisketManager = &stencils;
    gCArray<gCRPoint> path;
    ASSERT_EQ(canvas.PathUnmaskedPoints(gCRPoint(3, 4), path, 0), 0);
    ASSERT_EQ(path.GetSize(), 1);
    EXPECT_EQ(path[0].x, 3.0f);
    CTabletPoint sample = Stylus::Sample(3, 4);
    EXPECT_EQ(canvas.FirstUnmaskedPoint(sample, 1), 0);
    EXPECT_EQ(sample.m_rX, 3.0f);

    canvas.m_fStencilGuides = 1;
    ASSERT_EQ(canvas.PathUnmaskedPoints(gCRPoint(3, 4), path, 0), 0);
    EXPECT_EQ(path.GetSize(), 2);
    EXPECT_EQ(canvas.FirstUnmaskedPoint(sample, 1), 0);
    EXPECT_EQ(sample.m_rX, 7.0f);
    EXPECT_EQ(stencils.m_nCopy, 1);
}

// Driven by events, the same stroke runs from the press through the moves
// to the release.
TEST_F(CanvasInputTest, TheEventDrivenStrokeRunsAcrossItsEvents)
{
    app.StartHeartbeat();
    CWidget* capture = nullptr;
    gCPoint point(10, 20);
    app.Touch(Stylus::Sample(10, 20));
    EXPECT_EQ(CCanvas::CanvasLDownDynamic(&canvas, m_pArea, capture, point), 0);
    EXPECT_EQ(canvas.m_fInStroke, 1);
    EXPECT_EQ(canvas.m_pStrokeTool, &tool);
    EXPECT_EQ(canvas.m_fAcceptRightButton, 0);
    EXPECT_EQ(CBackdrop::TopModal(), m_pArea);
    EXPECT_EQ(app.IsBeating(), 0);

    app.Store(Stylus::Sample(40, 30));
    EXPECT_EQ(CCanvas::CanvasMouseMoveDynamic(&canvas, m_pArea, capture, point), 0);
    app.Store(Stylus::Sample(60, 30));
    app.m_fLButtonDown = 0;
    EXPECT_EQ(CCanvas::CanvasLUpDynamic(&canvas, m_pArea, capture, point), 0);

    ASSERT_EQ(tool.m_aCalls.size(), 4u);
    EXPECT_EQ(tool.m_aCalls[0].m_cKind, 'd');
    EXPECT_EQ(tool.m_aCalls[1].m_cKind, 'm'); // the press is the first move
    EXPECT_EQ(tool.m_aCalls[2].m_Point.m_rX, 40.0f);
    EXPECT_EQ(tool.m_aCalls[3].m_cKind, 'u');
    EXPECT_EQ(tool.m_aCalls[3].m_Point.m_rX, 60.0f);
    const std::vector<CRecordingUndoRecorder::CRecord> expected = {{"StartProtect", 0, 0}, {"EndProtect", 0, 0}};
    EXPECT_EQ(undo.m_aRecords, expected) << undo.Describe();
    EXPECT_EQ(backbone.CountOf(msgLayerChanged), 1);
    EXPECT_EQ(canvas.m_fInStroke, 0);
    EXPECT_EQ(canvas.m_pStrokeTool, nullptr);
    EXPECT_EQ(canvas.m_pStrokeLayer, nullptr);
    EXPECT_EQ(canvas.m_fAcceptRightButton, 1);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    EXPECT_EQ(app.IsBeating(), 1);
}

// A press the tool refuses ends there: the record is closed at once and no
// stroke is left waiting for a release.
TEST_F(CanvasInputTest, TheEventDrivenPressHonoursTheToolsRefusal)
{
    tool.m_nStrokeResult = 9;
    CWidget* capture = nullptr;
    gCPoint point(10, 20);
    app.Touch(Stylus::Sample(10, 20));
    EXPECT_EQ(CCanvas::CanvasLDownDynamic(&canvas, m_pArea, capture, point), 9);
    const std::vector<CRecordingUndoRecorder::CRecord> expected = {{"StartProtect", 0, 0}, {"EndProtect", 0, 0}};
    EXPECT_EQ(undo.m_aRecords, expected) << undo.Describe();
    EXPECT_EQ(canvas.m_fInStroke, 0);
    EXPECT_EQ(canvas.m_pStrokeTool, nullptr);
    EXPECT_EQ(canvas.m_fAcceptRightButton, 1);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    // A move and a release after it find no stroke.
    EXPECT_EQ(CCanvas::CanvasMouseMoveDynamic(&canvas, m_pArea, capture, point), 0);
    EXPECT_EQ(CCanvas::CanvasLUpDynamic(&canvas, m_pArea, capture, point), 0);
    EXPECT_EQ(tool.m_aCalls.size(), 1u);
    EXPECT_EQ(undo.m_aRecords.size(), 2u);
}

// A layer whose kind is still open takes the painting tool's kind, recorded
// for undo before the stroke; the eraser and the sampler leave it open.
TEST_F(CanvasInputTest, ALayerOfOpenKindIsSettledByThePaintingTool)
{
    struct SRow
    {
        long type;
        bool settles;
        bool strokes;
    };
    for (const SRow row : {SRow{4902, true, true}, SRow{4906, false, true}, SRow{4909, false, false}})
    {
        SCOPED_TRACE(row.type);
        Reset();
        CLayerBase* layer = canvas.m_LayerManager.ActiveLayer();
        layer->SetLayerTypeUnfixed(1);
        tool.m_nType = row.type;
        app.Then(Stylus::Sample(30, 20), 0);
        EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
        EXPECT_EQ(layer->IsLayerTypeUnfixed(), row.settles ? 0 : 1);
        ASSERT_EQ(undo.m_aEvents.size(), row.settles ? 1u : 0u);
        if (row.settles)
        {
            EXPECT_EQ(undo.m_aEvents[0].m_sName, "ProtectLayerExUndefined");
            EXPECT_EQ(undo.m_aEvents[0].m_nIndex, 0);
        }
        EXPECT_EQ(Recorded("StartProtect"), row.strokes);
        EXPECT_EQ(!tool.m_aCalls.empty(), row.strokes);
        app.m_aSteps.clear();
    }
    // A locked layer of open kind refuses every tool.
    Reset();
    CLayerBase* layer = canvas.m_LayerManager.ActiveLayer();
    layer->SetLayerLockAll(1);
    app.Then(Stylus::Sample(30, 20), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
    EXPECT_EQ(ui.CountOf(msgLayerLocked), 1);
    EXPECT_TRUE(tool.m_aCalls.empty());
}

// Taking the colour under a point through the renderer, here from the active
// layer alone and unlit, as the sampler's settings ask.
TEST_F(CanvasInputTest, TakingTheColourOfATransparentPixelChangesNothing)
{
    CQK3Renderer lit;
    ASSERT_EQ(lit.SetupRenderer(), 0);
    ASSERT_EQ(lit.AttachEnvironment(nullptr, 0), 0);
    backbone.m_pRenderer = &lit;
    CFakeSampleTool sampler;
    sampler.m_fCurrentLayer = 1;
    sampler.m_fLit = 0;
    backbone.m_aTools = {&tool, &sampler};
    backbone.StoreSetting(msgSetCurrentColour, std::array<float, 3>{});
    backbone.StoreSetting(msgSetCurrentMetallicity, 0.0f);
    auto* layer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
    ASSERT_NE(layer, nullptr);
    CPaintCell paint;
    paint.m_pxColour = CPixel(0xFF336699u);
    paint.m_nMetal = 51;
    {
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        nav.SetRandomCell(40, 30, &paint);
    }

    EXPECT_EQ(canvas.SampleColourAtCanvasPoint(gCRPoint(10, 10)), 0);
    EXPECT_EQ(backbone.CountOf(msgSetCurrentColour), 0);
    EXPECT_EQ(backbone.CountOf(msgSetCurrentMetallicity), 0);

    // Off the painting's last row and column nothing is taken either.
    EXPECT_EQ(canvas.SampleColourAtCanvasPoint(gCRPoint(float(kWidth - 1), 10)), 0);
    EXPECT_EQ(backbone.CountOf(msgSetCurrentColour), 0);

    EXPECT_EQ(canvas.SampleColourAtCanvasPoint(gCRPoint(40, 30)), 0);
    ASSERT_EQ(backbone.CountOf(msgSetCurrentColour), 1);
    const auto rgb = backbone.Setting<std::array<float, 3>>(msgSetCurrentColour);
    EXPECT_FLOAT_EQ(rgb[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(rgb[1], 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(rgb[2], 0x99 / 255.0f);
    ASSERT_EQ(backbone.CountOf(msgSetCurrentMetallicity), 1);
    EXPECT_FLOAT_EQ(backbone.Setting<float>(msgSetCurrentMetallicity), 51 / 255.0f);
}

// Driven by events, the sampler takes the colour under the pointer at the
// press and at every move until the release, and paints nothing.
TEST_F(CanvasInputTest, TheEventDrivenSamplerTakesColourUntilTheRelease)
{
    CQK3Renderer lit;
    ASSERT_EQ(lit.SetupRenderer(), 0);
    ASSERT_EQ(lit.AttachEnvironment(nullptr, 0), 0);
    backbone.m_pRenderer = &lit;
    CFakeSampleTool sampler;
    sampler.m_fCurrentLayer = 1;
    sampler.m_fLit = 0;
    backbone.m_aTools = {&tool, &sampler};
    canvas.m_pCurrentTool = &sampler;
    backbone.StoreSetting(msgSetCurrentColour, std::array<float, 3>{});
    auto* layer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
    ASSERT_NE(layer, nullptr);
    CPaintCell paint;
    paint.m_pxColour = CPixel(0xFF336699u);
    {
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        nav.SetRandomCell(40, 30, &paint);
    }
    gCPoint origin(0, 0);
    m_pBackdrop->DesktopToLocal(origin);
    const auto pointAt = [&](int32_t x, int32_t y) { app.m_ptCursor = gCPoint(x - origin.x, y - origin.y); };

    CWidget* capture = nullptr;
    gCPoint point(10, 20);
    pointAt(10, 20); // a transparent cell: nothing to take
    app.Touch(Stylus::Sample(10, 20));
    EXPECT_EQ(CCanvas::CanvasLDownDynamic(&canvas, m_pArea, capture, point), 0);
    EXPECT_EQ(canvas.m_pStrokeTool, &sampler);
    EXPECT_EQ(CBackdrop::TopModal(), m_pArea);
    EXPECT_EQ(backbone.CountOf(msgSetCurrentColour), 0);
    pointAt(40, 30);
    EXPECT_EQ(CCanvas::CanvasMouseMoveDynamic(&canvas, m_pArea, capture, point), 0);
    ASSERT_EQ(backbone.CountOf(msgSetCurrentColour), 1);
    const auto rgb = backbone.Setting<std::array<float, 3>>(msgSetCurrentColour);
    EXPECT_FLOAT_EQ(rgb[2], 0x99 / 255.0f);
    app.m_fLButtonDown = 0;
    EXPECT_EQ(CCanvas::CanvasLUpDynamic(&canvas, m_pArea, capture, point), 0);
    EXPECT_EQ(canvas.m_pStrokeTool, nullptr);
    EXPECT_EQ(canvas.m_fAcceptRightButton, 1);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    // After the release a move takes nothing.
    EXPECT_EQ(CCanvas::CanvasMouseMoveDynamic(&canvas, m_pArea, capture, point), 0);
    EXPECT_EQ(backbone.CountOf(msgSetCurrentColour), 1);
    EXPECT_TRUE(tool.m_aCalls.empty());
    EXPECT_TRUE(undo.m_aRecords.empty());
}

TEST_F(CanvasInputTest, RequestsPressAtTheStylusAndHoverAtThePointer)
{
    // A press where the stylus is answers 2 when the press itself gave 0.
    app.Touch(Stylus::Sample(10, 20));
    app.Then(Stylus::Sample(30, 20), 0);
    EXPECT_EQ(canvas.ProcessData(msgPressAtStylus, nullptr, 0, 1), 2);
    ASSERT_EQ(tool.m_aCalls.size(), 3u);
    EXPECT_EQ(tool.m_aCalls[0].m_cKind, 'd');

    tool.m_aCalls.clear();
    EXPECT_EQ(canvas.ProcessData(msgRefreshHover, nullptr, 1, 1), 0);
    ASSERT_EQ(tool.m_aCalls.size(), 1u);
    EXPECT_EQ(tool.m_aCalls[0].m_cKind, 'h');
}

// Held keys start loops of their own instead of a stroke (Shift the
// brush-size drag even for the selection tool painting the selection); none
// of them opens a record, and the right button is free again after.
TEST_F(CanvasInputTest, HeldKeysStartNoStroke)
{
    struct SRow
    {
        uint32_t key;
        long type;
    };
    const SRow rows[] = {
        {143, 4902},                   // Space: the view drag of a right press
        {CAppBase::kKeyOption, 4902},  // Alt: sampling
        // Control draws a straight line instead (CCanvasToolLoopsTest).
        {CAppBase::kKeyShift, 4902},   // Shift: the brush-size drag
        {CAppBase::kKeyShift, 4922},
    };
    CSelectionToolDouble selection;
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.key) + " " + std::to_string(row.type));
        Reset();
        tool.m_nType = row.type;
        canvas.m_pCurrentTool = row.type == 4922 ? static_cast<CToolBaseFace*>(&selection) : &tool;
        app.m_aKeysDown = {row.key};
        app.Then(Stylus::Sample(30, 20), 0);
        EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
        EXPECT_TRUE(tool.m_aCalls.empty());
        EXPECT_TRUE(selection.m_aCalls.empty());
        EXPECT_EQ(selection.m_nDragLoops, 0);
        EXPECT_FALSE(Recorded("StartProtect"));
        EXPECT_EQ(canvas.m_fAcceptRightButton, 1);
        app.m_aSteps.clear();
    }
    app.m_aKeysDown.clear();
}

TEST_F(CanvasInputTest, AnotherToolsPressPutsTheSelectionOverlayAway)
{
    CFakeSelectionUtils utils;
    CSelectionUtilsFace::m_fLastRenderOverlay = 1;
    app.Then(Stylus::Sample(30, 20), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
    CSelectionUtilsFace::m_fLastRenderOverlay = 0;
    ASSERT_EQ(utils.m_aInvalidations.size(), 1u);
    EXPECT_EQ(utils.m_aInvalidations[0].m_nFirst, 0);
    EXPECT_EQ(utils.m_aInvalidations[0].m_nSecond, 1);
    EXPECT_EQ(ui.CountOf(msgEndPendingEdits), 1);
}

// A new tint or strength of the selection overlay is shown at once while the
// selection brush paints it, and only then.
TEST_F(CanvasInputTest, ANewSelectionTintRedrawsThePaintingOnlyUnderTheSelectionBrush)
{
    CFakeSelectionUtils utils;
    CSelectionToolDouble selection;
    const CPixel colour = CSelectionUtilsFace::m_pxOverlayColour;
    const float opacity = CSelectionUtilsFace::m_rOverlayOpacity;
    struct SRow
    {
        bool selectionTool;
        long mode;
        long set;
        bool redrawn;
    } rows[] = {{true, CSelectionToolFace::kModePaint, 1, true},
                {true, CSelectionToolFace::kModePaint, 0, false},
                {true, 0, 1, false},
                {false, 0, 1, false}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.mode) + (row.selectionTool ? " selection" : " crayon") +
                     (row.set ? " set" : " get"));
        selection.m_nMode = row.mode;
        canvas.m_pCurrentTool = row.selectionTool ? static_cast<CToolBaseFace*>(&selection) : &tool;
        for (uint32_t id : {msgSelectionOverlayColour, msgSelectionOverlayOpacity})
        {
            m_pBackdrop->ResetInvalidationRegion();
            CPixel tint(0xFF00FF00u);
            float strength = 0.75f;
            const int64_t value = id == msgSelectionOverlayColour ? Addr(&tint) : Addr(&strength);
            ASSERT_EQ(canvas.ProcessData(id, nullptr, value, row.set), 0);
            EXPECT_EQ(!m_pBackdrop->InvalidRegion().IsEmpty(), row.redrawn) << std::hex << id;
        }
    }
    CSelectionUtilsFace::m_pxOverlayColour = colour;
    CSelectionUtilsFace::m_rOverlayOpacity = opacity;
}

// The first press on idle footprints only takes them away.
TEST_F(CanvasInputTest, APressOnTheIdleFootprintsOnlyTakesThemAway)
{
    m_pBackdrop->m_fFootprints = 1;
    app.Then(Stylus::Sample(30, 20), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
    EXPECT_EQ(m_pBackdrop->m_nResets, 1);
    EXPECT_TRUE(tool.m_aCalls.empty());
    app.m_aSteps.clear();
    app.Then(Stylus::Sample(30, 20), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 0);
    EXPECT_EQ(m_pBackdrop->m_nResets, 1);
    EXPECT_EQ(tool.m_aCalls.size(), 3u);
}

// A move the tool fails ends the stroke with its code and closes the record;
// what was painted before it still marks the painting changed.
TEST_F(CanvasInputTest, AFailedMoveClosesTheRecordAndStillAnnouncesThePaint)
{
    tool.m_nMovesBeforeFailure = 1;
    app.Then(Stylus::Sample(30, 20));
    app.Then(Stylus::Sample(50, 20));
    app.Then(Stylus::Sample(70, 20), 0);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 5);
    ASSERT_EQ(tool.m_aCalls.size(), 3u); // press, two moves, no release
    EXPECT_EQ(tool.m_aCalls.back().m_cKind, 'm');
    const std::vector<CRecordingUndoRecorder::CRecord> expected = {{"StartProtect", 0, 0}, {"EndProtect", 0, 0}};
    EXPECT_EQ(undo.m_aRecords, expected) << undo.Describe();
    ASSERT_EQ(backbone.CountOf(msgLayerChanged), 1);
    EXPECT_EQ(backbone.RequestsOf(msgLayerChanged)[0].m_nValue, -1);
    EXPECT_EQ(canvas.m_fInStroke, 0);
    EXPECT_EQ(canvas.m_fAcceptRightButton, 1);
    app.m_aSteps.clear();
}

// On a locked layer that is no paint layer, the event-driven press refuses
// before it asks for a new layer; the modal press asks first and refuses on
// the press's own layer after.
TEST_F(CanvasInputTest, TheEventDrivenPressRefusesALockedOtherLayerBeforeAddingOne)
{
    auto* sticker = new CFakeStickerLayer;
    ASSERT_EQ(sticker->SetSize(kWidth, kHeight), 0);
    sticker->SetLayerTypeUnfixed(0);
    sticker->SetLayerLockAll(1);
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.Add(sticker), 0);
    for (const bool dynamic : {true, false})
    {
        SCOPED_TRACE(dynamic);
        Reset();
        canvas.m_LayerManager.m_nActiveLayer = 1;
        CWidget* capture = nullptr;
        gCPoint point(10, 20);
        app.Touch(Stylus::Sample(10, 20));
        app.Then(Stylus::Sample(30, 20), 0);
        EXPECT_EQ(dynamic ? CCanvas::CanvasLDownDynamic(&canvas, m_pArea, capture, point)
                          : CCanvas::CanvasLDown(&canvas, m_pArea, capture, point),
                  0);
        EXPECT_EQ(ui.CountOf(msgLayerLocked), 1);
        EXPECT_EQ(backbone.CountOf(msgAddLayerOfType), dynamic ? 0 : 1);
        EXPECT_TRUE(tool.m_aCalls.empty());
        EXPECT_FALSE(Recorded("StartProtect"));
        EXPECT_EQ(canvas.m_fInStroke, 0);
        app.m_aSteps.clear();
    }
}

// A release the tool fails still ends the event-driven stroke: its code is
// answered, the record closed, and the right button is free again.
TEST_F(CanvasInputTest, AFailedEventDrivenReleaseStillEndsTheStroke)
{
    CWidget* capture = nullptr;
    gCPoint point(10, 20);
    app.Touch(Stylus::Sample(10, 20));
    ASSERT_EQ(CCanvas::CanvasLDownDynamic(&canvas, m_pArea, capture, point), 0);
    tool.m_nStrokeResult = 8;
    app.m_fLButtonDown = 0;
    EXPECT_EQ(CCanvas::CanvasLUpDynamic(&canvas, m_pArea, capture, point), 8);
    EXPECT_TRUE(Recorded("EndProtect"));
    EXPECT_EQ(canvas.m_fInStroke, 0);
    EXPECT_EQ(canvas.m_pStrokeTool, nullptr);
    EXPECT_EQ(canvas.m_pStrokeLayer, nullptr);
    EXPECT_EQ(canvas.m_fAcceptRightButton, 1);
}

// The text tool hands its press to the text under the point, top first; off
// every text it begins a new text layer at the press, editable.
TEST_F(CanvasInputTest, TheTextToolEditsTheTextUnderThePointOrBeginsANewOne)
{
    CScopedFakeTextMaker maker;
    auto* lower = new CFakeTextLayer;
    auto* upper = new CFakeTextLayer;
    for (CFakeTextLayer* text : {lower, upper})
    {
        ASSERT_EQ(text->SetSize(kWidth, kHeight), 0);
        text->SetLayerTypeUnfixed(0);
        text->m_rcText = gCRect(5, 5, 60, 40);
        ASSERT_EQ(canvas.m_LayerManager.m_aLayers.Add(text), 0);
    }
    upper->m_nPressResult = 7; // the upper text takes the press
    canvas.m_LayerManager.m_nActiveLayer = 0;
    tool.m_nType = 4919;
    backbone.KeepPayload<long>(msgSetActiveLayer);
    EXPECT_EQ(Press(Stylus::Sample(10, 20)), 7);
    EXPECT_EQ(upper->m_aPresses.size(), 1u);
    EXPECT_TRUE(lower->m_aPresses.empty());
    const auto activated = backbone.RequestsOf(msgSetActiveLayer);
    ASSERT_EQ(activated.size(), 1u);
    ASSERT_NE(activated[0].Payload<long>(), nullptr);
    EXPECT_EQ(*activated[0].Payload<long>(), 2);
    EXPECT_TRUE(tool.m_aCalls.empty());

    // Off the texts: a new text layer, its origin the press in document
    // coordinates, noted by a script being recorded.
    Reset();
    script.m_nState = CScriptManagerFace::kRecording;
    canvas.m_LayerManager.m_nActiveLayer = 0;
    canvas.m_rcView = gCRect(100, 50, 100 + kWidth, 50 + kHeight);
    EXPECT_EQ(Press(Stylus::Sample(180, 120)), 0);
    EXPECT_EQ(backbone.CountOf(msgAddLayerOfType), 1);
    auto* added = dynamic_cast<CFakeTextLayer*>(canvas.m_LayerManager.ActiveLayer());
    ASSERT_NE(added, nullptr);
    EXPECT_FLOAT_EQ(added->m_ptOrigin.x, 80.0f);
    EXPECT_FLOAT_EQ(added->m_ptOrigin.y, 70.0f);
    EXPECT_EQ(added->m_fEditable, 1);
    EXPECT_EQ(script.m_aTextLayersAdded, (std::vector<long>{canvas.m_LayerManager.m_nActiveLayer}));
    EXPECT_TRUE(tool.m_aCalls.empty());
}

// The release a push button's click ends is the button's: a script waiting
// for a sample takes a release only 100 ms or more after the click.
TEST_F(CanvasInputTest, AWaitingScriptIgnoresTheReleaseOfAPushButtonsClick)
{
    script.m_nState = CScriptManagerFace::kWaitingForSample;
    app.Store(Stylus::Sample(10, 20));
    for (const uint32_t since : {50u, 99u, 100u})
    {
        SCOPED_TRACE(since);
        script.m_aInputs.clear();
        app.m_nButtonClickMilliSeconds = uint32_t(CTimer::MilliSeconds()) - since;
        CWidget* capture = nullptr;
        gCPoint point(10, 20);
        EXPECT_EQ(CCanvas::CanvasLUp(&canvas, m_pArea, capture, point), 0);
        EXPECT_EQ(capture, m_pArea);
        EXPECT_EQ(script.m_aInputs.size(), since >= 100 ? 1u : 0u);
    }
}
