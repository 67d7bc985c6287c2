#include <algorithm>
#include <cstdint>
#include <cstring>

#include "CImNav.h"
#include "CMemBlockT.h"
#include "CPaintCellNav.h"
#include "CPaintCellResample.h"
#include "gCMaths.h"

// Resampling between a cursor's cells and another cursor's cells or a 32-bit
// image. One scheme serves the whole call: when the source is at least twice
// the destination along either axis every destination cell is an
// alpha-weighted box average of the source cells it covers, otherwise a
// bilinear sample with the edges clamped.
//
// Source cells are read a whole row at a time through one StartAt and one
// read step per column, into a row buffer; a destination row is written only
// after every source row it needs has been read, so reads and writes never
// interleave within a row. Box sums are 64-bit: a large shrink sums more
// cells than channel × alpha sums of 32 bits can hold.

using namespace PaintCellResample;

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellnavstretch
{
// Sums over one destination cell's block: the colour's and the rest of the
// cell's.
struct SBoxSum : SColourSum
{
    uint64_t height, shine, metal, wet;

    void AddCell(const CPaintCell& cell)
    {
        AddColour(cell.m_pxColour.Value());
        height += cell.m_nHeight;
        shine += cell.m_nShine & 0xFEu;
        metal += cell.m_nMetal;
        wet += cell.m_nShine & 1u;
    }
    // Channels averaged by alpha, alpha by the area: a lone opaque cell
    // among absent ones keeps its colour and only thins out.
    uint32_t Colour(uint64_t area) const
    {
        if (alpha == 0)
            return 0;
        return uint32_t(alpha / area) << 24 | uint32_t(red / alpha) << 16 |
               uint32_t(green / alpha) << 8 | uint32_t(blue / alpha);
    }
    // Relief, shine and metal average over the area even where nothing has
    // colour; the block is wet when most of its cells are.
    CPaintCell Cell(uint64_t area) const
    {
        CPaintCell cell;
        cell.m_pxColour = CPixel(Colour(area));
        cell.m_nHeight = uint16_t(height / area);
        cell.m_nShine = uint8_t(((shine / area) & 0xFE) | (wet > (area >> 1) ? 1u : 0u));
        cell.m_nMetal = uint8_t(metal / area);
        return cell;
    }
};

// --- Bilinear sample ---

// An image pixel at the first or last column: only the vertical neighbours
// mix, and a transparent one takes its partner's colour so that the edge
// fades without darkening.
uint32_t EdgeSample(uint32_t top, uint32_t bottom, uint32_t fy)
{
    const bool topPaint = (top >> 24) != 0, bottomPaint = (bottom >> 24) != 0;
    const uint32_t t = topPaint ? top : bottom & 0x00FFFFFFu;
    const uint32_t b = topPaint && !bottomPaint ? top & 0x00FFFFFFu : bottom;
    return CPixel::LerpPixel256(CPixel(t), CPixel(b), fy + (fy >> 7)).Value();
}

// --- Sources and destinations ---

// An absent cell reads as the zero cell.
void TakeCell(CPaintCell* out, const CPaintCell* cell)
{
    if (cell)
        *out = *cell;
    else
        std::memset(static_cast<void*>(out), 0, sizeof(CPaintCell));
}
using CCellRows = CNavRows<CPaintCell, TakeCell>;

// The scratch of one call: per-axis spans or taps and the per-column sums.
struct SScratch
{
    CMemBlockT<SSpan> spansX, spansY;
    CMemBlockT<STap> tapsX, tapsY;
    CMemBlockT<SBoxSum> sums;

    bool MakeBox(int32_t dw, int32_t dh, int32_t stepX, int32_t stepY)
    {
        if (!spansX.Resize(static_cast<unsigned long>(dw), 0) ||
            !spansY.Resize(static_cast<unsigned long>(dh), 0) ||
            !sums.Resize(static_cast<unsigned long>(dw), 0))
            return false;
        MakeSpans(spansX.m_pData, dw, stepX);
        MakeSpans(spansY.m_pData, dh, stepY);
        return true;
    }
    bool MakeTaps(int32_t sw, int32_t sh, int32_t dw, int32_t dh, int32_t stepX, int32_t stepY,
                  bool smooth)
    {
        if (!tapsX.Resize(static_cast<unsigned long>(dw), 0) ||
            !tapsY.Resize(static_cast<unsigned long>(dh), 0))
            return false;
        PaintCellResample::MakeTaps(tapsX.m_pData, dw, sw, stepX, smooth);
        PaintCellResample::MakeTaps(tapsY.m_pData, dh, sh, stepY, smooth);
        return true;
    }
};

// Every destination row of the box path: the sums of its source rows, column
// block by column block, then one value per destination column. `rowOf`
// gives a source row, `add` adds a source element to a sum, `put` takes the
// finished row's sums.
template <class RowOf, class Add, class Put>
void BoxRows(SScratch& s, int32_t dw, int32_t dh, RowOf rowOf, Add add, Put put)
{
    SBoxSum* sums = s.sums.m_pData;
    const SSpan* columns = s.spansX.m_pData;
    for (int32_t j = 0; j < dh; ++j)
    {
        const SSpan rows = s.spansY.m_pData[j];
        std::memset(static_cast<void*>(sums), 0, size_t(dw) * sizeof(SBoxSum));
        for (int32_t y = rows.first; y < rows.end; ++y)
        {
            const auto* row = rowOf(y);
            for (int32_t i = 0; i < dw; ++i)
                for (int32_t x = columns[i].first; x < columns[i].end; ++x)
                    add(sums[i], row[x]);
        }
        put(j, uint64_t(rows.end - rows.first));
    }
}
} // namespace paintcellnavstretch

