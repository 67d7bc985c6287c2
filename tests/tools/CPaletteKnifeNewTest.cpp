// The palette knife: its modes and settings, stored data, symmetry copies,
// the blade's loading, pick-up and laying of paint, and strokes in every
// mode.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CPaletteKnifeNew.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "MessageIds.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

namespace
{
// The interface as the knife's notices reach it: each request, and the
// auto-clean flag read while its address is good.
class CKnifeUI : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // For this message the value is the address of an int32 flag, not the flag itself. It is
        // copied during the call, and the request then goes to the base class, which records it
        // like any other.
        if (id == msgAutoCleanState)
            m_aHideFlags.push_back(*reinterpret_cast<const int32_t*>(value));
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    // Flags in order of arrival, so the last entry is the state the interface was told most
    // recently.
    std::vector<int32_t> m_aHideFlags;
};

class PaletteKnifeTest : public CStrokeTest
{
protected:
    PaletteKnifeTest()
    {
        knife.InitializeTool();
        knife.m_pCanvas = &canvas;
    }

    // Returns the ids in list order, which is the order the tests compare. GetPropertyList hands
    // over bare pointers, so each property is deleted once its id has been read.
    std::vector<uint32_t> SettingIDs()
    {
        gCArray<CToolProperty*> list;
        EXPECT_EQ(knife.GetPropertyList(&list), 0);
        std::vector<uint32_t> ids;
        for (long i = 0; i < list.GetSize(); ++i)
        {
            ids.push_back(list[i]->m_nSettingID);
            delete list[i];
        }
        return ids;
    }

    // The upper 16 bits hold the load; the lower 16 hold the height.
    static uint32_t LoadOf(const CToolBase::CHeadCell& cell) { return cell.m_nHeightLoad >> 16; }

    // Counts the positions at which two cell snapshots differ. The loop runs over the first one,
    // so the second must be at least as long.
    static long Changed(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b)
    {
        long n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }

    CPaletteKnifeNew knife;
};

TEST_F(PaletteKnifeTest, ModeTableOfAnswers)
{
    EXPECT_EQ(knife.Type(), 4905);
    struct SCase
    {
        int32_t mode;
        long autoCleanable, flow, regulation;
        float dab, aspect, low, high, advance100, smoothing;
    };
    // Modes 0 and 1 behave as blades and give the same answers throughout. Modes 2 to 4 share
    // theirs except for the flow regulation, which only mode 2 asks for.
    for (const SCase c : {SCase{0, 1, 0, 0, 0.05f, 0.1f, 4, 120, 4.0f, 5}, SCase{1, 1, 0, 0, 0.05f, 0.1f, 4, 120, 4.0f, 5},
                          SCase{2, 0, 1, 1, 1.0f, 1.0f, 3, 150, 7.0f, 3}, SCase{3, 0, 1, 0, 1.0f, 1.0f, 3, 150, 7.0f, 3},
                          SCase{4, 0, 1, 0, 1.0f, 1.0f, 3, 150, 7.0f, 3}})
    {
        ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingMode, float(c.mode)), 0);
        EXPECT_EQ(knife.AutoCleanable(), c.autoCleanable) << c.mode;
        // Mixing from the surface is expected in exactly the modes that can be auto-cleaned, so
        // one column serves both answers.
        EXPECT_EQ(knife.NeedsMixFromSurface(), c.autoCleanable) << c.mode;
        EXPECT_EQ(knife.ContinuousFlow(), c.flow) << c.mode;
        EXPECT_EQ(knife.ContinuousFlowRegulation(), c.regulation) << c.mode;
        EXPECT_EQ(knife.SingleDabAspect(), c.dab) << c.mode;
        EXPECT_EQ(knife.StartSegmentAspect(), c.aspect) << c.mode;
        EXPECT_EQ(knife.EndSegmentAspect(), c.aspect) << c.mode;
        EXPECT_EQ(knife.ExceptionSegmentAspect(), c.aspect) << c.mode;
        EXPECT_EQ(knife.SizeLowLimit(), c.low) << c.mode;
        EXPECT_EQ(knife.SizeHighLimit(), c.high) << c.mode;
        EXPECT_FLOAT_EQ(knife.ToolAdvance(100.0f), c.advance100) << c.mode;
        EXPECT_EQ(knife.DirectionSmoothing(), c.smoothing) << c.mode;
    }
    // The blade modes' size has neither the engine's minimum nor its note.
    knife.SetToolSize(0.01f);
    ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingMode, 0.0f), 0);
    // The -1 is a marker no real size could produce: it must survive a blade mode's size query and
    // be overwritten by the other mode's.
    knife.m_rLastPixelSize = -1.0f;
    // The size runs from the low limit to the high one. At 0.01 a blade mode gives 4 + 116 * 0.01
    // = 5.16, and mode 3 gives 3 + 147 * 0.01 = 4.47.
    EXPECT_FLOAT_EQ(knife.ToolPixelSize(CToolBase::CStrokePoint()), 4.0f + 116.0f * 0.01f);
    EXPECT_EQ(knife.m_rLastPixelSize, -1.0f);
    ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingMode, 3.0f), 0);
    EXPECT_FLOAT_EQ(knife.ToolPixelSize(CToolBase::CStrokePoint()), 4.47f);
    EXPECT_FLOAT_EQ(knife.m_rLastPixelSize, 4.47f);
}

