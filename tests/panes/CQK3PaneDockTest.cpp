// Moving a pane between a window of its own and an owner's widget, the
// workbench popup's presses and keys, the title menu's tilt, the pane's area
// for the drag check and the shaded section background.
#include <cmath>

#include "CCoWidget.h"
#include "CFakeWorkbench.h"
#include "CImWidget.h"
#include "CPaletteWindow.h"
#include "CQK3PanelHideData.h"
#include "CQK3PanelState.h"
#include "CStartupUIManager.h"
#include "CTabletPoint.h"
#include "CVTLBackdrop.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectShadow.h"
#include "PaneTestSupport.h"

namespace panetest
{
namespace
{
// A window that the window system refuses to make.
class CRefusedWindow : public CPaletteWindow
{
public:
    // A zero handle stands for failure here. In the refusal test it makes UndockPane answer 24 and
    // put the pane back.
    long MakeWindow(const gCRect&, long, long) override { return 0; }
};

// A test pane whose new windows can be refused, and whose tilt is seeded by
// the test.
class CDockPane : public CTestPane
{
public:
    // Replaces the pane's varying seed with a fixed one, so the tilt that the title menu's tilt
    // item gives can be worked out beforehand.
    uint32_t TiltSeed() override { return m_nSeed; }
    // The flag is read at the moment a window is asked for. A pane can therefore be set up
    // normally, have its next window refused and later be allowed one again, without being
    // rebuilt.
    CPaletteWindow* NewPaletteWindow() override
    {
        return m_fRefuseWindow ? new CRefusedWindow : CTestPane::NewPaletteWindow();
    }
    bool m_fRefuseWindow = false;
    uint32_t m_nSeed = 0;
};

// A press-taking widget that counts the presses reaching it.
long CountPress(void* count, CWidget* widget, CWidget*& handled, gCPoint&)
{
    // The count arrives as an untyped pointer to an int in the test's own frame, so that int must
    // outlive the widget's use of this procedure. Setting handled to the widget claims the press.
    ++*static_cast<int*>(count);
    handled = widget;
    return 0;
}

// Counts a key and claims it whatever its code. A pane given this before it becomes a popup keeps
// Return and Escape for itself, so they no longer close it.
long OwnKey(void* count, CWidget* widget, CWidget*& handled, uint32_t)
{
    ++*static_cast<int*>(count);
    handled = widget;
    return 0;
}

// The main window's backdrop is the application's own here, lying at (100,
// 50) on the desktop, and the panes' parent is in it, at (30, 40).
class CQK3PaneDockTest : public CPaneFixture
{
protected:
    // The client area measures 1000 by 700, the same as the backdrop, so a desktop point is a
    // backdrop point plus (100, 50). A point in the parent adds (30, 40) on top of that: (70, 80)
    // in the parent is (100, 120) in the backdrop and (200, 170) on the desktop. The expected
    // numbers in the tests below rest on these offsets.
    void SetUp() override
    {
        CPaneFixture::SetUp();
        mainWindow = new CWindowDouble;
        mainWindow->m_rcClientArea = gCRect(100, 50, 1100, 750);
        main = new CVTLBackdrop;
        mainWindow->AttachBackdrop(main, 0);
        ASSERT_EQ(main->SetSize(1000, 700, 0), 0);
        main->CreationComplete();
        CAppBase::m_pMainWnd = mainWindow;
        ASSERT_EQ(parent->ReparentWidget(main, 0), 0);
        ASSERT_EQ(parent->SetPosition(30, 40, 0), 0);
        ASSERT_EQ(parent->SetSize(600, 500, 0), 0);
    }
    // Order matters. The panes go first, while their parent, owner and states still exist. The
    // application's main window pointer is then set back to the fixture's window before mainWindow
    // is deleted, so it is not left pointing at a dead object, and the base fixture is taken down
    // last.
    void TearDown() override
    {
        m_aDockPanes.clear();
        CAppBase::m_pMainWnd = window;
        delete mainWindow;
        CPaneFixture::TearDown();
    }

