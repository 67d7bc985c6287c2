// The real program makes a custom colour picker from its own window: Colour
// ▸ Create Custom Colour Picker puts the capture frame in the middle of the
// window, Return asks where the picker goes, the category is chosen in the
// add-to-category dialog's popup and Return there saves. The picture of the
// painting inside the frame is then a PNG in that category's folder, and
// the corner picker shows it as its main area and picks colours from it.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PickerSession.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace capturexvfb
{
namespace fs = std::filesystem;
using picturechecks::Difference;
using picturechecks::Hex;
using namespace pickersession;

// The user's folder of custom pickers in a session's home, the category
// the test chooses and one listed before it, which the dialog would
// otherwise propose.
fs::path PickerFolder(const fs::path& home)
{
    return home / "Documents" / "Pigmora" / "Resources" / "Colour Pickers";
}
const std::string kCategory = "Captures";
const std::string kOtherCategory = "Another";

// The frame, 286 x 252 with a clear middle 256 x 192 inset 14 on the left
// and 44 at the top, stands with that middle centred on the content; its
// top band is dark.
QRect FrameMiddle(QSize content)
{
    const QPoint centre(content.width() / 2, content.height() / 2);
    return QRect(centre.x() - 128, centre.y() - 96, 256, 192);
}
bool FrameShows(const QImage& shot)
{
    const QRect middle = FrameMiddle(shot.size());
    const QRgb band = shot.pixel(middle.left() + 40, middle.top() - 30);
    return Difference(band, qRgb(0x38, 0x38, 0x42)) <= 12;
}

// Points of the picker's main area, across its radii and angles.
std::vector<QPoint> MainAreaPoints(QPoint origin)
{
    std::vector<QPoint> points;
    for (double radius : {110.0, 150.0, 190.0})
        for (double v : {0.15, 0.5, 0.85})
            points.push_back(Quarter(origin, radius, v));
    return points;
}

// The least and greatest value of each channel (red, green, blue) of a
// picture's pixels.
struct SRange
{
    int low[3] = {255, 255, 255};
    int high[3] = {0, 0, 0};
    void Take(QRgb c)
    {
        const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
        for (int k = 0; k < 3; ++k)
            low[k] = std::min(low[k], v[k]), high[k] = std::max(high[k], v[k]);
    }
    // How far the colour lies outside the range, in its farthest channel.
    int Outside(QRgb c) const
    {
        const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
        int most = 0;
        for (int k = 0; k < 3; ++k)
            most = std::max({most, low[k] - v[k], v[k] - high[k]});
        return most;
    }
};

// How far the farthest of the points lies outside the range.
int FarthestOutside(const QImage& shot, const std::vector<QPoint>& points, const SRange& range)
{
    int farthest = 0;
    for (const QPoint& p : points)
        farthest = std::max(farthest, range.Outside(shot.pixel(p)));
    return farthest;
}

std::set<fs::path> PicturesIn(const fs::path& folder)
{
    std::set<fs::path> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->path().extension() == ".png")
            found.insert(it->path());
    return found;
}

