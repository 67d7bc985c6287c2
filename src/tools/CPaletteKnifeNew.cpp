// The palette knife's modes, settings, stored data and messages, and the
// choice between the blade's traversal and the smudge engine's blends.
#include "CPaletteKnifeNew.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "CPaintSymmetryManagerFace.h"
#include "CVTLBackboneFace.h"
#include "HeadToolMaths.h"
#include "LatticeNoise.h"
#include "MessageIds.h"
#include "gCStream.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace paletteknifenew
{
// Both the mode setter and the loader limit a mode to this value, and GetPropertyList passes it
// plus one as the number of modes. A new mode therefore has to raise it and extend Shown.
constexpr long kHighestMode = 4;

// These lists name the settings each stylus input may drive, with a starting strength.
// CalcInputEffectsBeforeStrokeSegment looks up the pressure entries by setting ID, so a setting it
// passes through pressure needs an entry here.
constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {
    {CToolBase::kSettingWeight, 1.0f},           {CToolBase::kSettingSize, 0.0f},
    {CSmudgeNew::kSettingSmearCarry, 0.0f},      {CSmudgeNew::kSettingEdgeSoftness, 0.0f},
    {CSmudgeNew::kSettingParticleTravel, 0.0f},  {CSmudgeNew::kSettingBlurAmount, 0.0f},
};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {
    {CToolBase::kSettingWeight, 0.0f},
    {CToolBase::kSettingSize, 0.0f},
    {CToolBase::kSettingToolAngle, 0.0f},
    {CSmudgeNew::kSettingSmearCarry, 1.0f},
    {CSmudgeNew::kSettingEdgeSoftness, 0.0f},
    {CSmudgeNew::kSettingParticleTravel, 0.0f},
    {CSmudgeNew::kSettingParticleSize, 0.0f},
    {CSmudgeNew::kSettingParticleRandomness, 1.0f},
    {CSmudgeNew::kSettingParticleFalloff, 0.0f},
    {CSmudgeNew::kSettingBlurAmount, 1.0f},
};
constexpr CToolBase::CStylusInputEffect kRotationEffects[] = {{CToolBase::kSettingToolAngle, 1.0f}};

// When a setting shows in the settings list.
enum EShown
{
    kAlways,
    kBladeModes,
    kBladeModesLocked,
    kSoftMode,
    kBlurMode,
    kMixMasterMode,
};

struct SKnifeSetting
{
    uint32_t m_nID;
    int32_t m_nKind;
    EShown m_eShown;
};

// GetPropertyList walks this table from top to bottom, so the order here is the order in which the
// settings are added to the list.
constexpr SKnifeSetting kSettings[] = {
    {CPaletteKnifeNew::kSettingMode, CToolProperty::kTabs, kAlways},
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt, kAlways},
    {CPaletteKnifeNew::kSettingPaintLoad, CToolProperty::kSliderAlt, kBladeModes},
    {CToolBase::kSettingAutoClean, CToolProperty::kToggle, kBladeModes},
    {CPaletteKnifeNew::kSettingRotationLock, CToolProperty::kToggle, kBladeModes},
    {CToolBase::kSettingToolAngle, CToolProperty::kSliderAlt, kBladeModesLocked},
    {CSmudgeNew::kSettingEdgeSoftness, CToolProperty::kSliderAlt, kMixMasterMode},
    {CSmudgeNew::kSettingParticleSize, CToolProperty::kSliderAlt, kMixMasterMode},
    {CSmudgeNew::kSettingParticleRandomness, CToolProperty::kSliderAlt, kMixMasterMode},
    {CSmudgeNew::kSettingParticleFalloff, CToolProperty::kSliderAlt, kMixMasterMode},
    {CSmudgeNew::kSettingParticleTravel, CToolProperty::kSliderAlt, kMixMasterMode},
    {CSmudgeNew::kSettingBlurAmount, CToolProperty::kSliderAlt, kBlurMode},
    {CSmudgeNew::kSettingSmearCarry, CToolProperty::kSliderAlt, kSoftMode},
    {CToolBase::kSettingSize, CToolProperty::kSize, kAlways},
};

