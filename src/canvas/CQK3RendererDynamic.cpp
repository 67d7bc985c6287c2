// The live-transform preview: a flat composite of every layer over the paper
// and a checkerboard, in which the layers under transform are sampled
// through the inverse of the transform. Nothing is lit while a transform is
// live. The affine walk is the one applying the transform uses, so the
// preview shows what will be laid.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>

#include "CAffineFrame.h"
#include "CCanvas.h"
#include "CDistortion.h"
#include "CDynamicTransformInfo.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerBlend.h"
#include "CPaintCellNav.h"
#include "CQK3Renderer.h"
#include "MessageIds.h"
#include "PaintGamma.h"
#include "RendererPaper.h"
#include "RendererSupport.h"

using RendererSupport::Round;
using RendererSupport::Weight256;

// Named, so that its helpers never meet another file's in a unity build.
namespace rendererdynamic
{
// Draws the live preview of a transform into an image, row by row, without changing the layers'
// paint. RenderDynamic clips the area, prepares an optional four-corner mapping and cuts the rows
// into bands; each band builds its own CDynamicBand, which lays the background and then composites
// the layers from index 0 upwards. A layer in the transformed range is resampled backwards, from
// target pixel to source position, and the others are drawn in place. The bands read the transform
// fields and the mapping from the shared renderer, so these must be set before RenderDynamic and
// stay unchanged until its bands are done.
constexpr uint32_t kSeedStep = 0x9E3779B9u;
// A quad position beyond this counts as outside the layer.
constexpr float kFarAway = 1000000.0f;

bool IsGroupHeader(const CLayerBase* layer)
{
    return layer->LayerType() == CLayerBase::kLayerGroupOpen ||
           layer->LayerType() == CLayerBase::kLayerGroupClosed;
}

bool Locked(const CLayerBase* layer)
{
    return layer->LayerLockAll() || layer->PreservePosition();
}

// A 16.16 position as the samplers take it; positions far off the layer
// stay far off.
int32_t Fixed(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, -0x40000, INT32_MAX));
}
} // namespace rendererdynamic

// One band of RenderDynamic.
class CDynamicBand
{
public:
    CDynamicBand(const CQK3Renderer& renderer, const CQK3Renderer::SDynamicRenderThreadData& band,
                 const CDistortion::CDistortionBase* mapping)
        : m_Renderer(renderer), m_Band(band), m_Canvas(*band.m_pCanvas),
          m_Layers(m_Canvas.m_LayerManager.m_aLayers), m_pMapping(mapping),
          m_Paper(m_Canvas.m_LayerManager, m_Canvas.m_nWidth, m_Canvas.m_nHeight, false),
          m_Gamma(PaintGammaTable())
    {
    }

    // Renders the band's rows from top to bottom and stops at the first row that returns an error.
    // Band rows count from the top of the area, so the canvas row is area.top + r while the
    // target, locked on that same area, is asked for row r.
    long Run()
    {
        // The mask is indexed with canvas coordinates, so one that cannot be locked or is smaller
        // than the canvas is dropped and the band renders as if nothing were selected. A
        // layer-local transform ignores the selection altogether.
        if (m_Canvas.m_fHasSelectionMask && m_Canvas.m_pSelectionMask &&
            !m_Renderer.m_fDynLayerLocal)
        {
            m_Mask.emplace(m_Canvas.m_pSelectionMask.get());
            if (!m_Mask->IsLocked() || m_Mask->m_nWidth < m_Canvas.m_nWidth ||
                m_Mask->m_nHeight < m_Canvas.m_nHeight)
                m_Mask.reset();
        }
        FindTransformedRange();
        const gCRect& area = m_Band.m_rcArea;
        for (int32_t r = m_Band.m_nFirstRow; r < m_Band.m_nEndRow; ++r)
            if (long result = Row(area.top + r, m_Band.m_pTarget->Row(r)))
                return result;
        return 0;
    }

private:
    // The layers drawn transformed: all (index -1), the layer under
    // transform, or a group under transform from its end marker up to its
    // header; locked layers stay in place.
    void FindTransformedRange()
    {
        const long index = m_Renderer.m_nDynLayer;
        const long count = m_Layers.GetSize();
        if (index == -1)
        {
            m_nFrom = 0;
            m_nTo = count - 1;
            return;
        }
        // Leaving here keeps the range at its initial 0 to -1, which contains no index, so every
        // layer is drawn in place. A locked group header therefore holds its whole group still.
        if (index < 0 || index >= count || !m_Layers[index] || rendererdynamic::Locked(m_Layers[index]))
            return;
        m_nFrom = m_nTo = index;
        if (rendererdynamic::IsGroupHeader(m_Layers[index]))
            for (long j = index - 1; j >= 0; --j)
                if (m_Layers[j] && m_Layers[j]->LayerType() == CLayerBase::kLayerGroupEnd &&
                    m_Layers[j]->GroupParentIndex() == index)
                {
                    m_nFrom = j;
                    break;
                }
    }

