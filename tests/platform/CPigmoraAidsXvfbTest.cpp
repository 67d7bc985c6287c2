// The painting aids of the real program, driven as a person drives them:
// symmetry switched on from the Canvas menu paints a stroke's mirror images
// and shows its guide and puck; the guide's centre dragged moves the
// mirror, undo puts it back, and a saved painting brings it back on
// reopening; the puck hides and shows from the menu and an Alt-drag on it
// adds axes; a selection keeps the paint inside it and shows its ants.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QRect>

#include "CImageCodecService.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CPaintingWorld.h"
#include "CQK3ProjectIO.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"
#include "gCFTypeList.h"

// Whether the program has caught up with the pointer after its start.
bool CaughtUp(CPigmoraSession& session, xcb_window_t window);

// Named, so that its helpers never meet another test file's in a unity build.
namespace aidsxvfb
{
constexpr uint32_t kToggleSymmetry = 0xB2DFA14E;
constexpr uint32_t kToggleSymmetryUI = 0xB2DFA156;
// The painting's middle in the window's content: the centre of symmetry.
constexpr int kMiddleX = 648;
constexpr int kMiddleY = 405;

bool Differs(QRgb a, QRgb b)
{
    return picturechecks::Difference(a, b) > 6;
}

// The changed pixels within the area.
QRect ChangedIn(const QImage& before, const QImage& after, const QRect& area)
{
    QRect changed;
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), before.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), before.width() - 1); ++x)
            if (Differs(before.pixel(x, y), after.pixel(x, y)))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

// The box of the pixels of the start colour (198, 255, 0) as the paper's
// light shows it, within the area; the brush's outline and the guide are
// greys and lie outside it.
QRect PaintIn(const QImage& shot, const QRect& area)
{
    using picturechecks::Channel;
    QRect box;
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), shot.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), shot.width() - 1); ++x)
        {
            const QRgb c = shot.pixel(x, y);
            if (Channel(c, 16) > 150 && Channel(c, 16) < 245 && Channel(c, 8) > 200 && Channel(c, 0) < 100)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// A stroke from one point to another in steps, the window shown with it.
// A stroke's drag (`stroke`) ends with the brush's outline at its end, which
// the program takes off only once it has taken in the pointer's leaving: the
// picture waits for that, so that the outline is not seen as paint.
QImage Drag(CPigmoraSession& session, xcb_window_t window, QPoint from, QPoint to, int steps = 12,
            bool stroke = false)
{
    const QImage before = session.Settled(window);
    EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, from.x(), from.y()) + " mousedown 1"));
    for (int step = 1; step <= steps; ++step)
    {
        const QPoint p = from + (to - from) * step / steps;
        EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, p.x(), p.y()) + " sleep 0.03"));
    }
    // The stroke itself takes live samples no closer than a few
    // milliseconds apart, its copies every one: a pause before the release
    // lets the stroke reach its end as its copies do.
    EXPECT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    if (stroke)
        EXPECT_TRUE(session.LeaveAfterDrag("xdotool mousemove 1430 890")) << "the outline went with the pointer";
    else
        EXPECT_TRUE(session.Run("xdotool mousemove 1430 890"));
    return session.Settled(window, [&](const QImage& now) { return now != before; });
}

// The pixels that changed within the area, and how many of them lie off the
// cross of the column and the row (each 2 pixels either side).
struct SChanges
{
    long count = 0;
    long offCross = 0;
};
// The centre dragged 50 pixels right. A press that a crowded machine hands
// over before the guide has taken the axes moves nothing and paints
// nothing, so it is tried again, up to three times.
QImage DragCentre(CPigmoraSession& session, xcb_window_t window, const QImage& without);

SChanges ChangesAbout(const QImage& before, const QImage& after, const QRect& area, int column, int row,
                      const QRect& leftOut = QRect())
{
    SChanges out;
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), before.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), before.width() - 1); ++x)
            if (!leftOut.contains(x, y) && Differs(before.pixel(x, y), after.pixel(x, y)))
            {
                ++out.count;
                out.offCross += std::abs(x - column) > 2 && std::abs(y - row) > 2;
            }
    return out;
}

