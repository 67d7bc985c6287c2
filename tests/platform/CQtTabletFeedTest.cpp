#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "CQtTabletFeed.h"
#include "QtTestSupport.h"

// The stand-in tablet of the end-to-end checks: what its lines say, and
// that they reach a window as a tablet's events do, whatever else the file
// holds.
namespace
{
using Log = std::vector<std::string>;

std::string TabletFeedName(QEvent::Type type)
{
    switch (type)
    {
    case QEvent::TabletPress:
        return "tablet press";
    case QEvent::TabletMove:
        return "tablet move";
    case QEvent::TabletRelease:
        return "tablet release";
    case QEvent::MouseButtonPress:
        return "mouse press";
    case QEvent::MouseMove:
        return "mouse move";
    case QEvent::MouseButtonRelease:
        return "mouse release";
    case QEvent::TabletEnterProximity:
        return "enter";
    case QEvent::TabletLeaveProximity:
        return "leave";
    default:
        return "other";
    }
}

// A view that takes no tablet event, as the content view does, and writes
// down what reaches it. (Qt gives a hovering stylus's events only to a
// child of the window, as the content view is.)
class CTabletFeedWindow : public QWidget
{
public:
    CTabletFeedWindow(Log& log, QWidget* parent) : QWidget(parent), m_Log(log)
    {
        // Hovering, as the content view follows it.
        setAttribute(Qt::WA_TabletTracking, true);
        setMouseTracking(true);
    }
    // Run inside a press, as the stroke's loop runs.
    std::function<void()> m_OnPress;

protected:
    void tabletEvent(QTabletEvent* event) override
    {
        m_Log.push_back(TabletFeedName(event->type()) + " " + std::to_string(event->position().toPoint().x()) +
                        "," + std::to_string(event->position().toPoint().y()) + " " +
                        std::to_string(int(event->pressure() * 100 + 0.5)) + " id " +
                        std::to_string(event->pointingDevice()->uniqueId().numericId()));
        event->ignore();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        Mouse(event);
        // Once: the loop's own press must not run it again.
        if (const std::function<void()> hook = std::exchange(m_OnPress, nullptr))
            hook();
    }

    void mouseMoveEvent(QMouseEvent* event) override { Mouse(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Mouse(event); }

private:
    void Mouse(QMouseEvent* event)
    {
        const QPointingDevice* device = event->pointingDevice();
        const bool stylus = device && device->type() == QInputDevice::DeviceType::Stylus;
        m_Log.push_back(TabletFeedName(event->type()) + " " + std::to_string(event->position().toPoint().x()) +
                        "," + std::to_string(event->position().toPoint().y()) + (stylus ? " stylus" : " mouse") +
                        (event->buttons() & Qt::LeftButton ? " held" : ""));
    }
    Log& m_Log;
};

// Writes down the proximity events the application is told of.
class CTabletFeedProximity : public QObject
{
public:
    explicit CTabletFeedProximity(Log& log) : m_Log(log) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() &&
            (event->type() == QEvent::TabletEnterProximity || event->type() == QEvent::TabletLeaveProximity))
        {
            const auto* tablet = static_cast<QTabletEvent*>(event);
            m_Log.push_back(TabletFeedName(event->type()) + " " +
                            std::to_string(tablet->pointingDevice()->uniqueId().numericId()) +
                            (tablet->pointerType() == QPointingDevice::PointerType::Eraser ? " eraser" : ""));
        }
        return false;
    }

private:
    Log& m_Log;
};

class CQtTabletFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Top.setGeometry(100, 80, 200, 150);
        m_View.setGeometry(0, 0, 200, 150);
        m_Top.show();
        (void)WaitUntil([&] { return m_Top.isVisible() && m_Top.windowHandle(); });
        QCoreApplication::processEvents();
        m_Origin = m_View.mapToGlobal(QPoint(0, 0));
        m_csPath = (std::filesystem::temp_directory_path() / ("tablet-feed-" + std::to_string(getpid()))).string();
        std::filesystem::remove(m_csPath);
    }
    void TearDown() override { std::filesystem::remove(m_csPath); }

    // A line at a point of the window.
    std::string At(const char* verb, int x, int y, const char* rest) const
    {
        return std::string(verb) + " " + std::to_string(m_Origin.x() + x) + " " + std::to_string(m_Origin.y() + y) +
               " " + rest + "\n";
    }
    void Append(const std::string& text) const
    {
        std::ofstream out(m_csPath, std::ios::app | std::ios::binary);
        out << text;
    }

    QApplication m_Application{g_argc, g_argv};
    Log m_Log;
    QWidget m_Top;
    CTabletFeedWindow m_View{m_Log, &m_Top};
    QPoint m_Origin;
    std::string m_csPath;
};

