/*
 * Shows one circular highlight over the canvas: a soft ring around a disc left clear, placed in
 * document coordinates and blended into the window's pixels. Showing and dismissing only set up a
 * strength ramp; the heartbeat carries the ramp's value into m_rShownStrength and invalidates when
 * it changes, and rendering works from that shown value. Changes to position or radius invalidate
 * the ring both before and after, because the area is worked out from the values in force at the
 * time. In edit mode a left drag sets the radius or, with Shift, moves the ring. A running script
 * recording can take down the highlight and its dismissal.
 */
#include "CCanvasHighlightOverlayManager.h"

#include <cmath>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CIdleBeat.h"
#include "CImNav.h"
#include "CImage.h"
#include "CScriptManagerFace.h"
#include "CToolBaseFace.h"
#include "CVTLBackboneFace.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace canvashighlightoverlaymanager
{
// The fade of a dismissal: 25 steps of 20 ms.
constexpr float kFadeMilliSeconds = 500.0f;
constexpr float kFadeInterval = 20.0f;

int32_t RoundOut(float v)
{
    return int32_t(std::round(v));
}

CScriptManagerFace* ScriptManager()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->ScriptManager() : nullptr;
}

// True only if there is a script manager, which is why the recording methods below use
// ScriptManager() without testing it again.
bool Recording()
{
    CScriptManagerFace* script = ScriptManager();
    return script && script->State() == CScriptManagerFace::kRecording;
}
} // namespace canvashighlightoverlaymanager

CCanvasHighlightOverlayManager::CCanvasHighlightOverlayManager()
{
    // Off until a highlight is shown: no value, no ramp running.
    m_tsStrength.m_rStart = 0.0f;
    m_tsStrength.m_rCurrent = 0.0f;
    m_tsStrength.m_rEnd = 0.0f;
    m_tsStrength.m_fRunning = 0;
}

CCanvasHighlightOverlayManager::~CCanvasHighlightOverlayManager()
{
    // Another manager may have been installed in the meantime; its registration must survive this
    // one's end.
    if (m_pInstalled == this)
        m_pInstalled = nullptr;
}

// Turns false as soon as a fade starts, because the ramp's end is then 0, although the ring is
// still drawn until its strength runs out.
bool CCanvasHighlightOverlayManager::Shows() const
{
    return m_fVisible && m_rShownStrength > 0.0f && m_rRadius > 0.0f && m_tsStrength.m_rEnd != 0.0f;
}

void CCanvasHighlightOverlayManager::PassRedraw(long redraw) const
{
    if (redraw && m_pCanvas && m_pCanvas->m_pCanvasWidget)
        (void)m_pCanvas->m_pCanvasWidget->PassRedraw();
}

// Uses m_pCanvas untested, so callers check it first. UnTranslate changes its argument in place,
// hence the copy.
gCRPoint CCanvasHighlightOverlayManager::ViewCentre(const gCRPoint& position) const
{
    gCRPoint centre = position;
    m_pCanvas->UnTranslate(centre);
    return centre;
}

// ---------------------------------------------------------------------------
// Showing and dismissing

long CCanvasHighlightOverlayManager::DoCanvasHighlight(const gCRPoint& position, float radius, CPixel colour,
                                                       long redraw)
{
    if (!m_pCanvas)
        return 0;
    // The old ring has to be invalidated while its radius and position are still in the members. A
    // radius of 0 draws nothing and needs no area.
    if (m_rRadius > 0.0f)
        InvalidateCurrent(0);
    m_rRadius = radius;
    m_ptPosition = position;
    m_pxColour = colour;
    if (m_rRadius > 0.0f)
        InvalidateCurrent(0);
    // No fade-in: the next heartbeat takes the peak at once.
    m_tsStrength.m_rStart = m_rPeakStrength;
    m_tsStrength.m_rCurrent = m_rPeakStrength;
    m_tsStrength.m_rEnd = m_rPeakStrength;
    m_tsStrength.m_timTimer.StartTimer();
    // Also stops a fade under way, so a highlight shown during a dismissal returns to full
    // strength.
    m_tsStrength.m_fRunning = 0;
    PassRedraw(redraw);
    return 0;
}

