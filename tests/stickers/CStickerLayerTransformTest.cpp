/*
 * Tests how a sticker layer moves, turns, scales and mirrors its stickers through pointer drags,
 * the transform overlay, quarter turns of the document, resizes and whole-layer transforms. The
 * fixture has a 200 × 100 layer and an undo recorder whose entries are counted by name. Drags are
 * scripted first and played when the layer's Translation call reads the pointer. Results are
 * checked twice where it matters: in the stored sticker values, and in the bounds of the cells
 * that are painted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AppDouble.h"
#include "CDynamicTransformInfo.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CLayerManager.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CRecordingUndoRecorder.h"
#include "CRegion.h"
#include "CStickerLayer.h"
#include "CStickerSheet.h"
#include "CVTLBackdropFace.h"
#include "CWidget.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "StickerTestSupport.h"
#include "gCMaths.h"

using namespace stickertest;

namespace
{
// Three opaque stickers of their own colours; 12 × 8 pixels, so that a
// quarter turn shows.
std::unique_ptr<CStickerSheet> XFormSheet()
{
    auto sheet = std::make_unique<CStickerSheet>();
    std::memset(sheet->m_aID, 0x77, 16);
    // The multiples of the base colour stop at 0xC06030 for k = 2, so no channel carries into the
    // next and alpha stays 0xFF.
    for (long k = 0; k < 3; ++k)
        EXPECT_EQ(sheet->SetImage(k, 0, Colour(12, 8, 0xFF000000u | (0x402010u * uint32_t(k + 1)))), 0);
    sheet->m_nLargestWidth = 12;
    sheet->m_nLargestHeight = 8;
    // Three slots of 12 pixels side by side make the sheet 36 wide.
    sheet->m_ptSize = gCPoint(36, 8);
    sheet->m_fLoaded = 1;
    return sheet;
}

// The painted cells' bounds, within a rectangle.
gCRect PaintedBounds(CPaintCellMap& map, gCRect within = gCRect(0, 0, 100000, 100000))
{
    CPaintCellNav nav(&map, nullptr);
    gCRect out(0, 0, 0, 0);
    // Clipping to the map lets the huge default rectangle stand for the whole layer.
    within = within.Intersection(gCRect(0, 0, map.Width(), map.Height()));
    for (int32_t y = within.top; y < within.bottom; ++y)
        for (int32_t x = within.left; x < within.right; ++x)
        {
            const CPaintCell* cell = nav.GetRandomCell(x, y);
            // A missing cell and a cell with zero alpha both count as unpainted; the faintest rim
            // counts as painted.
            if (cell && (cell->m_pxColour.Value() >> 24) != 0)
                out = out.IsEmpty() ? gCRect(x, y, x + 1, y + 1) : out.Union(gCRect(x, y, x + 1, y + 1));
        }
    return out;
}

class StickerLayerTransformTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        InitSinCosLut();
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pUndo = &m_Undo;
        m_Canvas.m_pLayerManager = &m_Layers;
        m_Canvas.m_pBackdrop = &m_Backdrop;
        m_Canvas.m_pCanvasWidget = &m_Widget;
        m_Canvas.m_nWidth = 200;
        m_Canvas.m_nHeight = 100;
        m_pSheet = XFormSheet();
        m_pLayer = new CStickerLayer;
        ASSERT_EQ(m_pLayer->SetSize(200, 100), 0);
        ASSERT_EQ(m_Layers.m_aLayers.Add(m_pLayer), 0);
        m_Canvas.m_nLayerCount = m_Layers.m_aLayers.GetSize();
    }

    void Add(long sticker, float x, float y, float angle = 0.0f)
    {
        CStickerInstanceVariationParam v;
        v.m_pSheet = m_pSheet.get();
        v.m_nSticker = int32_t(sticker);
        v.m_ptOrigin = gCRPoint(x, y);
        v.m_rSize = 24.0f;
        v.m_rAngle = angle;
        // Without a shadow the painted cells are the sticker's own, which lets tests compare them
        // with its bounds.
        v.m_pxShadowColour = CPixel(0u);
        gCRect bounds;
        ASSERT_EQ(m_pLayer->AddStickerInstance(v, bounds, 0), 0);
    }
    // Refers to values inside the layer, so read it again after an edit, and copy it before
    // changing fields.
    const CStickerInstanceVariationParam& V(long i) const { return *m_pLayer->StickerVariation(i); }
    // A press at `from` dragged through the points and released.
    void Drag(gCPoint from, std::initializer_list<gCPoint> through)
    {
        // This only queues the pointer's path, so it must come before the Translation call that
        // plays it. The list of points must not be empty, since the last one is used again for the
        // release.
        m_App.m_ptCursor = from;
        m_App.m_fLButtonDown = 1;
        for (const gCPoint& p : through)
            m_App.m_aPointerScript.push_back({p, 1, 0});
        m_App.m_aPointerScript.push_back({*(through.end() - 1), 0, 0});
    }
    // Counts from the start of the test, so a later check includes the records of earlier calls.
    long Records(const char* name) const
    {
        long n = 0;
        for (const auto& r : m_Undo.m_aRecords)
            n += r.m_sName == name;
        return n;
    }

    // Each installer follows the module it installs, so it is destroyed while that module still
    // exists.
    CAppDouble m_App;
    CRecordingModule m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CFakeRenderer m_Renderer;
    CRecordingUndoRecorder m_Undo;
    CFakeCanvas m_Canvas;
    CVTLBackdropFace m_Backdrop;
    CWidget m_Widget;
    CLayerManager m_Layers;
    std::unique_ptr<CStickerSheet> m_pSheet;
    CStickerLayer* m_pLayer = nullptr;
};
} // namespace

TEST_F(StickerLayerTransformTest, AMoveDragMovesOnlyTheStickerUnderThePointerByTheDisplacement)
{
    Add(0, 40, 40);
    Add(1, 120, 60);
    // The first sticker stays left of x = 100 and the second right of it, so each half of the
    // layer can be measured by itself.
    const gCRect other = PaintedBounds(m_pLayer->PaintCellMap(), gCRect(100, 0, 200, 100));
    Drag(gCPoint(41, 39), {gCPoint(45, 43), gCPoint(60, 69), gCPoint(60, 69)});
    EXPECT_EQ(m_pLayer->Translation(4910), 2);
    // The sticker moves by the pointer's way from press to release: 60 - 41 = 19 across and 69 -
    // 39 = 30 down, to (59, 70). It does not jump to the pointer, which was pressed one pixel off
    // its origin.
    EXPECT_EQ(V(0).m_ptOrigin, gCRPoint(40.0f + 19.0f, 40.0f + 30.0f));
    EXPECT_EQ(V(1).m_ptOrigin, gCRPoint(120.0f, 60.0f));
    // The whole drag announces the layer once, however many points it passes through.
    EXPECT_EQ(m_Backbone.CountOf(msgLayerChanged), 1);
    // The cells follow: the moved sticker's cells are where it now is, the
    // other's stay.
    const gCRect moved = PaintedBounds(m_pLayer->PaintCellMap(), gCRect(0, 0, 100, 100));
    const gCRect bounds = m_pLayer->Instance(0)->m_rcBounds;
    EXPECT_EQ(moved.left, bounds.left);
    EXPECT_EQ(moved.top, bounds.top);
    // The bounds may reach one cell past the painted ones at the right and bottom; left and top
    // must agree exactly.
    EXPECT_NEAR(moved.right, bounds.right, 1);
    EXPECT_NEAR(moved.bottom, bounds.bottom, 1);
    EXPECT_EQ(PaintedBounds(m_pLayer->PaintCellMap(), gCRect(100, 0, 200, 100)), other);
    EXPECT_EQ(Records("ProtectStickerChanged"), 0); // the drag records no undo
}

TEST_F(StickerLayerTransformTest, RotateAndScaleDragsFollowThePointer)
{
    // Rotating with Shift held keeps 1/24-turn steps.
    Add(0, 100, 50);
    m_App.m_aKeysDown.insert(CAppBase::kKeyShift);
    // The path goes round the sticker's origin at (100, 50), starting 4 pixels to its right, so it
    // is the direction from the origin that changes.
    Drag(gCPoint(104, 50), {gCPoint(103, 53), gCPoint(101, 54), gCPoint(98, 53)});
    EXPECT_EQ(m_pLayer->Translation(4911), 2);
    const float steps = V(0).m_rAngle * 24.0f;
    // The angle in turns times 24 must be a whole number, give or take float rounding.
    EXPECT_NEAR(steps, std::round(steps), 1e-4f);
    // An angle of zero would also pass the step check, so this shows that the sticker did turn.
    EXPECT_NE(V(0).m_rAngle, 0.0f);
    // Shift is let go so that it does not act on the scale drags that follow.
    m_App.m_aKeysDown.clear();

    // 100 pixels to the right adds 0.1 to the scale; far to the left it
    // stops at 0.001.
    const float before = V(0).m_rScale;
    Drag(gCPoint(100, 50), {gCPoint(150, 50), gCPoint(200, 50)});
    EXPECT_EQ(m_pLayer->Translation(4912), 2);
    EXPECT_NEAR(V(0).m_rScale, before + 0.1f, 1e-6f);
    // The pointer goes 3100 pixels to the left, which at 0.1 per 100 would take 3.1 off the scale
    // and make it negative.
    Drag(gCPoint(100, 50), {gCPoint(-3000, 50)});
    EXPECT_EQ(m_pLayer->Translation(4912), 2);
    EXPECT_EQ(V(0).m_rScale, 0.001f);

    // A press off every sticker is the canvas's.
    Drag(gCPoint(5, 95), {gCPoint(30, 95)});
    // A drag that took hold of a sticker answered 2; 0 tells the caller that the layer did not use
    // the press.
    EXPECT_EQ(m_pLayer->Translation(4911), 0);
}

TEST_F(StickerLayerTransformTest, TheOverlayVisitsTheStickersInTurn)
{
    Add(0, 30, 30);
    Add(1, 90, 30);
    Add(2, 150, 30);
    CFakeXFormOverlayManager& overlay = m_Backbone.m_XFormOverlay;
    ASSERT_EQ(m_pLayer->SetXFormOverlay(0), 0);
    std::vector<int64_t> visited{overlay.m_nIndex};
    for (int k = 0; k < 3; ++k)
    {
        // The layer moves the overlay itself, so the index for the next call is read back from the
        // overlay. The third step wraps from sticker 2 to 0.
        EXPECT_EQ(CStickerLayer::XFormCallbackProc(m_pLayer, overlay.m_nIndex, overlay.m_Params, 8), 0);
        visited.push_back(overlay.m_nIndex);
    }
    EXPECT_EQ(visited, (std::vector<int64_t>{0, 1, 2, 0}));
    EXPECT_EQ(overlay.m_Params.m_ptOffset, gCRPoint(30, 30));
    EXPECT_EQ(overlay.m_Params.m_nFlags, 39u);
    // With three stickers, 3 is one past the last index and is refused with 6.
    EXPECT_EQ(CStickerLayer::XFormCallbackProc(m_pLayer, 3, overlay.m_Params, 8), 6);

    // With one sticker the overlay stays where it is.
    ASSERT_EQ(m_pLayer->DeleteStickerInstance(2, *std::make_unique<gCRect>(), 0), 0);
    ASSERT_EQ(m_pLayer->DeleteStickerInstance(1, *std::make_unique<gCRect>(), 0), 0);
    ASSERT_EQ(m_pLayer->SetXFormOverlay(0), 0);
    // Counted after the overlay is set, so that call itself does not disturb the comparison.
    const size_t calls = overlay.m_aCalls.size();
    EXPECT_EQ(CStickerLayer::XFormCallbackProc(m_pLayer, 0, overlay.m_Params, 8), 0);
    EXPECT_EQ(CStickerLayer::XFormCallbackProc(m_pLayer, 0, overlay.m_Params, 9), 0);
    EXPECT_EQ(overlay.m_aCalls.size(), calls);
}

TEST_F(StickerLayerTransformTest, RevertingTheOverlayDropsTheOneRecordItMade)
{
    Add(0, 60, 50);
    CXFormOverlayManagerFace::CXFormParams p = m_pLayer->OverlayRecord(0);
    // The values are those just read from the sticker, so there is no change to record.
    EXPECT_EQ(CStickerLayer::XFormCallbackProc(m_pLayer, 0, p, 0), 0);
    EXPECT_EQ(Records("ProtectStickerChanged"), 0);
    p.m_ptOffset = gCRPoint(70, 55);
    EXPECT_EQ(CStickerLayer::XFormCallbackProc(m_pLayer, 0, p, 3), 0);
    p.m_rRotation = -0.125f;
    p.m_rScaleX = 1.5f;
    // This second change alters the sticker again but adds no record; one record covers the whole
    // overlay session, so a single rollback is enough to revert it.
    EXPECT_EQ(CStickerLayer::XFormCallbackProc(m_pLayer, 0, p, 3), 0);
    EXPECT_EQ(V(0).m_ptOrigin, gCRPoint(70, 55));
    // The overlay turns the opposite way to the sticker's own angle, so -0.125 is stored as 0.125.
    EXPECT_EQ(V(0).m_rAngle, 0.125f);
    EXPECT_EQ(V(0).m_rScale, 1.5f);
    EXPECT_EQ(Records("ProtectStickerChanged"), 1);
    EXPECT_EQ(CStickerLayer::XFormCallbackProc(m_pLayer, 0, p, 10), 0);
    EXPECT_EQ(Records("RollBackUndo"), 1);
    // Applying announces the layer.
    EXPECT_EQ(CStickerLayer::XFormCallbackProc(m_pLayer, 0, p, 11), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgLayerChanged), 1);
}

TEST_F(StickerLayerTransformTest, AQuarterTurnMovesStickersAsTheCellsTurn)
{
    for (long direction : {0L, 1L})
    {
        // Each direction needs a new layer, because a turned one is already 100 × 200. Add and V
        // work on m_pLayer and so follow it.
        m_pLayer = new CStickerLayer;
        ASSERT_EQ(m_pLayer->SetSize(200, 100), 0);
        ASSERT_EQ(m_Layers.m_aLayers.Add(m_pLayer), 0);
        Add(0, 10, 20);
        Add(2, 150, 70, 0.1f);
        // The same stickers' cells, turned as cells.
        CStickerLayer turned;
        ASSERT_EQ(turned.SetSize(200, 100), 0);
        // The copy is made before m_pLayer turns, while V still returns the values from before the
        // turn.
        for (long i = 0; i < m_pLayer->StickerInstanceCount(); ++i)
        {
            gCRect bounds;
            ASSERT_EQ(turned.AddStickerInstance(V(i), bounds, 0), 0);
        }
        ASSERT_EQ(turned.PaintCellMap().RotateDocument90(direction ? 1 : 0), 0);
        ASSERT_EQ(m_pLayer->RotateDocument90(direction), 0);
        EXPECT_EQ(m_pLayer->Width(), 100);
        EXPECT_EQ(m_pLayer->Height(), 200);
        // On the 200 × 100 layer, direction 1 takes (x, y) to (100 - y, x), so (10, 20) goes to
        // (80, 10). Direction 0 takes it to (y, 200 - x), which is (20, 190).
        const gCRPoint expected = direction ? gCRPoint(100 - 20, 10) : gCRPoint(20, 200 - 10);
        EXPECT_NEAR(V(0).m_ptOrigin.x, expected.x, 1e-3f) << direction;
        EXPECT_NEAR(V(0).m_ptOrigin.y, expected.y, 1e-3f) << direction;
        // Direction 1 takes a quarter off the angle and wraps below zero, so 0 becomes 0.75 and
        // 0.1 becomes 0.85. Direction 0 adds the quarter.
        EXPECT_NEAR(V(0).m_rAngle, direction ? 0.75f : 0.25f, 1e-6f);
        EXPECT_NEAR(V(1).m_rAngle, direction ? 0.85f : 0.35f, 1e-6f);
        // Built turned, a sticker's antialiased rim may fall one cell
        // further than the turned cells' rim.
        const gCRect a = PaintedBounds(m_pLayer->PaintCellMap()), b = PaintedBounds(turned.PaintCellMap());
        EXPECT_NEAR(a.left, b.left, 1) << direction;
        EXPECT_NEAR(a.top, b.top, 1) << direction;
        EXPECT_NEAR(a.right, b.right, 1) << direction;
        EXPECT_NEAR(a.bottom, b.bottom, 1) << direction;
    }
}

TEST_F(StickerLayerTransformTest, ALockedLayerIgnoresAQuarterTurn)
{
    Add(0, 10, 20);
    // Locking the position alone is enough to stop the turn; size, origin and cells all stay.
    m_pLayer->SetPreservePosition(1);
    (void)m_pLayer->RotateDocument90(0); // the locked-layer notice's answer
    EXPECT_EQ(m_UI.CountOf(msgLayerLocked), 1);
    EXPECT_EQ(m_pLayer->Width(), 200);
    EXPECT_EQ(V(0).m_ptOrigin, gCRPoint(10, 20));
    EXPECT_FALSE(PaintedBounds(m_pLayer->PaintCellMap()).IsEmpty());
}

TEST_F(StickerLayerTransformTest, ResizesScaleOrMoveTheStickers)
{
    Add(0, 50, 50);
    SDocResize stretch;
    stretch.m_nWidth = 400;
    stretch.m_nHeight = 100;
    stretch.m_fStretch = 1;
    ASSERT_EQ(m_pLayer->Resize(&stretch), 0);
    EXPECT_EQ(V(0).m_ptOrigin, gCRPoint(100, 50));
    // The width doubles and the height stays, but a sticker has one scale for both directions. It
    // becomes 2, not the mean of 1.5.
    EXPECT_EQ(V(0).m_rScale, 2.0f);
    const gCRect painted = PaintedBounds(m_pLayer->PaintCellMap()), bounds = m_pLayer->Instance(0)->m_rcBounds;
    EXPECT_EQ(painted.left, bounds.left);
    EXPECT_EQ(painted.top, bounds.top);
    EXPECT_NEAR(painted.right, bounds.right, 1);
    EXPECT_NEAR(painted.bottom, bounds.bottom, 1);

    // Growing the canvas around the content moves it by the offset; a
    // sticker left wholly outside goes.
    Add(1, 380, 50);
    SDocResize crop;
    crop.m_nWidth = 200;
    crop.m_nHeight = 100;
    // The offset takes the first sticker from (100, 50) to (80, 55). The second goes from 380 to
    // 360, far beyond the new width of 200, and is dropped.
    crop.m_ptOffset = gCPoint(-20, 5);
    ASSERT_EQ(m_pLayer->Resize(&crop), 0);
    ASSERT_EQ(m_pLayer->StickerInstanceCount(), 1);
    EXPECT_EQ(V(0).m_ptOrigin, gCRPoint(80, 55));
}

TEST_F(StickerLayerTransformTest, ALayerTransformMovesTurnsScalesAndMirrorsEverySticker)
{
    Add(0, 40, 30, 0.1f);
    struct SCase
    {
        const char* name;
        float rotation, scale;
        int32_t flipH;
        float offsetX;
        gCRPoint origin;
        float angle, stickerScale;
        int32_t mirrored;
    };
    // About the layer's centre (100, 50).
    const SCase cases[] = {
        {"half turn", 0.5f, 1.0f, 0, 0.0f, gCRPoint(160, 70), 0.6f, 1.0f, 0},
        {"doubled", 0.0f, 2.0f, 0, 0.0f, gCRPoint(-20, 10), 0.1f, 2.0f, 0},
        {"mirrored and moved", 0.0f, 1.0f, 1, 5.0f, gCRPoint(165, 30), 0.9f, 1.0f, 1},
    };
    for (const SCase& c : cases)
    {
        // Each case starts from the same values; otherwise the transforms would build on one
        // another.
        CStickerInstanceVariationParam v = V(0);
        v.m_ptOrigin = gCRPoint(40, 30);
        v.m_rAngle = 0.1f;
        v.m_rScale = 1.0f;
        v.m_fMirrorHoriz = 0;
        CRegion region;
        ASSERT_EQ(m_pLayer->UpdateStickerInstance(v, 0, region, 0), 0);
        CDynamicTransformInfo info;
        info.m_rRotation = c.rotation;
        info.m_rScaleX = info.m_rScaleY = c.scale;
        info.m_fMirrorH = c.flipH;
        info.m_rOffsetX = c.offsetX;
        ASSERT_EQ(m_pLayer->Transform(info, gCPoint(200, 100), 0), 0) << c.name;
        EXPECT_NEAR(V(0).m_ptOrigin.x, c.origin.x, 1e-3f) << c.name;
        EXPECT_NEAR(V(0).m_ptOrigin.y, c.origin.y, 1e-3f) << c.name;
        EXPECT_NEAR(V(0).m_rAngle, c.angle, 1e-6f) << c.name;
        EXPECT_EQ(V(0).m_rScale, c.stickerScale) << c.name;
        EXPECT_EQ(V(0).m_fMirrorHoriz, c.mirrored) << c.name;
    }
    // A recorded transform played back: the same values change nothing and
    // record nothing; new ones are recorded once and applied.
    CXFormOverlayManagerFace::CXFormParams p = m_pLayer->OverlayRecord(0);
    EXPECT_EQ(m_pLayer->TransformSticker(0, p), 0);
    // Still zero after the three layer transforms too, which were called with 0 as their last
    // argument.
    EXPECT_EQ(Records("ProtectStickerChanged"), 0);
    p.m_ptOffset = gCRPoint(90, 60);
    EXPECT_EQ(m_pLayer->TransformSticker(0, p), 0);
    EXPECT_EQ(Records("ProtectStickerChanged"), 1);
    EXPECT_EQ(V(0).m_ptOrigin, gCRPoint(90, 60));
    // The layer holds one sticker, so index 4 is refused with the same 6 that the overlay callback
    // gives.
    EXPECT_EQ(m_pLayer->TransformSticker(4, p), 6);
}
