// The scan conversion of a segment's quadrilateral: row spans from its edges
// and long sides, anti-aliased along the sides, each covered cell handed to
// PutToSurface with its position in the segment and the paper grain, under
// the selection mask and the layer's preserve-transparency rule, and the
// changed cells marked dirty on the canvas. Rows are independent of each
// other, so any split of them among workers writes the same cells.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <mutex>
#include <vector>

#include "CCanvasFace.h"
#include "CImNav16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CToolBase.h"
#include "PaperGrain.h"
#include "SpanCoverage.h"
#include "StrokeGeometry.h"
#include "gCMaths.h"

using namespace StrokeGeometry;
using SpanCoverage::SSpan;

// Named, so that its helpers never meet another file's in a unity build.
namespace toolbasetraverse
{
constexpr float kNone = -1.0e7f;

// What a mask value leaves of the paint: 65025 for none masked, at most 254
// for fully masked.
int32_t Openness(uint16_t v)
{
    return (255 - (v & 255)) * (255 - (v >> 8));
}

bool PartlyMasked(uint16_t v)
{
    const int32_t c = Openness(v);
    return c > 254 && c != 65025;
}

// The quadrilateral as every row of it needs it.
struct SQuad
{
    gCRPoint sl, sr, el, er;
    // The start and end edges as the mode bounds them.
    gCRPoint s0, s1, e0, e1;
    bool useLeft = true, useRight = true;
    bool topFlat = false, bottomFlat = false;
    int32_t first = 0, end = 0;
    float m1 = 0.0f, m2 = 0.0f;
    float wL = 0.0f, wR = 0.0f, kL = 1.0f, kR = 1.0f;
};

float RampWidth(const gCRPoint& a, const gCRPoint& b)
{
    return a.y == b.y ? 0.0f : std::fabs((b.x - a.x) / (b.y - a.y));
}

float RampSlope(float w)
{
    return w > 1.0f ? 1.0f / w : 1.0f;
}

void Flats(const gCRPoint& sl, const gCRPoint& sr, const gCRPoint& el, const gCRPoint& er, bool& top, bool& bottom)
{
    top = (el.y == sl.y && el.y < er.y) || (er.y == sr.y && er.y < el.y);
    bottom = (el.y == sl.y && el.y > er.y) || (er.y == sr.y && er.y > el.y);
}

void Rows(const gCRPoint& sl, const gCRPoint& sr, const gCRPoint& el, const gCRPoint& er, int32_t mapHeight,
          int32_t& first, int32_t& end)
{
    bool top, bottom;
    Flats(sl, sr, el, er, top, bottom);
    const float minY = std::min({sl.y, sr.y, el.y, er.y}), maxY = std::max({sl.y, sr.y, el.y, er.y});
    first = int32_t(Round(std::max(0.0f, minY + (top ? 0.0f : 0.5f))));
    end = std::min(int32_t(Round(maxY + (bottom ? 1.0f : 0.5f))), mapHeight);
}

SQuad Quad(const CToolBase& tool, uint32_t mode, const gCRPoint& crossing, int32_t mapHeight)
{
    SQuad q;
    q.sl = tool.m_segStart.m_ptLeft;
    q.sr = tool.m_segStart.m_ptRight;
    q.el = tool.m_segEnd.m_ptLeft;
    q.er = tool.m_segEnd.m_ptRight;
    q.s0 = q.sl, q.s1 = q.sr, q.e0 = q.el, q.e1 = q.er;
    if (mode == CToolBase::kTraverseFoldRight)
    {
        q.s0 = crossing;
        q.e0 = crossing;
        q.useLeft = false;
    }
    else if (mode == CToolBase::kTraverseFoldLeft)
    {
        q.s1 = crossing;
        q.e1 = crossing;
        q.useRight = false;
    }
    Flats(q.sl, q.sr, q.el, q.er, q.topFlat, q.bottomFlat);
    Rows(q.sl, q.sr, q.el, q.er, mapHeight, q.first, q.end);
    float ys[4] = {q.sl.y, q.sr.y, q.el.y, q.er.y};
    std::sort(ys, ys + 4);
    q.m1 = float(Round(ys[1]));
    q.m2 = float(Round(ys[2]));
    q.wL = RampWidth(q.sl, q.el);
    q.wR = RampWidth(q.sr, q.er);
    q.kL = RampSlope(q.wL);
    q.kR = RampSlope(q.wR);
    return q;
}

float EdgeAcross(float y, const gCRPoint& a, const gCRPoint& b)
{
    const float d = b.y - a.y;
    return (y - a.y) / (d == 0.0f ? 1.0f : d);
}

// The ends of row y; false when the row crosses nothing.
bool SpanEnds(const SQuad& q, float y, SSpan& span)
{
    long count = 0;
    bool start = false, end = false;
    const float xs = YIntersection(q.s0, q.s1, y);
    if (xs != kNone)
    {
        span.left = CToolBase::CAACalcVar{xs, gCRPoint(0.0f, EdgeAcross(y, q.sl, q.sr)), 0, xs, 1.0f};
        span.right = span.left;
        start = true;
        count = 1;
    }
    const float xe = YIntersection(q.e0, q.e1, y);
    if (xe != kNone)
    {
        const CToolBase::CAACalcVar at{xe, gCRPoint(1.0f, EdgeAcross(y, q.el, q.er)), 0, xe, 1.0f};
        if (!start)
        {
            span.left = span.right = at;
        }
        else
        {
            if (xe <= span.left.m_rX)
                span.left = at;
            if (xe >= span.right.m_rX)
                span.right = at;
        }
        end = true;
        count = start ? 2 : 1;
    }
    if (!(start && end))
    {
        if (q.useLeft)
            CToolBase::AATest(count, 2, y, q.sl, q.el, gCRPoint(0.0f, 0.0f), gCRPoint(1.0f, 0.0f), q.wL, q.kL,
                              span.left, span.right);
        if (q.useRight && count < 2)
            CToolBase::AATest(count, 2, y, q.sr, q.er, gCRPoint(0.0f, 1.0f), gCRPoint(1.0f, 1.0f), q.wR, q.kR,
                              span.left, span.right);
    }
    return count > 0;
}

// Near a middle corner, an end without a ramp takes one from a long side
// that runs on past its corner close by.
void ExtendRamps(const SQuad& q, float y, SSpan& s)
{
    struct SSide
    {
        bool use;
        gCRPoint a, b;
        float w, k;
    };
    const SSide sides[2] = {{q.useLeft, q.sl, q.el, q.wL, q.kL}, {q.useRight, q.sr, q.er, q.wR, q.kR}};
    if (!s.left.m_fRamp)
        for (const SSide& side : sides)
        {
            const float x = side.use ? YIntersectionExtrapolate(side.a, side.b, y) : kNone;
            if (x != kNone && x < s.left.m_rX && s.left.m_rX - x < side.w + 0.5f)
            {
                s.left.m_fRamp = 1;
                s.left.m_rSlope = side.k;
                s.leftOrigin = x;
                s.leftRampEnd = int32_t(Round(x + side.w + 1.5f));
                break;
            }
        }
    if (!s.right.m_fRamp)
        for (const SSide& side : sides)
        {
            const float x = side.use ? YIntersectionExtrapolate(side.a, side.b, y) : kNone;
            if (x != kNone && x > s.right.m_rX && x - s.right.m_rX < side.w + 0.5f)
            {
                s.right.m_fRamp = 1;
                s.right.m_rSlope = side.k;
                s.rightOrigin = x;
                s.rightRampStart = int32_t(Round(x - side.w - 1.0f));
                break;
            }
        }
}

// The span's columns and ramps for row y; false when nothing of the row is
// painted.
bool Span(const SQuad& q, int32_t y, int32_t mapWidth, SSpan& s)
{
    const float fy = float(y);
    if (!SpanEnds(q, fy, s))
        return false;
    s.leftOrigin = s.left.m_rX;
    s.rightOrigin = s.right.m_rX;
    if (s.left.m_fRamp)
    {
        s.first = int32_t(Round(s.left.m_rX - 0.5f));
        s.leftRampEnd = int32_t(Round(s.left.m_rInner + 1.5f));
    }
    else
    {
        s.first = int32_t(Round(s.left.m_rX));
    }
    if (s.right.m_fRamp)
    {
        s.end = int32_t(Round(s.right.m_rX + 0.5f));
        s.rightRampStart = int32_t(Round(s.right.m_rInner - 1.0f));
    }
    else
    {
        s.end = int32_t(Round(s.right.m_rX));
    }
    if (std::fabs(fy - q.m1) <= 1.0f || std::fabs(fy - q.m2) <= 1.0f)
        ExtendRamps(q, fy, s);
    s.first = std::max(s.first, 0);
    s.end = std::min(s.end, mapWidth);
    if (s.first >= s.end)
        return false;
    return !((y == q.first && q.topFlat) || (y == q.end - 1 && q.bottomFlat));
}

// Paint on a layer whose transparency is preserved: the alpha stays, the
// height changes only as far as the cell was opaque, and paint taken away
// shows the paper's colour instead of transparency.
void PreserveTransparency(const CPaintCell& before, CPaintCell& cell, CPixel paper)
{
    const uint32_t a0 = before.m_pxColour.A(), a1 = cell.m_pxColour.A();
    const int32_t h0 = before.m_nHeight, h1 = cell.m_nHeight;
    const int32_t a = int32_t((uint64_t(a0) * 8454401u) >> 23);
    cell.m_nHeight = uint16_t(h1 >= h0 ? h0 + (((h1 - h0) * a + 127) >> 8) : h0 - (((h0 - h1) * a + 127) >> 8));
    CPixel colour = cell.m_pxColour;
    if (a1 < a0)
    {
        CPixel p((a0 - a1) * 255u / (255u - a1), paper.R(), paper.G(), paper.B());
        p.AlphaBlend255(a1, colour);
        colour = p;
    }
    cell.m_pxColour = CPixel(a0, colour.R(), colour.G(), colour.B());
}

struct SRowChange
{
    int32_t y, left, right;
};

// Where a cell of a row lies in the segment (along, across, each held to
// 0 .. 1) and how wide the head is there.
struct SRowPlace
{
    float left, spanWidth;
    gCRPoint p0, dp, startLine, lineStep;