TEST(Pigmora, ACapturedPartOfTheWindowBecomesACustomPickerInTheChosenCategory)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}, false,
                              [](const fs::path& home)
                              {
                                  fs::create_directories(PickerFolder(home) / kCategory);
                                  fs::create_directories(PickerFolder(home) / kOtherCategory);
                              }))
        << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(Rest(session, window, 700));
    const QPoint origin = PickerOrigin(session.Size(window));
    const QImage blank = session.Settled(window, [&](const QImage& shot) { return ArcShowsTheHueRing(shot, origin); });
    ASSERT_TRUE(ArcShowsTheHueRing(blank, origin));
    // What the frame will see: the empty painting, paper and its grain;
    // the picker's main area shows colours far from those.
    const QRect middle = FrameMiddle(blank.size());
    SRange paper;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            paper.Take(blank.pixel(x, y));
    ASSERT_LT(paper.high[0] - paper.low[0], 80) << "the frame's middle lies on the painting";
    EXPECT_GT(FarthestOutside(blank, MainAreaPoints(origin), paper), 30);
    const std::set<fs::path> before = PicturesIn(session.m_Home);

    ASSERT_TRUE(session.ClickBarItem(window, "Colour"));
    ASSERT_TRUE(session.ClickMenuItem("Create Custom Colour Picker…"));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage framed = session.Settled(window, [&](const QImage& shot)
                                          { return FrameShows(shot) && !ArcShowsTheHueRing(shot, origin); });
    ASSERT_TRUE(FrameShows(framed)) << "the frame's band shows " << Hex(framed.pixel(middle.left() + 40, middle.top() - 30));
    EXPECT_FALSE(ArcShowsTheHueRing(framed, origin)) << "the other panels step aside";

    // Return asks where to: the add-to-category dialog, in a window of its
    // own. Its category popup lies 10 pixels into its contents, below the
    // 22-pixel frame strip; the category is chosen there.
    const std::string id = std::to_string(window);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key Return"));
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = TallestPaneWindow(session.Connection(), 100, 440, window)) != XCB_WINDOW_NONE; }))
        << "the add-to-category dialog opens";
    const std::string dialogID = std::to_string(dialog);
    ASSERT_TRUE(session.Run("xdotool sleep 0.3 mousemove --window " + dialogID + " 130 44 click 1"));
    ASSERT_TRUE(session.ClickMenuItem(kCategory)) << "the popup lists the user's category";
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 windowraise " + dialogID + " windowfocus --sync " + dialogID + " sleep 0.3 key Return"));
    ASSERT_TRUE(WaitUntil([&] { return TallestPaneWindow(session.Connection(), 100, 440, window) != dialog; }))
        << "the dialog closes with the name it proposed";

    // The picture is in the category's folder: the window's picture
    // inside the frame's middle, without the frame or the panels.
    std::set<fs::path> added;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            added.clear();
            for (const fs::path& p : PicturesIn(session.m_Home))
                if (!before.count(p))
                    added.insert(p);
            return added.size() == 1 && fs::file_size(*added.begin()) > 0;
        }))
        << added.size() << " new pictures";
    const fs::path picture = *added.begin();
    EXPECT_EQ(picture.parent_path(), PickerFolder(session.m_Home) / kCategory);
    EXPECT_EQ(picture.extension(), ".png");
    QImage written;
    ASSERT_TRUE(WaitUntil([&] { return written.load(QString::fromStdString(picture.string())); }));
    ASSERT_EQ(written.size(), middle.size());
    int farthest = 0;
    for (int y = 0; y < written.height(); ++y)
        for (int x = 0; x < written.width(); ++x)
            farthest = std::max(farthest, Difference(written.pixel(x, y), blank.pixel(middle.topLeft() + QPoint(x, y))));
    EXPECT_LE(farthest, 2) << "the picture is the painting under the frame";

    // The panels are back and the corner picker's main area is the picture,
    // stretched into its shape: paper and grain, none of the colours it
    // showed.
    const QImage after = session.Settled(window, [&](const QImage& shot)
                                         { return !FrameShows(shot) && FarthestOutside(shot, MainAreaPoints(origin), paper) <= 3; });
    EXPECT_FALSE(FrameShows(after));
    EXPECT_LE(FarthestOutside(after, MainAreaPoints(origin), paper), 3)
        << "the main area shows " << Hex(after.pixel(Quarter(origin, 150, 0.5)));
    // A click on it picks that colour into the sample.
    const QPoint sample = Quarter(origin, 8, 0.5);
    const QPoint pick = Quarter(origin, 150, 0.5);
    const QRgb there = after.pixel(pick);
    ASSERT_GT(Difference(after.pixel(sample), there), 20);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, pick.x(), pick.y()) + " click 1"));
    ASSERT_TRUE(Rest(session, window, 700));
    const QImage picked = session.Settled(window, [&](const QImage& shot) { return Difference(shot.pixel(sample), there) <= 3; });
    EXPECT_LE(Difference(picked.pixel(sample), there), 3)
        << "the sample shows " << Hex(picked.pixel(sample)) << ", the area " << Hex(there);
    EXPECT_EQ(session.Close(window), 0);
}
} // namespace capturexvfb
