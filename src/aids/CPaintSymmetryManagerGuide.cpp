/*
 * Draws the dashed symmetry guide over the canvas host and lets the pointer move its centre or
 * turn its rays. GuideRays turns the rig settings into a centre and angles that painting,
 * invalidation and hit testing share, so they agree on where the lines lie. A press enters through
 * ButtonDownLProc, which loops until release and feeds begin, change and end states to
 * ButtonDownLMouseGestureProc. SetVisibility, SetOpacity and SetColour invalidate before and after
 * their change, since the area is worked out from the settings of the moment.
 */
#include <cmath>

#include "AidsMaths.h"
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CDragNotices.h"
#include "CHostDrawnArea.h"
#include "CLine.h"
#include "CPaintSymmetryManager.h"
#include "CQK3UIManagerFace.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "gCMaths.h"

namespace
{
constexpr float kRayLength = 100000.0f;
// A plain widget with a zero threshold is transparent to the pointer; any
// other takes every press and the rollover over its whole area.
constexpr uint32_t kHostPassesClicks = 0;
constexpr uint32_t kHostTakesClicks = 1;
constexpr float kTickHalf = 31.0f;
constexpr double kTwoPiWrap = 6.2831854820251465;

// Turns become radians within one turn: 1.25 turns give about 1.571. fmod keeps the sign of its
// input, so -0.25 turns first give -1.571 and are then raised to about 4.712.
float RayAngle(float turns)
{
    float alpha = float(std::fmod(double(turns * CPaintSymmetryManager::kTwoPi), kTwoPiWrap));
    if (alpha < 0.0f)
        alpha += CPaintSymmetryManager::kTwoPi;
    return alpha;
}

// Angle 0 points along +y and a quarter turn along +x, because the sine goes to x. From (100,
// 100), alpha 0 and length 31 give (100, 131); a negative length goes the opposite way.
gCRPoint Along(const gCRPoint& c, float alpha, float length)
{
    return gCRPoint(c.x + length * std::sin(alpha), c.y + length * std::cos(alpha));
}

long GuideRound(float v)
{
    return long(AidsMaths::RoundHalfAway(double(v)));
}
} // namespace

CPaintSymmetryManager::SDrag CPaintSymmetryManager::m_sDrag;

// ---------------------------------------------------------------------------
// The host and the drawing

void CPaintSymmetryManager::SetHost(CWidget* host)
{
    m_pHost = host;
    if (!host)
        return;
    (void)host->SetOpaqueThreshold(kHostPassesClicks);
    (void)host->SetRenderProc(&CPaintSymmetryManager::RenderProc, this);
    (void)host->SetButtonDownL(&CPaintSymmetryManager::ButtonDownLProc, this);
}

bool CPaintSymmetryManager::GuideLive() const
{
    return m_fActive && m_fGuideShown && m_pCanvas && m_pHost;
}

bool CPaintSymmetryManager::StrokeInProgress() const
{
    return m_pCanvas && m_pCanvas->m_pStrokeTool != nullptr;
}

// The angles are spread evenly from the rig's own angle: four copies at 0 give 0, 0.25, 0.5 and
// 0.75 of a turn. Two copies give 0 and 0.5, then 0.25 for the tick, so the list can be longer
// than the copy count.
void CPaintSymmetryManager::GuideRays(std::vector<float>& angles, gCRPoint& centre) const
{
    long n = 0;
    float a = 0.0f;
    SetRigParams(n, a, centre);
    if (m_pCanvas)
        m_pCanvas->UnTranslate(centre);
    angles.clear();
    for (long i = 0; i < n; ++i)
        angles.push_back(RayAngle(float(i) / float(n) + a));
    // Two copies show one line through the centre, crossed by a short tick.
    if (n == 2)
        angles.push_back(RayAngle(a + 0.25f));
}

long CPaintSymmetryManager::RenderProc(void* context, CWidget*, const gCRect& rect, CImage* image, uint32_t)
{
    auto* self = static_cast<CPaintSymmetryManager*>(context);
    if (self && self->GuideLive())
        self->InvalidateOrRender(&rect, image, 0);
    return 0;
}

