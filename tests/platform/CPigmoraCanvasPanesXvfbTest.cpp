// The real program's canvas preset tiles, driven as a painter drives them:
// the canvas picker opened from the paper panel's preset menu, where a
// double click on a tinted preset's tile gives the painting that paper (its
// colour shows, and the next stroke lies on its grain); and a layer's own
// paper chosen in the layer paper pane opened from the layer row's menu,
// which OK gives to that layer alone and Cancel to no layer.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>
#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace canvaspanesxvfb
{
using picturechecks::Changed;
using pickersession::PaintOf;
using pickersession::Rest;
using pickersession::SPaint;
using pickersession::Stroke;

// Where a pane's contents lie in its window (under the frame strip); the
// paper panel's preset preview, a click on which opens its preset menu; the
// tiles' page in the canvas picker and in the layer paper pane (right of
// its 140 wide settings), two 90 x 90 tiles a row, a pixel apart; the layer
// row's menu button; the OK and Cancel buttons from the pane's bottom right
// (above the resizable pane's grip).
const QPoint kContents(0, 24);
const QPoint kPresetPreview(16 + 60, 12 + 30);
const QPoint kPickerPage(122, 0);
const QPoint kLayerPaperPage(140 + 122, 0);
constexpr int kTileStep = 91;
const QPoint kFirstRow(2, 3);
// A layer row of the painting: 80 high, and 14 more for its name.
constexpr int kRowHeight = 80 + 14;
const QPoint kRowMenu(106 + 24 + 10, 8 + 10);
const QPoint kOKFromBottomRight(55, 32);
const QPoint kCancelFromBottomRight(145, 32);
// Where the strokes go, in the painting's content, and a patch of bare
// paper well away from them.
const QPoint kStroke(40, 180);
const QRect kStrokeArea(20, 160, 16 * 15 + 40, 16 * 4 + 40);
const QRect kPaperPatch(20, 330, 200, 80);

// A pastel stroke from (x, y) and what its paint looks like.
SPaint PastelStroke(CPigmoraSession& session, xcb_window_t window, int x, int y)
{
    const QRect area(x - 20, y - 20, 16 * 15 + 40, 16 * 4 + 40);
    (void)Rest(session, window, 300);
    const QImage before = session.Settled(window);
    if (!Stroke(session, window, x, y) || !Rest(session, window, 300))
        return {};
    const QRect end(x + 16 * 15 - 10, y + 16 * 4 - 10, 20, 20);
    const QImage after = session.Settled(
        window, [&](const QImage& shot) { return Changed(before, shot, area) > 100 && Changed(before, shot, end) > 10; });
    return PaintOf(before, after, area);
}

// The stroke, then Ctrl+Z: the paint it laid.
SPaint StrokeAndUndo(CPigmoraSession& session, xcb_window_t window)
{
    const QImage blank = session.Settled(window);
    const SPaint paint = PastelStroke(session, window, kStroke.x(), kStroke.y());
    (void)session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+z");
    (void)session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, kStrokeArea) < 20; });
    return paint;
}

// The mean blue less the mean red over the area of the picture.
double BlueOverRed(const QImage& shot, const QRect& area)
{
    double sum = 0;
    long count = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
        {
            const QRgb c = shot.pixel(x, y);
            sum += qBlue(c) - qRed(c);
            ++count;
        }
    return count ? sum / double(count) : 0.0;
}

// The window that shows now and did not before, at least `least` wide.
SPane NewPane(CPigmoraSession& session, const std::set<xcb_window_t>& before, int least)
{
    SPane pane;
    (void)WaitUntil(
        [&]
        {
            for (xcb_window_t shown : ShownWindows(session.Connection()))
                if (!before.count(shown) && Geometry(session.Connection(), shown).width() >= least)
                {
                    pane.window = shown;
                    return true;
                }
            return false;
        },
        kXvfbPatienceMs, 100);
    if (pane.window != XCB_WINDOW_NONE)
    {
        (void)PaneShot(session, pane);
        pane.place = Geometry(session.Connection(), pane.window);
    }
    return pane;
}

