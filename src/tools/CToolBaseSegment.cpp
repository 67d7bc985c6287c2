// The segment shapes of a stroke (start cap, body pieces, corners, end cap,
// single dab) and their rendering: paper extents, undo protection and the
// traversal of the quadrilateral, split over the workers.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CImNav8.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CToolBase.h"
#include "CWorkSplit.h"
#include "PaperGrain.h"
#include "StrokeGeometry.h"
#include "gCMaths.h"

using namespace StrokeGeometry;

// Named, so that its helpers never meet another file's in a unity build.
namespace toolbasesegment
{
constexpr float kTurn = 6.2831855f;
// |nS + nE|² of two unit normals 30° and 20° apart.
constexpr float kTurn30 = 3.732051f;
constexpr float kTurn20 = 3.8793852f;
// Where the drawn positions are unknown at a stroke's start.
constexpr float kNoDrawnPosition = -2.0e9f;

// The columns a segment's quadrilateral spans, which size its work with its
// rows (1 for a degenerate or unreal one).
int64_t Columns(const gCRPoint& a, const gCRPoint& b, const gCRPoint& c, const gCRPoint& d)
{
    const float span = std::max({a.x, b.x, c.x, d.x}) - std::min({a.x, b.x, c.x, d.x});
    return span > 0.0f ? int64_t(std::min(span, 1.0e9f)) + 1 : 1;
}

// The runs of rows that each thread taking part gets, on average: enough
// that a thread slowed by new tiles or by another program leaves its share
// to the others, few enough that a run's set-up stays small beside its rows.
constexpr long kRunsPerThread = 4;

// Runs of rows taken in turn by the threads until none is left.
template <class Job> struct SRowRuns
{
    Job* runs;
    long count;
    void (*entry)(void*);
    std::atomic<long> next{0};

    static void Take(void* data)
    {
        auto* all = static_cast<SRowRuns*>(data);
        for (long k = all->next.fetch_add(1, std::memory_order_relaxed); k < all->count;
             k = all->next.fetch_add(1, std::memory_order_relaxed))
            all->entry(&all->runs[k]);
    }
};

// The rows cut into runs, made by make(first row, rows) into the kept job
// array, which the application's workers and this thread take in turn: for
// `jobs` jobs (from CWorkSplit) as many threads as there are processors, at
// most, this one among them, so that none sleeps while rows are left and
// the first rows start without waiting for a worker to wake. Rows are
// independent, so whichever thread runs a run writes the same cells. 0, or
// the first run's failure in row order.
template <class Job, class Make>
long RunRowJobs(gCArray<Job>& jobs, long count, long rows, void (*entry)(void*), Make&& make)
{
    const long processors = std::max(1L, CAppBase::m_nProcessorCount.load(std::memory_order_relaxed));
    const long threads = std::max(1L, std::min(count, processors));
    const long per = CWorkSplit::RowsPerJob(rows, threads * kRunsPerThread);
    const long runs = (rows + per - 1) / per;
    if (jobs.GetSize() < runs)
        if (long r = jobs.SetSize(runs, -1))
            return r;
    for (long k = 0; k < runs; ++k)
        jobs.GetData()[k] = make(k * per, std::min(per, rows - k * per));
    SRowRuns<Job> all{jobs.GetData(), runs, entry};
    {
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (long k = 1; k < std::min(threads, runs); ++k)
            if (group.RunThread(SRowRuns<Job>::Take, &all))
                break; // no job: the runs left are taken here
        SRowRuns<Job>::Take(&all);
        group.RunLeftAndWait();
    }
    for (long k = 0; k < runs; ++k)
        if (long r = jobs[k].m_nResult)
            return r;
    return 0;
}
} // namespace toolbasesegment

float CToolBase::HalfWidth(const CStrokePoint& point)
{
    CStrokePoint held = point;
    held.m_rPressure = std::clamp(held.m_rPressure, 0.0f, 1.0f);
    return ToolPixelSize(held) * 0.5f;
}

