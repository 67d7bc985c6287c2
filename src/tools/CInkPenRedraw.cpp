// The ink pen's release: the recorded stamps smoothed, tapered and
// thickened, and the stroke drawn again from them before the engine merges
// it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "CCanvas.h"
#include "CInkPen.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CTimer.h"
#include "gCProgress.h"

namespace
{
// The stroke point a stamp was recorded from, without a break.
CToolBase::CStrokePoint StampPoint(const CTabletPoint& sample)
{
    CToolBase::CStrokePoint p(sample);
    p.m_fBreak = 0;
    return p;
}
} // namespace

long CInkPen::ToolUpStrokeCompleted(CCanvas* canvas, CLayerNavs* navs)
{
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (!map)
        return 0;
    // The first symmetry copy finishes first and finds the transit of all
    // copies; the others must not look after it has been removed.
    const bool first = m_nMultiToolCount < 2 || m_nCopyIndex == 1;
    if (first)
        fHadTransit = map->m_fTransitUsed ? 1 : 0;
    const bool had = fHadTransit != 0;
    if (had && m_aStrokePoints.GetSize() > 0 && (m_rSmoothing >= kInUse || m_rTaper >= kInUse))
    {
        gCArray<CTabletPoint> drawn;
        // Without a copy of the stamps as drawn the live stroke stays as it
        // is, and is merged like any other.
        if (drawn.InsertAt(0, m_aStrokePoints) == 0 && drawn.GetSize() == m_aStrokePoints.GetSize())
        {
            m_fRedrawing = 1;
            SmoothArray();
            if (first)
                map->ZeroTransit();
            const long r = Redraw(canvas, navs, drawn);
            m_fRedrawing = 0;
            if (r)
            {
                m_aStrokePoints.RemoveAll();
                return r;
            }
        }
    }
    m_aStrokePoints.RemoveAll();
    return CToolBase::ToolUpStrokeCompleted(canvas, navs);
}

long CInkPen::Redraw(CCanvas* canvas, CLayerNavs* navs, const gCArray<CTabletPoint>& drawn)
{
    // The engine's per-stroke state as a press leaves it.
    m_nSegmentIndex = 0;
    m_nMoveCount = 0;
    m_rStepCarry = 0.0f;
    m_rStrokeLength = 0.0f;
    m_rMaxPressure = -10000.0f;
    m_segStart.m_nPaperMin = m_segStart.m_nPaperMax = -1;
    m_ptLastDrawn = m_ptDrawn = gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    CTimer sinceFlush;
    gCRect accumulated;
    if (canvas)
        canvas->ResetInvLut();
    std::unique_ptr<gCProgress> progress;
    const long live = drawn.GetSize(), smoothed = m_aStrokePoints.GetSize();
    const long n = std::max(live, smoothed);
    for (long i = 0; i < n; ++i)
    {
        m_nSegmentIndex = int32_t(i);
        gCRect stamp;
        if (i < live)
        {
            // The dirty area of the stamp as it was drawn live, which the
            // removed transit leaves to be shown again.
            m_segStart.m_Point = StampPoint(drawn[std::max(0L, i - 1)]);
            m_segEnd.m_Point = StampPoint(drawn[i]);
            CalcInputEffectsBeforeStrokeSegment();
            const long r = StrokeMain(navs, stamp, 1, 0);
            if (r != 2)
                return r;
            accumulated = accumulated.Union(stamp);
        }
        if (i < smoothed)
        {
            m_segStart.m_Point = StampPoint(m_aStrokePoints[std::max(0L, i - 1)]);
            m_segEnd.m_Point = StampPoint(m_aStrokePoints[i]);
            CalcInputEffectsBeforeStrokeSegment();
            const long r = StrokeMain(navs, stamp, 0, 1);
            if (r != 2)
                return r;
            accumulated = accumulated.Union(stamp);
        }
        if (sinceFlush.ElapsedMilliSeconds() > kRedrawRenderMs || i == n - 1)
        {
            if (!accumulated.IsEmpty() && canvas)
            {
                (void)canvas->Render(accumulated, 1); // the redraw goes on; the merge renders again
                canvas->ResetInvLut();
                accumulated = gCRect();
            }
            sinceFlush.StartTimer();
            if (progress)
                (void)progress->SetPos(i, -1); // the redraw is not cancelled
            else if (i < n / 3)
            {
                // A display that cannot be made leaves the redraw without one.
                progress.reset(new gCProgress(n, gCString(), 0));
                if (progress)
                    (void)progress->SetPos(i, -1);
            }
        }
    }
    return 0;
}

CInkPen::SSmoothingPlan CInkPen::SmoothingPlan(float smoothing, long flatNib, float aspect, long count)
{
    SSmoothingPlan plan;
    const float T = flatNib ? 1.0f : 2.0f - aspect;
    plan.m_rX = 50.0f * smoothing * T;
    if (plan.m_rX < 0.9f)
        return plan;
    plan.m_rLambda = std::log(plan.m_rX) / 0.6931472f + 1.0f;
    const float whole = std::trunc(plan.m_rLambda);
    plan.m_nWidestStride = long(1) << long(whole);
    plan.m_rFirstWeight = plan.m_nWidestStride > count ? 0.25f : 0.25f * (plan.m_rLambda - whole);
    plan.m_nStride = plan.m_nWidestStride;
    while (plan.m_nStride > count)
        plan.m_nStride /= 2;
    return plan;
}

