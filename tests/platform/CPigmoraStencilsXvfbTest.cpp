// The real program's stencils, driven as a painter drives them: a circle
// loaded from disk through the Canvas menu and the program's file
// dialog keeps paint out of the circle, the stroke undone, the painting
// saved and opened again with the stencil in its place, and the stencils
// hidden so that paint goes through.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace stencilsxvfb
{
using picturechecks::Channel;
using picturechecks::Difference;

// Qt's file dialog is wider than any pane.
const QSize kFileDialog(441, 200);

// The Canvas menu's Stencils submenu, and its item titled so clicked: true
// when that was done.
bool StencilMenu(CPigmoraSession& session, xcb_window_t window, const std::string& item)
{
    return session.ClickBarItem(window, "Canvas") && session.ClickMenuItem("Stencils") &&
           session.ClickMenuItem(item);
}

// The end of the program's test log, to tell what it did last.
std::string LogTail(const CPigmoraSession& session)
{
    const std::vector<std::string> lines = TestLogLines(session.Log());
    std::string tail;
    for (size_t k = lines.size() > 12 ? lines.size() - 12 : 0; k < lines.size(); ++k)
        tail += "\n" + lines[k];
    return tail;
}

// Types the path into Qt's file dialog and takes it: true once the dialog
// has gone.
bool AnswerFileDialog(CPigmoraSession& session, xcb_window_t dialog, const std::string& path)
{
    const std::string id = std::to_string(dialog);
    if (!session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") ||
        !session.Run("xdotool type --delay 15 '" + path + "'") || !session.Run("xdotool key Return"))
        return false;
    return WaitUntil([&] { return !Shown(session.Connection(), dialog); });
}

// The pixels shaded in the masking stencils' red: red well above green and
// blue.
bool Reddish(QRgb c)
{
    return Channel(c, 16) > 150 && Channel(c, 16) > Channel(c, 8) + 60 && Channel(c, 16) > Channel(c, 0) + 60;
}

// The bounds of the red shading that the blank window did not show (its
// colour picker's hue ring has red of its own); empty when none shows.
QRect RedArea(const QImage& shot, const QImage& blank)
{
    QRect area;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (Reddish(shot.pixel(x, y)) && !Reddish(blank.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
    return area;
}

// A horizontal drag across the row, in the content's pixels.
void Stroke(CPigmoraSession& session, xcb_window_t window, int fromX, int toX, int y)
{
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, fromX, y) + " mousedown 1"));
    for (int step = 1; step <= 20; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, fromX + (toX - fromX) * step / 20, y) +
                                " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
}

void Rest(CPigmoraSession& session, xcb_window_t window)
{
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
}

// The largest change of a channel over a small square about the point.
int ChangeAround(const QImage& before, const QImage& after, QPoint at, int half = 3)
{
    int most = 0;
    for (int y = at.y() - half; y <= at.y() + half; ++y)
        for (int x = at.x() - half; x <= at.x() + half; ++x)
            most = std::max(most, Difference(before.pixel(x, y), after.pixel(x, y)));
    return most;
}

// Where a stroke across the stencil runs: along the row that shows the
// longest run of its shading (panes may cover some of it), from well left of
// it to the run's end, kept inside the content; a point in the middle of the
// run and one on the way to it.
struct SCrossing
{
    int fromX = 0, toX = 0, y = 0;
    QPoint inside, outside;
    int run = 0;
};

SCrossing Across(const QImage& shot, const QImage& blank)
{
    SCrossing c;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width();)
        {
            int end = x;
            while (end < shot.width() && Reddish(shot.pixel(end, y)) && !Reddish(blank.pixel(end, y)))
                ++end;
            if (end - x > c.run)
            {
                c.run = end - x;
                c.y = y;
                c.fromX = std::max(30, x - 160);
                c.toX = end - 1;
                c.inside = QPoint((x + end) / 2, y);
                c.outside = QPoint((c.fromX + x) / 2, y);
            }
            x = end + 1;
        }
    return c;
}

