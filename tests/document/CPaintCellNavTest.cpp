/*
 * Exercises a cursor that walks and changes the cells of a tiled map, and checks every result
 * against the map itself. A typical test paints a map cell by cell, runs one cursor operation over
 * a rectangle, then compares both the cells and the set of tile slots that exist, because creating
 * a tile where none is needed counts as a failure. Expected cells come from a position hash, so a
 * write that lands one cell off shows up. Cursors hold a tile between steps, so many tests close
 * the cursor's scope or call Unlock before they look at the map. Later tests cover blending,
 * copying to and from images, maps spilled to disk, and several threads sharing one map.
 */
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CImNav.h"
#include "CImage.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CTransitTile.h"
#include "CUndoRecorderStub.h"
#include "DocumentTestSupport.h"
#include "gCFRef.h"
#include "gCMaths.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellnavtest
{
using namespace DocumentTest;
namespace fs = std::filesystem;

// A cell for map position (x, y) that differs from its neighbours in every
// field and is never empty.
CPaintCell PatternCell(int32_t x, int32_t y, uint32_t seed = 0)
{
    // The alpha is 1 + h % 255, so it lies between 1 and 255 and the cell counts as paint even
    // where the hash is 0: position (0, 0) with seed 0 gives colour 0x01000000 and zeros
    // elsewhere. Tests rely on this when they expect a tile for every pattern cell they write.
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed * 83492791u);
    // The last field is x + 3y cut to a byte instead of hash bits, so cells side by side differ by
    // 1 and cells above each other by 3, whatever the hash does.
    return Cell(((1 + h % 255) << 24) | ((h >> 3) & 0xFFFFFF), uint16_t(h >> 11), uint8_t(h >> 5),
                uint8_t(x + 3 * y));
}

// Takes a non-null pointer as an existing tile and locks nothing. This holds for a loaded map
// only: while a map is spilled its slots hold file offsets, so the spill tests load the map before
// they call this.
std::set<long> Slots(const CPaintCellMap& map)
{
    std::set<long> slots;
    for (unsigned long i = 0; i < map.m_aTiles.m_nCount; ++i)
        if (map.m_aTiles.m_pData[i])
            slots.insert(long(i));
    return slots;
}

// The same scan over the transit array. The two arrays share slot numbers but are filled
// independently, so tests compare them separately.
std::set<long> TransitSlots(const CPaintCellMap& map)
{
    std::set<long> slots;
    for (unsigned long i = 0; i < map.m_aTransitTiles.m_nCount; ++i)
        if (map.m_aTransitTiles.m_pData[i])
            slots.insert(long(i));
    return slots;
}

// The slots a rectangle of map positions touches.
std::set<long> SlotsOfRect(const CPaintCellMap& map, const gCRect& r)
{
    // Tiles are 128 cells on a side, hence the shift by 7. Right and bottom are exclusive, so 1
    // comes off before the shift: (100, 120, 300, 140) gives tile columns 0 to 2 and rows 0 to 1,
    // which with four tiles per row are slots 0, 1, 2, 4, 5 and 6.
    std::set<long> slots;
    for (int32_t ty = r.top >> 7; ty <= (r.bottom - 1) >> 7; ++ty)
        for (int32_t tx = r.left >> 7; tx <= (r.right - 1) >> 7; ++tx)
            slots.insert(long(map.TilesPerRow()) * ty + tx);
    return slots;
}

// A tile that counts how often it is locked.
class CCountingTile : public CTile
{
public:
    using CTile::Lock;
    // Counts, then hands on to the real lock, so the tile behaves like an ordinary one. The map
    // sees it through a base pointer, so the count depends on this staying a true override.
    long Lock(void*& pixels, gCRect* rect) override
    {
        ++m_nLocks;
        return CTile::Lock(pixels, rect);
    }
    // Setting up cells may lock the tile as well, so a test sets this to 0 just before the
    // accesses it wants to count.
    long m_nLocks = 0;
};

// Every test runs with a backbone whose undo manager names spill files.
class PaintCellNavTest : public CSpillingBackboneTest
{
};

TEST_F(PaintCellNavTest, TheRectangleIsClippedToTheMapAndPositionsAreRelativeToIt)
{
    struct Case
    {
        const char* name;
        // When set, the cursor gets a null rectangle, which must mean the whole map; rect is then
        // ignored.
        bool whole;
        // area is the expected clipped rectangle in map coordinates, with right and bottom
        // exclusive. For "over the top left" the negative corner (-5, -7) moves to (0, 0) while
        // the far corner stays.
        gCRect rect, area;
    } const cases[] = {
        {"no rectangle", true, gCRect(), gCRect(0, 0, 300, 200)},
        {"inside", false, gCRect(10, 20, 140, 150), gCRect(10, 20, 140, 150)},
        {"over the top left", false, gCRect(-5, -7, 50, 60), gCRect(0, 0, 50, 60)},
        {"over the bottom right", false, gCRect(250, 130, 400, 900), gCRect(250, 130, 300, 200)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 200);
        CPaintCellNav nav(&map, c.whole ? nullptr : &c.rect);
        EXPECT_EQ(nav.m_rcArea.left, c.area.left);
        EXPECT_EQ(nav.m_rcArea.top, c.area.top);
        EXPECT_EQ(nav.m_rcArea.right, c.area.right);
        EXPECT_EQ(nav.m_rcArea.bottom, c.area.bottom);
        EXPECT_EQ(nav.m_nAreaWidth, c.area.right - c.area.left);
        EXPECT_EQ(nav.m_nAreaHeight, c.area.bottom - c.area.top);

        // The last cell of the rectangle is its bottom-right map cell.
        const CPaintCell paint = Cell(0xFF123456, 7);
        // Cursor positions count from the clipped corner, not from the corner asked for. If the
        // offset came from the unclipped rectangle, the (-5, -7) case would miss both corner cells
        // checked below.
        nav.SetRandomCell(nav.m_nAreaWidth - 1, nav.m_nAreaHeight - 1, &paint);
        nav.StartAt(0, 0);
        nav.SetNext(&paint);
        nav.Unlock();
        EXPECT_TRUE(Same(MapCell(map, c.area.left, c.area.top), paint));
        EXPECT_TRUE(Same(MapCell(map, c.area.right - 1, c.area.bottom - 1), paint));
        // Writing two corners must make the tiles of those corners and no others. For "inside"
        // they are slots 0 and 4, although the rectangle also touches 1 and 3; for "over the top
        // left" both corners lie in slot 0 and the set folds them into one.
        EXPECT_EQ(Slots(map), (std::set<long>{SlotOf(map, c.area.left, c.area.top),
                                              SlotOf(map, c.area.right - 1, c.area.bottom - 1)}));
    }
}

