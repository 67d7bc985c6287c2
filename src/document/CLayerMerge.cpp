#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "CLayer.h"
#include "CLayerBlend.h"
#include "CMemBlockT.h"
#include "CPaintCellNav.h"
#include "MessageIds.h"
#include "PaintGamma.h"
#include "gCProgress.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermerge
{
// A layer's opacity times the pass-through factor as a weight in 256ths,
// rounded half away from zero. Opacities are stored unchecked, and a weight
// above 256 would carry the alpha product past 32 bits, so the weight is
// held to 0 .. 256 (NaN is 0).
uint32_t Weight(float opacity, float factor)
{
    const float w = opacity * 256.0f * factor;
    if (!(w > 0.0f))
        return 0;
    if (w >= 256.0f)
        return 256;
    return uint32_t(w + 0.5f);
}

// The layer colour with its alpha scaled by the weight; false when less than
// one step of alpha is left, and such paint adds nothing.
inline bool Weighted(uint32_t colour, uint32_t a, CPixel& pixel)
{
    const uint32_t t = (colour >> 8) * a;
    if (t < 0x1000000u)
        return false;
    pixel = CPixel((t & 0xFF000000u) | (colour & 0xFFFFFFu));
    return true;
}

// One byte from p toward q by w in 256ths, rounded.
inline uint32_t Toward(uint32_t p, uint32_t q, uint32_t w)
{
    return p > q ? p - (((p - q) * w + 127) >> 8) : p + (((q - p) * w + 127) >> 8);
}

// The dissolve seed of a pixel: what the renderer takes for the same layer,
// so that a merged dissolve layer keeps the pattern it showed.
inline uint32_t SeedBase(long layerWidth, long y, long index)
{
    return uint32_t(layerWidth) * uint32_t(y) + uint32_t(index) * 0x9E3779B9u;
}

bool IsGroupHeader(const CLayerBase* layer)
{
    return layer && (layer->LayerType() == CLayerBase::kLayerGroupOpen ||
                     layer->LayerType() == CLayerBase::kLayerGroupClosed);
}

// The header of a marker's group; null when the marker's parent index does
// not name a group header.
CLayerBase* HeaderOf(const gCArray<CLayerBase*>& layers, const CLayerBase* marker)
{
    const long g = marker->GroupParentIndex();
    if (g < 0 || g >= layers.GetSize())
        return nullptr;
    CLayerBase* header = layers[g];
    return IsGroupHeader(header) ? header : nullptr;
}

// The first layer of the walk: layers start .. lo - 1 are the backdrop the
// range blends against. A range inside a pass-through group blends against
// the group's members below it only, since they land on what lies below the
// group like the range does; any other group holds the range in its own
// row, which the walk builds from the bottom of the stack. 1 when the top's
// chain of headers is not a valid group structure.
long BackdropStart(const gCArray<CLayerBase*>& layers, long lo, long hi, long& start)
{
    const long count = layers.GetSize();
    long g = layers[hi]->GroupParentIndex();
    if (g < 0)
    {
        start = 0;
        return 0;
    }
    // A chain that comes back on itself is not a structure either; a valid
    // one has fewer links than the stack has layers.
    for (long links = 0; links < count; ++links)
    {
        if (g <= hi || g >= count || !IsGroupHeader(layers[g]))
            return 1;
        const CLayerBase* header = layers[g];
        if (header->LayerBlendMode() == CLayerBase::kBlendPassThrough)
        {
            start = 0;
            for (long j = lo; j >= 0; --j)
            {
                const CLayerBase* layer = layers[j];
                if (layer && layer->LayerType() == CLayerBase::kLayerGroupEnd && layer->GroupParentIndex() == g)
                {
                    start = j;
                    break;
                }
            }
            return 0;
        }
        g = header->GroupParentIndex();
        if (g < 0)
        {
            start = 0;
            return 0;
        }
    }
    return 1;
}

// The walk over the range, one row at a time: the backdrop row d, the merged
// row e (or the row of a group being merged), and the cells' other fields.
class CMergeWalk
{
public:
    CMergeWalk(const gCArray<CLayerBase*>& layers, long start, long lo, long hi, long width)
        : m_Layers(layers), m_nStart(start), m_nLo(lo), m_nHi(hi), m_nWidth(width), m_Gamma(PaintGammaTable())
    {
    }

    // Rows, cursors and group entries, all made before any cell changes:
    // 0 or 5.
    [[nodiscard]] long Prepare()
    {
        const unsigned long width = static_cast<unsigned long>(m_nWidth);
        if (!m_Backdrop.Resize(width, 1) || !m_Merged.Resize(width, 1) || !m_Channels.Resize(width, 1) ||
            !m_Nothing.Resize(width, 1))
            return 5;
        m_aNavs.resize(static_cast<size_t>(m_nHi - m_nStart + 1));
        m_aIsolated.reserve(static_cast<size_t>(m_nHi - m_nLo + 1));
        for (long i = m_nStart; i <= m_nHi; ++i)
        {
            CLayerBase* layer = m_Layers[i];
            if (!layer)
                continue;
            // Every group the walk enters or leaves gets its entry now, and
            // loses any parent row an earlier walk left in it, so that no
            // step reaches for a row that is gone.
            CLayerBase* group = IsGroupHeader(layer) ? layer
                                : layer->LayerType() == CLayerBase::kLayerGroupEnd ? HeaderOf(m_Layers, layer)
                                                                                   : nullptr;
            if (group)
            {
                if (group->EnsureRenderDestSize(0) != 0 || group->SetRenderPipeParentDest(nullptr, 0) != 0)
                    return 5;
                continue;
            }
            if (i < m_nLo || !layer->LayerHasPaintMap() || !layer->LayerVisible())
                continue;
            // Layers are read through cursors held for the whole merge: a
            // layer hidden by its group has its cells on disk, and a cursor
            // per row would bring them back for every row.
            if (CLayer* paint = dynamic_cast<CLayer*>(layer))
            {
                std::unique_ptr<CPaintCellNav> nav(new CPaintCellNav(&paint->PaintCellMap(), nullptr));
                if (!nav)
                    return 5;
                m_aNavs[static_cast<size_t>(i - m_nStart)] = std::move(nav);
            }
        }
        return 0;
    }

    // Leaves no group of the walk pointing at this walk's rows.
    void Finish()
    {
        for (long i = m_nStart; i <= m_nHi; ++i)
        {
            CLayerBase* layer = m_Layers[i];
            CLayerBase* group = !layer                   ? nullptr
                                : IsGroupHeader(layer)   ? layer
                                : layer->LayerType() == CLayerBase::kLayerGroupEnd ? HeaderOf(m_Layers, layer)
                                                                                   : nullptr;
            if (group)
                (void)group->SetRenderPipeParentDest(nullptr, 0); // the entry was made in Prepare
        }
        m_aNavs.clear();
    }

    // Composites row y; afterwards Cells() holds the merged cells.
    void Row(long y)
    {
        const size_t width = static_cast<size_t>(m_nWidth);
        if (width == 0)
            return;
        std::memset(static_cast<void*>(m_Backdrop.m_pData), 0, width * sizeof(CPixel));
        std::memset(static_cast<void*>(m_Merged.m_pData), 0, width * sizeof(CPixel));
        std::memset(static_cast<void*>(m_Channels.m_pData), 0, width * sizeof(CPaintCell));
        CPixel* backdrop = m_Backdrop.m_pData;
        float f = 1.0f;
        for (long i = m_nStart; i < m_nLo; ++i)
            if (CLayerBase* layer = m_Layers[i])
                Backdrop(i, layer, y, backdrop, f);
        // From here on the backdrop is only read.
        const CPixel* d = backdrop;
        CPixel* e = m_Merged.m_pData;
        m_aIsolated.clear();
        for (long i = m_nLo; i <= m_nHi; ++i)
        {
            CLayerBase* layer = m_Layers[i];
            if (!layer)
                continue;
            if (layer->LayerType() == CLayerBase::kLayerGroupEnd)
                EnterGroup(layer, d, e, f);
            else if (IsGroupHeader(layer))
                LeaveGroup(i, layer, y, d, e, f);
            else if (CPaintCellNav* nav = m_aNavs[static_cast<size_t>(i - m_nStart)].get())
                PaintLayer(i, static_cast<CLayer*>(layer), *nav, y, d, e, f);
        }
        CPaintCell* cells = m_Channels.m_pData;
        for (size_t x = 0; x < width; ++x)
            cells[x].m_pxColour = e[x];
    }

    const CPaintCell* Cells() const { return m_Channels.m_pData; }

private:
    void Backdrop(long i, CLayerBase* layer, long y, CPixel*& d, float& f)
    {
        if (layer->LayerHasPaintMap())
        {
            if (CLayer* paint = dynamic_cast<CLayer*>(layer))
                paint->CompositeColourPaintLayer(i, 0, m_nWidth, y, d, f);
            return;
        }
        // A group narrower than this layer (6) keeps its members on the row
        // below it; the entries were made in Prepare, so nothing else can
        // refuse.
        (void)layer->CompositeColourNonPaintLayer(0, m_Layers, i, 0, m_nWidth, y, d, f);
    }

    // A group's row is used only when it holds the whole width; a narrower
    // group (it cannot come from the stack, which sizes every layer) has its
    // members land on the row below it, as the backdrop's walk does.
    bool HoldsRow(const CLayerBase* header) const { return header->Width() >= m_nWidth; }

    void EnterGroup(CLayerBase* marker, const CPixel*& d, CPixel*& e, float& f)
    {
        CLayerBase* header = HeaderOf(m_Layers, marker);
        if (!header)
            return;
        if (header->LayerBlendMode() == CLayerBase::kBlendPassThrough)
        {
            (void)header->SetRenderPipeParentPassThruOpac(f, 0); // the entry was made in Prepare
            f = header->LayerOpacity() * f;
            if (!header->LayerVisible())
                f = 0.0f;
            return;
        }
        (void)header->SetRenderPipeParentDest(e, 0); // the entry was made in Prepare
        if (!HoldsRow(header))
            return;
        if (CPixel* local = header->GetRenderPipeLocalDest(0))
        {
            e = local;
            std::memset(static_cast<void*>(e), 0, static_cast<size_t>(m_nWidth) * sizeof(CPixel));
            // A group with a mode of its own composites its members over
            // nothing, as the renderer does; the backdrop comes back when
            // the group's row goes onto the row below it.
            m_aIsolated.push_back({header, d});
            d = m_Nothing.m_pData;
        }
    }

    void LeaveGroup(long i, CLayerBase* header, long y, const CPixel*& d, CPixel*& e, float& f)
    {
        if (header->LayerBlendMode() == CLayerBase::kBlendPassThrough)
        {
            f = header->GetRenderPipeParentPassThruOpac(0);
            return;
        }
        CPixel* parent = header->GetRenderPipeParentDest(0);
        // Without its marker in the walk the group has no row of its own.
        if (!parent)
            return;
        (void)header->SetRenderPipeParentDest(nullptr, 0); // the entry was made in Prepare
        if (!m_aIsolated.empty() && m_aIsolated.back().m_pHeader == header)
        {
            d = m_aIsolated.back().m_pBackdrop;
            m_aIsolated.pop_back();
        }
        const CPixel* local = header->GetRenderPipeLocalDest(0);
        const bool ownRow = HoldsRow(header) && local && local != parent;
        e = parent;
        const uint32_t a = Weight(header->LayerOpacity(), f);
        if (!ownRow || !header->LayerVisible() || a == 0)
            return;
        // The group's colours go into the merged row unblended with the
        // backdrop (no final composite): the backdrop stays a layer of its
        // own, and only the mode's colour arithmetic sees it.
        CLayerBlend blend;
        blend.SetBlendProc(header->LayerBlendMode(), CLayerBlend::kFinalNone);
        const bool dissolve = header->LayerBlendMode() == CLayerBase::kBlendDissolve;
        const uint32_t seedBase = SeedBase(header->Width(), y, i);
        for (long x = 0; x < m_nWidth; ++x)
        {
            CPixel p;
            if (!Weighted(local[x].Value(), a, p))
                continue;
            if (dissolve)
                CLayerBlend::m_nRndSeed = seedBase + uint32_t(x);
            e[x].GammaAlphaBlend(blend.Blend(Below(d[x], e[x]), p, m_Gamma), m_Gamma);
        }
    }

    void PaintLayer(long i, CLayer* layer, CPaintCellNav& nav, long y, const CPixel* d, CPixel* e, float f)
    {
        const uint32_t a = Weight(layer->LayerOpacity(), f);
        if (a == 0 || !layer->LayerVisible())
            return;
        // Rows and columns a layer of another size lacks add nothing.
        if (y >= layer->Height())
            return;
        const long columns = std::min(m_nWidth, layer->Width());
        if (columns <= 0)
            return;
        CLayerBlend blend;
        blend.SetBlendProc(layer->LayerBlendMode(), CLayerBlend::kFinalNone);
        blend.SetBumpBlendProc(layer->LayerBumpBlending());
        const bool dissolve = layer->LayerBlendMode() == CLayerBase::kBlendDissolve;
        const uint32_t seedBase = SeedBase(layer->Width(), y, i);
        CPaintCell* merged = m_Channels.m_pData;
        nav.StartAt(0, int32_t(y));
        for (long x = 0; x < columns; ++x)
        {
            const CPaintCell* c = nav.GetNext(1);
            if (!c)
                continue;
            CPixel p;
            if (Weighted(c->m_pxColour.Value(), a, p))
            {
                if (dissolve)
                    CLayerBlend::m_nRndSeed = seedBase + uint32_t(x);
                e[x].GammaAlphaBlend(blend.Blend(Below(d[x], e[x]), p, m_Gamma), m_Gamma);
            }

            CPaintCell& k = merged[x];
            const uint32_t u = c->m_pxColour.A() * a;
            const uint32_t h = u >> 8;
            const uint32_t w = (h * 257 + (u >> 9)) >> 8;
            const long contribution = long((uint32_t(c->m_nHeight) * w) >> 8);
            // Added reliefs can pass the 16 bits of a cell: they stop at the
            // top instead of wrapping round to a low relief.
            const long height = blend.BumpBlend(k.m_nHeight, contribution, long(h));
            k.m_nHeight = uint16_t(std::clamp(height, 0L, 65535L));
            const uint32_t wet = ((w * a) >> 8) >= 128 ? (c->m_nShine & 1u) : (k.m_nShine & 1u);
            k.m_nShine = uint8_t((Toward(k.m_nShine & 0xFEu, c->m_nShine & 0xFEu, w) & 0xFEu) | wet);
            k.m_nMetal = uint8_t(Toward(k.m_nMetal, c->m_nMetal, w));
        }
    }

    // What lies below a layer of the range: the merged row over the backdrop.
    CPixel Below(CPixel backdrop, CPixel merged) const
    {
        backdrop.GammaAlphaBlend(merged, m_Gamma);
        return backdrop;
    }

    const gCArray<CLayerBase*>& m_Layers;
    const long m_nStart, m_nLo, m_nHi, m_nWidth;
    const CPixel::CGammaTable& m_Gamma;
    CMemBlockT<CPixel> m_Backdrop;
    CMemBlockT<CPixel> m_Merged;
    CMemBlockT<CPaintCell> m_Channels;
    // A row that stays transparent: the backdrop of a group's members.
    CMemBlockT<CPixel> m_Nothing;
    // The groups entered in the range, innermost last, with the backdrop
    // they hide from their members.
    struct SIsolated
    {
        const CLayerBase* m_pHeader;
        const CPixel* m_pBackdrop;
    };
    std::vector<SIsolated> m_aIsolated;
    // By index from the walk's start; a cursor for each shown paint layer of
    // the range.
    std::vector<std::unique_ptr<CPaintCellNav>> m_aNavs;
};

// Writes a row of merged cells; cells that stay empty make no tile. False
// when some paint found no tile to land in.
bool WriteRow(CPaintCellNav& nav, long y, const CPaintCell* cells, long width)
{
    bool landed = true;
    nav.StartAt(0, int32_t(y));
    for (long x = 0; x < width; ++x)
    {
        const CPaintCell& value = cells[x];
        const bool empty = value.IsEmpty();
        if (CPaintCell* cell = nav.GetNext(empty ? 1 : 0))
            *cell = value;
        else if (!empty)
            landed = false;
    }
    return landed;
}
} // namespace layermerge

