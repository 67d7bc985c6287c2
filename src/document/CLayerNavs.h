#pragma once
#include <cstdint>

class CImNav16;
class CImNav8;
class CLayer;
class CPaintCellNav;

// What a stroke paints through: the cursors the canvas opens for one press
// and hands to every tool call of the stroke, and to the undo manager when it
// saves what the stroke is about to cover. It owns nothing; the cursors live
// as long as the press.
class CLayerNavs
{
public:
    // The layer being painted.
    CLayer* m_pLayer = nullptr;
    // A cursor over the whole of that layer's cells.
    CPaintCellNav* m_pLayerCells = nullptr;
    // A cursor over the layer manager's temporary cells, used while a
    // selection or a stencil masks paint; null otherwise.
    CPaintCellNav* m_pScratchCells = nullptr;
    // A cursor over the paper grain the stroke takes.
    CImNav8* m_pPaper = nullptr;
    // A cursor over the selection mask; present exactly when the scratch
    // cells are.
    CImNav16* m_pMask = nullptr;
    // The grain's depth × 512, 0 on flat paper.
    int32_t m_nPaperDepth = 0;
    // 16.16 step through the grain; 1.0 is the grain at its own scale.
    int32_t m_nPaperStep = 0x10000;
    int32_t m_nPaperOffsetX = 0;
    int32_t m_nPaperOffsetY = 0;
};
