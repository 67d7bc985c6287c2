/*
 * Checks what follows when the user answers the save prompt: the answer enters through ProcessData
 * with a number for the purpose that was waiting. The first group drives the real interface
 * manager against a fake backbone and an application that counts quits. The second records which
 * loading, saving or script calls an answer leads to, and then follows a save made before
 * quitting. A quit is only noted while the answer is handled and happens in the next IdleStep, so
 * the tests look both before and after that step.
 */
#include <gtest/gtest.h>

#include "AnswerTestSupport.h"
#include "CQK3UIManager.h"
#include "CommandTestSupport.h"
#include "MessageIds.h"

using namespace commandtest;

// Named, so that its helpers never meet another test file's in a unity build.
namespace answerstest
{
// The application, counting the quits the interface asks of it.
class CQuittingApp : public CCommandApp
{
public:
    void DoSystemQuit() override { ++m_nQuits; }
    int m_nQuits = 0;
};

class CSavePromptAnswerTest : public ::testing::Test
{
protected:
    // The prompt answers through the interface's entry, as the pane does.
    long Answer(uint32_t answer, long purpose) { return m_UI.ProcessData(answer, nullptr, purpose, 1); }

    CQuittingApp m_App;
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneModule{&m_Backbone};
    // Declared last, so the application, the alerts and the backbone are in place before the
    // interface is built and remain until it is gone.
    CQK3UIManager m_UI;
};

TEST_F(CSavePromptAnswerTest, DontSaveWhileQuittingMarksThePaintingUnchangedAndQuitsOutsideThePrompt)
{
    EXPECT_EQ(Answer(msgSavePromptDontSave, 0), 0);
    // An assert, because the next line reads the first request.
    ASSERT_EQ(m_Backbone.CountOf(msgModified), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgModified)[0].m_nFlag, 1) << "set, not asked";
    EXPECT_EQ(m_App.m_nQuits, 0) << "not inside the prompt's own hiding";
    m_UI.IdleStep();
    EXPECT_EQ(m_App.m_nQuits, 1);
    // A second idle step shows that the waiting quit was used up by the first.
    m_UI.IdleStep();
    EXPECT_EQ(m_App.m_nQuits, 1) << "once";
}

TEST_F(CSavePromptAnswerTest, APaintingThatCannotBeMarkedUnchangedStopsTheQuit)
{
    // The fake backbone now answers 16 to the request. That code must come back from the answer,
    // and no quit may be left waiting for the idle step.
    m_Backbone.m_aAnswers[msgModified] = 16;
    EXPECT_EQ(Answer(msgSavePromptDontSave, 0), 16);
    m_UI.IdleStep();
    EXPECT_EQ(m_App.m_nQuits, 0);
}

TEST_F(CSavePromptAnswerTest, CancelKeepsEverythingAndLetsALaterQuitWriteThePreferences)
{
    // Set to 1 first so that the reset made by Cancel can be seen. Left at 1, the flag would make
    // a later quit take the preferences as already written.
    m_App.m_fPreferencesWritten = 1;
    EXPECT_EQ(Answer(msgSavePromptCancel, 0), 0);
    EXPECT_EQ(m_App.m_fPreferencesWritten, 0);
    EXPECT_EQ(m_Backbone.CountOf(msgModified), 0);
    m_UI.IdleStep();
    EXPECT_EQ(m_App.m_nQuits, 0);
}
} // namespace answerstest

