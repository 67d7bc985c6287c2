#include "CLayerBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CBlur.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "FilterCellStep.h"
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

namespace
{
// DivideByte eight pixels a step. A single-precision quotient of a capped
// numerator (below 2^24, so exact as a float) is within 2^-15 of the true
// one, which it may therefore miss by one either way at a whole number; one
// step on the remainder, in whole numbers, makes it exact. Alpha 0 divides
// by 1 and is then left out.
typedef float LayerBlurF8 __attribute__((vector_size(32)));
typedef int32_t LayerBlurI8 __attribute__((vector_size(32)));

// (Lanes go by reference: how a wide vector is passed by value depends on
// the instruction set, and each caller has its own.)
[[gnu::always_inline]] inline void LayerBlurQuotients(const LayerBlurI8& premultiplied, const LayerBlurI8& alpha16,
                                                      const LayerBlurF8& reciprocal, LayerBlurI8& q)
{
    const LayerBlurI8 n = (premultiplied < alpha16 ? premultiplied : alpha16) << 8;
    q = __builtin_convertvector(__builtin_convertvector(n, LayerBlurF8) * reciprocal, LayerBlurI8);
    const LayerBlurI8 rest = n - q * alpha16;
    q += (rest >= alpha16) & 1;
    q -= (rest < 0) & 1;
    q = q > 255 ? 255 : q;
}

[[gnu::always_inline]] inline void LayerBlurDivideRedRow(uint32_t* words, int32_t count)
{
    int32_t x = 0;
    for (; x + 8 <= count; x += 8)
    {
        LayerBlurI8 w;
        __builtin_memcpy(&w, words + x, sizeof w);
        const LayerBlurI8 a16 = (w >> 16) & 0xFFFF;
        const LayerBlurI8 none = a16 == 0;
        const LayerBlurI8 d = none ? 1 : a16;
        const LayerBlurF8 reciprocal = 1.0f / __builtin_convertvector(d, LayerBlurF8);
        LayerBlurI8 red;
        LayerBlurQuotients(w & 0xFFFF, d, reciprocal, red);
        const LayerBlurI8 out = none ? w : (w & int32_t(0xFFFF0000u)) | red;
        __builtin_memcpy(words + x, &out, sizeof out);
    }
    for (; x < count; ++x)
        if (const uint32_t a16 = words[x] >> 16)
            words[x] = (words[x] & 0xFFFF0000u) | CLayerBlur::DivideByte(words[x] & 0xFFFF, a16);
}

[[gnu::always_inline]] inline void LayerBlurDivideGreenBlueRow(const uint32_t* words, const uint32_t* alpha16,
                                                               uint32_t* out, int32_t count)
{
    int32_t x = 0;
    for (; x + 8 <= count; x += 8)
    {
        LayerBlurI8 w, a16;
        __builtin_memcpy(&w, words + x, sizeof w);
        __builtin_memcpy(&a16, alpha16 + x, sizeof a16);
        const LayerBlurI8 none = a16 == 0;
        const LayerBlurI8 d = none ? 1 : a16;
        const LayerBlurF8 reciprocal = 1.0f / __builtin_convertvector(d, LayerBlurF8);
        // The green byte of (green16 << 16) / alpha is the quotient of
        // green16 << 8, capped where the wider one passes 0xFFFF.
        LayerBlurI8 green, blue;
        LayerBlurQuotients((w >> 16) & 0xFFFF, d, reciprocal, green);
        LayerBlurQuotients(w & 0xFFFF, d, reciprocal, blue);
        const LayerBlurI8 result = none ? 0 : (green << 8 | blue);
        __builtin_memcpy(out + x, &result, sizeof result);
    }
    for (; x < count; ++x)
    {
        const uint32_t a16 = alpha16[x];
        out[x] = a16 ? CLayerBlur::DivideByte(words[x] >> 16, a16) << 8 | CLayerBlur::DivideByte(words[x] & 0xFFFF, a16)
                     : 0;
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target("avx2")]] void LayerBlurDivideRedRowAvx2(uint32_t* words, int32_t count)
{
    LayerBlurDivideRedRow(words, count);
}

[[gnu::target("avx2")]] void LayerBlurDivideGreenBlueRowAvx2(const uint32_t* words, const uint32_t* alpha16,
                                                             uint32_t* out, int32_t count)
{
    LayerBlurDivideGreenBlueRow(words, alpha16, out, count);
}

bool LayerBlurHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif
} // namespace

void CLayerBlur::DivideRedRow(uint32_t* words, int32_t count)
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    if (LayerBlurHasAvx2())
        return LayerBlurDivideRedRowAvx2(words, count);
