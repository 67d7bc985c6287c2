// The real program's scrap panel: File > Add Scrap brings up a panel with a
// little painting of its own; a stroke on it changes the panel and not the
// document; its menu's undo takes the stroke back; saved, quit and opened
// again, the scrap's painting is back.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace scrapxvfb
{
using picturechecks::Channel;

// Pixels of the area that differ clearly between the two pictures.
int Changed(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < a.height() && y < b.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < a.width() && x < b.width(); ++x)
        {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            count += std::abs(Channel(p, 16) - Channel(q, 16)) + std::abs(Channel(p, 8) - Channel(q, 8)) +
                             std::abs(Channel(p, 0) - Channel(q, 0)) >
                         40
                         ? 1
                         : 0;
        }
    return count;
}

// Dark pixels of the area: paint on the scrap's white.
int Dark(const QImage& shot, const QRect& area)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < shot.width(); ++x)
        {
            const QRgb p = shot.pixel(x, y);
            count += Channel(p, 16) + Channel(p, 8) + Channel(p, 0) < 3 * 170 ? 1 : 0;
        }
    return count;
}

// Whether the picture's top corners and its bottom right corner are dark,
// as the scrap panel's window is outside its sheet.
bool CornersDark(const QImage& shot)
{
    if (shot.width() < 8 || shot.height() < 8)
        return false;
    for (const QPoint& p : {QPoint(2, 2), QPoint(shot.width() - 3, 2), QPoint(shot.width() - 3, shot.height() - 3)})
        if (Dark(shot, QRect(p, QSize(1, 1))) == 0 || qGray(shot.pixel(p)) > 40)
            return false;
    return true;
}

// A window at least that large, narrower than the main window, that shows
// and was not shown before.
xcb_window_t NewNarrowWindow(xcb_connection_t* c, const std::set<xcb_window_t>& before, QSize least)
{
    xcb_window_t found = XCB_WINDOW_NONE;
    (void)WaitUntil(
        [&]
        {
            for (xcb_window_t window : ShownWindows(c))
            {
                const QRect place = Geometry(c, window);
                if (!before.count(window) && place.width() >= least.width() && place.height() >= least.height() &&
                    place.width() < 1000)
                    found = window;
            }
            return found != XCB_WINDOW_NONE;
        });
    return found;
}

QImage PanelShot(CPigmoraSession& session, xcb_window_t panel)
{
    return session.CaptureArea(panel, QRect(QPoint(), Geometry(session.Connection(), panel).size()));
}

// The panel's picture once it stops changing and passes the check.
QImage Steady(CPigmoraSession& session, xcb_window_t panel, const std::function<bool(const QImage&)>& check)
{
    QImage last = PanelShot(session, panel), now;
    (void)WaitUntil(
        [&]
        {
            now = PanelShot(session, panel);
            const bool same = now == last;
            last = now;
            return same && check(now);
        },
        kXvfbPatienceMs, 150);
    return now;
}

// A drag across the panel's picture through its middle.
void Stroke(CPigmoraSession& session, const QPoint& from, const QPoint& to)
{
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y()) +
                            " sleep 0.2 mousedown 1"));
    for (int step = 1; step <= 12; ++step)
    {
        const QPoint at = from + (to - from) * step / 12;
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
                                " sleep 0.03"));
    }
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
}

bool AnswerFileDialog(CPigmoraSession& session, xcb_window_t dialog, const std::string& path)
{
    const std::string id = std::to_string(dialog);
    if (!session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") ||
        !session.Run("xdotool type --delay 15 '" + path + "'") || !session.Run("xdotool key Return"))
        return false;
    return WaitUntil([&] { return !ShownWindows(session.Connection()).count(dialog); });
}

const QSize kFileDialog(441, 200);
const QSize kScrapPanel(380, 380);

