// The unlit composite of one row into paint cells, which the clone brush
// samples and its transit merge lays; and SamplePoint, which reads back what
// the screen shows at one document point.
#include <algorithm>
#include <cstring>
#include <memory>

#include "CCanvas.h"
#include "CGlintReach.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerBlend.h"
#include "CPaintCellNav.h"
#include "CQK3Renderer.h"
#include "PaintGamma.h"
#include "RendererGroups.h"
#include "RendererPaper.h"
#include "RendererSupport.h"

using RendererSupport::Round;
using RendererSupport::Weight256;

// Named, so that its helpers never meet another file's in a unity build.
namespace renderercomposite
{
// The step is odd, so multiplying it by different layer indices never gives the same 32-bit value,
// and each layer starts its dissolve noise from its own seed.
constexpr uint32_t kSeedStep = 0x9E3779B9u;

bool IsGroupHeader(const CLayerBase* layer)
{
    return layer->LayerType() == CLayerBase::kLayerGroupOpen ||
           layer->LayerType() == CLayerBase::kLayerGroupClosed;
}

// One paint layer's cells of the row laid into the pixel, height and
// gloss-metal rows (index 0 at column x0).
void CompositeCells(CLayer& layer, long i, int32_t row, int32_t x0, int32_t x1, uint32_t o,
                    CPixel* dest, uint32_t* heights, uint32_t* glossMetal)
{
    // Here o is the layer's weight, with 256 as full. Colour, height and gloss-metal are each
    // mixed with their own weight, so a cell whose colour weighs too little to draw has still
    // updated the other two rows.
    CLayerBlend blend;
    blend.SetBlendProc(layer.LayerBlendMode(), CLayerBlend::kFinalGammaAlphaBlend);
    blend.SetBumpBlendProc(layer.LayerBumpBlending());
    const bool dissolve = layer.LayerBlendMode() == CLayerBase::kBlendDissolve;
    // The seed counts from the document position (width times row, plus x below), not from x0, so
    // a pixel gets the same noise whichever span it is composited in.
    const uint32_t seed = uint32_t(i) * kSeedStep + uint32_t(layer.Width()) * uint32_t(row);
    const CPixel::CGammaTable& gamma = PaintGammaTable();
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    nav.StartAt(x0, row);
    for (int32_t x = x0, k = 0; x <= x1; ++x, ++k)
    {
        // The navigator moves on once per column, so this call must stay ahead of every continue;
        // otherwise cells and k would drift apart.
        const CPaintCell* cell = nav.GetNext(1);
        if (!cell)
            continue;
        const uint32_t alpha = cell->m_pxColour.A();
        // Heights are carried multiplied by their weight, which CompositeRow shifts out at the
        // end. Alpha 255 at o 256 gives 255; alpha 128 at o 128 gives 64.
        const long wh = long((alpha * o) >> 8);
        heights[k] = uint32_t(blend.BumpBlend(long(heights[k]), long(cell->m_nHeight) * wh, wh));
        // Stretches alpha from 0..255 to 0..256 so that an opaque cell gets full weight: 255 gives
        // 65662 >> 8 = 256, and 128 gives 128.
        const uint32_t wc = ((alpha >> 1) + alpha * 257) >> 8;
        uint32_t gloss = glossMetal[k] >> 16, metal = glossMetal[k] & 0xFF;
        // The lowest shine bit is a wet flag and cannot be averaged. The cell's flag wins once the
        // combined weight reaches half of 256 * 256: wc 256 with o 128 just does, wc 128 with o
        // 128 keeps the flag below.
        const uint32_t wet = wc * o >= 0x8000 ? (cell->m_nShine & 1u) : (gloss & 1u);
        metal = CPixel::Step(metal, cell->m_nMetal, wc);
        // The flag is masked out on both sides before the step and put back after it, so mixing
        // the upper seven bits cannot disturb it.
        gloss = (CPixel::Step(gloss & 0xFEu, cell->m_nShine & 0xFEu, wc) & 0xFEu) | wet;
        glossMetal[k] = gloss << 16 | metal;
        // Scales alpha in place in the top byte; o must not exceed 256 or the product overflows.
        // Alpha 128 at o 128 gives a top byte of 64. Below 0x1000000 that byte is zero and there
        // is nothing to blend.
        const uint32_t t = (cell->m_pxColour.Value() >> 8) * o;
        if (t < 0x1000000u)
            continue;
        if (dissolve)
            CLayerBlend::m_nRndSeed = seed + uint32_t(x);
        dest[k] =
            blend.Blend(dest[k], CPixel((t & 0xFF000000u) | cell->m_pxColour.Colour()), gamma);
    }
}
} // namespace renderercomposite

