#include "CLayerBlur.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CBlur.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "gCMaths.h"

// The sweeps are plain per-pixel integer work that GCC vectorises only when
// asked beyond -O2.
#if defined(__GNUC__) && !defined(__clang__)
#define PIGMORA_VECTORISE __attribute__((optimize("tree-vectorize")))
#else
#define PIGMORA_VECTORISE
#endif

namespace
{
// A byte times an alpha byte becomes a 16-bit product whose full scale is
// 65535: (x * 0x10202) >> 16, 0x10202 / 2^16 being 257 / 255 to within a
// part in 2^16. Worked as x plus the high half of x * 0x202, all in 16-bit
// steps, so that the sweeps vectorise.
inline uint32_t Scaled(uint32_t x)
{
    return uint16_t(x) + uint16_t((uint32_t(uint16_t(x)) * 0x202u) >> 16);
}

// One blur of the scratch: the blur answers 1 when done (or nothing to do).
template <class Blur> long RunBlur(CImNav& nav, const CLayerBlur::SPass& pass, Blur&& blur)
{
    for (int32_t k = 0; k < pass.m_nPasses; ++k)
        if (blur(nav, pass.m_rAmount) != 1)
            return 5;
    return 0;
}
} // namespace

const uint64_t* CLayerBlur::Reciprocals()
{
    static const std::unique_ptr<uint64_t[]> table = [] {
        auto made = std::make_unique<uint64_t[]>(65536);
        made[0] = 0;
        for (uint64_t d = 1; d < 65536; ++d)
            made[d] = ((uint64_t(1) << 40) + d - 1) / d;
        return made;
    }();
    return table.get();
}

PIGMORA_VECTORISE CLayerBlur::SCoverage CLayerBlur::PremultiplyAlphaRed(const CImNav& rendered, CImNav& scratch, int32_t width,
                                                      int32_t height)
{
    SCoverage found;
    uint32_t orAlpha = 0, andAlpha = 0xFF;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(rendered.Row(y));
        uint32_t* to = reinterpret_cast<uint32_t*>(scratch.Row(y));
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t v = from[x];
            const uint32_t a = v >> 24;
            const uint32_t r = (v >> 16) & 0xFF;
            orAlpha |= a;
            andAlpha &= a;
            to[x] = (a * 257u) << 16 | Scaled(r * a);
        }
    }
    found.anyPaint = orAlpha != 0;
    found.anyTranslucent = andAlpha != 0xFF;
    return found;
}

PIGMORA_VECTORISE void CLayerBlur::PremultiplyGreenBlue(const CImNav& rendered, CImNav& scratch, int32_t width, int32_t height,
                                      bool translucent)
{
    for (int32_t y = 0; y < height; ++y)
    {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(rendered.Row(y));
        uint32_t* to = reinterpret_cast<uint32_t*>(scratch.Row(y));
        if (translucent)
            for (int32_t x = 0; x < width; ++x)
            {
                const uint32_t v = from[x];
                const uint32_t a = v >> 24;
                const uint32_t g = (v >> 8) & 0xFF;
                const uint32_t b = v & 0xFF;
                to[x] = Scaled(g * a) << 16 | Scaled(b * a);
            }
        else
            for (int32_t x = 0; x < width; ++x)
            {
                const uint32_t v = from[x];
                to[x] = ((v >> 8) & 0xFF) * 0x01010000u + (v & 0xFF) * 0x101u;
            }
    }
}

int32_t CLayerBlur::PreviewMargin(float radius)
{
    return int32_t(RoundToLong(double(radius) * 2.7));
}

void CLayerBlur::FinalAmount(float radius, float& amount, int32_t& passes)
{
    if (radius < 4.0f)
    {
        amount = radius;
        passes = 1;
        return;
    }
    amount = std::sqrt(radius * radius * 0.5f);
    passes = 2;
}

