// Turning and scaling a transform widget from input: the modal drag loop,
// the same arithmetic driven by mouse-gesture phases, and trackpad gestures.
// All three turn and scale about the pin, so the pin stays where it is.
#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CGestureData.h"
#include "CImage.h"
#include "CWindowBase.h"
#include "CXFormWidget.h"
#include "XFormMaths.h"
#include "gCAppUtils.h"

namespace
{
// What the gesture forms keep between their calls; one gesture runs at a
// time, so every transform widget shares them.
struct SMouseGestureState
{
    float rOldRotation = 0.0f;
    float rOldScale = 0.0f;
    // The scale last worked out in this gesture. A change that gives the same value again skips
    // SetScale.
    float rStoredScale = 0.0f;
    gCPoint ptOld;
    // Desktop position of the pin, taken at the begin phase and kept unrounded. Later phases
    // measure from it and do not ask for the pin again.
    gCRPoint ptPin;
    gCPoint ptOldVector;
    float rOldLength = 0.0f;
    float rOldAngle = 0.0f;
};
struct STouchGestureState
{
    gCPoint ptPreviousPoint;
    float rStartAngle = 0.0f;
    float rStartScale = 0.0f;
    // The last accepted trackpad magnification, not a widget scale. The next event's step is
    // limited against it.
    float rOldScale = 0.0f;
};
SMouseGestureState g_MouseGesture;
STouchGestureState g_TouchGesture;

gCPoint Rounded(const gCRPoint& p)
{
    return gCPoint(CWidget::R(p.x), CWidget::R(p.y));
}

float Length(const gCPoint& d)
{
    return std::sqrt(float(d.x) * float(d.x) + float(d.y) * float(d.y));
}

// The drag's scale: the start scale times how far the pointer now lies from
// the pin against how far it lay at the start, held to 0.25 .. 2.
float DragScale(const gCPoint& d, float startLength, float startScale)
{
    // Divides by startLength, so callers must rule out zero first. From 100 pixels at scale 1.0, a
    // pointer at 150 gives 1.5, and one at 300 gives 3.0, held to 2.0.
    return std::max(std::min(Length(d) / startLength * startScale, 2.0f), 0.25f);
}

// The drag's turn; with Shift held it moves in steps of 1/24 turn.
float DragTurn(const gCPoint& d, float startAngle, float startRotation, const CAppBase* app)
{
    float t = (std::atan2(float(d.y), float(d.x)) - startAngle) / xform::kTurn + startRotation;
    // The snap applies to the sum with the start rotation, so the widget lands on whole steps even
    // if it began between two. Without an app the turn stays free.
    if (app && app->IsShiftKeyDown())
        t = std::trunc(float(CWidget::R(24.0f * t))) / 24.0f;
    return t;
}
} // namespace

void CXFormWidget::ResetGestureStatics()
{
    // Clears the state for every transform widget. Until the next begin phase the start length is
    // 0, so a mouse gesture change cannot scale.
    g_MouseGesture = SMouseGestureState();
    g_TouchGesture = STouchGestureState();
}

gCRPoint CXFormWidget::DesktopPin() const
{
    // Uses m_pParent unchecked; both tracking methods return early when there is none.
    gCPoint parentOrigin;
    m_pParent->LocalToDesktop(parentOrigin);
    return gCRPoint(m_ptOrigin.x + m_ptPinOffset.x + float(parentOrigin.x),
                    m_ptOrigin.y + m_ptPinOffset.y + float(parentOrigin.y));
}

// Blocks until the button is released, which returns 0, or until RebuildContents returns a
// non-zero result, which is passed on.
long CXFormWidget::TrackMouse(long scale, long rotate)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!m_pParent || !app)
        return 0;
    // Each step is computed from these start values and not from the step before, so rounding does
    // not build up over a long drag.
    const float r0 = m_rRotation, s0 = m_rScale;
    gCPoint last = app->CursorLoc();
    const gCPoint pin0 = Rounded(DesktopPin());
    const gCPoint d0(last.x - pin0.x, last.y - pin0.y);
    const float a0 = std::atan2(float(d0.y), float(d0.x));
    const float l0 = Length(d0);
    float applied = s0;
    for (;;)
    {
        gCPoint m = app->CursorLoc();
        // The button is checked only while the pointer rests, so a last movement is still applied
        // before the drag ends.
        while (m == last)
        {
            if (!app->LButtonStillDown())
                return 0;
            (void)app->PumpMessage();
            m = app->CursorLoc();
        }
        last = m;
        // Read again on each pass, whereas the gesture form keeps the pin from its begin phase.
        const gCPoint pin = Rounded(DesktopPin());
        const gCPoint d(m.x - pin.x, m.y - pin.y);
        // A drag that starts on the pin has no distance to scale by.
        if (scale && l0 > 0.0f)
        {
            const float s = DragScale(d, l0, s0);
            if (s != applied)
                (void)SetScale(s, 1, 0, 0);
            applied = s;
        }
        if (rotate)
        {
            (void)SetRotation(DragTurn(d, a0, r0, app), 1, 0, 0);
            if (m_imImage)
                m_imImage->Zero();
        }
        // Ending here does not undo the scale or turn already set.
        if (long r = RebuildContents(1))
            return r;
    }
}

