// The real program's layer pane, driven as a painter drives it: opened from
// the Window menu inside the painting's window, a new layer added from the
// button under the list, painted on, hidden and shown again from its eye, a
// hiding taken back with Ctrl+Z and the eye still working after it, its
// opacity dragged down, and the pane back exactly where it was at the next
// start; a layer dragged above another, taken back with Ctrl+Z; the layers
// pod standing in for the closed pane; and the low rows of a wide painting
// named at the start.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <algorithm>
#include <functional>
#include <vector>
#include <string>

#include <QApplication>
#include <QImage>
#include <QRect>

#include <filesystem>

#include "CImageCodecService.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CPaintingWorld.h"
#include "CQK3ProjectIO.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"
#include "SavedPainting.h"
#include "gCFTypeList.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace layerpanexvfb
{
using picturechecks::Changed;
using pickersession::Rest;
using pickersession::Stroke;

// Where the pane's contents lie in its window (under the frame strip), and
// the places of the layout we author, in the contents: the rows start one
// pixel into the list, 2 pixels in; a row of a painting's thumbnail is 80
// high, and 14 more with the layer's name under it; its eye and opacity
// controls sit 106 and 154 pixels into the row and 8 down; the add button
// is at the bottom left.
const QPoint kContents(0, 24);
const QPoint kFirstRow(2, 3);
constexpr int kNameHeight = 14;
constexpr int kRowHeight = 80 + kNameHeight;
const QPoint kEye(106 + 10, 8 + 10);
const QPoint kOpacity(154 + 10, 8 + 10);
const QRect kThumbnail(8, 10, 80, 60);

// A point of the pane's contents, on the screen.
QPoint At(const SPane& pane, QPoint contents)
{
    return pane.place.topLeft() + kContents + contents;
}

QRect RowArea(int row)
{
    return QRect(kContents + kFirstRow + QPoint(0, row * (kRowHeight + 1)), QSize(200, kRowHeight));
}

// Dark pixels of the area: the text drawn there.
int Dark(const QImage& shot, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QRect(0, 0, shot.width(), shot.height()).contains(x, y) && qGray(shot.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

// The strip under a row's thumbnail where its name stands.
QRect NameStrip(int row)
{
    const QRect area = RowArea(row);
    return QRect(area.left(), area.bottom() - kNameHeight, 120, kNameHeight);
}

bool Logged(const CPigmoraSession& session, const std::string& line)
{
    return WaitUntil(
        [&]
        {
            const std::vector<std::string> lines = TestLogLines(session.Log());
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
}

TEST(Pigmora, EveryRowOfTheLayerPaneShowsItsLayersName)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Layers"));
    const SPane pane = FindPane(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE);
    EXPECT_TRUE(Logged(session, "layername 0 Background")) << "the painting's one layer has a name";
    const QImage one = PaneShot(session, pane, [&](const QImage& shot) { return Dark(shot, NameStrip(0)) > 20; });
    EXPECT_GT(Dark(one, NameStrip(0)), 20) << "written under its thumbnail";

    // A new layer, named as well, on top; the first row's name moves down
    // with it.
    ASSERT_TRUE(ClickInPane(session, pane, QPoint(26, pane.place.height() - 30)));
    EXPECT_TRUE(Logged(session, "layername 1 Layer")) << "the new layer has a name";
    const QImage two = PaneShot(session, pane, [&](const QImage& shot)
                                { return Dark(shot, NameStrip(0)) > 20 && Dark(shot, NameStrip(1)) > 20; });
    EXPECT_GT(Dark(two, NameStrip(0)), 20) << "the new layer's name";
    EXPECT_GT(Dark(two, NameStrip(1)), 20) << "the first layer's name, a row lower";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}

TEST(Pigmora, TheLayerPaneAddsHidesAndFadesALayerAndComesBackWhereItWas)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage blank = session.Settled(window);

    // Window > Layers opens the pane with the painting's one layer.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Layers"));
    SPane pane = FindPane(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the layer pane shows in a window of its own";
    const QRect painting = Geometry(session.Connection(), window);
    EXPECT_TRUE(painting.contains(pane.place)) << "the pane first opens wholly inside the painting's window";
    // A busy program shows the pane's window before it has drawn its rows.
    const QImage one =
        PaneShot(session, pane, [&](const QImage& shot) { return picturechecks::Tinted(shot, RowArea(0)) > 500; });
    ASSERT_FALSE(one.isNull());
    EXPECT_GT(picturechecks::Tinted(one, RowArea(0)), 500) << "the one layer's row is highlighted";

    // The add button under the list: a second row, highlighted, the first
    // plain again.
    ASSERT_TRUE(ClickInPane(session, pane, QPoint(26, pane.place.height() - 30)));
    const QImage two = PaneShot(session, pane, [&](const QImage& shot) { return Changed(one, shot, RowArea(1)) > 500; });
    EXPECT_GT(Changed(one, two, RowArea(1)), 500) << "a second row";
    EXPECT_GT(picturechecks::Tinted(two, RowArea(0)), 500) << "the new layer, on top, is highlighted";
    EXPECT_LT(picturechecks::Tinted(two, RowArea(1)), 200);

    // A stroke on the new layer shows in its thumbnail.
    const QRect stroked(100, 180, 300, 110);
    ASSERT_TRUE(Stroke(session, window, 130, 210));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage painted = session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, stroked) > 500; });
    ASSERT_GT(Changed(blank, painted, stroked), 500) << "the drag painted";
    const QRect thumb = kThumbnail.translated(RowArea(0).topLeft());
    const QImage thumbnailed = PaneShot(session, pane, [&](const QImage& shot) { return Changed(two, shot, thumb) > 20; });
    EXPECT_GT(Changed(two, thumbnailed, thumb), 20) << "the thumbnail shows the stroke";

    // The eye hides the layer: the paper again where the stroke was; a
    // second click shows it.
    ASSERT_TRUE(ClickInPane(session, pane, kContents + kFirstRow + kEye));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage hidden = session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, stroked) < 50; });
    EXPECT_LT(Changed(blank, hidden, stroked), 50) << "the hidden layer's stroke is gone from the canvas";
    ASSERT_TRUE(ClickInPane(session, pane, kContents + kFirstRow + kEye));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage shown = session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, stroked) > 500; });
    EXPECT_GT(Changed(blank, shown, stroked), 500) << "shown again";

    // Hidden and shown again is no change to take back; a hiding is. Ctrl+Z
    // shows the layer again, and the eye goes on hiding and showing it.
    const auto eye = [&](bool shownAfter, const char* what)
    {
        ASSERT_TRUE(ClickInPane(session, pane, kContents + kFirstRow + kEye));
        ASSERT_TRUE(Rest(session, window, 300));
        const QImage shot = session.Settled(
            window, [&](const QImage& s) { return (Changed(blank, s, stroked) > 500) == shownAfter; });
        if (shownAfter)
            EXPECT_GT(Changed(blank, shot, stroked), 500) << what;
        else
            EXPECT_LT(Changed(blank, shot, stroked), 50) << what;
    };
    ASSERT_NO_FATAL_FAILURE(eye(false, "hidden again"));
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+z"));
    const QImage undone = session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, stroked) > 500; });
    EXPECT_GT(Changed(blank, undone, stroked), 500) << "undo takes the hiding back";
    ASSERT_NO_FATAL_FAILURE(eye(false, "the eye hides the layer after the undo"));
    ASSERT_NO_FATAL_FAILURE(eye(true, "and shows it"));
    const QImage full = session.Settled(window);
    ASSERT_GT(Changed(blank, full, stroked), 500);

    // Dragging the opacity control down makes the stroke fainter.
    (void)session.Run("xdotool windowraise " + std::to_string(pane.window));
    const QPoint control = At(pane, kFirstRow + kOpacity);
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(control.x()) + " " + std::to_string(control.y()) +
                            " mousedown 1"));
    for (int dy = 2; dy <= 60; dy += 2)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(control.x()) + " " +
                                std::to_string(control.y() + dy) + " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage faint = session.Settled(window, [&](const QImage& shot) { return Changed(full, shot, stroked) > 300; });
    EXPECT_GT(Changed(full, faint, stroked), 300) << "the stroke changed with the opacity";
    EXPECT_LT(Changed(blank, faint, stroked, 60), Changed(blank, full, stroked, 60)) << "and is nearer the paper";

    // The grip at the pane's foot makes it taller, by an odd number of
    // pixels: its centre then lies between two.
    (void)session.Run("xdotool windowraise " + std::to_string(pane.window));
    const QPoint grip = pane.place.topLeft() + QPoint(pane.place.width() / 2, pane.place.height() - 9);
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x()) + " " + std::to_string(grip.y()) +
                            " mousedown 1"));
    for (int dy = 5; dy <= 45; dy += 5)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x()) + " " +
                                std::to_string(grip.y() + dy - (dy == 45 ? 4 : 0)) + " sleep 0.02"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    const int before = pane.place.height();
    // The pane grows step by step as it takes the moves: the last step is
    // the one to wait for.
    (void)WaitUntil(
        [&]
        {
            pane.place = Geometry(session.Connection(), pane.window);
            return pane.place.height() == before + 41;
        },
        5000, 100);
    EXPECT_EQ(pane.place.height(), before + 41) << "the grip made the pane taller";

    // The pane comes back at the next start exactly where it was.
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    const xcb_window_t again = session.FindWindow("Untitled");
    ASSERT_NE(again, XCB_WINDOW_NONE);
    const SPane back = FindPane(session, again);
    ASSERT_NE(back.window, XCB_WINDOW_NONE) << "the pane shows again at the start";
    EXPECT_EQ(back.place, pane.place);
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
// The paint at a canvas point: the middle colour of the 5 x 5 pixels around
// it, channel by channel.
QRgb PaintAt(const QImage& shot, QPoint at)
{
    std::vector<int> r, g, b;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const QRgb c = shot.pixel(at + QPoint(dx, dy));
            r.push_back(picturechecks::Channel(c, 16));
            g.push_back(picturechecks::Channel(c, 8));
            b.push_back(picturechecks::Channel(c, 0));
        }
    const auto middle = [](std::vector<int>& v)
    {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return qRgb(middle(r), middle(g), middle(b));
}