TEST(Pigmora, AScrapPanelPaintsItsOwnPaintingUndoesItAndKeepsItInThePaintingFile)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));

    std::set<xcb_window_t> before = ShownWindows(c);
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Add Scrap"));
    const xcb_window_t panel = NewNarrowWindow(c, before, kScrapPanel);
    ASSERT_NE(panel, XCB_WINDOW_NONE) << "the scrap panel shows";
    // The File menu can still lie over the new panel on a busy machine; a
    // first picture taken with it would differ from every later one. Once
    // the menu has gone, its remains can still lie there until the panel
    // first draws itself: its corners, outside its turned sheet, are dark.
    ASSERT_TRUE(WaitUntil([&] { return !MenuCovers(c, Geometry(c, panel)); })) << "the File menu closed";
    const QImage fresh = Steady(session, panel, [](const QImage& shot) { return CornersDark(shot); });
    ASSERT_TRUE(CornersDark(fresh)) << "the panel drew itself";
    const QRect place = Geometry(c, panel);
    const QPoint middle = place.topLeft() + QPoint(place.width() / 2, place.height() / 2 - 20);
    const QRect band(place.width() / 2 - 90, place.height() / 2 - 50, 180, 60);
    const QImage documentBefore = session.Settled(window);

    // A stroke across the scrap: the panel shows it.
    ASSERT_NO_FATAL_FAILURE(Stroke(session, middle - QPoint(80, 0), middle + QPoint(80, 0)));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage painted = Steady(session, panel, [&](const QImage& shot) { return Changed(fresh, shot, band) > 150; });
    EXPECT_GT(Changed(fresh, painted, band), 150) << "the scrap shows the stroke";

    // The document did not change beside the panel.
    const QImage documentAfter = session.Settled(window);
    const QRect panelInWindow = place.translated(-Geometry(c, window).topLeft()).adjusted(-30, -30, 30, 60);
    int outside = 0;
    for (int y = 0; y < documentAfter.height() && y < documentBefore.height(); y += 2)
        for (int x = 0; x < documentAfter.width() && x < documentBefore.width(); x += 2)
            if (!panelInWindow.contains(x, y) && documentAfter.pixel(x, y) != documentBefore.pixel(x, y))
                ++outside;
    EXPECT_LT(outside, 40) << "the painting is untouched";

    // The panel's menu undoes the stroke.
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(middle.x()) + " " + std::to_string(middle.y() + 60) +
                            " sleep 0.2 click 3"));
    ASSERT_TRUE(session.ClickMenuItem("Undo"));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage undone = Steady(session, panel, [&](const QImage& shot) { return Changed(fresh, shot, band) < 20; });
    EXPECT_LT(Changed(fresh, undone, band), 20) << "the stroke went" << TestLogTail(session.Log());

    // Painted again, saved, quit and reopened: the scrap's painting is back.
    ASSERT_NO_FATAL_FAILURE(Stroke(session, middle - QPoint(80, 0), middle + QPoint(80, 0)));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage again = Steady(session, panel, [&](const QImage& shot) { return Changed(fresh, shot, band) > 150; });
    const int paint = Dark(again, band) - Dark(fresh, band);
    ASSERT_GT(paint, 100);
    const std::filesystem::path painting = session.Home() / "Scrapped.ptg";
    before = ShownWindows(c);
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Save As…"));
    const xcb_window_t saveDialog = NewNarrowWindow(c, before, kFileDialog);
    ASSERT_NE(saveDialog, XCB_WINDOW_NONE);
    ASSERT_TRUE(AnswerFileDialog(session, saveDialog, painting.string()));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(painting); })) << "the painting is written";
    ASSERT_TRUE(WaitUntil([&] { return WindowName(c, window).find("Scrapped") != std::string::npos; }));
    ASSERT_EQ(session.Close(window), 0);

    ASSERT_TRUE(session.Start({painting.string()}, true));
    window = session.FindWindow("Scrapped");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const xcb_window_t back = NewNarrowWindow(session.Connection(), {window}, kScrapPanel);
    ASSERT_NE(back, XCB_WINDOW_NONE) << "the scrap panel is back";
    const QImage reopened = Steady(session, back, [&](const QImage& shot) { return Dark(shot, band) - Dark(fresh, band) > paint / 2; });
    EXPECT_GT(Dark(reopened, band) - Dark(fresh, band), paint / 2) << "with its painting";
    EXPECT_EQ(session.Close(window), 0);
}
// The document beside the panel: pixels (every second one) outside the
// panel's place that differ between the two pictures.
int ChangedBeside(const QImage& a, const QImage& b, const QRect& panelInWindow)
{
    int count = 0;
    for (int y = 30; y < a.height() && y < b.height(); y += 2)
        for (int x = 0; x < a.width() && x < b.width(); x += 2)
            if (!panelInWindow.contains(x, y) && Changed(a, b, QRect(x, y, 1, 1)))
                ++count;
    return count;
}