TEST_F(PaletteKnifeTest, SettingsListFollowsTheModeAndTellsTheInterface)
{
    CKnifeUI knifeUI;
    // Puts the recording module in place as the interface for the rest of this test, so the
    // notices sent by SetToolProperty land in it.
    CScopedUIModule scoped(&knifeUI);
    const std::vector<uint32_t> blade = {3000000096u, 3000000052u, 3000000054u, 3000000063u, 3000000637u, 3000000100u};
    EXPECT_EQ(SettingIDs(), blade);
    // Switching the rotation lock on adds one more setting to the blade's list, so the interface
    // must be told that the list changed. The notice carries the id of the setting that caused it.
    ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingRotationLock, 1.0f), 0);
    EXPECT_EQ(SettingIDs(), (std::vector<uint32_t>{3000000096u, 3000000052u, 3000000054u, 3000000063u, 3000000637u,
                                                   3000000073u, 3000000100u}));
    ASSERT_EQ(knifeUI.CountOf(msgToolPropertiesChanged), 1);
    EXPECT_EQ(knifeUI.RequestsOf(msgToolPropertiesChanged)[0].m_nValue, 3000000637);

    struct SCase
    {
        float set;
        int32_t mode;
        std::vector<uint32_t> ids;
        int32_t hide;
    };
    // Auto-clean goes off first because it hides the clean-tool control by itself; left on, it
    // would mask the difference between the modes that the cases look for.
    ASSERT_EQ(knife.SetToolProperty(CToolBase::kSettingAutoClean, 0.0f), 0);
    knifeUI.m_aRequests.clear();
    knifeUI.m_aHideFlags.clear();
    // The mode is rounded and then held to 0..4: 2.4 gives 2, 2.5 gives 3, 9 gives 4 and -3 gives
    // 0. In the last case the rotation lock set earlier is still on, so its extra setting is back
    // in the list.
    for (const SCase& c :
         {SCase{2.4f, 2, {3000000096u, 3000000052u, 3000000097u, 3000000100u}, 1},
          SCase{2.5f, 3, {3000000096u, 3000000052u, 3000000055u, 3000000100u}, 1},
          SCase{9.0f, 4,
                {3000000096u, 3000000052u, 3000000090u, 3000000091u, 3000000092u, 3000000106u, 3000000094u, 3000000100u},
                1},
          SCase{-3.0f, 0,
                {3000000096u, 3000000052u, 3000000054u, 3000000063u, 3000000637u, 3000000073u, 3000000100u},
                0}})
    {
        ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingMode, c.set), 0);
        EXPECT_EQ(knife.GetToolProperty(CPaletteKnifeNew::kSettingMode), float(c.mode)) << c.set;
        EXPECT_EQ(SettingIDs(), c.ids) << c.set;
        // Only the last notice is examined, as the count of notices for one mode change is not
        // part of the check.
        const auto changed = knifeUI.RequestsOf(msgToolPropertiesChanged);
        ASSERT_FALSE(changed.empty());
        EXPECT_EQ(changed.back().m_nValue, 3000000096) << c.set;
        EXPECT_EQ(changed.back().m_pData, &knife);
        ASSERT_FALSE(knifeUI.m_aHideFlags.empty());
        EXPECT_EQ(knifeUI.m_aHideFlags.back(), c.hide) << c.set;
    }
    // With auto-clean on the clean-tool control is hidden in every mode.
    ASSERT_EQ(knife.SetToolProperty(CToolBase::kSettingAutoClean, 1.0f), 0);
    ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingMode, 1.0f), 0);
    EXPECT_EQ(knifeUI.m_aHideFlags.back(), 1);

    // The mode control: a choice over the five texts of list 50130.
    gCArray<CToolProperty*> list;
    ASSERT_EQ(knife.GetPropertyList(&list), 0);
    EXPECT_EQ(list[0]->m_nKind, 12);
    EXPECT_EQ(list[0]->m_nExtra1, 5);
    EXPECT_EQ(list[0]->m_nExtra2, 50130);
    EXPECT_EQ(list[0]->m_nExtra3, 50135);
    for (long i = 0; i < list.GetSize(); ++i)
        delete list[i];
    // A null list is accepted and still reports success.
    EXPECT_EQ(knife.GetPropertyList(nullptr), 0);
}

