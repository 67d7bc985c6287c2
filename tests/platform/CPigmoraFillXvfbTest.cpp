// The fill tool of the real program, driven as a person drives it: a closed
// ring painted with the brush, the fill tool chosen from the Tools menu, and
// a click inside the ring floods it with the current colour and leaves the
// outside alone; undo takes the fill back, and with nothing selected a click
// fills nothing.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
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
namespace fillxvfb
{
constexpr uint32_t kFillToolCommand = 0xB2DFA07B;
// Where the pointer rests, off the painting's middle.
const std::string kRest = "xdotool mousemove 1430 890";
// The ring's middle and its half side in the window's content.
constexpr int kRingX = 500;
constexpr int kRingY = 330;
constexpr int kHalf = 120;
// How far the brush's paint may reach from its path.
constexpr int kReach = 45;

using picturechecks::ChangedCount;

// The pixels of the start colour (198, 255, 0) as the paper's light shows
// it, within the area.
long PaintCount(const QImage& shot, const QRect& area)
{
    using picturechecks::Channel;
    long n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), shot.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), shot.width() - 1); ++x)
        {
            const QRgb c = shot.pixel(x, y);
            n += Channel(c, 16) > 150 && Channel(c, 16) < 245 && Channel(c, 8) > 200 && Channel(c, 0) < 100;
        }
    return n;
}

// A square ring painted with the brush in one stroke that runs round once
// and a quarter, so that its ends overlap.
QImage PaintRing(CPigmoraSession& session, xcb_window_t window)
{
    const QImage before = session.Settled(window);
    const QPoint corners[] = {{kRingX - kHalf, kRingY - kHalf},
                              {kRingX + kHalf, kRingY - kHalf},
                              {kRingX + kHalf, kRingY + kHalf},
                              {kRingX - kHalf, kRingY + kHalf},
                              {kRingX - kHalf, kRingY - kHalf},
                              {kRingX + kHalf, kRingY - kHalf}};
    EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, corners[0].x(), corners[0].y()) + " mousedown 1"));
    for (size_t side = 1; side < std::size(corners); ++side)
        for (int step = 1; step <= 8; ++step)
        {
            const QPoint p = corners[side - 1] + (corners[side] - corners[side - 1]) * step / 8;
            EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, p.x(), p.y()) + " sleep 0.03"));
        }
    EXPECT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    EXPECT_TRUE(session.Run(kRest));
    return session.Settled(window, [&](const QImage& now) { return now != before; });
}

// A click at the point; the window once it shows something else, or as it
// settles when nothing changes.
QImage ClickAt(CPigmoraSession& session, xcb_window_t window, QPoint at, bool expectChange)
{
    const QImage before = session.Settled(window);
    EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, at.x(), at.y()) +
                            " mousedown 1 sleep 0.05 mouseup 1"));
    EXPECT_TRUE(session.Run(kRest));
    if (!expectChange)
        return session.Settled(window);
    return session.Settled(window, [&](const QImage& now) { return ChangedCount(before, now, QRect(at, at)) > 0; });
}

