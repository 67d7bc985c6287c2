// A pane in a palette window of its own on an X server of the test's own,
// the pointer and keys driven by xdotool as a person drives them: the
// platter moves the window, Alt turns it, Ctrl scales it, Shift resets it;
// where it was, how big, how turned and whether it was open survive a
// shut-down and the next start; a pane left half off the screen comes back
// onto it when it next shows.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CAppWindow.h"
#include "CExecutableRootsService.h"
#include "CPaletteWindow.h"
#include "CQK3PanelState.h"
#include "CQK3PanelStateManager.h"
#include "CQtApplicationGlue.h"
#include "CQtClockService.h"
#include "CQtScreenService.h"
#include "CQtWindowController.h"
#include "CRootsService.h"
#include "CStartupUIManager.h"
#include "CTempFolder.h"
#include "PaneTestSupport.h"
#include "PanesLibrary.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace panexvfb
{
// The pane: the tool settings' panel id and record, so that the start-up
// reopens it as it reopens the real one; a root of 240 × 160.
constexpr int32_t kPanel = 150200;
constexpr uint32_t kRecord = 0xFF003E86;
constexpr int kWidth = 240, kHeight = 160;

class CXvfbPane : public CQK3Pane
{
public:
    CXvfbPane()
    {
        m_nPanelID = kPanel;
        m_nPersistencyID = int32_t(kRecord);
    }
    long LocalPlatterClick(CWidget*, gCPoint&) override
    {
        ++m_nPlatterPresses;
        return 0;
    }
    int m_nPlatterPresses = 0;
};

// The application as the program has it, with the test's resource file.
class CXvfbPaneApp : public CVTLApp
{
public:
    void SetResources(gCFile* file, gCResourceIndex* index)
    {
        m_pfileResource = file;
        m_pResourceIndex = index;
    }
};

// An xdotool command line run on a thread of its own, so that this thread
// can sit in the pane's press loop meanwhile; joined when it goes.
class CXdotool
{
public:
    explicit CXdotool(const std::string& arguments)
        : m_Thread(
              [this, command = "xdotool " + arguments]
              {
                  m_nResult = std::system(command.c_str());
                  m_fDone = true;
              })
    {
    }
    ~CXdotool() { m_Thread.join(); }
    CXdotool(const CXdotool&) = delete;
    CXdotool& operator=(const CXdotool&) = delete;
    bool Done() const { return m_fDone; }
    int Result() const { return m_nResult; }

private:
    std::atomic<bool> m_fDone{false};
    std::atomic<int> m_nResult{-1};
    std::thread m_Thread;
};

std::string At(gCPoint p)
{
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

class CPaneXvfbTest : public ::testing::Test
{
protected:
    // Longer than any press of these tests may last; a press loop still
    // running then is ended by force and the test fails instead of hanging.
    static constexpr int kLoopPatienceMs = 20000;

    void SetUp() override
    {
        ASSERT_TRUE(OnPath("Xvfb")) << "Xvfb is part of the machine's packages";
        ASSERT_TRUE(OnPath("xdotool")) << "xdotool is part of the machine's packages";
        // The preferences live in a folder of the test's own.
        for (const char* folder : {"home", "config", "data", "app"})
            std::filesystem::create_directories(m_Temp.Root() + "/" + folder);
        m_aEnvironment.push_back(std::make_unique<CEnv>("HOME", m_Temp.Root() + "/home"));
        m_aEnvironment.push_back(std::make_unique<CEnv>("XDG_CONFIG_HOME", m_Temp.Root() + "/config"));
        m_aEnvironment.push_back(std::make_unique<CEnv>("XDG_DATA_HOME", m_Temp.Root() + "/data"));
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Temp.Root() + "/app/"));

        ASSERT_NO_FATAL_FAILURE(m_Xvfb.Start("1440x900x24"));
        m_pConnection = ConnectToX(std::getenv("DISPLAY")).release();
        ASSERT_FALSE(xcb_connection_has_error(m_pConnection));
        m_pOldScreens = CScreenService::Install(&m_Screens);

        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        const std::string grf = restest::TempPath("panexvfb.grf");
        ASSERT_TRUE(restest::Compile(panetest::Description() + "widget wdgt 150200 \"Xvfb Pane Root\"\n"
                                                               "int vsbl 1\nreal xsiz 240\nreal ysiz 160\n",
                                     grf));
        gCString path;
        ASSERT_TRUE(CNativePath::ToString(grf.data(), grf.size(), path));
        gCFRef ref(path);
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_File), 0);
        m_pApp = std::make_unique<CXvfbPaneApp>();
        m_pApp->SetResources(&m_File, &m_Index);

        // The main window first, as the program makes it before its panes:
        // the idle step beats the windows' hearts only while there is one.
        // It stays hidden: a pane brings it to the front once it is up, and
        // with no window manager here to keep palettes above it, it would
        // cover the pane.
        m_pMain = static_cast<CAppWindow*>(m_pApp->NewWindow());
        ASSERT_NE(m_pMain, nullptr);
        auto* mainRoot = new CBackdrop;
        m_pMain->AttachBackdrop(mainRoot, 1);
        ASSERT_EQ(m_pMain->MakeWindow(CWindowBase::kCentreH | CWindowBase::kCentreV, gCRPoint(1000, 700),
                                      gCRPoint(0, 0), gCString(u"Painting"), 0),
                  1);
        m_pMain->ShowWindow(0);
        CAppBase::m_pMainWnd = m_pMain;
        mainRoot->CreationComplete();

        // What main registers: the panes library, and this pane's maker.
        CQK3UIManagerFace::ForgetMakers();
        RegisterPanesLibrary();
        CQK3UIManagerFace::RegisterPanelMaker(kPanel, []() -> CQK3PaneFace* { return new CXvfbPane; });

        // The program's idle step: the glue's 10 ms timer.
        m_pGlue = std::make_unique<CQtApplicationGlue>();
        m_pGlue->InstallEventTimer();
        m_pApp->StartHeartbeat();
        m_Watchdog.setSingleShot(true);
        QObject::connect(&m_Watchdog, &QTimer::timeout,
                         [this]
                         {
                             m_fForced = true;
                             m_pApp->SetButtonState(0);
                         });
        ASSERT_TRUE(Xdotool("mousemove 20 880"));
    }

    void TearDown() override
    {
        m_Watchdog.stop();
        if (m_pUI)
            Stop();
        m_pGlue.reset();
        if (m_pApp)
        {
            m_pApp->SetResources(nullptr, nullptr);
            m_pApp->DoSystemQuit();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_pApp.reset();
        CQK3UIManagerFace::ForgetMakers();
        (void)m_File.Close();
        if (m_pOldScreens || CScreenService::Current() == &m_Screens)
            (void)CScreenService::Install(m_pOldScreens);
        if (m_pConnection)
            xcb_disconnect(m_pConnection);
        m_pConnection = nullptr;
        m_Xvfb.Stop();
    }

    // The start: the UI manager with the settings store over the
    // preferences, its managers, and the start-up steps that reopen the
    // panes that were open at the last end.
    void Start()
    {
        m_pUI = new CStartupUIManager;
        m_pApp->m_pUIManager = m_pUI;
        gCCmdTarget::SetUIModule(m_pUI);
        ASSERT_EQ(m_pUI->Setup(), 0);
        ASSERT_EQ(m_pUI->DoPostConstructionSetup(), 0);
    }
    // The orderly end: the preferences written, then the interface gone.
    void ShutDown()
    {
        ASSERT_NE(m_pUI, nullptr);
        ASSERT_EQ(m_pUI->WritePreferences(), 0);
        Stop();
    }
    void Stop()
    {
        gCCmdTarget::SetUIModule(nullptr);
        delete m_pUI;
        m_pUI = nullptr;
        m_pApp->m_pUIManager = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CXvfbPane* Pane() const
    {
        return m_pUI ? dynamic_cast<CXvfbPane*>(m_pUI->GetPanel(kPanel, nullptr, 0, nullptr)) : nullptr;
    }
    CQK3PanelState* Record() const
    {
        CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
        return states ? states->GetStateForPanel(long(kRecord), 0) : nullptr;
    }

    // Shows the pane as the interface does (animated) and waits until its
    // window is on the screen and fully faded in.
    CXvfbPane* ShowPane()
    {
        EXPECT_EQ(m_pUI->ShowPanel(kPanel, 0, m_pUI, 0, 1, nullptr), 0);
        CXvfbPane* pane = Pane();
        EXPECT_NE(pane, nullptr);
        if (!pane)
            return nullptr;
        EXPECT_TRUE(WaitShown(pane));
        return pane;
    }
    bool WaitShown(CXvfbPane* pane)
    {
        CPaletteWindow* window = pane->PaletteWindow();
        if (!window || !window->m_pController)
            return false;
        QWindow* handle = window->m_pController->windowHandle();
        return handle && Eventually(
                             [&]
                             {
                                 return handle->isExposed() && pane->Visible() &&
                                        pane->m_nFadeAction == CQK3Pane::kFadeNothing &&
                                        ServerRect(pane) == window->ClientArea();
                             });
    }

    // The pane's window as the X server has it, in root coordinates.
    gCRect ServerRect(CXvfbPane* pane) const
    {
        CPaletteWindow* window = pane->PaletteWindow();
        if (!window || !window->m_pController || !window->m_pController->windowHandle())
            return gCRect();
        const auto id = xcb_window_t(window->m_pController->windowHandle()->winId());
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_pConnection, xcb_get_geometry(m_pConnection, id), nullptr);
        if (!g)
            return gCRect();
        const xcb_window_t root = g->root;
        const int w = g->width, h = g->height;
        free(g);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            m_pConnection, xcb_translate_coordinates(m_pConnection, id, root, 0, 0), nullptr);
        if (!t)
            return gCRect();
        const gCRect r(t->dst_x, t->dst_y, t->dst_x + w, t->dst_y + h);
        free(t);
        return r;
    }

    // The point about which the pane turns and scales, on the screen.
    static gCPoint PinOnScreen(CXvfbPane* pane)
    {
        CXFormWidget* xform = pane->Root();
        gCPoint parent;
        xform->Parent()->LocalToDesktop(parent);
        return gCPoint(parent.x + CWidget::R(xform->Origin().x + xform->PinOffset().x),
                       parent.y + CWidget::R(xform->Origin().y + xform->PinOffset().y));
    }
    // A point of the platter below the title bar, on the screen.
    static gCPoint OnPlatter(CXvfbPane* pane, gCPoint local = gCPoint(kWidth / 2, kHeight - 30))
    {
        pane->Platter()->LocalToDesktop(local);
        return local;
    }

    // Runs xdotool to its end, serving the application meanwhile.
    static bool Xdotool(const std::string& arguments)
    {
        CXdotool run(arguments);
        return Eventually([&] { return run.Done(); }) && run.Result() == 0;
    }
    // A press: the keys held, the button pressed at `from`, the pointer
    // taken through the points, the button and keys let go. The pane's
    // press loop runs on this thread meanwhile.
    void Press(const std::string& keys, gCPoint from, const std::vector<gCPoint>& path)
    {
        std::string script = "mousemove " + At(from) + " sleep 0.2 ";
        if (!keys.empty())
            script += "keydown " + keys + " sleep 0.1 ";
        script += "mousedown 1 sleep 0.2 ";
        for (const gCPoint& p : path)
            script += "mousemove " + At(p) + " sleep 0.1 ";
        script += "mouseup 1 sleep 0.1 ";
        if (!keys.empty())
            script += "keyup " + keys;
        m_fForced = false;
        m_Watchdog.start(kLoopPatienceMs);
        EXPECT_TRUE(Xdotool(script)) << script;
        // The release reaches the loop, and the loop ends.
        EXPECT_TRUE(Eventually([&] { return !m_pApp->AnyButtonStillDown(); }));
        for (int k = 0; k < 20; ++k)
            QCoreApplication::processEvents();
        m_Watchdog.stop();
        EXPECT_FALSE(m_fForced) << "the press loop did not end with the release";
    }

    CTempFolder m_Temp;
    std::vector<std::unique_ptr<CEnv>> m_aEnvironment;
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    // Fades run on real time.
    CQtClockService m_Clock;
    CScopedService<CClockService> m_InstallClock{&m_Clock};
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CQtScreenService m_Screens;
    CScreenService* m_pOldScreens = nullptr;
    CXvfbApplication m_Xvfb;
    xcb_connection_t* m_pConnection = nullptr;
    gCFile m_File;
    gCResourceIndex m_Index;
    std::unique_ptr<CXvfbPaneApp> m_pApp;
    CAppWindow* m_pMain = nullptr;
    std::unique_ptr<CQtApplicationGlue> m_pGlue;
    CStartupUIManager* m_pUI = nullptr;
    QTimer m_Watchdog;
    bool m_fForced = false;
};

