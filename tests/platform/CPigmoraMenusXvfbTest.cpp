// The real program's menus and its ways to end, driven as a person drives
// them: the menu bar, the canvas's own menu, the save prompt a close brings
// up, and the end a termination signal gives.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace menusxvfb
{
constexpr uint32_t kUndo = 0xB2DFA09C;

using picturechecks::Changed;
using picturechecks::Channel;

// Where the tests paint: well inside the painting, away from every pod.
const QRect kStrokeArea(520, 330, 300, 120);


long Count(const std::vector<uint32_t>& commands, uint32_t id)
{
    return long(std::count(commands.begin(), commands.end(), id));
}

TEST(Pigmora, TheMenuBarGreysUndoUntilThereIsAStrokeAndItsUndoTakesTheStrokeBack)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    for (const char* title : {"File", "Edit", "Layer", "Canvas", "Tools", "Colour", "Window", "Help"})
        EXPECT_FALSE(session.BarItem(title).isEmpty()) << title << " is on the menu bar";

    // A fresh painting has nothing to undo.
    ASSERT_TRUE(session.ClickBarItem(window, "Edit"));
    std::optional<CPigmoraSession::SMenuItem> undo = session.OpenMenuItem("Undo");
    ASSERT_TRUE(undo);
    EXPECT_FALSE(undo->enabled) << "Undo greyed with nothing to undo";
    ASSERT_TRUE(session.Run("xdotool key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));

    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 700)));
    const QImage before = session.Settled(window);
    StrokeAcrossThePainting(session, window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 700)));
    const QImage painted =
        session.Settled(window, [&](const QImage& shot) { return Changed(before, shot, kStrokeArea) > 500; });
    ASSERT_GT(Changed(before, painted, kStrokeArea), 500) << "the drag painted";

    ASSERT_TRUE(session.ClickBarItem(window, "Edit"));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            undo = session.OpenMenuItem("Undo");
            return undo && undo->enabled;
        }))
        << "Undo enabled once there is a stroke";
    const long undosBefore = Count(session.Commands(), kUndo);
    ASSERT_TRUE(session.ClickMenuItem("Undo"));
    ASSERT_TRUE(WaitUntil([&] { return Count(session.Commands(), kUndo) > undosBefore; }));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 700)));
    const QImage undone =
        session.Settled(window, [&](const QImage& shot) { return Changed(before, shot, kStrokeArea) < 50; });
    EXPECT_LT(Changed(before, undone, kStrokeArea), 50) << "the stroke is gone";
    EXPECT_EQ(Count(session.Commands(), kUndo), undosBefore + 1) << "the menu ran Undo once";

    // The canvas's own menu comes with a right click; Escape closes it and
    // runs nothing.
    const size_t ran = session.Commands().size();
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 700, 500) + " click 3"));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const auto open = session.OpenMenus();
            return !open.empty() && open.back().id == 100053;
        }))
        << "the canvas menu opened";
    EXPECT_TRUE(session.OpenMenuItem("New Layer")) << "with the canvas's commands";
    ASSERT_TRUE(session.Run("xdotool key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); })) << "Escape closed it";
    EXPECT_EQ(session.Commands().size(), ran) << "nothing ran";
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
}

TEST(Pigmora, TheToolsMenuShowsEachToolsLetterAndTheCanvasMenuGreysWhatCannotRun)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    // The shipped shortcuts give the tools bare letters, and the Ctrl ones
    // keep their Ctrl.
    ASSERT_TRUE(session.ClickBarItem(window, "Tools"));
    for (const auto& [title, key] : {std::pair{"Oil Brush", "O"}, {"Pencil", "P"}})
    {
        const std::optional<CPigmoraSession::SMenuItem> item = session.OpenMenuItem(title);
        ASSERT_TRUE(item) << title;
        EXPECT_EQ(item->keyText, key) << title;
    }
    ASSERT_TRUE(session.Run("xdotool key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    const std::optional<CPigmoraSession::SMenuItem> save = session.OpenMenuItem("Save");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->keyText, "Ctrl+S");
    ASSERT_TRUE(session.Run("xdotool key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));

    // A painting of one layer has nothing to merge down into and nothing to
    // undo; a second layer has the first under it.
    const auto canvasMenu = [&]
    {
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 700, 500) + " click 3"));
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                const auto open = session.OpenMenus();
                return !open.empty() && open.back().id == 100053;
            }))
            << "the canvas menu opened";
    };
    const auto closeMenu = [&]
    {
        ASSERT_TRUE(session.Run("xdotool key Escape"));
        ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
    };
    ASSERT_NO_FATAL_FAILURE(canvasMenu());
    std::optional<CPigmoraSession::SMenuItem> merge = session.OpenMenuItem("Merge Layer Down");
    ASSERT_TRUE(merge);
    EXPECT_FALSE(merge->enabled) << "one layer: nothing to merge into";
    const std::optional<CPigmoraSession::SMenuItem> undo = session.OpenMenuItem("Undo");
    ASSERT_TRUE(undo);
    EXPECT_FALSE(undo->enabled) << "nothing to undo";
    ASSERT_TRUE(session.ClickMenuItem("New Layer"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
    ASSERT_NO_FATAL_FAILURE(canvasMenu());
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            merge = session.OpenMenuItem("Merge Layer Down");
            return merge && merge->enabled;
        }))
        << "two layers: the new one merges into the first";
    ASSERT_NO_FATAL_FAILURE(closeMenu());
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
}

