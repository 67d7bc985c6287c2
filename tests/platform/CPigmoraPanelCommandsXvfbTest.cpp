// The real program's Window and Colour menus driving the colour picker in
// the window's corner: the Window menu puts the picker away and brings it
// back, and the Colour menu's RGB style turns its arc into a blue ramp, a
// choice the next start keeps.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <QImage>

#include "PickerSession.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace panelcommandsxvfb
{
using picturechecks::Channel;
using picturechecks::Hex;
using namespace pickersession;

// In the RGB style the arc is the blue channel alone, dark at one end and
// bright at the other.
bool ArcIsABlueRamp(const QImage& shot, QPoint origin)
{
    const QRgb middle = shot.pixel(Quarter(origin, 232, 0.5));
    const QRgb low = shot.pixel(Quarter(origin, 232, 0.1));
    const QRgb high = shot.pixel(Quarter(origin, 232, 0.9));
    for (const QRgb c : {middle, low, high})
        if (Channel(c, 16) > 40 || Channel(c, 8) > 40)
            return false;
    return Channel(middle, 0) > 60 && std::abs(Channel(high, 0) - Channel(low, 0)) > 100;
}

bool Choose(CPigmoraSession& session, xcb_window_t window, const std::string& menu, const std::string& item)
{
    return session.ClickBarItem(window, menu) && session.ClickMenuItem(item);
}

TEST(Pigmora, TheWindowMenuTogglesTheColourPickerAndTheColourMenuChoosesItsStyleForGood)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 700));
    const QPoint origin = PickerOrigin(session.Size(window));
    const auto hueRing = [&](const QImage& shot) { return ArcShowsTheHueRing(shot, origin); };
    const QImage start = session.Settled(window, hueRing);
    ASSERT_TRUE(hueRing(start)) << "the picker's arc at " << Hex(start.pixel(Quarter(origin, 232, 0.5)));

    // Window > Colour Picker puts the picker away, and again brings it back.
    ASSERT_TRUE(Choose(session, window, "Window", "Colour Picker"));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage hidden = session.Settled(window, [&](const QImage& shot) { return !hueRing(shot); });
    EXPECT_FALSE(hueRing(hidden)) << "the picker went away";
    ASSERT_TRUE(Choose(session, window, "Window", "Colour Picker"));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage back = session.Settled(window, hueRing);
    EXPECT_TRUE(hueRing(back)) << "the picker came back";

    // Colour > RGB Picker: the arc becomes the blue ramp.
    ASSERT_TRUE(Choose(session, window, "Colour", "RGB Picker"));
    ASSERT_TRUE(Rest(session, window, 700));
    const auto blueRamp = [&](const QImage& shot) { return ArcIsABlueRamp(shot, origin); };
    const QImage rgb = session.Settled(window, blueRamp);
    EXPECT_TRUE(blueRamp(rgb)) << "the arc at its middle " << Hex(rgb.pixel(Quarter(origin, 232, 0.5)));

    // The next start shows the picker in the style chosen.
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage again = session.Settled(window, blueRamp);
    EXPECT_TRUE(blueRamp(again)) << "the arc at its middle " << Hex(again.pixel(Quarter(origin, 232, 0.5)));
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace panelcommandsxvfb
