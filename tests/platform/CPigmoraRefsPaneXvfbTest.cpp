// The real program's references pane: two pictures loaded with File > Load
// Reference Image… and their paths typed into the file dialog; the
// references pod then counts them, and a click on it opens the pane, which
// lists the two panels with their thumbnails, the first loaded on top; the
// eye of the first row hides its panel's window and leaves the other.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace refspanexvfb
{
using picturechecks::Channel;

// Two flat colours nothing else on the screen shows.
constexpr QRgb kMagenta = 0xFFD02CA0;
constexpr QRgb kTeal = 0xFF1CA8B4;
const QSize kPicture(400, 300);
// Qt's file dialog is wider than any pane the File menu brings up.
const QSize kFileDialog(441, 200);
// The eye of a row, from the middle of the row's thumbnail: the thumbnail
// is 100 square at (10, 10) of a row 198 wide; the eye, 28 × 24, stands 10
// from the row's right edge and 60 down.
const QPoint kEyeFromThumbnail(174 - 60, 72 - 60);

bool Near(QRgb c, QRgb colour)
{
    return std::abs(Channel(c, 16) - Channel(colour, 16)) < 12 && std::abs(Channel(c, 8) - Channel(colour, 8)) < 12 &&
           std::abs(Channel(c, 0) - Channel(colour, 0)) < 12;
}

// The rectangle the pixels of the colour span, and how many there are.
QRect Bounds(const QImage& shot, QRgb colour, int* count = nullptr)
{
    QRect bounds;
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (Near(shot.pixel(x, y), colour))
            {
                bounds |= QRect(x, y, 1, 1);
                ++n;
            }
    if (count)
        *count = n;
    return bounds;
}

// File > Load Reference Image… with the path typed into the dialog: the
// new panel's window, none when it does not show.
xcb_window_t LoadReference(CPigmoraSession& session, xcb_window_t window, const std::filesystem::path& picture)
{
    xcb_connection_t* c = session.Connection();
    std::set<xcb_window_t> before = ShownWindows(c);
    EXPECT_TRUE(session.ClickBarItem(window, "File"));
    EXPECT_TRUE(session.ClickMenuItem("Load Reference Image…"));
    const xcb_window_t dialog = NewWindow(c, before, kFileDialog);
    EXPECT_NE(dialog, XCB_WINDOW_NONE) << "the file dialog shows";
    if (dialog == XCB_WINDOW_NONE)
        return XCB_WINDOW_NONE;
    const std::string id = std::to_string(dialog);
    before = ShownWindows(c);
    EXPECT_TRUE(session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a"));
    EXPECT_TRUE(session.Run("xdotool type --delay 15 '" + picture.string() + "'"));
    EXPECT_TRUE(session.Run("xdotool key Return"));
    EXPECT_TRUE(WaitUntil([&] { return !Shown(c, dialog); })) << "the dialog took the file";
    return NewWindow(c, before, QSize(320, 240));
}

TEST(Pigmora, TheReferencesPaneListsThePanelsWithThumbnailsAndItsEyeHidesOne)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    const std::filesystem::path pictures = session.Home() / "pictures";
    std::filesystem::create_directories(pictures);
    const std::filesystem::path magenta = pictures / "Magenta.png", teal = pictures / "Teal.png";
    for (const auto& [path, colour] : {std::pair{magenta, kMagenta}, std::pair{teal, kTeal}})
    {
        QImage image(kPicture, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    }
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage before = session.Settled(window);

    const xcb_window_t first = LoadReference(session, window, magenta);
    ASSERT_NE(first, XCB_WINDOW_NONE) << "the first panel shows";
    const xcb_window_t second = LoadReference(session, window, teal);
    ASSERT_NE(second, XCB_WINDOW_NONE) << "the second panel shows";
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));

    // The pods stand at the window's right edge, the panels near its top
    // left corner: what changed in the lower right is the pod's count.
    const QRect edge(before.width() - 220, before.height() / 3, 220, before.height() - before.height() / 3);
    QRect pod;
    const QImage counted = session.Settled(
        window,
        [&](const QImage& shot)
        {
            pod = QRect();
            for (int y = edge.top(); y <= edge.bottom() && y < shot.height(); ++y)
                for (int x = edge.left(); x <= edge.right() && x < shot.width(); ++x)
                    if (shot.pixel(x, y) != before.pixel(x, y))
                        pod |= QRect(x, y, 1, 1);
            return !pod.isEmpty();
        });
    ASSERT_FALSE(pod.isEmpty()) << "the references pod's label changed with the count";

    // A click on the pod opens the pane.
    std::set<xcb_window_t> shown = ShownWindows(c);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, pod.center().x(), pod.center().y()) + " click 1"));
    SPane pane;
    pane.window = NewWindow(c, shown, QSize(200, 143));
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the pod opened the references pane";
    pane.place = Geometry(c, pane.window);
    ASSERT_TRUE(session.Run("xdotool mousemove 3 3"));

    // Two rows, the first loaded on top, each with its picture's thumbnail:
    // a 4:3 picture fills the 100 wide square's width.
    QRect magentaRow, tealRow;
    int magentaCount = 0, tealCount = 0;
    const QImage listed = PaneShot(session, pane,
                                   [&](const QImage& shot)
                                   {
                                       magentaRow = Bounds(shot, kMagenta, &magentaCount);
                                       tealRow = Bounds(shot, kTeal, &tealCount);
                                       return magentaCount > 5000 && tealCount > 2000;
                                   });
    EXPECT_GT(magentaCount, 5000) << "the first row's thumbnail";
    EXPECT_GT(tealCount, 2000) << "the second row's thumbnail (the list may cut it)";
    EXPECT_NEAR(magentaRow.width(), 100, 3);
    EXPECT_NEAR(magentaRow.height(), 75, 3);
    EXPECT_NEAR(tealRow.left(), magentaRow.left(), 1) << "one column";
    EXPECT_NEAR(tealRow.top() - magentaRow.top(), 120, 2) << "the second row under the first";

    // The pointer over the first row brings its eye out; a click on the eye
    // hides the first panel's window, and only that one.
    const QPoint eye = pane.place.topLeft() + magentaRow.center() + kEyeFromThumbnail;
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane.window)));
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(eye.x()) + " " + std::to_string(eye.y()) +
                            " sleep 0.6 click 1"));
    EXPECT_TRUE(WaitUntil([&] { return !Shown(c, first); })) << "the eye hid the first panel";
    EXPECT_TRUE(Shown(c, second)) << "the second panel still shows";
    EXPECT_TRUE(Shown(c, pane.window)) << "the pane stays";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace refspanexvfb
