// Picking on the diamond picker: the modal drag a press on the disc, the
// ring or the diamond starts, the arithmetic of one step of it, and where
// the picked colour goes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "BackbonePayload.h"
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CColourHi.h"
#include "CDiamondPicker.h"
#include "CImWidget.h"
#include "CQK3UIManagerFace.h"
#include "DiamondPickerMaths.h"
#include "MessageIds.h"

namespace diamondpicker
{
// The hue about the centre of a pressed widget w by h: 0 (red) straight
// up, 0.25 to the left.
float HueAt(gCPoint point, long w, long h)
{
    return float(std::atan2(double(point.x) - double(w) / 2.0, double(point.y) - double(h) / 2.0) /
                     (2.0 * std::numbers::pi) +
                 0.5);
}
} // namespace diamondpicker

bool CDiamondPicker::PickOnRing(gCPoint point, float& hue) const
{
    if (m_fAutoTrace)
        return false;
    if (!m_pHueRing)
        return false;
    hue = diamondpicker::HueAt(point, m_pHueRing->ClientRect().Width(),
                               m_pHueRing->ClientRect().Height());
    return true;
}

bool CDiamondPicker::PickOnDiamond(gCPoint point, float& lightness, float& saturation) const
{
    if (m_fAutoTrace || !m_pDiamond || !m_pRoot)
        return false;
    const double d = HalfDiagonal();
    if (!(d > 0.0))
        return false;
    const double dx = double(point.x) - (m_pDiamond->ClientRect().Width() - 1) / 2.0;
    const double u = double(point.y) - (m_pDiamond->ClientRect().Height() - 1) / 2.0;
    const diamondpicker::SDiamondPick pick = diamondpicker::PickDiamond(dx, u, d);
    lightness = pick.m_rLightness;
    saturation = pick.m_rSaturation;
    return true;
}

long CDiamondPicker::SendPick(float hue, float lightness, float saturation)
{
    CColourHi::CColourPoint colour;
    colour.SetHLS(hue, lightness, saturation);
    const int64_t at = BackbonePayload::AsValue(&colour);
    if (m_pTarget)
        return m_pTarget->ProcessData(kPickToTarget, this, at, 1);
    return SetBackboneData(msgCurrentColour, this, at);
}

long CDiamondPicker::DragStep(CWidget* widget, gCPoint point, bool& turnOff)
{
    float hue = m_rHue, lightness = m_rLightness, saturation = m_rSaturation;
    if (widget == m_pDiamond)
    {
        if (m_fAutoTrace)
        {
            turnOff = true;
            return 0;
        }
        if (!PickOnDiamond(point, lightness, saturation))
            return 0;
    }
    else if (widget == m_pHueRing)
    {
        if (!PickOnRing(point, hue))
            return 0;
    }
    else
    {
        // The rim round the ring turns the hue about its own centre.
        if (m_fAutoTrace)
            return 0;
        hue = diamondpicker::HueAt(point, widget->ClientRect().Width(),
                                   widget->ClientRect().Height());
    }
    if (hue == m_rHue && lightness == m_rLightness && saturation == m_rSaturation)
        return 0;
    m_rHue = hue;
    m_rLightness = lightness;
    m_rSaturation = saturation;
    return SendPick(hue, lightness, saturation);
}

long CDiamondPicker::PickerButtonProc(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* picker = static_cast<CDiamondPicker*>(context);
    CAppBase* app = CAppBase::m_pApp;
    if (!picker || !widget || !app)
        return 0;
    handled = widget;
    CBackdrop* backdrop = widget->Backdrop();
    if (backdrop)
        (void)backdrop->DoModal(widget);
    const CLifeToken::CCheck live = picker->LiveCheck();
    gCPoint last(INT_MIN, INT_MIN);
    bool turnOff = false;
    // Escape ends the drag where it stands, as a release does; losing the
    // window's pointer releases the buttons.
    while (app->LButtonStillDown() && !app->IsKeyDown(kKeyEscape))
    {
        (void)app->AppHeartbeat();
        if (!live())
            return 0;
        gCPoint point = app->CursorLoc();
        widget->DesktopToLocal(point);
        if (point == last)
            continue;
        last = point;
        // A pick the receiver refuses is its own to report; the drag goes
        // on.
        (void)picker->DragStep(widget, point, turnOff);
    }
    if (backdrop)
        (void)backdrop->EndModal();
    if (turnOff)
    {
        CQK3UIManagerFace* ui = app->m_pUIManager;
        if (ui)
            (void)ui->ExecuteCommand(long(kSetAutoTrace), 0, picker, 1); // a refusal is shown there
    }
    return 0;
}