    // Fills the whole row before any layer is blended. dest[0] is the pixel at area.left, which is
    // why k runs beside x here and in TransformedRow.
    void Background(int32_t y, CPixel* dest)
    {
        const gCRect& area = m_Band.m_rcArea;
        const int32_t halfW = m_Canvas.m_nWidth / 2, halfH = m_Canvas.m_nHeight / 2;
        for (int32_t x = area.left, k = 0; x < area.right; ++x, ++k)
        {
            // Bit 3 of each shifted coordinate flips every 8 pixels, and the XOR turns that into
            // squares. On a 100 by 100 canvas, x = 6 and y = 14 give 56 and 64; bit 3 is set in
            // only one of them, so the pixel takes checker A.
            const CPixel checker(((x + halfW) ^ (y + halfH)) & 8 ? CQK3Renderer::m_pxCheckerA
                                                                 : CQK3Renderer::m_pxCheckerB);
            if (!m_Paper.Coloured())
            {
                dest[k] = CPixel::Blend(checker, m_Paper.Pixel());
                continue;
            }
            const CPixel p = m_Paper.ColouredAt(
                CPixel::Blend(checker, m_Canvas.m_LayerManager.m_pxPaperColour), x, y);
            dest[k] = CRendererPaper::WithOpacity(p, m_Paper.Opacity());
        }
    }

    // Composites one canvas row in layer order, so a higher index lands on top. The opacity factor
    // starts again at 1 for each row and is handed to every layer drawn, which makes rows
    // independent of each other and of the band they fall in.
    long Row(int32_t y, CPixel* dest)
    {
        const gCRect& area = m_Band.m_rcArea;
        Background(y, dest);
        float factor = 1.0f;
        for (long i = 0; i < m_Layers.GetSize(); ++i)
        {
            CLayerBase* layer = m_Layers[i];
            if (!layer || !layer->GroupLayerVisibility() || layer->GroupLayerOpacity() == 0.0f)
                continue;
            // The lock is tested again for each layer, because a range covering a group or the
            // whole canvas may contain locked layers that must stay in place.
            const bool transformed = i >= m_nFrom && i <= m_nTo && !rendererdynamic::Locked(layer);
            // Group headers, end markers and layers without a paint map leave this null and go
            // through the non-paint compositor, even inside the transformed range. Only that path
            // can fail the row.
            auto* paint = layer->LayerHasPaintMap() && !rendererdynamic::IsGroupHeader(layer) &&
                                  layer->LayerType() != CLayerBase::kLayerGroupEnd
                              ? dynamic_cast<CLayer*>(layer)
                              : nullptr;
            if (!paint)
            {
                if (long r = layer->CompositeColourNonPaintLayer(
                        m_Band.m_nBand, m_Layers, i, area.left, area.right, y, dest, factor))
                    return r;
                continue;
            }
            if (!transformed)
                paint->CompositeColourPaintLayer(i, area.left, area.right, y, dest, factor);
            else
                TransformedRow(i, *paint, y, dest, factor);
        }
        return 0;
    }

