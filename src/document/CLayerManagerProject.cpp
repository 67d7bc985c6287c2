// The document as a whole: a new project, a change of the document's size
// and a quarter turn, the temporary mask layer that follows the size, and
// the undo record of a layer's parameters.
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "CAppBase.h"
#include "CCanvasFace.h"
#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CProjectInfo.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "SDocResize.h"
#include "gCMemory.h"
#include "gCPoint.h"
#include "gCRPoint.h"

namespace
{
// The grain a project without one of its own gets.
constexpr int32_t kDefaultPaperGrainID = 80;
// The first layer's name where new layers are named.
constexpr uint32_t kFirstLayerNameID = 0xB2D05F24;

// The default grain from the application's image pool, read and decoded
// once for every project (the painting's and the tool picker's preview
// each make one at the start) and only ever copied from; one of the
// caller's own where there is no pool. Null without the resource.
CImage8* DefaultGrain(std::unique_ptr<CImage8>& own)
{
    CAppBase* app = CAppBase::m_pApp;
    if (app && app->GetPool(eResourcePoolImages))
        return CImage8::CreateSharedFromRes(kDefaultPaperGrainID, nullptr, nullptr);
    own.reset(CImage8::CreateFromRes(kDefaultPaperGrainID, nullptr, nullptr));
    return own.get();
}

// The direction that undoes a quarter turn in `direction`.
long Opposite(long direction)
{
    return direction != 0 ? 0 : 1;
}
} // namespace

static_assert(sizeof(CPaintCell) == CLayerManager::kLayerBytesPerCell);

uint64_t CLayerManager::DocumentBytes(int64_t width, int64_t height, int64_t layers)
{
    if (width < 1 || height < 1)
        return 0;
    constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
    const uint64_t count = uint64_t(std::max<int64_t>(layers, 0));
    if (count > (kMost - kCanvasBytesPerCell) / kLayerBytesPerCell)
        return kMost;
    const uint64_t perCell = kCanvasBytesPerCell + kLayerBytesPerCell * count;
    const uint64_t w = uint64_t(width), h = uint64_t(height);
    if (w > kMost / h)
        return kMost;
    const uint64_t cells = w * h;
    return cells > kMost / perCell ? kMost : cells * perCell;
}

long CLayerManager::RoomForDocument(int64_t width, int64_t height, int64_t layers)
{
    const uint64_t bytes = DocumentBytes(width, height, layers);
    if (bytes == 0)
        return 0;
    // A system that does not say leaves it to the allocations themselves,
    // each of which fails without harm.
    const int64_t available = gCMemory::m_pAvailableBytesProc ? gCMemory::m_pAvailableBytesProc() : -1;
    return available < 0 || bytes <= uint64_t(available) ? 0 : 5;
}

long CLayerManager::CreateProject(CProjectInfo* project)
{
    // Checked before anything goes: a refused project leaves the document.
    if (!project || project->m_nWidth < 0 || project->m_nHeight < 0)
        return 6;
    const long width = project->m_nWidth, height = project->m_nHeight;
    if (long r = RoomForDocument(width, height, 1))
        return r;

    // The new layers are made first, so that a document that cannot be had
    // leaves the open one whole.
    std::unique_ptr<CLayer> layer(new CLayer());
    std::unique_ptr<CLayer> mask(new CLayer());
    if (!layer || !mask)
        return 5;
    if (long r = layer->SetSize(width, height))
        return r;
    if (long r = mask->SetSize(width, height))
        return r;
    gCArray<CLayerBase*> stack;
    if (long r = stack.Add(layer.get()))
        return r;
    CLayer* first = layer.release();

    CCanvasInfo* info = project->m_pCanvasInfo ? project->m_pCanvasInfo : &m_ciDefaultCanvasInfo;
    // The project keeps the paper it was given from now on.
    if (!info->m_pColouredPaper)
        info->m_pColouredPaper = &m_cpDefaultColouredPaper;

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
    else if (std::unique_ptr<CImage8> own; CImage8* grain = DefaultGrain(own))
    {
        if (long r = SetPaperTexture(grain); r && !result)
            result = r;
    }
    // Without the resource the grain stays as it was.

    // The grain is always a private copy, so only the pool's own holders
    // are left to it.
    m_ResourcePool.Empty();

    std::swap(m_aLayers, stack);
    for (long i = 0; i < stack.GetSize(); ++i)
        delete stack[i];
    m_nActiveLayer = 0;
    m_pTempMaskLayer = std::move(mask);

    // Where the layers added later are named, the first one is too: a row
    // of the layer pane without a name stands out among named ones.
    first->SetLayerName(m_fNameNewLayers ? SystemText(kFirstLayerNameID) : gCString());
    first->SetLayerType(CLayerBase::kLayerPaint);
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

long CLayerManager::TakeDocument(CLayerManager& staged, bool withPaper)
{
    std::swap(m_aLayers, staged.m_aLayers);
    std::swap(m_nActiveLayer, staged.m_nActiveLayer);
    if (!withPaper)
        return 0;
    std::swap(m_pxPaperColour, staged.m_pxPaperColour);
    std::swap(m_rPaperShine, staged.m_rPaperShine);
    std::swap(m_rPaperTextureDepth, staged.m_rPaperTextureDepth);
    std::swap(m_rPaperReflect, staged.m_rPaperReflect);
    std::swap(m_rPaperTextureScale, staged.m_rPaperTextureScale);
    std::swap(m_rPaperOpacity, staged.m_rPaperOpacity);
    std::swap(m_fPaperFlag, staged.m_fPaperFlag);
    std::swap(m_csCanvasPresetName, staged.m_csCanvasPresetName);
    std::swap(m_imPaperTexture, staged.m_imPaperTexture);
    std::swap(m_ptPaperTextureOffset, staged.m_ptPaperTextureOffset);
    std::swap(m_fPaperTextureOffsetLoaded, staged.m_fPaperTextureOffsetLoaded);
    // A coloured paper's image may be held by its manager's pool, which
    // keeps it: it is copied across, never moved.
    return ColourPaperBitmapInfo(&staged.m_cpColouredPaper, 1, 1);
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
