// The real program's tool settings pane, driven as a painter drives it:
// opened from the Window menu with the oil brush in hand, a slider dragged
// to its end changing the next stroke, another tool chosen with its key
// rebuilding the pane, and the pane back at the next start for the tool in
// hand.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace toolsettingsxvfb
{
using picturechecks::Changed;
using pickersession::Rest;
using pickersession::Stroke;

// Where the pane's contents lie in its window (under the frame strip), and
// the layout we author: the header is 40 high with a pixel under it, a
// slider's strip 50 and a toggle's 34; a slider stands 7 pixels into its
// strip and 10 down, its track 80 pixels into it. The oil brush's settings:
// weight, thinning and paint load (sliders), dry paint and auto-clean
// (toggles), then the head aspect slider, whose track starts near the
// point taken here.
const QPoint kContents(0, 24);
constexpr int kHeadAspectTop = 41 + 3 * 50 + 2 * 34;
const QPoint kHeadAspectTrack(1 + 7 + 84, kHeadAspectTop + 10 + 15);

QPoint At(const SPane& pane, QPoint contents)
{
    return pane.place.topLeft() + kContents + contents;
}

// The pixels a stroke from (x, y) changed in its area.
int StrokeCover(CPigmoraSession& session, xcb_window_t window, int x, int y)
{
    const QRect area(x - 40, y - 40, 16 * 15 + 80, 16 * 4 + 80);
    (void)Rest(session, window, 300);
    const QImage before = session.Settled(window);
    if (!Stroke(session, window, x, y) || !Rest(session, window, 300))
        return -1;
    const QImage after = session.Settled(window, [&](const QImage& shot) { return Changed(before, shot, area) > 100; });
    return Changed(before, after, area);
}

TEST(Pigmora, TheToolSettingsPaneChangesTheNextStrokeAndFollowsTheToolInHand)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    // The oil brush's stroke as it starts.
    const int before = StrokeCover(session, window, 60, 60);
    ASSERT_GT(before, 200) << "the oil brush paints";

    // Window > Tool Settings opens the pane with the oil brush's sliders.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Tool Settings"));
    const SPane pane = FindPane(session, window, 300);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the tool settings pane shows in a window of its own";
    const QImage oil = PaneShot(session, pane);
    ASSERT_FALSE(oil.isNull());
    EXPECT_GT(pane.place.height(), kContents.y() + kHeadAspectTop + 50) << "every oil brush setting has a strip";

    // The head aspect slider, at its right end as the brush starts, dragged
    // to its left end: a press on the track takes the grip there.
    const QPoint grip = At(pane, kHeadAspectTrack);
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x()) + " " + std::to_string(grip.y()) +
                            " mousedown 1"));
    for (int dx = 10; dx <= 100; dx += 10)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x() - dx) + " " +
                                std::to_string(grip.y()) + " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    const QRect strip(0, kContents.y() + kHeadAspectTop, pane.place.width(), 50);
    const QImage dragged = PaneShot(session, pane, [&](const QImage& shot) { return Changed(oil, shot, strip) > 50; });
    EXPECT_GT(Changed(oil, dragged, strip), 50) << "the slider moved";

    // The next stroke, elsewhere, is laid with the flattened head: a
    // markedly narrower trail.
    const int after = StrokeCover(session, window, 60, 260);
    ASSERT_GT(after, 0);
    EXPECT_LT(after, before * 4 / 5) << "before " << before << ", after " << after;

    // The pencil's key: the pane shows the pencil's settings instead.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key p"));
    QRect place;
    (void)WaitUntil(
        [&]
        {
            place = Geometry(session.Connection(), pane.window);
            return place.height() != pane.place.height();
        },
        kXvfbPatienceMs, 100);
    EXPECT_NE(place.height(), pane.place.height()) << "the pane was rebuilt for the pencil";

    // The pane comes back at the next start where it was, for the tool in
    // hand.
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    ASSERT_TRUE(session.Start({}, true));
    const xcb_window_t again = session.FindWindow("Untitled");
    ASSERT_NE(again, XCB_WINDOW_NONE);
    // The pencil is still in hand: its pane is lower than the oil brush's.
    const SPane back = FindPane(session, again, 200);
    ASSERT_NE(back.window, XCB_WINDOW_NONE) << "the pane shows again at the start";
    EXPECT_EQ(back.place.height(), place.height()) << "with the pencil's settings";
    // Where it stood after the rebuild, not where the oil brush's taller
    // pane had its centre.
    EXPECT_LE(std::abs(back.place.x() - place.x()), 1);
    EXPECT_LE(std::abs(back.place.y() - place.y()), 1);
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace toolsettingsxvfb
