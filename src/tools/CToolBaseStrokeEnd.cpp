// The release of a stroke: the samples still buffered rendered, the stroke
// drawn on to its middle window point and closed with its end cap (or a
// single dab when it never moved), then counted and its transit paint
// merged. The auto-painter's strokes end the same way.
#include <algorithm>
#include <cmath>

#include "CCanvas.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CScriptManagerFace.h"
#include "CTempVar.h"
#include "CToolBase.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "StrokeGeometry.h"

namespace
{
// The final render happens at least this often while a release renders the
// rest of a long stroke.
constexpr uint32_t kReleaseRenderMs = 300;
constexpr uint32_t kAutoPainterRenderMs = 251;

bool ScriptPlaying()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    return script && script->State() == CScriptManagerFace::kPlaying;
}

// Clears the stroke call's canvas and in-call flag on every way out.
class CStrokeCallScope
{
public:
    // The caller sets m_pCanvas before building this scope; the destructor then nulls it on early
    // error returns as well as on success.
    explicit CStrokeCallScope(CToolBase& tool) : m_Tool(tool) { m_Tool.m_fInToolCall = 1; }
    ~CStrokeCallScope()
    {
        m_Tool.m_fInToolCall = 0;
        m_Tool.m_pCanvas = nullptr;
    }
    CStrokeCallScope(const CStrokeCallScope&) = delete;
    CStrokeCallScope& operator=(const CStrokeCallScope&) = delete;

private:
    CToolBase& m_Tool;
};
} // namespace

// An error while the stroke is being completed returns before the second stage, so the stroke is
// then neither counted nor merged.
long CToolBase::ToolUp(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& sample)
{
    m_pCanvas = canvas;
    CStrokeCallScope scope(*this);
    if (long r = ToolUpCompleteStroke(canvas, navs, sample))
        return r;
    return ToolUpStrokeCompleted(canvas, navs);
}

long CToolBase::ToolUpCompleteStroke(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& sample)
{
    KeepPressureInRange(sample);
    // The maximum has to include the release, since FinishStroke gives it to both ends of a dab
    // under continuous flow regulation.
    m_rMaxPressure = std::max(m_rMaxPressure, sample.m_rPressure);
    if (canvas && canvas->RoutesStrokesAlongStencils() && m_aPointBuffer.GetSize() > 0)
        if (long r = ToolMove(canvas, navs, sample, 0))
            return r;
    if (CScriptManagerFace* script = Recorder())
        (void)script->RecordStrokeEventEnd(sample, 0, this); // the recorder keeps its own errors
    float f = 1.0f;
    gCRect area;
    const CStrokePoint release(sample);
    // A stroke whose moves all came inside the sampling interval has no
    // segment yet: without the release it would end as a dab where it began.
    const float threshold = canvas && canvas->m_rScale > 0.0f ? 1.0f / canvas->m_rScale : 1.0f;
    // A path recursion is excluded here, so its release never forces a first segment; it still
    // walks the buffer once it has one.
    const bool movedAway = m_nMoveCount > 0 && !m_fPathRecursion && m_aPointBuffer.GetSize() > 0 &&
                           StrokeGeometry::Distance2(release, m_aPointBuffer[0]) > threshold;
    // Walked all at once, such a stroke keeps its pressure to the release:
    // the tail's taper would end it a few dabs from its start.
    const bool wholeStroke = m_nSegmentIndex == 0;
    if (m_nSegmentIndex > 0 || movedAway)
    {
        // The release goes in at least twice, here and in the loop below. With one point buffered
        // it is added three times to reach four; with three buffered, twice, making five.
        if (long r = m_aPointBuffer.Add(release))
            return r;
        do
        {
            if (long r = m_aPointBuffer.Add(release))
                return r;
        } while (m_aPointBuffer.GetSize() < 4); // the spline walks four points at a time
        // The taper factor starts just under 0.95005, the value at which the step below would
        // leave it unchanged, so it falls slowly at first and then ever faster.
        f = 0.95f;
        bool stop = false;
        CTimer sinceRender;
        while (GenSmoothPoint(canvas) != 0 && !stop)
        {
            m_segStart.m_Point = m_segEnd.m_Point;
            m_segEnd.m_Point = m_aWindow[0];
            // Only the tail tapers, once the buffer is down to four points. The pressure is scaled
            // afresh from the window point each time, so the narrowing builds up in f alone.
            if (m_aPointBuffer.GetSize() <= 4 && !wholeStroke)
            {
                if (Tapers())
                {
                    m_segEnd.m_Point.m_rPressure *= f;
                    // The segment that falls below 0.1 is still painted, because stop is tested
                    // only at the next pass, after GenSmoothPoint has been called once more.
                    stop = m_segEnd.m_Point.m_rPressure < 0.1f;
                }
                // From 0.95 this gives 0.94995, then about 0.94986: the multiplier is f + 0.04995,
                // which shrinks along with f.
                f = (f + 0.04995f) * f;
            }
            gCRect segment;
            if (m_nSegmentIndex == 0)
            {
                // The stroke's first segment came only now: it starts the
                // stroke as a move's would have.
                CalcInputEffectsBeforeStrokeSegment();
                const long r = StrokeStart(navs, segment);
                // Both 0 and 2 let the stroke go on; other results abandon the release before its
                // end cap.
                if (r != 0 && r != 2)
                    return r;
            }
            else if (m_segEnd.m_ptTangent.x != 0.0f || m_segEnd.m_ptTangent.y != 0.0f)
            {
                CalcInputEffectsBeforeStrokeSegment();
                const long r = StrokeMain(navs, segment);
                if (r != 0 && r != 2)
                    return r;
            }
            // A segment skipped for its zero tangent is counted too. Once this is above zero,
            // later segments go to StrokeMain and FinishStroke no longer treats the stroke as a
            // dab.
            ++m_nSegmentIndex;
            area = area.Union(segment);
            if (sinceRender.ElapsedMilliSeconds() > kReleaseRenderMs && !area.IsEmpty())
            {
                if (long r = RenderArea(area))
                    return r;
                sinceRender.StartTimer();
            }
            // Escape drops the rest of the buffered points, but the stroke still gets its end cap
            // below.
            if (EscapeDown())
                stop = true;
        }
        if (long r = RenderArea(area))
            return r;
    }
    const bool extend = m_nMoveCount >= 4 && m_nSegmentIndex >= 2 && !m_fPathRecursion;
    if (long r = FinishStroke(canvas, navs, f, extend, true, area))
        return r;
    // The airbrush and the clone brush keep their buffered points after the release.
    if (m_nType != kAirbrush && m_nType != kCloneBrush)
        m_aPointBuffer.RemoveAll();
    return 0;
}

