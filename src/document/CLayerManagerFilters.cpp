#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "CLayerManager.h"
#include "CPaintCell.h"

namespace
{
// Cell order and plug-in order differ by the red and blue bytes.
uint32_t SwapRB(uint32_t v)
{
    return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
}

uint32_t OverOpaque(uint32_t opaque, uint32_t pixel)
{
    CPixel dst(opaque | 0xFF000000u);
    dst.Blend(CPixel(pixel));
    return dst.m_nValue | 0xFF000000u;
}

int32_t Stride24(int32_t width)
{
    return (width * 3 + 3) & ~3;
}

// One backward ramp step shared by the second and third defringe passes.
void RampStep(uint32_t& pixel, uint32_t& counter)
{
    const uint32_t a = pixel >> 24;
    if (a == 255)
        counter = 0;
    else if (a > counter)
    {
        pixel = (pixel & 0x00FFFFFFu) | (counter << 24);
        counter = std::min<uint32_t>(counter + 1, 254);
    }
}
} // namespace

namespace LayerFilterPixels
{
void ApplyInputHandling(uint32_t* pixels, int32_t width, int32_t height, long code, CPixel paper,
                        CPixel current)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const size_t count = size_t(width) * size_t(height);
    if (code == 5)
    {
        DefringeAlpha(pixels, width, height);
        return;
    }
    uint32_t colour = 0;
    bool matte = false;
    switch (code)
    {
    case 2: matte = true; colour = 0xFF000000u; break;
    case 3: matte = true; colour = 0xFF7F7F7Fu; break;
    case 4: matte = true; colour = 0xFFFFFFFFu; break;
    case 6: colour = 0xFF000000u; break;
    case 7: colour = 0xFF7F7F7Fu; break;
    case 8: colour = 0xFFFFFFFFu; break;
    case 10: colour = SwapRB(paper.m_nValue) | 0xFF000000u; break;
    case 11: colour = SwapRB(current.m_nValue) | 0xFF000000u; break;
    default: return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (matte)
            pixels[i] = OverOpaque(colour, pixels[i]);
        else if (pixels[i] <= 0x00FFFFFFu)
            pixels[i] = colour;
    }
}

void DefringeAlpha(uint32_t* pixels, int32_t width, int32_t height)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    for (int32_t y = 0; y < height; ++y)
    {
        uint32_t* row = pixels + size_t(y) * size_t(width);
        uint32_t counter = 0;
        for (int32_t x = 0; x < width; ++x)
        {
            if (row[x] >> 24)
            {
                row[x] |= 0xFF000000u;
                counter = 0;
            }
            else
            {
                row[x] = (row[x] & 0x00FFFFFFu) | (counter << 24);
                counter = std::min<uint32_t>(counter + 1, 254);
            }
        }
        counter = 255;
        for (int32_t x = width - 1; x >= 0; --x)
            RampStep(row[x], counter);
    }
    // The columns go down together, one counter each, so that the pass
    // reads the memory in row order.
    std::unique_ptr<uint32_t[]> counters(new (std::nothrow) uint32_t[size_t(width)]);
    if (counters)
    {
        std::fill(counters.get(), counters.get() + width, 255u);
        for (int32_t y = 0; y < height; ++y)
        {
            uint32_t* row = pixels + size_t(y) * size_t(width);
            for (int32_t x = 0; x < width; ++x)
                RampStep(row[x], counters[size_t(x)]);
        }
        return;
    }
    for (int32_t x = 0; x < width; ++x)
    {
        uint32_t counter = 255;
        for (int32_t y = 0; y < height; ++y)
            RampStep(pixels[size_t(y) * size_t(width) + size_t(x)], counter);
    }
}

