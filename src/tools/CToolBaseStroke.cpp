// The front of the stroke engine: the press, every further sample and
// replayed sample, buffered and taken by time and distance, and the loop
// that turns them into rendered segments without holding up the interface.
#include <algorithm>
#include <memory>
#include <new>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManagerFace.h"
#include "CStrokeHeaderInfo.h"
#include "CTabletServices.h"
#include "CTempVar.h"
#include "CToolBase.h"
#include "CVTLBackboneFace.h"
#include "CWidget.h"
#include "MessageIds.h"
#include "MousePressure.h"
#include "StrokeGeometry.h"

using namespace StrokeGeometry;

namespace
{
// Samples closer in time are dropped, unless exact and this far away
// (squared).
constexpr uint32_t kSampleMs = CTabletPoint::kSampleIntervalMs;
// Compared with a squared distance, so it stands for 5 units: an exact sample that comes too soon
// is still taken 6 units away (36 > 25), but not at 5.
constexpr float kExactDistance2 = 25.0f;
constexpr uint32_t kPollMs = 25;
constexpr uint32_t kCallMs = 30;
constexpr uint32_t kBusyCallMs = 60;
constexpr long kBusyPoints = 6;
constexpr uint32_t kWatchdogMs = 1000;
constexpr uint32_t kEscapeKey = 27;

// The hand's clock (CAppBase::InputTime): samples are thinned by when the
// hand made them, not by when a busy machine came to handle them.
uint32_t HandMilliSeconds()
{
    // Cut to 32 bits, so the count wraps. Only differences between two readings mean anything.
    // Without an application the plain timer's clock stands in.
    return uint32_t(CAppBase::m_pApp ? CAppBase::m_pApp->InputTime() : CTimer::MilliSeconds());
}

// The start time is overwritten with the hand's clock, so such a timer must be read with
// ElapsedOnHandClock. Any other reading would set one clock against another.
void RestartOnHandClock(CTimer& timer)
{
    timer.StartTimer();
    timer.m_nStartMilliSeconds = HandMilliSeconds();
}

uint32_t ElapsedOnHandClock(const CTimer& timer)
{
    // Unsigned subtraction stays right across the wrap: a start of 4294967290 and a reading of 4
    // give 10.
    return HandMilliSeconds() - timer.m_nStartMilliSeconds;
}

// No navigator or no layer counts as not locked, so callers need no null test of their own.
bool LayerLocked(const CLayerNavs* navs)
{
    const CLayer* layer = navs ? navs->m_pLayer : nullptr;
    return layer && (layer->LayerLockAll() || layer->PreservePixels());
}
} // namespace

bool CToolBase::OnMainCanvas() const
{
    return m_pCanvas && m_pCanvas->Type() == CCanvas::kDocumentCanvas;
}

// Gives the script manager only while it records, and only for copy 0 on the document's canvas. A
// symmetric stroke is therefore recorded once and previews not at all. It reads m_pCanvas, so the
// canvas must be set before the call.
CScriptManagerFace* CToolBase::Recorder() const
{
    if (!OnMainCanvas() || m_nCopyIndex != 0)
        return nullptr;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    return script && script->State() == CScriptManagerFace::kRecording ? script : nullptr;
}

void CToolBase::KeepPressureInRange(CTabletPoint& sample)
{
    const float p = sample.m_rPressure;
    // The test is written so that a NaN fails it and becomes 0, as a negative pressure does.
    // std::min alone would not promise that.
    sample.m_rPressure = p >= 0.0f ? std::min(p, 1.0f) : 0.0f;
}

void CToolBase::HoldPressure(CTabletPoint& sample)
{
    KeepPressureInRange(sample);
    m_rMaxPressure = std::max(m_rMaxPressure, sample.m_rPressure);
    if (m_nSegmentIndex != 0)
        return;
    for (CStrokePoint& w : m_aWindow)
        w.m_rPressure = m_rMaxPressure;
    m_ptLast.m_rPressure = m_rMaxPressure;
    for (long i = 0; i < m_aPointBuffer.GetSize(); ++i)
        m_aPointBuffer.GetData()[i].m_rPressure = m_rMaxPressure;
    sample.m_rPressure = m_rMaxPressure;
}

