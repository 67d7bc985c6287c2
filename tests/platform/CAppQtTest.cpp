#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

#include "CAppQt.h"
#include "CAppWindow.h"
#include "CClipboardService.h"
#include "CHeadlessClockService.h"
#include "CIdleBeat.h"
#include "CImNav.h"
#include "CImageCodecService.h"
#include "CQtApplicationGlue.h"
#include "CQtClipboardService.h"
#include "CQtEventQueue.h"
#include "CQtImageCodecService.h"
#include "CQtWindowController.h"
#include "CScopedService.h"
#include "CTimer.h"
#include "ImageBackdrop.h"
#include "QtTestSupport.h"
#include "gCFTypeList.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace appqttest
{
// Installs the Qt clipboard and codecs for the time of a test.
class CQtServices
{
    CQtClipboardService m_Clipboard;
    CQtImageCodecService m_Codecs;
    CScopedService<CClipboardService> m_InstallClipboard{&m_Clipboard};
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
};

std::vector<uint32_t> PixelsOf(CImage& image)
{
    std::vector<uint32_t> pixels;
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            pixels.push_back(nav.Row(y)[x]);
    return pixels;
}

// An application whose own heartbeat needs what it is told.
class CBeatApp : public CAppQt
{
public:
    uint64_t HeartbeatDue(uint64_t) override { return m_nDue; }
    uint64_t m_nDue = CIdleBeat::kNever;
};

// The beat keeps its pace while anything holds it and for a while after,
// then rests; the next event Qt delivers, whatever it is, brings the pace
// back before it is handled.
TEST(CAppQt, TheBeatRestsWhenNothingHoldsItAndTheNextEventWakesIt)
{
    QApplication application(g_argc, g_argv);
    CHeadlessClockService clock{uint64_t(1) << 40};
    CScopedService<CClockService> installClock(&clock);
    CQtApplicationGlue glue;
    CBeatApp app;
    app.StartHeartbeat();
    glue.InstallEventTimer();
    const auto beats = [&](uint64_t ms)
    {
        for (uint64_t t = 0; t < ms; t += CIdleBeat::kPeriod)
        {
            clock.AdvanceMilliSeconds(CIdleBeat::kPeriod);
            glue.Beat();
        }
    };
    const auto nudge = [&]
    {
        QObject someone;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&someone, &event);
    };
    const int pace = int(CIdleBeat::kPeriod);
    const int rest = int(CIdleBeat::kLongestWait);
    ASSERT_EQ(glue.TimerInterval(), pace);
    beats(CIdleBeat::kAfterEvent - CIdleBeat::kPeriod);
    EXPECT_EQ(glue.TimerInterval(), pace) << "the while after the start";
    beats(CIdleBeat::kAfterBusy + 2 * CIdleBeat::kPeriod);
    ASSERT_EQ(glue.TimerInterval(), rest);
    nudge();
    EXPECT_EQ(glue.TimerInterval(), pace);
    EXPECT_TRUE(glue.IsTimerActive());

    enum EHold
    {
        kButton,
        kKey,
        kMenu,
        kHeartbeat,
        kDeadline,
    };
    const struct
    {
        const char* name;
        EHold hold;
        int interval; // once the while after the event is over
    } cases[] = {
        {"a button held", kButton, pace},
        {"a key held", kKey, pace},
        {"a menu tracked", kMenu, pace},
        {"the application's heartbeat", kHeartbeat, pace},
        {"a deadline 300 ms off", kDeadline, 300},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        nudge();
        switch (c.hold)
        {
        case kButton: app.SetButtonState(CAppQt::kButtonPrimary); break;
        case kKey: app.SetKeyState('A', 1); break;
        case kMenu: ++app.m_nMenuTrackingCount; break;
        case kHeartbeat: app.m_nDue = CIdleBeat::kNow; break;
        case kDeadline: break;
        }
        beats(CIdleBeat::kAfterEvent + CIdleBeat::kAfterBusy + 2 * CIdleBeat::kPeriod);
        if (c.hold == kDeadline)
        {
            // Asked after the next beat's step.
            app.m_nDue = CTimer::MilliSeconds() + CIdleBeat::kPeriod + 300;
            beats(CIdleBeat::kPeriod);
        }
        EXPECT_EQ(glue.TimerInterval(), c.interval);
        app.SetButtonState(0);
        app.SetKeyState('A', 0);
        app.m_nMenuTrackingCount = 0;
        app.m_nDue = CIdleBeat::kNever;
        beats(CIdleBeat::kAfterBusy + 2 * CIdleBeat::kPeriod);
        EXPECT_EQ(glue.TimerInterval(), rest) << "let go";
    }
}

