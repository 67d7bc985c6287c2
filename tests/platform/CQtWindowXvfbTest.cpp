#include <QApplication>
#include <QGuiApplication>
#include <xcb/xcb.h>
#include <QImage>
#include <QMenu>
#include <QWindow>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

#include "CAppWindow.h"
#include "CPaletteWindow.h"
#include "ImageBackdrop.h"
#include "QtTestSupport.h"
#include "XvfbDesktop.h"

namespace
{
TEST_F(CXvfbDesktop, FrameworkAndScreenCoordinatesAreTheSameAndRectanglesStayOrdered)
{
    EXPECT_EQ(CQtWindow::TotalDesktopArea(), gCRRect(0, 0, 1440, 900));
    EXPECT_EQ(CQtWindow::DesktopRect(nullptr), gCRect(0, 0, 1440, 900));
    gCRPoint point(10, 20);
    EXPECT_EQ(CQtWindow::FenwixToQt(point), gCRPoint(10, 20));
    EXPECT_EQ(CQtWindow::QtToFenwix(point), gCRPoint(10, 20));
    struct
    {
        gCRRect rect;
        gCRRect ordered;
    } cases[] = {
        {gCRRect(10, 20, 110, 220), gCRRect(10, 20, 110, 220)},
        {gCRRect(10, 220, 110, 20), gCRRect(10, 20, 110, 220)},
        {gCRRect(110, 20, 10, 220), gCRRect(10, 20, 110, 220)},
    };
    for (const auto& c : cases)
    {
        gCRRect there = c.rect;
        EXPECT_EQ(CQtWindow::FenwixToQt(there), c.ordered);
        EXPECT_LE(there.top, there.bottom);
        gCRRect back = c.rect;
        EXPECT_EQ(CQtWindow::QtToFenwix(back), c.ordered);
    }
}

TEST_F(CXvfbDesktop, ASizeAsLargeAsTheDesktopMakesTheWindowFullScreen)
{
    CAppWindow* window = NewWindow();
    window->m_nWidth = 640;
    window->m_nHeight = 480;
    window->m_fOSMenuHidden = 1;
    struct
    {
        gCRPoint size;
        gCRRect target;
        long fullScreen;
        long menuHidden;
    } cases[] = {
        {gCRPoint(1440, 900), gCRRect(0, 0, 1440, 900), 1, 1},
        {gCRPoint(2000, 1000), gCRRect(0, 0, 1440, 900), 1, 1},
        {gCRPoint(1440, 899), gCRRect(0, 0, 1440, 899), 0, 0},
        {gCRPoint(800, 600), gCRRect(0, 0, 800, 600), 0, 0},
        // (-1, -1) keeps the current size.
        {gCRPoint(-1, -1), gCRRect(0, 0, 640, 480), 0, 0},
    };
    for (const auto& c : cases)
    {
        long menuHidden = -7;
        EXPECT_EQ(window->GetWindowTargetSizeAndPosition(0, c.size, nullptr, menuHidden), c.target)
            << c.size.x << "x" << c.size.y;
        EXPECT_EQ(window->m_fFullScreen, c.fullScreen);
        EXPECT_EQ(menuHidden, c.menuHidden);
    }

    // Made that large, the window covers the screen.
    ASSERT_EQ(window->MakeWindow(0, gCRPoint(1600, 1000), gCRPoint(0, 0), gCString(), 0), 1);
    EXPECT_EQ(window->m_fFullScreen, 1);
    EXPECT_EQ(window->ClientArea(), gCRect(0, 0, 1440, 900));
    window->DestroyWindow();
}

TEST_F(CXvfbDesktop, SizesAreCheckedClampedAndCentred)
{
    CAppWindow* window = NewWindow();
    ASSERT_EQ(window->MakeWindow(CWindowBase::kResizable, gCRPoint(300, 200), gCRPoint(40, 30), gCString(), 0), 1);
    EXPECT_EQ(window->SetSize(-5L, 10L, 0L), 6);
    EXPECT_EQ(window->SetDisplayMode(0, 600, 0), 6);
    EXPECT_EQ(window->ClientArea(), gCRect(40, 30, 340, 230));

    EXPECT_EQ(window->SetSize(2000L, 500L, 0L), 0);
    EXPECT_EQ(window->ClientArea(), gCRect(40, 30, 40 + 1440, 530)) << "no wider than the desktop";

    EXPECT_EQ(window->SetDisplayMode(640, 480, 0), 0);
    EXPECT_EQ(window->ClientArea(), gCRect(400, 210, 1040, 690));
    EXPECT_EQ(window->m_nWidth, 640);
    EXPECT_EQ(window->GetBackdrop()->Width(), 640);

    EXPECT_EQ(window->SetSizeAndPosition(5, 6, 70, 80, 0), 0);
    EXPECT_EQ(window->ClientArea(), gCRect(5, 6, 75, 86));
    window->DestroyWindow();
}

TEST_F(CXvfbDesktop, AWindowWhoseImageIsRedShowsRedOnTheScreen)
{
    CAppWindow* window = NewWindow();
    auto* backdrop = new CImageBackdrop(0xFFFF0000);
    ASSERT_TRUE(ShowCentred(window, backdrop, u"Red"));
    ASSERT_EQ(backdrop->m_Image.GetWidth(), 300);

    // What the X server shows at the middle of the window.
    const gCRect client = window->ClientArea();
    const int x = (client.left + client.right) / 2;
    const int y = (client.top + client.bottom) / 2;
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot;
    EXPECT_TRUE(Eventually(
        [&]
        {
            shot = screen->grabWindow(0, x - 5, y - 5, 10, 10).toImage();
            return !shot.isNull() && shot.pixel(5, 5) == 0xFFFF0000u;
        }))
        << std::hex << (shot.isNull() ? 0u : shot.pixel(5, 5));
    // and beside it, the bare screen.
    QImage beside;
    EXPECT_TRUE(Eventually(
        [&]
        {
            beside = screen->grabWindow(0, client.left - 10, y, 5, 5).toImage();
            return !beside.isNull() && beside.pixel(2, 2) != 0xFFFF0000u;
        }));
    window->DestroyWindow();
}

// A window large enough for its backing store to be made and faulted in as
// it shows, and one too small for that, show their whole image at their
// first drawing: no part of the store is left as it was made.
TEST_F(CXvfbDesktop, AWindowShowsItsWholeImageAtItsFirstDrawingWhateverItsSize)
{
    const struct
    {
        float width, height;
        uint32_t colour;
    } cases[] = {
        {300, 200, 0xFF2040C0u},
        {900, 600, 0xFFC04020u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CAppWindow* window = NewWindow();
        auto* backdrop = new CImageBackdrop(c.colour);
        window->AttachBackdrop(backdrop, 1);
        ASSERT_EQ(window->MakeWindow(CWindowBase::kCentreH | CWindowBase::kCentreV, gCRPoint(c.width, c.height),
                                     gCRPoint(0, 0), gCString(u"Whole"), 0),
                  1);
        window->ShowWindow(1);
        const QImage shot = ClientShotWhen(window,
                                           [&](const QImage& image)
                                           {
                                               for (int y = 0; y < image.height(); ++y)
                                                   for (int x = 0; x < image.width(); ++x)
                                                       if (image.pixel(x, y) != c.colour)
                                                           return false;
                                               return true;
                                           });
        EXPECT_EQ(shot.width(), int(c.width));
        EXPECT_EQ(shot.height(), int(c.height));
        window->DestroyWindow();
    }
}

// Without a window manager the window system gives the focus of a window
// that goes to nobody: the application counts as gone to the background and
// closes its menus. A window hidden while it holds the focus hands it to
// the painting's window first, also when the focus came to it while a menu
// was open (the menu's own focus and the active window then tell nothing).
TEST_F(CXvfbDesktop, AWindowHiddenWithTheFocusUnderAnOpenMenuHandsItOnAndTheMenuStays)
{
    CAppWindow* main = NewWindow();
    ASSERT_TRUE(ShowCentred(main, new CImageBackdrop(0xFFFF0000), u"Painting"));
    CAppBase::m_pMainWnd = main;
    QWindow* mainHandle = main->m_pController->windowHandle();
    ASSERT_TRUE(Eventually([&] { return QGuiApplication::focusWindow() == mainHandle; }));

    auto menu = std::make_unique<QMenu>(main->m_pController);
    for (const char* title : {"One", "Two", "Three"})
        (void)menu->addAction(QString::fromLatin1(title));
    const gCRect client = main->ClientArea();
    menu->popup(QPoint(client.left + 20, client.top + 20));
    ASSERT_TRUE(Eventually([&] { return menu->windowHandle() && menu->windowHandle()->isExposed(); }));

    // A pane's window, as the program's panes have.
    auto* pane = new CPaletteWindow;
    pane->AttachBackdrop(new CImageBackdrop(0xFF0000FF), 0);
    ASSERT_EQ(pane->MakeWindow(gCRect(1200, 700, 1320, 780), 0, 0), 1);
    pane->ShowWindow(1);
    QWindow* paneHandle = pane->m_pController->windowHandle();
    ASSERT_TRUE(Eventually([&] { return QGuiApplication::focusWindow() == paneHandle; }))
        << "a window shown takes the focus";
    ASSERT_TRUE(menu->isVisible());

    pane->ShowWindow(0);
    EXPECT_TRUE(Eventually([&] { return QGuiApplication::focusWindow() == mainHandle; }))
        << "the painting's window has the focus";
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_TRUE(menu->isVisible()) << "the menu is still open";
    menu.reset();
    pane->DestroyWindow();
    CAppBase::m_pMainWnd = nullptr;
    main->DestroyWindow();
}

// The window that has the X server's keyboard focus, as the server says.
xcb_window_t InputFocus()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return XCB_WINDOW_NONE;
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    free(reply);
    return focus;
}

// A window that only reports (the progress bar of an undo or a save) comes
// and goes while the painter types: it never takes the focus, so no key
// meant for the painting lands in it, however its showing and the keys
// interleave.
TEST_F(CXvfbDesktop, AWindowThatLeavesTheFocusComesAndGoesWithoutTakingIt)
{
    CAppWindow* main = NewWindow();
    ASSERT_TRUE(ShowCentred(main, new CImageBackdrop(0xFFFF0000), u"Painting"));
    CAppBase::m_pMainWnd = main;
    QWindow* mainHandle = main->m_pController->windowHandle();
    ASSERT_TRUE(Eventually([&] { return QGuiApplication::focusWindow() == mainHandle; }));

    auto* bar = new CPaletteWindow;
    bar->SetLeavesFocus(1);
    bar->AttachBackdrop(new CImageBackdrop(0xFF0000FF), 0);
    ASSERT_EQ(bar->MakeWindow(gCRect(600, 400, 820, 444), 0, 0), 1);
    EXPECT_FALSE(bar->m_pController->TakesFocus());
    bar->ShowWindow(1);
    QWindow* barHandle = bar->m_pController->windowHandle();
    ASSERT_TRUE(Eventually([&] { return barHandle->isExposed(); }));
    // The X server's focus, asked once the bar is on the screen: what a key
    // pressed now reaches.
    EXPECT_EQ(InputFocus(), mainHandle->winId()) << "the painting's window keeps the keys";
    EXPECT_EQ(QGuiApplication::focusWindow(), mainHandle);

    bar->ShowWindow(0);
    EXPECT_EQ(InputFocus(), mainHandle->winId());
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    bar->DestroyWindow();
    CAppBase::m_pMainWnd = nullptr;
    main->DestroyWindow();
}

// A prompt over a dialog: when the prompt goes, the focus goes back to the
// dialog, whose keys the painter types next, not to the painting's window;
// and the application stays in front with the dialog still up.
TEST_F(CXvfbDesktop, APromptHiddenWithTheFocusHandsItBackToTheDialogUnderIt)
{
    CAppWindow* main = NewWindow();
    ASSERT_TRUE(ShowCentred(main, new CImageBackdrop(0xFFFF0000), u"Painting"));
    CAppBase::m_pMainWnd = main;
    QWindow* mainHandle = main->m_pController->windowHandle();
    ASSERT_TRUE(Eventually([&] { return QGuiApplication::focusWindow() == mainHandle; }));

    const auto show = [](const gCRect& place)
    {
        auto* window = new CPaletteWindow;
        window->AttachBackdrop(new CImageBackdrop(0xFF0000FF), 0);
        EXPECT_EQ(window->MakeWindow(place, 0, 0), 1);
        window->ShowWindow(1);
        return window;
    };
    CPaletteWindow* dialog = show(gCRect(1000, 600, 1200, 760));
    QWindow* dialogHandle = dialog->m_pController->windowHandle();
    ASSERT_TRUE(Eventually([&] { return QGuiApplication::focusWindow() == dialogHandle; }));
    CPaletteWindow* prompt = show(gCRect(1050, 640, 1150, 700));
    QWindow* promptHandle = prompt->m_pController->windowHandle();
    ASSERT_TRUE(Eventually([&] { return QGuiApplication::focusWindow() == promptHandle; }));

    prompt->ShowWindow(0);
    EXPECT_TRUE(Eventually([&] { return QGuiApplication::focusWindow() == dialogHandle; }))
        << "the dialog has the focus back";
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_NE(dialog->IsWindowVisible(), 0) << "the dialog is still up";
    prompt->DestroyWindow();
    dialog->DestroyWindow();
    CAppBase::m_pMainWnd = nullptr;
    main->DestroyWindow();
}
} // namespace