TEST_F(PaletteKnifeTest, SettingsStoreAndResetAsTheyShould)
{
    struct SCase
    {
        uint32_t id;
        float set, got, reset;
    };
    // Settings are stored even when the current mode does not list them, as with the particle
    // settings here in a blade mode. The rotation lock is a flag, so 0.3 reads back as 1. The
    // unknown id 42 is accepted without an error and reads back as 0.
    for (const SCase c : {SCase{3000000054u, 0.7f, 0.7f, 0.0f}, SCase{3000000063u, 0.0f, 0.0f, 1.0f},
                          SCase{3000000637u, 0.3f, 1.0f, 0.0f}, SCase{3000000073u, 0.6f, 0.6f, 0.0f},
                          SCase{3000000090u, 0.2f, 0.2f, 1.0f}, SCase{3000000091u, 0.9f, 0.9f, 0.5f},
                          SCase{3000000092u, 0.4f, 0.4f, 0.0f}, SCase{3000000106u, 0.1f, 0.1f, 0.5f},
                          SCase{3000000094u, 0.8f, 0.8f, 0.5f}, SCase{3000000055u, 0.6f, 0.6f, 0.1f},
                          SCase{3000000097u, 0.9f, 0.9f, 0.2f}, SCase{3000000052u, 0.3f, 0.3f, 0.5f},
                          SCase{3000000096u, 3.0f, 3.0f, 0.0f}, SCase{42u, 1.0f, 0.0f, 0.0f}})
    {
        ASSERT_EQ(knife.SetToolProperty(c.id, c.set), 0);
        EXPECT_EQ(knife.GetToolProperty(c.id), c.got) << c.id;
    }
    knife.ResetTool();
    // Only the id and the reset value count in this pass; the two middle fields are fillers.
    for (const SCase c : {SCase{3000000054u, 0, 0, 0.0f}, SCase{3000000063u, 0, 0, 1.0f}, SCase{3000000637u, 0, 0, 0.0f},
                          SCase{3000000073u, 0, 0, 0.0f}, SCase{3000000090u, 0, 0, 1.0f}, SCase{3000000091u, 0, 0, 0.5f},
                          SCase{3000000092u, 0, 0, 0.0f}, SCase{3000000106u, 0, 0, 0.5f}, SCase{3000000094u, 0, 0, 0.5f},
                          SCase{3000000055u, 0, 0, 0.1f}, SCase{3000000097u, 0, 0, 0.2f}, SCase{3000000052u, 0, 0, 0.5f},
                          SCase{3000000096u, 0, 0, 0.0f}})
        EXPECT_EQ(knife.GetToolProperty(c.id), c.reset) << c.id;
    // A reset also restores the input effects: pressure drives the weight, the wheel drives two of
    // the particle and blur settings, and rotation drives the tool angle. Tilt has no effect on
    // the weight.
    EXPECT_EQ(knife.InputEffect(CToolBase::kInputPressure, CToolBase::kSettingWeight), 1.0f);
    EXPECT_EQ(knife.InputEffect(CToolBase::kInputWheel, CSmudgeNew::kSettingParticleRandomness), 1.0f);
    EXPECT_EQ(knife.InputEffect(CToolBase::kInputWheel, CSmudgeNew::kSettingBlurAmount), 1.0f);
    EXPECT_EQ(knife.InputEffect(CToolBase::kInputRotation, CToolBase::kSettingToolAngle), 1.0f);
    EXPECT_EQ(knife.InputEffect(CToolBase::kInputTilt, CToolBase::kSettingWeight), CToolBase::kNoEffect);
}

