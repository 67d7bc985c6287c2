/*
 * Turns stroke points into stamps of gel in the layer's transit. For one point StrokeMain works
 * out size, tilt, direction and amplitude, takes the bounding box, measures the paper under it,
 * has the canvas protect the box and then runs the rows, on the calling thread or in chunks on the
 * pool. That order matters, because the rows read the paper extents kept in m_segEnd and change
 * cells at once. CalcInputEffectsBeforeStrokeSegment has to set the strength before a stamp uses
 * it. The settings, the tool data and the row loop share the merge parameters.
 */
#include "CGloopPen.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "CBlendModeSetting.h"
#include "CCanvas.h"
#include "CImNav16.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CToolProperty.h"
#include "CWorkSplit.h"
#include "HeadToolMaths.h"
#include "PaperGrain.h"
#include "SelectionRule.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace glooppen
{
constexpr float kTwoPi = 6.2831855f;

constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingWeight, 1.0f},
                                                              {CToolBase::kSettingSize, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingWeight, 0.0f},
                                                           {CToolBase::kSettingSize, 1.0f}};

// The merge look: profile switch, threshold, rise, rim, fall, body.
constexpr float kLook[6] = {1.0f, 0.5f, 0.08f, 0.265f, 0.249f, 0.84f};

// A block of rows for one paper measurement. It lives on the stack of StampPaperExtents, so that
// method must wait for the group before it returns.
struct SPaperJob
{
    CToolBase* tool;
    CLayerNavs* navs;
    gCRect area;
    float size;
    long first, rows, result;
};

void PaperJob(void* data)
{
    auto* job = static_cast<SPaperJob*>(data);
    job->result = job->tool->CalcPaperExtents(job->navs, job->area, job->size, job->first, job->rows, 1);
}
} // namespace glooppen

CGloopPen::CGloopPen()
{
    m_nType = kGloopPen;
    SetDefaults();
}

void CGloopPen::SetDefaults()
{
    // The look fills parameters 1 to 6. Parameter 0, the blend strength, keeps its value here.
    m_nBlendMode = kDefaultBlendMode;
    std::copy(std::begin(glooppen::kLook), std::end(glooppen::kLook), m_arMergeParams + 1);
}

void CGloopPen::ResetTool()
{
    CToolBase::ResetTool();
    SetDefaults();
}

