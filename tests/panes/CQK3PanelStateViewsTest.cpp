#include <gtest/gtest.h>

#include "CPaletteWindow.h"
#include "CTimeStep.h"
#include "PodTestSupport.h"

// The clear-canvas view, solo display and the stack of modal panes, over the
// UI manager's open panes and the pods.
namespace
{
using podtest::CPodFixture;

class CPanelViewsTest : public CPodFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPodFixture::SetUp());
        ASSERT_EQ(SetUpPods(), 0);
        CQK3UIManagerFace::RegisterPanelMaker(panetest::kPlainRoot, &MakePlain);
        for (int32_t id : CQK3PanelStateManager::kClearCanvasExempt)
            CQK3UIManagerFace::RegisterPanelMaker(id, &MakePlain);
    }
    static CQK3PaneFace* MakePlain() { return new panetest::CTestPane(panetest::kPlainRoot); }

    // A pane the UI manager lists as open, shown at once: in the window, or
    // in a floating window at the position.
    CQK3Pane* Open(int32_t panelID, bool floating = false, gCPoint at = gCPoint())
    {
        auto* pane = dynamic_cast<CQK3Pane*>(ui.CreatePanel(panelID, &target, floating ? nullptr : parent));
        EXPECT_NE(pane, nullptr);
        if (!pane)
            return nullptr;
        // The exempt ids share one test root: the id they are told by is
        // theirs.
        pane->m_nPanelID = panelID;
        if (floating)
            (void)pane->PaletteWindow()->SetPosition(at, 0);
        (void)pane->Show(0, 0, 0, nullptr);
        return pane;
    }
    float Opacity(CQK3Pane* pane) { return pane->FadeStep()->m_rEnd; }
};

TEST_F(CPanelViewsTest, SwitchingTheViewTwiceTheSameWayDoesNothing)
{
    CQK3Pane* pane = Open(panetest::kPlainRoot);
    ASSERT_EQ(m_pStates->SetUseClearCanvas(0, 0), 0);
    EXPECT_TRUE(ui.m_aWorkbenchVisibility.empty()) << "off while off: not even the workbench is hidden";
    ASSERT_EQ(m_pStates->SetUseClearCanvas(1, 0), 0);
    ASSERT_EQ(m_pStates->SetUseClearCanvas(1, 0), 0);
    EXPECT_EQ(ui.m_aWorkbenchVisibility.size(), 1u);
    EXPECT_EQ(ui.m_aWorkbenchVisibility[0], std::make_pair(1L, long(m_pStates->m_nWorkbenchLayout)));
    EXPECT_FALSE(pane->Visible());
    EXPECT_FALSE(m_pContainer->Visible()) << "the pods make way too";
    EXPECT_EQ(m_pStates->m_aClearCanvasPanes.GetSize(), 1);
    ASSERT_EQ(m_pStates->SetUseClearCanvas(0, 0), 0);
    EXPECT_TRUE(pane->Visible());
    EXPECT_TRUE(m_pContainer->Visible());
    EXPECT_EQ(ui.m_aWorkbenchVisibility.back(), std::make_pair(0L, long(m_pStates->m_nWorkbenchLayout)));
    EXPECT_EQ(m_pStates->m_aClearCanvasPanes.GetSize(), 0);
}

TEST_F(CPanelViewsTest, TheFiveExemptPanesStayThroughTheView)
{
    std::vector<CQK3Pane*> exempt;
    for (int32_t id : CQK3PanelStateManager::kClearCanvasExempt)
    {
        exempt.push_back(Open(id));
        EXPECT_EQ(CQK3PanelStateManager::PreventHideOnClearCanvas(id), 1);
    }
    EXPECT_EQ(CQK3PanelStateManager::PreventHideOnClearCanvas(panetest::kPlainRoot), 0);
    ASSERT_EQ(m_pStates->SetUseClearCanvas(1, 0), 0);
    for (CQK3Pane* pane : exempt)
        EXPECT_TRUE(pane->Visible()) << pane->PanelID();
    EXPECT_EQ(m_pStates->m_aClearCanvasPanes.GetSize(), 0);
}

