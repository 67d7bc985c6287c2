// The start-up UI manager's part in questions and sounds: the two question
// commands show their panels for the asker, the answers go round when the
// manager itself asked, the interface sounds play by number while they are
// on, and an asker that leaves the manager is dropped by whoever kept it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAudioService.h"
#include "CHeadlessAudioService.h"
#include "CQK3PaneFace.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CStartupUIManager.h"
#include "CVTLAppTestSupport.h"
#include "CVTLSound.h"
#include "MessageIds.h"
#include "ResourceCompiler.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

using namespace appcoretest;

// Named, so that its helpers never meet another test file's in a unity build.
namespace questionstest
{
// A panel that records how it was shown.
class CAskedPane : public CQK3PaneFace
{
public:
    explicit CAskedPane(int32_t id) : m_nID(id) { ++g_nMade; }
    int32_t PanelID() const override { return m_nID; }
    long SetupRoot(gCCmdTarget*, CWidget*, int64_t) override { return 0; }
    void SetDockOwner(gCCmdTarget*) override {}
    long Show(long animate, long, int64_t value, gCCmdTarget* target) override
    {
        g_aShown.push_back({m_nID, animate, value, target});
        return 0;
    }
    long Hide(long, long, int64_t) override { return 0; }
    long Visible() const override { return 0; }
    long TemporaryHide(long) override { return 0; }
    long TemporaryShow(long) override { return 0; }

