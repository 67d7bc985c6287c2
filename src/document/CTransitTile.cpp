#include "CTransitTile.h"

#include "CPaintCellMap.h"

// The base's constructor allocates the coverage values cleared; a tile whose
// allocation failed has no pixels, which its maker checks.
CTransitTile::CTransitTile() : CImage16(CPaintCellMap::kTileSize, CPaintCellMap::kTileSize)
{
}

CTransitTile::~CTransitTile() = default;