long CCanvasHighlightOverlayManager::DismissCanvasHighlight()
{
    // A fade under way is left to finish; starting over would make the ring jump back to its peak.
    if (!m_pCanvas || !m_fVisible || !(m_rShownStrength > 0.0f) || !(m_rRadius > 0.0f) || Fading())
        return 0;
    m_tsStrength.m_rStart = m_rPeakStrength;
    m_tsStrength.m_rCurrent = m_rPeakStrength;
    m_tsStrength.m_rEnd = 0.0f;
    m_tsStrength.m_rStepInterval = canvashighlightoverlaymanager::kFadeInterval;
    // Negative, as the strength falls: a peak of 0.5 gives -0.5 * 20 / 500 = -0.02 for each step,
    // reaching 0 after 25.
    m_tsStrength.m_rStepSize = (0.0f - m_rPeakStrength) * canvashighlightoverlaymanager::kFadeInterval / canvashighlightoverlaymanager::kFadeMilliSeconds;
    m_tsStrength.m_timTimer.StartTimer();
    m_tsStrength.m_fRunning = 1;
    return 0;
}

long CCanvasHighlightOverlayManager::Heartbeat()
{
    // With no ramp running the current value is itself the goal, so a new highlight reaches its
    // peak in one beat.
    const float strength = m_tsStrength.m_fRunning ? m_tsStrength.CalcVal() : m_tsStrength.m_rCurrent;
    if (strength != m_rShownStrength)
    {
        m_rShownStrength = strength;
        InvalidateCurrent(1);
    }
    return 0;
}

uint64_t CCanvasHighlightOverlayManager::HeartbeatDue() const
{
    // The second test covers a highlight just set: no ramp runs, but its strength has not been
    // taken over by Heartbeat yet. Once both values agree and nothing runs, no beat is needed.
    return m_tsStrength.m_fRunning || m_tsStrength.m_rCurrent != m_rShownStrength ? CIdleBeat::kNow
                                                                                   : CIdleBeat::kNever;
}

// ---------------------------------------------------------------------------
// Properties

void CCanvasHighlightOverlayManager::SetVisible(long visible, long redraw)
{
    // Brought to 0 or 1 so that any other non-zero value compares equal to a flag already set.
    visible = visible ? 1 : 0;
    if (visible == m_fVisible)
        return;
    // InvalidateArea does nothing while the flag is 0. The flag is therefore set before
    // invalidating when showing, and cleared after it when hiding.
    if (visible)
    {
        m_fVisible = 1;
        if (m_rShownStrength > 0.0f)
            InvalidateCurrent(0);
    }
    else
    {
        if (m_rShownStrength > 0.0f)
            InvalidateCurrent(0);
        m_fVisible = 0;
    }
    PassRedraw(redraw);
}

void CCanvasHighlightOverlayManager::SetHighlightColour(CPixel colour, long redraw)
{
    m_pxColour = colour;
    // During a fade the heartbeat's own steps repaint the ring, and with it the new colour.
    if (m_fVisible && m_rShownStrength > 0.0f && m_rRadius > 0.0f && !Fading())
        InvalidateCurrent(0);
    PassRedraw(redraw);
}

void CCanvasHighlightOverlayManager::SetHighlightFalloff(float falloff, long redraw)
{
    if (!m_fVisible)
    {
        m_rFalloff = falloff;
        return;
    }
    // The falloff sets how far the outer square reaches, so the old extent is invalidated first
    // and the new one after the change.
    InvalidateCurrent(0);
    m_rFalloff = falloff;
    InvalidateCurrent(0);
    PassRedraw(redraw);
}

// ---------------------------------------------------------------------------
// Invalidating and drawing

