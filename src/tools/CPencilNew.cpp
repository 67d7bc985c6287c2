#include "CPencilNew.h"

#include <algorithm>
#include <cmath>

#include "CPaintCell.h"
#include "HeadToolMaths.h"
#include "MessageIds.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace pencilnew
{
constexpr float kTwoPi = 6.2831855f;

constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingSize, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingSize, 0.0f},
                                                           {CPencilNew::kSettingSoftness, 1.0f}};
} // namespace pencilnew

CPencilNew::CPencilNew()
{
    m_nType = kPencil;
}

void CPencilNew::ResetTool()
{
    m_rTilt = 0.0f;
    m_rSoftness = 0.5f;
    m_fContinuousFlow = 0;
    m_rSmoothing = 0.3f;
    CToolBase::ResetTool();
}

void CPencilNew::SetupInputEffects()
{
    // Fixed lists of a few entries.
    (void)SetSettingAffectedByInput(kInputPressure, pencilnew::kPressureEffects, 1);
    (void)SetSettingAffectedByInput(kInputWheel, pencilnew::kWheelEffects, 2);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

long CPencilNew::SaveLocalToolData(gCStream& stream)
{
    CLocalBlockWriter w(stream);
    w.Real(m_rTilt);
    w.Real(m_rSoftness);
    w.Flag(m_fContinuousFlow);
    w.Real(m_rSmoothing);
    return w.Result();
}

long CPencilNew::LoadLocalToolData(gCStream& stream, long length)
{
    CLocalBlockReader r(stream, length);
    r.Real(m_rTilt);
    r.Real(m_rSoftness);
    r.Flag(m_fContinuousFlow);
    r.Real(m_rSmoothing);
    m_rSmoothing = Clamp01(m_rSmoothing);
    return r.Result();
}

long CPencilNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    // Smoothing belongs to continuous flow, tilt to the head.
    const SSetting settings[] = {
        {kSettingWeight, CToolProperty::kSliderAlt},
        {kSettingSoftness, CToolProperty::kSliderAlt},
        {m_fContinuousFlow ? kSettingSmoothing : kSettingTilt, CToolProperty::kSliderAlt},
        {kSettingContinuousFlow, CToolProperty::kToggle},
        {kSettingSize, CToolProperty::kSize},
    };
    return AppendProperties(list, settings, int(std::size(settings)));
}

long CPencilNew::SetToolProperty(uint32_t id, float value)
{
    switch (id)
    {
    case kSettingSize:
        SetToolSize(value);
        return 0;
    case kSettingWeight:
        SetToolWeight(value);
        break;
    case kSettingSoftness:
        m_rSoftness = value;
        break;
    case kSettingTilt:
        m_rTilt = value;
        break;
    case kSettingSmoothing:
        m_rSmoothing = value;
        break;
    case kSettingContinuousFlow:
    {
        const int32_t on = value >= 0.5f;
        if (on != m_fContinuousFlow)
        {
            m_fContinuousFlow = on;
            // The settings list swaps smoothing and tilt.
            if (SpeaksForCopies())
                (void)SetUIData(msgToolPropertiesChanged, this, int64_t(kSettingContinuousFlow)); // a notice
        }
        break;
    }
    default:
        break;
    }
    SetupDerivedTool();
    return 0;
}

float CPencilNew::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingSize:
        return ToolSize();
    case kSettingWeight:
        return ToolWeight();
    case kSettingSoftness:
        return m_rSoftness;
    case kSettingTilt:
        return m_rTilt;
    case kSettingSmoothing:
        return m_rSmoothing;
    case kSettingContinuousFlow:
        return m_fContinuousFlow ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void CPencilNew::CalcInputEffectsBeforeStrokeSegment()
{
    m_rSegSoftness = m_rSoftness;
    const float e = InputEffect(kInputPressure, kSettingSoftness);
    if (e > kNoEffect)
        m_rSegSoftness *=
            InputTerm(e, Clamp01((m_segStart.m_Point.m_rPressure + m_segEnd.m_Point.m_rPressure) / 2.0f));
    m_pxSegColour = CurrentColour();
    m_nSegMetallicity = int32_t(Nint(255.0f * CurrentMetallicity()));
}