// The callers' loops end at window point 0. With extend set, one more segment runs to point 1 and
// the cap to point 2; without it, the cap runs straight to point 2.
long CToolBase::FinishStroke(CCanvas* canvas, CLayerNavs* navs, float f, bool extend, bool sampleColour,
                             gCRect& area)
{
    if (extend)
    {
        m_segStart.m_ptTangent = m_segEnd.m_ptTangent;
        ComputeNormals();
        m_segStart.m_Point = m_segEnd.m_Point;
        m_segEnd.m_Point = m_aWindow[1];
        if (Tapers())
            m_segEnd.m_Point.m_rPressure *= f;
        if (long r = RenderStep(&CToolBase::StrokeMain, navs, area))
            return r;
        // The cap gets a smaller factor than the extension: 0.95 becomes 0.949905.
        f = f * (f + 0.0499f);
    }
    // This must come before m_segEnd moves on to window point 2, as the colour is sampled where
    // the drawn stroke has reached so far.
    if (sampleColour && m_nType == kColourSampler && ScriptPlaying() && canvas)
        (void)canvas->SampleColourAtCanvasPoint(gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY)); // always 0
    m_segStart.m_ptTangent = m_segEnd.m_ptTangent;
    ComputeNormals();
    m_segStart.m_Point = m_segEnd.m_Point;
    m_segEnd.m_Point = m_aWindow[2];
    // With no segment drawn, the dab takes the stroke's highest pressure at both ends instead of
    // the taper.
    if (ContinuousFlowRegulation() == 1 && m_nSegmentIndex == 0)
    {
        m_segStart.m_Point.m_rPressure = m_rMaxPressure;
        m_segEnd.m_Point.m_rPressure = m_rMaxPressure;
    }
    else if (Tapers())
    {
        m_segEnd.m_Point.m_rPressure *= f;
    }
    if (long r = RenderStep(&CToolBase::StrokeEnd, navs, area))
        return r;
    return RenderArea(area);
}

void CToolBase::CountStroke()
{
    // The sum is made in 64 bits so that it cannot overflow: after 2147483647 the number returns
    // to 0.
    const int64_t next = int64_t(m_nStrokeNum) + 1;
    m_nStrokeNum = next > INT32_MAX || next < 0 ? 0 : int32_t(next);
    // The random words depend on the stroke number alone, so the number must be advanced first.
    m_Random.SetWords(uint32_t(m_nStrokeNum), 0);
    m_rStrokeLength = 0.0f;
}