long CToolBase::Buffer(CStrokePoint point)
{
    // The size is taken before the point is added. With only the press buffered, m_ptLast and
    // m_ptPrev are the same point and give no direction to compare, so the corner test waits for
    // the third point.
    point.m_fBreak = m_aPointBuffer.GetSize() >= 2 && Breaks(point, m_ptLast, m_ptPrev) ? 1 : 0;
    return m_aPointBuffer.Add(point);
}

void CToolBase::TakeAsLast(const CStrokePoint& point)
{
    // m_ptPrev must take the old last point before it is replaced. Breaks measures the next corner
    // from these two, so a point that was not buffered must not come here.
    m_ptPrev = m_ptLast;
    m_ptLast = point;
    m_ptLast.m_fBreak = 0;
}

CToolBase::CStrokePoint CToolBase::Averaged(const CTabletPoint& sample) const
{
    CStrokePoint s(sample);
    if (sample.m_nReserved)
        return s;
    // m_ptLast is itself an averaged point, so earlier samples fade by half each time: with the
    // last x at 10, samples at 14 and 20 give 12 and then 16. Tilt direction and rotation stay the
    // sample's own. An exact sample has already returned unchanged above.
    s.m_rX = (sample.m_rX + m_ptLast.m_rX) / 2.0f;
    s.m_rY = (sample.m_rY + m_ptLast.m_rY) / 2.0f;
    s.m_rPressure = (sample.m_rPressure + m_ptLast.m_rPressure) / 2.0f;
    s.m_rTiltAltitude = (sample.m_rTiltAltitude + m_ptLast.m_rTiltAltitude) / 2.0f;
    s.m_rWheel = (sample.m_rWheel + m_ptLast.m_rWheel) / 2.0f;
    s.m_nReserved = m_ptLast.m_nReserved;
    return s;
}

// A sample that passed the time test: buffered when it moved far enough, or
// always for a tool that keeps flowing while the stylus stands.
long CToolBase::TakeCandidate(const CStrokePoint& point, float threshold)
{
    const bool flows = ContinuousFlow() == 1 && ContinuousFlowRegulation() == 0 && !m_fPathRecursion;
    // A full buffer drops the sample and still answers 0, which is no error. The threshold meets a
    // squared distance: 0.25 asks for a move of more than 0.5 units.
    if (m_aPointBuffer.GetSize() > kMaxBufferedPoints - 1 || !(Distance2(point, m_ptLast) > threshold || flows))
        return 0;
    if (long r = Buffer(point))
        return r;
    if (CScriptManagerFace* script = Recorder())
    {
        // Read back from the buffer because Buffer sets the break flag on its own copy. The point
        // in hand does not carry it.
        const CStrokePoint& taken = m_aPointBuffer[m_aPointBuffer.GetSize() - 1];
        (void)script->RecordStrokeEventMove(taken, taken.m_fBreak, this); // the recorder keeps its own errors
    }
    TakeAsLast(point);
    return 0;
}

long CToolBase::TakeSample(const CTabletPoint& sample, long live, float threshold)
{
    // Points along a stencil's path go in as they are. Averaging would pull them off the path, and
    // the time and distance tests would drop some of them.
    if (m_fPathRecursion)
    {
        CStrokePoint point(sample);
        if (long r = m_aPointBuffer.Add(point))
            return r;
        TakeAsLast(point);
        return 0;
    }
    const CStrokePoint point = Averaged(sample);
    const float d2 = Distance2(point, m_ptLast);
    if (live == 1 && !(ElapsedOnHandClock(m_timLastPoint) > kSampleMs || (sample.m_nReserved && d2 > kExactDistance2)))
        return 0;
    // Restarted before the distance test, so a sample that passes on time but has not moved far
    // enough still begins a new interval.
    RestartOnHandClock(m_timLastPoint);
    return TakeCandidate(point, threshold);
}

