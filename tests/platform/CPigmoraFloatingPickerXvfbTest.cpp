// The real program's floating colour picker, driven as a painter drives it:
// a long press on the colour pod opens the picker under the pointer, the
// pointer, still pressed, moves onto its hue ring, and the release makes
// that hue the paint colour, which the pod shows.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <thread>

#include <QImage>
#include <QRect>

#include "PickerSession.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace floatingpickerxvfb
{
using picturechecks::Channel;
using picturechecks::Difference;
using picturechecks::Hex;
using namespace pickersession;

// The picker's control root is 262 pixels square; its ring is centred on
// (130, 130) of it, from radius 92 to 119, its hues running from just right
// of the bottom (hue 0) round through the top (0.5).
constexpr int kPickerSide = 262;
constexpr double kRingCentre = 130.0;
constexpr double kRingMiddle = 105.0;
// The pod's colour at the first start.
constexpr QRgb kStartColour = qRgb(0xC6, 0xFF, 0x00);

// A point of the ring for a hue, from the ring's centre.
QPoint RingOffset(double hue)
{
    const double a = (hue * 0.8 + 0.1) * 2.0 * std::numbers::pi;
    return {int(std::lround(kRingMiddle * std::sin(a))),
            int(std::lround(kRingMiddle * std::cos(a)))};
}

// Waits for a check to hold, asking again every 50 ms for up to 20 s.
template <class TCheck> bool WaitFor(TCheck check)
{
    for (int k = 0; k < 400; ++k)
    {
        if (check())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return check();
}

TEST(Pigmora, ALongPressOnTheColourPodOpensTheFloatingPickerWhoseRingChoosesThePaintColour)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 700));
    const QPoint origin = PickerOrigin(session.Size(window));

    // The corner picker, open at the first start, is put away by its
    // handle, and the colour pod shows the start colour.
    const QImage open = session.Settled(window, [&](const QImage& shot)
                                        { return ArcShowsTheHueRing(shot, origin); });
    ASSERT_TRUE(ArcShowsTheHueRing(open, origin));
    const QPoint handle = Quarter(origin, 280, 0.5);
    ASSERT_TRUE(
        session.Run("xdotool " + session.MoveTo(window, handle.x(), handle.y()) + " click 1"));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage closed = session.Settled(window, [&](const QImage& shot)
                                          { return !ArcShowsTheHueRing(shot, origin); });
    QRect pod;
    const QRect corner(closed.width() - 300, closed.height() - 120, 300, 120);
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x)
            if (Difference(closed.pixel(x, y), kStartColour) <= 6)
                pod |= QRect(x, y, 1, 1);
    ASSERT_GT(pod.width() * pod.height(), 20) << "the colour pod shows the start colour";
    const QPoint press = pod.center();

    // Held past the long press, the pod opens the picker in a window of its
    // own, its start swatch under the pointer.
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(
        session.Run("xdotool " + session.MoveTo(window, press.x(), press.y()) + " mousedown 1"));
    xcb_window_t picker = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            for (const xcb_window_t shown : ShownWindows(session.Connection()))
                if (!before.count(shown) &&
                    Geometry(session.Connection(), shown).width() >= kPickerSide)
                    picker = shown;
            return picker != XCB_WINDOW_NONE;
        }))
        << "the floating picker's window shows";
    const QRect place = Geometry(session.Connection(), picker);
    const int margin = (place.width() - kPickerSide) / 2;
    const QPoint centre =
        place.topLeft() + QPoint(margin, margin) + QPoint(int(kRingCentre), int(kRingCentre));
    // The ring shows its hues once the window has faded in: cyan at the
    // top.
    const QPoint top =
        QPoint(margin, margin) + QPoint(int(kRingCentre), int(kRingCentre)) + RingOffset(0.5);
    QRgb seen = 0;
    EXPECT_TRUE(WaitFor(
        [&]
        {
            const QImage shot = session.CaptureArea(picker, QRect(QPoint(0, 0), place.size()));
            seen = shot.isNull() ? 0 : shot.pixel(top);
            return Channel(seen, 16) < 90 && Channel(seen, 8) > 150 && Channel(seen, 0) > 150;
        }))
        << "the ring's top at " << top.x() << "," << top.y() << " shows " << Hex(seen);

    // Still pressed, the pointer goes round the outside of the picker (the
    // diamond would pick lightness and saturation on the way) onto the
    // ring where it is green, and lets go there.
    const QPoint root = place.topLeft() + QPoint(margin, margin);
    const QPoint green = centre + RingOffset(1.0 / 3.0);
    const QPoint path[] = {root + QPoint(112, 234), root + QPoint(255, 240),
                           root + QPoint(255, 130), green};
    for (size_t leg = 1; leg < std::size(path); ++leg)
        for (int step = 1; step <= 4; ++step)
        {
            const QPoint at = path[leg - 1] + (path[leg] - path[leg - 1]) * step / 4;
            ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(at.x()) + " " +
                                    std::to_string(at.y()) + " sleep 0.03"));
        }
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 mouseup 1"));
    EXPECT_TRUE(WaitFor([&] { return !ShownWindows(session.Connection()).count(picker); }))
        << "the release puts the picker away";
    ASSERT_TRUE(Rest(session, window, 700));

    // The pod shows the picked hue at the start colour's lightness and
    // saturation: pure green.
    const QImage picked =
        session.Settled(window, [&](const QImage& shot)
                        { return Difference(shot.pixel(press), qRgb(0, 255, 0)) <= 12; });
    EXPECT_LE(Difference(picked.pixel(press), qRgb(0, 255, 0)), 12)
        << "the pod shows " << Hex(picked.pixel(press));
    const std::vector<uint32_t> commands = session.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), 0xB2DFA1A4u), commands.end())
        << "the pod ran the floating colour command";
    EXPECT_EQ(session.Close(window), 0);
}
} // namespace floatingpickerxvfb
