// The ink pen's settings, tool data, stamp angle and nib size, and its
// stamps.
#include "CInkPen.h"

#include <algorithm>
#include <cmath>

#include "CBlendModeSetting.h"
#include "CCanvas.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CPaintSymmetryManagerFace.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CTransitWriter.h"
#include "CVTLBackboneFace.h"
#include "CWorkSplit.h"
#include "HeadToolMaths.h"
#include "gCMaths.h"

using namespace HeadTool;

// The wheel starts out driving the size alone. The entries of amount 0 are listed but skipped when
// the wheel moves.
const CToolBase::CStylusInputEffect CInkPen::sWheelEffect[3] = {
    {CToolBase::kSettingSize, 1.0f}, {CInkPen::kSettingNibAspect, 0.0f}, {CToolBase::kSettingToolAngle, 0.0f}};
const CToolBase::CStylusInputEffect CInkPen::sRotationEffect[1] = {{CToolBase::kSettingToolAngle, 1.0f}};

// Named, so that its helpers never meet another file's in a unity build.
namespace inkpen
{
constexpr float kTurn = 6.2831855f;
constexpr float kPi = 3.1415927f;

constexpr SSetting kSettings[] = {
    CBlendModeSetting::kEntry,
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CInkPen::kSettingNibAspect, CToolProperty::kSliderAlt},
    {CToolBase::kSettingToolAngle, CToolProperty::kSliderAlt},
    {CToolBase::kSettingBlendStrength, CToolProperty::kSliderAlt},
    {CInkPen::kSettingSmoothing, CToolProperty::kSliderAlt},
    {CInkPen::kSettingTaper, CToolProperty::kSliderAlt},
    {CInkPen::kSettingTaperBalance, CToolProperty::kSliderAlt},
    {CInkPen::kSettingFlatNib, CToolProperty::kToggle},
    {CInkPen::kSettingAntiAlias, CToolProperty::kToggle},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};

// Into 0 .. 1.
float Wrapped(float a)
{
    a -= std::floor(a);
    // A tiny negative value plus 1 can round to exactly 1, which has to count as 0 to keep the
    // range half open.
    return a >= 1.0f ? 0.0f : a;
}

float Distance(const gCRPoint& a, const gCRPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}
} // namespace inkpen

CInkPen::CInkPen()
{
    m_nType = kInkPen;
}

CInkPen::~CInkPen() = default;

void CInkPen::ResetTool()
{
    m_rNibAspect = 1.0f;
    m_rToolAngle = 0.0f;
    m_fFlatNib = 0;
    m_rSmoothing = 0.1f;
    m_fAntiAlias = 1;
    m_rTaper = 0.0f;
    m_rPrevSegAngle = 0.0f;
    m_rTaperBalance = 0.5f;
    CToolBase::ResetTool();
}

