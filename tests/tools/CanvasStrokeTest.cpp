// A stroke from the press on the canvas widget to undo and redo, through the
// real widget tree, tablet services, canvas, renderer, stroke engine and
// undo manager.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CCloneBrush.h"
#include "CFakeBackbone.h"
#include "CFakeUIManager.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CQK3Renderer.h"
#include "CStylusApp.h"
#include "CTempFolder.h"
#include "CTestTool.h"
#include "CTimer.h"
#include "CVTLUndoManager.h"
#include "CanvasTestSupport.h"
#include "gCFolderRef.h"

namespace
{
// Wires a real canvas, renderer and undo manager together through a fake backbone, and puts the
// canvas widget in a window double. The fakes log the requests they get, and the interface fake
// can be told what to answer. Tests take snapshots of the layer's cells, the composite and the
// window, run a stroke, and compare.
class CanvasStrokeTest : public ::testing::Test
{
protected:
    static constexpr int32_t kWidth = 120;
    static constexpr int32_t kHeight = 80;

    CanvasStrokeTest()
    {
        // Dates the last click 100 seconds back, so that a test's first press isn't close enough
        // to it to pass for a double click. The subtraction may wrap, but differences between
        // unsigned times still come out right.
        app.m_nButtonClickMilliSeconds = uint32_t(CTimer::MilliSeconds()) - 100000;
        gCFolderRef folder;
        EXPECT_EQ(folder.SetReference(CTempFolder::Text(scratch.Native("scratch"))), 0);
        backbone.m_ScratchDirectory = folder;
        backbone.m_pCanvas = &canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pUndo = &undo;
        backbone.m_pForward = &canvas;
        backbone.m_pTool = &tool;
        backbone.SetCurrentColour(CPixel(0xFF204080u));
        EXPECT_EQ(renderer.SetupRenderer(), 0);
        EXPECT_EQ(renderer.AttachEnvironment(nullptr, 0), 0);
        EXPECT_EQ(canvas.Initialise(), 0);

        m_pWindow = std::make_unique<CWindowDouble>();
        m_pBackdrop = new CDocumentBackdrop;
        m_pWindow->AttachBackdrop(m_pBackdrop, 0);
        EXPECT_EQ(m_pWindow->OnSize(320, 240), 0);
        CAppBase::m_pMainWnd = m_pWindow.get();
        m_pArea = new CCanvasAreaWidget(gCRect(0, 0, 320, 240));
        // The painting takes every press within its widget.
        (void)m_pArea->SetOpaqueThreshold(1);
        EXPECT_EQ(m_pBackdrop->AddChild(m_pArea, 0), 0);
        ui.m_pRoot = m_pBackdrop;

        CProjectInfo project(kWidth, kHeight, nullptr);
        EXPECT_EQ(canvas.ProcessData(msgCreateProject, nullptr, Addr(&project), 1), 0);
        CLayerManager& layers = canvas.m_LayerManager;
        // Without texture and on white, a pixel with no paint is exactly 0xFFFFFFFF, the value the
        // stroke test compares against.
        layers.m_imPaperTexture.reset();
        layers.m_pxPaperColour = CPixel(0xFFFFFFFFu);
        // The view is the whole painting at its own size, from the window's corner. Widget points
        // are therefore canvas points, and Screen and Composite can be compared pixel by pixel.
        canvas.m_rcView = gCRect(0, 0, kWidth, kHeight);
        if (CLayerBase* layer = layers.ActiveLayer())
            layer->SetLayerTypeUnfixed(0);
        // Must be given the size of the project created above, so it comes after it.
        EXPECT_EQ(undo.Initialise(kWidth, kHeight, &canvas), 0);
        EXPECT_EQ(canvas.ProcessData(msgCanvasRefresh, nullptr, 0, 1), 0);

        CToolBase::CreateGaussLut();
        tool.InitializeTool();
        EXPECT_EQ(canvas.ProcessData(msgSelectTool, nullptr, 0, 1), 0);
        // The setup sends requests of its own; they are dropped so that the tests count only those
        // of their stroke.
        backbone.m_aRequests.clear();
        ui.m_aRequests.clear();
    }
    // The application's pointer is cleared here because the window it points to is destroyed with
    // the members, right after this body.
    ~CanvasStrokeTest() override { CAppBase::m_pMainWnd = nullptr; }

    // The stylus pressed at the first point, dragged through the others and
    // lifted at the last, on the canvas widget as the window routes it.
    long Stroke(const std::vector<gCPoint>& points)
    {
        // The later samples are queued before the press, because the press runs the whole stroke
        // and returns its result only at the end. The flag is true while the stylus stays down and
        // false for the last sample, which is the lift; at least two points are therefore needed.
        for (size_t i = 1; i < points.size(); ++i)
            app.Then(CStylusApp::Sample(float(points[i].x), float(points[i].y)), i + 1 < points.size());
        app.Touch(CStylusApp::Sample(float(points[0].x), float(points[0].y)));
        CWidget* capture = nullptr;
        gCPoint at = points[0];
        return m_pBackdrop->PassButtonDownL(capture, at);
    }

