// The real program's swatch pane, driven as a painter drives it: names
// shown from the Colour menu, the pane opened from the Window menu, a click
// on the plus widget under the shipped swatches adding the current colour
// and opening the name editor, a name typed and kept with Return, a click
// on another swatch giving the colour pod its colour, and the named swatch
// still there at the next start.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include <QImage>
#include <QRect>

#include "PickerSession.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace swatchxvfb
{
using picturechecks::Changed;
using picturechecks::Difference;
using picturechecks::Hex;
using namespace pickersession;

// The pane's contents lie under its frame strip; the list's window starts
// 2 pixels in; a swatch's chip is 18 pixels square, 5 pixels into its row
// of 30, the name 31 pixels in.
const QPoint kContents(0, 24);
constexpr int kListX = 2;
constexpr int kChipX = 5;
constexpr int kRowHeight = 30;
constexpr int kRowStep = 31;
constexpr int kNameX = 31;
// The shipped swatch the test picks, and the plus widget's chip: its grey
// at the plus widget's opacity over the list's background.
constexpr QRgb kViridian = 0xFF00A86B;
constexpr QRgb kPlusGrey = 0xFFBBBBBB;

QPoint OnScreen(const SPane& pane, QPoint inPane)
{
    return pane.place.topLeft() + inPane;
}

// The row whose chip shows the colour: its top in the pane's picture,
// found down the chips' column (a run of 12 pixels of the colour).
std::optional<int> RowOf(const QImage& shot, QRgb colour)
{
    const int x = kContents.x() + kListX + kChipX + 4;
    int run = 0;
    for (int y = kContents.y(); y < shot.height(); ++y)
    {
        run = Difference(shot.pixel(x, y), colour) <= 14 ? run + 1 : 0;
        if (run == 12)
            return y - 11 - (kRowHeight - 18) / 2 - 2;
    }
    return std::nullopt;
}

// A point of a row (found by its top) in the pane.
QPoint InRow(int rowTop, int x)
{
    return QPoint(kContents.x() + kListX + x, rowTop + kRowHeight / 2);
}

QRect NameArea(int rowTop)
{
    return QRect(kContents.x() + kListX + kNameX, rowTop + 4, 120, kRowHeight - 8);
}

// How wide the dark text in the area runs, in pixels: 0 without any.
int TextWidth(const QImage& shot, const QRect& area)
{
    int left = area.right() + 1, right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picturechecks::Channel(shot.pixel(x, y), 8) < 0x90)
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right >= left ? right - left + 1 : 0;
}

// Scrolls the list down with the wheel until the plus widget shows: one
// turn reaches the end of the shipped swatches.
std::optional<int> ScrollToPlus(CPigmoraSession& session, const SPane& pane, QImage& shot)
{
    const QPoint list = OnScreen(pane, kContents + QPoint(60, 60));
    for (int turn = 0; turn < 4; ++turn)
    {
        (void)session.Run("xdotool windowraise " + std::to_string(pane.window));
        (void)session.Run("xdotool mousemove " + std::to_string(list.x()) + " " +
                          std::to_string(list.y()) + " click --repeat 24 --delay 30 5");
        shot = PaneShot(session, pane,
                        [](const QImage& s) { return RowOf(s, kPlusGrey).has_value(); });
        if (const std::optional<int> plus = RowOf(shot, kPlusGrey))
            return plus;
    }
    return std::nullopt;
}

bool Choose(CPigmoraSession& session, xcb_window_t window, const std::string& menu,
            const std::string& item)
{
    return session.ClickBarItem(window, menu) && session.ClickMenuItem(item);
}

TEST(Pigmora, TheSwatchPaneAddsNamesAndPicksSwatchesThatTheNextStartKeeps)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 700));
    const QPoint origin = PickerOrigin(session.Size(window));
    const QPoint sample = Quarter(origin, 8, 0.5);

    // Names shown, then Window > Swatches opens the pane with the shipped
    // swatches.
    ASSERT_TRUE(Choose(session, window, "Colour", "Show Swatches With Names"));
    ASSERT_TRUE(Choose(session, window, "Window", "Swatches"));
    SPane pane = FindPane(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the swatch pane shows in a window of its own";

    // The global block's plus widget, at the end of the shipped swatches.
    QImage listed;
    const std::optional<int> plus = ScrollToPlus(session, pane, listed);
    ASSERT_TRUE(plus.has_value()) << "the plus widget shows once the list is scrolled down";
    ASSERT_TRUE(ClickInPane(session, pane, InRow(*plus, kChipX + 9)));

    // The new swatch takes the row above the plus widget, wherever the list
    // scrolls it to keep it in view; the editor lies over its name.
    const auto editorAbovePlus = [&](const QImage& shot)
    {
        const std::optional<int> row = RowOf(shot, kPlusGrey);
        return row && Changed(listed, shot, NameArea(*row - kRowStep)) > 100;
    };
    const QImage added = PaneShot(session, pane, editorAbovePlus);
    const std::optional<int> plusAfter = RowOf(added, kPlusGrey);
    ASSERT_TRUE(plusAfter.has_value());
    const int newRow = *plusAfter - kRowStep;
    EXPECT_TRUE(editorAbovePlus(added)) << "the editor opened over the new row";
    // The name typed shows in the editor before Return keeps it: the kept
    // name is the picture that changes from this one as the editor goes.
    ASSERT_TRUE(session.Run("xdotool type --delay 40 Marigold"));
    const QImage typed = PaneShot(
        session, pane, [&](const QImage& shot) { return TextWidth(shot, NameArea(newRow)) > 40; });
    ASSERT_TRUE(session.Run("xdotool key Return"));
    const QImage named =
        PaneShot(session, pane,
                 [&](const QImage& shot)
                 {
                     return Changed(typed, shot, NameArea(newRow)) > 100 &&
                            TextWidth(shot, NameArea(newRow)) > 40;
                 });
    EXPECT_GT(Changed(typed, named, NameArea(newRow)), 100) << "the editor went with Return";
    const int nameWidth = TextWidth(named, NameArea(newRow));
    EXPECT_GT(nameWidth, 40) << "the whole typed name shows, not one letter of it";

    // A click on another swatch gives the pod its colour.
    const std::optional<int> viridian = RowOf(named, kViridian);
    ASSERT_TRUE(viridian.has_value()) << "the shipped Viridian swatch is in view";
    ASSERT_TRUE(ClickInPane(session, pane, InRow(*viridian, kChipX + 9)));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage picked =
        session.Settled(window, [&](const QImage& shot)
                        { return Difference(shot.pixel(sample), kViridian) <= 12; });
    EXPECT_LE(Difference(picked.pixel(sample), kViridian), 12)
        << "the pod's sample shows " << Hex(picked.pixel(sample));

    // The next start keeps the swatch with its name.
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 700));
    pane = FindPane(session, window, 200, 600, 3000);
    if (pane.window == XCB_WINDOW_NONE)
    {
        ASSERT_TRUE(Choose(session, window, "Window", "Swatches"));
        pane = FindPane(session, window);
    }
    ASSERT_NE(pane.window, XCB_WINDOW_NONE);
    QImage again;
    const std::optional<int> plusAgain = ScrollToPlus(session, pane, again);
    ASSERT_TRUE(plusAgain.has_value());
    const int kept = *plusAgain - kRowStep;
    EXPECT_LE(Changed(named, again, NameArea(newRow), 6, QPoint(0, kept - newRow)), 10)
        << "the swatch above the plus widget shows its name as before";
    EXPECT_EQ(TextWidth(again, NameArea(kept)), nameWidth);
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace swatchxvfb
