// The floating panes of the real program as a painter opens them from the
// menus: each comes up clear of the painting's menu bar, so that every menu
// title stays within reach; clicks on the painting leave every pane above
// the painting's window; and Window > Layers shows the pane on its first
// click and hides it on the next, as its tick says. Once with no window
// manager (the program alone decides the order) and once under openbox.
//
// With PIGMORA_PANE_SHOTS naming a folder, a picture of the screen with four
// panes open is left there (panes-<manager>.png).
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PigmoraSession.h"
#include "QtTestSupport.h"
#include "WindowStacking.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace panewindowsxvfb
{
using namespace windowstacking;

struct SPaneItem
{
    const char* menu;
    const char* item;
};
// In the order they are opened; the picture is taken once the first four
// are up.
constexpr SPaneItem kPanes[] = {
    {"Window", "Layers"},   {"Window", "Tool Settings"},         {"Window", "Tool Presets"},
    {"Window", "Swatches"}, {"Colour", "Precise Colour Picker"}, {"Window", "Canvas Mover"}};
constexpr size_t kPanesInPicture = 4;


// Where a window lies in the stacking order (its frame's place, under a
// window manager); -1 when it is not shown.
long StackIndex(xcb_connection_t* c, xcb_window_t window)
{
    const std::vector<xcb_window_t> clients = StackedClients(c);
    const auto at = std::find(clients.begin(), clients.end(), window);
    return at == clients.end() ? -1 : long(at - clients.begin());
}

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// A point of the painting's content that no pane's window covers, away
// from the pods along the edges; none when the panes cover them all. The
// content lies at `content` on the screen.
std::optional<QPoint> OpenPaintingPoint(xcb_connection_t* c, const QRect& content,
                                        const std::map<xcb_window_t, std::string>& panes)
{
    for (int y = content.height() / 4; y < content.height() * 3 / 4; y += 40)
        for (int x = content.width() / 4; x < content.width() * 3 / 4; x += 40)
        {
            const QPoint at = content.topLeft() + QPoint(x, y);
            bool covered = false;
            for (const auto& [pane, name] : panes)
                covered = covered || ScreenPlace(c, pane).adjusted(-10, -10, 10, 10).contains(at);
            if (!covered)
                return QPoint(x, y);
        }
    return std::nullopt;
}

void SaveScreen(CPigmoraSession& session, const QRect& area, const char* name)
{
    const char* folder = std::getenv("PIGMORA_PANE_SHOTS");
    if (!folder || !*folder)
        return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const QImage shot = session.CaptureArea(Root(session.Connection()), area);
    EXPECT_FALSE(shot.isNull()) << "the screen's picture";
    const std::string path = std::string(folder) + "/panes-" + name + ".png";
    EXPECT_TRUE(shot.save(QString::fromStdString(path))) << path;
}

void PanesStayClearOfTheBarAndAboveThePainting(bool windowManager)
{
    CPigmoraSession session;
    std::optional<COpenbox> openbox;
    if (windowManager)
    {
        openbox.emplace(session.Display());
        ASSERT_EQ(openbox->Error(), "") << "the check runs under openbox";
    }
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(
        WaitUntil([&] { return (window = ClientNamed(c, "Untitled")) != XCB_WINDOW_NONE; }));
    ASSERT_TRUE(session.WaitForMenuBar(window));
    // The bar across the top of the painting's window, above its content.
    const QRect place = ScreenPlace(c, window);
    const QRect content = session.Content(window);
    const QRect bar(place.topLeft(), QSize(place.width(), content.top()));
    ASSERT_GT(bar.height(), 0);

    std::map<xcb_window_t, std::string> panes;
    xcb_window_t layers = XCB_WINDOW_NONE;
    for (const SPaneItem& pane : kPanes)
    {
        SCOPED_TRACE(pane.item);
        const std::set<xcb_window_t> before = ClientSet(c);
        ASSERT_TRUE(session.ClickBarItem(window, pane.menu)) << "the menu's title is within reach";
        const std::optional<CPigmoraSession::SMenuItem> item = session.OpenMenuItem(pane.item);
        ASSERT_TRUE(item.has_value());
        EXPECT_FALSE(item->ticked) << "the item tells the pane is not shown";
        ASSERT_TRUE(session.ClickMenuItem(pane.item));
        xcb_window_t shown = XCB_WINDOW_NONE;
        ASSERT_TRUE(WaitUntil([&] { return (shown = NewClient(c, before)) != XCB_WINDOW_NONE; }))
            << "the pane shows in a window of its own on the first click" << StackingReport(c);
        ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
        panes[shown] = pane.item;
        if (std::string(pane.item) == "Layers")
            layers = shown;
        EXPECT_FALSE(ScreenPlace(c, shown).intersects(bar))
            << Text(ScreenPlace(c, shown)) << " meets the menu bar at " << Text(bar);
        EXPECT_TRUE(WaitUntil([&] { return StackIndex(c, shown) > StackIndex(c, window); }))
            << "the pane lies above the painting" << StackingReport(c);
        if (panes.size() == kPanesInPicture)
            SaveScreen(session, place.adjusted(-2, -40, 2, 2).intersected(QRect(0, 0, 1440, 900)),
                       windowManager ? "openbox" : "no-manager");
    }
    ASSERT_EQ(panes.size(), std::size(kPanes)) << "each pane in a window of its own";

    // Three clicks on the painting where no pane lies: every pane stays
    // above it.
    const std::optional<QPoint> open =
        OpenPaintingPoint(c, content.translated(place.topLeft()), panes);
    ASSERT_TRUE(open.has_value()) << "some of the painting lies open";
    for (int k = 0; k < 3; ++k)
    {
        const QImage before = session.Settled(window);
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, open->x() + 12 * k, open->y()) +
                                " click 1"));
        ASSERT_NE(session.Settled(window, [&](const QImage& now) { return now != before; }), before)
            << "the click reached the painting";
    }
    for (const auto& [pane, name] : panes)
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(WaitUntil([&] { return StackIndex(c, pane) > StackIndex(c, window); }))
            << "the pane is still above the painting" << StackingReport(c);
        EXPECT_FALSE(ScreenPlace(c, pane).intersects(bar)) << "nor has it moved over the bar";
    }

    // Window > Layers again: its tick tells the pane shows, and the click
    // hides it.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    const std::optional<CPigmoraSession::SMenuItem> item = session.OpenMenuItem("Layers");
    ASSERT_TRUE(item.has_value());
    EXPECT_TRUE(item->ticked) << "the item tells the pane shows";
    ASSERT_TRUE(session.ClickMenuItem("Layers"));
    EXPECT_TRUE(WaitUntil([&] { return StackIndex(c, layers) < 0; }))
        << "the second click hid the pane" << StackingReport(c);
}

TEST(Pigmora, FloatingPaneWindowsLieClearOfTheMenuBarAndAboveThePaintingWithoutAWindowManager)
{
    PanesStayClearOfTheBarAndAboveThePainting(false);
}

TEST(Pigmora, FloatingPaneWindowsLieClearOfTheMenuBarAndAboveThePaintingUnderOpenbox)
{
    PanesStayClearOfTheBarAndAboveThePainting(true);
}
} // namespace panewindowsxvfb
