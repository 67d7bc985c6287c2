// The real program's tracing image: Canvas > Tracing > Load Tracing Image…
// and a picture chosen in the file dialog lay a whitened sheet over the
// painting with the picture faded on it; Show Tracing Image hides and shows
// the sheet; a stroke takes the picture's colour where it starts; and after
// a restart the dialog starts in the folder the picture came from; and the
// tracing pod opens the tracing pane, whose opacity slider sets the sheet's
// strength. With the sheet showing, a stroke that starts on one colour of
// the picture keeps it over another.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace tracingxvfb
{
using picturechecks::Channel;

// A flat magenta that nothing else on the screen shows.
constexpr QRgb kMagenta = 0xFFD02CA0;
const QSize kFileDialog(441, 200);

// Pixels of the area in the picture's hue, red at least `least` above green
// (the default sheet at 0.4 lifts it by about 28 over white paper).
int Pinkish(const QImage& shot, const QRect& area, int least)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < shot.width(); ++x)
        {
            const QRgb p = shot.pixel(x, y);
            count += Channel(p, 16) - Channel(p, 8) > least && Channel(p, 0) - Channel(p, 8) > least / 2 ? 1 : 0;
        }
    return count;
}

// A green that nothing else on the screen shows.
constexpr QRgb kGreen = 0xFF20C040;

// Pixels of the area in the green's hue, green at least `least` above red.
int Greenish(const QImage& shot, const QRect& area, int least)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < shot.width(); ++x)
        {
            const QRgb p = shot.pixel(x, y);
            count += Channel(p, 8) - Channel(p, 16) > least && Channel(p, 8) - Channel(p, 0) > least / 2 ? 1 : 0;
        }
    return count;
}

// Pixels of the area much like the picture itself: only paint, never the
// faded sheet, comes this close.
int Magenta(const QImage& shot, const QRect& area)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < shot.width(); ++x)
        {
            const QRgb p = shot.pixel(x, y);
            count += Channel(p, 16) - Channel(p, 8) > 120 && Channel(p, 0) - Channel(p, 8) > 80 ? 1 : 0;
        }
    return count;
}

// Canvas > Tracing > Load Tracing Image…, the name typed into the dialog:
// true once the dialog took it.
bool LoadTracing(CPigmoraSession& session, xcb_window_t window, const std::string& name)
{
    xcb_connection_t* c = session.Connection();
    const std::set<xcb_window_t> before = ShownWindows(c);
    if (!session.ClickBarItem(window, "Canvas") || !session.ClickMenuItem("Tracing") ||
        !session.ClickMenuItem("Load Tracing Image…"))
        return false;
    xcb_window_t dialog = XCB_WINDOW_NONE;
    (void)WaitUntil(
        [&]
        {
            for (xcb_window_t shown : ShownWindows(c))
            {
                const QRect place = Geometry(c, shown);
                if (!before.count(shown) && place.width() >= kFileDialog.width() &&
                    place.height() >= kFileDialog.height())
                    dialog = shown;
            }
            return dialog != XCB_WINDOW_NONE;
        });
    if (dialog == XCB_WINDOW_NONE)
        return false;
    const std::string id = std::to_string(dialog);
    return session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") &&
           session.Run("xdotool type --delay 15 '" + name + "'") && session.Run("xdotool key Return") &&
           WaitUntil([&] { return !ShownWindows(c).count(dialog); });
}

bool ToggleSheet(CPigmoraSession& session, xcb_window_t window)
{
    return session.ClickBarItem(window, "Canvas") && session.ClickMenuItem("Tracing") &&
           session.ClickMenuItem("Show Tracing Image");
}

