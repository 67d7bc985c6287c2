// The colour adjustment and the noise of the real program, driven as a
// painter drives them: a painted area, Layer > Effects > Adjust Colours…,
// the brightness slider dragged to +25 %, OK: the area is lighter, and
// Ctrl+Z brings it back exactly. Layer > Effects > Add Noise… on a flat
// area adds grain, and Ctrl+Z takes it away exactly.
#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "../platform/PickerSession.h"
#include "../platform/PictureChecks.h"
#include "../platform/PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace adjustxvfb
{
using picturechecks::Changed;
using pickersession::Rest;

constexpr uint32_t kShowColourCommand = 0xB2DFA0A9;
constexpr uint32_t kShowNoiseCommand = 0xB2DFA0AA;
// The painted area, in the window's content.
const QRect kArea(80, 220, 400, 160);
// The painting's middle, clear of the view bar, the pods and the picker.
const QRect kCanvasArea(0, 100, 980, 400);
// In the colour dialog's window.
// The brightness slider's grip at 0 %, and the move that takes it to
// +25 % on its track of -100 to 100 % (100 pixels).
const QPoint kBrightnessGrip(143, 208);
constexpr int kQuarterTrack = 12;
const QPoint kOK(205, 493);
// In the noise dialog's window: OK.
const QPoint kNoiseOK(205, 343);

bool Same(const QImage& a, const QImage& b, const QRect& area)
{
    return a.copy(area) == b.copy(area);
}

// The mean of red, green and blue over the area.
double Lightness(const QImage& shot, const QRect& area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
        {
            const QRgb c = shot.pixel(x, y);
            sum += qRed(c) + qGreen(c) + qBlue(c);
        }
    return sum / (3.0 * area.width() * area.height());
}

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

long CountOf(CPigmoraSession& session, uint32_t command)
{
    const std::vector<uint32_t> commands = session.Commands();
    return long(std::count(commands.begin(), commands.end(), command));
}

// Layer > Effects > the item, and the dialog's window once it shows.
SPane OpenEffect(CPigmoraSession& session, xcb_window_t window, const std::string& item, uint32_t command)
{
    SPane pane;
    const long before = CountOf(session, command);
    if (!session.ClickBarItem(window, "Layer") || !session.ClickMenuItem("Effects") || !session.ClickMenuItem(item))
    {
        ADD_FAILURE() << "Effects > " << item << " is not in the Layer menu";
        return pane;
    }
    if (!WaitUntil([&] { return CountOf(session, command) > before; }))
    {
        ADD_FAILURE() << "the show command did not run";
        return pane;
    }
    return FindPane(session, window, 200, 400);
}

TEST(Pigmora, AdjustColoursLightensThePaintAndUndoRestoresIt)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::string id = std::to_string(window);
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage blank = session.Settled(window);
    ASSERT_TRUE(PaintArea(session, window));
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage painted =
        session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, kArea) > 20000; });
    ASSERT_GT(Changed(blank, painted, kArea), 20000) << "the area is painted";

    // The brightness slider dragged to +25 %, and OK.
    const SPane pane = OpenEffect(session, window, "Adjust Colours…", kShowColourCommand);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the dialog shows in a window of its own";
    const std::string paneID = std::to_string(pane.window);
    const QPoint grip = pane.place.topLeft() + kBrightnessGrip;
    ASSERT_TRUE(session.Run("xdotool windowraise " + paneID + " mousemove " + std::to_string(grip.x()) + " " +
                            std::to_string(grip.y()) + " mousedown 1"));
    for (int dx = 3; dx <= kQuarterTrack; dx += 3)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x() + dx) + " " +
                                std::to_string(grip.y()) + " sleep 0.02"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    // Before OK, the painting previews the change where the dialog leaves
    // it in sight.
    const QRect seen = UncoveredPart(session, window, pane, kArea);
    ASSERT_GT(seen.width() * seen.height(), 5000) << "the dialog leaves part of the paint in sight";
    const QImage previewed =
        session.Settled(window, [&](const QImage& shot) { return Changed(painted, shot, seen) > 2000; });
    EXPECT_GT(Changed(painted, previewed, seen), 2000) << "the painting previews the lighter paint";
    ASSERT_TRUE(ClickInPane(session, pane, kOK));
    ASSERT_TRUE(WaitUntil([&] { return TallestPaneWindow(session.Connection(), 200, 400, window) == XCB_WINDOW_NONE; }))
        << "OK closes the dialog";
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage kept = session.Settled(window);
    const double before = Lightness(painted, kArea), after = Lightness(kept, kArea);
    std::printf("lightness of the paint %.1f, adjusted %.1f\n", before, after);
    // Only the paint's red lightens (its green is full, its blue none).
    EXPECT_GT(after, before + 5.0) << "OK keeps the paint lighter";
    EXPECT_GT(Changed(painted, kept, kArea), 20000);

    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage undone =
        session.Settled(window, [&](const QImage& shot) { return Changed(painted, shot, kArea) == 0; });
    EXPECT_EQ(Changed(painted, undone, kArea), 0) << "undo restores the paint";
    EXPECT_TRUE(Same(undone, painted, kCanvasArea)) << "the painting is as it was before the adjustment";
}

// On a flat area: OK adds grain, Ctrl+Z takes it away exactly.
TEST(Pigmora, AddNoiseGivesAFlatAreaGrainAndUndoRestoresIt)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::string id = std::to_string(window);
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage blank = session.Settled(window);
    ASSERT_TRUE(PaintArea(session, window));
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage painted =
        session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, kArea) > 20000; });
    ASSERT_GT(Changed(blank, painted, kArea), 20000) << "the area is painted";

    // The dialog opens at amount 25 %; OK.
    const SPane pane = OpenEffect(session, window, "Add Noise…", kShowNoiseCommand);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the dialog shows in a window of its own";
    const QRect seen = UncoveredPart(session, window, pane, kArea);
    ASSERT_GT(seen.width() * seen.height(), 5000) << "the dialog leaves part of the paint in sight";
    const QImage previewed =
        session.Settled(window, [&](const QImage& shot) { return Changed(painted, shot, seen, 12) > 1000; });
    EXPECT_GT(Changed(painted, previewed, seen, 12), 1000) << "the painting previews the grain";
    ASSERT_TRUE(ClickInPane(session, pane, kNoiseOK));
    ASSERT_TRUE(WaitUntil([&] { return TallestPaneWindow(session.Connection(), 200, 400, window) == XCB_WINDOW_NONE; }))
        << "OK closes the dialog";
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage grainy =
        session.Settled(window, [&](const QImage& shot) { return Changed(painted, shot, kArea, 12) > 5000; });
    EXPECT_GT(Changed(painted, grainy, kArea, 12), 5000) << "OK adds visible grain";
    std::printf("grain changed %d pixels by more than 12\n", Changed(painted, grainy, kArea, 12));

    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage undone =
        session.Settled(window, [&](const QImage& shot) { return Changed(painted, shot, kArea) == 0; });
    EXPECT_EQ(Changed(painted, undone, kArea), 0) << "undo takes the grain away";
    EXPECT_TRUE(Same(undone, painted, kCanvasArea));
}
} // namespace adjustxvfb
