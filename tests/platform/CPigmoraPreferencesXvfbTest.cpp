// The real program's preferences pane, used as a painter uses it: Window ▸
// Preferences, the Advanced page opened, multithreading switched off and
// OK; after a restart the page shows it off. The same for the update page's
// automatic-check switch.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <QPoint>
#include <QRect>
#include "PickerSession.h"
#include "PigmoraSession.h"
#include "PrefLayoutLog.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace preferencesxvfb
{
constexpr int kAdvancedPage = 150000;
constexpr int kThreadToggle = 150012;
constexpr int kUpdatePage = 126020;
constexpr int kUpdateToggle = 126022;

using preflayout::ClickOnScreen;
using preflayout::LastPrefLayout;
using preflayout::SPrefLayout;

// Window ▸ Preferences, then the Advanced page opened: its layout with the
// multithreading switch.
std::optional<SPrefLayout> OpenAdvanced(CPigmoraSession& session, xcb_window_t window)
{
    return preflayout::OpenPrefPage(session, window, kAdvancedPage, kThreadToggle);
}

TEST(Pigmora, TheAdvancedPagesMultithreadingSwitchLastsPastARestart)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: the page has no multithreading switch";
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    (void)session.Settled(window);

    std::optional<SPrefLayout> layout = OpenAdvanced(session, window);
    ASSERT_TRUE(layout) << "Window ▸ Preferences opens the pane and a click opens the Advanced page";
    ASSERT_EQ(layout->controls[kThreadToggle].first, 1.0) << "multithreading is on at first";
    ASSERT_TRUE(ClickOnScreen(session, layout->controls[kThreadToggle].second.center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_TRUE(ClickOnScreen(session, layout->ok.center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_EQ(session.Close(window), 0);

    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    (void)session.Settled(window);
    layout = OpenAdvanced(session, window);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->controls[kThreadToggle].first, 0.0) << "the page shows multithreading off after a restart";
    ASSERT_TRUE(ClickOnScreen(session, layout->ok.center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_EQ(session.Close(window), 0);
}

// The update page's automatic-check switch, turned over and kept: after a
// restart the page shows the choice.
TEST(Pigmora, TheUpdatePagesAutomaticCheckSwitchLastsPastARestart)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    (void)session.Settled(window);

    std::optional<SPrefLayout> layout = preflayout::OpenPrefPage(session, window, kUpdatePage, kUpdateToggle);
    ASSERT_TRUE(layout) << "Window ▸ Preferences opens the pane and a click opens the update page";
    const double first = layout->controls[kUpdateToggle].first;
    ASSERT_TRUE(first == 0.0 || first == 1.0) << first;
    ASSERT_TRUE(ClickOnScreen(session, layout->controls[kUpdateToggle].second.center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_TRUE(ClickOnScreen(session, layout->ok.center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_EQ(session.Close(window), 0);

    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    (void)session.Settled(window);
    layout = preflayout::OpenPrefPage(session, window, kUpdatePage, kUpdateToggle);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->controls[kUpdateToggle].first, 1.0 - first) << "the page shows the switch turned after a restart";
    ASSERT_TRUE(ClickOnScreen(session, layout->ok.center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_EQ(session.Close(window), 0);
}
} // namespace preferencesxvfb