// Where the puck sits while symmetry is on: on the centre, its face 44
// pixels across with its shadow around it.
const QRect kPuckBox(kMiddleX - 26, kMiddleY - 26, 52, 52);

// Whether the puck shows: its face changes most of the box round the
// centre away from the axes' cross.
bool PuckShown(const QImage& without, const QImage& with)
{
    const QRect face(kMiddleX - 18, kMiddleY - 18, 36, 36);
    const SChanges c = ChangesAbout(without, with, face, kMiddleX, kMiddleY);
    return c.offCross > 300;
}

// The guide's rays that cross a circle of the radius round the centre,
// where they differ from the picture without them: runs of changed
// points round the circle (a dash and its gap differ both, in the guide's
// two colours).
int RaysAt(const QImage& without, const QImage& with, double radius)
{
    constexpr int kSamples = 1440;
    std::vector<bool> hit(kSamples);
    for (int k = 0; k < kSamples; ++k)
    {
        const double t = 6.283185307179586 * k / kSamples;
        const int x = kMiddleX + int(std::lround(radius * std::cos(t)));
        const int y = kMiddleY + int(std::lround(radius * std::sin(t)));
        for (int dy = -1; dy <= 1 && !hit[size_t(k)]; ++dy)
            for (int dx = -1; dx <= 1 && !hit[size_t(k)]; ++dx)
                hit[size_t(k)] = Differs(without.pixel(x + dx, y + dy), with.pixel(x + dx, y + dy));
    }
    int runs = 0;
    for (int k = 0; k < kSamples; ++k)
        runs += hit[size_t(k)] && !hit[size_t((k + kSamples - 1) % kSamples)];
    return runs;
}

// Whether the column shows the guide's dashes: most of its pixels within
// the rows differ from the picture without the guide.
bool DashedColumn(const QImage& without, const QImage& with, int column, int top, int bottom)
{
    long dashed = 0;
    for (int y = top; y < bottom; ++y)
        dashed += Differs(without.pixel(column, y), with.pixel(column, y)) ||
                  Differs(without.pixel(column - 1, y), with.pixel(column - 1, y));
    return dashed > (bottom - top) * 7 / 10;
}

// Runs the item of a submenu of the bar's menu: the bar's item, then the
// submenu's title, then, once the submenu shows, its item.
bool RunSubmenuItem(CPigmoraSession& session, xcb_window_t window, const std::string& bar,
                    const std::string& submenu, const std::string& item)
{
    if (!session.ClickBarItem(window, bar) || !session.ClickMenuItem(submenu))
        return false;
    if (!WaitUntil([&] { return session.OpenMenus().size() >= 2; }))
        return false;
    return session.ClickMenuItem(item);
}

// Writes a white painting of the window's size, as the program writes one.
void WritePainting(const std::filesystem::path& file, const char16_t* name)
{
    int argc = 1;
    QApplication application(argc, g_argv);
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> installCodecs(&codecs);
    ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
    CPaintingDoubles painting;
    ASSERT_EQ(painting.MakeDocument(1280, 810), 0);
    auto* layer = dynamic_cast<CLayer*>(painting.m_Layers.Layer(painting.m_Layers.m_aLayers.GetSize() - 1));
    ASSERT_NE(layer, nullptr);
    CPaintCell white;
    white.m_pxColour = CPixel(0xFFFFFFFFu);
    white.m_nHeight = 200;
    const gCRect all(0, 0, 1280, 810);
    CPaintCellNav(&layer->PaintCellMap(), &all).Fill(white);
    CProjectInfo request;
    request.m_csName = gCString(name);
    request.m_refFile = gCFRef(gCString(file.c_str()));
    ASSERT_EQ(CQK3ProjectIO::SaveProject(&request), 0);
    gCFTypeList::ClearOSImageTypeList();
}