TEST(Pigmora, DraggingALayerRowAboveAnotherPutsItsPaintOnTopAndUndoPutsItBack)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage blank = session.Settled(window);
    const QRect stroked(100, 140, 300, 200);

    // A stroke in the start colour on the painting's one layer.
    ASSERT_TRUE(Stroke(session, window, 130, 210));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage light = session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, stroked) > 500; });
    ASSERT_GT(Changed(blank, light, stroked), 500) << "the first stroke painted";

    // A dark colour from the corner picker, for the second layer's stroke.
    const QPoint origin = pickersession::PickerOrigin(session.Size(window));
    std::vector<QPoint> ring;
    for (int k = 0; k <= 12; ++k)
        ring.push_back(pickersession::Quarter(origin, 150, 0.3 - 0.25 * k / 12));
    ASSERT_TRUE(pickersession::Drag(session, window, ring));

    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Layers"));
    SPane pane = FindPane(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE);
    const QImage one = PaneShot(session, pane);
    ASSERT_TRUE(ClickInPane(session, pane, QPoint(26, pane.place.height() - 30)));
    const QImage two = PaneShot(session, pane, [&](const QImage& shot) { return Changed(one, shot, RowArea(1)) > 500; });
    ASSERT_GT(Changed(one, two, RowArea(1)), 500) << "a second row";

    // The new layer's stroke runs straight down across the first.
    const QPoint crossing(250, 242);
    std::vector<QPoint> down;
    for (int y = 150; y <= 330; y += 12)
        down.push_back(QPoint(250, y));
    ASSERT_TRUE(pickersession::Drag(session, window, down));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage crossed = session.Settled(
        window, [&](const QImage& shot) { return picturechecks::Difference(PaintAt(shot, crossing), PaintAt(light, crossing)) > 60; });
    const QRgb top = PaintAt(crossed, crossing), under = PaintAt(light, crossing);
    ASSERT_GT(picturechecks::Difference(top, under), 60)
        << "the second stroke covers the first: " << picturechecks::Hex(top) << " over " << picturechecks::Hex(under);
    const QImage rowsBefore = PaneShot(session, pane);
    const QRect thumbTop = kThumbnail.translated(RowArea(0).topLeft());
    const QRect thumbLow = kThumbnail.translated(RowArea(1).topLeft());

    // The lower row's thumbnail dragged above the upper row: pressed,
    // moved up in steps and let go over the upper half of the top row.
    (void)session.Run("xdotool windowraise " + std::to_string(pane.window));
    const QPoint from = At(pane, thumbLow.center());
    const QPoint to = At(pane, QPoint(thumbTop.center().x(), RowArea(0).top() + 12));
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y()) +
                            " mousedown 1"));
    for (int k = 1; k <= 12; ++k)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(from.x()) + " " +
                                std::to_string(from.y() + (to.y() - from.y()) * k / 12) + " sleep 0.02"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage moved = session.Settled(
        window, [&](const QImage& shot) { return picturechecks::Difference(PaintAt(shot, crossing), under) < 40; });
    EXPECT_LT(picturechecks::Difference(PaintAt(moved, crossing), under), 40)
        << "the first stroke is now on top: " << picturechecks::Hex(PaintAt(moved, crossing));
    // The dark stroke's thumbnail went from the top row to the lower one.
    const auto dark = [](const QImage& shot, const QRect& area)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += shot.valid(x, y) && qGray(shot.pixel(x, y)) < 90;
        return n;
    };
    // Waits for the swap itself: a loaded server may first show the pane
    // redrawn in part, which differs from before as much as the swap does.
    const QImage rowsAfter = PaneShot(session, pane, [&](const QImage& shot)
                                      { return dark(shot, thumbTop) == 0 && dark(shot, thumbLow) > 10; });
    EXPECT_GT(dark(rowsBefore, thumbTop), 10);
    EXPECT_EQ(dark(rowsBefore, thumbLow), 0);
    EXPECT_EQ(dark(rowsAfter, thumbTop), 0) << "the rows swapped";
    EXPECT_GT(dark(rowsAfter, thumbLow), 10) << "the rows swapped";

    // Ctrl+Z puts the order back.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+z"));
    const QImage undone = session.Settled(
        window, [&](const QImage& shot) { return picturechecks::Difference(PaintAt(shot, crossing), top) < 40; });
    EXPECT_LT(picturechecks::Difference(PaintAt(undone, crossing), top), 40)
        << "the second stroke is on top again: " << picturechecks::Hex(PaintAt(undone, crossing));
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}

