// The transform overlay of the real program, driven as a person drives it:
// "Transform Layer" from the Layer menu puts the frame round the painted
// part of the layer; choosing another tool from the Tools menu applies the
// transform and takes the frame away; Ctrl+Z afterwards goes on through the
// history as before. A drag of the frame's corner scales the layer about
// its middle; Escape puts it back, and the apply item of the frame's
// right-button menu keeps the scaled layer.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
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
namespace transformxvfb
{
constexpr uint32_t kTransformLayerCommand = 0xB2DFA059;
constexpr uint32_t kPencilCommand = 0xB2DFA06F;
// Where the pointer rests, off the painting's middle.
const std::string kRest = "xdotool mousemove 1430 890";
// Where the strokes lie, with room for the frame round them and away from
// the pods and panels at the window's edges.
const QRect kWatched(250, 120, 700, 420);

// The bounds of the pixels of the area that differ between the pictures.
QRect ChangedWithin(const QImage& before, const QImage& after, const QRect& area)
{
    QRect changed;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picturechecks::Difference(before.pixel(x, y), after.pixel(x, y)) > 6)
                changed |= QRect(x, y, 1, 1);
    return changed;
}

// A straight stroke of the brush between the points; the picture once the
// stroke has ended. A busy program may still be catching up with the
// pointer when its picture stops changing a while, and draw the stroke's
// end later: the brush outline seen round a later point of the pointer
// tells that the release has been handled.
QImage Stroke(CPigmoraSession& session, xcb_window_t window, QPoint from, QPoint to)
{
    EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, from.x(), from.y()) + " mousedown 1"));
    for (int step = 1; step <= 16; ++step)
    {
        const QPoint p = from + (to - from) * step / 16;
        EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, p.x(), p.y()) + " sleep 0.03"));
    }
    EXPECT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    EXPECT_TRUE(CaughtUp(session, window)) << "the program did not catch up with the release";
    EXPECT_TRUE(session.Run(kRest));
    return session.Settled(window);
}

// The frame's lines in a difference of pictures: the outermost rows and
// columns of the area where a good part of the span changed (the dashes
// leave gaps; the handles are short).
QRect FrameLines(const QImage& before, const QImage& after, const QRect& area, int least)
{
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (picturechecks::Changed(before, after, QRect(area.left(), y, area.width(), 1)) >= least)
            (top < 0 ? top : bottom) = y;
    for (int x = area.left(); x <= area.right(); ++x)
        if (picturechecks::Changed(before, after, QRect(x, area.top(), 1, area.height())) >= least)
            (left < 0 ? left : right) = x;
    if (top < 0 || bottom < 0 || left < 0 || right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool Ran(const CPigmoraSession& session, uint32_t command)
{
    return WaitUntil(
        [&]
        {
            const std::vector<uint32_t> commands = session.Commands();
            return std::find(commands.begin(), commands.end(), command) != commands.end();
        });
}

// A drag of the pointer between the points with the left button, in steps,
// and the pointer at rest afterwards.
void Drag(CPigmoraSession& session, xcb_window_t window, QPoint from, QPoint to)
{
    EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, from.x(), from.y()) + " mousedown 1"));
    for (int step = 1; step <= 12; ++step)
    {
        const QPoint p = from + (to - from) * step / 12;
        EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, p.x(), p.y()) + " sleep 0.03"));
    }
    EXPECT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    EXPECT_TRUE(CaughtUp(session, window)) << "the program did not catch up with the release";
    EXPECT_TRUE(session.Run(kRest));
}

// "Transform Layer" from the Layer menu: the frame once it shows round the
// paint (empty when none shows).
QRect Frame(CPigmoraSession& session, xcb_window_t window, const QImage& painted, const QRect& paint)
{
    EXPECT_TRUE(session.ClickBarItem(window, "Layer") && session.ClickMenuItem("Transform Layer"));
    EXPECT_TRUE(session.Run(kRest));
    const QImage framed = session.Settled(
        window, [&](const QImage& now) { return !ChangedWithin(painted, now, kWatched).isEmpty(); });
    return FrameLines(painted, framed, kWatched, std::min(paint.width(), paint.height()) / 3);
}