long CToolBase::StrokeStart(CLayerNavs* navs, gCRect& area)
{
    const CStrokePoint& e = m_segEnd.m_Point;
    const float hE = HalfWidth(e), hS = HalfWidth(m_segStart.m_Point);
    const float u = (hE + hS) / 2.0f;
    const gCRPoint pe(e.m_rX, e.m_rY), nE = m_segEnd.m_ptNormal, tE = m_segEnd.m_ptTangent;
    m_segEnd.m_ptLeft = Sub(pe, Mul(nE, hE));
    m_segEnd.m_ptRight = Add(pe, Mul(nE, hE));
    // The cap reaches back from the first stroke point along its direction.
    const gCRPoint s = Sub(pe, Mul(tE, u * StartSegmentAspect()));
    m_segStart.m_Point.m_rX = s.x;
    m_segStart.m_Point.m_rY = s.y;
    m_segStart.m_Point.m_fBreak = 0;
    m_segStart.m_ptLeft = Sub(s, Mul(nE, hS));
    m_segStart.m_ptRight = Add(s, Mul(nE, hS));
    m_nSegmentKind = kSegmentStartCap;
    PrepareToolHead(navs);
    if (long r = RenderSegment(navs, area))
        return r;
    m_nSmoothNoiseX += uint32_t(Round(u + 5.5f));
    return 0;
}

// One piece of a body segment: the end edge through the point with the
// normal, rendered and united into the area.
long CToolBase::RenderPiece(CLayerNavs* navs, const gCRPoint& point, const gCRPoint& normal, float h, gCRect& area)
{
    m_segEnd.m_ptLeft = Sub(point, Mul(normal, h));
    m_segEnd.m_ptRight = Add(point, Mul(normal, h));
    PrepareToolHead(navs);
    gCRect piece;
    if (long r = RenderSegment(navs, piece))
        return r;
    area = area.Union(piece);
    return 0;
}

long CToolBase::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    const CStrokePoint& e = m_segEnd.m_Point;
    const float h = HalfWidth(e);
    const gCRPoint pe(e.m_rX, e.m_rY), ps(m_segStart.m_Point.m_rX, m_segStart.m_Point.m_rY);
    const gCRPoint nS = m_segStart.m_ptNormal, nE = m_segEnd.m_ptNormal;
    if (e.m_fBreak)
    {
        // The stroke turns sharply at S: the old direction runs on past S,
        // then the new one enters E from behind S, with the head turned over.
        const float x = ExceptionSegmentAspect();
        const gCRPoint tS = m_segStart.m_ptTangent, tE = m_segEnd.m_ptTangent;
        m_nSegmentKind = kSegmentCornerOut;
        m_segEnd.m_ptLeft = Add(m_segEnd.m_ptLeft, Mul(tS, h * x));
        m_segEnd.m_ptRight = Add(m_segEnd.m_ptRight, Mul(tS, h * x));
        PrepareToolHead(navs);
        if (long r = RenderSegment(navs, area))
            return r;
        m_nSegmentKind = kSegmentCornerIn;
        m_fReversed = !m_fReversed;
        m_segEnd.m_ptLeft = Sub(pe, Mul(nE, h));
        m_segEnd.m_ptRight = Add(pe, Mul(nE, h));
        m_segStart.m_ptLeft = Sub(m_segEnd.m_ptLeft, Mul(tE, h * x));
        m_segStart.m_ptRight = Sub(m_segEnd.m_ptRight, Mul(tE, h * x));
        PrepareToolHead(navs);
        gCRect second;
        if (long r = RenderSegment(navs, second))
            return r;
        area = area.Union(second);
    }
    else
    {
        m_nSegmentKind = kSegmentBody;
        const gCRPoint b = Add(nS, nE);
        const float q = Dot(b, b);
        const gCRPoint m = Unit(b);
        const gCRPoint d = Sub(pe, ps);
        if (q < toolbasesegment::kTurn30)
        {
            const gCRPoint normals[4] = {Unit(Add(nS, m)), m, Unit(Add(nE, m)), nE};
            for (int k = 1; k <= 4; ++k)
                if (long r = RenderPiece(navs, Add(ps, Mul(d, float(k) / 4.0f)), normals[k - 1], h, area))
                    return r;
        }
        else if (q < toolbasesegment::kTurn20)
        {
            if (long r = RenderPiece(navs, Mid(ps, pe), m, h, area))
                return r;
            if (long r = RenderPiece(navs, pe, nE, h, area))
                return r;
        }
        else if (long r = RenderPiece(navs, pe, nE, h, area))
        {
            return r;
        }
    }
    m_nSmoothNoiseX += uint32_t(Round(20.0f * e.m_rPressure + 5.5f));
    return 0;
}

