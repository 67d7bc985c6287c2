// The toolkit's splash window, the static widget and the GL widget in real
// windows on an X server of the test's own.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "CAlertService.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CGLSurfaceService.h"
#include "CGLWidget.h"
#include "CHeadlessAlertService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CPaletteWindow.h"
#include "CQtGLSurfaceService.h"
#include "CQtScreenService.h"
#include "CScopedService.h"
#include "CScreenService.h"
#include "CSplashScreen.h"
#include "CSplashWindow.h"
#include "CStaticWidget.h"
#include "XvfbDesktop.h"

namespace
{
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// Returns a plain pointer that the caller hands on to a splash or a backdrop; nothing here deletes
// it.
CCoWidget* Panel(uint32_t colour, const gCRect& rect)
{
    auto* widget = new CCoWidget;
    (void)widget->SetClientColour(CPixel(colour), 0);
    (void)widget->SetVisibility(1, 0);
    (void)widget->SetPosition(rect.left, rect.top, 0);
    (void)widget->SetSize(rect.Width(), rect.Height(), 0);
    return widget;
}

// The screen's pixels at a rectangle, as soon as the check holds of them.
bool ScreenShows(const gCRect& rect, const std::function<bool(const QImage&)>& check)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return Eventually(
        [&]
        {
            // Each try grabs the screen afresh, because the server may show a drawing late. The
            // image starts at the rectangle's corner, so checks use coordinates relative to it,
            // and a null grab is retried before the check reads pixels.
            const QImage shot = screen->grabWindow(0, rect.left, rect.top, rect.Width(), rect.Height()).toImage();
            return !shot.isNull() && check(shot);
        });
}
} // namespace

// Adds the real screen and GL surface services, a headless alert service and the splash window
// hook to the private desktop. SetUp builds on the base's running application, and TearDown undoes
// the steps in reverse before the base takes that application down.
class CSplashXvfbTest : public CXvfbDesktop
{
protected:
    void SetUp() override
    {
        CXvfbDesktop::SetUp();
        m_pScreens = std::make_unique<CQtScreenService>();
        // The installation is given only a raw pointer, so the service has to outlive it.
        m_pInstallScreens = std::make_unique<CScopedService<CScreenService>>(m_pScreens.get());
        m_pSurfaces = std::make_unique<CQtGLSurfaceService>();
        m_pInstallSurfaces = std::make_unique<CScopedService<CGLSurfaceService>>(m_pSurfaces.get());
        // The hook is static and would carry over into later tests if TearDown did not clear it.
        CSplashWindowFace::m_pNewWindow = &CSplashWindow::New;
    }
    void TearDown() override
    {
        CSplashWindowFace::m_pNewWindow = nullptr;
        // Each installation goes before the service it points to.
        m_pInstallSurfaces.reset();
        m_pSurfaces.reset();
        m_pInstallScreens.reset();
        m_pScreens.reset();
        CXvfbDesktop::TearDown();
    }
    // A palette window at the rectangle with its backdrop, shown.
    CBackdrop* ShownPalette(const gCRect& rect)
    {
        // Kept in the fixture so that the test can destroy the window at its end; TearDown does
        // not do it.
        m_pPalette = new CPaletteWindow;
        EXPECT_EQ(m_pPalette->MakeWindow(rect, 0, 0), 1);
        auto* backdrop = dynamic_cast<CBackdrop*>(m_pPalette->GetBackdrop());
        backdrop->CreationComplete();
        (void)m_pPalette->ShowWindow(1);
        return backdrop;
    }

    CHeadlessAlertService alerts;
    // Declared after the alert service, so it is destroyed first and never refers to a dead
    // service.
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
    std::unique_ptr<CQtScreenService> m_pScreens;
    std::unique_ptr<CScopedService<CScreenService>> m_pInstallScreens;
    std::unique_ptr<CQtGLSurfaceService> m_pSurfaces;
    std::unique_ptr<CScopedService<CGLSurfaceService>> m_pInstallSurfaces;
    CPaletteWindow* m_pPalette = nullptr;
};

