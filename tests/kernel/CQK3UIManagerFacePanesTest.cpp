/*
 * Checks how CQK3UIManagerFace makes, finds, shows and deletes panes, and how it takes in managers
 * made by registered functions. Makers are registered statically under an id or slot, and an
 * instance then uses them to build what it is asked for. A removed pane leaves the array at once
 * but is deleted only in DeleteRemovedPanels, and the destructor deletes the panes that remain.
 * The makers and the counters of CFakePane are shared by all tests, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CAlertService.h"
#include "CFakePane.h"
#include "CHeadlessAlertService.h"
#include "CQK3PaneFace.h"
#include "CQK3UIManagerFace.h"
#include "CScopedService.h"

namespace
{
// Gives the base class the overrides it needs to be created; they answer 0 or null, so the results
// seen in the tests come from the base class.
class CPanesManager : public CQK3UIManagerFace
{
public:
    long EndToolTip(long, long) override { return 0; }
    CWidget* ControlRoot() override { return nullptr; }
    CQK3ReferenceManagerFace* ReferenceManager() override { return nullptr; }
    long ExecuteCommand(long, int64_t, gCCmdTarget*, long) override { return 0; }
};

using CTestPane = CFakePane;

struct CPanesTest : ::testing::Test
{
    CPanesTest()
    {
        // Makers outlive any one manager, so they are cleared before and after each test;
        // otherwise a pane id registered in one test would still work in the next.
        CQK3UIManagerFace::ForgetMakers();
        CTestPane::s_nLiving = 0;
        CTestPane::s_nSetupAnswer = 0;
        CTestPane::s_nNextID = 101000;
        CQK3UIManagerFace::RegisterPanelMaker(101000, [] { return static_cast<CQK3PaneFace*>(new CTestPane); });
    }
    ~CPanesTest() override { CQK3UIManagerFace::ForgetMakers(); }
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_Install{&alerts};
};

TEST_F(CPanesTest, APaneIsMadeOnceByItsIdAndShown)
{
    CPanesManager ui;
    gCCmdTarget owner;
    // With 0 as the third argument GetPanel only looks. With 1 it may also make the pane, but
    // further down it returns the existing one and the count stays at 1.
    EXPECT_EQ(ui.GetPanel(101000, &owner, 0, nullptr), nullptr) << "not made without asking";
    EXPECT_EQ(ui.ShowPanel(124800, 0, nullptr, 0, 1, nullptr), 22) << "no maker for the id";
    ASSERT_EQ(ui.ShowPanel(101000, 42, &owner, 0, 1, nullptr), 0);
    ASSERT_EQ(ui.PanelCount(), 1);
    auto* pane = static_cast<CTestPane*>(ui.GetPanelFromArray(0));
    EXPECT_EQ(pane->m_pTarget, &owner);
    EXPECT_EQ(pane->m_pDockOwner, nullptr) << "no parent: a window of its own";
    EXPECT_EQ(ui.GetPanel(101000, nullptr, 1, nullptr), pane);
    EXPECT_EQ(ui.PanelCount(), 1);
    // Only the one successful ShowPanel reached the pane, and its value 42 was passed on; the
    // GetPanel calls did not show it again.
    EXPECT_EQ(pane->m_aShows, (std::vector<std::pair<long, int64_t>>{{1, 42}}));
    EXPECT_EQ(ui.GetPanelFromArray(1), nullptr);
    EXPECT_EQ(ui.GetPanelFromArray(-1), nullptr);
}

TEST_F(CPanesTest, AFailedSetUpDeletesThePaneAndTellsTheUser)
{
    CPanesManager ui;
    // Any living pane would show in s_nLiving, so the zero below proves that the half-made pane
    // was deleted and not just left out of the array.
    CTestPane::s_nSetupAnswer = 0xB2D05ED7;
    EXPECT_EQ(ui.CreatePanel(101000, &ui, nullptr), nullptr);
    EXPECT_EQ(ui.PanelCount(), 0);
    EXPECT_EQ(CTestPane::s_nLiving, 0);
    EXPECT_EQ(alerts.Shown().size(), 1u);
}

// A pane removed in its own handler lives until the idle step.
TEST_F(CPanesTest, ARemovedPaneGoesAtTheNextIdleStepAndTheRestWithTheManager)
{
    // Held by pointer so that the test can destroy the manager and still read the count
    // afterwards.
    auto ui = std::make_unique<CPanesManager>();
    CQK3PaneFace* first = ui->CreatePanel(101000, ui.get(), nullptr);
    CTestPane::s_nNextID = 101001;
    CQK3UIManagerFace::RegisterPanelMaker(101001, [] { return static_cast<CQK3PaneFace*>(new CTestPane); });
    ASSERT_NE(ui->CreatePanel(101001, ui.get(), nullptr), nullptr);
    ASSERT_EQ(CTestPane::s_nLiving, 2);
    EXPECT_EQ(ui->RemovePanel(first), 0);
    EXPECT_EQ(ui->RemovePanel(first), 0) << "removed twice, deleted once";
    EXPECT_EQ(ui->RemovePanel(nullptr), 6);
    EXPECT_EQ(ui->PanelCount(), 1);
    EXPECT_EQ(CTestPane::s_nLiving, 2) << "still alive until the idle step";
    ui->DeleteRemovedPanels();
    EXPECT_EQ(CTestPane::s_nLiving, 1);
    ui.reset();
    EXPECT_EQ(CTestPane::s_nLiving, 0);
}

// The managers of the libraries are made by their makers and found by key.
TEST_F(CPanesTest, ManagerMakersRunInOrderAndTheManagersStayWithTheUIManager)
{
    // Static, so the lambdas can use it without capturing. It is cleared because it would keep its
    // contents if the test ran again in the same process.
    static std::vector<int> order;
    order.clear();
    CQK3UIManagerFace::RegisterManagerMaker(
        CQK3UIManagerFace::ManagerSlot::kShortcuts,
        [](CQK3UIManagerFace& ui)
        {
            order.push_back(1);
            ui.AdoptManager(7, std::make_unique<gCCmdTarget>());
            return 0L;
        });
    CQK3UIManagerFace::RegisterManagerMaker(
        CQK3UIManagerFace::ManagerSlot::kMenus,
        [](CQK3UIManagerFace&)
        {
            order.push_back(2);
            return 24L;
        });
    CPanesManager ui;
    EXPECT_EQ(ui.MakeManagers(), 24);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The error 24 of the second maker is returned by MakeManagers, but the manager adopted by the
    // first maker is kept.
    EXPECT_NE(ui.Manager(7), nullptr);
    EXPECT_EQ(ui.Manager(8), nullptr);
}
} // namespace