void Pack24(unsigned char* block, int32_t width, int32_t height)
{
    if (!block || width <= 0 || height <= 0)
        return;
    const size_t stride = size_t(Stride24(width));
    for (int32_t y = 0; y < height; ++y)
    {
        const unsigned char* src = block + size_t(y) * size_t(width) * 4;
        unsigned char* dst = block + size_t(y) * stride;
        // A 3-byte position never lies after the 4-byte one it comes from,
        // so walking forward reads every byte before it is overwritten.
        for (int32_t x = 0; x < width; ++x)
        {
            const unsigned char r = src[x * 4], g = src[x * 4 + 1], b = src[x * 4 + 2];
            dst[x * 3] = r;
            dst[x * 3 + 1] = g;
            dst[x * 3 + 2] = b;
        }
    }
}

void Widen24(unsigned char* block, int32_t width, int32_t height)
{
    if (!block || width <= 0 || height <= 0)
        return;
    const size_t stride = size_t(Stride24(width));
    for (int32_t y = height - 1; y >= 0; --y)
    {
        const unsigned char* src = block + size_t(y) * stride;
        unsigned char* dst = block + size_t(y) * size_t(width) * 4;
        for (int32_t x = width - 1; x >= 0; --x)
        {
            const unsigned char r = src[x * 3], g = src[x * 3 + 1], b = src[x * 3 + 2];
            dst[x * 4] = r;
            dst[x * 4 + 1] = g;
            dst[x * 4 + 2] = b;
            dst[x * 4 + 3] = 255;
        }
    }
}

long InterleavePlanes(unsigned char* block, int32_t width, int32_t height, long is24)
{
    if (!block || width <= 0 || height <= 0)
        return 0;
    const size_t planeBytes = size_t(width) * size_t(height);
    const size_t planes = is24 ? 3 : 4;
    const size_t stride = is24 ? size_t(Stride24(width)) : size_t(width) * 4;
    // Scratch of its own: the planes fill the block's first bytes, so the
    // pixels cannot be built in place, and borrowing another image would tie
    // the result to that image's size.
    std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[planeBytes * planes]);
    if (!scratch)
        return 5;
    std::memcpy(scratch.get(), block, planeBytes * planes);
    for (int32_t y = 0; y < height; ++y)
    {
        unsigned char* row = block + size_t(y) * stride;
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            for (size_t k = 0; k < planes; ++k)
                row[size_t(x) * planes + k] = scratch[k * planeBytes + at];
        }
    }
    return 0;
}

long ApplyOutputHandling(CPixel* pixels, const unsigned char* cellAlpha, size_t count, long code,
                         CPixel paper, CPixel current)
{
    if (!pixels)
        return 0;
    if (code >= 2 && code <= 4)
    {
        const int32_t matte = code == 2 ? 0 : code == 3 ? 127 : 255;
        for (size_t i = 0; i < count; ++i)
        {
            const int32_t a = cellAlpha ? cellAlpha[i] : 255;
            uint32_t v = pixels[i].m_nValue;
            if (a > 0 && a < 255)
            {
                // Solve out = (c × a + matte × (255 − a)) / 255 for c,
                // rounded and held to a byte.
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8)
                {
                    const int32_t o = int32_t((v >> shift) & 0xFF);
                    int32_t c = (o * 255 - matte * (255 - a) + a / 2) / a;
                    c = std::clamp(c, 0, 255);
                    out |= uint32_t(c) << shift;
                }
                v = out;
            }
            pixels[i].m_nValue = v | 0xFF000000u;
        }
        return 0;
    }
    uint32_t colour = 0;
    switch (code)
    {
    case 6: colour = 0xFF000000u; break;
    case 7: colour = 0xFF808080u; break;
    case 8: colour = 0xFFFFFFFFu; break;
    case 9:
        for (size_t i = 0; i < count; ++i)
            pixels[i].m_nValue |= 0xFF000000u;
        return 1;
    case 10: colour = paper.m_nValue | 0xFF000000u; break;
    case 11: colour = current.m_nValue | 0xFF000000u; break;
    default: return 0;
    }
    for (size_t i = 0; i < count; ++i)
        pixels[i].m_nValue = OverOpaque(colour, pixels[i].m_nValue);
    return 1;
}

