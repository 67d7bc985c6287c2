#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CPaintCellTileRow.h"
#include "DocumentTestSupport.h"
#include "gCRect.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcelltilerowtest
{
using namespace DocumentTest;

struct SCase
{
    const char* name;
    int32_t width, height;
    gCRect area;              // the cursor's rectangle; empty: the whole map
    std::vector<gCPoint> painted; // map positions given a cell (and so a tile)
    int32_t x0, x1;           // the walked columns, in the rectangle
    std::vector<int32_t> rows; // walked in this order
};

// The cells a cursor's walk finds for columns x0 .. x1 of row y, one by one.
std::vector<const CPaintCell*> CursorRow(CPaintCellNav& nav, int32_t x0, int32_t x1, int32_t y)
{
    std::vector<const CPaintCell*> cells;
    nav.StartAt(x0, y);
    for (int32_t x = x0; x <= x1; ++x)
        cells.push_back(nav.GetNext(1));
    nav.Unlock();
    return cells;
}

std::vector<const CPaintCell*> RunsRow(CPaintCellTileRow& tiles, int32_t x0, int32_t x1, int32_t y, int32_t leftInMap)
{
    std::vector<const CPaintCell*> cells;
    tiles.ForEachRun(x0, x1, y, [&](int32_t k, const CPaintCell* run, int32_t n) {
        EXPECT_EQ(int32_t(cells.size()), k);
        EXPECT_GT(n, 0);
        // A run ends at its tile's edge or at x1, never inside a tile.
        const int32_t end = x0 + k + n;
        EXPECT_TRUE(end == x1 + 1 || ((end + leftInMap) & (CPaintCellMap::kTileSize - 1)) == 0)
            << "run from " << x0 + k << " of " << n;
        for (int32_t i = 0; i < n; ++i)
            cells.push_back(run ? run + i : nullptr);
    });
    return cells;
}

TEST(CPaintCellTileRowTest, RunsFindTheCellsACursorFinds)
{
    const std::vector<SCase> cases = {
        {"one tile, rows inside it", 100, 90, gCRect(), {{5, 5}}, 0, 99, {0, 1, 50, 89}},
        {"rows down across rows of tiles", 300, 400, gCRect(),
         {{0, 0}, {200, 0}, {130, 130}, {299, 399}}, 0, 299, {0, 127, 128, 129, 255, 256, 399}},
        {"back up into a row of tiles left", 300, 400, gCRect(),
         {{0, 0}, {140, 140}, {260, 260}}, 0, 299, {3, 200, 4, 300, 150, 2, 399}},
        {"columns inside one tile", 512, 256, gCRect(), {{300, 10}, {300, 200}}, 260, 290, {10, 200, 11}},
        {"columns across tile edges", 512, 256, gCRect(), {{127, 0}, {128, 0}, {384, 130}}, 100, 400, {0, 130, 127, 255}},
        {"a rectangle off the map's corner", 400, 400, gCRect(70, 100, 390, 380),
         {{70, 100}, {200, 130}, {389, 379}}, 0, 319, {0, 27, 28, 156, 279, 1}},
        {"no tiles at all", 256, 256, gCRect(), {}, 0, 255, {0, 128, 255}},
        {"one column", 256, 256, gCRect(), {{128, 128}}, 128, 128, {127, 128, 129}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(c.width, c.height);
        {
            CPaintCellNav writer(&map, nullptr);
            for (const gCPoint& p : c.painted)
            {
                const CPaintCell cell = Cell(0xFF102030u, 7, 0, 0);
                writer.SetRandomCell(p.x, p.y, &cell);
            }
        }
        const bool whole = c.area.right <= c.area.left;
        CPaintCellNav nav(&map, whole ? nullptr : &c.area);
        CPaintCellTileRow tiles(nav);
        for (const int32_t y : c.rows)
        {
            SCOPED_TRACE(y);
            EXPECT_EQ(RunsRow(tiles, c.x0, c.x1, y, nav.m_rcArea.left), CursorRow(nav, c.x0, c.x1, y));
        }
    }
}

// A tile made while a row of tiles is held (a stroke's worker laying paint
// beside the walk) is read from the next run on, as by a cursor.
TEST(CPaintCellTileRowTest, ATileMadeMeanwhileIsRead)
{
    CPaintCellMap map(384, 256);
    CPaintCellNav nav(&map, nullptr);
    CPaintCellTileRow tiles(nav);
    EXPECT_EQ(RunsRow(tiles, 0, 383, 5, 0), std::vector<const CPaintCell*>(384, nullptr));
    {
        CPaintCellNav writer(&map, nullptr);
        const CPaintCell cell = Cell(0xFF405060u, 9, 0, 0);
        writer.SetRandomCell(200, 100, &cell);
    }
    const std::vector<const CPaintCell*> cells = RunsRow(tiles, 0, 383, 6, 0);
    EXPECT_EQ(cells, CursorRow(nav, 0, 383, 6));
    ASSERT_NE(cells[200], nullptr);
    EXPECT_EQ(RunsRow(tiles, 0, 383, 100, 0)[200]->m_nHeight, 9);
}

// Concurrent: a worker makes tiles of a row of tiles (laying paint in its
// last row) while a walk reads its other rows with the row of tiles held;
// every tile the walk finds reads as made, and after the worker all are
// found.
TEST(CPaintCellTileRowTest, ConcurrentTilesMadeWhileARowOfTilesIsHeld)
{
    constexpr int32_t kColumns = 8;
    CPaintCellMap map(kColumns * CPaintCellMap::kTileSize, 256);
    CPaintCellNav nav(&map, nullptr);
    CPaintCellTileRow tiles(nav);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        CPaintCellNav writer(&map, nullptr);
        const CPaintCell cell = Cell(0xFF405060u, 9, 0, 0);
        for (int32_t c = 0; c < kColumns; ++c)
            writer.SetRandomCell(c * CPaintCellMap::kTileSize + 5, CPaintCellMap::kTileSize - 1, &cell);
        done.store(true, std::memory_order_release);
    });
    int32_t found = 0;
    for (int32_t pass = 0; found < kColumns; ++pass)
    {
        const bool last = done.load(std::memory_order_acquire);
        found = 0;
        tiles.ForEachRun(0, kColumns * CPaintCellMap::kTileSize - 1, pass % 127, [&](int32_t, const CPaintCell* cells, int32_t n) {
            if (!cells)
                return;
            ++found;
            for (int32_t i = 0; i < n; ++i)
                EXPECT_EQ(cells[i].m_pxColour.Value(), 0u);
        });
        if (last)
            break;
    }
    worker.join();
    EXPECT_EQ(found, kColumns);
}

// A cursor that sees no tiles (its map stayed spilled) lends that view.
TEST(CPaintCellTileRowTest, ACursorWithoutTilesGivesNoCells)
{
    CPaintCellMap map(256, 256);
    {
        CPaintCellNav writer(&map, nullptr);
        const CPaintCell cell = Cell(0xFF405060u, 9, 0, 0);
        writer.SetRandomCell(10, 10, &cell);
    }
    CPaintCellNav nav(&map, nullptr);
    nav.m_fNoTiles = 1;
    CPaintCellTileRow tiles(nav);
    EXPECT_EQ(RunsRow(tiles, 0, 255, 10, 0), std::vector<const CPaintCell*>(256, nullptr));
}
} // namespace paintcelltilerowtest
