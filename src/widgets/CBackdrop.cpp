#include "CBackdrop.h"

#include <new>
#include <utility>

#include "CAppBase.h"
#include "CGradient.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CWindowBase.h"
#include "MessageIds.h"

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
    // Out of the records before they go, so that their going is no news.
    CWidget* cursor = m_wgCursor;
    m_wgCursor = nullptr;
    if (cursor && !cursor->IsPoolOwned())
        delete cursor;
    // The table's widgets are shared so that switching never deletes them;
    // they are the backdrop's all the same.
    gCArray<StructCursorInfo> cursors(std::move(m_aCursors));
    for (long k = 0; k < cursors.GetSize(); ++k)
        delete cursors[k].m_wgWidget;
    if (m_pGradient && !m_pGradient->IsPoolOwned())
        delete m_pGradient;
    m_pGradient = nullptr;
    if (m_imBackground && !m_imBackground->IsPoolOwned())
        delete m_imBackground;
    m_imBackground = nullptr;
    delete m_imBackdrop;
    m_imBackdrop = nullptr;
    m_aBlitDefs.RemoveAll();
    m_awgNoRepeatPress.RemoveAll();
    m_crInvalid.Reset();
}

// ---------------------------------------------------------------------------
// Size, visibility, the window's frame

long CBackdrop::SetSize(long width, long height, long redraw)
{
    if (m_imBackdrop)
    {
        if (long r = m_imBackdrop->SetSize(int32_t(width), int32_t(height)))
            return r;
    }
    else
    {
        auto* image = new CImage(int32_t(width), int32_t(height), 0);
        if (!image || !image->HasPixels())
        {
            delete image;
            return 5;
        }
        m_imBackdrop = image;
        (void)SetVisibility(1, 0);
    }
    m_crInvalid.Reset();
    const long r = CWidget::SetSize(width, height, redraw);
    m_nWidth = m_rcClient.Width();
    m_nHeight = m_rcClient.Height();
    return r;
}

long CBackdrop::SetVisibility(long visible, long redraw)
{
    const int32_t was = m_fVisible;
    const long r = CWidget::SetVisibility(visible, redraw);
    if (m_pwndWindow && was != m_fVisible)
        (void)m_pwndWindow->ShowWindow(m_fVisible);
    return r;
}

