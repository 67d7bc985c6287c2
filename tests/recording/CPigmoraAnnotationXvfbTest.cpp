// The real program annotates a recording as an author would: while
// recording, the note button of the record control pane opens the note
// editor, a note is typed, the bubble widened by its width grip and the
// note accepted with OK, and the recording goes on;
// the highlight button places a spotlight, taken with Return. The saved
// script holds the note with its text and the highlight.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PigmoraSession.h"
#include "QtTestSupport.h"
#include "ScriptSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace annotationxvfb
{
using scriptsession::Brings;
using scriptsession::Key;
using scriptsession::OpenScriptingMenu;
using scriptsession::ScriptText;
using scriptsession::StopAndSave;

// Under the record control pane's frame strip: its buttons.
const QPoint kContents(0, 24);
const QPoint kNoteButton(134 + 58, 64 + 12);
const QPoint kHighlightButton(10 + 58, 94 + 12);

// The states the script manager logged, in order.
std::vector<std::string> ScriptStates(CPigmoraSession& session)
{
    std::vector<std::string> states;
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.rfind("script state ", 0) == 0)
            states.push_back(line.substr(13));
    return states;
}

// The lines of the text that begin, after their time and a tab, with the
// statement's name.
std::vector<std::u16string> Statements(const std::u16string& text, const std::u16string& name)
{
    std::vector<std::u16string> found;
    size_t start = 0;
    for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
    {
        const std::u16string line = text.substr(start, end - start);
        const size_t tab = line.find(u'\t');
        if (tab != std::u16string::npos && line.compare(tab + 1, name.size(), name) == 0)
            found.push_back(line.substr(tab + 1));
    }
    return found;
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

TEST(Pigmora, ANoteAndAHighlightPlacedWhileRecordingAreSavedInTheScript)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));

    // File > Scripting > Record Script, OK.
    const xcb_window_t dialog = Brings(session, QSize(300, 80), [&]
                                       { return OpenScriptingMenu(session, window) &&
                                                session.ClickMenuItem("Record Script"); });
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "Record Script shows its dialog";
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(Key(session, dialog, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), dialog); }));
    const xcb_window_t paneWindow = NewWindow(session.Connection(), before, QSize(200, 100));
    ASSERT_NE(paneWindow, XCB_WINDOW_NONE) << "OK shows the record control pane";
    const SPane controls{paneWindow, Geometry(session.Connection(), paneWindow)};
    (void)PaneShot(session, controls); // clicked once it stands still

    // The note: the editor opens with its text selected; what is typed
    // replaces it; OK (the bar sits at the bubble's top left, the tail
    // being at the bottom right of a bubble under 330 wide).
    const xcb_window_t editor =
        Brings(session, QSize(200, 100), [&] { return ClickInPane(session, controls, kContents + kNoteButton); });
    ASSERT_NE(editor, XCB_WINDOW_NONE) << "the note button shows the note editor";
    const SPane note{editor, Geometry(session.Connection(), editor)};
    (void)PaneShot(session, note);
    ASSERT_TRUE(ClickInPane(session, note, QPoint(140, 50)));
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(editor) + " key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 20 'Look at the harbour'"));
    // The right width grip (10 wide, 2 in from the edge, half way down)
    // dragged 40 to the right: the bubble widens by twice that about its
    // middle, its window moving left by half the change.
    const QPoint grip(note.place.width() - 2 - 5, note.place.height() / 2);
    const QPoint from = note.place.topLeft() + grip;
    std::string drag = "xdotool mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y()) +
                       " sleep 0.1 mousedown 1";
    for (int step = 1; step <= 8; ++step)
        drag += " sleep 0.05 mousemove " + std::to_string(from.x() + 5 * step) + " " + std::to_string(from.y());
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(editor)));
    ASSERT_TRUE(session.Run(drag + " sleep 0.2 mouseup 1"));
    SPane wider{editor, {}};
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            wider.place = Geometry(session.Connection(), editor);
            return wider.place.width() == note.place.width() + 80;
        }))
        << "the grip widens the note editor: " << wider.place.width() << " from " << note.place.width();
    EXPECT_EQ(wider.place.left(), note.place.left() - 40);
    (void)PaneShot(session, wider); // the bar has glided to its corner
    ASSERT_TRUE(ClickInPane(session, wider, QPoint(40 + 35, 3 + 12)));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), editor); })) << "OK closes the note editor";
    bool typed = false;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (const std::string& line : TestLogLines(session.Log()))
                typed = typed || line == "note Look at the harbour";
            return typed;
        }))
        << "the note is taken with the typed text";
    // The editor paused the recording; OK lets it go on.
    ASSERT_TRUE(WaitUntil([&] { const auto states = ScriptStates(session);
                                return !states.empty() && states.back() == "1"; }))
        << "the recording resumes\n" << TestLogTail(session.Log());

    // The spotlight shows over the painting's window, new in the middle of
    // the view; Return (the editor's own key) takes it.
    const size_t paused = ScriptStates(session).size();
    ASSERT_TRUE(ClickInPane(session, controls, kContents + kHighlightButton));
    ASSERT_TRUE(WaitUntil([&] { const auto states = ScriptStates(session);
                                return states.size() > paused && states.back() == "2"; }))
        << "the highlight button pauses the recording for the spotlight\n" << TestLogTail(session.Log());
    (void)session.Settled(window); // the highlight has come up
    ASSERT_TRUE(Key(session, window, "Return"));
    ASSERT_TRUE(WaitUntil([&] { const auto states = ScriptStates(session);
                                return states.size() > paused + 1 && states.back() == "1"; }))
        << "Return takes the spotlight and the recording resumes\n" << TestLogTail(session.Log());

    const std::filesystem::path script = StopAndSave(session, controls, "Annotated");
    ASSERT_FALSE(script.empty()) << "the recording is saved\n" << TestLogTail(session.Log());
    const std::u16string text = ScriptText(script);
    const std::vector<std::u16string> notes = Statements(text, u"NoteBox(");
    ASSERT_EQ(notes.size(), 1u) << Narrow(text.substr(0, 3000));
    // The width the grip gave it.
    EXPECT_EQ(notes[0].rfind(u"NoteBox(\"Look at the harbour\", " + std::u16string(u"380, "), 0), 0u)
        << Narrow(notes[0]);
    // A lasting note: the first id, 0.
    EXPECT_EQ(notes[0].substr(notes[0].size() - 4), u", 0)") << Narrow(notes[0]);
    const std::vector<std::u16string> highlights = Statements(text, u"CanvasHighlight(");
    ASSERT_EQ(highlights.size(), 1u) << Narrow(text.substr(0, 3000));
    // Radius 100, black, where the view's middle lies on the canvas.
    EXPECT_NE(highlights[0].find(u", 100, 0x0FF000000)"), std::u16string::npos) << Narrow(highlights[0]);

    (void)session.Terminate(SIGTERM);
}
} // namespace annotationxvfb