// Feeds the path's points back through the move method that called it, with m_fPathRecursion set
// so that they are not routed again. The last point is not fed back but left in the sample, for
// the caller to finish with. An empty path leaves the sample as it was.
long CToolBase::FollowStencilPath(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& sample, long live,
                                  ELoopKind kind)
{
    gCArray<gCRPoint> path;
    CTempVar<int32_t> recursion(m_fPathRecursion);
    m_fPathRecursion = 1;
    if (long r = canvas->PathUnmaskedPoints(gCRPoint(sample.m_rX, sample.m_rY), path, m_nCopyIndex))
        return r;
    const long n = path.GetSize();
    // A copy, because each fed point moves m_ptLast on, and the blend below needs the point the
    // path started from.
    const CStrokePoint from = m_ptLast;
    for (long k = 1; k <= n; ++k)
    {
        // Even by count of points, not by length: with four points and pressure going from 0.2 to
        // 0.6, the first gets 0.3 and the last 0.6. Tilt direction and rotation are held at the
        // start's values instead of blended.
        const float t = float(k) / float(n);
        CTabletPoint p = sample;
        p.m_rPressure = from.m_rPressure + (sample.m_rPressure - from.m_rPressure) * t;
        p.m_rTiltAltitude = from.m_rTiltAltitude + (sample.m_rTiltAltitude - from.m_rTiltAltitude) * t;
        p.m_rWheel = from.m_rWheel + (sample.m_rWheel - from.m_rWheel) * t;
        p.m_rTiltDirection = from.m_rTiltDirection;
        p.m_rRotation = from.m_rRotation;
        p.m_nReserved = sample.m_nReserved || from.m_nReserved;
        p.m_rX = path[k - 1].x;
        p.m_rY = path[k - 1].y;
        if (k == n)
        {
            sample = p;
            break;
        }
        const long r = kind == kLoopLive ? ToolMove(canvas, navs, p, live) : ToolMoveScripted(canvas, navs, p, live);
        if (r)
            return r;
    }
    return 0;
}

long CToolBase::ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& sample)
{
    // Refused before any of the tool's state is touched.
    if (LayerLocked(navs))
        return SetUIData(msgLayerLocked, nullptr, 0);
    KeepPressureInRange(sample);
    m_pCanvas = canvas;
    m_fSettingsChanged = 0;
    m_fInToolCall = 1;
    m_fPathRecursion = 0;
    if (CScriptManagerFace* script = Recorder())
    {
        std::unique_ptr<CStrokeHeaderInfo> header(new (std::nothrow) CStrokeHeaderInfo);
        if (!header)
            return 5;
        // The header takes the window, the buffer, the segment ends and the random state as they
        // stand before the press. It must be filled before MouseMove and the resets below change
        // them.
        header->m_tpPress = sample;
        header->m_fInverted = CTabletPoint::m_fInverted;
        std::copy(std::begin(m_aWindow), std::end(m_aWindow), header->m_aWindow);
        (void)header->m_aSmoothPoints.Copy(m_aPointBuffer); // without memory the header holds none
        header->m_ptLast = m_ptLast;
        header->m_ptPrev = m_ptPrev;
        header->m_segStart = m_segStart;
        header->m_segEnd = m_segEnd;
        header->m_nRandomZ = m_Random.GetFirst();
        header->m_nRandomW = m_Random.GetSecond();
        header->m_pTool = this;
        (void)script->RecordStrokeEventStart(*header, this); // the recorder keeps its own errors
    }
    // The press first counts as a hover move, which brings the segment's end and tangents up to
    // it. This has to come before the buffer is emptied below, since some tools keep hover samples
    // there.
    if (long r = MouseMove(canvas, sample))
        return r;
    m_nSegmentIndex = 0;
    m_nMoveCount = 0;
    // The press counts among the pressures of the stroke, so that a tap
    // lays its dab as firmly as it was pressed.
    m_rMaxPressure = sample.m_rPressure;
    m_rStepCarry = 0.0f;
    m_rStrokeLength = 0.0f;
    m_segStart.m_nPaperMin = -1;
    m_segStart.m_nPaperMax = -1;
    m_ptLastDrawn = gCRPoint(-2.0e9f, 0.0f);
    RestartOnHandClock(m_timLastPoint);
    m_rSplinePos = 0.0f;
    m_aPointBuffer.RemoveAll();
    if (canvas && canvas->RoutesStrokesAlongStencils())
        if (long r = canvas->FirstUnmaskedPoint(sample, m_nCopyIndex))
            return r;
    const CStrokePoint press(sample);
    if (long r = m_aPointBuffer.Add(press))
        return r;
    // The history collapses onto the press, so that the first distances and averages are measured
    // from it and not from where the pointer hovered. GenSmoothPoint needs more than three
    // buffered points, so the press alone yields no segment.
    m_ptLast = m_ptPrev = press;
    std::fill(std::begin(m_aWindow), std::end(m_aWindow), press);
    if (navs && navs->m_pLayerCells && navs->m_pLayerCells->m_pMap)
    {
        CPaintCellMap& map = *navs->m_pLayerCells->m_pMap;
        map.m_Blend.SetBlendProc(m_nBlendMode, 2);
        map.m_rTransitOpacity = m_arMergeParams[0];
        map.m_fTransitCurve = int32_t(m_arMergeParams[1]);
        map.m_rCurveStart = m_arMergeParams[2];
        map.m_rCurveRise = m_arMergeParams[3];
        map.m_rCurveHold = m_arMergeParams[4];
        map.m_rCurveFall = m_arMergeParams[5];
        map.m_rCurveFloor = m_arMergeParams[6];
    }
    if (canvas)
        canvas->ResetInvLut();
    m_segStart.m_ptLeft = m_segStart.m_ptRight = gCRPoint(-10000.0f, -10000.0f);
    // The head is cleared only for the first stroke or when setup is due. Otherwise its cells go
    // into LoadToolHead as the last stroke left them.
    if (m_nStrokeNum == 0 || m_fNeedsSetup)
        std::fill(std::begin(m_segEnd.m_aHead), std::end(m_segEnd.m_aHead), CHeadCell());
    CalcInputEffectsBeforeStrokeSegment();
    LoadToolHead();
    m_fNeedsSetup = 0;
    // Copied after the head is loaded, so that both ends of the first segment start with the same
    // cells.
    std::copy(std::begin(m_segEnd.m_aHead), std::end(m_segEnd.m_aHead), m_segStart.m_aHead);
    return 0;
}

