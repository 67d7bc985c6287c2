/*
 * Lays ink from a row of head cells, each holding a colour that drifts between the surface under
 * it and the loaded ink. CalcInputEffectsBeforeStrokeSegment copies softness and wetness into
 * per-segment values, and SetupDerivedTool turns wetness and size into two numbers per head cell:
 * how much it lays and how strongly its ink is renewed. LoadToolHead fills the head,
 * MixCellFromSurface alters it, and PutToSurface reads it to work out one canvas cell's ink from
 * coverage, pressure, grain and wetness. PutToSurface also relies on the width that ToolPixelSize
 * last stored.
 */
#include "CPenNew.h"

#include <algorithm>
#include <cmath>

#include "CColourSpace.h"
#include "CPaintCell.h"
#include "HeadToolMaths.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace pennew
{
constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CPenNew::kSettingWetness, 0.0f}};
// SetupInputEffects passes this list's length as a literal 3, so adding or removing an entry means
// changing that number too.
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingSize, 1.0f},
                                                           {CPenNew::kSettingSoftness, 0.0f},
                                                           {CPenNew::kSettingWetness, 0.0f}};
constexpr SSetting kSettings[] = {
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CPenNew::kSettingSoftness, CToolProperty::kSliderAlt},
    {CPenNew::kSettingWetness, CToolProperty::kSliderAlt},
    {CPenNew::kSettingSolidInk, CToolProperty::kToggle},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};

// bias(a, k) = a / ((1/k − 2)(1 − a) + 1).
float Bias(float a, float k)
{
    return a / ((1.0f / k - 2.0f) * (1.0f - a) + 1.0f);
}
} // namespace pennew

CPenNew::CPenNew()
{
    m_nType = kFeltPen;
}

void CPenNew::ResetTool()
{
    m_rWetness = 0.5f;
    m_rSoftness = 0.5f;
    m_fSolidInk = 0;
    CToolBase::ResetTool();
}

void CPenNew::SetupInputEffects()
{
    // Fixed lists of a few entries.
    (void)SetSettingAffectedByInput(kInputPressure, pennew::kPressureEffects, 1);
    (void)SetSettingAffectedByInput(kInputWheel, pennew::kWheelEffects, 3);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

// The order of these fields is the stored layout; LoadLocalToolData must read them in the same
// order.
long CPenNew::SaveLocalToolData(gCStream& stream)
{
    CLocalBlockWriter w(stream);
    w.Real(m_rSoftness);
    w.Real(m_rWetness);
    w.Flag(m_fSolidInk);
    return w.Result();
}

long CPenNew::LoadLocalToolData(gCStream& stream, long length)
{
    CLocalBlockReader r(stream, length);
    r.Real(m_rSoftness);
    r.Real(m_rWetness);
    r.Flag(m_fSolidInk);
    // Softness above 1 would turn the width in ToolPixelSize negative at light pressure.
    m_rSoftness = Clamp01(m_rSoftness);
    m_rWetness = Clamp01(m_rWetness);
    return r.Result();
}

long CPenNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    return AppendProperties(list, pennew::kSettings, int(std::size(pennew::kSettings)));
}

long CPenNew::SetToolProperty(uint32_t id, float value)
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
    case kSettingWetness:
        m_rWetness = value;
        break;
    case kSettingSolidInk:
        m_fSolidInk = value != 0.0f;
        break;
    default:
        break;
    }
    // The rebuild reads m_rSegWetness, not m_rWetness, so a new wetness enters the head pairs only
    // when CalcInputEffectsBeforeStrokeSegment next copies it and sees the difference.
    SetupDerivedTool();
    return 0;
}

float CPenNew::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingSize:
        return ToolSize();
    case kSettingWeight:
        return ToolWeight();
    case kSettingSoftness:
        return m_rSoftness;
    case kSettingWetness:
        return m_rWetness;
    case kSettingSolidInk:
        return m_fSolidInk ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void CPenNew::CalcInputEffectsBeforeStrokeSegment()
{
    // The previous segment's values are kept so that the head pairs are rebuilt only when
    // something has changed.
    const float softness = m_rSegSoftness, wetness = m_rSegWetness;
    m_rSegSoftness = m_rSoftness;
    m_rSegWetness = m_rWetness;
    m_nSegMetallicity = int32_t(Nint(255.0f * CurrentMetallicity()));
    const float e = InputEffect(kInputPressure, kSettingWetness);
    if (e > kNoEffect)
    {
        const float p = Clamp01((m_segStart.m_Point.m_rPressure + m_segEnd.m_Point.m_rPressure) / 2.0f);
        m_rSegWetness *= InputTerm(e, p);
    }
    // Size enters the head pairs under solid ink, so a wheel that drives size and moves within the
    // segment also calls for a rebuild.
    const bool wheelSizes = InputEffect(kInputWheel, kSettingSize) > kNoEffect &&
                            m_segStart.m_Point.m_rWheel != m_segEnd.m_Point.m_rWheel;
    if (wheelSizes || softness != m_rSegSoftness || wetness != m_rSegWetness)
        SetupDerivedTool();
}