void CGloopPen::SetupInputEffects()
{
    // Fixed lists of two entries.
    (void)SetSettingAffectedByInput(kInputPressure, glooppen::kPressureEffects, 2);
    (void)SetSettingAffectedByInput(kInputWheel, glooppen::kWheelEffects, 2);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

void CGloopPen::CalcInputEffectsBeforeStrokeSegment()
{
    // The pressure is the mean of the segment's two ends. The curve lifts light strokes: a weight
    // term of 0.5 gives a strength of 0.75, while 0 and 1 stay as they are.
    const float p = Clamp01((m_segEnd.m_Point.m_rPressure + m_segStart.m_Point.m_rPressure) / 2.0f);
    const float w = ToolWeight() * InputTerm(InputEffect(kInputPressure, kSettingWeight), p);
    m_rSegStrength = 1.0f - (1.0f - w) * (1.0f - w);
}

float CGloopPen::ToolPixelSize(const CTabletPoint& point)
{
    // The member keeps the size before the lower bound, because StrokeMain fades the stamp by it.
    // With s at 0.01 the member is 2.49 and the stamp is laid at 3 pixels.
    const float s = ToolSize() * InputTerm(InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    const float lo = SizeLowLimit(), hi = SizeHighLimit();
    m_rPixelSize = lo + (hi - lo) * s;
    return std::max(3.0f, m_rPixelSize);
}

long CGloopPen::StrokeStart(CLayerNavs*, gCRect& area)
{
    // No stamp is laid here. The last drawn point starts on the first point, so the first step
    // distance is measured from there.
    area = gCRect(0, 0, 0, 0);
    m_ptLastDrawn = m_ptDrawn = gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    return 0;
}

long CGloopPen::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    return StrokeMain(navs, area);
}

long CGloopPen::StampPaperExtents(CLayerNavs* navs, const gCRect& stamp, float size)
{
    // A maximum of -1 at the segment's start marks the first stamp. It has to be read before the
    // next lines overwrite it with the previous stamp's extents.
    const bool first = m_segStart.m_nPaperMax == -1;
    m_segStart.m_nPaperMin = m_segEnd.m_nPaperMin;
    m_segStart.m_nPaperMax = m_segEnd.m_nPaperMax;
    m_segEnd.m_nPaperMax = 0;
    m_segEnd.m_nPaperMin = 999999999;
    if (navs->m_nPaperDepth != 0 && navs->m_pPaper)
    {
        // The extents' rectangle is exclusive at its right and bottom.
        const gCRect area(stamp.left, stamp.top, stamp.right + 1, stamp.bottom + 1);
        // The plain difference counts the rows, since the rectangle has just been made exclusive.
        const long rows = area.bottom - area.top;
        const long jobs = CWorkSplit::Jobs(rows, int64_t(rows) * std::max(area.right - area.left, 0));
        if (jobs > 1)
        {
            glooppen::SPaperJob work[CWorkSplit::kMostJobs];
            const long per = CWorkSplit::RowsPerJob(rows, jobs);
            CThreadGroup group(CThreadPool::GetApplicationPool());
            long started = 0, result = 0;
            // A job that could not be started is not counted in started, so its result is never
            // read below. The loop then stops, but the jobs already running must still be waited
            // for.
            for (long row = 0; row < rows && started < jobs; row += per, ++started)
            {
                work[started] = glooppen::SPaperJob{this, navs, area, size, row, std::min(per, rows - row), 0};
                if (long r = group.RunThread(glooppen::PaperJob, &work[started]))
                {
                    result = r;
                    break;
                }
            }
            // The jobs point into the local work array and write their results there, so the wait
            // comes before the results are read and before the array goes away.
            group.WaitForThreads();
            for (long k = 0; k < started && !result; ++k)
                result = work[k].result;
            if (result)
                return result;
        }
        else if (rows > 0)
        {
            if (long r = CalcPaperExtents(navs, area, size, 0, rows, 1))
                return r;
        }
    }
    // The minimum still holds its starting mark when no grain was measured, for instance without
    // paper. Both extents then become 0, so the mark cannot reach the midpoint taken in
    // StrokeMainChunk.
    if (m_segEnd.m_nPaperMin == 999999999)
        m_segEnd.m_nPaperMin = m_segEnd.m_nPaperMax = 0;
    // The first stamp has no predecessor, so its own extents serve for the segment's start too.
    if (first)
    {
        m_segStart.m_nPaperMin = m_segEnd.m_nPaperMin;
        m_segStart.m_nPaperMax = m_segEnd.m_nPaperMax;
    }
    return 0;
}

gCRect CGloopPen::StampBox(float px, float py, float h, float T, float c, float s) const
{
    // It reaches further forwards the more upright the stylus.
    const float I = 1.0f - 0.7654321f * (1.0f - T * T);
    // The h / rt reach behind the point is where T * v * v meets the field's limit in
    // StrokeMainChunk. Ahead, a tilted stamp fades out sooner, so the box is shorter there.
    // Upright, with T at 1, both reaches are h; with T at 0.25 the box reaches 2h behind and about
    // 0.3h ahead.
    const float F = h * (0.1f + 0.9f * T * T / I), rt = std::sqrt(T);
    const float corners[4][2] = {{-h, -h / rt}, {h, -h / rt}, {h, F}, {-h, F}};
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const auto& p : corners)
    {
        const float x = p[0] * c + p[1] * s, y = p[1] * c - p[0] * s;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Without a canvas the size is 0, which puts the right edge at -1 and the left at 0 or more.
    // StrokeMain sees such a box, like one wholly off the canvas, as empty.
    const int32_t width = m_pCanvas ? m_pCanvas->DocumentWidth() : 0;
    const int32_t height = m_pCanvas ? m_pCanvas->DocumentHeight() : 0;
    return gCRect(std::max<int32_t>(0, int32_t(Nint(px + minX))), std::max<int32_t>(0, int32_t(Nint(py + minY))),
                  std::min<int32_t>(width - 1, int32_t(Nint(px + maxX))),
                  std::min<int32_t>(height - 1, int32_t(Nint(py + maxY))));
}

long CGloopPen::RunStamp(CLayerNavs* navs, const gCRect& stamp, float h, float s, float c, float T, float A)
{
    const long rows = stamp.bottom - stamp.top + 1;
    const long jobs = CWorkSplit::Jobs(rows, int64_t(rows) * std::max(stamp.right - stamp.left + 1, 0));
    if (jobs < 2)
        return StrokeMainChunk(navs, stamp, 0, rows, h, s, c, T, A);
    // The array must grow before the first job starts, because running jobs hold pointers into it.
    // It is kept between stamps and is not shrunk here.
    if (m_aThreadData.GetSize() < jobs)
        if (long r = m_aThreadData.SetSize(jobs, -1))
            return r;
    const long per = CWorkSplit::RowsPerJob(rows, jobs);
    CThreadGroup group(CThreadPool::GetApplicationPool());
    long started = 0, failed = 0;
    for (long row = 0; row < rows && started < jobs; row += per, ++started)
    {
        SThreadData& job = m_aThreadData.GetData()[started];
        job = SThreadData{this, navs, stamp, int32_t(row), int32_t(std::min(rows, row + per)), h, s, c, T, A, 0};
        if (long r = group.RunThread(ChunkThreadEntry, this, &job))
        {
            failed = r;
            break;
        }
    }
    // Jobs already started are waited for even when a later one failed to start, since they still
    // use the tool and the array.
    group.WaitForThreads();
    for (long k = 0; k < started && !failed; ++k)
        failed = m_aThreadData[k].m_nResult;
    return failed;
}

long CGloopPen::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    area = gCRect(0, 0, 0, 0);
    // A failure in the paper measurement or the protection returns before a cell of this stamp is
    // changed and before the last drawn point moves.
    const CStrokePoint& e = m_segEnd.m_Point;
    const CStrokePoint& b = m_segStart.m_Point;
    m_ptDrawn = gCRPoint(e.m_rX, e.m_rY);
    m_rStepDistance = std::hypot(m_ptDrawn.x - m_ptLastDrawn.x, m_ptDrawn.y - m_ptLastDrawn.y);
    m_nSegmentKind = kSegmentBody;
    ++m_nStamps;

    // The size comes from the mean pressure of the two ends, the same mean the strength uses,
    // while position, break and tilt direction come from the end point alone.
    CTabletPoint held = e;
    held.m_rPressure = Clamp01((e.m_rPressure + b.m_rPressure) / 2.0f);
    const float L = ToolPixelSize(held), h = L / 2.0f;
    const float T = std::max(kMinTilt, (e.m_rTiltAltitude + b.m_rTiltAltitude) / 2.0f);
    // A break in the stroke flips the stamp's direction, and the flip holds until the next break.
    // It shows only in the nearly upright case below.
    if (e.m_fBreak)
        m_fReversed = !m_fReversed;
    float direction = e.m_rTiltDirection;
    if (T > 0.95f)
    {
        // Near the vertical the tilt direction is replaced by the stroke's own direction, in
        // turns. Reversed adds half a turn.
        direction = std::atan2(m_segEnd.m_ptTangent.y, m_segEnd.m_ptTangent.x) / glooppen::kTwoPi;
        if (m_fReversed)
            direction += 0.5f;
    }
    // Directions are in turns and a is in radians: a direction of 0.25 gives 1.25 turns, so the
    // cosine is about 0 and the sine about 1.
    const float a = (1.5f - direction) * glooppen::kTwoPi, c = std::cos(a), s = std::sin(a);
    float A = m_rSegStrength * kFullAmplitude;
    // The stamp is not laid below 3 pixels, so a thinner line becomes fainter instead: a size of
    // 1.5 keeps half the amplitude.
    if (m_rPixelSize < 3.0f)
        A *= m_rPixelSize / 3.0f;

    const gCRect stamp = StampBox(e.m_rX, e.m_rY, h, T, c, s);
    long result = 2;
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    // With no cell map or an empty box nothing is drawn, but the call still returns 2 and the
    // stroke moves on to this point.
    if (map && stamp.left <= stamp.right && stamp.top <= stamp.bottom)
    {
        // The extents must be ready before RunStamp, whose rows take the middle of the grain from
        // them.
        if (long r = StampPaperExtents(navs, stamp, L))
            return r;
        area = gCRect(stamp.left, stamp.top, stamp.right + 1, stamp.bottom + 1);
        if (CCanvas* canvas = StrokeCanvas())
            if (long r = canvas->ProtectArea(navs, area))
                return r;
        // Some chunks may have written their rows when another fails, so the area stays reported
        // and the last drawn point still advances.
        if (long r = RunStamp(navs, stamp, h, s, c, T, A))
            result = r;
    }
    // The length has to be added before the last drawn point is replaced.
    m_rStrokeLength += std::hypot(m_ptDrawn.x - m_ptLastDrawn.x, m_ptDrawn.y - m_ptLastDrawn.y);
    m_ptLastDrawn = m_ptDrawn;
    return result;
}

