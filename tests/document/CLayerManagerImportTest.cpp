/*
 * Checks how a layer manager turns a picture into paint, either as a new layer through
 * ImportImageToLayer or into a layer already there through the two forms of LoadPaintImage. The
 * fixture joins a real CLayerManager to a fake canvas, renderer and backbone and to an undo stub,
 * with two paint layers in the stack. Tests fill a CImage in memory, hand it to the manager and
 * then read single cells or the painted area back from the layer. Results are judged by return
 * code, stack order, colour, relief, metal and wetness.
 */
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CFakeTextLayer.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerFactory.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CUndoRecorderStub.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagerimporttest
{
// An image of one colour.
void FillImage(CImage& image, uint32_t colour)
{
    // A failed ASSERT leaves this helper but not the test that called it, so the test would run on
    // with an unfilled image.
    void* pixels = nullptr;
    ASSERT_EQ(image.Lock(pixels), 0);
    // Rows are stepped in bytes by SW() and cast to 32-bit pixels after that, so a row may be
    // longer than its width times four.
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + int64_t(y) * image.SW())[x] = colour;
    (void)image.Unlock();
}

// Gives back a copy, so the result outlives the navigator made here. A place without a cell reads
// as a default CPaintCell. The layer must be a CLayer, as the result of the cast is used
// unchecked.
CPaintCell CellAt(CLayerBase* layer, int32_t x, int32_t y)
{
    auto* paint = dynamic_cast<CLayer*>(layer);
    CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    return cell ? *cell : CPaintCell();
}

// Every cell of the layer holds the cell given.
void FillLayer(CLayer* layer, const CPaintCell& cell)
{
    // The bounds come from the cell map itself and not from the document, so a layer of another
    // size would be filled to its own edges.
    CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
    for (int32_t y = 0; y < layer->PaintCellMap().Height(); ++y)
        for (int32_t x = 0; x < layer->PaintCellMap().Width(); ++x)
            nav.SetRandomCell(x, y, &cell);
}

// A 200 × 200 document with two paint layers, the lower one active.
class LayerManagerImportTest : public ::testing::Test
{
protected:
    // Manager and canvas point at each other, and the backbone leads to the canvas, renderer and
    // undo stub. All of these links are set before the first layer is added. The layer check is an
    // EXPECT because gtest's ASSERT macros return from the function and can't be used in a
    // constructor.
    LayerManagerImportTest()
    {
        m_Canvas.m_nWidth = 200;
        m_Canvas.m_nHeight = 200;
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Manager.m_pCanvas = &m_Canvas;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pUndo = &m_Undo;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(m_Manager.AddLayerNoUndo(i, CLayerBase::kLayerPaint), 0);
        // With layer 0 active, a layer put above the active one lands at index 1, between the two,
        // which tells it apart from one put on top of the stack.
        m_Manager.SetActiveLayer(0);
    }

    CLayerManager m_Manager;
    CFakeCanvas m_Canvas;
    CFakeRenderer m_Renderer;
    CUndoRecorderStub m_Undo;
    CFakeBackbone m_Backbone;
    // Members are destroyed in reverse order, so declaring each scope after the module it points
    // at ends the scope while that module still exists.
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
};

TEST_F(LayerManagerImportTest, AnImportedImageBecomesAnActiveLayerOfItsSizeAboveTheActiveOne)
{
    CImage image(100, 50);
    FillImage(image, 0xFF336699u);
    // A start value other than the -2 expected below, so that the check proves the import changed
    // it.
    m_Renderer.m_nDynamicLayer = 0;
    ASSERT_EQ(m_Manager.ImportImageToLayer(&image), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 3);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
    CLayerBase* layer = m_Manager.m_aLayers[1];
    EXPECT_EQ(layer->LayerType(), CLayerBase::kLayerPaint);
    EXPECT_EQ(layer->Size(), gCPoint(100, 50));
    // Both extreme corners and a point inside; (99, 49) is the last cell of a 100 × 50 layer.
    for (const gCPoint& p : {gCPoint(0, 0), gCPoint(99, 49), gCPoint(40, 20)})
    {
        const CPaintCell cell = CellAt(layer, p.x, p.y);
        EXPECT_EQ(cell.m_pxColour.Value(), 0xFF336699u);
        EXPECT_EQ(cell.SecondWord(), 0u); // flat and dry
    }
    EXPECT_EQ(m_Renderer.m_nDynamicLayer, -2);
    EXPECT_GE(m_UI.CountOf(msgEndPendingEdits), 1);
}

