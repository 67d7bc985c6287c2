#pragma once
// What the tests of panes on an X server of the test's own share: the
// server, the program's start and orderly end over preferences in a folder
// of the test's own, and the pointer and keys driven by xdotool on a thread
// of its own while this thread serves the application, as a person drives
// them.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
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
#include "XdotoolThread.h"

namespace panexvfbsupport
{
// The application as the program has it, with the test's resource file.
class CXvfbPaneApp : public CVTLApp
{
public:
    void SetResources(gCFile* file, gCResourceIndex* index)
    {
        m_pfileResource = file;
        m_pResourceIndex = index;
    }
    void SetStringTable(gCStringTable* table) { m_pStringTable = table; }
};

inline std::string At(gCPoint p)
{
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

// A pane of the test's own in a palette window on an X server of the test's
// own: the program's start with the settings store over preferences in a
// folder of the test's own, its idle step, and xdotool presses. A test
// names its pane's panel id, record and maker, and adds the widget
// resources it needs.
class CPaneXvfbFixture : public ::testing::Test
{
protected:
    virtual int32_t PanelID() const = 0;
    virtual uint32_t RecordID() const = 0;
    virtual CQK3UIManagerFace::PaneMaker Maker() const = 0;
    // The test's resources beside the pane frame's.
    virtual std::string Resources() const = 0;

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
        ASSERT_TRUE(restest::Compile(panetest::Description() + Resources(), grf));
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
        CQK3UIManagerFace::RegisterPanelMaker(PanelID(), Maker());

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

    CQK3Pane* OpenPane() const
    {
        return m_pUI ? dynamic_cast<CQK3Pane*>(m_pUI->GetPanel(PanelID(), nullptr, 0, nullptr)) : nullptr;
    }
    CQK3PanelState* Record() const
    {
        CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
        return states ? states->GetStateForPanel(long(RecordID()), 0) : nullptr;
    }

    // Shows the pane as the interface does (animated) and waits until its
    // window is on the screen and fully faded in.
    CQK3Pane* ShowOpenPane()
    {
        EXPECT_EQ(m_pUI->ShowPanel(PanelID(), 0, m_pUI, 0, 1, nullptr), 0);
        CQK3Pane* pane = OpenPane();
        EXPECT_NE(pane, nullptr);
        if (!pane)
            return nullptr;
        EXPECT_TRUE(WaitShown(pane));
        return pane;
    }
    bool WaitShown(CQK3Pane* pane)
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
    gCRect ServerRect(CQK3Pane* pane) const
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
    static gCPoint PinOnScreen(CQK3Pane* pane)
    {
        CXFormWidget* xform = pane->Root();
        gCPoint parent;
        xform->Parent()->LocalToDesktop(parent);
        return gCPoint(parent.x + CWidget::R(xform->Origin().x + xform->PinOffset().x),
                       parent.y + CWidget::R(xform->Origin().y + xform->PinOffset().y));
    }
    // Runs xdotool to its end, serving the application meanwhile.
    static bool Xdotool(const std::string& arguments)
    {
        CXdotool run(arguments);
        return Eventually([&] { return run.Done(); }) && run.Result() == 0;
    }
    // Keys to the pane's window, after giving it the focus. While another
    // window hides, a crowded server can refuse the focus for a while;
    // xdotool then ends at the refusal, before the keys, so it tries again,
    // for as long as any other wait of these checks, and sends them once.
    static bool Keys(CQK3Pane* pane, const std::string& script)
    {
        const auto id = pane->PaletteWindow()->m_pController->windowHandle()->winId();
        QElapsedTimer waited;
        waited.start();
        do
        {
            if (Xdotool("windowfocus --sync " + std::to_string(id) + " sleep 0.2 " + script))
                return true;
            (void)Xdotool("sleep 0.3"); // the application is served meanwhile
        } while (waited.elapsed() < kXvfbPatienceMs);
        return false;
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

} // namespace panexvfbsupport