    // A null widget gives the pane a window of its own; otherwise its root is put into that
    // widget. This does not go through DockPane, so m_pDockOwner has to be set by the test where
    // it matters. The returned pointer belongs to m_aDockPanes and is good until that is cleared;
    // growth of the vector moves the unique_ptrs but not the panes. SetupRoot is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    CDockPane* MakeDock(CWidget* into, uint32_t persistencyID = kFirstState)
    {
        auto pane = std::make_unique<CDockPane>();
        pane->m_nPersistencyID = int32_t(persistencyID);
        EXPECT_EQ(pane->SetupRoot(&target, into, 0), 0);
        m_aDockPanes.push_back(std::move(pane));
        return m_aDockPanes.back().get();
    }
    // May give null, so callers that pass an ID without a kept state must test the result.
    CQK3PanelState* StateOf(uint32_t id) { return m_pStates->GetStateForPanel(long(id), 0); }

    CWindowDouble* mainWindow = nullptr;
    CVTLBackdrop* main = nullptr;
    std::vector<std::unique_ptr<CDockPane>> m_aDockPanes;
};

TEST_F(CQK3PaneDockTest, UndockingRestoresTheSavedTurnScaleAndPlaceAboutTheCentre)
{
    // The first row has a state with a position, the second a state that asks for the default
    // position. The last two IDs, 0 and -1, stand for panes that keep no state, which must come
    // back upright, unscaled and centred.
    struct
    {
        uint32_t persistencyID;
        bool placed; // the state holds a position
    } cases[] = {{kFirstState, true}, {kFirstState + 1, false}, {0, false}, {uint32_t(-1), false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.persistencyID);
        CDockPane* pane = MakeDock(nullptr, c.persistencyID);
        ASSERT_NE(pane->PaletteWindow(), nullptr);
        ASSERT_EQ(pane->DockPane(&target, parent, 1), 0);
        ASSERT_EQ(pane->PaletteWindow(), nullptr);
        ASSERT_EQ(pane->Root()->Parent(), parent);
        EXPECT_EQ(pane->m_pDockOwner, &target);
        // A docked pane stands upright whatever its saved turn. The turn is applied again when it
        // gets a window.
        EXPECT_EQ(pane->Root()->Rotation(), 0.0f);
        auto* shadow = dynamic_cast<CWidgetEffectShadow*>(pane->Root()->EffectUnder(0));
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->Offset(), gCPoint(8, 8));
        EXPECT_EQ(shadow->Radius(), 14.0f);

        // Meanwhile the state was turned, scaled and placed elsewhere.
        if (CQK3PanelState* state = StateOf(c.persistencyID))
        {
            // Written after docking, so these values can reach the pane only if undocking reads
            // the state afresh instead of using what it had when it was docked.
            state->m_rRotation = 0.125f;
            state->m_rScale = 1.5f;
            state->m_nXPosition = 640;
            state->m_nYPosition = 380;
            // With this flag at 1 the 640 and 380 just stored must be ignored, which is what sends
            // the second row to the centring branch below.
            state->m_fUseDefaultPosition = c.placed ? 0 : 1;
        }
        // Drops the messages from docking, so the count of msgPaneUndocked below belongs to the
        // undocking alone.
        target.m_aRequests.clear();
        ASSERT_EQ(pane->UndockPane(1), 0);
        ASSERT_NE(pane->PaletteWindow(), nullptr);
        EXPECT_EQ(pane->PaletteWindow()->IsWindowVisible(), 1);
        EXPECT_EQ(pane->Root()->EffectUnder(0), nullptr);
        EXPECT_EQ(pane->m_pDockOwner, nullptr);
        EXPECT_EQ(target.CountOf(msgPaneUndocked), 1);
        // The pin is the fraction of the widget about which it turns and scales. At one half both
        // ways, the root's origin marks the pane's centre, and that is the point the position
        // checks below measure.
        EXPECT_EQ(pane->Root()->TransformationPin(), gCRPoint(0.5f, 0.5f));
        const bool keeps = c.persistencyID != 0 && c.persistencyID != uint32_t(-1);
        EXPECT_EQ(pane->Root()->Rotation(), keeps ? 0.125f : 0.0f);
        EXPECT_EQ(pane->Root()->Scale(), keeps ? 1.5f : 1.0f);
        // The root's origin is relative to its window, so client corner plus origin is the pane's
        // centre on the desktop. That sum stays comparable with the saved position even though
        // turning and scaling change the size the window needs.
        const gCRect client = pane->PaletteWindow()->ClientArea();
        const gCRPoint origin = pane->Root()->Origin();
        if (c.placed)
        {
            // Where the state says, and saved there again.
            EXPECT_EQ(client.left + CWidget::R(origin.x), 640);
            EXPECT_EQ(client.top + CWidget::R(origin.y), 380);
            EXPECT_EQ(StateOf(c.persistencyID)->m_nXPosition, 640);
        }
        else
        {
            // Centred on the application window.
            EXPECT_NEAR(client.left + origin.x, 600.0, 1.0);
            EXPECT_NEAR(client.top + origin.y, 400.0, 1.0);
        }
        m_aDockPanes.clear();
    }
}

TEST_F(CQK3PaneDockTest, DockingWhereThePaneIsAlreadyAnswersNothingAndChangesNothing)
{
    CDockPane* floating = MakeDock(nullptr);
    CDockPane* docked = MakeDock(parent, kFirstState + 1);
    docked->m_pDockOwner = &target;
    CPaletteWindow* window = floating->PaletteWindow();
    // The lambdas capture nothing, so they convert to plain function pointers and fit in the
    // table. Each row is handed the same parent, which the undocking rows and the row without a
    // parent leave unused.
    struct
    {
        const char* what;
        CDockPane* pane;
        long (*act)(CDockPane&, CWidget*);
        long answer;
    } cases[] = {
        {"undock item on a floating pane", floating,
         [](CDockPane& p, CWidget*)
         { return p.HandlePopupSelection(CQK3Pane::kTitleMenuID, long(CQK3Pane::kItemUndock)); },
         0},
        {"undocking a floating pane", floating,
         [](CDockPane& p, CWidget*) { return p.UndockPane(1); }, 0},
        {"dock item on a docked pane", docked,
         [](CDockPane& p, CWidget*)
         { return p.HandlePopupSelection(CQK3Pane::kPodTitleMenuID, long(CQK3Pane::kItemDock)); },
         0},
        {"docking a docked pane into its parent", docked,
         [](CDockPane& p, CWidget* w) { return p.DockPane(&p, w, 1); }, 0},
        {"docking without an owner", floating,
         [](CDockPane& p, CWidget* w) { return p.DockPane(nullptr, w, 1); }, 0},
        {"docking without a parent", floating,
         [](CDockPane& p, CWidget*) { return p.DockPane(&p, nullptr, 1); }, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CWidget* home = c.pane->Root()->Parent();
        const gCRPoint origin = c.pane->Root()->Origin();
        target.m_aRequests.clear();
        EXPECT_EQ(c.act(*c.pane, parent), c.answer);
        EXPECT_EQ(c.pane->Root()->Parent(), home);
        EXPECT_EQ(c.pane->Root()->Origin(), origin);
        // Not even a question to the owner may be sent, since a call that changes nothing must
        // look from outside as if it had not been made.
        EXPECT_TRUE(target.m_aRequests.empty());
    }
    EXPECT_EQ(floating->PaletteWindow(), window);
    EXPECT_EQ(docked->PaletteWindow(), nullptr);
    EXPECT_EQ(docked->m_pDockOwner, &target);
}

TEST_F(CQK3PaneDockTest, TheTitleMenuUndocksADockedPaneAndAnOwnerMayRefuseOne)
{
    CDockPane* docked = MakeDock(parent);
    docked->m_pDockOwner = &target;
    // The answer 2 means the item was acted on. The same item on a floating pane answers 0, as the
    // test above shows.
    EXPECT_EQ(docked->HandlePopupSelection(CQK3Pane::kTitleMenuID, long(CQK3Pane::kItemUndock)), 2);
    ASSERT_NE(docked->PaletteWindow(), nullptr);
    EXPECT_EQ(target.CountOf(msgPaneUndocked), 1);
    // An index of -1 means the root is no longer among the parent's children.
    EXPECT_EQ(parent->GetChildIndex(docked->Root()), -1);

    // An owner that refuses keeps the pane in its widget without owning it;
    // the window is gone either way.
    target.m_aAnswers[msgPaneDocked] = 1;
    EXPECT_EQ(docked->DockPane(&target, parent, 0), 0);
    EXPECT_EQ(docked->PaletteWindow(), nullptr);
    EXPECT_EQ(docked->Root()->Parent(), parent);
    EXPECT_EQ(docked->m_pDockOwner, nullptr);
    EXPECT_EQ(target.CountOf(msgPaneDocked), 1);
}

TEST_F(CQK3PaneDockTest, AWindowThatCannotBeMadeLeavesThePaneDockedWhereItWas)
{
    CDockPane* pane = MakeDock(parent);
    pane->m_pDockOwner = &target;
    // A scale other than 1 makes a careless restore visible: undocking applies the saved scale,
    // and on failure the earlier 1.25 has to come back.
    ASSERT_EQ(pane->Root()->SetScale(1.25f, 1, 1, 0), 0);
    const gCRPoint origin = pane->Root()->Origin();
    // The index is the root's place among its siblings. Adding the root back at the end would keep
    // the parent right but could change what is drawn over what.
    const long index = parent->GetChildIndex(pane->Root());
    const gCRect rect = pane->Root()->ClientRect();
    pane->m_fRefuseWindow = true;

    // The failure code is passed on to the caller, and by then the pane must be back as it was:
    // same parent, index, rectangle, scale and owner, with no msgPaneUndocked sent.
    EXPECT_EQ(pane->UndockPane(1), 24);
    EXPECT_EQ(pane->PaletteWindow(), nullptr);
    ASSERT_EQ(pane->Root()->Parent(), parent);
    EXPECT_EQ(parent->GetChildIndex(pane->Root()), index);
    EXPECT_EQ(pane->Root()->ClientRect(), rect);
    EXPECT_EQ(pane->Root()->Origin(), origin);
    EXPECT_EQ(pane->Root()->Scale(), 1.25f);
    EXPECT_EQ(pane->m_pDockOwner, &target);
    EXPECT_EQ(target.CountOf(msgPaneUndocked), 0);

    // It is still whole: undocking works once windows can be made.
    pane->m_fRefuseWindow = false;
    EXPECT_EQ(pane->UndockPane(1), 0);
    EXPECT_NE(pane->PaletteWindow(), nullptr);
}

TEST_F(CQK3PaneDockTest, APressOutsideAPopupHidesItAtOnceAndReachesTheWorkbench)
{
    // The bar along the window's bottom, with one button.
    auto* bar = new CWidget;
    (void)bar->SetVisibility(1, 0);
    (void)bar->SetSize(1000, 60, 0);
    (void)bar->SetPosition(0, 640, 0);
    (void)bar->EnableEvent(CWidget::kEventButtonL, 0);
    // The bar covers y 640 to 700 of the backdrop. The button added to it at (200, 10) covers 200
    // to 240 across and 650 to 690 down there, which is 300 to 340 and 700 to 740 on the desktop.
    ASSERT_EQ(main->AddChild(bar, 0), 0);
    auto* button = new CWidget;
    (void)button->SetVisibility(1, 0);
    (void)button->SetSize(40, 40, 0);
    (void)button->SetPosition(200, 10, 0);
    (void)bar->SetOpaqueThreshold(1);
    (void)button->SetOpaqueThreshold(1);
    int presses = 0;
    (void)button->SetButtonDownL(&CountPress, &presses);
    ASSERT_EQ(bar->AddChild(button, 0), 0);
    (void)button->EnableEvent(CWidget::kEventButtonL, 1);
    CFakeWorkbench bench;
    bench.m_pRoot = bar;

    // The first pointer is (315, 710) on the desktop, (215, 660) in the backdrop, (215, 20) in the
    // bar and (15, 10) in the button, so the button counts it. The second falls in the bar at
    // (500, 20), clear of the button, and the third lies above the bar. The last repeats the first
    // point without a workbench, which shows that the press gets to the button by way of the
    // workbench.
    struct
    {
        const char* what;
        bool workbench;
        gCPoint pointer; // on the desktop
        int reached;
    } cases[] = {
        {"on the workbench's button", true, gCPoint(100 + 215, 50 + 660), 1},
        {"on the workbench beside the button", true, gCPoint(100 + 500, 50 + 660), 0},
        {"on the painting", true, gCPoint(100 + 215, 50 + 300), 0},
        {"without a workbench", false, gCPoint(100 + 215, 50 + 660), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The last row sets this to null, so the UI manager does not keep a pointer to bench,
        // which lives on this test's stack.
        ui.m_pWorkbench = c.workbench ? &bench : nullptr;
        presses = 0;
        CDockPane* pane = MakeDock(nullptr);
        ASSERT_EQ(pane->DoWorkbenchModalDisplay(gCPoint(300, 600), 1, 1, 0, nullptr), 0);
        ASSERT_EQ(pane->Visible(), 1);
        ASSERT_EQ(pane->m_fWorkbenchPopup, 1);
        EXPECT_EQ(m_pStates->m_pWorkbenchPopup, pane);
        // The title bar is hidden while it is a popup.
        EXPECT_EQ(pane->Platter()->FindByID(CQK3Pane::kTitleBarID)->Visible(), 0);

        // The cursor and the point carried by the message are set to the same desktop position, so
        // they cannot disagree.
        app.m_ptCursor = c.pointer;
        gCPoint at = c.pointer;
        // The message carries the address of a point, cast to an integer. The copy in at is needed
        // because c is const, and it must live until the call returns.
        EXPECT_EQ(
            pane->Root()->PassMessage(msgUnclaimedButtonDownL, main, uint64_t(uintptr_t(&at))), 0);
        // At once: no fade is left running.
        EXPECT_EQ(pane->Visible(), 0);
        EXPECT_EQ(pane->m_fWorkbenchPopup, 0);
        EXPECT_EQ(m_pStates->m_pWorkbenchPopup, nullptr);
        EXPECT_EQ(pane->Platter()->FindByID(CQK3Pane::kTitleBarID)->Visible(), 1);
        // Hiding the popup must not swallow the press: the one click both closes the popup and
        // works the button beneath it.
        EXPECT_EQ(presses, c.reached);
        // The popup's procedures went with it: no later press hides the pane.
        EXPECT_EQ(pane->Root()->EventProc(CWidget::kMessage), nullptr);
        EXPECT_EQ(pane->Root()->EventProc(CWidget::kKeyDown), nullptr);
        m_aDockPanes.clear();
    }
}

TEST_F(CQK3PaneDockTest, ReturnAndEscapeCloseAPopupUnlessThePaneHasItsOwnKeys)
{
    // 13 is Return and 27 is Escape. The letter shows that other keys leave the popup open, and
    // the last two rows show that the pane's own key procedure takes the place of the closing one.
    struct
    {
        uint32_t key;
        bool ownKeys;
        long visibleAfter;
    } cases[] = {{13, false, 0}, {27, false, 0}, {'a', false, 1}, {13, true, 1}, {27, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.ownKeys);
        CDockPane* pane = MakeDock(nullptr);
        int own = 0;
        // Must be set before the popup is displayed, since the popup installs its key procedure
        // only where the pane has none.
        if (c.ownKeys)
            (void)pane->Root()->SetKeyDown(&OwnKey, &own);
        ASSERT_EQ(pane->DoWorkbenchModalDisplay(gCPoint(300, 300), 0, 1, 0, nullptr), 0);
        CWidget* handled = nullptr;
        (void)pane->Root()->PassKeyDown(handled, c.key);
        // Holds for the letter too: an open popup claims keys it does nothing with, so they do not
        // go on to another widget.
        EXPECT_EQ(handled, static_cast<CWidget*>(pane->Root()));
        EXPECT_EQ(pane->Visible(), c.visibleAfter);
        // Closes the popup in the rows where the key left it open, so that the check below looks
        // at a pane after its popup has ended in every row.
        EXPECT_EQ(own, c.ownKeys ? 1 : 0);
        (void)pane->Hide(0, 0, 0);
        // The pane's own procedure outlives the popup.
        EXPECT_EQ(pane->Root()->EventProc(CWidget::kKeyDown) != nullptr, c.ownKeys);
        m_aDockPanes.clear();
    }
}

TEST_F(CQK3PaneDockTest, ThePopupOpensBesideTheButtonFromTheWorkbenchsEdge)
{
    // Where an edge of none puts it: the anchor as it is.
    gCRect at;
    // Kept outside the block because the expected moves in the table are given in halves of the
    // pane's size.
    long halfW = 0, halfH = 0;
    {
        // An ID of 0 keeps no state, so a place saved by one popup cannot shift the next one.
        CDockPane* pane = MakeDock(nullptr, 0);
        ASSERT_EQ(pane->DoWorkbenchModalDisplay(gCPoint(400, 300), 0, 0, 0, nullptr), 0);
        at = pane->PaletteWindow()->ClientArea();
        // The halves of the transform widget, rounded towards zero.
        halfW = pane->Root()->Width() / 2;
        halfH = pane->Root()->Height() / 2;
        // These lower bounds keep the signs of the moves plain. With halves of 100 and 60, edge 1
        // moves the pane down by 60 - 31 = 29, edge 2 up by 60 - 13 = 47, edge 3 right by 100 - 21
        // = 79 and edge 4 left by 100 - 13 = 87.
        ASSERT_GT(halfW, 99);
        ASSERT_GT(halfH, 59);
    }
    // Edges 3 and 4 move the pane sideways and also down by the same amount as edge 1. The value 7
    // is no known edge and must act like 0, leaving the pane at the anchor.
    struct
    {
        long edge;
        long dx, bx; // the move: dx + bx × halfW
        long dy, by;
    } cases[] = {{1, 0, 0, -31, 1},
                 {2, 0, 0, 13, -1},
                 {3, -21, 1, -31, 1},
                 {4, 13, -1, -31, 1},
                 {7, 0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.edge);
        CDockPane* pane = MakeDock(nullptr, 0);
        ASSERT_EQ(pane->DoWorkbenchModalDisplay(gCPoint(400, 300), c.edge, 0, 0, nullptr), 0);
        const gCRect client = pane->PaletteWindow()->ClientArea();
        // Comparing with the window opened at the same anchor with no edge cancels any margin
        // between the window and the pane, so just the move is measured.
        EXPECT_EQ(client.left - at.left, c.dx + c.bx * halfW);
        EXPECT_EQ(client.top - at.top, c.dy + c.by * halfH);
        (void)pane->Hide(0, 0, 0);
    }
}

TEST_F(CQK3PaneDockTest, TheTiltStaysWithinATwentiethOfATurnAndWrapsIn32Bits)
{
    // The step computed wide and cut to 32 bits, as a reference.
    auto reference = [](uint32_t seed)
    {
        const uint32_t s = uint32_t((uint64_t(seed) * 214013u + 0x9E3779B9u) & 0xFFFFFFFFu);
        const float x = float(s >> 16) / 65535.0f;
        return x <= 0.5f ? x / 10.0f : 1.0f - (1.0f - x) / 10.0f;
    };
    // Seed 0 leaves the constant alone: 0x9E37 is 40503, x is 0.618036, and 1 - 0.381964 / 10
    // gives 0.9618036. For 8076 the sum is 4382804757, which wraps to 87837461; its top 16 bits
    // are 1340, x is 0.020447, and a tenth of that is the tilt.
    struct
    {
        uint32_t seed;
        float tilt;
    } cases[] = {
        {0, 0.9618036f},           // 0x9E37 of 0xFFFF
        {0xFFFF, 0.9883574f},      // the product wraps: 65535 × 214013 > 2^32
        {8076, 0.0020447f},        // the other side of upright
        {0xFFFFFFFFu, 0.9617990f}, // no seed of the clock is this wide; it still wraps
    };
    CDockPane* pane = MakeDock(nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seed);
        EXPECT_NEAR(CQK3Pane::TiltForSeed(c.seed), c.tilt, 1e-6f);
        // Exact equality is meant here: one wrong bit in the 32-bit step would give another 16-bit
        // value. The hand-worked figures above are rounded and so need a tolerance.
        EXPECT_EQ(CQK3Pane::TiltForSeed(c.seed), reference(c.seed));
        pane->m_nSeed = c.seed;
        EXPECT_EQ(pane->HandlePopupSelection(CQK3Pane::kTitleMenuID, long(CQK3Pane::kItemTilt)), 2);
        EXPECT_NEAR(pane->Root()->Rotation(), reference(c.seed), 1e-6f);
        const float r = pane->Root()->Rotation();
        // Rotation is kept as a fraction of a full turn from 0 to 1, so a small tilt the other way
        // shows up just below 1 and not as a negative number.
        EXPECT_TRUE(r <= 0.05f || r >= 0.95f) << r;
        // The menu item must also store the new tilt in the state, or the next undocking would
        // bring back the old one.
        EXPECT_NEAR(StateOf(kFirstState)->m_rRotation, r, 1e-6f);
    }
}

TEST_F(CQK3PaneDockTest, ADragCheckAreaLiesInTheMainBackdropToThePixel)
{
    CDockPane* floating = MakeDock(nullptr);
    CDockPane* inBackdrop = MakeDock(main, kFirstState + 1);
    CDockPane* inParent = MakeDock(parent, kFirstState + 2);
    CDockPane* dialog = MakeDock(parent, 0);
    // The dialog is shown like the others below, so being hidden cannot be the reason it is left
    // out of the drag check.
    dialog->m_fModal = 1;
    CDockPane* hidden = MakeDock(parent, kFirstState + 3);
    for (CDockPane* pane : {floating, inBackdrop, inParent, dialog})
        ASSERT_EQ(pane->Show(0, 0, 0, nullptr), 0);
    // On the desktop. Less the main window's 100, the left edge should come out at 150 in the
    // backdrop.
    ASSERT_EQ(floating->PaletteWindow()->SetPosition(long(250), long(170), 0), 0);
    ASSERT_EQ(inBackdrop->Root()->SetPosition(15, 25, 0), 0);
    ASSERT_EQ(inParent->Root()->SetPosition(70, 80, 0), 0);

    // The drag's start reaches every pane through the UI manager.
    ui.m_aDragCheck.clear();
    ASSERT_EQ(ui.ProcessData(msgStrokeStarting, nullptr, 0, 1), 0);
    // One width and height serve for the three expected areas, since the panes are of the same
    // class and are neither scaled nor given other contents.
    const long w = floating->Root()->Width(), h = floating->Root()->Height();
    const gCRect client = floating->PaletteWindow()->ClientArea();
    EXPECT_EQ(client.left, 250);
    struct
    {
        const char* what;
        CQK3PaneFace* pane;
        gCRect area;
    } expected[] = {
        // The window's client area less the main window's desktop place.
        {"own window", floating,
         gCRect(client.left - 100, client.top - 50, client.left - 100 + w, client.top - 50 + h)},
        {"in the backdrop", inBackdrop, gCRect(15, 25, 15 + w, 25 + h)},
        // The parent lies at (30, 40).
        {"in another parent", inParent, gCRect(100, 120, 100 + w, 120 + h)},
    };
    // Five panes exist but three entries are expected. The exact count also rules out a pane
    // registering twice, which the search by pointer below would not notice.
    ASSERT_EQ(ui.m_aDragCheck.size(), std::size(expected));
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.what);
        const CQK3PanelHideData* found = nullptr;
        for (const auto& entry : ui.m_aDragCheck)
            if (entry->m_pPane == e.pane)
                found = entry.get();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(gCRect(found->m_nLeft, found->m_nTop, found->m_nRight, found->m_nBottom), e.area);
    }
    // Neither the dialog nor the hidden pane registered, and a pane that
    // goes takes its entries with it.
    for (const auto& entry : ui.m_aDragCheck)
    {
        EXPECT_NE(entry->m_pPane, static_cast<CQK3PaneFace*>(dialog));
        EXPECT_NE(entry->m_pPane, static_cast<CQK3PaneFace*>(hidden));
    }
    // After the erase this pointer is dangling, as is inParent. It is used for comparing addresses
    // and must not be followed.
    CQK3PaneFace* gone = inParent;
    std::erase_if(m_aDockPanes,
                  [gone](const std::unique_ptr<CDockPane>& p) { return p.get() == gone; });
    EXPECT_EQ(ui.m_aDragCheck.size(), std::size(expected) - 1);
}

