// The real program's sticker pane, driven as a painter drives it: Window >
// Stickers shows the pane with the shipped sheets as tiles, and a click on
// a tile floats that sheet. The floating sheet, moved, floats where it was
// left at the next start; a sticker pressed on it, carried over the
// painting and let go, lands centred where it was let go, and its menu
// deletes it until Ctrl+Z brings it back; an opacity of 50 typed into the
// prompt its menu opens shows it part way between the painting and itself.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>

#include "../platform/PigmoraSession.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace stickerpanexvfb
{
// Under the pane's frame strip: the middle of the first tile of the page
// (the page from x 122, its tiles 90 pixels square).
const QPoint kContents(0, 24);
const QPoint kFirstTile(122 + 45, 45);
const QSize kPane(300, 300);
const QSize kSheet(180, 180);

// The tiles of the last page the sticker pane filled; 0 before any.
int LastPageTiles(const CPigmoraSession& session)
{
    int tiles = 0;
    for (const std::string& line : TestLogLines(session.Log()))
    {
        std::istringstream words(line);
        std::string word;
        long group = 0;
        int n = 0;
        if (words >> word && word == "page" && words >> group >> n)
            tiles = n;
    }
    return tiles;
}

// The window that showed after the action, at least that large; none when
// none came.
template <class Action>
xcb_window_t Brings(CPigmoraSession& session, QSize least, Action action)
{
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!action())
        return XCB_WINDOW_NONE;
    return NewWindow(session.Connection(), before, least);
}

xcb_window_t OpenStickerPane(CPigmoraSession& session, xcb_window_t window)
{
    return Brings(session, kPane,
                  [&] { return session.ClickBarItem(window, "Window") && session.ClickMenuItem("Stickers"); });
}

// Clicks the category tabs below the favourites' (26 pixels apart from y
// 4, down the left) until a page of tiles shows: whether one did.
bool ShowSomeSheets(CPigmoraSession& session, xcb_window_t pane)
{
    const QRect at = Geometry(session.Connection(), pane);
    for (int tab = 1; tab <= 4; ++tab)
    {
        if (LastPageTiles(session) > 0)
            return true;
        const QPoint p = at.topLeft() + kContents + QPoint(50, 4 + tab * 26 + 13);
        if (!session.Run("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) +
                         " sleep 0.2 click 1"))
            return false;
        (void)WaitUntil([&] { return LastPageTiles(session) > 0; }, 3000, 100);
    }
    return LastPageTiles(session) > 0;
}

// The floating sheet of the pane's first tile.
xcb_window_t FloatFirstSheet(CPigmoraSession& session, xcb_window_t pane)
{
    const QRect at = Geometry(session.Connection(), pane);
    const QPoint tile = at.topLeft() + kContents + kFirstTile;
    return Brings(session, kSheet,
                  [&]
                  {
                      return session.Run("xdotool mousemove " + std::to_string(tile.x()) + " " +
                                         std::to_string(tile.y()) + " sleep 0.2 click 1");
                  });
}

