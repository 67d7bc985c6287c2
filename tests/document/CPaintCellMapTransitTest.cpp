/*
 * Checks how CPaintCellMap turns the 16-bit coverage held in its transit tiles into paint: finding
 * the covered area, merging one colour, merging cells sampled through a clone tool, and clearing
 * the stroke afterwards. A typical test writes coverage and paint straight into tiles, calls
 * MergeTransit and reads the cells back. Expected results come from fixed numbers or from
 * ExpectedColourMerge and ExpectedCloneMerge, which restate the merge one cell at a time through
 * Step and RoundAway. The fixture wires a fake backbone, renderer, canvas and tool around one map;
 * the clone tests script the source through the renderer's callback and read its recorded row
 * calls. Opacity, blend mode and curve are fields of the map and must be set before the merge.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeReferencePanel.h"
#include "CFakeRenderer.h"
#include "CFakeTool.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayerBlend.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CTransitTile.h"
#include "CUndoRecorderStub.h"
#include "PaintGamma.h"
#include "gCMemory.h"
#include "gCFRef.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellmaptransittest
{
using CTile = CPaintCellMap::CPaintCellTile;
// The helpers below split coordinates with >> 7 and & 127, which agrees with this constant only
// while a tile is 128 cells wide and high.
constexpr int32_t kSide = CPaintCellMap::kTileSize;

// The pointer is used after Unlock, so it holds only as long as the tile keeps its pixels. A
// failed Lock is recorded as a test failure but does not stop the helper, which then returns
// whatever Lock left in the pointer, null at the start.
template <class T> T* PixelsOf(CImageBase* image)
{
    void* pixels = nullptr;
    EXPECT_EQ(image->Lock(pixels), 0);
    (void)image->Unlock(); // a plain image's hold ends at once
    return static_cast<T*>(pixels);
}

// Slots run row by row. With three tiles per row, cell (130, 200) lies in tile column 1 and tile
// row 1, so its slot is 3 * 1 + 1 = 4.
long SlotOf(const CPaintCellMap& map, int32_t x, int32_t y)
{
    return long(map.TilesPerRow()) * (y >> 7) + (x >> 7);
}

// Sets one coverage value, making the transit tile as a stroke would.
void SetTransit(CPaintCellMap& map, int32_t x, int32_t y, uint16_t value)
{
    // The 0 lets the map create a missing tile. The assertion below leaves this helper alone, not
    // the calling test, which goes on after recording the failure.
    CTransitTile* tile = map.GetTransitTile(SlotOf(map, x, y), 0);
    ASSERT_NE(tile, nullptr);
    // The low seven bits give the place inside the tile: cell (130, 3) lands at index 3 * 128 + 2
    // = 386.
    PixelsOf<uint16_t>(tile)[(y & 127) * kSide + (x & 127)] = value;
}

// The cell at (x, y), made when `make` is set; null where there is no tile.
CPaintCell* CellAt(CPaintCellMap& map, int32_t x, int32_t y, bool make = false)
{
    // The second argument of GetTile forbids creation when it is 1. Tests rely on that to ask
    // whether a merge made a tile without making one by asking.
    CTile* tile = map.GetTile(SlotOf(map, x, y), make ? 0 : 1);
    return tile ? PixelsOf<CPaintCell>(tile) + (y & 127) * kSide + (x & 127) : nullptr;
}

// Creates the paint tile when needed, so a test that wants an empty slot must not call this for
// any cell of that slot.
void SetCell(CPaintCellMap& map, int32_t x, int32_t y, const CPaintCell& cell)
{
    CPaintCell* at = CellAt(map, x, y, true);
    ASSERT_NE(at, nullptr);
    *at = cell;
}

// Alpha is the top byte of the colour, and the lowest bit of shine is the wet flag, so a shine of
// 0x41 means shine 0x40 on wet paint.
CPaintCell Cell(uint32_t colour, uint16_t height = 0, uint8_t shine = 0, uint8_t metal = 0)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    cell.m_nHeight = height;
    cell.m_nShine = shine;
    cell.m_nMetal = metal;
    return cell;
}

// Compares raw bytes, so the wet bit counts as well. This equals a comparison by fields only while
// CPaintCell has no padding.
bool Same(const CPaintCell& a, const CPaintCell& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Shine is printed with its wet bit included. The longest text, {FFFFFFFF h65535 s255 m255}, has
// 27 characters and fits the buffer.
std::string Show(const CPaintCell& c)
{
    char text[64];
    std::snprintf(text, sizeof text, "{%08X h%u s%u m%u}", uint32_t(c.m_pxColour), c.m_nHeight, c.m_nShine,
                  c.m_nMetal);
    return text;
}

// Counts filled slots, not the length of the array, because clearing a stroke empties the slots
// and leaves the array at its size.
long TransitTileCount(const CPaintCellMap& map)
{
    long n = 0;
    for (unsigned long i = 0; i < map.m_aTransitTiles.m_nCount; ++i)
        n += map.m_aTransitTiles.m_pData[i] != nullptr;
    return n;
}

// --- The merge restated from its rules, cell by cell ---

uint32_t Step(uint32_t p, uint32_t q, uint32_t w)
{
    // Moves p towards q by w/256 of their distance. The two branches keep the unsigned difference
    // from wrapping. Adding 127 rounds to the nearest value with an exact half staying nearer p:
    // Step(0, 200, 128) is 25727 >> 8 = 100, and a weight of 256 lands exactly on q.
    if (p > q)
        return p - (((p - q) * w + 127) >> 8);
    return p + (((q - p) * w + 127) >> 8);
}

// The cast drops the fraction, so adding or taking away a half first rounds to the nearest integer
// with halves going away from zero: 0.5 becomes 1 and 0.49 becomes 0.
int64_t RoundAway(float l)
{
    return int64_t(l <= 0.0f ? l - 0.5f : l + 0.5f);
}

// The response curve from coverage to strength. It rises from zero just past the start to full
// strength, holds, then falls to the floor and stays there.
struct SCurve
{
    // While this is false ExpectedWeight ignores the other fields, so a default SCurve means plain
    // linear coverage.
    bool on = false;
    // Rise, hold and fall are each a share of the range still left, not absolute positions. With
    // start 0.2 and the three at 0.5, the rise ends at 0.2 + 0.8 * 0.5 = 0.6, the hold at 0.8 and
    // the fall at 0.9.
    float start = 0, rise = 0, hold = 0, fall = 0, floor = 0;
};

// The colour merge's weight of coverage t, or 0 for a skipped cell.
uint32_t ExpectedWeight(uint16_t t, float opacity, const SCurve& curve)
{
    float l;
    // The divisor is 65535 / 256, so full coverage at opacity 1 weighs exactly 256, the weight at
    // which Step reaches its target.
    if (!curve.on)
        l = float(t) * opacity / 255.99609375f;
    else
    {
        const float c = float(t) / 65535.0f;
        // Coverage equal to the start is skipped too. This also means c lies strictly above the
        // start further down.
        if (c <= curve.start)
            return 0;
        const float r1 = (1.0f - curve.start) * curve.rise;
        float u;
        // With a rise of 0 this test fails for any c that gets here, so the division by r1 is not
        // reached with a zero divisor.
        if (c < curve.start + r1)
            u = (c - curve.start) / r1;
        else
        {
            // The end of the hold: the end of the rise plus the held share of what remains up to
            // 1.
            const float top = (curve.start + r1) + (1.0f - (curve.start + r1)) * curve.hold;
            if (c < top)
                u = 1.0f;
            else
            {
                const float r2 = (1.0f - top) * curve.fall;
                // Runs from 1 at the top down to the floor over r2; with a floor of 0.4, halfway
                // down gives 1 - 0.5 * 0.6 = 0.7. With a fall of 0, r2 is 0 and the comparison
                // picks the floor before any division.
                u = c < top + r2 ? 1.0f - (c - top) / r2 * (1.0f - curve.floor) : curve.floor;
            }
        }
        l = u * 256.0f * opacity;
    }
    // A negative or tiny strength rounds to zero or below and becomes 0, which the callers treat
    // as a cell to leave alone.
    const int64_t w = RoundAway(l);
    return w <= 0 ? 0 : uint32_t(w);
}

// Gives the cell that should stand after the merge, from the cell before it. The height depends on
// the old alpha and the blend on the old colour, so the new colour is stored only after both were
// read.
CPaintCell ExpectedColourMerge(CPaintCell p, uint16_t t, float opacity, const SCurve& curve, const CLayerBlend& blend,
                               CPixel colour, uint32_t shine, uint32_t metal, bool keepAlpha)
{
    if (t == 0)
        return p;
    const uint32_t w = ExpectedWeight(t, opacity, curve);
    // Besides skipping the cell, this keeps the height formula below from dividing by zero.
    if (w == 0)
        return p;
    // Kept aside because it is needed again after the blend, when keepAlpha puts it back into the
    // new colour.
    const uint32_t alpha = p.m_pxColour.A();
    // Relief sinks when the new paint outweighs the old alpha. Without the minimum it could grow:
    // height 300 with alpha 192 and weight 128 would give 450, and stays 300 instead.
    p.m_nHeight = uint16_t(std::min<uint32_t>(p.m_nHeight, (uint32_t(p.m_nHeight) * alpha) / w));
    // The weight scales the brush colour's own alpha: 256 leaves 255 as it is, while 128 turns it
    // into 32640 >> 8 = 127.
    const CPixel source((uint32_t(colour) & 0xFFFFFF) | (((w * colour.A()) >> 8) << 24));
    CPixel out = blend.Blend(p.m_pxColour, source, PaintGammaTable());
    if (keepAlpha)
        out = CPixel((uint32_t(out) & 0xFFFFFF) | (alpha << 24));
    p.m_pxColour = out;
    p.m_nMetal = uint8_t(Step(p.m_nMetal, metal, w));
    // Above half strength, from 129 on, the cell dries; up to 128 it keeps the wet flag it had.
    const uint8_t wet = w >= 129 ? 0 : (p.m_nShine & 1);
    // The wet bit is masked out of both ends so that it does not take part in the step. The result
    // is masked again because a step can be odd: from 0 to 254 with weight 1 gives 1, which would
    // otherwise read as a wet flag.
    p.m_nShine = uint8_t((Step(p.m_nShine & 0xFE, shine & 0xFE, w) & 0xFE) | wet);
    return p;
}

// Differs from the colour merge in that the target is a whole sampled cell: height, metal, shine
// and the wet flag all come from the sample, and the height steps towards it instead of sinking.
CPaintCell ExpectedCloneMerge(CPaintCell p, const CPaintCell& q, uint16_t t, float opacity, const CLayerBlend& blend,
                              bool keepAlpha)
{
    // The sample's alpha is part of the weight, so a transparent sample or zero coverage both end
    // in weight 0. An opaque sample under full coverage gives about 254.997, hence 255 and not the
    // 256 of the colour merge.
    const int64_t rounded = RoundAway(float(q.m_pxColour.A()) * (opacity * float(t)) / 65535.8984375f);
    const uint32_t w = rounded <= 0 ? 0 : uint32_t(rounded);
    if (w == 0)
        return p;
    p.m_nHeight = uint16_t(Step(p.m_nHeight, q.m_nHeight, w));
    const uint32_t alpha = p.m_pxColour.A();
    // The weight itself serves as the source alpha, since it already contains the sample's alpha;
    // scaling by that alpha again would count it twice.
    CPixel out = blend.Blend(p.m_pxColour, CPixel((w << 24) | (uint32_t(q.m_pxColour) & 0xFFFFFF)), PaintGammaTable());
    if (keepAlpha)
        out = CPixel((uint32_t(out) & 0xFFFFFF) | (alpha << 24));
    p.m_pxColour = out;
    p.m_nMetal = uint8_t(Step(p.m_nMetal, q.m_nMetal, w));
    // From weight 129 the cell takes over the sample's wet flag, so cloning can make dry paint wet
    // as well as the reverse.
    const uint8_t wet = w >= 129 ? (q.m_nShine & 1) : (p.m_nShine & 1);
    p.m_nShine = uint8_t((Step(p.m_nShine & 0xFE, q.m_nShine & 0xFE, w) & 0xFE) | wet);
    return p;
}

CPaintCell RandomCell(std::mt19937& rng)
{
    // A quarter of the cells transparent, a quarter opaque, the rest between.
    const uint32_t pick = rng() % 4;
    // The last branch yields 1 to 254, so fully transparent and fully opaque cells come only from
    // the first two picks.
    const uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : 1 + rng() % 254;
    return Cell((alpha << 24) | (rng() & 0xFFFFFF), uint16_t(rng()), uint8_t(rng()), uint8_t(rng()));
}

// Returns 0, full coverage or a value from 127 to 129 in one draw out of six each, and any 16-bit
// value in the other three.
uint16_t RandomCoverage(std::mt19937& rng)
{
    // Edges of the weight rounding and of the curve show up often enough.
    switch (rng() % 6)
    {
    case 0:
        return 0;
    case 1:
        return 65535;
    case 2:
        // At opacity 1 without a curve, 127 weighs 0 and 128 weighs 1, so these three values
        // straddle the point where a cell starts to change.
        return uint16_t(127 + rng() % 3);
    default:
        return uint16_t(rng());
    }
}

// A map with a backbone whose undo manager names spill files, a renderer and
// the canvas the clone brush paints on.
class PaintCellMapTransitTest : public ::testing::Test
{
protected:
    // Source and destination canvas are the same here; tests that need another source change the
    // tool themselves. Blend mode 0 lets an opaque colour at full strength replace what lies below
    // it.
    PaintCellMapTransitTest()
    {
        m_Backbone.m_pUndo = &m_Undo;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Canvas.m_nWidth = 300;
        m_Canvas.m_nHeight = 300;
        m_Tool.m_pCanvas = &m_Canvas;
        m_Tool.m_pSourceCanvas = &m_Canvas;
        m_Map.m_Blend.SetBlendProc(0, CLayerBlend::kFinalGammaAlphaBlend);
    }

    // Members are destroyed in reverse order, so the map declared last goes first, while the
    // backbone, its undo stub and the renderer still exist.
    CUndoRecorderStub m_Undo;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_Scope{&m_Backbone};
    CFakeRenderer m_Renderer;
    CFakeCanvas m_Canvas;
    CFakeTool m_Tool;
    // At 300 cells a side the map takes three tiles each way, and the last row and column of tiles
    // are covered for 44 cells only.
    CPaintCellMap m_Map{300, 300};
};

// --- Clearing ---

TEST_F(PaintCellMapTransitTest, ZeroTransitDropsEveryTransitTileAndTheFlag)
{
    for (const bool withTiles : {true, false})
    {
        SCOPED_TRACE(withTiles ? "with transit tiles" : "without transit tiles");
        if (withTiles)
        {
            SetTransit(m_Map, 0, 0, 9);
            SetTransit(m_Map, 299, 299, 9);
        }
        // Set by hand because the second pass lays no coverage, so the flag has to be shown to
        // fall even when there is no tile to drop.
        m_Map.m_fTransitUsed = 1;
        m_Map.ZeroTransit();
        EXPECT_EQ(TransitTileCount(m_Map), 0);
        EXPECT_EQ(m_Map.m_fTransitUsed, 0);
        EXPECT_EQ(m_Map.m_aTransitTiles.m_nCount, m_Map.m_aTiles.m_nCount) << "the slots stay";
    }
}

// --- The covered area ---

TEST_F(PaintCellMapTransitTest, ActiveTransitAreaOfFixedCases)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> values;
        // Right and bottom are exclusive, so a single cell at (5, 7) gives (5, 7, 6, 8). An empty
        // area is four times -1.
        gCRect want;
    } const cases[] = {
        {"none", {}, gCRect(-1, -1, -1, -1)},
        {"one value", {{5, 7}}, gCRect(5, 7, 6, 8)},
        {"across tiles", {{130, 3}, {2, 200}}, gCRect(2, 3, 131, 201)},
        {"last cell of the map", {{299, 299}}, gCRect(299, 299, 300, 300)},
        {"same row, inside then outside", {{50, 10}, {60, 10}, {40, 10}, {70, 11}}, gCRect(40, 10, 71, 12)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Map.ZeroTransit();
        for (const auto& [x, y] : c.values)
            SetTransit(m_Map, x, y, 1);
        EXPECT_EQ(m_Map.GetLayerActiveTransitArea(), c.want);
    }
    // A transit tile holding only zeros adds nothing.
    m_Map.ZeroTransit();
    // Slot 4 is the middle one of the nine tiles. Having a transit tile is not enough: the area
    // follows the values in it.
    ASSERT_NE(m_Map.GetTransitTile(4, 0), nullptr);
    EXPECT_EQ(m_Map.GetLayerActiveTransitArea(), gCRect(-1, -1, -1, -1));
}

TEST_F(PaintCellMapTransitTest, ActiveTransitAreaMatchesAFullScanOfRandomStrokes)
{
    // The seed is fixed so that a failing round comes back on the next run.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        m_Map.ZeroTransit();
        gCRect want(-1, -1, -1, -1);
        int32_t left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
        // At least one cell is drawn, and its coverage is at least 1, so the INT_MAX starting
        // bounds are always replaced before the rectangle is built.
        const int count = 1 + int(rng() % 12);
        for (int i = 0; i < count; ++i)
        {
            const int32_t x = int32_t(rng() % 300), y = int32_t(rng() % 300);
            SetTransit(m_Map, x, y, uint16_t(1 + rng() % 65535));
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
        want = gCRect(left, top, right, bottom);
        EXPECT_EQ(m_Map.GetLayerActiveTransitArea(), want);
    }
}

TEST_F(PaintCellMapTransitTest, ActiveTransitAreaLoadsASpilledMapAndLeavesItLoaded)
{
    SetCell(m_Map, 3, 3, Cell(0xFF123456));
    SetTransit(m_Map, 20, 30, 1000);
    ASSERT_EQ(m_Map.Unload(), 0);
    ASSERT_TRUE(m_Map.IsSpilled());
    // Asking for the area has to bring the spilled tiles back first; the checks below make sure
    // that the paint returned along with the coverage.
    EXPECT_EQ(m_Map.GetLayerActiveTransitArea(), gCRect(20, 30, 21, 31));
    EXPECT_FALSE(m_Map.IsSpilled());
    ASSERT_NE(CellAt(m_Map, 3, 3), nullptr);
    EXPECT_EQ(uint32_t(CellAt(m_Map, 3, 3)->m_pxColour), 0xFF123456u);
}

// --- The colour merge ---

TEST_F(PaintCellMapTransitTest, ColourMergeWithoutOpacityChangesNothingButClearsTheTransit)
{
    const CPaintCell before = Cell(0x80102030, 500, 7, 9);
    // A NaN compares false with everything, so a test for opacity <= 0 alone would let it through
    // to the weights.
    for (const float opacity : {0.0f, -0.5f, std::nanf("")})
    {
        SCOPED_TRACE("opacity " + std::to_string(opacity));
        SetCell(m_Map, 10, 10, before);
        SetTransit(m_Map, 10, 10, 65535);
        // This slot has coverage but no paint tile, so a merge that creates tiles before looking
        // at the opacity would be caught here.
        SetTransit(m_Map, 200, 200, 65535);
        m_Map.m_rTransitOpacity = opacity;
        EXPECT_EQ(m_Map.MergeTransit(CPixel(0xFFFF0000), 150, 200, 0), 0);
        EXPECT_TRUE(Same(*CellAt(m_Map, 10, 10), before)) << Show(*CellAt(m_Map, 10, 10));
        EXPECT_EQ(CellAt(m_Map, 200, 200), nullptr) << "no tile is made";
        EXPECT_EQ(TransitTileCount(m_Map), 0);
        EXPECT_EQ(m_Map.m_fTransitUsed, 0);
    }
}

TEST_F(PaintCellMapTransitTest, ColourMergeWeighsCoverageWithRounding)
{
    // Metal 200 laid on empty paint shows the weight: Step(0, 200, w).
    struct Case
    {
        uint16_t coverage;
        float opacity;
        uint32_t weight;
    } const cases[] = {
        {65535, 1.0f, 256}, {128, 1.0f, 1},   {127, 1.0f, 0},    {65535, 0.5f, 128},
        {32768, 1.0f, 128}, {33024, 1.0f, 129}, {65535, 4.0f, 256}, // above 1 the weight stops at 256
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("coverage " + std::to_string(c.coverage) + " opacity " + std::to_string(c.opacity));
        // A new map for each case keeps the metal starting at 0; paint left from an earlier case
        // would change what Step yields.
        CPaintCellMap map(64, 64);
        map.m_Blend.SetBlendProc(0, CLayerBlend::kFinalGammaAlphaBlend);
        map.m_rTransitOpacity = c.opacity;
        SetTransit(map, 1, 2, c.coverage);
        ASSERT_EQ(map.MergeTransit(CPixel(0xFF00FF00), 0, 200, 0), 0);
        const CPaintCell* cell = CellAt(map, 1, 2);
        // The tile is expected even for coverage 127, whose weight rounds to 0: it is the coverage
        // that makes the tile, and the cell then stays empty.
        ASSERT_NE(cell, nullptr) << "the covered slot gets its tile";
        // Metal separates the weights on either side of a boundary: 0 and 1 give 0 and 1, and 128
        // and 129 give 100 and 101. Alpha alone could not tell 0 from 1, as 255 >> 8 is still 0.
        EXPECT_EQ(cell->m_nMetal, Step(0, 200, c.weight));
        EXPECT_EQ(cell->m_pxColour.A(), (c.weight * 255) >> 8) << Show(*cell);
    }
}

TEST_F(PaintCellMapTransitTest, ColourMergeCurveStartingHalfwaySkipsTheLowerHalf)
{
    // 65536 cells hold every coverage value once; with no rise and a full
    // hold every value past the start merges at full strength.
    CPaintCellMap map(512, 128);
    map.m_Blend.SetBlendProc(0, CLayerBlend::kFinalGammaAlphaBlend);
    map.m_fTransitCurve = 1;
    // Coverage 32767 is just under half of 65535 and is skipped, while 32768 is just over it and
    // merges.
    map.m_rCurveStart = 0.5f;
    map.m_rCurveRise = 0.0f;
    map.m_rCurveHold = 1.0f;
    // Full coverage maps to exactly 1, which is not below the end of a hold reaching 1, so it
    // falls through to the floor. A floor of 1 keeps that last value at full strength.
    map.m_rCurveFloor = 1.0f;
    for (int32_t t = 0; t < 65536; ++t)
        SetTransit(map, t & 511, t >> 9, uint16_t(t));
    ASSERT_EQ(map.MergeTransit(CPixel(0xFF0000FF), 0, 0, 0), 0);
    long wrong = 0;
    // Starts at 1 because coverage 0 means an untouched cell. The loop gives up after five
    // mismatches to keep a broken merge from printing thousands of lines; the other scans stop the
    // same way.
    for (int32_t t = 1; t < 65536 && wrong < 5; ++t)
    {
        const CPaintCell* cell = CellAt(map, t & 511, t >> 9);
        ASSERT_NE(cell, nullptr);
        const uint32_t want = t <= 32767 ? 0u : 0xFF0000FFu;
        if (uint32_t(cell->m_pxColour) != want)
        {
            ++wrong;
            ADD_FAILURE() << "coverage " << t << " gave " << Show(*cell);
        }
    }
}

TEST_F(PaintCellMapTransitTest, ColourMergeOfAnOpaqueColourOntoEmptyPaintGivesThatColourDry)
{
    SetCell(m_Map, 4, 4, Cell(0x00000000, 0, 1, 0)); // empty but wet
    SetTransit(m_Map, 4, 4, 65535);
    SetTransit(m_Map, 5, 4, 65535);
    // The shine comes to 150 + 13335 / 256 = 202, an even number, so masking off the wet bit
    // leaves it whole.
    ASSERT_EQ(m_Map.MergeTransit(CPixel(0xFF336699), 150 + (127 * 105) / 256, 127, 0), 0);
    for (const int32_t x : {4, 5})
    {
        SCOPED_TRACE("column " + std::to_string(x));
        const CPaintCell& cell = *CellAt(m_Map, x, 4);
        EXPECT_EQ(uint32_t(cell.m_pxColour), 0xFF336699u);
        EXPECT_EQ(cell.m_nHeight, 0);
        EXPECT_EQ(cell.m_nShine, (150 + (127 * 105) / 256) & 0xFE) << "dry, shine laid whole";
        EXPECT_EQ(cell.m_nMetal, 127);
    }
    // This cell shares the tile made for its neighbours, so it exists but has to equal a default
    // cell.
    EXPECT_TRUE(Same(*CellAt(m_Map, 6, 4), CPaintCell())) << "an uncovered cell is not touched";
}

TEST_F(PaintCellMapTransitTest, ColourMergeDriesPaintOnlyAboveHalfStrength)
{
    struct Case
    {
        // The values 128 and 129 lie on either side of the drying limit; the other two check that
        // it holds far from it.
        float opacity; // with full coverage, the weight is opacity × 256
        bool wet;
    } const cases[] = {{128.0f / 256, true}, {129.0f / 256, false}, {1.0f / 256, true}, {1.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("weight " + std::to_string(c.opacity * 256));
        // Laid afresh for each case, since the merge before changed it. The odd shine 0x41 is what
        // makes the cell wet.
        SetCell(m_Map, 9, 9, Cell(0xC0808080, 300, 0x41, 10));
        SetTransit(m_Map, 9, 9, 65535);
        m_Map.m_rTransitOpacity = c.opacity;
        ASSERT_EQ(m_Map.MergeTransit(CPixel(0xFF000000), 0, 0, 0), 0);
        EXPECT_EQ(CellAt(m_Map, 9, 9)->IsWet(), c.wet) << Show(*CellAt(m_Map, 9, 9));
    }
}

TEST_F(PaintCellMapTransitTest, ColourMergeKeepingAlphaKeepsEveryAlpha)
{
    // Alpha 0 matters too: the white paint may change the colour, but the cell has to stay fully
    // transparent.
    for (const uint32_t alpha : {0u, 1u, 100u, 255u})
    {
        SCOPED_TRACE("alpha " + std::to_string(alpha));
        SetCell(m_Map, 1, 1, Cell((alpha << 24) | 0x204060));
        SetTransit(m_Map, 1, 1, 65535);
        ASSERT_EQ(m_Map.MergeTransit(CPixel(0xFFFFFFFF), 0, 0, 1), 0);
        EXPECT_EQ(CellAt(m_Map, 1, 1)->m_pxColour.A(), alpha);
    }
}

TEST_F(PaintCellMapTransitTest, ColourMergeSinksReliefUnderStrongerPaint)
{
    // Height becomes min(height, height × alpha / weight).
    struct Case
    {
        // With a height of 1000, alpha 128 under weight 256 gives 500 and 255 gives 996. At
        // opacity 0.25 the weight is 64, so alpha 64 keeps the whole height and alpha 63 leaves
        // 63000 / 64 = 984.
        uint32_t alpha;
        float opacity;
        uint16_t want;
    } const cases[] = {{128, 1.0f, 500}, {255, 1.0f, 996}, {64, 0.25f, 1000}, {63, 0.25f, 984}, {0, 1.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha) + " opacity " + std::to_string(c.opacity));
        SetCell(m_Map, 2, 3, Cell((c.alpha << 24) | 0x111111, 1000));
        SetTransit(m_Map, 2, 3, 65535);
        m_Map.m_rTransitOpacity = c.opacity;
        ASSERT_EQ(m_Map.MergeTransit(CPixel(0xFF000000), 0, 0, 0), 0);
        EXPECT_EQ(CellAt(m_Map, 2, 3)->m_nHeight, c.want);
    }
}

TEST_F(PaintCellMapTransitTest, ColourMergeMatchesItsRulesOnRandomStrokes)
{
    std::mt19937 rng(1234);
    // The tiles are shared among 1, 2, 3 or 8 workers by turns.
    CThreadPool pool(8);
    CThreadPool::SetApplicationPool(&pool);
    constexpr long kWorkers[] = {1, 2, 3, 8};
    for (int round = 0; round < 24; ++round)
    {
        const long workers = kWorkers[round % 4];
        CThreadSettings threads(1, workers);
        // Dissolve blends by the calling thread's seed, whichever worker
        // takes the tile.
        CLayerBlend::m_nRndSeed = 0x9E3779B9u * uint32_t(round + 1);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(workers) + " workers");
        CPaintCellMap map(260, 140);
        // Draws 0 to 27; the next line puts mode 0 in place of 26.
        const long mode = long(rng() % 28);
        map.m_Blend.SetBlendProc(mode == 26 ? 0 : mode, CLayerBlend::kFinalGammaAlphaBlend);
        // Rounds at full opacity are also the ones with a single worker. The others draw
        // thousandths, and 0 is among them, where the merge must change nothing.
        map.m_rTransitOpacity = round % 4 == 0 ? 1.0f : float(rng() % 1001) / 1000.0f;
        SCurve curve;
        // Odd rounds use a curve, which pairs it with 2 and 8 workers; 1 and 3 workers run the
        // linear weights.
        if (round % 2)
        {
            // The start stays below one half, and rise, hold and fall can each be 0, so stretches
            // of no length are tried as well. The same numbers go to the map and to the restated
            // rules.
            curve = {true, float(rng() % 100) / 200.0f, float(rng() % 101) / 100.0f, float(rng() % 101) / 100.0f,
                     float(rng() % 101) / 100.0f, float(rng() % 101) / 100.0f};
            map.m_fTransitCurve = 1;
            map.m_rCurveStart = curve.start;
            map.m_rCurveRise = curve.rise;
            map.m_rCurveHold = curve.hold;
            map.m_rCurveFall = curve.fall;
            map.m_rCurveFloor = curve.floor;
        }
        const CPixel colour((rng() % 256) << 24 | (rng() & 0xFFFFFF));
        // Metal is at most 254, which gives a shine of 150 + 104 = 254, so both fit into a byte.
        const uint32_t metal = rng() % 255, shine = 150 + (metal * 105) / 256;
        const bool keepAlpha = rng() % 3 == 0;

        // Row by row copies of the map's contents before the merge, needed because the merge
        // overwrites the cells and drops the coverage.
        std::vector<CPaintCell> before(size_t(260) * 140);
        std::vector<uint16_t> coverage(before.size());
        for (int32_t y = 0; y < 140; ++y)
            for (int32_t x = 0; x < 260; ++x)
            {
                const size_t k = size_t(y) * 260 + x;
                // Paint in a band, a stroke over another that crosses it.
                if (y < 100)
                {
                    before[k] = RandomCell(rng);
                    SetCell(map, x, y, before[k]);
                }
                // A stroke within one tile in some rounds, over four in the
                // others.
                const bool small = round % 3 == 0;
                // The small stroke stays within the first tile. The large one spans columns 60 to
                // 219 and rows 0 to 139, crossing the tile border at 128 both ways, and reaches
                // below the painted band into tiles that do not exist yet.
                if (x >= 60 && x < (small ? 100 : 220) && y < (small ? 100 : 140))
                {
                    coverage[k] = RandomCoverage(rng);
                    SetTransit(map, x, y, coverage[k]);
                }
            }
        ASSERT_EQ(map.MergeTransit(colour, shine, metal, keepAlpha), 0);
        long wrong = 0;
        for (int32_t y = 0; y < 140 && wrong < 5; ++y)
            for (int32_t x = 0; x < 260 && wrong < 5; ++x)
            {
                const size_t k = size_t(y) * 260 + x;
                const CPaintCell want = ExpectedColourMerge(before[k], coverage[k], map.m_rTransitOpacity, curve,
                                                            map.m_Blend, colour, shine, metal, keepAlpha);
                const CPaintCell* got = CellAt(map, x, y);
                // A slot without a tile counts as empty paint, so the comparison does not depend
                // on which tiles the merge chose to make.
                const CPaintCell have = got ? *got : CPaintCell();
                if (!Same(have, want))
                {
                    ++wrong;
                    ADD_FAILURE() << "mode " << mode << " cell (" << x << ", " << y << ") coverage " << coverage[k]
                                  << ": " << Show(have) << " want " << Show(want);
                }
            }
        EXPECT_EQ(TransitTileCount(map), 0);
        EXPECT_EQ(map.m_fTransitUsed, 0);
    }
    // The pool is local to this test, so the application must let go of it before it is destroyed.
    CThreadPool::SetApplicationPool(nullptr);
}

// Paint of few kinds, each pair alike in all but one of colour, alpha,
// relief, shine, wet flag and metal, lying in runs, alternating and
// scattered, under coverage that repeats its weights: every cell is still
// merged as its own rules say, whatever the cells before it were.
TEST_F(PaintCellMapTransitTest, ColourMergeOfPaintAlikeButForOneFieldMatchesItsRules)
{
    // The other kinds change one field of this cell by the smallest step, so a result carried over
    // from a neighbour that merely looks equal shows up as a mismatch.
    const CPaintCell base = Cell(0x80406080, 300, 0x42, 17);
    const CPaintCell kinds[] = {
        base,
        Cell(0x80406081, 300, 0x42, 17), // colour
        Cell(0x81406080, 300, 0x42, 17), // alpha
        Cell(0x80406080, 301, 0x42, 17), // relief
        Cell(0x80406080, 300, 0x44, 17), // shine
        Cell(0x80406080, 300, 0x43, 17), // wet flag
        Cell(0x80406080, 300, 0x42, 18), // metal
        CPaintCell(),
    };
    constexpr int32_t kKinds = int32_t(std::size(kinds));
    struct SLayout
    {
        const char* name;
        // The random number is drawn for every cell whether or not the layout uses it. The lambdas
        // capture nothing, which lets them convert to this plain function pointer.
        int32_t (*kind)(int32_t x, int32_t y, uint32_t r);
    };
    // In the runs, nine cells of one kind follow each other, and each row starts one kind later.
    // Alternating puts the base cell where x + y is odd and one other kind, fixed for the row,
    // between.
    const SLayout layouts[] = {
        {"runs", [](int32_t x, int32_t y, uint32_t) { return ((x / 9) + y) % kKinds; }},
        {"alternating", [](int32_t x, int32_t y, uint32_t) { return (x + y) % 2 ? 0 : 1 + y % (kKinds - 1); }},
        {"scattered", [](int32_t, int32_t, uint32_t r) { return int32_t(r % kKinds); }},
    };
    std::mt19937 rng(77);
    for (const SLayout& layout : layouts)
        for (long mode : {0L, 1L, 9L, 17L})
        {
            SCOPED_TRACE(std::string(layout.name) + ", mode " + std::to_string(mode));
            CPaintCellMap map(200, 40);
            map.m_Blend.SetBlendProc(mode, CLayerBlend::kFinalGammaAlphaBlend);
            std::vector<CPaintCell> before(size_t(200) * 40);
            std::vector<uint16_t> coverage(before.size());
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 200; ++x)
                {
                    const size_t k = size_t(y) * 200 + x;
                    before[k] = kinds[layout.kind(x, y, rng())];
                    SetCell(map, x, y, before[k]);
                    // Few coverages, so that weights come again.
                    coverage[k] = uint16_t((rng() % 5) * 16000 + 1);
                    // The five coverages 1, 16001, 32001, 48001 and 64001 weigh 0, 63, 125, 188
                    // and 250 at full opacity, so skipped cells are mixed in among the merged
                    // ones.
                    SetTransit(map, x, y, coverage[k]);
                }
            const CPixel colour(0xC0305070);
            ASSERT_EQ(map.MergeTransit(colour, 200, 40, 0), 0);
            long wrong = 0;
            for (int32_t y = 0; y < 40 && wrong < 5; ++y)
                for (int32_t x = 0; x < 200 && wrong < 5; ++x)
                {
                    const size_t k = size_t(y) * 200 + x;
                    const CPaintCell want = ExpectedColourMerge(before[k], coverage[k], 1.0f, SCurve(), map.m_Blend,
                                                                colour, 200, 40, false);
                    const CPaintCell* got = CellAt(map, x, y);
                    // A missing cell is a failure here, unlike in the random strokes, because
                    // every cell of this map was given both paint and coverage.
                    if (!got || !Same(*got, want))
                    {
                        ++wrong;
                        ADD_FAILURE() << "cell (" << x << ", " << y << "): " << (got ? Show(*got) : "none")
                                      << " want " << Show(want);
                    }
                }
        }
}

TEST_F(PaintCellMapTransitTest, ColourMergeReloadsASpilledMapOrReportsWhyNot)
{
    SetCell(m_Map, 0, 0, Cell(0xFF000000));
    SetTransit(m_Map, 0, 0, 65535);
    ASSERT_EQ(m_Map.Unload(), 0);
    // The spill file gone: the reload fails and the stroke waits.
    const std::string path = m_Map.m_pSpillFile->Reference().Ascii().c_str();
    // The file is moved aside rather than deleted, so the second half of the test can put back the
    // very same contents.
    const std::string kept = path + ".kept";
    std::filesystem::rename(path, kept);
    // The failure has to come before anything is cleared: the map stays spilled and keeps its
    // coverage, which is what makes the second merge possible.
    EXPECT_NE(m_Map.MergeTransit(CPixel(0xFFFFFFFF), 0, 0, 0), 0);
    EXPECT_TRUE(m_Map.IsSpilled());
    EXPECT_EQ(TransitTileCount(m_Map), 1);
    EXPECT_EQ(m_Map.m_fTransitUsed, 1);
    // With the file back the merge reloads the map and lays the paint.
    std::filesystem::rename(kept, path);
    ASSERT_EQ(m_Map.MergeTransit(CPixel(0xFFFFFFFF), 0, 0, 0), 0);
    EXPECT_FALSE(m_Map.IsSpilled());
    EXPECT_EQ(uint32_t(CellAt(m_Map, 0, 0)->m_pxColour), 0xFFFFFFFFu);
    EXPECT_EQ(TransitTileCount(m_Map), 0);
}

// While it lives no block of a tile's size can be had; smaller ones can, so
// the merges' row buffers and tile objects are made but no tile's cells.
class CNoTileMemory
{
public:
    CNoTileMemory()
    {
        // Both replacements refuse by size and pass smaller requests on to the standard
        // procedures. They are global, so they affect every gCMemory allocation made while this
        // object lives.
        gCMemory::m_pAllocProc = [](unsigned long size) -> void* {
            return size >= CPaintCellMap::kTileBytes ? nullptr : gCMemory::MallocProc(size);
        };
        gCMemory::m_pReallocProc = [](void* block, unsigned long size) -> void* {
            return size >= CPaintCellMap::kTileBytes ? nullptr : gCMemory::ReallocProc(block, size);
        };
    }
    // Restores the standard procedures, not whatever was set before, so two of these objects must
    // not be nested.
    ~CNoTileMemory() { gCMemory::ResetProcs(); }
    // Not copyable, since destroying a copy would restore the allocator while the original still
    // counts on it.
    CNoTileMemory(const CNoTileMemory&) = delete;
    CNoTileMemory& operator=(const CNoTileMemory&) = delete;
};

TEST_F(PaintCellMapTransitTest, MergesLayWhatTheyCanAndReportPaintThatFoundNoTile)
{
    m_Renderer.m_Source = [](int32_t, int32_t) { return Cell(0xFFFFFFFF); };
    for (const bool clone : {false, true})
    {
        SCOPED_TRACE(clone ? "clone merge" : "colour merge");
        CPaintCellMap map(300, 300);
        map.m_Blend.SetBlendProc(0, CLayerBlend::kFinalGammaAlphaBlend);
        SetCell(map, 1, 1, Cell(0xFF000000));
        SetTransit(map, 1, 1, 65535);
        // The transit tile is made here, while memory is still to be had, so that the paint tile
        // is the one thing the merge cannot get.
        SetTransit(map, 200, 200, 65535); // a slot without a paint tile
        long result;
        {
            // Confined to the merge, so the lookups and checks after the block run with normal
            // memory again.
            CNoTileMemory noTiles;
            result = clone ? map.MergeTransit(&m_Tool, 0) : map.MergeTransit(CPixel(0xFFFFFFFF), 0, 0, 0);
        }
        EXPECT_EQ(result, 5);
        EXPECT_EQ(uint32_t(CellAt(map, 1, 1)->m_pxColour), 0xFFFFFFFFu) << "the cell with a tile is merged";
        EXPECT_EQ(CellAt(map, 200, 200), nullptr);
        // The stroke is dropped although the merge reports an error. Were it kept, trying again
        // would lay the paint on cell (1, 1) a second time.
        EXPECT_EQ(TransitTileCount(map), 0) << "the merged part must not be merged again";
        EXPECT_EQ(map.m_fTransitUsed, 0);
    }
}

// --- The cursor step of the clone merge ---

TEST_F(PaintCellMapTransitTest, MergeStepMakesAPaintTileOnlyForCoveredCellsWithPaintToLay)
{
    // The step's first cell of each case lies at the start of a tile (the
    // step moves into it) or inside one (the tile is asked for in place).
    struct Case
    {
        const char* name;
        int32_t x;
        uint16_t coverage;
        long noCreate;
        bool made;
    } const cases[] = {
        {"tile start, covered", 128, 500, 0, true},     {"tile start, uncovered", 128, 0, 0, false},
        {"tile start, no creation", 128, 500, 1, false}, {"inside, covered", 130, 500, 0, true},
        {"inside, uncovered", 130, 0, 0, false},          {"inside, no creation", 130, 500, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 10);
        // Writing coverage 0 still creates the transit tile, so the uncovered cases test the value
        // in the tile and not a missing tile.
        SetTransit(map, c.x, 5, c.coverage);
        CPaintCellNav nav(&map, nullptr);
        // Start one cell earlier in the tile to the left, or inside the tile
        // where the transit tile is already held.
        nav.StartTransitAt(c.x - 1, 5);
        // The first step yields the cell before the one under test, with creation forbidden so
        // that it cannot make a paint tile itself. The second step then arrives at the cell in
        // question.
        CPaintCell* cell = nullptr;
        (void)nav.GetNextTransitAndCellForMerge(cell, 1);
        const uint16_t* value = nav.GetNextTransitAndCellForMerge(cell, c.noCreate);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, c.coverage);
        EXPECT_EQ(cell != nullptr, c.made);
        EXPECT_EQ(map.GetTile(1, 1) != nullptr, c.made);
        // For the cases at 128 the walk starts at column 127, in a slot with no transit tile, and
        // passing through must leave that slot empty.
        EXPECT_EQ(TransitTileCount(map), 1) << "no transit tile is ever made";
    }
    // Without a transit tile neither pointer is given.
    CPaintCellMap map(300, 10);
    CPaintCellNav nav(&map, nullptr);
    nav.StartTransitAt(0, 0);
    // Starts as a non-null address so that the null checked below must have been written by the
    // step, not left over from here.
    CPaintCell* cell = reinterpret_cast<CPaintCell*>(&map);
    EXPECT_EQ(nav.GetNextTransitAndCellForMerge(cell, 0), nullptr);
    EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(map.GetTile(0, 1), nullptr);
}

// --- The clone merge ---

TEST_F(PaintCellMapTransitTest, CloneMergeOfAnotherToolOrWithoutOpacityOnlyClearsTheTransit)
{
    struct Case
    {
        const char* name;
        long type;
        // Each case has a single reason to lay nothing: the first has full opacity with another
        // tool type, the second the clone type with no opacity.
        float opacity;
    } const cases[] = {{"airbrush", 4900, 1.0f}, {"no opacity", CToolBaseFace::kCloneBrushType, 0.0f}};
    m_Renderer.m_Source = [](int32_t, int32_t) { return Cell(0xFFFFFFFF); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Tool.m_nType = c.type;
        m_Map.m_rTransitOpacity = c.opacity;
        SetTransit(m_Map, 7, 7, 65535);
        EXPECT_EQ(m_Map.MergeTransit(&m_Tool, 0), 0);
        EXPECT_EQ(CellAt(m_Map, 7, 7), nullptr);
        EXPECT_EQ(TransitTileCount(m_Map), 0);
        EXPECT_EQ(m_Map.m_fTransitUsed, 0);
        // The decision has to fall before any source row is composited, not after sampling.
        EXPECT_TRUE(m_Renderer.m_aRowCalls.empty());
    }
}

TEST_F(PaintCellMapTransitTest, CloneMergeWalksAwayFromTheRowsItStillHasToRead)
{
    struct Case
    {
        const char* name;
        int32_t sourceY, destinationY;
        // With the source above, each row reads one higher up, so going from the bottom upwards
        // changes a row only after it was read. From source 40 and destination 50, row 255 reads
        // 245 first and later rows read still higher ones.
        bool upwards;
    } const cases[] = {{"source above", 40, 50, true},
                       {"source one row above", 49, 50, true},
                       {"source level", 50, 50, false},
                       {"source below", 60, 50, false}};
    m_Renderer.m_Source = [](int32_t, int32_t) { return Cell(0xFF808080); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Renderer.m_aRowCalls.clear();
        m_Tool.m_ptSource = gCPoint(0, c.sourceY);
        m_Tool.m_ptDestination = gCPoint(0, c.destinationY);
        SetTransit(m_Map, 10, 150, 65535); // the area is the square 128..255 of the second row
        ASSERT_EQ(m_Map.MergeTransit(&m_Tool, 0), 0);
        // One call for each row of the tile square, although a single cell is covered: the area
        // merged is made of whole tiles.
        ASSERT_EQ(m_Renderer.m_aRowCalls.size(), 128u);
        const int32_t shift = c.sourceY - c.destinationY;
        for (size_t n = 0; n < 128; ++n)
        {
            // The recorded row is in source coordinates, so the shift is added to the area's row.
            // Source 40 and destination 50 make the first call 245 and the last 118.
            const int32_t areaRow = c.upwards ? 255 - int32_t(n) : 128 + int32_t(n);
            ASSERT_EQ(m_Renderer.m_aRowCalls[n].m_nRow, areaRow + shift) << "call " << n;
        }
    }
}

TEST_F(PaintCellMapTransitTest, CloneMergeOfATransparentSourceMakesNoTile)
{
    // The source row holds transparent paint left of column 64, opaque paint
    // from there; the stroke covers cells of two untouched tiles.
    m_Renderer.m_Source = [](int32_t x, int32_t) { return x < 64 ? Cell(0x00FFFFFF, 900, 3, 3) : Cell(0xFF0000FF); };
    // Slot 0 samples transparent cells that still carry height, shine and metal, so a merge that
    // looked at those fields before alpha would make a tile. Slot 1 samples opaque paint and needs
    // one.
    SetTransit(m_Map, 10, 5, 65535);
    SetTransit(m_Map, 140, 5, 65535);
    m_Tool.m_ptSource = gCPoint(0, 0);
    m_Tool.m_ptDestination = gCPoint(0, 0);
    ASSERT_EQ(m_Map.MergeTransit(&m_Tool, 0), 0);
    EXPECT_EQ(m_Map.GetTile(0, 1), nullptr);
    ASSERT_NE(CellAt(m_Map, 140, 5), nullptr);
    EXPECT_EQ(uint32_t(CellAt(m_Map, 140, 5)->m_pxColour), 0xFF0000FFu);
    EXPECT_TRUE(Same(*CellAt(m_Map, 141, 5), CPaintCell())) << "uncovered cells stay empty";
}

TEST_F(PaintCellMapTransitTest, CloneMergeMatchesItsRulesOnRandomStrokes)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        CPaintCellMap map(300, 300);
        const long mode = long(rng() % 26);
        map.m_Blend.SetBlendProc(mode, CLayerBlend::kFinalGammaAlphaBlend);
        map.m_rTransitOpacity = round % 3 == 0 ? 1.0f : float(rng() % 1001) / 1000.0f;
        const bool keepAlpha = round % 2 == 1;
        // The source: a fixed pattern of cells over the 300 × 300 document.
        std::vector<CPaintCell> source(size_t(300) * 300);
        for (CPaintCell& cell : source)
            cell = RandomCell(rng);
        // Refers to this round's vector, so the callback has to be replaced before it is called in
        // another round.
        m_Renderer.m_Source = [&source](int32_t x, int32_t y) { return source[size_t(y) * 300 + x]; };
        m_Tool.m_ptSource = gCPoint(int32_t(rng() % 300), int32_t(rng() % 300));
        m_Tool.m_ptDestination = gCPoint(int32_t(rng() % 300), int32_t(rng() % 300));
        // The offset is added to a destination cell to find its sample. It can reach 299 either
        // way, so a large part of the stroke may sample outside the document.
        const int32_t dx = m_Tool.m_ptSource.x - m_Tool.m_ptDestination.x;
        const int32_t dy = m_Tool.m_ptSource.y - m_Tool.m_ptDestination.y;

        std::vector<CPaintCell> before(source.size());
        std::vector<uint16_t> coverage(source.size());
        for (int32_t y = 100; y < 240; ++y)
            for (int32_t x = 20; x < 280; ++x)
            {
                const size_t k = size_t(y) * 300 + x;
                // Paint stops at column 150 while the stroke goes on to 279, so the tiles from
                // column 256 on have to be created by the merge.
                if (x < 150)
                {
                    before[k] = RandomCell(rng);
                    SetCell(map, x, y, before[k]);
                }
                coverage[k] = RandomCoverage(rng);
                SetTransit(map, x, y, coverage[k]);
            }
        m_Renderer.m_aRowCalls.clear();
        ASSERT_EQ(map.MergeTransit(&m_Tool, keepAlpha), 0);
        long wrong = 0;
        for (int32_t y = 0; y < 300 && wrong < 5; ++y)
            for (int32_t x = 0; x < 300 && wrong < 5; ++x)
            {
                const size_t k = size_t(y) * 300 + x;
                const int32_t sx = x + dx, sy = y + dy;
                const bool inside = sx >= 0 && sx < 300 && sy >= 0 && sy < 300;
                // Outside the source the sample is a default cell, whose alpha of 0 gives weight 0
                // and leaves the destination as it was.
                const CPaintCell q = inside ? source[size_t(sy) * 300 + sx] : CPaintCell();
                const CPaintCell want =
                    ExpectedCloneMerge(before[k], q, coverage[k], map.m_rTransitOpacity, map.m_Blend, keepAlpha);
                const CPaintCell* got = CellAt(map, x, y);
                const CPaintCell have = got ? *got : CPaintCell();
                if (!Same(have, want))
                {
                    ++wrong;
                    ADD_FAILURE() << "mode " << mode << " cell (" << x << ", " << y << ") coverage " << coverage[k]
                                  << " sample " << Show(q) << ": " << Show(have) << " want " << Show(want);
                }
            }
        // Each composite asked for lies inside the source and has its
        // scratch rows.
        for (const CFakeRenderer::CRowCall& call : m_Renderer.m_aRowCalls)
        {
            // First and last are inclusive column indexes, so the last has to stay below 300, and
            // a call for an empty span is not allowed.
            ASSERT_GE(call.m_nRow, 0);
            ASSERT_LT(call.m_nRow, 300);
            ASSERT_GE(call.m_nFirst, 0);
            ASSERT_LE(call.m_nFirst, call.m_nLast);
            ASSERT_LT(call.m_nLast, 300);
            ASSERT_TRUE(call.m_fScratch);
        }
        EXPECT_EQ(TransitTileCount(map), 0);
        EXPECT_EQ(map.m_fTransitUsed, 0);
    }
}

TEST_F(PaintCellMapTransitTest, CloneMergeSamplesTheSourceTheToolNames)
{
    // Each source answers with its own colour at every cell.
    CImage image(300, 300);
    {
        // The block ends the navigator's life before the merge starts to read the image.
        CImNav nav(&image);
        nav.Fill(CPixel(0xFF0000AA));
    }
    CFakeCanvas first, second;
    first.m_nWidth = second.m_nWidth = 300;
    first.m_nHeight = second.m_nHeight = 300;
    CPaintCellMap activeCells(300, 300);
    // Differs from the renderer's colour and carries height, shine 0x20 with the wet bit, and
    // metal, so the result shows that whole cells were read from the layer and no composite was
    // used.
    SetCell(activeCells, 5, 5, Cell(0xFF0000CC, 4000, 0x21, 77));
    CFakeReferencePanel panel;
    panel.m_pImage = &image;
    panel.m_apCanvases[0] = &first;
    panel.m_apCanvases[1] = &second;
    m_Renderer.m_Source = [](int32_t, int32_t) { return Cell(0xFF0000BB, 0, 0, 0); };
    m_Canvas.m_pActiveCells = &activeCells;
    // Four layers make the valid indexes 0 to 3, which is why an active index of 9 is expected to
    // end at 3 and one of -4 at 0.
    m_Canvas.m_nLayerCount = 4;

    struct Case
    {
        const char* name;
        bool reference;
        long kind;
        bool activeOnly, allLayers;
        long activeLayer;
        // What was expected: the colour laid at (5, 5) (0: nothing), and the
        // canvas and layer the composite was asked for (none: null canvas).
        uint32_t colour;
        CCanvasFace* composited;
        // A layer of -1 stands for a composite of all layers; the reference canvases are asked for
        // that way in each case.
        int32_t layer;
        // The corrected index is written back to the canvas, so the merge can change this field
        // when it was out of range.
        long activeAfter;
    } const cases[] = {
        {"own canvas", false, 0, false, false, 2, 0xFF0000BB, &m_Canvas, 2, 2},
        {"own canvas, active index past the stack", false, 0, false, false, 9, 0xFF0000BB, &m_Canvas, 3, 3},
        {"own canvas, active index below the stack", false, 0, false, false, -4, 0xFF0000BB, &m_Canvas, 0, 0},
        {"own canvas, all layers", false, 0, false, true, 2, 0xFF0000BB, &m_Canvas, -1, 2},
        {"own canvas, active layer only", false, 0, true, false, 2, 0xFF0000CC, nullptr, 0, 2},
        {"reference image", true, 0, false, false, 2, 0xFF0000AA, nullptr, 0, 2},
        {"reference first canvas", true, 1, false, false, 2, 0xFF0000BB, &first, -1, 2},
        {"reference second canvas", true, 2, false, false, 2, 0xFF0000BB, &second, -1, 2},
        {"reference of no kind", true, 3, false, false, 2, 0, nullptr, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 300);
        map.m_Blend.SetBlendProc(0, CLayerBlend::kFinalGammaAlphaBlend);
        m_Tool.m_fSourceIsReference = c.reference;
        m_Tool.m_pSourceReference = &panel;
        m_Tool.m_fSampleActiveLayerOnly = c.activeOnly;
        m_Tool.m_fSampleAllLayers = c.allLayers;
        m_Tool.m_nCompositeOption = 5;
        m_Canvas.m_nActiveLayer = c.activeLayer;
        panel.m_nKind = c.kind;
        m_Renderer.m_aRowCalls.clear();
        SetTransit(map, 5, 5, 65535);
        ASSERT_EQ(map.MergeTransit(&m_Tool, 0), 0);
        const CPaintCell* cell = CellAt(map, 5, 5);
        EXPECT_EQ(cell ? uint32_t(cell->m_pxColour) : 0u, c.colour);
        if (c.activeOnly && cell)
        {
            // An opaque sample weighs 255, not 256, so the height stops just short: 1020127 >> 8 =
            // 3984 instead of 4000.
            EXPECT_EQ(cell->m_nHeight, Step(0, 4000, 255)) << "the layer's cells come whole";
            EXPECT_EQ(cell->m_nShine, 0x21) << "more than half strength takes the wet flag too";
        }
        if (c.composited)
        {
            ASSERT_FALSE(m_Renderer.m_aRowCalls.empty());
            EXPECT_EQ(m_Renderer.m_aRowCalls[0].m_pCanvas, c.composited);
            EXPECT_EQ(m_Renderer.m_aRowCalls[0].m_nLayer, c.layer);
            // The tool's option was set to 5 above and has to arrive at the renderer unchanged.
            EXPECT_EQ(m_Renderer.m_aRowCalls[0].m_nOption, 5);
        }
        else
            EXPECT_TRUE(m_Renderer.m_aRowCalls.empty());
        EXPECT_EQ(m_Canvas.m_nActiveLayer, c.activeAfter);
        EXPECT_EQ(TransitTileCount(map), 0);
    }
}

TEST_F(PaintCellMapTransitTest, CloneMergeReadsOnlyTheSourceThatExists)
{
    // The area (the first tile square) shifted by the offset overlaps the
    // 300 × 300 source partly or not at all.
    struct Case
    {
        const char* name;
        gCPoint source;
        // The expected number of composited rows. With the source 100 rows up, the area reads rows
        // -100 to 27, of which 0 to 27 exist, so 28 calls are made.
        size_t calls;
        // The inclusive columns after clipping: a shift of -20 turns 0 to 127 into -20 to 107,
        // which leaves 0 to 107. Cases without calls do not use them.
        int32_t first, last;
    } const cases[] = {
        {"inside", gCPoint(10, 10), 128, 10, 137},
        {"left edge", gCPoint(-20, 0), 128, 0, 107},
        {"right edge", gCPoint(250, 0), 128, 250, 299},
        {"rows above", gCPoint(0, -100), 28, 0, 127},
        {"wholly left", gCPoint(-128, 0), 0, 0, 0},
        {"wholly below", gCPoint(0, 300), 0, 0, 0},
    };
    m_Renderer.m_Source = [](int32_t, int32_t) { return Cell(0xFFFFFFFF); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 300);
        m_Tool.m_ptSource = c.source;
        m_Tool.m_ptDestination = gCPoint(0, 0);
        m_Renderer.m_aRowCalls.clear();
        // The last row of the tile is chosen because it still finds a sample when the source lies
        // 100 rows up: row 127 reads row 27.
        SetTransit(map, 0, 127, 65535);
        ASSERT_EQ(map.MergeTransit(&m_Tool, 0), 0);
        ASSERT_EQ(m_Renderer.m_aRowCalls.size(), c.calls);
        for (const CFakeRenderer::CRowCall& call : m_Renderer.m_aRowCalls)
        {
            EXPECT_EQ(call.m_nFirst, c.first);
            EXPECT_EQ(call.m_nLast, c.last);
        }
        // The cell at (0, 127) samples (source.x, source.y + 127).
        const bool sampled = c.source.x >= 0 && c.source.x < 300 && c.source.y + 127 >= 0 && c.source.y + 127 < 300;
        // A covered cell whose sample falls outside the source gets no tile, as in the left edge
        // case, where column 0 would read column -20.
        EXPECT_EQ(CellAt(map, 0, 127) != nullptr, sampled);
    }
}

TEST_F(PaintCellMapTransitTest, CloneMergeFailuresKeepTheStroke)
{
    struct Case
    {
        const char* name;
        long compositeResult;
        bool renderer;
        // The renderer's own error comes back unchanged, while a missing renderer has a code of
        // its own.
        long want;
    } const cases[] = {{"row composite fails", 16, true, 16}, {"no renderer", 0, false, 24}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Renderer.m_nCompositeResult = c.compositeResult;
        m_Backbone.m_pRenderer = c.renderer ? &m_Renderer : nullptr;
        SetTransit(m_Map, 3, 3, 65535);
        EXPECT_EQ(m_Map.MergeTransit(&m_Tool, 0), c.want);
        // Nothing was merged, so the coverage and the flag stay and the stroke can be tried again.
        EXPECT_EQ(TransitTileCount(m_Map), 1);
        EXPECT_EQ(m_Map.m_fTransitUsed, 1);
        // The kept stroke has to be dropped by hand, or the next case would start with coverage
        // from this one.
        m_Map.ZeroTransit();
    }
}

TEST_F(PaintCellMapTransitTest, CloneMergeWithoutTransitOnTheMapClearsTheFlag)
{
    // The flag is raised without any transit tile, a state the merge must settle without asking
    // the renderer for rows.
    m_Map.m_fTransitUsed = 1;
    EXPECT_EQ(m_Map.MergeTransit(&m_Tool, 0), 0);
    EXPECT_EQ(m_Map.m_fTransitUsed, 0);
    EXPECT_TRUE(m_Renderer.m_aRowCalls.empty());
}

TEST_F(PaintCellMapTransitTest, CloneMergeFromItsOwnLayerReadsRowsBeforeChangingThem)
{
    // The active layer is the map itself: a column of distinct cells cloned
    // ten rows along itself must arrive unchanged, not smeared by rows
    // already merged.
    m_Canvas.m_pActiveCells = &m_Map;
    m_Tool.m_fSampleActiveLayerOnly = 1;
    // The two signs need opposite walks: with 10 the source lies above and the rows go upwards,
    // with -10 it lies below and they go downwards. One fixed direction would smear one of them.
    for (const int32_t shift : {10, -10})
    {
        SCOPED_TRACE("shift " + std::to_string(shift));
        m_Map.Zero();
        for (int32_t y = 0; y < 300; ++y)
            SetCell(m_Map, 50, y, Cell(0xFF000000 | uint32_t(y), uint16_t(y)));
        m_Tool.m_ptSource = gCPoint(50, 100);
        m_Tool.m_ptDestination = gCPoint(50, 100 + shift);
        // Leaving 20 rows free at each end keeps the samples on the map: shifted by 10 either way
        // they come from rows 10 to 289.
        for (int32_t y = 20; y < 280; ++y)
            SetTransit(m_Map, 50, y, 65535);
        ASSERT_EQ(m_Map.MergeTransit(&m_Tool, 0), 0);
        for (int32_t y = 20; y < 280; ++y)
        {
            const CPaintCell* cell = CellAt(m_Map, 50, y);
            ASSERT_NE(cell, nullptr) << "row " << y;
            // Each cell's colour is its row number, so a mismatch tells which row was really read.
            EXPECT_EQ(uint32_t(cell->m_pxColour) & 0xFFFFFF, uint32_t(y - shift)) << "row " << y;
        }
        // Cloning horizontally from the same rows too.
        m_Map.Zero();
        // Source and destination now share the row, so the order of rows no longer helps: each row
        // has to be read in full before any of its cells is changed.
        for (int32_t x = 0; x < 300; ++x)
            SetCell(m_Map, x, 7, Cell(0xFF000000 | uint32_t(x)));
        m_Tool.m_ptSource = gCPoint(100, 7);
        m_Tool.m_ptDestination = gCPoint(100 + shift, 7);
        for (int32_t x = 20; x < 280; ++x)
            SetTransit(m_Map, x, 7, 65535);
        ASSERT_EQ(m_Map.MergeTransit(&m_Tool, 0), 0);
        for (int32_t x = 20; x < 280; ++x)
            EXPECT_EQ(uint32_t(CellAt(m_Map, x, 7)->m_pxColour) & 0xFFFFFF, uint32_t(x - shift)) << "column " << x;
    }
}
} // namespace paintcellmaptransittest