// The program started on a blank painting (or the files), the pointer off
// it; the window titled so.
xcb_window_t StartBlank(CPigmoraSession& session, const std::vector<std::string>& files = {},
                        const std::string& title = "Untitled", bool keepHome = false)
{
    if (!session.Start(files, keepHome))
        return XCB_WINDOW_NONE;
    const xcb_window_t window = session.FindWindow(title);
    if (window == XCB_WINDOW_NONE)
        return XCB_WINDOW_NONE;
    // A blank painting shows the brush's outline once the program has
    // caught up. A painting opened at the start is waited for by its
    // picture instead: the outline over its white paper is not always seen.
    if (files.empty() ? !CaughtUp(session, window) : session.Settled(window).isNull())
        return XCB_WINDOW_NONE;
    (void)session.Run("xdotool mousemove 1430 890");
    return window;
}
QImage DragCentre(CPigmoraSession& session, xcb_window_t window, const QImage& without)
{
    QImage moved;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        moved = Drag(session, window, QPoint(kMiddleX, kMiddleY), QPoint(kMiddleX + 50, kMiddleY), 10);
        if (DashedColumn(without, moved, kMiddleX + 50, 100, 300))
            break;
    }
    return moved;
}
} // namespace aidsxvfb

using namespace aidsxvfb;

TEST(Pigmora, SymmetryFromTheCanvasMenuPaintsTheStrokesMirrorsAndItsGuideMovesItsAxis)
{
    CPigmoraSession session;
    const xcb_window_t window = StartBlank(session);
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    const std::string id = std::to_string(window);
    const QImage blank = session.Settled(window);

    // On from the menu: the dashed axes of the four-fold mirror cross at the
    // painting's middle, the puck sits on it, and nothing else changes.
    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Symmetry"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QRect middle(200, 100, 896, 400);
    // The menu and the pointer's outline go in their own time.
    const QImage guide = session.Settled(window,
                                         [&](const QImage& now)
                                         {
                                             const SChanges c =
                                                 ChangesAbout(blank, now, middle, kMiddleX, kMiddleY, kPuckBox);
                                             return c.count > 400 && c.offCross == 0 && PuckShown(blank, now);
                                         });
    const std::vector<uint32_t> commands = session.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), kToggleSymmetry), commands.end());
    const SChanges shown = ChangesAbout(blank, guide, middle, kMiddleX, kMiddleY, kPuckBox);
    EXPECT_GT(shown.count, 400);
    EXPECT_EQ(shown.offCross, 0);
    EXPECT_TRUE(PuckShown(blank, guide));
    EXPECT_TRUE(DashedColumn(blank, guide, kMiddleX, 100, 300));

    // A stroke in the top left quarter: its mirror images about the column
    // and the row.
    const QImage painted = Drag(session, window, QPoint(350, 220), QPoint(480, 280));
    const QRect topLeft = PaintIn(painted, QRect(150, 100, kMiddleX - 150, kMiddleY - 100));
    const QRect topRight = PaintIn(painted, QRect(kMiddleX, 100, 450, kMiddleY - 100));
    const QRect bottomLeft = PaintIn(painted, QRect(150, kMiddleY, kMiddleX - 150, 260));
    ASSERT_FALSE(topLeft.isEmpty()) << "the stroke left no paint";
    ASSERT_FALSE(topRight.isEmpty()) << "no mirror image right of the axis";
    ASSERT_FALSE(bottomLeft.isEmpty()) << "no mirror image below the axis";
    EXPECT_NEAR(topRight.left(), 2 * kMiddleX - 1 - topLeft.right(), 3);
    EXPECT_NEAR(topRight.right(), 2 * kMiddleX - 1 - topLeft.left(), 3);
    EXPECT_NEAR(topRight.top(), topLeft.top(), 3);
    EXPECT_NEAR(bottomLeft.top(), 2 * kMiddleY - 1 - topLeft.bottom(), 3);
    EXPECT_NEAR(bottomLeft.left(), topLeft.left(), 3);

    // The axes made draggable, the centre dragged 50 pixels right: the
    // column of dashes moves with it, and undo brings it back.
    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Drag Axes"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage draggable = session.Settled(window);
    const QImage moved = DragCentre(session, window, painted);
    EXPECT_TRUE(DashedColumn(painted, moved, kMiddleX + 50, 100, 300)) << "the axis follows the centre";
    EXPECT_FALSE(DashedColumn(blank, moved, kMiddleX, 100, 300)) << "the old axis is gone";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage undone = session.Settled(window, [&](const QImage& now) { return now != moved; });
    EXPECT_TRUE(DashedColumn(blank, undone, kMiddleX, 100, 300)) << "undo puts the centre back";
    EXPECT_FALSE(DashedColumn(draggable, undone, kMiddleX + 50, 100, 300)) << "the moved axis is gone";
}