    // The 16.16 source position of target pixel (x, y) in the layer; false
    // outside it.
    bool Source(int32_t x, int32_t y, const CAffineFrame& frame, int32_t lw, int32_t lh,
                int64_t& sx, int64_t& sy)
    {
        if (m_pMapping)
        {
            gCRPoint q = m_pMapping->Transform(gCRPoint(float(x), float(y)));
            // The mapping works in canvas coordinates; a local transform needs them relative to a
            // layer centred on the canvas. With a layer 300 wide on a canvas 200 wide, 50 is added
            // to x.
            if (m_Renderer.m_fDynLayerLocal)
            {
                q.x += float(lw - m_Canvas.m_nWidth) / 2.0f;
                q.y += float(lh - m_Canvas.m_nHeight) / 2.0f;
            }
            // Written as a negated "within range" so that a NaN from the mapping fails as well.
            // The limit also keeps the rounded 16.16 values well inside 64 bits.
            if (!(std::fabs(q.x) <= rendererdynamic::kFarAway && std::fabs(q.y) <= rendererdynamic::kFarAway))
                return false;
            sx = std::llround(double(q.x) * 65536.0);
            sy = std::llround(double(q.y) * 65536.0);
        }
        else
        {
            // Each position is computed from the frame's origin rather than stepped from its
            // neighbour, so no error builds up along a row and a band can start anywhere. The
            // 64-bit products keep large coordinates from overflowing.
            sx = frame.m_nX + int64_t(y) * frame.m_nDownX + int64_t(x) * frame.m_nRightX;
            sy = frame.m_nY + int64_t(y) * frame.m_nDownY + int64_t(x) * frame.m_nRightY;
        }
        // Positions less than one pixel before the first column or row still pass, since a
        // subpixel sample there can lie between the empty outside and the edge cells.
        return sx > -0x10000 && sy > -0x10000 && sx < int64_t(lw) * 0x10000 &&
               sy < int64_t(lh) * 0x10000;
    }

    // A pure move walks the two layer rows under the target row with the
    // offset's 8-bit fractions; whole-pixel moves copy cells unchanged.
    CPixel Shifted(CPaintCellNav& nav, int32_t x, int32_t y, int32_t lw, int32_t lh)
    {
        // The shift from target to source in 1/256 pixel: half the size difference, as the layer
        // is centred on the canvas, minus the offset. A layer 300 wide, a canvas 200 wide and an
        // offset of 10.25 give 12800 - 2624 = 10176, which is 39 whole pixels and a fraction of
        // 192.
        int64_t dx =
            128 * int64_t(lw - m_Canvas.m_nWidth) - Round(256.0f * m_Renderer.m_rDynOffsetX);
        int64_t dy =
            128 * int64_t(lh - m_Canvas.m_nHeight) - Round(256.0f * m_Renderer.m_rDynOffsetY);
        if (m_Band.m_fWholePixels)
        {
            // Rounds to the nearest whole pixel and clears the fraction: 10176 becomes 10240,
            // exactly 40 pixels. This also removes the half pixel that an odd size difference
            // leaves.
            dx = (dx + 128) & ~int64_t(0xFF);
            dy = (dy + 128) & ~int64_t(0xFF);
        }
        // The shift rounds down, also for negative values, and the mask below keeps the matching
        // positive fraction: -64 is one pixel back plus 192/256.
        const int64_t cx = x + (dx >> 8), cy = y + (dy >> 8);
        // Cells outside the layer or not present read as transparent, so a fractional move fades
        // out at the layer's edges.
        const auto at = [&](int64_t c, int64_t r) -> uint32_t
        {
            if (c < 0 || r < 0 || c >= lw || r >= lh)
                return 0;
            const CPaintCell* cell = nav.GetRandomCell(int32_t(c), int32_t(r));
            return cell ? cell->m_pxColour.Value() : 0u;
        };
        const uint32_t fx = uint32_t(dx & 0xFF), fy = uint32_t(dy & 0xFF);
        if (fx == 0 && fy == 0)
            return CPixel(at(cx, cy));
        return CPixel(
            SafeBlerp(at(cx, cy), at(cx + 1, cy), at(cx, cy + 1), at(cx + 1, cy + 1), fx, fy));
    }

