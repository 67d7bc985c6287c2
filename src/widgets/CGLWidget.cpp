/*
 * Puts an OpenGL surface over a widget's area and takes it away again, with an ordinary picture to
 * draw while the mode is off. BeginOpenGLMode makes or reuses the surface, builds the context on
 * it, positions it and only then sets m_fGLMode. From there RenderArea paints nothing itself and
 * uses each redraw to let the surface follow the widget. EndOpenGLMode can first copy the window's
 * pixels into the picture, then drops context, surface and mode. All surface and context work goes
 * through CGLSurfaceService.
 */
#include "CGLWidget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CBackdrop.h"
#include "CGLSurfaceService.h"
#include "CImNav.h"
#include "CImage.h"
#include "gCErrors.h"
#include "gCString.h"

CGLWidget::CGLWidget()
{
    (void)SetOpaqueBlit(1);
}

CGLWidget::~CGLWidget()
{
    // EndOpenGLMode clears m_hGLWindow, so the check after it finds only a surface left by a
    // refused mode and nothing is destroyed twice.
    if (m_fGLMode)
        (void)EndOpenGLMode(0);
    // A refused mode leaves its surface for the next attempt; none comes.
    if (m_hGLWindow)
        CGLSurfaceService::Current()->DestroySurface(m_hGLWindow);
    m_hGLWindow = nullptr;
}

long CGLWidget::BeginOpenGLMode(void*)
{
    CGLSurfaceService* service = CGLSurfaceService::Current();
    if (!m_hGLWindow)
    {
        gCRect desktop = m_rcClient;
        if (Parent())
            Parent()->LocalToDesktop(desktop);
        m_hGLWindow = service->MakeSurface(desktop);
        if (!m_hGLWindow)
            return 24;
    }
    if (long r = BuildGLonDrawable(&m_pContext))
    {
        ReportError(5, gCString(u"Failed to build GL Object, insufficient GL resources"));
        (void)DestroyGLFromWindow(&m_pContext);
        return r;
    }
    const gCRect port = service->SurfaceBounds(m_hGLWindow);
    std::snprintf(m_szSurfaceSize, sizeof m_szSurfaceSize, "%d x %d", int(port.Width()), int(port.Height()));
    if (long r = SetGLPosition())
        return r;
    m_fGLMode = 1;
    return 0;
}

long CGLWidget::BuildGLonDrawable(void** context)
{
    m_pPixelFormat = m_anPixelFormat;
    if (!CheckRenderer(nullptr))
        return 5;
    *context = CGLSurfaceService::Current()->MakeContext(m_hGLWindow);
    return *context ? 0 : 5;
}

long CGLWidget::CheckRenderer(void*)
{
    return CGLSurfaceService::Current()->HasAcceleratedRenderer() ? 1 : 0;
}

long CGLWidget::DestroyGLFromWindow(void** context)
{
    if (!*context)
        return 5;
    CGLSurfaceService::Current()->DestroyContext(*context);
    *context = nullptr;
    m_pPixelFormat = nullptr;
    return 0;
}

long CGLWidget::SetGLPosition()
{
    if (!m_hGLWindow)
        return 0;
    gCRect area = m_rcClient;
    if (Parent())
        Parent()->LocalToBackdrop(area);
    // m_rcGLBackdrop holds the last placement, so a redraw without a move ends here. Its starting
    // value of -1 on all sides differs from a normal area, which makes the first call in a new
    // mode place the surface and set the viewport.
    if (area == m_rcGLBackdrop)
        return 0;
    gCRect desktop = m_rcClient;
    if (Parent())
        Parent()->LocalToDesktop(desktop);
    CGLSurfaceService* service = CGLSurfaceService::Current();
    service->MoveSurface(m_hGLWindow, desktop.left, desktop.top);
    service->SizeSurface(m_hGLWindow, desktop.Width(), desktop.Height());
    m_rcGLBackdrop = area;
    if (m_pContext)
        service->SetViewport(m_pContext, area.Width(), area.Height());
    return 0;
}

long CGLWidget::EndOpenGLMode(long capture)
{
    if (capture)
        if (long r = BlitIntoImWidget())
            return r;
    CGLSurfaceService* service = CGLSurfaceService::Current();
    if (m_hGLWindow)
        service->ShowSurface(m_hGLWindow, 0);
    (void)DestroyGLFromWindow(&m_pContext); // 5 only when there was no context
    if (m_hGLWindow)
        service->DestroySurface(m_hGLWindow);
    m_hGLWindow = nullptr;
    // Without this reset, a new mode at the same place would match the old area, and its new
    // surface would get no viewport.
    m_rcGLBackdrop = gCRect(-1, -1, -1, -1);
    m_fGLMode = 0;
    (void)InvalidateClient(1);
    return 0;
}

long CGLWidget::BlitIntoImWidget()
{
    // The widget's own window, at the widget's place in it: the parent's
    // coordinates are not the window's unless the parent is the backdrop.
    CBackdrop* backdrop = Backdrop();
    CImage* window = backdrop ? backdrop->m_imBackdrop : nullptr;
    if (!window || !m_imImage)
        return 5;
    gCRect area = m_rcClient;
    if (Parent())
        Parent()->LocalToBackdrop(area);
    // The copy is cut to the window first, then to the picture. With the widget at (-10, 20, 90,
    // 80) in a 200 x 100 window, from is (0, 20, 90, 80) and to is (10, 0, 100, 60). A picture 50
    // wide cuts to down to (10, 0, 50, 60), and source becomes (0, 20, 40, 80). Picture pixels
    // outside to keep their old content.
    const gCRect from = area.Intersection(gCRect(0, 0, window->GetWidth(), window->GetHeight()));
    gCRect to = from;
    to.Offset(-area.left, -area.top);
    to = to.Intersection(gCRect(0, 0, m_imImage->GetWidth(), m_imImage->GetHeight()));
    if (to.IsEmpty())
        return 0;
    gCRect source = to;
    source.Offset(area.left, area.top);
    CImNav src(window, &source);
    CImNav dst(m_imImage, &to);
    if (!src.IsLocked() || !dst.IsLocked())
        return 5;
    // Both navigators are opened on areas of the same size, so row y of one belongs to row y of
    // the other.
    for (int32_t y = 0; y < to.Height(); ++y)
        std::memcpy(static_cast<void*>(dst.Row(y)), src.Row(y), size_t(to.Width()) * sizeof(CPixel));
    return 0;
}

long CGLWidget::SwapBuffers()
{
    if (m_pContext)
        CGLSurfaceService::Current()->SwapBuffers(m_pContext);
    return 0;
}

long CGLWidget::ShowGLWindow(long show)
{
    // A surface kept from a refused mode carries no context: shown, it would
    // only hide the widget's picture behind an empty window.
    if (m_hGLWindow && (m_pContext || !show))
        CGLSurfaceService::Current()->ShowSurface(m_hGLWindow, show);
    return 0;
}

long CGLWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (m_fGLMode)
        return SetGLPosition();
    return CImWidget::RenderArea(rect, image, opacity);
}