    std::vector<uint64_t> Cells()
    {
        std::vector<uint64_t> out;
        // Needs an active layer that is a CLayer, the kind that has paint cells.
        CPaintCellNav nav(&dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer())->PaintCellMap(), nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const CPaintCell* c = nav.GetRandomCell(x, y);
                // A missing cell is entered as 0, so the list keeps its 120 · 80 entries and two
                // snapshots line up cell by cell.
                out.push_back(c ? uint64_t(c->m_pxColour.Value()) << 32 | c->SecondWord() : 0);
            }
        return out;
    }

    // Row by row, with the right and bottom edges left out. The area isn't clipped, so it must lie
    // within the image.
    static std::vector<uint32_t> Pixels(CImage& image, const gCRect& area)
    {
        std::vector<uint32_t> out;
        CImNav nav(&image, nullptr);
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                out.push_back(nav.Row(y)[x].Value());
        return out;
    }
    std::vector<uint32_t> Composite() { return Pixels(*canvas.m_pComposite, gCRect(0, 0, kWidth, kHeight)); }
    // What the window shows of the painting, drawn afresh.
    std::vector<uint32_t> Screen()
    {
        EXPECT_EQ(m_pBackdrop->RedrawNoShow(), 0);
        return Pixels(*m_pBackdrop->m_imBackdrop, gCRect(0, 0, kWidth, kHeight));
    }

    // Members are destroyed in reverse order: the window goes first, then the canvas, the undo
    // manager and the renderer, and only then the backbone they are reached through. The scratch
    // folder goes last. Keep that order when adding members.
    CTempFolder scratch;
    CStylusApp app;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CFakeUIManager ui;
    CScopedUIModule scopedUI{&ui};
    CQK3Renderer renderer;
    CVTLUndoManager undo;
    CTestTool tool{CToolBase::kFeltPen};
    CCanvas canvas;
    std::unique_ptr<CWindowDouble> m_pWindow;
    CDocumentBackdrop* m_pBackdrop = nullptr;
    CCanvasAreaWidget* m_pArea = nullptr;
};
} // namespace

TEST_F(CanvasStrokeTest, AStrokePaintsTheLayerShowsOnScreenAndUndoesExactly)
{
    const std::vector<uint64_t> cellsBefore = Cells();
    const std::vector<uint32_t> compositeBefore = Composite();
    const std::vector<uint32_t> screenBefore = Screen();
    // Window and composite must agree before the stroke, or their agreement afterwards would say
    // nothing about it.
    EXPECT_EQ(screenBefore, compositeBefore);

    EXPECT_EQ(Stroke({{20, 40}, {40, 42}, {60, 40}, {80, 38}, {90, 40}}), 0);

    // The layer holds the stroke, and the composite and the window show it.
    const std::vector<uint64_t> cellsAfter = Cells();
    // Stops here if no paint arrived, as undo and redo would then match trivially.
    ASSERT_NE(cellsAfter, cellsBefore);
    const std::vector<uint32_t> compositeAfter = Composite();
    EXPECT_NE(compositeAfter, compositeBefore);
    // The pixel at (50, 40). The path from (40, 42) to (60, 40) passes y = 41 there, one pixel
    // away.
    EXPECT_NE(compositeAfter[40 * kWidth + 50], 0xFFFFFFFFu);
    EXPECT_EQ(Screen(), compositeAfter);

    EXPECT_EQ(ui.CountOf(msgStrokeStarting), 1);
    // A lower bound: five points without the press and the lift leave three.
    EXPECT_GE(ui.CountOf(msgStrokePoint), 3);
    ASSERT_EQ(backbone.CountOf(msgLayerChanged), 1);
    EXPECT_EQ(backbone.RequestsOf(msgLayerChanged)[0].m_nValue, -1);

    // One record: undo restores cells and screen exactly, and there is
    // nothing before it; redo repeats the stroke.
    ASSERT_EQ(undo.CanUndo(), 1);
    // 1 undoes and 0 redoes. The second round shows that a redone stroke can be undone again with
    // nothing lost on the way.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_EQ(undo.DoUndoRedo(1), 0);
        EXPECT_EQ(Cells(), cellsBefore);
        EXPECT_EQ(Composite(), compositeBefore);
        EXPECT_EQ(Screen(), screenBefore);
        EXPECT_EQ(undo.CanUndo(), 0);
        ASSERT_EQ(undo.DoUndoRedo(0), 0);
        EXPECT_EQ(Cells(), cellsAfter);
        EXPECT_EQ(Composite(), compositeAfter);
        EXPECT_EQ(Screen(), compositeAfter);
    }
}

