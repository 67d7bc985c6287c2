#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CAppQt.h"
#include "CAppWindow.h"
#include "CQtContentView.h"
#include "CQtWindowController.h"
#include "ImageBackdrop.h"
#include "QtTestSupport.h"

// Windows on Qt's offscreen platform: one screen of 800 × 800, or the
// screens of a configuration file.
// Named, so that its helpers never meet another file's in a unity build.
namespace qtwindowtest
{
std::u16string Text(const gCString& s)
{
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

// A window as the application makes one: backdrop first, then the window.
CAppWindow* MakeWindow(CBackdropFace* backdrop, long flags, gCRPoint size, gCRPoint position)
{
    auto* window = new CAppWindow;
    if (backdrop)
        window->AttachBackdrop(backdrop, 1);
    EXPECT_EQ(window->MakeWindow(flags, size, position, gCString(), 0), 1);
    return window;
}

TEST(CQtWindow, TheClientAreaShowsTheBackdropsImage)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    auto* backdrop = new CImageBackdrop(0xFFFF0000);
    CAppWindow* window = MakeWindow(backdrop, CWindowBase::kResizable, gCRPoint(200, 100), gCRPoint(10, 20));
    EXPECT_EQ(window->m_fCreated, 1);
    EXPECT_EQ(window->ClientArea(), gCRect(10, 20, 210, 120));
    EXPECT_EQ(window->m_nWidth, 200);
    EXPECT_EQ(window->m_nHeight, 100);
    EXPECT_EQ(backdrop->m_Image.GetWidth(), 200) << "the backdrop follows the client size";
    window->ShowWindow(1);
    EXPECT_EQ(window->IsWindowVisible(), 1);

    QImage shown = window->m_pController->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(199, 99), 0xFFFF0000u);

    // The content is the image itself: what is drawn into it shows.
    backdrop->Fill(0xFF0000FF);
    shown = window->m_pController->grab().toImage();
    EXPECT_EQ(shown.pixel(100, 50), 0xFF0000FFu);

    // A resize by the user reaches the backdrop.
    window->m_pController->resize(300, 150);
    EXPECT_TRUE(Eventually([&] { return window->m_nWidth == 300; }));
    EXPECT_EQ(backdrop->m_Image.GetHeight(), 150);
    window->DestroyWindow();
    EXPECT_EQ(CAppBase::m_awndWindows.GetSize(), 0);
}

// A window of its own draws every pixel of its view, with no fill of Qt's
// under the image: where the image does not reach, or while there is none,
// the view shows white. A palette lets the desktop show instead.
TEST(CQtWindow, AWindowsViewIsDrawnWholeTheImageAndWhiteBeyondIt)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    auto* backdrop = new CImageBackdrop(0xFF00FF00);
    CAppWindow* window = MakeWindow(backdrop, CWindowBase::kResizable, gCRPoint(200, 100), gCRPoint(10, 20));
    QWidget* view = window->m_pController->View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->testAttribute(Qt::WA_OpaquePaintEvent));
    window->ShowWindow(1);
    CImage small;
    ASSERT_EQ(small.SetSize(50, 40), 0);
    {
        CImNav nav(&small);
        nav.Fill(CPixel(0xFF0000FFu));
    }
    const struct
    {
        const char* name;
        CImage* image;
        uint32_t inside, beyond; // at (10, 10) and at (120, 70)
    } cases[] = {
        {"the whole image", &backdrop->m_Image, 0xFF00FF00u, 0xFF00FF00u},
        {"an image smaller than the view", &small, 0xFF0000FFu, 0xFFFFFFFFu},
        {"no image", nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        backdrop->m_imBackdrop = c.image;
        const QImage shown = view->grab().toImage();
        EXPECT_EQ(shown.pixel(10, 10), c.inside);
        EXPECT_EQ(shown.pixel(120, 70), c.beyond);
    }
    backdrop->m_imBackdrop = &backdrop->m_Image;
    window->DestroyWindow();
    const CQtWindowController palette(nullptr, CQtWindowController::kPalette);
    ASSERT_NE(palette.View(), nullptr);
    EXPECT_FALSE(palette.View()->testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(CQtWindow, AWindowWithoutABackdropGetsADefaultOne)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    {
        // With no default root installed the window is made without one.
        CAppWindow* bare = MakeWindow(nullptr, CWindowBase::kResizable, gCRPoint(200, 100), gCRPoint(0, 0));
        EXPECT_EQ(bare->GetBackdrop(), nullptr);
        EXPECT_EQ(bare->OnSize(150, 90), 0);
        bare->DestroyWindow();
    }
    CDefaultBackdropStub defaultBackdrop;
    CAppWindow* window = MakeWindow(nullptr, CWindowBase::kResizable, gCRPoint(320, 240), gCRPoint(0, 0));
    ASSERT_NE(window->GetBackdrop(), nullptr);
    EXPECT_EQ(window->GetBackdrop()->m_pwndWindow, window);
    EXPECT_EQ(window->GetBackdrop()->Width(), 320);
    ASSERT_EQ(window->SetWindowTitle(gCString(u"Gr\u00fc\u00dfe")), 0);
    EXPECT_EQ(Text(window->WindowTitle()), u"Gr\u00fc\u00dfe");
    window->SetOpacity(0.5f);
    EXPECT_NEAR(window->Opacity(), 0.5f, 1.0f / 255) << "kept in eight bits";
    window->DestroyWindow();
}

TEST(CQtWindow, BadSizesAndAMissingQtWindow)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    auto* window = new CAppWindow;
    EXPECT_EQ(window->SetDisplayMode(0, 600, 0), 6);
    EXPECT_EQ(window->SetSize(-5L, 10L, 0L), 6);
    EXPECT_EQ(window->SetSize(10L, 0L, 0L), 6);
    EXPECT_EQ(window->SetSizeAndPosition(0, 0, 10, 10, 0), 10);
    EXPECT_FLOAT_EQ(window->Opacity(), 1.0f);
    EXPECT_EQ(window->ClientArea(), gCRect());
    EXPECT_EQ(window->Position(), gCPoint());
    EXPECT_TRUE(window->WindowTitle().IsEmpty());
    // Without a Qt window the size is still recorded.
    EXPECT_EQ(window->SetDisplayMode(300, 200, 0), 0);
    EXPECT_EQ(window->m_nWidth, 300);
    window->DestroyWindow();
}