// Drags the pane by its frame strip by the offset: its new place once it
// has moved, or its old one.
QRect MovePane(CPigmoraSession& session, xcb_window_t pane, QPoint by)
{
    const QRect opened = Geometry(session.Connection(), pane);
    const QPoint grip = opened.topLeft() + QPoint(opened.width() / 2, 10);
    if (!session.Run("xdotool windowraise " + std::to_string(pane) + " mousemove " + std::to_string(grip.x()) + " " +
                     std::to_string(grip.y()) + " mousedown 1"))
        return opened;
    for (int step = 1; step <= 10; ++step)
    {
        const QPoint p = grip + by * step / 10;
        (void)session.Run("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " sleep 0.02");
    }
    (void)session.Run("xdotool sleep 0.1 mouseup 1");
    QRect place = opened, last;
    int same = 0;
    (void)WaitUntil(
        [&]
        {
            place = Geometry(session.Connection(), pane);
            same = place == last ? same + 1 : 0;
            last = place;
            return same >= 3 && (place.topLeft() - opened.topLeft()).manhattanLength() > by.manhattanLength() / 2;
        },
        kXvfbPatienceMs, 100);
    (void)session.Run("xdotool sleep 0.5");
    return place;
}

TEST(Pigmora, TheStickerPaneFloatsASheetThatComesBackWhereItWasLeft)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));

    xcb_window_t pane = OpenStickerPane(session, window);
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "Window > Stickers shows the sticker pane";
    ASSERT_TRUE(ShowSomeSheets(session, pane)) << "the shipped sheets are its tiles";
    (void)session.Run("xdotool sleep 0.5");
    xcb_window_t sheet = FloatFirstSheet(session, pane);
    ASSERT_NE(sheet, XCB_WINDOW_NONE) << "a click on a tile floats its sheet";
    const QRect opened = Geometry(session.Connection(), sheet);
    const QRect left = MovePane(session, sheet, QPoint(-150, 90));
    ASSERT_GT((left.topLeft() - opened.topLeft()).manhattanLength(), 100) << "the floating sheet moved";

    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    // The pane was open at the end, so it opens again with the program.
    pane = XCB_WINDOW_NONE;
    (void)WaitUntil(
        [&]
        {
            for (xcb_window_t shown : ShownWindows(session.Connection()))
            {
                const QSize size = Geometry(session.Connection(), shown).size();
                if (shown != window && size.width() >= kPane.width() && size.height() >= kPane.height())
                    pane = shown;
            }
            return pane != XCB_WINDOW_NONE;
        });
    if (pane == XCB_WINDOW_NONE)
        pane = OpenStickerPane(session, window);
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "the sticker pane shows again";
    (void)session.Run("xdotool sleep 0.5");
    ASSERT_TRUE(ShowSomeSheets(session, pane)) << "the shipped sheets are its tiles again";
    (void)session.Run("xdotool sleep 0.5");
    sheet = FloatFirstSheet(session, pane);
    ASSERT_NE(sheet, XCB_WINDOW_NONE) << "the tile floats its sheet again";
    const QRect place = Geometry(session.Connection(), sheet);
    EXPECT_LE(std::abs(place.x() - left.x()), 1);
    EXPECT_LE(std::abs(place.y() - left.y()), 1);
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
// A pixel of a sticker on the floating sheet, in the sheet window: the
// most strongly coloured one below the strip (the page is grey and white).
QPoint StickerPixel(const QImage& sheet)
{
    QPoint best(-1, -1);
    int strongest = 80;
    for (int y = 30; y < sheet.height() - 50; ++y)
        for (int x = 4; x < sheet.width() - 4; ++x)
        {
            const QColor c = sheet.pixelColor(x, y);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (spread > strongest)
            {
                strongest = spread;
                best = QPoint(x, y);
            }
        }
    return best;
}