void WriteBackCell(CPaintCell& cell, CPixel result, uint32_t maskHigh, const SWriteBack& how)
{
    const uint32_t oldAlpha = cell.m_pxColour.A();
    if (how.m_fAutoMask)
    {
        const uint32_t h = std::min<uint32_t>(maskHigh, 255);
        const uint32_t w = 255 - h;
        if (how.m_fFrom24)
        {
            // 0 .. 255 onto 0 .. 256 without a division.
            const int32_t weight = int32_t((w * 0x810101u) >> 23);
            uint32_t v = cell.m_pxColour.m_nValue & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8)
            {
                const int32_t c = int32_t((cell.m_pxColour.m_nValue >> shift) & 0xFF);
                const int32_t r = int32_t((result.m_nValue >> shift) & 0xFF);
                // The moved amount truncates toward zero, either way.
                v |= uint32_t(c + (r - c) * weight / 256) << shift;
            }
            cell.m_pxColour.m_nValue = v;
        }
        else
            cell.m_pxColour.AlphaMasked(w, result);
        cell.m_nHeight = uint16_t(uint32_t(cell.m_nHeight) * h / 255);
        cell.m_nMetal = uint8_t(uint32_t(cell.m_nMetal) * h / 255);
        const uint32_t shine = (uint32_t(cell.m_nShine) >> 1) * h / 255;
        cell.m_nShine = uint8_t((shine << 1) | (h == 255 ? (cell.m_nShine & 1u) : 0u));
    }
    else
    {
        cell.m_pxColour = result;
        cell.m_nHeight = 0;
        cell.m_nShine = 0;
        cell.m_nMetal = 0;
    }
    if (!how.m_fPreserveTransparency)
        return;
    const uint32_t newAlpha = cell.m_pxColour.A();
    if (newAlpha < oldAlpha)
    {
        // The coverage the filter took away becomes paper under the new
        // colour, so that the cell ends exactly as covered as before.
        CPixel under(how.m_pxPaper.Colour() | ((oldAlpha - newAlpha) * 255 / (255 - newAlpha)) << 24);
        under.AlphaBlend255(newAlpha, cell.m_pxColour);
        cell.m_pxColour.m_nValue = under.Colour() | oldAlpha << 24;
    }
    else
        cell.m_pxColour.m_nValue = cell.m_pxColour.Colour() | oldAlpha << 24;
}
} // namespace LayerFilterPixels

#include "CIm24Wrapper.h"
#include "CImWrapper.h"
#include "CImage.h"
#include "CLayer.h"
#include "CMemBlock.h"
#include "CPaintCellNav.h"
#include "CCanvasFace.h"
#include "CQK3RendererFace.h"
#include "CVTLBackboneFace.h"