// Composites columns x0 to x1, both included, so every buffer needs x1 - x0 + 1 entries. A
// non-zero option lays paper underneath, and the layer at layerIndex is left out. Returns 0 on
// success, 6 for a bad argument, or the error of a failed Load; in that last case the cells are
// still all zero, as they are filled only at the end.
long CQK3Renderer::CompositeRow(CCanvasFace* canvasFace, int32_t row, CPaintCell* cells, int32_t x0,
                                int32_t x1, int32_t option, int32_t layerIndex, uint32_t* pixelRow,
                                uint32_t* heightRow, uint32_t* glossMetalRow)
{
    auto* canvas = dynamic_cast<CCanvas*>(canvasFace);
    if (!canvas || !cells || !pixelRow || !heightRow || !glossMetalRow)
        return 6;
    if (x1 < x0)
        return 0;
    const size_t n = size_t(x1 - x0 + 1);
    auto* pixels = reinterpret_cast<CPixel*>(pixelRow);
    // Layers blend onto what the rows already hold, so old contents must go first. Without paper
    // the stack starts from fully transparent pixels.
    std::memset(pixelRow, 0, n * sizeof(uint32_t));
    std::memset(heightRow, 0, n * sizeof(uint32_t));
    std::memset(glossMetalRow, 0, n * sizeof(uint32_t));
    std::memset(static_cast<void*>(cells), 0, n * sizeof(CPaintCell));

    CLayerManager& manager = canvas->m_LayerManager;
    CRendererPaper paper(manager, canvas->m_nWidth, canvas->m_nHeight, false);
    if (option)
    {
        paper.FillRow(pixels, row, x0, x1);
        // Shine here keeps its wet bit clear.
        const uint32_t gm = paper.GlossMetal() & ~0x10000u;
        std::fill_n(glossMetalRow, n, gm);
    }

    // Every call keeps its group rows to itself, so that clone previews
    // composing rows on several bands at once never share one.
    CRendererGroups groups;
    // The row currently drawn into and the opacity multiplier; both are handed to the group calls,
    // while the finished result is read from pixels.
    CPixel* dest = pixels;
    float factor = 1.0f;
    const gCArray<CLayerBase*>& layers = manager.m_aLayers;
    const CPixel::CGammaTable& gamma = PaintGammaTable();
    for (long i = 0; i < layers.GetSize(); ++i)
    {
        CLayerBase* layer = layers[i];
        // A negative layerIndex matches no layer, so nothing is left out. Hidden and fully
        // transparent layers are dropped before Load and cost no loading.
        if (!layer || uint32_t(i) == uint32_t(layerIndex) || !layer->GroupLayerVisibility() ||
            layer->GroupLayerOpacity() == 0.0f)
            continue;
        if (long r = layer->Load())
            return r;
        // The walk runs upward by index and meets a group's end marker before its header. So the
        // marker enters the group, and the header, reached after the members, leaves it and merges
        // the result.
        if (layer->LayerType() == CLayerBase::kLayerGroupEnd)
        {
            const long g = layer->GroupParentIndex();
            if (g >= 0 && g < layers.GetSize() && layers[g] && renderercomposite::IsGroupHeader(layers[g]))
                if (long r = groups.Enter(layers[g], dest, factor, int32_t(n), true))
                    return r;
            continue;
        }
        // For a header this takes the factor as it stands before Leave is called. Opacity 0.5 with
        // factor 1 gives 128.
        const uint32_t o = Weight256(layer->LayerOpacity() * 256.0f * factor);
        if (renderercomposite::IsGroupHeader(layer))
        {
            const CPixel* local = nullptr;
            if (!groups.Leave(layer, dest, factor, local) || !local)
                continue;
            CLayerBlend blend;
            blend.SetBlendProc(layer->LayerBlendMode(), CLayerBlend::kFinalGammaAlphaBlend);
            const uint32_t seed =
                uint32_t(i) * renderercomposite::kSeedStep + uint32_t(layer->Width()) * uint32_t(row);
            for (size_t k = 0; k < n; ++k)
            {
                const uint32_t t = (local[k].Value() >> 8) * o;
                if (t < 0x1000000u)
                    continue;
                // x0 plus k is the document column, matching the seeding used for paint layers.
                CLayerBlend::m_nRndSeed = seed + uint32_t(x0) + uint32_t(k);
                dest[k] =
                    blend.Blend(dest[k], CPixel((t & 0xFF000000u) | local[k].Colour()), gamma);
            }
            continue;
        }
        auto* paint = layer->LayerHasPaintMap() ? dynamic_cast<CLayer*>(layer) : nullptr;
        // A span that is not wholly inside the paint map is skipped for this layer, not clipped,
        // so callers must keep x0 and x1 within it.
        if (!paint || row < 0 || row >= paint->PaintCellMap().Height() || x0 < 0 ||
            x1 >= paint->PaintCellMap().Width())
            continue;
        // Only colour goes through the group's row; heights and gloss-metal of grouped layers go
        // straight into the caller's rows.
        renderercomposite::CompositeCells(*paint, i, row, x0, x1, o, dest, heightRow, glossMetalRow);
    }
    for (size_t k = 0; k < n; ++k)
    {
        cells[k].m_pxColour = pixels[k];
        // Drops the weight's 8 bits and caps at 16 bits: 256000 becomes 1000.
        cells[k].m_nHeight = uint16_t(std::min<uint32_t>(heightRow[k] >> 8, 0xFFFF));
        cells[k].m_nShine = uint8_t(glossMetalRow[k] >> 16);
        cells[k].m_nMetal = uint8_t(glossMetalRow[k] & 0xFF);
    }
    return 0;
}

