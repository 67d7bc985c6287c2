// The document as a whole: a new project, a change of the document's size
// and a quarter turn, the temporary mask layer that follows the size, and
// the undo record of a layer's parameters.
#include <memory>

#include "CCanvasFace.h"
#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CPaintCellMap.h"
#include "CProjectInfo.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "SDocResize.h"
#include "gCPoint.h"
#include "gCRPoint.h"

namespace
{
// The grain a project without one of its own gets.
constexpr int32_t kDefaultPaperGrainID = 80;

// The direction that undoes a quarter turn in `direction`.
long Opposite(long direction)
{
    return direction != 0 ? 0 : 1;
}
} // namespace

long CLayerManager::CreateProject(CProjectInfo* project)
{
    // Checked before anything goes: a refused project leaves the document.
    if (!project || project->m_nWidth < 0 || project->m_nHeight < 0)
        return 6;
    const long width = project->m_nWidth, height = project->m_nHeight;

    CCanvasInfo* info = project->m_pCanvasInfo ? project->m_pCanvasInfo : &m_ciDefaultCanvasInfo;
    // The project keeps the paper it was given from now on.
    if (!info->m_pColouredPaper)
        info->m_pColouredPaper = &m_cpDefaultColouredPaper;

    for (long i = 0; i < m_aLayers.GetSize(); ++i)
        delete m_aLayers[i];
    m_aLayers.RemoveAll();

    // The canvas info may point at images the resource pool owns (settings
    // fetched from this document and handed back): everything it brings is
    // copied before the pool lets go of them. A copy that fails leaves the
    // document without that image; the new document is still made and the
    // failure is reported at the end.
    long result = ColourPaperBitmapInfo(info->m_pColouredPaper, 1, 1);

    m_csCanvasPresetName = info->m_csPresetName;
    CPixel colour = info->m_pxPaperColour;
    colour.SetAlpha(255);
    m_pxPaperColour = colour;
    m_rPaperTextureDepth = info->m_rPaperTextureDepth;
    m_rPaperTextureScale = info->m_rPaperTextureScale;
    m_rPaperShine = info->m_rPaperShine;
    m_rPaperReflect = info->m_rPaperReflect;
    m_rPaperOpacity = float(info->m_nPaperOpacity) / 255.0f;

    if (info->m_imPaperTexture)
    {
        if (long r = SetPaperTexture(info->m_imPaperTexture); r && !result)
            result = r;
    }
    else if (std::unique_ptr<CImage8> grain{CImage8::CreateFromRes(kDefaultPaperGrainID, nullptr, nullptr)})
    {
        if (long r = SetPaperTexture(grain.get()); r && !result)
            result = r;
    }
    // Without the resource the grain stays as it was.

    // The grain is always a private copy, so only the pool's own holders
    // are left to it.
    m_ResourcePool.Empty();

    std::unique_ptr<CLayer> layer(new CLayer());
    if (!layer)
        return 5;
    if (long r = layer->SetSize(width, height))
        return r;
    layer->SetLayerName(gCString());
    layer->SetLayerType(CLayerBase::kLayerPaint);
    if (long r = m_aLayers.Add(layer.get()))
        return r;
    CLayer* first = layer.release();
    m_nActiveLayer = 0;

    m_pTempMaskLayer.reset();
    if (long r = ResizeTempMaskLayer(width, height))
        return r;

    first->SetPaperTextureDepth(m_rPaperTextureDepth);
    first->SetPaperTextureScale(m_rPaperTextureScale);
    // A thumbnail that cannot be drawn now is drawn with the first change
    // of the layer; the document itself is complete.
    (void)first->RebuildThumbnail(gCRPoint(float(first->Width()), float(first->Height())));
    // The first layer may still become a text or sticker layer when such a
    // tool first uses it.
    first->SetLayerTypeUnfixed(1);
    return result;
}

