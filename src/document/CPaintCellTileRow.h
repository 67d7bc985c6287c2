#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "CPaintCell.h"
#include "CPaintCellMap.h"

class CPaintCellNav;

// The tiles of one row of tiles of a cursor's map, held while the walks of
// its rows of cells stay in that row of tiles: a reader that walks many
// rows run by run (a tile's run of cells at a time) takes each tile once
// per 128 rows, where a cursor takes and lets go one tile per run.
//
// A tile is held as a cursor holds it, from its first run in the row of
// tiles until a walk leaves that row of tiles or Release; a slot without a
// tile is asked again at every run, so a tile published meanwhile is seen
// from the next run on, as a cursor would see it. Pixels stay where a hold
// found them: a tile's surface is made or freed only while no walk runs.
//
// The cursor lends its map, its rectangle and its view of a spilled map
// (none when the map could not come back); it must outlive this object,
// and its map must keep its size meanwhile. One thread per object.
class CPaintCellTileRow
{
public:
    explicit CPaintCellTileRow(CPaintCellNav& nav);
    ~CPaintCellTileRow();
    CPaintCellTileRow(const CPaintCellTileRow&) = delete;
    CPaintCellTileRow& operator=(const CPaintCellTileRow&) = delete;

    // Lets every held tile go.
    void Release();

    // The run of row y (in the cursor's rectangle) from column x: its
    // cells, null where the tile does not exist, and in n how many cells
    // of x .. x1 lie in that tile.
    CPaintCell* RunAt(int32_t x, int32_t x1, int32_t y, int32_t& n)
    {
        const int32_t my = y + m_nTop;
        const int32_t tileRow = my >> CPaintCellMap::kTileShift;
        if (tileRow != m_nTileRow)
            Enter(tileRow);
        const int32_t mx = x + m_nLeft;
        const int32_t inTile = mx & (CPaintCellMap::kTileSize - 1);
        n = std::min(CPaintCellMap::kTileSize - inTile, x1 - x + 1);
        CPaintCell* cells = Cells(mx >> CPaintCellMap::kTileShift);
        return cells ? cells + (my & (CPaintCellMap::kTileSize - 1)) * CPaintCellMap::kTileSize + inTile
                     : nullptr;
    }
    // f(k, cells, n) for cells x0 .. x1 of row y a tile's run at a time,
    // from column x0 + k: the runs a cursor's walk makes.
    template <class F> void ForEachRun(int32_t x0, int32_t x1, int32_t y, F&& f)
    {
        for (int32_t x = x0, n = 0; x <= x1; x += n)
        {
            const CPaintCell* cells = RunAt(x, x1, y, n);
            f(x - x0, cells, n);
        }
    }

private:
    // The first cell of the held tile of that column of tiles, holding it
    // first when it is not yet held; null where there is none.
    CPaintCell* Cells(int32_t column)
    {
        if (static_cast<uint32_t>(column) < m_aCells.size())
            if (CPaintCell* cells = m_aCells[size_t(column)])
                return cells;
        return Hold(column);
    }
    CPaintCell* Hold(int32_t column);
    void Enter(int32_t tileRow);

    CPaintCellMap* m_pMap;
    bool m_fNoTiles;
    int32_t m_nLeft, m_nTop;
    int32_t m_nTileRow = -1;
    // Per column of tiles, the held tile and its first cell; null: not held.
    std::vector<CPaintCellMap::CPaintCellTile*> m_aTiles;
    std::vector<CPaintCell*> m_aCells;
};