void CInkPen::SetupInputEffects()
{
    (void)SetSettingAffectedByInput(kInputPressure, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputWheel, sWheelEffect, 3);
    (void)SetSettingAffectedByInput(kInputRotation, sRotationEffect, 1);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

float CInkPen::RotatedAngle(const CTabletPoint& point) const
{
    // A positive amount subtracts the stylus rotation, a negative one turns the nib the other way:
    // subtracting 1 + e * r equals adding the rotation once whole units are dropped. From an angle
    // of 0.2, a rotation of 0.25 gives 0.95 with an amount of 1 and 0.45 with -1.
    float a = m_rToolAngle;
    const float e = InputEffect(kInputRotation, kSettingToolAngle);
    if (e > kNoEffect)
    {
        const float r = point.m_rRotation;
        a -= e > 0.0f ? e * r : 1.0f + e * r;
    }
    return inkpen::Wrapped(a);
}

void CInkPen::CalcInputEffectsBeforeStrokeSegment()
{
    // The wheel writes straight into the settings, so it acts only when it has moved. A setting
    // changed by other means stays until then.
    const float w = m_segEnd.m_Point.m_rWheel;
    if (w != rOldFingerWheelVal)
    {
        const gCArray<CStylusInputEffect>& wheel = m_aInputEffects[kInputWheel];
        for (long i = 0; i < wheel.GetSize(); ++i)
        {
            const float e = wheel[i].m_rAmount;
            if (!(e > kNoEffect) || e == 0.0f)
                continue;
            float v = std::clamp(e > 0.0f ? e * w : 1.0f - e * w, 0.0f, 1.0f);
            // The last hundredth at both ends snaps, so that the wheel can reach the exact limits:
            // 0.995 becomes 1.
            if (v < 0.01f)
                v = 0.0f;
            else if (v > 0.99f)
                v = 1.0f;
            (void)SetToolProperty(wheel[i].m_nSettingID, v); // always 0
        }
        rOldFingerWheelVal = w;
    }
    // The segment gets its own aspect, so the rounding below does not alter the setting.
    m_rSegAspect = m_rNibAspect;
    float a = RotatedAngle(m_segEnd.m_Point);
    // The first segment takes the angle as it is, since there is no earlier one in the stroke to
    // smooth from.
    if (m_nSegmentIndex > 0)
    {
        const float p = m_rPrevSegAngle;
        // The angle wraps at 1, so the new one is shifted by a unit to go the short way round.
        // From 0.95 to 0.05 it counts as 1.05.
        if (std::fabs(a - p) > 0.5f)
            a += p > a ? 1.0f : -1.0f;
        // A tenth of the change is taken per segment: 0.95 towards 1.05 gives 0.96. Here d is
        // 0.02, which closes 0.08 of the aspect's gap to 1, so 0.5 becomes 0.54. The largest jump,
        // half a unit, closes 0.4 of it.
        a = 0.9f * p + 0.1f * a;
        float d = 2.0f * std::fabs(p - a);
        if (d > 1.0f)
            d = 2.0f - d;
        // A nib that turns fast becomes rounder.
        m_rSegAspect += (1.0f - m_rSegAspect) * std::min(1.0f, 4.0f * d);
        a = inkpen::Wrapped(a);
    }
    m_rSegAngle = a;
    // The smoothed angle, not the measured one, is the base for the next segment.
    m_rPrevSegAngle = a;
}

float CInkPen::ToolPixelSize(const CTabletPoint& point)
{
    // Up to a weight of 0.75 the width follows the pressure. Beyond it the pressure is blended
    // towards 1: a weight of 0.875 turns a pressure of 0.4 into 0.7, and a weight of 1 gives full
    // width at whatever pressure.
    const float p = point.m_rPressure, w = m_rWeight;
    // A heavy weight takes the pressure out of the width.
    const float pw = w > 0.75f ? p + 4.0f * (w - 0.75f) * (1.0f - p) : p;
    const float s = m_rSize * InputTerm(InputEffect(kInputPressure, kSettingSize), p);
    const float lo = SizeLowLimit(), hi = SizeHighLimit();
    // The member keeps the size before the lower bound of 2, because StrokeMain fades thinner
    // lines by it.
    m_rPixelSize = lo + pw * (hi - lo) * s;
    return std::max(2.0f, m_rPixelSize);
}

float CInkPen::ToolAdvance(float size)
{
    // A round nib's step shrinks with its aspect, so thin nibs are stamped more closely: size 16
    // steps 1.2 pixels at aspect 1 and 0.7 at aspect 0.5. The aspect is the segment's, so
    // CalcInputEffectsBeforeStrokeSegment has to come first.
    return m_fFlatNib ? 1.0f : 0.0625f * size * m_rSegAspect + 0.2f;
}

float CInkPen::CursorRotation(const CTabletPoint&)
{
    // The argument is ignored; the angle comes from the segment's end, without the smoothing the
    // stamps get. One unit of angle is half a turn, hence pi.
    return (1.0f - RotatedAngle(m_segEnd.m_Point)) * inkpen::kPi;
}

// --- Settings ---

long CInkPen::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    return AppendProperties(list, inkpen::kSettings, int(std::size(inkpen::kSettings)));
}