long CToolBase::MergeStrokeTransit(CLayerNavs* navs)
{
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (!map || !map->m_fTransitUsed)
        return 0;
    const int32_t keepAlpha = navs->m_pLayer ? int32_t(navs->m_pLayer->LayerPreserveTransparency()) : 0;
    if (m_nType == kCloneBrush)
        return map->MergeTransit(this, keepAlpha);
    // A metallicity of 0.5 gives k = 127 and a second argument of 150 + 52 = 202; the range 0 to 1
    // spans 150 to 254.
    const uint32_t k = uint32_t(std::lround(CurrentMetallicity() * 254.0f));
    return map->MergeTransit(CurrentColour(), 150 + (105 * k) / 256, k, keepAlpha);
}

long CToolBase::ToolUpStrokeCompleted(CCanvas*, CLayerNavs* navs)
{
    CountStroke();
    // Only the copy with index 0 merges the transit paint. If that fails, the settings flag stays
    // set and its notice is not sent.
    if (m_nCopyIndex == 0)
        if (long r = MergeStrokeTransit(navs))
            return r;
    if (m_fSettingsChanged)
    {
        m_fSettingsChanged = 0;
        (void)SetBackboneData(msgToolSettingsChanged, nullptr, 0); // a notice
    }
    return 0;
}

long CToolBase::AutoPainterToolMove(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& sample)
{
    // A locked layer is turned away before the pressure, the buffer or the move count changes.
    if (navs && navs->m_pLayer && (navs->m_pLayer->LayerLockAll() || navs->m_pLayer->PreservePixels()))
        return SetUIData(msgLayerLocked, nullptr, 0);
    m_pCanvas = canvas;
    CTempVar<int32_t> inCall(m_fInToolCall);
    m_fInToolCall = 1;
    m_rMaxPressure = std::max(m_rMaxPressure, sample.m_rPressure);
    // While only the starting point is buffered, it is raised to the highest pressure so far. A
    // start at 0.2 followed by a move at 0.6 makes both 0.6. The sample is changed too, so this
    // must precede its copy into point.
    if (m_aPointBuffer.GetSize() == 1)
    {
        for (CStrokePoint& w : m_aWindow)
            w.m_rPressure = m_rMaxPressure;
        m_ptLast.m_rPressure = m_rMaxPressure;
        m_aPointBuffer.GetData()[0].m_rPressure = m_rMaxPressure;
        sample.m_rPressure = m_rMaxPressure;
    }
    const CStrokePoint point(sample);
    // A failure here leaves the last point and the move count as they were.
    if (long r = Buffer(point))
        return r;
    TakeAsLast(point);
    ++m_nMoveCount;
    return 0;
}

// Unlike ToolUp, this adds the release exactly twice, does not taper inside the loop and does not
// watch for Escape.
long CToolBase::AutoPainterToolUp(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& sample)
{
    m_pCanvas = canvas;
    CStrokeCallScope scope(*this);
    const CStrokePoint release(sample);
    if (long r = m_aPointBuffer.Add(release))
        return r;
    if (long r = m_aPointBuffer.Add(release))
        return r;
    gCRect area;
    CTimer sinceRender;
    while (GenSmoothPoint(canvas) != 0)
    {
        m_segStart.m_Point = m_segEnd.m_Point;
        m_segEnd.m_Point = m_aWindow[0];
        CalcInputEffectsBeforeStrokeSegment();
        gCRect segment;
        long r = 0;
        if (m_nSegmentIndex == 0)
            r = StrokeStart(navs, segment);
        else if (m_segEnd.m_ptTangent.x != 0.0f || m_segEnd.m_ptTangent.y != 0.0f)
            r = StrokeMain(navs, segment);
        if (r != 0 && r != 2)
            return r;
        ++m_nSegmentIndex;
        area = area.Union(segment);
        if (sinceRender.ElapsedMilliSeconds() >= kAutoPainterRenderMs && !area.IsEmpty())
        {
            if (long rr = RenderArea(area))
                return rr;
            sinceRender.StartTimer();
        }
    }
    if (long r = RenderArea(area))
        return r;
    // Continuous flow regulation rules out the extension here, where ToolUp rules it out for path
    // recursion.
    const bool extend = m_nMoveCount > 3 && m_nSegmentIndex > 1 && ContinuousFlowRegulation() == 0;
    if (long r = FinishStroke(canvas, navs, 0.95f, extend, false, area))
        return r;
    // The buffer is emptied whatever the tool type, and the merge below does not depend on the
    // copy index.
    m_aPointBuffer.RemoveAll();
    CountStroke();
    return MergeStrokeTransit(navs);
}
