#pragma once
#include <cstdint>
#include <mutex>

#include "CImNav16.h"
#include "CLayerNavs.h"
#include "CMutex.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"

// The selection rule of the segment writer, for tools that write cells or
// transit one at a time: a cell the mask selects out is not painted, and
// before a partly selected cell is painted, its layer tile is copied once
// per stroke into the stroke's scratch map, under the tool mutex, so that
// undo can put the partly selected area back. `may` tells whether the cell
// may be painted; the result is 0, or 5 when the copy could not be made.
[[nodiscard]] inline long SelectionAllows(CLayerNavs* navs, CMutex& mutex, int32_t x, int32_t y, bool& may)
{
    may = true;
    CImNav16* mask = navs->m_pScratchCells ? navs->m_pMask : nullptr;
    if (!mask || x >= mask->m_nWidth || y >= mask->m_nHeight)
        return 0;
    const uint16_t v = mask->Row(y)[x];
    // What the mask leaves of the paint: 65025 for none masked, at most 254
    // for fully masked.
    const int32_t open = (255 - (v & 255)) * (255 - (v >> 8));
    if (open < 255)
    {
        may = false;
        return 0;
    }
    if (open == 65025)
        return 0;
    std::lock_guard<CMutex> lock(mutex);
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    CPaintCellMap* scratch = navs->m_pScratchCells->m_pMap;
    const long index = long(y / CPaintCellMap::kTileSize) * map->TilesPerRow() + x / CPaintCellMap::kTileSize;
    if (index >= scratch->SlotCount() || scratch->GetTile(index, 1))
        return 0;
    if (CPaintCellMap::CPaintCellTile* source = map->GetTile(index, 1))
        return scratch->CopyTile(index, source);
    return scratch->GetTile(index, 0) ? 0 : 5;
}