TEST_F(CSplashXvfbTest, ASplashIsFramelessAtItsAreaShowingItsWidgetAndDestroyClearsIt)
{
    // Started first so that the check further down can tell whether the beat is running again once
    // the splash is up.
    m_pApp->StartHeartbeat();
    CWidget::CPositioner place;
    place.m_rWidth = 120;
    place.m_rHeight = 80;
    place.m_fXCentre = 1;
    place.m_fYCentre = 1;
    const gCRect area = CSplashScreen::CalcArea(nullptr, &place);
    // Centred on the 1440 by 900 desktop: (1440 - 120) / 2 = 660 and (900 - 80) / 2 = 410, and
    // adding the size gives 780 and 490.
    ASSERT_EQ(area, gCRect(660, 410, 780, 490));
    // The panel is only 60 by 40 while the positioner asks for 120 by 80, so part of the backdrop
    // stays uncovered. The null title yields the default one checked below.
    CSplashScreen* splash = CSplashScreen::CreateSplash(Panel(kRed, gCRect(0, 0, 60, 40)), nullptr, &place, 0, 1);
    ASSERT_NE(splash, nullptr);
    CSplashWindow* window = CSplashWindow::m_pwndSplashWind;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(splash->m_pwndSplash, window);
    EXPECT_EQ(window->GetBackdrop(), splash);
    EXPECT_EQ(splash->Width(), 120);
    EXPECT_EQ(window->WindowTitle(), gCString(u"Splash Screen"));
    EXPECT_TRUE(window->m_pController->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Making the window stopped the heartbeat; the splash started it again.
    EXPECT_EQ(m_pApp->IsBeating(), 1);
    // The widget at the top left; the backdrop's background beside it.
    EXPECT_TRUE(ScreenShows(area,
                            [](const QImage& shot)
                            { return shot.pixel(10, 10) == kRed && shot.pixel(100, 60) == 0xFF303050u; }));
    // Destroying the splash also resets the static window pointer, which is read again here
    // because the local copy would not show it.
    ASSERT_EQ(splash->Destroy(), 0);
    EXPECT_EQ(CSplashWindow::m_pwndSplashWind, nullptr);
}

TEST_F(CSplashXvfbTest, WithBackingTheSplashIsOpaqueBlackUnderItsWidget)
{
    CWidget::CPositioner place;
    place.m_rWidth = 100;
    place.m_rHeight = 50;
    place.m_rX = 30;
    place.m_rY = 40;
    // The fourth argument, 1 here and 0 in the test before, asks for the backing. Without
    // centring, the area runs from (30, 40) to (130, 90).
    CSplashScreen* splash =
        CSplashScreen::CreateSplash(Panel(kBlue, gCRect(0, 0, 20, 20)), "Starting", &place, 1, 1);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(CSplashWindow::m_pwndSplashWind->WindowTitle(), gCString(u"Starting"));
    EXPECT_EQ(splash->GetColourAtPoint(gCPoint(5, 5)).Value(), kBlue);
    // (60, 30) lies outside the 20 by 20 panel, so the backing itself is read, first from the
    // splash and then from the screen.
    EXPECT_EQ(splash->GetColourAtPoint(gCPoint(60, 30)).Value(), 0xFF000000u);
    EXPECT_TRUE(ScreenShows(gCRect(30, 40, 130, 90),
                            [](const QImage& shot) { return shot.pixel(60, 30) == 0xFF000000u; }));
    ASSERT_EQ(splash->Destroy(), 0);
}

TEST_F(CSplashXvfbTest, AFrozenStaticWidgetKeepsShowingItsSnapshot)
{
    const gCRect at(300, 200, 420, 280);
    CBackdrop* backdrop = ShownPalette(at);
    CCoWidget* beneath = Panel(kBlue, gCRect(0, 0, 120, 80));
    ASSERT_EQ(backdrop->AddChild(beneath, 0), 0);
    auto* frozen = new CStaticWidget;
    (void)frozen->SetVisibility(1, 0);
    (void)frozen->SetPosition(20, 20, 0);
    (void)frozen->SetSize(40, 30, 0);
    auto* picture = new CImage(40, 30, 0);
    ASSERT_EQ(frozen->SetImage(picture, 0, 0), 0);
    // Added after the blue panel, the static widget lies over it and covers (20, 20) to (60, 50)
    // of the backdrop.
    ASSERT_EQ(backdrop->AddChild(frozen, 0), 0);
    // The blue has to be drawn before GoStatic, since the snapshot keeps what is there at that
    // moment. Only afterwards does the panel turn red, so a widget that still followed its
    // surroundings would show red too.
    ASSERT_EQ(backdrop->InvalidateClient(1), 0);
    ASSERT_EQ(frozen->GoStatic(), 0);
    ASSERT_EQ(beneath->SetClientColour(CPixel(kRed), 0), 0);
    ASSERT_EQ(backdrop->InvalidateClient(1), 0);
    // (5, 5) is outside the frozen widget and shows the new red; (30, 30) is inside it and keeps
    // the old blue.
    EXPECT_TRUE(ScreenShows(at,
                            [](const QImage& shot)
                            { return shot.pixel(5, 5) == kRed && shot.pixel(30, 30) == kBlue; }));
    (void)m_pPalette->DestroyWindow();
}

TEST_F(CSplashXvfbTest, WithoutAnAcceleratedRendererTheGLWidgetReportsAndDrawsItsPicture)
{
    const gCRect at(500, 300, 600, 380);
    CBackdrop* backdrop = ShownPalette(at);
    auto* gl = new CGLWidget;
    (void)gl->SetVisibility(1, 0);
    (void)gl->SetPosition(10, 10, 0);
    (void)gl->SetSize(50, 40, 0);
    auto* picture = new CImage(50, 40, 0);
    CImNav(picture).Fill(CPixel(kGreen));
    ASSERT_EQ(gl->SetImage(picture, 0, 0), 0);
    ASSERT_EQ(backdrop->AddChild(gl, 0), 0);
    // The failed start returns 5, leaves the widget out of GL mode and raises one alert. The size
    // is asserted before the alert is indexed, so an empty list ends the test instead of being
    // read.
    EXPECT_EQ(gl->BeginOpenGLMode(nullptr), 5);
    EXPECT_EQ(gl->InOpenGLMode(), 0);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_NE(std::u16string(alerts.Shown()[0].message.c_str()).find(u"insufficient GL resources"),
              std::u16string::npos);
    // Without GL mode, swapping, showing and ending still return 0, so a caller need not treat
    // them as errors after a failed start.
    EXPECT_EQ(gl->SwapBuffers(), 0);
    EXPECT_EQ(gl->ShowGLWindow(1), 0);
    ASSERT_EQ(backdrop->InvalidateClient(1), 0);
    // The widget covers (10, 10) to (60, 50), so (30, 30) falls on its green picture, drawn the
    // ordinary way.
    EXPECT_TRUE(ScreenShows(at, [](const QImage& shot) { return shot.pixel(30, 30) == kGreen; }));
    EXPECT_EQ(gl->EndOpenGLMode(1), 0);
    EXPECT_EQ(gl->InOpenGLMode(), 0);
    (void)m_pPalette->DestroyWindow();
}