// The particle fall-off once shared its id with the airbrush's spatter, and
// then used the sticker spray's variations button's id: a script or stored
// tool data naming either still reaches the setting.
TEST_F(PaletteKnifeTest, TheFallOffIsStillReachedThroughTheIdsItOnceHad)
{
    // Produces an id's four bytes with the stream's own writer, so the search and the patch below
    // use the same byte order as saved tool data.
    auto encoded = [](uint32_t id)
    {
        gCMemFile f;
        EXPECT_EQ(f.WriteUint32(id), 0);
        std::vector<uint8_t> out(4);
        EXPECT_EQ(f.SetFilePos(0), 0);
        EXPECT_EQ(f.ReadBlock(out.data(), 4), 0);
        return out;
    };
    for (const uint32_t former : {3000000093u, 3000000098u})
    {
        SCOPED_TRACE(former);
        // This knife hides the fixture's, so each former id starts from a newly initialized tool
        // and cannot pass on a value left by the one before.
        CPaletteKnifeNew knife;
        knife.InitializeTool();
        // If the two ids were equal, everything below would pass without testing the translation.
        ASSERT_NE(CSmudgeNew::kSettingParticleFalloff, former);
        ASSERT_EQ(knife.SetToolProperty(former, 0.3f), 0);
        EXPECT_EQ(knife.GetToolProperty(CSmudgeNew::kSettingParticleFalloff), 0.3f);
        EXPECT_EQ(knife.GetToolProperty(former), 0.3f);

        // Tool data whose wheel effect names the former id, as it was
        // written then: the effect drives the fall-off.
        ASSERT_EQ(knife.SetInputEffect(CToolBase::kInputWheel, CSmudgeNew::kSettingParticleFalloff, 0.6f), 0);
        gCMemFile saved;
        ASSERT_EQ(knife.SaveToolData(saved), 0);
        std::vector<uint8_t> bytes(size_t(saved.Length()));
        ASSERT_EQ(saved.SetFilePos(0), 0);
        ASSERT_EQ(saved.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
        const std::vector<uint8_t> now = encoded(CSmudgeNew::kSettingParticleFalloff), then = encoded(former);
        // The first match is taken to be the wheel effect's id, so those four bytes must not turn
        // up earlier in the saved data.
        auto at = std::search(bytes.begin(), bytes.end(), now.begin(), now.end());
        ASSERT_NE(at, bytes.end());
        // The replacement is as long as the original, so every later value keeps its place in the
        // stream.
        std::copy(then.begin(), then.end(), at);
        gCMemFile old;
        ASSERT_EQ(old.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
        ASSERT_EQ(old.SetFilePos(0), 0);
        CPaletteKnifeNew loaded;
        loaded.InitializeTool();
        ASSERT_EQ(loaded.LoadToolData(old, 1), 0);
        EXPECT_EQ(loaded.InputEffect(CToolBase::kInputWheel, CSmudgeNew::kSettingParticleFalloff), 0.6f);
        // Loading moves the effect to the present id instead of keeping it under the former one.
        // InputEffect, unlike GetToolProperty, does not translate a former id, so the lookup finds
        // nothing.
        EXPECT_EQ(loaded.InputEffect(CToolBase::kInputWheel, former), CToolBase::kNoEffect);
    }
}

TEST_F(PaletteKnifeTest, LocalDataRoundTripsAndOldModesLoad)
{
    // The real values all differ from one another, so two fields swapped between saving and
    // loading would show up. The flags and the mode are set away from their defaults, so a field
    // that was never loaded shows up too.
    knife.m_nBlendType = 4;
    knife.m_rBlurAmount = 0.3f;
    knife.m_rSmearCarry = 0.4f;
    knife.m_rEdgeSoftness = 0.5f;
    knife.m_rParticleSize = 0.6f;
    knife.m_rParticleRandomness = 0.7f;
    knife.m_rParticleFalloff = 0.8f;
    knife.m_rParticleTravel = 0.9f;
    knife.m_rPaintLoad = 0.25f;
    knife.m_fAutoClean = 0;
    knife.m_fUseToolAngle = 1;
    knife.m_rToolAngle = 0.125f;
    gCMemFile file;
    ASSERT_EQ(knife.SaveLocalToolData(file), 0);
    // Twelve values of 4 bytes each. A new field changes this length, and the loader must go on
    // accepting the shorter blocks tested below.
    EXPECT_EQ(file.Length(), 48);
    CPaletteKnifeNew back;
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(back.LoadLocalToolData(file, 48), 0);
    EXPECT_EQ(back.m_nBlendType, 4);
    EXPECT_EQ(back.m_rBlurAmount, 0.3f);
    EXPECT_EQ(back.m_rSmearCarry, 0.4f);
    EXPECT_EQ(back.m_rEdgeSoftness, 0.5f);
    EXPECT_EQ(back.m_rParticleSize, 0.6f);
    EXPECT_EQ(back.m_rParticleRandomness, 0.7f);
    EXPECT_EQ(back.m_rParticleFalloff, 0.8f);
    EXPECT_EQ(back.m_rParticleTravel, 0.9f);
    EXPECT_EQ(back.m_rPaintLoad, 0.25f);
    EXPECT_EQ(back.m_fAutoClean, 0);
    EXPECT_EQ(back.m_fUseToolAngle, 1);
    EXPECT_EQ(back.m_rToolAngle, 0.125f);

    // Older, shorter blocks: a mode and a blur amount only. A negative mode
    // is the angled blade, one above 4 the mix-master; values are held to
    // 0..1 and flags to 0 or 1.
    struct SCase
    {
        int32_t stored, loaded;
    };
    for (const SCase c : {SCase{-1, 1}, SCase{-7, 1}, SCase{0, 0}, SCase{3, 3}, SCase{9, 4}})
    {
        gCMemFile old;
        ASSERT_EQ(old.WriteInt32(c.stored), 0);
        ASSERT_EQ(old.WriteReal(3.0f), 0);
        ASSERT_EQ(old.SetFilePos(0), 0);
        CPaletteKnifeNew k;
        // Eight bytes cover just the mode and the blur amount. The blur of 3.0 is held to 1, and
        // the fields that are absent keep their initial values, such as 0.2 for the smear carry.
        ASSERT_EQ(k.LoadLocalToolData(old, 8), 0);
        EXPECT_EQ(k.m_nBlendType, c.loaded) << c.stored;
        EXPECT_EQ(k.m_rBlurAmount, 1.0f);
        EXPECT_EQ(k.m_rSmearCarry, 0.2f);
        EXPECT_EQ(k.m_fAutoClean, 1);
    }
    gCMemFile flags;
    ASSERT_EQ(flags.WriteInt32(0), 0);
    // The eight real values that follow the mode are all below the range, so each should load as
    // 0; the paint load is the one checked.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(flags.WriteReal(-2.0f), 0);
    // Any nonzero flag loads as 1, negative ones included.
    ASSERT_EQ(flags.WriteInt32(7), 0);
    ASSERT_EQ(flags.WriteInt32(-3), 0);
    ASSERT_EQ(flags.WriteReal(1.5f), 0);
    ASSERT_EQ(flags.SetFilePos(0), 0);
    CPaletteKnifeNew k;
    ASSERT_EQ(k.LoadLocalToolData(flags, 48), 0);
    EXPECT_EQ(k.m_rPaintLoad, 0.0f);
    EXPECT_EQ(k.m_fAutoClean, 1);
    EXPECT_EQ(k.m_fUseToolAngle, 1);
    EXPECT_EQ(k.m_rToolAngle, 1.0f);
    // A block cut short inside a group ends with the stream's failure.
    gCMemFile cut;
    ASSERT_EQ(cut.WriteInt32(2), 0);
    ASSERT_EQ(cut.WriteReal(0.5f), 0);
    ASSERT_EQ(cut.WriteReal(0.5f), 0);
    ASSERT_EQ(cut.WriteReal(0.5f), 0);
    ASSERT_EQ(cut.SetFilePos(0), 0);
    CPaletteKnifeNew shortened;
    // The caller promises 48 bytes but the stream holds 16. The load fails, yet nothing is rolled
    // back: the values read before the end, here the mode and the smear carry, stay in the tool.
    EXPECT_NE(shortened.LoadLocalToolData(cut, 48), 0);
    EXPECT_EQ(shortened.m_nBlendType, 2);
    EXPECT_EQ(shortened.m_rSmearCarry, 0.5f);
}

// The angled blade of a mirror-image copy is reversed end to end and turned
// the other way; rotational symmetry mirrors nothing.
TEST_F(PaletteKnifeTest, AngledBladeIsMirroredForMirrorCopiesOnly)
{
    backbone.m_pSymmetry = &symmetry;
    ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingMode, 1.0f), 0);
    knife.m_rToolAngle = 0.2f;
    float primary[120][2];
    // The profile is copied as 240 consecutive floats, two for each of the 120 blade cells.
    std::copy(&knife.m_aHeadPairs[0][0], &knife.m_aHeadPairs[0][0] + 240, &primary[0][0]);
    // The angled blade's profile must be lopsided, or a reversed copy would look the same as an
    // unreversed one.
    EXPECT_GT(primary[0][1], primary[119][1]);
    const float rotation = knife.CalcLockedRotation();
    struct SCase
    {
        long kind;
        bool mirrored;
    };
    for (const SCase c : {SCase{1, true}, SCase{3, false}})
    {
        symmetry.m_nKind = c.kind;
        CPaletteKnifeNew copy;
        copy.InitializeTool();
        // The copy index and the tool count are set before the mode, because choosing the mode
        // builds the profile and the mirroring has to be known by then.
        copy.m_nCopyIndex = 1;
        CToolBase::m_nMultiToolCount = 2;
        ASSERT_EQ(copy.SetToolProperty(CPaletteKnifeNew::kSettingMode, 1.0f), 0);
        copy.m_rToolAngle = 0.2f;
        for (int i = 0; i < 120; ++i)
        {
            // For a mirrored copy, cell 0 is compared with the primary's cell 119, cell 1 with
            // 118, and so on.
            const int j = c.mirrored ? 119 - i : i;
            EXPECT_EQ(copy.m_aHeadPairs[i][0], primary[j][0]) << c.kind << " " << i;
            EXPECT_EQ(copy.m_aHeadPairs[i][1], primary[j][1]) << c.kind << " " << i;
        }
        // Rotations are fractions of a turn, so turning the other way gives 1 minus the angle: 0.2
        // becomes 0.8.
        EXPECT_FLOAT_EQ(copy.CalcLockedRotation(), c.mirrored ? 1.0f - rotation : rotation) << c.kind;
        // A symmetry change rebuilds the profile at the next segment.
        EXPECT_EQ(copy.ProcessLocalData(msgSymmetryKind, nullptr, 0, 1), 0);
        EXPECT_EQ(copy.m_fRebuildProfile, 1);
        // The tool count is static and shared by all tools, so it is put back for the next case
        // and for other tests.
        CToolBase::m_nMultiToolCount = 1;
    }
    // Only the angled blade, and only a set, asks for a rebuild.
    knife.m_fRebuildProfile = 0;
    EXPECT_EQ(knife.ProcessLocalData(msgSymmetryUse, nullptr, 0, 0), 0);
    EXPECT_EQ(knife.m_fRebuildProfile, 0);
    ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingMode, 0.0f), 0);
    EXPECT_EQ(knife.ProcessLocalData(msgSymmetrySegments, nullptr, 0, 1), 0);
    EXPECT_EQ(knife.m_fRebuildProfile, 0);
}