long CBackdrop::SetWindowHasBorder(long border, long redraw)
{
    if (border == m_fWindowHasBorder)
        return 0;
    m_fWindowHasBorder = int32_t(border);
    if (!m_pwndWindow)
        return 0;
    gCPoint corner(0, 0);
    LocalToDesktop(corner);
    return m_pwndWindow->SetSizeAndPosition(corner.x, corner.y, Width(), Height(), redraw);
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

gCPoint CBackdrop::PositionerSize() const
{
    // The positioner is read through the virtual, as placing reads it.
    const CPositioner& p = *const_cast<CBackdrop*>(this)->Positioner();
    // A side past what a window's size holds (or not a number) asks for no
    // size at all, rather than for whatever the conversion would make of it.
    auto side = [](float v) { return v > -2147483648.0f && v < 2147483648.0f ? int32_t(v) : 0; };
    return gCPoint(side(p.m_rWidth), side(p.m_rHeight));
}

void CBackdrop::LocalToDesktop(gCPoint& point) const
{
    const gCPoint origin = ClientOrigin(m_pwndWindow);
    point.x += origin.x;
    point.y += origin.y;
}

void CBackdrop::LocalToDesktop(gCRect& rect) const
{
    const gCPoint origin = ClientOrigin(m_pwndWindow);
    rect.Offset(origin.x, origin.y);
}

void CBackdrop::DesktopToLocal(gCPoint& point) const
{
    const gCPoint origin = ClientOrigin(m_pwndWindow);
    point.x -= origin.x;
    point.y -= origin.y;
}

void CBackdrop::DesktopToLocal(gCRect& rect) const
{
    const gCPoint origin = ClientOrigin(m_pwndWindow);
    rect.Offset(-origin.x, -origin.y);
}

// ---------------------------------------------------------------------------
// Focus

long CBackdrop::PropagateSetFocus(CWidget* child, CWidget* focus, long announce)
{
    if (!m_fVisible || !m_fActive)
        return 0;
    m_pChildWithFocus = child;
    if (focus == m_wgFocus)
        return 0;
    CWidget* previous = m_wgFocus;
    m_wgFocus = focus;
    if (CAppBase* app = CAppBase::m_pApp)
    {
        (void)app->PassMessage(msgFocusLost, previous, 0);
        if (announce)
            (void)app->PassMessage(msgFocusGained, focus, 0);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Image queries

CPixel CBackdrop::GetColourAtPoint(const gCPoint& point)
{
    if (!m_imBackdrop || point.x < 0 || point.y < 0 || point.x >= Width() || point.y >= Height())
        return CPixel(0u);
    const gCRect at(point.x, point.y, point.x + 1, point.y + 1);
    CImNav nav(m_imBackdrop, &at);
    if (nav.m_nWidth < 1 || nav.m_nHeight < 1 || !nav.GetPixels())
        return CPixel(0u);
    return *nav.GetPixels();
}

long CBackdrop::OpaquePixel(gCPoint& point)
{
    if (m_nOpaqueThreshold == 0)
        return 1;
    if (!m_imBackdrop || point.x < 0 || point.y < 0 || point.x >= m_imBackdrop->GetWidth() ||
        point.y >= m_imBackdrop->GetHeight())
        return 0;
    const gCRect at(point.x, point.y, point.x + 1, point.y + 1);
    CImNav nav(m_imBackdrop, &at);
    if (nav.m_nWidth < 1 || nav.m_nHeight < 1 || !nav.GetPixels())
        return 0;
    return nav.GetPixels()->A() >= m_nOpaqueThreshold ? 1 : 0;
}

long CBackdrop::GetAlpha(CImage8* mask)
{
    if (!mask || !mask->HasPixels() || mask->IsCompressed())
        return 0;
    const gCRect overlap = gCRect(0, 0, Width(), Height()).Intersection(gCRect(0, 0, mask->GetWidth(), mask->GetHeight()));
    if (overlap.IsEmpty())
        return 0;
    // The mask's own pixels, whatever origin it was given.
    gCRect at = overlap;
    at.Offset(-mask->GetOriginX(), -mask->GetOriginY());
    CImNav8 nav(mask, &at);
    if (!nav.IsLocked() || !nav.m_pPixels)
        return 5;
    nav.Fill(255);
    return 0;
}

// ---------------------------------------------------------------------------
// Widgets that go

void CBackdrop::ForgetIn(CWidget* widget)
{
    if (m_wgFocus == widget)
        m_wgFocus = nullptr;
    if (m_wgRollover == widget)
        SetRollover(nullptr);
    if (m_wgPaletteRollover == widget)
        SetPaletteRollover(nullptr);
    for (long k = m_awgNoRepeatPress.GetSize() - 1; k >= 0; --k)
        if (m_awgNoRepeatPress[k] == widget)
            m_awgNoRepeatPress.RemoveAt(k, 1);
    for (long k = m_aCursors.GetSize() - 1; k >= 0; --k)
        if (m_aCursors[k].m_wgWidget == widget)
            m_aCursors.RemoveAt(k, 1);
    if (m_wgCursor == widget)
    {
        // Gone without a replacement: the system's cursor shows again.
        m_wgCursor = nullptr;
        if (CAppBase* app = CAppBase::m_pApp)
            app->ShowSystemCursor();
    }
}

void CBackdrop::ForgetWidget(CWidget* widget)
{
    if (!widget)
        return;
    for (long k = m_aModality.GetSize() - 1; k >= 0; --k)
        if (m_aModality.m_aItems[k] == widget)
            m_aModality.m_aItems.RemoveAt(k, 1);
    // Its own window's backdrop (a cursor's parent is one without holding
    // it), and every window's, since the main window's records what lies
    // under the mouse in the others.
    if (CBackdrop* own = widget->Backdrop(); own && own != widget)
        own->ForgetIn(widget);
    for (long k = 0; k < CAppBase::m_awndWindows.GetSize(); ++k)
        if (CWindowBase* window = CAppBase::m_awndWindows[k])
            if (auto* backdrop = dynamic_cast<CBackdrop*>(window->GetBackdrop()); backdrop && backdrop != widget)
                backdrop->ForgetIn(widget);
}

long CBackdrop::ModalWidgetUp() const
{
    CWidget* top = TopModal();
    // A pane's widget lies in a transform widget's container, where the walk
    // up its parents ends: Backdrop() knows the way on from there.
    return top && top->Backdrop() == this ? 1 : 0;
}
