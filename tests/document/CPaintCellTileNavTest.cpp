/*
 * Checks how a navigator writes and samples the paint cells of a tile, and how one tile is merged
 * into another under a 16-bit mask. Expected cells are worked out apart from the navigator, by
 * Marked or by the cell's own Blerp and Lerp calls, and compared with the raw array from CellsOf,
 * indexed as y * width + x. The sampling tests share a tile painted beyond the navigator's area,
 * so a sample that strays outside shows up as colour. The merge tests use two uniform tiles and a
 * uniform mask, so one expected cell describes each region.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CImNav16.h"
#include "CImage16.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellTileNav.h"
#include "DocumentTestSupport.h"
#include "gCMaths.h"

namespace
{
using namespace DocumentTest;
using CTileNav = CPaintCellMap::CPaintCellTileNav;

// A cell telling where it lies: opaque, red the column, green the row, and a
// second word of its own.
CPaintCell Marked(int32_t x, int32_t y)
{
    // Cell (3, 5) gets the colour 0xFF030540 and the height 1000 + 111 + 5 = 1116. Coordinates
    // must stay below 256, or the column would run into the alpha bits and the row into red. The
    // third value wraps at eight bits: at (127, 127) it is 509, stored as 253.
    return Cell(0xFF000040u | uint32_t(x) << 16 | uint32_t(y) << 8, uint16_t(1000 + 37 * x + y),
                uint8_t(2 * (x + y) | (x & 1)), uint8_t(200 - y));
}

// Writes straight into the cell array, so the expected contents don't depend on the navigator
// under test. The tile must have pixels; callers assert that first.
void MarkAll(CTile& tile)
{
    CPaintCell* cells = CellsOf(tile);
    for (int32_t y = 0; y < tile.GetHeight(); ++y)
        for (int32_t x = 0; x < tile.GetWidth(); ++x)
            cells[y * tile.GetWidth() + x] = Marked(x, y);
}

TEST(PaintCellTileNavTest, FillChangesOnlyTheNavigatorsRectangle)
{
    struct Case
    {
        const char* name;
        bool whole;
        gCRect rect;
        // The rectangle cut to the tile: (120, -5, 140, 2) leaves 8 columns by 2 rows, 16 cells.
        // Right and bottom are exclusive.
        gCRect changed;
    } const cases[] = {
        {"whole tile", true, gCRect(), gCRect(0, 0, 128, 128)},
        {"inner rectangle", false, gCRect(2, 3, 5, 7), gCRect(2, 3, 5, 7)},
        {"rectangle over the edge", false, gCRect(120, -5, 140, 2), gCRect(120, 0, 128, 2)},
        {"rectangle outside", false, gCRect(200, 200, 210, 210), gCRect()},
    };
    // All four values are non-zero, so a Fill that left out a field would differ from this cell.
    const CPaintCell paint = Cell(0x80FF0000, 7, 3, 9);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTile tile;
        ASSERT_TRUE(tile.HasPixels());
        {
            // A null rectangle means the whole tile, so the empty rectangle in such a row is never
            // handed over.
            CTileNav nav(&tile, c.whole ? nullptr : &c.rect);
            EXPECT_EQ(&nav.Fill(paint), &nav);
        }
        const CPaintCell* cells = CellsOf(tile);
        long wrong = 0;
        // Mismatches are counted over all 16384 cells and checked once, which keeps a failure to
        // one message. Cells outside the rectangle must still equal a default cell.
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 128; ++x)
                wrong += !Same(cells[y * 128 + x], c.changed.Contains(gCPoint(x, y)) ? paint : CPaintCell());
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PaintCellTileNavTest, SetAlphaKeepsColourBitsAndSecondWord)
{
    struct Case
    {
        const char* name;
        // May exceed a byte: 0x1234 must act as 0x34, that is 52.
        uint32_t alpha;
        bool whole;
        gCRect rect;
    } const cases[] = {
        {"alpha 0 everywhere", 0, true, gCRect()},
        {"alpha 200 in a rectangle", 200, false, gCRect(5, 6, 9, 20)},
        {"only the low byte of the value counts", 0x1234, true, gCRect()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTile tile;
        ASSERT_TRUE(tile.HasPixels());
        MarkAll(tile);
        {
            CTileNav nav(&tile, c.whole ? nullptr : &c.rect);
            EXPECT_EQ(&nav.SetAlpha(c.alpha), &nav);
        }
        const CPaintCell* cells = CellsOf(tile);
        long wrong = 0;
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 128; ++x)
            {
                // Starts from the painted cell and replaces only the alpha, so a change to the
                // colour bits or the second word counts as wrong too.
                CPaintCell want = Marked(x, y);
                if (c.whole || c.rect.Contains(gCPoint(x, y)))
                    want.m_pxColour.SetAlpha(c.alpha & 0xFF);
                wrong += !Same(cells[y * 128 + x], want);
            }
        EXPECT_EQ(wrong, 0);
        if (c.alpha == 0)
        {
            // Transparent, not empty: the relief and shine are still there.
            EXPECT_EQ(cells[0].m_pxColour.A(), 0u);
            EXPECT_FALSE(cells[0].IsEmpty());
        }
    }
}

// A 4 × 4 navigator at (10, 10) of a tile painted everywhere: what lies
// around the navigator's area must read as transparent, not as the tile's
// paint there.
class PaintCellTileNavSampling : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test samples a tile without
    // pixels.
    void SetUp() override
    {
        ASSERT_TRUE(m_Tile.HasPixels());
        MarkAll(m_Tile);
    }
    // The cell at (x, y) of the navigator's area.
    static CPaintCell At(int32_t x, int32_t y) { return Marked(10 + x, 10 + y); }

    CTile m_Tile;
    // Right and bottom are exclusive, which gives four columns and four rows. Sample positions are
    // relative to the top left corner: (0, 0) is the tile's cell (10, 10).
    const gCRect m_Area{10, 10, 14, 14};
};

// Converts to 16.16 fixed point: 1.25 becomes 81920 and -0.5 becomes -32768. The cast cuts towards
// zero, but the quarters and halves used here are exact. The value must lie below 32768 to fit.
constexpr int32_t Fixed(double v)
{
    return int32_t(v * 65536.0);
}

TEST_F(PaintCellTileNavSampling, SubSamplePixelFadesOutOneCellAroundTheArea)
{
    const uint32_t colour00 = At(0, 0).m_pxColour.Colour(), colour31 = At(3, 1).m_pxColour.Colour();
    struct Case
    {
        const char* name;
        int32_t x, y;
        // For x -0.5 this is 0x800A0A40: the alpha is halved while the colour of (10, 10) stays
        // whole instead of darkening towards black. The left edge expects 0x80 and the right one
        // 0x7F, so a change in the blend's rounding shows here.
        uint32_t want;
    } const cases[] = {
        // Half of column 0 with transparent samples on the left: column 0's
        // colour at half its alpha.
        {"x -0.5", Fixed(-0.5), 0, 0x80000000u | colour00},
        {"y -0.5", 0, Fixed(-0.5), 0x80000000u | colour00},
        {"x -1.0 samples only the column left of the area", Fixed(-1.0), 0, 0},
        {"x -1.5 is past the fade", Fixed(-1.5), 0, 0},
        {"y -1.5 is past the fade", 0, Fixed(-1.5), 0},
        // Column 3 is the last: the samples on its right are transparent.
        {"x 3.5", Fixed(3.5), Fixed(1.0), 0x7F000000u | colour31},
        {"x 4.0 is past the edge", Fixed(4.0), 0, 0},
        {"y 4.0 is past the edge", 0, Fixed(4.0), 0},
    };
    CTileNav nav(&m_Tile, &m_Area);
    ASSERT_EQ(nav.m_nWidth, 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nav.SubSamplePixel(c.x, c.y).Value(), c.want);
    }
}

TEST_F(PaintCellTileNavSampling, SubSamplePixelInsideIsTheSafeBlendOfFourCells)
{
    CTileNav nav(&m_Tile, &m_Area);
    // Column 1 with fraction 64 of 256, and row 2 with fraction 192. The four cells are therefore
    // columns 1 and 2 of rows 2 and 3, passed top row first.
    const int32_t x = Fixed(1.25), y = Fixed(2.75);
    const uint32_t want = SafeBlerp(At(1, 2).m_pxColour, At(2, 2).m_pxColour, At(1, 3).m_pxColour,
                                    At(2, 3).m_pxColour, 64, 192);
    EXPECT_EQ(nav.SubSamplePixel(x, y).Value(), want);
    // Opaque cells: a plain blend of the channels, between its corners.
    EXPECT_EQ(want >> 24, 0xFFu);
    // Red holds the tile's column, and columns 1 and 2 of the area are 11 and 12 of the tile.
    EXPECT_GE((want >> 16) & 0xFF, 11u);
    EXPECT_LE((want >> 16) & 0xFF, 12u);
}

TEST_F(PaintCellTileNavSampling, SubSampleBlendsCellsWithZeroCellsAround)
{
    const CPaintCell zero;
    struct Case
    {
        const char* name;
        int32_t x, y;
        // Top left, top right, bottom left, bottom right. A negative position rounds down: -0.25
        // is column -1 with fraction 0.75, so the zero cell comes first, column 0 second, and fx
        // is 192.
        CPaintCell c00, c10, c01, c11;
        int32_t fx, fy;
    } const cases[] = {
        {"inside", Fixed(1.5), Fixed(0.25), At(1, 0), At(2, 0), At(1, 1), At(2, 1), 128, 64},
        {"right edge", Fixed(3.5), Fixed(2.5), At(3, 2), zero, At(3, 3), zero, 128, 128},
        {"left of the area", Fixed(-0.25), Fixed(1.0), zero, At(0, 1), zero, At(0, 2), 192, 0},
    };
    CTileNav nav(&m_Tile, &m_Area);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCell want;
        want.Blerp(c.c00, c.c10, c.c01, c.c11, c.fx, c.fy);
        EXPECT_EQ(Describe(nav.SubSample(c.x, c.y)), Describe(want));
    }
    // At -1.5 both sampled columns, -2 and -1, lie outside the area, so nothing is left to blend.
    EXPECT_EQ(Describe(nav.SubSample(Fixed(-1.5), 0)), Describe(zero));
    EXPECT_EQ(Describe(nav.SubSample(0, Fixed(4.0))), Describe(zero));
}

TEST(PaintCellTileNavTest, SubSampleOfFourEmptyCellsIsTheZeroCell)
{
    CTile tile;
    ASSERT_TRUE(tile.HasPixels());
    // Empty cells whose colour bits are set: a blend of them would keep the
    // colour; the sample must be the zero cell at every fraction.
    {
        CTileNav nav(&tile, nullptr);
        nav.Fill(Cell(0x00ABCDEF));
    }
    CTileNav nav(&tile, nullptr);
    // In 65536ths of a cell: none, the smallest step, a quarter, a half, and the last step before
    // the next cell.
    for (int32_t fraction : {0, 1, 0x4000, 0x8000, 0xFFFF})
    {
        SCOPED_TRACE(fraction);
        const CPaintCell got = nav.SubSample(Fixed(20) + fraction, Fixed(30) + fraction);
        EXPECT_TRUE(Same(got, CPaintCell())) << Describe(got);
    }
}

TEST(PaintCellTileNavTest, ANavigatorWithoutPixelsChangesAndSamplesNothing)
{
    CTile tile;
    tile.DestroySurface();
    ASSERT_FALSE(tile.HasPixels());
    CTileNav nav(&tile, nullptr);
    EXPECT_EQ(nav.m_pPixels, nullptr);
    nav.Fill(Cell(0xFFFFFFFF)).SetAlpha(3);
    // The point lies in the one-cell fade outside the area, where a sampler still has cells to
    // blend, so the lack of pixels has to be noticed apart from the range check.
    EXPECT_EQ(nav.SubSamplePixel(Fixed(-0.5), Fixed(-0.5)).Value(), 0u);
    EXPECT_TRUE(Same(nav.SubSample(Fixed(-0.5), Fixed(-0.5)), CPaintCell()));
}

// --- The masked merge ---

const CPaintCell kOwn = Cell(0x40102030, 0, 0x10, 0);
// Far enough from kOwn in every byte that a weight of 1/256 still moves the
// height, and wet, so a copy shows in the flag too.
const CPaintCell kOther = Cell(0xFF8090A0, 60000, 0xF1, 250);

struct SMergeTiles
{
    CTile own, other;
    SMergeTiles()
    {
        // Each navigator is a temporary that ends with its statement, so none is left on the tiles
        // when a test merges them.
        CTileNav(&own, nullptr).Fill(kOwn);
        CTileNav(&other, nullptr).Fill(kOther);
    }
};

// A mask image filled with one value, and a navigator over it.
struct SMask
{
    // Declared before the navigator that points to it: members are destroyed in reverse order, so
    // the navigator goes first.
    CImage16 image;
    std::unique_ptr<CImNav16> nav;
    SMask(int32_t width, int32_t height, uint16_t value) : image(width, height)
    {
        nav.reset(new CImNav16(&image));
        if (nav)
            nav->Fill(value);
    }
};

// Counts the cells that are not what the rule gives: cells inside the
// corner become `inside`, all others stay kOwn.
long WrongCells(CTile& tile, int32_t cornerWidth, int32_t cornerHeight, const CPaintCell& inside)
{
    // The size is fixed at 128 x 128, so this must not be used on a smaller tile. A corner of 0 x
    // 0 asks that the whole tile still be kOwn.
    const CPaintCell* cells = CellsOf(tile);
    long wrong = 0;
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x)
            wrong += !Same(cells[y * 128 + x], x < cornerWidth && y < cornerHeight ? inside : kOwn);
    return wrong;
}

TEST(MaskMergeTileTest, TheWeightIsTheUnionOfTheMasksTwoBytes)
{
    struct Case
    {
        uint16_t mask;
        // The bytes a and b combine as a + b - a * b / 255, rounded. 0x8080 gives 256 - 64.25, so
        // 192; 0x4020 gives 96 - 8.03, so 88. With one byte zero the other is the weight.
        uint32_t weight; // of Lerp255; 0 leaves the cell
    } const cases[] = {
        {0x0000, 0}, {0x00FF, 255}, {0xFF00, 255}, {0xFFFF, 255}, {0x8080, 192},
        {0x0001, 1}, {0x0100, 1},   {0x4020, 88},  {0x00FE, 254},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << c.mask);
        SMergeTiles tiles;
        SMask mask(128, 128, c.mask);
        ASSERT_TRUE(mask.nav && mask.nav->m_pPixels);
        ASSERT_EQ(tiles.own.MaskMergeTile(&tiles.other, mask.nav.get()), 0);
        CPaintCell want = kOwn;
        want.Lerp255(kOther, c.weight);
        EXPECT_EQ(WrongCells(tiles.own, 128, 128, want), 0) << Describe(CellsOf(tiles.own)[0]) << " want " << Describe(want);
        // Full weight must land exactly on kOther, with no trace of kOwn left by rounding.
        if (c.weight == 255)
        {
            EXPECT_TRUE(Same(want, kOther));
        }
        if (c.weight == 1)
        {
            // 1/255 is applied as 1/256, and still moves the cell.
            CPaintCell by256 = kOwn;
            by256.Lerp256(kOther, 1);
            EXPECT_TRUE(Same(want, by256));
            EXPECT_FALSE(Same(want, kOwn));
        }
    }
    // The fixture tells neighbouring weights apart.
    CPaintCell w191 = kOwn, w192 = kOwn, w193 = kOwn;
    // If 191 or 193 gave the same cell as 192, the 0x8080 row above would pass with a weight that
    // is off by one.
    w191.Lerp255(kOther, 191);
    w192.Lerp255(kOther, 192);
    w193.Lerp255(kOther, 193);
    EXPECT_FALSE(Same(w191, w192));
    EXPECT_FALSE(Same(w193, w192));
}

TEST(MaskMergeTileTest, ReachesOnlyAsFarAsTheMaskAndBothTiles)
{
    struct Case
    {
        const char* name;
        int32_t maskSide, otherSide, ownSide;
        // The smallest of the three sides: min(64, 128, 128) is 64. Cells beyond it stay kOwn.
        int32_t corner;
    } const cases[] = {
        {"64 x 64 mask", 64, 128, 128, 64},
        {"mask larger than a tile", 200, 128, 128, 128},
        {"other tile a 32 x 32 image", 128, 32, 128, 32},
        {"own tile a 16 x 16 image", 128, 128, 16, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SMergeTiles tiles;
        if (c.otherSide != 128)
        {
            // The tile gets a new size here, so it has to be filled again before the merge.
            ASSERT_EQ(tiles.other.Create(c.otherSide, c.otherSide), 0);
            CTileNav(&tiles.other, nullptr).Fill(kOther);
        }
        if (c.ownSide != 128)
        {
            ASSERT_EQ(tiles.own.Create(c.ownSide, c.ownSide), 0);
            CTileNav(&tiles.own, nullptr).Fill(kOwn);
        }
        SMask mask(c.maskSide, c.maskSide, 0xFFFF);
        ASSERT_TRUE(mask.nav && mask.nav->m_pPixels);
        ASSERT_EQ(tiles.own.MaskMergeTile(&tiles.other, mask.nav.get()), 0);
        const CPaintCell* cells = CellsOf(tiles.own);
        // Taken from the tile because it is both the row stride and the limit: with a 16 x 16
        // tile, 128 would read past the array.
        const int32_t side = tiles.own.GetWidth();
        long wrong = 0;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                wrong += !Same(cells[y * side + x], x < c.corner && y < c.corner ? kOther : kOwn);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(MaskMergeTileTest, NothingToMergeGivesZeroAndTilesWithoutPixelsFive)
{
    SMergeTiles tiles;
    SMask full(128, 128, 0xFFFF);
    // Never given a size, so its navigator has no pixels. As a mask that counts as nothing to
    // merge and gives 0, unlike a tile without pixels.
    CImage16 bare;
    CImNav16 bareNav(&bare);
    EXPECT_EQ(tiles.own.MaskMergeTile(&tiles.other, nullptr), 0);
    EXPECT_EQ(tiles.own.MaskMergeTile(nullptr, full.nav.get()), 0);
    EXPECT_EQ(tiles.own.MaskMergeTile(&tiles.other, &bareNav), 0);
    EXPECT_EQ(WrongCells(tiles.own, 0, 0, kOwn), 0);

    CTile empty;
    empty.DestroySurface();
    // The missing pixels are reported from either side of the merge, and the count below shows
    // that no cell was written before the error.
    EXPECT_EQ(tiles.own.MaskMergeTile(&empty, full.nav.get()), 5);
    EXPECT_EQ(empty.MaskMergeTile(&tiles.other, full.nav.get()), 5);
    EXPECT_EQ(WrongCells(tiles.own, 0, 0, kOwn), 0);
}
} // namespace
