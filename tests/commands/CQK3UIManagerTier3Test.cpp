// Tier 3: each command hands the stream, file or construction record its
// value points at to the routine that loads it, and answers that routine's
// result.
#include <memory>

#include "CQK3CanvasPresetManagerFace.h"
#include "TierCommandTestSupport.h"
#include "gCFRef.h"
#include "gCStream.h"

using namespace tiertest;

TEST_F(CTierTest, EachStreamCommandReachesItsRoutineWithTheValuesAddress)
{
    struct SRow
    {
        uint32_t command;
        const char* routine;
    } const rows[] = {
        {0xB2DFA1C8, "LoadCustomColourPicker"},
        {0xB2DFA1C9, "LoadTracingImage"},
        // A construction record and a file, whatever the names say.
        {0xB2DFA1CA, "LoadStencil"},
        {0xB2DFA1CB, "DoLayerImport"},
        {0xB2DFA1CC, "DoFileImport"},
    };
    alignas(8) uint8_t source[32] = {};
    for (const SRow& row : rows)
    {
        Forget();
        m_Tiers.m_nAnswer = 17;
        EXPECT_EQ(Tier3(row.command, Address(source)), 17) << row.routine;
        ASSERT_EQ(m_Tiers.m_aRoutines.size(), 1u) << row.routine;
        EXPECT_EQ(m_Tiers.m_aRoutines[0].m_sName, row.routine);
        EXPECT_EQ(m_Tiers.m_aRoutines[0].m_pArgument, static_cast<const void*>(source))
            << row.routine;
        EXPECT_EQ(m_Tiers.m_aRoutines[0].m_nNumber, 0) << row.routine;
        EXPECT_TRUE(m_Backbone.m_aRequests.empty()) << row.routine;

        // Nothing to read from: refused, nothing run.
        Forget();
        EXPECT_EQ(Tier3(row.command, 0), 6) << row.routine;
        EXPECT_TRUE(m_Tiers.m_aRoutines.empty()) << row.routine;
    }
}

TEST_F(CTierTest, AReferenceFromAStreamIsTheBackbonesAndAGrainThePresetManagers)
{
    alignas(8) uint8_t stream[32] = {};
    m_Stack.m_nAnswer = 5;
    EXPECT_EQ(Tier3(0xB2DFA1C6, Address(stream)), 5);
    const auto sent = m_Backbone.RequestsOf(msgCreateReferenceFromStream);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_pData, &m_Tiers);
    EXPECT_EQ(sent[0].m_nValue, Address(stream));

    struct CPresets : gCCmdTarget, CQK3CanvasPresetManagerFace
    {
        long AddPreset(long) override { return 0; }
        long LoadCanvasGrain(gCStream* stream) override
        {
            m_pStream = stream;
            return 8;
        }
        const CQK3CanvasPreset* CurrentPreset() const override { return nullptr; }
        long DoCanvasPresetPopupMenu(long, gCCmdTarget*) override { return 0; }
        long ReadPresetFile(const gCFRef*, CQK3CanvasPreset*) override { return 6; }
        gCStream* m_pStream = nullptr;
    };
    // Without the manager the grain is nobody's.
    EXPECT_EQ(Tier3(0xB2DFA1C7, Address(stream)), 0);
    auto owned = std::make_unique<CPresets>();
    CPresets* presets = owned.get();
    m_Tiers.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::move(owned));
    EXPECT_EQ(Tier3(0xB2DFA1C7, Address(stream)), 8);
    EXPECT_EQ(static_cast<const void*>(presets->m_pStream), static_cast<const void*>(stream));
}

TEST_F(CTierTest, Tier3RunsNothingForTheTier2IdsAndPastTheTable)
{
    m_Tiers.m_nAnswer = 17;
    alignas(8) uint8_t source[32] = {};
    for (uint32_t id : {0xB2DFA16Eu, 0xB2DFA1C5u, 0xB2DFA1CDu, 0xB2DFA1CEu})
    {
        Forget();
        EXPECT_EQ(Tier3(id, Address(source)), 0) << std::hex << id;
        EXPECT_TRUE(m_Tiers.m_aRoutines.empty()) << std::hex << id;
        EXPECT_TRUE(m_Backbone.m_aRequests.empty()) << std::hex << id;
    }
}

TEST_F(CTierTest, ExecuteCommandSendsTheTiersTheirCommandsWithTheWholeValue)
{
    // A layer command through the manager's entry reaches the stack once.
    EXPECT_EQ(m_Tiers.ExecuteCommand(0xB2DFA16E, 2, nullptr, 1), 0);
    const auto deleted = m_Backbone.RequestsOf(msgDeleteLayer);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].m_nValue, 2);
    // A refused value is shown as the failure it is.
    m_Alerts.Clear();
    EXPECT_EQ(m_Tiers.ExecuteCommand(0xB2DFA16E, int64_t(0x100000002), nullptr, 1), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgDeleteLayer), 1);
    EXPECT_EQ(Shown().size(), 1u);
    // A stream command gets the address as it came.
    alignas(8) uint8_t source[32] = {};
    EXPECT_EQ(m_Tiers.ExecuteCommand(0xB2DFA1CB, Address(source), nullptr, 1), 0);
    ASSERT_EQ(m_Tiers.m_aRoutines.size(), 1u);
    EXPECT_EQ(m_Tiers.m_aRoutines[0].m_pArgument, static_cast<const void*>(source));
}

TEST_F(CTierTest, AGivenPaintingOpensThroughTheFileRoutineWhichShowsItsOwnFailure)
{
    m_Tiers.m_fOpenPaintings = true;
    m_Script.m_nState = CScriptManagerFace::kIdle;
    gCFRef painting(Text("/paintings/Harbour at dusk.ptg"));
    EXPECT_EQ(Tier2(0xB2DFA18E, Address(&painting)), 0);
    ASSERT_EQ(m_Stack.m_aOpened.size(), 1u);
    EXPECT_EQ(m_Stack.m_aOpened[0].first, "/paintings/Harbour at dusk.ptg");
    EXPECT_EQ(m_Stack.m_aOpened[0].second, Utf8(painting.FileName()));
    EXPECT_EQ(m_Backbone.RequestsOf(msgOpenProject)[0].m_pData, &m_Tiers);
    EXPECT_TRUE(Shown().empty());

    // The opening's failure is shown by the routine; the command answers 0.
    Forget();
    m_Backbone.m_aAnswers[msgOpenProject] = 16;
    EXPECT_EQ(Tier2(0xB2DFA18E, Address(&painting)), 0);
    EXPECT_EQ(Shown().size(), 1u);

    // No file and no file kinds to ask with: nothing opens.
    Forget();
    EXPECT_EQ(Tier2(0xB2DFA18E, 0), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgOpenProject), 0);
}