TEST(CAppQt, AnImageGoesToTheClipboardAndComesBackAsItWas)
{
    QApplication application(g_argc, g_argv);
    CQtServices services;
    CAppQt app;
    const std::vector<uint32_t> pixels = {0xFF102030, 0x80FF0000, 0x00000000, 0xFFFFFFFF,
                                          0x40336699, 0xFF000000};
    CImage image(3, 2);
    {
        CImNav nav(&image);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                nav.Row(y)[x] = CPixel(pixels[size_t(y * 3 + x)]);
    }
    ASSERT_EQ(app.OSCopy(&image), 0);
    CImage pasted;
    ASSERT_EQ(app.OSPaste(&pasted), 0);
    EXPECT_EQ(pasted.GetWidth(), 3);
    EXPECT_EQ(pasted.GetHeight(), 2);
    EXPECT_EQ(PixelsOf(pasted), pixels);

    // What cannot go: nothing, an empty image, a run-length image.
    CImage empty;
    EXPECT_EQ(app.OSCopy(static_cast<CImage*>(nullptr)), 2);
    EXPECT_EQ(app.OSCopy(&empty), 2);
    CImage flat(64, 64);
    {
        CImNav nav(&flat);
        nav.Fill(CPixel(0xFF00FF00));
    }
    ASSERT_EQ(flat.Compress(), 0);
    ASSERT_TRUE(flat.IsCompressed());
    EXPECT_EQ(app.OSCopy(&flat), 2);

    // A clipboard without an image.
    EXPECT_EQ(app.OSCopy(gCString(u"text only")), 0);
    EXPECT_EQ(app.OSPaste(&pasted), 2);
    EXPECT_EQ(app.OSPaste(static_cast<CImage*>(nullptr)), 2);
}

// Counts the calls the windows make of the application.
class CCountingApp : public CAppQt
{
public:
    long AppWindowWillHide() override
    {
        ++m_nWillHide;
        return 0;
    }
    void AppClosing() override { ++m_nClosing; }
    int m_nWillHide = 0;
    int m_nClosing = 0;
};

CAppWindow* MakeShownWindow(CAppBase& app, gCRPoint size, gCRPoint position)
{
    auto* window = static_cast<CAppWindow*>(app.NewWindow());
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(window->MakeWindow(0, size, position, gCString(), 0), 1);
    window->ShowWindow(1);
    return window;
}

TEST(CAppQt, ThePalettesFollowTheMainWindowIntoTheDockAndBack)
{
    QApplication application(g_argc, g_argv);
    CCountingApp app;
    CAppWindow* main = MakeShownWindow(app, gCRPoint(400, 300), gCRPoint(0, 0));
    CAppWindow* palette = MakeShownWindow(app, gCRPoint(100, 100), gCRPoint(500, 0));
    CAppBase::m_pMainWnd = main;
    EXPECT_EQ(app.Hide(), 0);
    EXPECT_TRUE(main->m_pController->isMinimized());
    EXPECT_EQ(palette->IsWindowVisible(), 0);
    EXPECT_EQ(app.m_nWillHide, 1);
    EXPECT_EQ(app.Show(), 0);
    EXPECT_FALSE(main->m_pController->isMinimized());
    EXPECT_EQ(palette->IsWindowVisible(), 1);
    app.DoSystemQuit();
}

