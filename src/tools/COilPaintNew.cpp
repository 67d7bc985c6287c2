/*
 * Keeps the settings of an oil brush and turns its size and segment thinning into tables across
 * the head. Values arrive from ResetTool, from a stored block or through SetToolProperty, which
 * finishes with SetupDerivedTool except for the size. SetupDerivedTool writes a deposit and a
 * pick-up value for each head cell and one noise step, so these are current only if it has run
 * since m_rSize or m_rSegThinning last changed. Saving and loading share one fixed field order.
 */
#include "COilPaintNew.h"

#include "HeadToolMaths.h"
#include "LatticeNoise.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace oilpaintnew
{
constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingSize, 1.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingSize, 0.0f},
                                                           {COilPaintNew::kSettingHeadAspect, 0.0f},
                                                           {CToolBase::kSettingToolAngle, 0.0f},
                                                           {COilPaintNew::kSettingThinning, 1.0f}};
constexpr CToolBase::CStylusInputEffect kRotationEffects[] = {{CToolBase::kSettingToolAngle, 1.0f}};

// A row added here reaches the property list by itself, since the count comes from std::size. It
// also needs a case in SetToolProperty and GetToolProperty, or setting it changes nothing and
// reading it gives 0.
constexpr SSetting kSettings[] = {
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {COilPaintNew::kSettingThinning, CToolProperty::kSliderAlt},
    {COilPaintNew::kSettingPaintLoad, CToolProperty::kSliderAlt},
    {COilPaintNew::kSettingDryPaint, CToolProperty::kToggle},
    {CToolBase::kSettingAutoClean, CToolProperty::kToggle},
    {COilPaintNew::kSettingHeadAspect, CToolProperty::kSliderAlt},
    {CToolBase::kSettingToolAngle, CToolProperty::kSliderAlt},
    {COilPaintNew::kSettingBristleTexture, CToolProperty::kSliderAlt},
    {COilPaintNew::kSettingSquareEnds, CToolProperty::kToggle},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};
} // namespace oilpaintnew

COilPaintNew::COilPaintNew()
{
    m_nType = kOilBrush;
}

// The base reset runs last, so it already finds these defaults in place.
void COilPaintNew::ResetTool()
{
    m_rPaintLoad = 0.5f;
    m_rThinning = 0.25f;
    m_fDryPaint = 0;
    m_fAutoClean = 1;
    m_fSquareEnds = 0;
    m_rHeadAspect = 1.0f;
    m_rToolAngle = 0.0f;
    m_rBristleTexture = 0.5f;
    CToolBase::ResetTool();
}

// The counts are literals, so an entry added to a table takes effect only when its count here is
// raised too.
void COilPaintNew::SetupInputEffects()
{
    // Fixed lists of a few entries: the copies cannot fail for want of memory
    // in any way the tool could answer.
    (void)SetSettingAffectedByInput(kInputPressure, oilpaintnew::kPressureEffects, 1);
    (void)SetSettingAffectedByInput(kInputWheel, oilpaintnew::kWheelEffects, 4);
    (void)SetSettingAffectedByInput(kInputRotation, oilpaintnew::kRotationEffects, 1);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

long COilPaintNew::SaveLocalToolData(gCStream& stream)
{
    CLocalBlockWriter w(stream);
    w.Real(m_rThinning);
    w.Real(m_rPaintLoad);
    w.Flag(m_fSquareEnds);
    w.Flag(m_fDryPaint);
    w.Real(m_rHeadAspect);
    w.Real(m_rToolAngle);
    w.Real(m_rBristleTexture);
    return w.Result();
}

// Reads in exactly the order SaveLocalToolData writes: thinning and paint load, the two flags,
// then aspect, angle and texture. Reals are brought into 0 to 1 afterwards, whatever the block
// held.
long COilPaintNew::LoadLocalToolData(gCStream& stream, long length)
{
    CLocalBlockReader r(stream, length);
    float* reals[] = {&m_rThinning, &m_rPaintLoad};
    for (float* v : reals)
        r.Real(*v);
    r.Flag(m_fSquareEnds);
    r.Flag(m_fDryPaint);
    r.Real(m_rHeadAspect);
    r.Real(m_rToolAngle);
    r.Real(m_rBristleTexture);
    for (float* v : {&m_rThinning, &m_rPaintLoad, &m_rHeadAspect, &m_rToolAngle, &m_rBristleTexture})
        *v = Clamp01(*v);
    return r.Result();
}

long COilPaintNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    return AppendProperties(list, oilpaintnew::kSettings, int(std::size(oilpaintnew::kSettings)));
}

