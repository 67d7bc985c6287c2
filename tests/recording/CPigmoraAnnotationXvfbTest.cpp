// The real program annotates a recording as an author would: while
// recording, the note button of the record control pane opens the note
// editor, a note is typed and accepted with OK, and the note is taken with
// the typed text.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>

#include <set>
#include <string>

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

// Under the record control pane's frame strip: its buttons.
const QPoint kContents(0, 24);
const QPoint kNoteButton(134 + 58, 64 + 12);

// The check ends at the note's OK: a lasting note is then shown on the
// canvas by the note box pane, which this program does not make yet (its
// "panel could not be made" alert comes next, and the NoteBox line is
// written once the note shows).
TEST(Pigmora, ANoteTypedWhileRecordingIsTakenWithItsText)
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
    ASSERT_TRUE(ClickInPane(session, note, QPoint(40 + 35, 3 + 12)));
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

    (void)session.Terminate(SIGKILL); // the unsaved recording is not wanted
}
} // namespace annotationxvfb