// The blade tests are plain upper bounds, so they rely on the mode never being negative; the
// setter and the loader both see to that. For example, mode 1 with the rotation lock on shows the
// tool angle, while mode 2 hides it whatever the lock says.
bool Shown(EShown shown, long mode, bool locked)
{
    switch (shown)
    {
    case kAlways:
        return true;
    case kBladeModes:
        return mode <= CPaletteKnifeNew::kModeAngledBlade;
    case kBladeModesLocked:
        return mode <= CPaletteKnifeNew::kModeAngledBlade && locked;
    case kSoftMode:
        return mode == CSmudgeNew::kBlendSoft;
    case kBlurMode:
        return mode == CSmudgeNew::kBlendBlur;
    case kMixMasterMode:
        return mode == CSmudgeNew::kBlendMixMaster;
    }
    return false;
}

// Lets a message value carry an address. The pointer is only good while the object it points to
// lives, which for a local means during the call.
int64_t AddressValue(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}
} // namespace paletteknifenew

// These fields belong to the base classes, so they cannot be given defaults in the knife's own
// declaration and are assigned once the bases are built. The knife's own fields start from the
// values in the header.
CPaletteKnifeNew::CPaletteKnifeNew()
{
    m_nType = kPaletteKnife;
    m_nBlendType = kModeFlatBlade;
    m_rEdgeSoftness = 1.0f;
    m_rParticleSize = 0.5f;
    m_rParticleRandomness = 0.0f;
    m_rParticleFalloff = 0.5f;
    m_rParticleTravel = 0.5f;
    m_fAutoClean = 1;
    m_fUseToolAngle = 0;
    m_rToolAngle = 0.0f;
}

// The base reset runs last, so for any field that both write, the base's value stands. Clearing
// m_fRebuildProfile drops a rebuild that is still waiting. Blur amount and smear carry are not set
// here, and neither is the state of a stroke in progress.
void CPaletteKnifeNew::ResetTool()
{
    m_nBlendType = kModeFlatBlade;
    m_rEdgeSoftness = 1.0f;
    m_rParticleSize = 0.5f;
    m_rParticleRandomness = 0.0f;
    m_rParticleFalloff = 0.5f;
    m_rParticleTravel = 0.5f;
    m_rPaintLoad = 0.0f;
    m_fAutoClean = 1;
    m_fUseToolAngle = 0;
    m_rToolAngle = 0.0f;
    m_fRebuildProfile = 0;
    CSmudgeNew::ResetTool();
}

