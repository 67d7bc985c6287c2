// Loading and starting a script from the interface, and what the script
// player asks of the UI manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AnswerTestSupport.h"
#include "CMemBlock.h"
#include "CQK3BubbleAnnotationData.h"
#include "CQK3YesNoDialog.h"
#include "CTempFolder.h"

namespace playbacktest
{
using namespace answertest;
namespace fs = std::filesystem;

TEST(CScriptVersionTest, AScriptIsNewerByItsFormatOrByTheFirstVersionPartThatDiffers)
{
    // The format is weighed first: 1.5 is newer than this program knows, 1.0 and 0.9 are not.
    // Otherwise the version parts are compared as numbers from the left, and the first difference
    // decides: in 4.10 against 4.5 the fours match and 10 beats 5. When one text runs out with no
    // difference found, as in 4.5.2 against 4.5, the script is not newer.
    const struct
    {
        const char* program;
        const char* format;
        const char* own;
        bool newer;
    } rows[] = {
        {"4.10", "", "4.5", true}, // parts are numbers: 10 > 5
        {"4.5", "", "4.10", false},
        {"4.5", "", "4.5", false},
        {"4.5.2", "", "4.5", false}, // equal up to the shorter
        {"5", "", "4.9.9", true},
        {" 4.6\r\n", "\t1.0 ", "4.5", true},
        {"3.0", "1.5", "4.5", true}, // a newer format always asks
        {"3.0", "1.0", "4.5", false},
        {"3.0", "0.9", "4.5", false},
        {"", "", "4.5", false},
        // A format text read as C reads a number: what stands at its front,
        // 0 when no number does.
        {"3.0", "new", "4.5", false},
        {"3.0", "2 (damaged)", "4.5", true},
        {"5", "x1.5", "4.5", true}, // then the program's version decides
    };
    for (const auto& row : rows)
        EXPECT_EQ(CQK3UIManager::IsNewerScript(Text(row.program), Text(row.format), Text(row.own)), row.newer)
            << row.program << " / " << row.format << " by " << row.own;
}

class CPlaybackTest : public CAnswerTest
{
protected:
    // Prepares the texts the prompts are built from, moves the settings folder into a temporary
    // one and makes the answering manager the application's own. The destructor undoes the last
    // two.
    CPlaybackTest()
    {
        m_Answers.m_fRunLoadScript = true;
        // The script versions in these tests are measured against 4.5: a script of 4.5 plays at
        // once, one of 4.10 asks.
        m_App.Add(100, "Development|4.5");
        m_App.Add(CQK3UIManager::kNewerScriptText, "Newer.");
        m_App.Add(CQK3UIManager::kNewerScriptQuestionText, "Play?");
        m_App.Add(CQK3UIManager::kInputBoxFailedText, "no input box");
        const char* value = std::getenv("XDG_CONFIG_HOME");
        // Whether the variable was set is kept apart from its text, since unset and empty are
        // different states to restore. The text is copied because setenv may invalidate the
        // pointer getenv gave.
        m_fHadConfig = value != nullptr;
        m_sConfig = value ? value : "";
        // Saving the interface state now writes into the temporary folder and leaves the settings
        // of whoever runs the test alone.
        setenv("XDG_CONFIG_HOME", m_Temp.Native("config").c_str(), 1);
        m_App.m_pUIManager = &m_Answers;
        m_sScript = m_Temp.Native("Demo.scr");
    }
    ~CPlaybackTest() override
    {
        m_App.m_pUIManager = nullptr;
        m_fHadConfig ? setenv("XDG_CONFIG_HOME", m_sConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    }
    // Looks for the saved state under the redirected folder, so it can't be misled by one saved
    // elsewhere.
    bool StateSaved() const
    {
        return fs::exists(m_Temp.Native("config/Pigmora/Pigmora099"));
    }

    CTempFolder m_Temp;
    std::string m_sScript;
    bool m_fHadConfig = false;
    std::string m_sConfig;
};

TEST_F(CPlaybackTest, AScriptOfThisProgramLoadsShowsTheControlsSavesTheInterfaceAndPlays)
{
    // Neither version is newer than the program's, so no question comes between loading and
    // playing.
    m_Script.m_sProgramVersion = u"4.5";
    m_Script.m_sFormatVersion = u"1.0";
    const gCFRef file(Text(m_sScript));
    EXPECT_EQ(m_Answers.LoadScript(&file, 0, 0), 0);
    // The log holds exactly one load and one start, in that order.
    EXPECT_EQ(m_Script.m_aPlayback, (std::vector<std::string>{"Load " + m_sScript, "Play 1"}));
    ASSERT_NE(Pane(129850), nullptr);
    EXPECT_EQ(Pane(129850)->m_aShows.size(), 1u);
    EXPECT_TRUE(StateSaved());
    EXPECT_TRUE(g_aAsked.empty());
}

TEST_F(CPlaybackTest, AScriptFromANewerProgramAsksAndOnlyTheFirstButtonPlaysIt)
{
    // Only 1 plays the script. Both 0 and 2 stop it, so an answer other than the first button
    // counts as a refusal.
    for (long answer : {1L, 0L, 2L})
    {
        SCOPED_TRACE(answer);
        m_Script.m_aPlayback.clear();
        g_aAsked.clear();
        m_Script.m_sProgramVersion = u"4.10";
        const gCFRef file(Text(m_sScript));
        // LoadScript answers 0 although nothing plays yet: the script is loaded, and the question
        // decides what becomes of it.
        EXPECT_EQ(m_Answers.LoadScript(&file, 0, 0), 0);
        EXPECT_EQ(m_Script.m_aPlayback, std::vector<std::string>{"Load " + m_sScript}) << "asked first";
        ASSERT_EQ(g_aAsked.size(), 1u);
        EXPECT_EQ(g_aAsked[0].m_nQuestion, 129800);
        EXPECT_EQ(g_aAsked[0].m_sMessage, "Newer. Play?");
        EXPECT_EQ(g_aAsked[0].m_nFirst, int32_t(0xB2D05E10));
        EXPECT_EQ(g_aAsked[0].m_nSecond, int32_t(0xB2D05E0E));
        EXPECT_EQ(g_aAsked[0].m_pTarget, &m_Answers);

        // This dialog is never shown. It serves as the sender of the answer, and its question id
        // tells the manager which question was answered.
        CQK3YesNoDialog dialog;
        dialog.m_nQuestionID = 129800;
        // 2 would mean that the message was taken and should go no further, so the manager must
        // act on the answer without claiming it.
        EXPECT_NE(m_Answers.ProcessData(msgYesNoAnswer, &dialog, answer, 1), 2);
        const std::vector<std::string> expected =
            answer == 1 ? std::vector<std::string>{"Load " + m_sScript, "Play 1"}
                        : std::vector<std::string>{"Load " + m_sScript, "Stop"};
        EXPECT_EQ(m_Script.m_aPlayback, expected) << "the script is not loaded twice";
    }
}

TEST_F(CPlaybackTest, AModifiedPaintingAsksToBeSavedAndTheAnswerLoadsTheScriptItWaitedFor)
{
    // With unsaved changes the script is not even loaded. The prompt comes first and carries
    // kLoadScriptPurpose, so that its answer can be led back to this load.
    m_Painting.m_fModified = 1;
    const gCFRef file(Text(m_sScript));
    EXPECT_EQ(m_Answers.LoadScript(&file, 0, 0), 0);
    EXPECT_TRUE(m_Script.m_aPlayback.empty());
    CFakePane* prompt = Pane(1000);
    ASSERT_NE(prompt, nullptr);
    ASSERT_EQ(prompt->m_aShows.size(), 1u);
    EXPECT_EQ(prompt->m_aShows[0].second, CQK3UIManager::kLoadScriptPurpose);
    // Asked again while it shows, the prompt goes.
    EXPECT_EQ(m_Answers.LoadScript(&file, 0, 0), 0);
    EXPECT_EQ(prompt->m_aHides.size(), 1u);

    // The answer carries the purpose but no file, so the manager must have kept the file from
    // LoadScript.
    EXPECT_EQ(m_Answers.ProcessData(msgSavePromptDontSave, nullptr, CQK3UIManager::kLoadScriptPurpose, 1), 0);
    EXPECT_EQ(m_Script.m_aPlayback, (std::vector<std::string>{"Load " + m_sScript, "Play 1"}));
}

TEST_F(CPlaybackTest, ACancelledLoadAFeatureChoiceOrAFailedStateSaveKeepTheScriptFromPlaying)
{
    // The answers of the script manager's load are treated differently: 2, a cancelled load, and
    // 4, an error already shown, both become 0, while 16 is passed on to the caller.
    m_Script.m_nLoadAnswer = 2;
    EXPECT_EQ(m_Answers.LoadScript(nullptr, 0, 0), 0);
    EXPECT_EQ(m_Script.m_aPlayback, std::vector<std::string>{"Load -"}) << "the manager asks for a file";
    m_Script.m_nLoadAnswer = 16;
    EXPECT_EQ(m_Answers.LoadScript(nullptr, 0, 0), 16);
    // A bad header the manager has shown in its own box ends the load
    // quietly here: no second box calls it a failure.
    m_Script.m_nLoadAnswer = 4;
    EXPECT_EQ(m_Answers.LoadScript(nullptr, 0, 0), 0);

    m_Script.m_aPlayback.clear();
    m_Script.m_nLoadAnswer = 0;
    // A nonzero feature flag opens the player's pane instead of starting the script, so the log
    // ends with the load.
    m_Script.m_nFeatureFlags = 1;
    EXPECT_EQ(m_Answers.LoadScript(nullptr, 0, 0), 0);
    ASSERT_NE(Pane(129800), nullptr) << "the player lets the user choose";
    EXPECT_EQ(m_Script.m_aPlayback, std::vector<std::string>{"Load -"});

    // The preferences folder cannot be made: the state is not saved.
    m_Script.m_aPlayback.clear();
    m_Script.m_nFeatureFlags = 0;
    // A plain file now stands where the settings folder should be made. The stream is a temporary
    // and closes at the end of the statement. This works only because no earlier step of the test
    // has created the folder.
    std::ofstream(m_Temp.Native("config")) << "a file";
    EXPECT_NE(m_Answers.LoadScript(nullptr, 0, 0), 0);
    EXPECT_EQ(m_Script.m_aPlayback, std::vector<std::string>{"Load -"});
}

TEST_F(CPlaybackTest, AnInputBoxThatCannotShowLetsTheScriptGoOn)
{
    // With no makers left the input box can't be made. The manager tells the user and hands 1 back
    // to the script, which would otherwise wait for an answer that can't come.
    CQK3UIManagerFace::ForgetMakers();
    gCArray<void*> variables;
    EXPECT_EQ(m_Answers.ScriptDoInputBox(Text("Size"), variables), 0);
    EXPECT_EQ(m_Script.m_aReturns, std::vector<long>{1});
    ASSERT_FALSE(Shown().empty());
    EXPECT_NE(Shown().back().find("no input box"), std::string::npos);

    // A pane that shows keeps the script waiting.
    m_Script.m_aReturns.clear();
    CQK3UIManagerFace::RegisterPanelMaker(140300, &MakePane<140300>);
    EXPECT_EQ(m_Answers.ScriptDoInputBox(Text("Size"), variables), 0);
    // No value has gone back to the script yet: that is what keeps it waiting while the box is
    // open.
    EXPECT_TRUE(m_Script.m_aReturns.empty());
    ASSERT_NE(Pane(140300), nullptr);
    EXPECT_EQ(Pane(140300)->m_aShows.size(), 1u);
}

TEST_F(CPlaybackTest, AnEventCommandReachesTierThreeByItsNameOnlyFromTheFirstPlayedId)
{
    // Replaces the tier three handler with one that records its calls. The 7 is an unusual answer,
    // so getting it back shows that ProcessEventCommand returns what the handler returned.
    struct CTier3 : CAnswerUI
    {
        long ExecuteTier3Command(uint32_t id, int64_t value, gCCmdTarget*) override
        {
            m_aIds.emplace_back(id, value);
            return 7;
        }
        std::vector<std::pair<uint32_t, int64_t>> m_aIds;
    } ui;
    CMemBlock bytes;
    // Here 1 is the answer for success, not 0 as with most calls in these tests.
    ASSERT_EQ(bytes.Resize(4, 1), 1);
    // The name is looked up from the id, so the test follows the command table if the wording
    // changes. It is then sent in capitals to show that case doesn't matter.
    const gCString third = CQK3UIManager::GetCommandStringForCommandID(0xB2DFA168);
    ASSERT_FALSE(third.IsEmpty());
    gCString shouted = third;
    shouted.ToUpper();
    EXPECT_EQ(ui.ProcessEventCommand(shouted, bytes), 7);
    ASSERT_EQ(ui.m_aIds.size(), 1u);
    EXPECT_EQ(ui.m_aIds[0].first, 0xB2DFA168u);
    // The handler receives the address of the block's own bytes, not a copy, so the block must
    // outlive the call.
    EXPECT_EQ(ui.m_aIds[0].second, int64_t(reinterpret_cast<intptr_t>(bytes.m_pData)));
    // This id is one below 0xB2DFA168. Its name is known but must not reach the handler; like an
    // unknown name, it is answered with 0.
    EXPECT_EQ(ui.ProcessEventCommand(CQK3UIManager::GetCommandStringForCommandID(0xB2DFA167), bytes), 0);
    EXPECT_EQ(ui.ProcessEventCommand(Text("No Such Command"), bytes), 0);
    EXPECT_EQ(ui.m_aIds.size(), 1u);
}
} // namespace playbacktest

namespace playbacktest
{
TEST_F(CPlaybackTest, ANoteThatWaitsHoldsTheScriptUntilItsBoxClosesAndABoxNotMadeIsTold)
{
    m_App.Add(CQK3UIManagerFace::kPanelNotMadeText, "no note box");
    CQK3BubbleAnnotationData note;
    note.m_nID = 12;
    note.m_fWait = 1;
    EXPECT_EQ(m_Answers.ScriptDoNoteBox(nullptr), 6);
    // Without the script library nothing makes the box.
    EXPECT_EQ(m_Answers.ScriptDoNoteBox(&note), 0);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("no note box"), std::string::npos);
    EXPECT_TRUE(m_Script.m_aPlayback.empty()) << "nothing waits for a box that is not there";

