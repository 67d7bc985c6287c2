// The airbrush's settings, tool data, cursor and class-wide tables.
#include "CAirBrushNew.h"

#include <algorithm>
#include <cmath>

#include "CBlendModeSetting.h"
#include "CCanvas.h"
#include "CImNav16.h"
#include "HeadToolMaths.h"

using namespace HeadTool;

namespace
{
constexpr float kTurn = 6.2831855f;

// Pressure starts at full strength on the weight and at 0 on the rest. SetupInputEffects passes
// the length of each of these tables as a literal, so a new entry needs its count changed there
// too.
constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingWeight, 1.0f},
                                                              {CToolBase::kSettingSize, 0.0f},
                                                              {CAirBrushNew::kSettingHardness, 0.0f},
                                                              {CAirBrushNew::kSettingSpatter, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingWeight, 0.0f},
                                                           {CToolBase::kSettingSize, 0.0f},
                                                           {CAirBrushNew::kSettingHardness, 0.0f},
                                                           {CAirBrushNew::kSettingSpatter, 1.0f}};
constexpr CToolBase::CStylusInputEffect kTiltEffects[] = {{CAirBrushNew::kSettingTilt, 1.0f}};

// Each id here needs a case in both SetToolProperty and GetToolProperty: without one, setting it
// does nothing and reading it gives 0.
constexpr SSetting kSettings[] = {
    CBlendModeSetting::kEntry,
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CAirBrushNew::kSettingTilt, CToolProperty::kSliderAlt},
    {CAirBrushNew::kSettingTaper, CToolProperty::kSliderAlt},
    {CToolBase::kSettingBlendStrength, CToolProperty::kSliderAlt},
    {CAirBrushNew::kSettingHardness, CToolProperty::kSliderAlt},
    {CAirBrushNew::kSettingSpatter, CToolProperty::kSliderAlt},
    {CAirBrushNew::kSettingContinuousFlow, CToolProperty::kToggle},
    {CToolBase::kSettingSize, CToolProperty::kSize},
};

// Schlick's gain.
float Gain(float x, float g)
{
    // g = 0.5 makes k 0 and returns x unchanged; a smaller g pushes values away from the middle.
    // With g = 0.25, k is 2, so 0.25 becomes 0.125 and 0.75 becomes 0.875.
    const float k = 1.0f / g - 2.0f;
    if (x < 0.5f)
        return x / (k * (1.0f - 2.0f * x) + 1.0f);
    return (k * (1.0f - 2.0f * x) - x) / (k * (1.0f - 2.0f * x) - 1.0f);
}

float Bias(float x, float b)
{
    // b is the result for x = 0.5: with b = 0.25, 0.5 / (2 * 0.5 + 1) gives 0.25. b = 0.5 leaves x
    // as it is.
    return x / ((1.0f / b - 2.0f) * (1.0f - x) + 1.0f);
}

float Reduced(float radians)
{
    float r = std::fmod(radians, kTurn);
    if (r < 0.0f)
        r += kTurn;
    // Adding a turn to a tiny negative remainder can round to exactly kTurn, which is brought back
    // to 0 so that the result stays below a full turn.
    return r < kTurn ? r : 0.0f;
}
} // namespace

CAirBrushNew::CAirBrushNew()
{
    // The type also records who filled the shared tables (m_nLutRebuiltBy) and decides in
    // StrokeMain whether a spot may be held.
    m_nType = kAirbrush;
}

CAirBrushNew::~CAirBrushNew() = default;

void CAirBrushNew::ResetTool()
{
    m_rTaperDistance = 0.0f;
    m_rTilt = 0.0f;
    m_rHardnessSetting = 0.0f;
    m_rSpatterSetting = 0.0f;
    CToolBase::ResetTool();
    m_fRegulateFlow = 0;
}

void CAirBrushNew::SetupInputEffects()
{
    // Fixed lists of a few entries.
    (void)SetSettingAffectedByInput(kInputPressure, kPressureEffects, 4);
    (void)SetSettingAffectedByInput(kInputWheel, kWheelEffects, 4);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, kTiltEffects, 1);
}

void CAirBrushNew::CalcInputEffectsBeforeStrokeSegment()
{
    const float p = m_segEnd.m_Point.m_rPressure;
    m_rHardness = m_rHardnessSetting * InputTerm(InputEffect(kInputPressure, kSettingHardness), p);
    m_rSpatter = m_rSpatterSetting * InputTerm(InputEffect(kInputPressure, kSettingSpatter), p);
    // Exactly 0 is what StrokeMain tests to skip the spatter pass and to hold the spot for the
    // flush, so a negligible amount must not linger.
    if (m_rSpatter < 0.00392156886f)
        m_rSpatter = 0.0f;
}