TEST(CAppQt, QuittingEndsEveryWindowAndTheEventLoop)
{
    QApplication application(g_argc, g_argv);
    CCountingApp app;
    CAppWindow* main = MakeShownWindow(app, gCRPoint(400, 300), gCRPoint(0, 0));
    MakeShownWindow(app, gCRPoint(100, 100), gCRPoint(500, 0));
    MakeShownWindow(app, gCRPoint(100, 100), gCRPoint(600, 0));
    CAppBase::m_pMainWnd = main;
    ASSERT_EQ(CAppBase::m_awndWindows.GetSize(), 3);
    // The user closes the main window.
    QTimer::singleShot(0, main->m_pController, [main] { main->m_pController->close(); });
    QTimer::singleShot(5000, &application, [] { QApplication::exit(99); }); // a hang fails
    EXPECT_EQ(application.exec(), 0);
    EXPECT_EQ(app.m_nClosing, 1);
    EXPECT_EQ(app.IsAppClosing(), 1);
    EXPECT_EQ(CAppBase::m_awndWindows.GetSize(), 0);
    EXPECT_EQ(CAppBase::m_pMainWnd, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(CAppQt, TheSystemCursorIsShownAgainByOneShowHoweverOftenItWasHidden)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    CDefaultBackdropStub defaultBackdrop;
    // Before there is a main window too.
    app.HideSystemCursor();
    app.ShowSystemCursor();
    EXPECT_EQ(app.IsSystemCursorVisible(), 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    CAppBase::m_pMainWnd = MakeShownWindow(app, gCRPoint(200, 200), gCRPoint(0, 0));
    for (int k = 0; k < 3; ++k)
        app.HideSystemCursor();
    EXPECT_EQ(app.IsSystemCursorVisible(), 0);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    app.ShowSystemCursor();
    EXPECT_EQ(app.IsSystemCursorVisible(), 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The default backdrop has no cursor widget to show.
    app.ShowFenwixCursor();
    EXPECT_EQ(app.IsFenwixCursorVisible(), 0);
    app.DoSystemQuit();
}

TEST(CAppQt, HidingTheMenuBarFitsAFullScreenMainWindowThatAllowsItToItsScreen)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    CAppWindow* main = MakeShownWindow(app, gCRPoint(300, 200), gCRPoint(10, 10));
    CAppBase::m_pMainWnd = main;
    main->m_fFullScreen = 1;
    app.HideMBar();
    EXPECT_EQ(main->m_fOSMenuHidden, 0) << "not allowed";
    main->m_fMenuBarHideAllowed = 1;
    EXPECT_EQ(app.ToggleMBar(), 1);
    EXPECT_EQ(main->m_fOSMenuHidden, 1);
    EXPECT_EQ(main->ClientArea(), gCRect(0, 0, 800, 800));
    EXPECT_EQ(main->m_pController->Style(), 0);
    EXPECT_EQ(app.ToggleMBar(), 0);
    EXPECT_EQ(app.MBarWasHidden(), 0);
    app.DoSystemQuit();
}

TEST(CAppQt, OwnsTheResourceFilesAndReleasesTheImageTypesWhenItGoes)
{
    QApplication application(g_argc, g_argv);
    CQtServices services;
    {
        CAppQt app;
        EXPECT_NE(app.GetResourceFile(), nullptr);
        EXPECT_NE(app.GetResourceIndex(), nullptr);
        EXPECT_NE(app.GetFontFile(), nullptr);
        EXPECT_NE(app.GetFontIndex(), nullptr);
        EXPECT_NE(app.GetStringTable(), nullptr);
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        EXPECT_GT(gCFTypeList::m_aOSImageReadList.GetSize(), 0);
        auto* window = app.NewWindow();
        ASSERT_NE(dynamic_cast<CAppWindow*>(window), nullptr);
        window->DestroyWindow();
    }
    EXPECT_EQ(gCFTypeList::m_aOSImageReadList.GetSize(), 0);
    EXPECT_EQ(gCFTypeList::m_aOSImageWriteList.GetSize(), 0);
}
} // namespace appqttest

// A press loop that falls behind learns it from the queue: a drag or a
// release waiting, not a key.
TEST(CAppQt, QueuedDragsAndReleasesShowThatAPressLoopIsBehind)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    CQtEventQueue& queue = CQtEventQueue::Instance();
    CQtEventQueue::CPumping hold;
    (void)queue.DropKeys(1000);
    (void)queue.DropMouse();
    const struct
    {
        SQtInputEvent::EKind kind;
        bool behind;
    } cases[] = {{SQtInputEvent::kKeyDown, false},    {SQtInputEvent::kLeftDragged, true},
                 {SQtInputEvent::kRightDragged, true}, {SQtInputEvent::kLeftUp, true},
                 {SQtInputEvent::kRightUp, true}};
    for (const auto& c : cases)
    {
        SQtInputEvent event;
        event.kind = c.kind;
        queue.Post(event);
        EXPECT_EQ(app.PointerMovesQueued(), c.behind) << int(c.kind);
        (void)queue.DropKeys(1000);
        (void)queue.DropMouse();
    }
    EXPECT_FALSE(app.PointerMovesQueued()) << "an empty queue";
}

