// The selection tool of the real program, driven as a person drives it: a
// rectangle dragged with the selection tool shows its marching ants; the
// arrow keys move them a pixel, ten with Shift, and undo takes a move back;
// Escape in the middle of a drag leaves the selection as it was; and a brush
// stroke across the selection paints only inside it.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"

// Whether the program has caught up with the pointer after its start.
bool CaughtUp(CPigmoraSession& session, xcb_window_t window);

// Named, so that its helpers never meet another test file's in a unity build.
namespace selectionxvfb
{
constexpr uint32_t kSelSelectionToolCommand = 0xB2DFA082;
constexpr uint32_t kSelOilBrushCommand = 0xB2DFA06E;
const std::string kSelRest = "xdotool mousemove 1430 890";
// The rectangle's corners in the window's content, and the row where its
// left edge is looked for.
constexpr int kSelLeft = 400, kSelTop = 240, kSelRight = 620, kSelBottom = 440;
constexpr int kSelEdgeRow = 280;

bool SelDiffers(QRgb a, QRgb b)
{
    return picturechecks::Difference(a, b) > 20;
}

// The first column near the rectangle's left edge, on the edge row, that
// shows something the empty painting did not: the ants' left edge; -1 when
// none does.
int SelLeftEdge(const QImage& blank, const QImage& now)
{
    if (now.isNull() || now.size() != blank.size())
        return -1;
    for (int x = kSelLeft - 30; x <= kSelLeft + 30; ++x)
        if (SelDiffers(blank.pixel(x, kSelEdgeRow), now.pixel(x, kSelEdgeRow)))
            return x;
    return -1;
}

long SelChangedCount(const QImage& before, const QImage& after, const QRect& area)
{
    return picturechecks::ChangedCount(before, after, area, 20);
}

// The ants march, so the window never settles while they show: the edge is
// waited for instead. The last edge seen when the wanted one never comes.
int SelWaitForEdge(CPigmoraSession& session, xcb_window_t window, const QImage& blank,
                const std::function<bool(int)>& wanted)
{
    int edge = -1;
    const bool came = WaitUntil(
        [&]
        {
            edge = SelLeftEdge(blank, session.Capture(window));
            return wanted(edge);
        },
        kXvfbPatienceMs, 100);
    (void)came;
    return edge;
}

// The edge once the drag's own outline has gone: the same column in five
// captures in a row.
int SelSteadyEdge(CPigmoraSession& session, xcb_window_t window, const QImage& blank)
{
    int edge = -1, same = 0;
    (void)WaitUntil(
        [&]
        {
            const int now = SelLeftEdge(blank, session.Capture(window));
            same = now >= 0 && now == edge ? same + 1 : 0;
            edge = now;
            return same >= 4;
        },
        kXvfbPatienceMs, 100);
    return edge;
}
} // namespace selectionxvfb

using namespace selectionxvfb;

TEST(Pigmora, TheSelectionToolSelectsMovesByKeysCancelsWithEscapeAndKeepsPaintInside)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}));
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    ASSERT_TRUE(CaughtUp(session, window));
    ASSERT_TRUE(session.Run(kSelRest));
    const std::string id = std::to_string(window);

    ASSERT_TRUE(session.ChooseTool(window, "Selection", kSelSelectionToolCommand, kSelRest))
        << "the selection tool's command did not run";
    const QImage blank = session.Settled(window);
    ASSERT_EQ(SelLeftEdge(blank, blank), -1);

    // The rectangle, dragged in steps.
    std::string drag = "xdotool " + session.MoveTo(window, kSelLeft, kSelTop) + " mousedown 1";
    for (int step = 1; step <= 8; ++step)
        drag += " sleep 0.03 " +
                session.MoveTo(window, kSelLeft + (kSelRight - kSelLeft) * step / 8, kSelTop + (kSelBottom - kSelTop) * step / 8);
    ASSERT_TRUE(session.Run(drag + " sleep 0.1 mouseup 1"));
    ASSERT_TRUE(session.Run(kSelRest));
    const int edge = SelSteadyEdge(session, window, blank);
    ASSERT_GE(edge, kSelLeft - 3) << "no ants along the rectangle's left edge";
    ASSERT_LE(edge, kSelLeft + 3);

    // A pixel right, taken back, then ten.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key Right"));
    EXPECT_EQ(SelWaitForEdge(session, window, blank, [&](int e) { return e == edge + 1; }), edge + 1)
        << "the arrow moves the ants a pixel";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    EXPECT_EQ(SelWaitForEdge(session, window, blank, [&](int e) { return e == edge; }), edge)
        << "undo takes the move back";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key shift+Right"));
    EXPECT_EQ(SelWaitForEdge(session, window, blank, [&](int e) { return e == edge + 10; }), edge + 10)
        << "Shift and the arrow move the ants ten pixels";

    // Escape while a new rectangle is being dragged outside the selection.
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 150, 120) + " mousedown 1 sleep 0.05 " +
                            session.MoveTo(window, 200, 160) + " sleep 0.05 " + session.MoveTo(window, 260, 200) +
                            " sleep 0.1 keydown Escape sleep 0.3 " + session.MoveTo(window, 280, 220) +
                            " sleep 0.2 mouseup 1 sleep 0.05 keyup Escape"));
    ASSERT_TRUE(session.Run(kSelRest));
    EXPECT_EQ(SelWaitForEdge(session, window, blank, [&](int e) { return e == edge + 10; }), edge + 10)
        << "Escape leaves the selection where it was";

    // A brush stroke across the selection.
    ASSERT_TRUE(session.ChooseTool(window, "Oil Brush", kSelOilBrushCommand, kSelRest));
    const QImage before = session.Capture(window);
    constexpr int kSelRow = 360;
    std::string stroke = "xdotool " + session.MoveTo(window, kSelLeft - 150, kSelRow) + " mousedown 1";
    for (int step = 1; step <= 16; ++step)
        stroke += " sleep 0.03 " + session.MoveTo(window, kSelLeft - 150 + (kSelRight - kSelLeft + 300) * step / 16, kSelRow);
    ASSERT_TRUE(session.Run(stroke + " sleep 0.1 mouseup 1"));
    ASSERT_TRUE(session.Run(kSelRest));
    const QRect inside(kSelLeft + 30, kSelRow - 10, kSelRight - kSelLeft - 60, 20);
    const QRect leftOut(kSelLeft - 140, kSelRow - 40, 120, 80);
    // The brush's outline may still show where the stroke ended, beyond.
    const QRect rightOut(kSelRight + 30, kSelRow - 40, 80, 80);
    QImage painted;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            painted = session.Capture(window);
            return SelChangedCount(before, painted, inside) > long(inside.width()) * inside.height() * 9 / 10;
        },
        kXvfbPatienceMs, 100))
        << "the stroke paints inside the selection";
    // Paint that strayed would have landed by the time the stroke shows.
    const QImage& now = painted;
    EXPECT_EQ(SelChangedCount(before, now, leftOut), 0) << "no paint left of the selection";
    EXPECT_EQ(SelChangedCount(before, now, rightOut), 0) << "no paint right of the selection";
}
