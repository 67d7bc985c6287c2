#pragma once
#include <cstdint>

#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CTransitTile.h"
#include "gCBaseObject.h"
#include "gCRect.h"

class CDynamicTransformInfo;
class CImNav;
class CImage16;
struct CPluginFilterTargetImageData;

// The one way code reads and writes a map's cells: a cursor over a rectangle
// of the map (clipped to it), walked row by row across the tiles. It holds at
// most one paint tile and one transit tile at a time, reads a missing tile as
// no cells, and creates a tile only when it writes paint that is not empty, so
// walking or clearing an empty region costs no memory.
//
// Positions given to it are relative to the rectangle's top-left corner. A
// walk positions at a row's first cell (StartAt) and then takes one step per
// column; crossing into the next tile along a row is an index increment.
//
// A cursor on a spilled map loads it for its lifetime and spills it again at
// its end; cursors opened on the same map meanwhile must end first. When the
// load fails the cursor sees a map without tiles: reads give nothing and
// writes are dropped, never an offset taken for a tile.
//
// One thread per cursor. Several cursors may walk one map on different threads
// when they write disjoint cells: tiles are created only under the map's
// mutex, and a slot read here is an acquire load of a pointer that is stored
// once.
class CPaintCellNav : public gCBaseObject
{
public:
    // A null rectangle means the whole map.
    CPaintCellNav(CPaintCellMap* map, const gCRect* rect);
    virtual ~CPaintCellNav();
    CPaintCellNav(const CPaintCellNav&) = delete;
    CPaintCellNav& operator=(const CPaintCellNav&) = delete;

    // Releases the held tiles; the cursor stays usable (every walk positions
    // again).
    virtual void Unlock();

    // --- Paint steps ---
    // Positions at (x, y) and holds that tile when the map has it. A transit
    // tile still held belongs to the old position and is let go too.
    void StartAt(int32_t x, int32_t y)
    {
        ReleaseTile();
        ReleaseTransit();
        Position(x, y);
        HoldTile(PeekTile(m_nTileIndex));
    }

    // The current cell for reading or changing in place, then one cell on;
    // null where there is no tile. With noCreate clear a missing tile is
    // made (for callers about to write paint).
    CPaintCell* GetNext(long noCreate)
    {
        if (m_nCellsLeft < 0)
        {
            ReleaseTiles();
            ++m_nTileIndex;
            m_nCellsLeft = 127;
            HoldTile(FetchTile(noCreate));
        }
        else if (!m_pCell && !noCreate)
        {
            HoldTile(FetchTile(0));
        }
        --m_nCellsLeft;
        CPaintCell* cell = m_pCell;
        if (cell)
            ++m_pCell;
        return cell;
    }

    // Whether cells 0 .. width − 1 of row y lie in no tile: all of them
    // read as the zero cell (null from GetNext without creating).
    bool RowHoldsNoTile(int32_t y, int32_t width) const
    {
        const int32_t mx = m_rcArea.left, my = y + m_rcArea.top;
        const int32_t first = m_pMap->TilesPerRow() * (my >> CPaintCellMap::kTileShift) +
                              (mx >> CPaintCellMap::kTileShift);
        const int32_t tiles = width < 1 ? 0 : ((mx + width - 1) >> CPaintCellMap::kTileShift) - (mx >> CPaintCellMap::kTileShift) + 1;
        for (int32_t t = 0; t < tiles; ++t)
            if (PeekTile(first + t))
                return false;
        return true;
    }

    // Writes the cell (null: the zero cell) and steps on; a tile is created
    // only for a cell that is not empty.
    void SetNext(const CPaintCell* cell);
    // Writes one component (0 colour, 1 height, 2 wet flag, 3 shine bits,
    // 4 metal) and steps on; a tile is created only for a value that is not
    // empty paint.
    void SetNextComponent(uint32_t value, long component);