    void TransformedRow(long i, CLayer& layer, int32_t y, CPixel* dest, float factor)
    {
        const gCRect& area = m_Band.m_rcArea;
        CPaintCellMap& map = layer.PaintCellMap();
        const int32_t lw = map.Width(), lh = map.Height();
        const uint32_t o = Weight256(layer.LayerOpacity() * 256.0f * factor);
        if (o == 0 || lw <= 0 || lh <= 0)
            return;
        CLayerBlend blend;
        blend.SetBlendProc(layer.LayerBlendMode(), CLayerBlend::kFinalGammaAlphaBlend);
        const bool dissolve = layer.LayerBlendMode() == CLayerBase::kBlendDissolve;
        // The dissolve seed depends only on layer index, row and column, not on the band, so the
        // way the rows are cut does not enter into it.
        const uint32_t seed = uint32_t(i) * rendererdynamic::kSeedStep + uint32_t(layer.Width()) * uint32_t(y);
        CDynamicTransformInfo info;
        info.m_rRotation = m_Renderer.m_rDynRotation;
        info.m_rScaleX = m_Renderer.m_rDynScaleX;
        info.m_rScaleY = m_Renderer.m_rDynScaleY;
        info.m_rOffsetX = m_Renderer.m_rDynOffsetX;
        info.m_rOffsetY = m_Renderer.m_rDynOffsetY;
        info.m_fMirrorH = m_Renderer.m_fDynFlipX;
        info.m_fMirrorV = m_Renderer.m_fDynFlipY;
        // Exact comparison is intended: any turn, scale or mirror, however small, needs the affine
        // walk, while a pure move can take the simpler path in Shifted and needs no frame.
        const bool pureMove = !m_pMapping && info.m_rRotation == 0.0f && info.m_rScaleX == 1.0f &&
                              info.m_rScaleY == 1.0f && !info.m_fMirrorH && !info.m_fMirrorV;
        CAffineFrame frame;
        if (!m_pMapping && !pureMove)
        {
            // A scale that is not positive maps nothing.
            if (!(info.m_rScaleX > 0.0f && info.m_rScaleY > 0.0f))
                return;
            frame = CAffineFrame::Make(info, lw, lh, m_Canvas.m_nWidth, m_Canvas.m_nHeight, 0);
        }
        // Two navigators over the same map: one follows the source position of the moved paint,
        // the other reads the target's own position for paint that stays.
        CPaintCellNav nav(&map, nullptr);
        CPaintCellNav here(&map, nullptr);
        const uint16_t* maskRow = m_Mask ? m_Mask->Row(y) : nullptr;
        for (int32_t x = area.left, k = 0; x < area.right; ++x, ++k)
        {
            CPixel moved;
            int64_t sx = 0, sy = 0;
            if (pureMove)
                moved = Shifted(nav, x, y, lw, lh);
            else if (Source(x, y, frame, lw, lh, sx, sy))
                moved = nav.SubSamplePixel(rendererdynamic::Fixed(sx), rendererdynamic::Fixed(sy));
            CPixel pixel = moved;
            if (maskRow)
            {
                // Only selected paint moves: what the selection leaves stays
                // in place, and the hole the moved part left shows through.
                const uint32_t m = maskRow[x];
                CPixel stay;
                // High mask values mean unselected. At 0x8000 a cell of alpha 200 stays with (200
                // * 129) >> 8 = 100; at 0xFFFF it stays whole, and below 256 nothing stays.
                if (m >= 256 && x < lw && y < lh)
                    if (const CPaintCell* cell = here.GetRandomCell(x, y))
                    {
                        stay = cell->m_pxColour;
                        stay.SetAlpha((stay.A() * ((m >> 8) + 1)) >> 8);
                    }
                // Shifted returns only a colour, so the position at which to read the mask is
                // worked out here. With an offset of 10, target column 50 reads mask column 40.
                if (pureMove)
                {
                    sx = (int64_t(x) << 16) - Round(65536.0f * m_Renderer.m_rDynOffsetX);
                    sy = (int64_t(y) << 16) - Round(65536.0f * m_Renderer.m_rDynOffsetY);
                }
                const int64_t mx = sx >> 16, my = sy >> 16;
                // Inverts the mask at the source, so this is how much of the paint there was
                // selected. Positions outside the mask count as unselected and bring nothing
                // along.
                const uint32_t s =
                    mx >= 0 && my >= 0 && mx < m_Mask->m_nWidth && my < m_Mask->m_nHeight
                        ? (uint32_t(m_Mask->Row(int32_t(my))[mx]) >> 8) ^ 0xFFu
                        : 0u;
                if (s != 0 && moved.A() != 0)
                    stay.AlphaBlend255(((s + 1) * moved.A()) >> 8, moved);
                pixel = stay;
            }
            // Multiplies alpha by the opacity in one step, leaving the product in the top byte:
            // alpha 200 at weight 128 gives 100. A weight of 256 still fits in 32 bits. Results
            // below 0x1000000 have alpha 0 and are skipped.
            const uint32_t a = (pixel.Value() >> 8) * o;
            if (a < 0x1000000u)
                continue;
            if (dissolve)
                CLayerBlend::m_nRndSeed = seed + uint32_t(x);
            dest[k] = blend.Blend(dest[k], CPixel((a & 0xFF000000u) | pixel.Colour()), m_Gamma);
        }
    }

