// The end of the program with panes open: the quit destroys every window
// left, so each pane must be gone, having closed its own window, before.
#include <gtest/gtest.h>

#include "CPaletteWindow.h"
#include "CQK3PaneFace.h"
#include "CStartupUIManager.h"
#include "CVTLAppTestSupport.h"
#include "gCRect.h"

using namespace appcoretest;

// Named, so that its helpers never meet another test file's in a unity build.
namespace quittest
{
// A pane in a floating window of its own, as the panels and the
// long-operation panes are: going, it closes the window, if the window is
// still there.
class CWindowedPane : public CQK3PaneFace
{
public:
    explicit CWindowedPane(int32_t id) : m_nID(id)
    {
        m_pWindow = new CPaletteWindow;
        if (m_pWindow->MakeWindow(gCRect(0, 0, 40, 30), 0, 0))
            m_Alive = m_pWindow->LiveCheck();
    }
    ~CWindowedPane() override
    {
        ++g_nGone;
        if (!m_Alive())
        {
            ++g_nWindowGoneFirst; // the window is freed: not to be touched
            return;
        }
        (void)m_pWindow->DestroyWindow();
    }
    int32_t PanelID() const override { return m_nID; }
    long SetupRoot(gCCmdTarget*, CWidget*, int64_t) override { return 0; }
    void SetDockOwner(gCCmdTarget*) override {}
    long Show(long, long, int64_t, gCCmdTarget*) override { return 0; }
    long Hide(long, long, int64_t) override { return 0; }
    long Visible() const override { return 1; }
    long TemporaryHide(long) override { return 0; }
    long TemporaryShow(long) override { return 0; }

    static inline int g_nGone = 0;
    static inline int g_nWindowGoneFirst = 0;

private:
    int32_t m_nID;
    CPaletteWindow* m_pWindow = nullptr;
    CLifeToken::CCheck m_Alive;
};

class CQuitApp : public CTestApp
{
protected:
    CStartupUIManager* NewUIManager() override { return new CStartupUIManager; }
};

class CQuitWithPanesTest : public CVTLAppTest
{
protected:
    void SetUp() override
    {
        CVTLAppTest::SetUp();
        CWindowedPane::g_nGone = CWindowedPane::g_nWindowGoneFirst = 0;
        CQK3UIManagerFace::ForgetMakers();
        // The long-operation panes the manager makes itself, and an open
        // panel.
        CQK3UIManagerFace::RegisterPanelMaker(int32_t(CStartupUIManager::kProgressPanel), []() -> CQK3PaneFace*
                                              { return new CWindowedPane(CStartupUIManager::kProgressPanel); });
        CQK3UIManagerFace::RegisterPanelMaker(int32_t(CStartupUIManager::kBusyPanel), []() -> CQK3PaneFace*
                                              { return new CWindowedPane(CStartupUIManager::kBusyPanel); });
        CQK3UIManagerFace::RegisterPanelMaker(kPanel, []() -> CQK3PaneFace* { return new CWindowedPane(kPanel); });
    }
    void TearDown() override
    {
        CQK3UIManagerFace::ForgetMakers();
        CVTLAppTest::TearDown();
    }
    static constexpr int32_t kPanel = 109200;
};

TEST_F(CQuitWithPanesTest, EveryPaneClosesItsWindowBeforeTheQuitDestroysTheRest)
{
    {
        CQuitApp app;
        Start(app);
        ASSERT_EQ(app.UIManager()->ShowPanel(kPanel, 0, nullptr, 0, 0, nullptr), 0);
        ASSERT_EQ(app.UIManager()->PanelCount(), 1);
        ASSERT_EQ(CWindowedPane::g_nGone, 0);
        app.m_fInterfaceReady = 1;
        app.DoSystemQuit();
        EXPECT_EQ(CWindowedPane::g_nGone, 3) << "the panes go with the quit, not after it";
        EXPECT_EQ(app.UIManager()->PanelCount(), 0);
        // A second quit, as the end of the event loop sends, finds none.
        app.DoSystemQuit();
    }
    EXPECT_EQ(CWindowedPane::g_nGone, 3);
    EXPECT_EQ(CWindowedPane::g_nWindowGoneFirst, 0) << "a pane outlived its window";
}
} // namespace quittest
