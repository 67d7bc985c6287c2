// The view transform: where the painting lies in the canvas widget (scale,
// turn, mirroring and the view rectangle), how points pass between window
// and document, how the view is stepped, kept reachable, fitted and replayed.
#include <algorithm>
#include <cmath>

#include "CBackdrop.h"
#include "CCanvas.h"
#include "CImage.h"
#include "CanvasSupport.h"
#include "CPaintSymmetryManagerFace.h"
#include "CScriptManagerFace.h"
#include "CTabletPoint.h"
#include "CVTLBackboneFace.h"
#include "CWidget.h"
#include "CXFormOverlayManagerFace.h"
#include "MessageIds.h"
#include "gCMaths.h"

namespace
{
// The zoom steps, smallest first.
constexpr float kZoomSteps[] = {0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};

// A recorded view's scale is held to these.
constexpr float kScriptMinScale = 0.1f;
constexpr float kScriptMaxScale = 10.0f;

} // namespace

// ---------------------------------------------------------------------------
// Points

gCRect CCanvas::CanvasWidgetRect() const
{
    // Without a widget the result is a default gCRect, so a caller cannot tell "no widget" from
    // whatever that rectangle stands for.
    if (!m_pCanvasWidget)
        return gCRect();
    const gCRect& client = m_pCanvasWidget->ClientRect();
    // The client rectangle is first moved to start at 0, 0, because LocalToBackdrop is given
    // coordinates local to the widget.
    gCRect rect(0, 0, client.Width(), client.Height());
    m_pCanvasWidget->LocalToBackdrop(rect);
    return rect;
}

// Turns a window point into a document point in place: view corner off, turn undone about the
// view's middle, scale divided out, mirroring last. With no turn, a widget origin of 0, 0, a view
// corner at 100, 50 and scale 2, the point 140, 90 becomes 20, 20; mirrored horizontally in a
// document 300 wide, x becomes 280.
void CCanvas::Translate(gCRPoint& point) const
{
    gCPoint origin(0, 0);
    if (m_pCanvasWidget)
        m_pCanvasWidget->LocalToBackdrop(origin);
    // The two integers are added in 64 bits, so a far-off view cannot overflow the sum before it
    // becomes a float.
    const float px = point.x - float(int64_t(origin.x) + m_rcView.left);
    const float py = point.y - float(int64_t(origin.y) + m_rcView.top);
    const float angle = -CanvasSupport::kTurn * m_rRotation;
    const float c = std::cos(angle), s = std::sin(angle);
    const gCPoint half = CanvasSupport::HalfSize(m_rcView);
    const float hx = float(half.x), hy = float(half.y);
    const float dx = px - hx, dy = py - hy;
    // The half size is in scaled view pixels, so it is added back before the division, not after
    // it.
    float x = (c * dx - s * dy + hx) / m_rScale;
    float y = (s * dx + c * dy + hy) / m_rScale;
    // Mirroring is measured against the document's width, so it has to wait until x is in document
    // units.
    if (m_fFlipHorizontal)
        x = float(m_nWidth) - x;
    if (m_fFlipVertical)
        y = float(m_nHeight) - y;
    point = gCRPoint(x, y);
}

// Mirrors in document units first, then scales, then turns about the middle of the view rectangle,
// and adds the view's corner last. Mirroring after the scaling would need the scaled width instead
// of m_nWidth.
void CCanvas::UnTranslate(gCRPoint& point) const
{
    float x = m_fFlipHorizontal ? float(m_nWidth) - point.x : point.x;
    float y = m_fFlipVertical ? float(m_nHeight) - point.y : point.y;
    x *= m_rScale;
    y *= m_rScale;
    const float angle = CanvasSupport::kTurn * m_rRotation;
    const float c = std::cos(angle), s = std::sin(angle);
    const gCPoint half = CanvasSupport::HalfSize(m_rcView);
    const float hx = float(half.x), hy = float(half.y);
    const float dx = x - hx, dy = y - hy;
    point = gCRPoint(c * dx - s * dy + hx + float(m_rcView.left), s * dx + c * dy + hy + float(m_rcView.top));
}

void CCanvas::Translate(CTabletPoint& point) const
{
    gCRPoint p(point.m_rX, point.m_rY);
    Translate(p);
    point.m_rX = p.x;
    point.m_rY = p.y;
}

void CCanvas::UnTranslate(CTabletPoint& point) const
{
    gCRPoint p(point.m_rX, point.m_rY);
    UnTranslate(p);
    point.m_rX = p.x;
    point.m_rY = p.y;
}

