// The real program's canvas navigator and tool pod, driven as a painter
// drives them: the navigator opened from the Window menu, its 90 degree
// button turning a horizontal stroke upright, 200 typed into its zoom prompt
// doubling the painting, and the navigator back where it was left at the
// next start; the tool pod showing the oil brush, its percentage following
// a size drag and, after the pencil's key, the pencil.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace navigatorxvfb
{
using picturechecks::Difference;
using pickersession::Rest;

// One of the pictures we ship, as the program draws it.
QImage Shipped(const char* name)
{
    return QImage(QString::fromStdString(std::string(PIGMORA_TEST_DATA) + "/../../resources/images/" + name))
        .convertToFormat(QImage::Format_ARGB32);
}

// Where the picture shows in the shot: every one of its opaque pixels
// matches within a little noise (what lies under its soft edges is left
// out). None when it shows nowhere.
std::optional<QPoint> Find(const QImage& shot, const QImage& picture)
{
    std::vector<QPoint> solid;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                solid.push_back(QPoint(x, y));
    if (solid.empty())
        return std::nullopt;
    for (int y = 0; y + picture.height() <= shot.height(); ++y)
        for (int x = 0; x + picture.width() <= shot.width(); ++x)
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
// strong colour in hand, and the paper is grey, turned or not.
QRect Paint(const QImage&, const QImage& shot, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(shot.pixel(x, y)).saturation() > 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The pane's picture once it stops changing and shows the picture asked
// for; where that picture lies in it.
std::optional<QPoint> FindInPane(CPigmoraSession& session, const SPane& pane, const QImage& picture)
{
    std::optional<QPoint> found;
    const QRect whole(QPoint(0, 0), pane.place.size());
    (void)WaitUntil(
        [&]
        {
            (void)session.Run("xdotool windowraise " + std::to_string(pane.window));
            found = Find(session.CaptureArea(pane.window, whole), picture);
            return found.has_value();
        },
        kXvfbPatienceMs, 100);
    return found;
}

bool ClickOnScreen(CPigmoraSession& session, QPoint at)
{
    return session.Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
                       " sleep 0.05 click 1");
}

// A horizontal stroke through the middle of the content.
bool HorizontalStroke(CPigmoraSession& session, xcb_window_t window, QPoint centre)
{
    if (!session.Run("xdotool " + session.MoveTo(window, centre.x() - 60, centre.y()) + " mousedown 1"))
        return false;
    for (int x = -60; x <= 60; x += 8)
        if (!session.Run("xdotool " + session.MoveTo(window, centre.x() + x, centre.y()) + " sleep 0.01"))
            return false;
    return session.Run("xdotool mouseup 1");
}

TEST(Pigmora, TheNavigatorTurnsAndZoomsTheViewAndKeepsItsPlace)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    // With the tool picker put away, the tool pod in its corner shows the
    // oil brush in hand.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Tool Picker"));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage oil = Shipped("tool-picture-oil.png"), pencil = Shipped("tool-picture-pencil.png");
    ASSERT_FALSE(oil.isNull());
    std::optional<QPoint> pod;
    (void)WaitUntil([&] { return (pod = Find(session.Capture(window), oil)).has_value(); }, 15000, 200);
    ASSERT_TRUE(pod.has_value()) << "the tool pod shows the oil brush";

    // A horizontal stroke in the middle of the painting.
    const QSize size = session.Size(window);
    const QPoint centre(size.width() / 2, size.height() / 2);
    const QRect around(centre.x() - 200, centre.y() - 200, 400, 400);
    const QImage paper = session.Settled(window);
    ASSERT_TRUE(HorizontalStroke(session, window, centre));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage painted =
        session.Settled(window, [&](const QImage& shot) { return Paint(paper, shot, around).width() > 80; });
    const QRect flat = Paint(paper, painted, around);
    ASSERT_GT(flat.width(), 80);
    ASSERT_LT(flat.height(), flat.width() / 2) << "the stroke lies flat";

    // Window > Canvas Mover opens the navigator.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Canvas Mover"));
    SPane pane = FindPane(session, window, 150, 400);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the navigator shows in a window of its own";

    // Held beside its dial, the navigator moves away from the painting's
    // middle, where it opened.
    const QPoint grip = pane.place.topLeft() + QPoint(150, 90);
    const QRect content = session.Content(window);
    const QPoint away =
        Geometry(session.Connection(), window).topLeft() + QPoint(content.right() - 250, content.top() + 60);
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x()) + " " + std::to_string(grip.y()) +
                            " mousedown 1"));
    for (int step = 1; step <= 10; ++step)
    {
        const QPoint p = grip + (away - grip) * step / 10;
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) +
                                " sleep 0.02"));
    }
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    const QRect opened = pane.place;
    (void)WaitUntil(
        [&]
        {
            pane.place = Geometry(session.Connection(), pane.window);
            return (pane.place.topLeft() - opened.topLeft()).manhattanLength() > 100;
        },
        kXvfbPatienceMs, 100);
    ASSERT_GT((pane.place.topLeft() - opened.topLeft()).manhattanLength(), 100) << "the navigator moved";

    // Its 90 degree button turns the view: the stroke now stands upright.
    const QImage turn = Shipped("navigator-turn-90.png");
    const std::optional<QPoint> button = FindInPane(session, pane, turn);
    ASSERT_TRUE(button.has_value()) << "the 90 degree button shows";
    // The rotation's text across the top (the button stands at 136, 26 in
    // the navigator's contents).
    const QRect degrees(*button - QPoint(136, 26) + QPoint(50, 5), QSize(60, 18));
    const QRect whole(QPoint(0, 0), pane.place.size());
    const QImage upright0 = session.CaptureArea(pane.window, whole);
    ASSERT_TRUE(ClickOnScreen(session, pane.place.topLeft() + *button + QPoint(10, 10)));
    ASSERT_TRUE(Rest(session, window, 300));
    // A busy program can hold the turned view part drawn a while: the
    // picture waits for the stroke standing about as long as it lay.
    const int standing = std::max(80, flat.width() * 9 / 10);
    const QImage turned = session.Settled(window, [&](const QImage& shot)
                                          { return Paint(paper, shot, around).height() > standing; });
    const QRect upright = Paint(paper, turned, around);
    EXPECT_GT(upright.height(), 80);
    EXPECT_LT(upright.width(), upright.height() / 2) << "the stroke stands upright";
    (void)session.Run("xdotool windowraise " + std::to_string(pane.window));
    QImage shown;
    (void)WaitUntil(
        [&]
        {
            shown = session.CaptureArea(pane.window, whole);
            return picturechecks::Changed(upright0, shown, degrees) > 10;
        },
        kXvfbPatienceMs, 100);
    EXPECT_GT(picturechecks::Changed(upright0, shown, degrees), 10) << "the degrees shown change from 0";

    // 200 typed into the zoom prompt: the stroke twice as long on screen.
    const std::optional<QPoint> zoom = FindInPane(session, pane, Shipped("navigator-zoom.png"));
    ASSERT_TRUE(zoom.has_value()) << "the zoom control shows";
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(ClickOnScreen(session, pane.place.topLeft() + *zoom + QPoint(10, 10)));
    (void)WaitUntil([&] { return ShownWindows(session.Connection()).size() > before.size(); }, kXvfbPatienceMs, 100);
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 key End BackSpace BackSpace BackSpace BackSpace BackSpace type 200"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 key Return"));
    ASSERT_TRUE(Rest(session, window, 300));
    const QRect wider(centre.x() - 300, centre.y() - 300, 600, 600);
    const QImage zoomed = session.Settled(window, [&](const QImage& shot)
                                          { return Paint(paper, shot, wider & QRect(QPoint(0, 0), shot.size())).height() > 180; });
    const QRect doubled = Paint(paper, zoomed, wider & QRect(QPoint(0, 0), zoomed.size()));
    EXPECT_NEAR(double(doubled.height()) / double(upright.height()), 2.0, 0.3)
        << upright.height() << " then " << doubled.height();

    // The tool pod dragged to the right makes the brush larger: the size it
    // shows beside the picture (its picture at 4, 3 in the pod, the size's
    // holder at 88, 10) changes with it.
    const QPoint podOrigin = *pod - QPoint(4, 3);
    const QRect sizeText(podOrigin + QPoint(88, 10), QSize(38, 16));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage sized = session.Settled(window);
    const QPoint press = podOrigin + QPoint(60, 17);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, press.x(), press.y()) + " mousedown 1"));
    for (int dx = 20; dx <= 200; dx += 20)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, press.x() + dx, press.y()) + " sleep 0.02"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage resized = session.Settled(
        window, [&](const QImage& shot) { return picturechecks::Changed(sized, shot, sizeText) > 10; });
    EXPECT_GT(picturechecks::Changed(sized, resized, sizeText), 10) << "the pod's percentage follows the size";

    // The pencil's key: the tool pod shows the pencil.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key p"));
    std::optional<QPoint> pencilAt;
    (void)WaitUntil([&] { return (pencilAt = Find(session.Capture(window), pencil)).has_value(); }, kXvfbPatienceMs,
                    200);
    ASSERT_TRUE(pencilAt.has_value()) << "the tool pod shows the pencil";
    EXPECT_EQ(*pencilAt, *pod) << "in the same place";
    EXPECT_FALSE(Find(session.Capture(window), oil).has_value());

    // The navigator comes back at the next start where it stood.
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    const xcb_window_t again = session.FindWindow("Untitled");
    ASSERT_NE(again, XCB_WINDOW_NONE);
    const SPane back = FindPane(session, again, 150, 400);
    ASSERT_NE(back.window, XCB_WINDOW_NONE) << "the navigator shows again at the start";
    EXPECT_LE(std::abs(back.place.x() - pane.place.x()), 1);
    EXPECT_LE(std::abs(back.place.y() - pane.place.y()), 1);
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace navigatorxvfb