void CPaintSymmetryManager::InvalidateArea(long redraw)
{
    if (!m_pCanvas || !m_pHost)
        return;
    if (m_fActive && m_fGuideShown)
        InvalidateOrRender(nullptr, nullptr, 1);
    if (redraw)
        (void)m_pHost->PassRedraw();
}

void CPaintSymmetryManager::InvalidateOrRender(const gCRect* rect, CImage* image, long invalidateOnly)
{
    if (!invalidateOnly && (!image || !rect))
        return;
    std::vector<float> angles;
    gCRPoint centre;
    GuideRays(angles, centre);
    const size_t rays = angles.size() == 3 ? 2 : angles.size();
    if (invalidateOnly)
    {
        // The message carries the address of this local, which holds only until SetUIData returns,
        // so a receiver must copy what it wants to keep. Being a copy, it also shields the centre
        // used below from a write.
        gCRPoint notice = centre;
        (void)SetUIData(kMsgGuideMoved, this, int64_t(intptr_t(&notice))); // a notice to the puck
    }
    CHostDrawnArea area(m_pHost);
    for (size_t i = 0; i < angles.size(); ++i)
    {
        const bool tick = i >= rays;
        const gCRPoint from = tick ? Along(centre, angles[i], -kTickHalf) : centre;
        const gCRPoint to = Along(centre, angles[i], tick ? kTickHalf : kRayLength);
        if (invalidateOnly)
            CLine::InvalidateLine(from, to, 3.0f, &area, 0);
        else
            RenderLine(from, to, *rect, image);
    }
}

void CPaintSymmetryManager::RenderLine(const gCRPoint& start, const gCRPoint& end, const gCRect& rect,
                                       CImage* image) const
{
    // Both alphas are scaled by (q + 1) / 256 in whole numbers. Opacity 0.5 gives q = 128, and an
    // alpha of 255 becomes 129 * 255 / 256, cut to 128; opacity 1 leaves 255 unchanged. Opacity
    // must stay within 0 to 1, as a larger q can overflow the 32-bit product.
    const uint32_t q = uint32_t(GuideRound(m_rOpacity * 255.0f));
    const uint32_t colour = m_pxColour.Value();
    const uint32_t guideAlpha = ((q + 1) * (colour >> 8)) >> 24;
    const uint32_t blackAlpha = ((q + 1) * 0x00FF0000u) >> 24;
    const CPixel first((guideAlpha << 24) | (colour & 0x00FFFFFFu));
    const CPixel second(blackAlpha << 24);
    CLine::RenderDashedLine(first, second, start, end, rect, image);
}

// ---------------------------------------------------------------------------
// Hit test and drag

long CPaintSymmetryManager::CursorID() const
{
    if (!m_fActive || !m_fEditable || !GuideLive() || StrokeInProgress() || !CAppBase::m_pApp)
        return 0;
    gCPoint p = CAppBase::m_pApp->CursorLoc();
    m_pHost->DesktopToLocal(p);
    return CursorIDAt(p);
}

long CPaintSymmetryManager::CursorIDAt(const gCPoint& hostPoint) const
{
    if (!m_fEditable || !GuideLive() || StrokeInProgress())
        return 0;
    std::vector<float> angles;
    gCRPoint centre;
    GuideRays(angles, centre);
    const float px = float(hostPoint.x), py = float(hostPoint.y);
    // The centre is tried first because the rays start there and would otherwise take the hit. Its
    // coordinates are cut to whole pixels: for a centre at x = 100.7, a pointer at 111 is inside
    // the box and one at 112 is not.
    if (std::fabs(px - float(long(centre.x))) < 12.0f && std::fabs(py - float(long(centre.y))) < 12.0f)
        return kCursorCentre;
    long n = 0;
    float a = 0.0f;
    gCRPoint c;
    SetRigParams(n, a, c);
    for (long i = 0; i < n; ++i)
    {
        const gCRPoint far = Along(centre, angles[size_t(i)], kRayLength);
        if (std::fabs(DistanceToLine(centre, far, gCRPoint(px, py))) < 6.0f)
            return kCursorRay;
    }
    return 0;
}