TEST_F(PaintCellNavTest, ARectangleMissingTheMapWalksNothing)
{
    const gCRect rects[] = {
        gCRect(300, 0, 400, 100), // right of the map
        gCRect(0, 200, 100, 300), // below it
        gCRect(-50, -50, 0, 10),  // left of it
        gCRect(40, 40, 40, 90),   // no width
        gCRect(60, 60, 20, 20),   // turned inside out
    };
    CImage image(8, 8);
    {
        CImNav pixels(&image);
        pixels.Fill(CPixel(0xFF00FF00));
    }
    for (const gCRect& r : rects)
    {
        SCOPED_TRACE(testing::Message() << "(" << r.left << ", " << r.top << ", " << r.right << ", "
                                        << r.bottom << ")");
        CPaintCellMap map(300, 200);
        CPaintCellMap other(300, 200);
        // Gives the source cursor paint at its very first cell, so a copy that ignored the empty
        // rectangle would have something to carry over and would make a tile.
        SetMapCell(other, 0, 0, Cell(0xFF0000FF));
        CPaintCellNav nav(&map, &r);
        // Either side may come out zero or negative after clipping, so code that uses these sizes
        // has to test for <= 0 rather than == 0.
        EXPECT_TRUE(nav.m_nAreaWidth <= 0 || nav.m_nAreaHeight <= 0);
        nav.Fill(Cell(0xFF112233));
        nav.SetAlpha(200);
        CImNav source(&image);
        // Having nothing to copy is a success: each of the four copying calls returns 0 here.
        EXPECT_EQ(nav.Blit(source), 0);
        EXPECT_EQ(nav.Tile(source, 4), 0);
        CPaintCellNav from(&other, nullptr);
        EXPECT_EQ(nav.Blit(from), 0);
        EXPECT_EQ(nav.BlitToImNav(source), 0);
        // Copying cells into an image writes 0 where the map has no tile, so a stray write from
        // the empty map would turn this green pixel into 0.
        EXPECT_EQ(source.Row(0)[0], CPixel(0xFF00FF00)) << "nothing read into the image";
        EXPECT_TRUE(Slots(map).empty());
    }
}

TEST_F(PaintCellNavTest, FillMakesExactlyTheTilesItTouches)
{
    struct Case
    {
        const char* name;
        // The third case has colour 0 and height 1. That is still paint, since a cell is empty
        // only when the rest of it is zero as well as its alpha, and its 2 × 2 rectangle at 127
        // must make four tiles.
        CPaintCell cell;
        bool painted; // the map holds paint in slot 0 before the fill
        gCRect rect;
    } const cases[] = {
        {"zero cell over nothing", CPaintCell(), false, gCRect(0, 0, 500, 300)},
        {"paint over nothing", Cell(0x80402010, 3, 5, 7), false, gCRect(100, 120, 300, 140)},
        {"paint, height only", Cell(0x00000000, 1), false, gCRect(127, 127, 129, 129)},
        {"zero cell over paint", CPaintCell(), true, gCRect(10, 10, 200, 20)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(500, 300);
        if (c.painted)
            for (int32_t y = 0; y < 128; ++y)
                for (int32_t x = 0; x < 128; ++x)
                    SetMapCell(map, x, y, PatternCell(x, y));
        // Holds slot 0 in the painted case and nothing in the others.
        const std::set<long> before = Slots(map);
        {
            CPaintCellNav nav(&map, &c.rect);
            nav.Fill(c.cell);
        }
        // Filling with the zero cell must leave the set of tiles alone: it clears cells where a
        // tile exists and skips missing ones. In the last case the rectangle reaches into slot 1,
        // which must stay missing.
        std::set<long> want = before;
        if (!c.cell.IsEmpty())
            want = SlotsOfRect(map, c.rect);
        // The cursor is gone by now, so the set shows what remains after it has let go of its
        // tiles.
        EXPECT_EQ(Slots(map), want);
        // Every cell in and around the rectangle.
        for (int32_t y = std::max(0, c.rect.top - 2); y < std::min(300, c.rect.bottom + 2); ++y)
            for (int32_t x = std::max(0, c.rect.left - 2); x < std::min(500, c.rect.right + 2); ++x)
            {
                const bool inside =
                    x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                // Outside the rectangle the old content must survive. The margin of two cells
                // checked on each side catches a fill that runs over by one.
                const CPaintCell want = inside                            ? c.cell
                                        : c.painted && x < 128 && y < 128 ? PatternCell(x, y)
                                                                          : CPaintCell();
                const CPaintCell got = MapCell(map, x, y);
                ASSERT_TRUE(Same(got, want)) << "at " << x << ", " << y << ": " << Describe(got);
            }
    }
}

TEST_F(PaintCellNavTest, SetAlphaChangesOnlyTheAlphaAndMakesTilesOnlyForAlpha)
{
    struct Case
    {
        const char* name;
        uint32_t alpha;
        bool painted;
    } const cases[] = {
        {"0 over nothing", 0, false},     {"0x100 (low byte 0) over nothing", 0x100, false},
        {"128 over nothing", 128, false}, {"128 over paint", 128, true},
        {"0 over paint", 0, true},
    };
    // Columns 100 to 199 cross the tile edge at 128, so slots 0 and 1 are both touched.
    const gCRect rect(100, 0, 200, 10);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 300);
        // Paints ten columns and two rows beyond the rectangle, so that a change to its neighbours
        // would be noticed.
        if (c.painted)
            for (int32_t y = 0; y < 12; ++y)
                for (int32_t x = 90; x < 210; ++x)
                    SetMapCell(map, x, y, PatternCell(x, y));
        const std::set<long> before = Slots(map);
        {
            CPaintCellNav nav(&map, &rect);
            nav.SetAlpha(c.alpha);
        }
        // Just the low byte of the value counts: 0x100 has alpha 0 and must make nothing, while
        // 128 over nothing makes both tiles. Where paint was laid first, both tiles exist already
        // and the set stays as it was.
        EXPECT_EQ(Slots(map), ((c.alpha & 0xFF) && !c.painted ? std::set<long>{0, 1} : before));
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 90; x < 210; ++x)
            {
                const bool inside = x >= 100 && x < 200 && y < 10;
                CPaintCell want = c.painted ? PatternCell(x, y) : CPaintCell();
                // Over paint, an alpha of 0 is still written and the other fields keep their
                // values. Over nothing it changes no cell, so the zero cell stays expected.
                if (inside && (c.painted || (c.alpha & 0xFF)))
                    want.m_pxColour.SetAlpha(c.alpha);
                const CPaintCell got = MapCell(map, x, y);
                ASSERT_TRUE(Same(got, want)) << "at " << x << ", " << y << ": " << Describe(got);
            }
    }
}

TEST_F(PaintCellNavTest, SetNextOfNullWritesTheZeroCellOverATileAndNothingElsewhere)
{
    // Paints a row of the first tile only, which leaves slot 1 missing for the second half of the
    // walk.
    CPaintCellMap map(300, 130);
    for (int32_t x = 0; x < 128; ++x)
        SetMapCell(map, x, 5, PatternCell(x, 5));
    {
        // Row 5 from column 120 to 139: eight cells in the tile, twelve in
        // the missing one beside it.
        CPaintCellNav nav(&map, nullptr);
        nav.StartAt(120, 5);
        for (int i = 0; i < 20; ++i)
            nav.SetNext(nullptr);
    }
    // Writing null into a missing tile moves the cursor on but makes no tile, since an absent cell
    // already reads as zero.
    EXPECT_EQ(Slots(map), (std::set<long>{0}));
    for (int32_t x = 0; x < 140; ++x)
    {
        // Columns 120 to 127 were really cleared, while 128 onwards read as zero because there is
        // no tile. Columns below 120 show that the start position was respected.
        const CPaintCell want = x < 120 ? PatternCell(x, 5) : CPaintCell();
        EXPECT_TRUE(Same(MapCell(map, x, 5), want)) << "column " << x;
    }
}