void CGloopPen::ChunkThreadEntry(void* tool, void* data)
{
    auto* self = static_cast<CGloopPen*>(tool);
    auto* job = static_cast<SThreadData*>(data);
    job->m_nResult = self->StrokeMainChunk(job->m_pNavs, job->m_rcStamp, job->m_nFirstRow, job->m_nEndRow,
                                           job->m_rHalfSize, job->m_rSine, job->m_rCosine, job->m_rTilt,
                                           job->m_rAmplitude);
}

long CGloopPen::StrokeMainChunk(CLayerNavs* navs, const gCRect& stamp, long firstRow, long endRow, float h,
                                float s, float c, float T, float A)
{
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    const float px = m_segEnd.m_Point.m_rX, py = m_segEnd.m_Point.m_rY;
    // Distances are scaled so that the half size becomes 100 units and the squared distance
    // indexes the Gaussian table. With h at 20, a cell 10 pixels to the side is 50 units off and
    // reads entry 2500.
    const float scale = 100.0f / std::max(1.0f, h);
    // Without paper the depth counts as 0, so the grain term is skipped.
    const int32_t gs = navs->m_pPaper ? navs->m_nPaperDepth : 0;
    const CPaperGrain grain(*navs, m_pCanvas);
    const int64_t lo = m_segEnd.m_nPaperMin, hi = m_segEnd.m_nPaperMax, mid = lo + (hi - lo) / 2;
    const uint32_t threshold = uint32_t(Nint(65535.0f * m_arMergeParams[2]));
    CPaintCellNav cells(map, nullptr);
    int32_t top = INT32_MAX, bottom = -1;
    for (long row = firstRow; row < endRow; ++row)
    {
        const int32_t y = stamp.top + int32_t(row);
        if (y >= map->Height())
            break;
        int32_t left = INT32_MAX, right = -1;
        const int32_t lastX = std::min(stamp.right, map->Width() - 1);
        // The navigator walks the row along with x, so GetNextTransit has to be called once for
        // each cell, before the loop can skip it.
        cells.StartTransitAt(stamp.left, y);
        for (int32_t x = stamp.left; x <= lastX; ++x)
        {
            const float ox = (px - float(x)) * scale, oy = (py - float(y)) * scale;
            const float u = ox * c - oy * s, v = ox * s + oy * c;
            // T stretches the field along v: at T 0.25 a cell 100 units along v has D 2500, the
            // same as one 50 units across.
            const long D = Nint(u * u + T * v * v);
            // Cells outside the field make no transit tile.
            uint16_t* value = cells.GetNextTransit(D > 9999 ? 1 : 0);
            // This test also keeps D within the table.
            if (D > 9999 || !value)
                continue;
            bool may = true;
            if (long r = SelectionAllows(navs, m_mutex, x, y, may))
                return r;
            if (!may)
                continue;
            const float g = m_rGaussLut[D];
            // B bends the Gaussian along the tilt. At 0.5 the value stays as it is, a larger B
            // raises it and a smaller one lowers it: g 0.5 becomes 0.25 at B 0.25 and 0.75 at B
            // 0.75. Upright, with T at 1, B is 0.5 everywhere, so the stamp is round and even. B
            // of 0 must be caught, because 1 / B would divide by zero.
            const float q = v / 200.0f;
            const float B = std::max(0.0f, (0.5f - q) * T * T + q);
            float K = B > 0.0f ? g / ((1.0f - g) * (1.0f / B - 2.0f) + 1.0f) : 0.0f;
            if (gs != 0)
            {
                // A negative depth turns the grain over: depth -100 with R 55 gives the term
                // 20000, just as depth 100 with R 200 does. Cells whose term lies under the middle
                // gain, those above it lose; 15000 below adds 0.1.
                const int32_t R = grain.Value(grain.PositionX(x), grain.PositionY(y));
                const int64_t Rs = gs < 0 ? R - 255 : R;
                K = std::clamp(float(mid - int64_t(gs) * Rs) / 150000.0f + K, 0.0f, 1.0f);
            }
            const int64_t k = Nint(K * A);
            if (k == 0)
                continue;
            // The stamp closes the share k / 65536 of the gap to full, so overlaps slow down and
            // cannot overflow. With k at 32768 an empty cell goes to 32767 and the next stamp
            // takes it to 49151. The value is stored even below the threshold, so a later stamp
            // can lift it across and mark it then.
            const int64_t t = *value;
            const int64_t next = std::min<int64_t>(65535, t + ((65535 - t) * k) / 65536);
            if (next == t)
                continue;
            *value = uint16_t(next);
            // Cells the merge will not paint stay out of the dirty area.
            if (uint32_t(next) >= threshold)
            {
                left = std::min(left, x);
                right = x;
            }
        }
        if (right >= 0 && m_pCanvas)
        {
            // The chunks share the canvas, so the lock is taken once per row that has something to
            // show, not per cell.
            std::lock_guard<CMutex> lock(m_mutex);
            m_pCanvas->AddRowExtent(y, left, right);
            m_pCanvas->AddMinMaxX(left, right);
            top = std::min(top, y);
            bottom = y;
        }
    }
    cells.Unlock();
    // The vertical range goes to the canvas once, after the chunk's last row.
    if (bottom >= 0 && m_pCanvas)
    {
        std::lock_guard<CMutex> lock(m_mutex);
        m_pCanvas->AddMinMaxY(top, bottom);
    }
    return 0;
}

