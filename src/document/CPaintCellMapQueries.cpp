// What a map holds: its tiles, the area its paint covers, whether it holds
// paint at all or paint with relief, and the dropping of tiles that hold
// nothing. A spilled map answers from its file, one tile at a time through
// one scratch tile, and is never reloaded for it.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

#include "CImNav16.h"
#include "CImage16.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellTileHold.h"
#include "CRegion.h"
#include "gCFRef.h"
#include "gCFile.h"

using CTile = CPaintCellMap::CPaintCellTile;
using namespace PaintCellTiles;

namespace
{
constexpr int32_t kSide = CPaintCellMap::kTileSize;

// Brings in the cells of one present slot after another: a tile in memory is
// held in place, a tile of a spilled map is read from the spill file into one
// scratch tile made for the whole query. Each call ends the previous hold.
class CCellSource
{
public:
    explicit CCellSource(gCFRef* spillFile)
    {
        if (!spillFile)
        {
            m_fReady = true;
            return;
        }
        m_fSpilled = true;
        m_pScratch.reset(new CTile);
        if (!m_pScratch || !m_pScratch->HasPixels())
            return;
        m_ScratchCells.emplace(m_pScratch.get());
        if (!m_ScratchCells->Cells() || m_File.Open(spillFile, 1) != 0)
            return;
        m_nLength = m_File.GetFileLength();
        m_fReady = true;
    }
    ~CCellSource()
    {
        m_ScratchCells.reset();
        // Opened for reading only: closing it has nothing to lose.
        (void)m_File.Close();
    }
    CCellSource(const CCellSource&) = delete;
    CCellSource& operator=(const CCellSource&) = delete;

    // False for a spilled map whose scratch tile or file could not be had.
    bool Ready() const { return m_fReady; }
    bool Spilled() const { return m_fSpilled; }

    // The cells of a present slot, or null when they cannot be read: a tile
    // that cannot be locked, or an offset with no whole tile behind it in
    // the file (the file may be short) or a failed read.
    const unsigned char* Bring(CTile* tile, int64_t offset)
    {
        m_Held.reset();
        if (!m_fReady)
            return nullptr;
        if (!m_fSpilled)
            return m_Held.emplace(tile).Cells();
        if (CheckSpillOffset(offset, m_nLength) != 0)
            return nullptr;
        if (m_File.SetFilePos(offset) != 0 ||
            m_File.ReadBlock(m_ScratchCells->Cells(), CPaintCellMap::kTileBytes) != 0)
            return nullptr;
        return m_ScratchCells->Cells();
    }
    // Ends the hold on a tile in memory, before the tile is deleted.
    void Release() { m_Held.reset(); }

private:
    bool m_fReady = false;
    bool m_fSpilled = false;
    std::unique_ptr<CTile> m_pScratch;
    std::optional<CPaintCellTileHold> m_ScratchCells;
    std::optional<CPaintCellTileHold> m_Held;
    gCFile m_File;
    int64_t m_nLength = 0;
};

// The selection: a mask of the map's size whose values from 0xFF00 up leave
// a cell out; any other mask selects everything.
class CSelection
{
public:
    CSelection(CImage16* mask, int32_t width, int32_t height)
    {
        if (!mask || mask->GetWidth() != width || mask->GetHeight() != height)
            return;
        m_Nav.emplace(mask);
        if (!m_Nav->m_pPixels || m_Nav->m_nWidth != width || m_Nav->m_nHeight != height)
            m_Nav.reset();
    }
    // Null when everything is selected.
    const uint16_t* Row(int32_t y) const { return m_Nav ? m_Nav->Row(y) : nullptr; }

private:
    std::optional<CImNav16> m_Nav;
};

// The running bounds of the paint found, inclusive on every side.
struct SBounds
{
    int32_t left = 0x3FFFFF;
    int32_t top = 0x3FFFFF;
    int32_t right = -0x3FFFFF;
    int32_t bottom = -0x3FFFFF;

    bool Found() const { return right >= left; }
    // Part of the square lies outside what has been found so far.
    bool CouldWiden(const gCRect& square) const
    {
        return square.left < left || square.right - 1 > right || square.top < top || square.bottom - 1 > bottom;
    }
};

// Widens the bounds by the paint of one tile's square (clipped to the map, in
// map coordinates; the tile's own top-left cell lies at origin). A row outside the bounds so far widens them by any cell,
// so it is searched from both ends; a row inside them only by cells left or
// right of them, so only those columns are looked at.
void WidenByTile(SBounds& bounds, const unsigned char* cells, gCPoint origin, const gCRect& square,
                 const CSelection& selection)
{
    const int32_t x0 = origin.x, y0 = origin.y;
    for (int32_t y = square.top; y < square.bottom; ++y)
    {
        const unsigned char* row = cells + int64_t(y - y0) * kSide * 8;
        const uint16_t* selected = selection.Row(y);
        auto painted = [&](int32_t x) {
            return (CellBits(row + int64_t(x - x0) * 8) & kNotEmptyBits) != 0 && (!selected || selected[x] < 0xFF00);
        };
        const bool inside = y >= bounds.top && y <= bounds.bottom;
        const int32_t leftEnd = inside ? std::min(square.right, bounds.left) : square.right;
        int32_t first = square.left;
        while (first < leftEnd && !painted(first))
            ++first;
        if (first < leftEnd)
            bounds.left = std::min(bounds.left, first);
        else if (!inside)
            continue; // nothing at all in this row
        const int32_t rightEnd = inside ? std::max(square.left, bounds.right + 1) : first;
        int32_t last = square.right - 1;
        while (last >= rightEnd && !painted(last))
            --last;
        if (last >= rightEnd)
            bounds.right = std::max(bounds.right, last);
        if (!inside)
        {
            bounds.top = std::min(bounds.top, y);
            bounds.bottom = std::max(bounds.bottom, y);
        }
    }
}
} // namespace

