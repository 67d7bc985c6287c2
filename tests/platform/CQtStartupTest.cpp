/*
 * Runs the program's start-up, idle ticks, quitting and menu handling against a recording
 * application class. Most tests build a temporary installation, an application glue object and the
 * recording application, then start the launch from the event loop's first turn and judge the exit
 * code, the recorded calls and the alerts. The application, its main window, the window list and
 * the current services are reached through static members, so each test has to close down what it
 * opened. Later tests leave the launch out and call the glue or the application directly, to fix
 * the exact order of ticks and menu questions.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "CAlertService.h"
#include "CApp.h"
#include "CAppWindow.h"
#include "CAudioService.h"
#include "CBackdropStub.h"
#include "CClipboardService.h"
#include "CClockService.h"
#include "CDialogService.h"
#include "CExecutableRootsService.h"
#include "CFakeUIManager.h"
#include "CFontService.h"
#include "CHeadlessAlertService.h"
#include "CImageCodecService.h"
#include "CLauncherService.h"
#include "CMenuService.h"
#include "CQK3MenuManagerFace.h"
#include "CQtAlertService.h"
#include "CQtApplicationGlue.h"
#include "CQtAudioService.h"
#include "CQtClipboardService.h"
#include "CQtClockService.h"
#include "CQtDialogService.h"
#include "CQtFontService.h"
#include "CQtImageCodecService.h"
#include "CQtLauncherService.h"
#include "CQtMenu.h"
#include "CQtMenuService.h"
#include "CQtScreenService.h"
#include "CQtStartup.h"
#include "CQtWindow.h"
#include "CQtWindowController.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CScreenService.h"
#include "CTabletServices.h"
#include "QtTestSupport.h"
#include "gCFTypeList.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

// The start-up sequence, the idle timer, termination and the menus, on Qt's
// offscreen platform.
// Named, so that its helpers never meet another file's in a unity build.
namespace qtstartuptest
{
namespace fs = std::filesystem;
using Paths = std::vector<std::u16string>;

std::u16string Text(const gCString& s)
{
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

// Add answers 0 on success; a failed one marks the test as failed but the list is still returned.
gCArray<gCString> List(std::initializer_list<const char16_t*> paths)
{
    gCArray<gCString> list;
    for (const char16_t* p : paths)
        EXPECT_EQ(0, list.Add(gCString(p)));
    return list;
}

// A standard vector compares by value, so whole lists can be checked with one EXPECT_EQ.
Paths Texts(const gCArray<gCString>& list)
{
    Paths texts;
    for (long k = 0; k < list.GetSize(); ++k)
        texts.push_back(Text(list[k]));
    return texts;
}

// An installation in the test's home: the built resources, or none.
class CInstallation
{
public:
    // The member initialisers have already installed both services when this body runs; the roots
    // are only filled in here, so an installation must be complete before anything is launched.
    explicit CInstallation(bool withResources)
    {
        // One per test process: tests (and whole test runs) go side by side.
        m_Root = fs::path(PIGMORA_TEST_HOME) / "installations" /
                 (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        // A process id can come round again, so a folder left by an earlier run may already have
        // this name.
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
        if (withResources)
            fs::copy(fs::path(PIGMORA_BUILT_RESOURCES), m_Root / "Resources", fs::copy_options::recursive);
        gCString root;
        // Both roots end in a slash and point at the same folder, so resources are looked for
        // under Resources/ inside it.
        root.Format(u"%s/", m_Root.string().c_str());
        m_Roots.SetApplicationRoot(root);
        m_Roots.SetSupportRoot(root);
    }
    ~CInstallation()
    {
        // The error code form does not throw on a failed removal, which in a destructor would end
        // the process.
        std::error_code error;
        fs::remove_all(m_Root, error);
    }
    CHeadlessAlertService alerts;

private:
    fs::path m_Root;
    CExecutableRootsService m_Roots;
    // Declared after the services they install, so they are destroyed first and each service is
    // uninstalled while it still exists.
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
};

// The program's application class as the start-up sees it.
class CStartApp : public CApp
{
public:
    // Records the joined paths, then makes the window if asked, and gives the chosen answer last.
    // A failing answer therefore leaves a window behind, which the start-up has to take down.
    long Initialize(gCString paths) override
    {
        m_aInitialized.push_back(Text(paths));
        if (m_fMakeWindow)
        {
            // Here a non-zero answer is an error code and is passed on as the result of
            // Initialize.
            if (long r = MakeWindow(nullptr, 0, CWindowBase::kCentreH | CWindowBase::kCentreV, gCRPoint(320, 200),
                                    gCRPoint(0, 0), "Pigmora", 1))
                return r;
            m_pMainWnd->SetWindowTitle(gCString(u"Pigmora"));
            StartHeartbeat();
            if (m_fCloseWhileStarting)
            {
                // The user closes the window while a start-up step pumps
                // events; the steps after it still use the window.
                auto* window = dynamic_cast<CQtWindow*>(m_pMainWnd);
                window->m_pController->close();
                QCoreApplication::processEvents();
                // The pointer is compared first: had the window been dropped from m_pMainWnd, the
                // && stops before calling into a window that may be gone.
                m_fWindowKeptThroughStart = m_pMainWnd == window && window->IsWindowVisible() == 1;
            }
        }
        return m_nInitializeAnswer;
    }
    long ExitInstance() override
    {
        ++m_nExits;
        return 0;
    }
    long OSFilesDropped(const gCArray<gCString>& paths) override
    {
        m_aDropped.push_back(Texts(paths));
        return 0;
    }
    // The answer decides whether a termination goes on: the tests use 0 to let it and 4 to cancel
    // it.
    long DoOSShutDown() override
    {
        ++m_nShutDownQuestions;
        return m_nShutDownAnswer;
    }
    long Heartbeat() override
    {
        // Counted before the nested tick. The flag stays set, so if that tick were let through it
        // would call Heartbeat again without end instead of adding just one.
        ++m_nHeartbeats;
        if (m_fTickAgain)
        {
            // A tick while this one runs (an alert's loop would give one).
            IdleTick();
        }
        return 0;
    }

    // One entry for each call of Initialize, so the size shows whether the launch was tried twice.
    std::vector<std::u16string> m_aInitialized;
    std::vector<Paths> m_aDropped;
    long m_nInitializeAnswer = 0;
    bool m_fMakeWindow = true;
    int m_nExits = 0;
    int m_nShutDownQuestions = 0;
    long m_nShutDownAnswer = 0;
    int m_nHeartbeats = 0;
    bool m_fTickAgain = false;
    bool m_fCloseWhileStarting = false;
    // Taken right after the close has been processed, since by the end of the launch the window is
    // gone in either case.
    bool m_fWindowKeptThroughStart = false;
};

// Runs the event loop with the application's launch as its first turn; a
// hang fails.
int Launch(CQtApplicationGlue& glue, const gCArray<gCString>& files, const std::function<void()>& then = {})
{
    // The captures by reference hold because this function stays in exec() until the loop ends.
    // Starting from a timer matters too: an exit requested before exec() runs would have no loop
    // to end.
    QTimer::singleShot(0, &glue,
                       [&]
                       {
                           glue.Launch(files);
                           if (then)
                               then();
                       });
    // The glue is the context object, so the shot is dropped with it and cannot end the loop of a
    // later test.
    QTimer::singleShot(5000, &glue, [] { QApplication::exit(99); });
    return QApplication::exec();
}

TEST(CQtStartup, TheApplicationIsMadeWithoutCompressionAndWithItsServices)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    CQtStartup startup(argc, argv);
    // With compression on, Qt merges waiting move events into one; with it off, each pointer or
    // tablet sample arrives separately.
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressTabletEvents));
    // Qt must not end the loop by itself when the last window closes; quitting is left to the
    // application's own termination, which can be cancelled.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(CQtApplicationGlue::Current(), startup.Glue());
    EXPECT_FALSE(CScreenService::Current()->Screens().empty());
}

TEST(CQtStartup, EveryServiceIsQtsNumbersAreWrittenTheCWayAndWithoutADisplayItRunsOffscreen)
{
    // A user whose locale is not "C", and no display of any kind.
    CEnv locale("LC_ALL", "C.UTF-8");
    CEnv x("DISPLAY"), wayland("WAYLAND_DISPLAY"), platform("QT_QPA_PLATFORM");
    // Copied at once, because a later setlocale call may overwrite the string it returned.
    const std::string processLocale = std::setlocale(LC_ALL, nullptr);
    // What the test had installed comes back when the start-up goes.
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> installAlerts(&alerts);
    // `current` gives the plain address, to compare before and after; `isQts` asks for the dynamic
    // type while the start-up lives. The roots entry checks for the executable's service instead.
    struct SService
    {
        const char* name;
        std::function<void*()> current;
        std::function<bool()> isQts;
    };
    const SService services[] = {
        {"alerts", [] { return CAlertService::Current(); },
         [] { return dynamic_cast<CQtAlertService*>(CAlertService::Current()) != nullptr; }},
        {"audio", [] { return CAudioService::Current(); },
         [] { return dynamic_cast<CQtAudioService*>(CAudioService::Current()) != nullptr; }},
        {"clipboard", [] { return CClipboardService::Current(); },
         [] { return dynamic_cast<CQtClipboardService*>(CClipboardService::Current()) != nullptr; }},
        {"clock", [] { return CClockService::Current(); },
         [] { return dynamic_cast<CQtClockService*>(CClockService::Current()) != nullptr; }},
        {"dialogs", [] { return CDialogService::Current(); },
         [] { return dynamic_cast<CQtDialogService*>(CDialogService::Current()) != nullptr; }},
        {"fonts", [] { return CFontService::Current(); },
         [] { return dynamic_cast<CQtFontService*>(CFontService::Current()) != nullptr; }},
        {"image codecs", [] { return CImageCodecService::Current(); },
         [] { return dynamic_cast<CQtImageCodecService*>(CImageCodecService::Current()) != nullptr; }},
        {"launcher", [] { return CLauncherService::Current(); },
         [] { return dynamic_cast<CQtLauncherService*>(CLauncherService::Current()) != nullptr; }},
        {"menus", [] { return CMenuService::Current(); },
         [] { return dynamic_cast<CQtMenuService*>(CMenuService::Current()) != nullptr; }},
        {"screens", [] { return CScreenService::Current(); },
         [] { return dynamic_cast<CQtScreenService*>(CScreenService::Current()) != nullptr; }},
        // There is no Qt roots service: the roots are the executable's.
        {"roots", [] { return CRootsService::Current(); },
         [] { return dynamic_cast<CExecutableRootsService*>(CRootsService::Current()) != nullptr; }},
    };
    // Must be read before the start-up is made, as these are the services it has to put back.
    std::vector<void*> before;
    for (const SService& service : services)
        before.push_back(service.current());
    {
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        CQtStartup startup(argc, argv);
        for (const SService& service : services)
            EXPECT_TRUE(service.isQts()) << service.name;
        // Numbers written with the C library then keep a decimal point, whatever the user's locale
        // says.
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
        EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    }
    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_EQ(services[k].current(), before[k]) << services[k].name << " is put back";
    EXPECT_EQ(CAlertService::Current(), &alerts);
    // QApplication takes the process locale from the environment, so the old one is set again for
    // the tests that follow.
    std::setlocale(LC_ALL, processLocale.c_str());
}

TEST(CQtStartup, TheProgramStartsLoadsItsResourcesOpensItsWindowTicksAndQuits)
{
    CInstallation installation(true);
    QApplication application(g_argc, g_argv);
    // These tests make a plain QApplication rather than a CQtStartup, so the codecs that the image
    // format lists need are installed by hand.
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> installCodecs(&codecs);
    CQtApplicationGlue glue;
    CStartApp app;
    // Expectations inside the callback would pass unnoticed if it never ran; this flag catches
    // that.
    bool checked = false;
    const int result = Launch(glue, List({u"/w/one.ptg", u"/w/100%.png"}),
                              [&]
                              {
                                  checked = true;
                                  // A finished start reads 2; the test of a failed Initialize
                                  // finds 1.
                                  EXPECT_EQ(app.GetStartupState(), 2);
                                  EXPECT_GT(app.GetResourceIndex()->GetEntryCount(), 0);
                                  EXPECT_GT(app.GetStringTable()->GetCount(), 0);
                                  EXPECT_GT(app.GetFontIndex()->GetEntryCount(), 0)
                                      << "the fonts come from the resource file itself";
                                  // Read once: the resource file's own index serves
                                  // its fonts.
                                  EXPECT_EQ(app.GetFontIndex(), app.GetResourceIndex());
                                  EXPECT_EQ(app.GetFontIndex()->GetEntryCount(),
                                            app.GetResourceIndex()->GetEntryCount());
                                  // The image formats are not asked for at launch,
                                  // but are there when first wanted.
                                  EXPECT_EQ(gCFTypeList::m_aOSImageReadList.GetSize(), 0);
                                  EXPECT_GT(gCFTypeList::OSImageReadList().GetSize(), 0);
                                  EXPECT_NE(gCFTypeList::GetImageWriteTypeIDByExtension(gCString(u"png")), 0);
                                  EXPECT_NE(app.TabletServices(), nullptr);
                                  // The paths joined for Initialize, and kept whole.
                                  EXPECT_EQ(app.m_aInitialized, std::vector<std::u16string>({u"/w/one.ptg%/w/100%.png"}));
                                  EXPECT_EQ(Texts(app.LaunchPaths()), Paths({u"/w/one.ptg", u"/w/100%.png"}));
                                  auto* window = dynamic_cast<CQtWindow*>(CAppBase::m_pMainWnd);
                                  // A failure here leaves only the callback. The window is then
                                  // never closed and the launch ends with 99 after five seconds.
                                  ASSERT_NE(window, nullptr);
                                  EXPECT_EQ(window->IsWindowVisible(), 1);
                                  EXPECT_EQ(Text(window->WindowTitle()), u"Pigmora");
                                  EXPECT_TRUE(glue.IsTimerActive());
                                  // The user closes the window once the timer has ticked.
                                  QTimer::singleShot(100, window->m_pController,
                                                     [window] { window->m_pController->close(); });
                              });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(checked);
    EXPECT_GT(app.m_nHeartbeats, 0) << "the idle timer ticked";
    EXPECT_EQ(app.m_aInitialized.size(), 1u) << "finishing the launch does not start it again";
    EXPECT_EQ(app.IsAppClosing(), 1);
    // Closing the window leads to a single termination, which asks the application once.
    EXPECT_EQ(app.m_nShutDownQuestions, 1);
    EXPECT_FALSE(glue.IsTimerActive());
    EXPECT_EQ(CAppBase::m_awndWindows.GetSize(), 0);
    EXPECT_TRUE(installation.alerts.Shown().empty());
}

TEST(CQtStartup, AWindowClosedWhileTheProgramStartsEndsItOnceTheStartIsDone)
{
    CInstallation installation(true);
    QApplication application(g_argc, g_argv);
    CQtApplicationGlue glue;
    CStartApp app;
    app.m_fCloseWhileStarting = true;
    // Closing during the start is an ordinary quit, so the exit code is 0 and not the 1 of a
    // failed start.
    EXPECT_EQ(Launch(glue, gCArray<gCString>()), 0);
    EXPECT_TRUE(app.m_fWindowKeptThroughStart) << "the start-up still held the window";
    EXPECT_EQ(app.IsAppClosing(), 1);
    // The quit put off during the start has been carried out and is no longer pending.
    EXPECT_EQ(app.m_fQuitAfterStart, 0);
    EXPECT_EQ(CAppBase::m_awndWindows.GetSize(), 0);
    EXPECT_TRUE(installation.alerts.Shown().empty());
}

TEST(CQtStartup, WithoutItsResourceFileTheProgramSaysSoAndEnds)
{
    // The folder exists and the roots point to it, but there is no Resources folder inside.
    CInstallation installation(false);
    QApplication application(g_argc, g_argv);
    CQtApplicationGlue glue;
    CStartApp app;
    EXPECT_EQ(Launch(glue, gCArray<gCString>()), 1);
    ASSERT_EQ(installation.alerts.Shown().size(), 1u);
    const std::u16string message = Text(installation.alerts.Shown()[0].message);
    EXPECT_NE(message.find(u"A file could not be located."), std::u16string::npos) << std::string(message.begin(), message.end());
    // The alert names the file it looked for, so the user can tell which one is absent.
    EXPECT_NE(message.find(u"Resources/system.grf"), std::u16string::npos);
    EXPECT_EQ(app.GetResourceIndex()->GetEntryCount(), 0);
    // The resources are loaded before Initialize, so a missing file means that it is never called
    // and no window is made.
    EXPECT_TRUE(app.m_aInitialized.empty());
    EXPECT_EQ(app.IsAppClosing(), 1);
    EXPECT_EQ(app.IsEventTimerInstalled(), 0);
    EXPECT_FALSE(glue.IsTimerActive());
}

TEST(CQtStartup, AFailedInitializeIsReportedTheWindowGoesAndTheProgramEnds)
{
    CInstallation installation(true);
    QApplication application(g_argc, g_argv);
    CQtApplicationGlue glue;
    CStartApp app;
    // The window is made before this answer is returned, so the test also covers taking down a
    // window already open.
    app.m_nInitializeAnswer = 24;
    EXPECT_EQ(Launch(glue, gCArray<gCString>()), 1);
    ASSERT_EQ(installation.alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(installation.alerts.Shown()[0].message), u"An error occurred on attempting to create an object.");
    // ExitInstance is still called after a failed Initialize, and just once, so it must cope with
    // a start that is only partly done.
    EXPECT_EQ(app.m_nExits, 1);
    EXPECT_EQ(app.GetStartupState(), 1);
    EXPECT_EQ(CAppBase::m_pMainWnd, nullptr);
    EXPECT_EQ(CAppBase::m_awndWindows.GetSize(), 0);
    EXPECT_EQ(app.m_aInitialized.size(), 1u) << "not tried again";
    EXPECT_EQ(app.IsAppClosing(), 1);
}

TEST(CQtStartup, DocumentsOpenedLaterGoToTheApplicationWhole)
{
    CInstallation installation(true);
    QApplication application(g_argc, g_argv);
    CQtApplicationGlue glue;
    CStartApp app;
    // Without a window there is none to close, so the callback has to end the loop itself.
    app.m_fMakeWindow = false;
    Launch(glue, gCArray<gCString>(),
           [&]
           {
               glue.OpenFiles(List({u"/w/50% grey.ptg", u"/w/b.png"}));
               QApplication::exit(0);
           });
    // A launch without files still calls Initialize, with an empty string.
    EXPECT_EQ(app.m_aInitialized, std::vector<std::u16string>({u""}));
    ASSERT_EQ(app.m_aDropped.size(), 1u);
    EXPECT_EQ(app.m_aDropped[0], Paths({u"/w/50% grey.ptg", u"/w/b.png"}));
    // The message itself carries the list to the application.
    gCArray<gCString> paths = List({u"/x.ptg"});
    // The message carries the address of a local list, so it must be handled before PassMessage
    // returns; a non-zero answer means it was taken. The next line relies on this by looking at
    // the result at once.
    EXPECT_NE(app.PassMessage(CAppQt::kMsgOpenFiles, &app, uint64_t(reinterpret_cast<uintptr_t>(&paths))), 0);
    EXPECT_EQ(app.m_aDropped.back(), Paths({u"/x.ptg"}));
}

TEST(CQtStartup, QuittingTwiceEndsOnceAndACancelledTerminationKeepsTheLoop)
{
    QApplication application(g_argc, g_argv);
    CQtApplicationGlue glue;
    CStartApp app;
    // Any termination asked for now is refused, until the inner timer sets the answer back to 0.
    app.m_nShutDownAnswer = 4;
    bool stillRunning = false;
    QTimer::singleShot(0, &glue,
                       [&]
                       {
                           EXPECT_FALSE(glue.Terminate(0));
                           // That this second timer fires at all proves the loop outlived the
                           // refused termination.
                           QTimer::singleShot(20, &glue,
                                              [&]
                                              {
                                                  stillRunning = true;
                                                  app.m_nShutDownAnswer = 0;
                                                  app.DoSystemQuit();
                                                  // Called while the first quit is already under way;
                                                  // it must neither ask the application again nor
                                                  // change the exit code.
                                                  app.DoSystemQuit();
                                              });
                       });
    QTimer::singleShot(5000, &glue, [] { QApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(stillRunning);
    // Asked for the cancelled termination and for the first quit only: the
    // second quit did not terminate again.
    EXPECT_EQ(app.m_nShutDownQuestions, 2);
}

TEST(CQtStartup, ATickWhileATickRunsIsLostAndATickWaitsForTheTimer)
{
    QApplication application(g_argc, g_argv);
    CQtApplicationGlue glue;
    CStartApp app;
    // Starting the heartbeat alone is not enough: a tick is passed on only once the timer is
    // marked as installed as well.
    app.StartHeartbeat();
    app.IdleTick();
    EXPECT_EQ(app.m_nHeartbeats, 0) << "no timer installed";
    // Sets the mark without a real timer, so the only ticks are those made by hand and the counts
    // below are exact.
    app.SetEventTimerInstalled(1);
    app.m_fTickAgain = true;
    app.IdleTick();
    EXPECT_EQ(app.m_nHeartbeats, 1) << "the tick inside did nothing";
    app.m_fTickAgain = false;
    app.IdleTick();
    EXPECT_EQ(app.m_nHeartbeats, 2) << "the next one runs";

    // The timer ticks on its own, about every 10 ms.
    glue.InstallEventTimer();
    // The count stands at 2, so four more ticks are needed, about 40 ms of the 2000 allowed; the
    // wide limit is for slow machines.
    EXPECT_TRUE(Eventually([&] { return app.m_nHeartbeats >= 6; }, 2000));
    app.DoSystemQuit();
}

// The command system's menu manager and UI manager, recording.
class CRecordingMenus : public CQK3MenuManagerFace
{
public:
    void ClearCustomData() override { m_aLog.push_back("clear"); }
    long IsItemTicked(long menu, uint32_t tag) override
    {
        m_aLog.push_back("ticked? " + std::to_string(menu) + " " + std::to_string(tag));
        return tag == 2;
    }
    // Not logged, so the expected logs show the tick questions alone.
    long IsItemDisabled(long, uint32_t tag) override { return tag == 3; }
    long HandleMenuMessage(uint32_t menu, long tag, gCCmdTarget* handler) override
    {
        // The suffix shows whether the menu's handler was passed along with the command.
        m_aLog.push_back("run " + std::to_string(menu) + " " + std::to_string(tag) + (handler ? " handled" : ""));
        return 0;
    }
    long UpdateMenuBeforeDisplay(long menu, void*) override
    {
        m_aLog.push_back("update " + std::to_string(menu));
        return 0;
    }
    long DoPopupMenu(CQK3MenuInfo*, gCCmdTarget*) override { return 0; }
    std::vector<std::string> m_aLog;
};

TEST(CQtApplicationGlue, MenusAreValidatedOncePerPassAndRunThroughTheMenuManager)
{
    QApplication application(g_argc, g_argv);
    CQtApplicationGlue glue;
    CStartApp app;
    CDefaultBackdropStub defaultBackdrop;
    CRecordingMenus menus;
    CFakeUIManager ui;
    ui.m_pMenuManager = &menus;

    // Before the command system is up every item may be chosen.
    CQtMenu early(QStringLiteral("File"), nullptr, 7);
    QAction* lone = early.addAction(QStringLiteral("Open"));
    // Disabled first, so that the check below can tell that the glue enabled it.
    lone->setEnabled(false);
    glue.MenuWillShow(&early);
    EXPECT_TRUE(lone->isEnabled());
    // Each show is paired with a hide, because the glue counts open menus and holds state until
    // they close.
    glue.MenuDidHide(&early);

    // From here on the glue finds a menu manager through the UI module, so menus are validated
    // rather than simply enabled.
    gCCmdTarget::SetUIModule(&ui);
    gCCmdTarget handler;
    CQtMenu menu(QStringLiteral("Edit"), &handler, 12);
    QAction* items[3];
    for (int k = 0; k < 3; ++k)
    {
        items[k] = menu.addAction(QString::number(k + 1));
        // Tags run from 1 to 3, so the second item should come out ticked and the third disabled.
        CQtMenu::SetTag(items[k], uint32_t(k + 1));
    }
    // The cursor is the main window's to show.
    ASSERT_EQ(app.Initialize(gCString()), 0);
    // Hidden beforehand, so that both the showing on open and the hiding again on close can be
    // seen.
    app.HideSystemCursor();
    glue.MenuWillShow(&menu);
    EXPECT_EQ(app.IsSystemCursorVisible(), 1) << "the cursor shows while a menu is open";
    EXPECT_EQ(app.m_nMenuTrackingCount, 1);
    // The menu is updated first, since that may change its items; then the custom data is cleared,
    // and each item is asked about once, in menu order.
    EXPECT_EQ(menus.m_aLog, std::vector<std::string>({"update 12", "clear", "ticked? 12 1", "ticked? 12 2", "ticked? 12 3"}));
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_TRUE(items[1]->isEnabled());
    EXPECT_FALSE(items[2]->isEnabled());
    // The pass stays open as long as the menu shows and ends in MenuDidHide.
    EXPECT_EQ(menus.m_fValidationPass, 1);
    items[0]->trigger();
    // The command carries the id and handler given to the CQtMenu, here 12, and the tag of the
    // chosen item.
    EXPECT_EQ(menus.m_aLog.back(), "run 12 1 handled");
    glue.MenuDidHide(&menu);
    EXPECT_EQ(app.IsSystemCursorVisible(), 0) << "hidden again";
    EXPECT_EQ(app.m_nMenuTrackingCount, 0);
    EXPECT_EQ(menus.m_fValidationPass, 0);

    // A plain menu: id -1, and its items run nothing.
    QMenu plain;
    QAction* item = plain.addAction(QStringLiteral("x"));
    CQtMenu::SetTag(item, 5);
    // A QMenu made elsewhere has to be attached to the glue; it carries neither an id nor a
    // handler of its own.
    glue.AttachMenu(&plain);
    menus.m_aLog.clear();
    glue.MenuWillShow(&plain);
    // There is no "update" entry here: with id -1 that step is left out, while the items are still
    // validated.
    EXPECT_EQ(menus.m_aLog, std::vector<std::string>({"clear", "ticked? -1 5"}));
    item->trigger();
    // The last entry is still the question from the validation, so triggering the item ran no
    // command.
    EXPECT_EQ(menus.m_aLog.back(), "ticked? -1 5");
    glue.MenuDidHide(&plain);

    // The application hidden or inactive: the tooltip goes.
    app.m_pUIManager = &ui;
    glue.ApplicationDeactivated();
    EXPECT_EQ(ui.m_aEnded, (std::vector<std::pair<long, long>>{{1, 0}}));
    // The UI module is static and would otherwise keep pointing at this test's local object after
    // it is gone.
    gCCmdTarget::SetUIModule(nullptr);
    app.DoSystemQuit();
}

// The region and encoding are ignored: "fr_FR.UTF-8" gives 1 just as "fr" would, and "deu" counts
// as "de". The script matters for Chinese, where "zh" and "zh-Hans" give 7 but "zh-Hant" gives 8.
// A language without an id, an empty string and "C" give -1, so callers must not use the result as
// an index unchecked.
TEST(CAppQt, TheLanguageIsTheFirstPreferredOnesLanguageAndScript)
{
    struct
    {
        const char16_t* preferred;
        long id;
    } cases[] = {
        {u"en", 0},       {u"en_GB", 0}, {u"en-US", 0},      {u"fr_FR.UTF-8", 1}, {u"de_AT", 2},   {u"deu", 2},
        {u"it", 3},       {u"es-419", 4}, {u"nl_BE", 5},     {u"ru", 6},          {u"zh", 7},      {u"zh-Hans", 7},
        {u"zh-Hant", 8},  {u"zh-Hant-TW", 8}, {u"ja_JP", 9}, {u"ko", 15},         {u"pt", -1},     {u"pt-BR", -1},
        {u"", -1},        {u"C", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAppQt::LanguageIDOf(gCString(c.preferred)), c.id)
            << std::string(c.preferred, c.preferred + std::char_traits<char16_t>::length(c.preferred));
}

TEST(CAppQt, TheScreenPixelIsWhatTheApplicationsWindowShows)
{
    QApplication application(g_argc, g_argv);
    CQtScreenService screens;
    CScopedService<CScreenService> installScreens(&screens);
    CStartApp app;
    auto* window = static_cast<CAppWindow*>(app.NewWindow());
    // This MakeWindow answers 1 on success, unlike the application's own, where 0 means success.
    ASSERT_EQ(window->MakeWindow(0, gCRPoint(100, 80), gCRPoint(200, 150), gCString(), 0), 1);
    window->ShowWindow(1);
    const gCRect client = window->ClientArea();
    EXPECT_EQ(app.GetScreenPixelAtPoint(client.left + 10, client.top + 10), 0xFFFFFFFFu) << "its background";
    // Zero stands for "nothing read"; it cannot be mistaken for the window's opaque white.
    EXPECT_EQ(app.GetScreenPixelAtPoint(5, 5), 0u) << "over no window of ours, where offscreen reads nothing";
    // An arbitrary start value, to show that a failed read leaves the caller's variable untouched.
    uint32_t pixel = 0x12345678u;
    EXPECT_FALSE(screens.DesktopPixel(gCPoint(5, 5), pixel)) << "no desktop to read offscreen";
    EXPECT_EQ(pixel, 0x12345678u);
    // A point beside every screen is never read.
    const std::vector<gCRect> all = screens.Screens();
    ASSERT_FALSE(all.empty());
    // Five pixels left of the first screen's edge, while the height is one at which the window
    // does have pixels.
    EXPECT_EQ(app.GetScreenPixelAtPoint(all.front().left - 5, client.top + 10), 0u);
    app.DoSystemQuit();
}
} // namespace qtstartuptest
