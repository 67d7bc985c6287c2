/*
 * Tests the paint layer by running its operations on small layers and comparing cells, settings
 * and grain with values worked out by hand. The helpers write and read cells straight in the
 * layer's map, while the fixture puts a fake backbone and a recording interface module in place,
 * so that notices, redraws and overlay calls can be counted or given a chosen answer. Refusals are
 * checked by taking a CLayerState before the call and comparing it with one taken after. An
 * operation returns 0 for success, 6 for an argument it refuses, and otherwise the answer of the
 * module it asked; 77 and 31 are such answers, picked by the tests.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCanvasInfo.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeXFormOverlayManager.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CUndoRecorderStub.h"
#include "MessageIds.h"
#include "SDocResize.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layertest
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

// Writes to the cell map itself instead of going through a layer operation, so a test can lay down
// exact height, shine and metal values.
void Paint(CLayer& layer, int32_t x, int32_t y, const CPaintCell& cell)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    nav.SetRandomCell(x, y, &cell);
}

// Returns a copy, which stays valid when the local nav is gone. A null pointer from the nav
// becomes a default cell, so callers needn't tell a cell without storage from an empty one.
CPaintCell CellAt(CLayer& layer, int32_t x, int32_t y)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    return cell ? *cell : CPaintCell();
}

// Counts the tiles that exist: the map's array has m_nCount slots, and a null slot is a tile that
// was never made. Each comparison adds 0 or 1.
long TileCount(const CPaintCellMap& map)
{
    long count = 0;
    for (unsigned long i = 0; i < map.m_aTiles.m_nCount; ++i)
        count += map.m_aTiles.m_pData[i] != nullptr;
    return count;
}

// Packs the image into width * height bytes, row by row without padding. If the lock fails the
// result is empty, so a comparison with expected texels fails instead of reading through a null
// pointer.
std::vector<uint8_t> Texels(CImage8& image)
{
    std::vector<uint8_t> texels;
    void* pixels = nullptr;
    if (image.Lock(pixels) != 0 || !pixels)
        return texels;
    // Rows lie SW() bytes apart in memory, which need not equal the width, so the offset is built
    // from SW() and not from GetWidth().
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            texels.push_back(static_cast<uint8_t*>(pixels)[y * image.SW() + x]);
    (void)image.Unlock();
    return texels;
}

// The counterpart of Texels: takes packed rows and spreads them over the image's own row step. The
// vector must hold at least width * height entries, since the index isn't checked. The caller owns
// the image.
std::unique_ptr<CImage8> Texture(int32_t width, int32_t height, const std::vector<uint8_t>& texels)
{
    auto image = std::make_unique<CImage8>(width, height);
    void* pixels = nullptr;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so can't stand
    // in a function that returns one.
    EXPECT_EQ(image->Lock(pixels), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            static_cast<uint8_t*>(pixels)[y * image->SW() + x] = texels[size_t(y * width + x)];
    (void)image->Unlock();
    return image;
}

// What a refused operation must leave as it was: every cell and every field
// a layer operation may touch.
struct CLayerState
{
    // Row by row, one entry per cell. The same entries could belong to a 2 × 3 and a 3 × 2 layer;
    // the two sides below tell them apart.
    std::vector<uint64_t> m_aCells;
    long m_nWidth, m_nHeight;
    float m_rDepth, m_rScale;
    gCRPoint m_ptOffset;
    // Compared by address, so swapping the grain for an equal copy counts as a change. The texels
    // below catch the other case, the same image with altered contents.
    const CImage8* m_pTexture;
    std::vector<uint8_t> m_aTexels;
    float m_rOpacity;
    long m_nVisible, m_nBlend, m_nBump, m_nLocks;
    std::u16string m_sName;

    // Reads the layer through its getters and CellAt. Fields without an initialiser are each
    // assigned here, so a field added to the struct must be filled here too, or the comparison
    // reads an indeterminate value.
    static CLayerState Of(CLayer& layer)
    {
        CLayerState s;
        s.m_nWidth = layer.Width();
        s.m_nHeight = layer.Height();
        for (int32_t y = 0; y < layer.Height(); ++y)
            for (int32_t x = 0; x < layer.Width(); ++x)
            {
                const CPaintCell c = CellAt(layer, x, y);
                // Colour in the upper 32 bits, the cell's second word in the lower. The cast to 64
                // bits comes before the shift, because a 32-bit value can't be shifted by 32.
                s.m_aCells.push_back(uint64_t(c.m_pxColour.Value()) << 32 | c.SecondWord());
            }
        s.m_rDepth = layer.PaperTextureDepth();
        s.m_rScale = layer.PaperTextureScale();
        s.m_ptOffset = layer.PaperTextureOffset();
        s.m_pTexture = layer.PaperTexture();
        if (layer.PaperTexture())
            s.m_aTexels = Texels(*layer.PaperTexture());
        s.m_rOpacity = layer.LayerOpacity();
        s.m_nVisible = layer.LayerVisible();
        s.m_nBlend = layer.LayerBlendMode();
        s.m_nBump = layer.LayerBumpBlending();
        // One bit per lock, each getter giving 0 or 1: lock all alone is 1 << 3 = 8, and together
        // with preserve pixels 10. The copy test relies on bit 3 being lock all.
        s.m_nLocks = layer.LayerPreserveTransparency() | layer.PreservePixels() << 1 | layer.PreservePosition() << 2 |
                     layer.LayerLockAll() << 3 | layer.LayerLockAlphaToLayerBelow() << 4;
        const gCString name = layer.LayerName();
        // Copies by pointer and length, so the snapshot owns its text and doesn't change when the
        // layer is renamed.
        s.m_sName.assign(name.GetBuffer(), size_t(name.GetLength()));
        return s;
    }
    // Compares member by member, floats exactly. That suits values that were left alone or copied,
    // not values worked out anew.
    bool operator==(const CLayerState&) const = default;
};

// Gives each test its own backbone, undo recorder and interface module, so counts and prepared
// answers start fresh. Layers made inside a test body are gone before these members are, so their
// destructors still find a backbone.
class LayerTest : public ::testing::Test
{
protected:
    LayerTest() { m_Backbone.m_pUndo = &m_Undo; }

    // A layer of that size with paint in its first tile and a grain.
    std::unique_ptr<CLayer> PaintedLayer(int32_t width = 40, int32_t height = 30)
    {
        // One opaque cell with relief, shine and metal, and one half transparent flat cell, so
        // that a lost alpha or a lost height both show up. The size must be at least 6 × 5 to
        // contain them.
        auto layer = std::make_unique<CLayer>();
        EXPECT_EQ(layer->SetSize(width, height), 0);
        Paint(*layer, 3, 4, Cell(0xFF102030u, 7, 9, 2));
        Paint(*layer, 5, 4, Cell(0x80405060u, 0, 0, 0));
        // This image is destroyed on return; the layer goes on with the copy that SetPaperTexture
        // made.
        auto grain = Texture(2, 2, {10, 20, 30, 40});
        EXPECT_EQ(layer->SetPaperTexture(grain.get()), 0);
        layer->SetLayerName(gCString(u"painted"));
        return layer;
    }

    // Declaration order matters here: members are destroyed in reverse, so each scope object ends
    // before the backbone or module it points to.
    CUndoRecorderStub m_Undo;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
};

// Not even a size is set first, so these are the constructor's values alone, and a layer without a
// size must already count as empty.
TEST_F(LayerTest, ANewLayerIsAVisiblePaintLayerWithTheDefaultGrainSettings)
{
    CLayer layer;
    EXPECT_EQ(layer.LayerType(), CLayerBase::kLayerPaint);
    EXPECT_EQ(layer.LayerVisible(), 1);
    EXPECT_EQ(layer.LayerBlendMode(), 0);
    EXPECT_FLOAT_EQ(layer.PaperTextureDepth(), 0.5f);
    EXPECT_FLOAT_EQ(layer.PaperTextureScale(), 0.5f);
    EXPECT_EQ(layer.PaperTexture(), nullptr);
    EXPECT_EQ(layer.FileBlockHeaderID(), 0xFF003086u);
    EXPECT_EQ(layer.IsEmptyLayer(), 1);
}

TEST_F(LayerTest, SizeIsTheMapsAndNegativeSidesAreRefused)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(300, 200), 0);
    EXPECT_EQ(layer.Width(), 300);
    EXPECT_EQ(layer.Height(), 200);
    EXPECT_EQ(layer.Size(), gCPoint(300, 200));
    // Both sides must lie between 0 and the largest signed 32-bit value. The two calls break one
    // end each, and the size read afterwards shows that a refused call leaves the old one in
    // place.
    EXPECT_EQ(layer.SetSize(-1, 5), 6);
    EXPECT_EQ(layer.SetSize(5, long(INT32_MAX) + 1), 6);
    EXPECT_EQ(layer.Size(), gCPoint(300, 200));
}

TEST_F(LayerTest, DryingAnEmptyLayerMakesNoTileAndReWettingWetsNoEmptyCell)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(300, 200), 0);
    // Both operations may visit only tiles that exist. Making one for each area they pass would
    // cost memory for a layer with nothing on it, hence the count of 0.
    EXPECT_EQ(layer.Dry(), 0);
    EXPECT_EQ(layer.ReWet(), 0);
    EXPECT_EQ(TileCount(layer.PaintCellMap()), 0);

    // A wet painted cell, a relief without colour, and an empty cell in the
    // same tile.
    Paint(layer, 5, 5, Cell(0xFF112233u, 40, 0x81, 3));
    Paint(layer, 7, 5, Cell(0x00000000u, 12, 0, 0));
    ASSERT_EQ(layer.Dry(), 0);
    EXPECT_EQ(CellAt(layer, 5, 5).m_nShine, 0x80) << "drying clears only the wet flag";
    EXPECT_EQ(CellAt(layer, 5, 5).m_nHeight, 40);
    ASSERT_EQ(layer.ReWet(), 0);
    EXPECT_EQ(CellAt(layer, 5, 5).m_nShine, 0x81);
    EXPECT_TRUE(CellAt(layer, 7, 5).IsWet()) << "a relief holds paint even without alpha";
    // Cell 6 lies between the two painted ones in the same tile, so wetting passes over it.
    // Setting the flag there would turn an empty cell into one that isn't.
    EXPECT_TRUE(CellAt(layer, 6, 5).IsEmpty());
    EXPECT_EQ(TileCount(layer.PaintCellMap()), 1);
}

TEST_F(LayerTest, DryingAHiddenLayerReachesItsSpilledCellsAndLeavesItSpilled)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(200, 200), 0);
    Paint(layer, 150, 150, Cell(0xFF000000u, 0, 0x81, 0));
    // Hiding the layer spills its cells, and IsLoaded then gives 0. The assertion after it makes
    // sure that the test really starts from the spilled state.
    ASSERT_EQ(layer.SetLayerVisible(0), 0);
    ASSERT_EQ(layer.IsLoaded(), 0);
    ASSERT_EQ(layer.Dry(), 0);
    // Asked before Load, since loading would hide whether Dry had left the layer loaded. Only
    // after Load is the dried cell read back.
    EXPECT_EQ(layer.IsLoaded(), 0);
    ASSERT_EQ(layer.Load(), 0);
    EXPECT_EQ(CellAt(layer, 150, 150).m_nShine, 0x80);
}

// The grain's relief, worked out by hand from the rule: a 2 × 2 grain laid
// cell for cell on a 2 × 2 layer (scale 0.5 is one texel per cell, no
// offset), so every sample is a texel.
struct CBumpCase
{
    const char* name;
    // A width of 0 stands for no grain: the test then skips SetPaperTexture.
    int32_t textureWidth, textureHeight;
    std::vector<uint8_t> texels;
    float depth, scale;
    int32_t width, height;
    // Alpha of every cell, row by row; 0 leaves the cell out.
    std::vector<uint32_t> alphas;
    long h;
    // Expected heights, for example in the first case: b = 60 + 127 = 187, then texel 0 gives 187,
    // 255 gives 187 - 127 = 60, 100 gives 137 and 50 gives 162. With negative depth texel 100
    // gives 60 + ceil(155 / 2) = 138.
    std::vector<uint16_t> heights;
    // From alpha 253 up the shine is 250 with the wet bit, 251. Below that it follows the alpha:
    // 128 * 250 >> 8 = 125, which is odd already, and 252 * 250 >> 8 = 246, which the wet bit
    // makes 247.
    std::vector<uint8_t> shines;
};

TEST_F(LayerTest, AddBumpToFlatPaintRaisesGrainOrEvenReliefByTheRule)
{
    // The first case holds one alpha of 253 on purpose, the lowest that still counts as opaque.
    // The case without grain goes one lower, to 252, where the cell gets a shine but no height.
    const std::vector<CBumpCase> cases = {
        // d = 128: b = h + 127, height b - floor(V / 2).
        {"textured, positive depth", 2, 2, {0, 255, 100, 50}, 0.25f, 0.5f, 2, 2, {255, 255, 255, 253}, 60,
         {187, 60, 137, 162}, {251, 251, 251, 251}},
        // d = -128: b = h, height h + ceil((255 - V) / 2).
        {"textured, negative depth", 2, 2, {0, 255, 100, 50}, -0.25f, 0.5f, 2, 2, {255, 255, 255, 255}, 60,
         {188, 60, 138, 163}, {251, 251, 251, 251}},
        {"textured, depth 0 is h everywhere", 2, 2, {0, 255, 100, 50}, 0.0f, 0.5f, 2, 2, {255, 255, 255, 255}, 60,
         {60, 60, 60, 60}, {251, 251, 251, 251}},
        // One cell below alpha 253: the even relief for all, whatever the
        // grain; the translucent cell only gets its shine.
        {"one translucent cell, even relief", 2, 2, {0, 255, 100, 50}, 0.25f, 0.5f, 2, 2, {255, 255, 255, 128}, 60,
         {60, 60, 60, 0}, {251, 251, 251, 125}},
        {"one missing cell, even relief", 2, 2, {0, 255, 100, 50}, 0.25f, 0.5f, 2, 2, {255, 255, 255, 0}, 60,
         {60, 60, 60, 0}, {251, 251, 251, 0}},
        {"no grain, even relief", 0, 0, {}, 0.25f, 0.5f, 2, 2, {255, 254, 253, 252}, 60, {60, 60, 60, 0},
         {251, 251, 251, (252 * 250 >> 8) | 1}},
        // Scale 0 steps two texels per cell over a grain one texel wide and
        // high: the position must wrap within the grain every step.
        {"grain smaller than one step", 1, 1, {90}, 0.5f, 0.0f, 3, 3, std::vector<uint32_t>(9, 255), 60,
         std::vector<uint16_t>(9, 60), std::vector<uint8_t>(9, 251)},
    };
    for (const CBumpCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayer layer;
        ASSERT_EQ(layer.SetSize(c.width, c.height), 0);
        // Index i is cell (i % width, i / width), so 3 in a layer two wide is (1, 1). Cells start
        // with height 0, so an older relief can't hide the new one, and with metal 9, so a metal
        // of 0 afterwards shows that it was reset.
        for (int32_t i = 0; i < c.width * c.height; ++i)
            if (c.alphas[size_t(i)])
                Paint(layer, i % c.width, i / c.width, Cell(c.alphas[size_t(i)] << 24 | 0x336699u, 0, 0, 9));
        if (c.textureWidth)
        {
            // The grain is destroyed at the end of this block, before the bump is added, so the
            // relief has to come from the layer's own copy.
            auto grain = Texture(c.textureWidth, c.textureHeight, c.texels);
            ASSERT_EQ(layer.SetPaperTexture(grain.get()), 0);
        }
        layer.SetPaperTextureDepth(c.depth);
        layer.SetPaperTextureScale(c.scale);
        ASSERT_EQ(layer.AddBumpToFlatPaint(c.h), 0);
        for (int32_t i = 0; i < c.width * c.height; ++i)
        {
            SCOPED_TRACE(testing::Message() << "cell " << i);
            const CPaintCell cell = CellAt(layer, i % c.width, i / c.width);
            EXPECT_EQ(cell.m_nHeight, c.heights[size_t(i)]);
            EXPECT_EQ(cell.m_nShine, c.shines[size_t(i)]);
            EXPECT_EQ(cell.m_nMetal, 0);
            if (c.alphas[size_t(i)] == 0)
            {
                EXPECT_TRUE(cell.IsEmpty()) << "an empty cell is not made into invisible paint";
            }
        }
    }
}

TEST_F(LayerTest, AddBumpToFlatPaintKeepsAHigherReliefAndFollowsTheGrainOffset)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(2, 1), 0);
    Paint(layer, 0, 0, Cell(0xFF000000u, 1000, 0, 0));
    Paint(layer, 1, 0, Cell(0xFF000000u, 0, 0, 0));
    // A 4 × 1 grain: tx = (4 - 2) / 2 - 1 = 0 with offset 1, so cell 0
    // samples texel 0 (V 0) and cell 1 texel 1 (V 200).
    auto grain = Texture(4, 1, {0, 200, 255, 255});
    ASSERT_EQ(layer.SetPaperTexture(grain.get()), 0);
    layer.SetPaperTextureOffset(gCRPoint(1.0f, 0.0f));
    layer.SetPaperTextureDepth(0.25f);
    ASSERT_EQ(layer.AddBumpToFlatPaint(60), 0);
    EXPECT_EQ(CellAt(layer, 0, 0).m_nHeight, 1000) << "the new relief 187 is lower";
    // Texel 200 takes off 100, which leaves 87. That is above the cell's old height of 0, so here
    // the new relief wins.
    EXPECT_EQ(CellAt(layer, 1, 0).m_nHeight, 60 + 127 - 100);
}

TEST_F(LayerTest, TheAlphaMapOfOneCellIsFiveByFiveAroundItWithABorderOfTwo)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(64, 64), 0);
    Paint(layer, 10, 20, Cell(0xC8123456u));
    // Relief without alpha is not part of the alpha map.
    Paint(layer, 40, 40, Cell(0x00000000u, 5, 0, 0));
    // A position the call can't produce for this paint, so the check of the origin below proves
    // that it was written.
    gCPoint origin(-1, -1);
    std::unique_ptr<CImage8> map = layer.CreateAlphaMapFromLayer(2, origin);
    ASSERT_NE(map, nullptr);
    // One cell with a border of 2 on either side is 2 + 1 + 2 = 5, starting at (10 - 2, 20 - 2).
    // Had the relief at (40, 40) counted, the map would be 35 × 25.
    EXPECT_EQ(map->GetWidth(), 5);
    EXPECT_EQ(map->GetHeight(), 5);
    EXPECT_EQ(origin, gCPoint(8, 18));
    const std::vector<uint8_t> texels = Texels(*map);
    // Pixel 12 is row 2, column 2 of the five by five map, its centre. The others belong to the
    // border and must be 0.
    for (size_t i = 0; i < texels.size(); ++i)
        EXPECT_EQ(texels[i], i == 12 ? 0xC8 : 0) << "pixel " << i;
}

TEST_F(LayerTest, NoAlphaMapWithoutPaintOrWithANegativeBorder)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(64, 64), 0);
    gCPoint origin(7, 7);
    EXPECT_EQ(layer.CreateAlphaMapFromLayer(2, origin), nullptr);
    Paint(layer, 10, 20, Cell(0xFF000000u));
    EXPECT_EQ(layer.CreateAlphaMapFromLayer(-1, origin), nullptr);
    // A border that is valid by itself but gives a width of 1 + 2 * INT32_MAX, more than 32 bits
    // hold. It must be refused, not wrapped to a small size.
    EXPECT_EQ(layer.CreateAlphaMapFromLayer(long(INT32_MAX), origin), nullptr);
    // None of the three failed calls may write the origin, so the caller's value survives.
    EXPECT_EQ(origin, gCPoint(7, 7));
}

TEST_F(LayerTest, TheLayersOwnGrainChangesNothingEvenUnderLockAllAndAnyOtherIsRefused)
{
    auto layer = PaintedLayer();
    CImage8* own = layer->PaperTexture();
    ASSERT_NE(own, nullptr);
    layer->SetLayerLockAll(1);
    // Taken after the lock is set, because the locks are part of the state compared.
    const CLayerState before = CLayerState::Of(*layer);

    // Handing a layer its own grain, as happens when settings are read and applied again, succeeds
    // before the lock matters: no notice, same image, same address.
    EXPECT_EQ(layer->SetPaperTexture(own), 0);
    EXPECT_EQ(m_UI.CountOf(msgLayerLocked), 0);
    EXPECT_EQ(CLayerState::Of(*layer), before);

    auto other = Texture(2, 2, {1, 2, 3, 4});
    m_UI.m_aAnswers[msgLayerLocked] = 77;
    EXPECT_EQ(layer->SetPaperTexture(other.get()), 77);
    // Removing the grain is a change like any other, so null is refused under lock all too.
    EXPECT_EQ(layer->SetPaperTexture(nullptr), 77);
    EXPECT_EQ(m_UI.CountOf(msgLayerLocked), 2);
    EXPECT_EQ(CLayerState::Of(*layer), before);
}

TEST_F(LayerTest, GivingTheSameImageTwiceMakesANewCopyEachTime)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(8, 8), 0);
    auto source = Texture(3, 2, {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(layer.SetPaperTexture(source.get()), 0);
    ASSERT_NE(layer.PaperTexture(), source.get());
    // Spoil the copy: a second call that kept it would keep the spoiled one.
    void* pixels = nullptr;
    ASSERT_EQ(layer.PaperTexture()->Lock(pixels), 0);
    static_cast<uint8_t*>(pixels)[0] = 99;
    (void)layer.PaperTexture()->Unlock();
    // The source pointer is the same as before, yet the call must copy again. Skipping it because
    // the source is known would leave the 99 in place.
    ASSERT_EQ(layer.SetPaperTexture(source.get()), 0);
    EXPECT_EQ(Texels(*layer.PaperTexture()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(layer.SetPaperTexture(nullptr), 0);
    EXPECT_EQ(layer.PaperTexture(), nullptr);
}

struct CPaperOffsetCase
{
    const char* name;
    gCPoint previous;
    SDocResize resize;
    // The offset and scale expected after the resize. The layer is new in each case, so it starts
    // with offset 0 and scale 0.5.
    gCRPoint offset;
    float scale;
};

TEST_F(LayerTest, APaperGrainStaysInPlaceThroughADocumentResize)
{
    // Stretch 1 scales the document to the new size; stretch 0 keeps its scale and places it at
    // the offset.
    auto resize = [](int32_t w, int32_t h, int32_t stretch, gCPoint offset) {
        SDocResize r;
        r.m_nWidth = w;
        r.m_nHeight = h;
        r.m_fStretch = stretch;
        r.m_ptOffset = offset;
        return r;
    };
    // The offset moves by half the difference of the sizes, plus the placement: (1000 - 2000) / 2
    // = -500 for the stretch, (1000 - 1200) / 2 + 30 = -70 and (1000 - 900) / 2 - 20 = 30 for the
    // placed document.
    const std::vector<CPaperOffsetCase> cases = {
        {"stretch to twice the size", {1000, 1000}, resize(2000, 2000, 1, {0, 0}), {-500.0f, -500.0f},
         std::sqrt(0.5f)},
        {"stretch to the same size", {1000, 1000}, resize(1000, 1000, 1, {0, 0}), {0.0f, 0.0f}, 0.5f},
        {"placed at an offset", {1000, 1000}, resize(1200, 900, 0, {30, -20}), {-70.0f, 30.0f}, 0.5f},
        // A document without a size gives no ratio: the scale stays rather
        // than becoming a division by zero.
        {"stretch from no size", {0, 0}, resize(100, 100, 1, {0, 0}), {-50.0f, -50.0f}, 0.5f},
    };
    for (const CPaperOffsetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayer layer;
        // No grain is set: the offset and scale are kept up to date even for a layer without a
        // texture.
        layer.UpdatePaperOffset(&c.resize, c.previous);
        EXPECT_FLOAT_EQ(layer.PaperTextureOffset().x, c.offset.x);
        EXPECT_FLOAT_EQ(layer.PaperTextureOffset().y, c.offset.y);
        EXPECT_FLOAT_EQ(layer.PaperTextureScale(), c.scale);
    }
}

TEST_F(LayerTest, TheGrainIsCentredOnTheCanvasAndWrappedIntoItself)
{
    CLayer layer;
    auto grain = Texture(64, 32, std::vector<uint8_t>(64 * 32, 1));
    ASSERT_EQ(layer.SetPaperTexture(grain.get()), 0);
    layer.SetPaperTextureOffset(gCRPoint(3.0f, 4.0f));
    layer.SetQK3PaperTextureOffset();
    EXPECT_EQ(layer.PaperTextureOffset(), gCRPoint(3.0f, 4.0f)) << "no canvas: nothing";

    CFakeCanvas canvas;
    // An odd width against an even grain gives a half, which makes the rounding visible, and a
    // canvas wider than the grain makes the position negative, which needs the wrap. The old
    // offset (3, 4) is replaced, not added to.
    canvas.m_nWidth = 101;
    canvas.m_nHeight = 20;
    m_Backbone.m_pCanvas = &canvas;
    layer.SetQK3PaperTextureOffset();
    // (64 - 101) / 2 = -18.5 rounds away to -19, wrapped to 45; (32 - 20) / 2 = 6.
    EXPECT_EQ(layer.PaperTextureOffset(), gCRPoint(45.0f, 6.0f));
}

TEST_F(LayerTest, ResizeAndQuarterTurnsMoveTheCellsAndPassOnTheMapsRefusals)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(300, 200), 0);
    Paint(layer, 60, 10, Cell(0xFF0000FFu));
    SDocResize r;
    r.m_nWidth = 200;
    r.m_nHeight = 200;
    r.m_ptOffset = gCPoint(-50, 0);
    // The offset of -50 moves the cell from x = 60 to x = 10.
    ASSERT_EQ(layer.Resize(&r), 0);
    EXPECT_EQ(layer.Size(), gCPoint(200, 200));
    // The layer's own size field must follow the map's, as must the height after the quarter turn
    // below.
    EXPECT_EQ(layer.m_nWidth, 200);
    EXPECT_EQ(CellAt(layer, 10, 10).m_pxColour.Value(), 0xFF0000FFu);

    const CLayerState before = CLayerState::Of(layer);
    SDocResize bad = r;
    bad.m_nWidth = -1;
    EXPECT_EQ(layer.Resize(&bad), 6);
    EXPECT_EQ(layer.Resize(nullptr), 6);
    EXPECT_EQ(CLayerState::Of(layer), before);

    CLayer turned;
    ASSERT_EQ(turned.SetSize(2, 1), 0);
    Paint(turned, 0, 0, Cell(0xFF0000AAu));
    Paint(turned, 1, 0, Cell(0xFF0000BBu));
    // Argument 1 turns clockwise: the left cell of the row becomes the top one of the column, the
    // right cell the bottom one.
    ASSERT_EQ(turned.RotateDocument90(1), 0);
    EXPECT_EQ(turned.Size(), gCPoint(1, 2));
    EXPECT_EQ(turned.m_nHeight, 2);
    EXPECT_EQ(CellAt(turned, 0, 0).m_pxColour.Value(), 0xFF0000AAu);
    EXPECT_EQ(CellAt(turned, 0, 1).m_pxColour.Value(), 0xFF0000BBu);
    // Argument 0 turns back. A second clockwise turn would also give a 2 × 1 layer, but with the
    // first cell at (1, 0), so the colour check tells the two apart.
    ASSERT_EQ(turned.RotateDocument90(0), 0);
    EXPECT_EQ(turned.Size(), gCPoint(2, 1));
    EXPECT_EQ(CellAt(turned, 0, 0).m_pxColour.Value(), 0xFF0000AAu);
}

TEST_F(LayerTest, CopyTakesCellsPropertiesAndGrainButNotTheName)
{
    auto source = PaintedLayer();
    source->SetLayerOpacity(0.25f);
    source->SetLayerBlendMode(3);
    source->SetLayerBumpBlending(2);
    source->SetPaperTextureDepth(-0.75f);
    source->SetPaperTextureScale(0.9f);
    // A source under lock all still gives its copy the same grain.
    source->SetLayerLockAll(1);
    CLayer copy;
    copy.SetLayerName(gCString(u"mine"));
    ASSERT_EQ(copy.Copy(source.get()), 0);
    CLayerState expected = CLayerState::Of(*source);
    CLayerState got = CLayerState::Of(copy);
    EXPECT_NE(got.m_pTexture, expected.m_pTexture) << "the copy owns a grain of its own";
    EXPECT_EQ(got.m_sName, u"mine");
    // Address and name are meant to differ and were checked just above. Making them equal lets one
    // comparison cover the remaining fields, lock all included.
    got.m_pTexture = expected.m_pTexture;
    got.m_sName = expected.m_sName;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(m_UI.CountOf(msgLayerLocked), 0);

    // A layer copied onto itself stays as it was, grain included.
    const CLayerState self = CLayerState::Of(*source);
    // Copy refuses a locked target, and here the source is its own target. The lock is therefore
    // lifted for the call, and its bit is put back into the snapshot before comparing.
    source->SetLayerLockAll(0);
    ASSERT_EQ(source->Copy(source.get()), 0);
    CLayerState selfAfter = CLayerState::Of(*source);
    selfAfter.m_nLocks |= 1 << 3;
    EXPECT_EQ(selfAfter, self);

    // A source without grain leaves the copy without one.
    CLayer plain;
    ASSERT_EQ(plain.SetSize(4, 4), 0);
    // The first copy also took over lock all, which would make the next one be refused.
    copy.SetLayerLockAll(0);
    ASSERT_EQ(copy.Copy(&plain), 0);
    EXPECT_EQ(copy.PaperTexture(), nullptr);
    EXPECT_EQ(copy.Size(), gCPoint(4, 4));
}

TEST_F(LayerTest, CopyRefusesLayersThatAreNotPlainPaintLayers)
{
    auto source = PaintedLayer();
    CLayer copy;
    ASSERT_EQ(copy.SetSize(5, 5), 0);
    const CLayerState before = CLayerState::Of(copy);
    CLayerBase group;
    group.SetLayerType(CLayerBase::kLayerGroupOpen);
    EXPECT_EQ(copy.Copy(&group), 6);
    EXPECT_EQ(copy.Copy(nullptr), 6);
    // The type is checked on both sides: first a text layer as source, then as source and target,
    // since equal types alone are not enough.
    source->SetLayerType(CLayerBase::kLayerText);
    EXPECT_EQ(copy.Copy(source.get()), 6);
    copy.SetLayerType(CLayerBase::kLayerText);
    EXPECT_EQ(copy.Copy(source.get()), 6);
    copy.SetLayerType(CLayerBase::kLayerPaint);
    EXPECT_EQ(CLayerState::Of(copy), before);
}

struct CLockCase
{
    std::string name;
    // 0 lock all, 1 preserve pixels.
    int lock;
    // The result is what the operation returned. The second layer supplies foreign cells and a
    // foreign grain, and the canvas info foreign paper settings, so an operation that got past the
    // lock would leave a trace.
    std::function<long(CLayer&, CLayer& other, CCanvasInfo& info)> operation;
};

TEST_F(LayerTest, EveryLockRefusalTellsTheInterfaceAndChangesNothing)
{
    const std::vector<std::pair<std::string, std::function<long(CLayer&, CLayer&, CCanvasInfo&)>>> paintChanges = {
        {"Clear", [](CLayer& l, CLayer&, CCanvasInfo&) { return l.Clear(); }},
        {"Dry", [](CLayer& l, CLayer&, CCanvasInfo&) { return l.Dry(); }},
        {"ReWet", [](CLayer& l, CLayer&, CCanvasInfo&) { return l.ReWet(); }},
        {"Copy", [](CLayer& l, CLayer& o, CCanvasInfo&) { return l.Copy(&o); }},
        {"AddBumpToFlatPaint", [](CLayer& l, CLayer&, CCanvasInfo&) { return l.AddBumpToFlatPaint(60); }},
        {"HandleLayerInfoRequest apply",
         [](CLayer& l, CLayer&, CCanvasInfo& i) { return l.HandleLayerInfoRequest(&i, 1); }},
        {"canvas info set", [](CLayer& l, CLayer&, CCanvasInfo& i) { return l.ProcessData(msgCanvasInfo, &i, 0, 1); }},
    };
    std::vector<CLockCase> cases;
    // Each of these runs under both locks, while SetPaperTexture is added for lock all alone,
    // because preserve pixels doesn't guard the grain. That makes 7 * 2 + 1 = 15 cases.
    for (const auto& [name, operation] : paintChanges)
    {
        cases.push_back({name + " under lock all", 0, operation});
        cases.push_back({name + " under preserve pixels", 1, operation});
    }
    cases.push_back({"SetPaperTexture under lock all", 0,
                     [](CLayer& l, CLayer& o, CCanvasInfo&) { return l.SetPaperTexture(o.PaperTexture()); }});

    m_UI.m_aAnswers[msgLayerLocked] = 77;
    for (const CLockCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto layer = PaintedLayer();
        CLayer other;
        ASSERT_EQ(other.SetSize(9, 9), 0);
        Paint(other, 1, 1, Cell(0xFFFFFFFFu, 3, 0, 0));
        auto otherGrain = Texture(1, 1, {200});
        ASSERT_EQ(other.SetPaperTexture(otherGrain.get()), 0);
        CCanvasInfo info;
        info.m_rPaperTextureScale = 0.9f;
        info.m_rPaperTextureDepth = 0.1f;
        info.m_imPaperTexture = otherGrain.get();
        if (c.lock == 0)
            layer->SetLayerLockAll(1);
        else
            layer->SetPreservePixels(1);
        const CLayerState before = CLayerState::Of(*layer);
        // The modules live as long as the test and go on counting over the cases, so each case
        // compares with the counts at its start.
        const long notices = m_UI.CountOf(msgLayerLocked);
        const long redraws = m_Backbone.CountOf(msgCanvasRefresh);

        EXPECT_EQ(c.operation(*layer, other, info), 77) << "the notice's answer is the result";
        EXPECT_EQ(m_UI.CountOf(msgLayerLocked), notices + 1);
        // A refused change must not ask for a redraw either, which matters for the two canvas info
        // cases.
        EXPECT_EQ(m_Backbone.CountOf(msgCanvasRefresh), redraws);
        EXPECT_EQ(CLayerState::Of(*layer), before);
    }
}

TEST_F(LayerTest, LocksThatGuardOtherThingsLetPaintChangesThrough)
{
    const std::vector<std::pair<const char*, void (CLayerBase::*)(long)>> locks = {
        {"preserve position", &CLayerBase::SetPreservePosition},
        {"preserve transparency", &CLayerBase::SetLayerPreserveTransparency},
        {"lock alpha to layer below", &CLayerBase::SetLayerLockAlphaToLayerBelow},
    };
    for (const auto& [name, set] : locks)
    {
        SCOPED_TRACE(name);
        // A fresh layer for each lock, since Clear empties it. The setter is called through the
        // raw pointer, as unique_ptr has no operator for member pointers.
        auto layer = PaintedLayer();
        (layer.get()->*set)(1);
        EXPECT_EQ(layer->Dry(), 0);
        EXPECT_EQ(layer->Clear(), 0);
        EXPECT_EQ(layer->IsEmptyLayer(), 1);
        EXPECT_EQ(m_UI.CountOf(msgLayerLocked), 0);
    }
    // The grain is guarded by lock all only.
    auto layer = PaintedLayer();
    layer->SetPreservePixels(1);
    EXPECT_EQ(layer->SetPaperTexture(nullptr), 0);
    EXPECT_EQ(layer->PaperTexture(), nullptr);
}

TEST_F(LayerTest, TheCanvasInfoIsReadFromAndAppliedToTheLayersPaper)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(8, 8), 0);
    layer.SetPaperTextureDepth(-0.3f);
    layer.SetPaperTextureScale(0.7f);
    CCanvasInfo info;
    // The last argument chooses the direction: 0 fills the info from the layer, 1 applies the info
    // to the layer.
    ASSERT_EQ(layer.ProcessData(msgCanvasInfo, &info, 0, 0), 0);
    EXPECT_EQ(info.m_imPaperTexture, nullptr);
    EXPECT_FLOAT_EQ(info.m_rPaperTextureDepth, -0.3f);
    EXPECT_FLOAT_EQ(info.m_rPaperTextureScale, 0.7f);
    EXPECT_EQ(info.m_pxPaperColour.Value(), 0u);
    EXPECT_EQ(info.m_nPaperOpacity, 0);
    EXPECT_FLOAT_EQ(info.m_rPaperShine, 0.0f);
    EXPECT_FLOAT_EQ(info.m_rPaperReflect, 0.0f);

    auto grain = Texture(2, 1, {5, 6});
    info.m_imPaperTexture = grain.get();
    info.m_rPaperTextureDepth = 0.2f;
    info.m_rPaperTextureScale = 0.4f;
    m_Backbone.m_aAnswers[msgCanvasRefresh] = 31;
    EXPECT_EQ(layer.ProcessData(msgCanvasInfo, &info, 0, 1), 31) << "the redraw's answer is the result";
    ASSERT_EQ(m_Backbone.CountOf(msgCanvasRefresh), 1);
    // The redraw request carries the layer itself as its data.
    EXPECT_EQ(m_Backbone.RequestsOf(msgCanvasRefresh)[0].m_pData, &layer);
    EXPECT_FLOAT_EQ(layer.PaperTextureDepth(), 0.2f);
    EXPECT_FLOAT_EQ(layer.PaperTextureScale(), 0.4f);
    ASSERT_NE(layer.PaperTexture(), nullptr);
    EXPECT_NE(layer.PaperTexture(), grain.get());
    EXPECT_EQ(Texels(*layer.PaperTexture()), (std::vector<uint8_t>{5, 6}));

    // Reading it back names the layer's own grain; applying that changes
    // nothing of the grain.
    CCanvasInfo back;
    ASSERT_EQ(layer.HandleLayerInfoRequest(&back, 0), 0);
    EXPECT_EQ(back.m_imPaperTexture, layer.PaperTexture());
    CImage8* own = layer.PaperTexture();
    // The redraw is asked for even when the grain stays the same, so its answer 31 comes back here
    // too.
    EXPECT_EQ(layer.HandleLayerInfoRequest(&back, 1), 31);
    EXPECT_EQ(layer.PaperTexture(), own);

    // Without an info there is nothing to apply, and an unknown message is not the layer's to
    // handle. Both give 0 and not the 31 that a redraw would answer.
    EXPECT_EQ(layer.HandleLayerInfoRequest(nullptr, 1), 0);
    EXPECT_EQ(layer.ProcessData(0xFF001234u, &info, 0, 1), 0);
}

TEST_F(LayerTest, MovingToAPaintLayerHandsOverCellsPropertiesAndGrain)
{
    auto source = PaintedLayer();
    source->SetLayerOpacity(0.5f);
    source->SetLayerBlendMode(4);
    source->SetLayerBumpBlending(1);
    source->SetPaperTextureDepth(0.8f);
    source->SetPaperTextureScale(0.3f);
    // Hiding spills the cells, so the move has to hand over a spilled map and not one in memory.
    ASSERT_EQ(source->SetLayerVisible(0), 0);
    const CLayerState expected = CLayerState::Of(*source);
    const CImage8* grain = source->PaperTexture();
    // The flag is shared by the whole class. It is raised here so that the check at the end can
    // see the move clear it.
    CLayer::m_fBackChanged = 1;
    // The snapshot was taken before these two refusals and is compared after the real move, so a
    // refusal that damaged the source would show there.
    EXPECT_EQ(source->MoveToPaintLayer(source.get()), 6);
    EXPECT_EQ(source->MoveToPaintLayer(nullptr), 6);

    CLayer target;
    target.SetPaperTextureScale(0.1f);
    ASSERT_EQ(source->MoveToPaintLayer(&target), 0);
    EXPECT_EQ(target.IsLoaded(), 0) << "the hidden layer's spill moves with its cells";
    const CLayerState got = CLayerState::Of(target);
    EXPECT_EQ(target.PaperTexture(), grain) << "the grain itself moves";
    EXPECT_EQ(got.m_nVisible, 0) << "the visibility is the source's";
    // The comparison includes the name, the locks and the grain's address. So, unlike Copy, a move
    // hands over the name as well, and no second image is made.
    EXPECT_EQ(got, expected);
    // The grain has one owner: were the source to keep its pointer, both layers would hold the
    // same image.
    EXPECT_EQ(source->PaperTexture(), nullptr);
    EXPECT_EQ(source->IsEmptyLayer(), 1);
    EXPECT_EQ(CLayer::m_fBackChanged, 0);
}

struct COverlayCase
{
    const char* name;
    // 0 attached to the layer, 1 to another object, 2 to none, 3 the
    // backbone has no overlay.
    int attached;
    bool detaches;
};

TEST_F(LayerTest, DestroyingALayerHidesAndDetachesTheOverlayOnlyWhenItIsAttachedToIt)
{
    const std::vector<COverlayCase> cases = {
        {"attached to the layer", 0, true},
        {"attached to another object", 1, false},
        {"attached to nothing", 2, false},
        {"no overlay", 3, false},
    };
    for (const COverlayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeXFormOverlayManager& overlay = m_Backbone.m_XFormOverlay;
        // Clears the calls recorded for the case before, as the fake belongs to the fixture and
        // outlives each case.
        overlay = CFakeXFormOverlayManager();
        m_Backbone.m_pXFormOverlay = c.attached == 3 ? nullptr : &overlay;
        // Serves only as an address that is not the layer's.
        int elsewhere = 0;
        auto layer = std::make_unique<CLayer>();
        // Kept before the reset, after which the pointer is null. The address is only compared,
        // never read through.
        const void* address = layer.get();
        overlay.m_pAttached = c.attached == 0 ? address : c.attached == 1 ? &elsewhere : nullptr;
        layer.reset();
        if (c.detaches)
        {
            // Asserted, not expected, because the lines below index both calls. The order counts
            // as well: the overlay is hidden first and then detached.
            ASSERT_EQ(overlay.m_aCalls.size(), 2u);
            EXPECT_EQ(overlay.m_aCalls[0].m_sName, "SetVisibility");
            EXPECT_EQ(overlay.m_aCalls[0].m_nA, 0);
            EXPECT_EQ(overlay.m_aCalls[0].m_nB, 1);
            EXPECT_EQ(overlay.m_aCalls[1].m_sName, "DetachFrom");
            EXPECT_EQ(overlay.m_aCalls[1].m_pObject, address);
            EXPECT_EQ(overlay.m_pAttached, nullptr);
        }
        else
        {
            EXPECT_TRUE(overlay.m_aCalls.empty());
        }
    }
    // The last case left the pointer null, so the fixture's overlay is put back.
    m_Backbone.m_pXFormOverlay = &m_Backbone.m_XFormOverlay;
}
} // namespace layertest
