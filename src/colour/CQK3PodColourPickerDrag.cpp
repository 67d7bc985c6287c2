// Dragging in the main area and on the arc: modal loops, and their gesture
// forms driven one event at a time. Each step reads nothing back from the
// backbone: it changes the record read when the drag began and writes it
// whole, so that the values a style does not set stay exactly as they were.
#include <algorithm>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImWidget.h"
#include "CQK3PodColourPicker.h"
#include "CQuarterGeometry.h"
#include "MessageIds.h"
#include "PaneLookups.h"

using panelookup::At;

void CQK3PodColourPicker::ApplyMainAreaPoint(CColourHi& colour, double v, double u) const
{
    CColourHi::CColourPoint& c = colour.m_colMain;
    const float a = float(v), m = float(u);
    switch (m_nPickerStyle)
    {
    case 0:
        c.SetHLS(a, m, c.m_rSaturation);
        break;
    case 1:
        c.SetHLS(a, c.m_rLightness, m);
        break;
    case 2:
        c.SetHLS(c.m_rHue, a, m);
        break;
    case 3:
        c.SetRGB(a, m, c.m_rBlue);
        break;
    case 4:
        c.SetRGB(a, c.m_rGreen, m);
        break;
    case 5:
        c.SetRGB(c.m_rRed, m, a);
        break;
    default:
        break;
    }
}

void CQK3PodColourPicker::ApplyArcPoint(CColourHi& colour, double v) const
{
    CColourHi::CColourPoint& c = colour.m_colMain;
    const float s = float(v);
    switch (EffectiveStyle())
    {
    case 0:
        c.SetHLS(c.m_rHue, c.m_rLightness, s);
        break;
    case 1:
        c.SetHLS(c.m_rHue, s, c.m_rSaturation);
        break;
    case 2:
        c.SetHLS(s, c.m_rLightness, c.m_rSaturation);
        break;
    case 3:
        c.SetRGB(c.m_rRed, c.m_rGreen, s);
        break;
    case 4:
        c.SetRGB(c.m_rRed, s, c.m_rBlue);
        break;
    case 5:
        c.SetRGB(s, c.m_rGreen, c.m_rBlue);
        break;
    default:
        break;
    }
}

void CQK3PodColourPicker::ApplyPoint(CImWidget* widget, bool mainArea, gCPoint point,
                                     CColourHi& colour) const
{
    const CQuarterGeometry quarter(widget->Width(), widget->Height());
    const double v = quarter.Angle(point.x, point.y);
    if (!mainArea)
    {
        ApplyArcPoint(colour, v);
        return;
    }
    // One pixel less than the painting's span, so that the far end of an
    // edge reaches 1 exactly.
    const double u =
        quarter.RadialFraction(point.x, point.y, kMainStart, double(quarter.Width()) - 97.0);
    ApplyMainAreaPoint(colour, v, std::min(u, 1.0));
}

long CQK3PodColourPicker::RunCurveDrag(CImWidget* widget, bool mainArea)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !widget)
        return 2;
    const CQuarterGeometry quarter(widget->Width(), widget->Height());
    if (quarter.Degenerate())
        return 2;
    CColourHi colour;
    (void)GetBackboneData(msgColourState, this, At(&colour));
    CBackdrop* backdrop = widget->Backdrop();
    if (backdrop)
        (void)backdrop->DoModal(widget);
    const CLifeToken::CCheck live = LiveCheck();
    gCPoint old(-1, -1);
    for (EDragPass pass; (pass = NextDragPass(live)) != EDragPass::kEnd;)
    {
        if (pass == EDragPass::kGone)
            return 2;
        gCPoint at = app->CursorLoc();
        widget->DesktopToLocal(at);
        at = gCPoint(int32_t(quarter.ClampColumn(at.x)), int32_t(quarter.ClampRow(at.y)));
        if (at == old)
            continue;
        old = at;
        ApplyPoint(widget, mainArea, at, colour);
        (void)SetBackboneData(msgColourState, this, At(&colour)); // the backbone announces it
    }
    if (backdrop && CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    return 2;
}

long CQK3PodColourPicker::CurveGesture(CImWidget* widget, bool mainArea, gCPoint point, long state,
                                       gCPoint& old, CColourHi& result)
{
    if (state > 1)
        return 2;
    if (state == 0)
    {
        old = gCPoint(-1, -1);
        (void)GetBackboneData(msgColourState, this, At(&result));
    }
    if (!widget)
        return 2;
    const CQuarterGeometry quarter(widget->Width(), widget->Height());
    if (quarter.Degenerate())
        return 2;
    widget->ParentToLocal(point);
    point = gCPoint(int32_t(quarter.ClampColumn(point.x)), int32_t(quarter.ClampRow(point.y)));
    if (point == old)
        return 2;
    old = point;
    ApplyPoint(widget, mainArea, point, result);
    (void)SetBackboneData(msgColourState, this, At(&result));
    return 2;
}

long CQK3PodColourPicker::DoLargeCurveDrag()
{
    return RunCurveDrag(m_pMainArea, true);
}

long CQK3PodColourPicker::DoLargeCurveDrag(gCPoint point, long state)
{
    return CurveGesture(m_pMainArea, true, point, state, m_ptLargeOld, m_colLargeResult);
}

long CQK3PodColourPicker::DoSmallCurveDrag()
{
    return RunCurveDrag(m_pArc, false);
}

long CQK3PodColourPicker::DoSmallCurveDrag(gCPoint point, long state)
{
    return CurveGesture(m_pArc, false, point, state, m_ptSmallOld, m_colSmallResult);
}

CQK3PodColourPicker::EDragPass CQK3PodColourPicker::NextDragPass(const CLifeToken::CCheck& live) const
{
    CAppBase* app = CAppBase::m_pApp;
    // The platform lets the button go when the window loses the pointer, so
    // every drag ends; Escape ends it where the last step left the colour.
    if (!app || !app->LButtonStillDown())
        return EDragPass::kEnd;
    (void)app->AppHeartbeat();
    if (!live())
        return EDragPass::kGone;
    return app->IsKeyDown(kEscapeKey) ? EDragPass::kEnd : EDragPass::kGoOn;
}