// Lit, it renders a small block and reads the colour back from the image; unlit for one layer, it
// copies that layer's cell whole; unlit for all layers, it takes colour and metal from Render's
// sample. Whatever fails, the cell returned is a default one. The image serves as scratch space
// and is restored, but the clamped active layer index stays stored in the manager.
CPaintCell CQK3Renderer::SamplePoint(CImage* image, CCanvas& canvas, const gCRPoint& point,
                                     long activeLayerOnly, long lit)
{
    CPaintCell result;
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return result;
    // A point outside the image samples the nearest edge pixel.
    const int32_t px = std::clamp(Round(point.x), 0, image->GetWidth() - 1);
    const int32_t py = std::clamp(Round(point.y), 0, image->GetHeight() - 1);
    CLayerManager& manager = canvas.m_LayerManager;
    const long count = manager.m_aLayers.GetSize();
    if (count > 0)
        manager.m_nActiveLayer = int32_t(std::clamp<long>(manager.m_nActiveLayer, 0, count - 1));
    const long active = manager.m_nActiveLayer;

    // The block rendered, and the pixels the render may change, saved to be
    // put back: lit, the glint reaches a little past the block.
    const gCRect bounds(0, 0, std::min(image->GetWidth(), canvas.m_nWidth),
                        std::min(image->GetHeight(), canvas.m_nHeight));
    // Right and bottom are exclusive, so this is seven pixels square around the point: px 10
    // covers 7 to 13, and px 0 is cut to 0 to 3.
    const gCRect block = gCRect(px - 3, py - 3, px + 4, py + 4).Intersection(bounds);
    const gCRect changed =
        lit ? CGlintReach::Written(block, canvas.m_nWidth, canvas.m_nHeight).Intersection(bounds) : block;
    CImage saved;
    {
        // The braces end both navigators before Render works on the same image.
        CImNav nav(image, &changed);
        if (!nav.IsLocked())
            return result;
        if (saved.SetSize(nav.m_nWidth, nav.m_nHeight) != 0 || !saved.HasPixels())
            return result;
        CImNav copy(&saved);
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            std::memcpy(static_cast<void*>(copy.Row(y)), nav.Row(y),
                        size_t(nav.m_nWidth) * sizeof(CPixel));
    }
    // Changed only after the last early return, so no exit leaves the renderer with the wrong
    // lighting state.
    const int32_t wasLit = m_fLightingEnabled;
    m_fLightingEnabled = int32_t(lit != 0);

    if (lit)
    {
        canvas.ResetInvLut();
        canvas.AddDirtyRect(block);
        (void)Render(image, &canvas, 0, 0, activeLayerOnly ? active : -2, nullptr, 0);
        CImNav nav(image);
        if (nav.IsLocked() && px < nav.m_nWidth && py < nav.m_nHeight)
            result.m_pxColour = nav.Row(py)[px];
    }
    else if (activeLayerOnly)
    {
        if (CLayer* layer = count > 0 && manager.m_aLayers[active] &&
                                    manager.m_aLayers[active]->LayerHasPaintMap()
                                ? dynamic_cast<CLayer*>(manager.m_aLayers[active])
                                : nullptr)
        {
            CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
            // The layer's map may be smaller than the image; a point beyond it, or one without a
            // cell, yields the default cell.
            if (px < nav.m_nAreaWidth && py < nav.m_nAreaHeight)
                if (const CPaintCell* cell = nav.GetRandomCell(px, py))
                    result = *cell;
        }
    }
    else
    {
        canvas.ResetInvLut();
        canvas.AddDirtyRect(gCRect(px, py, px + 1, py + 1));
        CPaintCell sample;
        if (Render(image, &canvas, 0, 0, -2, &sample, 0) == 0)
        {
            result.m_pxColour = sample.m_pxColour;
            result.m_nMetal = sample.m_nMetal;
        }
    }

    {
        // Uses the same rectangle as the save, so the rows line up. It must come after the lit
        // branch has read its pixel, since it overwrites the rendered block.
        CImNav nav(image, &changed);
        CImNav copy(&saved);
        if (nav.IsLocked() && copy.IsLocked())
            for (int32_t y = 0; y < nav.m_nHeight; ++y)
                std::memcpy(static_cast<void*>(nav.Row(y)), copy.Row(y),
                            size_t(nav.m_nWidth) * sizeof(CPixel));
    }
    m_fLightingEnabled = wasLit;
    return result;
}