long CLayerBlur::Apply(const SPass& pass)
{
    CLayer* destination = pass.m_pDestination;
    CLayer* source = pass.m_pSource;
    CImage* rendered = pass.m_pRendered;
    if (!destination || !source || !rendered || !rendered->HasPixels() ||
        rendered->GetWidth() != destination->Size().x || rendered->GetHeight() != destination->Size().y)
        return 6;
    if (!pass.m_pScratch)
        return 5;
    const gCRect layerRect(0, 0, int32_t(source->Width()), int32_t(source->Height()));
    const gCRect work = pass.m_rcWork.Intersection(layerRect);
    const gCRect rect = pass.m_rcRect.Intersection(layerRect);
    if (rect.IsEmpty() || work.IsEmpty())
        return 0;

    // Scratch positions count from the unclipped work area's corner.
    gCRect scratchWork = work;
    scratchWork.Offset(-pass.m_rcWork.left, -pass.m_rcWork.top);
    gCRect scratchRect = rect;
    scratchRect.Offset(-pass.m_rcWork.left, -pass.m_rcWork.top);
    const gCRect scratchBounds(0, 0, pass.m_pScratch->GetWidth(), pass.m_pScratch->GetHeight());
    if (scratchWork.Intersection(scratchBounds) != scratchWork || scratchRect.Intersection(scratchWork) != scratchRect)
        return 5;

    CImNav from(rendered, &work);
    CImNav scratch(pass.m_pScratch, &scratchWork);
    if (!from.GetPixels() || !scratch.GetPixels())
        return 5;
    const int32_t w = work.Width(), h = work.Height();
    // The cells' rectangle inside the scratch's work area.
    const int32_t dx = rect.left - work.left, dy = rect.top - work.top;

    const SCoverage found = PremultiplyAlphaRed(from, scratch, w, h);
    const uint64_t* reciprocals = Reciprocals();
    CPaintCellNav cells(&destination->PaintCellMap(), &rect);
    const CPaintCell zero;
    if (!found.anyPaint)
    {
        for (int32_t y = 0; y < rect.Height(); ++y)
        {
            cells.StartAt(0, y);
            for (int32_t x = 0; x < rect.Width(); ++x)
                cells.SetNext(&zero);
        }
        return 0;
    }
    const bool translucent = found.anyTranslucent;
    const bool keepAlpha = translucent && source->LayerPreserveTransparency();

    // Alpha and red. A translucent cell keeps its 16-bit alpha in the second
    // word until green and blue are divided by it.
    if (translucent)
    {
        if (long r = RunBlur(scratch, pass, [](CImNav& n, float t) { return CBlur::GaussianBlur16x2(n, t); }))
            return r;
    }
    else if (long r = RunBlur(scratch, pass, [](CImNav& n, float t) { return CBlur::GaussianBlur(n, t, 0); }))
        return r;
    for (int32_t y = 0; y < rect.Height(); ++y)
    {
        const CPixel* row = scratch.Row(dy + y) + dx;
        cells.StartAt(0, y);
        for (int32_t x = 0; x < rect.Width(); ++x)
        {
            const uint32_t word = row[x].Value();
            if (translucent)
            {
                const uint32_t a16 = word >> 16;
                CPaintCell* cell = cells.GetNext(a16 != 0 ? 0 : 1);
                if (!cell)
                    continue;
                // Where nothing shows, the colour is left for the second
                // sweep: in the final pass the cell is also the source
                // whose colour a preserved clear cell keeps.
                if (a16)
                {
                    const uint32_t red = DivideByte(word & 0xFFFF, a16, reciprocals);
                    cell->m_pxColour = CPixel((cell->m_pxColour.Value() & 0xFF00FFFFu) | red << 16);
                }
                cell->m_nHeight = uint16_t(a16);
                cell->m_nShine = 0;
                cell->m_nMetal = 0;
            }
            else
            {
                CPaintCell* cell = cells.GetNext(0);
                if (!cell)
                    continue;
                const uint32_t red = (word >> 8) & 0xFF;
                cell->m_pxColour = CPixel((cell->m_pxColour.Value() & 0x0000FFFFu) | 0xFF000000u | red << 16);
            }
        }
    }

    // Green and blue.
    PremultiplyGreenBlue(from, scratch, w, h, translucent);
    if (long r = RunBlur(scratch, pass, [](CImNav& n, float t) { return CBlur::GaussianBlur16x2(n, t); }))
        return r;
    CPaintCellNav kept(&source->PaintCellMap(), &rect);
    for (int32_t y = 0; y < rect.Height(); ++y)
    {
        const CPixel* row = scratch.Row(dy + y) + dx;
        cells.StartAt(0, y);
        if (keepAlpha)
            kept.StartAt(0, y);
        for (int32_t x = 0; x < rect.Width(); ++x)
        {
            const uint32_t word = row[x].Value();
            if (!translucent)
            {
                CPaintCell* cell = cells.GetNext(0);
                if (!cell)
                    continue;
                const uint32_t colour = (cell->m_pxColour.Value() & 0xFFFF0000u) | (word >> 16 & 0xFF00u) |
                                        (word >> 8 & 0xFFu);
                cell->m_pxColour = CPixel(colour);
                cell->m_nHeight = 0;
                cell->m_nShine = 0;
                cell->m_nMetal = 0;
                continue;
            }
            const CPaintCell* own = keepAlpha ? kept.GetNext(1) : nullptr;
            const uint32_t sourceAlpha = own ? own->m_pxColour.Value() & 0xFF000000u : 0;
            CPaintCell* cell = cells.GetNext(keepAlpha ? (sourceAlpha ? 0 : 1) : (word ? 0 : 1));
            if (!cell)
                continue;
            const uint32_t a16 = cell->m_nHeight;
            uint32_t colour = 0;
            if (a16 == 0)
                colour = keepAlpha && own ? own->m_pxColour.Value() : 0;
            else
            {
                const uint32_t red = cell->m_pxColour.Value() & 0x00FF0000u;
                // The green byte of (green16 << 16) / alpha is the quotient
                // of green16 << 8, capped where the wider one passes 0xFFFF.
                const uint32_t rgb = red | DivideByte(word >> 16, a16, reciprocals) << 8 |
                                     DivideByte(word & 0xFFFF, a16, reciprocals);
                colour = keepAlpha ? (sourceAlpha | rgb) : ((a16 >> 8) << 24 | rgb);
            }
            cell->m_pxColour = CPixel(colour);
            cell->m_nHeight = 0;
            cell->m_nShine = 0;
            cell->m_nMetal = 0;
        }
    }
    return 0;
}
