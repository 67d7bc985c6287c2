// The real program's tool presets pane, driven as a painter drives it:
// opened from Window > Tool Presets with the oil brush in hand, a click on a
// shipped preset's tile changing the width of the next stroke, a preset of
// the painter's own renamed through the tile's menu and the string prompt,
// deleted after a question and, with Shift held, without one, and the
// category chosen shown again at the next start.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace toolpresetsxvfb
{
namespace fs = std::filesystem;
using picturechecks::Changed;
using pickersession::Rest;
using pickersession::Stroke;

// Where the pane's contents lie in its window (under the frame strip), and
// the layout we author: the category popup at (10, 10), 176 x 24; the list
// from (10, 44), 196 wide, its tiles 44 high in name order.
const QPoint kContents(0, 24);
const QRect kPopup(10, 10, 176, 24);
const QRect kListTop(10, 44, 196, 88);

QPoint Tile(int index)
{
    return kContents + QPoint(10 + 98, 44 + 44 * index + 22);
}

// The painter's own presets of the oil brush, in a category of their own:
// copies of the shipped ones, so that they apply as those do.
fs::path OwnCategory(const fs::path& home)
{
    return home / "Documents/Pigmora/Resources/Tool Presets/Oil Brush/Mine";
}

void PrepareOwnPresets(const fs::path& home)
{
    const fs::path shipped = fs::path(PIGMORA_BUILT_RESOURCES) / "Tool Presets/Oil Brush/Essentials";
    fs::create_directories(OwnCategory(home));
    fs::copy_file(shipped / "Broad Strokes.toolpreset", OwnCategory(home) / "Thick.toolpreset");
    fs::copy_file(shipped / "Fine Detail.toolpreset", OwnCategory(home) / "Thin.toolpreset");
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

// Right-clicks the tile and chooses the item of its menu.
bool TileMenu(CPigmoraSession& session, const SPane& pane, int index, const std::string& item)
{
    const QPoint at = pane.place.topLeft() + Tile(index);
    return session.Run("xdotool windowraise " + std::to_string(pane.window)) &&
           session.Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 3") &&
           session.ClickMenuItem(item);
}

// The popup's bar right of its name, as the pane first showed it: no
// highlight over it.
bool Plain(const QImage& unlit, const QImage& shot)
{
    return Changed(unlit, shot, QRect(kContents + kPopup.topLeft() + QPoint(130, 10), QSize(30, 6)), 2) == 0;
}

SPane OpenPane(CPigmoraSession& session, xcb_window_t window)
{
    if (!session.ClickBarItem(window, "Window") || !session.ClickMenuItem("Tool Presets"))
        return SPane();
    return FindPane(session, window, 300, 400);
}

TEST(Pigmora, TheToolPresetsPaneAppliesRenamesDeletesAndRemembersItsCategory)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}, false, PrepareOwnPresets)) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    SPane pane = OpenPane(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the presets pane shows in a window of its own";
    // The strokes go where the pane does not cover them.
    const QRect main = Geometry(session.Connection(), window);
    const int strokeX = pane.place.left() - main.left() > 420 ? 60 : pane.place.right() - main.left() + 80;

    // The shipped category, first: Broad Strokes, then Fine Detail.
    const QImage essentials = PaneShot(session, pane);
    ASSERT_TRUE(ClickInPane(session, pane, Tile(1)));
    const int fine = StrokeCover(session, window, strokeX, 120);
    ASSERT_TRUE(ClickInPane(session, pane, Tile(0)));
    const int broad = StrokeCover(session, window, strokeX, 420);
    ASSERT_GT(fine, 0) << "the fine preset still paints";
    EXPECT_GT(broad, fine * 5 / 2) << "fine " << fine << ", broad " << broad;

    // The painter's own category from the popup: its two presets.
    ASSERT_TRUE(ClickInPane(session, pane, kContents + kPopup.center()));
    ASSERT_TRUE(session.ClickMenuItem("Mine"));
    const QRect popup = kPopup.translated(kContents);
    // The menu closes with the pointer over the popup, whose highlight then
    // fades in; away from it, the popup is drawn plain once the fade is out,
    // as it is at the next start.
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, strokeX, 300)));
    const QImage mine = PaneShot(session, pane, [&](const QImage& shot)
                                 { return Changed(essentials, shot, popup) > 10 && Plain(essentials, shot); });
    ASSERT_GT(Changed(essentials, mine, popup), 10) << "the popup names the painter's category";

    // Rename through the tile's menu and the string prompt.
    ASSERT_TRUE(TileMenu(session, pane, 0, "Rename…"));
    ASSERT_TRUE(WaitUntil([&] { return session.Commands().size() > 0; }));
    ASSERT_TRUE(session.Run("xdotool sleep 0.5 key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 40 Heavy"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    const fs::path own = OwnCategory(session.m_Home);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(own / "Heavy.toolpreset"); }, kXvfbPatienceMs, 100))
        << "the file was renamed on disk";
    EXPECT_FALSE(fs::exists(own / "Thick.toolpreset"));

    // Shift held: the preset goes without a question ("Heavy", then "Thin").
    pane = FindPane(session, window, 300, 400);
    ASSERT_TRUE(session.Run("xdotool keydown shift"));
    const bool chosen = TileMenu(session, pane, 0, "Delete…");
    ASSERT_TRUE(session.Run("xdotool keyup shift"));
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(own / "Heavy.toolpreset"); }, kXvfbPatienceMs, 100))
        << "deleted at once";

    // Without Shift the question comes first, and the file stays meanwhile.
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(TileMenu(session, pane, 0, "Delete…"));
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            for (xcb_window_t shown : ShownWindows(session.Connection()))
                if (!before.count(shown) && Geometry(session.Connection(), shown).height() > 60)
                    return true;
            return false;
        },
        kXvfbPatienceMs, 100))
        << "a question shows";
    EXPECT_TRUE(fs::exists(own / "Thin.toolpreset")) << "nothing deleted before the answer";

    // The next start shows the painter's category again.
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    pane = FindPane(session, window, 300, 400, 3000);
    if (pane.window == XCB_WINDOW_NONE)
        pane = OpenPane(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE);
    // Waits for the category's name: a loaded machine can pause the
    // pane's drawing longer than the capture's settling interval.
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, strokeX, 300)));
    const QImage again = PaneShot(session, pane, [&](const QImage& shot) { return Changed(mine, shot, popup) <= 10; });
    EXPECT_LE(Changed(mine, again, popup), 10) << "the popup names the painter's category again";
    EXPECT_GT(Changed(essentials, again, popup), 10);
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace toolpresetsxvfb
