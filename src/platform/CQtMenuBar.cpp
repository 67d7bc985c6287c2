#include "CQtMenuBar.h"

#include <QActionEvent>
#include <QKeyEvent>
#include <QTimer>

#include "CQtApplicationGlue.h"
#include "CQtMenu.h"
#include "CQtWindowController.h"
#include "CTestLog.h"

CQtMenuBar::CQtMenuBar()
{
    // A bar of its own inside the window on every desktop: the system's
    // global menu would leave the window without its menus' place.
    setNativeMenuBar(false);
    connect(this, &QMenuBar::triggered, this,
            [this](QAction* action)
            {
                if (CQtApplicationGlue* glue = CQtApplicationGlue::Current())
                    glue->MenuBarAction(this, action);
            });
}

CQtMenuBar::~CQtMenuBar() = default;

bool CQtMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    // Qt's bar watches the window for a lone Alt to take the keyboard; Alt
    // and the other modifiers are the tools' (Alt-click picks a colour), so
    // it never sees them.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
        event->type() == QEvent::ShortcutOverride)
    {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
            key == Qt::Key_Super_R)
            return false;
    }
    return QMenuBar::eventFilter(watched, event);
}

void CQtMenuBar::actionEvent(QActionEvent* event)
{
    QMenuBar::actionEvent(event);
    if (m_nHeld > 0)
        m_fChangedWhileHeld = true;
    else
        TellWindow();
}

void CQtMenuBar::TellWindow()
{
    // The bar takes room once it has items, and gives it back without them.
    if (auto* window = dynamic_cast<CQtWindowController*>(parentWidget()))
        window->MenuBarChanged();
}

void CQtMenuBar::HoldChanges()
{
    ++m_nHeld;
}

void CQtMenuBar::ReleaseChanges()
{
    if (m_nHeld == 0 || --m_nHeld > 0 || !m_fChangedWhileHeld)
        return;
    m_fChangedWhileHeld = false;
    TellWindow();
}

void CQtMenuBar::mousePressEvent(QMouseEvent* event)
{
    if (CQtApplicationGlue* glue = CQtApplicationGlue::Current())
        glue->ValidateMenuBar(this);
    QMenuBar::mousePressEvent(event);
}

void CQtMenuBar::LogItemsLater()
{
    if (m_fLogPending || !CTestLog::IsOn())
        return;
    m_fLogPending = true;
    // Once the bar has taken its new size: its items are laid out then.
    QTimer::singleShot(0, this,
                       [this]
                       {
                           m_fLogPending = false;
                           LogItems();
                       });
}

void CQtMenuBar::LogItems()
{
    if (!isVisible())
        return;
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    QString lines;
    long shown = 0;
    for (QAction* action : actions())
    {
        const QRect r = actionGeometry(action);
        if (!action->isVisible() || action->isSeparator() || r.isEmpty())
            continue;
        ++shown;
        lines += QStringLiteral("baritem %1 %2 %3 %4 %5\n")
                     .arg(r.x() + origin.x())
                     .arg(r.y() + origin.y())
                     .arg(r.width())
                     .arg(r.height())
                     .arg(CQtMenu::TitleOf(action));
    }
    lines = QStringLiteral("menubar %1\n").arg(shown) + lines;
    if (lines == m_sLogged)
        return;
    m_sLogged = lines;
    lines.chop(1);
    CTestLog::Line(lines.toUtf8().constData());
}