    const CQK3Renderer& m_Renderer;
    const CQK3Renderer::SDynamicRenderThreadData& m_Band;
    // Declared before m_Layers and m_Paper, whose initialisers read it; members are initialised in
    // declaration order, so moving it below them would break the constructor.
    CCanvas& m_Canvas;
    const gCArray<CLayerBase*>& m_Layers;
    const CDistortion::CDistortionBase* m_pMapping;
    CRendererPaper m_Paper;
    const CPixel::CGammaTable& m_Gamma;
    std::optional<CImNav16> m_Mask;
    long m_nFrom = 0, m_nTo = -1;
};

// Returns to the identity transform with no corner mapping. Layer -2 is neither "all layers" (-1)
// nor a valid index. The corner points are left as they are, since mode 0 keeps RenderDynamic from
// reading them.
void CQK3Renderer::ResetDynamicRenderer()
{
    m_rDynRotation = 0.0f;
    m_rDynScaleX = 1.0f;
    m_rDynScaleY = 1.0f;
    m_rDynOffsetX = 0.0f;
    m_rDynOffsetY = 0.0f;
    m_fDynFlipX = 0;
    m_fDynFlipY = 0;
    m_nDynMode = 0;
    m_rrDynSource = gCRRect();
    m_nDynLayer = -2;
    m_fDynLayerLocal = 0;
    m_fDynRasterise = 0;
}

// Returns 0 on success or when nothing is visible, 6 without an image, 5 if the target cannot be
// locked and 24 if the mapping cannot be allocated; otherwise the result of the bands. The
// caller's rect is narrowed to the part that is rendered.
long CQK3Renderer::RenderDynamic(CImage* image, CCanvas& canvas, gCRect& rect, long layerIndex,
                                 long layerLocal)
{
    m_nDynLayer = int32_t(layerIndex);
    m_fDynLayerLocal = int32_t(layerLocal != 0);
    if (!image)
        return 6;
    int32_t wholePixels = 0;
    // Mirrors and corner modes are not tested here, because the flag is read only in Shifted,
    // which runs for pure moves alone.
    if (m_rDynRotation == 0.0f && m_rDynScaleX == 1.0f && m_rDynScaleY == 1.0f)
    {
        // Unanswered, the setting keeps its default (on), as applying the
        // transform reads it.
        wholePixels = 1;
        (void)GetBackboneData(msgXFormWholePixelMoves, this,
                              int64_t(reinterpret_cast<intptr_t>(&wholePixels)));
    }
    rect = rect.Intersection(gCRect(0, 0, std::min(image->GetWidth(), canvas.m_nWidth),
                                    std::min(image->GetHeight(), canvas.m_nHeight)));
    if (rect.IsEmpty())
        return 0;
    CImNav target(image, &rect);
    if (!target.IsLocked())
        return 5;

    // Any mapping of an earlier call goes; this call's lives until its
    // bands are joined.
    m_pDistortion.reset();
    if (m_nDynMode == 1 || m_nDynMode == 2)
    {
        gCRRect source = m_rrDynSource;
        // Mirroring swaps the source's edges and leaves the target corners alone, so the quad
        // keeps its shape while its content is reversed.
        if (m_fDynFlipX)
            std::swap(source.left, source.right);
        if (m_fDynFlipY)
            std::swap(source.top, source.bottom);
        if (m_nDynMode == 1)
            m_pDistortion.reset(new (std::nothrow) CDistortion::CBilinear(m_ptDynCorners, source));
        else
            m_pDistortion.reset(new (std::nothrow)
                                    CDistortion::CPerspective(m_ptDynCorners, source));
        if (!m_pDistortion)
            return 24;
    }

    const int32_t rows = rect.Height();
    const long processors = RendererSupport::Processors();
    const long jobs = RendererSupport::JobCount(processors);
    long count = 1;
    int32_t band = rows;
    if (processors >= 2 && rows > 7)
    {
        // Rounding up by one ensures the bands cover all rows before the jobs run out: 100 rows
        // and 4 jobs give bands of 34, 34 and 32, leaving one job unused. Dividing by jobs - 1
        // requires at least two jobs here.
        band = std::max(rows / int32_t(jobs - 1) + 1, 8);
        count = jobs;
    }
    // Grown before any band is filled in, and never shrunk here, so the pointers handed to the
    // threads stay valid while they run.
    if (m_aDynamicBands.size() < size_t(count))
        m_aDynamicBands.resize(size_t(count));
    size_t used = 0;
    for (int32_t start = 0; start < rows && used < size_t(count); start += band)
    {
        m_aDynamicBands[used] = SDynamicRenderThreadData{
            this,        &canvas, &target, rect, long(used), start, std::min(rows, start + band),
            wholePixels, 0};
        ++used;
    }
    const long result =
        RendererSupport::RunBands(m_aDynamicBands.data(), used, &RenderDynamicThreadEntry);
    m_pDistortion.reset();
    return result;
}