long CLayerManager::PrepareLayerForFilter(long index, long inputHandling, long want24, long copy)
{
    CLayerBase* base = Layer(index);
    auto* layer = dynamic_cast<CLayer*>(base);
    if (!layer || layer->LayerType() != CLayerBase::kLayerPaint)
        return 0;
    if (layer->PreservePixels() || layer->LayerLockAll())
    {
        (void)RefuseLocked();
        return 0;
    }
    // The filtered layer is active while the buffers are made (the
    // renderer and the canvas look at the active layer); every way out puts
    // the old index back.
    struct KeepActive
    {
        CLayerManager& m;
        int32_t saved;
        ~KeepActive() { m.m_nActiveLayer = saved; }
    } keep{*this, m_nActiveLayer};
    m_nActiveLayer = int32_t(index);

    m_imFilterTarget.reset();
    m_pFilterBuffer.reset();
    m_imFilterSource.reset();

    const int32_t width = int32_t(layer->Width()), height = int32_t(layer->Height());
    if (width <= 0 || height <= 0)
        return 5;
    const size_t count = size_t(width) * size_t(height);
    auto source = std::make_unique<CImage>();
    if (source->Create(width, height))
        return 5;
    auto block = std::make_unique<CMemBlock>();
    if (!block->Resize(static_cast<unsigned long>(count * 4), 1))
        return 5;
    std::unique_ptr<CImageBase> target = std::make_unique<CImWrapper>(width, height, block->m_pData);
    void* srcPixels = nullptr;
    void* dstPixels = nullptr;
    if (source->Lock(srcPixels) || !srcPixels || target->Lock(dstPixels) || !dstPixels)
        return 5;
    auto* src = static_cast<uint32_t*>(srcPixels);
    auto* dst = static_cast<uint32_t*>(dstPixels);

    CPaintCellMap& map = layer->PaintCellMap();
    if (map.TestForFlatness())
    {
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 0; y < height; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < width; ++x)
            {
                const CPaintCell* cell = nav.GetNext(1);
                const uint32_t v = cell ? SwapRB(cell->m_pxColour.m_nValue) : 0;
                const size_t at = size_t(y) * size_t(width) + size_t(x);
                src[at] = v;
                dst[at] = copy ? v : 0;
            }
        }
    }
    else
    {
        // Relief shows only when rendered: the layer alone, fully opaque and
        // shown, into the canvas's composite image.
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr;
        CImage* composite = m_pCanvas ? m_pCanvas->CompositeImage() : nullptr;
        if (!renderer || !composite || composite->GetWidth() < width || composite->GetHeight() < height)
            return 5;
        const float opacity = layer->LayerOpacity();
        const long visible = layer->LayerVisible();
        layer->SetLayerOpacity(1.0f);
        (void)layer->SetLayerVisible(1);
        const long r = renderer->Render(composite, m_pCanvas, 1, 0, index, nullptr, 0);
        layer->SetLayerOpacity(opacity);
        (void)layer->SetLayerVisible(visible);
        if (r)
            return r;
        void* compPixels = nullptr;
        if (composite->Lock(compPixels) || !compPixels)
            return 5;
        const int32_t rowBytes = composite->GetLockedRowBytes();
        for (int32_t y = 0; y < height; ++y)
        {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<unsigned char*>(compPixels) +
                                                                size_t(y) * size_t(rowBytes));
            for (int32_t x = 0; x < width; ++x)
            {
                const uint32_t v = SwapRB(row[x]);
                const size_t at = size_t(y) * size_t(width) + size_t(x);
                src[at] = v;
                dst[at] = copy ? v : 0;
            }
        }
        composite->Unlock();
    }

    if (inputHandling >= 2)
    {
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        const CPixel current = backbone ? backbone->CurrentColour() : CPixel(0xFF000000u);
        LayerFilterPixels::ApplyInputHandling(dst, width, height, inputHandling, m_pxPaperColour, current);
    }
    target->Unlock();
    source->Unlock();

    if (want24)
    {
        LayerFilterPixels::Pack24(block->m_pData, width, height);
        auto packed = std::make_unique<CIm24Wrapper>(width, height, block->m_pData);
        void* p = nullptr;
        if (packed->Lock(p) || !p)
            return 5;
        packed->Unlock();
        target.reset();
        m_imFilterSource = std::move(source);
        m_pFilterBuffer = std::move(block);
        m_imFilterTarget = std::move(packed);
        return 0;
    }
    m_imFilterSource = std::move(source);
    m_pFilterBuffer = std::move(block);
    m_imFilterTarget = std::move(target);
    return 0;
}

#include "CImage16.h"
#include "CLayerNavs.h"
#include "CUndoRecorder.h"
#include "gCProgress.h"
#include "gCString.h"