TEST(Pigmora, ATracingImageLaysAFadedSheetThatHidesShowsAndGivesStrokesItsColour)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const std::filesystem::path pictures = session.Home() / "pictures";
    std::filesystem::create_directories(pictures);
    const std::filesystem::path picture = pictures / "Magenta.png";
    {
        QImage image(QSize(1000, 1000), QImage::Format_ARGB32);
        image.fill(kMagenta);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
    }
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QSize size = session.Size(window);
    // The middle of the view, where the painting lies under the picture.
    const QRect middle(size.width() / 2 - 100, size.height() / 2 - 60, 200, 120);
    EXPECT_EQ(Pinkish(session.Settled(window), middle, 12), 0);

    ASSERT_TRUE(LoadTracing(session, window, picture.string()));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage sheet = session.Settled(window, [&](const QImage& shot) { return Pinkish(shot, middle, 12) > 20000; });
    EXPECT_GT(Pinkish(sheet, middle, 12), 20000) << "the sheet shows the picture";
    EXPECT_EQ(Magenta(sheet, middle), 0) << "faded, never at its own strength";

    ASSERT_TRUE(ToggleSheet(session, window));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage hidden = session.Settled(window, [&](const QImage& shot) { return Pinkish(shot, middle, 12) == 0; });
    EXPECT_EQ(Pinkish(hidden, middle, 12), 0) << "hidden";
    ASSERT_TRUE(ToggleSheet(session, window));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage again = session.Settled(window, [&](const QImage& shot) { return Pinkish(shot, middle, 12) > 20000; });
    EXPECT_GT(Pinkish(again, middle, 12), 20000) << "shown again";

    // With the sheet hidden a stroke shows in its own colour: the picture's.
    ASSERT_TRUE(ToggleSheet(session, window));
    const QRect stroke(middle.left(), middle.center().y() - 30, 200, 60);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, stroke.left(), stroke.center().y()) + " mousedown 1"));
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, stroke.left() + 20 * step, stroke.center().y()) +
                                " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage painted = session.Settled(window, [&](const QImage& shot) { return Magenta(shot, stroke) > 300; });
    EXPECT_GT(Magenta(painted, stroke), 300) << "the stroke took the picture's colour";

    // A new start: the dialog opens in the picture's folder, so its bare
    // name is enough.
    ASSERT_EQ(session.CloseAnswering(window, "n"), 0);
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    ASSERT_TRUE(LoadTracing(session, window, "Magenta.png"));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage reloaded = session.Settled(window, [&](const QImage& shot) { return Pinkish(shot, middle, 12) > 20000; });
    EXPECT_GT(Pinkish(reloaded, middle, 12), 20000) << "loaded from the folder last used";

    // A picture magenta on the left and green on the right, over which the
    // sheet shows: a stroke from the magenta into the green keeps the
    // colour it started on all the way.
    {
        QImage image(QSize(1000, 1000), QImage::Format_ARGB32);
        image.fill(kGreen);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width() / 2; ++x)
                image.setPixel(x, y, kMagenta);
        ASSERT_TRUE(image.save(QString::fromStdString((pictures / "Halves.png").string()), "PNG"));
    }
    ASSERT_TRUE(LoadTracing(session, window, "Halves.png"));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const int row = middle.center().y();
    std::optional<int> border;
    const QImage halves = session.Settled(
        window,
        [&](const QImage& shot)
        {
            border.reset();
            for (int x = middle.left() - 200; x < middle.right() + 200; ++x)
                if (Pinkish(shot, QRect(x - 8, row, 8, 1), 12) == 8 && Greenish(shot, QRect(x + 1, row, 8, 1), 12) == 8)
                    border = x;
            return border.has_value();
        });
    ASSERT_TRUE(border.has_value()) << "the sheet shows both halves side by side";
    const int startX = *border - 80, endX = *border + 100;
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, startX, row) + " mousedown 1"));
    for (int step = 1; step <= 12; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, startX + (endX - startX) * step / 12, row) +
                                " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    // Seen without the sheet, which fades what lies under it.
    ASSERT_TRUE(ToggleSheet(session, window));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QRect overGreen(*border + 30, row - 20, 50, 40);
    const QImage across = session.Settled(window, [&](const QImage& shot) { return Magenta(shot, overGreen) > 150; });
    EXPECT_GT(Magenta(across, overGreen), 150) << "the stroke kept its starting colour over the green";
}

TEST(Pigmora, TheTracingPodOpensThePaneWhoseSliderSetsTheSheetsStrength)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const std::filesystem::path picture = session.Home() / "Magenta.png";
    {
        QImage image(QSize(1000, 1000), QImage::Format_ARGB32);
        image.fill(kMagenta);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
    }
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QSize size = session.Size(window);
    const QRect middle(size.width() / 2 - 100, size.height() / 2 - 60, 200, 120);
    ASSERT_TRUE(LoadTracing(session, window, picture.string()));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage sheet = session.Settled(window, [&](const QImage& shot) { return Pinkish(shot, middle, 12) > 20000; });
    ASSERT_GT(Pinkish(sheet, middle, 12), 20000) << "the sheet shows the picture";

    // The tracing pod at the window's right edge shows the picture at its
    // own strength; a click on it opens the tracing pane, whose opacity
    // slider dragged to its left end takes the sheet away.
    QRect pod;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = std::max(0, sheet.width() - 200); x < sheet.width(); ++x)
            if (Magenta(sheet, QRect(x, y, 1, 1)))
                pod |= QRect(x, y, 1, 1);
    ASSERT_FALSE(pod.isEmpty()) << "the tracing pod shows the picture";
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, pod.center().x(), pod.center().y()) + " click 1"));
    const SPane pane = FindPane(session, window, 150, 400);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the pod opened the tracing pane";
    // The slider is the contents' lowest row: its grip rests at 0.4 along
    // the track, which runs from 90 to 190 across the pane.
    const int sliderY = pane.place.top() + pane.place.height() - 19;
    const QPoint grip(pane.place.left() + 130, sliderY);
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x()) + " " + std::to_string(grip.y()) +
                            " sleep 0.2 mousedown 1"));
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x() - 8 * step) + " " +
                                std::to_string(grip.y()) + " sleep 0.03"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage faded = session.Settled(window, [&](const QImage& shot) { return Pinkish(shot, middle, 12) == 0; });
    EXPECT_EQ(Pinkish(faded, middle, 12), 0) << "the slider took the sheet's strength away";
    // The session's end kills the program: a quit with a pane open goes
    // through the save prompt.
}
} // namespace tracingxvfb