TEST_F(CPaneXvfbTest, ADragOnThePlatterMovesTheWindowByTheDrag)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CXvfbPane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    const gCRect before = ServerRect(pane);
    // The window holds the pane and the transform's rim of a few pixels.
    ASSERT_GE(before.Width(), kWidth);
    ASSERT_LE(before.Width(), kWidth + 6);
    ASSERT_EQ(before.Height() - before.Width(), kHeight - kWidth);

    const gCPoint from = OnPlatter(pane);
    const int pressed = pane->m_nPlatterPresses;
    Press("", from, {gCPoint(from.x + 15, from.y + 4), gCPoint(from.x - 61, from.y + 37)});
    EXPECT_EQ(pane->m_nPlatterPresses, pressed + 1) << "the press reached the platter through the window";
    EXPECT_TRUE(Eventually([&] { return ServerRect(pane).left == before.left - 61; }));
    const gCRect after = ServerRect(pane);
    EXPECT_EQ(after.left - before.left, -61);
    EXPECT_EQ(after.top - before.top, 37);
    EXPECT_EQ(after, pane->PaletteWindow()->ClientArea());
    // A move neither turns nor scales, and the record has the new place.
    EXPECT_FLOAT_EQ(pane->Root()->Scale(), 1.0f);
    EXPECT_FLOAT_EQ(pane->Root()->Rotation(), 0.0f);
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->m_fUseDefaultPosition, 0);
    EXPECT_EQ(Record()->m_nXPosition - pane->PaletteWindow()->Position().x,
              CWidget::R(pane->Root()->Origin().x));
}