TEST(CQtTabletFeedParse, ALineIsAnEventOnlyWithEveryFieldInRange)
{
    const struct
    {
        const char* line;
        bool parsed;
        QEvent::Type type;
        double x, pressure;
        uint64_t id;
        bool eraser;
    } cases[] = {
        {"press 10 20 0.5 7 pen", true, QEvent::TabletPress, 10, 0.5, 7, false},
        {"  move\t10.5  20 1 0x1122334455667788 eraser\r", true, QEvent::TabletMove, 10.5, 1.0, 0x1122334455667788u,
         true},
        {"release -3 20 0 18446744073709551615 pen", true, QEvent::TabletRelease, -3, 0.0, ~uint64_t(0), false},
        {"", false, QEvent::None, 0, 0, 0, false},
        {"hover 10 20 0.5 7 pen", false, QEvent::None, 0, 0, 0, false},
        {"press 10 20 0.5 7", false, QEvent::None, 0, 0, 0, false},
        {"press 10 20 0.5 7 pen extra", false, QEvent::None, 0, 0, 0, false},
        {"press 10 20 1.5 7 pen", false, QEvent::None, 0, 0, 0, false},
        {"press 10 20 -0.1 7 pen", false, QEvent::None, 0, 0, 0, false},
        {"press 10 20 nan 7 pen", false, QEvent::None, 0, 0, 0, false},
        {"press inf 20 0.5 7 pen", false, QEvent::None, 0, 0, 0, false},
        {"press 10 2e7 0.5 7 pen", false, QEvent::None, 0, 0, 0, false},
        {"press 10 20 0.5 -7 pen", false, QEvent::None, 0, 0, 0, false},
        {"press 10 20 0.5 seven pen", false, QEvent::None, 0, 0, 0, false},
        {"press 10 20 0.5 18446744073709551616 pen", false, QEvent::None, 0, 0, 0, false},
        {"press 10 20 0.5 7 mouse", false, QEvent::None, 0, 0, 0, false},
        {"PRESS 10 20 0.5 7 pen", false, QEvent::None, 0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        const std::optional<CQtTabletFeed::SLine> line = CQtTabletFeed::Parse(QByteArray(c.line));
        ASSERT_EQ(line.has_value(), c.parsed) << c.line;
        if (!line)
            continue;
        EXPECT_EQ(line->type, c.type) << c.line;
        EXPECT_EQ(line->global.x(), c.x) << c.line;
        EXPECT_EQ(line->global.y(), 20.0) << c.line;
        EXPECT_EQ(line->pressure, c.pressure) << c.line;
        EXPECT_EQ(line->uniqueId, c.id) << c.line;
        EXPECT_EQ(line->pointer == QPointingDevice::PointerType::Eraser, c.eraser) << c.line;
    }
}

TEST_F(CQtTabletFeedTest, AStrokeReachesTheWindowAsATabletsEventsAndTheMouseEventsMadeOfThem)
{
    Log proximity;
    CTabletFeedProximity watch(proximity);
    CQtTabletFeed feed(QString::fromStdString(m_csPath));
    EXPECT_EQ(feed.Poll(), 0) << "no file yet";
    Append(At("move", 5, 6, "0 11 pen"));
    Append(At("press", 10, 20, "0.25 11 pen"));
    // Half a line waits for its end.
    const std::string move = At("move", 30, 40, "0.75 11 pen");
    Append(move.substr(0, 9));
    EXPECT_EQ(feed.Poll(), 2);
    Append(move.substr(9));
    Append(At("release", 30, 40, "0 11 pen"));
    Append(At("move", 50, 60, "0 12 eraser"));
    EXPECT_EQ(feed.Poll(), 3);
    EXPECT_EQ(m_Log, Log({"tablet move 5,6 0 id 11", "mouse move 5,6 stylus", "tablet press 10,20 25 id 11",
                          "mouse press 10,20 stylus held", "tablet move 30,40 75 id 11",
                          "mouse move 30,40 stylus held", "tablet release 30,40 0 id 11",
                          "mouse release 30,40 stylus", "tablet move 50,60 0 id 12", "mouse move 50,60 stylus"}));
    EXPECT_EQ(proximity, Log({"enter 11", "leave 11", "enter 12 eraser"}));
}

TEST_F(CQtTabletFeedTest, AStrokesLoopRunInsideThePressTakesTheRestOfTheStrokeInOrder)
{
    CQtTabletFeed feed(QString::fromStdString(m_csPath));
    int inner = -1;
    // The rest of the stroke comes while the loop runs.
    m_View.m_OnPress = [&]
    {
        Append(At("move", 20, 30, "0.5 11 pen") + At("release", 20, 30, "0 11 pen"));
        Append(At("move", 40, 50, "0 11 pen"));
        inner = feed.Poll();
    };
    Append(At("press", 10, 20, "0.5 11 pen"));
    EXPECT_EQ(feed.Poll(), 1);
    EXPECT_EQ(inner, 3);
    EXPECT_EQ(m_Log, Log({"tablet press 10,20 50 id 11", "mouse press 10,20 stylus held", "tablet move 20,30 50 id 11",
                          "mouse move 20,30 stylus held", "tablet release 20,30 0 id 11",
                          "mouse release 20,30 stylus", "tablet move 40,50 0 id 11", "mouse move 40,50 stylus"}));
}

// As the program runs it: the press, read by the feed's own timer, runs an
// event loop until the release comes, and only the timer can bring it.
TEST_F(CQtTabletFeedTest, TheFeedsOwnTimerGoesOnReadingWhileThePressRunsAnEventLoop)
{
    CQtTabletFeed feed(QString::fromStdString(m_csPath));
    bool released = false;
    m_View.m_OnPress = [&]
    {
        Append(At("move", 20, 30, "0.5 11 pen") + At("release", 20, 30, "0 11 pen"));
        QElapsedTimer waited;
        waited.start();
        while (m_Log.back().rfind("mouse release", 0) != 0 && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        released = m_Log.back().rfind("mouse release", 0) == 0;
    };
    Append(At("press", 10, 20, "0.5 11 pen"));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            QCoreApplication::processEvents();
            return !m_View.m_OnPress;
        },
        10000));
    EXPECT_TRUE(released) << "the stroke's loop heard the release";
    EXPECT_EQ(m_Log, Log({"tablet press 10,20 50 id 11", "mouse press 10,20 stylus held", "tablet move 20,30 50 id 11",
                          "mouse move 20,30 stylus held", "tablet release 20,30 0 id 11",
                          "mouse release 20,30 stylus"}));
}

