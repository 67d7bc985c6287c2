// The real program's precise colour panes, driven as a painter drives them:
// the Colour menu opens the floating pane in a window of its own, its
// sliders dragged to their ends make the paint red (the next stroke and the
// colour pod's sample show it), its menu of picker types chooses another
// type, and the next start brings the pane back where it was left, in that
// type. The modal pane, opened by a key the painter gave it, takes the
// colour of the painting under a press held outside it.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include <QImage>
#include <QRect>

#include "PickerSession.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace precisecolourxvfb
{
using picturechecks::Channel;
using picturechecks::Difference;
using picturechecks::Hex;
using namespace pickersession;

// The pane's contents as the resource lays them out: 488 × 252, the slider
// column at 228, each slider 30 high from 12 down, its track from 80 to 180
// of the slider, 11 to 19 down.
constexpr int kContentsWidth = 488;
constexpr int kContentsHeight = 252;
constexpr int kSliderLeft = 228;
constexpr int kTrackLeft = 80;
constexpr int kTrackRight = 180;
constexpr int kTrackMiddle = 15;

// The pane's window: the tallest window that is not the painting's.
xcb_window_t PaneWindow(const CPigmoraSession& session, xcb_window_t painting)
{
    xcb_window_t found = XCB_WINDOW_NONE;
    (void)WaitUntil(
        [&]
        {
            found = TallestPaneWindow(session.Connection(), kContentsHeight - 10, 2000, painting);
            return found != XCB_WINDOW_NONE;
        });
    return found;
}

// Where the contents lie in the pane's window: the window is the pane, its
// frame strip over the contents.
QPoint ContentsIn(const QRect& pane)
{
    return QPoint((pane.width() - kContentsWidth) / 2, pane.height() - kContentsHeight);
}

// The middle of the slider's track at a fraction of it, in the pane
// window's pixels (row 3 is the red slider, 4 green, 5 blue).
QPoint Track(const QRect& pane, int row, double at)
{
    return ContentsIn(pane) + QPoint(kSliderLeft + kTrackLeft + int((kTrackRight - kTrackLeft) * at),
                                     12 + 30 * row + kTrackMiddle);
}

// A press on the pane's window at the point, moves to the end, a release;
// the points in the window's pixels, the moves on the screen's (they may
// leave the window on any side).
bool DragIn(const CPigmoraSession& session, xcb_window_t pane, QPoint from, QPoint to)
{
    const QPoint corner = Geometry(session.Connection(), pane).topLeft();
    const auto at = [&](QPoint p)
    {
        const QPoint screen = corner + p;
        return "mousemove " + std::to_string(std::max(screen.x(), 0)) + " " + std::to_string(std::max(screen.y(), 0));
    };
    if (!session.Run("xdotool " + at(from) + " mousedown 1"))
        return false;
    for (int step = 1; step <= 8; ++step)
        if (!session.Run("xdotool " + at(from + (to - from) * step / 8) + " sleep 0.02"))
            return false;
    return session.Run("xdotool sleep 0.1 mouseup 1");
}

QImage PanePicture(const CPigmoraSession& session, xcb_window_t pane)
{
    const QRect place = Geometry(session.Connection(), pane);
    return session.CaptureArea(pane, QRect(0, 0, place.width(), place.height()));
}

bool IsRed(QRgb c)
{
    return Channel(c, 16) > 200 && Channel(c, 8) < 50 && Channel(c, 0) < 50;
}

// In the RGB type the picker's top-left corner is green and its bottom-right
// red.
bool ShowsTheRGBType(const QImage& pane)
{
    const QPoint contents = ContentsIn(QRect(QPoint(), pane.size()));
    const QRgb topLeft = pane.pixel(contents + QPoint(12 + 8, 12 + 8));
    const QRgb bottomRight = pane.pixel(contents + QPoint(12 + 151, 12 + 151));
    return Channel(topLeft, 8) > 200 && Channel(topLeft, 16) < 60 && Channel(bottomRight, 16) > 200 &&
           Channel(bottomRight, 8) < 60;
}

TEST(Pigmora, TheFloatingPreciseColourPaneMakesThePaintRedAndComesBackWhereItWasInItsType)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 700));
    const QPoint origin = PickerOrigin(session.Size(window));
    const QImage blank = session.Settled(window, [&](const QImage& shot) { return ArcShowsTheHueRing(shot, origin); });

    // Colour > Precise Colour Picker opens the pane in a window of its own.
    ASSERT_TRUE(session.ClickBarItem(window, "Colour") && session.ClickMenuItem("Precise Colour Picker"));
    const xcb_window_t pane = PaneWindow(session, window);
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "the pane's window shows";
    QRect place = Geometry(session.Connection(), pane);
    ASSERT_GE(place.width(), kContentsWidth);

    // Red to its right end, green and blue to their left ends: the paint
    // is red at once.
    ASSERT_TRUE(DragIn(session, pane, Track(place, 3, 0.5), Track(place, 3, 0.5) + QPoint(300, 0)));
    ASSERT_TRUE(DragIn(session, pane, Track(place, 4, 0.5), Track(place, 4, 0.5) - QPoint(300, 0)));
    ASSERT_TRUE(DragIn(session, pane, Track(place, 5, 0.5), Track(place, 5, 0.5) - QPoint(300, 0)));
    ASSERT_TRUE(Rest(session, window, 700));
    const QPoint sample = Quarter(origin, 8, 0.5);
    const QImage chosen = session.Settled(window, [&](const QImage& shot) { return IsRed(shot.pixel(sample)); });
    EXPECT_TRUE(IsRed(chosen.pixel(sample))) << "the pod's sample shows " << Hex(chosen.pixel(sample));

    // The next stroke is red.
    const QRect area(100, 180, 300, 110);
    ASSERT_TRUE(Stroke(session, window, 130, 210));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage painted =
        session.Settled(window, [&](const QImage& shot) { return PaintOf(blank, shot, area).pixels > 500; });
    const SPaint paint = PaintOf(blank, painted, area);
    ASSERT_GT(paint.pixels, 500) << "the stroke painted";
    EXPECT_GT(Channel(paint.median, 16), 150) << Hex(paint.median);
    EXPECT_LT(Channel(paint.median, 8), 70) << Hex(paint.median);
    EXPECT_LT(Channel(paint.median, 0), 70) << Hex(paint.median);

    // The type button's menu chooses the RGB type.
    const QPoint typeButton = ContentsIn(place) + QPoint(178 + 17, 185 + 12);
    ASSERT_TRUE(session.Run("xdotool mousemove --window " + std::to_string(pane) + " " + std::to_string(typeButton.x()) +
                            " " + std::to_string(typeButton.y()) + " click 1"));
    ASSERT_TRUE(session.ClickMenuItem("RGB Picker"));
    EXPECT_TRUE(WaitUntil([&] { return ShowsTheRGBType(PanePicture(session, pane)); })) << "the picker shows red by green";

    // The pane dragged by its frame strip to a place of its own.
    const QPoint strip(ContentsIn(place).x() + 60, ContentsIn(place).y() / 2);
    const size_t dragging = LogSize(session);
    ASSERT_TRUE(DragIn(session, pane, strip, strip + QPoint(-90, 70)));
    // Where the program left the pane once it took the release: the place
    // it keeps for the next start.
    const std::optional<QRect> ended = PaletteDragEnd(session, dragging);
    ASSERT_TRUE(ended.has_value()) << "the drag ended";
    EXPECT_TRUE(WaitUntil([&] { return Geometry(session.Connection(), pane).topLeft() == ended->topLeft(); }))
        << "the pane lies where its drag ended";
    ASSERT_TRUE(WaitUntil([&] { return Geometry(session.Connection(), pane).topLeft() != place.topLeft(); }))
        << "the pane moved";
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const QRect now = Geometry(session.Connection(), pane);
            const bool still = now == place;
            place = now;
            return still;
        }));

    // The next start shows the pane where it was, in the RGB type.
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const xcb_window_t again = PaneWindow(session, window);
    ASSERT_NE(again, XCB_WINDOW_NONE) << "the pane opens again";
    EXPECT_TRUE(WaitUntil([&] { return Geometry(session.Connection(), again).topLeft() == place.topLeft(); }))
        << "left at " << place.x() << ", " << place.y() << "; back at " << Geometry(session.Connection(), again).x()
        << ", " << Geometry(session.Connection(), again).y();
    EXPECT_TRUE(WaitUntil([&] { return ShowsTheRGBType(PanePicture(session, again)); })) << "in the RGB type";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}