TEST_F(PaletteKnifeTest, RotationTakesTheBarrelAndIsSmoothedAfterTheFirstSegment)
{
    knife.m_rToolAngle = 0.1f;
    knife.m_segEnd.m_Point.m_rRotation = 0.5f;
    // At segment 0 there is no earlier rotation to smooth from, so the sum of tool angle and
    // barrel is taken as it is and becomes the starting point for the next call.
    knife.m_nSegmentIndex = 0;
    // Effect 1 on the rotation: 0.1 + 0.5.
    EXPECT_FLOAT_EQ(knife.CalcLockedRotation(), 0.6f);
    knife.m_nSegmentIndex = 3;
    knife.m_segEnd.m_Point.m_rRotation = 0.0f;
    // Later segments keep four fifths of the previous rotation and take one fifth of the new one:
    // 0.6 * 0.8 + 0.1 * 0.2 = 0.5.
    EXPECT_FLOAT_EQ(knife.CalcLockedRotation(), 0.6f * 4.0f / 5.0f + 0.1f / 5.0f);
    // Across the wrap the turn is taken the short way.
    knife.m_rSmoothedRotation = 0.95f;
    knife.m_segEnd.m_Point.m_rRotation = 0.0f;
    knife.m_rToolAngle = 0.05f;
    // From 0.95 to 0.05 the short way runs through 1, so the target counts as 1.05: 0.95 * 0.8 +
    // 1.05 * 0.2 = 0.97. A plain average would give 0.77 and swing the blade backwards.
    EXPECT_NEAR(knife.CalcLockedRotation(), std::fmod(0.76f + 0.21f, 1.0f), 1e-5f);
}