long CPaintCellNav::StretchHiQ(CImNav& source)
{
    const int32_t sw = source.m_nWidth, sh = source.m_nHeight;
    const int32_t dw = m_nAreaWidth, dh = m_nAreaHeight;
    if (sw <= 0 || sh <= 0 || !source.GetPixels() || dw <= 0 || dh <= 0)
        return 0;
    if (!SidesFit(sw, sh, dw, dh))
        return 6;
    const int32_t stepX = StepOf(sw, dw), stepY = StepOf(sh, dh);
    auto pixelRow = [&source](int32_t y)
    { return reinterpret_cast<const uint32_t*>(source.Row(y)); };

    paintcellnavstretch::SScratch s;
    if (UsesBox(stepX, stepY))
    {
        if (!s.MakeBox(dw, dh, stepX, stepY))
            return 5;
        paintcellnavstretch::BoxRows(
            s, dw, dh, pixelRow, [](paintcellnavstretch::SBoxSum& sum, uint32_t pixel) { sum.AddColour(pixel); },
            [&](int32_t j, uint64_t rows)
            {
                StartAt(0, j);
                for (int32_t i = 0; i < dw; ++i)
                {
                    const uint64_t area =
                        rows * uint64_t(s.spansX.m_pData[i].end - s.spansX.m_pData[i].first);
                    CPaintCell cell;
                    cell.m_pxColour = CPixel(s.sums.m_pData[i].Colour(area));
                    SetNext(&cell);
                }
            });
        return 0;
    }

    if (!s.MakeTaps(sw, sh, dw, dh, stepX, stepY, false))
        return 5;
    for (int32_t j = 0; j < dh; ++j)
    {
        const STap ty = s.tapsY.m_pData[j];
        const uint32_t *top = pixelRow(ty.a), *bottom = pixelRow(ty.b);
        StartAt(0, j);
        for (int32_t i = 0; i < dw; ++i)
        {
            const STap tx = s.tapsX.m_pData[i];
            CPaintCell cell;
            cell.m_pxColour = CPixel(tx.interior ? SafeBlerp(top[tx.a], top[tx.b], bottom[tx.a],
                                                             bottom[tx.b], tx.weight, ty.weight)
                                                 : paintcellnavstretch::EdgeSample(top[tx.a], bottom[tx.a], ty.weight));
            SetNext(&cell);
        }
    }
    return 0;
}

