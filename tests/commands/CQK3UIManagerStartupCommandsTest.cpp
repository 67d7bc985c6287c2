// The commands the start-up manager ran: those a library registered keep
// running there with the command system's manager as the application's;
// the tools, undo, redo and the zoom steps moved to tier 1.
#include <memory>

#include "CommandTestSupport.h"
#include "CommandsLibrary.h"
#include "MessageIds.h"

using namespace commandtest;

TEST_F(CCommandTest, TheToolHistoryAndZoomCommandsRunThroughTierOneNotTheStartupManager)
{
    // Tier 1 runs them now, so that a script being recorded keeps them; the
    // start-up manager's own route sends nothing for them any more.
    const uint32_t commands[] = {
        0xB2DFA06E, // Oil Brush
        0xB2DFA074, // Pastel
        0xB2DFA080, // Rotate, which selects no tool
        0xB2DFA084, // Cloner
        0xB2DFA09C, // Undo
        0xB2DFA09D, // Redo
        0xB2DFA08E, // Canvas Zoom In
        0xB2DFA08F, // Canvas Zoom Out
    };
    for (const uint32_t command : commands)
    {
        m_Backbone.m_aRequests.clear();
        m_UI.m_aCalls.clear();
        EXPECT_EQ(m_UI.ExecuteCommand(long(command), 0, nullptr, 1), 0) << std::hex << command;
        for (uint32_t message : {msgSelectTool, msgUndo, msgRedo, msgZoomIn, msgZoomOut})
            EXPECT_EQ(m_Backbone.CountOf(message), 0) << std::hex << command;
        ASSERT_EQ(m_UI.m_aCalls.size(), 1u) << std::hex << command;
        EXPECT_EQ(m_UI.m_aCalls[0].m_nTier, 1) << std::hex << command;
        EXPECT_EQ(m_UI.m_aCalls[0].m_nID, command) << std::hex << command;
    }
}

TEST_F(CCommandTest, ACommandALibraryRegisteredRunsWithItsValueAndAnswers)
{
    static int64_t s_nValue = 0;
    static gCCmdTarget* s_pTarget = nullptr;
    CQK3UIManagerFace::RegisterCommandHandler(0xB2DFA0C1, // the news, which tier 1 leaves alone
                                              [](CQK3UIManagerFace&, int64_t value, gCCmdTarget* target, long)
                                              {
                                                  s_nValue = value;
                                                  s_pTarget = target;
                                                  return 17L;
                                              });
    gCCmdTarget asker;
    // The caller reads the answer: a prompt that did not come is not waited
    // for.
    EXPECT_EQ(m_UI.ExecuteCommand(0xB2DFA0C1, int64_t(0x7FEDCBA987654321), &asker, 1), 17);
    EXPECT_EQ(s_nValue, int64_t(0x7FEDCBA987654321));
    EXPECT_EQ(s_pTarget, &asker);
    EXPECT_TRUE(m_UI.m_aCalls.empty());
    CQK3UIManagerFace::ForgetMakers();
    // Without the handler the command goes to its tier.
    EXPECT_EQ(m_UI.ExecuteCommand(0xB2DFA0C1, 0, nullptr, 1), 0);
    EXPECT_EQ(m_UI.m_aCalls.size(), 1u);
}

TEST(CommandsLibraryTest, TheProgramsUIManagerIsTheCommandSystems)
{
    const CVTLApp::UIManagerMaker before = CVTLApp::m_pfnUIManagerMaker;
    RegisterCommandsLibrary();
    ASSERT_NE(CVTLApp::m_pfnUIManagerMaker, nullptr);
    std::unique_ptr<CStartupUIManager> ui(CVTLApp::m_pfnUIManagerMaker());
    EXPECT_NE(dynamic_cast<CQK3UIManager*>(ui.get()), nullptr);
    CVTLApp::m_pfnUIManagerMaker = before;
}
