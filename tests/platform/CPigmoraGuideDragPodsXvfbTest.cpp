// A stencil of the real program dragged across a pod, as a painter moves a
// ruler with the space bar held: the pod under the pointer steps aside
// while the drag lasts, also once the pointer has left it, and comes back
// when the button is let go, as the pods do for a stroke. The pods are read
// from the picture the X server holds of the window: the bar of a pod is
// grey with a touch of blue, the paper grey with a touch of yellow, and a
// ruler grey without either.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRect>

#include "PigmoraSession.h"
#include "QtTestSupport.h"
#include "StencilSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace guidedragpodsxvfb
{
using namespace stencilsession;

bool PodGrey(QRgb c)
{
    return qRed(c) == qGreen(c) && qBlue(c) > qRed(c) && qBlue(c) - qRed(c) <= 10 &&
           qRed(c) >= 0xB0;
}

// The share of the patch's pixels that are a pod's bar, in percent.
int PodShare(const QImage& shot, const QRect& patch)
{
    if (!shot.rect().contains(patch) || patch.isEmpty())
        return 0;
    int pod = 0;
    for (int y = patch.top(); y <= patch.bottom(); ++y)
        for (int x = patch.left(); x <= patch.right(); ++x)
            pod += PodGrey(shot.pixel(x, y));
    return pod * 100 / (patch.width() * patch.height());
}

// A patch of each pod that stands at the window's right edge: a strip of
// its right end, clear of its label and icon, over the rows where the bar
// shows.
std::vector<QRect> RightPods(const QImage& shot)
{
    constexpr int kLeast = 20; // a pod is 30 or 34 rows high
    const QRect strip(shot.width() - 36, 0, 20, shot.height());
    std::vector<QRect> pods;
    int run = 0;
    for (int y = 0; y <= shot.height(); ++y)
    {
        const bool bar =
            y < shot.height() && PodShare(shot, QRect(strip.left(), y, strip.width(), 1)) >= 90;
        if (bar)
            ++run;
        else
        {
            if (run >= kLeast)
                pods.push_back(QRect(strip.left(), y - run + 3, strip.width(), run - 6));
            run = 0;
        }
    }
    return pods;
}

// The share of the patch that shows the pod, once it passes the check; the
// last share seen when that does not come in time.
int PodShareOnceItIs(CPigmoraSession& session, xcb_window_t window, const QRect& patch,
                     const std::function<bool(int)>& check)
{
    int share = -1;
    (void)WaitUntil(
        [&]
        {
            share = PodShare(session.Capture(window), patch);
            return check(share);
        },
        kXvfbPatienceMs, 50);
    return share;
}

std::string At(CPigmoraSession& session, xcb_window_t window, QPointF p)
{
    return session.MoveTo(window, int(std::lround(p.x())), int(std::lround(p.y())));
}

// The pointer taken with the button held from one point to another in
// small steps.
bool Move(CPigmoraSession& session, xcb_window_t window, QPointF from, QPointF to)
{
    for (int step = 1; step <= 12; ++step)
        if (!session.Run("xdotool " + At(session, window, from + (to - from) * step / 12.0) +
                         " sleep 0.02"))
            return false;
    return true;
}

TEST(Pigmora, AStencilDraggedAcrossAPodHasItStepAsideUntilTheDragEnds)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const auto rest = [&] { return session.Run("xdotool " + session.MoveTo(window, 3, 700)); };
    ASSERT_TRUE(rest());
    const QImage bare = session.Settled(window);

    ASSERT_TRUE(CreateRuler(session, window));
    ASSERT_EQ(Stencils(session, 1).size(), 1u) << "the ruler is made";
    ASSERT_TRUE(rest());
    // The pods as they stand for the drag, in a picture that shows them,
    // and where the ruler lies once it shows: a new ruler is told where it
    // lands and again where it is moved to keep it in the window, and a
    // busy program can show it a while after it told.
    std::vector<SStencil> made;
    const QImage ruled = session.Settled(window,
                                         [&](const QImage& shot)
                                         {
                                             made = Stencils(session, 1);
                                             return !RightPods(shot).empty() && made.size() == 1 &&
                                                    Reachable(made[0], bare, shot);
                                         });
    ASSERT_EQ(made.size(), 1u);
    const std::vector<QRect> pods = RightPods(ruled);
    ASSERT_FALSE(pods.empty()) << "the pods stand at the window's right edge";
    const QRect pod = pods.front();
    const std::optional<QPointF> body = Reachable(made[0], bare, ruled);
    ASSERT_TRUE(body) << "no pane hides the whole ruler";

    // Pressed on the ruler with the space bar held and taken over the pod:
    // the pod goes, where a pod left in place would show over the ruler.
    const QPointF over = QRectF(pod).center();
    ASSERT_TRUE(session.Run("xdotool " + At(session, window, *body) +
                            " sleep 0.1 keydown space sleep 0.1 mousedown 1"));
    ASSERT_TRUE(Move(session, window, *body, over));
    EXPECT_LT(PodShareOnceItIs(session, window, pod, [](int share) { return share < 20; }), 20)
        << "the pod steps aside from the pointer";
    // Taken on, far from the pod: once the ruler shows there with the
    // pointer, the pod is still away, the paper showing where it stood.
    const QSize size = session.Size(window);
    const QPointF away(size.width() * 0.3, size.height() * 0.3);
    ASSERT_TRUE(Move(session, window, over, away));
    QImage shot;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            shot = session.Capture(window);
            return Shows(bare, shot, away);
        }))
        << "the ruler follows the pointer";
    EXPECT_LT(PodShare(shot, pod), 20) << "the pod stays aside while the drag lasts";

    // Let go: the pod comes back, and the ruler lies where the drag left it.
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1 sleep 0.1 keyup space"));
    EXPECT_GE(PodShareOnceItIs(session, window, pod, [](int share) { return share >= 90; }), 90)
        << "the pod comes back when the drag ends";
    const std::vector<SStencil> moved =
        Stencils(session, 1, [&](const std::vector<SStencil>& s) { return s[0].a != made[0].a; });
    ASSERT_EQ(moved.size(), 1u);
    const QPointF by = moved[0].a - made[0].a;
    EXPECT_NEAR(by.x(), away.x() - body->x(), 3.0) << "the ruler went with the drag";
    EXPECT_NEAR(by.y(), away.y() - body->y(), 3.0);
    EXPECT_TRUE(session.AnswerClose(window, "n"));
}
} // namespace guidedragpodsxvfb