    void At(int32_t x, gCRPoint& position, float& width) const
    {
        const float t = spanWidth != 0.0f ? (float(x) - left) / spanWidth : 0.0f;
        position = gCRPoint(std::clamp(p0.x + dp.x * t, 0.0f, 1.0f), std::clamp(p0.y + dp.y * t, 0.0f, 1.0f));
        width = Length(Add(startLine, Mul(lineStep, position.x)));
    }
};

struct SPlaces8
{
    float along[8], across[8], width[8];
};

// std::clamp lane by lane: a lane that is no number stays as it is.
[[gnu::target("avx2")]] inline __m256 ClampLanes01(__m256 v)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    v = _mm256_blendv_ps(v, zero, _mm256_cmp_ps(v, zero, _CMP_LT_OQ));
    return _mm256_blendv_ps(v, one, _mm256_cmp_ps(one, v, _CMP_LT_OQ));
}

// SRowPlace::At for the eight cells from x, in the same float steps lane by
// lane: the division and the square root a cell stood in line for before
// its cell could be laid.
[[gnu::target("avx2")]] void Places8(const SRowPlace& r, int32_t x, SPlaces8& out)
{
    const __m256 xs = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256 t = r.spanWidth != 0.0f
                         ? _mm256_div_ps(_mm256_sub_ps(xs, _mm256_set1_ps(r.left)), _mm256_set1_ps(r.spanWidth))
                         : _mm256_setzero_ps();
    const __m256 along = ClampLanes01(_mm256_add_ps(_mm256_set1_ps(r.p0.x), _mm256_mul_ps(_mm256_set1_ps(r.dp.x), t)));
    const __m256 across = ClampLanes01(_mm256_add_ps(_mm256_set1_ps(r.p0.y), _mm256_mul_ps(_mm256_set1_ps(r.dp.y), t)));
    const __m256 lx = _mm256_add_ps(_mm256_set1_ps(r.startLine.x), _mm256_mul_ps(_mm256_set1_ps(r.lineStep.x), along));
    const __m256 ly = _mm256_add_ps(_mm256_set1_ps(r.startLine.y), _mm256_mul_ps(_mm256_set1_ps(r.lineStep.y), along));
    _mm256_storeu_ps(out.along, along);
    _mm256_storeu_ps(out.across, across);
    _mm256_storeu_ps(out.width, _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(lx, lx), _mm256_mul_ps(ly, ly))));
}
} // namespace toolbasetraverse

