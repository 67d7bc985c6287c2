// The pane factory: panes made by panel id, shown, toggled, removed from
// their own callbacks and deleted once, whatever the order of their going.
#include <array>
#include <memory>

#include "CFakePane.h"
#include "CQK3Pane.h"
#include "CQK3PanelStateManager.h"
#include "CommandTestSupport.h"

using namespace commandtest;

namespace
{
// The two ids the fixture registers makers for. The tests register more where they need them, and
// treat the ids on either side of this one as unknown.
constexpr long kPanel = 119200;
constexpr long kOtherPanel = 101000;

class CFactoryTest : public CCommandTest
{
protected:
    // The makers, the count of living panes and the set-up answer are static and outlast a test,
    // so they are reset before each one. A test may therefore leave a failing set-up answer
    // behind.
    CFactoryTest()
    {
        CQK3UIManagerFace::ForgetMakers();
        CFakePane::s_nLiving = 0;
        CFakePane::s_nSetupAnswer = 0;
        // One maker serves both ids: it captures nothing, and the pane takes its id from s_nNextID
        // instead. The two alert texts below let a test tell which failure was reported.
        for (long id : {kPanel, kOtherPanel})
            CQK3UIManagerFace::RegisterPanelMaker(int32_t(id), [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
        m_App.Add(CQK3UIManagerFace::kPanelNotMadeText, "no such pane");
        m_App.Add(CQK3UIManagerFace::kPanelNotShownText, "pane not shown");
    }
    ~CFactoryTest() override { CQK3UIManagerFace::ForgetMakers(); }

    // Sets the static id first because CreatePanel constructs the pane inside the call. Gives null
    // when the pane can't be made or set up. The manager owns the result.
    CFakePane* Make(long id)
    {
        CFakePane::s_nNextID = int32_t(id);
        return static_cast<CFakePane*>(m_UI.CreatePanel(id, &m_UI, nullptr));
    }
};
} // namespace

TEST_F(CFactoryTest, AnOpenPaneIsFoundRatherThanMadeAgain)
{
    CFakePane* first = Make(kPanel);
    ASSERT_NE(first, nullptr);
    CFakePane::s_nNextID = int32_t(kPanel);
    // The maker for this id is still registered, so getting the first pointer back shows that the
    // open list is searched before a maker is called.
    EXPECT_EQ(m_UI.GetPanel(kPanel, nullptr, 1, nullptr), first);
    EXPECT_EQ(m_UI.ShowPanel(kPanel, 0, nullptr, 0, 1, nullptr), 0);
    EXPECT_EQ(m_UI.ShowPanel(kPanel, 0, nullptr, 0, 1, nullptr), 0);
    EXPECT_EQ(first->m_aShows.size(), 2u);
    EXPECT_EQ(m_UI.PanelCount(), 1);
    EXPECT_EQ(CFakePane::s_nLiving, 1);
}

TEST_F(CFactoryTest, AnIdWithoutAPaneMakesNothingAndShowingItTellsTheUserOnce)
{
    // The tip is the manager's own, never the factory's.
    CQK3UIManagerFace::RegisterToolTipMaker([] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    // Between two rows of the panes there are: nothing answers.
    for (long id : {106250L, 119199L, 119201L, 128400L})
    {
        m_Alerts.Clear();
        // With no maker for the id, CreatePanel gives null in silence. ShowPanel is the one that
        // raises the alert, once, and answers 22.
        EXPECT_EQ(m_UI.CreatePanel(id, &m_UI, nullptr), nullptr) << id;
        EXPECT_TRUE(Shown().empty()) << id;
        EXPECT_EQ(m_UI.ShowPanel(id, 0, nullptr, 0, 1, nullptr), 22) << id;
        ASSERT_EQ(m_Alerts.Shown().size(), 1u) << id;
        EXPECT_NE(Shown()[0].find("no such pane"), std::string::npos) << Shown()[0];
    }
    EXPECT_EQ(m_UI.PanelCount(), 0);
}

TEST_F(CFactoryTest, ShowingAndTogglingAPane)
{
    struct SRow
    {
        const char* what;
        long visibleBefore;
        long toggle;
        size_t shows;
        size_t hides;
        long visibleAfter;
    } const rows[] = {
        {"hidden, shown", 0, 0, 1, 0, 1},
        {"visible, shown again with the new value", 1, 0, 1, 0, 1},
        {"hidden, toggled on", 0, 1, 1, 0, 1},
        {"visible, toggled off", 1, 1, 0, 1, 0},
    };
    CFakePane* pane = Make(kOtherPanel);
    ASSERT_NE(pane, nullptr);
    gCCmdTarget asker;
    for (const SRow& row : rows)
    {
        // Visibility is set by hand and the records are cleared, so a row doesn't depend on what
        // the one before it did.
        pane->m_fVisible = row.visibleBefore;
        pane->m_aShows.clear();
        pane->m_aHides.clear();
        // The value is wider than 32 bits on purpose: cut to 32 bits, 0x123456789A would arrive as
        // 0x3456789A and fail the checks below.
        EXPECT_EQ(m_UI.ShowPanel(kOtherPanel, 0x123456789A, &asker, row.toggle, 1, nullptr), 0) << row.what;
        EXPECT_EQ(pane->m_aShows.size(), row.shows) << row.what;
        EXPECT_EQ(pane->m_aHides.size(), row.hides) << row.what;
        EXPECT_EQ(pane->m_fVisible, row.visibleAfter) << row.what;
        // The value reaches the pane whole.
        for (const auto& show : pane->m_aShows)
            EXPECT_EQ(show.second, 0x123456789A) << row.what;
        for (int64_t value : pane->m_aHides)
            EXPECT_EQ(value, 0x123456789A) << row.what;
    }
    // Without an asker the manager owns what the pane answers.
    pane->m_fVisible = 0;
    EXPECT_EQ(m_UI.ShowPanel(kOtherPanel, 0, nullptr, 0, 1, nullptr), 0);
    EXPECT_EQ(pane->m_pOwner, &m_UI);
    EXPECT_TRUE(Shown().empty());
    // A pane that will not show is reported, and its answer given back.
    pane->m_fVisible = 0;
    // The pane exists but refuses to show. ShowPanel gives back the pane's own 16, not the 22 it
    // uses when there is no pane.
    pane->m_nShowAnswer = 16;
    EXPECT_EQ(m_UI.ShowPanel(kOtherPanel, 0, nullptr, 0, 1, nullptr), 16);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("pane not shown"), std::string::npos) << Shown()[0];
}

TEST_F(CFactoryTest, APaneClosingFromItsOwnCallbackGoesAtTheNextHeartbeat)
{
    CFakePane* pane = Make(kPanel);
    ASSERT_NE(pane, nullptr);
    // Starts as the pane itself, so a null afterwards proves both that the callback ran and that
    // the lookup failed.
    CQK3PaneFace* seenBetween = pane;
    // The callback runs inside the pane's own Show. Deleting the pane there would destroy the
    // object and the function being executed, so RemovePanel only queues it.
    pane->m_fnOnShow = [this, &seenBetween](CFakePane& self)
    {
        EXPECT_EQ(m_UI.RemovePanel(&self), 0);
        EXPECT_EQ(m_UI.RemovePanel(&self), 0); // twice: still deleted once
        // The 0 makes this a mere search: the maker is registered, yet no new pane is made. The
        // removed pane can't be found although it is still alive.
        seenBetween = m_UI.GetPanel(kPanel, nullptr, 0, nullptr);
    };
    EXPECT_EQ(m_UI.ShowPanel(kPanel, 0, nullptr, 0, 1, nullptr), 0);
    EXPECT_EQ(seenBetween, nullptr);
    EXPECT_EQ(CFakePane::s_nLiving, 1) << "alive until the heartbeat";
    EXPECT_EQ(m_UI.PanelCount(), 0);
    m_UI.DeleteRemovedPanels();
    EXPECT_EQ(CFakePane::s_nLiving, 0);
    // The queue was emptied by the first call, so a second one deletes nothing more.
    m_UI.DeleteRemovedPanels();
    EXPECT_EQ(CFakePane::s_nLiving, 0);
    // A new pane of the id can be made at once.
    EXPECT_NE(Make(kPanel), nullptr);
}

TEST_F(CFactoryTest, APaneWhoseSetUpFailsIsNeverOpen)
{
    CFakePane::s_nSetupAnswer = 16;
    // Unlike an unknown id, a failed set-up is reported by CreatePanel itself. The pane is
    // destroyed and never joins the open list.
    EXPECT_EQ(Make(kPanel), nullptr);
    EXPECT_EQ(m_UI.PanelCount(), 0);
    EXPECT_EQ(CFakePane::s_nLiving, 0);
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
    // Shown, the failure is told once too.
    m_Alerts.Clear();
    // ShowPanel goes through the same failed set-up and must not add a second alert of its own. It
    // answers 22, not the 16 from the set-up.
    EXPECT_EQ(m_UI.ShowPanel(kPanel, 0, nullptr, 0, 1, nullptr), 22);
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(CFakePane::s_nLiving, 0);
}

TEST_F(CFactoryTest, EveryPaneGoesOnceWithTheManager)
{
    // A manager of the test's own, so that it can be destroyed while the living panes are counted.
    auto ui = std::make_unique<CQK3UIManager>();
    CFakePane::s_nNextID = int32_t(kPanel);
    CQK3PaneFace* both = ui->CreatePanel(kPanel, ui.get(), nullptr);
    CFakePane::s_nNextID = int32_t(kOtherPanel);
    CQK3PaneFace* open = ui->CreatePanel(kOtherPanel, ui.get(), nullptr);
    ASSERT_TRUE(both && open);
    // The raw pointer passes to the manager with the first AddPanelToRemoveArray, which is why the
    // test never deletes it.
    auto* queued = new CFakePane; // a reference panel, never open
    EXPECT_EQ(ui->AddPanelToRemoveArray(queued), 0);
    EXPECT_EQ(ui->AddPanelToRemoveArray(queued), 0);
    EXPECT_EQ(ui->AddPanelToRemoveArray(both), 0); // open and queued
    EXPECT_EQ(ui->AddPanelToRemoveArray(nullptr), 6);
    // Two, because "queued" went in twice but counts once, next to "both". Three panes are alive,
    // as "open" is not queued.
    EXPECT_EQ(ui->RemovedPanelCount(), 2);
    EXPECT_EQ(CFakePane::s_nLiving, 3);
    ui.reset();
    // "both" stood in the open list and in the queue. Deleting it from each would destroy it
    // twice, so the manager must let go of it once only.
    EXPECT_EQ(CFakePane::s_nLiving, 0);
}

namespace
{
// The pane the workbench shows as its popup: it notes how it was hidden.
class CWorkbenchPopup : public CQK3Pane
{
public:
    // Records the call without passing it to CQK3Pane, so the pane needs no real window behind it.
    // The three arguments are widened to one type to be compared as a unit.
    long Hide(long animate, long redraw, int64_t value) override
    {
        m_aHides.push_back({animate, redraw, value});
        return 0;
    }
    std::vector<std::array<int64_t, 3>> m_aHides;
};
} // namespace

// A pane shown puts the workbench's popup away first, at once.
TEST_F(CFactoryTest, ShowingAPanePutsTheWorkbenchPopupAwayFirst)
{
    m_UI.HideWorkbenchPopup(); // no panel states: no popup to put away
    CWorkbenchPopup popup;
    auto made = std::make_unique<CQK3PanelStateManager>();
    CQK3PanelStateManager& states = *made;
    m_UI.AdoptManager(CQK3PanelStateManager::kManagerKey, std::move(made));
    // The state manager gets a raw pointer to a local pane. It is cleared at the end of the test
    // because the state manager lives on in the fixture's manager after the popup is gone.
    states.m_pWorkbenchPopup = &popup;
    CFakePane::s_nNextID = int32_t(kPanel);
    EXPECT_EQ(m_UI.ShowPanel(kPanel, 0, &m_UI, 0, 1, nullptr), 0);
    ASSERT_EQ(popup.m_aHides.size(), 1u);
    // No animation, a redraw, and no value.
    EXPECT_EQ(popup.m_aHides[0], (std::array<int64_t, 3>{0, 1, 0}));
    m_UI.HideWorkbenchPopup();
    EXPECT_EQ(popup.m_aHides.size(), 2u);
    states.m_pWorkbenchPopup = nullptr;
}

TEST_F(CFactoryTest, ShowCanvasMoverTogglesTheNavigator)
{
    constexpr long kNavigator = 128000;
    CQK3UIManagerFace::RegisterPanelMaker(int32_t(kNavigator), [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    CFakePane* pane = Make(kNavigator);
    ASSERT_NE(pane, nullptr);
    pane->m_fVisible = 0;
    // The qualified name calls the manager's own version even where a derived class overrides it.
    // The pane starts hidden, so the first command shows it and the second hides it.
    EXPECT_EQ(m_UI.CQK3UIManager::ExecuteTier1Command(0xB2DFA0BB, nullptr), 0);
    EXPECT_EQ(pane->m_fVisible, 1);
    EXPECT_EQ(pane->m_aShows.size(), 1u);
    EXPECT_EQ(m_UI.CQK3UIManager::ExecuteTier1Command(0xB2DFA0BB, nullptr), 0);
    EXPECT_EQ(pane->m_fVisible, 0) << "a second time puts it away";
    EXPECT_EQ(pane->m_aHides.size(), 1u);
    EXPECT_TRUE(Shown().empty());
}
