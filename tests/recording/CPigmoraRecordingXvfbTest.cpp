// The real program records a script as a painter makes one: File > Record
// Script, OK in the start dialog, two strokes of the oil brush, Stop on the
// record control pane, a name typed in the saver, OK, and a file picked in
// the save dialog. A second recording is cancelled in the saver: it is
// asked about first, kept when the painter keeps it, and thrown away only
// when the painter says so.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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
namespace recordingxvfb
{
namespace fs = std::filesystem;
using scriptsession::Brings;
using scriptsession::Key;
using scriptsession::OpenScriptingMenu;
using scriptsession::ScriptText;
using scriptsession::StopAndSave;

// Under a pane's frame strip: the record control pane's stop button, the
// saver's name line (under its 160-pixel preview).
const QPoint kContents(0, 24);
const QPoint kStopButton(134 + 58, 34 + 12);
const QPoint kSaverName(60, 170 + 8 + 10);
// The question's second button (discard), 10 pixels right of the first
// (110 wide, 10 in), 10 above the bottom.
QPoint kDiscardButton(const SPane& question)
{
    return QPoint(10 + 110 + 10 + 55, question.place.height() - 10 - 12);
}
// Qt's file dialog is wider than any of the program's panes.
const QSize kFileDialog(441, 200);

long Occurrences(const std::u16string& text, const std::u16string& part)
{
    long n = 0;
    for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

void Stroke(CPigmoraSession& session, xcb_window_t window, int x, int y)
{
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, x, y) + " mousedown 1"));
    for (int step = 1; step <= 12; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, x + 12 * step, y + 3 * step) + " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
}

// File > Record Script and OK in its dialog: the record control pane, or
// none.
SPane StartRecording(CPigmoraSession& session, xcb_window_t window, const SPane& shown = SPane())
{
    const xcb_window_t dialog = Brings(session, QSize(300, 80), [&]
                                       { return OpenScriptingMenu(session, window) &&
                                                session.ClickMenuItem("Record Script"); });
    if (dialog == XCB_WINDOW_NONE)
    {
        std::string menus;
        for (const std::string& line : TestLogLines(session.Log()))
            if (line.find("menu") != std::string::npos || line.find("command") != std::string::npos || line.find("pane") != std::string::npos)
                menus += line.substr(0, 300) + "\n";
        ADD_FAILURE() << "Record Script shows its dialog\n" << menus;
        return SPane();
    }
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!Key(session, dialog, "Return") || !WaitUntil([&] { return !Shown(session.Connection(), dialog); }))
    {
        ADD_FAILURE() << "Return is the dialog's OK";
        return SPane();
    }
    // A record control pane still up from the recording before serves on.
    if (shown.window != XCB_WINDOW_NONE && Shown(session.Connection(), shown.window))
        return shown;
    const xcb_window_t pane = NewWindow(session.Connection(), before, QSize(200, 100));
    return SPane{pane, pane == XCB_WINDOW_NONE ? QRect() : Geometry(session.Connection(), pane)};
}

// The canvas with the pointer out of its way, once it stands still and,
// with a check, once the check holds.
QImage Rested(CPigmoraSession& session, xcb_window_t window, const std::function<bool(const QImage&)>& check = {})
{
    (void)session.Run("xdotool mousemove 1430 890");
    return session.Settled(window, check);
}

// The canvas's picture with the pane's place blacked out: the record
// control pane floats over the painting's window, and a picture of the
// window shows it wherever it lies over it.
QImage WithoutPane(CPigmoraSession& session, xcb_window_t window, const SPane& pane, QImage shot)
{
    const QPoint content = Geometry(session.Connection(), window).topLeft() + session.Content(window).topLeft();
    const QRect covered = pane.place.translated(-content).intersected(shot.rect());
    for (int y = covered.top(); y <= covered.bottom(); ++y)
        for (int x = covered.left(); x <= covered.right(); ++x)
            shot.setPixel(x, y, 0xFF000000u);
    return shot;
}

// The pixels where a channel differs by more than the tolerance.
long Changed(const QImage& a, const QImage& b, int tolerance = 0)
{
    long n = 0;
    for (int y = 0; y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < a.width() && x < b.width(); ++x)
        {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            n += most > tolerance ? 1 : 0;
        }
    return n;
}