TEST_F(LayerManagerImportTest, AnActiveTextLayerDropsItsSelectionHighlightBeforeAnImportGoesAboveIt)
{
    // In place before the layer is made, so that the manager creates the fake text layer the cast
    // below asks for.
    CScopedFakeTextMaker texts;
    ASSERT_EQ(m_Manager.AddLayerNoUndo(2, CLayerBase::kLayerText), 0);
    auto* text = dynamic_cast<CFakeTextLayer*>(m_Manager.Layer(2));
    ASSERT_NE(text, nullptr);
    m_Manager.SetActiveLayer(2);
    // Zeroed after the layer is activated, so that the count holds what the import causes and
    // nothing from the setup.
    text->m_nSelectionInvalidations = 0;
    CImage image(20, 10);
    FillImage(image, 0xFF336699u);
    ASSERT_EQ(m_Manager.ImportImageToLayer(&image), 0);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 3);
    EXPECT_GE(text->m_nSelectionInvalidations, 1);
}

TEST_F(LayerManagerImportTest, ATransparentOrMissingImageAddsNoLayer)
{
    CImage clear(30, 30);
    // White with an alpha of zero: the colour bits are set, so the image counts as empty because
    // of its alpha and not because its pixels are zero.
    FillImage(clear, 0x00FFFFFFu);
    EXPECT_EQ(m_Manager.ImportImageToLayer(&clear), 2);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 2);
    EXPECT_EQ(m_Manager.ImportImageToLayer(nullptr), 6);
    // An image without a size is answered with 6 like a missing one, while the clear image above,
    // which has pixels, gives 2.
    CImage empty;
    EXPECT_EQ(m_Manager.ImportImageToLayer(&empty), 6);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 2);
}

TEST_F(LayerManagerImportTest, PlacementsOfAWideImageOnASquareLayer)
{
    struct CCase
    {
        long placement;
        gCRect painted; // the cells that hold paint
    };
    // The image is 100 × 50 and the layer 200 × 200. Placement 1 doubles it to 200 × 100 and
    // centres it, so its top is (200 - 100) / 2 = 50. Placement 3 keeps its size: left (200 - 100)
    // / 2 = 50, top (200 - 50) / 2 = 75. The other three cover the whole layer.
    const std::vector<CCase> cases = {
        {0, gCRect(0, 0, 200, 200)},
        {1, gCRect(0, 50, 200, 150)},
        {2, gCRect(0, 0, 200, 200)},
        {3, gCRect(50, 75, 150, 125)},
        {4, gCRect(0, 0, 200, 200)},
    };
    CImage image(100, 50);
    FillImage(image, 0xFF204060u);
    // The layer isn't cleared between cases. The smaller area of placement 1 right after the full
    // one of placement 0 therefore also shows that this form of LoadPaintImage replaces what the
    // layer held.
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.placement);
        ASSERT_EQ(m_Manager.LoadPaintImage(&image, c.placement, 0), 0);
        auto* layer = dynamic_cast<CLayer*>(m_Manager.m_aLayers[0]);
        EXPECT_EQ(layer->GetLayerActiveArea(nullptr), c.painted);
        const int32_t cx = (c.painted.left + c.painted.right) / 2, cy = (c.painted.top + c.painted.bottom) / 2;
        EXPECT_EQ(CellAt(layer, cx, cy).m_pxColour.Value(), 0xFF204060u);
    }
}

TEST_F(LayerManagerImportTest, ReplacingIsRefusedOnLockedAndNonPaintLayers)
{
    CImage image(10, 10);
    FillImage(image, 0xFF204060u);
    // 77 is the answer the recording module gives to the lock message. Getting it back from
    // LoadPaintImage shows that the refusal passes on that answer rather than a code of its own.
    m_UI.m_aAnswers[msgLayerLocked] = 77;
    m_Manager.m_aLayers[0]->SetPreservePixels(1);
    EXPECT_EQ(m_Manager.LoadPaintImage(&image, 0, 0), 77);
    EXPECT_TRUE(dynamic_cast<CLayer*>(m_Manager.m_aLayers[0])->PaintCellMap().IsBlank());
    // The layer was made as a paint layer and just its type is changed, so the refusal goes by the
    // type it reports.
    m_Manager.m_aLayers[1]->SetLayerType(CLayerBase::kLayerText);
    m_Manager.SetActiveLayer(1);
    EXPECT_EQ(m_Manager.LoadPaintImage(&image, 0, 0), 6);
}
} // namespace layermanagerimporttest