TEST(Pigmora, AViewPanelShowsCanvasStrokesPaintsOnTheCanvasAndUndoesWithIt)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));

    const std::set<xcb_window_t> before = ShownWindows(c);
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Add View of the Painting"));
    const xcb_window_t panel = NewNarrowWindow(c, before, QSize(200, 150));
    ASSERT_NE(panel, XCB_WINDOW_NONE) << "the view panel shows";
    const QImage fresh = Steady(session, panel, [](const QImage&) { return true; });
    const QRect place = Geometry(c, panel);
    const QRect panelInWindow = place.translated(-Geometry(c, window).topLeft()).adjusted(-30, -30, 30, 60);
    const QImage blank = session.Settled(window);

    // A stroke on the canvas, beside the panel: the view shows it.
    const int y = 420;
    const int x0 = std::max(panelInWindow.right() + 40, 600);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, x0, y) + " mousedown 1"));
    for (int step = 1; step <= 12; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, x0 + 20 * step, y) + " sleep 0.02"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage canvasStroke = session.Settled(window, [&](const QImage& shot) { return ChangedBeside(blank, shot, panelInWindow) > 40; });
    ASSERT_GT(ChangedBeside(blank, canvasStroke, panelInWindow), 40) << "the canvas shows its stroke";
    const QRect all(QPoint(), fresh.size());
    const QImage viewed = Steady(session, panel, [&](const QImage& shot) { return Changed(fresh, shot, all) > 10; });
    EXPECT_GT(Changed(fresh, viewed, all), 10) << "the view shows the canvas's stroke";

    // A stroke in the panel: the canvas shows it beside the panel.
    const QPoint middle = place.topLeft() + QPoint(place.width() / 2, place.height() / 2 - 20);
    ASSERT_NO_FATAL_FAILURE(Stroke(session, middle - QPoint(60, 0), middle + QPoint(60, 0)));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage panelPainted = Steady(session, panel, [&](const QImage& shot) { return Changed(viewed, shot, all) > 100; });
    EXPECT_GT(Changed(viewed, panelPainted, all), 100) << "the panel shows its stroke";
    const int canvasBefore = ChangedBeside(blank, canvasStroke, panelInWindow);
    const QImage both = session.Settled(window, [&](const QImage& shot) { return ChangedBeside(blank, shot, panelInWindow) > canvasBefore + 40; });
    EXPECT_GT(ChangedBeside(blank, both, panelInWindow), canvasBefore + 40) << "the panel's stroke is on the canvas";

    // Ctrl+Z in the main window takes the panel's stroke back from both.
    const std::string id = std::to_string(window);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key ctrl+z"));

    const QImage undone = session.Settled(window, [&](const QImage& shot) { return ChangedBeside(canvasStroke, shot, panelInWindow) < 20; });
    EXPECT_LT(ChangedBeside(canvasStroke, undone, panelInWindow), 20) << "gone from the canvas";
    const QImage viewUndone = Steady(session, panel, [&](const QImage& shot) { return Changed(viewed, shot, all) < 30; });
    EXPECT_LT(Changed(viewed, viewUndone, all), 30) << "gone from the view";
    // The view closed with the other references, the painting closed
    // without saving.
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Close All References"));
    EXPECT_TRUE(WaitUntil([&] { return !ShownWindows(c).count(panel); })) << "the view went";
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);

}
} // namespace scrapxvfb
