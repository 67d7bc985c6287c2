#include "CLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "CCanvasFace.h"
#include "CCanvasInfo.h"
#include "CImage8.h"
#include "CPaintCellNav.h"
#include "CStretcher.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "DocumentRecordSupport.h"
#include "MessageIds.h"
#include "SDocResize.h"

namespace
{
using DocRecords::RoundHalfAway;
using DocRecords::Wrap;

// The rounding step of the grain's bilinear sample.
int32_t LerpTexel(int32_t p, int32_t q, int32_t w)
{
    return p > q ? p - (((p - q) * w + 127) >> 8) : p + (((q - p) * w + 127) >> 8);
}

// Calls fn(x, y, cell) for every cell of the map row by row; the cell is null
// where the map has no tile, and no tile is ever made.
template <class Fn> void ForEachCell(CPaintCellMap& map, Fn&& fn)
{
    CPaintCellNav nav(&map, nullptr);
    const int32_t width = map.Width(), height = map.Height();
    for (int32_t y = 0; y < height; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < width; ++x)
            fn(x, y, nav.GetNext(1));
    }
}

// The wet relief of a cell that is not opaque: the shine follows the alpha.
uint8_t TranslucentShine(uint32_t alpha)
{
    return uint8_t(((alpha * 250) >> 8) | 1);
}

constexpr uint32_t kOpaqueAlpha = 253;
constexpr uint8_t kOpaqueShine = 251;
} // namespace

CLayer::CLayer()
{
    m_fVisible = 1;
    m_nBlendMode = 0;
    m_nLayerType = kLayerPaint;
}

CLayer::~CLayer()
{
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
    {
        CXFormOverlayManagerFace* overlay = backbone->XFormOverlayManager();
        if (overlay && overlay->AttachedObject() == this)
        {
            overlay->SetVisibility(0, 1);
            overlay->DetachFrom(this, 0);
        }
    }
}

long CLayer::RefuseLocked()
{
    return SetUIData(msgLayerLocked, nullptr, 0);
}

long CLayer::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (id == msgCanvasInfo)
        // A get fills the record the sender passed: it is the sender's own
        // and writable, only the protocol's pointer is const.
        return HandleLayerInfoRequest(static_cast<CCanvasInfo*>(const_cast<void*>(data)), flag);
    return CLayerBase::ProcessData(id, data, value, flag);
}

// --- Size ---

long CLayer::IsEmptyLayer() const
{
    return m_mapPaintCells.IsBlank();
}

long CLayer::SetSize(long width, long height)
{
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
        return 6;
    if (long r = m_mapPaintCells.SetSize(int32_t(width), int32_t(height)))
        return r;
    (void)CLayerBase::SetSize(width, height); // the sides were checked above
    if (m_szDefaultThumbnailSize.x > 0 && m_szDefaultThumbnailSize.y > 0)
        return SetThumbnailSize(m_szDefaultThumbnailSize.x, m_szDefaultThumbnailSize.y);
    return 0;
}

long CLayer::Resize(const SDocResize* resize)
{
    if (!resize)
        return 6;
    if (long r = m_mapPaintCells.Resize(resize))
        return r;
    m_nWidth = resize->m_nWidth;
    m_nHeight = resize->m_nHeight;
    return 0;
}

long CLayer::RotateDocument90(long direction)
{
    if (long r = m_mapPaintCells.RotateDocument90(direction != 0 ? 1 : 0))
        return r;
    m_nWidth = m_mapPaintCells.Width();
    m_nHeight = m_mapPaintCells.Height();
    return RebuildWholeThumbnail();
}

long CLayer::RebuildWholeThumbnail()
{
    m_rcThumbnailChange = m_mapPaintCells.m_rcMap;
    return RebuildThumbnail(gCRPoint(float(Width()), float(Height())));
}

// --- Paper grain ---

long CLayer::TakePaperTexture(CImage8* image)
{
    m_pimPaperTexture.reset();
    if (!image)
        return 0;
    std::unique_ptr<CImage8> copy(new CImage8(image->GetWidth(), image->GetHeight()));
    if (!copy || !copy->HasPixels())
        return 5;
    if (long r = CStretcher::Blit(copy.get(), image))
        return r;
    m_pimPaperTexture = std::move(copy);
    return 0;
}

long CLayer::SetPaperTexture(CImage8* image)
{
    if (image == m_pimPaperTexture.get())
        return 0;
    if (LayerLockAll())
        return RefuseLocked();
    return TakePaperTexture(image);
}