float CAirBrushNew::ToolPixelSize(const CTabletPoint& point)
{
    float b = 1.0f;
    if (m_rTaperDistance > 0.001f)
    {
        // The taper shrinks the spray with the length already drawn. With size 0.5 and taper 0.485
        // the divisor is 1000: after 250 the factor is 0.75, and from 1000 on the size is 0 and
        // StrokeMain sprays nothing.
        const float k = m_rStrokeLength / (m_rSize * 4000.0f * (m_rTaperDistance + 0.015f));
        b = 1.0f - std::clamp(k, 0.0f, 1.0f);
        if (b == 0.0f)
            return 0.0f;
    }
    b *= InputTerm(InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    const float lo = SizeLowLimit(), hi = SizeHighLimit();
    // The size before the floor is kept because Intensity weakens sprays under 3 by it: 1.5 is
    // sprayed at diameter 3 with half the intensity. StrokeMain therefore calls this before
    // Intensity.
    m_rLastPixelSize = (hi - lo) * b * m_rSize + lo;
    return std::max(3.0f, m_rLastPixelSize);
}

float CAirBrushNew::ToolAdvance(float x)
{
    // Hardness draws the advance from A down towards 1, and spatter undoes that. For x = 32, A is
    // 3; hardness 0.5 without spatter gives 2, and full spatter gives 3 again.
    const float A = 1.0f + x / 16.0f;
    return A + (1.0f - A) * (1.0f - m_rSpatter) * m_rHardness;
}

float CAirBrushNew::TiltFactor(float A) const
{
    const float e = InputEffect(kInputTilt, kSettingTilt);
    float b;
    if (e <= kNoEffect)
        b = A;
    else if (e > 0.0f)
        b = A * e;
    else
    {
        // A negative effect makes the factor fall as the altitude rises, but not below 0.3 for e =
        // -1 and A = 1. With e = -0.5 and A = 0.4, b goes from 0.8 to 0.86.
        b = A * e + 1.0f;
        if (e < 0.0f)
            b = 0.7f * b + 0.3f;
    }
    // The tilt setting caps the factor, so even an upright stylus gives a stretched spot: a
    // setting of 0.8 allows at most 0.5. Footprint divides by the root of the result, which the
    // floor keeps above 0.
    const float G = std::min(b, 1.0f - m_rTilt / 1.6f);
    return G > kMinTiltFactor ? G : kMinTiltFactor;
}

float CAirBrushNew::CursorRotation(const CTabletPoint& point)
{
    const gCRPoint& n = m_segEnd.m_ptNormal;
    // Angles are in turns here. The arctangent gives -0.5 to 0.5, so a starts between 0.25 and
    // 1.25 and one subtraction is enough to wrap it.
    float a = std::atan2(-n.x, n.y) / kTurn + 0.75f;
    if (a > 1.0f)
        a -= 1.0f;
    // This is the altitude above which StrokeMain lets the spray follow the stroke. The two
    // offsets lie half a turn apart, as m_fReversed turns the spot there.
    if (point.m_rTiltAltitude > 0.95f)
        a += m_fReversed ? 0.75f : 0.25f;
    const CCanvas* canvas = StrokeCanvas();
    const float view = canvas ? canvas->m_rRotation : 0.0f;
    return Reduced((1.5f - a - view) * kTurn);
}

float CAirBrushNew::CursorTilt(const CTabletPoint& point)
{
    return TiltFactor(point.m_rTiltAltitude);
}

// --- Settings ---

long CAirBrushNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    return AppendProperties(list, kSettings, int(std::size(kSettings)));
}

long CAirBrushNew::SetToolProperty(uint32_t id, float value)
{
    switch (id)
    {
    case CBlendModeSetting::kSettingID:
        (void)CBlendModeSetting::ModeFromValue(value, m_nBlendMode); // a value outside the list changes nothing
        break;
    case kSettingWeight:
        SetToolWeight(value);
        break;
    case kSettingTilt:
        m_rTilt = value;
        break;
    case kSettingTaper:
        m_rTaperDistance = value;
        break;
    case kSettingBlendStrength:
        m_arMergeParams[0] = value;
        break;
    case kSettingHardness:
        m_rHardnessSetting = value;
        break;
    case kSettingSpatter:
        m_rSpatterSetting = value;
        break;
    case kSettingContinuousFlow:
        // The flag is the setting's inverse: 1 stores 0, and every other value, such as 0.5,
        // stores 1 and reads back as 0.
        m_fRegulateFlow = value != 1.0f;
        break;
    case kSettingSize:
        SetToolSize(value);
        break;
    default:
        break;
    }
    return 0;
}