TEST(Pigmora, TheFillToolFloodsARingsInsideUndoTakesItBackAndNothingSelectedFillsNothing)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}));
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    ASSERT_TRUE(CaughtUp(session, window));
    ASSERT_TRUE(session.Run(kRest));
    const std::string id = std::to_string(window);

    const QImage ringed = PaintRing(session, window);
    const QRect inside(kRingX - kHalf + kReach, kRingY - kHalf + kReach, 2 * (kHalf - kReach), 2 * (kHalf - kReach));
    const QRect outside(kRingX + kHalf + kReach, kRingY - kHalf, 120, 2 * kHalf);
    ASSERT_GT(PaintCount(ringed, QRect(kRingX - kHalf - 5, kRingY - kHalf, 10, 2 * kHalf)), 50)
        << "the ring left no paint";
    ASSERT_EQ(PaintCount(ringed, inside), 0);

    ASSERT_TRUE(session.ChooseTool(window, "Fill", kFillToolCommand, kRest))
        << "the fill tool's command did not run";
    const QImage chosen = session.Settled(window);

    const QImage filled = ClickAt(session, window, QPoint(kRingX, kRingY), true);
    // The paper's light may push a few pixels out of the colour's range.
    EXPECT_GT(PaintCount(filled, inside), long(inside.width()) * inside.height() * 99 / 100)
        << "the inside takes the colour";
    EXPECT_EQ(ChangedCount(chosen, filled, outside), 0) << "the outside is unchanged";

    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage undone =
        session.Settled(window, [&](const QImage& now) { return ChangedCount(chosen, now, inside) == 0; });
    EXPECT_EQ(ChangedCount(chosen, undone, inside), 0) << "undo restores the inside";

    // Everything selected, then inverted: nothing is selected, and a click
    // fills nothing.
    ASSERT_TRUE(session.ClickBarItem(window, "Edit") && session.ClickMenuItem("Select All"));
    ASSERT_TRUE(session.Run(kRest));
    (void)session.Settled(window);
    ASSERT_TRUE(session.ClickBarItem(window, "Edit") && session.ClickMenuItem("Invert Selection"));
    ASSERT_TRUE(session.Run(kRest));
    const QImage none = session.Settled(window);
    const QImage clicked = ClickAt(session, window, QPoint(kRingX, kRingY), false);
    // A busy machine can leave the fill tool's pointer drawn where it
    // clicked for a moment after it left: that small square is not paint.
    const QRect pointer(kRingX - 24, kRingY - 24, 48, 48);
    EXPECT_EQ(ChangedCount(none, clicked, inside) - ChangedCount(none, clicked, pointer), 0)
        << "a fill where nothing is selected";
    EXPECT_EQ(PaintCount(clicked, inside), 0);
}

// Whether the paper shows through at the pixel: the blue of the light
// paper stands above the start colour's, whose blue is 0.
bool Pale(QRgb c)
{
    return picturechecks::Channel(c, 0) > 110;
}

// Pixels of the area through which the paper shows right beside the fill:
// pale after it, next to a pixel the fill painted. The brush's own streaks
// inside its stroke lie beside unchanged paint and do not count.
long PaleRingCount(const QImage& before, const QImage& after, const QRect& area)
{
    const auto filled = [&](int x, int y)
    { return !Pale(after.pixel(x, y)) && picturechecks::Difference(before.pixel(x, y), after.pixel(x, y)) > 6; };
    long n = 0;
    for (int y = std::max(1, area.top()); y <= std::min(area.bottom(), after.height() - 2); ++y)
        for (int x = std::max(1, area.left()); x <= std::min(area.right(), after.width() - 2); ++x)
            n += Pale(after.pixel(x, y)) &&
                 (filled(x - 1, y) || filled(x + 1, y) || filled(x, y - 1) || filled(x, y + 1));
    return n;
}

// Pixels of the area through which the paper shows.
long PaleCount(const QImage& shot, const QRect& area)
{
    long n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), shot.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), shot.width() - 1); ++x)
            n += Pale(shot.pixel(x, y));
    return n;
}

// The fill reaches the ring's paint: between the filled inside and the
// middle of the ring's sides no pixel beside the fill shows the paper
// through the stroke's soft edge.
TEST(Pigmora, TheFillReachesTheStrokeItFillsUpToWithNoPaleRing)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}));
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    ASSERT_TRUE(CaughtUp(session, window));
    ASSERT_TRUE(session.Run(kRest));

    const QImage ringed = PaintRing(session, window);
    ASSERT_TRUE(session.ChooseTool(window, "Fill", kFillToolCommand, kRest))
        << "the fill tool's command did not run";
    (void)session.Settled(window);
    const QImage filled = ClickAt(session, window, QPoint(kRingX, kRingY), true);

    // From the middle of each side's path to well inside, along the middle
    // half of the side.
    const int quarter = kHalf / 2;
    const QRect bands[] = {
        QRect(kRingX - kHalf, kRingY - quarter, kReach, 2 * quarter),
        QRect(kRingX + kHalf - kReach + 1, kRingY - quarter, kReach, 2 * quarter),
        QRect(kRingX - quarter, kRingY - kHalf, 2 * quarter, kReach),
        QRect(kRingX - quarter, kRingY + kHalf - kReach + 1, 2 * quarter, kReach),
    };
    for (const QRect& band : bands)
    {
        EXPECT_GT(PaleCount(ringed, band), band.height()) << "before the fill the paper shows inside the ring";
        EXPECT_EQ(PaleRingCount(ringed, filled, band), 0)
            << "the paper shows between the fill and the ring at " << band.x() << "," << band.y();
    }
}

} // namespace fillxvfb