TEST_F(PaintCellNavTest, StepsWalkEveryCellOfARectangleAcrossTiles)
{
    // A rectangle on no tile boundary, across three tile columns and two
    // tile rows, written with write steps and read back with read steps.
    CPaintCellMap map(500, 400);
    const gCRect rect(100, 120, 390, 260);
    {
        CPaintCellNav nav(&map, &rect);
        for (int32_t y = 0; y < nav.m_nAreaHeight; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < nav.m_nAreaWidth; ++x)
            {
                // The walk counts from the rectangle's corner, so adding (100, 120) gives the map
                // position whose pattern belongs there.
                const CPaintCell cell = PatternCell(x + 100, y + 120);
                nav.SetNext(&cell);
            }
        }
    }
    EXPECT_EQ(Slots(map), SlotsOfRect(map, rect));
    // A second cursor reads the cells back, so nothing the writer kept about its position or its
    // held tile can hide a wrong write.
    CPaintCellNav nav(&map, &rect);
    for (int32_t y = 0; y < nav.m_nAreaHeight; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < nav.m_nAreaWidth; ++x)
        {
            // The argument 1 asks for reading only: a missing tile would give null instead of
            // being made. The pointer is to the cell stepped over, and the cursor then stands on
            // the next one.
            const CPaintCell* cell = nav.GetNext(1);
            ASSERT_NE(cell, nullptr) << x << ", " << y;
            ASSERT_TRUE(Same(*cell, PatternCell(x + 100, y + 120))) << x << ", " << y;
            ASSERT_TRUE(Same(MapCell(map, x + 100, y + 120), *cell)) << x << ", " << y;
        }
    }
    // Neighbours outside the rectangle stay empty.
    EXPECT_TRUE(MapCell(map, 99, 120).IsEmpty());
    // Column 390 and row 260 are the exclusive edges, so they are the first cells the walk must
    // not reach.
    EXPECT_TRUE(MapCell(map, 390, 259).IsEmpty());
    EXPECT_TRUE(MapCell(map, 100, 260).IsEmpty());
}

TEST_F(PaintCellNavTest, ReadStepsCreateNothingAndChangingStepsCreateTheTile)
{
    CPaintCellMap map(300, 300);
    CPaintCellNav nav(&map, nullptr);
    nav.StartAt(120, 3);
    // Twenty steps from column 120 cross the edge at 128, so both the tile at the start and the
    // one entered on the way are asked for while missing.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(nav.GetNext(1), nullptr) << "cell " << i;
    EXPECT_TRUE(Slots(map).empty());

    // Clearing the flag in the middle of a missing tile makes it and hands
    // out the cell at the position reached.
    nav.StartAt(130, 3);
    // A null result still moves the cursor. This step uses up column 130, so the next one hands
    // out column 131, which is where the paint is looked for.
    EXPECT_EQ(nav.GetNext(1), nullptr);
    CPaintCell* cell = nav.GetNext(0);
    ASSERT_NE(cell, nullptr);
    *cell = Cell(0xFFABCDEF);
    // The cell was changed through the pointer while the cursor held the tile. After this call the
    // pointer must not be used any more.
    nav.Unlock();
    EXPECT_EQ(Slots(map), (std::set<long>{1}));
    EXPECT_TRUE(Same(MapCell(map, 131, 3), Cell(0xFFABCDEF)));
}

