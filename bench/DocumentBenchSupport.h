#pragma once
// Painted maps the document benches share.
#include <cstdint>

#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"

namespace DocumentBench
{
// One step of the benches' linear congruential sequence.
inline uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

// Paint over every cell through a cursor, alpha of all kinds, so that every
// tile exists and every branch of a mix is taken.
inline void PaintAll(CPaintCellMap& map, uint32_t seed = 777)
{
    CPaintCellNav nav(&map, nullptr);
    for (int32_t y = 0; y < nav.m_nAreaHeight; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < nav.m_nAreaWidth; ++x)
        {
            CPaintCell cell;
            cell.m_pxColour = CPixel(Next(seed));
            cell.m_nHeight = uint16_t(Next(seed) >> 16);
            cell.m_nShine = uint8_t(seed >> 8);
            cell.m_nMetal = uint8_t(seed);
            nav.SetNext(&cell);
        }
    }
}
} // namespace DocumentBench
