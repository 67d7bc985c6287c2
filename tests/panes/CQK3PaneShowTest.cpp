// Showing and hiding panes: at once, by their window's fade and by an
// in-window transition; the modal list, stack and count; the messages every
// pane hears.
#include <cmath>

#include "CIdleBeat.h"
#include "CPaletteWindow.h"
#include "CTimeStep.h"
#include "CTransitionWidget.h"
#include "PaneTestSupport.h"

namespace panetest
{
namespace
{
class CQK3PaneShowTest : public CPaneFixture
{
protected:
    // Heartbeats of the pane's transform widget, the clock moving by the
    // step before each.
    void Beat(CQK3Pane* pane, int times, uint64_t stepMs)
    {
        for (int k = 0; k < times; ++k)
        {
            Advance(stepMs);
            (void)pane->Root()->PassHeartbeat();
        }
    }
    long ModalEntries(const CWidget* widget) const
    {
        long n = 0;
        for (long k = 0; k < CBackdrop::m_aModality.GetSize(); ++k)
            n += CBackdrop::m_aModality.m_aItems[k] == widget;
        return n;
    }
    CTransitionWidget* Transition() const
    {
        for (long k = 0; k < backdrop->ChildCount(); ++k)
            if (auto* t = dynamic_cast<CTransitionWidget*>(backdrop->Child(k)))
                return t;
        return nullptr;
    }
};

TEST_F(CQK3PaneShowTest, ShowingAgainChangesNothingAndAModalPaneIsListedOnce)
{
    for (int32_t modal : {0, 1})
    {
        SCOPED_TRACE(modal);
        CTestPane* pane = Make(false);
        pane->m_fModal = modal;
        EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        EXPECT_EQ(pane->Visible(), 1);
        EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        EXPECT_EQ(pane->m_nPostShow, 1);
        EXPECT_EQ(m_pStates->m_aModalPanes.GetSize(), modal);
        EXPECT_EQ(ModalEntries(pane->Root()), modal);
        EXPECT_EQ(ModalDisplays(), modal);
        EXPECT_EQ(pane->Hide(0, 0, 0), 0);
        EXPECT_EQ(m_pStates->m_aModalPanes.GetSize(), 0);
        EXPECT_EQ(ModalEntries(pane->Root()), 0);
        EXPECT_EQ(ModalDisplays(), 0);
    }
    // The backbone heard the pane appear and go.
    ASSERT_GE(backbone.m_aRequests.size(), 2u);
    EXPECT_EQ(backbone.m_aRequests[0].m_nId, msgPaneShownOrHidden);
    EXPECT_EQ(backbone.m_aRequests[0].m_nValue, 0);
    EXPECT_EQ(backbone.m_aRequests[1].m_nValue, 1);
}

TEST_F(CQK3PaneShowTest, APrepareForShowThatRefusesLeavesThePaneHidden)
{
    struct
    {
        long answer;
        long result;
    } cases[] = {{2, 0}, {27, 27}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        CTestPane* pane = Make(true);
        pane->m_fModal = 1;
        pane->m_nPrepareShowAnswer = c.answer;
        EXPECT_EQ(pane->Show(1, 0, 0, nullptr), c.result);
        EXPECT_EQ(pane->Visible(), 0);
        EXPECT_EQ(m_pStates->m_aModalPanes.GetSize(), 0) << "the modal list entry is taken back";
        EXPECT_EQ(pane->m_nPostShow, 0);
        EXPECT_EQ(ModalDisplays(), 0);
    }
}

TEST_F(CQK3PaneShowTest, WithAnimationOffAWindowPaneAppearsAtFullOpacityAtOnce)
{
    ui.SetPanelAnimation(0);
    CTestPane* pane = Make(true);
    EXPECT_EQ(pane->Show(1, 0, 0, nullptr), 0);
    EXPECT_EQ(pane->Visible(), 1);
    EXPECT_FLOAT_EQ(pane->PaletteWindow()->Opacity(), 1.0f);
    EXPECT_EQ(pane->m_nPostShow, 1);
    EXPECT_EQ(pane->Hide(1, 0, 0), 0);
    EXPECT_EQ(pane->Visible(), 0);
    EXPECT_EQ(pane->m_nHideComplete, 1);
}

// A pane's own window is on screen only while the pane shows: a window
// left mapped with nothing drawn would stand over the painting and take
// the strokes pressed in it.
TEST_F(CQK3PaneShowTest, AWindowPanesWindowIsOnScreenOnlyWhileThePaneShows)
{
    ui.SetPanelAnimation(0);
    CTestPane* pane = Make(true);
    ASSERT_NE(pane->PaletteWindow(), nullptr);
    EXPECT_EQ(pane->Visible(), 0);
    EXPECT_EQ(pane->PaletteWindow()->IsWindowVisible(), 0) << "made, never shown";
    EXPECT_EQ(pane->Show(1, 0, 0, nullptr), 0);
    EXPECT_NE(pane->PaletteWindow()->IsWindowVisible(), 0);
    EXPECT_EQ(pane->Hide(1, 0, 0), 0);
    EXPECT_EQ(pane->PaletteWindow()->IsWindowVisible(), 0) << "hidden";
}

// A window pane fades in and out over 250 ms, one tick either way; the hide
// completes only when the fade reaches 0.
TEST_F(CQK3PaneShowTest, AWindowPaneFadesAndCompletesItsHideOnlyAtOpacityZero)
{
    CTestPane* pane = Make(true);
    EXPECT_EQ(pane->Show(1, 0, 0, nullptr), 0);
    EXPECT_EQ(pane->Visible(), 1);
    EXPECT_FLOAT_EQ(pane->PaletteWindow()->Opacity(), 0.0f);
    Beat(pane, 12, 20);
    EXPECT_LT(pane->PaletteWindow()->Opacity(), 1.0f) << "240 ms";
    Beat(pane, 2, 10);
    EXPECT_FLOAT_EQ(pane->PaletteWindow()->Opacity(), 1.0f) << "260 ms";

    pane->m_fDestroyOnHide = 1;
    EXPECT_EQ(pane->Hide(1, 0, 0), 0);
    EXPECT_EQ(pane->m_nPostHide, 1);
    Beat(pane, 6, 20);
    const float midway = pane->PaletteWindow()->Opacity();
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 1.0f);
    EXPECT_EQ(pane->Visible(), 1) << "visible while the window fades";
    EXPECT_EQ(pane->m_nHideComplete, 0);
    Beat(pane, 6, 20);
    EXPECT_EQ(pane->Visible(), 1) << "240 ms";
    EXPECT_EQ(pane->m_nHideComplete, 0);
    Beat(pane, 2, 10);
    EXPECT_FLOAT_EQ(pane->PaletteWindow()->Opacity(), 0.0f);
    EXPECT_EQ(pane->Visible(), 0);
    EXPECT_EQ(pane->m_nHideComplete, 1);
    // Destroyed on hide: its target told, and handed to the UI manager.
    ASSERT_FALSE(target.m_aRequests.empty());
    EXPECT_EQ(target.m_aRequests.back().m_nId, msgPaneRemoved);
    EXPECT_EQ(target.m_aRequests.back().m_nValue, kPlainRoot);
    // The UI manager owns it now and deletes it at its idle step.
    (void)m_aPanes.back().release();
    m_aPanes.pop_back();
    ui.DeleteRemovedPanels();
}

// The window keeps its opacity in 255 steps: near the end of a fade the
// value the fade gives and the one the window reads back part, and a pane
// that compared the two stopped one step short of 0, its hide never done.
// At the idle step's 10 ms and at other ticks, both ways finish.
TEST_F(CQK3PaneShowTest, AWindowFadeFinishesWhateverTheTick)
{
    for (uint64_t tick : {1u, 7u, 10u, 13u})
    {
        SCOPED_TRACE(tick);
        CTestPane* pane = Make(true);
        ASSERT_EQ(pane->Show(1, 0, 0, nullptr), 0);
        Beat(pane, int(300 / tick), tick);
        EXPECT_EQ(pane->m_nFadeAction, CQK3Pane::kFadeNothing) << "the show finished";
        EXPECT_FLOAT_EQ(pane->PaletteWindow()->Opacity(), 1.0f);
        EXPECT_EQ(pane->m_nPostShow, 1);

        ASSERT_EQ(pane->Hide(1, 0, 0), 0);
        Beat(pane, int(300 / tick), tick);
        EXPECT_EQ(pane->m_nFadeAction, CQK3Pane::kFadeNothing) << "the hide finished";
        EXPECT_EQ(pane->Visible(), 0);
        EXPECT_EQ(pane->m_nHideComplete, 1);
    }
}

// A fade asked to end at the opacity the window already has (a pane shown
// again before its hide had dimmed it) ends at the next beat all the same:
// its action left pending, a hide would never complete.
TEST_F(CQK3PaneShowTest, AFadeToTheOpacityTheWindowHasEndsAtOnce)
{
    CTestPane* pane = Make(true);
    ASSERT_EQ(pane->Show(1, 0, 0, nullptr), 0);
    Beat(pane, 30, 10);
    ASSERT_FLOAT_EQ(pane->PaletteWindow()->Opacity(), 1.0f);
    ASSERT_EQ(pane->SetTargetOpacity(1.0f, CQK3Pane::kFadeShowComplete, 0, 0), 0);
    Beat(pane, 1, 10);
    EXPECT_EQ(pane->m_nFadeAction, CQK3Pane::kFadeNothing);
}

// The window's fade needs the beat from its start until its action is
// done, a fade to the opacity the window has included; a pane shown or
// hidden at rest needs none.
TEST_F(CQK3PaneShowTest, APaneNeedsTheBeatOnlyWhileItsFadeIsUnfinished)
{
    CTestPane* pane = Make(true);
    const auto due = [&] { return CQK3Pane::RootHeartDue(pane, nullptr, 0); };
    ASSERT_EQ(pane->Show(1, 0, 0, nullptr), 0);
    EXPECT_EQ(due(), CIdleBeat::kNow) << "the show begins";
    Beat(pane, 30, 10);
    ASSERT_EQ(pane->m_nFadeAction, CQK3Pane::kFadeNothing);
    EXPECT_EQ(due(), CIdleBeat::kNever) << "shown";
    ASSERT_EQ(pane->SetTargetOpacity(1.0f, CQK3Pane::kFadeShowComplete, 0, 0), 0);
    EXPECT_EQ(due(), CIdleBeat::kNow) << "a fade to where the window stands";
    Beat(pane, 1, 10);
    EXPECT_EQ(due(), CIdleBeat::kNever);
    ASSERT_EQ(pane->Hide(1, 0, 0), 0);
    EXPECT_EQ(due(), CIdleBeat::kNow) << "the hide begins";
    Beat(pane, 30, 10);
    ASSERT_EQ(pane->m_nHideComplete, 1);
    EXPECT_EQ(due(), CIdleBeat::kNever) << "hidden";
}

// A pane dragged by its window and let go while it fades out finishes its
// hide.
TEST_F(CQK3PaneShowTest, LettingGoOfAFadingPaneDoesNotCancelItsHide)
{
    CTestPane* pane = Make(true);
    ASSERT_EQ(pane->Show(1, 0, 0, nullptr), 0);
    Beat(pane, 30, 10);
    ASSERT_EQ(pane->Hide(1, 0, 0), 0);
    Beat(pane, 5, 10);
    CWindowBase* window = pane->PaletteWindow();
    EXPECT_EQ(pane->ProcessData(msgPaletteDragEnded, window, 0, 1), 0);
    Beat(pane, 30, 10);
    EXPECT_EQ(pane->Visible(), 0);
    EXPECT_EQ(pane->m_nHideComplete, 1);
}

TEST_F(CQK3PaneShowTest, APostHideOperationAnswering3SkipsCompletionAndDestruction)
{
    for (bool ownWindow : {false, true})
    {
        SCOPED_TRACE(ownWindow);
        CTestPane* pane = Make(ownWindow);
        ASSERT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        pane->m_fDestroyOnHide = 1;
        pane->m_nPostHideAnswer = 3;
        target.m_aRequests.clear();
        // Immediate for the pane in a parent, a fade for the one in a window.
        EXPECT_EQ(pane->Hide(ownWindow ? 1 : 0, 0, 0), 0);
        Beat(pane, 30, 20);
        EXPECT_EQ(pane->Visible(), 0);
        EXPECT_EQ(pane->m_nHideComplete, 0);
        EXPECT_TRUE(target.m_aRequests.empty()) << "not destroyed";
    }
}

TEST_F(CQK3PaneShowTest, AnInWindowShowPlaysOverTheBackdropWithItsMargin)
{
    CTestPane* pane = Make(false);
    pane->m_fModal = 1;
    EXPECT_EQ(pane->Show(1, 0, 0, nullptr), 0);
    EXPECT_EQ(pane->Visible(), 0) << "hidden while the transition plays";
    CTransitionWidget* transition = Transition();
    ASSERT_NE(transition, nullptr);
    gCRect expected = pane->Root()->ClientRect();
    parent->LocalToBackdrop(expected);
    EXPECT_EQ(transition->ClientRect(),
              gCRect(expected.left - 30, expected.top - 30, expected.right + 30, expected.bottom + 30));
    EXPECT_EQ(CBackdrop::TopModal(), transition);
    EXPECT_EQ(transition->m_pTransitionProc, &CTransitionWidget::FadeOut);
    for (int k = 0; k < 30 && Transition(); ++k)
    {
        Advance(10);
        (void)backdrop->PassHeartbeat();
    }
    EXPECT_EQ(Transition(), nullptr);
    EXPECT_EQ(pane->Visible(), 1);
    EXPECT_EQ(CBackdrop::TopModal(), pane->Root());
    EXPECT_EQ(pane->m_nPostShow, 1);
}

TEST_F(CQK3PaneShowTest, ScaleAndRotationAnnouncementsAreHeldToTheirRanges)
{
    ui.m_fRefuseScales = true;
    CTestPane* inParent = Make(false);
    CTestPane* inWindow = Make(true);
    struct
    {
        float announced;
        float applied;
    } scales[] = {{0.1f, 0.25f}, {500.0f, 200.0f}, {1.5f, 1.5f}, {NAN, 0.25f}};
    for (const auto& c : scales)
    {
        SCOPED_TRACE(c.announced);
        ui.m_aScales.clear();
        float value = c.announced;
        (void)ui.ProcessData(msgGlobalPanelScale, m_pStates, int64_t(reinterpret_cast<intptr_t>(&value)), 0);
        ASSERT_EQ(ui.m_aScales.size(), 2u);
        EXPECT_FLOAT_EQ(ui.m_aScales[0], c.applied);
        EXPECT_FLOAT_EQ(ui.m_aScales[1], c.applied);
    }
    inParent->m_fFollowScale = 0;
    ui.m_aScales.clear();
    float value = 0.5f;
    (void)ui.ProcessData(msgGlobalPanelScale, m_pStates, int64_t(reinterpret_cast<intptr_t>(&value)), 0);
    EXPECT_EQ(ui.m_aScales.size(), 1u) << "a pane that does not follow stays";

    // Only a pane in a window of its own turns with the global rotation.
    float turns = 0.125f;
    (void)ui.ProcessData(msgGlobalPanelRotation, m_pStates, int64_t(reinterpret_cast<intptr_t>(&turns)), 0);
    EXPECT_FLOAT_EQ(inWindow->Root()->Rotation(), 0.125f);
    EXPECT_FLOAT_EQ(inParent->Root()->Rotation(), 0.0f);
}

TEST_F(CQK3PaneShowTest, AWorkbenchPopupLosesItsFlagEvenWhenItsHideFailsEarly)
{
    CTestPane unbuilt;
    unbuilt.m_fWorkbenchPopup = 1;
    EXPECT_EQ(unbuilt.Hide(1, 0, 0), 2);
    EXPECT_EQ(unbuilt.m_fWorkbenchPopup, 0);

    CTestPane* refusing = Make(false);
    ASSERT_EQ(refusing->Show(0, 0, 0, nullptr), 0);
    refusing->m_fWorkbenchPopup = 1;
    refusing->m_nPrepareHideAnswer = 9;
    EXPECT_EQ(refusing->Hide(1, 0, 0), 9);
    EXPECT_EQ(refusing->m_fWorkbenchPopup, 0);
}

// Hiding an ordinary pane while a dialog is up leaves the dialog counted,
// and leaves every other modal pane's entry on the stack.
TEST_F(CQK3PaneShowTest, HidingAPaneTouchesOnlyItsOwnModalCountAndEntry)
{
    CTestPane* dialog = Make(false);
    dialog->m_fModal = 1;
    CTestPane* second = Make(false);
    second->m_fModal = 1;
    CTestPane* ordinary = Make(false);
    ASSERT_EQ(ordinary->Show(0, 0, 0, nullptr), 0);
    ASSERT_EQ(dialog->Show(0, 0, 0, nullptr), 0);
    ASSERT_EQ(ModalDisplays(), 1);

    EXPECT_EQ(ordinary->Hide(0, 0, 0), 0);
    EXPECT_EQ(ModalDisplays(), 1) << "the dialog is still up";
    EXPECT_EQ(CBackdrop::TopModal(), dialog->Root());

    // A modal pane whose entry is not on the stack (its transition held it)
    // pops nothing of the dialog's.
    second->m_fShown = 1;
    (void)second->Root()->SetVisibility(1, 0);
    EXPECT_EQ(second->Hide(0, 0, 0), 0);
    EXPECT_EQ(CBackdrop::TopModal(), dialog->Root());
    EXPECT_EQ(ModalDisplays(), 1);

    // Another modal widget above the dialog: only down to the dialog's own.
    ASSERT_EQ(second->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(CBackdrop::m_aModality.GetSize(), 2);
    EXPECT_EQ(dialog->Hide(0, 0, 0), 0);
    EXPECT_EQ(CBackdrop::m_aModality.GetSize(), 0);
    EXPECT_EQ(ModalDisplays(), 1) << "the second dialog's own count stays";
    EXPECT_EQ(second->Hide(0, 0, 0), 0);
    EXPECT_EQ(ModalDisplays(), 0);
}
} // namespace
} // namespace panetest