void CToolBase::AATest(long& count, long allowed, float y, const gCRPoint& p0, const gCRPoint& p1,
                       const gCRPoint& param0, const gCRPoint& param1, float width, float slope, CAACalcVar& left,
                       CAACalcVar& right)
{
    if (count >= allowed)
        return;
    const float x = YIntersection(p0, p1, y);
    if (x == toolbasetraverse::kNone)
        return;
    const float t = (y - p0.y) / (p1.y - p0.y);
    const gCRPoint param(param0.x + (param1.x - param0.x) * t, param0.y + (param1.y - param0.y) * t);
    if (count == 0)
    {
        left = CAACalcVar{x, param, 1, x + width, slope};
        right = CAACalcVar{x, param, 1, x - width, slope};
    }
    else if (x <= left.m_rX)
    {
        left = CAACalcVar{x, param, 1, x + width, slope};
    }
    else
    {
        right = CAACalcVar{x, param, 1, x - width, slope};
    }
    ++count;
}

void CToolBase::SegmentRows(int32_t mapHeight, int32_t& first, int32_t& end) const
{
    toolbasetraverse::Rows(m_segStart.m_ptLeft, m_segStart.m_ptRight, m_segEnd.m_ptLeft, m_segEnd.m_ptRight, mapHeight, first, end);
}

