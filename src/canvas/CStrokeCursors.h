#pragma once
#include <memory>

#include "CImNav16.h"
#include "CImNav8.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"

class CCanvas;
class CLayer;

// The layer cursors of one press: the CLayerNavs a stroke paints through,
// with the cursors it points to, which this object owns and releases when
// it goes. Scratch cells and the mask are opened only while a selection or a
// stencil masks paint.
class CStrokeCursors
{
public:
    CStrokeCursors() = default;
    CStrokeCursors(const CStrokeCursors&) = delete;
    CStrokeCursors& operator=(const CStrokeCursors&) = delete;

    // Opens the cursors over the layer and the canvas's paper, mask and
    // scratch layer: 0, or 5 when the mask or the paper grain cannot be
    // locked. Cursors opened before are released first.
    [[nodiscard]] long Build(CCanvas& canvas, CLayer& layer);
    void Release();

    CLayerNavs* Navs() { return &m_Navs; }

    // The 16.16 step through the grain for a paper scale slider value s:
    // 65536 / k with k = 2s² + 0.5 below the middle, 4s² above, rounded.
    static int32_t PaperStep(float scale);

private:
    CLayerNavs m_Navs;
    std::unique_ptr<CPaintCellNav> m_pLayerCells;
    std::unique_ptr<CPaintCellNav> m_pScratchCells;
    std::unique_ptr<CImNav8> m_pPaper;
    std::unique_ptr<CImNav16> m_pMask;
};