float CPencilNew::ToolPixelSize(const CTabletPoint& point)
{
    const float a = m_rSize * InputTerm(InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    if (m_fContinuousFlow)
    {
        m_rLastPixelSize = 2.0f + 6.0f * a;
        return std::max(3.0f, m_rLastPixelSize);
    }
    const float c = 0.3f * point.m_rPressure + 2.0f + 6.0f * std::max(a, 0.1f);
    return m_rTilt < 0.75f ? c * (1.0f + 2.6666667f * m_rTilt) : 3.0f * c;
}

void CPencilNew::SetupDerivedTool()
{
    const float t = m_rTilt;
    for (int32_t i = 0; i < kHeadCells; ++i)
    {
        const float fi = float(i);
        float g;
        if (t <= 0.75f)
        {
            // A point whose peak moves from the middle toward one side.
            const float e = 12.0f + 48.0f * (1.0f - t / 0.75f);
            g = fi <= e ? fi / e : 1.0f - (fi - e) / (119.0f - e);
        }
        else
        {
            // The side of the lead.
            const float b = 4.0f - 4.0f * t, c = 0.7f * (1.0f - b), d = 0.3f * b + 0.7f;
            const float h = 119.0f - 12.0f * (1.0f - b);
            if (i <= 12)
                g = d * fi / 12.0f;
            else if (fi <= h)
                g = d + (c - d) * (1.0f - (h - fi) / (h - 12.0f));
            else
                g = c * (1.0f - (fi - h) / (120.0f - h));
        }
        m_aHeadPairs[i][0] = 0.8f * g + 0.2f;
    }
}

long CPencilNew::HeadModeStep(int kind, CLayerNavs* navs, gCRect& area)
{
    auto base = [&]
    {
        switch (kind)
        {
        case 0:
            return CToolBase::StrokeStart(navs, area);
        case 1:
            return CToolBase::StrokeMain(navs, area);
        default:
            return CToolBase::StrokeEnd(navs, area);
        }
    };
    CStrokePoint& e = m_segEnd.m_Point;
    if (!(m_rTilt > 0.1f && e.m_rTiltAltitude < 0.95f))
        return base();
    // The lead's line follows the tilt instead of lying across the stroke.
    const float theta = pencilnew::kTwoPi * (1.5f - e.m_rTiltDirection);
    const gCRPoint startNormal = m_segStart.m_ptNormal, endNormal = m_segEnd.m_ptNormal;
    m_segStart.m_ptNormal = m_segEnd.m_ptNormal = gCRPoint(std::sin(theta), std::cos(theta));
    m_fReversed = 0;
    e.m_fBreak = 0;
    const long r = base();
    m_segStart.m_ptNormal = startNormal;
    m_segEnd.m_ptNormal = endNormal;
    return r;
}

long CPencilNew::StrokeStart(CLayerNavs* navs, gCRect& area)
{
    if (!m_fContinuousFlow)
        return HeadModeStep(0, navs, area);
    const CStrokePoint& e = m_segEnd.m_Point;
    m_ptLastDrawn = m_ptDrawn = gCRPoint(e.m_rX, e.m_rY);
    m_fRedrawing = 0;
    m_aStrokePoints.RemoveAll();
    return 0;
}

long CPencilNew::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    if (!m_fContinuousFlow)
        return HeadModeStep(1, navs, area);
    // A smoothed stroke is protected when it is drawn again.
    return StrokeMain(navs, area, 0, m_rSmoothing < kRedrawSmoothing ? 1 : 0);
}

long CPencilNew::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    if (!m_fContinuousFlow)
        return HeadModeStep(2, navs, area);
    return StrokeMain(navs, area, 0, m_rSmoothing < kRedrawSmoothing ? 1 : 0);
}

long CPencilNew::PutToSurface(CPaintCell& C, long grain, const gCRPoint& position, float width, uint32_t v)
{
    // In continuous flow the mark lives in the transit only.
    if (m_fContinuousFlow)
        return 0;
    const float x = position.x, y = position.y, S = m_rSegSoftness;
    const CPixel hc = m_pxSegColour;
    const int32_t mv = m_nSegMetallicity;
    // The lead reads only the first of the head's pairs.
    float a = GetToolHeadFirst(m_fReversed ? 1.0f - y : y, width);
    float q, lo, hi;
    if (PenShape(m_nSegmentKind, x, y, q, lo, hi))
    {
        if (m_nSegmentKind == kSegmentSingleDab)
        {
            const float r = std::hypot(x - 0.5f, y - 0.5f);
            a = GetToolHeadFirst(0.4f - r, width);
        }
        a = Ramp(a, q, lo, hi);
    }
    const int32_t Kd = int32_t(Nint(float(hc.A()) * a * float(v))) >> 8;
    // The grain between the local extremes under the head.
    const int32_t s = int32_t(Nint(256.0f * x));
    const int32_t gmax = RoundedLerp(m_segStart.m_nPaperMax, m_segEnd.m_nPaperMax, s);
    const int32_t gmin = RoundedLerp(m_segStart.m_nPaperMin, m_segEnd.m_nPaperMin, s);
    const int32_t g = int32_t(std::clamp<long>(grain, std::min(gmin, gmax), std::max(gmin, gmax)));
    const float Ps = m_segStart.m_Point.m_rPressure, Pe = m_segEnd.m_Point.m_rPressure;
    const float F = std::min(1.0f, (Ps + (Pe - Ps) * x) * (1.0f + 0.5f * S));
    const float H = gmax == gmin ? 0.0f : 0.25f * F + 0.75f - float(g - gmin + 3) / float(gmax - gmin);
    // The lead scrapes paint; computed wide, as a tall cell under full
    // pressure and coverage asks for more than 16 bits.
    const int64_t J = Nint((double(C.m_nHeight) + 280.0) * double(v) * double(F) * double(F) * double(a) / 240.0);
    C.m_nHeight = Saturated16(int64_t(C.m_nHeight) - std::max<int64_t>(0, J));
    const float o = a * F;
    float K = float(Kd) * o * o;
    if (H > o)
        K *= H * o;
    if (m_rSize <= 0.1f)
        K *= 8.0f * m_rSize + 0.2f;
    const float Fp = 0.2f * F + 0.2f;
    const float M = K + S * ((Fp - (H - 0.9f * o) / Fp) * K - K);
    const long N = std::clamp<long>(Nint(M), 0, 255);
    if (N > 0)
    {
        C.GammaAlphaBlend(WithAlpha(hc, uint32_t(N)), ((mv * 105) >> 8) + 150, mv, m_gtGammaTable);
        C.m_nShine &= 0xFE;
    }
    return 0;
}
