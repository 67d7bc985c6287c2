// The splash screen without a window: where it goes on the desktop, its
// backing, and its redraw.
#include "BackdropTestSupport.h"
#include "CHeadlessScreenService.h"
#include "CSplashScreen.h"
#include "CSplashWindowFace.h"
#include "WidgetTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace splashscreentest
{
// One row of the placement table: a desktop, a positioner and the rectangle CalcArea has to give;
// name is printed when the row fails.
struct SCase
{
    const char* name;
    gCRect desktop;
    CWidget::CPositioner positioner;
    gCRect expected;
};

CWidget::CPositioner Sized(float w, float h)
{
    CWidget::CPositioner p;
    p.m_rWidth = w;
    p.m_rHeight = h;
    return p;
}

TEST(CSplashScreenTest, CalcAreaPlacesTheSplashOnTheDesktop)
{
    std::vector<SCase> cases;
    {
        // Half of 1600 is 800 wide, so the left is (1600 − 800) / 2 = 400; the top is (1000 − 300)
        // / 2 = 350.
        CWidget::CPositioner p = Sized(0.5f, 300);
        p.m_fWidthPercent = 1;
        p.m_fXCentre = 1;
        p.m_fYCentre = 1;
        cases.push_back({"half the width, centred", gCRect(0, 0, 1600, 1000), p, gCRect(400, 350, 1200, 650)});
    }
    {
        // A relative width of 2000 on a desktop 1600 wide leaves nothing, and the width stops at 0
        // rather than turning negative. The plain height of 100 is kept.
        CWidget::CPositioner p = Sized(2000, 100);
        p.m_fWidthRelative = 1;
        cases.push_back({"relative width beyond the desktop", gCRect(0, 0, 1600, 1000), p, gCRect(0, 0, 0, 100)});
    }
    {
        // Measured from the right to the splash's own right edge: 1600 − 10 = 1590, and the left
        // is 1590 − 100 = 1490.
        CWidget::CPositioner p = Sized(100, 50);
        p.m_rX = 10;
        p.m_rY = 20;
        p.m_fXFromRight = 1;
        p.m_fXFarEdge = 1;
        cases.push_back({"from the right, far edge", gCRect(0, 0, 1600, 1000), p, gCRect(1490, 20, 1590, 70)});
    }
    // A screen that does not start at (0, 0): every kind of position is
    // measured on it.
    const gCRect shifted(200, 100, 1800, 1100);
    {
        // The screen is again 1600 × 1000 in size, so the centred result moves by its origin: 200
        // + 400 = 600 and 100 + 350 = 450.
        CWidget::CPositioner p = Sized(0.5f, 300);
        p.m_fWidthPercent = 1;
        p.m_fXCentre = 1;
        p.m_fYCentre = 1;
        cases.push_back({"centred on a shifted screen", shifted, p, gCRect(600, 450, 1400, 750)});
    }
    {
        // A percentage is of the screen's width and counts from its left: 200 + 0.25 × 1600 = 600;
        // y is 100 + 20 = 120.
        CWidget::CPositioner p = Sized(100, 50);
        p.m_rX = 0.25f;
        p.m_fXPercent = 1;
        p.m_rY = 20;
        cases.push_back({"plain on a shifted screen", shifted, p, gCRect(600, 120, 700, 170)});
    }
    {
        CWidget::CPositioner p = Sized(100, 50);
        p.m_rY = 10;
        p.m_fYFromBottom = 1;
        p.m_fYFarEdge = 1;
        cases.push_back({"from the bottom on a shifted screen", shifted, p, gCRect(200, 1040, 300, 1090)});
    }
    for (SCase& c : cases)
    {
        CHeadlessScreenService screens;
        screens.m_aScreens = {c.desktop};
        // Declared after screens and so destroyed before it: the installed service is let go while
        // the object still exists.
        CScopedService<CScreenService> install(&screens);
        EXPECT_EQ(CSplashScreen::CalcArea(nullptr, &c.positioner), c.expected) << c.name;
    }
}

TEST(CSplashScreenTest, TheBackingIsOpaqueBlackAndNeedsPixels)
{
    gCRect area(0, 0, 4, 3);
    CImage empty;
    EXPECT_EQ(CSplashScreen::CaptureDesktop(&empty, area), 5);
    CImage image(4, 3, 0);
    CImNav(&image).Fill(CPixel(0x00123456u));
    ASSERT_EQ(CSplashScreen::CaptureDesktop(&image, area), 0);
    EXPECT_EQ(CImNav(&image).Row(2)[3].Value(), 0xFF000000u);
}

TEST(CSplashScreenTest, WithoutASplashWindowNoSplashIsMade)
{
    CHeadlessScreenService screens;
    screens.m_aScreens = {gCRect(0, 0, 800, 600)};
    CScopedService<CScreenService> install(&screens);
    CWidget widget;
    ASSERT_EQ(widget.SetSize(40, 30, 0), 0);
    // No window maker is set in m_pNewWindow here, so there is nothing to make a window with; the
    // widget must come back without a parent.
    EXPECT_EQ(CSplashScreen::CreateSplash(&widget, nullptr, nullptr, 1, 1), nullptr);
    EXPECT_EQ(widget.Parent(), nullptr);
    CSplashScreen splash;
    EXPECT_EQ(splash.TypeID(), 0x73706C73u);
}

// A splash window without a window system: making it stops the heartbeat,
// as the platform's does, and answers as scripted.
class CSplashWindowDouble : public CWindowDouble, public CSplashWindowFace
{
public:
    CSplashWindowDouble() { ++s_nAlive; }
    ~CSplashWindowDouble() override { --s_nAlive; }
    CWindowBase* SplashWindow() override { return this; }
    using CWindowDouble::MakeWindow;
    // Title and rectangle are noted before the scripted answer is looked at, so a test of the
    // failing case can read them too.
    long MakeWindow(const gCRect& rect, const gCString& title) override
    {
        CAppBase::m_pApp->StopHeartbeat();
        s_csTitle = title;
        s_rcMade = rect;
        if (!s_nAnswer)
            return 0;
        // An ordinary backdrop goes in first, so a test can see CreateSplash put the splash in its
        // place.
        auto* plain = new CBackdrop;
        (void)plain->SetSize(rect.Width(), rect.Height(), 0);
        (void)AttachBackdrop(plain, 0);
        return 1;
    }
    static CSplashWindowFace* New() { return new CSplashWindowDouble; }

    // Static, since CreateSplash makes the double itself: a test sets the answer before the object
    // exists and reads the count after it is gone.
    static inline long s_nAnswer = 1;
    static inline int s_nAlive = 0;
    static inline gCString s_csTitle;
    static inline gCRect s_rcMade;
};

class CSplashCreateTest : public CBackdropFixture
{
protected:
    void SetUp() override
    {
        CBackdropFixture::SetUp();
        screens.m_aScreens = {gCRect(0, 0, 1600, 1000)};
        CSplashWindowFace::m_pNewWindow = &CSplashWindowDouble::New;
        CSplashWindowDouble::s_nAnswer = 1;
        place.m_rWidth = 100;
        place.m_rHeight = 50;
        place.m_fXCentre = 1;
        app.StartHeartbeat();
    }
    void TearDown() override
    {
        // The pointer is global; left set, it would let WithoutASplashWindowNoSplashIsMade make a
        // window.
        CSplashWindowFace::m_pNewWindow = nullptr;
        CBackdropFixture::TearDown();
    }

    CHeadlessScreenService screens;
    CScopedService<CScreenService> m_InstallScreens{&screens};
    CWidget::CPositioner place;
};

TEST_F(CSplashCreateTest, ASplashIsMadeShownAndDrawnAndTheHeartbeatRunsAgain)
{
    auto* widget = new CTestWidget(0xFFFF0000u, gCRect(0, 0, 20, 20));
    const long pumps = app.m_nPumps;
    CSplashScreen* splash = CSplashScreen::CreateSplash(widget, nullptr, &place, 0, 1);
    ASSERT_NE(splash, nullptr);
    auto* window = static_cast<CSplashWindowDouble*>(splash->m_pwndSplash);
    EXPECT_EQ(CSplashWindowDouble::s_csTitle, gCString(u"Splash Screen"));
    EXPECT_EQ(CSplashWindowDouble::s_rcMade, gCRect(750, 0, 850, 50));
    EXPECT_EQ(window->GetBackdrop(), splash);
    EXPECT_EQ(splash->Width(), 100);
    EXPECT_EQ(window->m_aShown, std::vector<long>{1});
    EXPECT_EQ(widget->Parent(), splash);
    EXPECT_EQ(widget->m_nRenderCalls, 1);
    EXPECT_EQ(app.m_nPumps, pumps + 1);
    EXPECT_EQ(app.IsBeating(), 1);
    ASSERT_EQ(splash->Destroy(), 0);
    EXPECT_EQ(CSplashWindowDouble::s_nAlive, 0);
}

TEST_F(CSplashCreateTest, AWindowThatCannotBeMadeLeavesNoSplashAndTheHeartbeatRunning)
{
    CSplashWindowDouble::s_nAnswer = 0;
    CTestWidget widget(0xFFFF0000u, gCRect(0, 0, 20, 20));
    EXPECT_EQ(CSplashScreen::CreateSplash(&widget, "Title", &place, 1, 1), nullptr);
    // The double was made, recorded its title and answered 0; CreateSplash then has to delete it.
    EXPECT_EQ(CSplashWindowDouble::s_nAlive, 0);
    EXPECT_EQ(widget.Parent(), nullptr);
    EXPECT_EQ(CSplashWindowDouble::s_csTitle, gCString(u"Title"));
    // MakeWindow stopped the heartbeat before it failed, so it must be started again on this path
    // too.
    EXPECT_EQ(app.IsBeating(), 1);
}

} // namespace splashscreentest
