// The cursor step of the clone merge. It differs from the plain combined
// step in what it creates: never a transit tile (the merge only reads
// coverage), and a paint tile only where the stroke covers the cell and the
// source has paint to lay there, so cloning from an empty area or into
// uncovered cells costs no memory.
#include "CPaintCellNav.h"

uint16_t* CPaintCellNav::GetNextTransitAndCellForMerge(CPaintCell*& cell, long noCreate)
{
    if (m_nCellsLeft < 0)
    {
        ReleaseTiles();
        ++m_nTileIndex;
        m_nCellsLeft = 127;
        HoldTransit(PeekTransit(m_nTileIndex));
        const bool covered = m_pTransit && *m_pTransit != 0;
        HoldTile(FetchTile(noCreate || !covered ? 1 : 0));
    }
    else if (!noCreate && !m_pCell && m_pTransit && *m_pTransit != 0)
    {
        HoldTile(FetchTile(0));
    }
    return TakeTransitAndCell(cell);
}