long CQK3Renderer::RenderDynamicBand(const SDynamicRenderThreadData& band)
{
    CDynamicBand walk(*this, band, m_pDistortion.get());
    return walk.Run();
}

// A thread returns nothing itself, so the outcome is stored in the band's own record, where no
// other band writes.
void CQK3Renderer::RenderDynamicThreadEntry(void* data)
{
    auto* band = static_cast<SDynamicRenderThreadData*>(data);
    band->m_nResult = band->m_pRenderer->RenderDynamicBand(*band);
}

void CQK3Renderer::GetDynamicTransform(CDynamicTransformInfo& info) const
{
    info.m_rRotation = m_rDynRotation;
    info.m_rScaleX = m_rDynScaleX;
    info.m_rScaleY = m_rDynScaleY;
    info.m_rOffsetX = m_rDynOffsetX;
    info.m_rOffsetY = m_rDynOffsetY;
    info.m_fMirrorH = m_fDynFlipX;
    info.m_fMirrorV = m_fDynFlipY;
    info.m_nMode = m_nDynMode;
    info.m_fRasterise = m_fDynRasterise;
    for (int i = 0; i < 4; ++i)
        info.m_aCorners[i] = m_ptDynCorners[i];
    info.m_rcSource = m_rrDynSource;
}

// Copies the values unchecked; unusable scales are caught while rendering. The layer index and the
// local flag are not part of the transform, as each RenderDynamic call sets them from its
// arguments.
void CQK3Renderer::SetDynamicTransform(const CDynamicTransformInfo& info)
{
    m_rDynRotation = info.m_rRotation;
    m_rDynScaleX = info.m_rScaleX;
    m_rDynScaleY = info.m_rScaleY;
    m_rDynOffsetX = info.m_rOffsetX;
    m_rDynOffsetY = info.m_rOffsetY;
    m_fDynFlipX = info.m_fMirrorH;
    m_fDynFlipY = info.m_fMirrorV;
    m_nDynMode = info.m_nMode;
    m_fDynRasterise = info.m_fRasterise;
    for (int i = 0; i < 4; ++i)
        m_ptDynCorners[i] = info.m_aCorners[i];
    m_rrDynSource = info.m_rcSource;
}

// A canvas face that is null or not a CCanvas gives 6, the same code as a missing image, and
// leaves the stored layer choice untouched.
long CQK3Renderer::RenderDynamic(CImage* image, CCanvasFace* canvas, gCRect& rect, long layerIndex, long layerLocal)
{
    auto* real = dynamic_cast<CCanvas*>(canvas);
    if (!real)
        return 6;
    return RenderDynamic(image, *real, rect, layerIndex, layerLocal);
}