TEST_F(PaintCellNavTest, SetNextComponentWritesOneComponentAndMakesTilesOnlyForPaint)
{
    struct Case
    {
        const char* name;
        // 0 is the whole colour with its alpha, 1 the height, 2 the lowest bit of the third field,
        // 3 the other seven bits of that field, and 4 the last field. Other numbers change
        // nothing.
        long component;
        uint32_t value;
        bool painted; // the cell is `start` in an existing tile; else no tile
        CPaintCell start;
        // Whether slot 1 exists afterwards. A value that would leave the cell empty must not make
        // a tile, which is why colour 0xFFFFFF with alpha 0 over nothing gives none, while
        // 0x01000000 does.
        bool tile;
        // Wet flag and shine share a byte, so each write has to keep the other's bits. Writing 3
        // as the flag uses bit 0 and turns 0xAA into 0xAB; writing 0x1FF as the shine uses 0xFE of
        // it and turns 0x01 into 0xFF.
        CPaintCell want;
    } const cases[] = {
        {"colour of alpha 0 over nothing", 0, 0xFFFFFF, false, {}, false, {}},
        {"colour 0 over nothing", 0, 0, false, {}, false, {}},
        {"colour with alpha over nothing", 0, 0x01000000, false, {}, true, Cell(0x01000000)},
        {"height 1 over nothing", 1, 1, false, {}, true, Cell(0, 1)},
        {"height takes the low 16 bits", 1, 0x12345, false, {}, true, Cell(0, 0x2345)},
        {"wet flag 0 over nothing", 2, 0, false, {}, false, {}},
        {"wet flag over paint", 2, 3, true, Cell(0x80FFFFFF, 9, 0xAA, 4), true,
         Cell(0x80FFFFFF, 9, 0xAB, 4)},
        {"wet flag off keeps the shine", 2, 0xFE, true, Cell(0x80FFFFFF, 9, 0xAB, 4), true,
         Cell(0x80FFFFFF, 9, 0xAA, 4)},
        {"shine bits keep the wet flag", 3, 0x1FF, true, Cell(0x80FFFFFF, 9, 0x01, 4), true,
         Cell(0x80FFFFFF, 9, 0xFF, 4)},
        {"shine 0 keeps the wet flag", 3, 0, true, Cell(0x80FFFFFF, 9, 0x55, 4), true,
         Cell(0x80FFFFFF, 9, 0x01, 4)},
        {"metal takes the low byte", 4, 0x1FE, true, Cell(0x80FFFFFF, 9, 0x55, 4), true,
         Cell(0x80FFFFFF, 9, 0x55, 0xFE)},
        {"metal over nothing", 4, 7, false, {}, true, Cell(0, 0, 0, 7)},
        {"no such component", 5, 0xFFFFFFFF, false, {}, false, {}},
        {"no such component over paint", 9, 0xFFFFFFFF, true, Cell(0x80FFFFFF, 9, 0x55, 4), true,
         Cell(0x80FFFFFF, 9, 0x55, 4)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(200, 200);
        if (c.painted)
            SetMapCell(map, 140, 2, c.start);
        {
            // Columns 139 to 141: the middle one gets the value, the others
            // a zero of the same component.
            CPaintCellNav nav(&map, nullptr);
            // All three columns lie in slot 1. The first zero comes before the tile can have been
            // made by the value, the last one after it, so a zero is tried both with and without a
            // tile in the cases that make one.
            nav.StartAt(139, 2);
            nav.SetNextComponent(0, c.component);
            nav.SetNextComponent(c.value, c.component);
            nav.SetNextComponent(0, c.component);
        }
        EXPECT_EQ(Slots(map), c.tile ? std::set<long>{1} : std::set<long>{});
        const CPaintCell got = MapCell(map, 140, 2);
        EXPECT_TRUE(Same(got, c.want)) << Describe(got);
        EXPECT_TRUE(MapCell(map, 139, 2).IsEmpty());
        EXPECT_TRUE(MapCell(map, 141, 2).IsEmpty());
    }
}

TEST_F(PaintCellNavTest, TransitStepsMakeTransitTilesOnlyForCoverage)
{
    CPaintCellMap map(300, 300);
    CPaintCellNav nav(&map, nullptr);
    // Zero coverage across two tiles makes nothing.
    nav.StartTransitAt(100, 10);
    // Columns 100 to 159 are walked, which crosses from slot 0 into slot 1 at step 28.
    for (int i = 0; i < 60; ++i)
        nav.SetNextTransit(0);
    EXPECT_TRUE(TransitSlots(map).empty());
    // Coverage from the middle of the second tile on makes that tile alone.
    nav.StartTransitAt(100, 10);
    // The first nonzero value comes at step 40, column 140, with 1040. Steps 28 to 39 already
    // stand in slot 1 and write zeros there while its tile is still missing, so the tile has to be
    // made in the middle of a walk and at the right cell.
    for (int i = 0; i < 60; ++i)
        nav.SetNextTransit(i < 40 ? 0 : uint16_t(1000 + i));
    EXPECT_EQ(TransitSlots(map), (std::set<long>{1}));
    EXPECT_TRUE(Slots(map).empty()) << "transit steps make no paint tiles";
    // Both kinds of zero look alike here: columns below 128 have no transit tile, and 128 to 139
    // are zero cells of the new one.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(nav.GetRandomTransitValue(100 + i, 10), i < 40 ? 0 : 1000 + i)
            << "column " << 100 + i;

    // Reading back through the step from the row start sees the same values.
    nav.StartTransitAt(100, 10);
    for (int i = 0; i < 60; ++i)
    {
        // Unlike the random read, the step tells the two apart. It gives null for the first 28
        // columns, which have no tile, and a pointer to 0 for columns 128 to 139.
        const uint16_t* value = nav.GetNextTransit(1);
        if (i < 28)
            EXPECT_EQ(value, nullptr) << "column " << 100 + i;
        else
        {
            ASSERT_NE(value, nullptr) << "column " << 100 + i;
            EXPECT_EQ(*value, i < 40 ? 0 : 1000 + i) << "column " << 100 + i;
        }
    }
}

TEST_F(PaintCellNavTest, TransitOnlyStartsFindTheirCellWhateverTheWalkBefore)
{
    // Transit in the first two columns of tiles only; the third has none.
    CPaintCellMap map(400, 300);
    // Starts at 1 so that no stored value looks like missing coverage, and stays below the modulus
    // for this map: (10, 5) gives 1 + 70 + 65 = 136, and the largest, at (255, 299), is 5673.
    const auto value = [](int32_t x, int32_t y) { return uint16_t(1 + (x * 7 + y * 13) % 60000); };
    CPaintCellNav writer(&map, nullptr);
    for (int32_t y = 0; y < 300; ++y)
    {
        writer.StartTransitAt(0, y);
        for (int32_t x = 0; x < 256; ++x)
            writer.SetNextTransit(value(x, y));
    }
    // Makes sure slot 0 has a paint tile, so that the full start below has one to hold and the
    // later check for a null pointer proves it was let go.
    ASSERT_NE(map.GetTile(0, 0), nullptr);

    CPaintCellNav nav(&map, nullptr);
    nav.StartTransitAt(10, 4);
    ASSERT_NE(nav.m_pCell, nullptr) << "the full start holds the paint tile";
    // Each start follows the walk before it: the same tile a row on, a walk
    // that crossed into the next tile, a tile row further down, back to a
    // tile let go, into a slot without transit and again within it.
    struct Start
    {
        int32_t x, y, count;
    };
    // The walk from column 120 ends in slot 1, and the next start at 130 must find its cell in
    // that tile and not in the one the walk began in. (250, 140) runs out of transit at column 256
    // in mid-walk, and the last entry reads the entire bottom row of its tile up to column 255.
    const Start starts[] = {{10, 5, 20},  {10, 6, 20},  {120, 6, 20}, {130, 7, 10}, {127, 130, 3},
                            {5, 130, 4},  {250, 140, 12}, {260, 140, 2}, {20, 5, 3},  {128, 299, 128}};
    for (const Start& s : starts)
    {
        // This start looks up transit alone. A cursor that kept its old transit pointer or its old
        // column would return a value that belongs to another position, which the comparison below
        // exposes.
        nav.StartTransitOnlyAt(s.x, s.y);
        EXPECT_EQ(nav.m_pCell, nullptr) << "no paint tile is held at (" << s.x << ", " << s.y << ")";
        for (int32_t i = 0; i < s.count; ++i)
        {
            const int32_t x = s.x + i;
            const uint16_t* got = nav.GetNextTransit(1);
            // From column 256 on the third tile column has no transit, so each step gives null but
            // still counts.
            if (x >= 256)
                EXPECT_EQ(got, nullptr) << "(" << x << ", " << s.y << ")";
            else
            {
                ASSERT_NE(got, nullptr) << "(" << x << ", " << s.y << ")";
                EXPECT_EQ(*got, value(x, s.y)) << "(" << x << ", " << s.y << ")";
            }
        }
    }
    // The map has four tiles per row and three rows, so the first two tile columns are slots 0 and
    // 1, 4 and 5, 8 and 9.
    EXPECT_EQ(TransitSlots(map), (std::set<long>{0, 1, 4, 5, 8, 9})) << "reading made no transit tile";
}

TEST_F(PaintCellNavTest, TheCombinedStepMakesBothTilesOrNeither)
{
    struct Case
    {
        const char* name;
        long noCreate;
        bool paintBefore, transitBefore;
        // Whether both tiles of slot 1 exist after the steps. With only one tile present
        // beforehand, a changing step must add the other, so that the caller gets two usable
        // pointers or none.
        bool both;
    } const cases[] = {
        {"reading over nothing", 1, false, false, false},
        {"changing over nothing", 0, false, false, true},
        {"changing with paint only", 0, true, false, true},
        {"changing with transit only", 0, false, true, true},
        {"reading over both", 1, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 300);
        if (c.paintBefore)
            SetMapCell(map, 129, 0, PatternCell(129, 0));
        if (c.transitBefore)
        {
            // Asking with 0 as the second argument makes the transit tile if it is missing; the
            // paint tile of that slot stays missing.
            ASSERT_NE(map.GetTransitTile(1, 0), nullptr);
        }
        CPaintCellNav nav(&map, nullptr);
        // Start in tile 0 and step into tile 1, then one more cell.
        nav.StartTransitAt(126, 0);
        CPaintCell* cell = nullptr;
        // Reads over columns 126 and 127, the last two of slot 0, so the next step is the first in
        // slot 1 and has to find its tiles while crossing the edge.
        for (int i = 0; i < 2; ++i)
            (void)nav.GetNextTransitAndCell(cell, 1);
        uint16_t* value = nav.GetNextTransitAndCell(cell, c.noCreate);
        EXPECT_EQ(cell != nullptr, c.both || c.paintBefore);
        EXPECT_EQ(value != nullptr, c.both || c.transitBefore);
        // This second step, at column 129, works within tiles already held. Its pointers must
        // agree with those of the step that entered the tile.
        value = nav.GetNextTransitAndCell(cell, c.noCreate);
        ASSERT_EQ(cell != nullptr, c.both || c.paintBefore);
        if (cell)
        {
            // A tile made by the step has to start out as zero cells, and a tile that existed must
            // keep its paint.
            EXPECT_TRUE(Same(*cell, c.paintBefore ? PatternCell(129, 0) : CPaintCell()));
        }
        if (value)
            *value = 77;
        nav.Unlock();
        EXPECT_EQ(Slots(map).count(1), c.both || c.paintBefore ? 1u : 0u);
        EXPECT_EQ(TransitSlots(map).count(1), c.both || c.transitBefore ? 1u : 0u);
        // Making tiles applies to the step that asks for it; the two reads before it must leave
        // slot 0 missing.
        EXPECT_FALSE(Slots(map).count(0)) << "the first tile was only read";
        if (value)
        {
            // The 77 was written through the step's pointer, so finding it at column 129 proves
            // that the pointer belonged to that column.
            EXPECT_EQ(nav.GetRandomTransitValue(129, 0), 77);
        }
    }
}

TEST_F(PaintCellNavTest, GetRandomCellInOneTileKeepsItHeldWithoutLockingAgain)
{
    CPaintCellMap map(300, 300);
    auto* tile = new CCountingTile;
    ASSERT_TRUE(tile->HasPixels());
    // Slot 4 covers columns 128 to 255 and rows 128 to 255 in a map with three tiles per row, so
    // it holds every position around (130, 140) used below. The pixels are checked first, because
    // the cells are written straight away.
    map.m_aTiles.m_pData[4] = tile; // the map deletes it
    SetMapCell(map, 130, 140, Cell(0xFF010203));
    SetMapCell(map, 131, 140, Cell(0xFF040506));

    CPaintCellNav nav(&map, nullptr);
    // Painting the two cells above may have locked the tile too, and those locks are not part of
    // what is measured.
    tile->m_nLocks = 0;
    CPaintCell* first = nav.GetRandomCell(130, 140);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tile->m_nLocks, 1);
    CPaintCell* second = nav.GetRandomCell(131, 140);
    // Cells are 8 bytes and lie next to each other in a row. Pointers into one tile can be
    // compared like this because the tile stays held between the calls.
    EXPECT_EQ(reinterpret_cast<char*>(second) - reinterpret_cast<char*>(first), 8);
    CPaintCell* below = nav.GetRandomCell(130, 141);
    // One row down is 128 cells further on, so the row length is that of the tile and not that of
    // the map.
    EXPECT_EQ(reinterpret_cast<char*>(below) - reinterpret_cast<char*>(first), 128 * 8);
    EXPECT_EQ(tile->m_nLocks, 1) << "random access in the held tile takes no new hold";
    EXPECT_TRUE(Same(*first, Cell(0xFF010203)));
    EXPECT_TRUE(Same(*second, Cell(0xFF040506)));

    // A following step starts at the cell just read.
    (void)nav.GetRandomCell(131, 140);
    // Random access leaves the cursor standing on the cell it returned instead of past it, so the
    // first step gives the same cell again and the second its neighbour.
    EXPECT_EQ(nav.GetNext(1), second);
    EXPECT_EQ(nav.GetNext(1), second + 1);
    EXPECT_EQ(tile->m_nLocks, 1);

    // Another tile and back: a release and a new hold.
    EXPECT_EQ(nav.GetRandomCell(10, 10), nullptr);
    // The missing tile at (10, 10) made the cursor give up the one it held, so coming back has to
    // lock it again. The same address returns because the tile itself never left the map.
    EXPECT_EQ(nav.GetRandomCell(130, 140), first);
    EXPECT_EQ(tile->m_nLocks, 2);
}