void CCanvasHighlightOverlayManager::InvalidateArea(const gCRPoint& position, float radius, long redraw)
{
    CWidget* widget = m_pCanvas ? m_pCanvas->m_pCanvasWidget : nullptr;
    if (!widget)
        return;
    if (radius > 0.0f && m_fVisible)
    {
        const gCRPoint c = ViewCentre(position);
        // The radius is in document units and grows with the zoom; the falloff is added in view
        // pixels and does not. RenderHighlight treats them the same way.
        const float r = radius * m_pCanvas->m_rScale;
        // Half the side of the square that fits inside the circle. With r = 100 it is about 70.7;
        // that square lies in the clear disc and can be left out. The outer square is widened by 2
        // pixels and the inner one narrowed by 2 to allow for rounding.
        const float h = std::sqrt(2.0f) * r / 2.0f;
        const float e = r + m_rFalloff;
        const gCRect outer(canvashighlightoverlaymanager::RoundOut(c.x - e - 2.0f), canvashighlightoverlaymanager::RoundOut(c.y - e - 2.0f), canvashighlightoverlaymanager::RoundOut(c.x + e + 2.0f),
                           canvashighlightoverlaymanager::RoundOut(c.y + e + 2.0f));
        const gCRect inner(canvashighlightoverlaymanager::RoundOut(c.x - h + 2.0f), canvashighlightoverlaymanager::RoundOut(c.y - h + 2.0f), canvashighlightoverlaymanager::RoundOut(c.x + h - 2.0f),
                           canvashighlightoverlaymanager::RoundOut(c.y + h - 2.0f));
        if (!outer.IsEmpty())
        {
            // A small ring has no inner square left: r = 2 gives h of about 1.4, less than the
            // margin, so the whole outer square is invalidated.
            if (inner.IsEmpty())
                (void)widget->InvalidateArea(outer, 0);
            else
            {
                gCRect parts[4];
                const long n = gCRect::Difference(outer, inner, parts);
                for (long i = 0; i < n; ++i)
                    (void)widget->InvalidateArea(parts[i], 0);
            }
        }
    }
    if (redraw)
        (void)widget->PassRedraw();
}