void CLayer::SetQK3PaperTextureOffset()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CCanvasFace* canvas = backbone ? backbone->CurrentCanvas() : nullptr;
    const CImage8* texture = m_pimPaperTexture.get();
    if (!canvas || !texture || texture->GetWidth() <= 0 || texture->GetHeight() <= 0)
        return;
    const gCPoint document(canvas->DocumentWidth(), canvas->DocumentHeight());
    const int64_t tw = texture->GetWidth(), th = texture->GetHeight();
    const int64_t x = RoundHalfAway(double(tw - document.x) * 0.5);
    const int64_t y = RoundHalfAway(double(th - document.y) * 0.5);
    m_ptPaperTextureOffset = gCRPoint(float(Wrap(x, tw)), float(Wrap(y, th)));
}

void CLayer::UpdatePaperOffset(const SDocResize* resize, const gCPoint& previousSize)
{
    if (!resize)
        return;
    const float dx = float(previousSize.x - resize->m_nWidth) * 0.5f;
    const float dy = float(previousSize.y - resize->m_nHeight) * 0.5f;
    if (resize->m_fStretch)
    {
        m_ptPaperTextureOffset.x += dx;
        m_ptPaperTextureOffset.y += dy;
        // The grain grows with the content. A document that had no size has
        // no ratio to grow by, and the scale stays.
        if (previousSize.x > 0 && previousSize.y > 0)
        {
            const float k = (float(resize->m_nWidth) / float(previousSize.x) +
                             float(resize->m_nHeight) / float(previousSize.y)) *
                            0.5f;
            m_rPaperTextureScale = CCanvasInfo::RescaleSlider(m_rPaperTextureScale, k);
        }
        return;
    }
    m_ptPaperTextureOffset.x += float(resize->m_ptOffset.x) + dx;
    m_ptPaperTextureOffset.y += float(resize->m_ptOffset.y) + dy;
}

// --- Whole-layer changes ---

long CLayer::Copy(const CLayerBase* source)
{
    const auto* layer = dynamic_cast<const CLayer*>(source);
    if (!layer || layer->LayerType() != kLayerPaint || LayerType() != kLayerPaint)
        return 6;
    if (PaintLocked())
        return RefuseLocked();
    // A layer is its own copy already; going on would free the grain it
    // copies from.
    if (layer == this)
        return 0;
    if (long r = CLayerBase::Copy(source))
        return r;
    m_rPaperTextureDepth = layer->m_rPaperTextureDepth;
    m_rPaperTextureScale = layer->m_rPaperTextureScale;
    // The grain is taken past the locks just copied: a source under lock all
    // must still give its copy the same paper.
    if (long r = TakePaperTexture(layer->m_pimPaperTexture.get()))
        return r;
    // Copying reads the source's cells (from its spill file when spilled)
    // and changes nothing of it.
    if (long r = m_mapPaintCells.Copy(const_cast<CPaintCellMap&>(layer->m_mapPaintCells)))
        return r;
    return RebuildWholeThumbnail();
}

long CLayer::Clear()
{
    if (PaintLocked())
        return RefuseLocked();
    m_mapPaintCells.Zero();
    return RebuildWholeThumbnail();
}

long CLayer::Dry()
{
    if (PaintLocked())
        return RefuseLocked();
    ForEachCell(m_mapPaintCells, [](int32_t, int32_t, CPaintCell* cell) {
        if (cell)
            cell->m_nShine &= uint8_t(~1u);
    });
    return 0;
}

long CLayer::ReWet()
{
    if (PaintLocked())
        return RefuseLocked();
    ForEachCell(m_mapPaintCells, [](int32_t, int32_t, CPaintCell* cell) {
        if (cell && !cell->IsEmpty())
            cell->m_nShine |= 1;
    });
    return 0;
}

// --- Relief of flat pictures ---

bool CLayer::IsFullyOpaque()
{
    bool opaque = true;
    ForEachCell(m_mapPaintCells, [&opaque](int32_t, int32_t, CPaintCell* cell) {
        if (!cell || cell->m_pxColour.A() < kOpaqueAlpha)
            opaque = false;
    });
    return opaque;
}

long CLayer::AddBumpToFlatPaint(long height)
{
    return AddBump(height, nullptr);
}

long CLayer::AddBumpToPaintedCells(long height, const std::vector<bool>& painted)
{
    return AddBump(height, &painted);
}

long CLayer::AddBump(long height, const std::vector<bool>* only)
{
    if (PaintLocked())
        return RefuseLocked();
    CImage8* texture = m_pimPaperTexture.get();
    void* pixels = nullptr;
    if (texture && texture->HasPixels() && texture->GetWidth() > 0 && texture->GetHeight() > 0 &&
        IsFullyOpaque() && texture->Lock(pixels) == 0 && pixels)
    {
        AddTexturedBump(height, static_cast<const uint8_t*>(pixels), texture->SW(), only);
        (void)texture->Unlock(); // a plain image's hold has nothing to report
        return 0;
    }
    AddFlatBump(height, only);
    return 0;
}

