#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "CAppQt.h"
#include "CAppWindow.h"
#include "CFakeUIManager.h"
#include "CMenuService.h"
#include "CQK3MenuManagerFace.h"
#include "CQtApplicationGlue.h"
#include "CQtContentView.h"
#include "CQtMenu.h"
#include "CQtMenuService.h"
#include "CQtWindowController.h"
#include "CScopedService.h"
#include "QtTestSupport.h"
#include "RecordingBackdrop.h"

// How QtTest hands a key to the shortcut map, as the window system does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

// The platform's menus on Qt's offscreen platform: what the command system
// builds through the menu service shows in the main window's bar and in
// popups, and is validated and run through the menu manager.
namespace
{
using MenuLog = std::vector<std::string>;

std::u16string U16(const gCString& s)
{
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

// The menu manager, recording what the glue asks and runs: tags in
// m_Ticked are ticked, in m_Disabled greyed.
class CMenuManagerRecord : public CQK3MenuManagerFace
{
public:
    void ClearCustomData() override { m_aLog.push_back("clear"); }
    long IsItemTicked(long menu, uint32_t tag) override
    {
        m_aLog.push_back("ask " + std::to_string(menu) + " " + std::to_string(tag));
        return m_Ticked.count(tag) ? 1 : 0;
    }
    long IsItemDisabled(long, uint32_t tag) override { return m_Disabled.count(tag) ? 1 : 0; }
    long HandleMenuMessage(uint32_t menu, long tag, gCCmdTarget* handler) override
    {
        m_aRuns.push_back(std::to_string(menu) + " " + std::to_string(tag) + (handler ? " handled" : ""));
        return 0;
    }
    long UpdateMenuBeforeDisplay(long menu, void*) override
    {
        m_aLog.push_back("update " + std::to_string(menu));
        return 0;
    }
    long DoPopupMenu(CQK3MenuInfo*, gCCmdTarget*) override { return 0; }

    MenuLog m_aLog;
    MenuLog m_aRuns;
    std::set<uint32_t> m_Ticked;
    std::set<uint32_t> m_Disabled;
};

class CQtMenuServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.InitServices();
        ui.m_pMenuManager = &menus;
        gCCmdTarget::SetUIModule(&ui);
    }
    void TearDown() override
    {
        gCCmdTarget::SetUIModule(nullptr);
        app.DoSystemQuit();
        CAppBase::m_pMainWnd = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The main window: its client area 200 × 100 at (10, 20), shown.
    CAppWindow* MakeMainWindow()
    {
        auto* window = static_cast<CAppWindow*>(app.NewWindow());
        backdrop = new CRecordingBackdrop;
        window->AttachBackdrop(backdrop, 0);
        EXPECT_EQ(window->MakeWindow(CWindowBase::kResizable, gCRPoint(200, 100), gCRPoint(10, 20), gCString(), 0),
                  1);
        CAppBase::m_pMainWnd = window;
        window->ShowWindow(1);
        return window;
    }

    // A bar holding "File" (menu 100: items 1, 2, 3) and an item of its own,
    // "Help" (tag 9); the File menu's handler is `handler`.
    void* FillBar()
    {
        void* bar = service.MenuBar();
        file = service.NewMenu(gCString(u"File"), &handler, 100);
        for (uint32_t tag = 1; tag <= 3; ++tag)
            service.SetItem(file, long(tag - 1), false, gCString(u"Item"), tag);
        service.SetItem(bar, 0, false, gCString(u"File"), 0);
        service.SetItemSubmenu(bar, 0, file);
        service.SetItem(bar, 1, false, gCString(u"Help"), 9);
        return bar;
    }

    static QAction* Action(void* menu, long index)
    {
        return static_cast<QWidget*>(static_cast<CQtMenu*>(menu))->actions().value(qsizetype(index));
    }
    static void Click(QWidget* widget, QPoint at)
    {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        {
            QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &event);
        }
    }
    static void Key(QWidget* widget, int key)
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        {
            QKeyEvent event(type, key, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &event);
        }
    }

    QApplication application{g_argc, g_argv};
    CQtApplicationGlue glue;
    CAppQt app;
    CMenuManagerRecord menus;
    CFakeUIManager ui;
    CQtMenuService service;
    CScopedService<CMenuService> installMenus{&service};
    gCCmdTarget handler;
    CRecordingBackdrop* backdrop = nullptr;
    void* file = nullptr;
};

