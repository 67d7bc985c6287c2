#pragma once
#include "CImage16.h"

// One tile of a stroke in progress: 128 × 128 coverage values, the largest
// each cell has reached, kept apart from the paint until the stroke is merged.
// Made zero.
class CTransitTile : public CImage16
{
public:
    CTransitTile();
    ~CTransitTile() override;
    // Gives the values back to the store they came from.
    void DestroySurface() override;

private:
    // The values came from CTileBlocks rather than the heap.
    bool m_fStoreBlock = false;
};
