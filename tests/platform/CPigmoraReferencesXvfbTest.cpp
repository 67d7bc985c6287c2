// The real program's reference images: File > Load Reference Image… and a
// picture chosen in the file dialog bring up a panel of its own showing the
// picture; its corner drag grows it keeping the picture's aspect; Alt and a
// click on the picture make its colour the colour a stroke paints in; and
// the panel's menu removes it.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace referencesxvfb
{
using picturechecks::Channel;

// The picture: a flat magenta that nothing else on the screen shows.
constexpr QRgb kMagenta = 0xFFD02CA0;
const QSize kPicture(400, 300);

bool IsMagenta(QRgb c)
{
    return std::abs(Channel(c, 16) - 0xD0) < 12 && std::abs(Channel(c, 8) - 0x2C) < 12 &&
           std::abs(Channel(c, 0) - 0xA0) < 12;
}

int MagentaPixels(const QImage& shot, const QRect& area)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < shot.width(); ++x)
            count += IsMagenta(shot.pixel(x, y)) ? 1 : 0;
    return count;
}

// The rectangle the magenta pixels of the shot span.
QRect MagentaBounds(const QImage& shot)
{
    QRect bounds;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (IsMagenta(shot.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Pixels of the area in the picture's hue, however thin the paint.
int Magentaish(const QImage& shot, const QRect& area)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < shot.width(); ++x)
        {
            const QRgb p = shot.pixel(x, y);
            count += Channel(p, 16) - Channel(p, 8) > 60 && Channel(p, 0) - Channel(p, 8) > 30 ? 1 : 0;
        }
    return count;
}

// The whole window's picture once the check passes (the last one when it
// does not in time).
QImage Shot(CPigmoraSession& session, xcb_window_t window, const std::function<bool(const QImage&)>& check)
{
    QImage shot;
    (void)WaitUntil(
        [&]
        {
            shot = session.CaptureArea(window, QRect(QPoint(), Geometry(session.Connection(), window).size()));
            return !shot.isNull() && check(shot);
        },
        kXvfbPatienceMs, 100);
    return shot;
}

// Qt's file dialog is wider than any pane the File menu brings up.
const QSize kFileDialog(441, 200);

TEST(Pigmora, AReferenceImageShowsInAPanelThatGrowsGivesItsColourAndGoes)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    const std::filesystem::path pictures = session.Home() / "pictures";
    std::filesystem::create_directories(pictures);
    const std::filesystem::path picture = pictures / "Magenta.png";
    {
        QImage image(kPicture, QImage::Format_ARGB32);
        image.fill(kMagenta);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
    }
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));

    // The dialog, the picture's path typed into it.
    std::set<xcb_window_t> before = ShownWindows(c);
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Load Reference Image…"));
    const xcb_window_t dialog = NewWindow(c, before, kFileDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "the file dialog shows";
    const std::string id = std::to_string(dialog);
    before = ShownWindows(c);
    ASSERT_TRUE(session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 15 '" + picture.string() + "'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, dialog); })) << "the dialog took the file";

    // The panel: a window of its own around a 320 × 240 picture, tilted a
    // little, in a white frame.
    const xcb_window_t panel = NewWindow(c, before, QSize(320, 240));
    ASSERT_NE(panel, XCB_WINDOW_NONE) << "the reference panel shows";
    const QImage shown = Shot(session, panel, [](const QImage& shot) { return MagentaPixels(shot, shot.rect()) > 60000; });
    const QRect first = MagentaBounds(shown);
    EXPECT_GT(MagentaPixels(shown, shown.rect()), 60000) << "the picture shows at its fitted size";
    EXPECT_LE(MagentaPixels(shown, shown.rect()), 320 * 240 + 800);
    EXPECT_NEAR(first.width(), 330, 40) << "320 wide, tilted by a tenth of a radian at most";
    EXPECT_NEAR(first.height(), 255, 50);

    // The frame's top-left corner (the white pixel nearest the window's
    // corner) dragged away from the middle by a quarter again. The bottom
    // corners lie on the tray while the pointer is over the panel.
    const QRect place = Geometry(c, panel);
    const QPoint middle = place.topLeft() + first.center();
    QPoint corner(shown.width(), shown.height());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
        {
            const QRgb pixel = shown.pixel(x, y);
            if (Channel(pixel, 16) > 240 && Channel(pixel, 8) > 240 && Channel(pixel, 0) > 240 &&
                x + y < corner.x() + corner.y())
                corner = QPoint(x, y);
        }
    const QPoint press = place.topLeft() + corner + QPoint(3, 3);
    const QPoint to = middle + (press - middle) * 5 / 4;
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(press.x()) + " " + std::to_string(press.y()) +
                            " sleep 0.2 mousedown 1"));
    for (int step = 1; step <= 10; ++step)
    {
        const QPoint at = press + (to - press) * step / 10;
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
                                " sleep 0.03"));
    }
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    const QImage grown = Shot(session, panel, [&](const QImage& shot)
                              { return MagentaPixels(shot, shot.rect()) > MagentaPixels(shown, shown.rect()) * 7 / 5; });
    const QRect second = MagentaBounds(grown);
    EXPECT_GT(MagentaPixels(grown, grown.rect()), MagentaPixels(shown, shown.rect()) * 7 / 5) << "the frame grew";
    EXPECT_NEAR(double(second.width()) / double(second.height()), double(first.width()) / double(first.height()),
                0.08)
        << "keeping the picture's aspect";

    // Alt and a click on the picture: a stroke on the painting, away from
    // the panel, paints in the picture's colour.
    const QRect stroke(560, 300, 300, 60);
    const QImage unpainted = session.Settled(window);
    EXPECT_EQ(Magentaish(unpainted, stroke), 0);
    const QRect grownPlace = Geometry(c, panel);
    const QPoint pick = grownPlace.topLeft() + second.center();
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(pick.x()) + " " + std::to_string(pick.y()) +
                            " sleep 0.2 keydown alt sleep 0.1 click 1 sleep 0.1 keyup alt"));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, stroke.left(), stroke.center().y()) + " mousedown 1"));
    for (int step = 1; step <= 15; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, stroke.left() + 20 * step, stroke.center().y()) +
                                " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage painted = session.Settled(window, [&](const QImage& shot) { return Magentaish(shot, stroke) > 300; });
    EXPECT_GT(Magentaish(painted, stroke), 300) << "the stroke took the picture's colour";

    // The menu's remove item: the panel goes.
    const QPoint centre = pick;
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(centre.x()) + " " + std::to_string(centre.y()) +
                            " sleep 0.2 click 3"));
    ASSERT_TRUE(session.ClickMenuItem("Remove Reference"));
    EXPECT_TRUE(WaitUntil([&] { return !Shown(c, panel); })) << "the panel went";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace referencesxvfb