// The frame's bottom-right corner dragged away from its middle to half as
// far again: the picture once the frame has grown.
QImage ScaleByDrag(CPigmoraSession& session, xcb_window_t window, const QImage& painted, const QRect& frame)
{
    const QPoint corner = frame.bottomRight(), middle = frame.center();
    Drag(session, window, corner, middle + (corner - middle) * 3 / 2);
    return session.Settled(window,
                           [&](const QImage& now)
                           {
                               const QRect grown = FrameLines(painted, now, kWatched, frame.height() / 2);
                               return grown.width() > frame.width() * 5 / 4;
                           });
}
} // namespace transformxvfb

TEST(Pigmora, TransformLayerFramesThePaintAnotherToolAppliesItAndUndoGoesOnThroughTheHistory)
{
    namespace tx = transformxvfb;
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}));
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    ASSERT_TRUE(CaughtUp(session, window));
    ASSERT_TRUE(session.Run(tx::kRest));
    const std::string id = std::to_string(window);

    // Two strokes, so that undo has one to take back and one to leave.
    const QImage blank = session.Settled(window);
    const QImage first = tx::Stroke(session, window, {400, 250}, {590, 380});
    const QImage painted = tx::Stroke(session, window, {700, 250}, {800, 440});
    const QRect paint = tx::ChangedWithin(blank, painted, tx::kWatched);
    ASSERT_FALSE(paint.isEmpty()) << "the strokes left no paint";
    ASSERT_TRUE(tx::kWatched.adjusted(30, 30, -30, -30).contains(paint))
        << paint.x() << "," << paint.y() << " " << paint.width() << "x" << paint.height();

    ASSERT_TRUE(session.ClickBarItem(window, "Layer") && session.ClickMenuItem("Transform Layer"));
    ASSERT_TRUE(session.Run(tx::kRest));
    ASSERT_TRUE(tx::Ran(session, tx::kTransformLayerCommand)) << "the command did not run";
    const QImage framed = session.Settled(
        window, [&](const QImage& now) { return !tx::ChangedWithin(painted, now, tx::kWatched).isEmpty(); });
    const QRect frame = tx::FrameLines(painted, framed, tx::kWatched, std::min(paint.width(), paint.height()) / 3);
    ASSERT_FALSE(frame.isEmpty()) << "no frame showed";
    // The frame lies round the paint of both strokes, close to it.
    EXPECT_TRUE(frame.contains(paint.adjusted(2, 2, -2, -2)))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_TRUE(paint.adjusted(-12, -12, 12, 12).contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // The frame and its handles alone change: the paint inside stays, and
    // nothing shows beyond the handles.
    constexpr int kHandle = 10;
    EXPECT_EQ(picturechecks::Changed(painted, framed, frame.adjusted(kHandle, kHandle, -kHandle, -kHandle)), 0);
    EXPECT_TRUE(frame.adjusted(-kHandle, -kHandle, kHandle, kHandle)
                    .contains(tx::ChangedWithin(painted, framed, tx::kWatched)));

    // Another tool applies the transform and the frame goes; the unchanged
    // transform leaves the painting as it was.
    ASSERT_TRUE(session.ClickBarItem(window, "Tools") && session.ClickMenuItem("Pencil"));
    ASSERT_TRUE(session.Run(tx::kRest));
    ASSERT_TRUE(tx::Ran(session, tx::kPencilCommand)) << "the pencil's command did not run";
    const QImage applied = session.Settled(
        window, [&](const QImage& now) { return tx::ChangedWithin(painted, now, tx::kWatched).isEmpty(); });
    EXPECT_TRUE(tx::ChangedWithin(painted, applied, tx::kWatched).isEmpty()) << "the frame stayed or the paint changed";

    // Undo takes back the second stroke alone: the transform neither ate
    // the history nor left the layer half moved.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage undone = session.Settled(
        window, [&](const QImage& now) { return tx::ChangedWithin(first, now, tx::kWatched).isEmpty(); });
    EXPECT_TRUE(tx::ChangedWithin(first, undone, tx::kWatched).isEmpty()) << "undo did not give the first stroke back";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage bare = session.Settled(
        window, [&](const QImage& now) { return tx::ChangedWithin(blank, now, tx::kWatched).isEmpty(); });
    EXPECT_TRUE(tx::ChangedWithin(blank, bare, tx::kWatched).isEmpty()) << "a second undo left paint";
}

