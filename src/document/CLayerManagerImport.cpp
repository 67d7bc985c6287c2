// Images turned into paint: a new layer from an image, and the active
// layer's paint replaced by an image.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "CCanvasFace.h"
#include "CImage.h"
#include "CImNav.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CLayerNavs.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CQK3RendererFace.h"
#include "CScriptManagerFace.h"
#include "CTextLayerFace.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "PaintGamma.h"
#include "gCMaths.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layerimport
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
} // namespace layerimport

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
        r = layerimport::Place(map, image, placement);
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
    // A text layer being edited drops its selection highlight before the
    // new layer goes above it and becomes the active one.
    if (auto* text = dynamic_cast<CTextLayerFace*>(ActiveLayer()))
        (void)text->InvalidateSelectionArea(0);

    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    gCRPoint scale(1.0f, 1.0f);
    if (CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr; script && script->State() == 3)
        scale = script->PlaybackScale();
    const bool scaled = scale.x != 1.0f || scale.y != 1.0f;
    const int32_t width = scaled ? layerimport::RoundAway(double(image->GetWidth()) * scale.x) : image->GetWidth();
    const int32_t height = scaled ? layerimport::RoundAway(double(image->GetHeight()) * scale.y) : image->GetHeight();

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

namespace layerimport
{
// The pixel at 16.16 position (px, py) of the image, or nothing (alpha 0
// and false) past its edge. Within one pixel outside an edge the edge
// still paints, its alpha scaled by the part of the pixel it covers.
bool SampleImage(const uint8_t* pixels, int32_t rowBytes, int32_t iw, int32_t ih, int64_t px, int64_t py,
                 bool wrap, CPixel& out)
{
    const auto at = [&](int64_t x, int64_t y)
    { return CPixel(reinterpret_cast<const uint32_t*>(pixels + y * rowBytes)[x]); };
    int64_t x0 = px >> 16, y0 = py >> 16;
    const uint32_t fx = uint32_t(px >> 8) & 255u, fy = uint32_t(py >> 8) & 255u;
    uint32_t coverX = 256, coverY = 256;
    int64_t x1 = x0 + 1, y1 = y0 + 1;
    uint32_t tx = fx, ty = fy;
    if (wrap)
    {
        x0 = ((x0 % iw) + iw) % iw;
        y0 = ((y0 % ih) + ih) % ih;
        x1 = (x0 + 1) % iw;
        y1 = (y0 + 1) % ih;
    }
    else
    {
        if (x0 < -1 || y0 < -1 || x0 >= iw || y0 >= ih)
            return false;
        if (x0 == -1)
        {
            coverX = fx + 1;
            x0 = x1 = 0;
            tx = 0;
        }
        else if (x0 == iw - 1)
        {
            coverX = 256 - fx;
            x1 = x0;
            tx = 0;
        }
        if (y0 == -1)
        {
            coverY = fy + 1;
            y0 = y1 = 0;
            ty = 0;
        }
        else if (y0 == ih - 1)
        {
            coverY = 256 - fy;
            y1 = y0;
            ty = 0;
        }
    }
    // Neighbours weigh by their alpha: a clear neighbour (most often clear
    // black around a shape) thins the edge instead of darkening it. Along
    // the image's edges the two rows or columns are the same, so the mix
    // runs along the edge alone.
    CPixel mixed(SafeBlerp(at(x0, y0).Value(), at(x1, y0).Value(), at(x0, y1).Value(),
                           at(x1, y1).Value(), tx, ty));
    if (coverX != 256 || coverY != 256)
    {
        const uint32_t alpha = (mixed.A() * coverX * coverY) >> 16;
        mixed = CPixel((mixed.Value() & 0x00FFFFFFu) | alpha << 24);
    }
    out = mixed;
    return true;
}
} // namespace layerimport