// The states the script manager logged, in order.
std::vector<std::string> ScriptStates(CPigmoraSession& session)
{
    std::vector<std::string> states;
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.rfind("script state ", 0) == 0)
            states.push_back(line.substr(13));
    return states;
}

// The program started with the pointer off its window from the start: a
// brush outline drawn where the window appeared under it would go only once
// the program caught up with the pointer's leaving, which a busy machine can
// put after the blank painting's picture. The painting's window once its
// menu bar shows, or none.
xcb_window_t StartWithThePointerAway(CPigmoraSession& session)
{
    bool away = false;
    const auto moveAway = [&](const fs::path&) { away = session.Run("xdotool mousemove 1430 890"); };
    if (!session.Start({}, false, moveAway) || !away)
    {
        ADD_FAILURE() << "Xvfb and xdotool are part of the machine's packages";
        return XCB_WINDOW_NONE;
    }
    const xcb_window_t window = session.FindWindow("Untitled");
    return window != XCB_WINDOW_NONE && session.WaitForMenuBar(window) ? window : xcb_window_t(XCB_WINDOW_NONE);
}

// File > New Painting…, "don't save" and OK in the new painting's pane of
// the size offered: true once the pane has gone.
bool NewPaintingUnsaved(CPigmoraSession& session, xcb_window_t window)
{
    const xcb_window_t prompt = Brings(session, QSize(200, 120), [&]
                                       { return session.ClickBarItem(window, "File") &&
                                                session.ClickMenuItem("New Painting…"); });
    if (prompt == XCB_WINDOW_NONE)
    {
        ADD_FAILURE() << "the save prompt asks";
        return false;
    }
    const xcb_window_t pane = Brings(session, QSize(300, 300), [&] { return Key(session, prompt, "n"); });
    if (pane == XCB_WINDOW_NONE)
    {
        ADD_FAILURE() << "the new painting's pane shows";
        return false;
    }
    const QRect place = Geometry(session.Connection(), pane);
    return session.Run("xdotool mousemove " + std::to_string(place.x() + 362) + " " +
                       std::to_string(place.y() + 451) + " click 1") &&
           WaitUntil([&] { return !Shown(session.Connection(), pane); });
}

// The saved script dropped in the middle of the window and played from the
// player it asks for: true once the manager has logged its playing (3) and
// its end (5).
bool DropAndPlay(CPigmoraSession& session, xcb_window_t window, const fs::path& script)
{
    const size_t before = ScriptStates(session).size();
    CXdndSource source(session.Display());
    const QRect content = session.Content(window);
    const QPoint middle = Geometry(session.Connection(), window).topLeft() + content.topLeft() +
                          QPoint(content.width() / 2, content.height() / 2);
    CXdndSource::SDrop drop;
    const xcb_window_t player = Brings(session, QSize(250, 300), [&]
                                       {
                                           drop = source.Drop(middle.x(), middle.y(), {script.string()});
                                           return drop.taken;
                                       });
    if (!drop.taken || player == XCB_WINDOW_NONE)
    {
        ADD_FAILURE() << "the drop is taken and the player shows\n" << drop.trace;
        return false;
    }
    // The recording asks for the player, whose OK (Return) plays it.
    if (!Key(session, player, "Return"))
        return false;
    const auto played = [&]
    {
        const std::vector<std::string> states = ScriptStates(session);
        const auto start = std::find(states.begin() + long(std::min(before, states.size())), states.end(), "3");
        return start != states.end() && std::find(start, states.end(), "5") != states.end();
    };
    if (WaitUntil(played, 30000))
        return true;
    std::string text;
    const std::vector<std::string> lines = TestLogLines(session.Log());
    for (size_t k = lines.size() > 40 ? lines.size() - 40 : 0; k < lines.size(); ++k)
        text += lines[k].substr(0, 200) + "\n";
    ADD_FAILURE() << "the script plays to its end\n" << text;
    return false;
}

// The paint within `radius` of a point of the canvas: the sum of each
// pixel's largest channel change from the blank painting.
long PaintNear(const QImage& blank, const QImage& shot, QPoint centre, int radius)
{
    long sum = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y)
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x)
        {
            if ((x - centre.x()) * (x - centre.x()) + (y - centre.y()) * (y - centre.y()) > radius * radius ||
                !blank.rect().contains(x, y) || !shot.rect().contains(x, y))
                continue;
            const QRgb p = blank.pixel(x, y), q = shot.pixel(x, y);
            sum += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return sum;
}

