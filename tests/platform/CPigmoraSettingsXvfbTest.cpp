// The real program remembering itself between runs with one home: the
// window's size and place, the paint colour picked in the colour pod, the
// folder paintings were saved in and the recent files; and a preferences
// file cut short, which the next start survives without a word.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace settingsxvfb
{
using picturechecks::Changed;
using picturechecks::Channel;
using picturechecks::Difference;
using picturechecks::Hex;
using namespace pickersession;

// Qt's file dialog, once the File menu's item brought it up, given the
// keyboard; none when it does not show. It is wider than any pane the File
// menu brings up.
xcb_window_t FileDialog(CPigmoraSession& session, xcb_window_t window, const std::string& item)
{
    xcb_connection_t* c = session.Connection();
    const std::set<xcb_window_t> before = ShownWindows(c);
    if (!session.ClickBarItem(window, "File") || !session.ClickMenuItem(item))
        return XCB_WINDOW_NONE;
    xcb_window_t found = XCB_WINDOW_NONE;
    (void)WaitUntil(
        [&]
        {
            for (xcb_window_t shown : ShownWindows(c))
                if (!before.count(shown) && Geometry(c, shown).width() > 440 &&
                    Geometry(c, shown).height() >= 200)
                    found = shown;
            return found != XCB_WINDOW_NONE;
        });
    if (found != XCB_WINDOW_NONE)
    {
        const std::string id = std::to_string(found);
        (void)session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3");
    }
    return found;
}

// Types the name into the dialog's name field (what it proposed is
// replaced) and takes it: true once the dialog has gone.
bool AnswerFileDialog(CPigmoraSession& session, xcb_window_t dialog, const std::string& name)
{
    const std::string id = std::to_string(dialog);
    if (!session.Run("xdotool windowfocus --sync " + id + " key ctrl+a") ||
        !session.Run("xdotool type --delay 15 '" + name + "'") ||
        !session.Run("xdotool key Return"))
        return false;
    return WaitUntil([&] { return ShownWindows(session.Connection()).count(dialog) == 0; });
}

bool TitleHolds(CPigmoraSession& session, xcb_window_t window, const std::string& text)
{
    return WaitUntil(
        [&] { return WindowName(session.Connection(), window).find(text) != std::string::npos; });
}

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Pigmora, TheWindowTheColourTheFolderAndTheRecentFilesComeBackAtTheNextStart)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    // The first run: the window made smaller and moved, as a person does.
    const std::string id = std::to_string(window);
    const QRect wanted(70, 45, 1180, 780);
    ASSERT_TRUE(session.Run("xdotool windowsize " + id + " " + std::to_string(wanted.width()) +
                            " " + std::to_string(wanted.height()) + " windowmove " + id + " " +
                            std::to_string(wanted.x()) + " " + std::to_string(wanted.y())));
    ASSERT_TRUE(WaitUntil([&] { return Geometry(c, window) == wanted; }))
        << "the window went where it was sent";
    ASSERT_TRUE(Rest(session, window, 600));
    QPoint origin = PickerOrigin(session.Size(window));
    const QImage blank = session.Settled(window, [&](const QImage& shot)
                                         { return ArcShowsTheHueRing(shot, origin); });
    ASSERT_TRUE(ArcShowsTheHueRing(blank, origin)) << "the picker shows in the corner";

    // A colour picked in the pod's picker: lightness by the angle,
    // saturation by the radius.
    const QPoint sample = Quarter(origin, 8, 0.5);
    ASSERT_TRUE(Drag(session, window,
                     {Quarter(origin, 150, 0.3), Quarter(origin, 150, 0.45), Quarter(origin, 150, 0.6),
                      Quarter(origin, 170, 0.6), Quarter(origin, 185, 0.6)}));
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage picked =
        session.Settled(window, [&](const QImage& shot)
                        { return Difference(shot.pixel(sample), blank.pixel(sample)) > 20; });
    const QRgb chosen = picked.pixel(sample);
    ASSERT_GT(Difference(chosen, blank.pixel(sample)), 20) << "the drag picked a colour";

    // Saved with Save As into a folder the program has not used.
    const std::filesystem::path portfolio = session.Home() / "Portfolio";
    std::filesystem::create_directories(portfolio);
    const std::filesystem::path harbour = portfolio / "Harbour.ptg";
    xcb_window_t dialog = FileDialog(session, window, "Save As…");
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "Save As shows the file dialog";
    ASSERT_TRUE(AnswerFileDialog(session, dialog, harbour.string()));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(harbour); }))
        << "the painting is written";
    ASSERT_TRUE(TitleHolds(session, window, "Harbour"));
    ASSERT_EQ(session.Close(window), 0);
    ASSERT_TRUE(std::filesystem::exists(session.PreferencesFile()))
        << "the quit wrote the preferences";

    // The second run, with the same home: the window where it was left.
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    EXPECT_TRUE(WaitUntil([&] { return Geometry(c, window) == wanted; }))
        << "the window opens at " << Geometry(c, window).x() << "," << Geometry(c, window).y()
        << " " << Geometry(c, window).width() << "x" << Geometry(c, window).height();
    ASSERT_TRUE(Rest(session, window, 600));
    origin = PickerOrigin(session.Size(window));
    const QImage restored = session.Settled(
        window, [&](const QImage& shot) { return Difference(shot.pixel(sample), chosen) <= 3; });
    EXPECT_LE(Difference(restored.pixel(sample), chosen), 3)
        << "the pod shows " << Hex(restored.pixel(sample)) << ", the colour picked was "
        << Hex(chosen);
    const QRect area(100, 180, 300, 110);
    ASSERT_TRUE(Stroke(session, window, 130, 210));
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage painted =
        session.Settled(window, [&](const QImage& shot)
                        { return PaintOf(restored, shot, area).pixels > 500; });
    const SPaint stroke = PaintOf(restored, painted, area);
    const QRgb paint = stroke.median;
    ASSERT_GT(stroke.pixels, 500) << "the drag painted";
    EXPECT_LE(Difference(paint, chosen), 40)
        << "the stroke is " << Hex(paint) << ", the colour " << Hex(chosen);

    // The recent files list the painting.
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Open Recent"));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const std::vector<CPigmoraSession::SOpenMenu> open = session.OpenMenus();
            return !open.empty() &&
                   std::any_of(open.back().items.begin(), open.back().items.end(),
                               [](const auto& item)
                               { return item.first.find("Harbour") != std::string::npos; });
        }))
        << "the recent-files menu names the painting";
    ASSERT_TRUE(session.Run("xdotool key Escape sleep 0.2 key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));

    // Save As starts in the folder the painting went to: a bare name lands
    // there.
    dialog = FileDialog(session, window, "Save As…");
    ASSERT_NE(dialog, XCB_WINDOW_NONE);
    ASSERT_TRUE(AnswerFileDialog(session, dialog, "Second"));
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(portfolio / "Second.ptg"); }))
        << "Save As opened in the folder used last run";
    ASSERT_TRUE(TitleHolds(session, window, "Second"));
    ASSERT_EQ(session.Close(window), 0);
    ASSERT_TRUE(std::filesystem::exists(session.PreferencesFile()));

    // The third run, its preferences cut in half: it starts as usual and
    // says nothing of where the file ends.
    const auto whole = std::filesystem::file_size(session.PreferencesFile());
    std::filesystem::resize_file(session.PreferencesFile(), whole / 2);
    session.m_fCaptureErrors = true;
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "the program starts";
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage third = session.Settled(window);
    EXPECT_FALSE(third.isNull());
    ASSERT_EQ(session.Close(window), 0);
    const std::string errors = ReadText(session.ErrorOutput());
    for (const char* word : {"preferences", "settings", "Pigmora:"})
        EXPECT_EQ(errors.find(word), std::string::npos) << "the error output: " << errors;
    EXPECT_GT(std::filesystem::file_size(session.PreferencesFile()), whole / 2)
        << "the quit wrote the preferences whole again";
}
} // namespace settingsxvfb