TEST_F(CanvasStrokeTest, AStrokeTheInterfaceTurnsDownLeavesNoRecordAndNoPaint)
{
    const std::vector<uint64_t> cellsBefore = Cells();
    // An answer other than 0 refuses the stroke, and the same 1 comes back as the result of the
    // press.
    ui.m_aAnswers[msgStrokeStarting] = 1;
    EXPECT_EQ(Stroke({{20, 40}, {60, 40}, {90, 40}}), 1);
    EXPECT_EQ(Cells(), cellsBefore);
    EXPECT_EQ(undo.CanUndo(), 0);
    EXPECT_EQ(backbone.CountOf(msgLayerChanged), 0);
}

// A clone stroke on the painting copies another region of the same layer,
// merged at the release as one record that one undo takes back.
TEST_F(CanvasStrokeTest, ACloneStrokeCopiesAnotherRegionAndUndoesExactly)
{
    // The colour encodes the position: (20, 20) gives 0xFF648C00, from 20 · 5 = 100 and 20 · 7 =
    // 140. Within the block the products stay below 256, so no two cells share a colour and a copy
    // from the wrong place is noticed.
    auto pattern = [](int32_t x, int32_t y) { return CPixel(0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 7) << 8); };
    CPaintCellMap& map = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer())->PaintCellMap();
    {
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 10; y < 30; ++y)
            for (int32_t x = 10; x < 40; ++x)
            {
                CPaintCell c;
                c.m_pxColour = pattern(x, y);
                nav.SetRandomCell(x, y, &c);
            }
    }
    // The cells were written straight into the map, so the composite has to be brought up to date
    // before its snapshot is taken.
    ASSERT_EQ(canvas.ProcessData(msgCanvasRefresh, nullptr, 0, 1), 0);
    CCloneBrush clone;
    clone.InitializeTool();
    // A small, hard tip without paper, since a soft edge or paper mixed in could give colours the
    // pattern doesn't have.
    clone.SetToolSize(0.08f);
    (void)clone.SetToolProperty(CCloneBrush::kSettingHardness, 1.0f);
    (void)clone.SetToolProperty(CCloneBrush::kSettingIncludePaper, 0.0f);
    backbone.m_pTool = &clone;
    ASSERT_EQ(canvas.ProcessData(msgSelectTool, nullptr, 0, 1), 0);
    const std::vector<uint64_t> cellsBefore = Cells();
    const std::vector<uint32_t> compositeBefore = Composite();
    // From the layer's raw cells, and from the renderer's composite of the
    // painting's layers.
    for (int fromLayer : {1, 0})
    {
        SCOPED_TRACE(fromLayer);
        (void)clone.SetToolProperty(CCloneBrush::kSettingCloneFromLayer, float(fromLayer));
        clone.m_pSourceCanvas = &canvas;
        clone.m_ptSource = gCPoint(20, 20);
        // Unset before each round, so that the press fixes the destination anew. The offset is
        // then (70, 50) - (20, 20) = (50, 30).
        clone.m_ptDestination = gCPoint(CCloneBrush::kUnset, CCloneBrush::kUnset);
        EXPECT_EQ(Stroke({{70, 50}, {74, 50}, {78, 50}, {82, 50}}), 0);
        EXPECT_EQ(clone.m_ptDestination, gCPoint(70, 50));
        // Every cell the stroke laid took the pattern's cell at the offset.
        CPaintCellNav nav(&map, nullptr);
        long copied = 0;
        // The scan starts to the right of and below the pattern, which ends at x = 39 and y = 29,
        // so the source cells aren't counted as copies.
        for (int32_t y = 40; y < kHeight; ++y)
            for (int32_t x = 45; x < kWidth; ++x)
                if (const CPaintCell* c = nav.GetRandomCell(x, y); c && c->m_pxColour.A())
                {
                    ++copied;
                    EXPECT_EQ(c->m_pxColour.Value(), pattern(x - 50, y - 30).Value()) << x << "," << y;
                }
        EXPECT_GT(copied, 20);
        // Nothing may be left waiting in the transit: the stroke has been merged into the layer.
        EXPECT_EQ(map.m_fTransitUsed, 0);
        EXPECT_NE(Composite(), compositeBefore);

        // One undo must empty the history and bring back the starting cells; the second round
        // depends on that, as it compares with the same snapshots.
        ASSERT_EQ(undo.CanUndo(), 1);
        ASSERT_EQ(undo.DoUndoRedo(1), 0);
        ASSERT_EQ(undo.CanUndo(), 0);
        EXPECT_EQ(Cells(), cellsBefore);
        EXPECT_EQ(Composite(), compositeBefore);
    }
    // The clone brush ends with this test while the fixture lives on, so the backbone gets the
    // fixture's tool back.
    backbone.m_pTool = &tool;
}