TEST_F(PaintCellNavTest, RandomAccessSeesATileMadeSinceItLastLooked)
{
    CPaintCellMap map(300, 300);
    CPaintCellNav nav(&map, nullptr);
    // The two reads that find nothing matter: a cursor that remembered slot 0 as missing would
    // miss the paint and coverage the other cursor adds next.
    EXPECT_EQ(nav.GetRandomCell(5, 5), nullptr);
    EXPECT_EQ(nav.GetRandomTransitValue(6, 5), 0);
    {
        CPaintCellNav other(&map, nullptr);
        const CPaintCell paint = Cell(0xFF445566);
        other.SetRandomCell(5, 5, &paint);
        // Gives (6, 5) some paint, so that the clearing write at the end has something to remove.
        other.SetRandomCell(6, 5, &paint);
        other.StartTransitAt(6, 5);
        other.SetNextTransit(900);
    }
    // Found without a new start: random access has to look at the slot again when it holds no tile
    // there.
    const CPaintCell* cell = nav.GetRandomCell(5, 5);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(Same(*cell, Cell(0xFF445566)));
    EXPECT_EQ(nav.GetRandomTransitValue(6, 5), 900);
    // A clearing write lands too.
    nav.SetRandomCell(6, 5, nullptr);
    nav.Unlock();
    EXPECT_TRUE(MapCell(map, 6, 5).IsEmpty());
}

TEST_F(PaintCellNavTest, GetRandomTransitValueReadsTheTransitTileOrZero)
{
    CPaintCellMap map(300, 300);
    CPaintCellNav nav(&map, nullptr);
    EXPECT_EQ(nav.GetRandomTransitValue(200, 200), 0);
    EXPECT_TRUE(TransitSlots(map).empty());

    // Makes the transit tile directly through the map, behind the back of a cursor that has just
    // read this slot as missing.
    CTransitTile* transit = map.GetTransitTile(SlotOf(map, 200, 200), 0);
    ASSERT_NE(transit, nullptr);
    void* pixels = nullptr;
    ASSERT_EQ(transit->Lock(pixels), 0);
    // Within its tile (200, 200) is (72, 72), since 200 & 127 is 72, so the value goes to element
    // 72 × 128 + 72 = 9288. Transit values are 16 bits each, and rows follow each other without
    // gaps.
    static_cast<uint16_t*>(pixels)[(200 & 127) * 128 + (200 & 127)] = 0xBEEF;
    (void)transit->Unlock();
    EXPECT_EQ(nav.GetRandomTransitValue(200, 200), 0xBEEF);
    EXPECT_EQ(nav.GetRandomTransitValue(201, 200), 0);
    // Neither the reads nor the transit tile may bring a paint tile into being in the same slot.
    EXPECT_TRUE(Slots(map).empty());
}

TEST_F(PaintCellNavTest, SetRandomCellMakesATileOnlyForPaint)
{
    struct Case
    {
        const char* name;
        // Passes a null cell, which means clearing. It is kept apart from a zero cell because the
        // two reach the cursor differently but must have the same effect.
        bool null;
        CPaintCell cell;
        bool painted;
    } const cases[] = {
        {"null where no tile", true, {}, false},
        {"zero cell where no tile", false, CPaintCell(), false},
        {"paint where no tile", false, Cell(0x01000000), false},
        {"null over paint", true, {}, true},
        {"paint over paint", false, Cell(0xFF777777, 1, 2, 3), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 300);
        if (c.painted)
            SetMapCell(map, 250, 140, PatternCell(250, 140));
        // With this corner, position (200, 100) in the cursor is map cell (250, 140) in slot 4,
        // and (0, 0) is map cell (50, 40) in slot 0.
        const gCRect rect(50, 40, 300, 300);
        {
            CPaintCellNav nav(&map, &rect);
            // A write elsewhere first, so the second is not into the tile held.
            nav.SetRandomCell(0, 0, nullptr);
            nav.SetRandomCell(200, 100, c.null ? nullptr : &c.cell);
        }
        // A tile is expected if it was there before or if real paint is written. The first write,
        // null at (0, 0), must not add slot 0 to the set either.
        const bool tile = c.painted || (!c.null && !c.cell.IsEmpty());
        EXPECT_EQ(Slots(map), tile ? std::set<long>{SlotOf(map, 250, 140)} : std::set<long>{});
        EXPECT_TRUE(Same(MapCell(map, 250, 140), c.null ? CPaintCell() : c.cell));
    }
}

// The four neighbours read straight from the map, in rectangle positions;
// outside the rectangle they are the zero cell.
struct CExpectedSamples
{
    // In reading order: bit 0 of the index steps right and bit 1 steps down, so the entries are
    // top left, top right, bottom left and bottom right. Entries that are not filled in stay zero
    // cells.
    CPaintCell c[4];
};

CExpectedSamples Expected(CPaintCellMap& map, const gCRect& area, int32_t x, int32_t y)
{
    CExpectedSamples e;
    // Positions are fixed point with 16 fraction bits, and the shift rounds down for negative ones
    // too: -32768, half a cell left, gives column -1, so its right-hand neighbour is column 0.
    // Rounding towards zero would choose the wrong pair.
    const int32_t x0 = x >> 16, y0 = y >> 16;
    for (int i = 0; i < 4; ++i)
    {
        const int32_t sx = x0 + (i & 1), sy = y0 + (i >> 1);
        // The limit is the cursor's rectangle and not the map, so paint that exists just outside
        // the rectangle counts as transparent.
        if (sx >= 0 && sy >= 0 && sx < area.right - area.left && sy < area.bottom - area.top)
            e.c[i] = MapCell(map, sx + area.left, sy + area.top);
    }
    return e;
}