// A sticker pressed on the floating sheet, carried over the painting and
// let go there, lands on the painting centred where it was let go.
TEST(Pigmora, AStickerPeeledOffTheFloatingSheetLandsWhereItIsLetGo)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    const xcb_window_t pane = OpenStickerPane(session, window);
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "Window > Stickers shows the sticker pane";
    ASSERT_TRUE(ShowSomeSheets(session, pane)) << "the shipped sheets are its tiles";
    (void)session.Run("xdotool sleep 0.5");
    const xcb_window_t sheet = FloatFirstSheet(session, pane);
    ASSERT_NE(sheet, XCB_WINDOW_NONE) << "a click on a tile floats its sheet";
    (void)session.Run("xdotool sleep 1");
    const QRect sheetPlace = Geometry(session.Connection(), sheet);
    const QPoint press = StickerPixel(session.CaptureArea(sheet, QRect(QPoint(0, 0), sheetPlace.size())));
    ASSERT_GE(press.x(), 0) << "the sheet shows its stickers";

    // A place on the painting that neither the pane nor the sheet covers,
    // well inside the content.
    const QRect content = session.Content(window).translated(Geometry(session.Connection(), window).topLeft());
    const QRect paneAt = Geometry(session.Connection(), pane);
    QPoint target;
    for (const QPoint& candidate : {content.topLeft() + QPoint(160, 200), content.topLeft() + QPoint(400, 200),
                                    content.topLeft() + QPoint(160, 420)})
        if (!paneAt.adjusted(-80, -80, 80, 80).contains(candidate) &&
            !sheetPlace.adjusted(-80, -80, 80, 80).contains(candidate))
        {
            target = candidate;
            break;
        }
    ASSERT_FALSE(target.isNull()) << "a free place on the painting";
    const QRect around(target - QPoint(60, 60) - content.topLeft() + session.Content(window).topLeft(), QSize(120, 120));
    const QImage before = session.CaptureArea(window, around);

    const QPoint from = sheetPlace.topLeft() + press;
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y()) +
                            " sleep 0.2 mousedown 1"));
    for (int step = 1; step <= 20; ++step)
    {
        const QPoint p = from + (target - from) * step / 20;
        (void)session.Run("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " sleep 0.03");
    }
    ASSERT_TRUE(session.Run("xdotool sleep 0.3 mouseup 1"));
    // The pointer steps off the painting, so that no cursor is in the shot.
    const QPoint away = paneAt.center();
    ASSERT_TRUE(session.Run("xdotool sleep 0.5 mousemove " + std::to_string(away.x()) + " " +
                            std::to_string(away.y()) + " sleep 1"));
    QRect changed;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const QImage after = session.CaptureArea(window, around);
            changed = QRect();
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    if (after.pixel(x, y) != before.pixel(x, y))
                        changed |= QRect(x, y, 1, 1);
            return changed.width() > 8 && changed.height() > 8;
        }))
        << "the sticker shows on the painting";
    const QPoint centre = changed.center() + QPoint(1, 1) / 2;
    EXPECT_LE(std::abs(centre.x() - 60), 4) << changed.x() << " " << changed.width();
    EXPECT_LE(std::abs(centre.y() - 60), 4) << changed.y() << " " << changed.height();

    // A dropped sticker comes with the transform frame; applied, the frame
    // goes. A right click on the sticker then shows its menu; "Delete
    // Sticker" takes it off the painting, and Ctrl+Z brings it back.
    const std::string onSticker = "xdotool mousemove " + std::to_string(target.x()) + " " +
                                  std::to_string(target.y()) + " sleep 0.3 click 3";
    ASSERT_TRUE(session.Run(onSticker));
    ASSERT_TRUE(session.ClickMenuItem("Apply Transform")) << "the dropped sticker is in the transform frame";
    ASSERT_TRUE(session.Run("xdotool sleep 0.5 mousemove " + std::to_string(away.x()) + " " +
                            std::to_string(away.y()) + " sleep 0.5"));
    const QImage placed = session.CaptureArea(window, around);
    ASSERT_TRUE(session.Run(onSticker));
    ASSERT_TRUE(session.ClickMenuItem("Delete Sticker")) << "a right click on the sticker shows its menu";
    ASSERT_TRUE(session.Run("xdotool sleep 0.3 mousemove " + std::to_string(away.x()) + " " +
                            std::to_string(away.y()) + " sleep 0.5"));
    EXPECT_TRUE(WaitUntil([&] { return session.CaptureArea(window, around) == before; }))
        << "deleting takes the sticker off the painting";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+z"));
    EXPECT_TRUE(WaitUntil([&] { return session.CaptureArea(window, around) == placed; }))
        << "Ctrl+Z brings it back";

    // Its opacity typed as 50 shows it part way between the painting under
    // it and itself, measured where it differs most (the paper's light
    // over the painting makes the step less than an exact half).
    QPoint most;
    int largest = 0;
    for (int y = 0; y < placed.height(); ++y)
        for (int x = 0; x < placed.width(); ++x)
        {
            const QColor a = placed.pixelColor(x, y), b = before.pixelColor(x, y);
            const int d = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            if (d > largest)
            {
                largest = d;
                most = QPoint(x, y);
            }
        }
    ASSERT_GT(largest, 90) << "the sticker stands out from the painting";
    ASSERT_TRUE(session.Run(onSticker));
    const xcb_window_t prompt =
        Brings(session, QSize(100, 40), [&] { return session.ClickMenuItem("Sticker Opacity…"); });
    ASSERT_NE(prompt, XCB_WINDOW_NONE) << "the menu asks for the opacity";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(prompt) + " key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 30 '50'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), prompt); }));
    ASSERT_TRUE(session.Run("xdotool sleep 0.3 mousemove " + std::to_string(away.x()) + " " +
                            std::to_string(away.y()) + " sleep 0.5"));
    int halved = -1;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            const QColor h = session.CaptureArea(window, around).pixelColor(most);
            const QColor b = before.pixelColor(most);
            halved = std::abs(h.red() - b.red()) + std::abs(h.green() - b.green()) + std::abs(h.blue() - b.blue());
            return 10 * halved >= 3 * largest && 10 * halved <= 7 * largest;
        }))
        << "a difference of " << largest << " became " << halved;
    (void)session.Terminate(SIGKILL); // the painting changed: nothing is to be asked
}
} // namespace stickerpanexvfb
