// The real program's custom colour pickers: Window > Custom Colour Pickers
// opens their pane, the shipped category's tab shows its pictures as tiles,
// and a click on the spectrum's tile makes it the picture the colour
// picker in the window's corner shows.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <functional>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace custompickersxvfb
{
using picturechecks::Changed;
using picturechecks::Channel;
using namespace pickersession;

// Where the pane's contents lie in its window (under the frame strip), and
// the places of the layout we author, in the contents: the favourites' tab
// first, then the categories' tabs, 26 pixels apart ("Colour Pickers", the
// shipped folder itself, then "Essentials"); the tiles, 90 pixels square,
// two a row from x 122 on, in name order (Earth Pigments, Skin Tones,
// Spectrum), the picture in the top 70 pixels.
const QPoint kContents(0, 24);
const QPoint kEssentialsTab(50, 30 + 26 + 13);
const QRect kSpectrumTile(122, 91, 90, 70);

// Strongly coloured pixels of the area: the pictures' tiles hold them, the
// empty page and the pane's greys do not.
int Vivid(const QImage& shot, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
        {
            const QRgb c = shot.pixel(x, y);
            const int high = std::max({Channel(c, 16), Channel(c, 8), Channel(c, 0)});
            const int low = std::min({Channel(c, 16), Channel(c, 8), Channel(c, 0)});
            count += high - low > 100 ? 1 : 0;
        }
    return count;
}

TEST(Pigmora, TheCustomPickerPaneShowsTheShippedPicturesAndATileBecomesThePicker)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    const QPoint origin = PickerOrigin(session.Size(window));
    const QRect picker(origin, QSize(kPickerSide, kPickerSide));
    const QImage before = session.Settled(window, [&](const QImage& shot) { return ArcShowsTheHueRing(shot, origin); });

    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Custom Colour Pickers"));
    const SPane pane = FindPane(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the pane shows in a window of its own";
    const QImage opened = PaneShot(session, pane);
    ASSERT_FALSE(opened.isNull());

    // The shipped category's tab: its pictures' tiles.
    const QRect spectrum = kSpectrumTile.translated(kContents);
    EXPECT_LT(Vivid(opened, spectrum), 100) << "no tile there before";
    ASSERT_TRUE(ClickInPane(session, pane, kContents + kEssentialsTab));
    const QImage listed = PaneShot(session, pane, [&](const QImage& shot) { return Vivid(shot, spectrum) > 1000; });
    EXPECT_GT(Vivid(listed, spectrum), 1000) << "the spectrum's tile shows its picture";

    // The spectrum's tile: the corner picker shows it.
    ASSERT_TRUE(ClickInPane(session, pane, kContents + kSpectrumTile.center()));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage after = session.Settled(window, [&](const QImage& shot) { return Changed(before, shot, picker) > 5000; });
    EXPECT_GT(Changed(before, after, picker), 5000) << "the picker shows the picture";
    EXPECT_FALSE(ArcShowsTheHueRing(after, origin));
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace custompickersxvfb