long CToolBase::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    CStrokePoint& e = m_segEnd.m_Point;
    const gCRPoint pe(e.m_rX, e.m_rY);
    if (m_nSegmentIndex > 0)
    {
        const float h = HalfWidth(e);
        const gCRPoint tS = m_segStart.m_ptTangent, nE = m_segEnd.m_ptNormal;
        m_nSegmentKind = kSegmentEndCap;
        if (m_nType == kOilBrush && !SquareEnds())
        {
            m_segEnd.m_ptLeft = Add(pe, Mul(Sub(tS, nE), 0.7f * h));
            m_segEnd.m_ptRight = Add(pe, Mul(Add(tS, nE), 0.7f * h));
        }
        else
        {
            const float x = EndSegmentAspect();
            m_segEnd.m_ptLeft = Add(m_segEnd.m_ptLeft, Mul(tS, h * x));
            m_segEnd.m_ptRight = Add(m_segEnd.m_ptRight, Mul(tS, h * x));
        }
    }
    else
    {
        // A stroke that never moved: one dab at the stroke's firmest
        // pressure.
        e.m_rPressure = m_rMaxPressure;
        m_segStart.m_Point.m_rPressure = m_rMaxPressure;
        m_rStrokeLength = 10000.0f;
        CStrokePoint held = e;
        held.m_rPressure = std::clamp(held.m_rPressure, 0.0f, 1.0f);
        const float h = SingleDabSize(held) / 2.0f;
        float a;
        if (m_fUseToolAngle)
        {
            a = (1.5f - e.m_rTiltDirection + CalcLockedRotation()) * toolbasesegment::kTurn;
            m_segStart.m_ptNormal = m_segEnd.m_ptNormal;
            m_segEnd.m_ptNormal = gCRPoint(std::cos(a), -std::sin(a));
        }
        else
        {
            a = SingleDabRotation(held);
        }
        m_nSegmentKind = kSegmentSingleDab;
        const gCRPoint across(std::cos(a) * h, -std::sin(a) * h);
        const gCRPoint o = Mul(gCRPoint(std::sin(a), std::cos(a)), h * SingleDabAspect());
        const gCRPoint left = Sub(pe, across), right = Add(pe, across);
        m_segEnd.m_ptLeft = Add(left, o);
        m_segEnd.m_ptRight = Add(right, o);
        m_segStart.m_ptLeft = Sub(left, o);
        m_segStart.m_ptRight = Sub(right, o);
        PrepareToolHead(navs);
    }
    PrepareToolHead(navs);
    if (long r = RenderSegment(navs, area))
        return r;
    m_nSmoothNoiseX += 500;
    return 0;
}

