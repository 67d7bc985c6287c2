// Images turned into paint: a new layer from an image, and the active
// layer's paint replaced by an image.
#include <algorithm>
#include <cstdint>

#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CQK3RendererFace.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"

namespace
{
int32_t RoundAway(double v)
{
    return int32_t(v + (v > 0.0 ? 0.5 : -0.5));
}

// A rectangle of that size centred in a w × h area.
gCRect Centred(int32_t w, int32_t h, int32_t width, int32_t height)
{
    const int32_t left = RoundAway((double(w) - width) * 0.5), top = RoundAway((double(h) - height) * 0.5);
    return gCRect(left, top, left + width, top + height);
}

// The image placed into the layer's cells, which are empty.
long Place(CPaintCellMap& map, CImage* image, long placement)
{
    const int32_t w = map.Width(), h = map.Height();
    const int32_t iw = image->GetWidth(), ih = image->GetHeight();
    switch (placement)
    {
    case 1:
    {
        // As large as fits, proportions kept.
        const double scale = std::min(double(w) / iw, double(h) / ih);
        const gCRect part = Centred(w, h, RoundAway(iw * scale), RoundAway(ih * scale));
        CImNav source(image);
        CPaintCellNav target(&map, &part);
        return source.IsLocked() ? target.StretchHiQ(source) : 5;
    }
    case 2:
    {
        // Covering the layer: the part of the image of the layer's
        // proportions, across its full width or its full height.
        const bool taller = double(ih) * w > double(iw) * h;
        const gCRect part = taller ? Centred(iw, ih, iw, RoundAway(double(iw) * h / w))
                                   : Centred(iw, ih, RoundAway(double(ih) * w / h), ih);
        CImNav source(image, &part);
        CPaintCellNav target(&map, nullptr);
        return source.IsLocked() ? target.StretchHiQ(source) : 5;
    }
    case 3:
    {
        const int32_t ow = std::min(w, iw), oh = std::min(h, ih);
        const gCRect imagePart = Centred(iw, ih, ow, oh), layerPart = Centred(w, h, ow, oh);
        CImNav source(image, &imagePart);
        CPaintCellNav target(&map, &layerPart);
        return source.IsLocked() ? target.Blit(source) : 5;
    }
    case 4:
    {
        CImNav source(image);
        CPaintCellNav target(&map, nullptr);
        return source.IsLocked() ? target.Tile(source, 4) : 5;
    }
    default:
    {
        CImNav source(image);
        CPaintCellNav target(&map, nullptr);
        return source.IsLocked() ? target.StretchHiQ(source) : 5;
    }
    }
}
} // namespace

long CLayerManager::LoadPaintImage(CImage* image, long placement, long relief)
{
    const long count = m_aLayers.GetSize();
    if (m_nActiveLayer < 0 || m_nActiveLayer >= count)
        return 0;
    CLayerBase* entry = m_aLayers[m_nActiveLayer];
    auto* layer = dynamic_cast<CLayer*>(entry);
    if (!layer || layer->LayerType() != CLayerBase::kLayerPaint)
        return 6;
    if (layer->LayerLockAll() || layer->PreservePixels())
        return SetUIData(msgLayerLocked, layer, 0);
    layer->SetLayerTypeUnfixed(0);
    CPaintCellMap& map = layer->PaintCellMap();
    if (!image || !map.IsSized())
        return 0;
    {
        CImNav probe(image);
        if (!probe.IsLocked())
            return 5;
    }
    (void)SetUIData(msgEndPendingEdits, this, 0);
    // The old paint goes whole, relief and wetness included: the image
    // replaces it as flat, dry paint.
    {
        CPaintCellNav all(&map, nullptr);
        all.Fill(CPaintCell());
    }
    long r = 0;
    if (image->GetWidth() == map.Width() && image->GetHeight() == map.Height())
    {
        CImNav source(image);
        CPaintCellNav target(&map, nullptr);
        r = source.IsLocked() ? target.Blit(source) : 5;
    }
    else
        r = Place(map, image, placement);
    if (r)
        return r;
    if (relief)
        if (long bump = layer->AddBumpToFlatPaint(60))
            return bump;
    (void)map.CullEmptyBlocks();
    (void)layer->SetLayerVisible(1);
    layer->m_rcThumbnailChange = map.m_rcMap;
    (void)layer->RebuildThumbnail(gCRPoint(float(map.Width()), float(map.Height())));
    RebuildLayerGroupInfo();
    return 0;
}

long CLayerManager::ImportImageToLayer(CImage* image)
{
    if (!image || !image->HasPixels() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return 6;
    (void)SetUIData(msgEndPendingEdits, this, 0);

    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    gCRPoint scale(1.0f, 1.0f);
    if (CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr; script && script->State() == 3)
        scale = script->PlaybackScale();
    const bool scaled = scale.x != 1.0f || scale.y != 1.0f;
    const int32_t width = scaled ? RoundAway(double(image->GetWidth()) * scale.x) : image->GetWidth();
    const int32_t height = scaled ? RoundAway(double(image->GetHeight()) * scale.y) : image->GetHeight();

    const long count = m_aLayers.GetSize();
    const long active = count ? std::clamp<long>(m_nActiveLayer, 0, count - 1) : -1;
    const long insert = active + 1;
    if (long r = AddLayerNoUndo(insert, CLayerBase::kLayerPaint))
        return r;
    auto* layer = dynamic_cast<CLayer*>(m_aLayers[insert]);
    if (!layer)
    {
        DeleteLayerNoUndo(insert);
        return 5;
    }
    if (long r = layer->SetSize(width, height))
    {
        DeleteLayerNoUndo(insert);
        return r;
    }
    if (active >= 0)
        if (auto* below = dynamic_cast<CLayer*>(m_aLayers[active]);
            below && below->LayerType() == CLayerBase::kLayerPaint)
        {
            if (long r = layer->SetPaperTexture(below->PaperTexture()))
            {
                DeleteLayerNoUndo(insert);
                return r;
            }
            layer->SetPaperTextureDepth(below->PaperTextureDepth());
            layer->SetPaperTextureScale(below->PaperTextureScale());
        }
    const long previous = m_nActiveLayer;
    SetActiveLayer(insert);
    if (CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr)
        renderer->ResetDynamicRenderer();

    long r = LoadPaintImage(image, scaled ? 0 : 3, 0);
    if (r == 0)
    {
        (void)layer->BuildThumbnailForPaste();
        const gCRect area = layer->GetLayerActiveArea(nullptr);
        if (area.left >= area.right || area.top >= area.bottom || area.left < 0)
            r = 2;
    }
    if (r)
    {
        // The stack is left as it was; after an empty image the active
        // index stays at the insertion index, where the next layer goes.
        DeleteLayerNoUndo(insert);
        m_nActiveLayer = int32_t(r == 2 ? insert : previous);
    }
    return r;
}