TEST_F(CPanelViewsTest, AFloatingPaneMakesWayOnlyWhenItsWindowOverlapsTheMainWindow)
{
    // The main window's client area is (0, 0)-(1000, 700); the panes are
    // 200 × 120 and more with their frame.
    const struct
    {
        gCPoint at;
        bool hidden;
        const char* what;
    } cases[] = {
        {gCPoint(400, 300), true, "inside"},
        {gCPoint(1000, 200), false, "touching the right edge counts as outside"},
        {gCPoint(1300, 100), false, "beside it"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CQK3Pane* pane = Open(panetest::kPlainRoot, true, c.at);
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(m_pStates->SetUseClearCanvas(1, 0), 0);
        EXPECT_EQ(pane->Visible() == 0, c.hidden);
        EXPECT_EQ(pane->PaletteWindow()->IsWindowVisible() == 0, c.hidden);
        EXPECT_EQ(m_pStates->m_aWorkbenchVisiblePanes.GetSize(), c.hidden ? 0 : 1);
        if (!c.hidden)
            (void)pane->Hide(0, 0, 0); // hidden by other means: the view's end shows it again
        ASSERT_EQ(m_pStates->SetUseClearCanvas(0, 0), 0);
        EXPECT_TRUE(pane->Visible());
        (void)ui.RemovePanel(pane);
        ui.DeleteRemovedPanels();
    }
}

TEST_F(CPanelViewsTest, APaneTheUserShowsDuringTheViewIsLeftAloneWhenItEnds)
{
    CQK3Pane* pane = Open(panetest::kPlainRoot);
    ASSERT_EQ(m_pStates->SetUseClearCanvas(1, 0), 0);
    ASSERT_EQ(m_pStates->m_aClearCanvasPanes.GetSize(), 1);
    (void)pane->Show(0, 0, 0, nullptr);
    EXPECT_EQ(m_pStates->m_aClearCanvasPanes.GetSize(), 0);
    (void)pane->Hide(0, 0, 0);
    ASSERT_EQ(m_pStates->SetUseClearCanvas(0, 0), 0);
    EXPECT_FALSE(pane->Visible());
}

TEST_F(CPanelViewsTest, SoloDisplayHidesTheOthersAndOnlyItsOwnPaneEndsIt)
{
    CQK3Pane* solo = Open(panetest::kPlainRoot);
    // Alone, nothing is hidden: a second solo takes over.
    ASSERT_EQ(m_pStates->DoPanelSolo(solo, 0), 0);
    EXPECT_EQ(m_pStates->m_aSoloHiddenPanes.GetSize(), 0);
    EXPECT_EQ(m_pStates->SetUseClearCanvas(1, 0), 0);
    EXPECT_EQ(m_pStates->m_fClearCanvas, 0) << "no view while a pane is shown solo";
    ASSERT_EQ(m_pStates->DoPanelSolo(nullptr, 0), 0);
    EXPECT_EQ(m_pStates->m_pSoloPane, nullptr);
    EXPECT_FALSE(solo->Visible());
    EXPECT_FALSE(m_pContainer->Visible());
    ASSERT_EQ(m_pStates->UndoPanelSolo(solo, 0), 0);
    EXPECT_FALSE(solo->Visible()) << "another pane cannot end it";
    ASSERT_EQ(m_pStates->UndoPanelSolo(nullptr, 0), 0);
    EXPECT_TRUE(solo->Visible());
    EXPECT_TRUE(m_pContainer->Visible());

    // Ending it while the view is on leaves the pods out of the way.
    ASSERT_EQ(m_pStates->SetUseClearCanvas(1, 0), 0);
    m_pStates->m_pSoloPane = solo;
    ASSERT_EQ(m_pStates->UndoPanelSolo(solo, 0), 0);
    EXPECT_FALSE(m_pContainer->Visible());
}

TEST_F(CPanelViewsTest, ModalPanesDimTheOnesBelowAndOnlyThePaneRemovedLeavesTheStack)
{
    CQK3Pane* a = Open(panetest::kPlainRoot);
    CQK3Pane* b = Open(panetest::kPlainRoot);
    CQK3Pane* c = Open(panetest::kPlainRoot);
    ASSERT_EQ(m_pStates->AddModalPane(a), 0);
    EXPECT_EQ(menus.m_nDisabled, 1);
    ASSERT_EQ(m_pStates->AddModalPane(b), 0);
    ASSERT_EQ(m_pStates->AddModalPane(c), 0);
    EXPECT_FLOAT_EQ(Opacity(a), 0.75f);
    EXPECT_FLOAT_EQ(Opacity(b), 0.75f);
    EXPECT_FLOAT_EQ(Opacity(c), 1.0f);
    EXPECT_EQ(menus.m_nDisabled, 1) << "disabled once, with the first";

    // Pushing one already there changes nothing, the top's opacity neither.
    ASSERT_EQ(m_pStates->AddModalPane(b), 0);
    EXPECT_EQ(m_pStates->m_aModalPanes.GetSize(), 3);
    EXPECT_FLOAT_EQ(Opacity(c), 1.0f);

    // A pane not on the stack changes nothing; the menus stay off while a
    // dialog is up.
    CQK3Pane* other = Open(panetest::kPlainRoot);
    ASSERT_EQ(m_pStates->RemoveModalPane(other), 0);
    EXPECT_EQ(m_pStates->m_aModalPanes.GetSize(), 3);
    EXPECT_EQ(menus.m_nEnabled, 0);

    // Removing B takes B alone: C, pushed after it, stays on top.
    ASSERT_EQ(m_pStates->RemoveModalPane(b), 0);
    ASSERT_EQ(m_pStates->m_aModalPanes.GetSize(), 2);
    EXPECT_EQ(m_pStates->m_aModalPanes[1], c);
    EXPECT_FLOAT_EQ(Opacity(a), 0.75f);
    // Removing the top brings the new top back to full opacity.
    ASSERT_EQ(m_pStates->RemoveModalPane(c), 0);
    EXPECT_FLOAT_EQ(Opacity(a), 1.0f);
    EXPECT_EQ(menus.m_nEnabled, 0);
    ASSERT_EQ(m_pStates->RemoveModalPane(a), 0);
    EXPECT_EQ(m_pStates->m_aModalPanes.GetSize(), 0);
    EXPECT_EQ(menus.m_nEnabled, 1);
}

// A pane that goes while the views keep it leaves every list: ending the
// views touches nothing of it (AddressSanitizer watches).
TEST_F(CPanelViewsTest, APaneThatGoesLeavesEveryListOfThePanelStates)
{
    CQK3Pane* kept = Open(panetest::kPlainRoot);
    CQK3Pane* going = Open(panetest::kPlainRoot);
    CQK3Pane* floating = Open(panetest::kPlainRoot, true, gCPoint(1300, 100));
    ASSERT_EQ(m_pStates->AddModalPane(kept), 0);
    ASSERT_EQ(m_pStates->AddModalPane(going), 0);
    ASSERT_EQ(m_pStates->SetUseClearCanvas(1, 0), 0);
    m_pStates->m_pWorkbenchPopup = going;
    (void)m_pStates->m_aSoloHiddenPanes.Add(going);
    ASSERT_EQ(m_pStates->m_aClearCanvasPanes.GetSize(), 2);
    ASSERT_EQ(m_pStates->m_aWorkbenchVisiblePanes.GetSize(), 1);

    (void)ui.RemovePanel(going);
    (void)ui.RemovePanel(floating);
    ui.DeleteRemovedPanels();
    EXPECT_EQ(m_pStates->m_aClearCanvasPanes.GetSize(), 1);
    EXPECT_EQ(m_pStates->m_aWorkbenchVisiblePanes.GetSize(), 0);
    EXPECT_EQ(m_pStates->m_aSoloHiddenPanes.GetSize(), 0);
    EXPECT_EQ(m_pStates->m_pWorkbenchPopup, nullptr);
    ASSERT_EQ(m_pStates->m_aModalPanes.GetSize(), 1);
    EXPECT_FLOAT_EQ(Opacity(kept), 1.0f) << "the pane below the one that went is on top again";
    ASSERT_EQ(m_pStates->SetUseClearCanvas(0, 0), 0);
    EXPECT_TRUE(kept->Visible());
}
} // namespace