TEST(Pigmora, ThePuckSitsOnTheSymmetryCentreHidesAndShowsFromTheMenuAndAnAltDragOnItAddsAxes)
{
    CPigmoraSession session;
    const xcb_window_t window = StartBlank(session);
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    const QImage blank = session.Settled(window);

    // On: the four rays of the mirror and the puck on their crossing.
    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Symmetry"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage on = session.Settled(
        window, [&](const QImage& now) { return PuckShown(blank, now) && RaysAt(blank, now, 150.0) == 4; });
    ASSERT_TRUE(PuckShown(blank, on)) << "no puck on the centre";
    EXPECT_EQ(RaysAt(blank, on, 150.0), 4);
    // The face is round: the corners of its square show the painting.
    for (const QPoint corner : {QPoint(-21, -21), QPoint(20, -21), QPoint(-21, 20), QPoint(20, 20)})
        EXPECT_FALSE(Differs(blank.pixel(kMiddleX + corner.x(), kMiddleY + corner.y()),
                             on.pixel(kMiddleX + corner.x(), kMiddleY + corner.y())))
            << corner.x() << ", " << corner.y();

    // "Show Symmetry Guide" puts the puck away, the axes staying, and
    // brings it back.
    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Show Symmetry Guide"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    // The menus close in their own time, over the axes.
    const QImage hidden = session.Settled(
        window, [&](const QImage& now) { return !PuckShown(blank, now) && RaysAt(blank, now, 150.0) == 4; });
    EXPECT_FALSE(PuckShown(blank, hidden)) << "the puck stayed";
    EXPECT_EQ(RaysAt(blank, hidden, 150.0), 4) << "the axes went with it";
    const std::vector<uint32_t> commands = session.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), kToggleSymmetryUI), commands.end());
    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Show Symmetry Guide"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage back = session.Settled(
        window, [&](const QImage& now) { return PuckShown(blank, now) && RaysAt(blank, now, 150.0) == 4; });
    ASSERT_TRUE(PuckShown(blank, back)) << "the puck did not come back";

    // Alt held, the puck dragged 30 pixels right a few pixels at a time:
    // each 11 pixels add a pair of axes to the mirror, and the puck stays.
    std::string drag = "xdotool " + session.MoveTo(window, kMiddleX, kMiddleY) + " keydown alt mousedown 1";
    for (int x = 3; x <= 30; x += 3)
        drag += " sleep 0.04 " + session.MoveTo(window, kMiddleX + x, kMiddleY);
    drag += " sleep 0.1 mouseup 1 keyup alt mousemove 1430 890";
    ASSERT_TRUE(session.Run(drag));
    const QImage more = session.Settled(window, [&](const QImage& now) { return RaysAt(blank, now, 150.0) > 4; });
    EXPECT_GE(RaysAt(blank, more, 150.0), 6) << "the drag added no axes";
    EXPECT_TRUE(PuckShown(blank, more)) << "the puck left the centre";
}

