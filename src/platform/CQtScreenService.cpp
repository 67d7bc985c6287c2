/*
 * Answers questions about the desktop through Qt's application object. Screens, Beep and
 * DesktopPixel look for that object first and without it give an empty list, no sound and false.
 * WindowScreen, asked without a window, relies on the order Screens makes and takes the first
 * entry.
 */
#include "CQtScreenService.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "CQtWindow.h"

std::vector<gCRect> CQtScreenService::Screens()
{
    std::vector<gCRect> screens;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return screens;
    // The primary screen first.
    QList<QScreen*> list = QGuiApplication::screens();
    // Put in front only if it was taken out of the list, so no screen appears twice.
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && list.removeOne(primary))
        list.prepend(primary);
    for (QScreen* screen : list)
    {
        const QRect r = screen->geometry();
        // Right and bottom lie one past the last pixel: a screen 1920 wide at 1920 ends at 3840,
        // where QRect::right() would say 3839.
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

bool CQtScreenService::DesktopPixel(gCPoint point, uint32_t& pixel)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Only an X server hands out what other programs show.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb")))
        return false;
    const QPoint where(point.x, point.y);
    QScreen* screen = QGuiApplication::screenAt(where);
    if (!screen)
        return false;
    // grabWindow counts from the screen's own corner: x 2000 on a screen starting at 1920 is asked
    // for as 80.
    const QRect geometry = screen->geometry();
    const QImage grabbed =
        screen->grabWindow(0, where.x() - geometry.x(), where.y() - geometry.y(), 1, 1).toImage();
    if (grabbed.isNull() || grabbed.width() < 1 || grabbed.height() < 1)
        return false;
    const QColor colour = grabbed.pixelColor(0, 0);
    // Opaque ARGB whatever alpha the grab had; on the false returns above, pixel stays untouched.
    pixel = 0xFF000000u | uint32_t(colour.red()) << 16 | uint32_t(colour.green()) << 8 | uint32_t(colour.blue());
    return true;
}