// Flags take any non-zero value as on, so 0.3 reads back as 1. An unknown id stores nothing, yet
// still runs SetupDerivedTool and returns 0.
long COilPaintNew::SetToolProperty(uint32_t id, float value)
{
    switch (id)
    {
    case kSettingSize:
        SetToolSize(value);
        return 0;
    case kSettingWeight:
        SetToolWeight(value);
        break;
    case kSettingThinning:
        m_rThinning = value;
        break;
    case kSettingPaintLoad:
        m_rPaintLoad = value;
        break;
    case kSettingAutoClean:
        SetAutoClean(value != 0.0f);
        break;
    case kSettingDryPaint:
        m_fDryPaint = value != 0.0f;
        break;
    case kSettingHeadAspect:
        m_rHeadAspect = value;
        break;
    case kSettingToolAngle:
        m_rToolAngle = value;
        break;
    case kSettingSquareEnds:
        m_fSquareEnds = value != 0.0f;
        break;
    case kSettingBristleTexture:
        m_rBristleTexture = value;
        break;
    default:
        break;
    }
    SetupDerivedTool();
    return 0;
}

float COilPaintNew::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingSize:
        return ToolSize();
    case kSettingWeight:
        return ToolWeight();
    case kSettingThinning:
        return m_rThinning;
    case kSettingPaintLoad:
        return m_rPaintLoad;
    case kSettingAutoClean:
        return AutoClean() ? 1.0f : 0.0f;
    case kSettingDryPaint:
        return m_fDryPaint ? 1.0f : 0.0f;
    case kSettingHeadAspect:
        return m_rHeadAspect;
    case kSettingToolAngle:
        return m_rToolAngle;
    case kSettingSquareEnds:
        return m_fSquareEnds ? 1.0f : 0.0f;
    case kSettingBristleTexture:
        return m_rBristleTexture;
    default:
        return 0.0f;
    }
}

uint32_t COilPaintNew::Noise(int32_t u, int32_t w) const
{
    return LatticeNoise(u, w, m_Random.GetFirst());
}

void COilPaintNew::SetupDerivedTool()
{
    // Thinning up to 0.5 gives a <= 0 and leaves both curves alone; at 1, b is 0.9.
    const float a = 2.0f * (m_rSegThinning - 0.5f), b = 0.9f * a;
    // The shoulder width in cells: 12 at size 1 or above, 60 at size 0.
    const float d = 120.0f / (8.0f * std::min(m_rSize, 1.0f) + 2.0f);
    for (int32_t i = 0; i < kHeadCells; ++i)
    {
        // Pick-up: near 1 at the edges, near 0.05 in the middle.
        const float c = 0.95f * float(i - 60) / 60.0f, s = 0.9025f - c * c;
        // Cell 0 has s = 0 and gives 1; cell 60 has s = 0.9025 and gives about 0.053.
        float p = 1.0f - 0.95f * s / ((1.0f - s) * -0.9690722f + 1.0f);
        // Thinning flattens the curve toward 0.6: at full thinning 1 becomes 0.64 and 0.053 about
        // 0.545.
        m_aHeadPairs[i][1] = a <= 0.0f ? p : p + (0.6f - p) * b;
        // Deposit: a plateau with rounded shoulders, narrower for small heads.
        const float e = (i < 60 ? float(i) : float(119 - i)) / d;
        const float f = std::min(1.0f, e);
        // Rises steeply from 0 and meets the plateau at exactly 1: at size 1, cell 6 has f = 0.5
        // and already gives 0.95.
        p = f / ((1.0f - f) * -0.9473684f + 1.0f);
        // The same flattening toward 0.8, so at full thinning the outermost cells deposit 0.72
        // instead of 0 and the plateau 0.82.
        m_aHeadPairs[i][0] = a <= 0.0f ? p : p + (0.8f - p) * b;
    }
    m_rNoiseStep = 7100.0f * m_rSize + 28400.0f;
}