void CPaletteKnifeNew::SetupInputEffects()
{
    // Fixed lists of a few entries: the copies cannot fail for want of memory
    // in any way the tool could answer.
    (void)SetSettingAffectedByInput(kInputPressure, paletteknifenew::kPressureEffects, uint32_t(std::size(paletteknifenew::kPressureEffects)));
    (void)SetSettingAffectedByInput(kInputWheel, paletteknifenew::kWheelEffects, uint32_t(std::size(paletteknifenew::kWheelEffects)));
    (void)SetSettingAffectedByInput(kInputRotation, paletteknifenew::kRotationEffects, uint32_t(std::size(paletteknifenew::kRotationEffects)));
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

// Copies with an even index, the primary tool at 0 among them, are never mirrored. Odd copies are,
// unless the symmetry is rotational, where each copy is turned but not flipped. Without a backbone
// or a symmetry manager the kind stays 0.
bool CPaletteKnifeNew::MirroredCopy() const
{
    if ((m_nCopyIndex & 1) == 0)
        return false;
    long kind = 0;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        if (CPaintSymmetryManagerFace* symmetry = backbone->SymmetryManager())
            kind = symmetry->Kind();
    return kind != CPaintSymmetryManagerFace::kRotational;
}

uint32_t CPaletteKnifeNew::Noise(int32_t u, int32_t w) const
{
    return LatticeNoise(u, w, m_Random.GetFirst());
}

// The blade's steps grow slowly with its size: 2 pixels plus a fiftieth of the width, so a 100
// pixel blade advances by 4.
float CPaletteKnifeNew::ToolAdvance(float pixelSize)
{
    return Blade() ? pixelSize / 50.0f + 2.0f : CSmudgeNew::ToolAdvance(pixelSize);
}

// Only marks the profile as stale. The rebuild waits for the next
// CalcInputEffectsBeforeStrokeSegment, so the head pairs do not change while the message is being
// handled. The flat blade needs no mark because its profile is the same from both ends.
long CPaletteKnifeNew::ProcessLocalData(uint32_t id, const void*, int64_t, long flag)
{
    const bool symmetry = id == msgSymmetryUse || id == msgSymmetryKind || id == msgSymmetrySegments;
    // A mirror-symmetry copy of the angled blade takes its profile reversed.
    if (symmetry && flag != 0 && StrokeBlendType() == kModeAngledBlade)
        m_fRebuildProfile = 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Strokes

long CPaletteKnifeNew::ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point)
{
    // Read before the stroke mode is overwritten. Outside a stroke this is already the chosen
    // mode, so the comparison below finds a difference only if the last stroke never went through
    // ToolUpStrokeCompleted.
    const int32_t previous = int32_t(StrokeBlendType());
    m_nStrokeMode = m_nBlendType;
    // Must be set before the rebuild and the base call, since StrokeBlendType, and with it Blade,
    // answers from the frozen mode only while this flag is on.
    m_fInStroke = 1;
    // A mode chosen during the last stroke takes effect now: the blade
    // profile follows it.
    if (m_nStrokeMode != previous)
        SetupDerivedTool();
    return CSmudgeNew::ToolDown(canvas, navs, point);
}

long CPaletteKnifeNew::ToolUpStrokeCompleted(CCanvas* canvas, CLayerNavs* navs)
{
    // The base finishes the stroke while the frozen mode still holds; only then is the flag
    // cleared, so that SetupDerivedTool sees the chosen mode. If the user picks mode 1 during a
    // mode 0 stroke, the angled profile is built here. The state is cleared even when the base
    // reports an error.
    const long r = CSmudgeNew::ToolUpStrokeCompleted(canvas, navs);
    m_fInStroke = 0;
    if (m_nStrokeMode != m_nBlendType)
        SetupDerivedTool();
    return r;
}

long CPaletteKnifeNew::StrokeStart(CLayerNavs* navs, gCRect& area)
{
    // The blade calls CToolBase by name to pass over the smudge engine's renderer. Start, main and
    // end must all take the same side, which the frozen stroke mode guarantees.
    return Blade() ? CToolBase::StrokeStart(navs, area) : CSmudgeNew::StrokeStart(navs, area);
}

long CPaletteKnifeNew::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    return Blade() ? CToolBase::StrokeMain(navs, area) : CSmudgeNew::StrokeMain(navs, area);
}

long CPaletteKnifeNew::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    return Blade() ? CToolBase::StrokeEnd(navs, area) : CSmudgeNew::StrokeEnd(navs, area);
}

