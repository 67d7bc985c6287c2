/*
 * Drives the layer manager's tile bounds, disk caching and channel export against a document held
 * by fakes. Layers are painted cell by cell, the manager is asked for a region or an export, and
 * the resulting rectangles or image bytes are compared with values worked out by hand or by the
 * test. The fixture joins manager, canvas, renderer and undo recorder through the backbone before
 * a test body runs. A test sets paper, transform or view first and calls afterwards, since the
 * manager reads them during the call. Export results stay in the fixture's images until the next
 * export.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CDynamicTransformInfo.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerFactory.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CRegion.h"
#include "CUndoRecorderStub.h"
#include "SLayerExport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagerchannelstest
{
CPaintCell Cell(uint32_t colour, uint16_t height = 0, uint8_t shine = 0, uint8_t metal = 0)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    cell.m_nHeight = height;
    cell.m_nShine = shine;
    cell.m_nMetal = metal;
    return cell;
}

// Writes a cell through a navigator over the layer's own cell map. Tiles appear only where
// something is painted: a later test expects a null tile where it painted nothing.
void Paint(CLayer& layer, int32_t x, int32_t y, const CPaintCell& cell)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    nav.SetRandomCell(x, y, &cell);
}

// Reads one pixel under a lock of its own. The stride SW() counts bytes, so the row is found on a
// byte pointer and only then indexed as TValue. The checks here are EXPECT, because a gtest ASSERT
// returns without a value and does not compile in a function that returns one.
template <class TImage, class TValue> TValue PixelOf(TImage& image, int32_t x, int32_t y)
{
    void* pixels = nullptr;
    EXPECT_EQ(image.Lock(pixels), 0);
    const TValue value = reinterpret_cast<const TValue*>(static_cast<uint8_t*>(pixels) + int64_t(y) * image.SW())[x];
    (void)image.Unlock();
    return value;
}
uint8_t Byte(CImage8& image, int32_t x, int32_t y)
{
    return PixelOf<CImage8, uint8_t>(image, x, y);
}
uint32_t Colour(CImage& image, int32_t x, int32_t y)
{
    return PixelOf<CImage, uint32_t>(image, x, y);
}

// Every pixel takes its own lock and unlock through Byte, which suits the three or four pixels
// asked for here; the test of the 300 × 200 layer locks each image once instead.
std::vector<uint8_t> Row(CImage8& image, int32_t y, int32_t count)
{
    std::vector<uint8_t> row;
    for (int32_t x = 0; x < count; ++x)
        row.push_back(Byte(image, x, y));
    return row;
}

// A 200 × 100 document held by the fake canvas, seen through a widget of
// the test's.
class LayerManagerChannelsTest : public ::testing::Test
{
protected:
    // Canvas and manager point at each other, and the backbone leads to the canvas, renderer and
    // undo recorder. The backbone is already installed by its scope member at this point; its
    // pointers are filled in before any test body runs.
    LayerManagerChannelsTest()
    {
        m_Canvas.m_nWidth = 200;
        m_Canvas.m_nHeight = 100;
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Canvas.m_rcWidget = gCRect(0, 0, 200, 100);
        m_Manager.m_pCanvas = &m_Canvas;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pUndo = &m_Undo;
    }

    // The raw pointer goes into the manager's list and the fixture never deletes it. The first
    // call gives layer 0, the next layer 1, and these indices are what Tiles and Export take.
    CLayer& AddLayer(int32_t width = 200, int32_t height = 100)
    {
        auto* layer = new CLayer();
        EXPECT_EQ(layer->SetSize(width, height), 0);
        EXPECT_EQ(m_Manager.m_aLayers.Add(layer), 0);
        return *layer;
    }

    // Copies the region's rectangles out, so that a test can compare both their number and their
    // edges. The index -1 asks without naming a layer.
    std::vector<gCRect> Tiles(long index)
    {
        CRegion region;
        EXPECT_EQ(m_Manager.GetDynamicTiles(region, index, &m_Renderer), 0);
        std::vector<gCRect> rects;
        for (long i = 0; i < region.Rects().GetSize(); ++i)
            rects.push_back(region.Rects()[i]);
        return rects;
    }

    // Fills in every field on each call, so a change a test makes to m_Export lasts only until the
    // next Export. The return value is the manager's own: 0 for success, 6 for the refusals tested
    // below.
    long Export(long layer, long onto)
    {
        m_Export.m_nLayer = int32_t(layer);
        m_Export.m_pImage = &m_Colour;
        m_Export.m_apRelief[0] = &m_Bump;
        m_Export.m_apRelief[1] = &m_Shine;
        m_Export.m_apRelief[2] = &m_Metal;
        m_Export.m_fOntoPaper = int32_t(onto);
        return m_Manager.ExportChannels(&m_Export);
    }

    CLayerManager m_Manager;
    CFakeCanvas m_Canvas;
    CFakeRenderer m_Renderer;
    CUndoRecorderStub m_Undo;
    CFakeBackbone m_Backbone;
    // Declared after the backbone it points to, so it is destroyed before it. The same order holds
    // for the UI module and its scope.
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
    SLayerExport m_Export;
    CImage m_Colour;
    CImage8 m_Bump, m_Shine, m_Metal;
};

TEST_F(LayerManagerChannelsTest, WithoutALiveTransformTheVisibleAreaWidenedByOneIsAdded)
{
    AddLayer();
    // The widget shows the document from (-10, -5) on, past its right edge.
    m_Canvas.m_rcWidget = gCRect(0, 0, 160, 85);
    // The widget's 160 × 85 pixels start at (-10, -5) in the document and end at (150, 80). Cut to
    // the document this is (0, 0) - (150, 80), and one pixel more on each side gives (-1, -1) -
    // (151, 81).
    m_Canvas.m_ptWidgetOrigin = gCRPoint(10.0f, 5.0f);
    const std::vector<gCRect> rects = Tiles(-1);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], gCRect(-1, -1, 151, 81));

    // A view beside the painting sees nothing of it.
    m_Canvas.m_ptWidgetOrigin = gCRPoint(-300.0f, 0.0f);
    EXPECT_TRUE(Tiles(-1).empty());
}

TEST_F(LayerManagerChannelsTest, ALiveLayerCoversItsMovedTilesWithinTheView)
{
    CLayer& layer = AddLayer();
    // One cell is enough to make the whole first tile count; the expected rectangles follow from
    // the tile's edges and not from the cell at (5, 5).
    Paint(layer, 5, 5, Cell(0xFF000000u));
    // The renderer names layer 0 as the one in motion, the same index that is passed to Tiles
    // below.
    m_Renderer.m_nDynamicLayer = 0;
    struct CCase
    {
        const char* name;
        CDynamicTransformInfo info;
        gCRect expected;
    };
    CDynamicTransformInfo moved;
    // The margin box moves to (8, -2) - (139, 129). One pixel more on each side gives 7 and 140
    // across, while the height is cut to the widened view, -1 to 101.
    moved.m_rOffsetX = 10.0f;
    CDynamicTransformInfo halved;
    // The far corner (129, 129) goes to (114.5, 89.5), which rounds outwards to (115, 90) and
    // widens to (116, 91).
    halved.m_rScaleX = halved.m_rScaleY = 0.5f;
    CDynamicTransformInfo mirrored;
    // Mirroring in a width of 200 takes x to 200 - x: 129 becomes 71 and -2 becomes 202. Widened
    // by one that is 70 to 203, and the view stops it at 201.
    mirrored.m_fMirrorH = 1;
    CDynamicTransformInfo distorted;
    distorted.m_nMode = 1;
    // The corners span 10 to 50 across and 10 to 44 down; the expected rectangle is this box with
    // two pixels more on each side.
    distorted.m_aCorners[0] = gCRPoint(10.0f, 10.0f);
    distorted.m_aCorners[1] = gCRPoint(50.0f, 12.0f);
    distorted.m_aCorners[2] = gCRPoint(48.0f, 40.0f);
    distorted.m_aCorners[3] = gCRPoint(12.0f, 44.0f);
    const std::vector<CCase> cases = {
        // The tile (0, 0) - (128, 128) with its margin, (-2, -2) - (129, 129).
        {"moved right", moved, gCRect(7, -1, 140, 101)},
        // About the document's centre (100, 50): (-2, -2) goes to (49, 24).
        {"halved", halved, gCRect(48, 23, 116, 91)},
        {"mirrored", mirrored, gCRect(70, -1, 201, 101)},
        {"distorted", distorted, gCRect(8, 8, 52, 46)},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Renderer.m_Dynamic = c.info;
        const std::vector<gCRect> rects = Tiles(0);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0], c.expected);
    }
}

TEST_F(LayerManagerChannelsTest, CachingBringsBackOnlyTheLayersShown)
{
    CLayer& shown = AddLayer();
    CLayer& hidden = AddLayer();
    CLayer& inHiddenGroup = AddLayer();
    Paint(shown, 1, 1, Cell(0xFF000000u));
    Paint(hidden, 1, 1, Cell(0xFF000000u));
    Paint(inHiddenGroup, 1, 1, Cell(0xFF000000u));
    ASSERT_EQ(hidden.SetLayerVisible(0), 0);
    // The layer's own visible flag stays on here, so that only the group's flag can keep it from
    // being loaded.
    inHiddenGroup.m_fGroupVisible = 0;
    ASSERT_EQ(m_Manager.CacheAllLayersToDisk(1), 0);
    // A sum of 0 shows that caching puts away hidden layers as well; the visibility matters only
    // on the way back.
    EXPECT_EQ(shown.IsLoaded() + hidden.IsLoaded() + inHiddenGroup.IsLoaded(), 0);
    ASSERT_EQ(m_Manager.CacheAllLayersToDisk(0), 0);
    EXPECT_EQ(shown.IsLoaded(), 1);
    EXPECT_EQ(hidden.IsLoaded(), 0);
    EXPECT_EQ(inHiddenGroup.IsLoaded(), 0);
}

TEST_F(LayerManagerChannelsTest, ChannelsOfTheLayerAlone)
{
    // Paint in the first tile only; column 150 lies where no tile is.
    CLayer& layer = AddLayer();
    m_Manager.m_pxPaperColour = CPixel(0xFFF0E0D0u);
    Paint(layer, 0, 0, Cell(0xFF102030u, 65535, 0xC9, 40));
    // Alpha is 255 here and in the highest cell, so it cancels out: 32768 × 255 / 65535 is 127.5,
    // cut down to 127.
    Paint(layer, 1, 0, Cell(0xFF102030u, 32768, 0x10, 0));
    Paint(layer, 2, 0, Cell(0x80102030u, 0));
    ASSERT_EQ(Export(0, 0), 0);
    ASSERT_EQ(m_Colour.GetWidth(), 200);
    ASSERT_EQ(m_Bump.GetHeight(), 100);
    // Height times alpha reaches 65535 × 255: scaled to 0 .. 255 without
    // overflow.
    EXPECT_EQ(Row(m_Bump, 0, 3), (std::vector<uint8_t>{255, 127, 0}));
    EXPECT_EQ(Byte(m_Shine, 0, 0), 0xC8); // the wet flag left out
    EXPECT_EQ(Byte(m_Metal, 0, 0), 40);
    EXPECT_EQ(Colour(m_Colour, 0, 0), 0xFF102030u);
    // No cell: the paper's colour with alpha 0, the relief images untouched.
    EXPECT_EQ(Colour(m_Colour, 150, 50), 0x00F0E0D0u);
    EXPECT_EQ(Byte(m_Shine, 150, 50), 0);
    EXPECT_EQ(Byte(m_Bump, 150, 50), 0);
}

// Highest and lowest are equal, so there is no range to divide by, and the map must come out as 0
// rather than fail. The cells fill the whole layer, since a hole would count as height 0 and open
// up a range.
TEST_F(LayerManagerChannelsTest, CellsOfOneHeightGiveAFlatBumpMap)
{
    CLayer& layer = AddLayer(4, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            Paint(layer, x, y, Cell(0xFF405060u, 900));
    for (long onto : {0, 1})
    {
        SCOPED_TRACE(onto);
        ASSERT_EQ(Export(0, onto), 0);
        EXPECT_EQ(Row(m_Bump, 0, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
        EXPECT_EQ(Row(m_Bump, 1, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    }
}

TEST_F(LayerManagerChannelsTest, OntoPaperWithoutDepthTheBumpFollowsTheHeightsAlone)
{
    CLayer& layer = AddLayer(4, 1);
    auto grain = std::make_unique<CImage8>(2, 2);
    void* texels = nullptr;
    ASSERT_EQ(grain->Lock(texels), 0);
    // A checkerboard of 10 and 210, uneven enough for the relief to show once the depth is above
    // zero.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            static_cast<uint8_t*>(texels)[y * grain->SW() + x] = uint8_t(10 + 200 * ((x + y) & 1));
    (void)grain->Unlock();
    ASSERT_EQ(layer.SetPaperTexture(grain.get()), 0);
    m_Manager.m_pxPaperColour = CPixel(0xFFF0E0D0u);
    m_Manager.m_rPaperShine = 0.2f;
    m_Manager.m_rPaperReflect = 0.0f;
    Paint(layer, 1, 0, Cell(0xFF102030u, 10, 0x65, 200));
    // Alpha 0 but height 20: onto paper the height counts without its alpha, so the bump is 20 ×
    // 255 / 30 = 170. The unpainted column 0 counts as height 0 and gives the low end of the
    // range.
    Paint(layer, 2, 0, Cell(0x00000000u, 20));
    Paint(layer, 3, 0, Cell(0xFF102030u, 30));

    layer.SetPaperTextureDepth(0.0f);
    ASSERT_EQ(Export(0, 1), 0);
    EXPECT_EQ(Row(m_Bump, 0, 4), (std::vector<uint8_t>{0, 85, 170, 255}));
    // The paper's shine (0.2 of 255) moves to the cell's by its alpha.
    EXPECT_EQ(Row(m_Shine, 0, 4), (std::vector<uint8_t>{51, 0x64, 51, 0}));
    EXPECT_EQ(Byte(m_Metal, 1, 0), 200);
    EXPECT_EQ(Colour(m_Colour, 0, 0), 0xFFF0E0D0u);
    EXPECT_EQ(Colour(m_Colour, 1, 0), 0xFF102030u);

    // With depth the grain's relief joins in.
    layer.SetPaperTextureDepth(0.5f);
    ASSERT_EQ(Export(0, 1), 0);
    EXPECT_NE(Row(m_Bump, 0, 4), (std::vector<uint8_t>{0, 85, 170, 255}));
}

TEST_F(LayerManagerChannelsTest, AnExportWithoutCellsOrImagesIsRefused)
{
    EXPECT_EQ(Export(0, 0), 6);
    CLayerBase* group = CLayerFactory::MakeLayer(CLayerBase::kLayerGroupOpen);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(m_Manager.m_aLayers.Add(group), 0);
    EXPECT_EQ(Export(0, 0), 6);
    AddLayer(4, 2);
    m_Export.m_apRelief[1] = nullptr;
    EXPECT_EQ(m_Manager.ExportChannels(&m_Export), 6);
    // Export sets the image pointers anew and asks for index 1, the paint layer behind the group,
    // which has cells to export.
    EXPECT_EQ(Export(1, 0), 0);
}
// A layer of several tiles, the last ones cut short and one never made: every
// cell lands at its own place in each channel.
TEST_F(LayerManagerChannelsTest, EveryCellOfEveryTileReachesItsPlace)
{
    // With tiles of 128 this makes three columns, the last 44 wide, and two rows, the lower one 72
    // high.
    constexpr int32_t kW = 300, kH = 200;
    CLayer& layer = AddLayer(kW, kH);
    m_Manager.m_pxPaperColour = CPixel(0xFFF0E0D0u);
    std::vector<CPaintCell> cells(size_t(kW) * kH);
    std::vector<bool> painted(cells.size(), false);
    uint32_t seed = 7;
    // A fixed seed and unsigned wrap-around repeat the same sequence on every run.
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
        {
            // No cell in the middle tile of the lower row, and a few holes.
            if ((x >= 128 && x < 256 && y >= 128) || (next() >> 28) == 0)
                continue;
            const size_t i = size_t(y) * kW + size_t(x);
            // C++ leaves the order of these four calls open, so compilers may deal the values out
            // differently. The expectations are computed from the stored cells and hold for any
            // order. The 0x40000000 bit keeps alpha at 64 or more.
            cells[i] = Cell(next() | 0x40000000u, uint16_t(next() >> 16), uint8_t(next() >> 8), uint8_t(next() >> 16));
            painted[i] = true;
            Paint(layer, x, y, cells[i]);
        }
    ASSERT_EQ(layer.PaintCellMap().GetTile(1 * layer.PaintCellMap().TilesPerRow() + 1, 1), nullptr);
    ASSERT_EQ(Export(0, 0), 0);

    int64_t lowest = INT64_MAX, highest = INT64_MIN;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        // Unpainted places take part with 0, so the empty tile pulls the lowest value down to 0,
        // as it must in the export's own range.
        const int64_t v = painted[i] ? int64_t(cells[i].m_nHeight) * cells[i].m_pxColour.A() : 0;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    ASSERT_GT(highest, lowest);
    void *colour = nullptr, *bump = nullptr, *shine = nullptr, *metal = nullptr;
    ASSERT_EQ(m_Colour.Lock(colour), 0);
    ASSERT_EQ(m_Bump.Lock(bump), 0);
    ASSERT_EQ(m_Shine.Lock(shine), 0);
    ASSERT_EQ(m_Metal.Lock(metal), 0);
    long wrong = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
        {
            const size_t i = size_t(y) * kW + size_t(x);
            const uint32_t gotColour =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(colour) + int64_t(y) * m_Colour.SW())[x];
            // Starts as the paper's colour with alpha 0, which is also the result where no cell
            // is; a painted cell is blended over it by its own alpha.
            CPixel wanted(0x00F0E0D0u);
            if (painted[i])
                wanted.AlphaBlend255(cells[i].m_pxColour.A(), cells[i].m_pxColour);
            // Mismatches are added up, so a failure is reported once with its count instead of
            // once per pixel.
            wrong += gotColour != wanted.Value();
            if (!painted[i])
                continue;
            // 64 bits are needed: 65535 × 255 × 255 is about 4.26 billion, beyond a signed 32-bit
            // integer.
            const int64_t v = int64_t(cells[i].m_nHeight) * cells[i].m_pxColour.A();
            wrong += static_cast<uint8_t*>(bump)[int64_t(y) * m_Bump.SW() + x] != uint8_t((v - lowest) * 255 / (highest - lowest));
            wrong += static_cast<uint8_t*>(shine)[int64_t(y) * m_Shine.SW() + x] != (cells[i].m_nShine & 0xFE);
            wrong += static_cast<uint8_t*>(metal)[int64_t(y) * m_Metal.SW() + x] != cells[i].m_nMetal;
        }
    (void)m_Colour.Unlock();
    (void)m_Bump.Unlock();
    (void)m_Shine.Unlock();
    (void)m_Metal.Unlock();
    EXPECT_EQ(wrong, 0);
}
} // namespace layermanagerchannelstest
