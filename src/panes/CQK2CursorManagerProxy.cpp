// The shape previews of the canvas's drag loops: an open chain of straight
// segments, and the ellipse inscribed in a dragged rectangle. They live in
// the outline's footprint under their own types and are drawn by RenderArea
// like the outline.
#include <algorithm>
#include <cmath>

#include "CCanvas.h"
#include "CQK2CursorManager.h"
#include "CWidget.h"

namespace
{
// Keeps the points of a shape being dragged in m_aProxyPoints and its record in m_Location, and
// invalidates what each change touches. A chain starts with PrepareForLineProxy, grows with
// AddLineProxyPoint, follows the drag through RenderLineProxy or ChangeLineProxyPoint and ends
// with RemoveLineProxy. The ellipse keeps the two corners of its last rectangle in the same array,
// so the two previews cannot be up together. Actual drawing waits until RenderArea runs.
constexpr float kProxyPi = 3.14159265358979f;
} // namespace

void CQK2CursorManager::SetPreviewFields(int32_t type)
{
    m_Location.m_nType = type;
    m_Location.m_fButton = int32_t(Pressing());
    // The remembered button state is set along with the current one, so the next outline update
    // sees a press or release only if it comes after this call.
    m_fLastButtonDown = m_Location.m_fButton;
}

void CQK2CursorManager::RedrawCanvas(long redraw)
{
    if (redraw && m_pCanvas && m_pCanvas->m_pCanvasWidget)
        (void)m_pCanvas->m_pCanvasWidget->PassRedraw();
}

void CQK2CursorManager::PrepareForLineProxy(const gCRPoint& start)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    // As if the pointer had left the window: the outline goes, the arrow
    // shows.
    Rollover(nullptr, nullptr, 1);
    m_aProxyPoints.RemoveAll();
    (void)m_aProxyPoints.Add(start); // a chain that cannot start draws nothing
}

void CQK2CursorManager::AddLineProxyPoint(const gCRPoint& point, long redraw)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    // A nonzero result from Add is a failure. A first point alone has no segment yet, so the
    // record keeps its type until the second arrives.
    if (m_aProxyPoints.Add(point) != 0 || m_aProxyPoints.GetSize() < 2)
        return;
    SetPreviewFields(kLinePreview);
    const long n = m_aProxyPoints.GetSize();
    InvalidateOneLine(m_aProxyPoints[n - 2], m_aProxyPoints[n - 1]);
    RedrawCanvas(redraw);
}

// An end point touches one segment, an inner point two. The index must already be in range, as
// ChangeLineProxyPoint makes sure.
void CQK2CursorManager::InvalidateProxySegmentsAt(long index)
{
    const long n = m_aProxyPoints.GetSize();
    if (index > 0)
        InvalidateOneLine(m_aProxyPoints[index - 1], m_aProxyPoints[index]);
    if (index < n - 1)
        InvalidateOneLine(m_aProxyPoints[index], m_aProxyPoints[index + 1]);
}

void CQK2CursorManager::ChangeLineProxyPoint(long index, const gCRPoint& point, long redraw)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    if (index < 0 || index >= m_aProxyPoints.GetSize())
        return;
    if (m_aProxyPoints.GetSize() == 1)
    {
        m_aProxyPoints.GetData()[index] = point;
        return;
    }
    SetPreviewFields(kLinePreview);
    // Done once with the point in its old place and once in the new, so the old segments are wiped
    // and the moved ones painted.
    InvalidateProxySegmentsAt(index);
    m_aProxyPoints.GetData()[index] = point;
    InvalidateProxySegmentsAt(index);
    // RenderArea skips the preview while this flag is up, so it is lowered before the redraw.
    m_Location.m_fForce = 0;
    RedrawCanvas(redraw);
}

void CQK2CursorManager::RenderLineProxy(const gCRPoint& end, long redraw)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget || m_aProxyPoints.GetSize() == 0)
        return;
    // The call moves the last point instead of adding one. A lone start is doubled first, so that
    // {A} becomes {A, A} and then {A, end}, and the start itself stays put.
    if (m_aProxyPoints.GetSize() == 1)
    {
        const gCRPoint start = m_aProxyPoints[0];
        if (m_aProxyPoints.Add(start) != 0)
            return;
    }
    SetPreviewFields(kLinePreview);
    const long n = m_aProxyPoints.GetSize();
    InvalidateOneLine(m_aProxyPoints[n - 2], m_aProxyPoints[n - 1]);
    m_aProxyPoints.GetData()[n - 1] = end;
    InvalidateOneLine(m_aProxyPoints[n - 2], m_aProxyPoints[n - 1]);
    m_Location.m_fForce = 0;
    RedrawCanvas(redraw);
}

