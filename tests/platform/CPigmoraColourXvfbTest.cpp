// The real program's colour pod and its picker, driven as a painter drives
// them: the picker open in the window's corner at the first start, a drag
// across its main area that chooses the paint colour, strokes painted with
// it, the metal slider, and the pod that brings the picker back.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace colourxvfb
{
using picturechecks::Channel;
using picturechecks::Difference;
using picturechecks::Hex;
using namespace pickersession;

// Points along a quarter ring at one radius, from one angle value to
// another.
std::vector<QPoint> AlongRing(QPoint origin, double radius, double from, double to, int steps)
{
    std::vector<QPoint> path;
    for (int k = 0; k <= steps; ++k)
        path.push_back(Quarter(origin, radius, from + (to - from) * k / steps));
    return path;
}

TEST(Pigmora, TheCornerPickerChoosesThePaintColourAndItsMetalSliderMakesThePaintMetallic)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 700));
    const QPoint origin = PickerOrigin(session.Size(window));

    // The first start opens the picker in the corner, its colour sample
    // (the quarter disc in the corner) showing the start colour.
    // A busy machine can show the arc a while before the sample.
    const QPoint sample = Quarter(origin, 8, 0.5);
    const QImage blank = session.Settled(window, [&](const QImage& shot) {
        return ArcShowsTheHueRing(shot, origin) && Difference(shot.pixel(sample), qRgb(0xC6, 0xFF, 0x00)) <= 3;
    });
    ASSERT_TRUE(ArcShowsTheHueRing(blank, origin)) << "the picker's arc at " << Hex(blank.pixel(Quarter(origin, 232, 0.5)));
    EXPECT_LE(Difference(blank.pixel(sample), qRgb(0xC6, 0xFF, 0x00)), 3) << Hex(blank.pixel(sample));

    // A drag across the main area in the start style sets lightness by the
    // angle and saturation by the radius, keeping the hue.
    ASSERT_TRUE(Drag(session, window, AlongRing(origin, 150, 0.3, 0.6, 12)));
    ASSERT_TRUE(Drag(session, window, {Quarter(origin, 150, 0.6), Quarter(origin, 170, 0.6), Quarter(origin, 185, 0.6)}));
    ASSERT_TRUE(Rest(session, window, 700));
    QColor expected = QColor::fromHslF(QColor(0xC6, 0xFF, 0x00).hslHueF(), (185.0 - 96.0) / 109.0, 0.6);
    // A busy program can show the first drag's colour a while before the
    // second's.
    const QImage picked = session.Settled(window, [&](const QImage& shot)
                                          { return Difference(shot.pixel(sample), blank.pixel(sample)) > 20 &&
                                                   Difference(shot.pixel(sample), expected.rgb()) <= 12; });
    const QRgb chosen = picked.pixel(sample);
    EXPECT_LE(Difference(chosen, expected.rgb()), 12)
        << "the sample shows " << Hex(chosen) << ", the drag's end picks " << Hex(expected.rgb());

    // A stroke has that colour, within the lighting's play.
    const QRect first(100, 180, 300, 110);
    ASSERT_TRUE(Stroke(session, window, 130, 210));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage painted = session.Settled(window, [&](const QImage& shot) { return PaintOf(blank, shot, first).pixels > 500; });
    const SPaint plain = PaintOf(blank, painted, first);
    ASSERT_GT(plain.pixels, 500) << "the drag painted";
    EXPECT_LE(Difference(plain.median, chosen), 40) << "the stroke is " << Hex(plain.median) << ", the sample " << Hex(chosen);
    std::printf("sample %s, stroke %s (spread %.1f)\n", Hex(chosen).c_str(), Hex(plain.median).c_str(), plain.spread);

    // The metal slider: a drag up its ring changes its label, and a stroke
    // painted after it looks metallic.
    const QRect slider(origin + QPoint(208, 208), QSize(92, 92));
    ASSERT_TRUE(Drag(session, window, AlongRing(origin, 60, 0.05, 0.9, 12)));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage metal = session.Settled(window, [&](const QImage& shot)
                                         { return picturechecks::Changed(painted, shot, slider) > 30; });
    EXPECT_GT(picturechecks::Changed(painted, metal, slider), 30) << "the slider's label and shading follow the drag";
    const QRect second(100, 400, 300, 110);
    ASSERT_TRUE(Stroke(session, window, 130, 430));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage shiny = session.Settled(window, [&](const QImage& shot) { return PaintOf(blank, shot, second).pixels > 500; });
    const SPaint metallic = PaintOf(blank, shiny, second);
    ASSERT_GT(metallic.pixels, 500);
    std::printf("metallic stroke %s (spread %.1f)\n", Hex(metallic.median).c_str(), metallic.spread);
    EXPECT_TRUE(Difference(metallic.median, plain.median) > 20 || std::abs(metallic.spread - plain.spread) > 8)
        << "the metallic stroke " << Hex(metallic.median) << " (spread " << metallic.spread << ") against "
        << Hex(plain.median) << " (spread " << plain.spread << ")";

    // A click on the handle puts the picker away; the colour pod shows the
    // chosen colour, and a click on it brings the picker back.
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, Quarter(origin, 280, 0.5).x(), Quarter(origin, 280, 0.5).y()) + " click 1"));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage closed = session.Settled(window, [&](const QImage& shot) { return !ArcShowsTheHueRing(shot, origin); });
    ASSERT_FALSE(ArcShowsTheHueRing(closed, origin)) << "the handle's click closes the picker";
    QRect swatch;
    const QRect corner(closed.width() - 300, closed.height() - 120, 300, 120);
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x)
            if (Difference(closed.pixel(x, y), chosen) <= 6)
                swatch |= QRect(x, y, 1, 1);
    ASSERT_GT(swatch.width() * swatch.height(), 20) << "the colour pod shows the chosen colour";
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, swatch.center().x(), swatch.center().y()) + " click 1"));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage reopened = session.Settled(window, [&](const QImage& shot) { return ArcShowsTheHueRing(shot, origin); });
    EXPECT_TRUE(ArcShowsTheHueRing(reopened, origin)) << "the pod's click opens the picker in the corner again";
    EXPECT_LE(Difference(reopened.pixel(sample), chosen), 3);
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0) << "the strokes are not kept";
}
} // namespace colourxvfb