TEST_F(PaletteKnifeTest, HeadLoadingFollowsLoadAndAutoClean)
{
    backbone.SetCurrentColour(CPixel(0xFF204080u));
    struct SCase
    {
        float load;
        int32_t autoClean, fresh;
        uint32_t before, after, loadUnits;
    };
    // With no load, auto-clean or a needed setup empties the blade; without either it keeps its
    // old colour. With a load, an empty blade takes the current colour outright. Half the load
    // gives 2500 units against 10000 for a full one, a quarter and not a half.
    for (const SCase c : {SCase{0.0f, 1, 0, 0xFFC02020u, 0x00000000u, 0}, SCase{0.0f, 0, 0, 0xFFC02020u, 0xFFC02020u, 0},
                          SCase{0.0f, 0, 1, 0xFFC02020u, 0x00000000u, 0}, SCase{1.0f, 1, 1, 0xFFC02020u, 0xFF204080u, 10000},
                          SCase{0.5f, 0, 0, 0x00000000u, 0xFF204080u, 2500}})
    {
        knife.m_rPaintLoad = c.load;
        knife.m_fAutoClean = c.autoClean;
        knife.m_fNeedsSetup = c.fresh;
        for (auto& cell : knife.m_segEnd.m_aHead)
            cell.m_pxColour = CPixel(c.before);
        knife.LoadToolHead();
        // Every cell is checked, as the result must be even along the blade. The height half has
        // to be 0 after loading, whatever the load.
        for (const auto& cell : knife.m_segEnd.m_aHead)
        {
            EXPECT_EQ(cell.m_pxColour.Value(), c.after) << c.load << " " << c.autoClean << " " << c.fresh;
            EXPECT_EQ(LoadOf(cell), c.loadUnits);
            EXPECT_EQ(cell.m_nHeightLoad & 0xFFFFu, 0u);
            EXPECT_EQ(cell.m_nGloss, 250);
        }
    }
    // A loaded blade mixes toward the colour by a fifth each load.
    knife.m_rPaintLoad = 1.0f;
    knife.m_fAutoClean = 1;
    knife.m_fNeedsSetup = 0;
    for (auto& cell : knife.m_segEnd.m_aHead)
        cell.m_pxColour = CPixel(0xFFFF0000u);
    knife.LoadToolHead();
    const CPixel mixed = knife.m_segEnd.m_aHead[5].m_pxColour;
    // The current colour has a red of 0x20, so a fifth of the way from 255 would be about 210. The
    // bounds only require that the red has moved, but by less than about half.
    EXPECT_LT(mixed.R(), 255u);
    EXPECT_GT(mixed.R(), 0x80u);
}

// Paint load 0 with auto-clean: whatever the blade picked up, the next
// stroke starts with a clean blade. Load 1 lays the current colour.
TEST_F(PaletteKnifeTest, StrokesStartCleanOrLoadedAsTheLoadSays)
{
    backbone.SetCurrentColour(CPixel(0xFF204080u));
    CPaintCell wet;
    wet.m_pxColour = CPixel(0xFFC02020u);
    wet.m_nHeight = 4000;
    wet.m_nShine = 251;
    // The stroke starts inside this wet block and ends well past it, so the blade picks paint up
    // and then carries it over bare canvas. The knife still has its default load of 0 with
    // auto-clean on.
    gCRect block(40, 60, 120, 140);
    CPaintCellNav(map, &block).Fill(wet);
    ASSERT_EQ(Stroke(knife, Line(60, 100, 220, 100, 30)), 0);
    bool picked = false;
    for (const auto& cell : knife.m_segEnd.m_aHead)
        picked = picked || cell.m_pxColour.A() != 0;
    EXPECT_TRUE(picked);
    CTabletPoint press = Sample(250, 40);
    // The press is on bare canvas away from the earlier paint, so the head shows what the press
    // itself leaves on the blade and not a new pick-up.
    ASSERT_EQ(knife.ToolDown(&canvas, &navs, press), 0);
    for (const auto& cell : knife.m_segEnd.m_aHead)
        EXPECT_EQ(cell.m_pxColour.A(), 0u);
    CTabletPoint up = Sample(250, 40);
    ASSERT_EQ(knife.ToolUp(&canvas, &navs, up), 0);

    // The canvas is cleared so that no red paint is left for the loaded blade to mix with.
    map->Zero();
    ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingPaintLoad, 1.0f), 0);
    ASSERT_EQ(Stroke(knife, Line(40, 100, 260, 110, 30)), 0);
    long laid = 0, other = 0;
    for (uint64_t c : Cells())
    {
        if (c == 0)
            continue;
        const CPixel p(uint32_t(c >> 32));
        (p.Colour() == 0x204080u ? laid : other) += 1;
    }
    EXPECT_GT(laid, 500);
    EXPECT_LT(other, laid / 4);
}