TEST_F(CQK3PaneDockTest, TheShadedAreaRunsWhiteToGreyOrFlippedGreyToWhite)
{
    CWidget::CPositioner place;
    place.m_rX = 5.0f;
    place.m_rY = 6.0f;
    place.m_rWidth = 50.0f;
    place.m_rHeight = 20.0f;
    // The flip is a flag and not a count: 7 gives the same result as 1.
    struct
    {
        long flip;
        uint32_t first;
        uint32_t last;
    } cases[] = {{0, 0xFFFFFFFFu, 0xFFE9E9E9u},
                 {1, 0xFFE9E9E9u, 0xFFFFFFFFu},
                 {7, 0xFFE9E9E9u, 0xFFFFFFFFu}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flip);
        CCoWidget* area = CQK3Pane::GenerateShadedArea(&place, parent, c.flip, nullptr);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->Parent(), parent);
        // The positioner holds a place and a size, while the rectangle holds edges: 5 + 50 = 55
        // and 6 + 20 = 26.
        EXPECT_EQ(area->ClientRect(), gCRect(5, 6, 55, 26));
        EXPECT_EQ(area->GetName(), gCString(u"QK3P_Shaded"));
        // Masked, so the four bits of 85 must be set while further events may be enabled as well.
        EXPECT_EQ(area->EventsHandled() & 85u, 85u);
        auto* gradient = dynamic_cast<CWidgetEffectGradient*>(area->EffectBetween(0));
        ASSERT_NE(gradient, nullptr);
        EXPECT_EQ(gradient->Gradient().GetColourAtPoint(0.0f).Value(), c.first);
        EXPECT_EQ(gradient->Gradient().GetColourAtPoint(1.0f).Value(), c.last);
        (void)parent->RemoveChild(area, 0);
    }
    // Nothing to make it from; an existing one is given the gradient only.
    EXPECT_EQ(CQK3Pane::GenerateShadedArea(nullptr, parent, 0, nullptr), nullptr);
    // Lives on the stack and stays the caller's: the function hands the same pointer back and
    // gives it no parent.
    CCoWidget existing;
    EXPECT_EQ(CQK3Pane::GenerateShadedArea(nullptr, nullptr, 1, &existing), &existing);
    EXPECT_NE(dynamic_cast<CWidgetEffectGradient*>(existing.EffectBetween(0)), nullptr);
    EXPECT_EQ(existing.Parent(), nullptr);
}