long CLayerManager::LoadPaintImage(CImage* image, long placement, float scale, const gCRPoint& point)
{
    const long count = m_aLayers.GetSize();
    if (m_nActiveLayer < 0 || m_nActiveLayer >= count)
        return 0;
    auto* layer = dynamic_cast<CLayer*>(m_aLayers[m_nActiveLayer]);
    if (!layer || layer->LayerType() != CLayerBase::kLayerPaint)
        return 6;
    if (layer->LayerLockAll() || layer->PreservePixels())
        return SetUIData(msgLayerLocked, layer, 0);
    layer->SetLayerTypeUnfixed(0);
    CPaintCellMap& map = layer->PaintCellMap();
    if (!image || !map.IsSized() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return 0;
    void* raw = nullptr;
    if (image->Lock(raw) != 0 || !raw)
        return 5;
    const auto* pixels = static_cast<const uint8_t*>(raw);
    const int32_t rowBytes = image->SW();

    const int64_t w = map.Width(), h = map.Height(), iw = image->GetWidth(), ih = image->GetHeight();
    int64_t stepX = iw * 65536 / std::max<int64_t>(w, 1), stepY = ih * 65536 / std::max<int64_t>(h, 1);
    int64_t startX = 0, startY = 0;
    if (placement >= 1)
    {
        if (placement == 1)
            stepX = stepY = std::max(stepX, stepY);
        else if (placement == 2)
            stepX = stepY = std::min(stepX, stepY);
        else
            stepX = stepY = layerimport::RoundAway(65536.0 / double(std::clamp(scale, 0.1f, 10.0f)));
        startX = (iw * 65536 - stepX * w) / 2;
        startY = (ih * 65536 - stepY * h) / 2;
        if (placement >= 3)
        {
            startX -= int64_t(double(stepX) * point.x);
            startY -= int64_t(double(stepY) * point.y);
        }
        if (placement == 4)
        {
            startX = ((startX % (iw * 65536)) + iw * 65536) % (iw * 65536);
            startY = ((startY % (ih * 65536)) + ih * 65536) % (ih * 65536);
        }
    }
    const bool wrap = placement == 4;

    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
    if (undo && m_pCanvas)
    {
        CPaintCellNav whole(&map, nullptr);
        CLayerNavs navs;
        navs.m_pLayer = layer;
        navs.m_pLayerCells = &whole;
        undo->StartProtect(0, 0, 0);
        const long protectedArea =
            undo->ProtectArea(gCRect(0, 0, m_pCanvas->DocumentWidth(), m_pCanvas->DocumentHeight()), &navs);
        const long ended = undo->EndProtect();
        if (protectedArea || ended)
        {
            (void)image->Unlock();
            return protectedArea ? protectedArea : ended;
        }
    }

    const CPixel::CGammaTable& gamma = PaintGammaTable();
    long result = 0;
    // The relief goes to the cells the picture reached only: the paint
    // around it keeps its metal and wetness.
    std::vector<bool> painted(size_t(w) * size_t(h), false);
    {
        const long perRow = map.TilesPerRow();
        for (int64_t y = 0; y < h && result == 0; ++y)
            for (int64_t x = 0; x < w; ++x)
            {
                CPixel pixel;
                if (!layerimport::SampleImage(pixels, rowBytes, int32_t(iw), int32_t(ih), startX + x * stepX,
                                 startY + y * stepY, wrap, pixel))
                    continue;
                const uint32_t a = pixel.A();
                // A clear pixel leaves the cell under it as it was, missing
                // or dry: wetting it would let dry paint the picture never
                // touched smear at the next stroke.
                if (!a)
                    continue;
                // A tile that cannot be made is reported once the row is done.
                CPaintCellMap::CPaintCellTile* tile =
                    map.GetTile(long(y >> CPaintCellMap::kTileShift) * perRow + long(x >> CPaintCellMap::kTileShift), 0);
                void* tileCells = nullptr;
                if (!tile || tile->Lock(tileCells) != 0 || !tileCells)
                {
                    result = 5;
                    continue;
                }
                (void)tile->Unlock(); // a tile's hold ends at once: its cells stay put
                CPaintCell* cell = static_cast<CPaintCell*>(tileCells) +
                                   ((y & (CPaintCellMap::kTileSize - 1)) * CPaintCellMap::kTileSize +
                                    (x & (CPaintCellMap::kTileSize - 1)));
                cell->m_pxColour = CPixel::GammaAlphaBlend(cell->m_pxColour, pixel, gamma);
                cell->m_nHeight = uint16_t((uint32_t(cell->m_nHeight) * (256 - a)) >> 8);
                cell->m_nMetal = uint8_t((uint32_t(cell->m_nMetal) * (256 - a)) >> 8);
                cell->m_nShine = uint8_t((((uint32_t(cell->m_nShine) & 0xFEu) * (256 - a)) >> 8) | 1u);
                painted[size_t(y) * size_t(w) + size_t(x)] = true;
            }
    }
    (void)image->Unlock();
    if (result)
        return result;
    if (long r = layer->AddBumpToPaintedCells(60, painted))
        return r;
    (void)layer->SetLayerVisible(1);
    layer->m_rcThumbnailChange = map.m_rcMap;
    (void)layer->RebuildThumbnail(gCRPoint(float(map.Width()), float(map.Height())));
    RebuildLayerGroupInfo();
    return 0;
}