// Alt turns about the pane's pin, Ctrl scales (held to 0.25 .. 2), and a
// Shift-click puts both back to what the pane was set up with; the window on
// the server follows every change.
TEST_F(CPaneXvfbTest, AltTurnsCtrlScalesAndShiftClickResets)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CXvfbPane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    const gCRect plain = ServerRect(pane);
    struct
    {
        const char* what;
        const char* keys;
        gCPoint from, to; // from the pin
        float scale, rotation;
    } cases[] = {
        {"a quarter turn", "alt", {100, 0}, {0, 100}, 1.0f, 0.25f},
        {"an eighth back, as seven eighths", "alt", {100, 0}, {100, -100}, 1.0f, 0.875f},
        {"half as far again", "ctrl", {100, 0}, {150, 0}, 1.5f, 0.0f},
        {"far out", "ctrl", {100, 0}, {420, 0}, 2.0f, 0.0f},
        {"almost onto the pin", "ctrl", {100, 0}, {10, 0}, 0.25f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const gCPoint pin = PinOnScreen(pane);
        Press(c.keys, gCPoint(pin.x + c.from.x, pin.y + c.from.y),
              {gCPoint(pin.x + (c.from.x + c.to.x) / 2, pin.y + (c.from.y + c.to.y) / 2),
               gCPoint(pin.x + c.to.x, pin.y + c.to.y)});
        EXPECT_NEAR(pane->Root()->Scale(), c.scale, 0.01f);
        EXPECT_NEAR(pane->Root()->Rotation(), c.rotation, 0.01f);
        // The pin stays where it was, and the window holds the turned and
        // scaled pane.
        EXPECT_EQ(PinOnScreen(pane), pin);
        const double turn = double(pane->Root()->Rotation()) * 2.0 * M_PI;
        const double w = pane->Root()->Scale() * ((kWidth + 2) * std::abs(std::cos(turn)) +
                                                  (kHeight + 2) * std::abs(std::sin(turn))) + 3.0;
        EXPECT_TRUE(Eventually([&] { return ServerRect(pane) == pane->PaletteWindow()->ClientArea(); }));
        EXPECT_NEAR(ServerRect(pane).Width(), w, 3.0);
        // The record keeps what the user made.
        ASSERT_NE(Record(), nullptr);
        EXPECT_FLOAT_EQ(Record()->m_rScale, pane->Root()->Scale());
        EXPECT_FLOAT_EQ(Record()->m_rRotation, pane->Root()->Rotation());

        // A Shift-click on the platter puts it back.
        const gCRect changed = ServerRect(pane);
        Press("shift", pin, {});
        EXPECT_FLOAT_EQ(pane->Root()->Scale(), 1.0f);
        EXPECT_FLOAT_EQ(pane->Root()->Rotation(), 0.0f);
        EXPECT_FLOAT_EQ(Record()->m_rScale, 1.0f);
        EXPECT_FLOAT_EQ(Record()->m_rRotation, 0.0f);
        EXPECT_TRUE(Eventually([&] { return ServerRect(pane).Width() == plain.Width(); })) << changed.Width();
        EXPECT_EQ(ServerRect(pane).Height(), plain.Height());
    }
}