namespace
{
// Brings the filter's bytes to 32-bit pixels in plug-in order, in place: a
// planar result is interleaved (through scratch of its own, so nothing
// depends on another image's size), a 24-bit one widened to opaque pixels
// and its target replaced by a 32-bit wrapper. 0; 5 when the scratch cannot
// be had (the bytes then unchanged).
long UnpackFilterResult(std::unique_ptr<CImageBase>& target, unsigned char* block, int32_t width, int32_t height,
                        long planar, bool from24)
{
    if (planar)
        if (long r = LayerFilterPixels::InterleavePlanes(block, width, height, from24 ? 1 : 0))
            return r;
    if (!from24)
        return 0;
    LayerFilterPixels::Widen24(block, width, height);
    auto wide = std::make_unique<CImWrapper>(width, height, block);
    void* p = nullptr;
    if (wide->Lock(p) || !p)
        return 5;
    (void)wide->Unlock();
    target = std::move(wide);
    return 0;
}

// The alpha of every cell, row by row; null when memory runs out.
std::unique_ptr<unsigned char[]> CellAlphas(CPaintCellMap& map, int32_t width, int32_t height)
{
    std::unique_ptr<unsigned char[]> alpha(new (std::nothrow) unsigned char[size_t(width) * size_t(height)]);
    if (!alpha)
        return alpha;
    CPaintCellNav nav(&map, nullptr);
    for (int32_t y = 0; y < height; ++y)
    {
        nav.StartAt(0, y);
        unsigned char* row = alpha.get() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
        {
            const CPaintCell* cell = nav.GetNext(1);
            row[x] = cell ? static_cast<unsigned char>(cell->m_pxColour.A()) : 0;
        }
    }
    return alpha;
}

// One undo record of the layer's whole area, saved through the cursor the
// write-back uses. 0 also without an undo manager; else the record's error.
long ProtectWholeLayer(long index, CLayer& layer, CPaintCellNav& nav, const CCanvasFace* canvas)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
    if (!undo)
        return 0;
    CLayerNavs navs;
    navs.m_pLayer = &layer;
    navs.m_pLayerCells = &nav;
    const gCRect whole(0, 0, canvas ? canvas->DocumentWidth() : int32_t(layer.Width()),
                       canvas ? canvas->DocumentHeight() : int32_t(layer.Height()));
    // The record names the filtered layer itself, which replay restores
    // whichever layer is active then.
    undo->StartProtect(0, index, 0);
    const long saved = undo->ProtectArea(whole, &navs);
    const long closed = undo->EndProtect();
    return saved ? saved : closed;
}

// Every result pixel into its cell. Tiles are made only for paint that
// shows, and under autoMask only from 32-bit data: a 24-bit result carries
// no coverage of its own to put where there was none.
void WriteBackCells(CPaintCellNav& nav, const CPixel* result, int32_t width, int32_t height, CImage16* mask,
                    bool is32, const LayerFilterPixels::SWriteBack& how)
{
    const uint16_t* maskPixels = nullptr;
    int32_t maskRowBytes = 0, maskWidth = 0, maskHeight = 0;
    void* p = nullptr;
    if (mask && mask->Lock(p) == 0 && p)
    {
        maskPixels = static_cast<const uint16_t*>(p);
        maskRowBytes = mask->GetLockedRowBytes();
        maskWidth = mask->GetWidth();
        maskHeight = mask->GetHeight();
    }
    for (int32_t y = 0; y < height; ++y)
    {
        nav.StartAt(0, y);
        const CPixel* row = result + size_t(y) * size_t(width);
        const auto* maskRow = maskPixels && y < maskHeight
                                  ? reinterpret_cast<const uint16_t*>(reinterpret_cast<const unsigned char*>(maskPixels) +
                                                                      size_t(y) * size_t(maskRowBytes))
                                  : nullptr;
        for (int32_t x = 0; x < width; ++x)
        {
            const bool create = row[x].A() > 0 && (!how.m_fAutoMask || is32);
            CPaintCell* cell = nav.GetNext(create ? 0 : 1);
            if (!cell)
                continue;
            // Without a selection everything counts as selected; past the
            // mask's edge nothing does.
            uint32_t h = maskPixels ? 255u : 0u;
            if (maskRow && x < maskWidth)
                h = maskRow[x] >> 8;
            LayerFilterPixels::WriteBackCell(*cell, row[x], h, how);
        }
    }
    if (maskPixels)
        (void)mask->Unlock();
}
} // namespace

