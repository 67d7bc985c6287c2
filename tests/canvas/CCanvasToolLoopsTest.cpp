#include <cmath>

#include "CFakeTool.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CQK3Renderer.h"
#include "CTimer.h"
#include "CRegion.h"
#include "CTransToolBaseFace.h"
#include "CanvasTestSupport.h"

namespace
{
// A canvas whose layers cover nothing yet, so that a live transform has
// nothing to render: what the loops set is the renderer's transform.
class CCoverlessCanvas : public CCanvas
{
public:
    long GetDynamicTiles(CRegion&, long, CQK3RendererFace*) override
    {
        ++m_nTileCalls;
        return m_nTileResult;
    }
    int m_nTileCalls = 0;
    // What collecting the live tiles answers.
    long m_nTileResult = 0;
};

// The move, rotate and zoom tools with the lit renderer: on a canvas
// without a widget (its view 200 × 100 at the origin, so the pointer's
// desktop points are its own), and on the painting in the window.
class CCanvasToolLoopsTest : public CCanvasTest
{
protected:
    void SetUp() override
    {
        backbone.m_pRenderer = &lit;
        loose.m_rcView = gCRect(0, 0, 200, 100);
        CTransToolBaseFace::m_nAppliesTo = 0;
    }
    void TearDown() override
    {
        // Let go while the renderer it would draw with still lives.
        backbone.m_XFormOverlay.DetachFrom(backbone.m_XFormOverlay.AttachedObject(), 0);
        CTransToolBaseFace::m_nAppliesTo = CTransToolBaseFace::kAppliesToView;
        app.m_aKeysDown.clear();
    }
    // The button pressed at `start` and held through the points, released
    // at the last.
    void Script(gCPoint start, std::initializer_list<gCPoint> path)
    {
        app.m_ptCursor = start;
        app.m_fLButtonDown = 1;
        for (const gCPoint& p : path)
            app.m_aPointerScript.push_back({p, 1});
        app.m_aPointerScript.push_back({path.size() ? *(path.end() - 1) : start, 0});
    }
    CFakeTool Tool(long type)
    {
        CFakeTool tool;
        tool.m_nType = type;
        return tool;
    }

    // Paint over the rectangle of the layer's cells, everything else
    // emptied.
    static void PaintOnly(CLayerBase* layer, const gCRect& area)
    {
        auto* paint = dynamic_cast<CLayer*>(layer);
        ASSERT_NE(paint, nullptr);
        paint->PaintCellMap().Zero();
        CPaintCell cell;
        cell.m_pxColour = CPixel(0xFF2040C0u);
        cell.m_nHeight = 100;
        CPaintCellNav(&paint->PaintCellMap(), &area).Fill(cell);
    }
    static bool Painted(CLayerBase* layer, int32_t x, int32_t y)
    {
        auto* paint = dynamic_cast<CLayer*>(layer);
        CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
        const CPaintCell* cell = nav.GetRandomCell(x, y);
        return cell && cell->m_pxColour.A() != 0;
    }
    // The press of the current tool at the widget point, the button held
    // through the path and released at its end.
    long Press(gCPoint at, std::initializer_list<gCPoint> path)
    {
        // Long after any push button.
        app.m_nButtonClickMilliSeconds = uint32_t(CTimer::MilliSeconds()) - 100000u;
        Script(at, path);
        CWidget* capture = nullptr;
        const long r = CCanvas::CanvasLDown(&canvas, m_pArea, capture, at);
        app.m_aPointerScript.clear();
        return r;
    }
    void Choose(CFakeTool& tool, const void* sender = nullptr)
    {
        backbone.m_pTool = &tool;
        ASSERT_EQ(canvas.ProcessData(msgSelectTool, sender, tool.m_nType, 1), 0);
    }

