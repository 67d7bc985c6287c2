// The soft blend: the dab steps pixel by pixel along the segment, each pixel
// of it carrying a paint cell picked up one step behind and laid down with a
// Gaussian fall-off, so that the paint is smeared forward.
#include <algorithm>
#include <cmath>

#include "CImNav16.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CPaintCellTileNav.h"
#include "CSmudgeNew.h"
#include "HeadToolMaths.h"

using namespace HeadTool;

namespace
{
// The source of a row one step behind the dab: false when the row takes
// nothing (it lies off the map, or the step has no direction).
bool SourceRow(const gCRect& canvas, long j, float dx, float dy, const CPaintCellMap& map, long& sx, long& sy)
{
    sy = Nint(float(canvas.top + j) - dy);
    sx = Nint(float(canvas.left) - dx);
    return sy >= 0 && sy < map.Height() && sx < map.Width();
}

// Under this vertical move per step a row's pick-up rounds to the row itself,
// with room for the rounding of the reals near a half.
constexpr float kSameRowStep = 0.49f;
} // namespace

long CSmudgeNew::DoBlendTypeSoft(CLayerNavs* navs, gCRect& area)
{
    area = gCRect(0, 0, 0, 0);
    const float length = m_rStepDistance;
    // A segment without length has no direction to smear along.
    if (!(length > 0.0f))
        return 0;
    if (!navs || !navs->m_pLayerCells)
        return 5;
    const CStrokePoint& point = m_segEnd.m_Point;
    const gCRPoint c(point.m_rX, point.m_rY), p = m_ptLastDrawn;
    const gCRPoint d(c.x - p.x, c.y - p.y);
    const float r = ToolPixelSize(point) / 2.0f;
    area = gCRect(int32_t(std::min(Nint(p.x - r), Nint(c.x - r))), int32_t(std::min(Nint(p.y - r), Nint(c.y - r))),
                  int32_t(std::max(Nint(p.x + r), Nint(c.x + r))), int32_t(std::max(Nint(p.y + r), Nint(c.y + r))));
    if (long e = Protect(navs, area))
        return e;
    int32_t width = 0, height = 0;
    PaintArea(navs, width, height);
    const long n = std::max(1L, Nint(length));
    const float w = (c.x + r) - (c.x - r);
    // The step's vertical move as the chunks work it out.
    const float dy = (m_ptDrawn.y - m_ptLastDrawn.y) / length;
    for (long k = n - 1; k >= 0; --k)
    {
        const float t = float(k) / float(n);
        const gCRPoint s(c.x - d.x * t, c.y - d.y * t);
        const int32_t left = int32_t(Nint(s.x - w / 2.0f)) - 1, right = int32_t(Nint(s.x + w / 2.0f)) + 1;
        const int32_t top = int32_t(Nint(s.y - w / 2.0f)) - 1, bottom = int32_t(Nint(s.y + w / 2.0f)) + 1;
        const int32_t bw = right - left, bh = bottom - top;
        if (!m_tileSmear.HasPixels() || m_tileSmear.GetWidth() < bw || m_tileSmear.GetHeight() < bh)
        {
            // The carried paint only grows during a stroke.
            const bool had = m_tileSmear.HasPixels() != 0;
            if (long e = m_tileSmear.SetSize(had ? std::max(m_tileSmear.GetWidth(), bw) : bw,
                                             had ? std::max(m_tileSmear.GetHeight(), bh) : bh))
                return e;
            CPaintCellMap::CPaintCellTileNav(&m_tileSmear, nullptr).Fill(EmptyMarker());
            m_fClearSmearBuffer = 0;
        }
        else if (m_fClearSmearBuffer)
        {
            const gCRect used(0, 0, bw, bh);
            CPaintCellMap::CPaintCellTileNav(&m_tileSmear, &used).Fill(EmptyMarker());
            m_fClearSmearBuffer = 0;
        }
        const gCRect clipped(std::max(left, 0), std::max(top, 0), std::min(right, width), std::min(bottom, height));
        if (clipped.IsEmpty())
            continue;
        gCRect buffer = clipped;
        buffer.Offset(-left, -top);
        // Every pick-up reads the layer one step behind before any cell of
        // this step is written. A step that moves less than half a row up or
        // down picks up from each row's own row, which only that row's chunk
        // writes: each chunk then picks up and lays down in one job, and a
        // group works every cell twice, which is what the split weighs.
        const bool oneJob = std::fabs(dy) < kSameRowStep;
        const long rows = clipped.Height();
        const long chunks = ChunkCount(rows, clipped.Width() * (oneJob ? 2 : 1));
        if (chunks < 2)
        {
            if (long e = SoftBlendAccumChunk(navs, clipped, buffer, s, 0, rows))
                return e;
            if (long e = SoftBlendApplyChunk(navs, clipped, buffer, s, r, 0, rows))
                return e;
            continue;
        }
        long used = 0;
        if (long e = MakeChunks(m_aSoftBlendThreadData, chunks, rows, RowsPerChunk(rows, chunks, 4), used,
                                [&](SSoftBlendThreadData& job, long first, long end) {
                                    job = SSoftBlendThreadData{navs, clipped, buffer, s.x, s.y, r, first, end, 0};
                                }))
            return e;
        if (oneJob)
        {
            if (long e = RunChunks(m_aSoftBlendThreadData, used, SoftBlendStepThreadEntry))
                return e;
            continue;
        }
        if (long e = RunChunks(m_aSoftBlendThreadData, used, SoftBlendAccumThreadEntry))
            return e;
        if (long e = RunChunks(m_aSoftBlendThreadData, used, SoftBlendApplyThreadEntry))
            return e;
    }
    return 0;
}