long CToolBase::CopyMaskedTiles(CLayerNavs* navs)
{
    if (!navs->m_pScratchCells || !navs->m_pMask)
        return 0;
    CPaintCellMap* layer = navs->m_pLayerCells->m_pMap;
    CPaintCellMap* scratch = navs->m_pScratchCells->m_pMap;
    CImNav16* mask = navs->m_pMask;
    const gCRPoint c[4] = {m_segStart.m_ptLeft, m_segStart.m_ptRight, m_segEnd.m_ptLeft, m_segEnd.m_ptRight};
    const float minX = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), maxX = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    const float minY = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), maxY = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    const int32_t width = std::min({layer->Width(), mask->m_nWidth}), height = std::min({layer->Height(), mask->m_nHeight});
    const int32_t left = std::max(0, int32_t(Round(minX - 2.0f))), right = std::min(width, int32_t(Round(maxX + 2.0f)));
    const int32_t top = std::max(0, int32_t(Round(minY - 2.0f))), bottom = std::min(height, int32_t(Round(maxY + 2.0f)));
    constexpr int32_t kSize = CPaintCellMap::kTileSize;
    for (int32_t ty = top / kSize; ty * kSize < bottom; ++ty)
        for (int32_t tx = left / kSize; tx * kSize < right; ++tx)
        {
            const long index = long(ty) * layer->TilesPerRow() + tx;
            if (index >= scratch->SlotCount() || scratch->GetTile(index, 1))
                continue;
            bool partly = false;
            for (int32_t y = std::max(top, ty * kSize); !partly && y < std::min(bottom, (ty + 1) * kSize); ++y)
            {
                const uint16_t* row = mask->Row(y);
                for (int32_t x = std::max(left, tx * kSize); !partly && x < std::min(right, (tx + 1) * kSize); ++x)
                    partly = toolbasetraverse::PartlyMasked(row[x]);
            }
            if (!partly)
                continue;
            // The tile as it was before this stroke first painted a partly
            // masked cell of it; an empty tile in the scratch map keeps that
            // the layer had none.
            if (CPaintCellMap::CPaintCellTile* source = layer->GetTile(index, 1))
            {
                if (long r = scratch->CopyTile(index, source))
                    return r;
            }
            else if (!scratch->GetTile(index, 0))
            {
                return 5;
            }
        }
    return 0;
}

