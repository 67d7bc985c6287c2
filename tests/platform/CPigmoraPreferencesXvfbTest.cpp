// The real program's preferences pane, driven as a painter drives it: its
// key opens it, the colour behind the canvas is made dark in the precise
// colour pane and OK shows it at once and again after a restart, while the
// same change ended with Escape changes nothing; the wheel's zoom follows
// the tablet page.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace preferencesxvfb
{
using picturechecks::Channel;
using picturechecks::Hex;
using namespace pickersession;

// The preferences pane's contents (336 wide) under its frame strip: the
// list's view from 32 down, each collapsed page a 26-pixel header 1 pixel
// below the last; in the expanded style page the backdrop's colour button
// 164 pixels under its header.
constexpr int kPaneWidth = 336;
constexpr int kListTop = 32;
constexpr int kHeader = 26;
const QPoint kBackdropButton(32, 164 + 12);
// The tablet page is the second; its toggle's button at the right of the
// toggle, which the page places 5 pixels over the note's bottom (18).
const QPoint kWheelToggle(10 + 300 - 20, 13 + 17);
// The precise colour pane: contents 488 × 252, its red, green and blue
// sliders the rows 3, 4 and 5, 30 pixels apart from 12 down, each track
// from 80 to 180 of the slider at 228.
constexpr int kPreciseWidth = 488;
constexpr int kPreciseHeight = 252;

// The grey behind the canvas at the start.
bool IsDeskGrey(QRgb c)
{
    return std::abs(Channel(c, 16) - 0x53) <= 2 && std::abs(Channel(c, 8) - 0x53) <= 2 &&
           std::abs(Channel(c, 0) - 0x53) <= 2;
}

bool IsDark(QRgb c)
{
    return Channel(c, 16) < 0x18 && Channel(c, 8) < 0x18 && Channel(c, 0) < 0x18;
}

// The points of a shot that show the desk grey.
std::vector<QPoint> DeskPoints(const QImage& shot)
{
    std::vector<QPoint> points;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            if (IsDeskGrey(shot.pixel(x, y)))
                points.emplace_back(x, y);
    return points;
}

int DarkShare(const QImage& shot, const std::vector<QPoint>& points)
{
    if (points.empty() || shot.isNull())
        return 0;
    int dark = 0;
    for (const QPoint& p : points)
        dark += IsDark(shot.pixel(p)) ? 1 : 0;
    return int(100 * dark / int(points.size()));
}

// The pane the preferences key brings up; none when none shows.
SPane OpenPreferences(CPigmoraSession& session, xcb_window_t window)
{
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    SPane pane;
    if (!session.Run("xdotool " + session.MoveTo(window, 3, 300) + " key ctrl+comma"))
        return pane;
    pane.window = NewWindow(session.Connection(), before, QSize(kPaneWidth, 300));
    if (pane.window != XCB_WINDOW_NONE)
    {
        pane.place = Geometry(session.Connection(), pane.window);
        (void)PaneShot(session, pane);
    }
    return pane;
}

// The contents' corner in the pane's window: centred across, under the
// frame strip, which is as high as the window is taller than the contents
// and its OK bar.
QPoint Contents(const SPane& pane)
{
    return QPoint((pane.place.width() - kPaneWidth) / 2, 24);
}

// A page's header (index in the list) clicked; its contents then lie under
// it.
QPoint PageTop(const SPane& pane, int index)
{
    return Contents(pane) + QPoint(0, kListTop + index * (kHeader + 1));
}

bool DragIn(CPigmoraSession& session, xcb_window_t pane, QPoint from, QPoint to)
{
    const QPoint corner = Geometry(session.Connection(), pane).topLeft();
    const auto at = [&](QPoint p)
    {
        const QPoint screen = corner + p;
        return "mousemove " + std::to_string(std::max(screen.x(), 0)) + " " + std::to_string(std::max(screen.y(), 0));
    };
    if (!session.Run("xdotool " + at(from) + " mousedown 1"))
        return false;
    for (int step = 1; step <= 8; ++step)
        if (!session.Run("xdotool " + at(from + (to - from) * step / 8) + " sleep 0.02"))
            return false;
    return session.Run("xdotool sleep 0.1 mouseup 1");
}

// The backdrop's colour made black (every slider to its left end) or white
// in the precise colour pane the colour button opens, and taken with
// Return: true once that pane has gone.
bool PickBackdrop(CPigmoraSession& session, const SPane& pane, bool black)
{
    xcb_connection_t* c = session.Connection();
    const std::set<xcb_window_t> before = ShownWindows(c);
    if (!ClickInPane(session, pane, PageTop(pane, 0) + QPoint(0, kHeader + 1) + kBackdropButton))
        return false;
    const xcb_window_t precise = NewWindow(c, before, QSize(kPreciseWidth, kPreciseHeight));
    if (precise == XCB_WINDOW_NONE)
        return false;
    const QRect place = Geometry(c, precise);
    const QPoint contents((place.width() - kPreciseWidth) / 2, place.height() - kPreciseHeight);
    for (int row = 3; row <= 5; ++row)
    {
        const QPoint middle = contents + QPoint(228 + 130, 12 + 30 * row + 15);
        if (!DragIn(session, precise, middle, middle + QPoint(black ? -300 : 300, 0)))
            return false;
    }
    const std::string id = std::to_string(precise);
    if (!session.Run("xdotool windowfocus --sync " + id + " key Return"))
        return false;
    return WaitUntil([&] { return !Shown(c, precise); });
}

// The pane ended with the key (Return for OK, Escape): true once it went.
bool EndPane(CPigmoraSession& session, const SPane& pane, const char* key)
{
    const std::string id = std::to_string(pane.window);
    if (!session.Run("xdotool windowfocus --sync " + id + " key " + key))
        return false;
    return WaitUntil([&] { return !Shown(session.Connection(), pane.window); });
}

TEST(Pigmora, ADarkBackdropChosenInThePreferencesStaysAfterARestartAndEscapeKeepsIt)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage grey = session.Settled(window);
    const std::vector<QPoint> desk = DeskPoints(grey);
    ASSERT_GT(desk.size(), 200u) << "the grey behind the canvas shows";

    SPane pane = OpenPreferences(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the key opens the preferences pane";
    ASSERT_TRUE(ClickInPane(session, pane, PageTop(pane, 0) + QPoint(120, kHeader / 2)));
    (void)PaneShot(session, pane);
    ASSERT_TRUE(PickBackdrop(session, pane, true)) << "the backdrop's button opens the precise colour pane";
    EXPECT_LT(DarkShare(session.Capture(window), desk), 10) << "nothing changes before OK";
    ASSERT_TRUE(EndPane(session, pane, "Return"));
    const QImage dark = session.Settled(window, [&](const QImage& shot) { return DarkShare(shot, desk) > 80; });
    ASSERT_GT(DarkShare(dark, desk), 80) << "OK darkens the area behind the canvas";
    ASSERT_EQ(session.Close(window), 0);

    // The next run starts dark.
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage again = session.Settled(window, [&](const QImage& shot) { return DarkShare(shot, desk) > 80; });
    EXPECT_GT(DarkShare(again, desk), 80) << "the dark backdrop came back";

    // White chosen, then Escape: still dark.
    pane = OpenPreferences(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE);
    ASSERT_TRUE(ClickInPane(session, pane, PageTop(pane, 0) + QPoint(120, kHeader / 2)));
    (void)PaneShot(session, pane);
    ASSERT_TRUE(PickBackdrop(session, pane, false));
    ASSERT_TRUE(EndPane(session, pane, "Escape"));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage kept = session.Settled(window);
    EXPECT_GT(DarkShare(kept, desk), 80) << "Escape changed nothing";
    ASSERT_EQ(session.Close(window), 0);
}

// The near-white pixels of a shot: the painting's paper.
int PaperPixels(const QImage& shot)
{
    int count = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
        {
            const QRgb c = shot.pixel(x, y);
            count += Channel(c, 16) > 0xF0 && Channel(c, 8) > 0xF0 && Channel(c, 0) > 0xF0 ? 1 : 0;
        }
    return count;
}

// Three turns of the wheel up (or down) over the middle of the canvas, with
// the Control key held or not; the shot once the view settled.
QImage Wheel(CPigmoraSession& session, xcb_window_t window, bool control, bool up = true)
{
    const QSize size = session.Size(window);
    const std::string move = session.MoveTo(window, size.width() / 2 - 60, size.height() / 2);
    const std::string turns = std::string("click --repeat 3 --delay 80 ") + (up ? "4" : "5");
    (void)session.Run("xdotool " + move + (control ? " keydown ctrl " + turns + " keyup ctrl" : " " + turns));
    (void)Rest(session, window, 300);
    return session.Settled(window);
}

TEST(Pigmora, TheTabletPageDecidesWhetherThePlainWheelZooms)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    const int start = PaperPixels(session.Settled(window));
    ASSERT_GT(start, 1000) << "the painting shows";

    // At first the wheel zooms only with Control held.
    const int plain = PaperPixels(Wheel(session, window, false));
    EXPECT_LE(plain, start + start / 20) << "the plain wheel does not zoom";
    const int control = PaperPixels(Wheel(session, window, true));
    EXPECT_GT(control, plain + plain / 10) << "Control and the wheel zoom in";

    // The tablet page's toggle turned off: the plain wheel zooms (out, as
    // the painting now fills the view).
    SPane pane = OpenPreferences(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE);
    ASSERT_TRUE(ClickInPane(session, pane, PageTop(pane, 1) + QPoint(120, kHeader / 2)));
    (void)PaneShot(session, pane);
    ASSERT_TRUE(ClickInPane(session, pane, PageTop(pane, 1) + QPoint(0, kHeader + 1) + kWheelToggle));
    (void)PaneShot(session, pane);
    ASSERT_TRUE(EndPane(session, pane, "Return"));
    ASSERT_TRUE(Rest(session, window, 300));
    const int before = PaperPixels(session.Settled(window));
    const int zoomed = PaperPixels(Wheel(session, window, false, false));
    EXPECT_LT(zoomed, before - before / 10) << "the plain wheel zooms now";
    ASSERT_EQ(session.Close(window), 0);
}

