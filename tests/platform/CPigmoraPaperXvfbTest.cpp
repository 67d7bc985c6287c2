// The real program's paper panel, driven as a painter drives it: opened from
// the Window menu, its grain depth slider dragged to the deep end (the
// preview follows the drag while the painting waits for the release), the
// same pastel stroke laid before (and undone) and after showing the deeper
// grain, and the panel back where it was at the next start; and the panel
// the new painting's pane opens for its paper, whose confirmed change reaches
// the new painting's preview and never the open painting; and a layer's
// paper panel giving the layer a grain of its own on confirm alone.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace paperxvfb
{
using picturechecks::Changed;
using pickersession::PaintOf;
using pickersession::Rest;
using pickersession::SPaint;
using pickersession::Stroke;

// Where the panel's contents lie in its window (under the frame strip), and
// the layout we author: the preset picker's preview 16 pixels in and down,
// 120 x 60; the grain depth slider 10 pixels in and 354 down, 250 x 30, its
// track starting near 90 pixels into it at half its height.
const QPoint kContents(0, 24);
const QRect kPreview(16, 12, 120, 60);
const QPoint kDepthTrack(10 + 92, 354 + 15);
// Where the strokes go, in the content, and the area they may cover.
const QPoint kStroke(40, 180);
const QRect kStrokeArea(20, 160, 16 * 15 + 40, 16 * 4 + 40);
// The layer paper panel's toggle, preview and grain depth slider's track in
// its contents.
const QPoint kLayerToggle(100, 25);
const QRect kLayerPreview(10, 48, 250, 70);
const QPoint kLayerDepthTrack(10 + 92, 228 + 15);
// The middle of the new painting's paper preview in its pane's window (the
// pane lays its measure out above the paper row).
const QPoint kNewPaintingPreview(105, 343);

// A pastel stroke from (x, y) and what its paint looks like.
SPaint PastelStroke(CPigmoraSession& session, xcb_window_t window, int x, int y)
{
    const QRect area(x - 20, y - 20, 16 * 15 + 40, 16 * 4 + 40);
    (void)Rest(session, window, 300);
    const QImage before = session.Settled(window);
    if (!Stroke(session, window, x, y) || !Rest(session, window, 300))
        return {};
    // A busy machine can show the stroke still at rest part way: the
    // picture counts only once the stroke's last dabs are in it.
    const QRect end(x + 16 * 15 - 10, y + 16 * 4 - 10, 20, 20);
    const QImage after = session.Settled(
        window, [&](const QImage& shot) { return Changed(before, shot, area) > 100 && Changed(before, shot, end) > 10; });
    return PaintOf(before, after, area);
}

TEST(Pigmora, ThePaperPanelPreviewsADragAndTheReleaseChangesTheNextStroke)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    // The pastel's stroke on the paper as the painting starts, and Ctrl+Z
    // taking it back: the paper as it was.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key l"));
    (void)Rest(session, window, 300);
    const QImage blank = session.Settled(window);
    // A busy machine can still be finishing the start while the first
    // stroke is painted: the stroke is painted again until two in a row
    // agree, and the last is the paper's own.
    SPaint first;
    std::string attempts;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const SPaint again = PastelStroke(session, window, kStroke.x(), kStroke.y());
        ASSERT_GT(again.pixels, 200) << "the pastel paints";
        ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+z"));
        const QImage undone =
            session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, kStrokeArea) < 20; });
        ASSERT_LT(Changed(blank, undone, kStrokeArea), 20) << "the stroke was undone";
        attempts += " " + std::to_string(again.spread);
        const bool agrees = attempt > 0 && std::abs(again.spread - first.spread) < 0.02 * first.spread;
        first = again;
        if (agrees)
            break;
    }

    // Window > Paper opens the panel.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Paper"));
    const SPane pane = FindPane(session, window, 350);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the paper panel shows in a window of its own";
    const QImage opened = PaneShot(session, pane);
    ASSERT_FALSE(opened.isNull());
    const QRect preview(kContents + kPreview.topLeft(), kPreview.size());

    // What of the painting the panel does not cover, before the drag.
    const QRect& watched = kStrokeArea;
    const QImage still = session.Settled(window);

    // The depth slider: a press on its track takes the grip there, and the
    // drag takes it to the deep end. While the button is held the preview
    // follows and the painting stays as it was.
    const QPoint press = pane.place.topLeft() + kContents + kDepthTrack;
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane.window) + " mousemove " +
                            std::to_string(press.x()) + " " + std::to_string(press.y()) + " mousedown 1"));
    for (int dx = 20; dx <= 240; dx += 20)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(press.x() + dx) + " " +
                                std::to_string(press.y()) + " sleep 0.02"));
    const QImage dragging =
        PaneShot(session, pane, [&](const QImage& shot) { return Changed(opened, shot, preview) > 20; });
    EXPECT_GT(Changed(opened, dragging, preview), 20) << "the preview follows the drag";
    const QImage held = session.Capture(window);
    ASSERT_FALSE(held.isNull());
    const QPoint contentOnScreen = Geometry(session.Connection(), window).topLeft() + session.Content(window).topLeft();
    if (!pane.place.intersects(watched.translated(contentOnScreen)))
    {
        EXPECT_EQ(Changed(still, held, watched), 0) << "the painting waits for the release";
    }
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    // The release writes the paper: the painting's paper shows the deeper
    // grain.
    const QImage released =
        session.Settled(window, [&](const QImage& shot) { return Changed(still, shot, watched) > 1000; });
    EXPECT_GT(Changed(still, released, watched), 1000) << "the release changes the painting's paper";

    // The same stroke again lies on the deeper grain: its paint breaks up
    // markedly more.
    const SPaint deeper = PastelStroke(session, window, kStroke.x(), kStroke.y());
    ASSERT_GT(deeper.pixels, 200);
    EXPECT_GT(deeper.spread, first.spread * 1.3) << "before " << first.spread << " (strokes:" << attempts << "), after " << deeper.spread;

    // The panel comes back at the next start where it was.
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    const xcb_window_t again = session.FindWindow("Untitled");
    ASSERT_NE(again, XCB_WINDOW_NONE);
    const SPane back = FindPane(session, again, 350);
    ASSERT_NE(back.window, XCB_WINDOW_NONE) << "the panel shows again at the start";
    EXPECT_LE(std::abs(back.place.x() - pane.place.x()), 1);
    EXPECT_LE(std::abs(back.place.y() - pane.place.y()), 1);
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
TEST(Pigmora, TheNewPaintingsPaperOpensThePaperPanelWithAConfirmBar)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    // File > New Painting…, then a click on its paper's preview.
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("New Painting…"));
    const SPane newPainting = FindPane(session, window, 300, 600);
    ASSERT_NE(newPainting.window, XCB_WINDOW_NONE) << "the new painting's pane shows";
    ASSERT_TRUE(ClickInPane(session, newPainting, kNewPaintingPreview));

    // The paper panel for the new painting: narrower than the new painting's
    // pane, and taller than the painting's own by its confirm bar.
    const SPane paper = FindPane(session, window, 400, 300);
    ASSERT_NE(paper.window, XCB_WINDOW_NONE) << "the paper panel shows over the new painting's pane";
    EXPECT_GT(paper.place.height(), kContents.y() + 386 + 30) << "with the confirm bar under its contents";

    // The depth dragged to the deep end and confirmed: the new painting's
    // preview takes the deeper grain, the open painting keeps its paper.
    const QRect newPreview(kNewPaintingPreview - QPoint(90, 45), QSize(180, 90));
    const QImage previewBefore = PaneShot(session, newPainting);
    const QImage paintingBefore = session.Settled(window);
    (void)session.Run("xdotool windowraise " + std::to_string(paper.window));
    const QPoint press = paper.place.topLeft() + kContents + kDepthTrack;
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(press.x()) + " " + std::to_string(press.y()) +
                            " mousedown 1"));
    for (int dx = 20; dx <= 240; dx += 20)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(press.x() + dx) + " " +
                                std::to_string(press.y()) + " sleep 0.02"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    // Its confirm button, at the bar's right end, closes it; the new
    // painting's pane stays.
    ASSERT_TRUE(ClickInPane(session, paper, QPoint(paper.place.width() - 30, paper.place.height() - 18)));
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            const auto shown = ShownWindows(session.Connection());
            return !shown.count(paper.window);
        }))
        << "confirm closed the paper panel";
    EXPECT_TRUE(ShownWindows(session.Connection()).count(newPainting.window)) << "the new painting's pane stays";
    const QImage previewAfter = PaneShot(
        session, newPainting, [&](const QImage& shot) { return Changed(previewBefore, shot, newPreview) > 20; });
    EXPECT_GT(Changed(previewBefore, previewAfter, newPreview), 20) << "the new painting's preview follows";
    EXPECT_EQ(Changed(paintingBefore, session.Settled(window), kStrokeArea), 0) << "the open painting is untouched";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
