// The real program plays a script that explains itself: a note pointing at
// the canvas holds playback until the painter clicks it, then an input box
// asks for the brush size, and the stroke that follows is painted at the
// size typed. Escape on the input box stops the script before it paints.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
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
namespace noteinputxvfb
{
namespace fs = std::filesystem;

// The middle of the window's content, clear of the tool pods whose
// previews follow the tool: the strokes land there whatever the view. The
// reference stroke lies in its upper part, the stroke sized by the input
// box in its lower part.
const QRect kUpperArea(320, 60, 660, 330);
const QRect kLowerArea(320, 400, 660, 240);

// One horizontal stroke along painting row y.
void AddStroke(std::vector<std::string>& lines, int y)
{
    const auto point = [&](int k)
    { return "Loc: (" + std::to_string(300 + 10 * k) + ", " + std::to_string(y) + ")\tPr: 1\tTi: 1\tRo: 0\tFw: 1\tBt: 0"; };
    lines.insert(lines.end(), {"<StrokeEvent>", "\t<StrokeHeader>",
                               "\t\t<EventPt>\tWait: 0.010s\t" + point(0) + "\tRv: NO\tIv: NO\t</EventPt>",
                               "\t\t<Recorded>\tYes\t</Recorded>",
                               "\t\t<RandSeed>\t0x000000001, 0x000000002\t</RandSeed>", "\t</StrokeHeader>"});
    for (int k = 1; k < 40; ++k)
        lines.push_back("\tWait: 0.010s\t" + point(k) + "\tRv: NO\tIv: NO");
    lines.push_back("</StrokeEvent>");
}

// A stroke at the size a brush size of 40 stands for (0.4 of the tool's
// range: the script divides by 100), then a waiting note pointing at
// (300, 300) and the box for brushSize; the brush is made small before the
// box so that only the size typed gives the second stroke the first's
// width.
void WriteScript(const fs::path& path)
{
    const std::string size = "\tEvType: Command\tCommandID: SetToolProperty\tParamType: ToolProp\tValue: { 3000000100, ";
    std::vector<std::string> lines = {
        "<Version>", "    Pigmora Version:  ", "    Pigmora Build: ", "    Script Version: 1", "</Version>",
        "<Header>", "    Painting Width: 1024", "    Painting Height: 768", "    Script Name: \"Explained\"",
        "    Script Feature Flags: 0x000000000", "</Header>", "<Events>", "real brushSize = 10;",
        "Wait: 0.010s" + size + "0.4 }"};
    AddStroke(lines, 150);
    lines.insert(lines.end(),
                 {"Wait: 0.010s" + size + "0.1 }",
                  "Wait: 0.010s\tNoteBox(\"Watch this spot: the next stroke goes below it.\", 220, 60, 300, 300, 0, "
                  "0.25, -1)",
                  "Wait: 0.010s\tInputBox(\"Brush size $$ brushSize\")", "brushSize = brushSize / 100;",
                  "Wait: 0.010s" + size + "brushSize }"});
    AddStroke(lines, 520);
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

std::string Trace(CPigmoraSession& session)
{
    std::string text;
    const std::vector<std::string> lines = TestLogLines(session.Log());
    for (size_t k = lines.size() > 60 ? lines.size() - 60 : 0; k < lines.size(); ++k)
        text += lines[k].substr(0, 160) + "\n";
    return text;
}

QPoint OnScreen(CPigmoraSession& session, xcb_window_t window, QPoint at)
{
    return Geometry(session.Connection(), window).topLeft() + session.Content(window).topLeft() + at;
}

bool Drop(CPigmoraSession& session, xcb_window_t window, const fs::path& file)
{
    CXdndSource source(session.Display());
    const QRect content = session.Content(window);
    const QPoint middle = OnScreen(session, window, QPoint(content.width() / 2, content.height() / 2));
    const CXdndSource::SDrop drop = source.Drop(middle.x(), middle.y(), {file.string()});
    EXPECT_TRUE(drop.taken) << drop.trace;
    return drop.taken;
}

// The new shown windows since `before`, each with its place.
std::vector<SPane> NewWindows(CPigmoraSession& session, const std::set<xcb_window_t>& before)
{
    std::vector<SPane> found;
    for (xcb_window_t window : ShownWindows(session.Connection()))
        if (!before.count(window))
            found.push_back({window, Geometry(session.Connection(), window)});
    return found;
}

// The new windows' places, the note's marked: what a click aimed at.
std::string Windows(CPigmoraSession& session, const std::set<xcb_window_t>& before, const SPane& note)
{
    std::string text;
    for (const SPane& pane : NewWindows(session, before))
        text += (pane.window == note.window ? "note " : "window ") + std::to_string(pane.place.x()) + " " +
                std::to_string(pane.place.y()) + " " + std::to_string(pane.place.width()) + " " +
                std::to_string(pane.place.height()) + "\n";
    return text;
}

// The note, once shown: of the new windows of its size (220 + 50 wide; the
// playback controls are nearly as wide and may show after it), the one
// nearest where the program logged that it placed it, and near it.
SPane Note(CPigmoraSession& session, const std::set<xcb_window_t>& before)
{
    QPoint placed;
    bool logged = false;
    for (const std::string& line : TestLogLines(session.Log()))
    {
        int x = 0, y = 0;
        if (std::sscanf(line.c_str(), "notebox %d %d", &x, &y) == 2)
        {
            placed = QPoint(x, y);
            logged = true;
        }
    }
    SPane note;
    int nearest = 0;
    for (const SPane& pane : NewWindows(session, before))
        if (logged && pane.place.width() >= 260 && pane.place.width() < 290 && pane.place.height() < 300)
            if (const int distance = (pane.place.topLeft() - placed).manhattanLength();
                distance < 120 && (note.window == XCB_WINDOW_NONE || distance < nearest))
            {
                note = pane;
                nearest = distance;
            }
    return note;
}

// The thickest run of changed pixels down any column of the area, where
// two captures of the painting's window differ.
int Thickness(const QImage& before, const QImage& after, const QRect& area)
{
    int thickest = 0;
    for (int x = area.left(); x <= area.right(); ++x)
    {
        int run = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
        {
            const bool changed = x < before.width() && y < before.height() && before.pixel(x, y) != after.pixel(x, y);
            run = changed ? run + 1 : 0;
            thickest = std::max(thickest, run);
        }
    }
    return thickest;
}

TEST(Pigmora, ANoteHoldsTheScriptUntilClickedAndTheInputBoxSetsTheBrushSize)
{
    CPigmoraSession session;
    fs::path script;
    const auto prepare = [&](const fs::path& home)
    {
        script = home / "Explained.pigscript";
        WriteScript(script);
    };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script heartbeat 0") >= 1; })) << "no script manager runs";

    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage before = session.Settled(window);
    const std::set<xcb_window_t> shownBefore = ShownWindows(session.Connection());
    ASSERT_TRUE(Drop(session, window, script));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 6") >= 1; })) << Trace(session);
    // Loading the script already logs a stopped state: its end is the next.
    const int stoppedAtStart = Logged(session, "script state 5");
    SPane note;
    ASSERT_TRUE(WaitUntil([&] { return (note = Note(session, shownBefore)).window != XCB_WINDOW_NONE; }))
        << "the note shows" << Trace(session);
    // It holds the script: no stroke yet, however long it stays.
    ASSERT_TRUE(session.Run("sleep 1"));
    EXPECT_EQ(Logged(session, "script state 3"), 1) << Trace(session);

    // A click on its body lets the script go on to the input box.
    const std::set<xcb_window_t> beforeBox = ShownWindows(session.Connection());
    // Clicked where it is now and again while it stays: on a loaded
    // machine it may still be settling into place when first seen.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            if (!Shown(session.Connection(), note.window))
                return true;
            note.place = Geometry(session.Connection(), note.window);
            (void)ClickInPane(session, note, QPoint(note.place.width() / 2, note.place.height() / 2));
            return WaitUntil([&] { return !Shown(session.Connection(), note.window); }, 3000);
        }))
        << "the note closes; clicked at the middle of " << Windows(session, shownBefore, note) << Trace(session);
    xcb_window_t box = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil([&] { return (box = NewWindow(session.Connection(), beforeBox, QSize(200, 60))) !=
                                       XCB_WINDOW_NONE; }))
        << "the input box shows" << Trace(session);
    // The field has the keys with its text selected: 40 replaces it; the
    // first Return leaves the field, the second confirms.
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(box) + " windowfocus --sync " +
                            std::to_string(box) + " sleep 0.3 type 40"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 key Return sleep 0.3"));
    EXPECT_TRUE(Shown(session.Connection(), box)) << "the first Return only leaves the field";
    ASSERT_TRUE(session.Run("xdotool key Return"));
    EXPECT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), box); })) << "the box closes";
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 5") > stoppedAtStart; }, 20000))
        << "the script plays to its end" << Trace(session);

    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage painted = session.Settled(window);
    const int reference = Thickness(before, painted, kUpperArea);
    const int typed = Thickness(before, painted, kLowerArea);
    ASSERT_GT(reference, 8) << "the reference stroke is painted";
    EXPECT_NEAR(typed, reference, 3) << "the stroke has the size typed" << Trace(session);
    (void)session.Terminate(SIGTERM);
}