namespace layermanagerimporttest
{
TEST_F(LayerManagerImportTest, PaintingTheImageHoldsTheScaleWithinATenthToTen)
{
    CImage image(100, 100);
    FillImage(image, 0xFF204060u);
    auto* layer = dynamic_cast<CLayer*>(m_Manager.m_aLayers[0]);
    // Clears the layer before painting, because this form of LoadPaintImage paints over what is
    // there and the area would otherwise include the painting before it.
    const auto areaAt = [&](float scale)
    {
        EXPECT_EQ(layer->Clear(), 0);
        EXPECT_EQ(m_Manager.LoadPaintImage(&image, 3, scale, gCRPoint()), 0);
        return layer->GetLayerActiveArea(nullptr);
    };
    EXPECT_EQ(areaAt(20.0f), areaAt(10.0f));
    EXPECT_EQ(areaAt(0.05f), areaAt(0.1f));
    // At a tenth the 100-pixel image covers about ten cells about the centre.
    const gCRect tenth = areaAt(0.1f);
    // 100 pixels at 0.1 give 10 cells, and the middle of a 200-cell layer is 100, so the area runs
    // from about 95 to 105. The margin of 2 leaves room for soft or rounded edges.
    EXPECT_NEAR(tenth.Width(), 10, 2);
    EXPECT_NEAR((tenth.left + tenth.right) / 2, 100, 2);
    // Every painting is recorded for undo first.
    EXPECT_GT(m_Undo.m_nProtectCalls, 0);
}

// The image is as large as the layer and painted at scale 1, so the corner cells are reached too.
// An alpha of 0x80 is 128 of 255, about half, so about 500 of the old height of 1000 has to
// remain.
TEST_F(LayerManagerImportTest, PaintedCellsAreWetAndAHalfClearPixelKeepsHalfTheRelief)
{
    auto* layer = dynamic_cast<CLayer*>(m_Manager.m_aLayers[0]);
    CPaintCell old;
    old.m_pxColour = CPixel(0xFF000000u);
    old.m_nHeight = 1000;
    old.m_nMetal = 200;
    FillLayer(layer, old);
    CImage image(200, 200);
    FillImage(image, 0x80FFFFFFu);
    ASSERT_EQ(m_Manager.LoadPaintImage(&image, 0, 1.0f, gCRPoint()), 0);
    for (const gCPoint& p : {gCPoint(0, 0), gCPoint(100, 100), gCPoint(199, 199)})
    {
        const CPaintCell cell = CellAt(layer, p.x, p.y);
        EXPECT_TRUE(cell.IsWet());
        EXPECT_NEAR(cell.m_nHeight, 500, 60);
    }
}

// A picture painted onto metallic, dry paint raises and wets the cells it
// reaches, and leaves the paint around it, and under its clear pixels, as
// it was: the relief step ran over the whole layer and took every cell's
// metal.
TEST_F(LayerManagerImportTest, APaintedPictureLeavesThePaintAroundItAsItWas)
{
    auto* layer = dynamic_cast<CLayer*>(m_Manager.m_aLayers[0]);
    CPaintCell old;
    old.m_pxColour = CPixel(0xFF102030u);
    old.m_nHeight = 20;
    old.m_nMetal = 200;
    old.m_nShine = 0x80; // dry
    FillLayer(layer, old);
    // 50 × 50 at its own size, centred: layer cells 75 to 124, with a clear
    // hole over 95 to 104.
    CImage image(50, 50);
    {
        void* pixels = nullptr;
        ASSERT_EQ(image.Lock(pixels), 0);
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 50; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + int64_t(y) * image.SW())[x] =
                    x >= 20 && x < 30 && y >= 20 && y < 30 ? 0x00000000u : 0xFFFFFFFFu;
        (void)image.Unlock();
    }
    ASSERT_EQ(m_Manager.LoadPaintImage(&image, 3, 1.0f, gCRPoint()), 0);
    // The picture starts at (200 - 50) / 2 = 75, so cell 80 shows its pixel 5, cell 100 its pixel
    // 25 inside the hole, and cell 124 its last pixel, 49. Cell 73 lies two cells left of its
    // first column.
    const struct
    {
        const char* where;
        gCPoint at;
        bool reached;
    } cases[] = {
        {"far corner", gCPoint(0, 0), false},  {"just left of the picture", gCPoint(73, 100), false},
        {"below it", gCPoint(100, 160), false}, {"in its clear hole", gCPoint(100, 100), false},
        {"inside it", gCPoint(80, 80), true},   {"its last cell", gCPoint(124, 124), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        const CPaintCell cell = CellAt(layer, c.at.x, c.at.y);
        if (c.reached)
        {
            EXPECT_EQ(cell.m_pxColour.A(), 255u);
            EXPECT_TRUE(cell.IsWet());
            EXPECT_EQ(cell.m_nMetal, 0);
            EXPECT_EQ(cell.m_nHeight, 60);
        }
        else
        {
            EXPECT_EQ(cell.m_pxColour.Value(), old.m_pxColour.Value());
            EXPECT_EQ(cell.m_nMetal, 200);
            EXPECT_EQ(cell.m_nHeight, 20);
            EXPECT_FALSE(cell.IsWet());
        }
    }
}
} // namespace layermanagerimporttest