TEST_F(CQtMenuServiceTest, ItemsSeparatorsAndSubmenusAreBuiltAndAnItemOfTheOtherKindIsReplaced)
{
    void* menu = service.NewMenu(gCString(u"Edit"), &handler, 12);
    EXPECT_EQ(service.MenuID(menu), 12u);
    EXPECT_EQ(service.MenuHandler(menu), &handler);
    service.SetItem(menu, 0, false, gCString(u"Undo"), 0xB2DFA041);
    service.SetItem(menu, 1, true, gCString(u"ignored"), 77);
    service.SetItem(menu, 2, false, gCString(u"Fill & Stroke"), 5);
    service.SetItem(menu, 4, false, gCString(u"too far"), 6);
    ASSERT_EQ(service.ItemCount(menu), 3);
    EXPECT_FALSE(service.IsSeparator(menu, 0));
    EXPECT_TRUE(service.IsSeparator(menu, 1));
    EXPECT_EQ(service.ItemTag(menu, 1), 0u) << "a separator has no tag";
    EXPECT_EQ(service.ItemTag(menu, 0), 0xB2DFA041u);
    EXPECT_EQ(U16(service.ItemTitle(menu, 2)), u"Fill & Stroke");
    EXPECT_TRUE(QKeySequence::mnemonic(Action(menu, 2)->text()).isEmpty()) << "the '&' is shown, not a mnemonic";
    EXPECT_EQ(Action(menu, 2)->iconText(), QStringLiteral("Fill & Stroke"));

    // The same kind keeps the item, its key and its submenu.
    void* sub = service.NewMenu(gCString(u"Recent"), &handler, 30);
    service.SetItemKeyText(menu, 2, gCString(u"Ctrl+F"));
    service.SetItemSubmenu(menu, 2, sub);
    QPointer<QAction> kept = Action(menu, 2);
    service.SetItem(menu, 2, false, gCString(u"Fill"), 8);
    EXPECT_EQ(Action(menu, 2), kept.data());
    EXPECT_EQ(service.ItemTag(menu, 2), 8u);
    EXPECT_EQ(U16(service.ItemKeyText(menu, 2)), u"Ctrl+F");
    EXPECT_EQ(service.ItemSubmenu(menu, 2), sub);
    EXPECT_EQ(static_cast<CQtMenu*>(sub)->parentWidget(), static_cast<CQtMenu*>(menu)) << "the menu owns it";
    EXPECT_EQ(static_cast<CQtMenu*>(sub)->menuAction(), Action(menu, 2)) << "titled by its item";

    // The other kind replaces it, its submenu with it.
    QPointer<CQtMenu> gone = static_cast<CQtMenu*>(sub);
    service.SetItem(menu, 2, true, gCString(), 0);
    service.SetItem(menu, 1, false, gCString(u"Redo"), 7);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(service.IsSeparator(menu, 2));
    EXPECT_EQ(service.ItemSubmenu(menu, 2), nullptr);
    EXPECT_EQ(service.ItemTag(menu, 1), 7u);
    EXPECT_EQ(U16(service.ItemTitle(menu, 1)), u"Redo");
    EXPECT_EQ(service.ItemCount(menu), 3);

    // A submenu given in place of another: the first goes.
    void* first = service.NewMenu(gCString(u"A"), nullptr, 31);
    void* second = service.NewMenu(gCString(u"B"), nullptr, 32);
    service.SetItemSubmenu(menu, 0, first);
    QPointer<CQtMenu> firstGone = static_cast<CQtMenu*>(first);
    service.SetItemSubmenu(menu, 0, second);
    QPointer<CQtMenu> secondGone = static_cast<CQtMenu*>(second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstGone.isNull());
    EXPECT_EQ(service.ItemSubmenu(menu, 0), second);

    service.RemoveAllItems(menu);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(service.ItemCount(menu), 0);
    EXPECT_TRUE(secondGone.isNull()) << "submenus go with their items";
    service.DeleteMenu(menu);
}

