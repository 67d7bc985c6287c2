// The real program plays a script of strokes as a painter plays one: the
// script file dropped on the window loads and plays at once, the strokes
// appear on the canvas and the playback controls follow; play and pause on
// the controls pause and resume, stop ends playback and the controls go.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PigmoraSession.h"
#include "QtTestSupport.h"
#include "XdndSource.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace playbackxvfb
{
namespace fs = std::filesystem;

// Under the controls' frame strip: the play and pause button, the stop
// button.
const QPoint kContents(0, 24);
const QPoint kPlayButton(10 + 58, 34 + 12);
const QPoint kStopButton(134 + 58, 34 + 12);
// The part done, left of where the skip button shows.
const QRect kPercentArea(0, 24 + 64, 130, 24);

// A script as the recorder writes one, of `strokes` strokes of 30 points
// each, `wait` seconds between two points, on the current painting.
void WriteScript(const fs::path& path, int strokes, const std::string& wait, const std::string& flags = "0x000000000")
{
    std::vector<std::string> lines = {
        "<Version>", "    Pigmora Version:  ", "    Pigmora Build: ", "    Script Version: 1", "</Version>",
        "<Header>", "    Painting Width: 1024", "    Painting Height: 768", "    Script Name: \"Strokes\"",
        "    Script Feature Flags: " + flags, "</Header>", "<Events>"};
    for (int s = 0; s < strokes; ++s)
    {
        const int y = 200 + 60 * s;
        const auto point = [&](int k)
        {
            return "Loc: (" + std::to_string(200 + 10 * k) + ", " + std::to_string(y + (k % 5)) +
                   ")\tPr: 0.9\tTi: 1\tRo: 0\tFw: 1\tBt: 0";
        };
        lines.insert(lines.end(), {"<StrokeEvent>", "\t<StrokeHeader>",
                                   "\t\t<EventPt>\tWait: " + wait + "\t" + point(0) + "\tRv: NO\tIv: NO\t</EventPt>",
                                   "\t\t<Recorded>\tYes\t</Recorded>",
                                   "\t\t<RandSeed>\t0x000000001, 0x000000002\t</RandSeed>", "\t</StrokeHeader>"});
        for (int k = 1; k < 30; ++k)
            lines.push_back("\tWait: " + wait + "\t" + point(k) + "\tRv: NO\tIv: NO");
        lines.push_back("</StrokeEvent>");
    }
    lines.push_back("</Events>");
    std::ofstream out(path, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (const std::string& line : lines)
        for (char c : line + "\r\n")
        {
            out.put(c);
            out.put('\0');
        }
}

long Logged(CPigmoraSession& session, const std::string& line)
{
    const std::vector<std::string> lines = TestLogLines(session.Log());
    return long(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> Alerts(CPigmoraSession& session)
{
    std::vector<std::string> alerts;
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.rfind("alert ", 0) == 0)
            alerts.push_back(line);
    return alerts;
}

QPoint OnScreen(CPigmoraSession& session, xcb_window_t window, QPoint at)
{
    return Geometry(session.Connection(), window).topLeft() + session.Content(window).topLeft() + at;
}

long Changed(const QImage& a, const QImage& b)
{
    long n = 0;
    for (int y = 0; y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < a.width() && x < b.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// What the program logged of scripts, panes and alerts, for failures.
std::string Trace(CPigmoraSession& session)
{
    std::string text;
    const std::vector<std::string> lines = TestLogLines(session.Log());
    for (size_t k = lines.size() > 60 ? lines.size() - 60 : 0; k < lines.size(); ++k)
        text += lines[k].substr(0, 160) + "\n";
    return text;
}

// The file dropped on the middle of the window; true when taken.
bool Drop(CPigmoraSession& session, xcb_window_t window, const fs::path& file)
{
    CXdndSource source(session.Display());
    const QRect content = session.Content(window);
    const QPoint middle = OnScreen(session, window, QPoint(content.width() / 2, content.height() / 2));
    const CXdndSource::SDrop drop = source.Drop(middle.x(), middle.y(), {file.string()});
    EXPECT_TRUE(drop.taken) << drop.trace;
    return drop.taken;
}

TEST(Pigmora, ADroppedScriptPaintsItsStrokesAndThePlaybackControlsPauseAndStopIt)
{
    CPigmoraSession session;
    fs::path quick, slow, player;
    const auto prepare = [&](const fs::path& home)
    {
        quick = home / "Strokes.pigscript";
        slow = home / "Slow.pigscript";
        player = home / "New Painting.pigscript";
        WriteScript(quick, 3, "0.010s");
        WriteScript(slow, 2, "0.400s");
        // Started on a new painting: the player asks first.
        WriteScript(player, 1, "0.010s", "0x000000001");
    };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script heartbeat 0") >= 1; })) << "no script manager runs";

    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage before = session.Settled(window);
    const std::set<xcb_window_t> shownBefore = ShownWindows(session.Connection());
    ASSERT_TRUE(Drop(session, window, quick));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 3") >= 1; })) << "the script plays";
    const xcb_window_t controls = NewWindow(session.Connection(), shownBefore, QSize(200, 80));
    EXPECT_NE(controls, XCB_WINDOW_NONE) << "the playback controls show";
    // The end of the script: the controls go by themselves.
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 5") >= 1; }, 20000)) << "the script ends";
    EXPECT_TRUE(WaitUntil([&] { return controls == XCB_WINDOW_NONE || !Shown(session.Connection(), controls); }))
        << "the controls hide at the end";
    EXPECT_TRUE(Alerts(session).empty()) << Alerts(session).front();
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage painted = session.Settled(window, [&](const QImage& now) { return Changed(before, now) > 3000; });
    EXPECT_GT(Changed(before, painted), 3000) << "the three strokes are on the canvas";

    // A slow script: paused and resumed on the controls, then stopped.
    const std::set<xcb_window_t> shownAgain = ShownWindows(session.Connection());
    ASSERT_TRUE(Drop(session, window, slow));
    // The painting has changed: the script asks first whether to keep it.
    ASSERT_TRUE(session.AnswerSavePrompt(window, "n")) << Trace(session);
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 3") >= 2; })) << Trace(session);
    const xcb_window_t pane = NewWindow(session.Connection(), shownAgain, QSize(200, 80));
    ASSERT_NE(pane, XCB_WINDOW_NONE);
    const SPane shown{pane, Geometry(session.Connection(), pane)};
    (void)PaneShot(session, shown); // clicked once it stands still
    ASSERT_TRUE(ClickInPane(session, shown, kContents + kPlayButton));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 4") >= 1; })) << "play and pause pauses";
    // Paused, the part done stands still; playing, it moves on.
    const auto percent = [&] { return session.CaptureArea(pane, kPercentArea); };
    const QImage paused = percent();
    ASSERT_TRUE(session.Run("sleep 1.5"));
    EXPECT_EQ(percent(), paused) << "the percentage holds while paused";
    ASSERT_TRUE(ClickInPane(session, shown, kContents + kPlayButton));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 3") >= 3; })) << "and resumes";
    EXPECT_TRUE(WaitUntil([&] { return percent() != paused; }, 5000)) << "the percentage moves on";
    ASSERT_TRUE(ClickInPane(session, shown, kContents + kPlayButton));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 4") >= 2; }));
    // Moved by its frame strip while paused, the pane keeps its new place.
    const QPoint grip = shown.place.topLeft() + QPoint(shown.place.width() / 2, 10);
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x()) + " " + std::to_string(grip.y()) +
                            " sleep 0.2 mousedown 1"));
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x() + 15 * step) + " " +
                                std::to_string(grip.y() + 9 * step) + " sleep 0.03"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 mouseup 1 sleep 0.3"));
    QRect moved;
    ASSERT_TRUE(WaitUntil([&] { return (moved = Geometry(session.Connection(), pane)).topLeft() != shown.place.topLeft(); }))
        << "the frame strip drags the pane";
    const SPane movedPane{pane, moved};
    // Stopped while paused: the script stops all the same, the controls go.
    ASSERT_TRUE(ClickInPane(session, movedPane, kContents + kStopButton));
    EXPECT_TRUE(WaitUntil([&] { return Logged(session, "script state 5") >= 2; })) << "stop stops a paused script";
    EXPECT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), pane); })) << "the controls hide";
    EXPECT_TRUE(Alerts(session).empty()) << Alerts(session).front();

    // A script that starts on a new painting: the player shows, and its
    // play button (Return) makes the painting and plays.
    const std::set<xcb_window_t> beforePlayer = ShownWindows(session.Connection());
    const long ended = Logged(session, "script state 5");
    ASSERT_TRUE(Drop(session, window, player));
    ASSERT_TRUE(session.AnswerSavePrompt(window, "n")) << Trace(session);
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = NewWindow(session.Connection(), beforePlayer, QSize(280, 150))) !=
                                       XCB_WINDOW_NONE; }))
        << "the player shows" << Trace(session);
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(dialog) + " windowfocus --sync " +
                            std::to_string(dialog) + " sleep 0.3 key Return"));
    EXPECT_TRUE(WaitUntil([&] { return Logged(session, "script state 3") >= 4; })) << "play plays" << Trace(session);
    // Loaded, then played to its end.
    EXPECT_TRUE(WaitUntil([&] { return Logged(session, "script state 5") >= ended + 2; }, 20000)) << Trace(session);
    EXPECT_TRUE(Alerts(session).empty()) << Alerts(session).front();
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+q"));
    ASSERT_TRUE(session.AnswerSavePrompt(window, "n")) << "the painting changed" << Trace(session);
    ASSERT_EQ(session.WaitForEnd(), 0) << Trace(session);

    // The next run shows the controls where they were left.
    ASSERT_TRUE(session.Start({}, true));
    const xcb_window_t reopened = session.FindWindow("Untitled");
    ASSERT_NE(reopened, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(reopened));
    const std::set<xcb_window_t> beforeRestart = ShownWindows(session.Connection());
    ASSERT_TRUE(Drop(session, reopened, slow));
    xcb_window_t again = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil([&] { return (again = NewWindow(session.Connection(), beforeRestart, QSize(200, 80))) !=
                                       XCB_WINDOW_NONE; }));
    EXPECT_EQ(Geometry(session.Connection(), again).topLeft(), moved.topLeft()) << "the controls' place is kept";
    (void)session.Terminate(SIGTERM);
}
} // namespace playbackxvfb