TEST(Pigmora, ALayersOwnGrainConfirmedInItsPaperPanelChangesItsNextStroke)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    // The pastel's stroke on the painting's paper, taken back again.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key l"));
    (void)Rest(session, window, 300);
    const QImage blank = session.Settled(window);
    const SPaint first = PastelStroke(session, window, kStroke.x(), kStroke.y());
    ASSERT_GT(first.pixels, 200) << "the pastel paints";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+z"));
    (void)session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, kStrokeArea) < 20; });

    // Layer > Paper Settings…: the layer uses the painting's paper; the
    // toggle gives it a grain of its own, dragged to the deep end, and the
    // confirm button writes it.
    ASSERT_TRUE(session.ClickBarItem(window, "Layer"));
    ASSERT_TRUE(session.ClickMenuItem("Paper Settings…"));
    const SPane pane = FindPane(session, window, 250, 300);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the layer's paper panel shows";
    const QImage opened = PaneShot(session, pane);
    ASSERT_TRUE(ClickInPane(session, pane, kContents + kLayerToggle));
    const QRect preview(kContents + kLayerPreview.topLeft(), kLayerPreview.size());
    const QImage overridden =
        PaneShot(session, pane, [&](const QImage& shot) { return Changed(opened, shot, preview) > 20; });
    EXPECT_GT(Changed(opened, overridden, preview), 20) << "the preview shows the layer's own grain";
    const QImage still = session.Settled(window);
    const QPoint press = pane.place.topLeft() + kContents + kLayerDepthTrack;
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(press.x()) + " " + std::to_string(press.y()) +
                            " mousedown 1"));
    for (int dx = 20; dx <= 240; dx += 20)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(press.x() + dx) + " " +
                                std::to_string(press.y()) + " sleep 0.02"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    (void)PaneShot(session, pane);
    EXPECT_EQ(Changed(still, session.Capture(window), kStrokeArea), 0) << "nothing is written before confirm";
    ASSERT_TRUE(ClickInPane(session, pane, QPoint(pane.place.width() - 30, pane.place.height() - 18)));
    EXPECT_TRUE(WaitUntil([&] { return !ShownWindows(session.Connection()).count(pane.window); }))
        << "confirm closed the panel";

    // The same stroke on the layer now lies on the layer's own grain, laid
    // as the layer keeps it rather than as the painting's paper is.
    const SPaint own = PastelStroke(session, window, kStroke.x(), kStroke.y());
    ASSERT_GT(own.pixels, 200);
    EXPECT_GT(std::abs(own.pixels - first.pixels), first.pixels / 20)
        << "before " << first.pixels << " pixels, after " << own.pixels;
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
TEST(Pigmora, ClosingTheWindowWithThePaperPanelOpenEndsTheProgramCleanly)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Paper"));
    ASSERT_NE(FindPane(session, window, 350).window, XCB_WINDOW_NONE);
    // An untouched painting: closing the window quits without a prompt.
    EXPECT_EQ(session.Close(window), 0);
}
} // namespace paperxvfb