TEST(Pigmora, ARecordedScriptHoldsTheToolTheStrokesAndTheNameAndACancelAsksFirst)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));

    const SPane controls = StartRecording(session, window);
    ASSERT_NE(controls.window, XCB_WINDOW_NONE) << "OK shows the record control pane";

    // No second recording while one runs.
    ASSERT_TRUE(OpenScriptingMenu(session, window));
    const std::optional<CPigmoraSession::SMenuItem> record = session.OpenMenuItem("Record Script");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->enabled) << "Record Script is greyed while recording";
    ASSERT_TRUE(session.Run("xdotool key Escape sleep 0.2 key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));

    Stroke(session, window, 520, 330);
    Stroke(session, window, 540, 420);

    const xcb_window_t saver = Brings(session, QSize(280, 200), [&]
                                      { return ClickInPane(session, controls, kContents + kStopButton); });
    ASSERT_NE(saver, XCB_WINDOW_NONE) << "Stop shows the saver";
    const SPane saverPane{saver, Geometry(session.Connection(), saver)};
    (void)PaneShot(session, saverPane); // clicked once it stands still
    const xcb_window_t prompt =
        Brings(session, QSize(100, 40), [&] { return ClickInPane(session, saverPane, kContents + kSaverName); });
    ASSERT_NE(prompt, XCB_WINDOW_NONE) << "a click on the name asks for it";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(prompt) + " key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 15 'Harbour Study'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), prompt); }));

    // The dialog proposes the name typed in the saver with the script
    // extension, in the scripts' folder: Return takes it.
    const xcb_window_t files = Brings(session, kFileDialog, [&] { return Key(session, saver, "Return"); });
    ASSERT_NE(files, XCB_WINDOW_NONE) << "OK asks where the script goes";
    ASSERT_TRUE(Key(session, files, "Return"));
    fs::path target;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (const auto& entry : fs::recursive_directory_iterator(session.Home()))
                if (entry.path().filename() == "Harbour Study.pigscript" && fs::file_size(entry.path()) > 1000)
                    target = entry.path();
            return !target.empty();
        }))
        << "the script is written under the proposed name";
    EXPECT_EQ(target.parent_path().filename(), "Scripts");
    std::ifstream in(target, std::ios::binary);
    char mark[2] = {0, 0};
    in.read(mark, 2);
    EXPECT_EQ(std::string(mark, 2), std::string("\xFF\xFE", 2));
    const std::u16string text = ScriptText(target);
    EXPECT_EQ(Occurrences(text, u"CommandID: ToolPreset\tToolID: 4900 "), 1) << "the oil brush, described once";
    EXPECT_EQ(Occurrences(text, u"<StrokeEvent>"), 2);
    EXPECT_EQ(Occurrences(text, u"</StrokeEvent>"), 2);
    EXPECT_GE(Occurrences(text, u"Harbour Study"), 1);
    EXPECT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), saver); })) << "the saver goes";

    // A second recording, cancelled: the question keeps it by default.
    const SPane again = StartRecording(session, window, controls);
    ASSERT_NE(again.window, XCB_WINDOW_NONE);
    Stroke(session, window, 500, 300);
    const xcb_window_t saver2 =
        Brings(session, QSize(280, 200), [&] { return ClickInPane(session, again, kContents + kStopButton); });
    ASSERT_NE(saver2, XCB_WINDOW_NONE);
    const xcb_window_t question = Brings(session, QSize(150, 60), [&] { return Key(session, saver2, "Escape"); });
    ASSERT_NE(question, XCB_WINDOW_NONE) << "Cancel asks before the recording goes";
    ASSERT_TRUE(Key(session, question, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), question); }));
    EXPECT_TRUE(Shown(session.Connection(), saver2)) << "kept: the saver stays";
    // Cancel again, and this time the second answer: the recording goes.
    const xcb_window_t question2 = Brings(session, QSize(150, 60), [&] { return Key(session, saver2, "Escape"); });
    ASSERT_NE(question2, XCB_WINDOW_NONE);
    const SPane asked{question2, Geometry(session.Connection(), question2)};
    (void)PaneShot(session, asked); // clicked once it stands still
    ASSERT_TRUE(ClickInPane(session, asked, kDiscardButton(asked)));
    EXPECT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), saver2); })) << "discarded: the saver goes";
    ASSERT_TRUE(OpenScriptingMenu(session, window));
    const std::optional<CPigmoraSession::SMenuItem> recordAgain = session.OpenMenuItem("Record Script");
    ASSERT_TRUE(recordAgain);
    EXPECT_TRUE(recordAgain->enabled) << "no recording runs any more";
    ASSERT_TRUE(session.Run("xdotool key Escape sleep 0.2 key Escape"));

    long scripts = 0;
    for (const auto& entry : fs::recursive_directory_iterator(session.Home()))
        scripts += entry.path().extension() == ".pigscript" ? 1 : 0;
    EXPECT_EQ(scripts, 1) << "nothing saved by the cancel";

    (void)session.Terminate(SIGTERM); // a recording and a modal saver are up: no orderly close is asked for
}
TEST(Pigmora, ARecordedScriptSavedAndPlayedOnANewPaintingPaintsTheSameStrokes)
{
    CPigmoraSession session;
    const xcb_window_t window = StartWithThePointerAway(session);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const QImage blank = Rested(session, window);

    const SPane controls = StartRecording(session, window);
    ASSERT_NE(controls.window, XCB_WINDOW_NONE) << "OK shows the record control pane";
    Stroke(session, window, 520, 330);
    Stroke(session, window, 540, 420);
    const fs::path script = StopAndSave(session, controls, "Round Trip");
    ASSERT_FALSE(script.empty()) << "the recording is saved";
    // The record control pane stays up over the painting's window from here
    // on: the pictures are compared without its place.
    const auto canvas = [&](const QImage& shot) { return WithoutPane(session, window, controls, shot); };
    const QImage recorded = canvas(Rested(session, window));
    const long painted = Changed(canvas(blank), recorded);
    ASSERT_GT(painted, 2000) << "two strokes on the canvas";

    // A new painting of the size offered: don't save the strokes. The
    // record control pane stays up beside them.
    ASSERT_TRUE(NewPaintingUnsaved(session, window)) << "OK made the painting";
    const QImage fresh =
        canvas(Rested(session, window, [&](const QImage& now) { return Changed(canvas(blank), canvas(now)) < 50; }));
    ASSERT_LT(Changed(canvas(blank), fresh), 50) << "a blank painting";

    // The saved script dropped on the window plays to its end.
    ASSERT_TRUE(DropAndPlay(session, window, script));
    const QImage replayed =
        canvas(Rested(session, window, [&](const QImage& now) { return Changed(recorded, canvas(now), 2) < painted / 50; }));
    // A replay follows the recorded points and ends each stroke where its
    // release was (measured: 0 or 1 of the painted pixels off by more than
    // two levels; 5 to 13 % at the strokes' ends when the release was also
    // played as a move before it). A stroke out of place would differ over
    // all of itself.
    EXPECT_GT(Changed(canvas(blank), replayed), painted * 9 / 10) << "the strokes are painted again";
    EXPECT_LT(Changed(recorded, replayed, 2), painted / 50) << "where they were painted";
    (void)session.Terminate(SIGTERM);
}
// The airbrush keeps spraying while the stylus rests: a recording of a
// stroke that stops halfway for half a second lays, when played, the paint
// of that rest again, not only the paint of the moving parts.
TEST(Pigmora, AnAirbrushStrokeThatRestedPlaysBackWithThePaintOfItsRest)
{
    CPigmoraSession session;
    const xcb_window_t window = StartWithThePointerAway(session);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.ClickBarItem(window, "Tools") && session.ClickMenuItem("Airbrush"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
    // Taken with the airbrush chosen: the pods show the tool.
    const QImage blank = Rested(session, window);

    const SPane controls = StartRecording(session, window);
    ASSERT_NE(controls.window, XCB_WINDOW_NONE) << "OK shows the record control pane";
    const QPoint start(400, 330), rest(520, 330), passing(460, 330);
    // Where the spray stands thick its colour is full whatever its weight:
    // the rest shows in how far round it the paint reaches.
    constexpr int kNear = 24;
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, start.x(), start.y()) + " mousedown 1"));
    for (int step = 1; step <= 20; ++step)
    {
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, start.x() + 12 * step, start.y()) + " sleep 0.02"));
        if (start.x() + 12 * step == rest.x())
        {
            ASSERT_TRUE(session.Run("xdotool sleep 1.5"));
        }
    }
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    const fs::path script = StopAndSave(session, controls, "Resting Airbrush");
    ASSERT_FALSE(script.empty()) << "the recording is saved";
    const auto canvas = [&](const QImage& shot) { return WithoutPane(session, window, controls, shot); };
    const QImage recorded = canvas(Rested(session, window));
    const long restPainted = PaintNear(canvas(blank), recorded, rest, kNear);
    const long passPainted = PaintNear(canvas(blank), recorded, passing, kNear);
    ASSERT_GT(passPainted, 0) << "the stroke sprayed paint";
    ASSERT_GT(restPainted, passPainted * 11 / 10) << "the rest sprayed more where it rested";

    ASSERT_TRUE(NewPaintingUnsaved(session, window)) << "OK made the painting";
    (void)Rested(session, window, [&](const QImage& now) { return Changed(canvas(blank), canvas(now)) < 50; });
    ASSERT_TRUE(DropAndPlay(session, window, script));
    const QImage replayed = canvas(Rested(session, window));
    const long restReplayed = PaintNear(canvas(blank), replayed, rest, kNear);
    const long passReplayed = PaintNear(canvas(blank), replayed, passing, kNear);
    EXPECT_NEAR(double(passReplayed), double(passPainted), 0.15 * double(passPainted)) << "the moving part again";
    // What the rest laid beyond what the moving stroke lays (measured: 1 to
    // 2 % more when replayed, 4 to 5 % when the replay gave the resting
    // point at every heartbeat; half of it lost when a replay moved on
    // without flowing on the resting point).
    const double restExcess = double(restPainted - passPainted);
    EXPECT_NEAR(double(restReplayed - passReplayed), restExcess, 0.25 * restExcess) << "the rest's paint again";
    (void)session.Terminate(SIGTERM);
}