void CSmudgeNew::SoftBlendAccumThreadEntry(void* engine, void* data)
{
    auto* job = static_cast<SSoftBlendThreadData*>(data);
    job->m_nResult = static_cast<CSmudgeNew*>(engine)->SoftBlendAccumChunk(
        job->m_pNavs, job->m_rcCanvas, job->m_rcBuffer, gCRPoint(job->m_rX, job->m_rY), job->m_nFirstRow,
        job->m_nEndRow);
}

void CSmudgeNew::SoftBlendStepThreadEntry(void* engine, void* data)
{
    SoftBlendAccumThreadEntry(engine, data);
    if (static_cast<SSoftBlendThreadData*>(data)->m_nResult == 0)
        SoftBlendApplyThreadEntry(engine, data);
}

void CSmudgeNew::SoftBlendApplyThreadEntry(void* engine, void* data)
{
    auto* job = static_cast<SSoftBlendThreadData*>(data);
    job->m_nResult = static_cast<CSmudgeNew*>(engine)->SoftBlendApplyChunk(
        job->m_pNavs, job->m_rcCanvas, job->m_rcBuffer, gCRPoint(job->m_rX, job->m_rY), job->m_rRadius,
        job->m_nFirstRow, job->m_nEndRow);
}

long CSmudgeNew::SoftBlendAccumChunk(CLayerNavs* navs, const gCRect& canvas, const gCRect& buffer, const gCRPoint&,
                                     long firstRow, long endRow)
{
    const float length = m_rStepDistance;
    if (!(length > 0.0f))
        return 0;
    const float dx = (m_ptDrawn.x - m_ptLastDrawn.x) / length, dy = (m_ptDrawn.y - m_ptLastDrawn.y) / length;
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    CPaintCellNav source(map, nullptr);
    CPaintCellMap::CPaintCellTileNav carried(&m_tileSmear, nullptr);
    if (!carried.IsLocked())
        return 5;
    CImNav16* mask = navs->m_pScratchCells ? navs->m_pMask : nullptr;
    const float toward = 1.0f - m_rSegSmearCarry;
    const int32_t width = canvas.Width();
    for (long j = firstRow; j < endRow; ++j)
    {
        long sx = 0, sy = 0;
        if (!SourceRow(canvas, j, dx, dy, *map, sx, sy))
            continue;
        const int32_t y = canvas.top + int32_t(j);
        const uint16_t* maskRow = mask && y < mask->m_nHeight ? mask->Row(y) : nullptr;
        CPaintCell* row = carried.Row(buffer.top + int32_t(j)) + buffer.left;
        const int32_t first = sx < 0 ? int32_t(-sx) : 0;
        const int32_t end = int32_t(std::min<long>(width, map->Width() - sx));
        if (first >= end)
            continue;
        source.StartAt(int32_t(sx) + first, int32_t(sy));
        for (int32_t i = first; i < end; ++i)
        {
            const CPaintCell* cell = source.GetNext(1);
            const int32_t x = canvas.left + i;
            if (maskRow && x < mask->m_nWidth && Unselected(maskRow[x]))
                continue;
            const CPaintCell picked = cell ? *cell : CPaintCell();
            CPaintCell& b = row[i];
            if (IsEmptyMarker(b))
                b = picked;
            else
                m_BlendProfile.LerpAB(b, picked, toward);
        }
    }
    source.Unlock();
    return 0;
}

