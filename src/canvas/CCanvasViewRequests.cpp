// The requests that change or read the view. Each change is announced to
// the backbone (msgViewAboutToChange) before it is made, and the transform
// overlay is invalidated around it so that it is drawn where the new view
// puts it.
#include <cmath>

#include "CCanvas.h"
#include "CanvasSupport.h"
#include "MessageIds.h"

// For most requests value carries the address of the caller's variable, whose type depends on the
// id. A flag of 0 reads into it or does nothing, any other flag applies it; the zoom steps and
// point conversions ignore the flag.
long CCanvas::HandleViewRequest(uint32_t id, int64_t value, long flag, bool&)
{
    switch (id)
    {
    case msgZoomOut:
    case msgZoomIn:
        (void)SetBackboneData(msgViewAboutToChange, nullptr, 0);
        return DoZoom(id == msgZoomIn);
    case msgSetViewScale:
    case msgSetViewRotation:
    {
        auto* v = reinterpret_cast<float*>(value);
        // A missing address is an error only when setting; a read without one quietly does
        // nothing.
        if (!v)
            return flag ? 6 : 0;
        const bool scale = id == msgSetViewScale;
        if (!flag)
        {
            *v = scale ? m_rScale : m_rRotation;
            return 0;
        }
        // Refused before anything is invalidated: the view stays as it was.
        if (scale ? !ScaleAcceptable(*v) : !std::isfinite(*v))
            return 6;
        InvalidateVCanvasTotal(0);
        InvalidateOverlayPosition();
        (void)SetBackboneData(msgViewAboutToChange, nullptr, 0);
        // Both setters are told not to redraw, so the overlay call below makes the one redraw,
        // after the view has its final place.
        const long r = scale ? SetScale(*v, 0) : SetRotation(*v, 0);
        InvalidateXFormOverlay(1);
        return r;
    }
    case msgDirectBlitView:
        // The point is an offset from the view's corner, not a position, and m_rcView itself is
        // left as it is here.
        if (const auto* by = reinterpret_cast<const gCPoint*>(value); by && flag)
        {
            (void)SetBackboneData(msgViewAboutToChange, nullptr, 0);
            return DirectBlitCanvasTo(gCPoint(m_rcView.left + by->x, m_rcView.top + by->y));
        }
        return 0;
    case msgTranslatePoint:
    case msgUnTranslatePoint:
        if (auto* point = reinterpret_cast<gCRPoint*>(value))
        {
            if (id == msgTranslatePoint)
                Translate(*point);
            else
                UnTranslate(*point);
        }
        return 0;
    case msgFlipHorizontal:
    case msgFlipVertical:
    {
        // The flips exchange a long, where scale and rotation exchange a float; a caller passing
        // the wrong type would have its memory misread.
        auto* v = reinterpret_cast<long*>(value);
        int32_t& mirror = id == msgFlipHorizontal ? m_fFlipHorizontal : m_fFlipVertical;
        if (!v)
            return 0;
        if (!flag)
        {
            *v = mirror;
            return 0;
        }
        InvalidateOverlayPosition();
        // The horizontal flag changes before the announcement, the vertical
        // one after it.
        if (id == msgFlipHorizontal)
            mirror = *v ? 1 : 0;
        (void)SetBackboneData(msgViewAboutToChange, nullptr, 0);
        if (id == msgFlipVertical)
            mirror = *v ? 1 : 0;
        // Mirroring leaves the rectangle where it is, so there is no old place to invalidate
        // separately.
        InvalidateVCanvasClient(1);
        InvalidateXFormOverlay(1);
        return 0;
    }
    case msgTurnViewHalf:
        return flag ? TurnViewHalfRequest() : 0;
    case msgFitView:
        return flag ? FitView() : 0;
    case msgSetViewOrigin:
        if (auto* origin = reinterpret_cast<gCPoint*>(value))
        {
            if (flag)
                return SetViewOriginRequest(*origin);
            *origin = gCPoint(m_rcView.left, m_rcView.top);
        }
        return 0;
    default:
        return 0;
    }
}

long CCanvas::TurnViewHalfRequest()
{
    // Keeps the sum below one whole turn: 0.75 becomes 1.25 and then 0.25, while 0.25 simply
    // becomes 0.75.
    float turns = m_rRotation + 0.5f;
    if (turns >= 1.0f)
        turns -= 1.0f;
    (void)SetBackboneData(msgViewChange, this, 0);
    InvalidateVCanvasTotal(0);
    InvalidateOverlayPosition();
    (void)SetBackboneData(msgViewAboutToChange, nullptr, 0);
    const long r = SetRotation(turns, 0);
    InvalidateXFormOverlay(1);
    (void)SetBackboneData(msgViewChange, this, 1);
    return r;
}

long CCanvas::SetViewOriginRequest(const gCPoint& origin)
{
    // Invalidated before the rectangle moves, so the place being left is covered;
    // ConstrainCanvasToBackdrop covers the new one.
    InvalidateVCanvasTotal(0);
    InvalidateOverlayPosition();
    (void)SetBackboneData(msgViewAboutToChange, nullptr, 0);
    m_rcView = CanvasSupport::PlacedAt(m_rcView, origin.x, origin.y);
    // The view may be shifted again here, so an origin read back later can differ from the one
    // asked for.
    ConstrainCanvasToBackdrop(0);
    if (m_pCanvasWidget)
    {
        // The overlay and the selection outline come last because they depend on the final,
        // constrained place.
        InvalidateOverlayPosition();
        RebuildSelectionOutline();
    }
    return 0;
}
