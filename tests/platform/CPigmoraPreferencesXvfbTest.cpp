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

// Named, so that its helpers never meet another test file's in a unity build.
namespace preferencesxvfb
{
constexpr int kAdvancedPage = 150000;
constexpr int kThreadToggle = 150012;
constexpr int kUpdatePage = 126020;
constexpr int kUpdateToggle = 126022;

struct SPrefLayout
{
    int serial = -1;
    QRect ok;
    std::map<int, std::pair<bool, QRect>> pages;     // collapsed, header
    std::map<int, std::pair<double, QRect>> controls; // value, place
};

QRect ReadPrefRect(std::istringstream& words)
{
    int x = 0, y = 0, w = 0, h = 0;
    words >> x >> y >> w >> h;
    return QRect(x, y, w, h);
}

SPrefLayout LastPrefLayout(const CPigmoraSession& session)
{
    SPrefLayout layout;
    const std::vector<std::string> lines = TestLogLines(session.Log());
    for (size_t k = 0; k < lines.size(); ++k)
    {
        std::istringstream words(lines[k]);
        std::string word;
        words >> word;
        if (word == "prefview")
            layout = SPrefLayout{int(k), {}, {}, {}};
        else if (word == "prefok")
            layout.ok = ReadPrefRect(words);
        else if (word == "prefpage")
        {
            int id = 0, collapsed = 0;
            words >> id >> collapsed;
            layout.pages[id] = {collapsed != 0, ReadPrefRect(words)};
        }
        else if (word == "prefcontrol")
        {
            int id = 0;
            double value = 0.0;
            words >> id >> value;
            layout.controls[id] = {value, ReadPrefRect(words)};
        }
    }
    return layout;
}

std::optional<SPrefLayout> NextPrefLayout(const CPigmoraSession& session, int after,
                                          const std::function<bool(const SPrefLayout&)>& check)
{
    std::optional<SPrefLayout> found;
    (void)WaitUntil(
        [&]
        {
            const SPrefLayout layout = LastPrefLayout(session);
            if (layout.serial > after && check(layout))
                found = layout;
            return found.has_value();
        },
        kXvfbPatienceMs, 50);
    return found;
}

bool ClickOn(CPigmoraSession& session, QPoint at)
{
    return session.Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
                       " sleep 0.1 click 1");
}

// Window ▸ Preferences, then the page opened: its layout with the control.
std::optional<SPrefLayout> OpenPage(CPigmoraSession& session, xcb_window_t window, int page, int control)
{
    if (!session.ClickBarItem(window, "Window") || !session.ClickMenuItem("Preferences…"))
        return std::nullopt;
    std::optional<SPrefLayout> layout = NextPrefLayout(session, -1, [page](const SPrefLayout& l) {
        return !l.ok.isEmpty() && l.pages.count(page) && !l.pages.at(page).second.isEmpty();
    });
    if (!layout)
        return std::nullopt;
    // The pane comes in with its transition: the header is clicked where it
    // rests, and once more should the first click land before it did.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        (void)pickersession::Rest(session, window, 300);
        layout = LastPrefLayout(session);
        if (!layout->pages.count(page))
            break;
        if (!layout->pages[page].first && layout->controls.count(control))
            return layout;
        if (!ClickOn(session, layout->pages[page].second.center()))
            return std::nullopt;
        const std::optional<SPrefLayout> open =
            NextPrefLayout(session, layout->serial, [page, control](const SPrefLayout& l) {
                return l.pages.count(page) && !l.pages.at(page).first && l.controls.count(control);
            });
        if (open)
        {
            (void)pickersession::Rest(session, window, 300);
            return LastPrefLayout(session);
        }
    }
    return std::nullopt;
}

// Window ▸ Preferences, then the Advanced page opened: its layout with the
// multithreading switch.
std::optional<SPrefLayout> OpenAdvanced(CPigmoraSession& session, xcb_window_t window)
{
    return OpenPage(session, window, kAdvancedPage, kThreadToggle);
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
    ASSERT_TRUE(ClickOn(session, layout->controls[kThreadToggle].second.center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_TRUE(ClickOn(session, layout->ok.center()));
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
    ASSERT_TRUE(ClickOn(session, layout->ok.center()));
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

    std::optional<SPrefLayout> layout = OpenPage(session, window, kUpdatePage, kUpdateToggle);
    ASSERT_TRUE(layout) << "Window ▸ Preferences opens the pane and a click opens the update page";
    const double first = layout->controls[kUpdateToggle].first;
    ASSERT_TRUE(first == 0.0 || first == 1.0) << first;
    ASSERT_TRUE(ClickOn(session, layout->controls[kUpdateToggle].second.center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_TRUE(ClickOn(session, layout->ok.center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_EQ(session.Close(window), 0);

    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    (void)session.Settled(window);
    layout = OpenPage(session, window, kUpdatePage, kUpdateToggle);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->controls[kUpdateToggle].first, 1.0 - first) << "the page shows the switch turned after a restart";
    ASSERT_TRUE(ClickOn(session, layout->ok.center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_EQ(session.Close(window), 0);
}
} // namespace preferencesxvfb