// Where the pane was, its scale, its turn and that it was open come back at
// the next start, which reopens it where it was left; a pane closed at the
// end stays closed.
TEST_F(CPaneXvfbTest, PlaceScaleTurnAndVisibilitySurviveARestart)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CXvfbPane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    gCPoint from = OnPlatter(pane);
    Press("", from, {gCPoint(from.x - 200, from.y - 100), gCPoint(from.x - 233, from.y - 111)});
    gCPoint pin = PinOnScreen(pane);
    Press("ctrl", gCPoint(pin.x + 80, pin.y), {gCPoint(pin.x + 100, pin.y)});
    pin = PinOnScreen(pane);
    Press("alt", gCPoint(pin.x + 60, pin.y), {gCPoint(pin.x + 60, pin.y + 60)});
    const float scale = pane->Root()->Scale();
    const float rotation = pane->Root()->Rotation();
    ASSERT_NEAR(scale, 1.25f, 0.01f);
    ASSERT_NEAR(rotation, 0.125f, 0.01f);
    EXPECT_TRUE(Eventually([&] { return ServerRect(pane) == pane->PaletteWindow()->ClientArea(); }));
    const gCRect left = ServerRect(pane);
    const gCPoint leftPin = PinOnScreen(pane);
    ASSERT_NO_FATAL_FAILURE(ShutDown());

    ASSERT_NO_FATAL_FAILURE(Start());
    pane = Pane();
    ASSERT_NE(pane, nullptr) << "the start reopens the pane that was open";
    ASSERT_TRUE(WaitShown(pane));
    EXPECT_FLOAT_EQ(pane->Root()->Scale(), scale);
    EXPECT_FLOAT_EQ(pane->Root()->Rotation(), rotation);
    EXPECT_EQ(PinOnScreen(pane), leftPin);
    EXPECT_EQ(ServerRect(pane), left);
    // What was set up is still what a reset goes back to.
    EXPECT_FLOAT_EQ(pane->m_rDefaultScale, 1.0f);

    // Closed at the end: closed at the next start.
    ASSERT_EQ(pane->Hide(0, 1, 0), 0);
    ASSERT_NO_FATAL_FAILURE(ShutDown());
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Pane(), nullptr);
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->m_fVisible, 0);
    EXPECT_FLOAT_EQ(Record()->m_rScale, scale);
}