long CToolBase::RenderStep(long (CToolBase::*operation)(CLayerNavs*, gCRect&), CLayerNavs* navs, gCRect& area)
{
    CalcInputEffectsBeforeStrokeSegment();
    gCRect segment;
    // 2: the tool drew the segment itself.
    const long r = (this->*operation)(navs, segment);
    if (r != 0 && r != 2)
        return r;
    // Counted only when the segment succeeded. Index 0 is what selects StrokeStart and keeps
    // HoldPressure rewriting the waiting points.
    ++m_nSegmentIndex;
    area = area.Union(segment);
    return 0;
}

long CToolBase::NextSegment(CLayerNavs* navs, gCRect& area)
{
    // Call it after GenSmoothPoint has produced a point: the tangents were worked out there from
    // the old end, which now becomes the start. The new end is the oldest of the window's three
    // points, so the stroke trails the newest one.
    m_segStart.m_Point = m_segEnd.m_Point;
    m_segEnd.m_Point = m_aWindow[0];
    return RenderStep(m_nSegmentIndex == 0 ? &CToolBase::StrokeStart : &CToolBase::StrokeMain, navs, area);
}

bool CToolBase::ReadNewestSample(CCanvas* canvas, CTabletPoint& sample) const
{
    CAppBase* app = CAppBase::m_pApp;
    CTabletServices* tablet = app ? app->TabletServices() : nullptr;
    if (!tablet || !canvas)
        return false;
    // A plain mouse's sample has no pressure: the tool's curve gives it.
    // Its position is in the window's pixels, as a stylus's is.
    const long mouse = tablet->GetPoint(sample);
    // Only the tilt is turned to suit the canvas here. The position is still in window pixels, and
    // callers must translate it.
    sample.m_rTiltDirection -= canvas->m_rRotation;
    if (mouse)
        sample.m_rPressure = MousePressure(m_nType, 0);
    return true;
}

