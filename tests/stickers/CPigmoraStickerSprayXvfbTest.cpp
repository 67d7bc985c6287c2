// The real program with its shipped sticker sheets: the sticker spray
// dragged across the canvas lays stickers along the path on a new sticker
// layer, Ctrl+Z and Ctrl+Shift+Z give both pictures back exactly, the
// painting saved, closed and opened again shows the same, and the move tool
// drags one sticker alone.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <filesystem>
#include <string>

#include <QImage>

#include "../platform/PigmoraSession.h"
#include "../platform/SavedPainting.h"
#include "PictureChecks.h"
#include "QtTestSupport.h"

namespace stickersprayxvfb
{
namespace fs = std::filesystem;

constexpr int kWidth = 400;
constexpr int kHeight = 240;
// The stroke: left to right across the middle.
constexpr int kStartX = 60, kEndX = 340, kPathY = 110;

QRect Canvas(const QImage& shot)
{
    return QRect((shot.width() - kWidth) / 2, (shot.height() - kHeight) / 2, kWidth, kHeight);
}

// The bounds of the canvas pixels that differ between two captures.
QRect Differing(const QImage& a, const QImage& b)
{
    QRect box;
    const QRect canvas = Canvas(a);
    for (int y = canvas.top(); y <= canvas.bottom(); ++y)
        for (int x = canvas.left(); x <= canvas.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

TEST(Pigmora, TheStickerSprayLaysStickersAlongADragThatUndoRedoSaveAndTheMoveToolKeep)
{
    CPigmoraSession session;
    const fs::path folder = fs::temp_directory_path() / ("pigmora-spray-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path painting = folder / "spray.ptg";
    SaveOneLayerPainting(painting, u"spray", kWidth, kHeight, [](CLayer&) {});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    ASSERT_TRUE(session.Start({painting.string()})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("spray");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    const std::string id = std::to_string(window);
    const std::string away = "xdotool sleep 0.2 mousemove 5000 5000";
    // The pointer starts over the canvas: its cursor goes off the canvas
    // only when the program has taken in that it left.
    ASSERT_TRUE(session.Run(away));
    ASSERT_TRUE(session.WaitForCursor(0, [](int id) { return id == -1; }));
    const QImage first = session.Settled(window);
    const QRect canvas = Canvas(first);

    // The sticker spray (S), dragged across the canvas.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key s"));
    const QPoint start = canvas.topLeft() + QPoint(kStartX, kPathY);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, start.x(), start.y()) + " sleep 0.2 mousedown 1"));
    for (int x = kStartX + 10; x <= kEndX; x += 10)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, canvas.left() + x, canvas.top() + kPathY) +
                                " sleep 0.02"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    // The spray's outline at the stroke's end is no sticker.
    ASSERT_TRUE(session.LeaveAfterDrag(away)) << "the outline went with the pointer";
    const QImage sprayed = session.Settled(
        window, [&](const QImage& shot) { return picturechecks::Changed(first, shot, canvas, 0) > 400; });
    const QRect laid = Differing(first, sprayed);
    ASSERT_FALSE(laid.isEmpty()) << "the stroke laid stickers";
    // Along the path: from near its start to near its end, and not far
    // above or below it.
    EXPECT_LT(laid.left(), canvas.left() + kStartX + 20);
    EXPECT_GT(laid.right(), canvas.left() + kEndX - 20);
    EXPECT_GT(laid.top(), canvas.top() + kPathY - 110);
    EXPECT_LT(laid.bottom(), canvas.top() + kPathY + 110);
    // Stickers all the way: every 40-pixel stretch of the path has some.
    for (int x = kStartX; x + 40 <= kEndX; x += 40)
        EXPECT_GT(picturechecks::Changed(first, sprayed,
                                         QRect(canvas.left() + x, canvas.top(), 40, kHeight), 0),
                  20)
            << "stickers near x = " << x;

    // Ctrl+S writes the painting.
    const auto written = fs::last_write_time(painting);
    ASSERT_TRUE(session.Run("xdotool sleep 0.3 windowfocus --sync " + id + " key ctrl+s"));
    ASSERT_TRUE(WaitUntil([&] { return fs::last_write_time(painting) != written; })) << "Ctrl+S saved the painting";
    // Ctrl+Z: the first picture exactly; Ctrl+Shift+Z: the sprayed one.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key ctrl+z"));
    ASSERT_TRUE(session.Run(away));
    const QImage undone = session.Settled(
        window, [&](const QImage& shot) { return picturechecks::Changed(first, shot, canvas, 0) == 0; });
    EXPECT_EQ(picturechecks::Changed(first, undone, canvas, 0), 0) << "Ctrl+Z gave the first picture back";
    ASSERT_TRUE(
        session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key ctrl+shift+z"));
    ASSERT_TRUE(session.Run(away));
    const QImage redone = session.Settled(
        window, [&](const QImage& shot) { return picturechecks::Changed(sprayed, shot, canvas, 0) == 0; });
    EXPECT_EQ(picturechecks::Changed(sprayed, redone, canvas, 0), 0) << "Ctrl+Shift+Z laid the stickers again";

    // Closed and opened again: the same picture.
    (void)session.Terminate(SIGTERM);
    CPigmoraSession again;
    ASSERT_TRUE(again.Start({painting.string()}));
    const xcb_window_t reopened = again.FindWindow("spray");
    ASSERT_NE(reopened, XCB_WINDOW_NONE);
    ASSERT_TRUE(again.WaitForMenuBar(reopened));
    ASSERT_TRUE(again.Run(away));
    const QImage back = again.Settled(
        reopened, [&](const QImage& shot) { return picturechecks::Changed(redone, shot, Canvas(shot), 0) == 0; });
    EXPECT_EQ(picturechecks::Changed(redone, back, canvas, 0), 0) << "the saved stickers came back as they were";

    // The move tool, from the toolbox (its button in the bottom row, where
    // the window's fixed layout on the test's screen puts it), dragged from the first sticker,
    // which lies on the stroke's first point, 70 pixels down: the stickers
    // further along stay.
    // The press goes on the first sticker's darkest pixel: the spray's
    // scatter and scale differ from run to run, so the stroke's first point
    // can fall beside it, where the tool moves the whole layer.
    QPoint grip = start;
    int darkest = 256 * 3;
    for (int y = start.y() - 15; y <= start.y() + 15; ++y)
        for (int x = start.x() - 5; x <= start.x() + 25; ++x)
        {
            const QRgb c = back.pixel(x, y);
            const int sum = qRed(c) + qGreen(c) + qBlue(c);
            if (sum < darkest)
            {
                darkest = sum;
                grip = QPoint(x, y);
            }
        }
    ASSERT_LT(darkest, 3 * 128) << "a sticker lies at the stroke's start";
    ASSERT_TRUE(again.Run("xdotool " + again.MoveTo(reopened, 77, 780) + " sleep 0.2 click 1"));
    ASSERT_TRUE(again.Run("xdotool " + again.MoveTo(reopened, grip.x(), grip.y()) + " sleep 0.3 mousedown 1"));
    for (int step = 1; step <= 7; ++step)
        ASSERT_TRUE(again.Run("xdotool " + again.MoveTo(reopened, grip.x(), grip.y() + 10 * step) + " sleep 0.03"));
    ASSERT_TRUE(again.Run("xdotool sleep 0.1 mouseup 1"));
    // The move tool's cursor picture is no sticker either.
    ASSERT_TRUE(again.LeaveAfterDrag(away)) << "the move tool's cursor went with the pointer";
    const QImage moved = again.Settled(
        reopened, [&](const QImage& shot) { return picturechecks::Changed(back, shot, canvas, 0) > 0; });
    const QRect shifted = Differing(back, moved);
    ASSERT_FALSE(shifted.isEmpty()) << "the move tool moved a sticker";
    EXPECT_LT(shifted.right(), canvas.left() + kStartX + 100) << "only the sticker at the start moved";
    EXPECT_GT(shifted.bottom(), start.y() + 50) << "down by the drag";
    EXPECT_EQ(picturechecks::Changed(back, moved, QRect(canvas.left() + kStartX + 100, canvas.top(), kWidth - kStartX - 100, kHeight), 0), 0);
    (void)again.Terminate(SIGTERM);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
} // namespace stickersprayxvfb