// ---------------------------------------------------------------------------
// Scale and rotation

bool CCanvas::ScaleAcceptable(float scale) const
{
    // The finite test stands first, so a NaN never reaches the rounding. The sides are rounded
    // just as SetScale rounds them, so the limit is tested on the very integers that would be
    // stored.
    return std::isfinite(scale) && scale > 0.0f &&
           CWidget::R(float(m_nWidth) * scale) <= CanvasSupport::kMaxViewSide &&
           CWidget::R(float(m_nHeight) * scale) <= CanvasSupport::kMaxViewSide;
}

// Returns 6 and changes nothing when the scale is refused. Without a widget only m_rScale changes
// and the view rectangle keeps its size.
long CCanvas::SetScale(float scale, long redraw)
{
    if (!ScaleAcceptable(scale))
        return 6;
    const int32_t width = CWidget::R(float(m_nWidth) * scale);
    const int32_t height = CWidget::R(float(m_nHeight) * scale);
    m_rScale = scale;
    if (m_pCanvasWidget)
    {
        // This has to run while m_rcView still holds the old place; ConstrainCanvasToBackdrop
        // invalidates again once the rectangle has moved.
        InvalidateVCanvasTotal(0);
        const gCPoint centre = WindowCentre();
        // This is a reference to m_rcView, not a copy, so left and top must both be worked out
        // before the rectangle is assigned below.
        const gCRect& v = m_rcView;
        int32_t left, top;
        if (v.left <= centre.x && centre.x <= v.right && v.top <= centre.y && centre.y <= v.bottom &&
            v.right > v.left && v.bottom > v.top)
        {
            // The document point under the window's centre stays there.
            left = centre.x - CWidget::R(float(centre.x - v.left) / float(v.Width()) * float(width));
            // With the centre at 200, the top at 100 and a height of 400, the centre lies a
            // quarter of the way down. At a new height of 800 the top becomes 200 - 200 = 0, and a
            // quarter of the way down is again 200.
            top = centre.y - CWidget::R(float(centre.y - v.top) / float(v.Height()) * float(height));
        }
        else
        {
            // Off the centre, or a view without width or height to take a
            // fraction of: the view keeps its own centre.
            left = v.Centre().x - width / 2;
            top = v.Centre().y - height / 2;
        }
        m_rcView = gCRect(left, top, left + width, top + height);
        m_fShadowDirty = 1;
        ConstrainCanvasToBackdrop(0);
    }
    RedrawRoot(redraw);
    return 0;
}

// Outside a view drag only the angle changes, and since the point conversions turn about the
// rectangle's middle, the view turns about its own centre. The rectangle is never resized here,
// nor pulled back into reach.
long CCanvas::SetRotation(float turns, long redraw)
{
    if (!std::isfinite(turns))
        return 6;
    CBackdrop* app = AppBackdrop();
    if (m_fViewDragging && app)
    {
        // A view larger than the window turns about the window's centre, so
        // that the document point there stays under it; a view well inside
        // the window turns about its own centre.
        const gCRect& area = app->ClientRect();
        const int32_t w = m_rcView.Width(), h = m_rcView.Height();
        // One axis is enough. In a window 900 wide, a view of 810 gives 900 and does not count as
        // larger, while 811 gives 901 and does. The 64-bit product keeps a large side from
        // overflowing.
        if (int64_t(area.Width()) < int64_t(w) * 10 / 9 || int64_t(area.Height()) < int64_t(h) * 10 / 9)
        {
            // Only the difference from the present turn is applied, because the rectangle already
            // lies right for the old one. m_rRotation must therefore not be updated before this
            // point.
            const float angle = (turns - m_rRotation) * CanvasSupport::kTurn;
            const float c = std::cos(angle), s = std::sin(angle);
            const gCPoint a = area.Centre();
            const gCPoint v = m_rcView.Centre();
            const float dx = float(a.x - v.x), dy = float(a.y - v.y);
            // The vector from the view's centre to the window's centre is turned, then taken off
            // the window's centre. For a quarter circle with the window at 500, 400 and the view
            // at 400, 400, the vector 100, 0 becomes 0, 100, which puts the new view centre at
            // 500, 300.
            const int32_t left = a.x - CWidget::R(c * dx - s * dy) - (w >> 1);
            const int32_t top = a.y - CWidget::R(s * dx + c * dy) - (h >> 1);
            m_rcView = gCRect(left, top, left + w, top + h);
        }
    }
    m_rRotation = NormalisedTurns(turns);
    // This runs after the change, so it covers the new place only; FitView, TurnViewHalfRequest
    // and HandleViewRequest invalidate the old one before they call or ask for a turn.
    if (m_pCanvasWidget)
        InvalidateVCanvasTotal(0);
    RedrawRoot(redraw);
    return 0;
}

