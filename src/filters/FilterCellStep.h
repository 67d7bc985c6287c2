#pragma once
#include "CPaintCellNav.h"

namespace FilterCellStep
{
// CPaintCellNav::GetNext with its common step (inside a held tile) written
// out, for the filters' per-cell loops: the compiler leaves the whole of
// GetNext a call there, and nearly every cell takes only this step.
[[gnu::always_inline]] inline CPaintCell* Next(CPaintCellNav& nav, long noCreate)
{
    if (nav.m_nCellsLeft >= 0 && nav.m_pCell)
    {
        --nav.m_nCellsLeft;
        return nav.m_pCell++;
    }
    return nav.GetNext(noCreate);
}

// The cells the cursor can step over along the row without leaving its tile:
// 0 when its next step goes on to another tile. A loop that takes a stretch
// at once keeps its cell pointer in a register, where one cell at a time
// goes through the cursor's memory on every step.
[[gnu::always_inline]] inline int32_t InTile(const CPaintCellNav& nav)
{
    return nav.m_nCellsLeft + 1;
}

// Steps over `count` cells (1 to InTile) at once; the first of them, or null
// where the tile is missing, as `count` steps of GetNext(1) would give them.
[[gnu::always_inline]] inline CPaintCell* Take(CPaintCellNav& nav, int32_t count)
{
    CPaintCell* first = nav.m_pCell;
    nav.m_nCellsLeft -= count;
    if (first)
        nav.m_pCell = first + count;
    return first;
}
} // namespace FilterCellStep
