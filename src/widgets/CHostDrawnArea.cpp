/*
 * Routes invalidations for what a host draws itself: an area is cut to the host's bounds, moved
 * into parent coordinates and handed to the parent.
 */
#include "CHostDrawnArea.h"

#include "CWidget.h"

int32_t CHostDrawnArea::Width()
{
    return m_pHost->Width();
}

int32_t CHostDrawnArea::Height()
{
    return m_pHost->Height();
}

long CHostDrawnArea::InvalidateArea(const gCRect& rect, long redraw)
{
    CWidget* parent = m_pHost->Parent();
    if (!parent)
        return 0;
    gCRect area = rect.Intersection(gCRect(0, 0, m_pHost->Width(), m_pHost->Height()));
    m_pHost->LocalToParent(area);
    // Nothing visible changed, but a requested redraw still goes out.
    if (area.IsEmpty())
        return redraw ? m_pHost->PassRedraw() : 0;
    return parent->PassInvalidatedAreaToParent(area, redraw);
}

long CHostDrawnArea::PassRedraw()
{
    return m_pHost->PassRedraw();
}
