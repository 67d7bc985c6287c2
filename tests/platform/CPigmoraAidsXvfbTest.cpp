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

// The box of the pixels of the start colour (198, 255, 0) as the paper's
// light shows it, within the area; the brush's outline and the guide are
// greys and lie outside it.
QRect PaintIn(const QImage& shot, const QRect& area)
{
    using picturechecks::Channel;
    QRect box;
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), shot.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), shot.width() - 1); ++x)
        {
            const QRgb c = shot.pixel(x, y);
            if (Channel(c, 16) > 150 && Channel(c, 16) < 245 && Channel(c, 8) > 200 && Channel(c, 0) < 100)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// A stroke from one point to another in steps, the window shown with it.
QImage Drag(CPigmoraSession& session, xcb_window_t window, QPoint from, QPoint to, int steps = 12)
{
    const QImage before = session.Settled(window);
    EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, from.x(), from.y()) + " mousedown 1"));
    for (int step = 1; step <= steps; ++step)
    {
        const QPoint p = from + (to - from) * step / steps;
        EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, p.x(), p.y()) + " sleep 0.03"));
    }
    // The stroke itself takes live samples no closer than a few
    // milliseconds apart, its copies every one: a pause before the release
    // lets the stroke reach its end as its copies do.
    EXPECT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    EXPECT_TRUE(session.Run("xdotool mousemove 1430 890"));
    return session.Settled(window, [&](const QImage& now) { return now != before; });
}

// The pixels that changed within the area, and how many of them lie off the
// cross of the column and the row (each 2 pixels either side).
struct SChanges
{
    long count = 0;
    long offCross = 0;
};
SChanges ChangesAbout(const QImage& before, const QImage& after, const QRect& area, int column, int row)
{
    SChanges out;
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), before.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), before.width() - 1); ++x)
            if (Differs(before.pixel(x, y), after.pixel(x, y)))
            {
                ++out.count;
                out.offCross += std::abs(x - column) > 2 && std::abs(y - row) > 2;
            }
    return out;
}

// Whether the column shows the guide's dashes: most of its pixels within
// the rows differ from the picture without the guide.
bool DashedColumn(const QImage& without, const QImage& with, int column, int top, int bottom)
{
    long dashed = 0;
    for (int y = top; y < bottom; ++y)
        dashed += Differs(without.pixel(column, y), with.pixel(column, y)) ||
                  Differs(without.pixel(column - 1, y), with.pixel(column - 1, y));
    return dashed > (bottom - top) * 7 / 10;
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
    if (window == XCB_WINDOW_NONE || !CaughtUp(session, window))
        return XCB_WINDOW_NONE;
    (void)session.Run("xdotool mousemove 1430 890");
    return window;
}
} // namespace aidsxvfb

using namespace aidsxvfb;