float CPenNew::ToolPixelSize(const CTabletPoint& point)
{
    const float a = m_rSize * InputTerm(InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    const float P = point.m_rPressure;
    // Full pressure gives the whole width; less pressure narrows it by the softness. With a = 0.99
    // and softness 0.5, pressure 1 gives 50 pixels and pressure 0.6 gives 1 − 0.5 · 0.8 = 0.6 of
    // that, 30. The inner max keeps the root real if pressure exceeds 1.
    const float w = (a + 0.01f) * (1.0f - m_rSegSoftness * std::sqrt(std::max(0.0f, 1.0f - P * P))) * 50.0f;
    m_rLastPixelSize = w;
    return std::max(2.5f, w);
}

void CPenNew::SetupDerivedTool()
{
    const float W = m_rSegWetness, deposit = 0.2f * W + 0.6f;
    for (int32_t i = 0; i < kHeadCells; ++i)
    {
        // u runs from −1 at cell 0 to 1 at cell 119, so both profiles are 0 at the edges and
        // highest in the middle.
        const float u = (float(i) - 59.5f) / 59.5f;
        if (m_fSolidInk)
        {
            const float a = 0.9409f - (0.97f * u) * (0.97f * u);
            // The second number is 1 at the edges and smallest in the middle, so the rim of the
            // head returns to the loaded ink fastest while the middle carries picked-up colour
            // longer.
            m_aHeadPairs[i][1] = 1.0f - 0.95f * pennew::Bias(a, 0.12f * m_rSize + 0.84f);
            m_aHeadPairs[i][0] = pennew::Bias(a, deposit);
        }
        else
        {
            const float a = 1.0f - u * u;
            m_aHeadPairs[i][1] = 1.0f - 0.95f * a / ((1.0f - a) * -0.75f + 1.0f);
            m_aHeadPairs[i][0] = pennew::Bias(a, deposit);
        }
    }
}

void CPenNew::LoadToolHead()
{
    CPixel c = CurrentColour();
    if (!m_fSolidInk)
    {
        float h, l, s;
        CColourSpace::RGBtoHLS(float(c.R()) / 255.0f, float(c.G()) / 255.0f, float(c.B()) / 255.0f, h, l, s);
        if (l > 0.5f)
        {
            // Light inks load at mid lightness, the lighter the less opaque.
            float f = 2.0f - 2.0f * l;
            // Lightness 0.75 gives f = 0.5, then 0.5 / 1.667 = 0.3, so an alpha of 200 loads as
            // 60. Lightness 1 loads with alpha 0.
            f = f / ((1.0f - f) * 1.3333333f + 1.0f);
            const uint32_t alpha = uint32_t(std::clamp<long>(Nint(float(c.A()) * f), 0, 255));
            c.SetHLS(h, 0.5f, s);
            c.SetAlpha(alpha);
        }
    }
    m_pxLoadedColour = c;
    for (CHeadCell& cell : m_segEnd.m_aHead)
        cell = CHeadCell{c, 0, 0, 0};
}

void CPenNew::MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index)
{
    if (!surface)
        return;
    const float W = m_rSegWetness;
    const float t = surface->m_nHeight ? 120.0f : m_fSolidInk ? 40.0f : 20.0f;
    // Pickup grows with the square of wetness and is stronger from paint with height: at wetness
    // 0.5 plain ink takes k = 6 from a flat cell and 31 from a raised one.
    const uint32_t k = uint32_t(Nint(W * W * t)) + 1;
    const CPixel S1 = AlphaScaled(surface->m_pxColour, std::min<uint32_t>(k, 256));
    const long n = Nint(100.0f * m_aHeadPairs[index][1]);
    // The loaded ink goes on after the pickup, with a strength of at least 6, so each mix renews
    // the cell a little.
    const CPixel S2 = AlphaScaled(m_pxLoadedColour, n <= 5 ? 6u : uint32_t(n + 1));
    CPixel c = m_BlendProfile.Blend(m_BlendProfile.Blend(head->m_pxColour, S1), S2);
    if (!m_fSolidInk)
        c.SetAlpha((10 * c.A() + m_pxLoadedColour.A()) / 11);
    head->m_pxColour = c;
}

float CPenNew::ShapeAmount(float x, float y, float amount) const
{
    float q, lo, hi;
    return PenShape(m_nSegmentKind, x, y, q, lo, hi) ? Ramp(amount, q, lo, hi) : amount;
}

