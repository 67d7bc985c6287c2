// Running a command by its id: the transform ended or left alone, the tier
// chosen, and a failing result shown once as the text it stands for.
#include "CommandTestSupport.h"
#include "MessageIds.h"

using namespace commandtest;

TEST_F(CCommandTest, AFailingResultIsShownOnceAsTheTextItStandsFor)
{
    struct SRow
    {
        long result;
        const char* shown; // null: nothing
    } const rows[] = {
        {0, nullptr},
        {1, "Generic Failure.\ncode 1"},
        {31, "Generic Failure.\ncode 31"},
        {32, "Generic Failure.\ntext thirty-two"},
        {-5, "Generic Failure.\ntext of minus five"},
    };
    for (const SRow& row : rows)
    {
        m_Alerts.Clear();
        m_UI.m_nResult = row.result;
        EXPECT_EQ(m_UI.ExecuteCommand(0xB2DFA044, 0, nullptr, 1), 0) << row.result; // File Save
        EXPECT_EQ(Shown(), row.shown ? std::vector<std::string>{row.shown} : std::vector<std::string>{})
            << row.result;
    }
}

TEST_F(CCommandTest, MarkersHeadingsAndIdsWithoutACommandRunNothing)
{
    m_UI.m_nResult = 6;
    for (uint32_t id : {0xB2DFA040u, 0xB2DFA167u, 0xB2DFA1C5u, 0xB2DFA1CDu, 0xB2DFA041u, 0xB2DFA158u, 0xB2DFA12Du,
                        0xB2DFA1CEu, 0u, 0xFFFFFFFFu})
        EXPECT_EQ(m_UI.ExecuteCommand(long(id), 7, nullptr, 0), 0) << std::hex << id;
    EXPECT_TRUE(m_UI.m_aCalls.empty());
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CCommandTest, EachIdReachesItsTierWithTheValueAndTargetWhole)
{
    CRecordingModule target;
    // Bits above the low 32 reach tier 2 and tier 3 as they were given.
    const int64_t value = int64_t(0x8123456789ABCDEFull);
    const struct
    {
        uint32_t id;
        int tier;
        int64_t value;
    } rows[] = {
        {0xB2DFA042, 1, 0},     {0xB2DFA166, 1, 0},     {0xB2DFA168, 2, value},
        {0xB2DFA1C4, 2, value}, {0xB2DFA1C6, 3, value}, {0xB2DFA1CC, 3, value},
    };
    for (const auto& row : rows)
    {
        m_UI.m_aCalls.clear();
        // Ids above 0x7FFFFFFF held in a long, as callers pass them.
        EXPECT_EQ(m_UI.ExecuteCommand(long(row.id), value, &target, 0), 0);
        ASSERT_EQ(m_UI.m_aCalls.size(), 1u) << std::hex << row.id;
        EXPECT_EQ(m_UI.m_aCalls[0].m_nTier, row.tier) << std::hex << row.id;
        EXPECT_EQ(m_UI.m_aCalls[0].m_nID, row.id);
        EXPECT_EQ(m_UI.m_aCalls[0].m_nValue, row.value) << std::hex << row.id;
        EXPECT_EQ(m_UI.m_aCalls[0].m_pTarget, &target) << std::hex << row.id;
    }
}

TEST_F(CCommandTest, ATransformIsCancelledAppliedOrLeftAloneByTheCommand)
{
    const struct
    {
        uint32_t id;
        int64_t sent; // -1: nothing sent
    } rows[] = {
        {0xB2DFA043, 0},  // File Open
        {0xB2DFA042, 0},  // File New
        {0xB2DFA046, 0},  // File Import
        {0xB2DFA111, 0},  // Close Application
        {0xB2DFA09C, 1},  // Undo
        {0xB2DFA044, 1},  // File Save
        {0xB2DFA1AD, 1},  // CID_CreateRulerAtPoint
        {0xB2DFA08E, -1}, // Canvas Zoom In
        {0xB2DFA08F, -1}, // Canvas Zoom Out
        {0xB2DFA090, -1}, // Canvas reset Scale
        {0xB2DFA094, -1}, // Canvas Toggle Lighting
        {0xB2DFA095, 1},  // Add Canvas Preset Category
        {0xB2DFA0BB, -1}, // Show Canvas Mover
        {0xB2DFA1AE, -1}, // CID_StyleSetInterfaceTintWithCol
        {0xB2DFA1C2, -1}, // CID_SetSymmetryUIVisiblity
    };
    for (const auto& row : rows)
    {
        m_Backbone.m_aRequests.clear();
        EXPECT_EQ(m_UI.ExecuteCommand(long(row.id), 0, nullptr, 0), 0);
        const auto sent = m_Backbone.RequestsOf(msgEndTransform);
        if (row.sent < 0)
        {
            EXPECT_TRUE(sent.empty()) << std::hex << row.id;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << std::hex << row.id;
        EXPECT_EQ(sent[0].m_nValue, row.sent) << std::hex << row.id;
        EXPECT_EQ(sent[0].m_pData, &m_UI);
        EXPECT_EQ(sent[0].m_nFlag, 1);
    }

    // The transform overlay's own popup commands, which the menu manager
    // hands to EndTransform, leave it alone too.
    m_Backbone.m_aRequests.clear();
    for (uint32_t id = 0xB2D0601B; id <= 0xB2D0602B; ++id)
        m_UI.EndTransform(id);
    EXPECT_EQ(m_Backbone.CountOf(msgEndTransform), 2); // 0xB2D06023 and 0xB2D06024
}

TEST_F(CCommandTest, ARunBeneathAShowingReportShowsNothingMore)
{
    m_UI.m_nResult = 16;
    m_Alerts.SetWhileOpen([this](const CHeadlessAlertService::SAlert&) {
        EXPECT_EQ(m_UI.ExecuteCommand(0xB2DFA045, 0, nullptr, 0), 0);
    });
    EXPECT_EQ(m_UI.ExecuteCommand(0xB2DFA044, 0, nullptr, 0), 0);
    EXPECT_EQ(m_UI.m_aCalls.size(), 2u);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Generic Failure.\ncode 16"});
}