long CLayerManager::ResizeDocument(const SDocResize* resize, const gCPoint& oldSize)
{
    if (!resize || resize->m_nWidth < 0 || resize->m_nHeight < 0)
        return 6;
    for (long i = 0; i < m_aLayers.GetSize(); ++i)
    {
        CLayerBase* layer = m_aLayers[i];
        if (long r = layer->Resize(resize))
            return r;
        layer->UpdatePaperOffset(resize, oldSize);
    }

    float dx = float(oldSize.x - resize->m_nWidth) * 0.5f;
    float dy = float(oldSize.y - resize->m_nHeight) * 0.5f;
    if (!resize->m_fStretch)
    {
        dx += float(resize->m_ptOffset.x);
        dy += float(resize->m_ptOffset.y);
    }
    m_ptPaperTextureOffset.x += dx;
    m_ptPaperTextureOffset.y += dy;

    CColouredPaperInfo paper = m_cpColouredPaper;
    paper.m_ptOffset.x += dx;
    paper.m_ptOffset.y += dy;
    // A document that had no size has no ratio to grow by: the scales stay,
    // as every layer's grain does.
    if (resize->m_fStretch && oldSize.x > 0 && oldSize.y > 0)
    {
        const float k = (float(resize->m_nWidth) / float(oldSize.x) +
                         float(resize->m_nHeight) / float(oldSize.y)) *
                        0.5f;
        m_rPaperTextureScale = CCanvasInfo::RescaleSlider(m_rPaperTextureScale, k);
        paper.m_rScale = CCanvasInfo::RescaleSlider(paper.m_rScale, k);
    }
    // Through the coloured-paper exchange, so that the reduced copy drawn at
    // the smallest scale follows the new scale instead of going stale.
    const long papered = ColourPaperBitmapInfo(&paper, 1, 0);
    const long masked = ResizeTempMaskLayer(resize->m_nWidth, resize->m_nHeight);
    return masked ? masked : papered;
}

long CLayerManager::RotateDocument90(long direction)
{
    for (long i = 0; i < m_aLayers.GetSize(); ++i)
    {
        CLayerBase* layer = m_aLayers[i];
        const gCPoint before = layer->Size();
        const long r = layer->RotateDocument90(direction);
        if (!r)
            continue;
        // A quarter turn loses nothing, so turning back restores the layers
        // already turned exactly. The failing layer is turned back as well
        // when its sides show that it turned before its failure (a thumbnail
        // that could not be drawn afterwards).
        const gCPoint after = layer->Size();
        if (before.x != before.y && after.x == before.y && after.y == before.x)
            (void)layer->RotateDocument90(Opposite(direction)); // best effort; r is the report
        for (long j = i - 1; j >= 0; --j)
            (void)m_aLayers[j]->RotateDocument90(Opposite(direction)); // as above
        return r;
    }

    long width = 0, height = 0;
    if (m_pCanvas)
    {
        width = m_pCanvas->DocumentWidth();
        height = m_pCanvas->DocumentHeight();
    }
    else if (m_aLayers.GetSize() > 0)
    {
        width = m_aLayers[0]->Width();
        height = m_aLayers[0]->Height();
    }
    else if (m_pTempMaskLayer)
    {
        width = m_pTempMaskLayer->Height();
        height = m_pTempMaskLayer->Width();
    }
    return ResizeTempMaskLayer(width, height);
}

long CLayerManager::ResizeTempMaskLayer(long width, long height)
{
    if (m_pTempMaskLayer && m_pTempMaskLayer->PaintCellMap().IsSized() && m_pTempMaskLayer->Width() == width &&
        m_pTempMaskLayer->Height() == height)
    {
        m_pTempMaskLayer->PaintCellMap().Zero();
        return 0;
    }
    m_pTempMaskLayer.reset();
    std::unique_ptr<CLayer> mask(new CLayer());
    if (!mask)
        return 5;
    m_pTempMaskLayer = std::move(mask);
    return m_pTempMaskLayer->SetSize(width, height);
}

long CLayerManager::ProtectLayerParamData(long index)
{
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return 0;
    if (index > count - 1)
        index = count - 1;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
    if (!undo)
        return 0;
    return undo->ProtectLayerData(index, m_aLayers);
}