TEST_F(CQK3PaneDockTest, AFloatingPaneUnderACanvasDragHidesAndComesBackAtItsEnd)
{
    // The application's own UI manager, with the main backdrop's painting
    // area over the whole window.
    CStartupUIManager startup;
    startup.SetBackdrop(main);
    auto* area = new CWidget;
    area->SetResourceID(int32_t(CStartupUIManager::kMainAreaID));
    (void)area->SetVisibility(1, 0);
    (void)area->SetSize(1000, 700, 0);
    ASSERT_EQ(main->AddChild(area, 0), 0);
    // startup is a local, so the application may point to it only until the end of this test,
    // where the fixture's ui is put back.
    app.m_pUIManager = &startup;
    {
        // Declared before the pane, so it is destroyed after it: the pane goes while its UI
        // manager is still connected. The pane is held here and not in m_aDockPanes for the same
        // reason, as that list is cleared in TearDown, when startup is gone.
        CScopedUIModule module(&startup);
        auto pane = std::make_unique<CDockPane>();
        ASSERT_EQ(pane->SetupRoot(&target, nullptr, 0), 0);
        ASSERT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        ASSERT_EQ(pane->PaletteWindow()->SetPosition(long(400), long(300), 0), 0);
        ASSERT_EQ(pane->PaletteWindow()->IsWindowVisible(), 1);
        // The pane's middle, in the main backdrop's coordinates.
        const gCRect client = pane->PaletteWindow()->ClientArea();
        // The drag's points are in backdrop coordinates, hence the main window's (100, 50) is
        // taken off. With the client area's left edge at 400, x is 300 plus half the pane's width.
        const float x = float(client.left - 100 + pane->Root()->Width() / 2);
        const float y = float(client.top - 50 + pane->Root()->Height() / 2);

        gCCmdTarget canvas;
        // The start of the stroke makes the pane register its area. Points sent before it would
        // have nothing to be checked against.
        ASSERT_EQ(canvas.SetUIData(msgStrokeStarting, &canvas, 0), 0);
        ASSERT_EQ(startup.DragCheckCount(), 1);
        CTabletPoint sample;
        // Near the backdrop's top left corner and well away from the pane, so this point must
        // leave it visible.
        sample.m_rX = 20.0f;
        sample.m_rY = 20.0f;
        (void)canvas.SetUIData(msgStrokePoint, &canvas, int64_t(intptr_t(&sample)));
        EXPECT_EQ(pane->PaletteWindow()->IsWindowVisible(), 1);
        // The same sample is changed in place and sent again by address, so it has to stay alive
        // during each call.
        sample.m_rX = x;
        sample.m_rY = y;
        (void)canvas.SetUIData(msgStrokePoint, &canvas, int64_t(intptr_t(&sample)));
        EXPECT_EQ(pane->PaletteWindow()->IsWindowVisible(), 0);
        (void)canvas.SetUIData(msgLayerChanged, &canvas, -1);
        EXPECT_EQ(pane->PaletteWindow()->IsWindowVisible(), 1);
        // Visibility alone is not enough: an entry left in the hidden list would outlast the drag
        // it belonged to.
        EXPECT_EQ(startup.DragHiddenCount(), 0);
    }
    app.m_pUIManager = &ui;
}
} // namespace
} // namespace panetest
