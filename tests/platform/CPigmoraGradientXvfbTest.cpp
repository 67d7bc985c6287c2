// The gradient editor in the real program, reached as a painter reaches it:
// the fill tool chosen from the Tools menu, its settings opened from the
// Window menu and switched to the gradient fill, and the gradient preview
// clicked, which opens the editor in a window of its own; a point added and
// dragged there and accepted with Return shows in the preview. A gradient
// saved from the editor's menu into the collection is listed by the
// collection pane after the program has ended and started again.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace gradientxvfb
{
using pickersession::Rest;

// Where the tool settings pane shows the fill type's tabs and, in the
// gradient fill, the gradient preview; where the editor's contents start in
// its window (under its frame strip), and its colour strip's middle row.
const QPoint kGradientTab(137, 76);
const QRect kPreview(20, 196, 180, 24);
const QPoint kEditorContents(2, 24);
constexpr int kStripRow = 58 + 11;
// The menu buttons beside the preview and under the editor's strips.
const QPoint kPreviewMenu(20 + 186 + 17, 196 + 12);
const QPoint kEditorMenu = kEditorContents + QPoint(256 + 17, 86 + 12);
// The dialog that names a gradient saved into a category (300 × 110 under
// its strip).
const QSize kCategoryDialog(280, 100);

// A point of the editor's colour strip (local x) in its window.
QPoint OnStrip(int x)
{
    return kEditorContents + QPoint(x, kStripRow);
}

std::string Screen(const SPane& pane, QPoint inPane)
{
    const QPoint at = pane.place.topLeft() + inPane;
    return std::to_string(at.x()) + " " + std::to_string(at.y());
}

// The fill tool's settings showing its gradient fill: the pane, whose
// height grows by the gradient's settings. None when a step fails.
SPane GradientSettings(CPigmoraSession& session, xcb_window_t window)
{
    if (!session.ClickBarItem(window, "Tools") || !session.ClickMenuItem("Fill"))
        return {};
    // The pane may be open already: panes open at an end open again at the
    // next start, and Window ▸ Tool Settings would close it.
    SPane flood = FindPane(session, window, 150, 600, 2000);
    if (flood.window == XCB_WINDOW_NONE)
    {
        if (!session.ClickBarItem(window, "Window") || !session.ClickMenuItem("Tool Settings"))
            return {};
        flood = FindPane(session, window, 150);
    }
    if (flood.window == XCB_WINDOW_NONE || PaneShot(session, flood).isNull() ||
        !ClickInPane(session, flood, kGradientTab))
        return {};
    // The pane grows by the gradient fill's settings; one that showed them
    // already (the fill type kept from the run before) stays as it is.
    SPane settings;
    (void)WaitUntil(
        [&]
        {
            settings = FindPane(session, window, 150);
            return settings.window != XCB_WINDOW_NONE && settings.place.height() > flood.place.height();
        },
        5000);
    return settings;
}

// The tile lines of the last page a resource pane filled, as the log tells.
std::vector<std::string> LastPage(const CPigmoraSession& session)
{
    std::vector<std::string> tiles;
    for (const std::string& line : TestLogLines(session.Log()))
    {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "page")
            tiles.clear();
        else if (word == "tile")
        {
            std::string name;
            std::getline(words >> std::ws, name);
            tiles.push_back(name);
        }
    }
    return tiles;
}