namespace
{
// Whether the cell at x, y takes the relief: every cell without a mask; a
// mask too short for the map leaves the cells past its end as they are.
bool TakesRelief(const std::vector<bool>* only, int32_t width, int32_t x, int32_t y)
{
    if (!only)
        return true;
    const size_t at = size_t(y) * size_t(width) + size_t(x);
    return at < only->size() && (*only)[at];
}
} // namespace

void CLayer::AddFlatBump(long height, const std::vector<bool>* only)
{
    const uint16_t h = uint16_t(std::clamp<long>(height, 0, UINT16_MAX));
    const int32_t width = m_mapPaintCells.Width();
    ForEachCell(m_mapPaintCells, [h, only, width](int32_t x, int32_t y, CPaintCell* cell) {
        // An empty cell holds no picture to raise; wetting it would leave
        // invisible paint that keeps the layer from counting as empty.
        if (!cell || cell->IsEmpty() || !TakesRelief(only, width, x, y))
            return;
        const uint32_t alpha = cell->m_pxColour.A();
        if (alpha >= kOpaqueAlpha)
        {
            cell->m_nHeight = std::max(cell->m_nHeight, h);
            cell->m_nShine = kOpaqueShine;
        }
        else
        {
            cell->m_nShine = TranslucentShine(alpha);
        }
        cell->m_nMetal = 0;
    });
}

void CLayer::AddTexturedBump(long height, const uint8_t* texels, int32_t rowBytes,
                             const std::vector<bool>* only)
{
    const CImage8& texture = *m_pimPaperTexture;
    const int64_t tw = texture.GetWidth(), th = texture.GetHeight();
    const int64_t step = RoundHalfAway(65536.0f / CCanvasInfo::ScaleFactor(m_rPaperTextureScale));
    // Depths far past any slider's reach are held where the products below
    // still fit 64 bits comfortably.
    const int64_t d = std::clamp<int64_t>(RoundHalfAway(m_rPaperTextureDepth * 512.0f), -(1 << 24), 1 << 24);
    const int64_t tx = RoundHalfAway(float(tw - Width()) * 0.5f - m_ptPaperTextureOffset.x);
    const int64_t ty = RoundHalfAway(float(th - Height()) * 0.5f - m_ptPaperTextureOffset.y);
    int64_t top = 0;
    if (d >= 0)
        for (int64_t y = 0; y < th; ++y)
            for (int64_t x = 0; x < tw; ++x)
                top = std::max<int64_t>(top, texels[y * rowBytes + x]);
    const int64_t base = int64_t(std::clamp<long>(height, -(1L << 24), 1L << 24)) + ((top * d) >> 8);
    const int64_t extentU = tw << 16, extentV = th << 16;
    const int64_t startU = Wrap(tx * step, extentU);
    int64_t v = Wrap(ty * step, extentV);

    CPaintCellNav nav(&m_mapPaintCells, nullptr);
    const int32_t width = m_mapPaintCells.Width(), rows = m_mapPaintCells.Height();
    for (int32_t y = 0; y < rows; ++y)
    {
        const int64_t row = v >> 16, nextRow = row + 1 == th ? 0 : row + 1;
        const int32_t fv = int32_t((v >> 8) & 255);
        const uint8_t* upper = texels + row * rowBytes;
        const uint8_t* lower = texels + nextRow * rowBytes;
        int64_t u = startU;
        nav.StartAt(0, y);
        for (int32_t x = 0; x < width; ++x)
        {
            CPaintCell* cell = nav.GetNext(1);
            const int64_t col = u >> 16, nextCol = col + 1 == tw ? 0 : col + 1;
            const int32_t fu = int32_t((u >> 8) & 255);
            const int32_t value = LerpTexel(LerpTexel(upper[col], upper[nextCol], fu),
                                            LerpTexel(lower[col], lower[nextCol], fu), fv);
            // A grain smaller than one step would be left behind by a single
            // subtraction of its extent, so the position wraps as a modulo.
            u += step;
            if (u >= extentU)
                u %= extentU;
            if (!cell || !TakesRelief(only, width, x, y))
                continue;
            const uint32_t alpha = cell->m_pxColour.A();
            if (alpha >= kOpaqueAlpha)
            {
                const int64_t raised = d >= 0 ? base - ((value * d) >> 8) : base + (((255 - value) * -d + 255) >> 8);
                // Relief past the 16 bits of a cell is held at their ends
                // rather than wrapped into a low one.
                const auto h = uint16_t(std::clamp<int64_t>(raised, 0, UINT16_MAX));
                cell->m_nHeight = std::max(cell->m_nHeight, h);
                cell->m_nShine = kOpaqueShine;
            }
            else
            {
                cell->m_nShine = TranslucentShine(alpha);
            }
            cell->m_nMetal = 0;
        }
        v += step;
        if (v >= extentV)
            v %= extentV;
    }
}