// Takes a fresh sample in the middle of the loop, so that a long call still follows the hand. The
// time test of TakeSample is skipped because the loop polls at its own interval. The newest sample
// is handed back even when it is not buffered, for the cursor.
long CToolBase::PollTablet(CCanvas* canvas, float threshold, CTabletPoint& newest)
{
    CTabletPoint sample;
    if (!ReadNewestSample(canvas, sample))
        return 0;
    // As the stroke's loop takes it (CCanvas::RunStroke).
    if (CAppBase::m_pApp->InputInterval() <= CTabletPoint::kSampleIntervalMs)
        sample.m_nReserved = 1;
    (void)canvas->SetUIData(msgStrokePoint, canvas, int64_t(reinterpret_cast<intptr_t>(&sample))); // a notice
    canvas->Translate(sample);
    newest = sample;
    const CStrokePoint point = Averaged(sample);
    // TakeCandidate answers 0 both for a point taken and for one dropped, so the buffer's size
    // tells them apart.
    const size_t before = size_t(m_aPointBuffer.GetSize());
    if (long r = TakeCandidate(point, threshold))
        return r;
    if (size_t(m_aPointBuffer.GetSize()) != before)
        RestartOnHandClock(m_timLastPoint);
    return 0;
}

void CToolBase::LetApplicationRun()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (script && script->State() == CScriptManagerFace::kPlaying)
        app->KeepAlive();
    else
        (void)app->AppHeartbeat(); // the heartbeat's answer matters only to the idle loop
}

bool CToolBase::EscapeDown()
{
    return CAppBase::m_pApp && CAppBase::m_pApp->IsKeyDown(kEscapeKey);
}

long CToolBase::RenderArea(gCRect& area)
{
    if (area.IsEmpty() || !m_pCanvas)
        return 0;
    if (long r = m_pCanvas->Render(area, 1))
        return r;
    m_pCanvas->ResetInvLut();
    // Emptied only after a successful render, so that a second call does not draw the same area
    // again.
    area = gCRect();
    return 0;
}

// Leaving early loses no points: what is not yet drawn stays in m_aPointBuffer with m_rSplinePos
// marking the place, and the next call goes on from there.
long CToolBase::SegmentLoop(CCanvas* canvas, CLayerNavs* navs, long live, ELoopKind kind, gCRect& area,
                            CTabletPoint& newest, bool& escaped)
{
    const float threshold = canvas && canvas->m_rScale > 0.0f ? 1.0f / canvas->m_rScale : 1.0f;
    const bool main = OnMainCanvas();
    // Segments laid here may be held and laid together; whatever way the
    // loop ends, they are laid before it returns.
    struct SHold
    {
        explicit SHold(CToolBase& tool) : m_Tool(tool), m_fWas(tool.m_fHoldWork) { tool.m_fHoldWork = true; }
        ~SHold()
        {
            m_Tool.FlushHeldWork();
            m_Tool.m_fHoldWork = m_fWas;
        }
        SHold(const SHold&) = delete;
        SHold& operator=(const SHold&) = delete;
        CToolBase& m_Tool;
        bool m_fWas;
    } hold(*this);
    CTimer loop, poll;
    RestartOnHandClock(poll);
    bool busy = false;
    while (GenSmoothPoint(canvas) != 0)
    {
        // Once set, it stays set for the whole call, even when the buffer drains. A live stroke
        // then lets the application run after each segment and stops after 60 ms. A scripted one
        // gets 60 ms instead of 30.
        if (m_aPointBuffer.GetSize() >= kBusyPoints)
            busy = true;
        if (long r = NextSegment(navs, area))
            return r;
        if (kind == kLoopScripted && m_nType == kColourSampler && canvas)
            (void)canvas->SampleColourAtCanvasPoint(gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY));
        const uint32_t elapsed = loop.ElapsedMilliSeconds();
        if (kind == kLoopLive)
        {
            if (!m_fNoTabletPolling && main && !m_fPathRecursion && live == 1 && ElapsedOnHandClock(poll) > kPollMs &&
                CAppBase::m_pApp && CAppBase::m_pApp->TabletServices() && CAppBase::m_pApp->TabletServices()->ButtonDown())
            {
                if (long r = PollTablet(canvas, threshold, newest))
                    return r;
                RestartOnHandClock(poll);
            }
            // Only the document's canvas gives way to the interface; a
            // preview renders its whole stroke (its watchdog aside).
            if (busy && main)
            {
                CTabletPoint sample;
                if (ReadNewestSample(canvas, sample))
                {
                    // The cursor shows the newest sample while the
                    // application runs; the stroke's end comes back after.
                    canvas->Translate(sample);
                    // Held segments are laid while m_segEnd is still the stroke's own, before it
                    // is lent to the cursor and the application runs.
                    FlushHeldWork();
                    const CSegInterp kept = m_segEnd;
                    m_segEnd.m_Point = CStrokePoint(sample);
                    LetApplicationRun();
                    m_segEnd = kept;
                }
                if (elapsed > kBusyCallMs)
                    break;
            }
            else if (elapsed > kCallMs && main)
            {
                // Not busy: the application runs once and the call ends, leaving the remaining
                // points to the next one.
                FlushHeldWork();
                LetApplicationRun();
                break;
            }
        }
        else if (elapsed > (busy ? kBusyCallMs : kCallMs))
        {
            break;
        }
        if (EscapeDown())
        {
            escaped = true;
            break;
        }
        // A preview gives up on a tool too slow to finish in a second.
        if (m_fUseWatchdog && m_timWatchdog.ElapsedMilliSeconds() > kWatchdogMs)
            break;
    }
    return 0;
}

