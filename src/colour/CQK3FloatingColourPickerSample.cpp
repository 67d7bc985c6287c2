// The floating picker's pick: the modal loop that follows the pointer while
// the button is held, what each point picks, and the diamond and pointers
// painted for the colour picked so far.
#include <climits>
#include <cmath>
#include <numbers>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CQK3FloatingColourPicker.h"
#include "CXFormWidget.h"
#include "DiamondPickerMaths.h"

namespace floatingpicker
{
// A point of a widget in its own coordinates, from the desktop.
gCPoint In(const CWidget* widget, gCPoint desktop)
{
    widget->DesktopToLocal(desktop);
    return desktop;
}

bool Within(CWidget* widget, gCPoint local)
{
    return local.x >= 0 && local.y >= 0 && local.x < widget->Width() && local.y < widget->Height();
}

// The framework's cursor makes way for the system's while the pointer picks
// colours: the one drawn in the painting's window would lag behind it.
void SystemCursorOnly(CAppBase& app)
{
    if (app.IsFenwixCursorVisible())
        app.HideFenwixCursor();
    if (!app.IsSystemCursorVisible())
        app.ShowSystemCursor();
}
} // namespace floatingpicker

long CQK3FloatingColourPicker::DoSampleLoop()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !m_pDiamond || !m_pHueRing || !m_pStartSwatch || !m_pNewSwatch || !m_pXForm)
        return 0;
    CBackdrop* backdrop = m_pXForm->Backdrop();
    if (backdrop)
        (void)backdrop->DoModal(m_pXForm);
    CWidget* modal = m_pXForm;
    (void)RenderDiamondColourPicker(0);
    (void)PositionIndicators(1);
    // Every pixel the ring has counts, its soft edge too.
    (void)m_pHueRing->SetOpaqueThreshold(1);
    const CLifeToken::CCheck live = LiveCheck();
    gCPoint last(INT_MIN, INT_MIN);
    for (;;)
    {
        bool frozen = false;
        bool escaped = false;
        // The loop waits on events in the heartbeat. The platform lets the
        // button go when the pointer's grab is lost, so no lost release can
        // hold it here.
        while (app->LButtonStillDown())
        {
            (void)app->AppHeartbeat();
            // A command run meanwhile may have closed the pane or thrown its
            // widgets away: nothing of them is touched again.
            if (!live() || m_pXForm != modal)
                return 0;
            floatingpicker::SystemCursorOnly(*app);
            if (app->IsKeyDown(kEscapeKey))
            {
                escaped = true;
                break;
            }
            if (!app->IsShiftKeyDown())
                break;
            // Shift holds the colour; when it is let go the pointer picks at
            // once, even where it was.
            frozen = true;
        }
        if (escaped || !app->LButtonStillDown())
        {
            if (backdrop && CBackdrop::TopModal() == modal)
                (void)backdrop->EndModal();
            // Escape puts the picker away with nothing reported.
            (void)Hide(0, 1, escaped ? 1 : 0);
            return 0;
        }
        const gCPoint point = app->CursorLoc();
        if (point == last && !frozen)
            continue;
        last = point;
        SamplePoint(point);
    }
}

void CQK3FloatingColourPicker::SamplePoint(gCPoint desktop)
{
    if (!m_pDiamond || !m_pHueRing || !m_pStartSwatch || !m_pNewSwatch)
        return;
    CColourHi::CColourPoint& c = m_colCurrent;
    gCPoint onRing = floatingpicker::In(m_pHueRing, desktop);
    gCPoint onStart = floatingpicker::In(m_pStartSwatch, desktop);
    const gCPoint onDiamond = floatingpicker::In(m_pDiamond, desktop);
    if (floatingpicker::Within(m_pHueRing, onRing) && m_pHueRing->OpaquePixel(onRing))
    {
        c.SetHLS(RingHue(onRing.x - kRingCentre, onRing.y - kRingCentre), c.m_rLightness,
                 c.m_rSaturation);
        (void)RenderDiamondColourPicker(1);
    }
    else if (floatingpicker::Within(m_pStartSwatch, onStart) &&
             m_pStartSwatch->OpaquePixel(onStart))
    {
        c = m_colStart;
        (void)RenderDiamondColourPicker(0);
    }
    else
    {
        if (!floatingpicker::Within(m_pDiamond, onDiamond))
            return;
        const double dy = onDiamond.y - (m_pDiamond->Height() - 1) / 2.0;
        const diamondpicker::SDiamondPick pick = diamondpicker::PickDiamond(
            onDiamond.x - (m_pDiamond->Width() - 1) / 2.0, dy, HalfDiagonal());
        // Just beyond an edge still picks from the edge; farther out the
        // colour stays.
        if (pick.Outside() && std::fabs(dy) - pick.m_rHalfHeight >= kEdgeReach)
            return;
        c.SetHLS(c.m_rHue, pick.m_rLightness, pick.m_rSaturation);
    }
    ShowCurrent();
    (void)PositionIndicators(1);
}

long CQK3FloatingColourPicker::RenderDiamondColourPicker(long redraw)
{
    if (!m_pDiamond)
        return 0;
    CImage* image = m_pDiamond->Image();
    if (!image || !image->HasPixels())
        return 24;
    {
        CImNav nav(image);
        if (!nav.GetPixels())
            return 24;
        diamondpicker::PaintDiamond(nav, m_colCurrent.m_rHue, HalfDiagonal());
    }
    return m_pDiamond->InvalidateClient(redraw);
}

long CQK3FloatingColourPicker::PositionIndicators(long redraw)
{
    if (m_pDiamond && m_pCircleIndicator)
    {
        const diamondpicker::SDotCentre dot =
            diamondpicker::DotCentre(m_pDiamond->Width(), m_pDiamond->Height(), HalfDiagonal(),
                                     m_colCurrent.m_rLightness, m_colCurrent.m_rSaturation);
        const gCRect& at = m_pDiamond->ClientRect();
        (void)m_pCircleIndicator->SetPosition(dot.m_nX + at.left - m_pCircleIndicator->Width() / 2,
                                              dot.m_nY + at.top - m_pCircleIndicator->Height() / 2,
                                              0);
    }
    if (m_pHueRing && m_pTriangle)
    {
        // The ring's hues span four fifths of the turn from just right of
        // the bottom; the pointer points in from the rim.
        const double a = double(m_colCurrent.m_rHue) * 0.8 + 0.1;
        const double angle = 2.0 * std::numbers::pi * a;
        (void)m_pTriangle->SetRotation(float(1.5 - a), 0, 0, 0);
        (void)m_pTriangle->SetOrigin(
            gCRPoint(float(std::sin(angle) * kPointerRadius + kPointerCentre),
                     float(std::cos(angle) * kPointerRadius + kPointerCentre)),
            1, 0);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}