long CSmudgeNew::SoftBlendApplyChunk(CLayerNavs* navs, const gCRect& canvas, const gCRect& buffer,
                                     const gCRPoint& position, float radius, long firstRow, long endRow)
{
    const float length = m_rStepDistance;
    if (!(length > 0.0f) || !(radius > 0.0f) || !(m_rLastPixelSize > 0.0f))
        return 0;
    const float dx = (m_ptDrawn.x - m_ptLastDrawn.x) / length, dy = (m_ptDrawn.y - m_ptLastDrawn.y) / length;
    const float strength = MeanWeightFactor() * 80.0f / m_rLastPixelSize * 150.0f / 255.0f;
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    CPaintCellNav cells(map, nullptr);
    CPaintCellMap::CPaintCellTileNav carried(&m_tileSmear, nullptr);
    if (!carried.IsLocked())
        return 5;
    CImNav16* mask = navs->m_pScratchCells ? navs->m_pMask : nullptr;
    const bool preserve = navs->m_pLayer && navs->m_pLayer->LayerPreserveTransparency();
    const CPixel paper = PaperColour();
    const int32_t width = canvas.Width();
    int32_t changedTop = INT32_MAX, changedBottom = -1;
    long result = 0;
    for (long j = firstRow; j < endRow; ++j)
    {
        long sx = 0, sy = 0;
        if (!SourceRow(canvas, j, dx, dy, *map, sx, sy))
            continue;
        const int32_t y = canvas.top + int32_t(j);
        const uint16_t* maskRow = mask && y < mask->m_nHeight ? mask->Row(y) : nullptr;
        const CPaintCell* row = carried.Row(buffer.top + int32_t(j)) + buffer.left;
        const float fy = (float(y) - position.y) / radius;
        int32_t least = INT32_MAX, greatest = -1;
        cells.StartAt(canvas.left, y);
        for (int32_t i = 0; i < width; ++i)
        {
            const int32_t x = canvas.left + i;
            const float fx = (float(x) - position.x) / radius;
            const float D = fx * fx + fy * fy;
            const CPaintCell& b = row[i];
            const int32_t open = OpennessAt(mask, maskRow, x);
            float w = 0.0f;
            bool act = D < 1.0f && !IsEmptyMarker(b) && open >= 255;
            if (act)
            {
                w = std::min(1.0f, Gauss(D) * strength);
                act = w > 0.0f;
            }
            act = act && KeepIfPartly(navs, open, x, y, result);
            // Cells outside the round dab, or left alone, never make a tile.
            CPaintCell* cell = cells.GetNext(act ? 0 : 1);
            if (!act || !cell)
                continue;
            const uint32_t a0 = cell->m_pxColour.A();
            const uint8_t wet = cell->m_nShine & 1u;
            m_BlendProfile.LerpAB(*cell, b, w);
            cell->m_nShine = uint8_t((cell->m_nShine & 0xFEu) | wet);
            if (preserve)
                SmudgeKeepAlpha(a0, *cell, paper);
            least = std::min(least, x);
            greatest = std::max(greatest, x);
        }
        MarkRow(y, least, greatest, true, changedTop, changedBottom);
    }
    cells.Unlock();
    MarkRows(changedTop, changedBottom, true);
    return result;
}