// The place in the page of the named tile of the page the program built
// last, as its test log tells the tiles' order; none when it is not there.
std::optional<QPoint> TileCentre(CPigmoraSession& session, const std::string& name)
{
    std::optional<QPoint> found;
    const std::vector<std::string> lines = TestLogLines(session.Log());
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].rfind("page ", 0) == 0)
        {
            found.reset();
            for (size_t t = k + 1, index = 0; t < lines.size() && lines[t].rfind("tile ", 0) == 0; ++t, ++index)
                if (lines[t] == "tile " + name)
                    found = QPoint(int(index % 2) * kTileStep + 45, int(index / 2) * kTileStep + 45);
        }
    return found;
}

// Opens the paper panel's canvas preset menu, giving the click again when a
// busy start swallowed it.
bool OpenPresetMenu(CPigmoraSession& session, SPane& pane)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        (void)PaneShot(session, pane);
        pane.place = Geometry(session.Connection(), pane.window);
        if (!ClickInPane(session, pane, kContents + kPresetPreview))
            return false;
        if (WaitUntil([&] { return session.OpenMenuItem("Choose Canvas…").has_value(); }, 10000, 50))
            return true;
    }
    return false;
}

TEST(Pigmora, ADoubleClickOnATintedCanvasPresetGivesThePaintingItsPaperAndGrain)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    // The pastel's stroke on the paper the painting starts with.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key l"));
    (void)Rest(session, window, 300);
    SPaint first = StrokeAndUndo(session, window);
    const SPaint again = StrokeAndUndo(session, window);
    ASSERT_GT(again.pixels, 200) << "the pastel paints";
    first = again;
    const double whiteShade = BlueOverRed(session.Settled(window), kPaperPatch);
    EXPECT_LT(std::abs(whiteShade), 8.0) << "the paper starts white";

    // Window > Paper, its preset menu, Choose Canvas…: the canvas picker.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Paper"));
    SPane paper = FindPane(session, window, 350);
    ASSERT_NE(paper.window, XCB_WINDOW_NONE) << "the paper panel shows";
    ASSERT_TRUE(OpenPresetMenu(session, paper));
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(session.ClickMenuItem("Choose Canvas…"));
    const SPane picker = NewPane(session, before, 300);
    ASSERT_NE(picker.window, XCB_WINDOW_NONE) << "the canvas picker shows";
    const std::optional<QPoint> tile = TileCentre(session, "Blue Grey");
    ASSERT_TRUE(tile.has_value()) << "the picker's page holds the shipped tinted papers";

    // Two clicks on the tile in quick succession: the picker closes and the
    // painting takes the paper.
    const QPoint at = picker.place.topLeft() + kContents + kPickerPage + *tile;
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(picker.window) + " mousemove " +
                            std::to_string(at.x()) + " " + std::to_string(at.y()) + " click --repeat 2 --delay 120 1"));
    EXPECT_TRUE(WaitUntil([&] { return !ShownWindows(session.Connection()).count(picker.window); }))
        << "the double click closed the picker";
    const QRect patch = UncoveredPart(session, window, paper, kPaperPatch);
    ASSERT_GT(patch.width() * patch.height(), 400);
    const QImage tinted =
        session.Settled(window, [&](const QImage& shot) { return BlueOverRed(shot, patch) > 12.0; });
    EXPECT_GT(BlueOverRed(tinted, patch), 12.0) << "the paper takes the preset's blue grey";

    // The same stroke lies on the preset's grain now.
    const SPaint after = PastelStroke(session, window, kStroke.x(), kStroke.y());
    ASSERT_GT(after.pixels, 200);
    EXPECT_GT(std::abs(after.spread - first.spread), 0.05 * first.spread)
        << "before " << first.spread << ", after " << after.spread;
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}

