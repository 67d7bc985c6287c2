/*
 * Blurs the target's pixels in place, so its result depends on what was drawn there before; a
 * setter given the value already held invalidates nothing and only runs the redraw pass if asked.
 */
#include "CBlurWidget.h"

#include "CBlur.h"
#include "PictureDraw.h"

long CBlurWidget::SetBlurRadius(float radius, long redraw)
{
    if (radius == m_rBlurRadius)
        return redraw ? PassRedraw() : 0;
    m_rBlurRadius = radius;
    return InvalidateClient(redraw);
}

long CBlurWidget::SetVariableWidthBlur(long flag, long redraw)
{
    if (int32_t(flag) == m_fVariableWidthBlur)
        return redraw ? PassRedraw() : 0;
    m_fVariableWidthBlur = int32_t(flag);
    return InvalidateClient(redraw);
}

long CBlurWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    picturedraw::STarget target(image, rect);
    // 5 stands for a failed lock here and for a failed blur below.
    if (!target.nav.IsLocked())
        return 5;
    // The opacity is no weight: a half-transparent frost is still a frost.
    return CBlur::GaussianBlurRGB(target.nav, m_rBlurRadius) ? 0 : 5;
}
