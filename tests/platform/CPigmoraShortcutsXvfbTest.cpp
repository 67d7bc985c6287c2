// The real program's keyboard shortcuts, pressed as a person presses them:
// undo and redo after a stroke, a tool's letter, the save key on a new
// painting, and keys typed into a prompt, which stay the prompt's.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace shortcutsxvfb
{
constexpr uint32_t kUndo = 0xB2DFA09C, kRedo = 0xB2DFA09D, kSave = 0xB2DFA044,
                   kFirstTool = 0xB2DFA06D, kLastTool = 0xB2DFA084;

using picturechecks::Changed;
using picturechecks::Tinted;

// Where the stroke goes: well inside the painting, away from every pod.
const QRect kStrokeArea(520, 330, 300, 120);
// The tool picker's oil brush and watercolour buttons.
const QRect kOilButton(31, 669, 24, 24);
const QRect kWatercolourButton(65, 669, 24, 24);
// Qt's file dialog is wider than any pane the program shows.
const QSize kFileDialog(441, 200);

long Count(const std::vector<uint32_t>& commands, uint32_t id)
{
    return long(std::count(commands.begin(), commands.end(), id));
}

long ToolCommands(const std::vector<uint32_t>& commands)
{
    return long(std::count_if(commands.begin(), commands.end(),
                              [](uint32_t id) { return id >= kFirstTool && id <= kLastTool; }));
}

// The windows at least that large that show and were not shown before.
std::vector<xcb_window_t> NewWindows(xcb_connection_t* c, const std::set<xcb_window_t>& before,
                                     QSize least)
{
    std::vector<xcb_window_t> found;
    for (xcb_window_t window : ShownWindows(c))
    {
        const QRect place = Geometry(c, window);
        if (!before.count(window) && place.width() >= least.width() &&
            place.height() >= least.height())
            found.push_back(window);
    }
    return found;
}

void Stroke(CPigmoraSession& session, xcb_window_t window)
{
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 550, 360) + " mousedown 1"));
    for (int step = 1; step <= 16; ++step)
        ASSERT_TRUE(session.Run(
            "xdotool " + session.MoveTo(window, 550 + 15 * step, 360 + 4 * step) + " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
}

TEST(Pigmora, CtrlZUndoesAStrokeCtrlShiftZRedoesItAndALetterPicksItsTool)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::string id = std::to_string(window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 700)));
    const QImage before =
        session.Settled(window, [&](const QImage& shot) { return Tinted(shot, kOilButton) > 50; });
    ASSERT_GT(Tinted(before, kOilButton), 50) << "the oil brush is the tool at the start";

    ASSERT_NO_FATAL_FAILURE(Stroke(session, window));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 700)));
    const QImage painted = session.Settled(window, [&](const QImage& shot)
                                           { return Changed(before, shot, kStrokeArea) > 500; });
    ASSERT_GT(Changed(before, painted, kStrokeArea), 500) << "the drag painted";

    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage undone = session.Settled(window, [&](const QImage& shot)
                                          { return Changed(before, shot, kStrokeArea) < 50; });
    EXPECT_LT(Changed(before, undone, kStrokeArea), 50) << "Ctrl+Z took the stroke back";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+shift+z"));
    const QImage redone = session.Settled(window, [&](const QImage& shot)
                                          { return Changed(painted, shot, kStrokeArea) < 50; });
    EXPECT_LT(Changed(painted, redone, kStrokeArea), 50) << "Ctrl+Shift+Z brought it back";
    EXPECT_EQ(Count(session.Commands(), kUndo), 1);
    EXPECT_EQ(Count(session.Commands(), kRedo), 1);

    // W is the watercolour's key: the picker lights it.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key w"));
    // The oil brush's light goes out a moment after the watercolour's comes
    // on, where the machine is busy.
    const QImage picked = session.Settled(window,
                                          [&](const QImage& shot)
                                          {
                                              return Tinted(shot, kWatercolourButton) > 50 &&
                                                     Tinted(shot, kOilButton) < 20;
                                          });
    EXPECT_GT(Tinted(picked, kWatercolourButton), 50) << "the watercolour button is lit";
    EXPECT_LT(Tinted(picked, kOilButton), 20) << "and the oil brush no longer";
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
}

TEST(Pigmora, CtrlSOnANewPaintingOpensTheSaveDialogOnceAndKeysTypedInAPromptStayThere)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::string id = std::to_string(window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 700)));
    (void)session.Settled(window);

    // The menus show Ctrl+S beside Save without binding it: the key runs
    // Save once.
    std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+s"));
    ASSERT_TRUE(
        WaitUntil([&] { return !NewWindows(session.Connection(), before, kFileDialog).empty(); }))
        << "the save dialog shows";
    ASSERT_TRUE(session.Run("sleep 1"));
    const std::vector<xcb_window_t> dialogs = NewWindows(session.Connection(), before, kFileDialog);
    EXPECT_EQ(dialogs.size(), 1u) << "one dialog";
    EXPECT_EQ(Count(session.Commands(), kSave), 1) << "Save ran once";
    ASSERT_FALSE(dialogs.empty());
    const std::string dialog = std::to_string(dialogs[0]);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + dialog + " key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return !ShownWindows(session.Connection()).count(dialogs[0]); }))
        << "Escape cancels the dialog";

    // The layer's name prompt has the keyboard: the tools' letters type
    // into it.
    before = ShownWindows(session.Connection());
    ASSERT_TRUE(session.ClickBarItem(window, "Layer"));
    ASSERT_TRUE(session.ClickMenuItem("Rename Layer…"));
    xcb_window_t prompt = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const std::vector<xcb_window_t> shown =
                NewWindows(session.Connection(), before, QSize(100, 40));
            prompt = shown.empty() ? xcb_window_t(XCB_WINDOW_NONE) : shown[0];
            return prompt != XCB_WINDOW_NONE;
        }))
        << "the prompt shows";
    const std::string promptId = std::to_string(prompt);
    ASSERT_TRUE(session.Run("xdotool windowraise " + promptId + " windowfocus --sync " + promptId +
                            " sleep 0.3"));
    const QRect area(QPoint(0, 0), Geometry(session.Connection(), prompt).size());
    const QImage empty = session.CaptureArea(prompt, area);
    const size_t ran = session.Commands().size();
    ASSERT_TRUE(session.Run("xdotool type --delay 40 pew"));
    ASSERT_TRUE(WaitUntil([&] { return session.CaptureArea(prompt, area) != empty; }))
        << "the letters show there";
    ASSERT_TRUE(session.Run("sleep 0.5"));
    EXPECT_EQ(session.Commands().size(), ran) << "no command ran";
    EXPECT_EQ(ToolCommands(session.Commands()), 0) << "no tool was picked";
    ASSERT_TRUE(session.Run("xdotool key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return !ShownWindows(session.Connection()).count(prompt); }));
    EXPECT_EQ(session.Close(window), 0);
}
} // namespace shortcutsxvfb