TEST(Pigmora, AStencilLoadedFromDiskKeepsPaintOutAndComesBackWithThePainting)
{
    const std::filesystem::path circleFile =
        std::filesystem::path(PIGMORA_BUILT_RESOURCES) / "Stencils" / "Shapes" / "Circle.png";
    ASSERT_TRUE(std::filesystem::exists(circleFile)) << "the shipped circle stencil";
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    Rest(session, window);
    const QImage blank = session.Settled(window);

    // Load Stencil From Disk, through the program's file dialog.
    std::set<xcb_window_t> before = ShownWindows(c);
    ASSERT_TRUE(StencilMenu(session, window, "Load Stencil From Disk…")) << "the Canvas menu's stencils" << LogTail(session);
    const xcb_window_t dialog = NewWindow(c, before, kFileDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "the file dialog shows";
    ASSERT_TRUE(AnswerFileDialog(session, dialog, circleFile.string()));
    Rest(session, window);
    const QImage shaded = session.Settled(window, [&](const QImage& shot) { return RedArea(shot, blank).width() > 100; });
    const QRect circle = RedArea(shaded, blank);
    ASSERT_GT(circle.width(), 100) << "the shaded stencil shows";
    // A stroke across it paints up to the circle and not inside it.
    const SCrossing first = Across(shaded, blank);
    ASSERT_GT(first.run, 60) << "the stencil shows across";
    ASSERT_NO_FATAL_FAILURE(Stroke(session, window, first.fromX, first.toX, first.y));
    Rest(session, window);
    const QImage stroked =
        session.Settled(window, [&](const QImage& shot) { return ChangeAround(shaded, shot, first.outside) > 40; });
    EXPECT_GT(ChangeAround(shaded, stroked, first.outside), 40) << "painted beside the circle";
    EXPECT_LT(ChangeAround(shaded, stroked, first.inside), 8) << "nothing painted under the stencil";

    // Undone, the stroke is gone.
    ASSERT_TRUE(session.Run("xdotool key ctrl+z"));
    const QImage undone =
        session.Settled(window, [&](const QImage& shot) { return ChangeAround(shaded, shot, first.outside) < 8; });
    EXPECT_LT(ChangeAround(shaded, undone, first.outside), 8) << "Ctrl+Z took the stroke back";

    // Saved, quit, and opened again: the stencil lies where it lay.
    const std::filesystem::path painting = session.Home() / "Stencilled.ptg";
    before = ShownWindows(c);
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Save As…"));
    const xcb_window_t saveDialog = NewWindow(c, before, kFileDialog);
    ASSERT_NE(saveDialog, XCB_WINDOW_NONE);
    ASSERT_TRUE(AnswerFileDialog(session, saveDialog, painting.string()));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(painting); })) << "the painting is written";
    ASSERT_TRUE(WaitUntil([&] { return WindowName(c, window).find("Stencilled") != std::string::npos; }));
    ASSERT_EQ(session.Close(window), 0);

    ASSERT_TRUE(session.Start({painting.string()}, true));
    window = session.FindWindow("Stencilled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    Rest(session, window);
    const QImage reopened = session.Settled(window, [&](const QImage& shot) { return RedArea(shot, blank).width() > 100; });
    const QRect again = RedArea(reopened, blank);
    EXPECT_NEAR(again.left(), circle.left(), 3) << "in its place";
    EXPECT_NEAR(again.top(), circle.top(), 3);
    EXPECT_NEAR(again.width(), circle.width(), 4);

    // It still masks.
    // Near a circle's widest row a dozen rows are within a pixel as wide:
    // which is the widest is the edge's antialiasing's to say.
    const SCrossing second = Across(reopened, blank);
    EXPECT_NEAR(second.y, first.y, 16);
    EXPECT_NEAR(second.inside.x(), first.inside.x(), 3);
    ASSERT_NO_FATAL_FAILURE(Stroke(session, window, second.fromX, second.toX, second.y));
    Rest(session, window);
    const QImage masked = session.Settled(
        window, [&](const QImage& shot) { return ChangeAround(reopened, shot, second.outside) > 40; });
    EXPECT_GT(ChangeAround(reopened, masked, second.outside), 40);
    EXPECT_LT(ChangeAround(reopened, masked, second.inside), 8) << "the reopened stencil masks";

    // Hide All Stencils: the shading goes, and the next stroke paints
    // through where the circle was.
    ASSERT_TRUE(StencilMenu(session, window, "Hide All Stencils"));
    Rest(session, window);
    const QImage hidden =
        session.Settled(window, [&](const QImage& shot) { return RedArea(shot, blank).isEmpty(); });
    EXPECT_TRUE(RedArea(hidden, blank).isEmpty()) << "the stencil is hidden";
    const SCrossing third = second;
    ASSERT_NO_FATAL_FAILURE(Stroke(session, window, third.fromX, third.toX, third.y));
    Rest(session, window);
    const QImage through =
        session.Settled(window, [&](const QImage& shot) { return ChangeAround(hidden, shot, third.inside) > 40; });
    EXPECT_GT(ChangeAround(hidden, through, third.inside), 40) << "paint goes through a hidden stencil";
    EXPECT_TRUE(session.AnswerClose(window, "n"));
}
} // namespace stencilsxvfb