void CInkPen::SmoothArray()
{
    const long N = m_aStrokePoints.GetSize();
    if (N < 3)
        return;
    CTabletPoint* p = m_aStrokePoints.GetData();
    const CTabletPoint first = p[0], last = p[N - 1];
    const SSmoothingPlan plan = SmoothingPlan(m_rSmoothing, m_fFlatNib, m_rSegAspect, N);
    if (m_rSmoothing >= kInUse && plan.m_nStride > 0)
    {
        {
            const long K = plan.m_nStride;
            const float P = plan.m_rFirstWeight;
            // First pass: only the position, by the fractional weight.
            std::vector<CTabletPoint> old(p, p + N);
            for (long j = 0; j < K; ++j)
                for (long i = j; i < N; i += K)
                {
                    const CTabletPoint& prev = i - K >= 0 ? old[size_t(i - K)] : first;
                    const CTabletPoint& next = i + K < N ? old[size_t(i + K)] : last;
                    p[i].m_rX = P * (prev.m_rX + next.m_rX) + (1.0f - 2.0f * P) * old[size_t(i)].m_rX;
                    p[i].m_rY = P * (prev.m_rY + next.m_rY) + (1.0f - 2.0f * P) * old[size_t(i)].m_rY;
                }
            for (long stride = K / 2; stride >= 1; stride /= 2)
            {
                old.assign(p, p + N);
                for (long j = 0; j < stride; ++j)
                    for (long i = j; i < N; i += stride)
                    {
                        const CTabletPoint& prev = i - stride >= 0 ? old[size_t(i - stride)] : first;
                        const CTabletPoint& next = i + stride < N ? old[size_t(i + stride)] : last;
                        const CTabletPoint& own = old[size_t(i)];
                        auto mix = [](float a, float b, float c) { return (a + 2.0f * b + c) / 4.0f; };
                        p[i].m_rX = mix(prev.m_rX, own.m_rX, next.m_rX);
                        p[i].m_rY = mix(prev.m_rY, own.m_rY, next.m_rY);
                        p[i].m_rPressure = mix(prev.m_rPressure, own.m_rPressure, next.m_rPressure);
                        p[i].m_rTiltAltitude = mix(prev.m_rTiltAltitude, own.m_rTiltAltitude, next.m_rTiltAltitude);
                        p[i].m_rWheel = mix(prev.m_rWheel, own.m_rWheel, next.m_rWheel);
                        // Directions are not averaged: each takes its
                        // predecessor's, a lag of one stamp that stored
                        // strokes rely on.
                        p[i].m_rTiltDirection = prev.m_rTiltDirection;
                        p[i].m_rRotation = prev.m_rRotation;
                        p[i].m_nReserved = (prev.m_nReserved || own.m_nReserved || next.m_nReserved) ? 1 : 0;
                    }
            }
        }
    }
    if (m_rTaper < kInUse)
        return;
    const float A = std::max(0.0f, 1.0f - m_rTaper), b = m_rTaperBalance;
    for (long j = 0; j < N; ++j)
    {
        const float t = float(j) / float(N - 1);
        float u;
        if (b < 0.01f)
            u = t;
        else if (b > 0.99f)
            u = 1.0f - t;
        else if (t / b - 1.0f <= 0.0f)
            u = std::fabs(t / b - 1.0f);
        else
            u = std::fabs((1.0f - t) / (1.0f - b) - 1.0f);
        const float v = 1.0f - u;
        p[j].m_rPressure *= A + (1.0f - A) * v * v * (3.0f - 2.0f * v);
    }
    // Thickening, the later pairs first so that insertions do not move the
    // pairs still to come.
    for (long i = N - 2; i >= 0; --i)
    {
        const CTabletPoint a = m_aStrokePoints[i], z = m_aStrokePoints[i + 1];
        CTabletPoint narrow = z;
        narrow.m_rPressure = std::min(a.m_rPressure, z.m_rPressure);
        const float spacing = ToolAdvance(ToolPixelSize(narrow));
        const float D = std::sqrt((z.m_rX - a.m_rX) * (z.m_rX - a.m_rX) + (z.m_rY - a.m_rY) * (z.m_rY - a.m_rY));
        const long n = spacing > 0.0f ? long(D / spacing) : 0;
        for (long k = n - 1; k >= 1 && n >= 2; --k)
        {
            const float t = float(k) / float(n);
            CTabletPoint q = a;
            q.m_rX = a.m_rX + (z.m_rX - a.m_rX) * t;
            q.m_rY = a.m_rY + (z.m_rY - a.m_rY) * t;
            q.m_rPressure = a.m_rPressure + (z.m_rPressure - a.m_rPressure) * t;
            q.m_rTiltAltitude = a.m_rTiltAltitude + (z.m_rTiltAltitude - a.m_rTiltAltitude) * t;
            q.m_rWheel = a.m_rWheel + (z.m_rWheel - a.m_rWheel) * t;
            q.m_nReserved = (a.m_nReserved || z.m_nReserved) ? 1 : 0;
            (void)m_aStrokePoints.InsertAt(i + 1, q); // a point that cannot be inserted is left out
        }
    }
}