long CGloopPen::SaveLocalToolData(gCStream& stream)
{
    // LoadLocalToolData reads in this same order, so the two must change together. Parameter 1,
    // the profile switch, is not stored.
    if (long r = stream.WriteInt32(m_nBlendMode))
        return r;
    CLocalBlockWriter w(stream);
    for (int i : {0, 2, 3, 4, 5, 6})
        w.Real(m_arMergeParams[i]);
    return w.Result();
}

long CGloopPen::LoadLocalToolData(gCStream& stream, long length)
{
    // The block's length bounds the reads: what follows it is the input
    // effects' tag, not the gloop's.
    const int64_t end = stream.GetFilePos() + length;
    // The mode is read only when its four bytes fit the block; otherwise the current one stays. A
    // mode above the default's number is brought down to it.
    if (stream.GetFilePos() + 4 <= end)
    {
        int32_t mode = 0;
        if (long r = stream.ReadInt32(mode))
            return r;
        // A negative mode would index before the mode table.
        m_nBlendMode = std::clamp<int32_t>(mode, 0, kDefaultBlendMode);
    }
    CLocalBlockReader r(stream, long(end - stream.GetFilePos()));
    for (int i : {0, 2, 3, 4, 5, 6})
    {
        r.Real(m_arMergeParams[i]);
        m_arMergeParams[i] = Clamp01(m_arMergeParams[i]);
    }
    return r.Result();
}