TEST_F(PaintCellNavTest, SamplingBlendsTheFourNeighboursInsideTheRectangle)
{
    // Paint everywhere, also around the rectangle: samples outside it must
    // still read as transparent.
    CPaintCellMap map(400, 300);
    // Every seventh diagonal is left out, so some blends mix painted and empty cells.
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 400; ++x)
            if ((x + y) % 7)
                SetMapCell(map, x, y, PatternCell(x, y));
    const gCRect area(10, 20, 270, 150); // 260 × 130; tile edges at 118 and 246 across, 108 down
    struct Case
    {
        const char* name;
        int32_t x, y;
        // Set where all four neighbours fall outside. One and a half cells left is -98304, which
        // gives columns -2 and -1; position 260 is the width itself, so 260 and 261 are both
        // outside.
        bool zero; // out of range altogether
    } const cases[] = {
        {"inside a tile", (40 << 16) + 0x4080, (30 << 16) + 0xC000, false},
        {"on the cell", 41 << 16, 31 << 16, false},
        {"across a tile edge", (117 << 16) + 0x8000, (50 << 16) + 0x8000, false},
        {"across a tile corner", (117 << 16) + 0x2000, (107 << 16) + 0xE000, false},
        {"half a cell left", -32768, (40 << 16) + 0x8000, false},
        {"half a cell above", (40 << 16) + 0x8000, -32768, false},
        {"last column", (259 << 16) + 0x8000, (60 << 16) + 0x4000, false},
        {"last row", (60 << 16) + 0x4000, (129 << 16) + 0x8000, false},
        {"corner outside", -32768, -32768, false},
        {"one and a half left", -98304, 40 << 16, true},
        {"one and a half above", 40 << 16, -98304, true},
        {"past the right", 260 << 16, 40 << 16, true},
        {"past the bottom", 40 << 16, 130 << 16, true},
    };
    CPaintCellNav nav(&map, &area);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CExpectedSamples e = Expected(map, area, c.x, c.y);
        // Blending uses the upper 8 of the 16 fraction bits: 0x4080 gives 0x40 and the rest is
        // dropped. For -32768 the result is 0x80, so half the weight goes to the cell inside.
        const uint32_t fx = uint32_t(c.x >> 8) & 0xFF, fy = uint32_t(c.y >> 8) & 0xFF;
        const CPixel pixel = nav.SubSamplePixel(c.x, c.y);
        const CPaintCell cell = nav.SubSample(c.x, c.y);
        if (c.zero)
        {
            EXPECT_EQ(pixel, CPixel(0));
            EXPECT_TRUE(Same(cell, CPaintCell()));
            continue;
        }
        // The pixel version is compared with a blend of the colours alone, computed separately by
        // the test support.
        EXPECT_EQ(pixel.Value(), SafeBlerp(e.c[0].m_pxColour, e.c[1].m_pxColour, e.c[2].m_pxColour,
                                           e.c[3].m_pxColour, fx, fy));
        CPaintCell want;
        // The cell version is compared with the cell type's own blend of the same neighbours, so
        // what is tested here is which cells and weights the cursor picks.
        want.Blerp(e.c[0], e.c[1], e.c[2], e.c[3], int32_t(fx), int32_t(fy));
        EXPECT_TRUE(Same(cell, want)) << Describe(cell) << " want " << Describe(want);
    }
}

TEST_F(PaintCellNavTest, SamplingAtTheEdgesReadsOnlyTheCellsInside)
{
    // One opaque column 0 and a last column of another colour: half a cell
    // left of column 0 gives column 0 at half alpha, a cell and a half gives
    // nothing, half past the last column that column at half alpha.
    CPaintCellMap map(200, 10);
    for (int32_t y = 0; y < 10; ++y)
    {
        SetMapCell(map, 0, y, Cell(0xFF204060));
        SetMapCell(map, 199, y, Cell(0xFF806040));
    }
    CPaintCellNav nav(&map, nullptr);
    const CPixel left = nav.SubSamplePixel(-32768, 4 << 16);
    // The colour must come out exact and not darkened: the transparent neighbour lowers the alpha
    // but adds no black to the mix.
    EXPECT_EQ(left.Colour(), 0x204060u);
    // Half of 255 is 127.5, so rounding either way is accepted.
    EXPECT_NEAR(int(left.A()), 128, 1);
    EXPECT_EQ(nav.SubSamplePixel(-98304, 4 << 16), CPixel(0));
    // Position 199.5 lies between the last column and column 200, which does not exist, and so
    // mirrors the left edge.
    const CPixel right = nav.SubSamplePixel((199 << 16) + 0x8000, 4 << 16);
    EXPECT_EQ(right.Colour(), 0x806040u);
    EXPECT_NEAR(int(right.A()), 128, 1);
}

TEST_F(PaintCellNavTest, SubSampleOfFourEmptyCellsIsTheZeroCell)
{
    // Transparent colour bits alone do not make a sample: the cells are
    // empty (alpha 0, second word 0).
    CPaintCellMap map(300, 300);
    // Three cells each way, so that a sample at 130 with a fraction finds its right and lower
    // neighbours in the block as well.
    for (int32_t y = 130; y < 133; ++y)
        for (int32_t x = 130; x < 133; ++x)
            SetMapCell(map, x, y, Cell(0x00FFFFFF));
    CPaintCellNav nav(&map, nullptr);
    // Position 5 has no tile at all, while 130 has a tile whose cells carry colour bits. Both must
    // give the plain zero cell, without leftover white from the second, at each weight.
    for (int32_t f : {0, 0x4000, 0x8000, 0xFF00})
        for (int32_t at : {5, 130})
        {
            SCOPED_TRACE(testing::Message() << "fraction " << f << " at " << at);
            EXPECT_TRUE(Same(nav.SubSample((at << 16) + f, (at << 16) + f), CPaintCell()));
        }
}

TEST_F(PaintCellNavTest, BlitsBetweenCellsAndImagesOverTheOverlap)
{
    CImage image(140, 3);
    {
        // Columns below 130 are white with alpha 0, the rest opaque with their position in the
        // colour. The change at 130 lies two columns past the tile edge, so slot 1 is entered on
        // transparent pixels.
        CImNav pixels(&image);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 140; ++x)
                pixels.Row(y)[x] =
                    CPixel(x < 130 ? 0x00FFFFFFu : 0xFF000000u | uint32_t(x * 1000 + y));
    }
    CPaintCellMap map(300, 300);
    SetMapCell(map, 5, 1, PatternCell(5, 1)); // cleared by a transparent pixel
    const gCRect rect(0, 0, 135, 2);          // narrower and lower than the image
    {
        CPaintCellNav nav(&map, &rect);
        CImNav source(&image);
        EXPECT_EQ(nav.Blit(source), 0);
    }
    // Slot 0 was there before because of the cell at (5, 1), and slot 1 is made by the opaque
    // pixel at column 130.
    EXPECT_EQ(Slots(map), (std::set<long>{0, 1})) << "alpha-0 pixels make no tile";
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 140; ++x)
        {
            // Transparent pixels are written where a tile exists and dropped
            // where none does: columns 128 and 129 of row 0 come before row
            // 0's first opaque pixel makes their tile.
            CPaintCell want;
            // The overlap is 135 × 2, the smaller size each way. A pixel replaces the whole cell,
            // so the old height and other fields at (5, 1) go to zero along with the colour.
            if (x < 135 && y < 2)
                want = x >= 130           ? Cell(0xFF000000u | uint32_t(x * 1000 + y))
                       : x < 128 || y > 0 ? Cell(0x00FFFFFF)
                                          : CPaintCell();
            ASSERT_TRUE(Same(MapCell(map, x, y), want)) << x << ", " << y;
        }

    // Back into a larger image: colours over the overlap, 0 where no tile.
    const gCRect back(125, 0, 300, 2);
    CImage out(200, 4);
    {
        CImNav pixels(&out);
        // A background that is neither 0 nor a map colour separates pixels that were set to 0 from
        // pixels that were not touched.
        pixels.Fill(CPixel(0x12345678));
        CPaintCellNav nav(&map, &back);
        EXPECT_EQ(nav.BlitToImNav(pixels), 0);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 200; ++x)
            {
                // The rectangle is 175 × 2, so the image beyond that keeps its background. Image
                // columns 131 to 174 lie over map columns from 256 on, where there is no tile, and
                // must be 0.
                const CPixel want =
                    y >= 2 || x >= 175 ? CPixel(0x12345678) : MapCell(map, x + 125, y).m_pxColour;
                ASSERT_EQ(pixels.Row(y)[x], want) << x << ", " << y;
            }
    }
    // Copying out is a read, so the missing third tile must not have been made.
    EXPECT_EQ(Slots(map), (std::set<long>{0, 1}));
}