long CCanvasHighlightOverlayManager::RenderHighlight(const gCRect& area, CImage* image)
{
    if (!m_pCanvas || m_rShownStrength == 0.0f || !m_fVisible || !(m_rRadius > 0.0f) || !image)
        return 0;
    CImNav nav(image, &area);
    if (!nav.IsLocked())
        return 5;
    const gCRect locked = nav.m_rcRect;
    // The image holds the window; the view's pixels lie at the canvas
    // widget's place in it.
    gCPoint origin(0, 0);
    if (m_pCanvas->m_pCanvasWidget)
        m_pCanvas->m_pCanvasWidget->LocalToBackdrop(origin);
    const gCRPoint c = ViewCentre(m_ptPosition);
    const float R = m_rRadius * m_pCanvas->m_rScale;
    const float F = m_rFalloff;
    const float S = m_rShownStrength * 256.0f;
    // The limits are squared so that pixels outside the ring are rejected without a square root.
    const float inside = R * R;
    const float edge = (R + 1.0f) * (R + 1.0f);
    const float beyond = (R + F) * (R + F);
    const uint32_t alpha = m_pxColour.A();
    // Only the ring's bounding square can change.
    const float reach = R + F + 1.0f;
    // Rounded outwards, with one more on the right and bottom because the loops stop short of
    // those edges.
    const gCRect ring(int32_t(std::floor(c.x - reach)) + origin.x, int32_t(std::floor(c.y - reach)) + origin.y,
                      int32_t(std::ceil(c.x + reach)) + origin.x + 1, int32_t(std::ceil(c.y + reach)) + origin.y + 1);
    const gCRect span = locked.Intersection(ring);
    for (int32_t y = span.top; y < span.bottom; ++y)
    {
        // Shifted back by the locked area's left edge, so that row[x] can be indexed with the
        // window's x.
        CPixel* row = nav.Row(y - locked.top) - locked.left;
        const float dy = float(y - origin.y) - c.y;
        for (int32_t x = span.left; x < span.right; ++x)
        {
            const float dx = float(x - origin.x) - c.x;
            const float d2 = dx * dx + dy * dy;
            if (d2 < inside || d2 > beyond)
                continue;
            const float d = std::sqrt(d2);
            float w = 0.0f;
            // The first pixel beyond the radius rises from 0 to 1, which smooths the inner edge: a
            // distance of R + 0.25 weighs 0.25.
            if (d2 < edge)
                w = d - R;
            else
            {
                // The distance as a percentage of the falloff, squared to index the table: 25
                // pixels into a falloff of 50 give t = 50 and entry 2500. For falloffs of 0 and
                // up, this branch is reached only when F is at least 1, so a falloff of 0 never
                // divides.
                const float t = (d - R) * 100.0f / F;
                const long i = long(std::round(t * t));
                if (i > CToolBaseFace::kGaussLutSize - 1)
                    continue;
                w = CToolBaseFace::m_rGaussLut[i];
            }
            // Rounding can put d slightly below R; the max keeps a negative weight from wrapping
            // to a huge unsigned value.
            const auto k = uint32_t(std::max(0L, long(std::round(w * S))));
            CPixel colour = m_pxColour;
            // Weight and strength scale the colour's own alpha: w = 1 at strength 0.5 gives k =
            // 128, and alpha 200 becomes 128 * 200 / 256 = 100.
            colour.SetAlpha((k * alpha) / 256);
            row[x].Blend(colour);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Recording

long CCanvasHighlightOverlayManager::ScriptHighlight()
{
    // Only a steady, visible highlight is recorded; one that is fading has already been dismissed.
    if (!canvashighlightoverlaymanager::Recording() || !m_fVisible || !(m_rShownStrength > 0.0f) || !(m_rRadius > 0.0f) || Fading())
        return 0;
    return canvashighlightoverlaymanager::ScriptManager()->ScriptCanvasHighlight(m_ptPosition, m_rRadius, m_pxColour);
}

long CCanvasHighlightOverlayManager::ScriptDismissHighlight()
{
    if (!canvashighlightoverlaymanager::Recording())
        return 0;
    return canvashighlightoverlaymanager::ScriptManager()->ScriptDismissHighlight();
}

// ---------------------------------------------------------------------------
// Interactive placement

long CCanvasHighlightOverlayManager::ButtonDownLProc(gCPoint& point)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!m_fEditMode || !m_pCanvas || !m_pHostWidget || !app)
        return 0;
    (void)ButtonDownLMouseGestureProc(point, CWidget::eGestureBegin);
    // Turns a held button into the same begin, change and end calls that a gesture makes. The
    // cursor comes in desktop coordinates and is converted for the host widget on each pass.
    while (app->LButtonStillDown())
    {
        gCPoint at = app->CursorLoc();
        m_pHostWidget->DesktopToLocal(at);
        (void)ButtonDownLMouseGestureProc(at, CWidget::eGestureChange);
        (void)app->AppHeartbeat();
    }
    (void)ButtonDownLMouseGestureProc(point, CWidget::eGestureEnd);
    return 0;
}

long CCanvasHighlightOverlayManager::ButtonDownLMouseGestureProc(gCPoint& point, CWidget::EGestureState state)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!m_fEditMode || !m_pCanvas || !m_pHostWidget)
        return 0;
    const bool shift = app && app->IsShiftKeyDown();
    // A copy, so the caller's point keeps its own coordinates.
    gCPoint window = point;
    m_pHostWidget->LocalToBackdrop(window);
    gCRPoint at(float(window.x), float(window.y));
    m_pCanvas->Translate(at);
    if (state == CWidget::eGestureBegin)
    {
        m_ptDown = at;
        m_ptOrig = m_ptPosition;
        m_fShiftDown = shift ? 1 : 0;
        // Without Shift a new highlight of radius 0 starts at the press and the drag widens it.
        // With Shift the present one is kept for moving.
        if (!m_fShiftDown)
            (void)DoCanvasHighlight(m_ptDown, 0.0f, m_pxColour, 1);
        return 0;
    }
    // Nothing to finish: the values from the last change stand, and the point passed with the end
    // is not used.
    if (state == CWidget::eGestureEnd)
        return 0;
    // Shift latches: pressed at any time in the drag, it turns sizing into moving until the next
    // press, even after the key is released.
    if (shift)
        m_fShiftDown = 1;
    // Covers the ring's old area without redrawing; the call after the change adds the new area
    // and asks for the redraw, so both are repainted together. The radius is the distance from the
    // press in document units: from (100, 100) to (103, 104) it is 5.
    InvalidateCurrent(0);
    if (m_fShiftDown)
        m_ptPosition = at;
    else
        m_rRadius = std::hypot(at.x - m_ptDown.x, at.y - m_ptDown.y);
    InvalidateCurrent(1);
    return 0;
}
