// The real program's stencil pane, driven as a painter drives it: Window >
// Stencils opens it, and the ruler entry at the head of the guides category,
// dragged out of the pane onto the painting, makes a ruler that follows the
// pointer until the release, while the pane steps aside and comes back.
// The stencil and tracing panes, moved and left open, come back where they
// were at the next start.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRect>

#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace stencilpanexvfb
{
// Where the pane's contents lie in its window (under the frame strip), and
// the places of the layout we author, in the contents: the fixed tabs (the
// stencils on the canvas, the favourites) and then the categories' tabs, 26
// pixels apart from y 4 (the stencil folder itself, then the guides); the
// tiles, 90 pixels square, from x 122 on, the ruler entry first.
const QPoint kContents(0, 24);
const QPoint kGuidesTab(50, 4 + 3 * 26 + 13);
const QPoint kRulerEntry(122 + 45, 45);

// A stencil as the log tells it: its type and the two ends of its bar, in
// the content's pixels.
struct SStencil
{
    long type = -1;
    QPointF a, b;
    QPointF Centre() const { return (a + b) / 2; }
};

// The stencils as the program last listed them; none before its first list.
std::vector<SStencil> LastStencils(const CPigmoraSession& session)
{
    std::vector<SStencil> last;
    for (const std::string& line : TestLogLines(session.Log()))
    {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "stencils")
            last.clear();
        else if (word == "stencil")
        {
            SStencil s;
            unsigned id = 0;
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (words >> id >> s.type >> x0 >> y0 >> x1 >> y1)
            {
                s.a = QPointF(x0, y0);
                s.b = QPointF(x1, y1);
                last.push_back(s);
            }
        }
    }
    return last;
}

// The end of the program's test log, to tell what it did last.
std::string LogTail(const CPigmoraSession& session)
{
    const std::vector<std::string> lines = TestLogLines(session.Log());
    std::string tail;
    for (size_t k = lines.size() > 25 ? lines.size() - 25 : 0; k < lines.size(); ++k)
        tail += "\n" + lines[k];
    return tail;
}

// The tiles of the last page of a resource pane the program laid out from
// log line `from` on; -1 when it laid out none.
long TilesOfPageShownSince(const CPigmoraSession& session, size_t from)
{
    const std::vector<std::string> lines = TestLogLines(session.Log());
    long tiles = -1;
    for (size_t k = from; k < lines.size(); ++k)
    {
        std::istringstream words(lines[k]);
        std::string word;
        long group = 0, count = 0;
        if (words >> word >> group >> count && word == "page")
            tiles = count;
    }
    return tiles;
}

// A pane's window that showed after the Window menu's item was clicked,
// at least that large; none when none came.
xcb_window_t OpenFromWindowMenu(CPigmoraSession& session, xcb_window_t window, const std::string& item, QSize least)
{
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!session.ClickBarItem(window, "Window") || !session.ClickMenuItem(item))
        return XCB_WINDOW_NONE;
    return NewWindow(session.Connection(), before, least);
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
    // Settled: the same place three looks running, the release taken.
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

// The shown window of that size, other than the painting's; none when none
// shows in time.
xcb_window_t WindowSized(CPigmoraSession& session, xcb_window_t main, QSize size)
{
    xcb_window_t found = XCB_WINDOW_NONE;
    (void)WaitUntil(
        [&]
        {
            for (xcb_window_t shown : ShownWindows(session.Connection()))
                if (shown != main && Geometry(session.Connection(), shown).size() == size)
                    found = shown;
            return found != XCB_WINDOW_NONE;
        },
        kXvfbPatienceMs, 100);
    return found;
}