// The painter's own shortcuts: Ctrl+Shift+K opens the precise colour pane
// for the current colour. The file is the program's form: UTF-16, CRLF.
void GiveThePaneAKey(const std::filesystem::path& home)
{
    const std::filesystem::path folder = home / "data" / "Pigmora";
    std::filesystem::create_directories(folder);
    const std::string line = "CID_ShowPreciseColourPickerForItem:\tKey: K, Ctrl: Yes, Shift: Yes, Alt: No, \r\n";
    std::ofstream out(folder / "currentshortcuts.sck", std::ios::binary);
    for (const char c : line)
        out.put(c).put('\0');
}

// The point of the stroke whose neighbours differ least from it, so that
// a pixel either way reads nearly the same.
QPoint EvenPaint(const QImage& blank, const QImage& painted, const QRect& area)
{
    QPoint best(-1, -1);
    int least = 1 << 30;
    for (int y = area.top() + 1; y < area.bottom(); ++y)
        for (int x = area.left() + 1; x < area.right(); ++x)
        {
            const QRgb c = painted.pixel(x, y);
            if (Difference(c, blank.pixel(x, y)) < 80)
                continue;
            int most = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    most = std::max(most, Difference(painted.pixel(x + dx, y + dy), c));
            if (most < least)
                least = most, best = QPoint(x, y);
        }
    return best;
}

