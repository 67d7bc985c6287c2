// The real program on a painting with a sticker layer: the stickers show on
// the canvas, the eraser clicked on the top sticker takes that one alone,
// and Ctrl+Z brings the first picture back exactly.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <filesystem>
#include <set>
#include <string>

#include <QApplication>
#include <QImage>

#include "../platform/PigmoraSession.h"
#include "StickerPainting.h"
#include "PictureChecks.h"
#include "QtTestSupport.h"

namespace stickerlayerxvfb
{
namespace fs = std::filesystem;
using stickerpainting::Canvas;

// Red and green overlapping on the left, blue alone on the right and on
// top of the stack.
const std::vector<stickerpainting::SSticker> kStickers = {
    {0xFFE02020u, 90, 120, 0.2f}, {0xFF20C020u, 130, 130, 0.5f}, {0xFF2020E0u, 300, 120, 0.8f}};

void SaveStickerPainting(const fs::path& file)
{
    stickerpainting::Save(file, kStickers, 0x5A, stickerpainting::ELayerPlace::kOverFirst);
}

// Pixels of the canvas where one channel stands well above the other two.
QRect Where(const QImage& shot, int channel)
{
    QRect box;
    const QRect canvas = Canvas(shot);
    for (int y = canvas.top(); y <= canvas.bottom(); ++y)
        for (int x = canvas.left(); x <= canvas.right(); ++x)
            if (stickerpainting::Stands(shot.pixel(x, y), channel))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

TEST(Pigmora, TheEraserTakesTheTopStickerOfAStickerLayerAndUndoBringsItBack)
{
    CPigmoraSession session;
    const fs::path folder =
        fs::temp_directory_path() / ("pigmora-stickers-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path painting = folder / "stickers.ptg";
    SaveStickerPainting(painting);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    ASSERT_TRUE(session.Start({painting.string()}))
        << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("stickers");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    const std::string id = std::to_string(window);
    // The pointer well away from the canvas, so no brush outline shows once
    // the program has taken in that it left.
    ASSERT_TRUE(session.Run("xdotool " + std::string("mousemove 5000 5000")));
    ASSERT_TRUE(session.WaitForCursor(0, [](int id) { return id == -1; }));
    const QImage first =
        session.Settled(window, [&](const QImage& shot)
                        { return !Where(shot, 2).isEmpty() && !Where(shot, 0).isEmpty(); });
    const QRect red = Where(first, 0), green = Where(first, 1), blue = Where(first, 2);
    ASSERT_FALSE(red.isEmpty()) << "the red sticker shows";
    ASSERT_FALSE(green.isEmpty()) << "the green sticker shows";
    ASSERT_FALSE(blue.isEmpty()) << "the blue sticker shows";
    EXPECT_GT(blue.left(), green.right()) << "the blue one stands alone on the right";
    // Lit like paint: the paper's relief shades the flat blue.
    std::set<QRgb> shades;
    for (int y = blue.top() + 5; y < blue.bottom() - 5; ++y)
        for (int x = blue.left() + 5; x < blue.right() - 5; ++x)
            shades.insert(first.pixel(x, y));
    EXPECT_GT(shades.size(), 20u) << "the sticker is lit, not pasted flat";

    // The eraser (E) clicked on the blue sticker.
    ASSERT_TRUE(
        session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key e"));
    const QPoint at = Canvas(first).topLeft() + QPoint(int(kStickers[2].x), int(kStickers[2].y));
    EXPECT_TRUE(blue.contains(at));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, at.x(), at.y()) +
                            " sleep 0.2 mousedown 1 sleep 0.1 mouseup 1"));
    // The eraser's outline over the stickers beside is no change of theirs.
    ASSERT_TRUE(session.LeaveAfterDrag("xdotool sleep 0.2 " + std::string("mousemove 5000 5000")))
        << "the outline went with the pointer";
    const QImage erased =
        session.Settled(window, [&](const QImage& shot) { return Where(shot, 2).isEmpty(); });
    EXPECT_TRUE(Where(erased, 2).isEmpty()) << "the blue sticker went";
    // Everything left of the blue sticker's shadow stayed as it was.
    const QRect others(Canvas(first).left(), Canvas(first).top(),
                       blue.left() - 10 - Canvas(first).left(), Canvas(first).height());
    EXPECT_EQ(picturechecks::Changed(first, erased, others, 0), 0)
        << "the red and green ones stayed as they were";
    EXPECT_EQ(Where(erased, 0), red);
    EXPECT_EQ(Where(erased, 1), green);

    // Ctrl+Z: the first picture, exactly.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key ctrl+z"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 " + std::string("mousemove 5000 5000")));
    // The canvas as it was, to the pixel (the toolbox now shows the eraser).
    const QRect canvas = Canvas(first);
    const QImage undone =
        session.Settled(window, [&](const QImage& shot)
                        { return picturechecks::Changed(first, shot, canvas, 0) == 0; });
    EXPECT_EQ(picturechecks::Changed(first, undone, canvas, 0), 0)
        << "Ctrl+Z gave the first picture back";

    (void)session.Terminate(SIGTERM);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
} // namespace stickerlayerxvfb