long CToolBase::ToolMove(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& sample, long live)
{
    m_pCanvas = canvas;
    CTempVar<int32_t> inCall(m_fInToolCall);
    m_fInToolCall = 1;
    const float threshold = canvas && canvas->m_rScale > 0.0f ? 1.0f / canvas->m_rScale : 1.0f;
    // Must come before the stencil path is followed, which blends its pressures towards this
    // sample's.
    HoldPressure(sample);
    if (canvas && canvas->RoutesStrokesAlongStencils() && !m_fPathRecursion)
        if (long r = FollowStencilPath(canvas, navs, sample, live, kLoopLive))
            return r;
    if (long r = TakeSample(sample, live, threshold))
        return r;
    gCRect area;
    CTabletPoint newest = sample;
    bool escaped = false;
    if (long r = SegmentLoop(canvas, navs, live, kLoopLive, area, newest, escaped))
        return r;
    // Points fed back from a stencil's path and the other symmetry copies leave the cursor alone,
    // so it moves once per sample.
    if (OnMainCanvas() && !m_fPathRecursion && m_nCopyIndex == 0)
    {
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        if (CQK2CursorManagerFace* cursor = ui ? ui->CursorManager() : nullptr)
            cursor->Rollover(canvas ? canvas->m_pCanvasWidget : nullptr, &newest, area.IsEmpty() ? 1 : 0);
    }
    if (long r = RenderArea(area))
        return r;
    ++m_nMoveCount;
    return 0;
}

long CToolBase::ToolMoveScripted(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& sample, long live)
{
    // The lock is tested again for each replayed sample, not just at the press.
    if (LayerLocked(navs))
        return SetUIData(msgLayerLocked, nullptr, 0);
    m_pCanvas = canvas;
    CTempVar<int32_t> inCall(m_fInToolCall);
    m_fInToolCall = 1;
    HoldPressure(sample);
    if (canvas && canvas->RoutesStrokesAlongStencils() && !m_fPathRecursion)
        if (long r = FollowStencilPath(canvas, navs, sample, live, kLoopScripted))
            return r;
    CStrokePoint point(sample);
    if (m_fPathRecursion || live == 0)
    {
        if (long r = m_aPointBuffer.Add(point))
            return r;
        TakeAsLast(point);
    }
    else
    {
        // A replayed sample is taken as it was recorded: not averaged, not
        // recorded again.
        const float d2 = Distance2(point, m_ptLast);
        const bool flows = ContinuousFlow() == 1;
        // The distance is fixed at one unit whatever the zoom, unlike the live threshold of 1 /
        // scale, so the view's scale does not change which recorded samples are kept.
        if (m_aPointBuffer.GetSize() <= kMaxBufferedPoints - 1 && (d2 > 1.0f || flows))
        {
            if (long r = Buffer(point))
                return r;
            TakeAsLast(point);
        }
    }
    gCRect area;
    CTabletPoint newest = sample;
    bool escaped = false;
    if (long r = SegmentLoop(canvas, navs, live, kLoopScripted, area, newest, escaped))
        return r;
    if (long r = RenderArea(area))
        return r;
    ++m_nMoveCount;
    // 4 tells the caller that Escape stopped the loop. What was drawn until then has already been
    // rendered.
    return escaped ? 4 : 0;
}