TEST_F(CQtMenuServiceTest, TheMenuBarIsTheMainWindowsOnly)
{
    EXPECT_EQ(service.MenuBar(), nullptr) << "no main window";
    CAppWindow* main = MakeMainWindow();
    auto* other = static_cast<CAppWindow*>(app.NewWindow());
    ASSERT_EQ(other->MakeWindow(CWindowBase::kResizable, gCRPoint(120, 80), gCRPoint(300, 20), gCString(), 0), 1);
    other->ShowWindow(1);
    void* bar = FillBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(main->m_pController->MenuBar(), static_cast<QMenuBar*>(bar));
    EXPECT_EQ(other->m_pController->MenuBar(), nullptr);
    EXPECT_EQ(service.MenuID(bar), 0u);
    EXPECT_EQ(service.MenuHandler(bar), nullptr);
    EXPECT_EQ(service.ItemSubmenu(bar, 0), file);
    EXPECT_EQ(service.PopUp(bar), 6) << "the bar is no popup";

    // Another main window takes the bar; the first gives its room back.
    const int bar0 = main->m_pController->MenuBarHeight();
    EXPECT_GT(bar0, 0);
    CAppBase::m_pMainWnd = other;
    EXPECT_EQ(service.MenuBar(), bar);
    EXPECT_EQ(other->m_pController->MenuBar(), static_cast<QMenuBar*>(bar));
    EXPECT_EQ(main->m_pController->MenuBar(), nullptr);
    EXPECT_EQ(main->m_pController->MenuBarHeight(), 0);
    EXPECT_EQ(main->m_pController->geometry().height(), 100);
    EXPECT_EQ(service.ItemCount(bar), 2) << "with its menus";
    other->DestroyWindow();
    EXPECT_EQ(service.ItemCount(bar), 2) << "the bar outlives its window";
}

// The client area stays what the framework made it: the bar is frame above
// it, taking room only while it has items.
TEST_F(CQtMenuServiceTest, TheBarStandsAboveTheClientAreaWhichKeepsItsSize)
{
    CAppWindow* window = MakeMainWindow();
    CQtWindowController* controller = window->m_pController;
    EXPECT_EQ(window->ClientArea(), gCRect(10, 20, 210, 120));
    (void)service.MenuBar();
    EXPECT_EQ(controller->MenuBarHeight(), 0) << "an empty bar takes no room";
    EXPECT_EQ(window->ClientArea(), gCRect(10, 20, 210, 120));

    FillBar();
    const int bar = controller->MenuBarHeight();
    ASSERT_GT(bar, 0);
    EXPECT_TRUE(controller->MenuBar()->isVisible());
    EXPECT_EQ(controller->geometry(), QRect(10, 20, 200, 100 + bar)) << "the frame's top stays";
    EXPECT_EQ(window->ClientArea(), gCRect(10, 20 + bar, 210, 120 + bar));
    EXPECT_EQ(window->m_nWidth, 200);
    EXPECT_EQ(window->m_nHeight, 100);
    EXPECT_EQ(controller->View()->geometry(), QRect(0, bar, 200, 100));
    // Desktop and pointer positions of the framework are the content's.
    const gCRect client = window->ClientArea();
    EXPECT_EQ(controller->View()->mapToGlobal(QPoint(0, 0)), QPoint(client.left, client.top));
    backdrop->m_aLog.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, bar + 7), QPointF(client.left + 5, client.top + 7),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(controller->windowHandle(), &press);
    EXPECT_EQ(backdrop->m_aLog, MenuLog({"L down 5,7"})) << "a press below the bar, in content coordinates";

    // Placing and sizing the client area leaves the bar above it.
    EXPECT_EQ(window->SetSizeAndPosition(30, 60, 300, 150, 0), 0);
    EXPECT_EQ(window->ClientArea(), gCRect(30, 60, 330, 210));
    EXPECT_EQ(controller->geometry(), QRect(30, 60 - bar, 300, 150 + bar));
    EXPECT_TRUE(Eventually([&] { return window->m_nHeight == 150; }));

    // Hidden with the system's menu, or emptied: no room.
    window->SetOSMenuHidden(1, 1);
    EXPECT_EQ(controller->MenuBarHeight(), 0);
    EXPECT_EQ(window->ClientArea(), gCRect(30, 60 - bar, 330, 210 - bar));
    window->SetOSMenuHidden(0, 1);
    EXPECT_EQ(window->ClientArea(), gCRect(30, 60, 330, 210));
    service.RemoveAllItems(service.MenuBar());
    EXPECT_EQ(controller->MenuBarHeight(), 0);
    EXPECT_FALSE(controller->MenuBar()->isVisible());
    EXPECT_EQ(window->ClientArea().Height(), 150);
}

