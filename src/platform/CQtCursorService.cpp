/*
 * Turns a pixel buffer or the arrow shape into a QCursor and sets it on the application's
 * top-level windows, answering 0 on success and 6 on failure; a separate switch is passed on to
 * the content views.
 */
#include "CQtCursorService.h"

#include "CQtContentView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWindow>

namespace
{
void SetOnEveryWindow(const QCursor& cursor)
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        window->setCursor(cursor);
}
} // namespace

long CQtCursorService::SetImageCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                                      int32_t hotY)
{
    // The hot spot must lie inside the picture: for a width of 16, hotX may be 0 to 15.
    if (!pixels || width <= 0 || height <= 0 || hotX < 0 || hotY < 0 || hotX >= width || hotY >= height)
        return 6;
    // QPixmap and QCursor need a running QGuiApplication; a plain QCoreApplication fails the cast
    // too.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 6;
    // A deep copy: the picture's owner may free its pixels at once.
    const QImage image = QImage(reinterpret_cast<const uchar*>(pixels), width, height,
                                qsizetype(width) * 4, QImage::Format_ARGB32)
                             .copy();
    SetOnEveryWindow(QCursor(QPixmap::fromImage(image), hotX, hotY));
    return 0;
}

void CQtCursorService::SetArrowCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        SetOnEveryWindow(QCursor(Qt::ArrowCursor));
}

void CQtCursorService::SetPressOutlivesWindow(bool outlives)
{
    CQtContentView::m_fPressOutlivesWindow = outlives;
}