long CInkPen::SetToolProperty(uint32_t id, float x)
{
    switch (id)
    {
    case kSettingSize:
        // The size returns at once, while the other cases go on to SetupDerivedTool, an unknown id
        // included.
        SetToolSize(x);
        return 0;
    case kSettingWeight:
        SetToolWeight(x);
        break;
    case CBlendModeSetting::kSettingID:
        (void)CBlendModeSetting::ModeFromValue(x, m_nBlendMode); // a value outside the list changes nothing
        break;
    case kSettingNibAspect:
        m_rNibAspect = x;
        break;
    case kSettingToolAngle:
        m_rToolAngle = x;
        break;
    case kSettingBlendStrength:
        m_arMergeParams[0] = x;
        break;
    case kSettingSmoothing:
        m_rSmoothing = x;
        break;
    case kSettingTaper:
        m_rTaper = x;
        break;
    case kSettingTaperBalance:
        m_rTaperBalance = x;
        break;
    case kSettingFlatNib:
        m_fFlatNib = x != 0.0f;
        break;
    case kSettingAntiAlias:
        m_fAntiAlias = x != 0.0f;
        break;
    default:
        break;
    }
    SetupDerivedTool();
    return 0;
}

float CInkPen::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingSize:
        return ToolSize();
    case kSettingWeight:
        return ToolWeight();
    case CBlendModeSetting::kSettingID:
        return CBlendModeSetting::ValueOfMode(m_nBlendMode);
    case kSettingNibAspect:
        return m_rNibAspect;
    case kSettingToolAngle:
        return m_rToolAngle;
    case kSettingBlendStrength:
        return m_arMergeParams[0];
    case kSettingSmoothing:
        return m_rSmoothing;
    case kSettingTaper:
        return m_rTaper;
    case kSettingTaperBalance:
        return m_rTaperBalance;
    case kSettingFlatNib:
        return m_fFlatNib ? 1.0f : 0.0f;
    case kSettingAntiAlias:
        return m_fAntiAlias ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

// --- Local tool data ---

long CInkPen::SaveLocalToolData(gCStream& stream)
{
    // The order is the format: LoadLocalToolData reads the fields back by position. The blend mode
    // goes out through Flag and comes back through ReadInt32.
    CLocalBlockWriter w(stream);
    w.Real(m_rNibAspect);
    w.Real(m_rToolAngle);
    w.Flag(m_fFlatNib);
    w.Real(m_rSmoothing);
    w.Flag(m_nBlendMode);
    w.Real(m_arMergeParams[0]);
    w.Flag(m_fAntiAlias);
    w.Real(m_rTaper);
    w.Real(m_rTaperBalance);
    return w.Result();
}

long CInkPen::LoadLocalToolData(gCStream& stream, long length)
{
    // The first four fields are read without a check. The later ones are read only while the block
    // has bytes left, so a shorter block leaves those settings as they were. The blend mode and
    // its strength share one check and come as a pair.
    const int64_t start = stream.GetFilePos();
    auto more = [&] { return stream.GetFilePos() - start < length; };
    if (long r = ReadUnitReal(stream, m_rNibAspect))
        return r;
    if (long r = ReadUnitReal(stream, m_rToolAngle))
        return r;
    if (long r = ReadBoolFlag(stream, m_fFlatNib))
        return r;
    if (long r = ReadUnitReal(stream, m_rSmoothing))
        return r;
    if (more())
    {
        int32_t mode = 0;
        if (long r = stream.ReadInt32(mode))
            return r;
        // Damaged data, a negative mode too, selects the normal mode.
        m_nBlendMode = CBlendModeSetting::FromStored(mode);
        if (long r = ReadUnitReal(stream, m_arMergeParams[0]))
            return r;
    }
    if (more())
        if (long r = ReadBoolFlag(stream, m_fAntiAlias))
            return r;
    if (more())
        if (long r = ReadUnitReal(stream, m_rTaper))
            return r;
    if (more())
        if (long r = ReadUnitReal(stream, m_rTaperBalance))
            return r;
    // Derived values are set up after the last field, when the settings belong together. A read
    // error returns before this.
    SetupDerivedTool();
    return 0;
}

// --- Stamps ---

