// What the panes library gives the interface at start-up: the panel state
// manager made by the UI manager's set-up, and the panes that were open at
// the last end shown again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "CExecutableRootsService.h"
#include "CQK3NewFile.h"
#include "CQK3PaneFace.h"
#include "CQK3PanelState.h"
#include "CQK3PanelStateManager.h"
#include "CRootsService.h"
#include "CSavePrompt.h"
#include "CScopedService.h"
#include "CStartupUIManager.h"
#include "CTempFolder.h"
#include "QtTestSupport.h"
#include "CVTLApp.h"
#include "PanesLibrary.h"

namespace paneslibrarytest
{
namespace
{
std::vector<int32_t> g_shown;
std::vector<int64_t> g_values;

// A pane that notes being shown.
class CNotingPane : public CQK3PaneFace
{
public:
    explicit CNotingPane(int32_t id) : m_nID(id) {}
    int32_t PanelID() const override { return m_nID; }
    long SetupRoot(gCCmdTarget*, CWidget*, int64_t) override { return 0; }
    void SetDockOwner(gCCmdTarget*) override {}
    long Show(long, long, int64_t value, gCCmdTarget*) override
    {
        g_shown.push_back(m_nID);
        g_values.push_back(value);
        return 0;
    }
    long Hide(long, long, int64_t) override { return 0; }
    long Visible() const override { return 1; }
    long TemporaryHide(long) override { return 0; }
    long TemporaryShow(long) override { return 0; }
    int32_t m_nID;
};

class CPanesLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_shown.clear();
        g_values.clear();
        std::filesystem::create_directories(m_Temp.Root() + "/app");
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Temp.Root() + "/app/"));
        CQK3UIManagerFace::ForgetMakers();
        RegisterPanesLibrary();
    }
    void TearDown() override
    {
        delete m_App.m_pUIManager;
        m_App.m_pUIManager = nullptr;
        CQK3UIManagerFace::ForgetMakers();
    }
    CStartupUIManager* Start()
    {
        auto* ui = new CStartupUIManager;
        m_App.m_pUIManager = ui;
        EXPECT_EQ(ui->Setup(), 0);
        return ui;
    }

    CTempFolder m_Temp;
    // A home and preferences of the test's own.
    CEnv m_Home{"HOME", m_Temp.Root() + "/home"};
    CEnv m_Config{"XDG_CONFIG_HOME", m_Temp.Root() + "/config"};
    CEnv m_Data{"XDG_DATA_HOME", m_Temp.Root() + "/data"};
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CVTLApp m_App;
};
} // namespace

TEST_F(CPanesLibraryTest, TheSetUpMakesThePanelStateManagerAndTheOpenPanesReopen)
{
    // Panes a library makes: the tool settings (visible last time), the
    // tool picker pod pane (visible, but in its pod) and the tracing panel
    // (closed).
    for (int32_t id : {150200, 109200, 118601})
        CQK3UIManagerFace::RegisterPanelMaker(
            id, id == 150200   ? []() -> CQK3PaneFace* { return new CNotingPane(150200); }
                : id == 109200 ? []() -> CQK3PaneFace* { return new CNotingPane(109200); }
                               : []() -> CQK3PaneFace* { return new CNotingPane(118601); });
    CStartupUIManager* ui = Start();
    CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
    ASSERT_NE(states, nullptr);
    CQK3PanelState* settings = states->GetStateForPanel(0xFF003E86, 1);
    ASSERT_NE(settings, nullptr);
    settings->m_fVisible = 1;
    ASSERT_EQ(ui->DoPostConstructionSetup(), 0);
    EXPECT_EQ(g_shown, std::vector<int32_t>{150200}) << "the pod pane stays in its pod, the closed one closed";
    EXPECT_EQ(ui->PanelCount(), 1);

    // In a window of its own, the pod pane reopens too.
    states->GetStateForPanel(0xFF003E87, 1)->m_fInMainWindow = 0;
    g_shown.clear();
    ASSERT_EQ(ui->DoPostConstructionSetup(), 0);
    EXPECT_EQ(g_shown, (std::vector<int32_t>{150200, 109200}));
}

TEST_F(CPanesLibraryTest, TheCropOrExpandCommandShowsTheResizePaneInItsMode)
{
    ASSERT_NE(CQK3UIManagerFace::PanelMaker(102000), nullptr);
    const CQK3UIManagerFace::CommandHandler handler = CQK3UIManagerFace::CommandHandlerFor(0xB2DFA0A6);
    ASSERT_NE(handler, nullptr);
    // The pane itself needs a painting; here only the way to it counts.
    CQK3UIManagerFace::RegisterPanelMaker(102000, []() -> CQK3PaneFace* { return new CNotingPane(102000); });
    CStartupUIManager* ui = Start();
    EXPECT_EQ(handler(*ui, 0, nullptr, 0), 0);
    EXPECT_EQ(g_shown, std::vector<int32_t>{102000});
    EXPECT_EQ(g_values, std::vector<int64_t>{1});
}

TEST_F(CPanesLibraryTest, TheSavePromptAndTheNewPaintingPaneAreMadeByTheirPanelIds)
{
    const CQK3UIManagerFace::PaneMaker prompt = CQK3UIManagerFace::PanelMaker(1000);
    const CQK3UIManagerFace::PaneMaker newPainting = CQK3UIManagerFace::PanelMaker(2000);
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(newPainting, nullptr);
    std::unique_ptr<CQK3PaneFace> made(prompt());
    EXPECT_NE(dynamic_cast<CSavePrompt*>(made.get()), nullptr);
    made.reset(newPainting());
    EXPECT_NE(dynamic_cast<CQK3NewFile*>(made.get()), nullptr);
}
} // namespace paneslibrarytest