// A painting saved while a recording runs keeps the recording: reopened,
// the record control pane shows again, a second recording cannot start,
// and Stop saves a script that holds the stroke painted before the save.
TEST(Pigmora, ARecordingSavedInAPaintingComesBackWithItsControlsWhenReopened)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    const SPane controls = StartRecording(session, window);
    ASSERT_NE(controls.window, XCB_WINDOW_NONE) << "OK shows the record control pane";
    Stroke(session, window, 520, 330);

    const fs::path painting = session.Home() / "Recorded Harbour.ptg";
    const xcb_window_t files = Brings(session, kFileDialog, [&]
                                      { return session.ClickBarItem(window, "File") &&
                                               session.ClickMenuItem("Save As…"); });
    ASSERT_NE(files, XCB_WINDOW_NONE) << "Save As shows the file dialog";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(files) + " key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 15 '" + painting.string() + "'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(painting) && fs::file_size(painting) > 0; }))
        << "the painting is written";
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), files); }));
    const QSize controlsSize = controls.place.size();
    (void)session.Terminate(SIGTERM); // a recording runs: no orderly close is asked for

    ASSERT_TRUE(session.Start({painting.string()}, true));
    window = session.FindWindow("Recorded Harbour");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    SPane reopened;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (xcb_window_t shown : ShownWindows(session.Connection()))
                if (shown != window && Geometry(session.Connection(), shown).size() == controlsSize)
                    reopened = SPane{shown, Geometry(session.Connection(), shown)};
            return reopened.window != XCB_WINDOW_NONE;
        }))
        << "the record control pane shows with the painting";

    ASSERT_TRUE(OpenScriptingMenu(session, window));
    const std::optional<CPigmoraSession::SMenuItem> record = session.OpenMenuItem("Record Script");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->enabled) << "the reopened recording runs on";
    ASSERT_TRUE(session.Run("xdotool key Escape sleep 0.2 key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));

    const fs::path script = StopAndSave(session, reopened, "Reopened");
    ASSERT_FALSE(script.empty()) << "Stop on the reopened controls saves the recording";
    EXPECT_EQ(Occurrences(ScriptText(script), u"<StrokeEvent>"), 1) << "the stroke painted before the save";
    (void)session.Terminate(SIGTERM);
}
} // namespace recordingxvfb
