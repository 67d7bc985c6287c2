#include "CQtScreenService.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "CQtWindow.h"

std::vector<gCRect> CQtScreenService::Screens()
{
    std::vector<gCRect> screens;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return screens;
    // The primary screen first.
    QList<QScreen*> list = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && list.removeOne(primary))
        list.prepend(primary);
    for (QScreen* screen : list)
    {
        const QRect r = screen->geometry();
        screens.push_back(gCRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
    }
    return screens;
}

gCRect CQtScreenService::WindowScreen(CWindowBase* window)
{
    if (window)
        return CQtWindow::DesktopRect(window);
    const std::vector<gCRect> screens = Screens();
    return screens.empty() ? gCRect() : screens.front();
}

void CQtScreenService::Beep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}