// The smallest rectangle holding every pixel of the area that shows the
// paint now and did not before; empty when none does.
QRect PaintBox(const QImage& before, const QImage& after, const QRect& area, QRgb paint)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picturechecks::Difference(after.pixel(x, y), paint) < 50 &&
                picturechecks::Difference(before.pixel(x, y), after.pixel(x, y)) > 40)
                box |= QRect(x, y, 1, 1);
    return box;
}

// A zig-zag drag from side to side down the band, dense enough to cover it.
std::vector<QPoint> Patch(int left, int right, int top, int bottom)
{
    std::vector<QPoint> path;
    for (int y = top, k = 0; y <= bottom; y += 8, ++k)
        path.push_back(QPoint(k % 2 ? right : left, y));
    return path;
}

TEST(Pigmora, TheLayersPodShowsTheActiveLayerWhileThePaneIsClosedAndBringsItBack)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage blank = session.Settled(window);
    const QSize size = session.Size(window);
    // The pods stand at the window's right edge; the paint stays well
    // left of them.
    const QRect edge(size.width() - 170, 0, 170, size.height());
    ASSERT_GT(edge.left(), 500);

    // A broad band of paint across the top of the painting, so that it
    // shows in a thumbnail a few dozen pixels wide.
    const QRect upper(100, 110, 420, 160);
    ASSERT_TRUE(pickersession::Drag(session, window, Patch(130, 480, 130, 250)));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage painted = session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, upper) > 5000; });
    ASSERT_GT(Changed(blank, painted, upper), 5000) << "the drag painted";
    // Well inside the band: its lower edge lies wherever the drag ended.
    const QRgb paint = PaintAt(painted, QPoint(300, 150));
    // The pane is closed from the start: its pod shows the paint in its
    // thumbnail, no larger than 44 x 28.
    const QImage podPainted = session.Settled(
        window, [&](const QImage& shot) { return !PaintBox(blank, shot, edge, paint).isEmpty(); });
    const QRect thumb = PaintBox(blank, podPainted, edge, paint);
    ASSERT_FALSE(thumb.isEmpty()) << "the pod's thumbnail shows the paint " << picturechecks::Hex(paint);
    EXPECT_LE(thumb.width(), 44);
    EXPECT_LE(thumb.height(), 28);

    // Window > Layers opens the pane and the pod goes; a second band is
    // painted lower down; Window > Layers puts the pane away, and the pod
    // shows again with the layer as it is now, both bands.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Layers"));
    const SPane pane = FindPane(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE);
    // Where the pane's window does not lie over it, the pod's place shows
    // the paper again.
    const QRect onScreen = thumb.translated(Geometry(session.Connection(), window).topLeft() +
                                            session.Content(window).topLeft());
    if (!pane.place.intersects(onScreen))
    {
        const QImage open = session.Settled(
            window, [&](const QImage& shot) { return PaintBox(blank, shot, thumb, paint).isEmpty(); });
        EXPECT_TRUE(PaintBox(blank, open, thumb, paint).isEmpty()) << "the pod went with the pane open";
    }
    ASSERT_TRUE(pickersession::Drag(session, window, Patch(130, 480, 300, 400)));
    ASSERT_TRUE(Rest(session, window, 300));
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Layers"));
    EXPECT_TRUE(WaitUntil([&] { return ShownWindows(session.Connection()).count(pane.window) == 0; },
                          kXvfbPatienceMs, 50))
        << "the pane went";
    // The pods may be laid out anew as the pane goes: the pod is wherever
    // its paint is, in the thumbnail's columns (the pods keep to the edge)
    // near the rows where it was. The colour picker's ring below shows the
    // same colour, and a pod that moves off it uncovers more of it.
    const QRect near = QRect(thumb.left() - 8, thumb.top() - 60, thumb.width() + 16, thumb.height() + 120) & edge;
    const auto both = [&](const QImage& shot)
    {
        const QRect now = PaintBox(blank, shot, near, paint);
        return now.height() > thumb.height() + 2 && now.height() <= 28 && now.width() <= 44;
    };
    const QImage closed = session.Settled(window, both);
    EXPECT_TRUE(both(closed)) << "the pod shows both bands: " << PaintBox(blank, closed, near, paint).height()
                              << " pixels of paint high, the first band " << thumb.height();

    // A click on the pod brings the pane back.
    const QPoint pod = PaintBox(blank, closed, near, paint).center();
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, pod.x(), pod.y()) + " click 1"));
    const SPane back = FindPane(session, window);
    EXPECT_NE(back.window, XCB_WINDOW_NONE) << "the click on the pod opened the pane";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}

