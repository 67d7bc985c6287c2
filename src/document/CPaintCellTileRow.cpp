#include "CPaintCellTileRow.h"

#include "CPaintCellNav.h"

CPaintCellTileRow::CPaintCellTileRow(CPaintCellNav& nav)
    : m_pMap(nav.m_pMap), m_fNoTiles(nav.m_fNoTiles != 0), m_nLeft(nav.m_rcArea.left),
      m_nTop(nav.m_rcArea.top)
{
    const size_t columns = size_t(std::max(m_pMap->TilesPerRow(), 0));
    m_aTiles.assign(columns, nullptr);
    m_aCells.assign(columns, nullptr);
}

CPaintCellTileRow::~CPaintCellTileRow()
{
    Release();
}

void CPaintCellTileRow::Release()
{
    for (size_t c = 0; c < m_aTiles.size(); ++c)
        if (m_aCells[c])
        {
            (void)m_aTiles[c]->Unlock(); // a plain image's hold has nothing to report
            m_aTiles[c] = nullptr;
            m_aCells[c] = nullptr;
        }
    m_nTileRow = -1;
}

void CPaintCellTileRow::Enter(int32_t tileRow)
{
    Release();
    m_nTileRow = tileRow;
}

CPaintCell* CPaintCellTileRow::Hold(int32_t column)
{
    // As a cursor fetches a tile to read: none for a map that stayed
    // spilled or a slot off the map, and none made.
    if (m_fNoTiles || static_cast<uint32_t>(column) >= m_aCells.size())
        return nullptr;
    const long index = long(m_pMap->TilesPerRow()) * m_nTileRow + column;
    CPaintCellMap::CPaintCellTile* tile = m_nTileRow < 0 ? nullptr : m_pMap->GetTile(index, 1);
    void* pixels = nullptr;
    if (!tile || tile->Lock(pixels) != 0)
        return nullptr;
    if (!pixels)
    {
        (void)tile->Unlock(); // a plain image's hold has nothing to report
        return nullptr;
    }
    m_aTiles[size_t(column)] = tile;
    m_aCells[size_t(column)] = static_cast<CPaintCell*>(pixels);
    return m_aCells[size_t(column)];
}
