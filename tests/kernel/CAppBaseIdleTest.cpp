/*
 * Drives an application double through its idle step, the search for its next deadline, its thread
 * jobs, its service step and the making of its main window. The application, windows and backdrops
 * write into one log through a shared pointer, so a single comparison shows the order of calls
 * across objects. Their public members set what an overridden method answers, and must be set
 * before the call under test. Windows are made with new and found again in the application's
 * static window list, from which the fixture deletes them after the test. Tests with sound install
 * a headless audio service first, before anything is played.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "AppDouble.h"
#include "CAudioService.h"
#include "CHeadlessAudioService.h"
#include "CIdleBeat.h"
#include "CPlatformAudioManager.h"
#include "CScopedService.h"
#include "CSoundSource.h"
#include "CTabletServices.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "WindowDouble.h"

// The idle step, the thread jobs, the service step and the making of the
// main window.
namespace
{
using Log = std::vector<std::string>;

// An application whose heartbeat, cursor heartbeat and windows are logged.
class CIdleApp : public CAppDouble
{
public:
    // The log stays the caller's and has to outlive the application.
    explicit CIdleApp(Log* log) : m_pLog(log) {}
    long Heartbeat() override
    {
        m_pLog->push_back("app heartbeat");
        return m_nHeartbeatAnswer;
    }
    // The time passed in is ignored and the stored deadline is answered as it stands. Its default,
    // kNever, means the application asks for nothing by itself.
    uint64_t HeartbeatDue(uint64_t) override { return m_nHeartbeatDue; }
    CWindowBase* NewWindow() override { return m_pNextWindow; }
    // The setters below change the base class's flags directly, so that one condition can be set
    // up, and taken back, without a real shutdown or open sockets.
    void SetClosing() { m_fClosing = 1; }
    void ClearClosing() { m_fClosing = 0; }
    void SetNetworking(long on) { m_fNetworkingActive = on; }
    uint32_t IdleTicks() const { return m_nIdleTicks; }

    Log* m_pLog;
    long m_nHeartbeatAnswer = 0;
    uint64_t m_nHeartbeatDue = CIdleBeat::kNever;
    CWindowBase* m_pNextWindow = nullptr;
};

// A backdrop whose heartbeat needs what it is told.
class CDueBackdrop : public CBackdropDouble
{
public:
    uint64_t PassHeartbeatDue(uint64_t) override { return m_nDue; }
    uint64_t m_nDue = CIdleBeat::kNever;
};

// A backdrop whose cursor heartbeat is logged.
class CCursorBackdrop : public CBackdropDouble
{
public:
    using CBackdropDouble::CBackdropDouble;
    long UpdateCursorPos() override { return Note("cursor"); }
    long SetupInterface() override
    {
        Note("setup interface");
        return m_nSetupAnswer;
    }
    void CreationComplete() override { Note("creation complete"); }
    // Any value but 0 makes the interface step fail, and MakeWindow is expected to pass that value
    // on.
    long m_nSetupAnswer = 0;
};

// A window whose rollover test and heartbeat are logged and answer as told.
class CIdleWindow : public CWindowDouble
{
public:
    CIdleWindow(Log* log, const char* name) : m_pLog(log), m_sName(name) {}
    long OnRolloverTest() override
    {
        m_pLog->push_back(m_sName + " rollover");
        return m_nRolloverAnswer;
    }
    long Heartbeat() override
    {
        m_pLog->push_back(m_sName + " heartbeat");
        return m_nHeartbeatAnswer;
    }
    long ShowWindow(long show) override
    {
        // The hold flag is read at the moment of the call, so the log tells a show that was only
        // asked for from one that takes effect.
        m_pLog->push_back(m_sName + (m_fHoldShow ? " shown while held" : " shown"));
        return CWindowDouble::ShowWindow(show);
    }
    // As a window system's window does: its backdrop's first size makes the
    // backdrop visible, which asks the window to show.
    using CWindowDouble::MakeWindow;
    // The using line above keeps the other MakeWindow forms callable, since an override hides the
    // inherited overloads of its name.
    long MakeWindow(long flags, gCRPoint size, gCRPoint position, gCString title, long extra) override
    {
        const long made = CWindowDouble::MakeWindow(flags, size, position, title, extra);
        // Here a value other than 0 means the window was made, the reverse of the result codes
        // used elsewhere. A window that was not made does not ask to be shown.
        if (made)
            (void)ShowWindow(1);
        return made;
    }

    Log* m_pLog;
    std::string m_sName;
    long m_nRolloverAnswer = 0;
    long m_nHeartbeatAnswer = 0;
};

class CAppBaseIdle : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Goes from the last window to the first, so the indexes still to come stay valid when a
        // deleted window leaves the list. TearDown runs before the fixture's members are
        // destroyed, so the application and the log still exist here.
        for (long k = CAppBase::m_awndWindows.GetSize() - 1; k >= 0; --k)
            delete CAppBase::m_awndWindows[k];
    }
    // Declared before the application, which holds its address: members are built in this order
    // and destroyed in the reverse one.
    Log log;
    CIdleApp app{&log};
};

TEST_F(CAppBaseIdle, TheStepRunsTheHeartbeatsOnlyWhileTheHeartbeatRunsAndNotWhileClosing)
{
    auto* main = new CIdleWindow(&log, "main");
    main->AttachBackdrop(new CCursorBackdrop(&log), 0);
    auto* palette = new CIdleWindow(&log, "palette");
    // The main window is set by hand, because making a window does not by itself make it the main
    // one.
    CAppBase::m_pMainWnd = main;

    // Before the heartbeat starts: the cursor only, and 2 (0 for a nested
    // loop).
    EXPECT_EQ(app.OnIdle(0), 2);
    EXPECT_EQ(log, Log({"cursor"}));
    log.clear();
    EXPECT_EQ(app.AppHeartbeat(), 0);
    log.clear();

    app.StartHeartbeat();
    EXPECT_EQ(app.OnIdle(0), 0);
    // The phases do not mix: both windows have their rollover test before either has its
    // heartbeat, and the application's own heartbeat comes before both.
    EXPECT_EQ(log, Log({"cursor", "app heartbeat", "main rollover", "palette rollover", "main heartbeat",
                        "palette heartbeat"}));

    // A failing rollover test stops the step before any window heartbeat.
    log.clear();
    main->m_nRolloverAnswer = 7;
    EXPECT_EQ(app.OnIdle(0), 7);
    // The 7 came from the main window, so the palette, next in line, is not even tested.
    EXPECT_EQ(log, Log({"cursor", "app heartbeat", "main rollover"}));
    main->m_nRolloverAnswer = 0;

    // A failing window heartbeat is answered, also to a nested loop.
    log.clear();
    palette->m_nHeartbeatAnswer = 9;
    EXPECT_EQ(app.AppHeartbeat(), 9);
    palette->m_nHeartbeatAnswer = 0;

    // Without the cursor heartbeat the framework cursor stays.
    log.clear();
    app.StopCursorHeart();
    app.OnIdle(0);
    // Comparing the first entry is enough, since the cursor would have come before the
    // application's heartbeat.
    EXPECT_EQ(log.front(), "app heartbeat");
    app.StartCursorHeart();

    // While closing: the cursor heartbeat and nothing else.
    log.clear();
    app.SetClosing();
    // The heartbeat is still switched on, but closing takes precedence. The answer is 0 and not
    // the 2 of a heartbeat that was never started.
    EXPECT_EQ(app.OnIdle(0), 0);
    EXPECT_EQ(log, Log({"cursor"}));
}

TEST_F(CAppBaseIdle, WithoutAMainWindowTheApplicationBeatsAndNoWindowIsVisited)
{
    // A palette is in the window list but no main window is set. Its absence from the log shows
    // that the main window decides whether any window is visited.
    new CIdleWindow(&log, "palette");
    app.StartHeartbeat();
    EXPECT_EQ(app.OnIdle(0), 0);
    EXPECT_EQ(log, Log({"app heartbeat"}));
    app.m_nHeartbeatAnswer = 4;
    // The application's own failing answer is passed on unchanged, just as a window's is.
    EXPECT_EQ(app.OnIdle(0), 4);
}

// A sound that plays until the test ends.
class CEndless : public CSoundSource
{
public:
    long Is16Bit() const override { return 1; }
    long IsStereo() const override { return 0; }
    long GetRate() const override { return 22050; }
    long GetBytesPerFrame() const override { return 2; }
    // 1 << 30 frames at 22050 a second last about 48,700 seconds, more than 13 hours, so the sound
    // cannot end during a test.
    int64_t GetPlayFrames() override { return 1 << 30; }
    long ReadFrames(int64_t, long frames, char* buffer, long& got) override
    {
        // 16-bit mono takes 2 bytes a frame, so 2 * frames bytes are cleared. Reporting all frames
        // as read keeps the player from seeing an end.
        std::fill(buffer, buffer + 2 * frames, char(0));
        got = frames;
        return 0;
    }
};

// What the application holds that a beat serves keeps the next beat; with
// none left, the earliest deadline of the application and its windows is
// the answer, and a window without a backdrop needs nothing.
TEST_F(CAppBaseIdle, EachBusyReasonNeedsTheNextBeatAndOtherwiseTheEarliestDeadlineIsAnswered)
{
    CHeadlessAudioService audio;
    // Declared after the service it installs, so it is destroyed first and the service is not
    // removed after its own end.
    CScopedService<CAudioService> install(&audio);
    auto* main = new CIdleWindow(&log, "main");
    auto* backdrop = new CDueBackdrop;
    main->AttachBackdrop(backdrop, 0);
    auto* palette = new CIdleWindow(&log, "palette");
    auto* paletteBackdrop = new CDueBackdrop;
    palette->AttachBackdrop(paletteBackdrop, 0);
    new CIdleWindow(&log, "bare");
    CAppBase::m_pMainWnd = main;
    CEndless endless;
    enum EReason
    {
        kNothing,
        kHeartbeatStopped,
        kClosing,
        kNetworking,
        kSoundPlaying,
        kApplicationDeadline,
        kPaletteDeadline,
        kBothDeadlines,
        kPaletteBusy,
    };
    // The last column is the expected answer. A busy reason gives kNow, no reason gives kNever,
    // and otherwise the smallest deadline wins: 700 from the application and 900 from the palette
    // give 700.
    const struct
    {
        const char* name;
        EReason reason;
        uint64_t due;
    } cases[] = {
        {"nothing", kNothing, CIdleBeat::kNever},
        {"the heartbeat stopped", kHeartbeatStopped, CIdleBeat::kNow},
        {"closing", kClosing, CIdleBeat::kNow},
        {"the sockets served", kNetworking, CIdleBeat::kNow},
        {"a sound playing", kSoundPlaying, CIdleBeat::kNow},
        {"the application's deadline", kApplicationDeadline, 700},
        {"a palette's deadline", kPaletteDeadline, 900},
        {"the earlier of two deadlines", kBothDeadlines, 700},
        {"a palette needing the next beat", kPaletteBusy, CIdleBeat::kNow},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Another name for the fixture's application, not a new one. What a case changes therefore
        // has to be undone at the end of the loop body.
        CIdleApp& fresh = app;
        // Started again for each case, because the resets below do not undo the case that stops
        // the heartbeat.
        fresh.StartHeartbeat();
        switch (c.reason)
        {
        case kNothing: break;
        case kHeartbeatStopped: fresh.StopHeartbeat(); break;
        case kClosing: fresh.SetClosing(); break;
        case kNetworking: fresh.SetNetworking(1); break;
        case kSoundPlaying: fresh.PlatformAudioManager()->Play(&endless, CMusic::ENote(0)); break;
        case kApplicationDeadline: fresh.m_nHeartbeatDue = 700; break;
        case kPaletteDeadline: paletteBackdrop->m_nDue = 900; break;
        case kBothDeadlines:
            fresh.m_nHeartbeatDue = 700;
            paletteBackdrop->m_nDue = 900;
            break;
        case kPaletteBusy: paletteBackdrop->m_nDue = CIdleBeat::kNow; break;
        }
        // The 100 is the current time. The doubles ignore it, so deadlines of 700 and 900 come
        // back as absolute times and not as waits of 600 or 800.
        EXPECT_EQ(fresh.IdleDue(100), c.due);
        // The endless sound would otherwise still be playing in the following cases and turn their
        // answers into kNow.
        fresh.PlatformAudioManager()->AbortAll();
        fresh.SetNetworking(0);
        fresh.ClearClosing();
        fresh.m_nHeartbeatDue = CIdleBeat::kNever;
        paletteBackdrop->m_nDue = CIdleBeat::kNever;
        backdrop->m_nDue = CIdleBeat::kNever;
    }
}

// A sound with nothing to play finishes as soon as it starts.
class CSilence : public CSoundSource
{
public:
    long Is16Bit() const override { return 1; }
    long IsStereo() const override { return 0; }
    long GetRate() const override { return 22050; }
    long GetBytesPerFrame() const override { return 2; }
    int64_t GetPlayFrames() override { return 0; }
    long ReadFrames(int64_t, long, char*, long& got) override
    {
        got = 0;
        return 0;
    }
};

TEST_F(CAppBaseIdle, FinishedSoundsAreCollectedEvery256thStepAlsoWhileClosing)
{
    CHeadlessAudioService audio;
    CScopedService<CAudioService> install(&audio);
    // Closing skips the heartbeats, so the collecting that follows must happen in a part of the
    // step that does not depend on them.
    app.SetClosing();
    CSilence silence;
    app.PlatformAudioManager()->Play(&silence, CMusic::ENote(0));
    ASSERT_EQ(app.PlatformAudioManager()->GetInstanceCount(), 1);
    for (int k = 0; k < 255; ++k)
        app.OnIdle(0);
    // The silent sound has long finished, but its instance is still held after 255 steps. The next
    // step is the 256th and lets it go.
    EXPECT_EQ(app.PlatformAudioManager()->GetInstanceCount(), 1);
    app.OnIdle(0);
    EXPECT_EQ(app.IdleTicks(), 256u);
    EXPECT_EQ(app.PlatformAudioManager()->GetInstanceCount(), 0);
}

TEST_F(CAppBaseIdle, ThreadJobsRunOnThePoolOrInlineWhenMultithreadingIsOff)
{
    // The jobs are passed as plain function pointers, so the lambdas cannot capture and share
    // static variables instead. These are atomic because pool threads write them while the test
    // reads them.
    static std::atomic<int> runs{0};
    static std::atomic<void*> seen{nullptr};
    // Statics keep their values when the test is repeated in one process, so the count is set back
    // first.
    runs = 0;
    int argument = 0;
    auto one = [](void* a)
    {
        // The argument is stored before the count goes up. Whoever reads the full count can then
        // rely on finding the argument too.
        seen = a;
        ++runs;
    };
    auto two = [](void* first, void* a)
    {
        // Both parameters are given the same address by the test. A lost or wrong first one leaves
        // null, which the comparison at the end would show.
        seen = first == a ? a : nullptr;
        ++runs;
    };

    {
        // The setting is meant for this block only, as the jobs further down are to run on the
        // pool.
        CThreadSettings off(0);
        EXPECT_EQ(app.RunThread(one, &argument), 0);
        EXPECT_EQ(runs, 1) << "ran before RunThread returned";
        EXPECT_EQ(app.RunThread(two, &argument, &argument), 0);
        EXPECT_EQ(runs, 2);
    }

    // The pool part is skipped where the application has no pool.
    if (app.GetThreadPool())
    {
        EXPECT_EQ(app.RunThread(one, &argument), 0);
        EXPECT_EQ(app.RunThread(two, &argument, &argument), 0);
        // Waits for the two pooled jobs on top of the two inline ones, at most 500 times 2
        // milliseconds, about a second, and stops as soon as the count is 4.
        for (int k = 0; k < 500 && runs < 4; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(runs, 4);
        EXPECT_EQ(seen, &argument);
    }
}

TEST(CAppBaseThreads, WithoutAPoolAJobIsRefused)
{
    // An application that found no installation has no pool.
    class CNoPoolApp : public CAppDouble
    {
    public:
        void DropPool()
        {
            // The pool is withdrawn as the application's pool before it is deleted, so nothing can
            // reach it through that pointer. Clearing the member afterwards makes the application
            // see that it has none.
            CThreadPool::SetApplicationPool(nullptr);
            delete m_pThreadPool;
            m_pThreadPool = nullptr;
        }
    } app;
    app.DropPool();
    static int runs = 0;
    // Without a pool the job is not run inline instead: the answer is 22 and the count stays 0.
    EXPECT_EQ(app.RunThread([](void*) { ++runs; }, nullptr), 22);
    EXPECT_EQ(runs, 0);
}

TEST_F(CAppBaseIdle, TheServiceStepCountsProcessorsAndMakesTheTabletServicesOnce)
{
    EXPECT_EQ(app.TabletServices(), nullptr);
    EXPECT_EQ(app.InitServices(), 0);
    CTabletServices* tablet = app.TabletServices();
    ASSERT_NE(tablet, nullptr);
    EXPECT_GE(CAppBase::m_nProcessorCount, 1);
    // A second service step succeeds as well but must keep the first object, because others may
    // already hold its pointer.
    EXPECT_EQ(app.InitServices(), 0);
    EXPECT_EQ(app.TabletServices(), tablet);
}

// The input state the tablet services and the shortcuts read.
class CInputApp : public CAppDouble
{
public:
    long LButtonStillDown() const override { return m_fLeft; }
    // Only one key is down at a time, so a question that asks for the wrong code gets 0.
    long IsKeyDown(uint32_t code) const override { return code == m_nKey; }
    void FlushMouseEvents() override { ++m_nMouseFlushes; }
    long m_fLeft = 0;
    uint32_t m_nKey = 0;
    int m_nMouseFlushes = 0;
};

TEST(CAppBaseInput, TheModifierQuestionsAskForTheirKeysAndTheTabletFollowsTheButton)
{
    CInputApp app;
    // Each row holds down one key and expects a 1 in one column only. Two questions with swapped
    // codes would fail in both of their rows.
    struct
    {
        uint32_t key;
        long shift, ctrl, alt, menu;
    } cases[] = {
        {129, 1, 0, 0, 0},
        {133, 0, 1, 0, 0},
        {131, 0, 0, 1, 0},
        {130, 0, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " shift " << c.shift << " ctrl "
                                          << c.ctrl << " alt " << c.alt);
        app.m_nKey = c.key;
        EXPECT_EQ(app.IsShiftKeyDown(), c.shift) << c.key;
        EXPECT_EQ(app.IsCtrlKeyDown(), c.ctrl) << c.key;
        EXPECT_EQ(app.IsAltKeyDown(), c.alt) << c.key;
        EXPECT_EQ(app.IsMenuKeyDown(), c.menu) << c.key;
    }

    // The tablet is not given an application, yet it answers from the one made above: setting the
    // left button there changes its answer from 0 to 1.
    CTabletServices tablet;
    EXPECT_EQ(tablet.ButtonDown(), 0);
    app.m_fLeft = 1;
    EXPECT_EQ(tablet.ButtonDown(), 1);
    EXPECT_EQ(app.LButtonDown(), 1);
    tablet.FlushQueue();
    EXPECT_EQ(app.m_nMouseFlushes, 1) << "the queued mouse events go with the sample";
    // Nothing of the platform: nothing down, no pixel, no settings.
    CAppDouble bare;
    // The four answers are added so that one comparison covers them all.
    EXPECT_EQ(bare.RButtonDown() + bare.MButtonDown() + bare.AnyButtonDown() + bare.IsKeyDown('A'), 0);
    EXPECT_EQ(bare.GetScreenPixelAtMouse(), 0u);
    uint32_t value = 0;
    // The base class has no settings store to read, and reports this with 10.
    EXPECT_EQ(bare.LocalMachineUint32(gCString(u"s"), gCString(u"k"), value), 10);
}

TEST_F(CAppBaseIdle, MakingTheMainWindowBuildsTheInterfaceThenShowsTheWindow)
{
    auto* window = new CIdleWindow(&log, "main");
    app.m_pNextWindow = window;
    auto* backdrop = new CCursorBackdrop(&log);
    // The last argument is the menu bar: 0 leaves the window with its menu hidden, while the tests
    // below pass 1 and find it not hidden. The backdrop is not deleted here, since the window
    // keeps it after a success.
    EXPECT_EQ(app.MakeWindow(backdrop, 0, CWindowBase::kCentreH, gCRPoint(800, 600), gCRPoint(5, 6), "Pigmora", 0),
              0);
    EXPECT_EQ(CAppBase::m_pMainWnd, window);
    EXPECT_EQ(window->GetBackdrop(), backdrop);
    ASSERT_EQ(window->m_aMade.size(), 1u);
    EXPECT_EQ(window->m_aMade[0].flags, CWindowBase::kCentreH);
    EXPECT_EQ(window->m_aMade[0].size, gCRPoint(800, 600));
    EXPECT_EQ(window->m_fOSMenuHidden, 1) << "made without the menu bar";
    // The show asked for while the window is made waits for the interface:
    // the window appears once, whole.
    EXPECT_EQ(log, Log({"main shown while held", "setup interface", "creation complete", "main shown"}));
    EXPECT_EQ(window->m_fHoldShow, 0);
}

// A window that keeps the size and title each making hands it.
class CTitledWindow : public CIdleWindow
{
public:
    using CIdleWindow::CIdleWindow;
    // This form takes a size without a position. Recording the size here shows what the
    // application worked out before it called the window.
    long MakeWindow(long width, long height, gCString title, long extra) override
    {
        m_ptSize = gCPoint(int32_t(width), int32_t(height));
        m_csMadeTitle = title;
        return CIdleWindow::MakeWindow(width, height, title, extra);
    }
    long MakeWindow(long flags, gCRPoint size, gCRPoint position, gCString title, long extra) override
    {
        // The size is left alone in this form, so m_ptSize tells which of the two forms was used.
        m_csMadeTitle = title;
        return CIdleWindow::MakeWindow(flags, size, position, title, extra);
    }
    // The value (-1, -1) stands for a size form that was not called.
    gCPoint m_ptSize{-1, -1};
    gCString m_csMadeTitle;
};

TEST_F(CAppBaseIdle, AWindowGivenNoSizeOrTitleTakesTheBackdropsPositionerSizeAndName)
{
    // In the first row 0 by 0 becomes the positioner's 640 by 480, and the null title becomes the
    // resource name. The third row keeps 300 by 0 as given, while its empty title is replaced just
    // like a null one.
    struct
    {
        const char* name;
        bool sizeForm;
        long width, height;
        const char* title;
        gCPoint size;
        const char16_t* madeTitle;
    } cases[] = {
        {"no size, no title", true, 0, 0, nullptr, gCPoint(640, 480), u"QK3_Main"},
        {"size and title given", true, 300, 200, "Given", gCPoint(300, 200), u"Given"},
        // Only both sides 0 ask for the positioner's.
        {"one side 0", true, 300, 0, "", gCPoint(300, 0), u"QK3_Main"},
        {"position form, no title", false, 0, 0, nullptr, gCPoint(-1, -1), u"QK3_Main"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new window and backdrop, as the earlier backdrop stays with the window
        // it was made for. The windows pile up until TearDown.
        auto* window = new CTitledWindow(&log, "main");
        app.m_pNextWindow = window;
        auto* backdrop = new CCursorBackdrop(&log);
        backdrop->m_ptPositionerSize = gCPoint(640, 480);
        backdrop->m_csResourceName = gCString(u"QK3_Main");
        // The choice is between two overloads of MakeWindow. The position form has an extra 0 for
        // its flags and is always given 10 by 10 here.
        const long r = c.sizeForm ? app.MakeWindow(backdrop, 0, c.width, c.height, c.title, 1)
                                  : app.MakeWindow(backdrop, 0, 0, gCRPoint(10, 10), gCRPoint(), c.title, 1);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(window->m_ptSize, c.size);
        EXPECT_EQ(window->m_csMadeTitle, gCString(c.madeTitle));
    }
}

TEST_F(CAppBaseIdle, AWindowThatCannotBeMadeOrSetUpHandsTheBackdropBack)
{
    // No window at all.
    auto* backdrop = new CCursorBackdrop(&log);
    // No next window is set, so NewWindow answers null and the call gives 5. The same backdrop
    // serves all three attempts, which works only because a failed one does not keep it.
    EXPECT_EQ(app.MakeWindow(backdrop, 0, 0, gCRPoint(10, 10), gCRPoint(), nullptr, 1), 5);

    // The window system made none.
    auto* window = new CIdleWindow(&log, "main");
    // A making answer of 0 stands for a window system that refused, which the application reports
    // as 1.
    window->m_nMakeAnswer = 0;
    app.m_pNextWindow = window;
    EXPECT_EQ(app.MakeWindow(backdrop, 0, 0, gCRPoint(10, 10), gCRPoint(), nullptr, 1), 1);
    EXPECT_EQ(window->GetBackdrop(), nullptr);
    EXPECT_EQ(window->m_fOSMenuHidden, 0);
    EXPECT_EQ(window->m_fHoldShow, 0);

    // The interface failed.
    auto* second = new CIdleWindow(&log, "second");
    app.m_pNextWindow = second;
    // The interface step's own code, 24, is what the caller gets back.
    backdrop->m_nSetupAnswer = 24;
    log.clear();
    EXPECT_EQ(app.MakeWindow(backdrop, 0, 0, gCRPoint(10, 10), gCRPoint(), nullptr, 1), 24);
    EXPECT_EQ(second->GetBackdrop(), nullptr);
    // The log ends at the failing step: neither the completion call nor the real show follows.
    EXPECT_EQ(log, Log({"second shown while held", "setup interface"})) << "not shown";
    EXPECT_EQ(second->m_fHoldShow, 0) << "a later show is not held";
    // After the last failure no window holds the backdrop, so the test has to delete it. The
    // windows are left to TearDown.
    delete backdrop;
}
} // namespace