long CToolBase::RenderSegment(CLayerNavs* navs, gCRect& area)
{
    const CStrokePoint& e = m_segEnd.m_Point;
    const float h = HalfWidth(e);
    if (h == 0.0f)
        return 0;
    if (long r = PaperExtents(navs, h))
        return r;

    const gCRPoint sl = m_segStart.m_ptLeft, sr = m_segStart.m_ptRight;
    const gCRPoint el = m_segEnd.m_ptLeft, er = m_segEnd.m_ptRight;
    if (m_nType != kPaintTube)
        AdvanceDrawnPosition(Mid(el, er));

    const float minX = std::min({sl.x, sr.x, el.x, er.x}), maxX = std::max({sl.x, sr.x, el.x, er.x});
    const float minY = std::min({sl.y, sr.y, el.y, er.y}), maxY = std::max({sl.y, sr.y, el.y, er.y});
    area = gCRect(int32_t(Round(minX - 2.0f)), int32_t(Round(minY - 2.0f)), int32_t(Round(maxX + 2.0f)),
                  int32_t(Round(maxY + 2.0f)));
    const int32_t width = m_pCanvas ? m_pCanvas->DocumentWidth() : 0;
    const int32_t height = m_pCanvas ? m_pCanvas->DocumentHeight() : 0;
    if (std::max(area.left, 0) < std::min(area.right, width) && std::max(area.top, 0) < std::min(area.bottom, height))
    {
        if (CCanvas* canvas = StrokeCanvas())
            if (long r = canvas->ProtectArea(navs, area))
                return r;
        // Start and end edges that cross fold the quadrilateral over: only
        // the triangle on one side of the crossing is painted.
        const gCRPoint x = LineSegmentIntersection(sl, sr, el, er);
        uint32_t mode = kTraversePlain;
        if (x.x != -1.0e7f || x.y != -1.0e7f)
        {
            const gCRPoint tE = m_segEnd.m_ptTangent, nE = m_segEnd.m_ptNormal;
            float c = (sr.x - er.x) * (x.y - er.y) - (x.x - er.x) * (sr.y - er.y);
            const float turn = std::atan2(tE.y, tE.x) - std::atan2(nE.y, nE.x);
            if (turn > 0.0f && turn < 3.1415927f)
                c = -c;
            mode = c > 0.0f ? kTraverseFoldRight : kTraverseFoldLeft;
        }
        if (long r = TraverseSegment(navs, mode, x))
            return r;
    }
    if (m_nType == kPaintTube)
    {
        m_rStrokeLength += Length(Sub(m_ptDrawn, m_ptLastDrawn));
        m_ptLastDrawn = m_ptDrawn;
    }
    m_segStart.m_ptLeft = el;
    m_segStart.m_ptRight = er;
    return 0;
}

void CToolBase::AdvanceDrawnPosition(const gCRPoint& position)
{
    m_ptDrawn = position;
    if (m_ptLastDrawn.x == toolbasesegment::kNoDrawnPosition)
        m_ptLastDrawn = position;
    m_rStepDistance = Length(Sub(m_ptDrawn, m_ptLastDrawn));
    if (m_nType != kPaintTube)
    {
        m_rStrokeLength += m_rStepDistance;
        m_ptLastDrawn = m_ptDrawn;
    }
}