void CQK2CursorManager::RemoveLineProxy(long redraw)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    // With the flag up, a redraw paints the view without the chain. The segments must be
    // invalidated before the array is emptied, since their ends come from it.
    m_Location.m_fForce = 1;
    SetPreviewFields(kLinePreview);
    for (long k = 1; k < m_aProxyPoints.GetSize(); ++k)
        InvalidateOneLine(m_aProxyPoints[k - 1], m_aProxyPoints[k]);
    m_aProxyPoints.RemoveAll();
    RedrawCanvas(redraw);
    m_Location.m_fForce = 0;
}

void CQK2CursorManager::RenderPolygonProxy(const SRenderContext& context) const
{
    for (long k = 1; k < m_aProxyPoints.GetSize(); ++k)
        RenderOneLine(context, m_aProxyPoints[k - 1], m_aProxyPoints[k]);
}

void CQK2CursorManager::OvalFromPoints(const gCRPoint& first, const gCRPoint& second, CLocationData& l) const
{
    // Dividing by 0.9 cancels the factor the oval functions apply. Corners (10, 20) and (110, 60)
    // give a centre of (60, 40), a radius of 55.6 and an aspect radius of 22.2, drawn as semi-axes
    // of 50 and 20. The floor of 2 keeps a flat drag from having no thickness.
    const float halfWidth = std::max(2.0f, std::fabs(second.x - first.x) / 2.0f) / 0.9f;
    const float halfHeight = std::max(2.0f, std::fabs(second.y - first.y) / 2.0f) / 0.9f;
    l.m_Point.m_rX = (first.x + second.x) / 2.0f;
    l.m_Point.m_rY = (first.y + second.y) / 2.0f;
    l.m_rRadius = std::max(halfWidth, halfHeight);
    l.m_rAspectRadius = std::min(halfWidth, halfHeight);
    l.m_rRotation = halfWidth >= halfHeight ? 0.0f : kProxyPi / 2.0f;
    l.m_rZoom = 1.0f;
    l.m_nType = kOvalPreview;
}

// The 0 leaves out the oil brush's rounding of the short semi-axis; RenderShape passes the same
// value.
void CQK2CursorManager::InvalidatePreviewOval(const CLocationData& l)
{
    // The rectangle form draws the box's edges, outside the oval's band.
    if (l.m_nMode == -1)
        InvalidateOvalArea(&l, 0);
    else
        InvalidateRectangleArea(&l);
}

void CQK2CursorManager::RenderCircleProxy(const gCRPoint& first, const gCRPoint& second, long redraw)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    // The mode carries over from the current record and decides between oval and rectangle.
    CLocationData l = m_Location;
    l.m_nType = kOvalPreview;
    l.m_rZoom = 1.0f;
    l.m_fButton = int32_t(Pressing());
    m_fLastButtonDown = l.m_fButton;
    bool firstShowing = false;
    // Any count but two means no oval was up. firstShowing then keeps the zeroed corners from
    // being taken for an earlier rectangle.
    if (m_aProxyPoints.GetSize() != 2)
    {
        if (m_aProxyPoints.SetSize(2, -1) != 0)
            return;
        m_aProxyPoints.GetData()[0] = gCRPoint();
        m_aProxyPoints.GetData()[1] = gCRPoint();
        firstShowing = true;
    }
    const bool same = !firstShowing && m_aProxyPoints[0].x == first.x && m_aProxyPoints[0].y == first.y &&
                      m_aProxyPoints[1].x == second.x && m_aProxyPoints[1].y == second.y;
    if (!same)
    {
        // The old shape goes before the new, because the rectangle form leaves its corners behind
        // for the renderer.
        if (!firstShowing)
        {
            CLocationData old = l;
            OvalFromPoints(m_aProxyPoints[0], m_aProxyPoints[1], old);
            InvalidatePreviewOval(old);
        }
        CLocationData now = l;
        OvalFromPoints(first, second, now);
        InvalidatePreviewOval(now);
    }
    m_aProxyPoints.GetData()[0] = first;
    m_aProxyPoints.GetData()[1] = second;
    OvalFromPoints(first, second, l);
    l.m_fForce = 0;
    m_Location = l;
    RedrawCanvas(redraw);
}

void CQK2CursorManager::RemoveCircleProxy(const gCRPoint& first, const gCRPoint& second, long redraw)
{
    if (!m_pCanvas || !m_pCanvas->m_pCanvasWidget)
        return;
    OvalFromPoints(first, second, m_Location);
    m_Location.m_fButton = int32_t(Pressing());
    m_fLastButtonDown = m_Location.m_fButton;
    // Still up when this returns: RenderArea stays silent, and the next
    // InvalidateOutlineCursorLocation goes ahead even at cursor style 0 and lowers it.
    m_Location.m_fForce = 1;
    InvalidatePreviewOval(m_Location);
    RedrawCanvas(redraw);
    m_aProxyPoints.RemoveAll();
}