// Events come with the window system's times; the queue puts them on the
// program's clock by the shortest delay it has seen, and never backwards.
TEST(CAppQt, WindowSystemTimesGoOnTheProgramsClockInOrder)
{
    CHeadlessClockService clock;
    CClockService* previous = CClockService::Install(&clock);
    CQtEventQueue queue;
    const struct
    {
        uint64_t now, windowSystem, expected;
    } cases[] = {
        {1000000, 95000, 1000000}, // the first sets the origin
        {1000010, 95005, 1000005}, // delivered 5 ms later than the first was
        {1000020, 95019, 1000019},
        {1000030, 95032, 1000030}, // quicker than any before: a new origin
        {1000031, 95031, 1000030}, // never before a time given earlier
        {1000040, 0, 0},           // untimed
        {1000050, 1000, 1000050},  // the window system's clock started again
    };
    for (const auto& c : cases)
    {
        clock.SetMilliSeconds(c.now);
        EXPECT_EQ(queue.TimeOf(c.windowSystem), c.expected) << c.windowSystem;
    }
    (void)CClockService::Install(previous);
}

// Held back and handled late, each move gives the hand's clock its own
// time and buttons, and the time since the move before.
TEST(CAppQt, MovesHandledLateKeepTheirOwnTimesButtonsAndBursts)
{
    QApplication application(g_argc, g_argv);
    CHeadlessClockService clock;
    CClockService* previous = CClockService::Install(&clock);
    clock.SetMilliSeconds(2000000);
    CAppQt app;
    CQtEventQueue& queue = CQtEventQueue::Instance();
    (void)queue.DropKeys(1000);
    (void)queue.DropMouse();
    const uint64_t t = 1000000;
    const struct
    {
        SQtInputEvent::EKind kind;
        uint64_t time;
        uint32_t buttons;
        uint64_t interval;
    } events[] = {{SQtInputEvent::kLeftDragged, t, 1, UINT64_MAX}, {SQtInputEvent::kLeftDragged, t + 1, 1, 1},
                  {SQtInputEvent::kLeftDragged, t + 1, 1, 0},      {SQtInputEvent::kLeftDragged, t + 30, 1, 29},
                  {SQtInputEvent::kLeftUp, t + 31, 0, 1}};
    {
        CQtEventQueue::CPumping hold;
        for (const auto& e : events)
        {
            SQtInputEvent event;
            event.kind = e.kind;
            event.time = e.time;
            event.buttons = e.buttons;
            queue.Post(event);
        }
        // A second past the hand, each is handled in turn.
        for (size_t k = 0; k < std::size(events); ++k)
        {
            SCOPED_TRACE(k);
            ASSERT_TRUE(queue.DispatchMouseUpOrDrag());
            EXPECT_EQ(app.InputTime(), events[k].time);
            EXPECT_EQ(app.ButtonState(), events[k].buttons);
            EXPECT_EQ(app.InputInterval(), events[k].interval);
            // Handling it takes a while: the hand's clock runs on, but not
            // past the next move the hand made.
            clock.AdvanceMilliSeconds(10);
            const uint64_t next = k + 1 < std::size(events) ? events[k + 1].time : events[k].time + 10;
            EXPECT_EQ(app.InputTime(), std::max(events[k].time, std::min(events[k].time + 10, next)));
        }
    }
    // Nothing waits: the hand rests where it let go, its clock running on
    // with the handling.
    clock.AdvanceMilliSeconds(500);
    EXPECT_EQ(app.InputTime(), t + 31 + 510);
    (void)CClockService::Install(previous);
}