// ---------------------------------------------------------------------------
// Placing the view

void CCanvas::ConstrainCanvasToBackdrop(long redraw)
{
    const CBackdrop* root = WidgetBackdrop();
    if (m_pCanvasWidget && root)
    {
        // Reach is judged by the bounds of the turned view, but the shift is applied to the
        // unturned rectangle, which is the one the view stores.
        const gCRect turned = m_rcView.GetBoundsRotate(CanvasSupport::kTurn * m_rRotation);
        const gCPoint shift = CanvasSupport::ReachingMiddle(m_rcView, turned, root->ClientRect().Width(),
                                                             root->ClientRect().Height());
        m_rcView.Offset(shift.x, shift.y);
        InvalidateVCanvasTotal(0);
    }
    RedrawRoot(redraw);
}

// Neither invalidates nor constrains, so a caller has to do both, as ScriptProcessXForm does.
void CCanvas::SetVirtualCanvasPos(long x, long y, long redraw)
{
    m_rcView = CanvasSupport::PlacedAt(m_rcView, x, y);
    RedrawRoot(redraw);
}

// Moves to the nearest step strictly beyond the present scale: from 0.6 it goes in to 0.75 or out
// to 0.5, and from exactly 1.0 to 2.0 or 0.75.
long CCanvas::DoZoom(long in)
{
    const float* found = nullptr;
    if (in)
        found = std::find_if(std::begin(kZoomSteps), std::end(kZoomSteps), [&](float s) { return s > m_rScale; });
    else
        for (const float& s : kZoomSteps)
            if (s < m_rScale)
                found = &s;
    // "No further step" has two forms: the end of the table when zooming in from 8.0 or more, a
    // null pointer when zooming out from 0.05 or less. Both count as success.
    if (!found || found == std::end(kZoomSteps))
        return 0;
    float step = *found;
    (void)SetBackboneData(msgViewChange, this, 0);
    InvalidateOverlayPosition();
    const long r = SetBackboneData(msgSetViewScale, this, CanvasSupport::AsValue(&step));
    InvalidateOverlayPosition();
    (void)SetBackboneData(msgViewChange, this, 1);
    // A failure is returned only after the closing msgViewChange, so the pair stays balanced, and
    // a failed zoom is not recorded.
    if (r)
        return r;
    if (CVTLBackboneFace* backbone = Backbone())
        if (CScriptManagerFace* script = backbone->ScriptManager())
            if (script->State() == CScriptManagerFace::kRecording)
                // A view the script could not record is the recorder's to
                // report; the zoom itself is done.
                (void)script->ScriptCanvasXForm();
    return 0;
}

void CCanvas::InvalidateOverlayPosition()
{
    if (!m_pCanvasWidget)
        return;
    if (CVTLBackboneFace* backbone = Backbone())
        if (CXFormOverlayManagerFace* overlay = backbone->XFormOverlayManager())
            overlay->InvalidateCurrentOverlayPosition(0);
}

void CCanvas::InvalidateXFormOverlay(long redraw)
{
    if (!m_pCanvasWidget)
        return;
    InvalidateOverlayPosition();
    if (redraw)
        (void)m_pCanvasWidget->PassRedraw();
}

void CCanvas::InvalidateVCanvasClient(long redraw)
{
    CBackdrop* app = AppBackdrop();
    if (!app)
        return;
    // An empty view has no area to invalidate, but a requested redraw is still passed on.
    if (m_pCanvasWidget && !m_rcView.IsEmpty())
        (void)SliceInvalidationArea(m_rcView, 0);
    if (redraw)
        (void)app->PassRedraw();
}

