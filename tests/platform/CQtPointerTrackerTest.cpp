#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "CQtPointerTracker.h"
#include "QtTestSupport.h"

// On Qt's offscreen platform, moving the pointer (QCursor::setPos) sends the
// crossings and the move to the windows as a window system does, and asking
// where it is costs nothing; the tracker's count of questions stands for the
// round trips it would make to an X server.
namespace
{
class CPointerTrackerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Window.setGeometry(100, 100, 200, 200);
        ASSERT_TRUE(ShownOnScreen(m_Window));
    }
    // The window system's events still queued would reach the next test's
    // application.
    void TearDown() override { QCoreApplication::processEvents(); }
    // Moves the pointer and lets the events it makes arrive.
    static void MoveTo(int x, int y)
    {
        QCursor::setPos(x, y);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The questions the calls asked of the server.
    long Questions(const std::function<void()>& calls)
    {
        const long before = m_Tracker.Asked();
        calls();
        return m_Tracker.Asked() - before;
    }

    QApplication m_Application{g_argc, g_argv};
    QWidget m_Window;
    CQtPointerTracker m_Tracker;
};
} // namespace

TEST_F(CPointerTrackerTest, InsideAWindowThePositionIsAskedOnceAndHeldUntilThePointerMoves)
{
    MoveTo(150, 160);
    ASSERT_TRUE(m_Tracker.Followed()) << "the pointer entered the window";
    QElapsedTimer clock;
    clock.start();
    const long asked = Questions(
        [&]
        {
            for (int k = 0; k < 100; ++k)
                EXPECT_EQ(m_Tracker.Position(), QPoint(150, 160));
        });
    // Once, and once more for every recheck period the loop took.
    EXPECT_LE(asked, 1 + clock.elapsed() / CQtPointerTracker::kRecheckMs);

    MoveTo(210, 220);
    EXPECT_EQ(Questions([&] { EXPECT_EQ(m_Tracker.Position(), QPoint(210, 220)); }), 1)
        << "a move inside the window asks again";
}

TEST_F(CPointerTrackerTest, OutsideTheWindowsEveryQuestionIsAskedExceptTheIdleSteps)
{
    MoveTo(150, 160);
    MoveTo(20, 30);
    ASSERT_FALSE(m_Tracker.Followed()) << "the pointer left the window";
    // Nothing tells of motion out here: a drag loop's question is answered
    // afresh each time.
    EXPECT_EQ(Questions(
                  [&]
                  {
                      EXPECT_EQ(m_Tracker.Position(), QPoint(20, 30));
                      EXPECT_EQ(m_Tracker.Position(), QPoint(20, 30));
                  }),
              2);
    QElapsedTimer clock;
    clock.start();
    const long asked = Questions(
        [&]
        {
            for (int k = 0; k < 100; ++k)
                EXPECT_EQ(m_Tracker.Position(true), QPoint(20, 30));
        });
    EXPECT_LE(asked, clock.elapsed() / CQtPointerTracker::kRecheckMs)
        << "the idle step takes the last answer";

    // Coming back in is told by the crossing.
    MoveTo(120, 130);
    EXPECT_TRUE(m_Tracker.Followed());
    EXPECT_EQ(m_Tracker.Position(true), QPoint(120, 130));
}

TEST_F(CPointerTrackerTest, AWarpAndTheRecheckPeriodEachAskAgain)
{
    MoveTo(150, 160);
    (void)m_Tracker.Position();
    // The server moves the pointer; no event has arrived yet.
    QCursor::setPos(170, 180);
    m_Tracker.Warped();
    EXPECT_EQ(Questions([&] { EXPECT_EQ(m_Tracker.Position(true), QPoint(170, 180)); }), 1);

    // A leave the server kept from us (another client grabbed the pointer)
    // heals once the answer is old enough.
    QThread::msleep(CQtPointerTracker::kRecheckMs + 20);
    EXPECT_EQ(Questions([&] { (void)m_Tracker.Position(true); }), 1);
}

// While a modal window shows, Qt keeps the crossings of the windows it
// blocks from us: an answer inside one of them is not followed by events,
// so even the idle step asks again, and sees the pointer leave.
TEST_F(CPointerTrackerTest, AnAnswerInsideAWindowNoCrossingToldOfIsAskedAgain)
{
    MoveTo(20, 30);
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.setGeometry(400, 400, 50, 50);
    ASSERT_TRUE(ShownOnScreen(modal));
    MoveTo(150, 160);
    ASSERT_FALSE(m_Tracker.Followed()) << "the crossing into the blocked window was kept from us";
    EXPECT_EQ(Questions([&] { EXPECT_EQ(m_Tracker.Position(true), QPoint(150, 160)); }), 1);
    EXPECT_EQ(Questions([&] { EXPECT_EQ(m_Tracker.Position(true), QPoint(150, 160)); }), 1);
    QCursor::setPos(20, 30);
    EXPECT_EQ(m_Tracker.Position(true), QPoint(20, 30)) << "the move out is seen at once";
}