long CInkPen::StrokeStart(CLayerNavs*, gCRect& area)
{
    area = gCRect();
    // Setting the last drawn point here makes the first step and the first length 0 when the first
    // stamp lands on the same point.
    m_ptLastDrawn = m_ptDrawn = gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    m_fRedrawing = 0;
    // StrokeMain records the points of the new stroke from here on, so those of the previous one
    // must go.
    m_aStrokePoints.RemoveAll();
    return 0;
}

long CInkPen::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    // With smoothing or taper the live stamps are drawn again at the release,
    // which protects them then.
    const long protect = m_rSmoothing < kInUse && m_rTaper < kInUse;
    return StrokeMain(navs, area, 0, protect);
}

long CInkPen::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    // The count is taken before the closing stamp adds its own point. With more than one the
    // points stay in the list after this call. The 2 that StrokeMain returns for a stamp it drew
    // becomes 0 here.
    if (m_aStrokePoints.GetSize() > 1)
    {
        const long r = StrokeMain(navs, area);
        return r == 2 ? 0 : r;
    }
    // A click or a one-stamp stroke is never drawn again.
    const long r = StrokeMain(navs, area, 0, 1);
    // Emptying the list leaves nothing to draw again, which is why the stamp above is protected at
    // once.
    m_aStrokePoints.RemoveAll();
    return r == 2 ? 0 : r;
}

long CInkPen::StrokeMain(CLayerNavs* navs, gCRect& area, long extentsOnly, long protect)
{
    const CStrokePoint& current = m_segEnd.m_Point;
    const gCRPoint at(current.m_rX, current.m_rY);
    // With extentsOnly the call measures a stamp without moving the stroke: the drawn points, the
    // recorded points, the reversal and the length stay as they are.
    if (!extentsOnly)
    {
        m_ptDrawn = at;
        m_rStepDistance = inkpen::Distance(m_ptDrawn, m_ptLastDrawn);
        // A redraw must not add to the list of recorded points. The point is recorded before
        // anything is painted, so a failure here leaves the layer as it was.
        if (!m_fRedrawing)
            if (long r = m_aStrokePoints.Add(static_cast<const CTabletPoint&>(current)))
                return r;
        if (current.m_fBreak)
            SetReversed(!Reversed());
    }
    m_nSegmentKind = kSegmentBody;
    CTabletPoint held = current;
    // The width follows the mean pressure of the segment's two ends.
    held.m_rPressure = std::clamp((current.m_rPressure + m_segStart.m_Point.m_rPressure) / 2.0f, 0.0f, 1.0f);
    const float h = ToolPixelSize(held) / 2.0f;
    // The angle runs over half a turn, because the nib looks the same turned by 180 degrees. That
    // is also why it may wrap at 1 without a visible jump. The symmetry manager then adjusts the
    // rotation for the copy being drawn.
    float rotation = m_rSegAngle * 0.5f;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        if (CPaintSymmetryManagerFace* symmetry = backbone->SymmetryManager())
            rotation = symmetry->AdjustRotation(m_nCopyIndex, rotation);
    // The round nib measures its angles from g, the box and the flat nib use the sine and cosine
    // of phi, a quarter turn less. At rotation 0, g is 1.5 turns and phi 1.25, so c is about 0 and
    // s about 1, and in both cases the nib's half length h lies along x. The two must be changed
    // together.
    const float g = (1.5f - rotation) * inkpen::kTurn;
    const float phi = g - inkpen::kPi / 2.0f;
    const float c = std::cos(phi), s = std::sin(phi);
    // A line thinner than 2 pixels is drawn 2 pixels wide and fainter.
    const float M = m_fAntiAlias && m_rPixelSize < 2.0f ? m_rPixelSize * 0.5f * 65535.0f : 65535.0f;
    // Without a cell map the size is 0, so the rectangle is empty, nothing is drawn and the call
    // still returns 2.
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    const gCRect stamp = StampRect(at, h, m_rSegAspect, s, c, map ? map->Width() : 0, map ? map->Height() : 0);
    area = gCRect();
    if (stamp.left < stamp.right && stamp.top < stamp.bottom)
    {
        area = stamp;
        // The protection has to come before the chunks, which write into the cells directly.
        if (protect)
            if (CCanvas* canvas = StrokeCanvas())
                if (long r = canvas->ProtectArea(navs, stamp))
                    return r;
        if (long r = RunChunks(navs, stamp, h, s, c, M, g, extentsOnly))
            return r;
    }
    if (!extentsOnly)
    {
        // The length needs the old last drawn point, so it is added first.
        m_rStrokeLength += inkpen::Distance(m_ptLastDrawn, m_ptDrawn);
        m_ptLastDrawn = m_ptDrawn;
    }
    return 2;
}

