#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QPointingDevice>
#include <QTabletEvent>

#include <QImage>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../platform/PigmoraSession.h"
#include "CCanvas.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQtContentView.h"
#include "CQtEventQueue.h"
#include "CQtWindow.h"
#include "CQtWindowController.h"
#include "CTabletServices.h"
#include "CVTLAppTestSupport.h"

using namespace appcoretest;

namespace
{
// The whole program, started offscreen, painted on with a synthesised pen
// through the main window's content view.
class StylusPaintingTest : public CVTLAppTest
{
protected:
    // A stroke along a row of the view at one pressure: each sample first
    // as the tablet event, then as the mouse event Qt makes of it; with a
    // plain mouse the mouse event alone. The samples come from timers, as a
    // window system's events come while the stroke's own loop waits for the
    // release.
    // Starts the program in this process: its window's view and backdrop.
    void Open(CVTLApp& app, CQtContentView*& view, CBackdropFace*& backdrop)
    {
        ASSERT_EQ(app.MacMain(List({})), 0);
        auto* window = dynamic_cast<CQtWindow*>(CAppBase::m_pMainWnd);
        ASSERT_TRUE(window && window->m_pController && window->m_pController->View());
        view = window->m_pController->View();
        backdrop = window->GetBackdrop();
        ASSERT_TRUE(backdrop && backdrop->m_imBackdrop);
    }
    void Stroke(CQtContentView* view, int y, float pressure, int from = 100, int to = 300, bool plainMouse = false)
    {
        int sent = 0, samples = 0;
        // Each sample carries the time the hand made it, 5 ms apart, as a
        // window system's events do: a busy machine that delivers them late
        // or in bursts must not change the stroke.
        const quint64 began = quint64(QDateTime::currentMSecsSinceEpoch());
        for (int x = from; x <= to; x += 10, ++samples)
            QTimer::singleShot(5 * samples, view,
                               [=, this, &sent]
                               {
                                   const QPointF at(x, y);
                                   const quint64 made = began + quint64(5 * (x - from) / 10);
                                   const bool first = x == from, last = x == to;
                                   const Qt::MouseButton button = first || last ? Qt::LeftButton : Qt::NoButton;
                                   const Qt::MouseButtons held = last ? Qt::NoButton : Qt::LeftButton;
                                   if (!plainMouse)
                                   {
                                       QTabletEvent sample(first ? QEvent::TabletPress
                                                           : last ? QEvent::TabletRelease
                                                                  : QEvent::TabletMove,
                                                           &m_Pen, at, view->mapToGlobal(at), last ? 0.0 : pressure,
                                                           0, 0, 0, 0, 0, Qt::NoModifier, button, held);
                                       sample.setTimestamp(made);
                                       QCoreApplication::sendEvent(view, &sample);
                                   }
                                   QMouseEvent mouse(first ? QEvent::MouseButtonPress
                                                     : last ? QEvent::MouseButtonRelease
                                                            : QEvent::MouseMove,
                                                     at, view->mapToGlobal(at), button, held, Qt::NoModifier,
                                                     plainMouse ? QPointingDevice::primaryPointingDevice() : &m_Pen);
                                   mouse.setTimestamp(made);
                                   ++sent;
                                   QCoreApplication::sendEvent(view, &mouse);
                               });
        QElapsedTimer clock;
        clock.start();
        // The button's state changes as Qt delivers the release, while the
        // release itself may still wait in the framework's queue: a stroke
        // sent before it is taken would join this one.
        CQtEventQueue& queue = CQtEventQueue::Instance();
        while ((sent < samples || CAppBase::m_pApp->LButtonStillDown() || queue.Count() > 0 || queue.IsBusy()) &&
               clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The last segment reaches the window image on a later heartbeat;
        // on a loaded machine that can take a while.
        clock.restart();
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    // How much the band of rows about y changed: the sum over its pixels of
    // the largest channel difference.
    static long Change(CImage& before, CImage& after, int y)
    {
        CImNav a(&before), b(&after);
        long sum = 0;
        for (int row = y - 30; row <= y + 30; ++row)
            for (int x = 60; x < 340; ++x)
            {
                const CPixel p = a.Row(row)[x], q = b.Row(row)[x];
                const int dr = std::abs(int(p.R()) - int(q.R())), dg = std::abs(int(p.G()) - int(q.G())),
                          db = std::abs(int(p.B()) - int(q.B()));
                sum += std::max(dr, std::max(dg, db));
            }
        return sum;
    }

    // How thick a horizontal stroke along row y is where it runs steadily:
    // over columns of its middle, the span of rows whose colour the stroke
    // changed, its median. The images are read through the function.
    static int Thickness(const std::function<bool(int x, int y)>& changed, int y, int from, int to)
    {
        std::vector<int> spans;
        for (int x = from + (to - from) / 4; x <= to - (to - from) / 4; x += 10)
        {
            int top = -1, bottom = -1;
            for (int row = y - 60; row <= y + 60; ++row)
                if (changed(x, row))
                {
                    top = top < 0 ? row : top;
                    bottom = row;
                }
            spans.push_back(top < 0 ? 0 : bottom - top + 1);
        }
        std::nth_element(spans.begin(), spans.begin() + long(spans.size() / 2), spans.end());
        return spans[spans.size() / 2];
    }
    static bool Differs(int r0, int g0, int b0, int r1, int g1, int b1)
    {
        return std::max({std::abs(r0 - r1), std::abs(g0 - g1), std::abs(b0 - b1)}) > 6;
    }
    static int Thickness(CImage& before, CImage& after, int y, int from, int to)
    {
        CImNav a(&before), b(&after);
        return Thickness(
            [&](int x, int row)
            {
                const CPixel p = a.Row(row)[x], q = b.Row(row)[x];
                return Differs(p.R(), p.G(), p.B(), q.R(), q.G(), q.B());
            },
            y, from, to);
    }

    QPointingDevice m_Pen{QStringLiteral("pen"),
                          7,
                          QInputDevice::DeviceType::Stylus,
                          QPointingDevice::PointerType::Pen,
                          QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                          1,
                          2,
                          QString(),
                          QPointingDeviceUniqueId::fromNumericId(77)};
};

} // namespace

// The running program has no pen on an X server of its own, so its mouse
// drag is held against pen strokes of the same program code in this
// process, sent through the content view as a tablet's events: a stroke of
// the pen's full pressure and one of 0.75, the oil brush's mouse pressure at
// the tool's weight of 0.5. Both paint at a view scale of 1, as the program
// does on its screen.
TEST_F(StylusPaintingTest, AMouseDragWithTheOilBrushPaintsAtTheMouseCurvesPressureInTheRunningProgram)
{
    constexpr int kFrom = 100, kTo = 500;
    // The pressure curve's global weight as the program starts with it, so
    // that the pen's pressure reaches the brush unshaped.
    struct SGlobalWeight
    {
        float saved = CTabletServices::m_rGlobalWeight;
        SGlobalWeight() { CTabletServices::m_rGlobalWeight = 0.5f; }
        ~SGlobalWeight() { CTabletServices::m_rGlobalWeight = saved; }
    } weight;
    int pen = 0, pressed = 0, mouse = 0;
    {
        CVTLApp app;
        CQtContentView* view = nullptr;
        CBackdropFace* backdrop = nullptr;
        ASSERT_NO_FATAL_FAILURE(Open(app, view, backdrop));
        ASSERT_GT(backdrop->m_imBackdrop->GetWidth(), kTo + 20);
        ASSERT_GT(backdrop->m_imBackdrop->GetHeight(), 420);
        auto* canvas = dynamic_cast<CCanvas*>(app.Backbone()->CurrentCanvas());
        ASSERT_NE(canvas, nullptr);
        ASSERT_EQ(canvas->m_rScale, 1.0f);
        CImage blank;
        ASSERT_EQ(blank.Copy(backdrop->m_imBackdrop), 0);
        Stroke(view, 100, 1.0f, kFrom, kTo);
        Stroke(view, 220, 0.75f, kFrom, kTo);
        Stroke(view, 340, 1.0f, kFrom, kTo, true);
        CImage painted;
        ASSERT_EQ(painted.Copy(backdrop->m_imBackdrop), 0);
        pen = Thickness(blank, painted, 100, kFrom, kTo);
        pressed = Thickness(blank, painted, 220, kFrom, kTo);
        mouse = Thickness(blank, painted, 340, kFrom, kTo);
        (void)CAppBase::m_pMainWnd->DestroyWindow();
        CAppBase::m_pMainWnd = nullptr;
    }
    // The brush's width follows the pressure: three quarters of the full one.
    EXPECT_GT(pressed, 0);
    EXPECT_LT(pressed * 8, pen * 7) << "pen " << pen << ", at 0.75 " << pressed;
    // Here, too, a plain mouse paints at 0.75.
    EXPECT_LT(std::abs(mouse - pressed), std::abs(mouse - pen)) << "mouse " << mouse;

    CPigmoraSession program;
    ASSERT_TRUE(program.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t shown = program.FindWindow("Untitled");
    ASSERT_NE(shown, xcb_window_t(XCB_WINDOW_NONE)) << "no window titled by the first painting's name";
    // The painting fills the window's width but for 8 pixels a side: shown
    // at scale 1, as here.
    const QImage before = program.Settled(shown, [](const QImage& shot)
                                          {
                                              return shot.width() == 1296 && qGreen(shot.pixel(648, 405)) > 0xC0 &&
                                                     qGreen(shot.pixel(10, 405)) > 0xC0 &&
                                                     qGreen(shot.pixel(2, 405)) < 0x80;
                                          });
    ASSERT_EQ(before.size(), QSize(1296, 810));
    ASSERT_TRUE(program.Run("xdotool " + program.MoveTo(shown, kFrom, 200) + " mousedown 1"));
    for (int x = kFrom + 10; x <= kTo; x += 10)
        ASSERT_TRUE(program.Run("xdotool " + program.MoveTo(shown, x, 200)));
    ASSERT_TRUE(program.Run("xdotool mouseup 1"));
    const QImage after = program.Settled(shown, [&](const QImage& shot) { return shot != before; });
    const int dragged = Thickness(
        [&](int x, int y)
        {
            const QRgb p = before.pixel(x, y), q = after.pixel(x, y);
            return Differs(qRed(p), qGreen(p), qBlue(p), qRed(q), qGreen(q), qBlue(q));
        },
        200, kFrom, kTo);
    EXPECT_GT(dragged * 2, pressed) << "the drag left no stroke";
    EXPECT_LT(std::abs(dragged - pressed), std::abs(dragged - pen))
        << "the drag is " << dragged << " thick; the pen's at 0.75 " << pressed << ", at full pressure " << pen;
}

TEST_F(StylusPaintingTest, APenDragPaintsAndALighterPressureLeavesALighterOrNarrowerMark)
{
    CVTLApp app;
    CQtContentView* view = nullptr;
    CBackdropFace* backdrop = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(app, view, backdrop));
    ASSERT_GT(backdrop->m_imBackdrop->GetHeight(), 300);
    ASSERT_GT(backdrop->m_imBackdrop->GetWidth(), 340);

    CImage blank;
    ASSERT_EQ(blank.Copy(backdrop->m_imBackdrop), 0);
    Stroke(view, 100, 1.0f);
    Stroke(view, 220, 0.2f);
    CImage painted;
    ASSERT_EQ(painted.Copy(backdrop->m_imBackdrop), 0);

    const long firm = Change(blank, painted, 100), light = Change(blank, painted, 220);
    EXPECT_GT(light, 0) << "the light stroke left no mark";
    EXPECT_GT(firm, light) << "firm " << firm << ", light " << light;
    if (CAppBase::m_pMainWnd)
    {
        (void)CAppBase::m_pMainWnd->DestroyWindow();
        CAppBase::m_pMainWnd = nullptr;
    }
}

namespace
{
// What the view draws on the screen while it is watched: each paint
// event's area in pixels and the bounds of them all.
class CPaintWatch : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
        {
            const QRegion& region = static_cast<QPaintEvent*>(event)->region();
            long area = 0;
            for (const QRect& r : region)
                area += long(r.width()) * r.height();
            m_aAreas.push_back(area);
            m_rcBounds |= region.boundingRect();
        }
        return false;
    }
    std::vector<long> m_aAreas;
    QRect m_rcBounds;
};
} // namespace

