// The real program's swatch files: the Colour menu's "Import Swatches From
// Collection…" opens the swatch-file pane in a window of its own on the
// shipped palettes; a click on a palette shows its colours as chips beside
// the page, and a double click closes the pane and makes that palette the
// painter's swatches, which the end writes into the preferences.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>

#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace swatchfilesxvfb
{
using picturechecks::Difference;
using picturechecks::Hex;

// The shipped palette the test picks, first of its category, and its
// colours in order.
const std::vector<QRgb> kEarthTones = {0xFFE3A857, 0xFFC1440E, 0xFF8A3324, 0xFF826644, 0xFF4B3621};
constexpr uint32_t kImportFromCollection = 0xB2DFA0DB;
constexpr uint32_t kShowSwatchFilePane = 0xB2DFA1BC;

// Where things lie in the pane's window: the contents under the frame
// strip; the "Palettes" tab (the favourites', the collection root's and
// the shipped folder's, 26 pixels apart); the first tile of the page (150 × 28 at the page's left, 122
// pixels in); the chips' content 292 pixels in, its chips 18 pixels square
// 5 pixels apart from (5, 5), four to a row.
const QPoint kContents(0, 24);
const QPoint kPalettesTab(50, 4 + 26 + 26 + 13);
const QPoint kFirstTile(122 + 75, 14);
QPoint ChipCentre(int k)
{
    return kContents + QPoint(292 + 5 + (k % 4) * 23 + 9, 5 + (k / 4) * 23 + 9);
}
// The pane and its button bar are larger than any menu.
const QSize kPaneLeast(400, 300);

bool ShowsChips(const QImage& shot, const std::vector<QRgb>& colours)
{
    for (size_t k = 0; k < colours.size(); ++k)
        if (Difference(shot.pixel(ChipCentre(int(k))), colours[k]) > 6)
            return false;
    return true;
}

// The colours as the swatch block stores them: a count and each colour,
// little-endian.
std::vector<uint8_t> StoredColours(const std::vector<QRgb>& colours)
{
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    put(uint32_t(colours.size()));
    for (QRgb c : colours)
        put(c);
    return bytes;
}

bool Holds(const std::filesystem::path& file, const std::vector<uint8_t>& wanted)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end()) != bytes.end();
}

TEST(Pigmora, ASwatchFileChosenInItsPaneBecomesThePaintersSwatches)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    const std::set<xcb_window_t> before = ShownWindows(c);
    ASSERT_TRUE(session.ClickBarItem(window, "Colour"));
    ASSERT_TRUE(session.ClickMenuItem("Import Swatches From Collection…"));
    SPane pane;
    pane.window = NewWindow(c, before, kPaneLeast);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the swatch-file pane shows in a window of its own";
    pane.place = Geometry(c, pane.window);
    const std::vector<uint32_t> commands = session.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), kImportFromCollection), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), kShowSwatchFilePane), commands.end());

    // No palette chosen yet: no chips.
    const QImage opened = PaneShot(session, pane);
    ASSERT_FALSE(opened.isNull());
    EXPECT_FALSE(ShowsChips(opened, kEarthTones));

    // The shipped palettes' tab, and a click on the first palette shows
    // its colours.
    ASSERT_TRUE(ClickInPane(session, pane, kContents + kPalettesTab));
    (void)PaneShot(session, pane);
    ASSERT_TRUE(ClickInPane(session, pane, kContents + kFirstTile));
    const QImage chosen = PaneShot(session, pane, [](const QImage& shot) { return ShowsChips(shot, kEarthTones); });
    for (size_t k = 0; k < kEarthTones.size(); ++k)
        EXPECT_LE(Difference(chosen.pixel(ChipCentre(int(k))), kEarthTones[k]), 6)
            << "chip " << k << " shows " << Hex(chosen.pixel(ChipCentre(int(k))));

    // A double click takes it: the pane goes and the palette is loaded.
    const QPoint tile = pane.place.topLeft() + kContents + kFirstTile;
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane.window)));
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(tile.x()) + " " + std::to_string(tile.y()) +
                            " click --repeat 2 --delay 120 1"));
    EXPECT_TRUE(WaitUntil([&] { return !Shown(c, pane.window); })) << "the double click closed the pane";

    // The painter's swatches are the palette's: the end writes them.
    EXPECT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(std::filesystem::exists(session.PreferencesFile()));
    EXPECT_TRUE(Holds(session.PreferencesFile(), StoredColours(kEarthTones)))
        << "the preferences hold the palette's five colours as the swatches";
}
} // namespace swatchfilesxvfb