float CAirBrushNew::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case CBlendModeSetting::kSettingID:
        return CBlendModeSetting::ValueOfMode(m_nBlendMode);
    case kSettingWeight:
        return ToolWeight();
    case kSettingTilt:
        return m_rTilt;
    case kSettingTaper:
        return m_rTaperDistance;
    case kSettingBlendStrength:
        return m_arMergeParams[0];
    case kSettingHardness:
        return m_rHardnessSetting;
    case kSettingSpatter:
        return m_rSpatterSetting;
    case kSettingContinuousFlow:
        return m_fRegulateFlow ? 0.0f : 1.0f;
    case kSettingSize:
        return ToolSize();
    default:
        return 0.0f;
    }
}

// --- Local tool data ---

long CAirBrushNew::SaveLocalToolData(gCStream& stream)
{
    // The order of the fields is the format that LoadLocalToolData reads back. A new field belongs
    // at the end, with its own length test in the loader.
    CLocalBlockWriter w(stream);
    w.Real(m_rTilt);
    w.Real(m_rTaperDistance);
    w.Flag(m_fRegulateFlow);
    w.Flag(m_nBlendMode);
    w.Real(m_arMergeParams[0]);
    w.Real(m_rHardnessSetting);
    w.Real(m_rSpatterSetting);
    return w.Result();
}

long CAirBrushNew::LoadLocalToolData(gCStream& stream, long length)
{
    // The length counts from here, so the position is taken before the first read. The first three
    // fields are required; the two groups after them are optional, and a setting whose group is
    // absent keeps its value. A failed read leaves the fields before it already replaced.
    const int64_t start = stream.GetFilePos();
    auto more = [&] { return stream.GetFilePos() - start < length; };
    if (long r = stream.ReadReal(m_rTilt))
        return r;
    m_rTilt = Clamp01(m_rTilt);
    if (long r = stream.ReadReal(m_rTaperDistance))
        return r;
    m_rTaperDistance = Clamp01(m_rTaperDistance);
    int32_t flag = 0;
    if (long r = stream.ReadInt32(flag))
        return r;
    m_fRegulateFlow = flag ? 1 : 0;
    if (more())
    {
        int32_t mode = 0;
        if (long r = stream.ReadInt32(mode))
            return r;
        m_nBlendMode = CBlendModeSetting::FromStored(mode);
        if (long r = stream.ReadReal(m_arMergeParams[0]))
            return r;
        m_arMergeParams[0] = Clamp01(m_arMergeParams[0]);
    }
    // The length is tested once for the pair, so a block holding hardness must hold spatter too.
    if (more())
    {
        if (long r = stream.ReadReal(m_rHardnessSetting))
            return r;
        m_rHardnessSetting = Clamp01(m_rHardnessSetting);
        if (long r = stream.ReadReal(m_rSpatterSetting))
            return r;
        m_rSpatterSetting = Clamp01(m_rSpatterSetting);
    }
    return 0;
}

// --- Class-wide tables ---

void CAirBrushNew::BuildLUT()
{
    const float h = m_rHardness, s = m_rSpatter;
    const bool hardChanged = h != m_rLastBuildHard, spatterChanged = s != m_rLastBuildSpat;
    // The clone brush fills the density table in its own way, so a change of tool makes that table
    // stale even at equal settings. The particles and the spatter table depend on hardness alone
    // and are kept.
    const bool ours = m_nLutRebuiltBy == m_nType;
    if (!hardChanged && !spatterChanged && ours)
        return;
    if (hardChanged)
        (void)BuildSubParticle(); // the segment goes on with the particles as they are
    if (spatterChanged || !ours)
    {
        // Full spatter would make the bias below 0, which has no finite reciprocal. StrokeMain
        // lays no main spot then, so a table of zeros serves.
        if (s == 1.0f)
        {
            std::fill(std::begin(m_rAirGauss), std::end(m_rAirGauss), 0.0f);
            m_rAirGaussZeroPoint = 0.0f;
        }
        else
        {
            float lowest = 2.0f;
            for (int32_t i = 0; i < kGaussEntries; ++i)
            {
                // The index is a squared distance, which spares the row code a root. Entry 10000
                // lies at 1.75 standard deviations and the last, 39999, at 3.5.
                const float d = 0.0175002199f * std::sqrt(float(i));
                const float g = std::exp(-0.5f * d * d);
                // Spatter takes density from the main spot: at s = 0.5 the peak is 0.6 and the
                // bias 0.25 thins the flanks, while s = 0 leaves the plain Gaussian.
                m_rAirGauss[i] = (1.0f - 0.8f * s) * Bias(g, 0.5f - 0.5f * s);
                lowest = std::min(lowest, m_rAirGauss[i]);
            }
            // The row code subtracts this value from each entry it looks up, so the density ends
            // at 0 on the spot's edge instead of in a visible step.
            m_rAirGaussZeroPoint = lowest;
            m_rAirGauss[kGaussEntries - 1] = lowest;
        }
    }
    if (hardChanged)
    {
        // Entries are the chance that StrokeSpatterChunk keeps a particle at that distance.
        // Hardness widens the certain core: at h = 0.5, entries 0 to 79 are 1 and the rest fall to
        // about 0.002 at 199.
        const float e = 0.8f * h * 199.9975f;
        for (int32_t i = 0; i < kSpatterEntries; ++i)
        {
            const float x = (float(i) - e) * 3.5f / ((1.0f - 0.8f * h) * 199.9975f);
            m_rSpatterLut[i] = float(i) <= e ? 1.0f : std::exp(-0.5f * x * x);
        }
    }
    m_rLastBuildHard = h;
    m_rLastBuildSpat = s;
    m_nLutRebuiltBy = m_nType;
}

