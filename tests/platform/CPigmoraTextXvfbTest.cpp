// The text tool of the real program, driven as a person drives it: the tool
// chosen from the Tools menu, a click on the painting and a typed word make
// a text layer that shows the word; undo takes it back. The checks count
// changed pixels, never glyph shapes, so any installed font will do.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"

// Whether the program has caught up with the pointer after its start.
bool CaughtUp(CPigmoraSession& session, xcb_window_t window);

// Named, so that its helpers never meet another test file's in a unity build.
namespace textxvfb
{
constexpr uint32_t kTextToolCommand = 0xB2DFA079;
const std::string kRest = "xdotool mousemove 1430 890";
// Where the text starts, in the window's content.
constexpr int kClickX = 420;
constexpr int kClickY = 300;
// Where a word of seven letters at the default size may lie around its
// origin, whatever the font.
const QRect kTextArea(kClickX - 200, kClickY - 80, 560, 160);

using picturechecks::ChangedCount;

// The text tool chosen from the Tools menu, a click at the text's place and
// the word typed: `chosen` is the window with the tool chosen, `typed` once
// the word shows or the window has settled.
void TypeWord(CPigmoraSession& session, xcb_window_t window, QImage& chosen, QImage& typed)
{
    ASSERT_TRUE(session.ChooseTool(window, "Text", kTextToolCommand, kRest))
        << "the text tool's command did not run";
    chosen = session.Settled(window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, kClickX, kClickY) +
                            " mousedown 1 sleep 0.05 mouseup 1"));
    (void)session.Settled(window);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) +
                            " type --delay 60 Pigmora"));
    typed = session.Settled(
        window, [&](const QImage& now) { return ChangedCount(chosen, now, kTextArea) > 300; });
}

TEST(Pigmora, TheTextToolMakesATextLayerOfTheTypedWordAndUndoTakesItBack)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}));
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    ASSERT_TRUE(CaughtUp(session, window));
    ASSERT_TRUE(session.Run(kRest));
    const std::string id = std::to_string(window);
    QImage chosen, typed;
    ASSERT_NO_FATAL_FAILURE(TypeWord(session, window, chosen, typed));
    // Seven letters at 24 points cover some hundreds of pixels in any font.
    EXPECT_GT(ChangedCount(chosen, typed, kTextArea), 300) << "the word shows";
    // Nothing is drawn far from the click.
    const QRect far(kClickX + 600, kClickY - 250, 150, 120);
    EXPECT_EQ(ChangedCount(chosen, typed, far), 0);

    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage undone =
        session.Settled(window, [&](const QImage& now) { return ChangedCount(chosen, now, kTextArea) == 0; });
    EXPECT_EQ(ChangedCount(chosen, undone, kTextArea), 0) << "undo takes the word back";
}

// The word typed, then the edit ended by choosing another tool: Escape
// afterwards leaves the word where it is, and so does the text tool chosen
// again with Escape pressed over the painting.
TEST(Pigmora, TextWhoseEditHasEndedStaysOnEscape)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}));
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    ASSERT_TRUE(CaughtUp(session, window));
    ASSERT_TRUE(session.Run(kRest));
    const std::string id = std::to_string(window);
    QImage chosen, typed;
    ASSERT_NO_FATAL_FAILURE(TypeWord(session, window, chosen, typed));
    ASSERT_GT(ChangedCount(chosen, typed, kTextArea), 300) << "the word shows";

    // Another tool ends the edit; the word stays, caret and all gone.
    constexpr uint32_t kPencilCommand = 0xB2DFA06F;
    ASSERT_TRUE(session.ChooseTool(window, "Pencil", kPencilCommand, kRest))
        << "the pencil's command did not run";
    const QImage ended = session.Settled(window);
    ASSERT_GT(ChangedCount(chosen, ended, kTextArea), 300) << "ending the edit keeps the word";

    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key Escape"));
    ASSERT_TRUE(session.Run(kRest));
    const QImage escaped = session.Settled(window);
    EXPECT_EQ(ChangedCount(ended, escaped, kTextArea), 0) << "Escape after the edit leaves the word";

    ASSERT_TRUE(session.ChooseTool(window, "Text", kTextToolCommand, kRest));
    (void)session.Settled(window);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key Escape"));
    ASSERT_TRUE(session.Run(kRest));
    const QImage again = session.Settled(window);
    EXPECT_EQ(ChangedCount(ended, again, kTextArea), 0) << "Escape with the text tool chosen leaves the word";
}

} // namespace textxvfb
