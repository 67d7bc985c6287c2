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
} // namespace FilterCellStep