// The point arrives in host coordinates, while the pin and the last point of the drag are kept in
// painting pixels, hence the translation of q. The answer is 2 when the drag used the point and 0
// when it did not.
long CPaintSymmetryManager::ButtonDownLMouseGestureProc(const gCPoint& point, CWidget::EGestureState state)
{
    if (!m_fEditable || !GuideLive() || StrokeInProgress())
        return 0;
    const float w = float(m_pCanvas->m_nWidth), h = float(m_pCanvas->m_nHeight);
    gCRPoint q(float(point.x), float(point.y));
    m_pCanvas->Translate(q);
    const gCPoint rounded(int32_t(GuideRound(q.x)), int32_t(GuideRound(q.y)));
    CBackdrop* backdrop = m_pHost->Backdrop();
    switch (state)
    {
    case CWidget::eGestureBegin:
    {
        const long component = CursorIDAt(point);
        if (!component)
            return 0;
        m_sDrag = SDrag();
        m_sDrag.m_nComponent = component;
        m_sDrag.m_ptPin = gCRPoint(w * m_ptCentre.x, h * m_ptCentre.y);
        // The rotation and the pointer's angle about the centre are kept as they were at the
        // press. Later moves add only the difference, so the ray does not jump to the pointer on
        // the first move.
        m_sDrag.m_rRotation = m_rRotation;
        m_sDrag.m_rStartAngle = std::atan2(m_sDrag.m_ptPin.y - q.y, m_sDrag.m_ptPin.x - q.x);
        if (backdrop)
            (void)backdrop->DoModal(m_pHost);
        m_sDrag.m_ptLast = rounded;
        SetOpacity(1.0f, 1);
        return 2;
    }
    case CWidget::eGestureChange:
    {
        if (!m_sDrag.m_nComponent)
            return 0;
        // A pointer resting on the same painting pixel is still handled but changes nothing;
        // otherwise the loop in ButtonDownLProc would set the same value again on each pass.
        if (rounded.x == m_sDrag.m_ptLast.x && rounded.y == m_sDrag.m_ptLast.y)
            return 2;
        // ProtectChange runs once in a drag, before the first new value is set. A press released
        // without a move does not reach it.
        if (!m_sDrag.m_fChanged)
        {
            m_sDrag.m_fChanged = true;
            ProtectChange();
        }
        const bool shift = CAppBase::m_pApp && CAppBase::m_pApp->IsShiftKeyDown();
        if (m_sDrag.m_nComponent == kCursorCentre)
        {
            // Shift holds the centre to one axis through the pin. From a pin at (500, 400), a
            // pointer at (560, 420) has moved further in x, so y goes back to 400; on a tie x is
            // held.
            if (shift)
            {
                if (std::fabs(q.x - m_sDrag.m_ptPin.x) > std::fabs(q.y - m_sDrag.m_ptPin.y))
                    q.y = m_sDrag.m_ptPin.y;
                else
                    q.x = m_sDrag.m_ptPin.x;
            }
            // The centre is kept as fractions of the painting, so x = 560 in a width of 1000
            // becomes 0.56. A size of zero gives the middle instead of a division by zero.
            SetSymmetryCentre(gCRPoint(w > 0.0f ? q.x / w : 0.5f, h > 0.0f ? q.y / h : 0.5f), 1);
        }
        else
        {
            const gCRPoint c(w * m_ptCentre.x, h * m_ptCentre.y);
            // atan2 jumps by a full turn where its result passes pi. A move from 3.0 to -3.0
            // radians gives -0.955 of a turn in place of 0.045; these differ by a whole turn,
            // which NormalisedTurns takes out.
            float rotation =
                m_sDrag.m_rRotation + (std::atan2(c.y - q.y, c.x - q.x) - m_sDrag.m_rStartAngle) / kTwoPi;
            // Shift snaps to 24ths of a turn, or 15 degrees: 0.26 * 24 is 6.24, rounded to 6,
            // which gives 0.25.
            if (shift)
                rotation = float(GuideRound(24.0f * rotation)) / 24.0f;
            // Within one turn, as the puck's turn keeps it.
            SetSymmetryRotation(NormalisedTurns(rotation), 1);
        }
        m_sDrag.m_ptLast = rounded;
        return 2;
    }
    default:
    {
        if (!m_sDrag.m_nComponent)
            return 0;
        m_sDrag.m_nComponent = 0;
        if (backdrop)
            (void)backdrop->EndModal();
        SetOpacity(0.5f, 1);
        if (m_sDrag.m_fChanged)
            (void)ScriptSymmetryChange(); // an unrecorded drag still moved the guide
        return 2;
    }
    }
}