long CPaintCellNav::StretchHiQ(CPaintCellNav& source, int32_t linear)
{
    const int32_t sw = source.m_nAreaWidth, sh = source.m_nAreaHeight;
    const int32_t dw = m_nAreaWidth, dh = m_nAreaHeight;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return 0;
    if (!SidesFit(sw, sh, dw, dh))
        return 6;
    const int32_t stepX = StepOf(sw, dw), stepY = StepOf(sh, dh);

    paintcellnavstretch::SScratch s;
    paintcellnavstretch::CCellRows rows(source);
    if (!rows.Allocate())
        return 5;
    auto cellRow = [&rows](int32_t y) { return rows.Row(y); };

    if (UsesBox(stepX, stepY))
    {
        if (!s.MakeBox(dw, dh, stepX, stepY))
            return 5;
        paintcellnavstretch::BoxRows(
            s, dw, dh, cellRow, [](paintcellnavstretch::SBoxSum& sum, const CPaintCell& cell) { sum.AddCell(cell); },
            [&](int32_t j, uint64_t blockRows)
            {
                StartAt(0, j);
                for (int32_t i = 0; i < dw; ++i)
                {
                    const uint64_t area =
                        blockRows * uint64_t(s.spansX.m_pData[i].end - s.spansX.m_pData[i].first);
                    const CPaintCell cell = s.sums.m_pData[i].Cell(area);
                    SetNext(&cell);
                }
            });
        return 0;
    }

    if (!s.MakeTaps(sw, sh, dw, dh, stepX, stepY, linear == 0))
        return 5;
    for (int32_t j = 0; j < dh; ++j)
    {
        const STap ty = s.tapsY.m_pData[j];
        // Both rows are read before this row is written: `source` may be
        // this very cursor.
        const CPaintCell* top = rows.Row(ty.a);
        const CPaintCell* bottom = rows.Row(ty.b);
        StartAt(0, j);
        for (int32_t i = 0; i < dw; ++i)
        {
            const STap tx = s.tapsX.m_pData[i];
            const CPaintCell &tl = top[tx.a], &tr = top[tx.b], &bl = bottom[tx.a],
                             &br = bottom[tx.b];
            if (tl.IsEmpty() && tr.IsEmpty() && bl.IsEmpty() && br.IsEmpty())
            {
                SetNext(nullptr);
                continue;
            }
            CPaintCell cell;
            cell.Blerp(tl, tr, bl, br, int32_t(tx.weight), int32_t(ty.weight));
            SetNext(&cell);
        }
    }
    return 0;
}

long CPaintCellNav::StretchHiQToDest(CImNav& destination)
{
    const int32_t sw = m_nAreaWidth, sh = m_nAreaHeight;
    const int32_t dw = destination.m_nWidth, dh = destination.m_nHeight;
    if (dw <= 0 || dh <= 0 || !destination.GetPixels() || sw <= 0 || sh <= 0)
        return 0;
    if (!SidesFit(sw, sh, dw, dh))
        return 6;
    const int32_t stepX = StepOf(sw, dw), stepY = StepOf(sh, dh);
    auto pixelRow = [&destination](int32_t y)
    { return reinterpret_cast<uint32_t*>(destination.Row(y)); };

    paintcellnavstretch::SScratch s;
    paintcellnavstretch::CCellRows rows(*this);
    if (!rows.Allocate())
        return 5;
    auto cellRow = [&rows](int32_t y) { return rows.Row(y); };

    if (UsesBox(stepX, stepY))
    {
        if (!s.MakeBox(dw, dh, stepX, stepY))
            return 5;
        paintcellnavstretch::BoxRows(
            s, dw, dh, cellRow,
            [](paintcellnavstretch::SBoxSum& sum, const CPaintCell& cell) { sum.AddColour(cell.m_pxColour.Value()); },
            [&](int32_t j, uint64_t blockRows)
            {
                uint32_t* out = pixelRow(j);
                for (int32_t i = 0; i < dw; ++i)
                    out[i] = s.sums.m_pData[i].Colour(
                        blockRows * uint64_t(s.spansX.m_pData[i].end - s.spansX.m_pData[i].first));
            });
        return 0;
    }

    if (!s.MakeTaps(sw, sh, dw, dh, stepX, stepY, false))
        return 5;
    for (int32_t j = 0; j < dh; ++j)
    {
        const STap ty = s.tapsY.m_pData[j];
        const CPaintCell* top = rows.Row(ty.a);
        const CPaintCell* bottom = rows.Row(ty.b);
        uint32_t* out = pixelRow(j);
        for (int32_t i = 0; i < dw; ++i)
        {
            const STap tx = s.tapsX.m_pData[i];
            out[i] = SafeBlerp(top[tx.a].m_pxColour.Value(), top[tx.b].m_pxColour.Value(),
                               bottom[tx.a].m_pxColour.Value(), bottom[tx.b].m_pxColour.Value(),
                               tx.weight, ty.weight);
        }
    }
    return 0;
}