    // A box that cannot be set up goes again.
    const int living = CFakePane::s_nLiving;
    CQK3UIManager::m_pfnNoteBoxMaker = &MakePane<777>;
    // The pane is made but its set-up fails. It must be destroyed, the alert count rises to two,
    // and the script is still not made to wait.
    CFakePane::s_nSetupAnswer = 24;
    EXPECT_EQ(m_Answers.ScriptDoNoteBox(&note), 0);
    EXPECT_EQ(CFakePane::s_nLiving, living);
    EXPECT_EQ(Shown().size(), 2u);

    CFakePane::s_nSetupAnswer = 0;
    // The state is set beforehand because the manager notes it when the box opens, to have
    // something to return to when the note is closed.
    m_Script.m_nState = CScriptManagerFace::kPlaying;
    EXPECT_EQ(m_Answers.ScriptDoNoteBox(&note), 0);
    // The maker is static, so it is cleared as soon as the box exists and can't leak into another
    // test.
    CQK3UIManager::m_pfnNoteBoxMaker = nullptr;
    CFakePane* box = Pane(777);
    ASSERT_NE(box, nullptr) << "listed among the open panes";
    EXPECT_EQ(box->m_pTarget, &m_Answers);
    EXPECT_EQ(box->m_aShows.size(), 1u);
    // The script was moved to the waiting state once, and NoteBoxReturnState still holds the
    // playing state it came from.
    EXPECT_EQ(m_Script.m_aPlayback, std::vector<std::string>{"State 6"});
    EXPECT_EQ(m_Answers.NoteBoxReturnState(), CScriptManagerFace::kPlaying);

    // The script closes the box by its id.
    EXPECT_EQ(m_Answers.ScriptDoDismissNoteBox(12), 0);
    const auto told = m_Interface.RequestsOf(msgDismissNoteBox);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].m_nValue, 12);
}
} // namespace playbacktest