TEST_F(CPaneXvfbTest, APaneDraggedHalfOffTheScreenComesBackOnItsNextShow)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CXvfbPane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    const int w = ServerRect(pane).Width(), h = ServerRect(pane).Height();
    struct
    {
        const char* what;
        int dx, dy; // where the window's top left is taken
        gCPoint back;
    } cases[] = {
        {"half off the right", 1440 - w / 2, 300, {1440 - w, 300}},
        {"half off the bottom", 500, 900 - h / 2, {500, 900 - h}},
        {"off the right and the bottom", 1440 - 100, 900 - 60, {1440 - w, 900 - h}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The platter held near its top left, so that the pointer stays on
        // the screen however far the window goes.
        const gCRect start = ServerRect(pane);
        const gCPoint grip = OnPlatter(pane, gCPoint(20, 40));
        const gCPoint to(grip.x + c.dx - start.left, grip.y + c.dy - start.top);
        Press("", grip, {gCPoint((grip.x + to.x) / 2, (grip.y + to.y) / 2), to});
        EXPECT_TRUE(Eventually([&] { return ServerRect(pane).left == c.dx && ServerRect(pane).top == c.dy; }))
            << "the drag leaves it where it was taken";

        ASSERT_EQ(pane->Hide(1, 1, 0), 0);
        ASSERT_TRUE(Eventually([&] { return !pane->Visible(); }));
        ASSERT_EQ(m_pUI->ShowPanel(kPanel, 0, m_pUI, 0, 1, nullptr), 0);
        ASSERT_TRUE(WaitShown(pane));
        const gCRect back = ServerRect(pane);
        EXPECT_EQ(gCPoint(back.left, back.top), c.back);
        EXPECT_EQ(back.Width(), w);
        // The record has the place it came back to.
        EXPECT_EQ(Record()->m_nXPosition - c.back.x, CWidget::R(pane->Root()->Origin().x));
        EXPECT_EQ(Record()->m_nYPosition - c.back.y, CWidget::R(pane->Root()->Origin().y));
    }
}
} // namespace panexvfb
