// The gradient editor in the real program, reached as a painter reaches it:
// the fill tool chosen from the Tools menu, its settings opened from the
// Window menu and switched to the gradient fill, and the gradient preview
// clicked, which opens the editor in a window of its own; a point added and
// dragged there and accepted with Return shows in the preview.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <set>
#include <string>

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
} // namespace gradientxvfb