// The end of a press flushes what its loop left queued, but a stroke the
// hand began meanwhile, press, moves and release, stays to be painted; and
// the loop that is ending takes none of it.
TEST(CAppQt, AFlushAtTheEndOfAPressKeepsTheNextStrokeQueuedBehindIt)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    CQtEventQueue& queue = CQtEventQueue::Instance();
    CQtEventQueue::CPumping hold;
    (void)queue.DropKeys(1000);
    (void)queue.DropMouse();
    for (const auto& [kind, buttons] :
         {std::pair{SQtInputEvent::kLeftDragged, 1u}, std::pair{SQtInputEvent::kLeftUp, 0u},
          std::pair{SQtInputEvent::kLeftDown, 1u}, std::pair{SQtInputEvent::kLeftDragged, 1u},
          std::pair{SQtInputEvent::kLeftUp, 0u}})
    {
        SQtInputEvent event;
        event.kind = kind;
        event.buttons = buttons;
        queue.Post(event);
    }
    // The first stroke's loop takes its own drag and release, then stops
    // at the next press.
    EXPECT_TRUE(queue.DispatchMouseUpOrDrag());
    EXPECT_TRUE(queue.DispatchMouseUpOrDrag());
    EXPECT_EQ(app.ButtonState(), 0u);
    EXPECT_FALSE(app.PointerMovesQueued());
    EXPECT_FALSE(queue.DispatchMouseUpOrDrag());
    app.FlushMouseEvents();
    ASSERT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.Events().front().kind, SQtInputEvent::kLeftDown);
    // Behind a press of the same loop's own, a release still comes through
    // while a button is held.
    app.SetButtonState(1);
    EXPECT_TRUE(app.PointerMovesQueued());
    app.SetButtonState(0);
    (void)queue.DropMouse();
    EXPECT_EQ(queue.Count(), 0);
}

TEST(CAppQt, QueuedKeyDownsCanBeSeenAndTakenWhileTheQueueIsHeld)
{
    QApplication application(g_argc, g_argv);
    CAppQt app;
    CQtEventQueue& queue = CQtEventQueue::Instance();
    CQtEventQueue::CPumping hold;
    (void)queue.DropKeys(1000);
    (void)queue.DropMouse();
    auto post = [&](SQtInputEvent::EKind kind, char16_t key)
    {
        SQtInputEvent event;
        event.kind = kind;
        if (key)
            event.keys = std::u16string(1, key);
        queue.Post(event);
    };
    // F13's system character, a release, F13 again, then a letter.
    post(SQtInputEvent::kKeyUp, 0);
    post(SQtInputEvent::kKeyDown, 0xF710);
    post(SQtInputEvent::kKeyDown, 0xF710);
    post(SQtInputEvent::kKeyDown, u'a');
    std::u16string keys;
    ASSERT_TRUE(app.PeekQueuedKeyDown(keys));
    EXPECT_EQ(keys, std::u16string(1, char16_t(0xF710)));
    EXPECT_TRUE(app.KeyDownQueued(uint32_t(-236), uint32_t(-235)));
    EXPECT_FALSE(app.KeyDownQueued(uint32_t(-234), uint32_t(-233)));
    EXPECT_TRUE(app.DropQueuedKeyDown());
    EXPECT_TRUE(app.DropQueuedKeyDown());
    ASSERT_TRUE(app.PeekQueuedKeyDown(keys));
    EXPECT_EQ(keys, u"a");
    EXPECT_EQ(queue.Count(), 2); // the release and the letter stay
    // A mouse event in front ends the look.
    (void)queue.DropKeys(1000);
    post(SQtInputEvent::kMoved, 0);
    post(SQtInputEvent::kKeyDown, u'b');
    EXPECT_FALSE(app.PeekQueuedKeyDown(keys));
    (void)queue.DropKeys(1000);
    (void)queue.DropMouse();
}