TEST(Pigmora, EscapeOnTheInputBoxStopsTheScriptBeforeItPaints)
{
    CPigmoraSession session;
    fs::path script;
    const auto prepare = [&](const fs::path& home)
    {
        script = home / "Explained.pigscript";
        WriteScript(script);
        // The pointer off the window from the start: a brush outline drawn
        // where the window appeared under it would go only once the program
        // caught up with the pointer's leaving, which a busy machine can put
        // after the picture the painting is compared with.
        ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script heartbeat 0") >= 1; })) << "no script manager runs";
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage before = session.Settled(window);
    const std::set<xcb_window_t> shownBefore = ShownWindows(session.Connection());
    ASSERT_TRUE(Drop(session, window, script));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 6") >= 1; })) << Trace(session);
    const int stoppedAtStart = Logged(session, "script state 5");
    SPane note;
    ASSERT_TRUE(WaitUntil([&] { return (note = Note(session, shownBefore)).window != XCB_WINDOW_NONE; }))
        << Trace(session);
    // Return on the note closes it as a click does.
    const std::set<xcb_window_t> beforeBox = ShownWindows(session.Connection());
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(note.window) + " windowfocus --sync " +
                            std::to_string(note.window) + " sleep 0.3 key Return"));
    xcb_window_t box = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil([&] { return (box = NewWindow(session.Connection(), beforeBox, QSize(200, 60))) !=
                                       XCB_WINDOW_NONE; }))
        << Trace(session);
    // Escape leaves the field, Escape again cancels: the script stops.
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(box) + " windowfocus --sync " +
                            std::to_string(box) + " sleep 0.3 key Escape sleep 0.3 key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 5") > stoppedAtStart; }, 10000))
        << Trace(session);
    EXPECT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), box); })) << "the box closes";
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890 sleep 0.5"));
    const QImage after = session.Settled(window);
    EXPECT_GT(Thickness(before, after, kUpperArea), 8) << "the stroke before the box is painted";
    EXPECT_EQ(Thickness(before, after, kLowerArea), 0) << "nothing after the box is painted";
    (void)session.Terminate(SIGTERM);
}
} // namespace noteinputxvfb