TEST_F(PaintCellNavTest, BlitFromACursorCopiesCellsAndClearsWhereTheSourceHasNone)
{
    struct Case
    {
        const char* name;
        bool sourcePainted;
    } const cases[] = {{"source with paint", true}, {"source without tiles", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap source(300, 300), map(300, 300);
        if (c.sourcePainted)
            for (int32_t y = 200; y < 210; ++y)
                for (int32_t x = 0; x < 300; ++x)
                    SetMapCell(source, x, y, PatternCell(x, y, 9));
        // Paint covers part of the target only, so the copy meets painted cells, empty cells of an
        // existing tile in rows 10 and 11, and the missing slot 1.
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 128; ++x)
                SetMapCell(map, x, y, PatternCell(x, y));
        const gCRect from(0, 200, 300, 210), to(20, 2, 140, 300);
        {
            CPaintCellNav src(&source, &from);
            CPaintCellNav dst(&map, &to);
            EXPECT_EQ(dst.Blit(src), 0);
        }
        // The overlap is 120 × 10: map columns 20 to 139, rows 2 to 11.
        const std::set<long> want = c.sourcePainted ? std::set<long>{0, 1} : std::set<long>{0};
        EXPECT_EQ(Slots(map), want);
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < 142; ++x)
            {
                CPaintCell expect = x < 128 && y < 10 ? PatternCell(x, y) : CPaintCell();
                // Source row 200 lands on map row 2 and source column 0 on map column 20, hence x
                // - 20 and y + 198. The seed of 9 keeps source paint distinguishable from the
                // paint already in the target.
                if (x >= 20 && x < 140 && y >= 2 && y < 12)
                    expect = c.sourcePainted ? PatternCell(x - 20, y + 198, 9) : CPaintCell();
                ASSERT_TRUE(Same(MapCell(map, x, y), expect)) << x << ", " << y;
            }
    }
}

