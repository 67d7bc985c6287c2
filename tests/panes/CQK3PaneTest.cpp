// The pane base: the tree its set-up builds from the resources, its title
// and close box, the platter's presses, keeping a floating pane on a screen
// and saving its state.
#include <cmath>

#include "CImWidget.h"
#include "CPaletteWindow.h"
#include "CQK2Button.h"
#include "CQK3PanelState.h"
#include "CTxWidget.h"
#include "PaneTestSupport.h"

namespace panetest
{
namespace
{
class CQK3PaneTest : public CPaneFixture
{
protected:
    // The backdrop that holds the pane: its window's, or the main one.
    CBackdrop* BackdropOf(CQK3Pane* pane) const
    {
        return pane->PaletteWindow() ? dynamic_cast<CBackdrop*>(pane->PaletteWindow()->GetBackdrop()) : backdrop;
    }
    // The point of the widget in its backdrop's coordinates, with the
    // pointer resting on it as the rollover test found it.
    gCPoint PointerOn(CQK3Pane* pane, CWidget* widget, gCPoint local)
    {
        widget->LocalToDesktop(local);
        app.m_ptCursor = local;
        CBackdrop* holder = BackdropOf(pane);
        holder->DesktopToLocal(local);
        CWidget* found = nullptr;
        gCPoint probe = local;
        (void)holder->PassRolloverTest(found, probe);
        (void)holder->PassRolloverTest();
        return local;
    }
    // A pane made as Make makes it, and shown at once: presses reach only a
    // pane that shows, and its press loops end when it no longer does.
    CTestPane* MakeShown(bool ownWindow, int32_t panelID, uint32_t persistencyID)
    {
        CTestPane* pane = Make(ownWindow, panelID, persistencyID);
        if (pane)
        {
            EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        }
        return pane;
    }
    // A left press on the platter below the title bar, passed down the
    // widget tree from the pane's backdrop, the pointer then moving through
    // the points while the button stays down; the platter takes it.
    void DragPlatter(CQK3Pane* pane, gCPoint from, std::deque<gCPoint> path)
    {
        gCPoint at = PointerOn(pane, pane->Platter(), gCPoint(100, 90));
        app.m_ptCursor = from;
        app.m_fLButtonDown = 1;
        app.m_aScript = std::move(path);
        CWidget* handled = nullptr;
        EXPECT_EQ(BackdropOf(pane)->PassButtonDownL(handled, at), 0);
        EXPECT_EQ(handled, static_cast<CWidget*>(pane->Platter()));
        app.m_fLButtonDown = 0;
    }
    // A right press on the title bar released over it, passed down the
    // widget tree: the popups asked for.
    void RightClickTitle(CQK3Pane* pane)
    {
        CWidget* bar = pane->Platter()->FindByID(CQK3Pane::kTitleBarID);
        ASSERT_NE(bar, nullptr);
        gCPoint at = PointerOn(pane, bar, gCPoint(30, 8));
        app.m_fRButtonDown = 1;
        CWidget* handled = nullptr;
        EXPECT_EQ(BackdropOf(pane)->PassButtonDownR(handled, at), 0);
        EXPECT_EQ(handled, bar);
        app.m_fRButtonDown = 0;
    }
};

TEST_F(CQK3PaneTest, ThePlaceholderDecidesWhereThePlatterLies)
{
    struct
    {
        int32_t root;
        int32_t placeholder;
        long visible;
        gCRect rect;
    } cases[] = {
        {kPlainRoot, -1, 1, gCRect(0, 0, 200, 120)},
        {kPlainRoot, kPlaceholder, 1, gCRect(0, 0, 200, 120)}, // a root without it: the full frame
        {kEmptyPlaceholderRoot, kPlaceholder, 0, gCRect(10, 20, 10, 20)},
        {kPlaceholderRoot, 7191, 1, gCRect(10, 20, 50, 50)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.root << " " << c.placeholder);
        auto pane = std::make_unique<CTestPane>(c.root);
        pane->m_nPlatterAreaID = c.placeholder;
        ASSERT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        EXPECT_EQ(pane->Platter()->Visible(), c.visible);
        EXPECT_EQ(pane->Platter()->ClientRect(), c.rect);
        // The root lies above the platter and gets presses first.
        EXPECT_EQ(pane->Root()->Child(0), pane->ControlRoot());
        EXPECT_EQ(pane->Root()->Child(1), static_cast<CWidget*>(pane->Platter()));
        CWidget* mark = c.placeholder == -1 ? nullptr : pane->ControlRoot()->FindByID(uint32_t(c.placeholder));
        if (mark)
        {
            EXPECT_EQ(mark->Visible(), 0);
            EXPECT_EQ(mark->Active(), 0);
        }
    }
}

TEST_F(CQK3PaneTest, ADialogHasNoCloseBoxAndTitlesLoseTheirFullStops)
{
    struct
    {
        int32_t modal;
        int32_t closeButton;
        bool boxStays;
    } cases[] = {{0, 1, true}, {0, 0, false}, {1, 1, false}, {1, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.modal << c.closeButton);
        auto pane = std::make_unique<CTestPane>();
        pane->m_fModal = c.modal;
        pane->m_fCloseButton = c.closeButton;
        ASSERT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        EXPECT_EQ(pane->Platter()->FindByID(CQK3Pane::kCloseButtonID) != nullptr, c.boxStays);
        EXPECT_EQ(pane->CloseButton() != nullptr, c.boxStays);
        if (c.boxStays)
        {
            EXPECT_EQ(pane->CloseButton()->Target(), static_cast<gCCmdTarget*>(pane.get()));
        }
    }

    CTestPane* pane = Make(false);
    auto* title = dynamic_cast<CTxWidget*>(pane->Platter()->FindByID(CQK3Pane::kTitleTextID));
    ASSERT_NE(title, nullptr);
    for (const auto& [given, shown] : {std::pair{u"Brushes...", u"Brushes"}, {u"Colour.", u"Colour"},
                                       {u"Size 1.5", u"Size 1.5"}, {u"...", u""}})
    {
        EXPECT_EQ(pane->SetTitle(gCString(given), 0), 0);
        EXPECT_EQ(title->String(), gCString(shown));
        EXPECT_EQ(title->Visible(), 1);
    }
}

TEST_F(CQK3PaneTest, AMissingRootAnswersThePanelFailureAndLeavesNoWidgetBehind)
{
    const long children = parent->ChildCount();
    for (bool ownWindow : {false, true})
    {
        SCOPED_TRACE(ownWindow);
        CTestPane pane(7999);
        EXPECT_EQ(pane.SetupRoot(&target, ownWindow ? nullptr : parent, 0), CQK3Pane::kPanelNotMade);
        EXPECT_EQ(pane.Root(), nullptr);
        EXPECT_EQ(pane.Platter(), nullptr);
        EXPECT_EQ(pane.ControlRoot(), nullptr);
        EXPECT_EQ(pane.PaletteWindow(), nullptr);
        EXPECT_EQ(parent->ChildCount(), children);
    }
    CTestPane none(-1);
    EXPECT_EQ(none.SetupRoot(&target, parent, 0), CQK3Pane::kPanelNotMade);
}

TEST_F(CQK3PaneTest, ShiftClickResetsToTheSetUpScaleAndTheResetItemWaitsForAChange)
{
    m_pStates->m_rGlobalScale = 1.5f;
    CTestPane* pane = MakeShown(false, kPlainRoot, 0);
    ASSERT_FLOAT_EQ(pane->m_rDefaultScale, 1.5f);
    auto resetDisabled = [&] {
        menus.m_aPopups.clear();
        RightClickTitle(pane);
        EXPECT_EQ(menus.m_aPopups.size(), 1u);
        if (menus.m_aPopups.empty())
            return false;
        const CQK3MenuInfo& info = menus.m_aPopups.back().m_Info;
        EXPECT_EQ(info.m_nMenuID, CQK3Pane::kTitleMenuID);
        EXPECT_EQ(info.m_nTextListID, CQK3Pane::kTitleMenuID);
        EXPECT_EQ(menus.m_aPopups.back().m_pTarget, static_cast<gCCmdTarget*>(pane));
        return std::find(info.m_aDisabled.begin(), info.m_aDisabled.end(), CQK3Pane::kItemReset) !=
               info.m_aDisabled.end();
    };
    EXPECT_TRUE(resetDisabled());

    // The title menu's 75 % item, as the menu manager reports it.
    EXPECT_EQ(pane->ProcessData(msgPopupMenuChoice, reinterpret_cast<void*>(intptr_t(CQK3Pane::kTitleMenuID)),
                                CQK3Pane::kItemScaleHalf + 1, 1),
              2);
    EXPECT_FLOAT_EQ(pane->Root()->Scale(), 0.75f);
    EXPECT_FALSE(resetDisabled());

    (void)pane->Root()->SetRotation(0.1f, 1, 1, 0);
    app.m_aKeysDown = {CAppBase::kKeyShift};
    DragPlatter(pane, gCPoint(100, 100), {});
    EXPECT_FLOAT_EQ(pane->Root()->Scale(), 1.5f);
    EXPECT_FLOAT_EQ(pane->Root()->Rotation(), 0.0f);
    EXPECT_EQ(pane->m_nScaleChanged, 2);
    EXPECT_TRUE(resetDisabled());
}

TEST_F(CQK3PaneTest, APodPaneStaysInItsParentWhileTheSameOneInAWindowIsDragged)
{
    struct
    {
        bool ownWindow;
        int32_t fixed;
        bool moves;
    } cases[] = {{false, 1, false}, {false, 0, true}, {true, 1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ownWindow << c.fixed);
        CTestPane* pane = MakeShown(c.ownWindow, kPlainRoot, 0);
        ASSERT_NE(pane, nullptr);
        pane->m_fFixedInParent = c.fixed;
        app.m_aKeysDown.clear();
        const gCRPoint origin = pane->Root()->Origin();
        const gCRect client = c.ownWindow ? pane->PaletteWindow()->ClientArea() : gCRect();
        DragPlatter(pane, gCPoint(300, 300), {gCPoint(310, 300), gCPoint(330, 315), gCPoint(337, 321)});
        if (!c.ownWindow)
        {
            EXPECT_FLOAT_EQ(pane->Root()->Origin().x - origin.x, c.moves ? 37.0f : 0.0f);
            EXPECT_FLOAT_EQ(pane->Root()->Origin().y - origin.y, c.moves ? 21.0f : 0.0f);
        }
        else
        {
            const gCRect moved = pane->PaletteWindow()->ClientArea();
            EXPECT_EQ(moved.left - client.left, 37);
            EXPECT_EQ(moved.top - client.top, 21);
        }
    }
}

// The platter's gesture, for the controls that stand in for the platter: a
// floating pane's window follows each step; a pane in the main window, or
// one that may not move, leaves the gesture to the control.
TEST_F(CQK3PaneTest, APlatterGestureMovesOnlyAFloatingPanesWindow)
{
    const struct
    {
        const char* what;
        bool ownWindow;
        int32_t movable;
        long answer;
    } cases[] = {{"floating", true, 1, 2}, {"in the main window", false, 1, 0}, {"fixed", true, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPaletteWindow::ResetDragState();
        CTestPane* pane = MakeShown(c.ownWindow, kPlainRoot, 0);
        ASSERT_NE(pane, nullptr);
        pane->m_fMovable = c.movable;
        (void)app.AppHeartbeat(); // the window comes to its place
        const gCRect client = c.ownWindow ? pane->PaletteWindow()->ClientArea() : gCRect();
        const gCRPoint origin = pane->Root()->Origin();
        CWidget* platter = pane->Platter();
        // Each step, then a beat for the window system to place the window.
        auto step = [&](gCPoint at, long state)
        {
            EXPECT_EQ(pane->PlatterGesture(platter, at, state), c.answer);
            (void)app.AppHeartbeat();
        };
        step(gCPoint(100, 90), CWidget::eGestureBegin);
        step(gCPoint(75, 100), CWidget::eGestureChange);
        step(gCPoint(100, 90), CWidget::eGestureEnd);
        if (c.ownWindow)
        {
            const gCRect now = pane->PaletteWindow()->ClientArea();
            EXPECT_EQ(now.left - client.left, c.answer ? -25 : 0);
            EXPECT_EQ(now.top - client.top, c.answer ? 10 : 0);
        }
        EXPECT_EQ(pane->Root()->Origin().x, origin.x);
        EXPECT_EQ(pane->Root()->Origin().y, origin.y);
    }
}

// A command run from a heartbeat may hide or delete the pane while the
// user moves, turns or scales it by its platter, or holds the title bar's
// right button: the loop ends on that beat and touches nothing of the pane,
// its widgets or its window again. A hidden pane keeps what the drag did
// before it hid.
TEST_F(CQK3PaneTest, APaneHiddenOrDeletedMidDragEndsTheDragOnThatBeat)
{
    enum EPress
    {
        kMove,
        kTurn,
        kScale,
        kMenu,
    };
    // Turning and scaling track the pointer to the release without a
    // heartbeat: the first beat after them is where the pane can go.
    struct
    {
        const char* what;
        bool ownWindow;
        EPress press;
        bool destroy;
        int beat;
        size_t left;
    } cases[] = {
        {"move in parent, deleted", false, kMove, true, 3, 3},
        {"move in parent, hidden", false, kMove, false, 3, 3},
        {"turn, deleted", false, kTurn, true, 1, 0},
        {"scale, deleted", false, kScale, true, 1, 0},
        {"move own window, deleted", true, kMove, true, 3, 3},
        {"move own window, hidden", true, kMove, false, 3, 3},
        {"title menu press, deleted", false, kMenu, true, 3, 3},
        {"title menu press, hidden", true, kMenu, false, 3, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestPane* pane = MakeShown(c.ownWindow, kPlainRoot, 0);
        ASSERT_NE(pane, nullptr);
        CBackdrop* holder = BackdropOf(pane);
        const gCRPoint origin = pane->Root()->Origin();
        const gCRect client = c.ownWindow ? pane->PaletteWindow()->ClientArea() : gCRect();
        CWidget* widget = c.press == kMenu ? pane->Platter()->FindByID(CQK3Pane::kTitleBarID) : pane->Platter();
        ASSERT_NE(widget, nullptr);
        gCPoint at = PointerOn(pane, widget, c.press == kMenu ? gCPoint(30, 8) : gCPoint(100, 90));
        const gCPoint from = app.m_ptCursor;
        app.m_aScript.clear();
        for (int32_t k = 1; k <= 6; ++k)
            app.m_aScript.push_back(gCPoint(from.x + 10 * k, from.y + 5 * k));
        app.m_aKeysDown.clear();
        if (c.press == kTurn)
            app.m_aKeysDown = {CAppBase::kKeyOption};
        else if (c.press == kScale)
            app.m_aKeysDown = {CAppBase::kKeyCommand};
        int beats = 0;
        app.m_fnBeat = [&]
        {
            if (++beats != c.beat)
                return;
            if (!c.destroy)
            {
                (void)pane->Hide(0, 1, 0);
                return;
            }
            for (auto& made : m_aPanes)
                if (made.get() == pane)
                    made.reset();
        };
        CWidget* handled = nullptr;
        if (c.press == kMenu)
        {
            app.m_fRButtonDown = 1;
            EXPECT_EQ(holder->PassButtonDownR(handled, at), 0);
        }
        else
        {
            app.m_fLButtonDown = 1;
            EXPECT_EQ(holder->PassButtonDownL(handled, at), 0);
        }
        app.m_fnBeat = nullptr;
        app.m_fLButtonDown = app.m_fRButtonDown = 0;
        app.m_aKeysDown.clear();
        EXPECT_EQ(beats, c.beat) << "the loop ended on the beat that closed the pane";
        EXPECT_EQ(app.m_aScript.size(), c.left);
        EXPECT_TRUE(menus.m_aPopups.empty());
        if (c.destroy || c.press != kMove)
            continue;
        // The pointer had come 20 px across and 10 down, twice a step, when
        // the pane hid: the drag moved it that far and no further.
        if (c.ownWindow)
        {
            const gCRect moved = pane->PaletteWindow()->ClientArea();
            EXPECT_EQ(moved.left - client.left, 20);
            EXPECT_EQ(moved.top - client.top, 10);
        }
        else
        {
            EXPECT_FLOAT_EQ(pane->Root()->Origin().x - origin.x, 20.0f);
            EXPECT_FLOAT_EQ(pane->Root()->Origin().y - origin.y, 10.0f);
        }
    }
}

TEST_F(CQK3PaneTest, ClampingPullsAWindowBackByExactlyItsOverhang)
{
    // Two screens side by side; w and h are the pane's size in its window.
    screens.m_aScreens = {gCRect(0, 0, 1280, 800), gCRect(1280, 0, 2560, 1024)};
    CTestPane* pane = Make(true, kPlainRoot, 0);
    ASSERT_NE(pane->PaletteWindow(), nullptr);
    const int32_t w = pane->Root()->Width();
    const int32_t h = pane->Root()->Height();
    ASSERT_GE(w, 200);
    struct
    {
        gCPoint at;
        gCPoint expected;
    } cases[] = {
        {{500, 300}, {500, 300}},                          // wholly on the first screen
        {{1280 - w + 70, 300}, {1280 - w, 300}},           // 70 past the first screen's right
        {{1100, 800 - h + 30}, {1280 - w, 800 - h}},       // its reference point is still on the first
        {{2560 - w + 10, 1024 - h + 5}, {2560 - w, 1024 - h}}, // the second screen, right and bottom
        {{-150, 100}, {0, 100}},                           // left of every screen: clamped into the first
        {{500, -40}, {500, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        ASSERT_EQ(pane->PaletteWindow()->SetPosition(long(c.at.x), long(c.at.y), 0L), 0);
        ASSERT_EQ(pane->PaletteWindow()->ClientArea().left, c.at.x);
        EXPECT_EQ(pane->ClampToWindow(0), 0);
        const gCRect now = pane->PaletteWindow()->ClientArea();
        EXPECT_EQ(gCPoint(now.left, now.top), c.expected);
    }
    // A pane wider than its screen keeps its left edge on the screen.
    screens.m_aScreens = {gCRect(0, 0, w - 50, 800)};
    ASSERT_EQ(pane->PaletteWindow()->SetPosition(40L, 10L, 0L), 0);
    EXPECT_EQ(pane->ClampToWindow(0), 0);
    EXPECT_EQ(pane->PaletteWindow()->ClientArea().left, 0);
}

// The main window's client area at (100, 60) below a bar across (100..1100,
// 40..60), on a screen of 1280 × 800: a pane in a window of its own is put,
// brought back, dragged and left clear of the bar.
TEST_F(CQK3PaneTest, APaneInAWindowOfItsOwnNeverCoversTheMainWindowsMenuBar)
{
    window->m_rcClientArea = gCRect(100, 60, 1100, 760);
    window->m_rcMenuBar = gCRect(100, 40, 1100, 60);
    struct SAtPointer : CTestPane
    {
        long GetDefaultPositionForPane(CWidget::CPositioner* place,
                                       CXFormWidget::ERelativeScreen* screen) override
        {
            place->m_rX = float(CAppBase::m_pApp->CursorLoc().x);
            place->m_rY = float(CAppBase::m_pApp->CursorLoc().y);
            *screen = CXFormWidget::eScreenOfPoint;
            return 2;
        }
    };
    const auto top = [](CQK3Pane* pane) { return pane->PaletteWindow()->ClientArea().top; };

    // First shown at the pointer, which rests on the bar's menu titles.
    app.m_ptCursor = gCPoint(300, 45);
    auto atPointer = std::make_unique<SAtPointer>();
    atPointer->m_nPersistencyID = int32_t(kFirstState + 1);
    ASSERT_EQ(atPointer->SetupRoot(&target, nullptr, 0), 0);
    ASSERT_EQ(atPointer->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(top(atPointer.get()), 60) << "at the top of the client area";
    const gCRect first = atPointer->PaletteWindow()->ClientArea();
    EXPECT_LE(first.left, 300);
    EXPECT_GE(first.right, 300) << "still across the pointer";

    // Brought back from a record that an older run left over the bar.
    CQK3PanelState* record = m_pStates->GetStateForPanel(kFirstState, 1);
    record->m_fUseDefaultPosition = 0;
    record->m_nXPosition = 500;
    record->m_nYPosition = 50;
    CTestPane* restored = MakeShown(true, kPlainRoot, kFirstState);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(top(restored), 60);
    EXPECT_EQ(restored->PaletteWindow()->ClientArea().left, 500 - restored->Root()->KeptCentre().x);

    // Dragged up by its platter: it stops at the bar.
    const gCPoint from(500, 300);
    DragPlatter(restored, from, {gCPoint(500, 250), gCPoint(480, 100), gCPoint(470, -20)});
    EXPECT_EQ(top(restored), 60);
    EXPECT_EQ(restored->PaletteWindow()->ClientArea().left,
              500 - restored->Root()->KeptCentre().x - 30)
        << "it follows the pointer across";

    // The main window moves down under it: it moves down below the bar.
    window->m_rcClientArea = gCRect(100, 160, 1100, 760);
    window->m_rcMenuBar = gCRect(100, 140, 1100, 160);
    CPaletteWindow::MainWindowMoved();
    EXPECT_EQ(top(restored), 160);
    EXPECT_EQ(top(atPointer.get()), 160);
    atPointer.reset();
}

// 0 and -1 both stand for "no state". Such a pane is placed by its default
// position, whatever record for -1 an older run left in the list, and
// neither its set-up, its window, a move nor its hide makes a record.
TEST_F(CQK3PaneTest, PanesOfIdZeroOrMinusOneAreNeitherPlacedNorSavedByARecord)
{
    struct
    {
        uint32_t id;
        bool ownWindow;
        bool stray; // a record of -1, far off and small, is in the list
        long records;
    } cases[] = {
        {0, false, false, 0},           {0xFFFFFFFFu, false, false, 0},        {0xFFFFFFFFu, false, true, 1},
        {0, true, false, 0},            {0xFFFFFFFFu, true, false, 0},         {0xFFFFFFFFu, true, true, 1},
        {kFirstState + 3, true, true, 2},
    };
    gCPoint placed[2];
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " window " << c.ownWindow << " stray " << c.stray);
        (void)m_pStates->ResetAllPanelStates();
        if (c.stray)
        {
            auto* stray = new CQK3PanelState;
            stray->m_nPersistencyID = -1;
            stray->m_nXPosition = 900;
            stray->m_nYPosition = 600;
            stray->m_fUseDefaultPosition = 0;
            stray->m_rScale = 0.5f;
            ASSERT_EQ(m_pStates->m_aPanelStates.Add(stray), 0);
        }
        CTestPane* pane = MakeShown(c.ownWindow, kPlainRoot, c.id);
        ASSERT_NE(pane, nullptr);
        const gCRect area = c.ownWindow ? pane->PaletteWindow()->ClientArea() : gCRect();
        const gCPoint at = c.ownWindow ? gCPoint(area.left, area.top)
                                       : gCPoint(CWidget::R(pane->Root()->Origin().x),
                                                 CWidget::R(pane->Root()->Origin().y));
        if (c.id == 0)
            placed[c.ownWindow] = at;
        else if (c.id == 0xFFFFFFFFu)
        {
            EXPECT_EQ(at, placed[c.ownWindow]);
            EXPECT_FLOAT_EQ(pane->Root()->Scale(), pane->m_rDefaultScale);
        }
        (void)pane->Root()->SetOriginRelative(gCRPoint(5.0f, 5.0f), 1, 0);
        EXPECT_EQ(pane->UpdatePanelStateData(), 0);
        EXPECT_EQ(pane->Hide(0, 1, 0), 0);
        EXPECT_EQ(m_pStates->m_aPanelStates.GetSize(), c.records);
        if (c.stray)
        {
            EXPECT_EQ(m_pStates->State(0)->m_nXPosition, 900);
            EXPECT_FLOAT_EQ(m_pStates->State(0)->m_rScale, 0.5f);
        }
    }
}

TEST_F(CQK3PaneTest, PanesWithoutAnIdAndWorkbenchPopupsSaveNothing)
{
    struct
    {
        uint32_t id;
        int32_t popup;
        bool saves;
    } cases[] = {{0, 0, false}, {kFirstState + 3, 1, false}, {kFirstState + 3, 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << c.popup);
        (void)m_pStates->ResetAllPanelStates();
        CTestPane* pane = Make(false, kPlainRoot, c.id);
        CQK3PanelState* state = m_pStates->GetStateForPanel(long(kFirstState + 3), 1);
        ASSERT_NE(state, nullptr);
        state->m_rScale = 0.5f;
        state->m_nXPosition = -77;
        (void)pane->Root()->SetScale(1.25f, 0, 1, 0);
        (void)pane->Root()->SetOrigin(gCRPoint(40.5f, 60.4f), 1, 0);
        pane->m_fWorkbenchPopup = c.popup;
        EXPECT_EQ(pane->UpdatePanelStateData(), 0);
        pane->m_fWorkbenchPopup = 0;
        EXPECT_FLOAT_EQ(state->m_rScale, c.saves ? 1.25f : 0.5f);
        EXPECT_EQ(state->m_nXPosition, c.saves ? 41 : -77);
        if (c.saves)
        {
            EXPECT_EQ(state->m_nYPosition, 60);
            EXPECT_EQ(state->m_fInMainWindow, 1);
            EXPECT_EQ(state->m_fUseDefaultPosition, 0);
        }
    }
}
} // namespace
} // namespace panetest