    // --- Transit steps (a row is walked with one kind of step only) ---
    void StartTransitAt(int32_t x, int32_t y);
    // The same for a walk that reads and writes transit values only: the
    // cell tile is let go, and a transit tile already held for the slot is
    // kept, so a walk down the rows of one tile takes it once.
    void StartTransitOnlyAt(int32_t x, int32_t y);
    uint16_t* GetNextTransit(long noCreate)
    {
        if (m_nCellsLeft < 0)
        {
            ReleaseTiles();
            ++m_nTileIndex;
            m_nCellsLeft = 127;
            HoldTransit(FetchTransit(noCreate));
        }
        else if (!m_pTransit && !noCreate)
        {
            HoldTransit(FetchTransit(0));
        }
        --m_nCellsLeft;
        uint16_t* value = m_pTransit;
        if (value)
            ++m_pTransit;
        return value;
    }
    void SetNextTransit(uint16_t value);
    // Both at once: the cell through the reference, the transit value as the
    // result.
    uint16_t* GetNextTransitAndCell(CPaintCell*& cell, long noCreate);
    // The step of the clone merge: the transit value as the result and the
    // cell through the reference, where a paint tile is made only for a
    // non-zero transit value and with noCreate clear (a source cell that is
    // not transparent). Null where there is no value (no cell).
    uint16_t* GetNextTransitAndCellForMerge(CPaintCell*& cell, long noCreate);

    // --- Random access; (x, y) must lie inside the rectangle ---
    CPaintCell* GetRandomCell(int32_t x, int32_t y);
    uint16_t GetRandomTransitValue(int32_t x, int32_t y);
    // Writes one cell (null: the zero cell); a tile is made only for paint.
    void SetRandomCell(int32_t x, int32_t y, const CPaintCell* cell);

    // --- Sampling at 16.16 positions ---
    CPixel SubSamplePixel(int32_t x, int32_t y);
    CPaintCell SubSample(int32_t x, int32_t y);

    // --- Bulk operations ---
    void Fill(const CPaintCell& cell);
    void SetAlpha(uint32_t alpha);
    // Cells from a 32-bit image's pixels (colour only), over the overlap.
    long Blit(CImNav& source);
    // Cell colours into the image's pixels (0 where there is no tile).
    long BlitToImNav(CImNav& destination);
    // Cells from another cursor's cells over the overlap.
    long Blit(CPaintCellNav& source);
    // The rectangle covered with repeats of the image from start position
    // 0 to 4.
    long Tile(CImNav& source, uint32_t startPosition);

    // --- Resampling ---
    // 0, also when either side is empty (nothing is written); 6 with nothing
    // written for a side of 32768 or more; 5 when the row scratch cannot be
    // made.
    // An image stretched into this cursor's cells.
    [[nodiscard]] long StretchHiQ(CImNav& source);
    // Another cursor's cells stretched into this cursor's cells; linear
    // weights when `linear` is set, smoothstep otherwise.
    [[nodiscard]] long StretchHiQ(CPaintCellNav& source, int32_t linear);
    // This cursor's colours stretched into the image.
    [[nodiscard]] long StretchHiQToDest(CImNav& destination);
    // This cursor's colours resampled into the plug-in buffer's active area
    // in its layout; 6 with nothing written for a layout the buffer cannot
    // hold or an active area outside it.
    [[nodiscard]] long CopyLocalToPluginChannelData(CPluginFilterTargetImageData* data);

    // The whole source map repainted into this cursor's map through a live
    // transform, moving only selected paint when a mask is given.
    [[nodiscard]] long Transform(CPaintCellNav& source, const CDynamicTransformInfo& info, CImage16* mask);

