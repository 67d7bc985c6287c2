#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>

#include <gtest/gtest.h>

#include <cstdlib>

#include "CImNav.h"
#include "CImage.h"
#include "CQtContentView.h"
#include "CQtWindow.h"
#include "CQtWindowController.h"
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
    // as the tablet event, then as the mouse event Qt makes of it. The
    // samples come from timers, as a window system's events come while the
    // stroke's own loop waits for the release.
    void Stroke(CQtContentView* view, int y, float pressure)
    {
        const int from = 100, to = 300;
        int sent = 0, samples = 0;
        for (int x = from; x <= to; x += 10, ++samples)
            QTimer::singleShot(5 * samples, view,
                               [=, this, &sent]
                               {
                                   const QPointF at(x, y);
                                   const bool first = x == from, last = x == to;
                                   const Qt::MouseButton button = first || last ? Qt::LeftButton : Qt::NoButton;
                                   const Qt::MouseButtons held = last ? Qt::NoButton : Qt::LeftButton;
                                   QTabletEvent sample(first ? QEvent::TabletPress
                                                       : last ? QEvent::TabletRelease
                                                              : QEvent::TabletMove,
                                                       &m_Pen, at, view->mapToGlobal(at), last ? 0.0 : pressure, 0,
                                                       0, 0, 0, 0, Qt::NoModifier, button, held);
                                   QCoreApplication::sendEvent(view, &sample);
                                   QMouseEvent mouse(first ? QEvent::MouseButtonPress
                                                     : last ? QEvent::MouseButtonRelease
                                                            : QEvent::MouseMove,
                                                     at, view->mapToGlobal(at), button, held, Qt::NoModifier,
                                                     &m_Pen);
                                   ++sent;
                                   QCoreApplication::sendEvent(view, &mouse);
                               });
        QElapsedTimer clock;
        clock.start();
        while ((sent < samples || CAppBase::m_pApp->LButtonStillDown()) && clock.elapsed() < 20000)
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

TEST_F(StylusPaintingTest, APenDragPaintsAndALighterPressureLeavesALighterOrNarrowerMark)
{
    CVTLApp app;
    ASSERT_EQ(app.MacMain(List({})), 0);
    auto* window = dynamic_cast<CQtWindow*>(CAppBase::m_pMainWnd);
    ASSERT_TRUE(window && window->m_pController && window->m_pController->View());
    CQtContentView* view = window->m_pController->View();
    CBackdropFace* backdrop = window->GetBackdrop();
    ASSERT_TRUE(backdrop && backdrop->m_imBackdrop);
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