TEST(Pigmora, ClosingWithAStrokeAsksFirstEscapeKeepsThePaintingAndDontSaveEndsWithoutWritingIt)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    StrokeAcrossThePainting(session, window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 700)));

    // Escape answers cancel: the painting stays, still with its stroke.
    std::filesystem::remove(session.PreferencesFile());
    ASSERT_TRUE(session.AnswerClose(window, "Escape")) << "the save prompt asked";
    xcb_connection_t* c = session.Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    EXPECT_EQ(FindWindow(c, root, "Untitled", true), window) << "the painting is still open";
    EXPECT_FALSE(std::filesystem::exists(session.PreferencesFile())) << "nothing of the end happened";

    // Asked again, don't save ends it: the preferences are written, no
    // painting is.
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
    EXPECT_TRUE(std::filesystem::exists(session.PreferencesFile()));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(session.Home()))
        EXPECT_NE(entry.path().extension(), ".ptg") << entry.path();
}

TEST(Pigmora, ATerminationSignalKeepsAnUnsavedPaintingForTheNextStartAndNothingOtherwise)
{
    for (const bool paint : {false, true})
    {
        SCOPED_TRACE(paint ? "a stroke" : "a blank painting");
        CPigmoraSession session;
        ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
        const xcb_window_t window = session.FindWindow("Untitled");
        ASSERT_NE(window, XCB_WINDOW_NONE);
        if (paint)
        {
            const QImage before = session.Settled(window);
            StrokeAcrossThePainting(session, window);
            (void)session.Settled(window, [&](const QImage& shot) { return Changed(before, shot, kStrokeArea) > 500; });
        }
        EXPECT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
        const std::filesystem::path restart = session.Home() / "data" / "Pigmora" / "QKRestart.ptg";
        EXPECT_EQ(std::filesystem::exists(restart), paint);
        if (paint)
        {
            EXPECT_GT(std::filesystem::file_size(restart), 1000u);
        }
    }
}
// The bright paper across the content's middle row, in one run through its
// middle: the painting's width as it shows at 100 % (the pale pods beside a
// narrower painting are not counted).
int PaperWidth(const QImage& shot)
{
    const int y = shot.height() / 2;
    const auto paper = [&](int x) { return Channel(shot.pixel(x, y), 8) > 0xC0; };
    int left = shot.width() / 2, right = left;
    if (!paper(left))
        return 0;
    while (left > 0 && paper(left - 1))
        --left;
    while (right + 1 < shot.width() && paper(right + 1))
        ++right;
    return right - left + 1;
}

// The canvas size pane the Canvas menu opens, given the keyboard as a
// window manager gives a new dialog: none when it does not show.
xcb_window_t OpenCanvasSizePane(CPigmoraSession& session, xcb_window_t window)
{
    if (!session.ClickBarItem(window, "Canvas") || !session.ClickMenuItem("Crop or Expand Canvas…"))
        return XCB_WINDOW_NONE;
    xcb_window_t pane = XCB_WINDOW_NONE;
    (void)WaitUntil([&] { return (pane = TallestPaneWindow(session.Connection(), 300, 600, window)) != XCB_WINDOW_NONE; });
    if (pane != XCB_WINDOW_NONE)
    {
        const std::string id = std::to_string(pane);
        (void)session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3");
    }
    return pane;
}