namespace saveanswerstest
{
using namespace answertest;

// What each answer of the save prompt runs for each action waiting on it,
// and what a save that did not happen leaves.
TEST_F(CAnswerTest, EachSavePromptAnswerRunsTheWaitingActionAndASaveThatDidNotHappenStopsThere)
{
    const struct
    {
        uint32_t answer;
        long purpose;
        // Whether the recorded save counts as having happened, kept apart from its result code: a
        // save dialog that was cancelled answers 0 and still saves nothing.
        bool saves;
        long saveAnswer;
        // The calls in order. The number after a load, new, import or script call is 1 when the
        // changes were given up and 0 after a save.
        std::vector<std::string> ran;
        long result;
    } rows[] = {
        {msgSavePromptDontSave, 1, true, 0, {"DoLoadFile 1"}, 0},
        {msgSavePromptDontSave, 2, true, 0, {"DoNewFile 1"}, 0},
        {msgSavePromptDontSave, 3, true, 0, {"DoFileImport 1"}, 0},
        {msgSavePromptDontSave, 5, true, 0, {"LoadScript - 1 0"}, 0},
        {msgSavePromptDontSave, 4, true, 0, {}, 0},
        {msgSavePromptSave, 1, true, 0, {"DoSaveFile", "DoLoadFile 0"}, 0},
        {msgSavePromptSave, 2, true, 0, {"DoSaveFile", "DoNewFile 0"}, 0},
        {msgSavePromptSave, 3, true, 0, {"DoSaveFile", "DoFileImport 0"}, 0},
        {msgSavePromptSave, 5, true, 0, {"DoSaveFile", "LoadScript - 0 0"}, 0},
        {msgSavePromptSave, 4, true, 0, {"DoSaveFile"}, 0},
        // Cancelled in the save dialog: nothing discards the painting.
        {msgSavePromptSave, 1, false, 0, {"DoSaveFile"}, 0},
        {msgSavePromptSave, 2, false, 0, {"DoSaveFile"}, 0},
        {msgSavePromptSave, 3, false, 0, {"DoSaveFile"}, 0},
        {msgSavePromptSave, 5, false, 0, {"DoSaveFile"}, 0},
        // A failed save: its code is answered.
        {msgSavePromptSave, 2, false, 16, {"DoSaveFile"}, 16},
        {msgSavePromptCancel, 2, true, 0, {}, 0},
        {msgSavePromptCancel, 5, true, 0, {}, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.answer) + " for purpose " + std::to_string(row.purpose) +
                     (row.saves ? "" : ", not saved"));
        // One interface object serves all the rows, so its record and both save settings are set
        // anew each time.
        m_Answers.m_aRan.clear();
        m_Answers.m_fSaves = row.saves;
        m_Answers.m_nSaveAnswer = row.saveAnswer;
        EXPECT_EQ(m_Answers.ProcessData(row.answer, nullptr, row.purpose, 1), row.result);
        EXPECT_EQ(m_Answers.m_aRan, row.ran);
        EXPECT_TRUE(m_Painting.SentIds().empty()) << "the painting is never marked unchanged here";
    }
}

// The application, counting the quits the interface asks of it.
class CQuitCounter : public CCommandApp
{
public:
    void DoSystemQuit() override { ++m_nQuits; }
    int m_nQuits = 0;
};

TEST(CSaveBeforeQuitTest, SavingBeforeAQuitQuitsOnlyOnceTheSaveHappened)
{
    CQuitCounter app;
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> installAlerts(&alerts);
    CFakeBackbone backbone;
    CScopedBackboneModule backboneModule(&backbone);
    // The application is shared by both passes and its count is never reset, so the stopped save
    // must come first: 0 quits after it, then 1.
    for (bool saves : {false, true})
    {
        // A new interface for each pass, so no waiting quit can carry over from one to the next.
        CAnswerUI ui;
        ui.m_fSaves = saves;
        // Set again in each pass, because the save that did not happen puts it back to 0.
        app.m_fPreferencesWritten = 1;
        EXPECT_EQ(ui.ProcessData(msgSavePromptSave, nullptr, CQK3UIManager::kQuittingPurpose, 1), 0);
        ui.IdleStep();
        EXPECT_EQ(app.m_nQuits, saves ? 1 : 0) << saves;
        EXPECT_EQ(app.m_fPreferencesWritten, saves ? 1 : 0) << "a quit that stopped writes them later";
        // Unlike Don't Save, which marks the painting unchanged before it quits, this path sends
        // no such request in either pass.
        EXPECT_EQ(backbone.CountOf(msgModified), 0) << "the quit asks the painting again itself";
    }
}
} // namespace saveanswerstest
