#include <gtest/gtest.h>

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
    CQK3UIManager m_UI;
};

TEST_F(CSavePromptAnswerTest, DontSaveWhileQuittingMarksThePaintingUnchangedAndQuitsOutsideThePrompt)
{
    EXPECT_EQ(Answer(msgSavePromptDontSave, 0), 0);
    ASSERT_EQ(m_Backbone.CountOf(msgModified), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgModified)[0].m_nFlag, 1) << "set, not asked";
    EXPECT_EQ(m_App.m_nQuits, 0) << "not inside the prompt's own hiding";
    m_UI.IdleStep();
    EXPECT_EQ(m_App.m_nQuits, 1);
    m_UI.IdleStep();
    EXPECT_EQ(m_App.m_nQuits, 1) << "once";
}

TEST_F(CSavePromptAnswerTest, APaintingThatCannotBeMarkedUnchangedStopsTheQuit)
{
    m_Backbone.m_aAnswers[msgModified] = 16;
    EXPECT_EQ(Answer(msgSavePromptDontSave, 0), 16);
    m_UI.IdleStep();
    EXPECT_EQ(m_App.m_nQuits, 0);
}

TEST_F(CSavePromptAnswerTest, CancelKeepsEverythingAndLetsALaterQuitWriteThePreferences)
{
    m_App.m_fPreferencesWritten = 1;
    EXPECT_EQ(Answer(msgSavePromptCancel, 0), 0);
    EXPECT_EQ(m_App.m_fPreferencesWritten, 0);
    EXPECT_EQ(m_Backbone.CountOf(msgModified), 0);
    m_UI.IdleStep();
    EXPECT_EQ(m_App.m_nQuits, 0);
}
} // namespace answerstest