TEST(Pigmora, TheFillToolsGradientPreviewOpensTheEditorWhoseEditBecomesTheCurrentGradient)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    // The fill tool, its settings, and its gradient fill.
    ASSERT_TRUE(session.ClickBarItem(window, "Tools") && session.ClickMenuItem("Fill"));
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Tool Settings"));
    const SPane flood = FindPane(session, window, 150);
    ASSERT_NE(flood.window, XCB_WINDOW_NONE) << "the tool settings pane shows";
    ASSERT_TRUE(ClickInPane(session, flood, kGradientTab));
    SPane settings;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            settings = FindPane(session, window, 150);
            return settings.window != XCB_WINDOW_NONE && settings.place.height() > flood.place.height();
        }))
        << "the pane grows by the gradient fill's settings";
    const QImage before = PaneShot(session, settings);
    ASSERT_FALSE(before.isNull());

    // A click on the preview opens the editor in a window of its own.
    const std::set<xcb_window_t> shown = ShownWindows(session.Connection());
    ASSERT_TRUE(ClickInPane(session, settings, kPreview.center()));
    SPane editor;
    editor.window = NewWindow(session.Connection(), shown, QSize(250, 250));
    ASSERT_NE(editor.window, XCB_WINDOW_NONE) << "the gradient editor opened";
    editor.place = Geometry(session.Connection(), editor.window);

    // A point added in the middle of the colour strip and dragged most of
    // the way to the end bends the gradient.
    ASSERT_TRUE(ClickInPane(session, editor, OnStrip(150)));
    ASSERT_TRUE(session.Run("xdotool sleep 0.3 mousemove " + Screen(editor, OnStrip(150)) + " sleep 0.2 mousedown 1 sleep 0.2"));
    for (int x = 170; x <= 262; x += 23)
        ASSERT_TRUE(session.Run("xdotool mousemove " + Screen(editor, OnStrip(x)) + " sleep 0.05"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 mouseup 1"));

    // Return accepts: the editor goes, and the preview shows the new
    // current gradient.
    const std::string id = std::to_string(editor.window);
    ASSERT_TRUE(session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key Return"));
    EXPECT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), editor.window); })) << "the editor closed";
    const QImage after = PaneShot(session, settings, [&](const QImage& shot) { return shot != before; });
    long changed = 0;
    for (int y = kPreview.top() + 4; y < kPreview.bottom() - 4; ++y)
        for (int x = kPreview.left() + 6; x < kPreview.right() - 6; ++x)
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, 500) << "the preview shows the edited gradient";
}

TEST(Pigmora, AGradientSavedFromTheEditorIsListedByTheCollectionPaneAfterARestart)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    SPane settings = GradientSettings(session, window);
    ASSERT_NE(settings.window, XCB_WINDOW_NONE) << "the fill tool's gradient settings show";
    ASSERT_FALSE(PaneShot(session, settings).isNull());

    // The editor, a point added, and its menu's "Save to Collection…".
    std::set<xcb_window_t> shown = ShownWindows(c);
    ASSERT_TRUE(ClickInPane(session, settings, kPreview.center()));
    SPane editor;
    editor.window = NewWindow(c, shown, QSize(250, 250));
    ASSERT_NE(editor.window, XCB_WINDOW_NONE) << "the gradient editor opened";
    editor.place = Geometry(c, editor.window);
    ASSERT_TRUE(ClickInPane(session, editor, OnStrip(150)));
    ASSERT_FALSE(PaneShot(session, editor).isNull());
    shown = ShownWindows(c);
    ASSERT_TRUE(ClickInPane(session, editor, kEditorMenu));
    ASSERT_TRUE(session.ClickMenuItem("Save to Collection…"));

    // The dialog takes the name (its field has the keys, its text chosen)
    // and Return saves into the category it proposes.
    const xcb_window_t dialog = NewWindow(c, shown, kCategoryDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "the save dialog shows";
    const std::string id = std::to_string(dialog);
    ASSERT_TRUE(session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3"));
    ASSERT_TRUE(session.Run("xdotool type --delay 15 'Restart Check'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    const std::filesystem::path saved =
        session.Home() / "Documents" / "Pigmora" / "Resources" / "Gradients" / "Restart Check.gradient";
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(saved); })) << "the gradient file was written";
    // The dialog fades out and its window goes while the editor stays open.
    EXPECT_TRUE(WaitUntil([&] { return !Shown(c, dialog); })) << "the dialog's window went";

    // The editor closed unchanged, and the program ended as a painter ends it.
    const std::string editorID = std::to_string(editor.window);
    ASSERT_TRUE(session.Run("xdotool windowraise " + editorID + " windowfocus --sync " + editorID +
                            " sleep 0.3 key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, editor.window); })) << "the editor closed";
    ASSERT_EQ(session.Terminate(SIGTERM), 0);

    // The next run, in the same home: the gradient control's menu opens the
    // collection pane, whose page lists the saved gradient.
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    settings = GradientSettings(session, window);
    ASSERT_NE(settings.window, XCB_WINDOW_NONE) << "the fill tool's gradient settings show again";
    ASSERT_FALSE(PaneShot(session, settings).isNull());
    shown = ShownWindows(c);
    ASSERT_TRUE(ClickInPane(session, settings, kPreviewMenu));
    ASSERT_TRUE(session.ClickMenuItem("Choose From Collection…"));
    EXPECT_NE(NewWindow(c, shown, QSize(250, 200)), XCB_WINDOW_NONE) << "the collection pane shows";
    std::vector<std::string> tiles;
    const auto listed = [&]
    {
        tiles = LastPage(session);
        for (const std::string& tile : tiles)
            if (tile.rfind("Restart Check", 0) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil(listed)) << "the page lists the saved gradient among " << tiles.size() << " tiles";
}
} // namespace gradientxvfb