float CPaletteKnifeNew::BladePixelSize(const CTabletPoint& point)
{
    // The pressure effect works on the 0 to 1 size before it is spread over the pixel range. For a
    // blade, a result of 0.5 gives 4 + 116 * 0.5 = 62 pixels.
    const float s = ApplyInputEffect(ToolSize(), InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    const float lo = SizeLowLimit(), hi = SizeHighLimit();
    return lo + (hi - lo) * s;
}

float CPaletteKnifeNew::ToolPixelSize(const CTabletPoint& point)
{
    return Blade() ? BladePixelSize(point) : CSmudgeNew::ToolPixelSize(point);
}

// ---------------------------------------------------------------------------
// Settings

void CPaletteKnifeNew::SettingsChanged(uint32_t settingID)
{
    // Symmetry copies receive the same settings, so only the one that speaks for them sends the
    // notice.
    if (SpeaksForCopies())
        (void)SetUIData(msgToolPropertiesChanged, this, int64_t(settingID)); // a notice
}

long CPaletteKnifeNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    for (const paletteknifenew::SKnifeSetting& s : paletteknifenew::kSettings)
    {
        // Tests the chosen mode and not the stroke's, so the list follows a change at once, even
        // in the middle of a stroke.
        if (!paletteknifenew::Shown(s.m_eShown, m_nBlendType, m_fUseToolAngle != 0))
            continue;
        auto* property = s.m_nID == kSettingMode
                             ? new CToolProperty(s.m_nID, s.m_nKind, int32_t(paletteknifenew::kHighestMode + 1), kModeTextList, kModeControl)
                             : new CToolProperty(s.m_nID, s.m_nKind);
        // A property belongs to the list once it has been added. One that could not be added is
        // deleted here, while those added earlier stay with the caller's list.
        if (long r = list->Add(property))
        {
            delete property;
            return r;
        }
    }
    return 0;
}

uint32_t CPaletteKnifeNew::CurrentSettingID(uint32_t storedID) const
{
    // Folds two other IDs for the particle falloff into the current one, so that setting and
    // reading treat all three alike.
    return storedID == kSettingParticleFalloffShared || storedID == kSettingParticleFalloffFormer
               ? kSettingParticleFalloff
               : storedID;
}

long CPaletteKnifeNew::SetToolProperty(uint32_t id, float value)
{
    switch (CurrentSettingID(id))
    {
    case kSettingSize:
        // Size returns without a rebuild: the flat blade's profile catches up at the next segment,
        // and the angled profile does not depend on size.
        SetToolSize(value);
        return 0;
    case kSettingWeight:
        SetToolWeight(value);
        break;
    case kSettingAutoClean:
        SetAutoClean(value != 0.0f);
        break;
    case kSettingRotationLock:
        m_fUseToolAngle = value != 0.0f;
        // The angle slider appears and disappears with the lock, so the settings list has to be
        // told.
        SettingsChanged(kSettingRotationLock);
        break;
    case kSettingMode:
    {
        // NaN becomes mode 0, as std::clamp cannot order it. The inner clamp keeps the float
        // within what the integer conversion can hold, and the outer one limits the mode: 7
        // becomes 4 and -3 becomes 0.
        const long mode = std::isnan(value) ? 0 : std::clamp(Nint(std::clamp(value, -1.0e6f, 1.0e6f)), 0L, paletteknifenew::kHighestMode);
        m_nBlendType = int32_t(mode);
        SettingsChanged(kSettingMode);
        if (SpeaksForCopies())
        {
            // The message carries the address of this local, so the value must be read before
            // SetUIData returns. It is 1 when auto clean is on or the mode is not a blade mode.
            int32_t hide = m_fAutoClean || mode > kModeAngledBlade;
            (void)SetUIData(msgAutoCleanState, this, paletteknifenew::AddressValue(&hide)); // a notice
        }
        break;
    }
    case kSettingPaintLoad:
        m_rPaintLoad = value;
        break;
    case kSettingToolAngle:
        m_rToolAngle = value;
        break;
    case kSettingEdgeSoftness:
        m_rEdgeSoftness = value;
        break;
    case kSettingParticleSize:
        m_rParticleSize = value;
        break;
    case kSettingParticleRandomness:
        m_rParticleRandomness = value;
        break;
    case kSettingParticleFalloff:
        m_rParticleFalloff = value;
        break;
    case kSettingParticleTravel:
        m_rParticleTravel = value;
        break;
    case kSettingBlurAmount:
        m_rBlurAmount = value;
        break;
    case kSettingSmearCarry:
        m_rSmearCarry = value;
        break;
    default:
        break;
    }
    // During a stroke this rebuilds the profile of the frozen mode, so a new mode does not disturb
    // the blade at work.
    SetupDerivedTool();
    return 0;
}