long CXFormWidget::TrackMouseGesture(gCPoint& point, EGestureState state, long scale, long rotate)
{
    if (!m_pParent)
        return 0;
    SMouseGestureState& g = g_MouseGesture;
    gCPoint at = point;
    m_pParent->LocalToDesktop(at);
    // Begin only records the starting values and leaves the widget as it is. Change phases depend
    // on them, so it must come first.
    if (state == eGestureBegin)
    {
        g.rOldRotation = m_rRotation;
        g.rOldScale = g.rStoredScale = m_rScale;
        g.ptOld = at;
        g.ptPin = DesktopPin();
        const gCPoint pin = Rounded(g.ptPin);
        g.ptOldVector = gCPoint(at.x - pin.x, at.y - pin.y);
        g.rOldLength = Length(g.ptOldVector);
        g.rOldAngle = std::atan2(float(g.ptOldVector.y), float(g.ptOldVector.x));
        return 0;
    }
    // Phases other than begin and change do nothing, so the last change stands as the final
    // result.
    if (state != eGestureChange || at == g.ptOld)
        return 0;
    g.ptOld = at;
    const gCPoint pin = Rounded(g.ptPin);
    const gCPoint d(at.x - pin.x, at.y - pin.y);
    if (scale && g.rOldLength > 0.0f)
    {
        const float s = DragScale(d, g.rOldLength, g.rOldScale);
        if (s != g.rStoredScale)
            (void)SetScale(s, 1, 0, 0);
        g.rStoredScale = s;
    }
    if (rotate)
    {
        (void)SetRotation(DragTurn(d, g.rOldAngle, g.rOldRotation, CAppBase::m_pApp), 1, 0, 0);
        if (m_imImage)
            m_imImage->Zero();
    }
    return RebuildContents(1);
}

// Applies move, turn and scale in that order, each under its own flag. It reports itself as the
// handler and returns 0 even when no flag is set.
long CXFormWidget::Gesture(CWidget*& handled, const gCPoint& point, const CGestureData& data, EGestureState state)
{
    STouchGestureState& g = g_TouchGesture;
    if (m_fGestureMove)
    {
        if (m_fManagePaletteWindow)
        {
            if (CWindowBase* window = ManagedWindow())
            {
                // The begin phase has no earlier point to measure from, so it only stores the
                // current one.
                if (state != eGestureBegin && !(point == g.ptPreviousPoint))
                {
                    gCRect area = window->ClientArea();
                    area.Offset(point.x - g.ptPreviousPoint.x, point.y - g.ptPreviousPoint.y);
                    gCRect desk;
                    gDesktopRect(desk, window);
                    gFloatingAreaRect(desk);
                    area.Offset(std::max(0, desk.left - area.left), std::max(0, desk.top - area.top));
                    // Runs after the left and top correction, so it wins if the window is larger
                    // than the area. With an area of 0 to 1000, a window at 950 to 1150 moves to
                    // 800 to 1000.
                    area.Offset(std::min(0, desk.right - area.right), std::min(0, desk.bottom - area.bottom));
                    (void)window->SetQtBounds(area);
                }
                g.ptPreviousPoint = point;
            }
        }
        else
        {
            if (state != eGestureBegin && !(point == g.ptPreviousPoint))
            {
                m_ptOrigin = gCRPoint(m_ptOrigin.x + float(point.x - g.ptPreviousPoint.x),
                                      m_ptOrigin.y + float(point.y - g.ptPreviousPoint.y));
                (void)RebuildContents(0);
            }
            g.ptPreviousPoint = point;
        }
    }
    if (m_fGestureRotate)
    {
        if (state == eGestureBegin)
            g.rStartAngle = m_rRotation;
        // The event's rotation is taken off the angle stored at begin, so it counts as the total
        // since then, not as a step.
        const float turn = g.rStartAngle - data.m_rRotation;
        if (turn != m_rRotation)
            (void)SetRotation(turn, 1, 0, 0);
    }
    if (m_fGestureScale)
    {
        if (state == eGestureBegin)
        {
            g.rStartScale = m_rScale;
            g.rOldScale = 1.0f;
        }
        // Each event may change the magnification by a fifth at most.
        float b = data.m_rMagnification;
        // With 1.0 accepted last, a jump to 1.5 is held to 1.2. If 1.5 is reported again, it
        // passes through 1.44 and then arrives at 1.5.
        if (b / g.rOldScale > 1.2f)
            b = g.rOldScale * 1.2f;
        else if (b / g.rOldScale < 0.8f)
            b = g.rOldScale * 0.8f;
        // Stored before the widget's own limits apply, so it keeps following the fingers while the
        // scale rests at 0.2 or 3.0.
        g.rOldScale = b;
        const float value = std::max(std::min(b * g.rStartScale, 3.0f), 0.2f);
        if (value != m_rScale)
            (void)SetScale(value, 1, 0, 0);
    }
    // Comes after both turn and scale so that one rebuild can serve the two. Its result is
    // dropped, unlike in the mouse forms.
    if (m_fRebuild)
        (void)RebuildContents(1);
    handled = this;
    return 0;
}