// A bar filled while its changes are held gets its room once, at the last
// release, and then stands exactly as one filled change by change: the
// same height, frame, client area, view and visibility. A release that
// forgot the held changes leaves the filled bar without room.
TEST_F(CQtMenuServiceTest, ABarFilledWhileHeldTakesItsRoomAtTheLastRelease)
{
    struct SStanding
    {
        int bar;
        QRect frame;
        gCRect client;
        QRect view;
        bool visible;
    };
    auto standing = [](CAppWindow* window)
    {
        CQtWindowController* controller = window->m_pController;
        return SStanding{controller->MenuBarHeight(), controller->geometry(), window->ClientArea(),
                         controller->View()->geometry(), controller->MenuBar()->isVisible()};
    };
    CAppWindow* window = MakeMainWindow();
    FillBar();
    const SStanding plain = standing(window);
    ASSERT_GT(plain.bar, 0);

    struct SCase
    {
        const char* name;
        int holds; // nested holds around the filling
    };
    for (const SCase& c : {SCase{"one hold", 1}, SCase{"nested holds", 3}})
    {
        SCOPED_TRACE(c.name);
        service.RemoveAllItems(service.MenuBar());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(window->m_pController->MenuBarHeight(), 0);
        for (int k = 0; k < c.holds; ++k)
            service.HoldBarChanges();
        FillBar();
        EXPECT_EQ(window->m_pController->MenuBarHeight(), 0) << "held: the window has not heard yet";
        for (int k = 0; k < c.holds; ++k)
        {
            service.ReleaseBarChanges();
            if (k + 1 < c.holds)
            {
                EXPECT_EQ(window->m_pController->MenuBarHeight(), 0) << "an inner release tells nothing";
            }
        }
        const SStanding held = standing(window);
        EXPECT_EQ(held.bar, plain.bar);
        EXPECT_EQ(held.frame, plain.frame);
        EXPECT_EQ(held.client, plain.client);
        EXPECT_EQ(held.view, plain.view);
        EXPECT_EQ(held.visible, plain.visible);
    }

    // A hold over no change, or a release without a hold, leaves the bar
    // as it stands; a scope's hold is released with it.
    service.HoldBarChanges();
    service.ReleaseBarChanges();
    service.ReleaseBarChanges();
    EXPECT_EQ(window->m_pController->MenuBarHeight(), plain.bar);
    {
        CMenuService::CBarChangesHeld held(service);
        service.RemoveAllItems(service.MenuBar());
        EXPECT_EQ(window->m_pController->MenuBarHeight(), plain.bar);
    }
    EXPECT_EQ(window->m_pController->MenuBarHeight(), 0) << "emptied: the room goes at the release";
    EXPECT_FALSE(window->m_pController->MenuBar()->isVisible());
}

// A frameless window covering its screen keeps covering it: the bar takes
// the top of it.
TEST_F(CQtMenuServiceTest, AFullScreenWindowGivesTheBarTheTopOfTheScreen)
{
    CAppWindow* window = MakeMainWindow();
    FillBar();
    const int bar = window->m_pController->MenuBarHeight();
    ASSERT_GT(bar, 0);
    EXPECT_EQ(window->SetWindowSizeAndPosition(CWindowBase::kFullScreen, gCRPoint(-1, -1), nullptr, 1), 0);
    const gCRect desk = CQtWindow::DesktopRect(window);
    EXPECT_EQ(window->m_pController->geometry(), QRect(desk.left, desk.top, desk.Width(), desk.Height()));
    EXPECT_EQ(window->ClientArea(), gCRect(desk.left, desk.top + bar, desk.right, desk.bottom));
    EXPECT_TRUE(Eventually([&] { return window->m_nHeight == desk.Height() - bar; }));
}