TEST(Pigmora, ALayersOwnCoarsePaperFromItsRowMenuTakesOnOKAloneAndOnlyForThatLayer)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key l"));
    (void)Rest(session, window, 300);

    // Window > Layers, and a second layer from the add button: it is on
    // top, in the first row, and active.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Layers"));
    SPane layers = FindPane(session, window);
    ASSERT_NE(layers.window, XCB_WINDOW_NONE) << "the layer pane shows";
    const QImage one = PaneShot(session, layers);
    const QRect secondRow(kContents + kFirstRow + QPoint(0, kRowHeight + 1), QSize(200, kRowHeight));
    ASSERT_TRUE(ClickInPane(session, layers, QPoint(26, layers.place.height() - 30)));
    (void)PaneShot(session, layers, [&](const QImage& shot) { return Changed(one, shot, secondRow) > 500; });

    // The stroke on the painting's paper, on the new layer.
    (void)StrokeAndUndo(session, window);
    const SPaint plain = StrokeAndUndo(session, window);
    ASSERT_GT(plain.pixels, 200) << "the pastel paints";

    // "Layer Paper…" of a row's menu shows the layer paper pane for that
    // row's layer; a click on a tile with a coarse grain gives the layer that
    // grain, and the button then closes the pane.
    // What went wrong, or nothing.
    auto layerPaper = [&](int row, QPoint button) -> std::string
    {
        const QPoint menu = kContents + kFirstRow + QPoint(0, row * (kRowHeight + 1)) + kRowMenu;
        if (!ClickInPane(session, layers, menu) ||
            !WaitUntil([&] { return session.OpenMenuItem("Layer Paper…").has_value(); }, 10000, 50))
            return "the row menu with Layer Paper… did not open";
        const std::set<xcb_window_t> before = ShownWindows(session.Connection());
        if (!session.ClickMenuItem("Layer Paper…"))
            return "Layer Paper… was not chosen";
        const SPane pane = NewPane(session, before, 400);
        if (pane.window == XCB_WINDOW_NONE)
            return "no layer paper pane";
        const std::optional<QPoint> tile = TileCentre(session, "Sand");
        if (!tile)
            return "no tile of the coarse preset";
        const QImage shown = PaneShot(session, pane);
        if (!ClickInPane(session, pane, kContents + kLayerPaperPage + *tile))
            return "no click";
        // The preview shows the stroke on the grain once it is chosen.
        const QRect preview(10, 262 + 24, 120, 68);
        const QImage chosen =
            PaneShot(session, pane, [&](const QImage& shot) { return Changed(shown, shot, preview) > 20; });
        if (Changed(shown, chosen, preview) <= 20)
            return "the preview did not show the stroke on the chosen paper";
        const QPoint press(pane.place.width() - button.x(), pane.place.height() - button.y());
        if (!ClickInPane(session, pane, press))
            return "no click";
        return WaitUntil([&] { return !ShownWindows(session.Connection()).count(pane.window); })
                   ? std::string()
                   : "the pane stayed open";
    };

    // OK for the top layer: its next stroke lies on the coarse grain.
    ASSERT_EQ(layerPaper(0, kOKFromBottomRight), "");
    const SPaint coarse = StrokeAndUndo(session, window);
    ASSERT_GT(coarse.pixels, 200);
    EXPECT_GT(std::abs(coarse.pixels - plain.pixels), plain.pixels / 20)
        << "before " << plain.pixels << " pixels, after " << coarse.pixels;

    // Cancel for the lower layer (which the menu makes active): its stroke
    // is the painting paper's as before.
    ASSERT_EQ(layerPaper(1, kCancelFromBottomRight), "");
    const SPaint lower = StrokeAndUndo(session, window);
    ASSERT_GT(lower.pixels, 200);
    EXPECT_LE(std::abs(lower.pixels - plain.pixels), plain.pixels / 20)
        << "plain " << plain.pixels << " pixels, lower layer " << lower.pixels;
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace canvaspanesxvfb