// Each move of a stroke shows the painting's window again only where the
// move painted and where the brush outline was and is: the whole window
// drawn again for every move costs the frame its time.
TEST_F(StylusPaintingTest, AStrokesMovesRedrawOnlyTheBandThePaintAndOutlineCover)
{
    CVTLApp app;
    CQtContentView* view = nullptr;
    CBackdropFace* backdrop = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(app, view, backdrop));
    ASSERT_GT(view->height(), 600);
    ASSERT_GT(view->width(), 620);
    // The first drawing of the whole window is over before the stroke.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);

    CPaintWatch watch;
    view->installEventFilter(&watch);
    constexpr int kRow = 300, kFrom = 100, kTo = 600;
    Stroke(view, kRow, 1.0f, kFrom, kTo);
    view->removeEventFilter(&watch);

    // The stroke showed as it went, not only at its end.
    ASSERT_GT(watch.m_aAreas.size(), 5u);
    const long whole = long(view->width()) * view->height();
    long largest = 0, total = 0;
    for (long area : watch.m_aAreas)
    {
        largest = std::max(largest, area);
        total += area;
    }
    // A move covers a dab or two and the outline: far less than the window.
    EXPECT_LT(largest * 20, whole) << "a drawing of " << largest << " pixels of " << whole;
    // All that was drawn lies on the stroke's band.
    EXPECT_GT(watch.m_rcBounds.top(), kRow - 150) << "drawn from row " << watch.m_rcBounds.top();
    EXPECT_LT(watch.m_rcBounds.bottom(), kRow + 150) << "drawn to row " << watch.m_rcBounds.bottom();
    EXPECT_GT(watch.m_rcBounds.left(), kFrom - 150);
    EXPECT_LT(watch.m_rcBounds.right(), kTo + 150);
    EXPECT_LT(total, whole) << "the stroke's drawings add up to " << total << " pixels";
    if (CAppBase::m_pMainWnd)
    {
        (void)CAppBase::m_pMainWnd->DestroyWindow();
        CAppBase::m_pMainWnd = nullptr;
    }
}