TEST_F(CQtTabletFeedTest, LinesThatAreNoEventOrThatNoStylusCouldMakeAreSkipped)
{
    Log proximity;
    CTabletFeedProximity watch(proximity);
    CQtTabletFeed feed(QString::fromStdString(m_csPath));
    Append("garbage\n\n" + std::string(5000, 'x') + "\n" + At("press", 10, 20, "0.5 11 pen").substr(1));
    // Released while nothing is held; pressed while held; another stylus
    // while this one is down; a point off every window.
    Append(At("release", 10, 20, "0 11 pen"));
    Append(At("press", 10, 20, "0.5 11 pen"));
    Append(At("press", 12, 22, "0.5 11 pen"));
    Append(At("move", 14, 24, "0.5 12 pen"));
    Append(At("release", 15, 25, "0 11 pen"));
    Append(At("press", -5000, -5000, "0.5 11 pen"));
    Append(At("release", -5000, -5000, "0 11 pen"));
    // A line far too long with a valid one inside it is dropped whole.
    Append(std::string(300, ' ') + At("move", 1, 1, "0 11 pen"));
    EXPECT_EQ(feed.Poll(), 2);
    EXPECT_EQ(m_Log, Log({"tablet press 10,20 50 id 11", "mouse press 10,20 stylus held",
                          "tablet release 15,25 0 id 11", "mouse release 15,25 stylus"}));
    EXPECT_EQ(proximity, Log({"enter 11"}));
}
} // namespace
