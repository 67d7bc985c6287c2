/*
 * Passes colours and the tracing state on to widgets found by id under the pod's root; an update
 * whose widget is absent does nothing and still returns 0.
 */
#include "CQK3ColourPod.h"

#include "CCoWidget.h"
#include "MessageIds.h"

class CImage;

namespace
{
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}
} // namespace

long CQK3ColourPod::LocalPodSetup(int64_t)
{
    // A widget of another kind cannot show a colour: the pod then shows none.
    m_pColourWidget = m_pRoot ? dynamic_cast<CCoWidget*>(m_pRoot->FindByID(uint32_t(kColourWidgetID))) : nullptr;
    (void)UpdateColour(CPixel(0xFFFFFFFFu), 0);
    return 0;
}

long CQK3ColourPod::UpdateColour(CPixel colour, long redraw)
{
    if (!m_pColourWidget)
        return 0;
    // The answer overwrites the local colour in place, so the widget receives the real current
    // colour instead of the marker.
    if (colour.Value() == 0xFFFFFFFFu)
        (void)GetBackboneData(msgMainColourPixel, this, At(&colour));
    (void)m_pColourWidget->SetClientColour(colour, redraw);
    return 0;
}

long CQK3ColourPod::UpdateControlsForTraceMode(long tracing, long redraw)
{
    CWidget* mark = m_pRoot ? m_pRoot->FindByID(uint32_t(kTraceMarkID)) : nullptr;
    if (!mark)
        return 0;
    // Starts null so that an unanswered request leaves the mark hidden.
    CImage* image = nullptr;
    if (tracing)
        (void)GetBackboneData(msgTracingImage, this, At(&image));
    (void)mark->SetVisibility(tracing && image ? 1 : 0, redraw);
    return 0;
}