TEST_F(CQtMenuServiceTest, AnItemShowsItsKeyButNoKeyRunsIt)
{
    CAppWindow* window = MakeMainWindow();
    FillBar();
    service.SetItemKeyText(file, 0, gCString(u"Ctrl+Z"));
    QAction* item = Action(file, 0);
    EXPECT_EQ(U16(service.ItemTitle(file, 0)), u"Item") << "the title alone";
    EXPECT_EQ(U16(service.ItemKeyText(file, 0)), u"Ctrl+Z");
    EXPECT_EQ(item->text(), QStringLiteral("Item\tCtrl+Z")) << "drawn in the shortcut column";
    EXPECT_TRUE(item->shortcut().isEmpty());
    EXPECT_TRUE(item->shortcuts().isEmpty());

    // The key through the shortcut map, as the window system gives it, and
    // with no content view in the way (it takes every key first).
    window->m_pController->activateWindow();
    ASSERT_TRUE(Eventually([&] { return QApplication::activeWindow() == window->m_pController; }));
    window->m_pController->View()->clearFocus();
    QWidget* focus = window->m_pController;
    EXPECT_FALSE(qt_sendShortcutOverrideEvent(focus, 0, Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(menus.m_aRuns.empty());
    // A bound key in its place runs: the path is the one keys take.
    int bound = 0;
    QObject::connect(item, &QAction::triggered, [&] { ++bound; });
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_TRUE(qt_sendShortcutOverrideEvent(focus, 0, Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(bound, 1);
}

TEST_F(CQtMenuServiceTest, AloneTheAltKeyLeavesTheKeyboardWithThePainting)
{
    CAppWindow* window = MakeMainWindow();
    FillBar();
    window->m_pController->activateWindow();
    ASSERT_TRUE(Eventually([&] { return QApplication::activeWindow() == window->m_pController; }));
    // Even with no view in the way (the content view takes every key
    // first): the window itself has the keys.
    window->m_pController->View()->clearFocus();
    QWidget* target = window->m_pController;
    // As the window system gives it: the shortcut map is asked first.
    (void)qt_sendShortcutOverrideEvent(target, 0, Qt::Key_Alt, Qt::AltModifier);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
    {
        QKeyEvent alt(type, Qt::Key_Alt, type == QEvent::KeyPress ? Qt::AltModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(target, &alt);
    }
    QCoreApplication::processEvents();
    QMenuBar* bar = window->m_pController->MenuBar();
    EXPECT_FALSE(bar->hasFocus());
    EXPECT_EQ(bar->activeAction(), nullptr);
}

// Each menu is asked about its items as it opens, with its own id; the
// bar's own items with -1, when the bar is pressed.
TEST_F(CQtMenuServiceTest, MenusAreTickedAndGreyedByTheManagerWithTheirIds)
{
    CAppWindow* window = MakeMainWindow();
    QMenuBar* bar = static_cast<QMenuBar*>(FillBar());
    menus.m_Ticked = {2};
    menus.m_Disabled = {3, 9};
    auto* fileMenu = static_cast<CQtMenu*>(file);
    fileMenu->popup(window->m_pController->mapToGlobal(QPoint(20, 20)));
    EXPECT_EQ(menus.m_aLog, MenuLog({"update 100", "clear", "ask 100 1", "ask 100 2", "ask 100 3"}));
    EXPECT_FALSE(Action(file, 0)->isChecked());
    EXPECT_TRUE(Action(file, 1)->isChecked());
    EXPECT_TRUE(Action(file, 0)->isEnabled());
    EXPECT_FALSE(Action(file, 2)->isEnabled());
    fileMenu->hide();
    EXPECT_EQ(menus.m_fValidationPass, 0) << "tracking ended";

    menus.m_aLog.clear();
    QAction* help = bar->actions().value(1);
    ASSERT_NE(help, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(bar->actionGeometry(help).center()),
                      QPointF(bar->mapToGlobal(bar->actionGeometry(help).center())), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    EXPECT_EQ(menus.m_aLog, MenuLog({"clear", "ask -1 9"}));
    EXPECT_FALSE(help->isEnabled());
    EXPECT_EQ(menus.m_fValidationPass, 0) << "a pass of its own";
    EXPECT_TRUE(menus.m_aRuns.empty()) << "a greyed item does not run";
}

// Chosen as a person chooses: the item reaches the manager once, with its
// menu's id and handler; an item of the bar's own with id 0 and none.
TEST_F(CQtMenuServiceTest, AChosenItemReachesTheManagerOnceWithItsMenusIdAndHandler)
{
    CAppWindow* window = MakeMainWindow();
    QMenuBar* bar = static_cast<QMenuBar*>(FillBar());
    (void)window;
    QAction* fileItem = bar->actions().value(0);
    Click(bar, bar->actionGeometry(fileItem).center());
    ASSERT_TRUE(Eventually([&] { return QApplication::activePopupWidget() == static_cast<CQtMenu*>(file); }))
        << "the bar opens its menu";
    QWidget* popup = QApplication::activePopupWidget();
    Key(popup, Qt::Key_Down);
    Key(popup, Qt::Key_Down);
    Key(popup, Qt::Key_Return);
    EXPECT_EQ(menus.m_aRuns, MenuLog({"100 2 handled"}));

    menus.m_aRuns.clear();
    Click(bar, bar->actionGeometry(bar->actions().value(1)).center());
    EXPECT_EQ(menus.m_aRuns, MenuLog({"0 9"}));
}

TEST_F(CQtMenuServiceTest, APopupReturnsOnceItClosedAfterTheChoiceRan)
{
    void* popup = service.NewMenu(gCString(u"Canvas"), &handler, 40);
    service.SetItem(popup, 0, false, gCString(u"Flip"), 11);
    service.SetItem(popup, 1, false, gCString(u"Rotate"), 12);
    EXPECT_EQ(service.PopUp(popup), 6) << "no main window";
    EXPECT_EQ(service.PopUp(nullptr), 6);
    MakeMainWindow();
    EXPECT_EQ(service.PopUp(nullptr), 6) << "no menu";

    const struct
    {
        std::vector<int> keys;
        MenuLog runs;
    } cases[] = {
        {{Qt::Key_Escape}, {}},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, {"40 12 handled"}},
    };
    for (const auto& c : cases)
    {
        menus.m_aRuns.clear();
        menus.m_aLog.clear();
        QTimer::singleShot(50, [&]
                           {
                               if (QWidget* shown = QApplication::activePopupWidget())
                                   for (int key : c.keys)
                                       Key(shown, key);
                           });
        // A popup that took no key still ends the test.
        QTimer::singleShot(kXvfbPatienceMs, [] { if (QWidget* shown = QApplication::activePopupWidget()) shown->close(); });
        EXPECT_EQ(service.PopUp(popup), 0);
        EXPECT_EQ(menus.m_aRuns, c.runs) << "by the time it returns";
        EXPECT_FALSE(static_cast<CQtMenu*>(popup)->isVisible());
        EXPECT_EQ(menus.m_aLog.front(), "update 40") << "validated as it opened";
    }
    service.DeleteMenu(popup);
}

// The program run by a test tells it where its content and its bar's items
// lie, so that the test needs no knowledge of fonts.
TEST_F(CQtMenuServiceTest, TheTestLogTellsTheContentsPlaceAndTheBarsItems)
{
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "menu-service-test.log";
    std::filesystem::remove(log);
    setenv("PIGMORA_TEST_LOG", log.c_str(), 1);
    CAppWindow* window = MakeMainWindow();
    QMenuBar* bar = static_cast<QMenuBar*>(FillBar());
    service.SetItem(bar, 1, false, gCString(u"Help & Tips"), 9);
    const int height = window->m_pController->MenuBarHeight();
    // The application's coming to the front, logged as its window shows,
    // is no part of what is looked at here.
    auto lines = [&]
    {
        std::ifstream in(log);
        MenuLog read;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("active ", 0) != 0)
                read.push_back(line);
        return read;
    };
    const auto rect = [&](QAction* a)
    {
        const QRect r = bar->actionGeometry(a);
        return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " " +
               std::to_string(r.height());
    };
    ASSERT_TRUE(Eventually([&] { return lines().size() >= 4; }));
    unsetenv("PIGMORA_TEST_LOG");
    const MenuLog written = lines();
    std::filesystem::remove(log);
    EXPECT_EQ(written.front(), "content 0 0 200 100") << "as the window showed";
    EXPECT_NE(std::find(written.begin(), written.end(), "content 0 " + std::to_string(height) + " 200 100"),
              written.end());
    const MenuLog items(written.end() - 3, written.end());
    EXPECT_EQ(items, MenuLog({"menubar 2", "baritem " + rect(bar->actions()[0]) + " File",
                              "baritem " + rect(bar->actions()[1]) + " Help & Tips"}));

    // An open menu: its items on the screen as validation left them, and
    // its closing.
    setenv("PIGMORA_TEST_LOG", log.c_str(), 1);
    menus.m_Ticked = {2};
    menus.m_Disabled = {3};
    auto* fileMenu = static_cast<CQtMenu*>(file);
    fileMenu->popup(QPoint(40, 50));
    fileMenu->hide();
    unsetenv("PIGMORA_TEST_LOG");
    const auto place = [&](long index)
    {
        const QRect r = fileMenu->actionGeometry(Action(file, index));
        const QPoint at = fileMenu->mapToGlobal(r.topLeft());
        return std::to_string(at.x()) + " " + std::to_string(at.y()) + " " + std::to_string(r.width()) + " " +
               std::to_string(r.height());
    };
    EXPECT_EQ(lines(), MenuLog({"menu 100 3", "menuitem " + place(0) + " 1 0 Item", "menuitem " + place(1) + " 1 1 Item",
                                "menuitem " + place(2) + " 0 0 Item", "menuclosed 100"}));
    std::filesystem::remove(log);
}
} // namespace
