// The real program annotates a recording as an author would: while
// recording, the note button of the record control pane opens the note
// editor, a note is typed and accepted, and the recording goes on; the
// highlight button places a spotlight, accepted with Return. The saved
// script holds the NoteBox line with the typed text and a CanvasHighlight
// line.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
namespace fs = std::filesystem;
using scriptsession::Brings;
using scriptsession::Key;
using scriptsession::OpenScriptingMenu;

// Under the record control pane's frame strip: its buttons.
const QPoint kContents(0, 24);
const QPoint kStopButton(134 + 58, 34 + 12);
const QPoint kNoteButton(134 + 58, 64 + 12);
const QPoint kHighlightButton(10 + 58, 94 + 12);
const QPoint kSaverName(60, 170 + 8 + 10);
const QSize kFileDialog(441, 200);

std::u16string ScriptText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (size_t k = 2; k + 1 < bytes.size(); k += 2)
        text += char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
    return text;
}

// Not yet reliable: under Xvfb the note editor shows (bubble, selected
// start text, its buttons) but the typed keys never reach its text editor,
// and OK then meets the "panel could not be made" alert of the note box
// that is still to come. Enabled once both are mended.
TEST(Pigmora, DISABLED_ANoteAndASpotlightPlacedWhileRecordingAreInTheSavedScript)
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

    // The spotlight over the painting, accepted with Return.
    ASSERT_TRUE(ClickInPane(session, controls, kContents + kHighlightButton));
    ASSERT_TRUE(session.Run("sleep 1"));
    ASSERT_TRUE(Key(session, window, "Return"));
    ASSERT_TRUE(session.Run("sleep 1"));

    // Stop, a name, OK, and the proposed file.
    const xcb_window_t saver =
        Brings(session, QSize(280, 200), [&] { return ClickInPane(session, controls, kContents + kStopButton); });
    if (saver == XCB_WINDOW_NONE)
    {
        std::string lines;
        for (const std::string& line : TestLogLines(session.Log()))
            lines += line.substr(0, 200) + "\n";
        FAIL() << "Stop shows the saver: the recording went on after the note\n" << lines;
    }
    const SPane saverPane{saver, Geometry(session.Connection(), saver)};
    (void)PaneShot(session, saverPane);
    const xcb_window_t prompt =
        Brings(session, QSize(100, 40), [&] { return ClickInPane(session, saverPane, kContents + kSaverName); });
    ASSERT_NE(prompt, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(prompt) + " key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 15 'Annotated'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), prompt); }));
    const xcb_window_t files = Brings(session, kFileDialog, [&] { return Key(session, saver, "Return"); });
    ASSERT_NE(files, XCB_WINDOW_NONE);
    ASSERT_TRUE(Key(session, files, "Return"));
    fs::path target;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (const auto& entry : fs::recursive_directory_iterator(session.Home()))
                if (entry.path().filename() == "Annotated.pigscript" && fs::file_size(entry.path()) > 1000)
                    target = entry.path();
            return !target.empty();
        }));
    const std::u16string text = ScriptText(target);
    EXPECT_NE(text.find(u"\tNoteBox(\"Look at the harbour\", "), std::u16string::npos);
    EXPECT_NE(text.find(u"\tCanvasHighlight("), std::u16string::npos);

    (void)session.Terminate(SIGTERM); // a recording was saved: nothing is asked
}
} // namespace annotationxvfb