TEST(Pigmora, AnInvertedSelectAllShowsItsAntsAndKeepsPaintOffUntilDeselected)
{
    CPigmoraSession session;
    const xcb_window_t window = StartBlank(session);
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    const QImage blank = session.Settled(window);

    // Everything selected: the ants run round the painting's visible edge.
    ASSERT_TRUE(session.ClickBarItem(window, "Edit") && session.ClickMenuItem("Select All"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QRect inside(200, 100, 896, 400);
    const QImage all = session.Settled(window, [&](const QImage& now)
                                       { return now != blank && ChangedIn(blank, now, inside).isEmpty(); });
    const QRect ants = ChangedIn(blank, all, QRect(0, 60, 1296, 400));
    ASSERT_FALSE(ants.isEmpty()) << "no ants";
    EXPECT_LE(ants.left(), 9);
    EXPECT_GE(ants.right(), 1286);
    EXPECT_EQ(ChangedIn(blank, all, inside), QRect()) << "the inside shows no ants";

    // Inverted, nothing is selected: a stroke leaves no paint.
    ASSERT_TRUE(session.ClickBarItem(window, "Edit") && session.ClickMenuItem("Invert Selection"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage none = session.Settled(window);
    const QRect strokeArea(300, 200, 400, 200);
    (void)Drag(session, window, QPoint(350, 250), QPoint(600, 330), 12, true);
    const QImage after = session.Settled(window);
    EXPECT_EQ(ChangedIn(none, after, strokeArea), QRect()) << "paint went where nothing is selected";

    // Deselected, the stroke paints.
    ASSERT_TRUE(session.ClickBarItem(window, "Edit") && session.ClickMenuItem("Deselect All"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage free = session.Settled(window);
    const QImage painted = Drag(session, window, QPoint(350, 250), QPoint(600, 330), 12, true);
    EXPECT_FALSE(ChangedIn(free, painted, strokeArea).isEmpty()) << "the stroke paints again";
}

TEST(Pigmora, SymmetrySavedWithThePaintingComesBackOnWithItsCentre)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-aids-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::unique_ptr<void, std::function<void(void*)>> removal(reinterpret_cast<void*>(1), [&](void*)
                                                              { std::filesystem::remove_all(folder); });
    const std::filesystem::path file = folder / "Mandala.ptg";
    ASSERT_NO_FATAL_FAILURE(WritePainting(file, u"Mandala"));
    const auto written = std::filesystem::last_write_time(file);

    CPigmoraSession session;
    xcb_window_t window = StartBlank(session, {file.string()}, "Mandala");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    const QImage blank = session.Settled(window);
    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Symmetry"));
    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Drag Axes"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    (void)session.Settled(window);
    const QImage moved = DragCentre(session, window, blank);
    ASSERT_TRUE(DashedColumn(blank, moved, kMiddleX + 50, 100, 300));
    // The axes fixed again, and a stroke, so that the painting has
    // something to save.
    ASSERT_TRUE(RunSubmenuItem(session, window, "Canvas", "Symmetry", "Drag Axes"));
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    (void)session.Settled(window);
    const QImage stroked = Drag(session, window, QPoint(300, 200), QPoint(400, 250));
    ASSERT_FALSE(ChangedIn(moved, stroked, QRect(250, 150, 200, 150)).isEmpty()) << "the stroke paints";
    ASSERT_TRUE(session.ClickBarItem(window, "File") && session.ClickMenuItem("Save"));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::last_write_time(file) != written; }))
        << "the painting was not saved";
    ASSERT_EQ(session.Close(window), 0);

    window = StartBlank(session, {file.string()}, "Mandala", true);
    ASSERT_NE(window, XCB_WINDOW_NONE) << "the saved painting did not open again";
    const QImage reopened = session.Settled(
        window, [&](const QImage& now) { return DashedColumn(blank, now, kMiddleX + 50, 100, 300); });
    EXPECT_TRUE(DashedColumn(blank, reopened, kMiddleX + 50, 100, 300)) << "symmetry on about the same centre";
    EXPECT_FALSE(DashedColumn(blank, reopened, kMiddleX, 100, 300));
    EXPECT_EQ(session.Close(window), 0);
}