TEST_F(PaletteKnifeTest, DrySolidPaintIsScrapedAndWetPaintPickedUpByItsHeight)
{
    // Both the current and the previous weight factor are set, as no stroke has run here to work
    // them out.
    knife.m_rWeightFactor = knife.m_rPrevWeightFactor = 1.0f;
    auto mix = [&](const CPaintCell& surface, uint32_t load)
    {
        CToolBase::CHeadCell head{CPixel(0xFF2040C0u), load << 16, 250, 0};
        knife.MixCellFromSurface(&surface, &head, 60);
        return head;
    };
    CPaintCell dry;
    // An alpha of 0xFC still counts as solid here, while the 0xF0 used further down does not.
    dry.m_pxColour = CPixel(0xFCC02020u);
    dry.m_nHeight = 3000;
    dry.m_nShine = 250;
    // Scraping empties the load whatever it was, including a full 10000.
    for (uint32_t load : {0u, 500u, 10000u})
        EXPECT_EQ(LoadOf(mix(dry, load)), 0u) << load;
    // Translucent dry paint is not scraped.
    dry.m_pxColour = CPixel(0xF0C02020u);
    EXPECT_GT(LoadOf(mix(dry, 500)), 0u);

    CPaintCell wet = dry;
    wet.m_pxColour = CPixel(0xFFC02020u);
    wet.m_nShine = 251;
    uint32_t last = 0;
    // Each height is four times the one before and must give a strictly larger load. Since last
    // starts at 0, even the thinnest paint has to be picked up.
    for (uint16_t height : {200, 800, 3200, 12800})
    {
        wet.m_nHeight = height;
        const uint32_t taken = LoadOf(mix(wet, 100));
        EXPECT_GT(taken, last) << height;
        last = taken;
    }
    // Without a surface the blade only gives paint off.
    CToolBase::CHeadCell head{CPixel(0x802040C0u), 10000u << 16, 250, 0};
    // A null surface stands for a place off the canvas. The paint given off moves from the load
    // into the height half, and the cell's alpha goes from 0x80 to opaque.
    knife.MixCellFromSurface(nullptr, &head, 60);
    EXPECT_LT(LoadOf(head), 10000u);
    EXPECT_GT(head.m_nHeightLoad & 0xFFFFu, 0u);
    EXPECT_EQ(head.m_pxColour.A(), 255u);
}

// A single dab of the blade: its ends are ragged by the noise, and the
// blade is jittered across by up to 1/16.
TEST_F(PaletteKnifeTest, SingleDabIsRaggedAndJittered)
{
    knife.m_rPaintLoad = 0.0f;
    knife.m_rWeightFactor = knife.m_rPrevWeightFactor = 1.0f;
    for (auto* seg : {&knife.m_segStart, &knife.m_segEnd})
    {
        seg->m_nPaperMin = 0;
        seg->m_nPaperMax = 0;
        // One half of the blade is red and the other blue, so the colour laid tells which cells
        // were read. The 400 is in the height half; the load is 0.
        for (int i = 0; i < 120; ++i)
            seg->m_aHead[i] = CToolBase::CHeadCell{CPixel(i < 60 ? 0xFFFF0000u : 0xFF0000FFu), 400u, 250, 0};
    }
    // Each call starts from an empty cell, so an alpha of 0 means that nothing was laid there.
    auto lay = [&](int32_t kind, float u, float v)
    {
        knife.m_nSegmentKind = kind;
        CPaintCell cell;
        EXPECT_EQ(knife.PutToSurface(cell, 0, gCRPoint(u, v), 30.0f, 256), 0);
        return cell.m_pxColour;
    };
    long bare = 0, painted = 0, middle = 0;
    for (int k = 0; k < 200; ++k)
    {
        // The noise position changes with every step, and v runs from 0.2 to about 0.8. Near the
        // end of a dab some places must stay bare and others be painted, while its middle and a
        // body segment are covered each time.
        knife.m_nSmoothNoiseX = uint32_t(977 * k);
        const float v = 0.2f + 0.003f * float(k);
        (lay(CToolBase::kSegmentSingleDab, 0.04f, v).A() == 0 ? bare : painted) += 1;
        middle += lay(CToolBase::kSegmentSingleDab, 0.5f, v).A() != 0;
        EXPECT_NE(lay(CToolBase::kSegmentBody, 0.04f, v).A(), 0u) << v;
    }
    EXPECT_GT(bare, 0);
    EXPECT_GT(painted, 0);
    EXPECT_EQ(middle, 200);
    // At the blade's middle the jitter lands on either half; a sixteenth
    // away from it, never.
    long red = 0, blue = 0;
    // At v = 0.5, where red meets blue, a small shift decides the colour. At 0.5 - 0.0625 - 0.02 =
    // 0.4175 even the largest shift reaches only 0.48, so the cell read is still red.
    for (int k = 0; k < 200; ++k)
    {
        knife.m_nSmoothNoiseX = uint32_t(7919 * k);
        const CPixel c = lay(CToolBase::kSegmentSingleDab, 0.5f, 0.5f);
        red += c.R() > c.B();
        blue += c.B() > c.R();
        const CPixel away = lay(CToolBase::kSegmentSingleDab, 0.5f, 0.5f - 0.0625f - 0.02f);
        EXPECT_GT(away.R(), away.B()) << k;
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
}

// A mode chosen during a stroke waits for the next press: the rest of the
// stroke lays what it would have laid.
TEST_F(PaletteKnifeTest, ModeChangeDuringAStrokeTakesEffectAtTheNextPress)
{
    backbone.SetCurrentColour(CPixel(0xFF204080u));
    ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingPaintLoad, 1.0f), 0);
    const std::vector<CTabletPoint> points = Line(40, 100, 260, 110, 30);
    // Both runs use a new knife on a cleared canvas with the same points and the same clock steps,
    // so the mode is the only difference between them.
    auto run = [&](bool switchMidway)
    {
        map->Zero();
        CPaletteKnifeNew k;
        k.InitializeTool();
        EXPECT_EQ(k.SetToolProperty(CPaletteKnifeNew::kSettingPaintLoad, 1.0f), 0);
        CTabletPoint first = points.front();
        EXPECT_EQ(k.ToolDown(&canvas, &navs, first), 0);
        // The first and last points belong to the press and the lift, so only those between are
        // moves.
        for (size_t i = 1; i + 1 < points.size(); ++i)
        {
            // Both runs change a setting here, which rebuilds the blade's
            // profile alike; only one of them picks another mode.
            if (i == 10)
            {
                EXPECT_EQ(k.SetToolProperty(CPaletteKnifeNew::kSettingMode, switchMidway ? 2.0f : 0.0f), 0);
                // During the stroke the tool must still answer as the blade it began with, even in
                // the run that has just chosen mode 2.
                EXPECT_EQ(k.ContinuousFlow(), 0);
            }
            clock.AdvanceMilliSeconds(20);
            // A copy is passed to the tool, so the shared points stay unchanged for the second
            // run.
            CTabletPoint p = points[i];
            EXPECT_EQ(k.ToolMove(&canvas, &navs, p, 1), 0);
        }
        clock.AdvanceMilliSeconds(20);
        CTabletPoint last = points.back();
        EXPECT_EQ(k.ToolUp(&canvas, &navs, last), 0);
        if (switchMidway)
        {
            // Once the pen is up the chosen mode is in force: the flow answer changes and the
            // setting reads back as 2.
            EXPECT_EQ(k.ContinuousFlow(), 1);
            EXPECT_EQ(k.GetToolProperty(CPaletteKnifeNew::kSettingMode), 2.0f);
        }
        return Cells();
    };
    const std::vector<uint64_t> plain = run(false);
    // Counted before the second run clears the canvas. It also guards the comparison below, which
    // two empty canvases would pass.
    EXPECT_GT(PaintedCells(), 500);
    EXPECT_TRUE(run(true) == plain);
}