    CQK3Renderer lit;
    CCoverlessCanvas loose;
};

TEST_F(CCanvasToolLoopsTest, ShiftTurnsALayerByWholeTwentyFourthsButNeverTheView)
{
    // Pivot (100, 50); the pointer sweeps 0.1 turn about it.
    const float a = 3.14159265f - 0.2f * 3.14159265f;
    const gCPoint end(int32_t(std::lround(100 - 100 * std::cos(a))), int32_t(std::lround(50 - 100 * std::sin(a))));
    CFakeTool rotate = Tool(4911);
    app.m_aKeysDown = {CAppBase::kKeyShift};
    Script({200, 50}, {end});
    ASSERT_EQ(loose.HandleCanvasRotationLoop(&rotate), 0);
    EXPECT_FLOAT_EQ(lit.m_rDynRotation, 2.0f / 24.0f);
    EXPECT_EQ(loose.m_fViewDragging, 0);

    // Without Shift, from the layer's own start rotation.
    lit.m_rDynRotation = 0.5f;
    app.m_aKeysDown = {};
    Script({200, 50}, {end});
    ASSERT_EQ(loose.HandleCanvasRotationLoop(&rotate), 0);
    EXPECT_NEAR(lit.m_rDynRotation, 0.6f, 2e-3f);

    // The view turns the other way and is never snapped.
    CTransToolBaseFace::m_nAppliesTo = CTransToolBaseFace::kAppliesToView;
    app.m_aKeysDown = {CAppBase::kKeyShift};
    Script({200, 50}, {end});
    ASSERT_EQ(loose.HandleCanvasRotationLoop(&rotate), 0);
    EXPECT_NEAR(loose.m_rRotation, 0.9f, 2e-3f);
}

TEST_F(CCanvasToolLoopsTest, ShiftMovesALayerAlongItsLongerAxisTiesGoingVertical)
{
    CFakeTool move = Tool(4910);
    struct SCase
    {
        gCPoint to;
        float x;
        float y;
    } cases[] = {{{110, 88}, 5.0f, -12.0f}, {{110, 110}, 5.0f, 10.0f}, {{130, 110}, 35.0f, 0.0f}};
    for (const SCase& c : cases)
    {
        lit.m_rDynOffsetX = 5.0f;
        lit.m_rDynOffsetY = 0.0f;
        app.m_aKeysDown = {CAppBase::kKeyShift};
        Script({100, 100}, {c.to});
        ASSERT_EQ(loose.DragCanvas(&move), 0);
        EXPECT_FLOAT_EQ(lit.m_rDynOffsetX, c.x) << c.to.x << ", " << c.to.y;
        EXPECT_FLOAT_EQ(lit.m_rDynOffsetY, c.y) << c.to.x << ", " << c.to.y;
    }
    // At view scale 2 the layer follows in painting pixels.
    loose.m_rScale = 2.0f;
    lit.m_rDynOffsetX = 0.0f;
    app.m_aKeysDown = {};
    Script({100, 100}, {{140, 100}});
    ASSERT_EQ(loose.DragCanvas(&move), 0);
    EXPECT_FLOAT_EQ(lit.m_rDynOffsetX, 20.0f);
}

TEST_F(CCanvasToolLoopsTest, AThousandPixelsRightAddOneToBothLayerScalesUpToTwenty)
{
    CFakeTool zoom = Tool(4912);
    struct SCase
    {
        float start;
        float expected;
    } cases[] = {{1.0f, 2.0f}, {19.5f, 20.0f}};
    for (const SCase& c : cases)
    {
        lit.m_rDynScaleX = lit.m_rDynScaleY = c.start;
        Script({100, 100}, {{600, 300}, {1100, 300}});
        ASSERT_EQ(loose.HandleCanvasZoomLoop(&zoom), 0);
        EXPECT_FLOAT_EQ(lit.m_rDynScaleX, c.expected);
        EXPECT_FLOAT_EQ(lit.m_rDynScaleY, c.expected);
    }
}

TEST_F(CCanvasToolLoopsTest, ALockedLayerStaysAlsoWhenAllLayersMove)
{
    PaintingInWindow();
    CLayerBase* layer = canvas.m_LayerManager.Layer(0);
    ASSERT_NE(layer, nullptr);
    for (long index : {0L, -1L})
    {
        layer->SetPreservePosition(1);
        ui.m_aRequests.clear();
        lit.m_rDynOffsetX = 0.0f;
        EXPECT_EQ(canvas.PanLayer(index, gCRPoint(), gCRPoint(10, 10)), 0) << index;
        EXPECT_EQ(ui.CountOf(msgLayerLocked), 1) << index;
        EXPECT_EQ(lit.m_rDynOffsetX, 0.0f) << index;
        layer->SetPreservePosition(0);
    }
}

TEST_F(CCanvasToolLoopsTest, AFailedLiveTransformEndsTheLoopAndClosesTheView)
{
    loose.m_nTileResult = 10;
    CFakeTool move = Tool(4910);
    Script({100, 50}, {{120, 50}, {140, 50}});
    EXPECT_EQ(loose.DragCanvas(&move), 10);
    EXPECT_EQ(loose.m_nTileCalls, 1);
    EXPECT_EQ(loose.m_fViewDragging, 0);
    const auto changes = backbone.RequestsOf(msgViewChange);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].m_nValue, 1);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    app.m_aPointerScript.clear();
}

TEST_F(CCanvasToolLoopsTest, TheMoveToolOnThePaintingsLayerCollectsItsTilesAndClosesTheView)
{
    PaintingInWindow();
    CFakeTool move = Tool(4910);
    Script({100, 100}, {{120, 100}, {140, 100}});
    EXPECT_EQ(canvas.DragCanvas(&move), 0);
    EXPECT_EQ(canvas.m_fViewDragging, 0);
    const auto changes = backbone.RequestsOf(msgViewChange);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].m_nValue, 1);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    app.m_aPointerScript.clear();
}