long CAirBrushNew::BuildSubParticle()
{
    // The gain runs from 0.5, which changes nothing, at hardness 0 to 0.25 at hardness 1, where
    // particle edges are steepest.
    const float hardnessGain = 0.5f - 0.25f * m_rHardness;
    for (CImage16& image : m_aParticle)
    {
        if (long r = image.Create(kParticleSide, kParticleSide))
            return r;
        CImNav16 nav(&image);
        // On a failure the particles before this one are already redrawn and those after it keep
        // their old contents.
        if (!nav.IsLocked() || nav.m_nWidth < kParticleSide || nav.m_nHeight < kParticleSide)
            return 5;
        nav.Fill(0);
        // Each particle is a central blob and 3 to 6 others spaced around it with a little jitter.
        // The spatter draws from the same generator, so adding or reordering draws changes all
        // that follows.
        const int32_t n = int32_t(Nint(4.0f + 3.0f * Draw()));
        for (int32_t j = 0; j < n; ++j)
        {
            float row = 8.5f, col = 8.5f, R;
            if (j == 0)
            {
                R = (0.8f + 0.2f * Draw()) * 18.0f * 0.35f;
            }
            else
            {
                const float a = kTurn * float(j) / float(n) + Draw() / float(n);
                R = 4.0f + 3.0f * Draw();
                const float colFactor = 0.6f + 0.4f * Draw();
                const float rowFactor = 0.6f + 0.4f * Draw();
                // The offset is at most 9 - R, so a blob reaches no further than 9 from the
                // centre, whatever its radius.
                row = 8.5f + rowFactor * (9.0f - R) * std::cos(a);
                col = 8.5f + colFactor * (9.0f - R) * std::sin(a);
            }
            const int32_t y0 = std::max(0, int32_t(row - R - 1.0f)), y1 = std::min(kParticleSide, int32_t(row + R + 2.0f));
            const int32_t x0 = std::max(0, int32_t(col - R - 1.0f)), x1 = std::min(kParticleSide, int32_t(col + R + 2.0f));
            for (int32_t y = y0; y < y1; ++y)
            {
                uint16_t* line = nav.Row(y);
                for (int32_t x = x0; x < x1; ++x)
                {
                    const float dy = (float(y) - row) / R, dx = (float(x) - col) / R;
                    const float d2 = dx * dx + dy * dy;
                    // Staying below 1 also keeps the table index within 0 to 9999.
                    if (!(d2 < 1.0f))
                        continue;
                    const long add = Nint(20000.0f * m_rGaussLut[Nint(9999.0f * d2)]);
                    line[x] = uint16_t(std::min<long>(65535, long(line[x]) + add));
                }
            }
        }
        // Overlapping blobs add up differently in each particle, so each is scaled to its own
        // peak, which the gain leaves at 65535. Zeros stay zero, and the spatter skips them; a
        // wholly empty image skips this pass.
        uint16_t top = 0;
        for (int32_t y = 0; y < kParticleSide; ++y)
            for (int32_t x = 0; x < kParticleSide; ++x)
                top = std::max(top, nav.Row(y)[x]);
        for (int32_t y = 0; y < kParticleSide && top; ++y)
            for (int32_t x = 0; x < kParticleSide; ++x)
            {
                uint16_t& v = nav.Row(y)[x];
                if (v)
                    v = uint16_t(std::clamp<long>(Nint(65535.0f * Gain(float(v) / float(top), hardnessGain)), 0, 65535));
            }
    }
    return 0;
}