// The style page's tint menu button, 212 pixels under its header.
const QPoint kTintMenuButton(60 + 20, 212 + 12);

std::string FileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::string text; // the UTF-16 names, read as their low bytes
    for (size_t k = 0; k < bytes.size(); k += 2)
        text += bytes[k];
    return text;
}

TEST(Pigmora, ACustomTintAddedAndConfirmedIsListedAgainAfterARestart)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::filesystem::path tints = session.Home() / "data" / "Pigmora" / "Tints" / "Tints.swatches";

    SPane pane = OpenPreferences(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE);
    ASSERT_TRUE(ClickInPane(session, pane, PageTop(pane, 0) + QPoint(120, kHeader / 2)));
    (void)PaneShot(session, pane);
    ASSERT_TRUE(ClickInPane(session, pane, PageTop(pane, 0) + QPoint(0, kHeader + 1) + kTintMenuButton));
    std::set<xcb_window_t> before = ShownWindows(c);
    ASSERT_TRUE(session.ClickMenuItem("Add Custom Tint…")) << "the tint menu offers a new tint";
    const xcb_window_t prompt = NewWindow(c, before, QSize(120, 40));
    ASSERT_NE(prompt, XCB_WINDOW_NONE) << "the name is asked";
    const std::string id = std::to_string(prompt);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 20 'Harbour'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, prompt); }));
    EXPECT_FALSE(std::filesystem::exists(tints)) << "nothing is written before OK";
    ASSERT_TRUE(EndPane(session, pane, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return FileText(tints).find("Harbour") != std::string::npos; }))
        << "OK wrote the custom tint";
    ASSERT_EQ(session.Close(window), 0);

    // The next run lists it: confirmed again, the page writes it back (a
    // page without custom tints would remove the file).
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const auto written = std::filesystem::last_write_time(tints);
    pane = OpenPreferences(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE);
    ASSERT_TRUE(EndPane(session, pane, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(tints) && std::filesystem::last_write_time(tints) != written; }))
        << "the listed tint was written again";
    EXPECT_NE(FileText(tints).find("Harbour"), std::string::npos) << "the tint came back with its name";
    ASSERT_EQ(session.Close(window), 0);
}
} // namespace preferencesxvfb