long CPenNew::PutToSurface(CPaintCell& C, long grain, const gCRPoint& position, float width, uint32_t v)
{
    const float x = position.x, y = position.y, W = m_rSegWetness;
    CPaintCell head;
    float a = 0.0f;
    GetToolHeadCell(head, a, x, m_fReversed ? 1.0f - y : y, width);
    const CPixel hc = head.m_pxColour;
    a = ShapeAmount(x, y, a);
    const float s = float(v) * float(hc.A()) * a;
    float o = s / 256.0f;
    if (m_rLastPixelSize < 2.5f)
        o *= m_rLastPixelSize / 2.5f;
    // Where the grain lies between the local extremes under the tip.
    const int32_t k = int32_t(Nint(256.0f * x));
    const int32_t gmax = RoundedLerp(m_segStart.m_nPaperMax, m_segEnd.m_nPaperMax, k);
    const int32_t gmin = RoundedLerp(m_segStart.m_nPaperMin, m_segEnd.m_nPaperMin, k);
    const int64_t g = std::clamp<int64_t>(grain, std::min(gmin, gmax), std::max(gmin, gmax));
    // Flat paper has equal extremes; the divisor of 1 then gives ac = 0 instead of a division by
    // zero.
    const float ac = float(g - gmin) / float(std::max(1, gmax - gmin));
    const float Ps = m_segStart.m_Point.m_rPressure, Pe = m_segEnd.m_Point.m_rPressure;
    // The pressure term is already full at a pressure of about 0.69; a pressure of 0.25 gives 0.6.
    const float E = std::min(1.0f, 1.2f * std::sqrt(std::max(0.0f, Ps + (Pe - Ps) * x)));
    const float w = m_fSolidInk ? float(v) * a : s / 255.0f;
    const float G = 0.3f * E + 0.7f, H = std::max(0.0f, G - 0.7f + ac + E * a);
    // High grain takes more ink. With E = 0.6 and a = 0.5, an amount of 100 becomes about 74 at
    // mid grain (ac = 0.5) and about 18 at the lowest.
    o = std::min(210.0f, o * std::max(0.2f, E) * (H / G) * (H / G));
    // Wetness moves the amount toward one without grain or pressure, so at wetness 1 the paper's
    // texture no longer shows in it.
    o = o + (std::min(210.0f, w) - o) * W;
    const int32_t sum = int32_t(hc.R() + hc.G() + hc.B());
    float J = sum < 385 ? o : o * (1.0f - float(sum - 384) / 384.0f);
    // Stretches the cap of 210 to 255, so solid ink can reach full alpha.
    if (m_fSolidInk)
        J = 1.2142857f * o;
    // Pressing on paint with body flattens it a little; a light touch (a
    // pressure term below one half) never does, even where the amount is 0.
    if (E >= 0.5f)
    {
        const float L = std::max(0.0f, a * float(C.m_nHeight) * (E - 0.5f) * 0.8f + 0.5f);
        C.m_nHeight = Saturated16(int64_t(C.m_nHeight) - Nint(L));
    }
    // Taken before the fade below, so the darker-of-two choice compares the ink with the paint as
    // it was found.
    const CPixel cur = m_BlendProfile.Blend(CPixel(0xFFFFFFFFu), C.m_pxColour);
    const long N = std::clamp<long>(Nint(J), 0, 255);
    // The height is tested after the flattening, so a cell just pressed down to 0 already counts
    // as thin.
    if (C.m_nHeight == 0)
    {
        if (N != 0)
            C.m_nShine &= 0xFE;
        if (!m_fSolidInk)
        {
            // Thin paint fades under a wet pen.
            const long fade = Nint(70.0f * W * a / (2.0f * (1.0f - a) + 1.0f));
            C.m_pxColour = AlphaScaled(C.m_pxColour, uint32_t(std::clamp<long>(256 - fade, 0, 256)));
        }
    }
    if (N != 0)
    {
        const int32_t Z = 256 - int32_t(Nint(128.0f * W));
        auto channel = [&](uint32_t h, uint32_t under)
        {
            const int32_t mn = int32_t(std::min(h, under));
            if (!m_fSolidInk)
                return uint32_t(mn);
            // Solid ink may also lighten. For ink 200 over 100, wetness 0 lays 200 and wetness 1
            // lays 150, where plain ink would stay at 100.
            return uint32_t(mn + ((int32_t(h) - mn) * Z + 127) / 256);
        };
        const CPixel ink(uint32_t(N), channel(hc.R(), cur.R()), channel(hc.G(), cur.G()), channel(hc.B(), cur.B()));
        m_BlendProfile.Blend(C, ink, 128, m_nSegMetallicity);
    }
    return 0;
}
