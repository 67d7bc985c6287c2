#include "CBackdrop.h"

#include "CImNav.h"
#include "CImage.h"
#include "CWindowBase.h"

CBackdrop::CBackdrop()
{
    m_nEventsHandled = 0xFFFFFFFF;
}

CBackdrop::~CBackdrop()
{
    // The children go while the whole backdrop still stands: they look up
    // its focus record as they go.
    m_wgFocus = nullptr;
    (void)DestroyChildren();
}

long CBackdrop::SetSize(long width, long height, long redraw)
{
    // INCOMPLETE: the off-screen image is not made or resized here yet.
    if (!m_fVisible)
        (void)SetVisibility(1, 0);
    m_crInvalid.Reset();
    const long r = CWidget::SetSize(width, height, redraw);
    m_nWidth = m_rcClient.Width();
    m_nHeight = m_rcClient.Height();
    return r;
}

// ---------------------------------------------------------------------------
// The desktop: the window's client area has the backdrop's origin.

namespace
{
gCPoint ClientOrigin(CWindowBase* window)
{
    if (!window)
        return gCPoint();
    const gCRect client = window->ClientArea();
    return gCPoint(client.left, client.top);
}
} // namespace

void CBackdrop::LocalToDesktop(gCPoint& point) const
{
    const gCPoint origin = ClientOrigin(m_pWindow);
    point.x += origin.x;
    point.y += origin.y;
}

void CBackdrop::LocalToDesktop(gCRect& rect) const
{
    const gCPoint origin = ClientOrigin(m_pWindow);
    rect.Offset(origin.x, origin.y);
}

void CBackdrop::DesktopToLocal(gCPoint& point) const
{
    const gCPoint origin = ClientOrigin(m_pWindow);
    point.x -= origin.x;
    point.y -= origin.y;
}

void CBackdrop::DesktopToLocal(gCRect& rect) const
{
    const gCPoint origin = ClientOrigin(m_pWindow);
    rect.Offset(-origin.x, -origin.y);
}

// ---------------------------------------------------------------------------
// Events. INCOMPLETE: no modal widget takes them first yet.

long CBackdrop::PassKeyDown(CWidget*& handled, uint32_t key)
{
    return CWidget::PassKeyDown(handled, key);
}

long CBackdrop::PassKeyUp(CWidget*& handled, uint32_t key)
{
    return CWidget::PassKeyUp(handled, key);
}

long CBackdrop::PassTimer(CWidget*& handled, uint32_t id)
{
    return CWidget::PassTimer(handled, id);
}

long CBackdrop::PassMouseMove(CWidget*& handled, gCPoint& point)
{
    return CWidget::PassMouseMove(handled, point);
}

long CBackdrop::PassButtonDownL(CWidget*& handled, gCPoint& point)
{
    return CWidget::PassButtonDownL(handled, point);
}

long CBackdrop::PassButtonUpL(CWidget*& handled, gCPoint& point)
{
    return CWidget::PassButtonUpL(handled, point);
}

long CBackdrop::PassButtonDownM(CWidget*& handled, gCPoint& point)
{
    return CWidget::PassButtonDownM(handled, point);
}

long CBackdrop::PassButtonUpM(CWidget*& handled, gCPoint& point)
{
    return CWidget::PassButtonUpM(handled, point);
}

long CBackdrop::PassButtonDownR(CWidget*& handled, gCPoint& point)
{
    return CWidget::PassButtonDownR(handled, point);
}

long CBackdrop::PassButtonUpR(CWidget*& handled, gCPoint& point)
{
    return CWidget::PassButtonUpR(handled, point);
}

long CBackdrop::PassMouseWheel(CWidget*& handled, gCPoint delta, gCPoint& point)
{
    return CWidget::PassMouseWheel(handled, delta, point);
}

long CBackdrop::PassGesture(CWidget*& handled, const gCPoint& point, const CGestureData& data, uint32_t state)
{
    return PassGesture(handled, point, data, EGestureState(state));
}

long CBackdrop::PassGesture(CWidget*& handled, const gCPoint& point, const CGestureData& data, EGestureState state)
{
    return CWidget::PassGesture(handled, point, data, state);
}

long CBackdrop::PassMessage(uint32_t id, void* data, uint64_t value)
{
    return CWidget::PassMessage(id, data, value);
}

long CBackdrop::PassHeartbeat()
{
    return CWidget::PassHeartbeat();
}

long CBackdrop::PassRolloverTest()
{
    return 0;
}

// ---------------------------------------------------------------------------
// Invalidation

long CBackdrop::PassInvalidatedAreaToParent(const gCRect& rect, long redraw)
{
    if (m_nInvalidationPrevented <= 0)
    {
        const gCRect clipped = rect.Intersection(gCRect(0, 0, m_rcClient.Width(), m_rcClient.Height()));
        if (!clipped.IsEmpty())
            if (long r = m_crInvalid.AddRect(clipped))
                return r;
    }
    return redraw ? PassRedraw() : 0;
}

long CBackdrop::PassRedraw()
{
    return 0;
}

long CBackdrop::AddDirectBlitDef(const gCRect& rect, const gCPoint& offset)
{
    return m_aBlitDefs.Add(CBlitDef{rect, offset});
}

void CBackdrop::SetRedrawPrevented(long prevent)
{
    if (prevent)
        ++m_nRedrawPrevented;
    else if (m_nRedrawPrevented > 0)
        --m_nRedrawPrevented;
}

void CBackdrop::SetInvalidationPrevented(long prevent)
{
    if (prevent)
        ++m_nInvalidationPrevented;
    else if (m_nInvalidationPrevented > 0)
        --m_nInvalidationPrevented;
}

// ---------------------------------------------------------------------------
// Focus and hit test

long CBackdrop::PropagateSetFocus(CWidget* child, CWidget* focus, long)
{
    if (!m_fVisible || !m_fActive)
        return 0;
    m_pChildWithFocus = child;
    m_wgFocus = focus;
    return 0;
}

long CBackdrop::OpaquePixel(gCPoint& point)
{
    if (m_nOpaqueThreshold == 0)
        return 1;
    if (!m_pImage || point.x < 0 || point.y < 0 || point.x >= m_pImage->GetWidth() ||
        point.y >= m_pImage->GetHeight())
        return 0;
    const gCRect at(point.x, point.y, point.x + 1, point.y + 1);
    CImNav nav(m_pImage, &at);
    if (nav.m_nWidth < 1 || nav.m_nHeight < 1 || !nav.GetPixels())
        return 0;
    return nav.GetPixels()->A() >= m_nOpaqueThreshold ? 1 : 0;
}
