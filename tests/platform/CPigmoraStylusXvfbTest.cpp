// The real program with two styluses of a stand-in tablet: the stylus list
// shows a block for each, a stylus renamed there keeps its name after a
// restart, and a pressure-driven opacity added in the input-effects pane
// changes the next stroke after OK and not after Cancel.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace stylusxvfb
{
constexpr uint64_t kFirstStylus = 0x10000A01;
// The strokes' length and drop in the content, kept left of the tool
// settings pane, and their light pressure.
constexpr int kStrokeSteps = 12;
constexpr int kStrokeLength = 15 * kStrokeSteps;
constexpr int kStrokeDrop = 4 * kStrokeSteps;
constexpr double kLightPressure = 0.25;
// The input-effects pane's pressure block's "Add Setting…" button in its
// contents (the airbrush's: one row above it).
const QPoint kPressureAddButton(80, 71);

// The stand-in tablet the programs started while it lives read: a file of
// stylus lines named by the variable they inherit.
class CTabletDouble
{
public:
    CTabletDouble()
        : m_Path(std::filesystem::temp_directory_path() / ("pigmora-tablet-" + std::to_string(getpid())))
    {
        Clear();
        setenv("PIGMORA_TEST_TABLET", m_Path.c_str(), 1);
    }
    ~CTabletDouble()
    {
        unsetenv("PIGMORA_TEST_TABLET");
        std::error_code error;
        std::filesystem::remove(m_Path, error);
    }
    // Emptied before a restart: a program reads the file from its start.
    void Clear() const { std::ofstream(m_Path, std::ios::trunc); }
    // The stylus at a point of the painting's content.
    void Line(CPigmoraSession& session, xcb_window_t window, const char* verb, int x, int y, double pressure,
              uint64_t id) const
    {
        const QPoint at = Geometry(session.Connection(), window).topLeft() + session.Content(window).topLeft() +
                          QPoint(x, y);
        std::ofstream out(m_Path, std::ios::app);
        out << verb << ' ' << at.x() << ' ' << at.y() << ' ' << pressure << ' ' << id << " pen\n";
    }
    // A stroke of the stylus at an even pressure, right and down from (x,
    // y), given at a pace a hand could give it.
    void Stroke(CPigmoraSession& session, xcb_window_t window, int x, int y, double pressure, uint64_t id) const
    {
        Line(session, window, "move", x, y, 0, id);
        Line(session, window, "press", x, y, pressure, id);
        for (int step = 1; step <= kStrokeSteps; ++step)
        {
            usleep(10000);
            Line(session, window, "move", x + 15 * step, y + 4 * step, pressure, id);
        }
        Line(session, window, "release", x + kStrokeLength, y + kStrokeDrop, 0, id);
    }

private:
    std::filesystem::path m_Path;
};

constexpr uint64_t kSecondStylus = 0x10000A02;

// Where a pane's contents lie in its window (under the frame strip).
const QPoint kContents(0, 24);
// The stylus list: the list's frame in the contents, a block's height with
// the gap under it, and the block's header (which renames) in the block.
const QPoint kListFrame(4, 40);
constexpr int kBlockPitch = 78;
const QRect kBlockHeader(4, 2, 190, 28);

QRect BlockHeader(int block)
{
    return kBlockHeader.translated(kContents + kListFrame + QPoint(0, block * kBlockPitch));
}
QRect Block(int block, int width)
{
    return QRect(kContents + kListFrame + QPoint(0, block * kBlockPitch), QSize(width - 8 - 20, 76));
}

// Pixels of the colour in the area.
int CountOf(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
    return count;
}

// Pixels darker than mid-grey (text and marks) and pixels of pure white in
// the area.
int DarkIn(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 0x80 ? 1 : 0;
    return count;
}
int WhiteIn(const QImage& image, const QRect& area)
{
    return CountOf(image, area, 0xFFFFFF);
}
int Area(const QRect& area)
{
    return area.width() * area.height();
}

// The splash screen, which may still show, is wider than any pane.
constexpr int kNarrowerThanTheSplash = 440;

// Opens a pane by its item in the preset menu of the tool settings pane's
// header: the new pane, or none.
SPane OpenFromPresetMenu(CPigmoraSession& session, xcb_window_t window, const std::string& item)
{
    xcb_connection_t* c = session.Connection();
    SPane settings = FindPane(session, window, 150, kNarrowerThanTheSplash, 1000);
    if (settings.window == XCB_WINDOW_NONE)
    {
        if (!session.ClickBarItem(window, "Window") || !session.ClickMenuItem("Tool Settings"))
            return {};
        settings = FindPane(session, window, 150, kNarrowerThanTheSplash);
        if (settings.window == XCB_WINDOW_NONE)
            return {};
    }
    const std::set<xcb_window_t> before = ShownWindows(c);
    // The header's preset menu.
    if (!ClickInPane(session, settings, kContents + QPoint(100, 20)) || !session.ClickMenuItem(item))
        return {};
    SPane pane;
    pane.window = NewWindow(c, before, QSize(200, 150));
    if (pane.window != XCB_WINDOW_NONE)
        pane.place = Geometry(c, pane.window);
    return pane;
}

TEST(Pigmora, TheStylusListShowsEachStylusAndARenamedOneKeepsItsNameAfterARestart)
{
    CTabletDouble tablet;
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    // Two styluses come near the painting, one after the other.
    tablet.Line(session, window, "move", 300, 300, 0, kFirstStylus);
    usleep(200000);
    tablet.Line(session, window, "move", 310, 300, 0, kSecondStylus);
    usleep(200000);

    const SPane list = OpenFromPresetMenu(session, window, "Stylus Control Center");
    ASSERT_NE(list.window, XCB_WINDOW_NONE) << "the stylus list shows";
    const int width = list.place.width();
    const QImage two = PaneShot(session, list);
    ASSERT_FALSE(two.isNull());
    // A block for each, the one in hand (the second) marked; nothing
    // below them.
    for (int block : {0, 1})
        EXPECT_GT(DarkIn(two, Block(block, width)), 30) << "block " << block << " shows its stylus";
    EXPECT_EQ(DarkIn(two, Block(2, width)), 0) << "no third block";
    EXPECT_GT(WhiteIn(two, Block(0, width)), Area(Block(0, width)) * 7 / 10) << "the first stylus is not in hand";
    EXPECT_LT(WhiteIn(two, Block(1, width)), Area(Block(1, width)) / 2) << "the second stylus in hand is marked";

    // The first block's name renames it.
    const QImage unnamed = two.copy(BlockHeader(0));
    std::set<xcb_window_t> before = ShownWindows(c);
    ASSERT_TRUE(ClickInPane(session, list, BlockHeader(0).center()));
    const xcb_window_t prompt = NewWindow(c, before, QSize(120, 60));
    ASSERT_NE(prompt, XCB_WINDOW_NONE) << "the name prompt shows";
    const std::string id = std::to_string(prompt);
    ASSERT_TRUE(session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 15 Studio"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, prompt); }));
    const QImage named = PaneShot(session, list, [&](const QImage& shot)
                                  { return shot.copy(BlockHeader(0)) != unnamed; }).copy(BlockHeader(0));
    ASSERT_NE(named, unnamed) << "the block shows the new name";

    // After a restart the list holds both styluses again, the first under
    // its name.
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    tablet.Clear();
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    SPane again;
    // The list comes back by itself when it was open at the end; else it is
    // opened again.
    (void)WaitUntil(
        [&]
        {
            for (xcb_window_t shown : ShownWindows(c))
                if (Geometry(c, shown).size() == list.place.size())
                    again.window = shown;
            return again.window != XCB_WINDOW_NONE;
        },
        3000, 100);
    if (again.window == XCB_WINDOW_NONE)
        again = OpenFromPresetMenu(session, window, "Stylus Control Center");
    ASSERT_NE(again.window, XCB_WINDOW_NONE) << "the stylus list shows after the restart";
    again.place = Geometry(c, again.window);
    // Once drawn: a window shows what lies under it until it is.
    const QImage kept = PaneShot(session, again, [&](const QImage& shot)
                                 { return DarkIn(shot, Block(1, width)) > 30 && DarkIn(shot, BlockHeader(0)) > 10; });
    EXPECT_EQ(kept.copy(BlockHeader(0)), named) << "the renamed stylus keeps its name";
    EXPECT_GT(DarkIn(kept, Block(1, width)), 30) << "the second stylus is still listed";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
// How thick a light stylus stroke from (20, y) lies near its start: the
// most pixels it changed in one column there. Its start, not its length: a
// loaded machine hands the program the last moves with the release, and the
// tail's taper then ends a light stroke early.
int StylusStrokeThickness(CPigmoraSession& session, xcb_window_t window, const CTabletDouble& tablet, int y)
{
    const QRect area(0, y - 40, kStrokeLength + 60, kStrokeDrop + 80);
    const QImage before = session.Settled(window);
    tablet.Stroke(session, window, 20, y, kLightPressure, kFirstStylus);
    const QImage after =
        session.Settled(window, [&](const QImage& shot) { return picturechecks::Changed(before, shot, area) > 50; });
    int thickest = 0;
    for (int x = 15; x <= 60; ++x)
        thickest = std::max(thickest, picturechecks::Changed(before, after, QRect(x, y - 40, 1, 100)));
    return thickest;
}

// Adds the setting to the pressure block of the input-effects pane and
// closes the pane with the button: false when a step fails.
bool AddToPressure(CPigmoraSession& session, xcb_window_t window, const std::string& setting, bool ok)
{
    const SPane effects = OpenFromPresetMenu(session, window, "Stylus Property Panel");
    if (effects.window == XCB_WINDOW_NONE)
        return false;
    if (!ClickInPane(session, effects, kContents + kPressureAddButton) || !session.ClickMenuItem(setting))
        return false;
    const QPoint button = ok ? QPoint(effects.place.width() - 45, effects.place.height() - 20)
                             : QPoint(effects.place.width() - 144, effects.place.height() - 20);
    if (!ClickInPane(session, effects, button))
        return false;
    return WaitUntil([&] { return !Shown(session.Connection(), effects.window); });
}

TEST(Pigmora, APressureDrivenSettingAddedInTheInputEffectsPaneChangesTheStrokeAfterOkNotAfterCancel)
{
    CTabletDouble tablet;
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    // The airbrush: its pressure drives the paint's weight, and may drive
    // its size too.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key a"));
    ASSERT_TRUE(pickersession::Rest(session, window, 500));
    const int first = StylusStrokeThickness(session, window, tablet, 60);
    ASSERT_GT(first, 8) << "the stylus paints";

    // Size added under Pressure, then Cancel: the light stroke is as wide
    // as before.
    ASSERT_TRUE(AddToPressure(session, window, "Size", false));
    const int cancelled = StylusStrokeThickness(session, window, tablet, 180);
    EXPECT_GT(cancelled, first * 85 / 100) << "first " << first << ", after Cancel " << cancelled;
    EXPECT_LT(cancelled, first * 115 / 100) << "first " << first << ", after Cancel " << cancelled;

    // The same with OK: the light pressure now makes the stroke narrow.
    ASSERT_TRUE(AddToPressure(session, window, "Size", true));
    const int confirmed = StylusStrokeThickness(session, window, tablet, 300);
    EXPECT_LT(confirmed, first * 3 / 4) << "first " << first << ", after OK " << confirmed;
}
} // namespace stylusxvfb
