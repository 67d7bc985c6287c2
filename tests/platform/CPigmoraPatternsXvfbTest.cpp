// The real program's patterns: the coloured paper's pattern picker offers
// "Show Patterns…", which opens the pattern pane in a window of its own; its
// add button and the file dialog copy a picture into the chosen category,
// whose page then shows its tile, and the end writes the preferences.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <QImage>
#include <QRect>
#include <QThread>

#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace patternsxvfb
{
using picturechecks::Channel;

// The picture: a flat magenta that nothing else on the screen shows.
constexpr QRgb kMagenta = 0xFFD02CA0;

bool IsMagenta(QRgb c)
{
    return std::abs(Channel(c, 16) - 0xD0) < 12 && std::abs(Channel(c, 8) - 0x2C) < 12 &&
           std::abs(Channel(c, 0) - 0xA0) < 12;
}

// The middle of the magenta pixels of a shot, or (-1, -1) without any.
QPoint MagentaCentre(const QImage& shot)
{
    long long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (IsMagenta(shot.pixel(x, y)))
            {
                sx += x;
                sy += y;
                ++n;
            }
    return n ? QPoint(int(sx / n), int(sy / n)) : QPoint(-1, -1);
}

int MagentaPixels(const QImage& shot)
{
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
        {
            const QRgb c = shot.pixel(x, y);
            count += std::abs(Channel(c, 16) - 0xD0) < 12 && std::abs(Channel(c, 8) - 0x2C) < 12 &&
                             std::abs(Channel(c, 0) - 0xA0) < 12
                         ? 1
                         : 0;
        }
    return count;
}

// A file of that name under the folder, outside `except`; empty when none.
std::filesystem::path FindFile(const std::filesystem::path& folder, const std::string& name,
                               const std::filesystem::path& except)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename() == name && it->path().parent_path() != except)
            return it->path();
    return {};
}

// Where things lie in a pane's window: the contents under the frame strip;
// the paper panel's "Coloured Paper" tab and the pattern picker on its
// page; the pattern pane's "Essentials" tab (the favourites', then the
// shipped folder's, 26 pixels apart) and its add button under the page.
const QPoint kContents(0, 24);
const QPoint kColouredPaperTab(10 + 188, 224 + 12);
const QPoint kPatternPicker(10 + 125, 252 + 32);
const QPoint kEssentialsTab(50, 30 + 26 + 13);
const QPoint kAddButton(122 + 42, 340 - 10 - 12);
// The pattern pane, 330 × 340 under its strip.
const QSize kPatternPane(330, 340);
// Qt's file dialog is wider than any pane.
const QSize kFileDialog(441, 200);

// The paper panel, its coloured paper page, the pattern picker's menu and
// "Show Patterns…": the pattern pane's new window.
// The paper panel may be open already (the panes open at an end open again
// at the next start): Window > Paper would close it.
xcb_window_t OpenPatternPane(CPigmoraSession& session, xcb_window_t window, bool paperOpen = false)
{
    xcb_connection_t* c = session.Connection();
    if (!paperOpen && (!session.ClickBarItem(window, "Window") || !session.ClickMenuItem("Paper")))
        return XCB_WINDOW_NONE;
    SPane paper = FindPane(session, window, 350);
    if (paper.window == XCB_WINDOW_NONE || PaneShot(session, paper).isNull())
        return XCB_WINDOW_NONE;
    // A panel brought back at the start can still be moving to its saved
    // place: the clicks go where it stands once it has stopped.
    QRect place;
    (void)WaitUntil(
        [&]
        {
            place = paper.place;
            QThread::msleep(300);
            paper.place = Geometry(c, paper.window);
            return place == paper.place;
        },
        5000, 0);
    if (!ClickInPane(session, paper, kContents + kColouredPaperTab))
        return XCB_WINDOW_NONE;
    (void)PaneShot(session, paper);
    const std::set<xcb_window_t> before = ShownWindows(c);
    if (!ClickInPane(session, paper, kContents + kPatternPicker) || !session.ClickMenuItem("Show Patterns…"))
        return XCB_WINDOW_NONE;
    return NewWindow(c, before, kPatternPane);
}

TEST(Pigmora, APatternAddedInThePatternPaneShowsAndStaysWithItsCategory)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    const std::filesystem::path pictures = session.Home() / "pictures";
    std::filesystem::create_directories(pictures);
    const std::filesystem::path picture = pictures / "Magenta.png";
    {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(kMagenta);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
    }
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    SPane pane;
    pane.window = OpenPatternPane(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the pattern pane shows in a window of its own";
    pane.place = Geometry(c, pane.window);
    ASSERT_TRUE(ClickInPane(session, pane, kContents + kEssentialsTab));
    const QImage listed = PaneShot(session, pane);
    ASSERT_FALSE(listed.isNull());
    EXPECT_LT(MagentaPixels(listed), 50) << "no magenta tile before";

    // The add button, and the picture's path typed into the dialog.
    std::set<xcb_window_t> before = ShownWindows(c);
    ASSERT_TRUE(ClickInPane(session, pane, kContents + kAddButton));
    const xcb_window_t dialog = NewWindow(c, before, kFileDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "the file dialog shows";
    const std::string id = std::to_string(dialog);
    ASSERT_TRUE(session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 15 '" + picture.string() + "'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, dialog); })) << "the dialog took the file";
    const QImage added = PaneShot(session, pane, [](const QImage& shot) { return MagentaPixels(shot) > 1500; });
    EXPECT_GT(MagentaPixels(added), 1500) << "the new pattern's tile shows its picture";

    // The pattern is the user's, in the category's folder of the user's
    // patterns, and the end writes the preferences.
    const std::filesystem::path copied = FindFile(session.Home(), "Magenta.png", pictures);
    EXPECT_EQ(copied.parent_path().filename(), "Essentials") << "the picture was copied into the user's patterns";
    // A double click on the new tile chooses it and closes the pane, as a
    // painter ends the choice: a pane left open can come back at the next
    // start while the check opens it again.
    const QPoint tile = MagentaCentre(added);
    ASSERT_GE(tile.x(), 0);
    const QPoint at = pane.place.topLeft() + tile;
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane.window) + " mousemove " +
                            std::to_string(at.x()) + " " + std::to_string(at.y()) + " click --repeat 2 --delay 120 1"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, pane.window); })) << "the double click closed the pane";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
    ASSERT_TRUE(std::filesystem::exists(session.PreferencesFile())) << "the end wrote the preferences";

    // The next run's pattern manager reads the preferences: its pane opens
    // on the category shown last, the new tile in it, without a tab click.
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    pane.window = OpenPatternPane(session, window, FindPane(session, window, 350).window != XCB_WINDOW_NONE);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the pattern pane shows again";
    pane.place = Geometry(c, pane.window);
    const QImage again = PaneShot(session, pane, [](const QImage& shot) { return MagentaPixels(shot) > 1500; });
    EXPECT_GT(MagentaPixels(again), 1500) << "the pane opens on the category with the new pattern";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace patternsxvfb
