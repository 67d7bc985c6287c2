#include "CWidgetEffectLayerShadow.h"

#include "CWidget.h"

long CWidgetEffectLayerShadow::AddChangeRect(const gCRect& rect)
{
    if (!m_pWidget)
        return 0;
    const int32_t g = Margin();
    gCRect grown(rect.left - g, rect.top - g, rect.right + g, rect.bottom + g);
    if (long r = m_rgnChanged.AddRect(grown))
        return r;
    const gCRect& client = m_pWidget->ClientRect();
    grown.Offset(client.left + m_ptOffset.x, client.top + m_ptOffset.y);
    (void)m_pWidget->PassChangeCoverageToParent(grown, 0); // a repaint that fails leaves the mark
    return 0;
}
