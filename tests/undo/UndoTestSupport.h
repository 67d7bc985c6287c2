#pragma once
// Helpers the undo tests share: a recognisable pattern of paint cells, laid
// into a map and shown as text in failure messages.
#include <cstdint>
#include <sstream>
#include <string>

#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "gCRect.h"

namespace UndoTest
{
// A cell whose every field depends on its place and the seed.
inline CPaintCell Pattern(int32_t x, int32_t y, int32_t seed = 0)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(255, uint32_t(x + seed) & 255, uint32_t(y * 3 + seed) & 255, uint32_t(x * y) & 255);
    cell.m_nHeight = uint16_t(x * 7 + y * 131 + seed);
    cell.m_nShine = uint8_t(((x + y + seed) & 0x7F) << 1 | (x & 1));
    cell.m_nMetal = uint8_t(x ^ y ^ seed);
    return cell;
}

inline std::string Show(const CPaintCell& cell)
{
    std::ostringstream out;
    out << std::hex << cell.m_pxColour.Value() << "/" << cell.m_nHeight << "/" << int(cell.m_nShine) << "/"
        << int(cell.m_nMetal);
    return out.str();
}

inline void Paint(CPaintCellMap& map, const gCRect& area, int32_t seed)
{
    CPaintCellNav nav(&map, nullptr);
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
        {
            const CPaintCell cell = Pattern(x, y, seed);
            nav.SetRandomCell(x, y, &cell);
        }
}
} // namespace UndoTest
