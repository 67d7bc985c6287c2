// Placing a transform widget's box by a positioner, inside a screen or the
// main window.
#include <cmath>

#include "CBackdropFace.h"
#include "CWindowBase.h"
#include "CXFormWidget.h"
#include "gCAppUtils.h"

namespace
{
// The main window's root widget rectangle: in its own coordinates, or on
// the desktop.
bool MainRootRect(gCRRect& area, bool desktop)
{
    CWindowBase* main = CWindowBase::AppWindow();
    CBackdropFace* root = main ? main->GetBackdrop() : nullptr;
    // On failure the caller's rectangle is left untouched.
    if (!root)
        return false;
    gCPoint origin;
    if (desktop)
        root->LocalToDesktop(origin);
    area = gCRRect(float(origin.x), float(origin.y), float(origin.x + root->Width()),
                   float(origin.y + root->Height()));
    return true;
}

gCRRect RealOf(const gCRect& r)
{
    return gCRRect(float(r.left), float(r.top), float(r.right), float(r.bottom));
}

// One axis of step 3: where the box's centre goes within the area.
float AxisOffset(float value, float extent, float size, int32_t percent, int32_t fromFar, int32_t farEdge,
                 int32_t centre)
{
    // Centring overrides the value and the other flags. Otherwise their order matters: with value
    // 0.25, extent 800 and size 200, percent gives 200, measuring from the far side gives 600, and
    // the far-edge flag gives 400. A percent value is thus a fraction of one.
    if (centre)
        return extent / 2.0f;
    float v = value;
    if (percent)
        v *= extent;
    if (fromFar)
        v = extent - v;
    if (farEdge)
        v -= size;
    return v;
}

// Step 5: back inside the area on an axis.
float PushInside(float low, float high, float areaLow, float areaHigh)
{
    // The low edge is tested first, so a box larger than the area is aligned there and overhangs
    // at the high side: -10 to 120 in an area of 0 to 100 is shifted by 10.
    if (areaLow - low > 0.0f)
        return areaLow - low;
    if (high > areaHigh)
        return areaHigh - high;
    return 0.0f;
}
} // namespace

long CXFormWidget::SetRelativePosition(const CWidget::CPositioner& p, ERelativeScreen screen, long redraw)
{
    CWindowBase* window = ManagedWindow();
    gCRRect area;
    if (window)
    {
        gCRect desk;
        switch (screen)
        {
        // A screen's area begins below the main window's menu bar.
        case eScreenOfPoint:
            // The positioner's coordinates do double duty here: they pick the screen and are used
            // again below as the placement values.
            gDesktopRectForPoint(desk, gCPoint(int32_t(std::trunc(p.m_rX)), int32_t(std::trunc(p.m_rY))), 0);
            gFloatingAreaRect(desk);
            area = RealOf(desk);
            break;
        case eScreenOfMainWindow:
        case eScreenOfMainWindow2:
        case eScreenOfMainWindowOffset:
            gDesktopRect(desk, CWindowBase::AppWindow());
            gFloatingAreaRect(desk);
            area = RealOf(desk);
            break;
        case eMainWindowRoot:
            (void)MainRootRect(area, true);
            break;
        default:
            break;
        }
    }
    else
    {
        if (!MainRootRect(area, false))
            return 0;
        // Without a parent, plain coordinates alone are accepted; any of the eight flags ends the
        // call with 0 and nothing moved.
        if (!m_pParent && (p.m_fXPercent || p.m_fYPercent || p.m_fXFromRight || p.m_fYFromBottom || p.m_fXFarEdge ||
                           p.m_fYFarEdge || p.m_fXCentre || p.m_fYCentre))
            return 0;
    }

    const float w = float(m_rcClient.Width()), h = float(m_rcClient.Height());
    // The box is built around zero, so the offset added next is directly the position of its
    // centre.
    gCRRect box(-w / 2.0f, -h / 2.0f, w / 2.0f, h / 2.0f);
    box.Offset(AxisOffset(p.m_rX, area.Width(), w, p.m_fXPercent, p.m_fXFromRight, p.m_fXFarEdge, p.m_fXCentre),
               AxisOffset(p.m_rY, area.Height(), h, p.m_fYPercent, p.m_fYFromBottom, p.m_fYFarEdge, p.m_fYCentre));
    if (window)
    {
        if (screen == eScreenOfMainWindowOffset || screen == eMainWindowRoot)
            box.Offset(area.left, area.top);
        // This shift is taken off again when the origin is computed, so its effect is on the test
        // against the area's edges.
        if (m_rcClient.left != 0 || m_rcClient.top != 0)
            box.Offset(float(m_rcClient.left), float(m_rcClient.top));
    }
    // A centred axis is not pushed, so a box too large for the area overhangs equally on both
    // sides.
    if (!p.m_fXCentre)
        box.Offset(PushInside(box.left, box.right, area.left, area.right), 0.0f);
    if (!p.m_fYCentre)
        box.Offset(0.0f, PushInside(box.top, box.bottom, area.top, area.bottom));

    const gCRPoint centre((box.left + box.right) / 2.0f, (box.top + box.bottom) / 2.0f);
    if (window)
    {
        const gCRect client = window->ClientArea();
        // Converts the centre from desktop coordinates to the window's client space, in which the
        // origin is kept in window mode.
        m_ptOrigin = gCRPoint(centre.x - float(m_rcClient.left + client.left),
                              centre.y - float(m_rcClient.top + client.top));
        return RebuildContents(redraw);
    }
    // A box that already lies there exactly needs no rebuild, and the origin keeps its present
    // value.
    if (box == RealOf(m_rcClient))
        return redraw ? PassRedraw() : 0;
    m_ptOrigin = centre;
    return RebuildContents(redraw);
}