TEST(Pigmora, APressHeldOutsideTheModalPrecisePaneSamplesThePaintingUnderIt)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}, false, &GiveThePaneAKey)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 700));
    const QPoint origin = PickerOrigin(session.Size(window));
    const QImage blank = session.Settled(window, [&](const QImage& shot) { return ArcShowsTheHueRing(shot, origin); });

    // A stroke in the start colour, then the paint made red in the floating
    // pane, which goes again.
    const QRect area(100, 180, 300, 110);
    ASSERT_TRUE(Stroke(session, window, 130, 210));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage painted =
        session.Settled(window, [&](const QImage& shot) { return PaintOf(blank, shot, area).pixels > 500; });
    const QPoint spot = EvenPaint(blank, painted, area);
    ASSERT_NE(spot, QPoint(-1, -1)) << "the stroke has an even patch";
    const QRgb stroke = painted.pixel(spot);
    ASSERT_TRUE(session.ClickBarItem(window, "Colour") && session.ClickMenuItem("Precise Colour Picker"));
    const xcb_window_t floating = PaneWindow(session, window);
    ASSERT_NE(floating, XCB_WINDOW_NONE);
    const QRect floatingPlace = Geometry(session.Connection(), floating);
    const int strip = floatingPlace.height() - kContentsHeight;
    ASSERT_TRUE(DragIn(session, floating, Track(floatingPlace, 3, 0.5), Track(floatingPlace, 3, 0.5) + QPoint(300, 0)));
    ASSERT_TRUE(DragIn(session, floating, Track(floatingPlace, 4, 0.5), Track(floatingPlace, 4, 0.5) - QPoint(300, 0)));
    ASSERT_TRUE(DragIn(session, floating, Track(floatingPlace, 5, 0.5), Track(floatingPlace, 5, 0.5) - QPoint(300, 0)));
    ASSERT_TRUE(session.ClickBarItem(window, "Colour"));
    const auto item = session.OpenMenuItem("Precise Colour Picker");
    ASSERT_TRUE(item.has_value());
    EXPECT_TRUE(item->ticked) << "the menu ticks the pane that shows";
    ASSERT_TRUE(session.ClickMenuItem("Precise Colour Picker"));
    ASSERT_TRUE(WaitUntil([&] { return !ShownWindows(session.Connection()).count(floating); })) << "the pane went";

    // The key opens the modal pane at the pointer, away from the stroke,
    // its swatch showing the red paint.
    const QSize size = session.Size(window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, size.width() - 420, size.height() / 2) +
                            " key ctrl+shift+k"));
    const xcb_window_t pane = PaneWindow(session, window);
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "the key opens the pane";
    const QRect place = Geometry(session.Connection(), pane);
    const QPoint swatch((place.width() - kContentsWidth) / 2 + 12 + 39, strip + 184 + 13);
    const auto swatchShows = [&](QRgb colour)
    { return WaitUntil([&] { return Difference(PanePicture(session, pane).pixel(swatch), colour) <= 4; }); };
    EXPECT_TRUE(swatchShows(qRgb(255, 0, 0))) << "the swatch shows " << Hex(PanePicture(session, pane).pixel(swatch));

    // A press held on the stroke takes its colour; the release ends it.
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, spot.x() - 1, spot.y()) + " mousedown 1 sleep 0.1 " +
                            session.MoveTo(window, spot.x(), spot.y())));
    EXPECT_TRUE(swatchShows(stroke)) << "the stroke is " << Hex(stroke) << ", the swatch "
                                     << Hex(PanePicture(session, pane).pixel(swatch));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    // Escape cancels: the pane goes and the paint stays red.
    ASSERT_TRUE(session.Run("xdotool key Escape"));
    EXPECT_TRUE(WaitUntil([&] { return !ShownWindows(session.Connection()).count(pane); })) << "Escape closes the pane";
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0) << "the stroke is not kept, and the program ends";
}
} // namespace precisecolourxvfb
