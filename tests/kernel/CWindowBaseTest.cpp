/*
 * Drives a window's event handlers and checks what they pass to its backdrop, which alerts they
 * raise and which shared pointers they leave behind. Input goes into the window, the backdrop
 * double answers with preset results and writes each call it records to a log, and the window
 * turns failures into alerts or closes the application. Clock and alert service are replaced for
 * each fixture test, so press timing and messages can be compared exactly. Ownership matters
 * throughout: a backdrop that the window hands back has to be deleted by the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CClockService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessClockService.h"
#include "CScopedService.h"
#include "CTimer.h"
#include "WindowDouble.h"
#include "gCCmdTarget.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace windowbasetest
{
using Log = std::vector<std::string>;

// Copies by the string's own length, so the standard string search and comparison can be used on
// it.
std::u16string Text(const gCString& s)
{
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

// A window with a recording backdrop, a settable clock and recorded alerts.
class CWindowBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = new CWindowDouble;
        backdrop = new CBackdropDouble(&log);
        window->AttachBackdrop(backdrop, 0);
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the window goes while the
        // application, the services and the log that its backdrop writes to still exist.
        delete window;
    }

    CAppDouble app;
    CHeadlessClockService clock;
    CHeadlessAlertService alerts;
    // Each installation follows the service it points to, so that it is undone before that service
    // is destroyed.
    CScopedService<CClockService> m_InstallClock{&clock};
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
    Log log;
    CWindowDouble* window = nullptr;
    CBackdropDouble* backdrop = nullptr;
};

// Makes a widget pointer from a plain number. It serves only for comparing identities and must
// never be dereferenced.
CWidget* Widget(uintptr_t n)
{
    return reinterpret_cast<CWidget*>(n);
}

TEST_F(CWindowBaseTest, APressOnAGuardedWidgetRightAfterAPushButtonClickIsDropped)
{
    CWidget* guarded = Widget(0x1000);
    CWidget* other = Widget(0x2000);
    // The guarded widget is added second, so the test also fails if only the first entry of the
    // list is looked at.
    ASSERT_EQ(0, backdrop->m_awgNoRepeatPress.Add(Widget(0x3000)));
    ASSERT_EQ(0, backdrop->m_awgNoRepeatPress.Add(guarded));
    // A press is dropped when it comes less than 100 ms after the click: 99 is dropped, 100
    // passes. In the wrap rows 16 ms remain before the wrap, so 0x22 gives 16 + 34 = 50 ms and
    // 0x54 gives 16 + 84 = 100 ms.
    struct
    {
        uint64_t clickMs;  // the millisecond clock at the click
        uint64_t pressMs;  // and at the press
        CWidget* under;    // the widget under the pointer
        bool passes;
    } cases[] = {
        {1000000, 1000050, guarded, false},
        {1000000, 1000099, guarded, false},
        {1000000, 1000100, guarded, true},
        {1000000, 1000050, other, true},
        {1000000, 1000050, nullptr, true},
        // The low 32 bits of the clock wrap between click and press.
        {0xFFFFFFF0ull, 0x100000000ull + 0x22, guarded, false},
        {0xFFFFFFF0ull, 0x100000000ull + 0x54, guarded, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "click at " << c.clickMs << " ms, press at " << c.pressMs
                     << (c.under ? " on a widget" : " on nothing"));
        log.clear();
        clock.SetMilliSeconds(c.clickMs);
        // The application keeps only the low 32 bits of the clock, so the window has to take the
        // difference in 32 bits as well.
        app.m_nButtonClickMilliSeconds = uint32_t(CTimer::MilliSeconds());
        clock.SetMilliSeconds(c.pressMs);
        backdrop->m_pUnderPointer = c.under;
        window->OnLButtonDown(gCPoint(3, 4));
        // Holds for dropped presses too: the rollover widget is updated before the guard decides.
        EXPECT_EQ(backdrop->m_wgRollover, c.under) << "the rollover test runs first";
        EXPECT_EQ(log, c.passes ? Log{"L down 3,4"} : Log{}) << c.clickMs << " " << c.pressMs;
    }
}

TEST_F(CWindowBaseTest, WithoutAGuardListEveryPressPasses)
{
    clock.SetMilliSeconds(5000);
    // Click and press fall on the same millisecond, the strongest case for dropping, so only the
    // missing list lets the press through.
    app.m_nButtonClickMilliSeconds = 5000;
    backdrop->m_pUnderPointer = Widget(0x1000);
    window->OnLButtonDown(gCPoint(1, 1));
    EXPECT_EQ(log, Log{"L down 1,1"});
}

TEST_F(CWindowBaseTest, TheRolloverTestRunsForAVisibleWindowOfTheActiveApplicationOrUnderThePointer)
{
    // The test runs when the window is visible and either the application is active or the pointer
    // is inside. Being hidden overrules both.
    struct
    {
        long visible, active, mouseIn;
        bool runs;
    } cases[] = {
        {1, 1, 1, true}, {1, 1, 0, true}, {1, 0, 1, true},
        {1, 0, 0, false}, {0, 1, 1, false}, {0, 0, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "visible " << c.visible << ", active " << c.active << ", mouse in "
                                          << c.mouseIn);
        window->m_fVisible = c.visible;
        window->m_fMouseIn = c.mouseIn;
        CWindowBase::m_fActive = int32_t(c.active);
        // Three different widgets show what happened: a test that runs replaces the old rollover
        // 0x2000 with 0x1000 and leaves the palette rollover alone.
        backdrop->m_pUnderPointer = Widget(0x1000);
        backdrop->m_wgRollover = Widget(0x2000);
        backdrop->m_wgPaletteRollover = Widget(0x3000);
        window->OnRolloverTest();
        EXPECT_EQ(backdrop->m_wgRollover, c.runs ? Widget(0x1000) : nullptr);
        EXPECT_EQ(backdrop->m_wgPaletteRollover, c.runs ? Widget(0x3000) : nullptr)
            << "a window that is not tested forgets both rollover widgets";
    }
    // The active flag is static and outlives the window, so it is put back for the tests that
    // follow.
    CWindowBase::m_fActive = 0;
}

TEST_F(CWindowBaseTest, OnSizeResizesTheBackdropOnlyForARealChange)
{
    // A width of 7 is not passed on, although the height is an ordinary one.
    window->OnSize(7, 500);
    EXPECT_EQ(log, Log{});
    window->OnSize(640, 480);
    EXPECT_EQ(log, Log{"size 640x480"});
    window->OnSize(640, 480);
    EXPECT_EQ(log, Log{"size 640x480"});
    EXPECT_EQ(backdrop->Width(), 640);
    EXPECT_TRUE(alerts.Shown().empty());
}

TEST_F(CWindowBaseTest, AnOffscreenImageThatCannotBeHadEndsTheApplication)
{
    // Makes the backdrop's next sizing fail with 5. The window has to report this once and mark
    // the application as closing, not carry on without an image.
    backdrop->m_nSizeFailure = 5;
    window->OnSize(800, 600);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_NE(Text(alerts.Shown()[0].message).find(u"Window SetSize failed. Offscreen buffer error."),
              std::u16string::npos);
    EXPECT_EQ(app.IsAppClosing(), 1);
}

TEST_F(CWindowBaseTest, AFailingEventIsReportedAndAWheelTakenByAWidgetIsHandled)
{
    // The backdrop still logs the key before it answers with a failure, which is why the key
    // appears in the log at the end.
    backdrop->m_nAnswer = 6;
    window->OnKeyDown('a');
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(alerts.Shown()[0].title), u"Error.");

    backdrop->m_nAnswer = 0;
    long handled = 0;
    window->OnMouseWheel(gCPoint(0, 5), gCPoint(1, 1), handled);
    EXPECT_EQ(handled, 0);
    // The first wheel event also reached the backdrop, but no widget took it and the flag stayed
    // 0. Only a taker sets it.
    backdrop->m_pWheelTaker = Widget(0x1000);
    window->OnMouseWheel(gCPoint(0, -5), gCPoint(1, 1), handled);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(log, (Log{"key down 97", "wheel 5", "wheel -5"}));
}

TEST_F(CWindowBaseTest, AWindowWithoutBackdropPassesNothingOnAndReportsNothing)
{
    // Detaching returns the old backdrop as an integer and gives up ownership, so the test deletes
    // it. From here on each handler has to cope with a null backdrop.
    ASSERT_EQ(window->AttachBackdrop(nullptr, 0), reinterpret_cast<intptr_t>(backdrop));
    delete backdrop;
    long handled = 0;
    window->OnKeyDown('a');
    window->OnLButtonDown(gCPoint(1, 1));
    window->OnRButtonDown(gCPoint(1, 1));
    window->OnMouseWheel(gCPoint(0, 5), gCPoint(1, 1), handled);
    window->OnSize(100, 100);
    EXPECT_EQ(window->Heartbeat(), 0);
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(alerts.Shown().empty());
}

TEST_F(CWindowBaseTest, AttachingKeepsOrHandsBackTheOldBackdrop)
{
    int deletions = 0;
    backdrop->SetSize(320, 200, 1);
    log.clear();
    // Without keeping the size the old one is the caller's.
    auto* second = new CBackdropDouble(&log, &deletions);
    // The return value depends on the second argument: with 0 it is the old backdrop's address,
    // with 1 it is the result of sizing the new one.
    EXPECT_EQ(window->AttachBackdrop(second, 0), reinterpret_cast<intptr_t>(backdrop));
    EXPECT_EQ(second->m_pwndWindow, window);
    EXPECT_EQ(window->GetBackdrop(), second);
    second->SetSize(320, 200, 1);
    log.clear();
    // Keeping the size, the old one goes and the new one takes its size.
    auto* third = new CBackdropDouble(&log);
    third->m_nSizeFailure = 5;
    // The sizing error is returned, but the exchange stands: the second backdrop is already
    // deleted and the third stays attached.
    EXPECT_EQ(window->AttachBackdrop(third, 1), 5);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(window->GetBackdrop(), third);
    EXPECT_EQ(third->m_pwndWindow, window);
    EXPECT_EQ(log, Log{"size 320x200"});
    delete backdrop; // the one handed back
}

TEST_F(CWindowBaseTest, TheSameMenuStateTwiceAsksThePlatformOnceAndAFullScreenWindowIsFittedAgain)
{
    window->m_fFullScreen = 0;
    EXPECT_EQ(window->SetOSMenuHidden(1, 1), 1);
    // The repeated request still answers 1, yet the platform record below holds a single entry.
    EXPECT_EQ(window->SetOSMenuHidden(1, 1), 1);
    EXPECT_EQ(window->m_aMenuHidden, std::vector<long>{1});
    EXPECT_TRUE(window->m_aFitted.empty());
    window->m_fFullScreen = 1;
    // A change of menu state alters the room a full-screen window has, so it is fitted again with
    // a size of -1, -1 and no position. The windowed case above caused no fitting.
    window->SetOSMenuHidden(0, 1);
    ASSERT_EQ(window->m_aFitted.size(), 1u);
    EXPECT_EQ(window->m_aFitted[0].flags, CWindowBase::kFullScreen);
    EXPECT_EQ(window->m_aFitted[0].size, gCRPoint(-1, -1));
    EXPECT_EQ(window->m_aFitted[0].position, nullptr);
}

TEST_F(CWindowBaseTest, ReleasingTheSystemDeletesTheBackdropAndTheMainWindowRole)
{
    int deletions = 0;
    auto* mine = new CBackdropDouble(&log, &deletions);
    window->AttachBackdrop(mine, 0);
    delete backdrop;
    // The module and main window pointers are shared by the whole program. Both have to be null
    // after the release, or the module pointer would refer to a deleted backdrop.
    gCCmdTarget::SetUIModule(mine);
    CAppBase::m_pMainWnd = window;
    EXPECT_EQ(CWindowBase::AppWindow(), window);
    window->ReleaseSystem();
    EXPECT_EQ(log, Log{"closing"});
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(window->GetBackdrop(), nullptr);
    EXPECT_EQ(gCCmdTarget::m_pUIModule, nullptr);
    EXPECT_EQ(CAppBase::m_pMainWnd, nullptr);
    EXPECT_EQ(window->m_fCreated, 0);
}

// Uses no fixture, because the fixture's application object would hide the case in which none
// exists.
TEST(CWindowBase, AWindowIsListedForItsWholeLifeAndTheMainWindowNeedsAnApplication)
{
    auto* window = new CWindowDouble;
    EXPECT_EQ(CAppBase::m_awndWindows.GetSize(), 1);
    EXPECT_EQ(CAppBase::m_awndWindows[0], window);
    CAppBase::m_pMainWnd = window;
    EXPECT_EQ(CWindowBase::AppWindow(), nullptr) << "no application object";
    {
        // The same stored pointer is returned once an application object exists, so the null
        // result above came from its absence and not from the pointer.
        CAppDouble app;
        EXPECT_EQ(CWindowBase::AppWindow(), window);
    }
    // The window is not used or deleted after this call, which also takes it off the list and
    // clears the main window pointer.
    window->DestroyWindow();
    EXPECT_EQ(CAppBase::m_awndWindows.GetSize(), 0);
    EXPECT_EQ(CAppBase::m_pMainWnd, nullptr);
}
} // namespace windowbasetest
