#include "CQtPointerTracker.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace
{
// Whether a shown window of ours covers the point, by the windows' own
// frames. Asking the platform which window lies there (topLevelAt) is a
// chain of round trips to the X server, which the idle step made a hundred
// times a second while the pointer was in another program. A window of
// another client over ours is counted as ours here: the caller then only
// asks afresh.
bool InOurWindows(const QPoint& point)
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows)
        if (window->isVisible() && window->frameGeometry().contains(point))
            return true;
    return false;
}
} // namespace

CQtPointerTracker::CQtPointerTracker() : m_pApplication(QCoreApplication::instance())
{
    if (m_pApplication)
        m_pApplication->installEventFilter(this);
}

CQtPointerTracker::~CQtPointerTracker()
{
    if (m_pApplication)
        m_pApplication->removeEventFilter(this);
}

bool CQtPointerTracker::Watching() const
{
    return m_pApplication && m_pApplication == QCoreApplication::instance();
}

bool CQtPointerTracker::Followed() const
{
    // A hidden window no longer holds the pointer, whatever the crossings
    // said (a popup closes without a leave).
    return WindowUnder() || QGuiApplication::mouseButtons() != Qt::NoButton;
}

QWindow* CQtPointerTracker::WindowUnder() const
{
    return m_pUnder && m_pUnder->isVisible() ? m_pUnder.data() : nullptr;
}

QPoint CQtPointerTracker::Ask()
{
    m_ptLast = QCursor::pos();
    m_Age.start();
    m_fFresh = true;
    ++m_nAsked;
    return m_ptLast;
}

QPoint CQtPointerTracker::Position(bool idle)
{
    // An idle step may take the last answer only where nothing of ours
    // lies: one inside a window the crossings never said the pointer was in
    // (an enter kept from us while a modal pane showed) is doubtful, and a
    // move out from there would go unseen until the next recheck, leaving
    // the brush outline where the pointer no longer is.
    if (m_fFresh && m_Age.elapsed() < kRecheckMs &&
        (Followed() || (idle && !InOurWindows(m_ptLast))))
        return m_ptLast;
    return Ask();
}

void CQtPointerTracker::Warped()
{
    // The server takes requests in order: the next question, asked after
    // the warp, is answered with the new place.
    m_fFresh = false;
}

bool CQtPointerTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::Enter:
        if (watched->isWindowType())
        {
            m_pUnder = static_cast<QWindow*>(watched);
            m_fFresh = false;
        }
        break;
    case QEvent::Leave:
        if (watched->isWindowType())
        {
            // A leave of one window may come after the enter of the next.
            if (m_pUnder == watched)
                m_pUnder = nullptr;
            m_fFresh = false;
        }
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    // A window that moves, or comes or goes, may now lie under the pointer
    // or no longer.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The pointer's events reach the windows first and then their
        // widgets: the windows' copies are enough.
        if (watched->isWindowType())
            m_fFresh = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