gCRect CInkPen::StampRect(const gCRPoint& at, float h, float A, float s, float c, int32_t width, int32_t height)
{
    // The corners lie on both sides of the centre, so starting from 0 loses nothing. With h at 10,
    // aspect 0.5 and rotation 0 the box reaches 10 pixels along x and 5 along y, before the
    // margin. Unlike the gloop pen's box, the right and bottom are exclusive.
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    for (const float cx : {-h * A, h * A})
        for (const float cy : {-h, h})
        {
            const float x = cx * c + cy * s, y = cy * c - cx * s;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    // One pixel more on every side, for the soft edge.
    return gCRect(std::max<int32_t>(0, int32_t(Nint(at.x + minX - 1.0f))),
                  std::max<int32_t>(0, int32_t(Nint(at.y + minY - 1.0f))),
                  std::min<int32_t>(width, int32_t(Nint(at.x + maxX + 1.0f))),
                  std::min<int32_t>(height, int32_t(Nint(at.y + maxY + 1.0f))));
}

long CInkPen::RunChunks(CLayerNavs* navs, const gCRect& stamp, float h, float s, float c, float M, float g,
                        long extentsOnly)
{
    const long rows = stamp.bottom - stamp.top;
    const long k = CWorkSplit::Jobs(rows, int64_t(rows) * (stamp.right - stamp.left));
    if (k < 2)
    {
        StrokeMainChunk(navs, stamp, 0, rows, h, s, c, M, g, extentsOnly);
        return 0;
    }
    const long per = CWorkSplit::RowsPerJob(rows, k);
    // The array grows before the first job starts, since the jobs hold pointers into it.
    if (m_aThreadData.GetSize() < k)
        if (long r = m_aThreadData.SetSize(k, -1))
            return r;
    CThreadGroup group(CThreadPool::GetApplicationPool());
    long started = 0;
    for (long first = 0; first < rows && started < k; first += per, ++started)
    {
        // The chunks cover separate rows, so they can run in whatever order the pool takes them.
        SThreadData& job = m_aThreadData.GetData()[started];
        job = SThreadData{this, navs, stamp, int32_t(first), int32_t(std::min(rows, first + per)), h, s, c, M, g,
                          int32_t(extentsOnly)};
        if (group.RunThread(ChunkThreadEntry, &job))
            ChunkThreadEntry(&job); // no job could be made: the chunk runs here
    }
    // The jobs use the tool and its array, so the wait must come before the next stamp refills
    // them.
    group.WaitForThreads();
    return 0;
}

void CInkPen::ChunkThreadEntry(void* data)
{
    const auto* job = static_cast<const SThreadData*>(data);
    job->m_pTool->StrokeMainChunk(job->m_pNavs, job->m_rcStamp, job->m_nFirstRow, job->m_nEndRow,
                                  job->m_rHalfLength, job->m_rSine, job->m_rCosine, job->m_rMaxCoverage,
                                  job->m_rAngle, job->m_fExtentsOnly);
}

void CInkPen::StrokeMainChunk(CLayerNavs* navs, const gCRect& stamp, long firstRow, long endRow, float h, float s,
                              float c, float M, float g, long extentsOnly)
{
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    const float A = m_rSegAspect;
    // The half thickness has a floor, so a nib of aspect 0 still draws a line: at least 1 pixel
    // for the round nib, and 2 for the flat one, or h when that is smaller.
    const float W = m_fFlatNib ? std::max(std::min(2.0f, h), A * h) : std::max(1.0f, A * h);
    // Within this radius a round nib of aspect up to 1 is fully covered, so the angle and the
    // roots are spared there. With h at 20 and aspect 0.5, W is 10 and R is 8.
    const float R = W > 2.0f ? W - 2.0f : 0.0f;
    const float h2 = h * h, W2 = W * W, R2 = R * R;
    // The centre is taken relative to the rectangle's corner, to match the loop's x and y.
    const float px = m_segEnd.m_Point.m_rX - float(stamp.left), py = m_segEnd.m_Point.m_rY - float(stamp.top);
    CPaintCellNav cells(map, nullptr);
    CTransitWriter writer(*this, navs);
    for (long y = firstRow; y < endRow; ++y)
    {
        const int32_t docY = stamp.top + int32_t(y);
        const float dy = float(y) - py;
        int32_t changedLeft = INT32_MAX, changedRight = -1;
        cells.StartTransitAt(stamp.left, docY);
        for (int32_t x = 0; x < stamp.right - stamp.left; ++x)
        {
            const float dx = float(x) - px;
            float q = 0.0f;
            if (m_fFlatNib)
            {
                // Coverage falls from 1 to 0 over the last pixel along each of the nib's axes:
                // with h at 10, a cell 9.4 from the centre gets 0.6. The product softens the
                // corners.
                float u = std::max(0.0f, std::min(1.0f, h - std::fabs(dx * s + dy * c)));
                float v = std::max(0.0f, std::min(1.0f, W - std::fabs(dx * c - dy * s)));
                if (!m_fAntiAlias)
                {
                    u = u >= 0.5f ? 1.0f : 0.0f;
                    v = v >= 0.5f ? 1.0f : 0.0f;
                }
                q = u * v;
            }
            else
            {
                // Cells beyond h lie outside the ellipse in whatever direction, so they too skip
                // the angle.
                const float d2 = dx * dx + dy * dy;
                if (d2 > h2)
                    q = 0.0f;
                else if (d2 < R2)
                    q = 1.0f;
                else
                {
                    // The cell's direction relative to the nib, brought back by a turn when
                    // negative.
                    float theta = std::atan2(-dx, dy) + g - inkpen::kTurn;
                    if (theta < 0.0f)
                        theta += inkpen::kTurn;
                    float sn, cs;
                    LutSinCos(theta, sn, cs);
                    // The ellipse's squared radius in that direction: W squared where the sine is
                    // 0, h squared where the cosine is 0.
                    const float rho2 = h2 * W2 / (h2 * cs * cs + W2 * sn * sn);
                    if (d2 <= rho2)
                    {
                        // The distance to the rim along the ray from the centre: 9.4 inside a
                        // radius of 10 gives a coverage of 0.6, or 1 without anti-aliasing.
                        const float e = std::sqrt(rho2) - std::sqrt(d2);
                        q = m_fAntiAlias ? std::clamp(e, 0.0f, 1.0f) : (e >= 0.5f ? 1.0f : 0.0f);
                    }
                }
            }
            // M is at most 65535 and q at most 1, so the value fits the 16-bit cell.
            const long m = Nint(q * M);
            // The call steps the navigator, so it is made for uncovered cells too. Cells that come
            // back null are left out of the extents.
            uint16_t* value = cells.GetNextTransit(m > 0 && !extentsOnly ? 0 : 1);
            if (m <= 0 || !value)
                continue;
            const int32_t docX = stamp.left + x;
            // The larger coverage wins instead of the sum, so overlapping stamps do not darken the
            // line: 0.6 over 0.8 leaves 0.8. Cells that stay as they were do not widen the changed
            // range.
            if (!extentsOnly)
            {
                // Coverage only rises within a stroke.
                if (*value >= m || !writer.MayWrite(docX, docY))
                    continue;
                *value = uint16_t(m);
            }
            changedLeft = std::min(changedLeft, docX);
            changedRight = std::max(changedRight, docX);
        }
        // This is called for unchanged rows as well, with INT32_MAX and -1, so that left lies
        // beyond right.
        writer.RowChanged(docY, changedLeft, changedRight);
    }
}