TEST(CQtWindow, AFullScreenWindowIsFramelessAndGetsItsFrameBack)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    CAppWindow* window = MakeWindow(nullptr, CWindowBase::kResizable, gCRPoint(300, 200), gCRPoint(50, 60));
    EXPECT_EQ(window->m_pController->Style(), int(CQtWindowController::kStandard));
    EXPECT_EQ(window->m_fFullScreen, 0);
    // Twice: the second time the window is frameless already.
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(window->SetWindowSizeAndPosition(CWindowBase::kFullScreen, gCRPoint(-1, -1), nullptr, 1), 0);
    EXPECT_EQ(window->m_pController->Style(), 0);
    EXPECT_EQ(window->m_fFullScreen, 1);
    EXPECT_EQ(window->ClientArea(), gCRect(0, 0, 800, 800));
    gCRPoint position(50, 60);
    window->SetWindowSizeAndPosition(0, gCRPoint(300, 200), &position, 1);
    EXPECT_EQ(window->m_pController->Style(), int(CQtWindowController::kStandard));
    EXPECT_EQ(window->m_fFullScreen, 0);
    EXPECT_EQ(window->ClientArea(), gCRect(50, 60, 350, 260));
    window->DestroyWindow();
}

// Which window the pointer is in is told by the crossings the window system
// sends (on the offscreen platform, moving the pointer sends them).
TEST(CQtWindow, ThePointerIsInTheWindowItLastEnteredWhileThatShows)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    CAppWindow* left = MakeWindow(nullptr, CWindowBase::kResizable, gCRPoint(200, 100), gCRPoint(10, 20));
    CAppWindow* right = MakeWindow(nullptr, CWindowBase::kResizable, gCRPoint(200, 100), gCRPoint(400, 20));
    left->ShowWindow(1);
    right->ShowWindow(1);
    ASSERT_TRUE(Eventually([&] { return left->m_pController->windowHandle()->isExposed() &&
                                        right->m_pController->windowHandle()->isExposed(); }));
    struct
    {
        QPoint at;
        bool hideLeft;
        long inLeft, inRight;
        const char* what;
    } cases[] = {
        {QPoint(60, 70), false, 1, 0, "in the left window"},
        {QPoint(450, 70), false, 0, 1, "in the right one"},
        {QPoint(300, 400), false, 0, 0, "on the bare desktop"},
        {QPoint(60, 70), true, 0, 0, "in a window that was hidden since"},
    };
    for (const auto& c : cases)
    {
        QCursor::setPos(c.at);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (c.hideLeft)
            left->ShowWindow(0);
        EXPECT_EQ(left->IsMouseInWindow(), c.inLeft) << c.what;
        EXPECT_EQ(right->IsMouseInWindow(), c.inRight) << c.what;
    }
    left->DestroyWindow();
    right->DestroyWindow();
}

// Two screens side by side, the second lower down.
class CTwoScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One file per process: tests run side by side.
        const std::string file =
            std::string(std::getenv("TMPDIR")) + "/two-screens-" + std::to_string(getpid()) + ".json";
        QFile config(QString::fromStdString(file));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(R"({"screens": [
            {"name": "A", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "dpr": 1},
            {"name": "B", "x": 1440, "y": 100, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1}]})");
        config.close();
        m_sFile = file;
        m_pPlatform = std::make_unique<CEnv>("QT_QPA_PLATFORM", "offscreen:configfile=" + file);
        m_pApplication = std::make_unique<QApplication>(g_argc, g_argv);
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
    }
    void TearDown() override
    {
        m_pApplication.reset();
        m_pPlatform.reset();
        std::remove(m_sFile.c_str());
    }

    std::string m_sFile;
    std::unique_ptr<CEnv> m_pPlatform;
    std::unique_ptr<QApplication> m_pApplication;
};

