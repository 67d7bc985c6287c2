/*
 * Opens what a stroke needs to paint on one layer and gathers it in a single CLayerNavs: the
 * layer's cells, the scratch cells and mask when paint is masked, and the paper grain with its
 * depth, step and offset. Build drops the previous set, fills the owned cursors and copies their
 * bare pointers into m_Navs. Those pointers hold only until the next Build or Release, and a Build
 * that returned 5 leaves a partly filled set.
 */
#include "CStrokeCursors.h"

#include <cmath>

#include "CCanvas.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CLayer.h"
#include "RendererPaper.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace strokecursors
{
// Halves away from zero, as every stored offset is rounded.
int32_t RoundHalfAway(float value)
{
    return int32_t(std::lround(value));
}
} // namespace strokecursors

int32_t CStrokeCursors::PaperStep(float scale)
{
    const float k = CRendererPaper::ScaleFactor(scale);
    // The negated test also catches a NaN factor. A slider at 0.5 gives k = 1 and a step of 65536,
    // at 1.0 k = 4 and 16384.
    if (!(k > 0.0f))
        return 0x10000;
    return strokecursors::RoundHalfAway(65536.0f / k);
}

void CStrokeCursors::Release()
{
    // The bare pointers go before the cursors they point to.
    m_Navs = CLayerNavs();
    m_pMask.reset();
    m_pPaper.reset();
    m_pScratchCells.reset();
    m_pLayerCells.reset();
}

long CStrokeCursors::Build(CCanvas& canvas, CLayer& layer)
{
    Release();
    CLayerManager& manager = canvas.m_LayerManager;
    m_pLayerCells = std::make_unique<CPaintCellNav>(&layer.PaintCellMap(), nullptr);
    m_Navs.m_pLayer = &layer;
    m_Navs.m_pLayerCells = m_pLayerCells.get();

    if (canvas.m_fStencilMask || canvas.m_fHasSelectionMask)
    {
        if (!manager.m_pTempMaskLayer || !canvas.m_pSelectionMask)
            return 5;
        m_pScratchCells = std::make_unique<CPaintCellNav>(&manager.m_pTempMaskLayer->PaintCellMap(), nullptr);
        m_pMask = std::make_unique<CImNav16>(canvas.m_pSelectionMask.get());
        if (!m_pMask->IsLocked())
            return 5;
        m_Navs.m_pScratchCells = m_pScratchCells.get();
        m_Navs.m_pMask = m_pMask.get();
    }

    // The layer's own grain, else the document's, else flat paper whose
    // depth counts as nothing.
    CImage8* grain = layer.PaperTexture();
    float depth = layer.PaperTextureDepth();
    float scale = layer.PaperTextureScale();
    gCRPoint offset = layer.PaperTextureOffset();
    bool flat = false;
    if (!grain || !grain->HasPixels())
    {
        grain = manager.m_imPaperTexture.get();
        depth = manager.m_rPaperTextureDepth;
        scale = manager.m_rPaperTextureScale;
        offset = manager.m_ptPaperTextureOffset;
    }
    if (!grain || !grain->HasPixels())
    {
        grain = &canvas.m_imFlatPaper;
        flat = true;
    }
    m_pPaper = std::make_unique<CImNav8>(grain);
    if (!m_pPaper->IsLocked())
        return 5;
    m_Navs.m_pPaper = m_pPaper.get();
    // Fixed point with 512 as 1.0, so a depth of 0.25 is stored as 128.
    m_Navs.m_nPaperDepth = flat ? 0 : strokecursors::RoundHalfAway(depth * 512.0f);
    m_Navs.m_nPaperStep = PaperStep(scale);
    m_Navs.m_nPaperOffsetX = strokecursors::RoundHalfAway(offset.x);
    m_Navs.m_nPaperOffsetY = strokecursors::RoundHalfAway(offset.y);
    return 0;
}
