// The backdrop's invalid region and its redraw pass.
#include <optional>

#include "CBackdrop.h"
#include "CImNav.h"
#include "CImage.h"
#include "CWindowBase.h"
#include "gCErrors.h"

long CBackdrop::PassInvalidatedAreaToParent(const gCRect& rect, long redraw)
{
    if (m_nInvalidationPrevented <= 0)
    {
        const gCRect clipped = rect.Intersection(gCRect(0, 0, m_rcClient.Width(), m_rcClient.Height()));
        if (!clipped.IsEmpty())
            if (long r = m_crInvalid.AddRect(clipped))
                return r;
    }
    // The pass runs even when nothing was added: it draws what was invalid.
    return redraw ? PassRedraw() : 0;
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

long CBackdrop::CompositeArea(const gCRect& rect)
{
    return CWidget::CompositeArea(rect, this, m_imBackdrop);
}

namespace
{
// The view reads the image as premultiplied ARGB. An alpha-0 pixel shows
// nothing at all: colour left in it would add light to whatever lies
// behind the window.
void Premultiply(CImage* image, const gCRect& rect)
{
    CImNav nav(image, &rect);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            const uint32_t p = row[x].m_nValue;
            const uint32_t a = p >> 24;
            if (a == 255)
                continue;
            if (a == 0)
            {
                row[x].m_nValue = 0;
                continue;
            }
            const uint32_t r = (((p >> 16) & 0xFF) * a) >> 8;
            const uint32_t g = (((p >> 8) & 0xFF) * a) >> 8;
            const uint32_t b = ((p & 0xFF) * a) >> 8;
            row[x].m_nValue = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}
} // namespace

long CBackdrop::CompositeRects(bool drawCursor, bool premultiply)
{
    for (long k = 0; k < m_crInvalid.GetCount(); ++k)
    {
        const gCRect rect = m_crInvalid.Rects()[k];
        if (long r = PassPreRenderNotification(rect, m_imBackdrop, 255))
            return r;
        if (long r = CompositeArea(rect))
            return r;
        // The cursor is no child: nothing composites it but this.
        if (drawCursor && m_wgCursor)
            (void)m_wgCursor->PassRenderAreaTransparent(rect, m_imBackdrop, 255);
        if (premultiply)
            Premultiply(m_imBackdrop, rect);
    }
    return 0;
}

long CBackdrop::PassRedraw()
{
    if (m_nRedrawPrevented > 0 || !m_fCreationComplete)
        return 0;
    // A window that lets the desktop through keeps the alpha of what is
    // blended into it, for this pass only.
    std::optional<CPixel::CTmpBlendAlpha> alphaBlends;
    if (m_fTransparentWindow)
        alphaBlends.emplace();
    // A direct blit is carried out by compositing its destination again.
    long failure = 0;
    for (long k = 0; k < m_aBlitDefs.GetSize() && !failure; ++k)
    {
        gCRect moved = m_aBlitDefs[k].m_rcArea;
        moved.Offset(m_aBlitDefs[k].m_ptOffset.x, m_aBlitDefs[k].m_ptOffset.y);
        failure = m_crInvalid.AddRect(moved.Intersection(gCRect(0, 0, Width(), Height())));
    }
    if (!failure)
        failure = CompositeRects(true, m_fTransparentWindow != 0);
    if (failure)
        ReportError(failure);
    else if (m_pwndWindow && !m_crInvalid.IsEmpty())
    {
        gCArray<gCRect> shown;
        if (m_crInvalid.GetRects(shown) == 0)
            (void)m_pwndWindow->ShowBackdropRects(shown);
    }
    // Whatever happened: a rectangle that failed is not tried for ever.
    m_aBlitDefs.RemoveAll();
    m_crInvalid.Reset();
    ++m_nRenderCycle;
    return 0;
}

long CBackdrop::RedrawShowingClient()
{
    if (m_nRedrawPrevented > 0 || !m_fCreationComplete || !m_pwndWindow)
        return InvalidateClient(1);
    if (long r = PassRedraw())
        return r;
    gCArray<gCRect> whole;
    if (long r = whole.Add(gCRect(0, 0, m_rcClient.Width(), m_rcClient.Height())))
        return r;
    return m_pwndWindow->ShowBackdropRects(whole);
}

long CBackdrop::RedrawNoShow()
{
    if (long r = CompositeRects(false, false))
    {
        ReportError(r);
        return r;
    }
    ++m_nRenderCycle;
    return 0;
}