// Gives the pane the keyboard and presses the key until the pane goes (at
// most three times): a popup that has just closed may still hold the
// keyboard when a loaded server delivers the first press. True once gone.
bool PressUntilPaneGoes(CPigmoraSession& session, xcb_window_t window, xcb_window_t pane, const char* key)
{
    const std::string id = std::to_string(pane);
    const auto gone = [&] { return TallestPaneWindow(session.Connection(), 300, 600, window) == XCB_WINDOW_NONE; };
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // A press before may have closed it already (a field that had not
        // taken the keyboard yet passes its Return on to the pane): the
        // focus is refused to a window that is going.
        if (gone())
            return true;
        if (!session.Run("xdotool windowfocus --sync " + id + " sleep 0.3 key " + key))
            return WaitUntil(gone);
        if (WaitUntil(gone, kXvfbPatienceMs / 4))
            return true;
    }
    return false;
}

TEST(Pigmora, TheCanvasSizeTypedInItsPaneResizesThePaintingAndTheUnitChosenComesBack)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 5)));
    const int before = PaperWidth(session.Settled(window));
    ASSERT_GT(before, 1000) << "the first painting nearly fills the window";

    xcb_window_t pane = OpenCanvasSizePane(session, window);
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "the canvas size pane shows";
    // The width field has the keyboard: 800 replaces its number, Tab
    // applies it (the height follows, proportions kept) and moves on.
    ASSERT_TRUE(session.Run("xdotool key BackSpace type --delay 40 800"));
    ASSERT_TRUE(session.Run("xdotool key Tab"));
    // The units menu, by its arrow at the end of the units row: millimetres.
    const QRect place = Geometry(session.Connection(), pane);
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(place.x() + 386) + " " +
                            std::to_string(place.y() + 173) + " click 1"));
    ASSERT_TRUE(session.ClickMenuItem("Millimetres")) << "the units menu opened";
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
    // Return leaves no field holding the keyboard; the next is the pane's
    // own and means OK.
    const std::string id = std::to_string(pane);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key Return"));
    ASSERT_TRUE(PressUntilPaneGoes(session, window, pane, "Return")) << "OK closed the pane";
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 5)));
    const QImage resized = session.Settled(window, [](const QImage& shot) { return PaperWidth(shot) < 900; });
    EXPECT_NEAR(PaperWidth(resized), 800, 2) << "the painting is 800 pixels wide";
    ASSERT_EQ(session.CloseAnswering(window, "n"), 0);

    // The next start offers millimetres first.
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    pane = OpenCanvasSizePane(session, window);
    ASSERT_NE(pane, XCB_WINDOW_NONE);
    const QRect again = Geometry(session.Connection(), pane);
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(again.x() + 386) + " " +
                            std::to_string(again.y() + 173) + " click 1"));
    std::optional<CPigmoraSession::SMenuItem> mm;
    ASSERT_TRUE(WaitUntil([&] { return (mm = session.OpenMenuItem("Millimetres")).has_value(); }));
    EXPECT_TRUE(mm->ticked) << "millimetres kept from the last start";
    ASSERT_TRUE(session.Run("xdotool key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
    ASSERT_TRUE(PressUntilPaneGoes(session, window, pane, "Escape")) << "Escape closed the pane";
    EXPECT_EQ(session.Close(window), 0);
}
TEST(Pigmora, QuittingFromTheFileMenuOrByCtrlQWithAStrokeAsksFirstAndCancelKeepsTheWindowOpen)
{
    constexpr uint32_t kCloseApplication = 0xB2DFA111;
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    StrokeAcrossThePainting(session, window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 700)));
    std::filesystem::remove(session.PreferencesFile());

    // File ▸ Quit: the save prompt; Escape answers cancel.
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Quit Pigmora"));
    ASSERT_TRUE(session.AnswerSavePrompt(window, "Escape")) << "the save prompt asked";
    EXPECT_EQ(Count(session.Commands(), kCloseApplication), 1) << "the menu ran the quit once";
    xcb_connection_t* c = session.Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    EXPECT_EQ(FindWindow(c, root, "Untitled", true), window) << "the painting is still open";
    EXPECT_FALSE(std::filesystem::exists(session.PreferencesFile())) << "nothing of the end happened";

    // Still running and answering: Ctrl+Q asks in the same way; don't save
    // ends it without writing the painting.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+q"));
    ASSERT_TRUE(WaitUntil([&] { return Count(session.Commands(), kCloseApplication) == 2; }))
        << "Ctrl+Q ran the quit";
    ASSERT_TRUE(session.AnswerSavePrompt(window, "n")) << "Ctrl+Q asked too";
    EXPECT_EQ(session.WaitForEnd(), 0);
    EXPECT_EQ(Count(session.Commands(), kCloseApplication), 2);
    EXPECT_TRUE(std::filesystem::exists(session.PreferencesFile()));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(session.Home()))
        EXPECT_NE(entry.path().extension(), ".ptg") << entry.path();
}
} // namespace menusxvfb
