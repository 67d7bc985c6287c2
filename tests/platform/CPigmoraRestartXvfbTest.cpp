// The painting a termination signal keeps, offered back at the next start of
// the real program, driven as a person drives it: the strokes painted before
// the end come back as they were when the painter says yes, nothing changes
// when the painter says no, and either way the kept file moves aside so that
// it is offered once.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace restartxvfb
{
namespace fs = std::filesystem;
using picturechecks::Changed;

// The restart painting's button that opens it.
constexpr int kOpenButton = 124801;
// Where the strokes go: well inside the painting, away from every pod.
const QRect kStrokeArea(500, 300, 360, 200);

// Paints a stroke from the point along the step, and waits until the window
// shows it.
void Stroke(CPigmoraSession& session, xcb_window_t window, QPoint from, QPoint step)
{
    const QImage before = session.Settled(window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, from.x(), from.y()) + " mousedown 1"));
    for (int k = 1; k <= 12; ++k)
        ASSERT_TRUE(session.Run("xdotool " +
                                session.MoveTo(window, from.x() + k * step.x(), from.y() + k * step.y()) +
                                " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_NE(session.Settled(window, [&](const QImage& now) { return now != before; }), before)
        << "the stroke shows";
}

// The window's picture once it rests, the pointer away from the painting.
QImage Rested(CPigmoraSession& session, xcb_window_t window,
              const std::function<bool(const QImage&)>& check = {})
{
    EXPECT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    return session.Settled(window, check);
}

// A few strokes painted, then the program ended by SIGTERM: the painting
// before the end and the blank one before the strokes.
struct SPainted
{
    QImage blank, painted;
};
SPainted PaintAndTerminate(CPigmoraSession& session)
{
    SPainted shots;
    EXPECT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    EXPECT_NE(window, XCB_WINDOW_NONE);
    if (window == XCB_WINDOW_NONE)
        return shots;
    shots.blank = Rested(session, window);
    Stroke(session, window, QPoint(520, 320), QPoint(25, 6));
    Stroke(session, window, QPoint(540, 480), QPoint(24, -10));
    Stroke(session, window, QPoint(700, 310), QPoint(-4, 14));
    shots.painted = Rested(session, window,
                           [&](const QImage& shot) { return Changed(shots.blank, shot, kStrokeArea) > 1500; });
    EXPECT_GT(Changed(shots.blank, shots.painted, kStrokeArea), 1500) << "the strokes painted";
    EXPECT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";
    return shots;
}

fs::path DataFile(const CPigmoraSession& session, const char* name)
{
    return session.Home() / "data" / "Pigmora" / name;
}

TEST(Pigmora, TheRestartPaintingIsOfferedAtTheNextStartAndYesBringsTheStrokesBack)
{
    CPigmoraSession session;
    const SPainted shots = PaintAndTerminate(session);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(fs::exists(DataFile(session, "QKRestart.ptg")));

    ASSERT_TRUE(session.Start({}, true));
    const xcb_window_t fresh = session.FindWindow("Untitled");
    ASSERT_NE(fresh, XCB_WINDOW_NONE);
    std::map<int, QRect> buttons = QuestionButtons(session, kRestartQuestion, 0);
    ASSERT_TRUE(buttons.count(kOpenButton)) << "the start asks";
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(buttons[kOpenButton].center().x()) + " " +
                            std::to_string(buttons[kOpenButton].center().y()) + " sleep 0.1 click 1"));

    const xcb_window_t window = session.FindWindow("Recovered Painting");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "the painting is open as a recovered one";
    const QImage recovered =
        Rested(session, window, [&](const QImage& shot) { return Changed(shots.painted, shot, kStrokeArea, 0) == 0; });
    EXPECT_EQ(Changed(shots.painted, recovered, kStrokeArea, 0), 0) << "the strokes, pixel for pixel";
    EXPECT_GT(Changed(shots.blank, recovered, kStrokeArea), 1500);
    EXPECT_FALSE(fs::exists(DataFile(session, "QKRestart.ptg"))) << "offered once";
    EXPECT_TRUE(fs::exists(DataFile(session, "QKRestart_Old.ptg")));

    // Recovered, it counts as unsaved: closing asks.
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
    EXPECT_FALSE(fs::exists(DataFile(session, "QKRestart.ptg"))) << "nothing kept again";
}

TEST(Pigmora, NoToTheRestartPaintingLeavesTheBlankPaintingAndMovesTheFileAside)
{
    CPigmoraSession session;
    const SPainted shots = PaintAndTerminate(session);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(fs::exists(DataFile(session, "QKRestart.ptg")));

    ASSERT_TRUE(session.Start({}, true));
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    std::map<int, QRect> buttons = QuestionButtons(session, kRestartQuestion, 0);
    ASSERT_TRUE(buttons.count(kRestartDontOpenButton)) << "the start asks";
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(buttons[kRestartDontOpenButton].center().x()) + " " +
                            std::to_string(buttons[kRestartDontOpenButton].center().y()) + " sleep 0.1 click 1"));
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(DataFile(session, "QKRestart.ptg")); })) << "moved aside";
    EXPECT_TRUE(fs::exists(DataFile(session, "QKRestart_Old.ptg")));

    const QImage after =
        Rested(session, window, [&](const QImage& shot) { return Changed(shots.blank, shot, kStrokeArea, 0) == 0; });
    EXPECT_EQ(Changed(shots.blank, after, kStrokeArea, 0), 0) << "the painting stays blank";
    // Unchanged, it ends without asking.
    EXPECT_EQ(session.Close(window), 0);
}
} // namespace restartxvfb