long CToolBase::PaperExtents(CLayerNavs* navs, float h)
{
    const bool first = m_segStart.m_nPaperMax == -1;
    m_segStart.m_nPaperMin = m_segEnd.m_nPaperMin;
    m_segStart.m_nPaperMax = m_segEnd.m_nPaperMax;
    m_segEnd.m_nPaperMax = 0;
    m_segEnd.m_nPaperMin = 999999999;
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (navs && navs->m_nPaperDepth != 0 && navs->m_pPaper && map)
    {
        const gCRPoint pe(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
        const gCRPoint t = m_segEnd.m_ptTangent, n = m_segEnd.m_ptNormal;
        float minX = pe.x, maxX = pe.x, minY = pe.y, maxY = pe.y;
        for (float a : {-1.0f, 1.0f})
            for (float b : {-1.0f, 1.0f})
            {
                const gCRPoint c = Add(pe, Mul(Add(Mul(t, a), Mul(n, b)), h));
                minX = std::min(minX, c.x);
                maxX = std::max(maxX, c.x);
                minY = std::min(minY, c.y);
                maxY = std::max(maxY, c.y);
            }
        const gCRect box(std::max(0, int32_t(Round(minX - 1.0f))), std::max(0, int32_t(Round(minY - 1.0f))),
                         std::min(int32_t(Round(maxX + 1.0f)), map->Width()),
                         std::min(int32_t(Round(maxY + 1.0f)), map->Height()));
        const long rows = box.bottom - box.top;
        // Paper too shallow to give any grain costs a few steps a row: no
        // split pays for it.
        const bool flat = (CPaperGrain(*navs, m_pCanvas).Highest() >> 8) == 0;
        const long jobs = flat ? 1 : CWorkSplit::Jobs(rows, int64_t(rows) * std::max(box.right - box.left, 0));
        if (jobs > 1)
        {
            if (long r = toolbasesegment::RunRowJobs(m_aPaperExtentsThreadData, jobs, rows, PaperExtentsThreadEntry,
                                    [&](long first, long count) {
                                        return SPaperExtentsThreadData{this, navs, box, 2.0f * h, int32_t(first),
                                                                       int32_t(count), 1, 0};
                                    }))
                return r;
        }
        else if (rows > 0)
        {
            if (long r = CalcPaperExtents(navs, box, 2.0f * h, 0, rows, 1))
                return r;
        }
    }
    if (m_segEnd.m_nPaperMin == 999999999)
    {
        m_segEnd.m_nPaperMin = 0;
        m_segEnd.m_nPaperMax = 0;
    }
    if (first)
    {
        m_segStart.m_nPaperMin = m_segEnd.m_nPaperMin;
        m_segStart.m_nPaperMax = m_segEnd.m_nPaperMax;
    }
    return 0;
}

void CToolBase::PaperExtentsThreadEntry(void* data)
{
    auto* job = static_cast<SPaperExtentsThreadData*>(data);
    job->m_nResult = job->m_pTool->CalcPaperExtents(job->m_pNavs, job->m_rcArea, job->m_rHeadSize,
                                                    job->m_nFirstRowOffset, job->m_nRowCount, job->m_fShift);
}

long CToolBase::TraverseSegment(CLayerNavs* navs, uint32_t mode, const gCRPoint& crossing)
{
    if (!navs || !navs->m_pLayerCells || !navs->m_pPaper)
        return 5;
    int32_t first = 0, end = 0;
    SegmentRows(navs->m_pLayerCells->m_pMap->Height(), first, end);
    if (end <= first)
        return 0;
    if (m_nType == kPaintTube)
        AdvanceDrawnPosition(Mid(m_segEnd.m_ptLeft, m_segEnd.m_ptRight));
    if (long r = CopyMaskedTiles(navs))
        return r;
    const long rows = end - first;
    const int64_t cells =
        int64_t(rows) * toolbasesegment::Columns(m_segStart.m_ptLeft, m_segStart.m_ptRight, m_segEnd.m_ptLeft, m_segEnd.m_ptRight);
    const long jobs = CWorkSplit::Jobs(rows, cells * std::max<int64_t>(1, TraverseCellWeight()));
    if (jobs < 2)
        return TraverseSegmentChunk(navs, mode, crossing, first, end);
    // Every job's failure counts, the first in row order.
    return toolbasesegment::RunRowJobs(m_aRenderSegThreadData, jobs, rows, TraverseSegmentChunkThreadEntry,
                      [&](long row, long count) {
                          return SRenderSegThreadData{this, navs, mode, crossing, int32_t(first + row),
                                                      int32_t(first + row + count), 0};
                      });
}

void CToolBase::TraverseSegmentChunkThreadEntry(void* data)
{
    auto* job = static_cast<SRenderSegThreadData*>(data);
    job->m_nResult = job->m_pTool->TraverseSegmentChunk(job->m_pNavs, job->m_nMode, job->m_ptCrossing,
                                                        job->m_nFirstRow, job->m_nEndRow);
}