float CPaletteKnifeNew::GetToolProperty(uint32_t id)
{
    switch (CurrentSettingID(id))
    {
    case kSettingSize:
        return ToolSize();
    case kSettingWeight:
        return ToolWeight();
    case kSettingMode:
        return float(m_nBlendType);
    case kSettingAutoClean:
        return AutoClean() ? 1.0f : 0.0f;
    case kSettingRotationLock:
        return m_fUseToolAngle ? 1.0f : 0.0f;
    case kSettingPaintLoad:
        return m_rPaintLoad;
    case kSettingToolAngle:
        return m_rToolAngle;
    case kSettingEdgeSoftness:
        return m_rEdgeSoftness;
    case kSettingParticleSize:
        return m_rParticleSize;
    case kSettingParticleRandomness:
        return m_rParticleRandomness;
    case kSettingParticleFalloff:
        return m_rParticleFalloff;
    case kSettingParticleTravel:
        return m_rParticleTravel;
    case kSettingBlurAmount:
        return m_rBlurAmount;
    case kSettingSmearCarry:
        return m_rSmearCarry;
    default:
        return 0.0f;
    }
}

// ---------------------------------------------------------------------------
// Local tool data

long CPaletteKnifeNew::SaveLocalToolData(gCStream& stream)
{
    // The order written here is the stored format and must match LoadLocalToolData step by step.
    // New values can only go at the end, where older data simply stops short.
    if (long r = stream.WriteInt32(m_nBlendType))
        return r;
    CLocalBlockWriter w(stream);
    for (float v : {m_rBlurAmount, m_rSmearCarry, m_rEdgeSoftness, m_rParticleSize, m_rParticleRandomness,
                    m_rParticleFalloff, m_rParticleTravel, m_rPaintLoad})
        w.Real(v);
    w.Flag(m_fAutoClean);
    w.Flag(m_fUseToolAngle);
    w.Real(m_rToolAngle);
    return w.Result();
}

long CPaletteKnifeNew::LoadLocalToolData(gCStream& stream, long length)
{
    const int64_t start = stream.GetFilePos();
    int32_t mode = 0;
    if (long r = stream.ReadInt32(mode))
        return r;
    // Stored data older than the soft modes marks the angled blade with a
    // negative mode.
    m_nBlendType = mode < 0 ? int32_t(kModeAngledBlade) : std::min<int32_t>(mode, int32_t(paletteknifenew::kHighestMode));
    // Compares the bytes read so far with the block's length. Data that ends between two groups
    // leaves the later fields at their present values; once a group is begun, all of it is read.
    auto more = [&] { return stream.GetFilePos() - start < length; };
    if (more())
        if (long r = ReadUnitReal(stream, m_rBlurAmount))
            return r;
    if (more())
        if (long r = ReadUnitReal(stream, m_rSmearCarry))
            return r;
    if (more())
        for (float* v : {&m_rEdgeSoftness, &m_rParticleSize, &m_rParticleRandomness, &m_rParticleFalloff,
                         &m_rParticleTravel})
            if (long r = ReadUnitReal(stream, *v))
                return r;
    if (more())
    {
        if (long r = ReadUnitReal(stream, m_rPaintLoad))
            return r;
        if (long r = ReadBoolFlag(stream, m_fAutoClean))
            return r;
        if (long r = ReadBoolFlag(stream, m_fUseToolAngle))
            return r;
        if (long r = ReadUnitReal(stream, m_rToolAngle))
            return r;
    }
    // Runs once after all values are in, because the profile depends on the mode just read.
    SetupDerivedTool();
    return 0;
}