long CCanvas::ScriptProcessXForm(float scale, float turns, const gCRPoint& position)
{
    // A NaN would pass through std::clamp unchanged, so it is refused here. An infinite, zero or
    // negative scale is let through and ends at one of the clamp's limits.
    if (std::isnan(scale) || !std::isfinite(turns) || !std::isfinite(position.x) || !std::isfinite(position.y))
        return 6;
    (void)SetBackboneData(msgViewChange, this, 0);
    CVTLBackboneFace* backbone = Backbone();
    CXFormOverlayManagerFace* overlay = backbone ? backbone->XFormOverlayManager() : nullptr;
    CPaintSymmetryManagerFace* symmetry = backbone ? backbone->SymmetryManager() : nullptr;
    // Both states are read before the overlay is hidden, so that only what was showing is shown
    // again at the end.
    const bool overlayShown = overlay && overlay->AttachedObject() && overlay->Visible();
    const bool guideShown = symmetry && symmetry->Visible();
    if (overlay)
        overlay->SetVisibility(0, 0);
    InvalidateVCanvasTotal(0);
    // The recorded turn is taken as it is; the rectangle is placed below.
    m_rRotation = NormalisedTurns(turns);
    // The scale goes first because SetScale also moves the rectangle; the recorded position then
    // overrides that. A refused scale does not stop the replay, and its code is returned at the
    // end.
    const long r = SetScale(std::clamp(scale, kScriptMinScale, kScriptMaxScale), 0);
    SetVirtualCanvasPos(CWidget::R(position.x), CWidget::R(position.y), 0);
    ConstrainCanvasToBackdrop(0);
    if (overlayShown)
        overlay->SetVisibility(1, 0);
    if (guideShown)
        symmetry->SetVisibility(1, 0);
    (void)SetBackboneData(msgViewChange, this, 1);
    float asked = scale;
    float rotation = m_rRotation;
    (void)SetUIData(msgSetViewScale, this, CanvasSupport::AsValue(&asked));
    (void)SetUIData(msgSetViewRotation, this, CanvasSupport::AsValue(&rotation));
    return r;
}

// ---------------------------------------------------------------------------
// Fitting

long CCanvas::FitView()
{
    CBackdrop* root = WidgetBackdrop();
    CBackdrop* app = AppBackdrop();
    if (!m_pCanvasWidget || !root || !app || m_nWidth <= 0 || m_nHeight <= 0)
        return 0;
    // Redraws stay held until the matching call with 0, so a return added in between would leave
    // them held.
    app->SetRedrawPrevented(1);
    (void)SetBackboneData(msgViewChange, this, 0);
    InvalidateOverlayPosition();
    InvalidateVCanvasTotal(0);
    // The smallest ratio makes both sides fit, and 1.0 keeps a small document from being enlarged.
    // A 1600 by 900 document in an 800 by 600 widget gets 0.5, and its origin lies 400 left of and
    // 225 above the centre.
    float scale = std::min({1.0f, float(m_pCanvasWidget->Width()) / float(m_nWidth),
                            float(m_pCanvasWidget->Height()) / float(m_nHeight)});
    (void)SetRotation(0.0f, 0);
    const gCPoint centre = WindowCentre();
    gCPoint origin(centre.x - CWidget::R(float(m_nWidth) * scale * 0.5f),
                   centre.y - CWidget::R(float(m_nHeight) * scale * 0.5f));
    (void)SetBackboneData(msgViewAboutToChange, nullptr, 0);
    long r = SetBackboneData(msgSetViewScale, this, CanvasSupport::AsValue(&scale));
    // The origin is sent even if the scale failed, and the first error is the one returned.
    if (long o = SetBackboneData(msgSetViewOrigin, this, CanvasSupport::AsValue(&origin)); o && !r)
        r = o;
    m_fFlipHorizontal = 0;
    m_fFlipVertical = 0;
    app->SetRedrawPrevented(0);
    (void)SetBackboneData(msgViewChange, this, 1);
    InvalidateXFormOverlay(1);
    return r;
}

// Measures the composite, not m_nWidth and m_nHeight. Unlike FitView it sends no msgViewChange
// pair and holds no redraws back itself.
long CCanvas::FitViewToWidget()
{
    if (!WidgetBackdrop() || !m_pComposite)
        return 0;
    const int32_t width = m_pComposite->GetWidth(), height = m_pComposite->GetHeight();
    // Both sides are divisors below, so an empty composite ends here with the view untouched.
    if (width <= 0 || height <= 0)
        return 0;
    float scale = std::min({1.0f, float(m_pCanvasWidget->Width()) / float(width),
                            float(m_pCanvasWidget->Height()) / float(height)});
    (void)SetRotation(0.0f, 0);
    const gCPoint centre = WindowCentre();
    gCPoint origin(centre.x - width / 2, centre.y - height / 2);
    m_fFlipHorizontal = 0;
    m_fFlipVertical = 0;
    long r = SetBackboneData(msgSetViewOrigin, this, CanvasSupport::AsValue(&origin));
    if (long s = SetBackboneData(msgSetViewScale, this, CanvasSupport::AsValue(&scale)); s && !r)
        r = s;
    return r;
}