long CPaintSymmetryManager::ButtonDownLMouseGestureProc(void* context, CWidget* widget, CWidget*& handled,
                                                        gCPoint& point, CWidget::EGestureState state)
{
    auto* self = static_cast<CPaintSymmetryManager*>(context);
    const long r = self ? self->ButtonDownLMouseGestureProc(point, state) : 0;
    if (r == 2)
        handled = widget;
    return r;
}

long CPaintSymmetryManager::ButtonDownLProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* self = static_cast<CPaintSymmetryManager*>(context);
    if (!self)
        return 0;
    const long r = self->ButtonDownLMouseGestureProc(point, CWidget::eGestureBegin);
    if (r != 2)
        return r;
    handled = widget;
    CAppBase* app = CAppBase::m_pApp;
    CDragNotices notices(self);
    // AppHeartbeat waits for the next event or the idle tick, so the loop
    // sleeps between moves instead of spinning.
    while (app && app->LButtonStillDown())
    {
        gCPoint p = app->CursorLoc();
        if (self->m_pHost)
            self->m_pHost->DesktopToLocal(p);
        (void)self->ButtonDownLMouseGestureProc(p, CWidget::eGestureChange);
        notices.Moved();
        (void)app->AppHeartbeat(); // its answer concerns the idle work only
    }
    // The end state sets neither centre nor rotation from its point, so handing it the place of
    // the press does not pull the guide back.
    notices.End();
    (void)self->ButtonDownLMouseGestureProc(point, CWidget::eGestureEnd);
    return 0;
}

// ---------------------------------------------------------------------------
// Switches

void CPaintSymmetryManager::ApplyEditable(long editable)
{
    if (!m_pHost)
        return;
    if (editable)
        (void)m_pHost->SetOpaqueThreshold(kHostTakesClicks);
    else
    {
        if (CBackdrop* backdrop = m_pHost->Backdrop())
            (void)backdrop->SetFocus(0);
        (void)m_pHost->SetOpaqueThreshold(kHostPassesClicks);
    }
}

void CPaintSymmetryManager::SetEditable(long editable)
{
    m_fEditable = editable ? 1 : 0;
    ApplyEditable(m_fEditable);
}

void CPaintSymmetryManager::SetPuckVisibility(long shown)
{
    // The command carries the flag's address and not its value, so its argument is non-zero even
    // when the puck is to be hidden.
    m_fPuckShown = shown ? 1 : 0;
    if (m_fActive)
        (void)RunPuckCommand(int64_t(intptr_t(&m_fPuckShown))); // the puck is a convenience
}

// Hiding takes the pointer away from the host but leaves m_fEditable alone, so the next show can
// restore it.
void CPaintSymmetryManager::SetVisibility(long show, long redraw)
{
    InvalidateArea(0);
    if (show)
    {
        if (m_fActive)
            (void)RunPuckCommand(int64_t(intptr_t(&m_fPuckShown))); // as above
        ApplyEditable(m_fEditable);
    }
    else
    {
        if (m_fActive)
            (void)RunPuckCommand(0); // as above
        ApplyEditable(0);
    }
    InvalidateArea(redraw);
}

void CPaintSymmetryManager::SetOpacity(float opacity, long redraw)
{
    InvalidateArea(0);
    m_rOpacity = opacity;
    InvalidateArea(redraw);
}

void CPaintSymmetryManager::SetColour(CPixel colour, long redraw)
{
    InvalidateArea(0);
    m_pxColour = colour;
    InvalidateArea(redraw);
}