TEST_F(CTwoScreens, TheDesktopOfAPointAndOfAWindowAreTheirScreens)
{
    EXPECT_EQ(CQtWindow::TotalDesktopArea(), gCRRect(0, 0, 2240, 900));
    // Edges belong to the screen; where two meet the first screen wins.
    EXPECT_EQ(CQtWindow::DesktopRectForPoint(gCPoint(1441, 700)), gCRect(1440, 100, 2240, 700));
    EXPECT_EQ(CQtWindow::DesktopRectForPoint(gCPoint(1440, 300)), gCRect(0, 0, 1440, 900));
    EXPECT_EQ(CQtWindow::DesktopRectForPoint(gCPoint(2000, 50)), gCRect()) << "on no screen";
    CAppQt app;
    EXPECT_EQ(CQtWindow::DesktopRect(nullptr), gCRect(0, 0, 1440, 900)) << "no main window";
    CAppWindow* window = MakeWindow(nullptr, 0, gCRPoint(200, 100), gCRPoint(1500, 200));
    EXPECT_EQ(CQtWindow::DesktopRect(window), gCRect(1440, 100, 2240, 700));
    window->DestroyWindow();
}

TEST_F(CTwoScreens, CentringAndFractionsCountFromTheScreensOwnCorner)
{
    CAppQt app;
    CAppWindow* window = MakeWindow(nullptr, 0, gCRPoint(200, 100), gCRPoint(1500, 200));
    ASSERT_EQ(window->ClientArea(), gCRect(1500, 200, 1700, 300));
    // Made without kResizable: the user cannot resize it.
    window->m_pController->resize(300, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ClientArea(), gCRect(1500, 200, 1700, 300));

    EXPECT_EQ(window->CentreWindow(1), 0);
    EXPECT_EQ(window->ClientArea(), gCRect(1440 + 300, 100 + 250, 1440 + 500, 100 + 350));

    EXPECT_EQ(window->SetPosition(0.25f, 0.5f, 1), 0);
    EXPECT_EQ(window->ClientArea().left, 1440 + 200);
    EXPECT_EQ(window->ClientArea().top, 100 + 300);

    // Centring flags place the target on the screen of the window too.
    long menuHidden = 1;
    const gCRRect target = window->GetWindowTargetSizeAndPosition(
        CWindowBase::kCentreH | CWindowBase::kCentreV, gCRPoint(200, 100), nullptr, menuHidden);
    EXPECT_EQ(target, gCRRect(1440 + 300, 100 + 250, 1440 + 500, 100 + 350));
    EXPECT_EQ(menuHidden, 0);

    // The main window's display mode centres it on its own screen.
    CAppBase::m_pMainWnd = window;
    EXPECT_EQ(window->SetDisplayMode(400, 300, 0), 0);
    EXPECT_EQ(window->ClientArea(), gCRect(1440 + 200, 100 + 150, 1440 + 600, 100 + 450));

    // A fractional position names a point of the screen that holds it.
    gCRPoint fraction(0.5f, 0.5f);
    const gCRRect onA = window->GetWindowTargetSizeAndPosition(CWindowBase::kFractionalPos, gCRPoint(200, 100),
                                                               &fraction, menuHidden);
    EXPECT_EQ(onA, gCRRect(720, 450, 920, 550));
    window->DestroyWindow();
}

// While the application makes a window and its interface, a show waits:
// the window system sees the window once it is whole.
TEST(CQtWindow, AShowAskedForWhileTheWindowIsHeldWaitsForTheRelease)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    CAppWindow* window = MakeWindow(new CImageBackdrop(0xFFFF0000), 0, gCRPoint(60, 40), gCRPoint(0, 0));
    window->m_fHoldShow = 1;
    EXPECT_EQ(window->ShowWindow(1), 0);
    EXPECT_EQ(window->IsWindowVisible(), 0);
    EXPECT_FALSE(window->m_pController->isVisible());
    window->m_fHoldShow = 0;
    EXPECT_EQ(window->ShowWindow(1), 0);
    EXPECT_EQ(window->IsWindowVisible(), 1);
    window->DestroyWindow();
}

// A window placed while hidden shows where and as large as it was placed,
// even when the window system's late notice of an earlier size took the
// size back meanwhile (seen for a pane shown after a modal file dialog).
TEST(CQtWindow, AHiddenWindowShowsAtTheSizeLastSetEvenIfItsSizeWasTakenBack)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    CAppWindow* window = MakeWindow(nullptr, CWindowBase::kResizable, gCRPoint(10, 10), gCRPoint(0, 0));
    EXPECT_EQ(window->SetSizeAndPosition(120, 80, 265, 335, 0), 0);
    const QRect placed = window->m_pController->geometry();
    EXPECT_EQ(placed.size(), QSize(265, 335));
    window->m_pController->resize(10, 10); // the stale notice
    EXPECT_EQ(window->ShowWindow(1), 0);
    EXPECT_EQ(window->m_pController->geometry(), placed);
    window->DestroyWindow();
}

} // namespace qtwindowtest
