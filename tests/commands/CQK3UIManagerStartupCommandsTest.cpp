// The commands the start-up manager already ran keep working with the
// command system's manager as the application's, until its own handlers
// take them over.
#include <memory>

#include "CommandTestSupport.h"
#include "CommandsLibrary.h"
#include "MessageIds.h"

using namespace commandtest;

TEST_F(CCommandTest, TheStartupCommandsStillReachTheBackboneAndNoTier)
{
    struct SRow
    {
        uint32_t command;
        uint32_t message;
        int64_t value;
    } const rows[] = {
        {0xB2DFA06E, msgSelectTool, 4900}, // Oil Brush
        {0xB2DFA074, msgSelectTool, 4902}, // Crayon
        {0xB2DFA084, msgSelectTool, 4923}, // Cloner
        {0xB2DFA09C, msgUndo, 0},
        {0xB2DFA09D, msgRedo, 0},
        {0xB2DFA08E, msgZoomIn, 0},
        {0xB2DFA08F, msgZoomOut, 0},
    };
    for (const SRow& row : rows)
    {
        m_Backbone.m_aRequests.clear();
        m_UI.m_aCalls.clear();
        EXPECT_EQ(m_UI.ExecuteCommand(long(row.command), 0, nullptr, 1), 0) << std::hex << row.command;
        const auto sent = m_Backbone.RequestsOf(row.message);
        ASSERT_EQ(sent.size(), 1u) << std::hex << row.command;
        EXPECT_EQ(sent[0].m_nValue, row.value) << std::hex << row.command;
        EXPECT_TRUE(m_UI.m_aCalls.empty()) << std::hex << row.command;
    }
}

TEST_F(CCommandTest, ACommandALibraryRegisteredRunsWithItsValueAndAnswers)
{
    static int64_t s_nValue = 0;
    static gCCmdTarget* s_pTarget = nullptr;
    CQK3UIManagerFace::RegisterCommandHandler(0xB2DFA0A7, // About
                                              [](CQK3UIManagerFace&, int64_t value, gCCmdTarget* target, long)
                                              {
                                                  s_nValue = value;
                                                  s_pTarget = target;
                                                  return 17L;
                                              });
    gCCmdTarget asker;
    // The caller reads the answer: a prompt that did not come is not waited
    // for.
    EXPECT_EQ(m_UI.ExecuteCommand(0xB2DFA0A7, int64_t(0x7FEDCBA987654321), &asker, 1), 17);
    EXPECT_EQ(s_nValue, int64_t(0x7FEDCBA987654321));
    EXPECT_EQ(s_pTarget, &asker);
    EXPECT_TRUE(m_UI.m_aCalls.empty());
    CQK3UIManagerFace::ForgetMakers();
    // Without the handler the command goes to its tier.
    EXPECT_EQ(m_UI.ExecuteCommand(0xB2DFA0A7, 0, nullptr, 1), 0);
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
