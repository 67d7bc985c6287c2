// A filter plug-in of the user's, as the real program finds and runs it: a
// bundle in the user's plug-in folder before the start shows under its
// category in Layer > Filters; choosing it inverts the painted layer,
// Ctrl+Z brings the paint back exactly, and "Redo Last Filter" inverts it
// again as the first run did.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "../platform/PickerSession.h"
#include "../platform/PictureChecks.h"
#include "../platform/PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace pluginmenuxvfb
{
namespace fs = std::filesystem;
using picturechecks::Changed;
using pickersession::Rest;

// The painted area, in the window's content.
const QRect kArea(80, 220, 400, 160);

// A block of strokes across the area, close enough to cover it.
bool PaintArea(CPigmoraSession& session, xcb_window_t window)
{
    for (int y = kArea.top() + 10; y < kArea.bottom() - 10; y += 8)
    {
        if (!session.Run("xdotool " + session.MoveTo(window, kArea.left() + 10, y) + " mousedown 1"))
            return false;
        for (int step = 1; step <= 12; ++step)
            if (!session.Run("xdotool " + session.MoveTo(window, kArea.left() + 10 + 30 * step, y) + " sleep 0.01"))
                return false;
        if (!session.Run("xdotool sleep 0.03 mouseup 1"))
            return false;
    }
    return true;
}

// The pixels of the area the paint left bare that the picture shows
// otherwise. The menus just closed lie over the painting until the program,
// busy with the filter, draws the window again: a picture taken before
// then shows the paint inverted and thousands of pixels of the menus'
// remains beside it. A few stroke edges too faint to change the picture
// before change it inverted.
constexpr long kFaintEdges = 100;
long BareChanged(const QImage& blank, const QImage& painted, const QImage& shot)
{
    long n = 0;
    for (int y = kArea.top(); y <= kArea.bottom(); ++y)
        for (int x = kArea.left(); x <= kArea.right(); ++x)
            if (blank.pixel(x, y) == painted.pixel(x, y) && shot.pixel(x, y) != painted.pixel(x, y))
                ++n;
    return n;
}

// Layer > Filters and the path of items under it; true when each showed.
bool ChooseFilterItem(CPigmoraSession& session, xcb_window_t window, const std::vector<std::string>& path)
{
    if (!session.ClickBarItem(window, "Layer") || !session.ClickMenuItem("Filters"))
        return false;
    for (const std::string& item : path)
        if (!session.ClickMenuItem(item))
            return false;
    // A picture taken while the menus still close would show them over the
    // painting, changed enough to pass for the filter's work.
    xcb_connection_t* c = session.Connection();
    return WaitUntil([&] { return !MenuCovers(c, Geometry(c, window)); });
}

// The menus and commands the program logged, for failures.
std::string MenuTrace(CPigmoraSession& session)
{
    std::string text;
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.rfind("menu", 0) == 0 || line.rfind("command", 0) == 0 || line.rfind("alert", 0) == 0)
            text += line.substr(0, 160) + "\n";
    return text;
}

TEST(Pigmora, AUsersFilterPlugInShowsInTheFiltersMenuRunsUndoesAndRunsAgain)
{
    CPigmoraSession session;
    const auto prepare = [](const fs::path& home)
    {
        // The user's plug-in folder lies with the user's other resources.
        const fs::path folder = home / "Documents" / "Pigmora" / "Resources" / "Plug-ins";
        fs::create_directories(folder);
        fs::copy(fs::path(PIGMORA_TEST_PLUGIN_DIR) / "Invert.plugin", folder / "Invert.plugin",
                 fs::copy_options::recursive);
    };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage blank = session.Settled(window);
    ASSERT_TRUE(PaintArea(session, window));
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage painted =
        session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, kArea) > 20000; });
    ASSERT_GT(Changed(blank, painted, kArea), 20000) << "the area is painted";

    // The test plug-ins name their category "Tests".
    ASSERT_TRUE(ChooseFilterItem(session, window, {"Tests", "Invert"})) << "Filters > Tests > Invert is listed\n"
                                                                        << MenuTrace(session);
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage inverted = session.Settled(window, [&](const QImage& shot) {
        return Changed(painted, shot, kArea) > 20000 && BareChanged(blank, painted, shot) < kFaintEdges;
    });
    EXPECT_GT(Changed(painted, inverted, kArea), 20000) << "the paint is inverted";
    EXPECT_LT(BareChanged(blank, painted, inverted), kFaintEdges) << "only the paint changed";

    const std::string id = std::to_string(window);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage undone =
        session.Settled(window, [&](const QImage& shot) { return Changed(painted, shot, kArea) == 0; });
    EXPECT_EQ(Changed(painted, undone, kArea), 0) << "undo restores the paint";

    // The item names the filter it runs again.
    ASSERT_TRUE(ChooseFilterItem(session, window, {"Redo Last Filter:  Invert"}))
        << "Redo Last Filter is listed with the filter\n" << MenuTrace(session);
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage again =
        session.Settled(window, [&](const QImage& shot) { return Changed(inverted, shot, kArea) == 0; });
    EXPECT_EQ(Changed(inverted, again, kArea), 0) << "the last filter runs again as it ran\n" << MenuTrace(session);
}
} // namespace pluginmenuxvfb
