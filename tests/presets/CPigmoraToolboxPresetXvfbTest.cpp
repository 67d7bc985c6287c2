// The real program's toolbox keeping a tool preset, driven as a painter
// drives it: a shipped oil brush preset is put into the toolbox from its
// tile's menu in the tool presets pane, the fine one is applied, and a
// click on the kept preset in the toolbox panel brings back the broad
// one's size: the next stroke is as wide as that preset paints.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace toolboxpresetxvfb
{
using picturechecks::Changed;
using pickersession::Rest;
using pickersession::Stroke;

// The presets pane's contents under its frame strip, its tiles 44 high in
// name order from (10, 44), 196 wide: Broad Strokes, then Fine Detail.
const QPoint kPresetsContents(0, 24);
QPoint Tile(int index)
{
    return kPresetsContents + QPoint(10 + 98, 44 + 44 * index + 22);
}
// The toolbox panel's first item: the list 2 pixels into the contents,
// the first block's header 22 high and its item one pixel below it.
const QPoint kFirstItem = QPoint(0, 24) + QPoint(2, 2) + QPoint(60, 22 + 1 + 18);
const char* const kToggleKey = "ctrl+shift+F8";

void GiveTheToolboxKey(const std::filesystem::path& home)
{
    const std::filesystem::path folder = home / "data" / "Pigmora";
    std::filesystem::create_directories(folder);
    const std::string lines = "Toggle Toolbox:\tKey: F8, Ctrl: Yes, Shift: Yes, Alt: No, \r\n";
    std::ofstream out(folder / "currentshortcuts.sck", std::ios::binary);
    for (const char c : lines)
        out.put(c).put('\0');
}

// The pixels a stroke at (x, y) changed in its area of the painting.
int StrokeCover(CPigmoraSession& session, xcb_window_t window, int x, int y)
{
    const QRect area(x - 60, y - 60, 16 * 15 + 120, 16 * 4 + 120);
    (void)Rest(session, window, 300);
    const QImage before = session.Settled(window);
    if (!Stroke(session, window, x, y) || !Rest(session, window, 300))
        return -1;
    const QImage after = session.Settled(window, [&](const QImage& shot) { return Changed(before, shot, area) > 50; });
    return Changed(before, after, area);
}

TEST(Pigmora, APresetKeptInTheToolboxAppliesItsSize)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}, false, &GiveTheToolboxKey)) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    ASSERT_TRUE(session.ClickBarItem(window, "Window") && session.ClickMenuItem("Tool Presets"));
    const SPane presets = FindPane(session, window, 300, 400);
    ASSERT_NE(presets.window, XCB_WINDOW_NONE) << "the presets pane shows in a window of its own";
    const QRect main = Geometry(c, window);
    const int strokeX = presets.place.left() - main.left() > 420 ? 60 : presets.place.right() - main.left() + 80;

    // The broad preset into the toolbox from its tile's menu; no name is
    // asked for a preset.
    const QPoint broadTile = presets.place.topLeft() + Tile(0);
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(presets.window)));
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(broadTile.x()) + " " +
                            std::to_string(broadTile.y()) + " click 3"));
    ASSERT_TRUE(session.ClickMenuItem("Add to Toolbox")) << "the tile's menu offers the toolbox";

    // The fine preset applied from its tile: the width to beat.
    ASSERT_TRUE(ClickInPane(session, presets, Tile(1)));
    const int fine = StrokeCover(session, window, strokeX, 120);
    ASSERT_GT(fine, 0) << "the fine preset paints";

    // The toolbox panel opened over the presets pane, its kept preset
    // clicked.
    const std::set<xcb_window_t> before = ShownWindows(c);
    const QPoint over = presets.place.center();
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(over.x()) + " " + std::to_string(over.y()) +
                            " sleep 0.2"));
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " sleep 0.2 key " + kToggleKey));
    SPane box;
    box.window = NewWindow(c, before, QSize(150, 150));
    ASSERT_NE(box.window, XCB_WINDOW_NONE) << "the toolbox panel shows";
    box.place = Geometry(c, box.window);
    ASSERT_TRUE(ClickInPane(session, box, kFirstItem));

    const int broad = StrokeCover(session, window, strokeX, 420);
    EXPECT_GT(broad, fine * 5 / 2) << "fine " << fine << ", after the toolbox's preset " << broad;
    EXPECT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
}
} // namespace toolboxpresetxvfb
