/*
 * Keeps a map from handles to surface rectangles and counts the calls made on them. MakeSurface
 * issues the handle that the other surface calls look up; an unknown handle changes nothing and
 * isn't counted. A context is its surface's own handle, so MakeContext needs a live surface, while
 * the later context calls test just for null.
 */
#include "CHeadlessGLSurfaceService.h"

void* CHeadlessGLSurfaceService::MakeSurface(const gCRect& desktop)
{
    if (m_fRefuseSurface)
        return nullptr;
    ++m_nSurfacesMade;
    // Handles start at 0x1010 and grow by 0x10, so they aren't null and a destroyed surface's
    // handle isn't given out again.
    m_nNext += 0x10;
    m_Surfaces[m_nNext] = SSurface{desktop, 0};
    return reinterpret_cast<void*>(m_nNext);
}

void CHeadlessGLSurfaceService::MoveSurface(void* surface, int32_t left, int32_t top)
{
    const auto found = m_Surfaces.find(reinterpret_cast<uintptr_t>(surface));
    if (found == m_Surfaces.end())
        return;
    ++m_nMoves;
    gCRect& r = found->second.m_rcDesktop;
    // Shifts by the difference, which keeps the size: moving left from 10 to 25 offsets the
    // rectangle by 15.
    r.Offset(left - r.left, top - r.top);
}

void CHeadlessGLSurfaceService::SizeSurface(void* surface, int32_t width, int32_t height)
{
    const auto found = m_Surfaces.find(reinterpret_cast<uintptr_t>(surface));
    if (found == m_Surfaces.end())
        return;
    ++m_nSizes;
    gCRect& r = found->second.m_rcDesktop;
    // The top left corner stays where it is.
    r.right = r.left + width;
    r.bottom = r.top + height;
}

void CHeadlessGLSurfaceService::ShowSurface(void* surface, long show)
{
    const auto found = m_Surfaces.find(reinterpret_cast<uintptr_t>(surface));
    if (found == m_Surfaces.end())
        return;
    found->second.m_fShown = show ? 1 : 0;
    // Showing a visible surface counts again; hiding leaves the count alone.
    m_nShown += show ? 1 : 0;
}

void CHeadlessGLSurfaceService::DestroySurface(void* surface)
{
    if (m_Surfaces.erase(reinterpret_cast<uintptr_t>(surface)))
        ++m_nSurfacesDestroyed;
}

gCRect CHeadlessGLSurfaceService::SurfaceBounds(void* surface)
{
    const SSurface* s = Surface(surface);
    // Bounds are relative to the surface, so they start at 0, 0 wherever it lies on the desktop.
    // An unknown handle gives a default rectangle.
    return s ? gCRect(0, 0, s->m_rcDesktop.Width(), s->m_rcDesktop.Height()) : gCRect();
}

void* CHeadlessGLSurfaceService::MakeContext(void* surface)
{
    if (m_fRefuseContext || !m_fAccelerated || !Surface(surface))
        return nullptr;
    ++m_nContextsMade;
    return surface; // one context per surface: the surface's handle serves
}

void CHeadlessGLSurfaceService::DestroyContext(void* context)
{
    // Counts the call and leaves the surface in the map.
    if (context)
        ++m_nContextsDestroyed;
}

void CHeadlessGLSurfaceService::SetViewport(void*, int32_t width, int32_t height)
{
    // One viewport is kept for all contexts; the last call wins.
    m_rcViewport = gCRect(0, 0, width, height);
}

void CHeadlessGLSurfaceService::SwapBuffers(void* context)
{
    if (context)
        ++m_nSwaps;
}

const CHeadlessGLSurfaceService::SSurface* CHeadlessGLSurfaceService::Surface(void* surface) const
{
    const auto found = m_Surfaces.find(reinterpret_cast<uintptr_t>(surface));
    return found == m_Surfaces.end() ? nullptr : &found->second;
}
