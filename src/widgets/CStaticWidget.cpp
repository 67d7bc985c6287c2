/*
 * Keeps a copy of what lies beneath a widget and draws that instead. GoStatic raises m_fCapturing
 * and has the backdrop composite the widget's area, which calls back into RenderArea; there the
 * pixels drawn so far are copied into m_imImage. After a successful capture, m_fStatic hands
 * RenderArea over to the base's drawing.
 */
#include "CStaticWidget.h"

#include <algorithm>
#include <cstring>

#include "CBackdrop.h"
#include "CImNav.h"
#include "CImage.h"
#include "PictureDraw.h"

long CStaticWidget::GoStatic()
{
    m_fCapturing = 1;
    CBackdrop* backdrop = Backdrop();
    if (!Parent() || !backdrop)
    {
        m_fCapturing = 0;
        return 0;
    }
    // m_rcClient is in the parent's coordinates, so the parent converts it.
    gCRect area = m_rcClient;
    Parent()->LocalToBackdrop(area);
    long r = backdrop->PassPreRenderNotification(area, backdrop->m_imBackdrop, 255);
    if (!r)
        r = backdrop->CompositeArea(area); // our RenderArea copies what lies beneath
    m_fCapturing = 0;
    if (r)
        return r;
    (void)SetOpaqueBlit(1);
    m_fStatic = 1;
    return 0;
}

long CStaticWidget::UnStatic()
{
    (void)SetOpaqueBlit(0);
    m_fStatic = 0;
    m_fCapturing = 0;
    return 0;
}

long CStaticWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (m_fStatic)
        return CImWidget::RenderArea(rect, image, opacity);
    if (!m_fCapturing || !m_imImage)
        return 0;
    picturedraw::STarget target(image, rect);
    if (!target.nav.IsLocked())
        return 5;
    // Clipped to the picture, which may be smaller than the widget.
    const gCRect part =
        target.area.Intersection(gCRect(0, 0, m_imImage->GetWidth(), m_imImage->GetHeight()));
    if (part.IsEmpty())
        return 0;
    CImNav to(m_imImage, &part);
    if (!to.IsLocked())
        return 5;
    for (int32_t y = 0; y < part.Height(); ++y)
        std::memcpy(static_cast<void*>(to.Row(y)), target.At(part, y), size_t(part.Width()) * sizeof(CPixel));
    return 0;
}