void CLayer::CompositeColourPaintLayer(long i, long x0, long x1, long y, CPixel* dest, float f)
{
    const uint32_t a = layermerge::Weight(m_rOpacity, f);
    if (a == 0 || !m_fVisible || !m_fGroupVisible || m_rGroupOpacity == 0.0f || !dest)
        return;
    if (y < 0 || y >= Height())
        return;
    const long first = std::max(x0, 0L);
    const long end = std::min(x1, Width());
    if (first >= end)
        return;

    CLayerBlend blend;
    blend.SetBlendProc(m_nBlendMode, CLayerBlend::kFinalGammaAlphaBlend);
    const bool dissolve = m_nBlendMode == kBlendDissolve;
    const uint32_t seedBase = layermerge::SeedBase(Width(), y, i);
    const CPixel::CGammaTable& gamma = PaintGammaTable();
    CPixel* out = dest - x0;
    CPaintCellNav nav(&m_mapPaintCells, nullptr);
    nav.StartAt(int32_t(first), int32_t(y));
    for (long x = first; x < end; ++x)
    {
        const CPaintCell* c = nav.GetNext(1);
        CPixel p;
        if (!c || !layermerge::Weighted(c->m_pxColour.Value(), a, p))
            continue;
        if (dissolve)
            CLayerBlend::m_nRndSeed = seedBase + uint32_t(x);
        out[x] = blend.Blend(out[x], p, gamma);
    }
}

