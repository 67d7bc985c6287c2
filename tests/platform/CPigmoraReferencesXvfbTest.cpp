// The real program's reference images: File > Load Reference Image… and a
// picture chosen in the file dialog bring up a panel of its own showing the
// picture; its corner drag grows it keeping the picture's aspect; Alt and a
// click on the picture make its colour the colour a stroke paints in; the
// panel's menu removes it; and a panel zoomed in on its picture comes back
// at its place, size and zoom when the painting is saved and reopened, with
// the dialog starting in the folder of the last picture.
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

// The second picture: magenta with a green block in its middle, whose
// share of the panel tells the zoom.
constexpr QRgb kGreen = 0xFF20B040;

int GreenPixels(const QImage& shot)
{
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
        {
            const QRgb p = shot.pixel(x, y);
            count += std::abs(Channel(p, 16) - 0x20) < 12 && std::abs(Channel(p, 8) - 0xB0) < 12 &&
                             std::abs(Channel(p, 0) - 0x40) < 12
                         ? 1
                         : 0;
        }
    return count;
}

// File > Load Reference Image…, the path typed into the program's dialog.
bool LoadReference(CPigmoraSession& session, xcb_window_t window, const std::string& path)
{
    xcb_connection_t* c = session.Connection();
    const std::set<xcb_window_t> before = ShownWindows(c);
    if (!session.ClickBarItem(window, "File") || !session.ClickMenuItem("Load Reference Image…"))
        return false;
    const xcb_window_t dialog = NewWindow(c, before, kFileDialog);
    if (dialog == XCB_WINDOW_NONE)
        return false;
    const std::string id = std::to_string(dialog);
    return session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") &&
           session.Run("xdotool type --delay 15 '" + path + "'") && session.Run("xdotool key Return") &&
           WaitUntil([&] { return !Shown(c, dialog); });
}

// A window of the size that was not shown before; none in time.
xcb_window_t NewWindowOfSize(xcb_connection_t* c, const std::set<xcb_window_t>& before, QSize size)
{
    xcb_window_t found = XCB_WINDOW_NONE;
    (void)WaitUntil(
        [&]
        {
            for (xcb_window_t window : ShownWindows(c))
                if (!before.count(window) && std::abs(Geometry(c, window).width() - size.width()) <= 2 &&
                    std::abs(Geometry(c, window).height() - size.height()) <= 2)
                    found = window;
            return found != XCB_WINDOW_NONE;
        });
    return found;
}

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
    xcb_window_t window = session.FindWindow("Untitled");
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

    // A picture from another folder, its panel zoomed in by a Ctrl drag to
    // the right over the picture.
    const std::filesystem::path others = session.Home() / "others";
    std::filesystem::create_directories(others);
    {
        QImage image(kPicture, QImage::Format_ARGB32);
        image.fill(kMagenta);
        for (int y = 112; y < 188; ++y)
            for (int x = 150; x < 250; ++x)
                image.setPixel(x, y, kGreen);
        ASSERT_TRUE(image.save(QString::fromStdString((others / "Target.png").string()), "PNG"));
    }
    before = ShownWindows(c);
    ASSERT_TRUE(LoadReference(session, window, (others / "Target.png").string()));
    const xcb_window_t target = NewWindow(c, before, QSize(320, 240));
    ASSERT_NE(target, XCB_WINDOW_NONE) << "the second panel shows";
    const QImage unzoomed = Shot(session, target, [](const QImage& shot) { return GreenPixels(shot) > 3000; });
    const int fitted = GreenPixels(unzoomed);
    ASSERT_GT(fitted, 3000) << "the green block shows at the fitted size";
    const QRect targetPlace = Geometry(c, target);
    const QPoint grip = targetPlace.topLeft() + MagentaBounds(unzoomed).center();
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x()) + " " + std::to_string(grip.y()) +
                            " sleep 0.2 keydown ctrl sleep 0.1 mousedown 1"));
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x() + 8 * step) + " " +
                                std::to_string(grip.y()) + " sleep 0.03"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1 sleep 0.1 keyup ctrl"));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage zoomed =
        Shot(session, target, [&](const QImage& shot) { return GreenPixels(shot) > fitted * 3 / 2; });
    const int inZoom = GreenPixels(zoomed);
    ASSERT_GT(inZoom, fitted * 3 / 2) << "the Ctrl drag zoomed in";
    const QRect zoomedPlace = Geometry(c, target);

    // Saved, quit and reopened.
    const std::filesystem::path painting = session.Home() / "Referenced.ptg";
    before = ShownWindows(c);
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Save As…"));
    const xcb_window_t saveDialog = NewWindow(c, before, kFileDialog);
    ASSERT_NE(saveDialog, XCB_WINDOW_NONE);
    {
        const std::string id = std::to_string(saveDialog);
        ASSERT_TRUE(session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a"));
        ASSERT_TRUE(session.Run("xdotool type --delay 15 '" + painting.string() + "'"));
        ASSERT_TRUE(session.Run("xdotool key Return"));
    }
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(painting); })) << "the painting is written";
    ASSERT_TRUE(WaitUntil([&] { return WindowName(c, window).find("Referenced") != std::string::npos; }));
    ASSERT_EQ(session.Close(window), 0);

    ASSERT_TRUE(session.Start({painting.string()}, true));
    c = session.Connection();
    window = session.FindWindow("Referenced");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const xcb_window_t back = NewWindowOfSize(c, {window}, zoomedPlace.size());
    ASSERT_NE(back, XCB_WINDOW_NONE) << "the panel returns at its size";
    const QRect backPlace = Geometry(c, back);
    EXPECT_LE((backPlace.topLeft() - zoomedPlace.topLeft()).manhattanLength(), 4) << "at its place";
    const QImage reopened = Shot(session, back, [&](const QImage& shot)
                                 { return std::abs(GreenPixels(shot) - inZoom) < inZoom / 10; });
    EXPECT_NEAR(GreenPixels(reopened), inZoom, inZoom / 10) << "at its zoom";

    // The dialog starts in the folder of the last picture: its bare name
    // is enough.
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    before = ShownWindows(c);
    ASSERT_TRUE(LoadReference(session, window, "Target.png"));
    EXPECT_NE(NewWindow(c, before, QSize(320, 240)), XCB_WINDOW_NONE) << "loaded from the folder last used";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace referencesxvfb
