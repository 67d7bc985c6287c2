// The real program loads scripts as a painter loads them: a script file
// dropped on the window from another program, and the same file chosen with
// File > Scripting > Load Script. A script whose header is broken shows the
// script error box with the line and leaves the painting as it was. The
// script open and save dialogs start in the folder last used for scripts,
// in the same run and after a restart.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PigmoraSession.h"
#include "ScriptSession.h"
#include "QtTestSupport.h"
#include "XdndSource.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace scriptfolderxvfb
{
namespace fs = std::filesystem;
using scriptsession::Brings;
using scriptsession::Key;
using scriptsession::OpenScriptingMenu;

// Under a pane's frame strip: the record control pane's stop button.
const QPoint kContents(0, 24);
const QPoint kStopButton(134 + 58, 34 + 12);
// Qt's file dialog is wider than any of the program's panes.
const QSize kFileDialog(441, 200);

// The recorder's script without its one event (nothing to replay: the
// script plays and ends at once); broken, its header holds a preview image
// line without its data.
void WriteScript(const fs::path& path, bool broken)
{
    std::ifstream in(fs::path(PIGMORA_TEST_DATA) / "script" / "recorded.pigscript", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> lines(1);
    for (size_t k = 2; k + 1 < bytes.size(); k += 2)
    {
        const char16_t unit = char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
        if (unit == u'\n')
            lines.emplace_back();
        else if (unit != u'\r')
            lines.back() += unit;
    }
    std::ofstream out(path, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (std::u16string line : lines)
    {
        if (line.rfind(u"Wait:", 0) == 0)
            continue;
        if (broken && line.find(u"Script Type:") != std::u16string::npos)
            line = u"    Preview Image: no data here";
        for (char16_t unit : line + u"\r\n")
        {
            out.put(char(unit & 0xFF));
            out.put(char(unit >> 8));
        }
    }
}

long Logged(CPigmoraSession& session, const std::string& start)
{
    const std::vector<std::string> lines = TestLogLines(session.Log());
    return long(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
}

std::vector<std::string> Alerts(CPigmoraSession& session)
{
    std::vector<std::string> alerts;
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.rfind("alert ", 0) == 0)
            alerts.push_back(line);
    return alerts;
}

// The file dialog's name replaced by the text, then Return.
bool Choose(CPigmoraSession& session, xcb_window_t dialog, const std::string& text)
{
    const std::string id = std::to_string(dialog);
    return session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key ctrl+a") &&
           session.Run("xdotool type --delay 15 '" + text + "'") && session.Run("xdotool sleep 0.2 key Return");
}

// File > Scripting > Load Script: its open dialog, or none.
xcb_window_t LoadDialog(CPigmoraSession& session, xcb_window_t window)
{
    return Brings(session, kFileDialog,
                  [&] { return OpenScriptingMenu(session, window) && session.ClickMenuItem("Load Script"); });
}

// A recording started and stopped at once, then saved under the name typed
// into the save dialog: true once the save dialog has shown and taken it.
// The pane's size is learnt at its first showing: after a restart the
// program shows it again at once, and the recording finds it there.
bool RecordAndSave(CPigmoraSession& session, xcb_window_t window, const std::string& name, QSize& paneSize)
{
    const xcb_window_t start = Brings(session, QSize(300, 80), [&]
                                      { return OpenScriptingMenu(session, window) &&
                                               session.ClickMenuItem("Record Script"); });
    if (start == XCB_WINDOW_NONE)
        return ADD_FAILURE() << "no start dialog", false;
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!Key(session, start, "Return") || !WaitUntil([&] { return !Shown(session.Connection(), start); }))
        return false;
    xcb_window_t pane = NewWindow(session.Connection(), before, QSize(200, 100));
    for (const xcb_window_t shown : ShownWindows(session.Connection()))
        if (pane == XCB_WINDOW_NONE && paneSize.isValid() && Geometry(session.Connection(), shown).size() == paneSize)
            pane = shown;
    if (pane != XCB_WINDOW_NONE)
        paneSize = Geometry(session.Connection(), pane).size();
    if (pane == XCB_WINDOW_NONE)
        return ADD_FAILURE() << "no record control pane", false;
    const SPane controls{pane, Geometry(session.Connection(), pane)};
    (void)PaneShot(session, controls); // clicked once it stands still
    const xcb_window_t saver = Brings(session, QSize(280, 200), [&]
                                      { return ClickInPane(session, controls, kContents + kStopButton); });
    if (saver == XCB_WINDOW_NONE)
        return ADD_FAILURE() << "no saver", false;
    const xcb_window_t files = Brings(session, kFileDialog, [&] { return Key(session, saver, "Return"); });
    return files != XCB_WINDOW_NONE && Choose(session, files, name) &&
           WaitUntil([&] { return !Shown(session.Connection(), files); });
}

QPoint OnScreen(CPigmoraSession& session, xcb_window_t window, QPoint at)
{
    return Geometry(session.Connection(), window).topLeft() + session.Content(window).topLeft() + at;
}

TEST(Pigmora, ScriptsLoadByDropAndByCommandAndTheScriptDialogsStartInTheFolderLastUsed)
{
    CPigmoraSession session;
    fs::path folder;
    const auto prepare = [&](const fs::path& home)
    {
        folder = home / "Harbour scripts";
        fs::create_directories(folder);
        WriteScript(folder / "Harbour.pigscript", false);
        WriteScript(folder / "Broken.pigscript", true);
    };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script heartbeat") >= 1; })) << "no script manager runs";

    // Dropped from another program, the script loads (and, with nothing to
    // replay, plays to its end).
    CXdndSource source(session.Display());
    const QRect content = session.Content(window);
    const QPoint middle = OnScreen(session, window, QPoint(content.width() / 2, content.height() / 2));
    const std::set<xcb_window_t> beforeDrop = ShownWindows(session.Connection());
    const CXdndSource::SDrop drop = source.Drop(middle.x(), middle.y(), {(folder / "Harbour.pigscript").string()});
    EXPECT_TRUE(drop.taken) << drop.trace;
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 5") >= 1; })) << "the dropped script loads";
    EXPECT_TRUE(Alerts(session).empty()) << Alerts(session).front();
    // The playback controls it brought go in their own time: the painting
    // is compared with itself once they have.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            const std::set<xcb_window_t> now = ShownWindows(session.Connection());
            return std::includes(beforeDrop.begin(), beforeDrop.end(), now.begin(), now.end());
        }))
        << "the playback controls go";

    // Chosen in the open dialog by its whole path, the broken script shows
    // its line in the error box and leaves the painting alone.
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage before = session.Settled(window);
    const xcb_window_t dialog = LoadDialog(session, window);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "Load Script asks for the file";
    ASSERT_TRUE(Choose(session, dialog, (folder / "Broken.pigscript").string()));
    ASSERT_TRUE(WaitUntil([&] { return !Alerts(session).empty(); })) << "the broken header shows a box";
    const std::string alert = Alerts(session).front();
    EXPECT_NE(alert.find("Line: "), std::string::npos) << alert;
    EXPECT_NE(alert.find("Preview Image: no data here"), std::string::npos) << alert;
    xcb_connection_t* c = session.Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t box = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil([&] { return (box = ::FindWindow(c, root, "ScriptError")) != XCB_WINDOW_NONE; }));
    ASSERT_TRUE(Key(session, box, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, box); }));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    // The box's place is drawn again; at most the brush outline remains.
    const auto changed = [&](const QImage& now)
    {
        long n = 0;
        for (int y = 0; y < now.height() && y < before.height(); ++y)
            for (int x = 0; x < now.width() && x < before.width(); ++x)
                n += now.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
        return n;
    };
    EXPECT_LT(changed(session.Settled(window, [&](const QImage& now) { return changed(now) < 2000; })), 2000)
        << "the painting changed";

    // The open dialog starts in the folder of the script chosen last: the
    // bare name finds the good script there.
    const long loaded = Logged(session, "script state 5");
    const xcb_window_t again = LoadDialog(session, window);
    ASSERT_NE(again, XCB_WINDOW_NONE);
    ASSERT_TRUE(Choose(session, again, "Harbour.pigscript"));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 5") > loaded; }))
        << "the open dialog did not start in the folder last used";

    // So does the save dialog of a recording.
    QSize controls;
    ASSERT_TRUE(RecordAndSave(session, window, "First.pigscript", controls));
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(folder / "First.pigscript"); }))
        << "the save dialog did not start in the folder last used";
    EXPECT_EQ(Alerts(session).size(), 1u) << Alerts(session).back();
    // The record control pane is up: the program is ended as a session's
    // end ends it.
    ASSERT_EQ(session.Terminate(SIGTERM), 0);

    // After a restart both dialogs start there still.
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    const xcb_window_t reopened = LoadDialog(session, window);
    ASSERT_NE(reopened, XCB_WINDOW_NONE);
    ASSERT_TRUE(Choose(session, reopened, "Harbour.pigscript"));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 5") >= 1; }))
        << "after a restart the open dialog did not start in the folder last used";
    const bool second = RecordAndSave(session, window, "Second.pigscript", controls);
    if (!second)
        for (const std::string& line : TestLogLines(session.Log()))
            if (line.rfind("script", 0) == 0 || line.rfind("alert", 0) == 0 || line.rfind("command", 0) == 0)
                std::printf("%s\n", line.c_str());
    ASSERT_TRUE(second);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(folder / "Second.pigscript"); }))
        << "after a restart the save dialog did not start in the folder last used";
    EXPECT_TRUE(Alerts(session).empty());

    (void)session.Terminate(SIGTERM); // the record control pane is up: no orderly close is asked for
}
} // namespace scriptfolderxvfb