    // --- State ---
    gCRect m_rcArea;
    int32_t m_nAreaWidth = 0;
    int32_t m_nAreaHeight = 0;
    int32_t m_nCellsLeft = 0;
    int32_t m_nTileIndex = -1;
    int32_t m_nRowOffset = 0;
    CPaintCellMap* m_pMap = nullptr;
    CPaintCellMap::CPaintCellTile* m_pTile = nullptr;
    CPaintCell* m_pCell = nullptr;
    CTransitTile* m_pTransitTile = nullptr;
    uint16_t* m_pTransit = nullptr;
    int32_t m_fReloaded = 0;
    // The map stayed spilled (its reload failed): it has no tiles for us.
    int32_t m_fNoTiles = 0;

protected:
    // Past the held cell and transit value, handing both out: where every
    // combined step ends once its tiles are held.
    uint16_t* TakeTransitAndCell(CPaintCell*& cell)
    {
        --m_nCellsLeft;
        cell = m_pCell;
        if (m_pCell)
            ++m_pCell;
        uint16_t* value = m_pTransit;
        if (value)
            ++m_pTransit;
        return value;
    }
    // Tile index, cells left and row offset for map position (left + x,
    // top + y).
    void Position(int32_t x, int32_t y)
    {
        const int32_t mx = x + m_rcArea.left, my = y + m_rcArea.top;
        m_nTileIndex = m_pMap->TilesPerRow() * (my >> CPaintCellMap::kTileShift) +
                       (mx >> CPaintCellMap::kTileShift);
        m_nCellsLeft = 127 - (mx & 127);
        m_nRowOffset = (my & 127) * 128;
    }
    // Positions at (x, y); the held tiles stay held while it lies in their
    // tile, and are let go when it does not.
    void MoveTo(int32_t x, int32_t y)
    {
        const int32_t held = m_nTileIndex;
        Position(x, y);
        if (m_nTileIndex != held)
            ReleaseTiles();
    }
    // The slot's tile without creating one; no lock. An index outside the
    // slots (a position off the map) has none.
    CPaintCellMap::CPaintCellTile* PeekTile(int32_t index) const
    {
        if (m_fNoTiles || static_cast<uint32_t>(index) >= m_pMap->m_aTiles.m_nCount)
            return nullptr;
        return CPaintCellMap::ReadSlot(m_pMap->m_aTiles.m_pData[index]);
    }
    CPaintCellMap::CPaintCellTile* FetchTile(long noCreate)
    {
        return m_fNoTiles ? nullptr : m_pMap->GetTile(m_nTileIndex, noCreate);
    }
    CTransitTile* PeekTransit(int32_t index) const
    {
        if (m_fNoTiles || static_cast<uint32_t>(index) >= m_pMap->m_aTransitTiles.m_nCount)
            return nullptr;
        return CPaintCellMap::ReadSlot(m_pMap->m_aTransitTiles.m_pData[index]);
    }
    CTransitTile* FetchTransit(long noCreate)
    {
        return m_fNoTiles ? nullptr : m_pMap->GetTransitTile(m_nTileIndex, noCreate);
    }
    // Cells from the held tile's first cell to the current position.
    int32_t CellOffset() const { return m_nRowOffset + (127 - m_nCellsLeft); }
    // Holds a tile (cells or transit values) with `first` at its first value
    // and `at` at the current position; a tile that cannot be locked is not
    // held.
    template <class Tile, class Value> void Hold(Tile* tile, Tile*& held, Value*& first, Value*& at)
    {
        void* pixels = nullptr;
        if (!tile || tile->Lock(pixels) != 0)
            return;
        if (!pixels)
        {
            (void)tile->Unlock(); // a plain image's hold has nothing to report
            return;
        }
        held = tile;
        first = static_cast<Value*>(pixels);
        at = first + CellOffset();
    }
    template <class Tile, class Value> static void Release(Tile*& held, Value*& first, Value*& at)
    {
        if (at)
        {
            (void)held->Unlock(); // a plain image's hold has nothing to report
            at = nullptr;
            first = nullptr;
        }
        held = nullptr;
    }
    void HoldTile(CPaintCellMap::CPaintCellTile* tile) { Hold(tile, m_pTile, m_pTileCells, m_pCell); }
    void ReleaseTile() { Release(m_pTile, m_pTileCells, m_pCell); }
    void HoldTransit(CTransitTile* tile) { Hold(tile, m_pTransitTile, m_pTransitValues, m_pTransit); }
    void ReleaseTransit() { Release(m_pTransitTile, m_pTransitValues, m_pTransit); }
    // Both held tiles belong to m_nTileIndex: whenever it moves, both go.
    void ReleaseTiles()
    {
        ReleaseTile();
        ReleaseTransit();
    }

    // The first cell (value) of the held tile (transit tile), so that random
    // access inside it needs no new Lock whatever steps moved the pointer.
    CPaintCell* m_pTileCells = nullptr;
    uint16_t* m_pTransitValues = nullptr;
};