long CToolBase::TraverseSegmentChunk(CLayerNavs* navs, uint32_t mode, const gCRPoint& crossing, long firstRow,
                                     long endRow)
{
    if (!navs || !navs->m_pLayerCells || !navs->m_pPaper)
        return 5;
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    const toolbasetraverse::SQuad q = toolbasetraverse::Quad(*this, mode, crossing, map->Height());
    CPaintCellNav cells(map, nullptr);
    CImNav16* mask = navs->m_pScratchCells ? navs->m_pMask : nullptr;
    const bool preserve = navs->m_pLayer && navs->m_pLayer->LayerPreserveTransparency();
    CLayerManager* manager = m_pCanvas ? m_pCanvas->LayerManager() : nullptr;
    const CPixel paper = manager ? manager->m_pxPaperColour : CPixel(0xFFFFFFFFu);
    const CPaperGrain grain(*navs, m_pCanvas);
    const gCRPoint startLine = Sub(q.sr, q.sl), endLine = Sub(q.er, q.el);
    std::vector<toolbasetraverse::SRowChange> changes;
    const int32_t from = std::max(int32_t(firstRow), q.first), to = std::min(int32_t(endRow), q.end);
    // A tool that lays runs gets each row's cells a tile at a time (a
    // cell pointer stays good while the walk holds its tile); what the
    // traversal does to a cell after the tool is done with it follows.
    const bool runs = LaysCellRuns();
    const bool wide = m_fWideLanes;
    const bool blankStays = m_fBlankCellsStay, grainRead = !m_fGrainUnread;
    static_assert(sizeof(CPaintCell) == sizeof(uint64_t));
    constexpr int32_t kRun = CPaintCellMap::kTileSize;
    static_assert(kRun % 8 == 0, "a tile's run holds whole groups of eight");
    CPaintCell* runCells[kRun];
    CPaintCell runBefore[kRun];
    float runAlong[kRun], runAcross[kRun], runWidth[kRun];
    int32_t runGrain[kRun], runX[kRun];
    uint32_t runCoverage[kRun];
    int32_t runCount = 0;
    for (int32_t y = from; y < to; ++y)
    {
        SSpan s;
        if (!toolbasetraverse::Span(q, y, map->Width(), s))
            continue;
        const uint16_t* maskRow = mask && y < mask->m_nHeight ? mask->Row(y) : nullptr;
        // The paper's two rows and vertical fraction, taken once a row.
        const CPaperGrain::CRow grainRow(grain, grain.PositionY(y));
        int64_t px = grain.PositionX(s.first);
        const toolbasetraverse::SRowPlace place{s.left.m_rX, s.right.m_rX - s.left.m_rX, s.left.m_ptParam,
                                                Sub(s.right.m_ptParam, s.left.m_ptParam), startLine,
                                                Sub(endLine, startLine)};
        toolbasetraverse::SPlaces8 places;
        int32_t placed = -8; // rows start at column 0 or later
        int32_t changedLeft = INT32_MAX, changedRight = -1;
        cells.StartAt(s.first, y);
        auto layRun = [&]
        {
            PutCellRun(CCellRun{runCells, runAlong, runAcross, runWidth, runGrain, runCoverage, runCount});
            if (preserve)
                for (int32_t i = 0; i < runCount; ++i)
                    toolbasetraverse::PreserveTransparency(runBefore[i], *runCells[i], paper);
            // The run's columns climb, so its changed columns reach from the
            // first changed cell to the last: as a rule the run's own ends.
            auto changed = [&](int32_t i) { return runCells[i]->Bits() != runBefore[i].Bits(); };
            int32_t first = 0;
            while (first < runCount && !changed(first))
                ++first;
            if (first < runCount)
            {
                int32_t last = runCount - 1;
                while (!changed(last))
                    --last;
                changedLeft = std::min(changedLeft, runX[first]);
                changedRight = std::max(changedRight, runX[last]);
            }
            runCount = 0;
        };
        if (runs && !maskRow)
        {
            // With no selection over the row, every cell of a tile's
            // stretch of it joins the stretch's run in column order: their
            // places, grain and coverage are written into the run at once.
            for (int32_t x0 = s.first; x0 < s.end;)
            {
                const int32_t x1 = std::min(s.end, (x0 / kRun + 1) * kRun), n = x1 - x0;
                px = grainRow.Columns(px, n, runGrain, wide);
                SpanCoverage::Coverages(s, x0, n, runCoverage, wide);
                for (int32_t k = 0; k < n; k += wide ? 8 : 1)
                {
                    if (wide)
                    {
                        toolbasetraverse::Places8(place, x0 + k, places);
                        std::copy_n(places.along, 8, runAlong + k);
                        std::copy_n(places.across, 8, runAcross + k);
                        std::copy_n(places.width, 8, runWidth + k);
                        continue;
                    }
                    gCRPoint position;
                    place.At(x0 + k, position, runWidth[k]);
                    runAlong[k] = position.x;
                    runAcross[k] = position.y;
                }
                for (int32_t k = 0; k < n; ++k)
                {
                    CPaintCell* cell = cells.GetNext(0);
                    if (!cell)
                        continue; // no memory for its tile: the run closes up over it
                    if (runCount != k)
                    {
                        runAlong[runCount] = runAlong[k];
                        runAcross[runCount] = runAcross[k];
                        runWidth[runCount] = runWidth[k];
                        runGrain[runCount] = runGrain[k];
                        runCoverage[runCount] = runCoverage[k];
                    }
                    runCells[runCount] = cell;
                    runBefore[runCount] = *cell;
                    runX[runCount++] = x0 + k;
                }
                if (runCount > 0)
                    layRun();
                x0 = x1;
            }
            if (changedRight >= 0)
                changes.push_back({y, changedLeft, changedRight});
            continue;
        }
        // A run's grain and coverage are read a tile's columns at a time,
        // ahead of its cells; px then stands at the next such stretch.
        int32_t stretch[kRun + 8];
        uint32_t stretchCoverage[kRun + 8];
        int32_t stretchStart = s.first, stretchEnd = s.first;
        for (int32_t x = s.first; x < s.end; ++x, px = runs || !grainRead ? px : grain.StepX(px))
        {
            if (runCount > 0 && x % kRun == 0)
                layRun();
            if (runs && x == stretchEnd)
            {
                stretchStart = x;
                stretchEnd = std::min(s.end, (x / kRun + 1) * kRun);
                px = grainRow.Columns(px, stretchEnd - x, stretch, wide);
                SpanCoverage::Coverages(s, x, stretchEnd - x, stretchCoverage, wide);
            }
            const bool masked = maskRow && x < mask->m_nWidth && toolbasetraverse::Openness(maskRow[x]) <= 254;
            CPaintCell* cell = cells.GetNext(masked ? 1 : 0);
            if (masked || !cell)
                continue;
            if (blankStays)
            {
                uint64_t bits;
                std::memcpy(&bits, cell, sizeof bits);
                if (bits == 0)
                    continue;
            }
            gCRPoint position;
            float width;
            if (wide)
            {
                if (x - placed >= 8)
                {
                    toolbasetraverse::Places8(place, x, places);
                    placed = x;
                }
                const int32_t k = x - placed;
                position = gCRPoint(places.along[k], places.across[k]);
                width = places.width[k];
            }
            else
            {
                place.At(x, position, width);
            }
            if (runs)
            {
                runCells[runCount] = cell;
                runBefore[runCount] = *cell;
                runAlong[runCount] = position.x;
                runAcross[runCount] = position.y;
                runWidth[runCount] = width;
                runGrain[runCount] = stretch[x - stretchStart];
                runCoverage[runCount] = stretchCoverage[x - stretchStart];
                runX[runCount++] = x;
                continue;
            }
            const CPaintCell before = *cell;
            m_nPutCellX = x;
            m_nPutCellY = y;
            (void)PutToSurface(*cell, grainRead ? grainRow.At(px) : 0, position, width,
                               SpanCoverage::Coverage(s, x)); // its answer is not used
            if (preserve)
                toolbasetraverse::PreserveTransparency(before, *cell, paper);
            if (cell->m_pxColour.Value() != before.m_pxColour.Value() || cell->SecondWord() != before.SecondWord())
            {
                changedLeft = std::min(changedLeft, x);
                changedRight = std::max(changedRight, x);
            }
        }
        if (runCount > 0)
            layRun();
        if (changedRight >= 0)
            changes.push_back({y, changedLeft, changedRight});
    }
    cells.Unlock();
    if (changes.empty() || !m_pCanvas)
        return 0;
    // Every changed cell, grown by one cell each way: the renderer relights
    // what the lighting of the changed heights reaches.
    std::lock_guard<CMutex> lock(m_mutex);
    const int32_t lastColumn = map->Width() - 1;
    for (const toolbasetraverse::SRowChange& c : changes)
    {
        const int32_t left = c.left > 0 ? c.left - 1 : c.left, right = c.right < lastColumn ? c.right + 1 : c.right;
        for (int32_t row = c.y - 1; row <= c.y + 1; ++row)
            if (row >= 0 && row < map->Height())
                m_pCanvas->AddRowExtent(row, left, right);
        m_pCanvas->AddMinMaxX(left, right);
    }
    m_pCanvas->AddMinMaxY(std::max(0, changes.front().y - 1), std::min(map->Height() - 1, changes.back().y + 1));
    return 0;
}