#endif
    LayerBlurDivideRedRow(words, count);
}

void CLayerBlur::DivideGreenBlueRow(const uint32_t* words, const uint32_t* alpha16, uint32_t* out, int32_t count)
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    if (LayerBlurHasAvx2())
        return LayerBlurDivideGreenBlueRowAvx2(words, alpha16, out, count);
#endif
    LayerBlurDivideGreenBlueRow(words, alpha16, out, count);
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
        // The red quotients of the row first, side by side; the alpha stays
        // in the high half for the cells.
        uint32_t* row = reinterpret_cast<uint32_t*>(scratch.Row(dy + y) + dx);
        if (translucent)
            DivideRedRow(row, rect.Width());
        cells.StartAt(0, y);
        for (int32_t x = 0; x < rect.Width(); ++x)
        {
            const uint32_t word = row[x];
            if (translucent)
            {
                const uint32_t a16 = word >> 16;
                CPaintCell* cell = FilterCellStep::Next(cells, a16 != 0 ? 0 : 1);
                if (!cell)
                    continue;
                // Where nothing shows, the colour is left for the second
                // sweep: in the final pass the cell is also the source
                // whose colour a preserved clear cell keeps.
                if (a16)
                    cell->m_pxColour = CPixel((cell->m_pxColour.Value() & 0xFF00FFFFu) | (word & 0xFFu) << 16);
                cell->m_nHeight = uint16_t(a16);
                cell->m_nShine = 0;
                cell->m_nMetal = 0;
            }
            else
            {
                CPaintCell* cell = FilterCellStep::Next(cells, 0);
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
    if (!translucent)
    {
        for (int32_t y = 0; y < rect.Height(); ++y)
        {
            const CPixel* row = scratch.Row(dy + y) + dx;
            cells.StartAt(0, y);
            for (int32_t x = 0; x < rect.Width(); ++x)
            {
                CPaintCell* cell = FilterCellStep::Next(cells, 0);
                if (!cell)
                    continue;
                const uint32_t word = row[x].Value();
                const uint32_t colour = (cell->m_pxColour.Value() & 0xFFFF0000u) | (word >> 16 & 0xFF00u) |
                                        (word >> 8 & 0xFFu);
                cell->m_pxColour = CPixel(colour);
                cell->m_nHeight = 0;
                cell->m_nShine = 0;
                cell->m_nMetal = 0;
            }
        }
        return 0;
    }
    // Each row in three steps: the cells found with the alphas they keep,
    // green and blue divided by those alphas side by side, the cells
    // written. (A cell is only ever read and written at its own place, so
    // a destination that is the source reads the same values.)
    CPaintCellNav kept(&source->PaintCellMap(), &rect);
    const size_t width = size_t(rect.Width());
    std::vector<CPaintCell*> rowCells(width);
    std::vector<uint32_t> rowAlpha(width), rowKept(keepAlpha ? width : 0), rowGreenBlue(width);
    for (int32_t y = 0; y < rect.Height(); ++y)
    {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(scratch.Row(dy + y) + dx);
        cells.StartAt(0, y);
        if (keepAlpha)
            kept.StartAt(0, y);
        for (size_t x = 0; x < width; ++x)
        {
            CPaintCell* cell = nullptr;
            if (keepAlpha)
            {
                const CPaintCell* own = FilterCellStep::Next(kept, 1);
                const uint32_t colour = own ? own->m_pxColour.Value() : 0;
                rowKept[x] = colour;
                cell = FilterCellStep::Next(cells, colour >> 24 ? 0 : 1);
            }
            else
                cell = FilterCellStep::Next(cells, row[x] ? 0 : 1);
            rowCells[x] = cell;
            rowAlpha[x] = cell ? cell->m_nHeight : 0;
        }
        DivideGreenBlueRow(row, rowAlpha.data(), rowGreenBlue.data(), int32_t(width));
        for (size_t x = 0; x < width; ++x)
        {
            CPaintCell* cell = rowCells[x];
            if (!cell)
                continue;
            const uint32_t a16 = rowAlpha[x];
            uint32_t colour = keepAlpha ? rowKept[x] : 0;
            if (a16 != 0)
            {
                const uint32_t rgb = (cell->m_pxColour.Value() & 0x00FF0000u) | rowGreenBlue[x];
                colour = keepAlpha ? ((colour & 0xFF000000u) | rgb) : ((a16 >> 8) << 24 | rgb);
            }
            cell->m_pxColour = CPixel(colour);
            cell->m_nHeight = 0;
            cell->m_nShine = 0;
            cell->m_nMetal = 0;
        }
    }
    return 0;
}
