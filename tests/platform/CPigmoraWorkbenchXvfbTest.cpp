// The real program's workbench bar, driven as a painter drives it: the
// clear-canvas view shows it along the top with the oil brush's picture; a
// drag on its size label makes the next stroke wider; 50 typed into its
// zoom prompt halves the painting on screen; its menu docks it on the left;
// its retract button pulls it off the edge; and the next start shows it on
// the left again.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace workbenchxvfb
{
using picturechecks::Difference;
using pickersession::Rest;

QImage Shipped(const char* name)
{
    return QImage(QString::fromStdString(std::string(PIGMORA_TEST_DATA) + "/../../resources/images/" + name))
        .convertToFormat(QImage::Format_ARGB32);
}

// Where the picture shows inside the area of the shot: every opaque pixel
// of it matches within a little noise. None when it shows nowhere there.
std::optional<QPoint> Find(const QImage& shot, const QImage& picture, QRect area)
{
    area &= QRect(QPoint(0, 0), shot.size());
    std::vector<QPoint> solid;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                solid.push_back(QPoint(x, y));
    for (int y = area.top(); y + picture.height() <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + picture.width() <= area.right() + 1; ++x)
        {
            bool all = true;
            for (const QPoint& p : solid)
                if (Difference(shot.pixel(x + p.x(), y + p.y()), picture.pixel(p)) > 12)
                {
                    all = false;
                    break;
                }
            if (all)
                return QPoint(x, y);
        }
    return std::nullopt;
}

// The bounding box of the paint in the area: the program starts with a
// strong colour in hand on grey paper.
QRect Paint(const QImage& shot, QRect area)
{
    area &= QRect(QPoint(0, 0), shot.size());
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(shot.pixel(x, y)).saturation() > 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

bool Stroke(CPigmoraSession& session, xcb_window_t window, QPoint from, int length)
{
    if (!session.Run("xdotool " + session.MoveTo(window, from.x(), from.y()) + " mousedown 1"))
        return false;
    for (int x = 0; x <= length; x += 8)
        if (!session.Run("xdotool " + session.MoveTo(window, from.x() + x, from.y()) + " sleep 0.01"))
            return false;
    return session.Run("xdotool mouseup 1");
}

bool Drag(CPigmoraSession& session, xcb_window_t window, QPoint from, QPoint by)
{
    if (!session.Run("xdotool " + session.MoveTo(window, from.x(), from.y()) + " mousedown 1"))
        return false;
    for (int step = 1; step <= 10; ++step)
    {
        const QPoint p = from + by * step / 10;
        if (!session.Run("xdotool " + session.MoveTo(window, p.x(), p.y()) + " sleep 0.02"))
            return false;
    }
    return session.Run("xdotool sleep 0.1 mouseup 1");
}

bool Click(CPigmoraSession& session, xcb_window_t window, QPoint at)
{
    return session.Run("xdotool " + session.MoveTo(window, at.x(), at.y()) + " sleep 0.05 click 1");
}

// The oil brush's picture in the bar's tool button, waited for in the area.
std::optional<QPoint> ToolPicture(CPigmoraSession& session, xcb_window_t window, const QRect& area)
{
    const QImage oil = Shipped("tool-picture-oil.png");
    std::optional<QPoint> found;
    (void)WaitUntil([&] { return (found = Find(session.Capture(window), oil, area)).has_value(); }, kXvfbPatienceMs,
                    200);
    return found;
}

bool ClearCanvas(CPigmoraSession& session, xcb_window_t window)
{
    return session.ClickBarItem(window, "Window") && session.ClickMenuItem("Clear Canvas");
}

TEST(Pigmora, TheWorkbenchBarSizesZoomsDocksRetractsAndKeepsItsEdge)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    const QSize size = session.Size(window);

    // The clear-canvas view shows the bar along the top, the oil brush's
    // picture in its tool button (the picture 3 px inside the button, the
    // button 5 px into the second group, which starts 32 px in).
    ASSERT_TRUE(ClearCanvas(session, window));
    const std::optional<QPoint> oil = ToolPicture(session, window, QRect(0, 0, size.width(), 60));
    ASSERT_TRUE(oil.has_value()) << "the bar shows the tool in hand along the top";
    const QPoint groupTwo = *oil - QPoint(8, 8);
    const QPoint sizeLabel = groupTwo + QPoint(44 + 17, 5 + 10);
    const QPoint zoomLabel = groupTwo + QPoint(260 + 14, 14);
    const QPoint menuButton = groupTwo - QPoint(32, 0) + QPoint(15, 45);

    // A stroke, then the size label dragged 150 px to the right, then a
    // second stroke: the second is wider.
    const QPoint centre(size.width() / 2, size.height() / 2);
    const QRect upper(centre.x() - 200, centre.y() - 150, 400, 120);
    const QRect lower(centre.x() - 200, centre.y() + 30, 400, 160);
    ASSERT_TRUE(Stroke(session, window, QPoint(centre.x() - 60, centre.y() - 90), 120));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage first = session.Settled(window, [&](const QImage& shot) { return Paint(shot, upper).width() > 80; });
    const int thin = Paint(first, upper).height();
    ASSERT_GT(thin, 0);
    ASSERT_TRUE(Drag(session, window, sizeLabel, QPoint(150, 0)));
    ASSERT_TRUE(Rest(session, window, 300));
    ASSERT_TRUE(Stroke(session, window, QPoint(centre.x() - 60, centre.y() + 100), 120));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage second = session.Settled(window, [&](const QImage& shot) { return Paint(shot, lower).width() > 80; });
    const int wide = Paint(second, lower).height();
    EXPECT_GT(wide, thin + 10) << thin << " then " << wide;

    // A click on the zoom label asks for the zoom; 50 halves the painting
    // on screen.
    const QRect below(80, 80, size.width() - 80, size.height() - 80);
    const QRect whole = Paint(second, below);
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(Click(session, window, zoomLabel));
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(session.Connection()).size() > before.size(); },
                          kXvfbPatienceMs, 100))
        << "the zoom prompt shows";
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 key End BackSpace BackSpace BackSpace BackSpace BackSpace type 50"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 key Return"));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage halved = session.Settled(
        window, [&](const QImage& shot) { return Paint(shot, below).width() < whole.width() * 3 / 4; });
    const QRect small = Paint(halved, below);
    EXPECT_NEAR(double(small.width()) / double(whole.width()), 0.5, 0.12) << whole.width() << " then " << small.width();

    // The bar's menu docks it on the left.
    ASSERT_TRUE(Click(session, window, menuButton));
    ASSERT_TRUE(session.ClickMenuItem("Dock on the Left"));
    ASSERT_TRUE(Rest(session, window, 300));
    const std::optional<QPoint> left = ToolPicture(session, window, QRect(0, 0, 60, size.height()));
    ASSERT_TRUE(left.has_value()) << "the bar shows on the left";

    // The retract button at the foot of the bar pulls it off the edge.
    ASSERT_TRUE(Click(session, window, QPoint(30, size.height() - 10)));
    ASSERT_TRUE(Rest(session, window, 300));
    EXPECT_TRUE(WaitUntil(
        [&] { return !Find(session.Capture(window), Shipped("tool-picture-oil.png"), QRect(0, 0, 80, size.height())); },
        kXvfbPatienceMs, 200))
        << "the bar left the edge";

    // The next start keeps the edge: the view shows the bar on the left.
    // The stroke left the painting changed, so the start first offers it
    // back; it is left unopened.
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    const xcb_window_t again = session.FindWindow("Untitled");
    ASSERT_NE(again, XCB_WINDOW_NONE);
    std::map<int, QRect> buttons = QuestionButtons(session, kRestartQuestion);
    ASSERT_TRUE(buttons.count(kRestartDontOpenButton)) << "the kept painting is offered";
    const QPoint dontOpen = buttons[kRestartDontOpenButton].center();
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(dontOpen.x()) + " " + std::to_string(dontOpen.y()) +
                            " sleep 0.1 click 1"));
    ASSERT_TRUE(Rest(session, again, 300));
    ASSERT_TRUE(ClearCanvas(session, again));
    const std::optional<QPoint> kept = ToolPicture(session, again, QRect(0, 0, 60, session.Size(again).height()));
    EXPECT_TRUE(kept.has_value()) << "the bar shows on the left after a new start";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace workbenchxvfb
