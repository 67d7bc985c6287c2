/*
 * Gives widget effects their default behaviour and turns their changes into repaints of the owner.
 * Opacity and exclusions are stored first and the owner, if there is one, is then told what to
 * invalidate, so an effect can be set up before it is added to a widget.
 */
#include "CWidgetEffectBase.h"

#include <algorithm>

#include "CWidget.h"

CWidgetEffectBase::~CWidgetEffectBase() = default;

long CWidgetEffectBase::PreRenderNotification(const gCRect&, CImage*, uint32_t)
{
    return 0;
}

long CWidgetEffectBase::EffectParentMoved(CWidget*, gCRect&)
{
    return 0;
}

long CWidgetEffectBase::SetOpacity(long opacity, long redraw)
{
    return Opacity(opacity, redraw);
}

long CWidgetEffectBase::Opacity(long opacity, long redraw)
{
    m_nOpacity = int32_t(std::clamp<long>(opacity, 0, 255));
    if (m_pWidget)
        (void)m_pWidget->InvalidateTotal(redraw); // a repaint that fails leaves the value stored
    return 0;
}

long CWidgetEffectBase::ExclusionChanged(const gCRect& rect, long redraw)
{
    if (!m_pWidget)
        return 0;
    gCRect total = m_pWidget->TotalRect();
    const gCRect& client = m_pWidget->ClientRect();
    // Brings the total area into the local coordinates of rect. With a client corner at (10, 10),
    // a total area from (5, 5) to (60, 60) becomes (-5, -5) to (50, 50).
    total.Offset(-client.left, -client.top);
    const gCRect clipped = rect.Intersection(total);
    if (!clipped.IsEmpty())
        (void)m_pWidget->PassInvalidatedAreaToParent(clipped, 0);
    return redraw ? m_pWidget->PassRedraw() : 0;
}

long CWidgetEffectBase::AddExclusion(const gCRect& rect, long redraw)
{
    if (long r = m_rgnExclusion.AddRect(rect))
        return r;
    (void)ExclusionChanged(rect, redraw);
    return 0;
}

long CWidgetEffectBase::RemoveExclusion(const gCRect& rect, long redraw)
{
    if (long r = m_rgnExclusion.RemoveRect(rect))
        return r;
    (void)ExclusionChanged(rect, redraw);
    return 0;
}

long CWidgetEffectBase::ResetExclusion(long redraw)
{
    m_rgnExclusion.Reset();
    if (m_pWidget)
        return m_pWidget->InvalidateTotal(redraw);
    return 0;
}