long CLayer::Merge(const gCArray<CLayerBase*>& layers, long a, long b, gCProgress* progress)
{
    const long count = layers.GetSize();
    if (count < 2)
        return 0;
    const long lo = std::clamp(std::min(a, b), 0L, count - 1);
    const long hi = std::clamp(std::max(a, b), 0L, count - 1);
    if (lo == hi)
        return 0;
    if (PaintLocked())
        return RefuseLocked();
    // The interface's answer does not bear on the merge.
    (void)SetUIData(msgEndPendingEdits, nullptr, 0);

    CLayerBase* top = layers[hi];
    if (!top)
        return 1;
    CLayerBase* bottom = layers[lo];
    long start = 0;
    if (long r = layermerge::BackdropStart(layers, lo, hi, start))
        return r;

    // The result is in normal mode and holds each layer as it looked over
    // the backdrop, unless the range keeps one mode of its own: then it is
    // merged over nothing and keeps that mode.
    long mode = 0;
    if (hi == lo + 1 && bottom && bottom->LayerType() == kLayerPaint && top->LayerHasPaintMap() &&
        bottom->LayerBlendMode() == top->LayerBlendMode())
    {
        mode = top->LayerBlendMode();
        start = lo;
    }
    else if (layermerge::IsGroupHeader(top) && bottom && bottom->LayerType() == kLayerGroupEnd && bottom->GroupParentIndex() == hi)
    {
        mode = top->LayerBlendMode() == kBlendPassThrough ? 0 : top->LayerBlendMode();
        start = lo;
    }

    const long width = Width(), height = Height();
    long result = 0;
    {
        // The receiving cursor is made first and so ends last: when this
        // layer is also read in the range, the reader goes before the cursor
        // that brought a spilled map back puts it away.
        CPaintCellNav writer(&m_mapPaintCells, nullptr);
        layermerge::CMergeWalk walk(layers, start, lo, hi, width);
        if (long r = walk.Prepare())
        {
            walk.Finish();
            return r;
        }
        for (long y = 0; y < height; ++y)
        {
            // Every row of the range is read before this layer's same row is
            // written, so the receiver may be one of the merged layers.
            walk.Row(y);
            if (!layermerge::WriteRow(writer, y, walk.Cells(), width))
                result = 5;
            // Half a merge cannot be undone here, so a cancel does not stop it.
            if (progress)
                (void)progress->Advance(1);
        }
        walk.Finish();
    }

    if (bottom && bottom->LayerHasPaintMap() && bottom != this)
        if (const CLayer* paint = dynamic_cast<const CLayer*>(bottom))
        {
            m_rPaperTextureDepth = paint->PaperTextureDepth();
            m_rPaperTextureScale = paint->PaperTextureScale();
            if (long r = TakePaperTexture(paint->PaperTexture()); r && !result)
                result = r;
        }
    if (layermerge::IsGroupHeader(top))
        m_csName = top->LayerName();
    else if (bottom && bottom->LayerType() == kLayerPaint)
        m_csName = bottom->LayerName();

    m_nBlendMode = int32_t(mode);
    m_rOpacity = 1.0f;
    if (long r = SetLayerVisible(1); r && !result)
        result = r;
    (void)m_mapPaintCells.CullEmptyBlocks(); // whether any tile is left does not matter here
    if (long r = RebuildWholeThumbnail(); r && !result)
        result = r;
    return result;
}
