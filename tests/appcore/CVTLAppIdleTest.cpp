#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include "CQtContentView.h"
#include "CQtPointerTracker.h"
#include "CQtWindow.h"
#include "CQtWindowController.h"
#include "CVTLAppTestSupport.h"

using namespace appcoretest;

namespace
{
// Counts the paint events that reach a widget.
class CPaintCounter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_nPaints;
        return QObject::eventFilter(watched, event);
    }
    int m_nPaints = 0;
};
} // namespace

// The whole program, started offscreen on its blank first painting with the
// pointer resting on it: an idle step where nothing changed composites
// nothing, paints nothing and does not ask the window system where the
// pointer is, while a heartbeat with something to do still draws.
TEST_F(CVTLAppTest, IdleStepsOnAnUntouchedPaintingNeitherRedrawNorAskWhereThePointerIs)
{
    CVTLApp app;
    ASSERT_EQ(app.MacMain(List({})), 0);
    auto* window = dynamic_cast<CQtWindow*>(CAppBase::m_pMainWnd);
    ASSERT_TRUE(window && window->m_pController && window->m_pController->View());
    CQtContentView* view = window->m_pController->View();
    auto* backdrop = dynamic_cast<CBackdrop*>(window->GetBackdrop());
    ASSERT_NE(backdrop, nullptr);
    CPaintCounter paints;
    view->installEventFilter(&paints);
    app.SetEventTimerInstalled(1);
    QCursor::setPos(view->mapToGlobal(view->rect().center()));
    auto step = [&]
    {
        app.IdleTick();
        QCoreApplication::processEvents();
    };

    // The start settles: fades and first draws end within a few seconds of
    // steps at most.
    long cycle = backdrop->RenderCycle();
    int quiet = 0;
    for (int k = 0; k < 3000 && quiet < 100; ++k)
    {
        step();
        quiet = backdrop->RenderCycle() == cycle ? quiet + 1 : 0;
        cycle = backdrop->RenderCycle();
    }
    ASSERT_EQ(quiet, 100) << "the untouched painting kept redrawing";

    const int paintsBefore = paints.m_nPaints;
    const long askedBefore = app.PointerQuestions();
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < 300; ++k)
        step();
    EXPECT_EQ(backdrop->RenderCycle(), cycle) << "a step composited";
    EXPECT_EQ(paints.m_nPaints, paintsBefore) << "a step painted the window";
    // The tracker rechecks once a period, whatever the steps.
    EXPECT_LE(app.PointerQuestions() - askedBefore,
              1 + clock.elapsed() / CQtPointerTracker::kRecheckMs);

    // A heartbeat with something to do still draws: footprints walk over
    // the window two seconds after they are asked for.
    ASSERT_EQ(backdrop->ProcessData(CVTLBackdrop::kFootprints, nullptr, 1, 0), 0);
    clock.restart();
    while (paints.m_nPaints == paintsBefore && clock.elapsed() < 20000)
        step();
    EXPECT_GT(paints.m_nPaints, paintsBefore) << "no footprint was drawn";

    view->removeEventFilter(&paints);
    if (CAppBase::m_pMainWnd)
    {
        (void)CAppBase::m_pMainWnd->DestroyWindow();
        CAppBase::m_pMainWnd = nullptr;
    }
}