TEST_F(PaintCellNavTest, TileRepeatsTheImageFromEachStartPosition)
{
    struct Case
    {
        const char* name;
        int32_t w, h, W, H;
        uint32_t start;
        // The image position expected at the area's top left cell. From there the image repeats by
        // remainder: with width 4 and sx 1 the row reads 1, 2, 3, 0, 1 and so on.
        int32_t sx, sy;
    } const cases[] = {
        {"top left", 4, 5, 10, 7, 0, 0, 0},
        {"from the right", 4, 5, 10, 7, 1, 1, 0},
        {"from the bottom", 4, 5, 10, 7, 2, 0, 2},
        {"from the bottom right", 4, 5, 10, 7, 3, 1, 2},
        {"centred", 4, 5, 10, 7, 4, 0, 3},
        {"centred, source larger than the area", 4, 5, 1, 1, 4, 0, 1},
        {"from the right, source wider", 4, 5, 3, 7, 1, 0, 0},
        {"unknown start", 4, 5, 10, 7, 9, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CImage image(c.w, c.h);
        {
            CImNav pixels(&image);
            // Each pixel carries its own row and column in its colour, so a wrong cell shows which
            // image position was used instead.
            for (int32_t y = 0; y < c.h; ++y)
                for (int32_t x = 0; x < c.w; ++x)
                    pixels.Row(y)[x] = CPixel(0xFF000000u | uint32_t(y << 8 | x));
        }
        CPaintCellMap map(200, 200);
        // The ten-wide cases run over columns 125 to 134, so the repetition has to carry on across
        // the edge at 128 and not begin again in the new tile.
        const gCRect rect(125, 3, 125 + c.W, 3 + c.H); // across a tile edge
        {
            CPaintCellNav nav(&map, &rect);
            CImNav source(&image);
            EXPECT_EQ(nav.Tile(source, c.start), 0);
        }
        for (int32_t y = 0; y < c.H; ++y)
            for (int32_t x = 0; x < c.W; ++x)
            {
                const uint32_t want =
                    0xFF000000u | uint32_t((c.sy + y) % c.h) << 8 | uint32_t((c.sx + x) % c.w);
                ASSERT_TRUE(Same(MapCell(map, 125 + x, 3 + y), Cell(want))) << x << ", " << y;
            }
        // The column just past the area stays empty even where the image would have had more
        // pixels to give.
        EXPECT_TRUE(MapCell(map, 125 + c.W, 3).IsEmpty());
    }
}

TEST_F(PaintCellNavTest, ACursorOnASpilledMapLoadsItAndSpillsItAgainAtItsEnd)
{
    CPaintCellMap map(300, 300);
    SetMapCell(map, 200, 150, PatternCell(200, 150));
    // Moves the tiles out to a file, and the slots no longer hold tile pointers until the map is
    // loaded again.
    ASSERT_EQ(map.Unload(), 0);
    const std::string first = SpillPath(map);
    {
        CPaintCellNav nav(&map, nullptr);
        EXPECT_FALSE(map.IsSpilled());
        EXPECT_FALSE(fs::exists(first));
        // Remembers that this cursor brought the map back, which is what makes it responsible for
        // spilling it again when it ends.
        EXPECT_TRUE(nav.m_fReloaded);
        const CPaintCell* cell = nav.GetRandomCell(200, 150);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(Same(*cell, PatternCell(200, 150)));
        const CPaintCell paint = Cell(0xFF0A0B0C);
        nav.SetRandomCell(10, 10, &paint);
        {
            // A cursor opened meanwhile finds the map loaded and leaves it so.
            CPaintCellNav inner(&map, nullptr);
            // If this inner cursor also claimed the reload, its end would spill the map while the
            // outer one is still using it.
            EXPECT_FALSE(inner.m_fReloaded);
        }
        EXPECT_FALSE(map.IsSpilled());
    }
    ASSERT_TRUE(map.IsSpilled());
    // The path is asked for again instead of reusing the first one, since the second spill need
    // not have the same name.
    EXPECT_TRUE(fs::exists(SpillPath(map)));
    ASSERT_EQ(map.Load(), 0);
    EXPECT_TRUE(Same(MapCell(map, 200, 150), PatternCell(200, 150)));
    // Paint added through the cursor must be part of the second spill, not just what the first
    // file held.
    EXPECT_TRUE(Same(MapCell(map, 10, 10), Cell(0xFF0A0B0C)));
}

TEST_F(PaintCellNavTest, ACursorOnASpilledMapThatCannotBeReloadedSeesNoTilesAndWritesNothing)
{
    CPaintCellMap map(300, 300);
    SetMapCell(map, 5, 5, PatternCell(5, 5));
    SetMapCell(map, 200, 150, PatternCell(200, 150));
    ASSERT_NE(map.GetTransitTile(0, 0), nullptr);
    ASSERT_EQ(map.Unload(), 0);
    const std::string path = SpillPath(map);
    // Keeps the intact file so that the map can be restored at the end, which is how the test
    // proves that nothing in memory was lost.
    const std::vector<unsigned char> good = FileBytes(path);
    std::vector<uint64_t> slots;
    // Slots are copied as plain numbers because they hold file offsets now. Following one as a
    // tile pointer would read arbitrary memory, which is the mistake the reads and writes below
    // would bring out.
    for (unsigned long i = 0; i < map.m_aTiles.m_nCount; ++i)
        slots.push_back(uint64_t(reinterpret_cast<uintptr_t>(map.m_aTiles.m_pData[i])));
    // Cuts off the last 1000 bytes so that the reload fails while the file itself still exists.
    fs::resize_file(path, good.size() - 1000);
    {
        CPaintCellNav nav(&map, nullptr);
        // With no reload done, the end of this cursor must not spill either: the map is still
        // spilled, and writing it out again would replace the good offsets.
        EXPECT_FALSE(nav.m_fReloaded);
        EXPECT_TRUE(map.IsSpilled());
        // Reads: nothing, wherever an offset lies.
        EXPECT_EQ(nav.GetRandomCell(5, 5), nullptr);
        EXPECT_EQ(nav.GetRandomCell(200, 150), nullptr);
        EXPECT_EQ(nav.GetRandomTransitValue(5, 5), 0);
        nav.StartAt(0, 5);
        // Passing 0 asks for missing tiles to be made, and even that must give null here, since a
        // new tile would overwrite an offset or fill a slot that the file does not know of.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(nav.GetNext(0), nullptr);
        EXPECT_TRUE(Same(nav.SubSample(5 << 16, 5 << 16), CPaintCell()));
        // Writes: dropped, in and out of slots holding offsets.
        const CPaintCell paint = Cell(0xFF0A0B0C);
        nav.Fill(paint);
        nav.SetAlpha(255);
        nav.SetRandomCell(200, 150, &paint);
        nav.StartAt(0, 5);
        nav.SetNext(nullptr);
        nav.SetNextComponent(9, 1);
        nav.StartTransitAt(0, 0);
        nav.SetNextTransit(100);
    }
    EXPECT_TRUE(map.IsSpilled());
    EXPECT_EQ(SpillPath(map), path);
    // Every offset has to be unchanged, because the offsets are the link between the map and its
    // tiles in the file.
    for (unsigned long i = 0; i < map.m_aTiles.m_nCount; ++i)
        EXPECT_EQ(uint64_t(reinterpret_cast<uintptr_t>(map.m_aTiles.m_pData[i])), slots[i])
            << "slot " << i;
    EXPECT_EQ(fs::file_size(path), good.size() - 1000) << "nothing written to the file";

    // With its file whole again the map comes back as it was.
    WriteFileBytes(path, good);
    ASSERT_EQ(map.Load(), 0);
    // Slots 0 and 4 were the painted ones. The fill with real paint would have made all nine tiles
    // had it not been dropped.
    EXPECT_EQ(Slots(map), (std::set<long>{0, 4}));
    EXPECT_TRUE(Same(MapCell(map, 5, 5), PatternCell(5, 5)));
    EXPECT_TRUE(Same(MapCell(map, 200, 150), PatternCell(200, 150)));
    // This cell shares slot 0 with (5, 5), so the fill has left no trace inside a restored tile
    // either.
    EXPECT_TRUE(MapCell(map, 10, 10).IsEmpty());
}

TEST_F(PaintCellNavTest, ConcurrentCursorsWriteTheirOwnRowsOfSharedTiles)
{
    // Threads take interleaved rows, so every tile is wanted by all of them
    // at once and is made by whichever comes first. Each thread writes paint
    // and coverage on its rows, reads them back through its own cursor and
    // clears every second row it owns with empty cells.
    constexpr int kThreads = 6;
    constexpr int32_t kWidth = 700, kHeight = 300;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        CPaintCellMap map(kWidth, kHeight);
        // Lets all threads go at the same moment, after each has built its cursor, so that they
        // compete to make the same first tiles.
        std::barrier start(kThreads);
        // Mismatches are added up across the threads and judged once, after they have all
        // finished.
        std::atomic<long> wrong{0};
        std::vector<std::thread> threads;
        // The thread number is captured by value because the loop goes on changing it while
        // earlier threads run; the rest is captured by reference and outlives the threads, which
        // are joined in the same round.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    // Each thread has its own cursor, since position and held tile are kept in it.
                    // What the threads share is the map.
                    CPaintCellNav nav(&map, nullptr);
                    start.arrive_and_wait();
                    // Thread t owns rows t, t + 6, t + 12 and so on. No cell has two writers, but
                    // rows of all six threads lie in every tile.
                    for (int32_t y = t; y < kHeight; y += kThreads)
                    {
                        nav.StartAt(0, y);
                        for (int32_t x = 0; x < kWidth; ++x)
                        {
                            const CPaintCell cell = PatternCell(x, y, uint32_t(round));
                            nav.SetNext(&cell);
                        }
                        nav.StartTransitAt(0, y);
                        for (int32_t x = 0; x < kWidth; ++x)
                            nav.SetNextTransit(uint16_t(x + y));
                    }
                    // Reading back starts after all of the thread's own rows are written, so a
                    // tile replaced by another thread in the meantime would show as lost paint.
                    for (int32_t y = t; y < kHeight; y += kThreads)
                    {
                        nav.StartAt(0, y);
                        for (int32_t x = 0; x < kWidth; ++x)
                        {
                            const CPaintCell* cell = nav.GetNext(1);
                            if (!cell || !Same(*cell, PatternCell(x, y, uint32_t(round))))
                                ++wrong;
                        }
                        // Rows 0 to 5 keep their paint, 6 to 11 are cleared, 12 to 17 are kept,
                        // and so on in blocks of six, one row for each thread.
                        if ((y / kThreads) % 2)
                        {
                            // The read has walked the cursor to the end of the row, so it must be
                            // put back before the same row is cleared.
                            nav.StartAt(0, y);
                            for (int32_t x = 0; x < kWidth; ++x)
                                nav.SetNext(nullptr);
                        }
                    }
                });
        // Nothing is compared until all threads are done, so the checks below see a map that is no
        // longer changing.
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong.load(), 0);
        // All 18 tiles, six across and three down, must still be there: clearing cells does not
        // take a tile away.
        EXPECT_EQ(Slots(map), SlotsOfRect(map, gCRect(0, 0, kWidth, kHeight)));
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
        {
            const bool cleared = (y / kThreads) % 2;
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const CPaintCell want = cleared ? CPaintCell() : PatternCell(x, y, uint32_t(round));
                ASSERT_TRUE(Same(MapCell(map, x, y), want)) << x << ", " << y;
                // Coverage is checked on the cleared rows too, since clearing paint must leave the
                // transit values alone. The largest, 699 + 299 = 998, fits in 16 bits.
                ASSERT_EQ(nav.GetRandomTransitValue(x, y), uint16_t(x + y)) << x << ", " << y;
            }
        }
    }
}
} // namespace paintcellnavtest