void CPaintCellMap::GetActiveBlocks(CRegion& region) const
{
    const long perRow = TilesPerRow();
    for (unsigned long i = 0; i < m_aTiles.m_nCount; ++i)
    {
        if (!ReadSlot(m_aTiles.m_pData[i]))
            continue;
        const int32_t left = int32_t(long(i) % perRow) * kTileSize;
        const int32_t top = int32_t(long(i) / perRow) * kTileSize;
        // Tile squares never overlap, so adding one only fails when the
        // region cannot grow; the region then holds what it could take and
        // there is no result to carry the failure further.
        if (region.AddRect(gCRect(left, top, left + kTileSize, top + kTileSize)) != 0)
            return;
    }
}

gCRect CPaintCellMap::GetLayerActiveArea(CImage16* mask) const
{
    CCellSource source(m_pSpillFile);
    if (!source.Ready())
        return gCRect(0, 0, 0, 0);
    const CSelection selection(mask, Width(), Height());
    const long perRow = TilesPerRow();
    SBounds bounds;
    for (unsigned long i = 0; i < m_aTiles.m_nCount; ++i)
    {
        CTile* slot = ReadSlot(m_aTiles.m_pData[i]);
        if (!slot)
            continue;
        const int32_t left = int32_t(long(i) % perRow) * kTileSize;
        const int32_t top = int32_t(long(i) / perRow) * kTileSize;
        const gCRect square = gCRect(left, top, left + kTileSize, top + kTileSize).Intersection(m_rcMap);
        if (square.IsEmpty() || !bounds.CouldWiden(square))
            continue;
        if (const unsigned char* cells = source.Bring(slot, SlotOffset(slot)))
            WidenByTile(bounds, cells, gCPoint(left, top), square, selection);
    }
    if (!bounds.Found())
        return gCRect(-1, -1, -1, -1);
    return gCRect(bounds.left, bounds.top, bounds.right + 1, bounds.bottom + 1);
}

long CPaintCellMap::IsBlank() const
{
    // Paint that cannot be read is not known to be absent: a caller that
    // drops blank layers must keep this one.
    CCellSource source(m_pSpillFile);
    if (!source.Ready())
        return 0;
    for (unsigned long i = 0; i < m_aTiles.m_nCount; ++i)
    {
        CTile* slot = ReadSlot(m_aTiles.m_pData[i]);
        if (!slot)
            continue;
        const unsigned char* cells = source.Bring(slot, SlotOffset(slot));
        if (!cells || AnyCellHas(cells, kNotEmptyBits))
            return 0;
    }
    return 1;
}

long CPaintCellMap::HoldsNoTile() const
{
    // A spilled slot holds its tile's offset in the file, 0 for no tile.
    for (unsigned long i = 0; i < m_aTiles.m_nCount; ++i)
        if (ReadSlot(m_aTiles.m_pData[i]))
            return 0;
    return 1;
}

long CPaintCellMap::TestForFlatness() const
{
    CCellSource source(m_pSpillFile);
    if (!source.Ready())
        return 0;
    for (unsigned long i = 0; i < m_aTiles.m_nCount; ++i)
    {
        CTile* slot = ReadSlot(m_aTiles.m_pData[i]);
        if (!slot)
            continue;
        const unsigned char* cells = source.Bring(slot, SlotOffset(slot));
        if (cells && AnyCellHas(cells, kNotFlatBits))
            return 0;
    }
    return 1;
}

// A tile whose cells cannot be read stays where it is, and since the slot is
// then not empty the answers say so (0), the same as for a tile with paint.
// The tile of a spilled map goes by clearing its slot alone: its bytes stay
// in the spill file, which nothing reads at that offset again.
long CPaintCellMap::CullEmptyBlocks()
{
    if (!m_aTiles.m_nCount)
        return 1;
    CCellSource source(m_pSpillFile);
    if (!source.Ready())
        return 0;
    long allGone = 1;
    for (unsigned long i = 0; i < m_aTiles.m_nCount; ++i)
    {
        CTile*& slot = m_aTiles.m_pData[i];
        CTile* tile = ReadSlot(slot);
        if (!tile)
            continue;
        const unsigned char* cells = source.Bring(tile, SlotOffset(tile));
        if (!cells || AnyCellHas(cells, kNotEmptyBits))
        {
            allGone = 0;
            continue;
        }
        source.Release();
        std::atomic_ref<CTile*>(slot).store(nullptr, std::memory_order_release);
        if (!source.Spilled())
            delete tile;
    }
    return allGone;
}

long CPaintCellMap::CullEmptyBlock(uint32_t index)
{
    if (index >= m_aTiles.m_nCount)
        return 1;
    CTile*& slot = m_aTiles.m_pData[index];
    CTile* tile = ReadSlot(slot);
    if (!tile)
        return 1;
    CCellSource source(m_pSpillFile);
    const unsigned char* cells = source.Bring(tile, SlotOffset(tile));
    if (!cells || AnyCellHas(cells, kNotEmptyBits))
        return 0;
    (void)source.Bring(nullptr, 0); // ends the hold before the tile goes
    std::atomic_ref<CTile*>(slot).store(nullptr, std::memory_order_release);
    if (!source.Spilled())
        delete tile;
    return 1;
}