TEST(Pigmora, ACornerDragScalesTheLayerEscapePutsItBackAndTheMenusApplyKeepsIt)
{
    namespace tx = transformxvfb;
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}));
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "Xvfb and xdotool are part of the machine's packages";
    ASSERT_TRUE(CaughtUp(session, window));
    ASSERT_TRUE(session.Run(tx::kRest));
    const std::string id = std::to_string(window);

    const QImage blank = session.Settled(window);
    const QImage painted = tx::Stroke(session, window, {440, 260}, {560, 360});
    const QRect paint = tx::ChangedWithin(blank, painted, tx::kWatched);
    ASSERT_FALSE(paint.isEmpty()) << "the stroke left no paint";

    // The drag grows the frame; Escape takes it away with the layer as it
    // was.
    QRect frame = tx::Frame(session, window, painted, paint);
    ASSERT_FALSE(frame.isEmpty()) << "no frame showed";
    const QImage scaled = tx::ScaleByDrag(session, window, painted, frame);
    const QRect grown = tx::FrameLines(painted, scaled, tx::kWatched, frame.height() / 2);
    ASSERT_GT(grown.width(), frame.width() * 5 / 4) << "the corner drag did not scale the frame";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key Escape"));
    const QImage reverted = session.Settled(
        window, [&](const QImage& now) { return tx::ChangedWithin(painted, now, tx::kWatched).isEmpty(); });
    EXPECT_TRUE(tx::ChangedWithin(painted, reverted, tx::kWatched).isEmpty()) << "Escape left the layer changed";

    // Again, and the right-button menu's apply item keeps the layer half as
    // large again about its middle.
    frame = tx::Frame(session, window, painted, paint);
    ASSERT_FALSE(frame.isEmpty()) << "no frame showed the second time";
    (void)tx::ScaleByDrag(session, window, painted, frame);
    const QPoint inside = paint.center();
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, inside.x(), inside.y()) + " click 3"));
    ASSERT_TRUE(session.ClickMenuItem("Apply Transform")) << "the frame's menu did not offer its apply item";
    ASSERT_TRUE(session.Run(tx::kRest));
    const auto applied = [&](const QImage& now) {
        const QRect bounds = tx::ChangedWithin(blank, now, tx::kWatched);
        // No frame round it any more: the stroke runs down to the right, so
        // the top-right corner of what changed is bare, where the frame
        // would have its handle.
        return bounds.width() > paint.width() * 5 / 4 &&
               picturechecks::Changed(blank, now, QRect(bounds.right() - 12, bounds.top(), 12, 12)) == 0;
    };
    const QImage kept = session.Settled(window, applied);
    ASSERT_TRUE(applied(kept)) << "the frame stayed, or the layer did not keep its scale";
    const QRect bounds = tx::ChangedWithin(blank, kept, tx::kWatched);
    EXPECT_NEAR(double(bounds.width()) / paint.width(), 1.5, 0.15);
    EXPECT_NEAR(double(bounds.height()) / paint.height(), 1.5, 0.15);
    EXPECT_NEAR(bounds.center().x(), paint.center().x(), 8);
    EXPECT_NEAR(bounds.center().y(), paint.center().y(), 8);
}