long CLayerManager::DoPostFilter(long index, long outputHandling, long autoMask, long planar)
{
    auto* layer = dynamic_cast<CLayer*>(Layer(index));
    if (!layer || layer->LayerType() != CLayerBase::kLayerPaint || !m_imFilterTarget || !m_pFilterBuffer)
        return 0;
    const int32_t width = int32_t(layer->Width()), height = int32_t(layer->Height());
    const size_t count = size_t(width) * size_t(height);
    // A result of another size would land on other cells: refuse it before
    // anything changes, and keep the buffers.
    if (width <= 0 || height <= 0 || m_imFilterTarget->GetWidth() != width ||
        m_imFilterTarget->GetHeight() != height || m_pFilterBuffer->m_nCount < count * 4)
        return 5;
    const bool from24 = m_imFilterTarget->GetBitsPerPixel() == 24;
    std::unique_ptr<unsigned char[]> cellAlpha;
    if (outputHandling >= 2 && outputHandling <= 4)
    {
        cellAlpha = CellAlphas(layer->PaintCellMap(), width, height);
        if (!cellAlpha)
            return 5;
    }
    // Cancelling is not offered: the steps only report how far they are.
    gCProgress progress(planar ? 8 : 7, gCString(), 0);

    unsigned char* block = m_pFilterBuffer->m_pData;
    if (long r = UnpackFilterResult(m_imFilterTarget, block, width, height, planar, from24))
        return r;
    if (planar)
        (void)progress.Advance(1);
    // The result becomes cell order in the block itself.
    auto* result = reinterpret_cast<CPixel*>(block);
    for (size_t i = 0; i < count; ++i)
        result[i].m_nValue = SwapRB(result[i].m_nValue);
    (void)progress.Advance(1);
    bool is32 = !from24;
    if (outputHandling >= 2)
    {
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        const CPixel current = backbone ? backbone->CurrentColour() : CPixel(0xFF000000u);
        if (LayerFilterPixels::ApplyOutputHandling(result, cellAlpha.get(), count, outputHandling, m_pxPaperColour,
                                                   current))
            is32 = true;
    }

    // The run is over: the images go now, the bytes once they are written.
    const std::unique_ptr<CMemBlock> resultBlock = std::move(m_pFilterBuffer);
    m_imFilterTarget.reset();
    m_imFilterSource.reset();
    (void)progress.Advance(1);
    {
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        if (long r = ProtectWholeLayer(index, *layer, nav, m_pCanvas))
            return r;
        (void)progress.Advance(1);
        LayerFilterPixels::SWriteBack how;
        how.m_fAutoMask = autoMask != 0;
        how.m_fFrom24 = !is32;
        how.m_fPreserveTransparency = layer->LayerPreserveTransparency() != 0;
        how.m_pxPaper = m_pxPaperColour;
        // A mask left from a selection that is no longer in use limits
        // nothing.
        CImage16* mask = autoMask && m_pCanvas && m_pCanvas->HasSelectionMask() ? m_pCanvas->SelectionMask() : nullptr;
        WriteBackCells(nav, result, width, height, mask, is32, how);
        (void)progress.Advance(1);
    }
    (void)layer->PaintCellMap().CullEmptyBlocks();
    // A thumbnail that cannot be drawn keeps its old picture; the paint is
    // written either way.
    (void)layer->RebuildThumbnail(gCRPoint(float(width), float(height)));
    (void)progress.Advance(1);
    RebuildLayerGroupInfo();

    for (long i = 0; i < m_aLayers.GetSize(); ++i)
    {
        CLayerBase* shown = m_aLayers[i];
        if (shown && shown->LayerVisible() && shown->GroupLayerVisibility() && shown->GroupLayerOpacity() > 0.0f)
            if (long r = shown->Load())
                return r;
    }
    NotifyDocumentModified();
    NotifyRerender(1);
    return 0;
}