// --- Alpha map ---

std::unique_ptr<CImage8> CLayer::CreateAlphaMapFromLayer(long border, gCPoint& origin)
{
    if (!m_mapPaintCells.IsSized() || border < 0)
        return nullptr;
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    ForEachCell(m_mapPaintCells, [&](int32_t x, int32_t y, CPaintCell* cell) {
        if (!cell || cell->m_pxColour.A() == 0)
            return;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    });
    if (x1 < 0)
        return nullptr;
    // A border that would carry the image or its origin past 32 bits is
    // refused rather than wrapped into a small image written out of bounds.
    const int64_t width = int64_t(x1) - x0 + 1 + 2 * int64_t(border);
    const int64_t height = int64_t(y1) - y0 + 1 + 2 * int64_t(border);
    if (border > INT32_MAX || width > INT32_MAX || height > INT32_MAX || int64_t(x0) - border < INT32_MIN ||
        int64_t(y0) - border < INT32_MIN)
        return nullptr;
    std::unique_ptr<CImage8> image(new CImage8(int32_t(width), int32_t(height)));
    void* pixels = nullptr;
    if (!image || !image->HasPixels() || image->Lock(pixels) != 0 || !pixels)
        return nullptr;
    const int32_t rowBytes = image->SW();
    auto* bytes = static_cast<uint8_t*>(pixels);
    const gCRect box(x0, y0, x1 + 1, y1 + 1);
    CPaintCellNav nav(&m_mapPaintCells, &box);
    for (int32_t y = 0; y < box.Height(); ++y)
    {
        uint8_t* row = bytes + (int64_t(y) + border) * rowBytes + border;
        nav.StartAt(0, y);
        for (int32_t x = 0; x < box.Width(); ++x)
            if (const CPaintCell* cell = nav.GetNext(1))
                row[x] = uint8_t(cell->m_pxColour.A());
    }
    (void)image->Unlock(); // a plain image's hold has nothing to report
    origin = gCPoint(int32_t(x0 - border), int32_t(y0 - border));
    return image;
}

// --- Hand-over ---

long CLayer::MoveToPaintLayer(CLayer* destination)
{
    if (!destination || destination == this)
        return 6;
    if (long r = destination->SetSize(Width(), Height()))
        return r;
    destination->m_rOpacity = m_rOpacity;
    destination->m_nBlendMode = m_nBlendMode;
    destination->m_nBumpBlending = m_nBumpBlending;
    destination->m_csName = m_csName;
    destination->m_rPaperTextureDepth = m_rPaperTextureDepth;
    destination->m_rPaperTextureScale = m_rPaperTextureScale;
    destination->m_fVisible = 1;
    if (long r = m_mapPaintCells.MoveContentsToDest(&destination->m_mapPaintCells))
        return r;
    // The grain itself moves: a copy could fail after the cells had already
    // gone, and this layer gives its grain up anyway.
    destination->m_pimPaperTexture = std::move(m_pimPaperTexture);
    const long rebuilt = destination->RebuildWholeThumbnail();
    destination->m_fVisible = m_fVisible;
    m_fBackChanged = 0;
    return rebuilt;
}

// --- Canvas info ---

long CLayer::SetFromCanvasInfo(const CCanvasInfo& info)
{
    m_rPaperTextureScale = info.m_rPaperTextureScale;
    m_rPaperTextureDepth = info.m_rPaperTextureDepth;
    return SetPaperTexture(info.m_imPaperTexture);
}

long CLayer::HandleLayerInfoRequest(CCanvasInfo* info, long apply)
{
    if (!info)
        return 0;
    if (apply)
    {
        if (PaintLocked())
            return RefuseLocked();
        if (long r = SetFromCanvasInfo(*info))
            return r;
        if (long r = RebuildWholeThumbnail())
            return r;
        return SetBackboneData(msgCanvasRefresh, this, 0);
    }
    info->m_rPaperTextureScale = m_rPaperTextureScale;
    info->m_rPaperTextureDepth = m_rPaperTextureDepth;
    info->m_imPaperTexture = m_pimPaperTexture.get();
    info->m_pxPaperColour = CPixel(0u);
    info->m_nPaperOpacity = 0;
    info->m_rPaperShine = 0.0f;
    info->m_rPaperReflect = 0.0f;
    return 0;
}
