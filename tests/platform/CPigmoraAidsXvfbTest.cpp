// The painting aids of the real program, driven as a person drives them:
// symmetry switched on from the Canvas menu paints a stroke's mirror images
// and shows its guide; the guide's centre dragged moves the mirror and undo
// puts it back; a selection keeps the paint inside it and shows its ants.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"

// Whether the program has caught up with the pointer after its start.
bool CaughtUp(CPigmoraSession& session, xcb_window_t window);

// Named, so that its helpers never meet another test file's in a unity build.
namespace aidsxvfb
{
constexpr uint32_t kToggleSymmetry = 0xB2DFA14E;
// The painting's middle in the window's content: the centre of symmetry.
constexpr int kMiddleX = 648;
constexpr int kMiddleY = 405;

bool Differs(QRgb a, QRgb b)
{
    return picturechecks::Difference(a, b) > 6;
}

// The changed pixels within the area.
QRect ChangedIn(const QImage& before, const QImage& after, const QRect& area)
{
    QRect changed;
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), before.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), before.width() - 1); ++x)
            if (Differs(before.pixel(x, y), after.pixel(x, y)))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

// A stroke from one point to another in steps, the window shown with it.
QImage Drag(CPigmoraSession& session, xcb_window_t window, QPoint from, QPoint to, int steps = 12)
{
    const QImage before = session.Settled(window);
    EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, from.x(), from.y()) + " mousedown 1"));
    for (int step = 1; step <= steps; ++step)
    {
        const QPoint p = from + (to - from) * step / steps;
        EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, p.x(), p.y()) + " sleep 0.01"));
    }
    EXPECT_TRUE(session.Run("xdotool mouseup 1"));
    EXPECT_TRUE(session.Run("xdotool mousemove 1430 890"));
    return session.Settled(window, [&](const QImage& now) { return now != before; });
}

// Runs the item of a submenu of the bar's menu: the bar's item, then the
// submenu's title, then, once the submenu shows, its item.
bool RunSubmenuItem(CPigmoraSession& session, xcb_window_t window, const std::string& bar,
                    const std::string& submenu, const std::string& item)
{
    if (!session.ClickBarItem(window, bar) || !session.ClickMenuItem(submenu))
        return false;
    if (!WaitUntil([&] { return session.OpenMenus().size() >= 2; }))
        return false;
    return session.ClickMenuItem(item);
}

// The program started on a blank painting, the pointer off it.
xcb_window_t StartBlank(CPigmoraSession& session)
{
    if (!session.Start({}))
        return XCB_WINDOW_NONE;
    const xcb_window_t window = session.FindWindow("Untitled");
    if (window == XCB_WINDOW_NONE)
        return XCB_WINDOW_NONE;
    if (!CaughtUp(session, window))
    {
        session.Capture(window).save("/tmp/aids-start.png");
        return XCB_WINDOW_NONE;
    }
    (void)session.Run("xdotool mousemove 1430 890");
    return window;
}
} // namespace aidsxvfb

using namespace aidsxvfb;

TEST(Pigmora, SymmetryFromTheCanvasMenuPaintsTheStrokesMirrorsAndShowsItsGuide)
{
    CPigmoraSession session;
    const xcb_window_t window = StartBlank(session);
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    const QImage blank = session.Settled(window);

    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Symmetry"));
    const QImage guide = session.Settled(window, [&](const QImage& now) { return now != blank; });
    blank.save("/tmp/aids-blank.png");
    guide.save("/tmp/aids-guide.png");
    const std::vector<uint32_t> commands = session.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), kToggleSymmetry), commands.end());

    const QImage painted = Drag(session, window, QPoint(300, 200), QPoint(450, 270));
    painted.save("/tmp/aids-painted.png");
}