TEST(Pigmora, TheStencilPaneOpensOnItsCommandAndItsRulerEntryDraggedOutPlacesARuler)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QSize size = session.Size(window);

    const xcb_window_t pane = OpenFromWindowMenu(session, window, "Stencils", QSize(300, 300));
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "Window > Stencils opened the stencil pane";
    const QRect place = Geometry(session.Connection(), pane);
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane)));
    const QPoint tab = place.topLeft() + kContents + kGuidesTab;
    const size_t beforeTab = TestLogLines(session.Log()).size();
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(tab.x()) + " " + std::to_string(tab.y()) +
                            " click 1"));
    // The guides' page laid out, its ruler entry first: a drag begun before
    // it would take whatever the pane showed under the pointer.
    ASSERT_TRUE(WaitUntil([&] { return TilesOfPageShownSince(session, beforeTab) > 0; }))
        << "the guides tab showed its page" << LogTail(session);
    EXPECT_TRUE(LastStencils(session).empty());

    // From the ruler entry to the painting's middle, below the pane's
    // place; the drop point is where the ruler lies once the button is up.
    const QPoint from = place.topLeft() + kContents + kRulerEntry;
    const QPoint drop(size.width() / 2, size.height() - 160);
    const QPoint to = session.Content(window).topLeft() + Geometry(session.Connection(), window).topLeft() + drop;
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y()) +
                            " sleep 0.1 mousedown 1"));
    for (int step = 1; step <= 20; ++step)
    {
        const QPoint p = from + (to - from) * step / 20;
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) +
                                " sleep 0.03"));
    }
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 mouseup 1"));

    std::vector<SStencil> stencils;
    (void)WaitUntil(
        [&]
        {
            stencils = LastStencils(session);
            return stencils.size() == 1 && std::hypot(stencils[0].Centre().x() - drop.x(),
                                                      stencils[0].Centre().y() - drop.y()) < 40;
        },
        kXvfbPatienceMs, 100);
    ASSERT_EQ(stencils.size(), 1u) << "one stencil made" << LogTail(session);
    EXPECT_EQ(stencils[0].type, 1) << "a ruler";
    EXPECT_LT(std::hypot(stencils[0].Centre().x() - drop.x(), stencils[0].Centre().y() - drop.y()), 40)
        << "it followed the pointer to (" << drop.x() << ", " << drop.y() << "), lies at (" << stencils[0].Centre().x()
        << ", " << stencils[0].Centre().y() << ")";
    EXPECT_TRUE(WaitUntil([&] { return Shown(session.Connection(), pane); })) << "the pane came back";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}

TEST(Pigmora, TheStencilAndTracingPanesReopenWhereTheyWereLeft)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));

    const xcb_window_t stencils = OpenFromWindowMenu(session, window, "Stencils", QSize(300, 300));
    ASSERT_NE(stencils, XCB_WINDOW_NONE) << "the stencil pane opened";
    const QRect stencilsOpened = Geometry(session.Connection(), stencils);
    const QRect stencilsLeft = MovePane(session, stencils, QPoint(-180, 60));
    ASSERT_GT((stencilsLeft.topLeft() - stencilsOpened.topLeft()).manhattanLength(), 100) << "the stencil pane moved";

    const xcb_window_t tracing = OpenFromWindowMenu(session, window, "Tracing", QSize(200, 150));
    ASSERT_NE(tracing, XCB_WINDOW_NONE) << "the tracing pane opened";
    const QRect tracingOpened = Geometry(session.Connection(), tracing);
    const QRect tracingLeft = MovePane(session, tracing, QPoint(160, 90));
    ASSERT_GT((tracingLeft.topLeft() - tracingOpened.topLeft()).manhattanLength(), 100) << "the tracing pane moved";

    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    for (const QRect& left : {stencilsLeft, tracingLeft})
    {
        const xcb_window_t back = WindowSized(session, window, left.size());
        ASSERT_NE(back, XCB_WINDOW_NONE) << "a pane of " << left.width() << " x " << left.height() << " shows again";
        const QRect place = Geometry(session.Connection(), back);
        EXPECT_LE(std::abs(place.x() - left.x()), 1) << left.width() << " x " << left.height();
        EXPECT_LE(std::abs(place.y() - left.y()), 1) << left.width() << " x " << left.height();
    }
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace stencilpanexvfb