long CGloopPen::GetPropertyList(gCArray<CToolProperty*>* list)
{
    static constexpr SSetting kSettings[] = {
        CBlendModeSetting::kEntry,
        {kSettingWeight, CToolProperty::kSliderAlt},
        {kSettingBlendStrength, CToolProperty::kSliderAlt},
        {kSettingRise, CToolProperty::kSliderAlt},
        {kSettingRim, CToolProperty::kSliderAlt},
        {kSettingFall, CToolProperty::kSliderAlt},
        {kSettingBody, CToolProperty::kSliderAlt},
        {kSettingSize, CToolProperty::kSize},
    };
    if (!list)
        return 0;
    return AppendProperties(list, kSettings, int(std::size(kSettings)));
}

namespace glooppen
{
// The merge parameter a setting stores, or -1.
int MergeParameterOf(uint32_t id)
{
    // Parameters 1 and 2, the profile switch and the threshold, have no setting of their own. The
    // -1 lets both property methods pass over an unknown id.
    switch (id)
    {
    case CToolBase::kSettingBlendStrength:
        return 0;
    case CGloopPen::kSettingRise:
        return 3;
    case CGloopPen::kSettingRim:
        return 4;
    case CGloopPen::kSettingFall:
        return 5;
    case CGloopPen::kSettingBody:
        return 6;
    default:
        return -1;
    }
}
} // namespace glooppen

long CGloopPen::SetToolProperty(uint32_t id, float value)
{
    // An unknown id changes nothing and still returns 0.
    if (id == kSettingSize)
        SetToolSize(value);
    else if (id == kSettingWeight)
        SetToolWeight(value);
    else if (id == CBlendModeSetting::kSettingID)
        (void)CBlendModeSetting::ModeFromValue(value, m_nBlendMode); // a value off the list keeps the mode
    else if (const int k = glooppen::MergeParameterOf(id); k >= 0)
        m_arMergeParams[k] = value;
    return 0;
}

float CGloopPen::GetToolProperty(uint32_t id)
{
    if (id == kSettingSize)
        return ToolSize();
    if (id == kSettingWeight)
        return ToolWeight();
    if (id == CBlendModeSetting::kSettingID)
        return CBlendModeSetting::ValueOfMode(m_nBlendMode);
    if (const int k = glooppen::MergeParameterOf(id); k >= 0)
        return m_arMergeParams[k];
    return 0.0f;
}