    struct SShow
    {
        int32_t m_nPanel;
        long m_nAnimate;
        int64_t m_nValue;
        gCCmdTarget* m_pTarget;
    };
    static inline std::vector<SShow> g_aShown;
    static inline int g_nMade = 0;

private:
    int32_t m_nID;
};

class CQuestionsTest : public CVTLAppTest
{
protected:
    void SetUp() override
    {
        CVTLAppTest::SetUp();
        CAskedPane::g_aShown.clear();
        CAskedPane::g_nMade = 0;
        CQK3UIManagerFace::ForgetMakers();
    }
    void TearDown() override
    {
        CQK3UIManagerFace::ForgetMakers();
        CVTLAppTest::TearDown();
    }
    CRecordingModule m_Spine;
    CScopedBackboneModule m_InstallSpine{&m_Spine};
};

TEST_F(CQuestionsTest, TheQuestionCommandsShowTheirPanelsForTheAsker)
{
    CTestApp app;
    CStartupUIManager ui;
    CQK3UIManagerFace::RegisterPanelMaker(101000, []() -> CQK3PaneFace* { return new CAskedPane(101000); });
    CQK3UIManagerFace::RegisterPanelMaker(124800, []() -> CQK3PaneFace* { return new CAskedPane(124800); });
    CQK3UIManagerFace::RegisterPanelMaker(129500, []() -> CQK3PaneFace* { return new CAskedPane(129500); });
    CRecordingModule asker;
    int record = 0;
    const int64_t address = int64_t(reinterpret_cast<intptr_t>(&record));
    struct
    {
        long command;
        gCCmdTarget* target;
        int32_t panel;
        gCCmdTarget* answered;
    } cases[] = {
        {0xB2DFA190, &asker, 101000, &asker},
        {0xB2DFA194, &asker, 124800, &asker},
        {0xB2DFA191, &asker, 129500, &asker},
        // Without an asker the manager asks, and passes the answer round.
        {0xB2DFA194, nullptr, 124800, &ui},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        CAskedPane::g_aShown.clear();
        EXPECT_EQ(ui.ExecuteCommand(c.command, address, c.target, 1), 0);
        ASSERT_EQ(CAskedPane::g_aShown.size(), 1u);
        EXPECT_EQ(CAskedPane::g_aShown[0].m_nPanel, c.panel);
        EXPECT_EQ(CAskedPane::g_aShown[0].m_nValue, address);
        EXPECT_EQ(CAskedPane::g_aShown[0].m_pTarget, c.answered);
        EXPECT_EQ(CAskedPane::g_aShown[0].m_nAnimate, 1);
    }
    // One panel of each, kept for the next question.
    EXPECT_EQ(CAskedPane::g_nMade, 3);
    EXPECT_EQ(ui.ExecuteCommand(0xB2DFA192, address, &asker, 1), 10);
}

TEST_F(CQuestionsTest, AQuestionWhosePanelNobodyMakesFailsWithoutShowingAnything)
{
    CTestApp app;
    CStartupUIManager ui;
    CRecordingModule asker;
    EXPECT_EQ(ui.ExecuteCommand(0xB2DFA190, 0, &asker, 1), 22);
    EXPECT_EQ(ui.ExecuteCommand(0xB2DFA194, 0, &asker, 1), 22);
    EXPECT_EQ(ui.PanelCount(), 0);
    EXPECT_TRUE(asker.m_aRequests.empty());
}

TEST_F(CQuestionsTest, TheManagerPassesTheAnswersToItsQuestionsRound)
{
    CTestApp app;
    CStartupUIManager ui;
    CRecordingModule listener;
    ASSERT_EQ(ui.RegisterTarget(&listener), 0);
    char text[] = "Sketch";
    int dialog = 0;
    for (uint32_t id : {msgPromptAccepted, msgYesNoAnswer})
    {
        SCOPED_TRACE(id);
        listener.m_aRequests.clear();
        const int64_t value = id == msgYesNoAnswer ? 1 : int64_t(reinterpret_cast<intptr_t>(text));
        EXPECT_EQ(ui.ProcessData(id, &dialog, value, 1), 0);
        ASSERT_EQ(listener.CountOf(id), 1);
        EXPECT_EQ(listener.m_aRequests[0].m_pData, static_cast<const void*>(&dialog));
        EXPECT_EQ(listener.m_aRequests[0].m_nValue, value);
    }
    (void)ui.RemoveTarget(&listener);
}

// Whoever keeps an object as the one to answer hears that it left the
// manager's list: once, with the object, and only for one that was listed.
TEST_F(CQuestionsTest, AnObjectLeavingTheListIsAnnouncedToThoseThatStay)
{
    CTestApp app;
    CStartupUIManager ui;
    CRecordingModule stays, goes, never;
    ASSERT_EQ(ui.RegisterTarget(&stays), 0);
    ASSERT_EQ(ui.RegisterTarget(&goes), 0);
    EXPECT_EQ(ui.RemoveTarget(&goes), 0);
    EXPECT_EQ(ui.RemoveTarget(&never), 0);
    EXPECT_EQ(ui.RemoveTarget(nullptr), 6);
    ASSERT_EQ(stays.CountOf(msgTargetGone), 1);
    EXPECT_EQ(stays.RequestsOf(msgTargetGone)[0].m_pData, static_cast<const void*>(static_cast<gCCmdTarget*>(&goes)));
    EXPECT_EQ(goes.CountOf(msgTargetGone), 0);
    (void)ui.RemoveTarget(&stays);
}

// The application with a resource file of the test's own.
class CSoundApp : public CTestApp
{
public:
    void SetResources(gCFile* file, gCResourceIndex* index)
    {
        m_pfileResource = file;
        m_pResourceIndex = index;
    }
};

// The shipped interface sounds 0 to 6 in a resource file of the test's own,
// with 3 left out.
class CInterfaceSoundTest : public CQuestionsTest
{
protected:
    void SetUp() override
    {
        CQuestionsTest::SetUp();
        std::string description = "vers 1\n";
        for (int n = 0; n < 7; ++n)
            if (n != 3)
                description += "audi " + std::to_string(90000 + n) + " \"Sound " + std::to_string(n) + "\" \"" +
                               SoundFile(n) + "\"\n";
        const std::string grf = restest::TempPath("sounds.grf");
        ASSERT_TRUE(restest::Compile(description, grf));
        gCFRef ref(Text(grf));
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_File), 0);
    }
    void TearDown() override
    {
        (void)m_File.Close();
        CQuestionsTest::TearDown();
    }
    static std::string SoundFile(int n)
    {
        return std::string(PIGMORA_TEST_DATA) + "/../../resources/sounds/interface-" + std::to_string(n) + ".wav";
    }

    CHeadlessAudioService m_Audio;
    CScopedService<CAudioService> m_InstallAudio{&m_Audio};
    gCFile m_File;
    gCResourceIndex m_Index;
};

TEST_F(CInterfaceSoundTest, ASoundPlaysByItsNumberOnlyWhileSoundsAreOn)
{
    CSoundApp app;
    app.SetResources(&m_File, &m_Index);
    CStartupUIManager ui;
    app.m_pUIManager = &ui;
    CScopedUIModule module(&ui);
    ASSERT_EQ(ui.Setup(), 0);
    ASSERT_NE(ui.Sounds(), nullptr);
    EXPECT_EQ(ui.Sounds()->Sound(3), nullptr);
    struct
    {
        long on;
        int64_t number;
        bool plays;
    } cases[] = {
        {1, 2, true}, {1, 0, true}, {1, 6, true}, {1, 3, false}, // 3 did not load
        {1, 7, false}, {1, -1, false}, {0, 2, false},
    };
    gCCmdTarget pane;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.on << " " << c.number);
        ui.SetInterfaceSounds(c.on);
        const long before = m_Audio.GetQueueCount();
        // As a dialog asks for it.
        EXPECT_EQ(pane.SetUIData(msgPlaySound, &pane, c.number), 0);
        EXPECT_EQ(m_Audio.GetQueueCount() - before, c.plays ? 1 : 0);
    }
    app.m_pUIManager = nullptr;
    app.SetResources(nullptr, nullptr);
}
} // namespace questionstest
