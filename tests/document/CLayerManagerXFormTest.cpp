/*
 * Tests how the layer manager transforms layers: attaching the transform overlay, picking a layer
 * under a point, deciding when text has to be rasterised, and fixing a pending transform into the
 * cells. The fixture connects the manager to a fake canvas and a fake backbone that carries the
 * renderer, the undo recorder and the overlay, so a test sets transform values on the fakes and
 * reads the outcome from them and from the recorded requests. Build() makes the stack from a
 * string, and later indexes refer to places in that string. An index of -1 stands for the whole
 * document.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CDynamicTransformInfo.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CFakeSelectionUtils.h"
#include "CFakeStickerLayer.h"
#include "CFakeTextLayer.h"
#include "CFakeXFormOverlayManager.h"
#include "CLayer.h"
#include "CLayerFactory.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CUndoRecorderStub.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagerxformtest
{
CPaintCell Opaque()
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(0xFF336699u);
    return cell;
}

// Takes the base type that the stack hands out; a layer without cells fails the ASSERT. That
// leaves only this helper, and the calling test goes on.
void Paint(CLayerBase* layer, int32_t x, int32_t y)
{
    auto* paint = dynamic_cast<CLayer*>(layer);
    ASSERT_NE(paint, nullptr);
    const CPaintCell cell = Opaque();
    CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
    nav.SetRandomCell(x, y, &cell);
}

// The caller has to pass a layer with cells. Where none is stored a default cell comes back, which
// the tests examine with IsEmpty().
CPaintCell CellAt(CLayerBase* layer, int32_t x, int32_t y)
{
    auto* paint = dynamic_cast<CLayer*>(layer);
    CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    return cell ? *cell : CPaintCell();
}

// A 64 × 64 document. The stack is built bottom first from letters: P a
// paint layer, T a text layer, G a group header, M a group's end marker.
class LayerManagerXFormTest : public ::testing::Test
{
protected:
    LayerManagerXFormTest()
    {
        m_Canvas.m_nWidth = 64;
        m_Canvas.m_nHeight = 64;
        // Canvas and manager point at each other. A test that uses a manager of its own has to set
        // both links, and give the canvas back m_Manager before it ends.
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Manager.m_pCanvas = &m_Canvas;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pUndo = &m_Undo;
    }

    void Build(const std::string& kinds)
    {
        for (char kind : kinds)
        {
            CLayerBase* layer = nullptr;
            switch (kind)
            {
            case 'T':
                layer = CFakeTextLayer::Make();
                break;
            case 'G':
                layer = CLayerFactory::MakeLayer(CLayerBase::kLayerGroupOpen);
                layer->SetLayerBlendMode(CLayerBase::kBlendPassThrough);
                break;
            case 'M':
                layer = CLayerFactory::MakeLayer(CLayerBase::kLayerGroupEnd);
                break;
            default:
                layer = CLayerFactory::MakeLayer(CLayerBase::kLayerPaint);
                break;
            }
            ASSERT_NE(layer, nullptr);
            if (kind == 'G' || kind == 'M')
                layer->SetLayerType(kind == 'G' ? CLayerBase::kLayerGroupOpen : CLayerBase::kLayerGroupEnd);
            ASSERT_EQ(layer->SetSize(64, 64), 0);
            ASSERT_EQ(m_Manager.m_aLayers.Add(layer), 0);
        }
        // Which group a layer belongs to follows from where the markers and headers stand, so this
        // runs once the whole stack is in place.
        m_Manager.RebuildLayerGroupInfo();
    }
    CLayerBase* At(long i) { return m_Manager.m_aLayers[i]; }
    const void* Attached() const { return m_Backbone.m_XFormOverlay.m_pAttached; }

    CLayerManager m_Manager;
    CFakeCanvas m_Canvas;
    CFakeRenderer m_Renderer;
    CUndoRecorderStub m_Undo;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
};

TEST_F(LayerManagerXFormTest, AGroupAttachesOverItsMembersPaintedBounds)
{
    Build("PMPPG");
    Paint(At(2), 10, 12);
    Paint(At(3), 30, 5);
    Paint(At(0), 60, 60); // outside the group
    ASSERT_EQ(m_Manager.SetXFormOverlay(4), 0);
    ASSERT_EQ(Attached(), &m_Manager);
    // The right and bottom edges lie one past the last cell: cells 10, 12 and 30, 5 give left 10,
    // top 5, right 31 and bottom 13. The cell at 60, 60 belongs to the layer below the marker and
    // must not widen the box.
    EXPECT_EQ(m_Backbone.m_XFormOverlay.m_Params.m_rcBounds, gCRRect(10.0f, 5.0f, 31.0f, 13.0f));
    EXPECT_EQ(m_Backbone.m_XFormOverlay.m_Params.m_nFlags, 0x2Fu);
    EXPECT_EQ(m_Backbone.m_XFormOverlay.m_nIndex, 4);

    // The whole document takes every layer.
    m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
    ASSERT_EQ(m_Manager.SetXFormOverlay(-1), 0);
    // Now the cell at 60, 60 counts and moves the right and bottom edges to 61. The flags differ
    // from the group's 0x2F in the bit 0x80 alone.
    EXPECT_EQ(m_Backbone.m_XFormOverlay.m_Params.m_rcBounds, gCRRect(10.0f, 5.0f, 61.0f, 61.0f));
    EXPECT_EQ(m_Backbone.m_XFormOverlay.m_Params.m_nFlags, 0xAFu);
}

TEST_F(LayerManagerXFormTest, AGroupWithNothingToMoveAttachesNothing)
{
    struct CCase
    {
        const char* name;
        // Selects the one obstacle set up below; 1 is the case in which nothing is painted.
        int kind;
    };
    const std::vector<CCase> cases = {
        {"members locked", 0},
        {"members empty", 1},
        {"members keep their pixels", 2},
        {"painted outside the selection", 3},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        m_Canvas.m_pLayerManager = &manager;
        manager.m_pCanvas = &m_Canvas;
        for (long type : {CLayerBase::kLayerGroupEnd, CLayerBase::kLayerPaint, CLayerBase::kLayerGroupOpen})
        {
            CLayerBase* layer = CLayerFactory::MakeLayer(type);
            layer->SetLayerType(type);
            ASSERT_EQ(layer->SetSize(64, 64), 0);
            ASSERT_EQ(manager.m_aLayers.Add(layer), 0);
        }
        manager.RebuildLayerGroupInfo();
        CFakeSelectionUtils selection;
        if (c.kind != 1)
            Paint(manager.m_aLayers[1], 10, 10);
        if (c.kind == 0)
            manager.m_aLayers[1]->SetLayerLockAll(1);
        if (c.kind == 2)
            manager.m_aLayers[1]->SetPreservePixels(1);
        if (c.kind == 3)
        {
            m_Canvas.m_fHasSelectionMask = 1;
            // The painted cell at 10, 10 lies outside this box, so the selection leaves nothing to
            // move.
            selection.m_rcExtents = gCRect(30, 30, 50, 50);
        }
        // A fresh overlay for each case, so an attachment left by an earlier one cannot affect the
        // check.
        m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
        // Nothing to move is not an error: the answer is 0, and only the missing attachment shows
        // it.
        EXPECT_EQ(manager.SetXFormOverlay(2), 0);
        EXPECT_EQ(m_Backbone.m_XFormOverlay.m_pAttached, nullptr);
        m_Canvas.m_fHasSelectionMask = 0;
    }
    // The managers made in the loop are gone, so the canvas must stop pointing at the last of
    // them.
    m_Canvas.m_pLayerManager = &m_Manager;
}

TEST_F(LayerManagerXFormTest, OnlyUnequalScalesWithTextInTheGroupAsk)
{
    // Marker, paint, text, header, then a text layer above the group.
    Build("MPTGT");
    Paint(At(1), 10, 10);
    struct CCase
    {
        const char* name;
        float sx, sy;
        long lockText;
        long asks;
    };
    const std::vector<CCase> cases = {
        {"2 x 2", 2.0f, 2.0f, 0, 0},
        {"2 x 1", 2.0f, 1.0f, 0, 1},
        {"2 x 1, the text locked", 2.0f, 1.0f, 1, 0},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Text that keeps its position takes no part in the transform, so it needs no question.
        // The text at index 4 is never locked, yet the third case asks nothing, which shows that
        // text above the group does not count.
        At(2)->SetPreservePosition(c.lockText);
        m_UI.m_aRequests.clear();
        m_Backbone.m_aRequests.clear();
        m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
        // Attached before the scales are set, because SetXFormOverlay fills in the overlay's
        // parameters.
        ASSERT_EQ(m_Manager.SetXFormOverlay(3), 0);
        CFakeXFormOverlayManager& overlay = m_Backbone.m_XFormOverlay;
        overlay.m_Params.m_rScaleX = c.sx;
        overlay.m_Params.m_rScaleY = c.sy;
        EXPECT_EQ(overlay.Play(11), 0);
        overlay.DetachFrom(&m_Manager, 0);
        EXPECT_EQ(m_UI.CountOf(msgAskRasterise), c.asks);
        // The question and the end of the live transform exclude each other: 2 x 2 ends it at
        // once, while 2 x 1 with movable text asks and leaves it open.
        EXPECT_EQ(m_Backbone.CountOf(msgEndLiveTransform), 1 - c.asks);
    }
    At(2)->SetPreservePosition(0);
}

TEST_F(LayerManagerXFormTest, TextAboveTheGroupIsNeitherAskedForNorRasterised)
{
    Build("MPGT");
    // Setting X alone makes the two scales unequal, which is what calls for rasterising text.
    m_Renderer.m_Dynamic.m_rScaleX = 2.0f;
    EXPECT_EQ(m_Manager.TestForRequiresRasterization(2), 0);
    EXPECT_EQ(m_Manager.TestForRequiresRasterization(-1), 1);
    ASSERT_EQ(m_Manager.RasterizeLayers(2), 0);
    EXPECT_EQ(At(3)->LayerType(), CLayerBase::kLayerText);
    ASSERT_EQ(m_Manager.RasterizeLayers(-1), 0);
    EXPECT_EQ(At(3)->LayerType(), CLayerBase::kLayerPaint);
    // One notice for each call, including the first, which found no text in its range.
    EXPECT_EQ(m_UI.CountOf(msgLayersRasterised), 2);
}

TEST_F(LayerManagerXFormTest, ALayerTransformedAloneIsTheOnlyOneRasterised)
{
    Build("TPT");
    // Index 2 is a text layer and not a group header, so the range is that one layer.
    ASSERT_EQ(m_Manager.RasterizeLayers(2), 0);
    EXPECT_EQ(At(2)->LayerType(), CLayerBase::kLayerPaint);
    EXPECT_EQ(At(0)->LayerType(), CLayerBase::kLayerText) << "its undo record could not bring it back";
}

TEST_F(LayerManagerXFormTest, PickingTakesTheTopmostShownMovableLayerPaintedThere)
{
    struct CCase
    {
        const char* name;
        int hide; // 0 none, 1 the top layer hidden, 2 its group hidden, 3 the top keeps its position
        long result;
        long attached; // index of the layer the overlay holds, -1 none
    };
    const std::vector<CCase> cases = {
        {"top painted", 0, 0, 3},
        {"top hidden", 1, 0, 1},
        {"top in a hidden group", 2, 0, 1},
        {"top keeps its position", 3, 0, 1},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        m_Canvas.m_pLayerManager = &manager;
        manager.m_pCanvas = &m_Canvas;
        for (int i = 0; i < 4; ++i)
        {
            CLayerBase* layer = CLayerFactory::MakeLayer(CLayerBase::kLayerPaint);
            ASSERT_EQ(layer->SetSize(64, 64), 0);
            ASSERT_EQ(manager.m_aLayers.Add(layer), 0);
        }
        Paint(manager.m_aLayers[1], 20, 20);
        // Just layers 1 and 3 are painted at 20, 20. When the top one is ruled out, the search has
        // to go on past the empty layer 2 and reach 1.
        Paint(manager.m_aLayers[3], 20, 20);
        if (c.hide == 1)
        {
            ASSERT_EQ(manager.m_aLayers[3]->SetLayerVisible(0), 0);
        }
        // Set directly, as this stack has no group; rebuilding the group info afterwards could
        // overwrite it.
        if (c.hide == 2)
            manager.m_aLayers[3]->m_fGroupVisible = 0;
        if (c.hide == 3)
            manager.m_aLayers[3]->SetPreservePosition(1);
        // Layer 0 has no paint at the point, so a hit cannot come from the active layer by chance.
        manager.SetActiveLayer(0);
        m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
        EXPECT_EQ(manager.HitTransformObject(gCRPoint(20.0f, 20.0f), 1), c.result);
        EXPECT_EQ(m_Backbone.m_XFormOverlay.m_pAttached, manager.m_aLayers[c.attached]);

        // Over transparent cells of every layer nothing is hit and the
        // active layer stays.
        m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
        // A miss is answered with 2, a hit with 0.
        EXPECT_EQ(manager.HitTransformObject(gCRPoint(40.0f, 40.0f), 1), 2);
        EXPECT_EQ(m_Backbone.m_XFormOverlay.m_pAttached, nullptr);
        // Still the 0 set before the first call, so neither the hit nor the miss has moved the
        // active index.
        EXPECT_EQ(manager.m_nActiveLayer, 0);
    }
    m_Canvas.m_pLayerManager = &m_Manager;
}

TEST_F(LayerManagerXFormTest, AMissOnAStickerLayerOfOneStickerTakesThatSticker)
{
    struct CCase
    {
        long stickers;
        long instanceTaken; // -1 none
        bool layerTaken;
    };
    // A single sticker is taken by its instance index, 0, and the layer itself is not attached.
    // With two the choice would be open and with none there is nothing to choose, so the whole
    // layer is attached.
    for (const CCase& c : {CCase{1, 0, false}, CCase{2, -1, true}, CCase{0, -1, true}})
    {
        SCOPED_TRACE(c.stickers);
        CLayerManager manager;
        m_Canvas.m_pLayerManager = &manager;
        manager.m_pCanvas = &m_Canvas;
        auto* layer = new CFakeStickerLayer();
        ASSERT_EQ(layer->SetSize(64, 64), 0);
        ASSERT_EQ(manager.m_aLayers.Add(layer), 0);
        layer->m_aInstances.resize(size_t(c.stickers));
        Paint(layer, 20, 20);
        manager.SetActiveLayer(0);
        m_Backbone.m_XFormOverlay = CFakeXFormOverlayManager();
        // The press misses the painted cells of the active layer.
        EXPECT_EQ(manager.HitTransformObject(gCRPoint(40.0f, 40.0f), 0), 0);
        EXPECT_EQ(layer->m_nOverlayIndex, c.instanceTaken);
        EXPECT_EQ(Attached(), c.layerTaken ? layer : nullptr);
    }
    m_Canvas.m_pLayerManager = &m_Manager;
}

TEST_F(LayerManagerXFormTest, FixingTheDocumentLeavesLockedLayers)
{
    Build("PP");
    Paint(At(0), 5, 5);
    Paint(At(1), 5, 5);
    At(1)->SetLayerLockAll(1);
    m_Renderer.m_nDynamicLayer = -1;
    m_Renderer.m_Dynamic.m_rOffsetX = 10.0f;
    // The locked layer is passed over without an error, so the answer is 0 and the other layer
    // still moves: its cell goes from 5, 5 to 15, 5.
    ASSERT_EQ(m_Manager.FixTransformedLayers(), 0);
    EXPECT_FALSE(CellAt(At(0), 15, 5).IsEmpty());
    EXPECT_TRUE(CellAt(At(0), 5, 5).IsEmpty());
    EXPECT_FALSE(CellAt(At(1), 5, 5).IsEmpty());
    EXPECT_EQ(m_Renderer.m_nDynamicLayer, -2);
    EXPECT_EQ(m_Backbone.CountOf(msgDocumentModified), 1);
    EXPECT_EQ(m_Backbone.CountOf(msgCanvasRefresh), 1);
}

TEST_F(LayerManagerXFormTest, FixingAGroupStopsAtTheFirstRefusalAndAnnouncesNothing)
{
    Build("MPPG");
    Paint(At(1), 5, 5);
    Paint(At(2), 5, 5);
    At(2)->SetPreservePosition(1);
    // An answer that can only come from the interface, so getting 77 back shows that the refusal
    // was passed on and ended the walk. Fixing a group thus differs from fixing the whole
    // document, which skips a locked layer.
    m_UI.m_aAnswers[msgLayerLocked] = 77;
    m_Renderer.m_nDynamicLayer = 3;
    m_Renderer.m_Dynamic.m_rOffsetX = 10.0f;
    EXPECT_EQ(m_Manager.FixTransformedLayers(), 77);
    // The walk runs from the header down: the refusing layer comes first.
    EXPECT_FALSE(CellAt(At(1), 5, 5).IsEmpty());
    EXPECT_EQ(m_Backbone.CountOf(msgDocumentModified), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgCanvasRefresh), 0);
}

TEST_F(LayerManagerXFormTest, RasterisingAnswers)
{
    struct CCase
    {
        long answer;
        long rasterise;
        long applies;
        long discards;
    };
    // Answer 1 rasterises and applies, 2 applies without rasterising, 0 discards, and a value
    // outside these, such as 5, sends nothing.
    const std::vector<CCase> cases = {{1, 1, 1, 0}, {2, 0, 1, 0}, {0, 0, 0, 1}, {5, 0, 0, 0}};
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.answer);
        m_Backbone.m_aRequests.clear();
        // Reset for each case, because answer 1 leaves m_fRasterise set and the next case expects
        // 0.
        m_Renderer.m_Dynamic = CDynamicTransformInfo();
        EXPECT_EQ(m_Manager.DoRasterization(c.answer), 0);
        EXPECT_EQ(m_Renderer.m_Dynamic.m_fRasterise, c.rasterise);
        long applies = 0, discards = 0;
        for (const auto& r : m_Backbone.RequestsOf(msgEndLiveTransform))
        {
            // The request carries the decision in its value: non-zero applies the transform, 0
            // discards it.
            if (r.m_nValue)
                ++applies;
            else
                ++discards;
        }
        EXPECT_EQ(applies, c.applies);
        EXPECT_EQ(discards, c.discards);
        // The total equals the counted requests, so no other message went to the backbone.
        EXPECT_EQ(long(m_Backbone.m_aRequests.size()), c.applies + c.discards);
    }
}
} // namespace layermanagerxformtest
