/*
 * Checks how a layer attaches itself to the on-screen transform overlay, and how the overlay's
 * events become a live preview, a final apply or discard, or a resampling of cells. A test paints
 * a few cells, attaches the layer through SetXFormOverlay or HitTransformObject, edits the fake
 * overlay's m_Params and calls Play with an event code. The outcome is read from what the fakes
 * recorded: live transform, draw calls, invalidated areas, requests and messages. The fakes live
 * for a whole test, so loops over cases reset the parts whose leftovers would mix with the next
 * case.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CDynamicTransformInfo.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CFakeXFormOverlayManager.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layertransformtest
{
using CParams = CXFormOverlayManagerFace::CXFormParams;

// A zero colour with a non-zero height gives a cell that has relief but no alpha, which the hit
// test has to tell apart from an empty cell.
CPaintCell Cell(uint32_t colour, uint16_t height = 0)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    cell.m_nHeight = height;
    return cell;
}

void Paint(CLayer& layer, int32_t x, int32_t y, const CPaintCell& cell)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    nav.SetRandomCell(x, y, &cell);
}

// A null answer from the navigator is turned into a default cell, so callers can compare or call
// IsEmpty without a null check. The result is a copy and stays valid when the layer is transformed
// afterwards.
CPaintCell CellAt(CLayer& layer, int32_t x, int32_t y)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    return cell ? *cell : CPaintCell();
}

// A 200 × 100 document whose stack holds one paint layer (index 0) of the
// given size, with the canvas, renderer and overlay of the fakes.
class LayerTransformTest : public ::testing::Test
{
protected:
    LayerTransformTest()
    {
        // The same 200 × 100 is AddLayer's default size and the size passed to Transform, so layer
        // and document coordinates coincide unless a test asks for another layer size.
        m_Canvas.m_nWidth = 200;
        m_Canvas.m_nHeight = 100;
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.StoreSetting<int32_t>(msgMoveToolMode, 0);
        // The screen tiles of the layer: its painted box moved by the live
        // offset.
        m_Canvas.m_DynamicTiles = [](long, const CDynamicTransformInfo& live)
        {
            // Only the offset counts here, truncated to whole pixels; scale and rotation leave the
            // box alone. An offset of 100 turns (20, 10, 60, 50) into (120, 10, 160, 50).
            const int32_t dx = int32_t(live.m_rOffsetX), dy = int32_t(live.m_rOffsetY);
            return gCRect(20 + dx, 10 + dy, 60 + dx, 50 + dy);
        };
    }

    // Uses EXPECT because the ASSERT macros need a function returning void. The layer is given to
    // the manager's list and is not deleted here. Further calls in one test add to the same stack,
    // so a later layer gets a higher index.
    CLayer& AddLayer(int32_t width = 200, int32_t height = 100)
    {
        auto* layer = new CLayer();
        EXPECT_EQ(layer->SetSize(width, height), 0);
        EXPECT_EQ(m_Manager.m_aLayers.Add(layer), 0);
        return *layer;
    }

    // Counts the requests with this id and this value, so that applying (value 1) and discarding
    // (value 0) can be told apart although both use msgEndLiveTransform.
    long Sent(uint32_t id, int64_t value) const
    {
        long n = 0;
        for (const auto& r : m_Backbone.RequestsOf(id))
            n += r.m_nValue == value;
        return n;
    }

    CLayerManager m_Manager;
    CFakeCanvas m_Canvas;
    CFakeRenderer m_Renderer;
    CFakeBackbone m_Backbone;
    // Has to stay below m_Backbone, as m_UIScope has to stay below m_UI: members are destroyed in
    // reverse order, so each scope ends while the fake it points to still exists.
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
};

// A hit answers 0 and attaches the layer; a miss answers 2 and attaches nothing. The two painted
// cells share the first tile, so (30, 30) tests an empty cell in an existing tile and (180, 90) a
// place without a tile. The point is rounded to a cell: (21.2, 11.4) finds cell (21, 11), while
// 199.7 becomes 200, one past the last column.
TEST_F(LayerTransformTest, HitTestingAttachesOnlyOverPaintedCells)
{
    struct CCase
    {
        const char* name;
        gCRPoint point;
        long result;
        bool attached;
    };
    const std::vector<CCase> cases = {
        {"transparent cell in a painted tile", {30.0f, 30.0f}, 2, false},
        {"cell with relief but no alpha", {21.2f, 11.4f}, 0, true},
        {"coloured cell", {40.0f, 20.0f}, 0, true},
        {"left of the layer", {-0.5f, 20.0f}, 2, false},
        {"rounds past the right edge", {199.7f, 20.0f}, 2, false},
        {"below the layer", {40.0f, 100.0f}, 2, false},
        {"where no tile is", {180.0f, 90.0f}, 2, false},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        m_Canvas.m_pLayerManager = &manager;
        m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
        auto* layer = new CLayer();
        ASSERT_EQ(layer->SetSize(200, 100), 0);
        ASSERT_EQ(manager.m_aLayers.Add(layer), 0);
        Paint(*layer, 21, 11, Cell(0x00000000u, 300));
        Paint(*layer, 40, 20, Cell(0xFF336699u));
        EXPECT_EQ(layer->HitTransformObject(c.point), c.result);
        EXPECT_EQ(m_Backbone.m_XFormOverlay.m_pAttached, c.attached ? layer : nullptr);
        // The overlay and the canvas still point to this case's layer and manager. Both are set
        // back before the local manager goes out of scope at the end of the pass.
        m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
        m_Canvas.m_pLayerManager = &m_Manager;
    }
}

TEST_F(LayerTransformTest, TheOverlayRectangleIsCutToTheCanvasAndCentredOnThePaint)
{
    // A layer wider than the document, painted over 280 of its 300 columns.
    CLayer& layer = AddLayer(300, 100);
    // These two cells span columns 10 to 289 and rows 20 to 40. Cutting 40 columns from each side
    // leaves 50 to 250, and the move by -50 gives 0 to 200. The heights are equal, so the rows
    // stay at 20 to 41, the end being exclusive.
    Paint(layer, 10, 20, Cell(0xFF000000u));
    Paint(layer, 289, 40, Cell(0xFF000000u));
    for (int32_t mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        m_Backbone.StoreSetting<int32_t>(msgMoveToolMode, mode);
        m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
        ASSERT_EQ(layer.SetXFormOverlay(), 0);
        ASSERT_EQ(m_Backbone.m_XFormOverlay.m_pAttached, &layer);
        const CParams& params = m_Backbone.m_XFormOverlay.m_Params;
        // 280 cut by 40 on each side, then moved by (200 - 300) / 2.
        EXPECT_EQ(params.m_rcBounds, gCRRect(0.0f, 20.0f, 200.0f, 41.0f));
        // The modes differ in two bits: 0x2F ^ 0x67 is 0x48, so mode 1 drops 0x08 and adds 0x40
        // while the other flags stay.
        EXPECT_EQ(params.m_nFlags, mode ? 0x67u : 0x2Fu);
        EXPECT_EQ(params.m_rScaleX, 1.0f);
        EXPECT_EQ(params.m_rRotation, 0.0f);
        EXPECT_EQ(m_Backbone.m_XFormOverlay.m_nIndex, 0);
    }
    // The stencil manager is asked to finish before the overlay shows.
    EXPECT_EQ(m_UI.CountOf(msgEndPendingEdits), 2);
}

TEST_F(LayerTransformTest, ASelectionLimitsTheOverlayExceptWhileANewLayerIsPlaced)
{
    // Paint from (10, 20) to (59, 39); the selection holds only its left
    // half (columns below 35).
    CLayer& layer = AddLayer();
    for (int32_t y = 20; y < 40; ++y)
        for (int32_t x = 10; x < 60; ++x)
            Paint(layer, x, y, Cell(0xFF000000u));
    CImage16 mask(200, 100);
    {
        void* pixels = nullptr;
        ASSERT_EQ(mask.Lock(pixels), 0);
        // In this mask 0 means selected and 0xFFFF means not selected. The row step is in bytes,
        // so the pointer is advanced as uint8_t before it is read as 16-bit samples.
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x)
                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pixels) +
                                            int64_t(y) * mask.GetLockedRowBytes())[x] = x < 35 ? 0 : 0xFFFF;
        (void)mask.Unlock();
    }
    m_Canvas.m_pSelectionMask = &mask;
    m_Canvas.m_fHasSelectionMask = 1;
    struct Case
    {
        const char* name;
        long newLayer;
        gCRRect rect;
    };
    for (const Case& c : {Case{"a layer already there", 0, gCRRect(10.0f, 20.0f, 35.0f, 40.0f)},
                          Case{"a new layer being placed", 1, gCRRect(10.0f, 20.0f, 60.0f, 40.0f)}})
    {
        SCOPED_TRACE(c.name);
        m_Renderer.m_fDynamicNewLayer = c.newLayer;
        m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
        ASSERT_EQ(layer.SetXFormOverlay(), 0);
        ASSERT_EQ(m_Backbone.m_XFormOverlay.m_pAttached, &layer);
        EXPECT_EQ(m_Backbone.m_XFormOverlay.m_Params.m_rcBounds, c.rect);
    }
    // The mask is a local and the canvas belongs to the fixture, so the pointer is cleared before
    // the mask is destroyed.
    m_Canvas.m_fHasSelectionMask = 0;
    m_Canvas.m_pSelectionMask = nullptr;
}

// An answer of 0 does not prove that anything was attached, which is why the other tests check
// m_pAttached as well.
TEST_F(LayerTransformTest, AnEmptyLayerAttachesNothing)
{
    CLayer& layer = AddLayer();
    EXPECT_EQ(layer.SetXFormOverlay(), 0);
    EXPECT_EQ(m_Backbone.m_XFormOverlay.m_pAttached, nullptr);
}

// The notice is given the unusual answer 77, so seeing 77 come back shows that each of the three
// calls returns the notice's own answer. Each call also sends one notice, hence before + 3; the
// starting count is needed because the recorder keeps counting over both locks.
TEST_F(LayerTransformTest, LockedPositionRefusesAttachingAndTransformingWithTheNotice)
{
    m_UI.m_aAnswers[msgLayerLocked] = 77;
    for (int lock : {0, 1})
    {
        SCOPED_TRACE(lock ? "lock all" : "preserve position");
        CLayer& layer = AddLayer();
        Paint(layer, 40, 20, Cell(0xFF336699u));
        if (lock)
            layer.SetLayerLockAll(1);
        else
            layer.SetPreservePosition(1);
        const long before = m_UI.CountOf(msgLayerLocked);
        EXPECT_EQ(layer.SetXFormOverlay(), 77);
        EXPECT_EQ(layer.HitTransformObject(gCRPoint(40.0f, 20.0f)), 77);
        CDynamicTransformInfo move;
        move.m_rOffsetX = 5.0f;
        EXPECT_EQ(layer.Transform(move, gCPoint(200, 100), 1), 77);
        EXPECT_EQ(m_UI.CountOf(msgLayerLocked), before + 3);
        EXPECT_EQ(m_Backbone.m_XFormOverlay.m_pAttached, nullptr);
        EXPECT_EQ(CellAt(layer, 40, 20).m_pxColour.Value(), 0xFF336699u);
    }
}

// Value 1 applies the live transform and value 0 discards it. Every case ends with a detach, so
// {3, 11} offers two chances to apply, at Enter and at the detach, and only one may be used. After
// a cancel the detach must not apply anything, but a cancel following Enter still sends its
// discard.
TEST_F(LayerTransformTest, TheTransformIsHandedOnOncePerAttachment)
{
    struct CCase
    {
        const char* name;
        std::vector<long> codes;
        long applies;
        long discards;
    };
    const std::vector<CCase> cases = {
        {"Enter then detach", {3, 11}, 1, 0},
        {"detach alone", {3}, 1, 0},
        {"Enter twice", {11, 11}, 1, 0},
        {"cancel then detach", {3, 10}, 0, 1},
        {"cancel after Enter", {11, 10}, 1, 1},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Backbone.m_aRequests.clear();
        m_Renderer.SetDynamicTransform(CDynamicTransformInfo());
        CLayer& layer = AddLayer();
        Paint(layer, 40, 20, Cell(0xFF336699u));
        ASSERT_EQ(layer.SetXFormOverlay(), 0);
        CFakeXFormOverlayManager& overlay = m_Backbone.m_XFormOverlay;
        for (long code : c.codes)
        {
            if (code == 3)
                overlay.m_Params.m_ptOffset = gCRPoint(7.0f, 0.0f);
            // The test itself puts the offset back to the start before event 10 is played; the
            // layer then reads these parameters like those of any other event.
            if (code == 10)
                overlay.m_Params.m_ptOffset = gCRPoint(0.0f, 0.0f);
            EXPECT_EQ(overlay.Play(code), 0);
        }
        overlay.DetachFrom(&layer, 0);
        EXPECT_EQ(Sent(msgEndLiveTransform, 1), c.applies);
        EXPECT_EQ(Sent(msgEndLiveTransform, 0), c.discards);
        for (const auto& r : m_Backbone.RequestsOf(msgEndLiveTransform))
            EXPECT_EQ(r.m_pData, &layer);
    }
}

TEST_F(LayerTransformTest, CancelRedrawsTheStartBeforeTheTransformIsDiscarded)
{
    CLayer& layer = AddLayer();
    Paint(layer, 40, 20, Cell(0xFF336699u));
    ASSERT_EQ(layer.SetXFormOverlay(), 0);
    CFakeXFormOverlayManager& overlay = m_Backbone.m_XFormOverlay;
    overlay.m_Params.m_ptOffset = gCRPoint(7.0f, 0.0f);
    ASSERT_EQ(overlay.Play(3), 0);
    EXPECT_EQ(m_Renderer.m_Dynamic.m_rOffsetX, 7.0f);
    const size_t drawn = m_Renderer.m_aDynamicCalls.size();
    // Stays -1 if the discard is not heard, which makes the later comparison with the earlier
    // number of draws fail.
    long drawnAtDiscard = -1;
    m_Backbone.m_aAnswers.erase(msgEndLiveTransform);
    // The canvas hears of the discard through the backbone's forward.
    struct CWatch : gCCmdTarget
    {
        CFakeRenderer* renderer = nullptr;
        long* at = nullptr;
        // Notes how many draws had been made when the discard arrived. A count above the earlier
        // one shows that the start was redrawn first, and an equal final count shows that nothing
        // was drawn afterwards.
        long ProcessData(uint32_t id, const void*, int64_t value, long) override
        {
            if (id == msgEndLiveTransform && value == 0)
                *at = long(renderer->m_aDynamicCalls.size());
            return 0;
        }
    } watch;
    watch.renderer = &m_Renderer;
    watch.at = &drawnAtDiscard;
    m_Backbone.m_pForward = &watch;
    overlay.m_Params.m_ptOffset = gCRPoint(0.0f, 0.0f);
    ASSERT_EQ(overlay.Play(10), 0);
    // The watcher is a local, so the backbone must let go of it before the test returns.
    m_Backbone.m_pForward = nullptr;
    EXPECT_EQ(m_Renderer.m_Dynamic.m_rOffsetX, 0.0f);
    EXPECT_GT(drawnAtDiscard, long(drawn));
    EXPECT_EQ(long(m_Renderer.m_aDynamicCalls.size()), drawnAtDiscard);
}

// Events that leave the parameters unchanged must cost no drawing. After a move by 100 the old box
// is drawn first and the new one second. Drawing uses document coordinates, while invalidation
// uses the view scale of 2, so (120, 10, 160, 50) becomes (240, 20, 320, 100).
TEST_F(LayerTransformTest, UnchangedParametersDrawNothingAndAChangeDrawsBothPlaces)
{
    CLayer& layer = AddLayer();
    Paint(layer, 40, 20, Cell(0xFF336699u));
    m_Canvas.m_rViewScale = 2.0f;
    ASSERT_EQ(layer.SetXFormOverlay(), 0);
    CFakeXFormOverlayManager& overlay = m_Backbone.m_XFormOverlay;
    EXPECT_EQ(overlay.Play(3), 0);
    EXPECT_EQ(overlay.Play(7), 0);
    EXPECT_TRUE(m_Renderer.m_aDynamicCalls.empty());
    EXPECT_TRUE(m_Canvas.m_aInvalidatedAreas.empty());

    overlay.m_Params.m_ptOffset = gCRPoint(100.0f, 0.0f);
    EXPECT_EQ(overlay.Play(3), 0);
    // The old place and the new one, each drawn and invalidated at the zoom.
    ASSERT_EQ(m_Renderer.m_aDynamicCalls.size(), 2u);
    EXPECT_EQ(m_Renderer.m_aDynamicCalls[0].m_rcRect, gCRect(20, 10, 60, 50));
    EXPECT_EQ(m_Renderer.m_aDynamicCalls[1].m_rcRect, gCRect(120, 10, 160, 50));
    EXPECT_EQ(m_Renderer.m_aDynamicCalls[1].m_nLayer, 0);
    ASSERT_EQ(m_Canvas.m_aInvalidatedAreas.size(), 2u);
    EXPECT_EQ(m_Canvas.m_aInvalidatedAreas[1], gCRect(240, 20, 320, 100));
    // The same parameters again draw nothing more.
    EXPECT_EQ(overlay.Play(3), 0);
    EXPECT_EQ(m_Renderer.m_aDynamicCalls.size(), 2u);
}

TEST_F(LayerTransformTest, TheRendererTurnsAndScalesAboutThePaintedCentre)
{
    CLayer& layer = AddLayer();
    // Painted box (20, 10) - (60, 50): centre (40, 30) in a 200 × 100 document.
    Paint(layer, 20, 10, Cell(0xFF000000u));
    Paint(layer, 59, 49, Cell(0xFF000000u));
    struct CCase
    {
        const char* name;
        float rotation, scale;
        int32_t flipH;
        gCRPoint offset;
        gCRPoint expected;
    };
    // The expected offsets fit a renderer that turns and scales about the document's centre (100,
    // 50), with the offset making up for the painted centre lying (-60, -20) away. Half scale
    // gives (-60, -20) · (1 - 0.5) + (5, 0) = (-25, -10). A half turn gives (-60, -20) · 2 + (0,
    // 3) = (-120, -37). Mirroring changes x alone, giving -120.
    const std::vector<CCase> cases = {
        {"half scale", 0.0f, 0.5f, 0, {5.0f, 0.0f}, {-25.0f, -10.0f}},
        {"half turn", 0.5f, 1.0f, 0, {0.0f, 3.0f}, {-120.0f, -37.0f}},
        {"mirrored", 0.0f, 1.0f, 1, {0.0f, 0.0f}, {-120.0f, 0.0f}},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
        m_Renderer.SetDynamicTransform(CDynamicTransformInfo());
        ASSERT_EQ(layer.SetXFormOverlay(), 0);
        CFakeXFormOverlayManager& overlay = m_Backbone.m_XFormOverlay;
        overlay.m_Params.m_rRotation = c.rotation;
        overlay.m_Params.m_rScaleX = overlay.m_Params.m_rScaleY = c.scale;
        overlay.m_Params.m_fFlipH = c.flipH;
        overlay.m_Params.m_ptOffset = c.offset;
        ASSERT_EQ(overlay.Play(3), 0);
        const CDynamicTransformInfo& live = m_Renderer.m_Dynamic;
        EXPECT_NEAR(live.m_rOffsetX, c.expected.x, 1e-3);
        EXPECT_NEAR(live.m_rOffsetY, c.expected.y, 1e-3);
        // Rotation is counted in whole turns, and the renderer takes the opposite sign to the
        // overlay.
        EXPECT_EQ(live.m_rRotation, -c.rotation);
        EXPECT_EQ(live.m_rScaleX, c.scale);
        EXPECT_EQ(live.m_fMirrorH, c.flipH);
        EXPECT_EQ(live.m_rcSource, gCRRect(20.0f, 10.0f, 60.0f, 50.0f));
    }
}

TEST_F(LayerTransformTest, EnterInCornerModeOnATextLayerAsksInsteadOfApplying)
{
    m_Backbone.StoreSetting<int32_t>(msgMoveToolMode, 1);
    CLayer& layer = AddLayer();
    Paint(layer, 40, 20, Cell(0xFF336699u));
    ASSERT_EQ(layer.SetXFormOverlay(), 0);
    // The type changes only after attaching, so it is Enter that meets a text layer in corner
    // mode. The question is asked once although a detach follows, no apply or discard is sent, and
    // the live transform stays in corner mode.
    layer.SetLayerType(CLayerBase::kLayerText);
    CFakeXFormOverlayManager& overlay = m_Backbone.m_XFormOverlay;
    overlay.m_Params.m_aptCorners[2] = gCRPoint(80.0f, 60.0f);
    EXPECT_EQ(overlay.Play(11), 0);
    overlay.DetachFrom(&layer, 0);
    EXPECT_EQ(m_UI.CountOf(msgAskRasterise), 1);
    EXPECT_EQ(m_Backbone.CountOf(msgEndLiveTransform), 0);
    EXPECT_EQ(m_Renderer.m_Dynamic.m_nMode, 1);
}

// The cell at (10, 10) moves by (150, 5) to (160, 15), which lies in the next tile column. Its old
// tile is left without paint and must be gone, not kept as an empty tile.
TEST_F(LayerTransformTest, TransformResamplesTheCellsAndDropsEmptyTiles)
{
    CLayer& layer = AddLayer();
    Paint(layer, 10, 10, Cell(0xFF336699u, 40));
    CDynamicTransformInfo move;
    move.m_rOffsetX = 150.0f;
    move.m_rOffsetY = 5.0f;
    ASSERT_EQ(layer.Transform(move, gCPoint(200, 100), 1), 0);
    EXPECT_EQ(CellAt(layer, 160, 15).m_pxColour.Value(), 0xFF336699u);
    EXPECT_TRUE(CellAt(layer, 10, 10).IsEmpty());
    // The first tile held only the moved cell.
    EXPECT_EQ(layer.PaintCellMap().GetTile(0, 1), nullptr);
}
} // namespace layertransformtest
