// The brush import of the real program, driven as a painter drives it: the
// sticker spray in hand, the tool presets pane's menu ▸ Import PS Brush, a
// brush file of the fixtures chosen in Qt's file dialog, two rows of the
// import pane selected and OK: two presets are written into the painter's
// own presets, show in the presets pane, and one of them chosen sprays the
// brush's tip onto the painting.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "../platform/PickerSession.h"
#include "../platform/PictureChecks.h"
#include "../platform/PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace brushimportxvfb
{
namespace fs = std::filesystem;
using picturechecks::Changed;
using pickersession::Rest;
using pickersession::Stroke;

// Where a pane's contents lie in its window (under the frame strip).
const QPoint kContents(0, 24);
// The presets pane's menu button (194, 10; 36 x 24), its list from (10, 44)
// with tiles 44 high: the shipped category's two presets ("Dense Scatter",
// "Light Scatter") and the painter's own of the same category ("Dot",
// "Tip"), in name order.
const QPoint kPresetsMenu(212, 22);
const QRect kPresetList(10, 44, 196, 176);
constexpr int kDotTile = 1;
QPoint PresetTile(int index)
{
    return kContents + QPoint(10 + 98, 44 + 44 * index + 22);
}
// The import pane: its list from (4, 4), rows 48 high a pixel apart, each
// with its choice button at (4, 12), 24 x 24.
QPoint ImportRow(int index)
{
    return kContents + QPoint(4 + 4 + 12, 4 + 49 * index + 12 + 12);
}
const QSize kImportPane(250, 250);
// Qt's file dialog: at least this large.
const QSize kFileDialog(441, 200);

// The presets the painter's own folders hold, by file name.
std::set<std::string> OwnPresets(const fs::path& home)
{
    std::set<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(home, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".toolpreset")
            names.insert(it->path().filename().string());
    return names;
}

// The file's path typed whole into the dialog's name field.
bool ChooseInDialog(CPigmoraSession& session, xcb_window_t dialog, const fs::path& file)
{
    const std::string id = std::to_string(dialog);
    if (!session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") ||
        !session.Run("xdotool type --delay 15 '" + file.string() + "'") || !session.Run("xdotool key Return"))
        return false;
    return WaitUntil([&] { return !Shown(session.Connection(), dialog); });
}

bool ClickAt(CPigmoraSession& session, const SPane& pane, QPoint inPane, const std::string& keys = "")
{
    const QPoint at = pane.place.topLeft() + inPane;
    const std::string move = "mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " sleep 0.1 ";
    const std::string click = keys.empty() ? "click 1" : "keydown " + keys + " click 1 keyup " + keys;
    return session.Run("xdotool windowraise " + std::to_string(pane.window)) && session.Run("xdotool " + move + click);
}

TEST(Pigmora, ImportedBrushesBecomeStickerSprayPresetsThatSprayTheirTips)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    (void)session.Settled(window);
    const fs::path brushes = fs::path(PIGMORA_TEST_DATA) / "brushes" / "two-sampled-v2.abr";

    ASSERT_TRUE(session.ClickBarItem(window, "Tools") && session.ClickMenuItem("Sticker Spray"));
    ASSERT_TRUE(session.ClickBarItem(window, "Window") && session.ClickMenuItem("Tool Presets"));
    SPane presets = FindPane(session, window, 300, 400);
    ASSERT_NE(presets.window, XCB_WINDOW_NONE) << "the presets pane shows in a window of its own";
    const QImage empty = PaneShot(session, presets);
    ASSERT_TRUE(OwnPresets(session.Home()).empty());

    // The pane's menu ▸ Import PS Brush asks for the file.
    std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(ClickAt(session, presets, kContents + kPresetsMenu));
    ASSERT_TRUE(session.ClickMenuItem("Import PS Brush"));
    const xcb_window_t dialog = NewWindow(session.Connection(), before, kFileDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "the file dialog shows";
    ASSERT_TRUE(ChooseInDialog(session, dialog, brushes));

    // The import pane lists the file's brushes; the first two are chosen.
    SPane import;
    import.window = NewWindow(session.Connection(), before, kImportPane);
    ASSERT_NE(import.window, XCB_WINDOW_NONE) << "the brush import pane shows";
    import.place = Geometry(session.Connection(), import.window);
    (void)PaneShot(session, import);
    ASSERT_TRUE(ClickAt(session, import, ImportRow(0)));
    ASSERT_TRUE(ClickAt(session, import, ImportRow(1), "ctrl"));
    (void)PaneShot(session, import);
    ASSERT_TRUE(session.Run("xdotool key Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), import.window); })) << "OK closes the pane";

    const std::set<std::string> written = {"Dot.toolpreset", "Tip.toolpreset"};
    ASSERT_TRUE(WaitUntil([&] { return OwnPresets(session.Home()) == written; }, kXvfbPatienceMs, 100))
        << "one preset per chosen row, named after its brush";
    presets = FindPane(session, window, 300, 400);
    ASSERT_NE(presets.window, XCB_WINDOW_NONE);
    const QRect list = kPresetList.translated(kContents);
    const QImage shown = PaneShot(session, presets, [&](const QImage& shot) { return Changed(empty, shot, list) > 100; });
    ASSERT_GT(Changed(empty, shown, list), 100) << "the presets show in the pane";

    // One chosen: the spray lays the brush's tip along the stroke.
    ASSERT_TRUE(ClickInPane(session, presets, PresetTile(kDotTile)));
    const QRect main = Geometry(session.Connection(), window);
    const int strokeX = presets.place.left() - main.left() > 420 ? 60 : presets.place.right() - main.left() + 80;
    const QRect area(strokeX - 60, 300 - 60, 16 * 15 + 120, 16 * 4 + 120);
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage clean = session.Settled(window);
    ASSERT_TRUE(Stroke(session, window, strokeX, 300));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage sprayed = session.Settled(window, [&](const QImage& shot) { return Changed(clean, shot, area) > 20; });
    EXPECT_GT(Changed(clean, sprayed, area), 20) << "the stroke sprays the tip";
    EXPECT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
}
} // namespace brushimportxvfb
