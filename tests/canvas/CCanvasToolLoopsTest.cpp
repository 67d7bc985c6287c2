#include <cmath>

#include "CFakeTool.h"
#include "CQK3Renderer.h"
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
} // namespace
