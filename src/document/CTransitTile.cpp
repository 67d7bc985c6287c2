#include "CTransitTile.h"

#include "CPaintCellMap.h"
#include "CTileBlocks.h"

// The values come from the tile store's coverage blocks where it is in use,
// else from the heap, cleared; a tile whose allocation failed has no
// pixels, which its maker checks.
CTransitTile::CTransitTile()
{
    static_assert(CTileBlocks::kCoverageBytes ==
                  size_t(CPaintCellMap::kTileSize) * size_t(CPaintCellMap::kTileSize) * sizeof(uint16_t));
    if (void* block = CTileBlocks::Take(CTileBlocks::kCoverage))
    {
        m_nWidth = m_nHeight = CPaintCellMap::kTileSize;
        m_pPixels = static_cast<unsigned char*>(block);
        m_fHasPixels = 1;
        m_fStoreBlock = true;
        return;
    }
    (void)Create(CPaintCellMap::kTileSize, CPaintCellMap::kTileSize);
}

CTransitTile::~CTransitTile()
{
    DestroySurface();
}

void CTransitTile::DestroySurface()
{
    if (!m_fStoreBlock)
    {
        CImageBase::DestroySurface();
        return;
    }
    CTileBlocks::Give(m_pPixels, CTileBlocks::kCoverage);
    m_pPixels = nullptr;
    m_fHasPixels = 0;
    m_fStoreBlock = false;
}