namespace layermanagerimporttest
{
// A 15 × 15 picture: an opaque square of one colour in clear black, the
// way pictures with a transparent surround are commonly stored. An odd side
// puts the samples of a half-size painting between its pixels.
void DrawShapeInClearBlack(CImage& image, uint32_t colour)
{
    // Sets the size itself, so the caller can pass a default image. The square takes pixels 4 to
    // 10, seven across, with four clear ones on either side: 4 + 7 + 4 = 15.
    ASSERT_EQ(image.SetSize(15, 15), 0);
    void* pixels = nullptr;
    ASSERT_EQ(image.Lock(pixels), 0);
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 15; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + int64_t(y) * image.SW())[x] =
                x >= 4 && x < 11 && y >= 4 && y < 11 ? colour : 0x00000000u;
    (void)image.Unlock();
}

// Scaling that mixes in the black of clear pixels would draw a ring darker than both the white
// around and the square itself. The test looks for such cells at one shrinking and two growing
// scales.
TEST_F(LayerManagerImportTest, APictureInClearBlackPaintsNoDarkFringeAtAnyScale)
{
    auto* layer = dynamic_cast<CLayer*>(m_Manager.m_aLayers[0]);
    CImage image;
    DrawShapeInClearBlack(image, 0xFFC08040u);
    for (float scale : {0.5f, 2.0f, 1.25f})
    {
        SCOPED_TRACE(scale);
        {
            // The white ground is laid anew for each scale, so no earlier painting shows through.
            // The largest picture, 15 × 2 = 30 cells, spans about 85 to 115 and stays well inside
            // the block from 60 to 139.
            CPaintCell white;
            white.m_pxColour = CPixel(0xFFFFFFFFu);
            CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
            for (int32_t y = 60; y < 140; ++y)
                for (int32_t x = 60; x < 140; ++x)
                    nav.SetRandomCell(x, y, &white);
        }
        ASSERT_EQ(m_Manager.LoadPaintImage(&image, 3, scale, gCRPoint()), 0);
        // Between the white around and the colour of the square, every
        // channel runs from one to the other: none dips below both of a
        // cell's neighbours, along a row or down a column.
        long dark = 0, painted = 0;
        // Runs one cell inside the white block, so the neighbours read on all four sides belong to
        // it as well.
        for (int32_t y = 61; y < 139; ++y)
            for (int32_t x = 61; x < 139; ++x)
            {
                const uint32_t c = CellAt(layer, x, y).m_pxColour.Value();
                painted += c != 0xFFFFFFFFu;
                for (const auto& [a, b] : {std::pair(CellAt(layer, x - 1, y), CellAt(layer, x + 1, y)),
                                           std::pair(CellAt(layer, x, y - 1), CellAt(layer, x, y + 1))})
                    for (int shift = 0; shift < 24; shift += 8)
                    {
                        const auto channel = [shift](const CPaintCell& cell)
                        { return int((cell.m_pxColour.Value() >> shift) & 0xFF); };
                        // One step of slack allows for rounding. Between neighbours of 255 and 192
                        // in a channel, a cell may go down to 191, and 190 counts as dark.
                        if (int((c >> shift) & 0xFF) < std::min(channel(a), channel(b)) - 1)
                            ++dark;
                    }
            }
        // Untouched white would pass the fringe check as well, so this makes sure the picture was
        // painted at all.
        EXPECT_GT(painted, 0);
        EXPECT_EQ(dark, 0);
    }
}
} // namespace layermanagerimporttest
