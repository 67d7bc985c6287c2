/*
 * Backs opaque surface handles with hidden, parentless Qt widgets, which the caller places, shows
 * and finally hands back to DestroySurface.
 */
#include "CQtGLSurfaceService.h"

#include <QWidget>
#include <new>

namespace
{
QWidget* Widget(void* surface)
{
    // The cast holds only for a pointer that left MakeSurface as a QWidget*; void* carries no type
    // to check.
    return static_cast<QWidget*>(surface);
}
} // namespace

void* CQtGLSurfaceService::MakeSurface(const gCRect& desktop)
{
    // Without a parent, no other widget deletes it; it stays hidden until ShowSurface.
    auto* surface = new (std::nothrow) QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    if (!surface)
        return nullptr;
    surface->setGeometry(desktop.left, desktop.top, desktop.Width(), desktop.Height());
    return surface;
}

void CQtGLSurfaceService::MoveSurface(void* surface, int32_t left, int32_t top)
{
    if (surface)
        Widget(surface)->move(left, top);
}

void CQtGLSurfaceService::SizeSurface(void* surface, int32_t width, int32_t height)
{
    if (surface)
        Widget(surface)->resize(width, height);
}

void CQtGLSurfaceService::ShowSurface(void* surface, long show)
{
    if (surface)
        Widget(surface)->setVisible(show != 0);
}

void CQtGLSurfaceService::DestroySurface(void* surface)
{
    // Null is harmless here, and the handle is dead afterwards.
    delete Widget(surface);
}

gCRect CQtGLSurfaceService::SurfaceBounds(void* surface)
{
    if (!surface)
        return gCRect();
    // Size only, not the place: a 640 by 480 surface moved to (100, 50) still gives 0, 0, 640,
    // 480.
    const QSize size = Widget(surface)->size();
    return gCRect(0, 0, size.width(), size.height());
}