// A painting of one white paint layer, width x height, written by the
// program's own saver under the name.
void SaveWhitePainting(const std::filesystem::path& file, const char16_t* name, int32_t width, int32_t height)
{
    SaveOneLayerPainting(file, name, width, height,
                         [&](CLayer& layer)
                         {
                             CPaintCell white;
                             white.m_pxColour = CPixel(0xFFFFFFFFu);
                             const gCRect all(0, 0, width, height);
                             CPaintCellNav(&layer.PaintCellMap(), &all).Fill(white);
                         });
}

TEST(Pigmora, AWidePaintingNamedAtTheStartTitlesTheWindowAndGetsLowLayerRows)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-wide-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::unique_ptr<void, std::function<void(void*)>> cleanup(reinterpret_cast<void*>(1), [&](void*)
                                                              { std::filesystem::remove_all(folder); });
    const std::filesystem::path file = folder / "Strand.ptg";
    ASSERT_NO_FATAL_FAILURE(SaveWhitePainting(file, u"Strand", 4000, 100));
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({file.string()})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Strand");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "no window titled by the painting's name";

    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Layers"));
    const SPane pane = FindPane(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE);
    // The one row is highlighted: its height is the run of tinted pixels
    // down the row beside its thumbnail, where no control stands.
    const int x = kContents.x() + kFirstRow.x() + 100;
    const auto rowHeight = [&](const QImage& shot)
    {
        int run = 0;
        for (int y = kContents.y(); y < shot.height(); ++y)
            run += picturechecks::Tinted(shot, QRect(x, y, 1, 1));
        return run;
    };
    const QImage shot = PaneShot(session, pane, [&](const QImage& now) { return rowHeight(now) > 0; });
    // The row's rim, a pixel at its top and bottom, may take no tint.
    EXPECT_GE(rowHeight(shot), 64) << "a 95 x 2 thumbnail gets the lowest row";
    EXPECT_LE(rowHeight(shot), 66) << "a 95 x 2 thumbnail gets the lowest row";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace layerpanexvfb