// Every mode paints the same cells for every number of workers that takes
// its path.
TEST_F(PaletteKnifeTest, StrokesOfEveryModeMatchForEveryWorkerCount)
{
    CThreadPool pool(20);
    CThreadPool::SetApplicationPool(&pool);
    navs.m_nPaperDepth = 300;
    // The existing paint gives the modes that move or blur colour something to work on, and it is
    // laid afresh before each stroke so that every run starts from the same cells.
    auto underpaint = [&]
    {
        map->Zero();
        PaintTwoBlocks();
    };
    for (int32_t mode : {0, 1, 2, 3, 4})
    {
        std::vector<std::vector<uint64_t>> results;
        // The mix-master's large particles take the buffered path above two
        // processors: compare within each path.
        for (long processors : {1L, 2L, 4L, 8L})
        {
            // These settings last for one pass of the loop, so each stroke runs under its own
            // processor count.
            CThreadSettings settings(1, processors);
            underpaint();
            CPaletteKnifeNew k;
            k.InitializeTool();
            EXPECT_EQ(k.SetToolProperty(CPaletteKnifeNew::kSettingMode, float(mode)), 0);
            EXPECT_EQ(k.SetToolProperty(CPaletteKnifeNew::kSettingPaintLoad, 0.6f), 0);
            k.SetToolSize(0.7f);
            std::vector<CTabletPoint> points = Line(60, 80, 240, 130, 16);
            // The pressure rises by 0.03 at each point, from 0.5 to 0.8 at the eleventh, so the
            // strokes are compared under changing pressure as well.
            for (size_t i = 0; i < points.size(); ++i)
                points[i].m_rPressure = 0.5f + 0.03f * float(i);
            EXPECT_EQ(Stroke(k, points), 0) << mode;
            results.push_back(Cells());
        }
        // The last stroke altered the canvas, so the underpaint is restored to count how many
        // cells a stroke changed. Without that count, a mode that did nothing would pass the
        // comparisons.
        underpaint();
        EXPECT_GT(Changed(results[0], Cells()), 500) << mode;
        // The results are in the order 1, 2, 4 and 8 processors, so this compares the first pair
        // and the next line the second.
        EXPECT_TRUE(results[1] == results[0]) << mode;
        EXPECT_TRUE(results[3] == results[2]) << mode;
        // For the other modes the two pairs must agree as well, which makes all four results
        // equal.
        if (mode != 4)
        {
            EXPECT_TRUE(results[2] == results[0]) << mode;
        }
    }
    // The pool is local to this test, so it is withdrawn before it goes out of scope; otherwise
    // the application would keep a pointer to a destroyed pool.
    CThreadPool::SetApplicationPool(nullptr);
}
} // namespace