TEST(Pigmora, SymmetryFromTheCanvasMenuPaintsTheStrokesMirrorsAndItsGuideMovesItsAxis)
{
    CPigmoraSession session;
    const xcb_window_t window = StartBlank(session);
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    const std::string id = std::to_string(window);
    const QImage blank = session.Settled(window);

    // On from the menu: the dashed axes of the four-fold mirror cross at the
    // painting's middle, and nothing else changes.
    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Symmetry"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QRect middle(200, 100, 896, 400);
    // The menu and the pointer's outline go in their own time.
    const QImage guide = session.Settled(window,
                                         [&](const QImage& now)
                                         {
                                             const SChanges c = ChangesAbout(blank, now, middle, kMiddleX, kMiddleY);
                                             return c.count > 400 && c.offCross == 0;
                                         });
    const std::vector<uint32_t> commands = session.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), kToggleSymmetry), commands.end());
    const SChanges shown = ChangesAbout(blank, guide, middle, kMiddleX, kMiddleY);
    EXPECT_GT(shown.count, 400);
    EXPECT_EQ(shown.offCross, 0);
    EXPECT_TRUE(DashedColumn(blank, guide, kMiddleX, 100, 300));

    // A stroke in the top left quarter: its mirror images about the column
    // and the row.
    const QImage painted = Drag(session, window, QPoint(350, 220), QPoint(480, 280));
    const QRect topLeft = PaintIn(painted, QRect(150, 100, kMiddleX - 150, kMiddleY - 100));
    const QRect topRight = PaintIn(painted, QRect(kMiddleX, 100, 450, kMiddleY - 100));
    const QRect bottomLeft = PaintIn(painted, QRect(150, kMiddleY, kMiddleX - 150, 260));
    ASSERT_FALSE(topLeft.isEmpty()) << "the stroke left no paint";
    ASSERT_FALSE(topRight.isEmpty()) << "no mirror image right of the axis";
    ASSERT_FALSE(bottomLeft.isEmpty()) << "no mirror image below the axis";
    EXPECT_NEAR(topRight.left(), 2 * kMiddleX - 1 - topLeft.right(), 3);
    EXPECT_NEAR(topRight.right(), 2 * kMiddleX - 1 - topLeft.left(), 3);
    EXPECT_NEAR(topRight.top(), topLeft.top(), 3);
    EXPECT_NEAR(bottomLeft.top(), 2 * kMiddleY - 1 - topLeft.bottom(), 3);
    EXPECT_NEAR(bottomLeft.left(), topLeft.left(), 3);

    // The axes made draggable, the centre dragged 50 pixels right: the
    // column of dashes moves with it, and undo brings it back.
    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Drag Axes"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage draggable = session.Settled(window);
    const QImage moved = Drag(session, window, QPoint(kMiddleX, kMiddleY), QPoint(kMiddleX + 50, kMiddleY), 10);
    EXPECT_TRUE(DashedColumn(painted, moved, kMiddleX + 50, 100, 300)) << "the axis follows the centre";
    EXPECT_FALSE(DashedColumn(blank, moved, kMiddleX, 100, 300)) << "the old axis is gone";
    ASSERT_TRUE(session.Run("xdotool key --window " + id + " ctrl+z"));
    const QImage undone = session.Settled(window, [&](const QImage& now) { return now != moved; });
    EXPECT_TRUE(DashedColumn(blank, undone, kMiddleX, 100, 300)) << "undo puts the centre back";
    EXPECT_EQ(ChangesAbout(draggable, undone, middle, kMiddleX, kMiddleY).count, 0);
}

TEST(Pigmora, AnInvertedSelectAllShowsItsAntsAndKeepsPaintOffUntilDeselected)
{
    CPigmoraSession session;
    const xcb_window_t window = StartBlank(session);
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    const QImage blank = session.Settled(window);

    // Everything selected: the ants run round the painting's visible edge.
    ASSERT_TRUE(session.ClickBarItem(window, "Edit") && session.ClickMenuItem("Select All"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QRect inside(200, 100, 896, 400);
    const QImage all = session.Settled(window, [&](const QImage& now)
                                       { return now != blank && ChangedIn(blank, now, inside).isEmpty(); });
    const QRect ants = ChangedIn(blank, all, QRect(0, 60, 1296, 400));
    ASSERT_FALSE(ants.isEmpty()) << "no ants";
    EXPECT_LE(ants.left(), 9);
    EXPECT_GE(ants.right(), 1286);
    EXPECT_EQ(ChangedIn(blank, all, inside), QRect()) << "the inside shows no ants";

    // Inverted, nothing is selected: a stroke leaves no paint.
    ASSERT_TRUE(session.ClickBarItem(window, "Edit") && session.ClickMenuItem("Invert Selection"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage none = session.Settled(window);
    const QRect strokeArea(300, 200, 400, 200);
    (void)Drag(session, window, QPoint(350, 250), QPoint(600, 330));
    const QImage after = session.Settled(window);
    EXPECT_EQ(ChangedIn(none, after, strokeArea), QRect()) << "paint went where nothing is selected";

    // Deselected, the stroke paints.
    ASSERT_TRUE(session.ClickBarItem(window, "Edit") && session.ClickMenuItem("Deselect All"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage free = session.Settled(window);
    const QImage painted = Drag(session, window, QPoint(350, 250), QPoint(600, 330));
    EXPECT_FALSE(ChangedIn(free, painted, strokeArea).isEmpty()) << "the stroke paints again";
}