TEST_F(CCanvasToolLoopsTest, TheMoveToolOnTheViewReleasedAtOnceOnlyBracketsTheChange)
{
    PaintingInWindow();
    CTransToolBaseFace::m_nAppliesTo = CTransToolBaseFace::kAppliesToView;
    const gCRect view = canvas.m_rcView;
    CFakeTool move = Tool(4910);
    Script({100, 100}, {});
    app.m_fLButtonDown = 0;
    app.m_aPointerScript.clear();
    EXPECT_EQ(canvas.DragCanvas(&move), 0);
    EXPECT_EQ(canvas.m_rcView, view);
    std::vector<int64_t> values;
    for (const auto& r : backbone.RequestsOf(msgViewChange))
        values.push_back(r.m_nValue);
    EXPECT_EQ(values, (std::vector<int64_t>{0, 1}));

    // Dragged, the view follows the pointer.
    backbone.m_aRequests.clear();
    Script({100, 100}, {{130, 90}});
    EXPECT_EQ(canvas.DragCanvas(&move), 0);
    EXPECT_EQ(canvas.m_rcView.left, view.left + 30);
    EXPECT_EQ(canvas.m_rcView.top, view.top - 10);
}

// The painting lies at (100, 50) in the canvas widget, so the widget point
// (125, 75) is the painting's (25, 25).
TEST_F(CCanvasToolLoopsTest, TheMoveToolsPressOffersItsPointToTheLayersTransformHandles)
{
    PaintingInWindow();
    CLayerManager& layers = canvas.m_LayerManager;
    ASSERT_EQ(layers.AddNewLayer(1, 0, CLayerBase::kLayerPaint, 1, 0), 0);
    ASSERT_EQ(layers.m_nActiveLayer, 1);
    PaintOnly(layers.Layer(0), gCRect(20, 20, 30, 30));
    CFakeTool move = Tool(4910);
    move.m_aProperties[3000000102u] = 1.0f; // a press picks the layer under it
    Choose(move);
    CFakeXFormOverlayManager& overlay = backbone.m_XFormOverlay;

    // On the lower layer's paint: that layer is picked and the overlay
    // attached to it.
    EXPECT_EQ(Press({125, 75}, {}), 0);
    EXPECT_EQ(overlay.AttachedObject(), layers.Layer(0));
    EXPECT_EQ(backbone.CountOf(msgSetActiveLayer), 1);

    // Where no layer holds paint nothing is hit and the press drags on.
    overlay.DetachFrom(layers.Layer(0), 0);
    lit.ResetDynamicRenderer();
    backbone.m_aRequests.clear();
    EXPECT_EQ(Press({250, 130}, {}), 0);
    EXPECT_EQ(overlay.AttachedObject(), nullptr);
    EXPECT_EQ(backbone.CountOf(msgSetActiveLayer), 0);
    EXPECT_EQ(backbone.CountOf(msgViewChange), 2) << "the drag ran";
}

TEST_F(CCanvasToolLoopsTest, ALayerMovedWithTheMoveToolHasItsCellsMovedOnceAnotherToolIsChosen)
{
    PaintingInWindow();
    CLayerBase* layer = canvas.m_LayerManager.Layer(0);
    ASSERT_NE(layer, nullptr);
    CFakeTool move = Tool(4910), rotate = Tool(4911), oil = Tool(4900);
    struct SCase
    {
        const char* what;
        CFakeTool* next;
        bool fromOverlay;
        bool applied;
    } cases[] = {{"a painting tool", &oil, false, true},
                 {"another transform tool", &rotate, false, false},
                 {"a change the overlay asks for", &oil, true, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        PaintOnly(layer, gCRect(20, 20, 30, 30));
        lit.ResetDynamicRenderer();
        Choose(move);
        // Dragged 20 right and 10 down from the paint.
        ASSERT_EQ(Press({125, 75}, {{135, 80}, {145, 85}}), 0);
        ASSERT_EQ(lit.m_nDynLayer, 0);
        EXPECT_EQ(lit.m_rDynOffsetX, 20.0f);
        EXPECT_EQ(lit.m_rDynOffsetY, 10.0f);
        // Shown moved; the cells are where they were.
        EXPECT_TRUE(Painted(layer, 25, 25));
        EXPECT_FALSE(Painted(layer, 45, 35));

        Choose(*c.next, c.fromOverlay ? static_cast<const void*>(backbone.m_pXFormOverlay) : nullptr);
        EXPECT_EQ(Painted(layer, 45, 35), c.applied);
        EXPECT_EQ(Painted(layer, 49, 39), c.applied);
        EXPECT_EQ(Painted(layer, 25, 25), !c.applied);
        EXPECT_EQ(lit.m_nDynLayer, c.applied ? -2 : 0) << "applied, the transform is live no more";
    }
    // The last case leaves the transform live: let go of it while the tool
    // the canvas would render with still lives.
    backbone.m_XFormOverlay.DetachFrom(backbone.m_XFormOverlay.AttachedObject(), 0);
}
} // namespace
