// The transform frame under the pointer's drag, the trackpad and the wheel:
// the press finds the part of the frame, each move changes the current
// record from the record at the press, and the object follows through its
// callback.
#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CDragNotices.h"
#include "CGestureData.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CTabletServices.h"
#include "CToolBaseFace.h"
#include "CXFormOverlayManager.h"
#include "gCMaths.h"

namespace xformdrag
{
constexpr long kMoveTool = 4910;
constexpr uint32_t kPickLayerSetting = 0xB2D05E66u;
// How far the pointer must travel, in screen pixels, before a press that
// attached an object drags it.
constexpr float kAttachDragStart = 5.0f;

gCRPoint operator+(const gCRPoint& a, const gCRPoint& b)
{
    return gCRPoint(a.x + b.x, a.y + b.y);
}

gCRPoint operator-(const gCRPoint& a, const gCRPoint& b)
{
    return gCRPoint(a.x - b.x, a.y - b.y);
}

// Shift holds a move to its larger component.
gCRPoint Constrained(gCRPoint d, bool shift)
{
    if (shift)
    {
        // On a tie the vertical part wins: (5, -5) becomes (0, -5), because the x part must be
        // strictly larger to be kept.
        if (std::fabs(d.x) > std::fabs(d.y))
            d.y = 0.0f;
        else
            d.x = 0.0f;
    }
    return d;
}

// The point turned by `turns` about the origin.
gCRPoint Turned(const gCRPoint& p, float turns)
{
    // With y growing downwards a positive turn runs clockwise on the canvas: a quarter turn takes
    // (1, 0) to (0, 1).
    const float a = CXFormOverlayManager::kTwoPi * turns;
    const float cs = std::cos(a), sn = std::sin(a);
    return gCRPoint(p.x * cs - p.y * sn, p.x * sn + p.y * cs);
}

float Cross(const gCRPoint& a, const gCRPoint& b)
{
    return a.x * b.y - a.y * b.x;
}

// Convex, not crossing itself, not flat, and turning as the frame first
// did at every corner.
bool TurnsOneWay(const gCRPoint c[4])
{
    // The cross product of the edge into a corner and the edge out of it must exceed 1 at all four
    // corners. A frame 100 wide and 50 high gives 5000 at each; a mirrored one gives negative
    // values and a crossed one mixed signs, so both fail. The negated test also turns away a NaN.
    for (int i = 0; i < 4; ++i)
    {
        const gCRPoint& prev = c[(i + 3) % 4];
        const gCRPoint& next = c[(i + 1) % 4];
        if (!(Cross(c[i] - prev, next - c[i]) > 1.0f))
            return false;
    }
    return true;
}

float Scale(float start, float factor, float low, float high)
{
    // The product is clamped, not the factor: a start scale of 2 with factor 30 gives 60 and comes
    // out as 50 under the drag limits.
    return std::clamp(start * factor, low, high);
}

CAppBase* App()
{
    return CAppBase::m_pApp;
}

bool ShiftDown()
{
    return App() && App()->IsShiftKeyDown();
}
} // namespace xformdrag
using namespace xformdrag;

// Kept between calls, since the steps may come from the loop in ButtonDownLProc or one by one
// through ButtonDownLMouseGestureProc. A hit component other than kHitNothing marks a drag in
// progress.
CXFormOverlayManager::SDrag CXFormOverlayManager::m_sDrag;
CXFormOverlayManager::SGesture CXFormOverlayManager::m_sGesture;

// ---------------------------------------------------------------------------
// The left button

long CXFormOverlayManager::ButtonDownLProc(void* context, CWidget*, CWidget*& handled, gCPoint& point)
{
    auto* self = static_cast<CXFormOverlayManager*>(context);
    if (!self)
        return 0;
    // Asked before Live(), so the highlight can be edited while no object is attached.
    if (self->m_Highlight.m_fEditMode && self->m_Highlight.Canvas())
    {
        handled = self->m_pHost;
        return self->m_Highlight.ButtonDownLProc(point);
    }
    if (!self->Live())
        return 0;
    if (long r = self->DragStep(handled, point, CWidget::eGestureBegin))
        return r;
    // The press fell outside the frame: PressStep has already let go of the object and decided on
    // `handled`, so there is nothing to track.
    if (m_sDrag.m_nHitComponent == kHitNothing)
        return 0;
    CAppBase* app = App();
    gCPoint last = point;
    CDragNotices notices(self);
    // The idle step waits for the next event or tick: the loop sleeps
    // between moves.
    while (app && app->LButtonStillDown())
    {
        // The cursor comes in desktop coordinates, while DragStep expects a point local to the
        // host.
        gCPoint at = app->CursorLoc();
        if (self->m_pHost)
            self->m_pHost->DesktopToLocal(at);
        last = at;
        if (long r = self->DragStep(handled, at, CWidget::eGestureChange))
            return r;
        notices.Moved();
        (void)app->AppHeartbeat(); // its answer concerns the idle work only
    }
    notices.End();
    // Also reached when the object went away during the loop: the release must still clear the hit
    // component and take the host off the modal stack.
    return self->DragStep(handled, last, CWidget::eGestureEnd);
}

long CXFormOverlayManager::ButtonDownLMouseGestureProc(void* context, CWidget*, CWidget*& handled, gCPoint& point,
                                                       CWidget::EGestureState state)
{
    auto* self = static_cast<CXFormOverlayManager*>(context);
    return self ? self->DragStep(handled, point, state) : 0;
}

long CXFormOverlayManager::DragStep(CWidget*& handled, const gCPoint& point, CWidget::EGestureState state)
{
    switch (state)
    {
    case CWidget::eGestureBegin:
        return Live() ? PressStep(handled, point) : 0;
    case CWidget::eGestureChange:
        // The object may have gone meanwhile (a layer change lets go of it).
        if (Live() && m_sDrag.m_nHitComponent != kHitNothing)
        {
            handled = m_pHost;
            MoveStep(point);
        }
        return 0;
    default:
        // A release without a drag does nothing, as after a press outside the frame.
        if (m_sDrag.m_nHitComponent == kHitNothing)
            return 0;
        handled = m_pHost;
        // Cleared before the callback, so a step that arrives while the object handles code 4
        // finds no drag to continue.
        m_sDrag.m_nHitComponent = kHitNothing;
        (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 4);
        // Ends modality just when the press began it; otherwise the call would close some other
        // widget's modal state.
        if (m_sDrag.m_fModal)
        {
            m_sDrag.m_fModal = false;
            if (CBackdrop* backdrop = m_pHost ? m_pHost->Backdrop() : nullptr)
                (void)backdrop->EndModal();
        }
        return 0;
    }
}

bool CXFormOverlayManager::OutsideClickPasses(const void* detached) const
{
    CToolBaseFace* tool = m_pCanvas ? m_pCanvas->m_pCurrentTool : nullptr;
    // PressStep asks after detaching, when the tool from before the attachment is current again.
    // If that is not the move tool, the click is used up by letting go of the object.
    if (!tool || tool->Type() != kMoveTool)
        return false;
    if (tool->GetToolProperty(kPickLayerSetting) != 0.0f)
        return true;
    CLayerBase* active = m_pCanvas->LayerManager()->ActiveLayer();
    if (!active)
        return true;
    // The object was kept as an untyped pointer, and the CLayerBase and CLayer parts of one object
    // may have different addresses, so both are compared. A match means the click would land on
    // the layer just released, and it is held back.
    const auto* asLayer = dynamic_cast<const CLayer*>(active);
    return detached != static_cast<const void*>(active) && detached != static_cast<const void*>(asLayer);
}

long CXFormOverlayManager::PressStep(CWidget*& handled, const gCPoint& point)
{
    const long part = GetHitComponent(point);
    m_sDrag.m_nHitComponent = part;
    if (part == kHitNothing)
    {
        // Remembered before ApplyAndDetach lets go of the object. It serves for comparing
        // addresses and is not dereferenced.
        const void* detached = m_pObject;
        ApplyAndDetach(11);
        if (!OutsideClickPasses(detached))
            handled = m_pHost;
        return 0;
    }
    handled = m_pHost;
    (void)m_pHost->SetFocus(0);
    const CXFormParams& xp = m_xpCurrent;
    // A copy, not a reference: each move computes from this record and not from the previous move,
    // so rounding does not add up and a pointer brought back to the press brings back the start
    // values.
    m_sDrag.m_sStartParam = xp;
    m_sDrag.m_ptPinRel = xp.m_ptPin + xp.m_ptOffset;
    // The pin and the offset count from the centre of the bounds. With the centre at (200, 100),
    // pin (10, 0) and offset (5, 5), m_ptPinRel is (15, 5) and the pivot lies at (215, 105) on the
    // canvas.
    m_sDrag.m_ptPin = xp.m_rcBounds.Centre() + m_sDrag.m_ptPinRel;
    const gCRPoint p = CanvasPoint(point);
    m_sDrag.m_ptStartPoint = p;
    m_sDrag.m_ptOld = gCPoint(CWidget::R(p.x), CWidget::R(p.y));
    // Measured from the pointer towards the pivot. The moves use the same form, so just the
    // difference of the two angles counts.
    m_sDrag.m_rOrigMouseToPinAngle = std::atan2(m_sDrag.m_ptPin.y - p.y, m_sDrag.m_ptPin.x - p.x);
    m_sDrag.m_rOrigPinMouseLength = std::hypot(m_sDrag.m_ptPin.x - p.x, m_sDrag.m_ptPin.y - p.y);
    CBackdrop* backdrop = m_pHost->Backdrop();
    // A result of 0 from DoModal counts as success and is remembered, so that the release can undo
    // it. Code 2 tells the object of the start once the whole drag state is filled in.
    m_sDrag.m_fModal = backdrop && backdrop->DoModal(m_pHost) == 0;
    (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 2);
    return 0;
}

void CXFormOverlayManager::MoveStep(const gCPoint& point)
{
    const gCRPoint p = CanvasPoint(point);
    const gCPoint rounded(CWidget::R(p.x), CWidget::R(p.y));
    // Moves within one canvas pixel are dropped: at a scale of 4, about four view pixels pass
    // before the next update. Pressing or releasing Shift therefore shows at the next canvas pixel
    // reached.
    if (rounded.x == m_sDrag.m_ptOld.x && rounded.y == m_sDrag.m_ptOld.y)
        return;
    const gCRPoint d = p - m_sDrag.m_ptStartPoint;
    const bool shift = ShiftDown();
    if (m_xpCurrent.m_nFlags & CXFormParams::kFreeCorners)
        MoveFreeCorners(d, p, shift);
    else
        MoveNormal(d, p, shift);
    UpdateHostWithChangedParams(nullptr, 1);
    m_sDrag.m_ptOld = rounded;
}

void CXFormOverlayManager::MoveFreeCorners(const gCRPoint& rawD, const gCRPoint& p, bool shift)
{
    const CXFormParams& start = m_sDrag.m_sStartParam;
    CXFormParams& xp = m_xpCurrent;
    const long part = m_sDrag.m_nHitComponent;
    if (part >= kHitTopLeft && part <= kHitLeft && part % 2 == 0)
    {
        // Corners have the even codes and run clockwise from the top left: kHitBottomRight, 4, is
        // corner 2. Edge handles have odd codes and move nothing on a frame of free corners.
        const int k = int(part / 2);
        gCRPoint corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = start.m_aptCorners[i];
        if (shift)
        {
            // The corner and its opposite one way, the neighbours the
            // other: a frame symmetric about its middle.
            const gCRPoint d = Constrained(rawD, true);
            // With the top left corner dragged by (10, 0), corners 0 and 2 go right by 10 and
            // corners 1 and 3 go left by 10: the top edge becomes 20 shorter and the bottom edge
            // 20 longer.
            for (int i = 0; i < 4; ++i)
                corners[i] = (i % 2 == k % 2) ? corners[i] + d : corners[i] - d;
        }
        else
            corners[k] = corners[k] + rawD;
        // A refused shape leaves the last accepted corners in the record. Since the next move
        // starts again from the press, the corner follows once the pointer is back in a valid
        // place.
        if (TurnsOneWay(corners))
            for (int i = 0; i < 4; ++i)
                xp.m_aptCorners[i] = corners[i];
        return;
    }
    if (part == kHitRotate && (xp.m_nFlags & CXFormParams::kRotate))
    {
        const float a = std::atan2(m_sDrag.m_ptPin.y - p.y, m_sDrag.m_ptPin.x - p.x);
        // Shift snaps the resulting rotation, not the amount turned, to steps of 15 degrees: from
        // 0.1 turns, a drag of 0.03 gives 0.13, and 24 times that rounds to 3, so the frame stands
        // at 0.125.
        float t = (a - m_sDrag.m_rOrigMouseToPinAngle) / kTwoPi + start.m_rRotation;
        if (shift)
            t = std::round(24.0f * t) / 24.0f;
        for (int i = 0; i < 4; ++i)
            xp.m_aptCorners[i] = Turned(start.m_aptCorners[i] - m_sDrag.m_ptPin, t - start.m_rRotation) + m_sDrag.m_ptPin;
        xp.m_rRotation = NormalisedTurns(t);
        return;
    }
    if (part == kHitInside && (xp.m_nFlags & CXFormParams::kMove))
    {
        const gCRPoint d = Constrained(rawD, shift);
        for (int i = 0; i < 4; ++i)
            xp.m_aptCorners[i] = start.m_aptCorners[i] + d;
        // The corners alone place this frame, but the pivot is found from pin plus offset, so the
        // offset must move by the same amount to keep the pivot with the frame.
        xp.m_ptOffset = start.m_ptOffset + d;
    }
}

void CXFormOverlayManager::MoveNormal(const gCRPoint& rawD, const gCRPoint& p, bool shift)
{
    const CXFormParams& start = m_sDrag.m_sStartParam;
    CXFormParams& xp = m_xpCurrent;
    const long part = m_sDrag.m_nHitComponent;
    if (part >= kHitTopLeft && part <= kHitLeft && (xp.m_nFlags & CXFormParams::kScale))
    {
        // A press on the pivot itself has no distance to scale by: the
        // drag leaves the scale alone rather than divide by nothing.
        if (!(m_sDrag.m_rOrigPinMouseLength > 0.0f))
            return;
        // The factor is a ratio of distances to the pivot: pressed 100 away and now 150 away gives
        // 1.5, so a start scale of 2 becomes 3. It has no sign, so dragging across the pivot does
        // not flip the object.
        const float s = std::hypot(m_sDrag.m_ptPin.x - p.x, m_sDrag.m_ptPin.y - p.y) / m_sDrag.m_rOrigPinMouseLength;
        const bool edges = (xp.m_nFlags & CXFormParams::kEdgeHandles) != 0;
        const bool onlyY = edges && (part == kHitTop || part == kHitBottom);
        const bool onlyX = edges && (part == kHitRight || part == kHitLeft);
        // With kEdgeHandles the top and bottom handles keep the x scale and the side handles the y
        // scale. Without that flag each of the eight handles scales both.
        const float sx = onlyY ? start.m_rScaleX : Scale(start.m_rScaleX, s, kScaleMin, kScaleMax);
        const float sy = onlyX ? start.m_rScaleY : Scale(start.m_rScaleY, s, kScaleMin, kScaleMax);
        // The pin scales with the object, and the offset takes up the
        // difference: the pivot stays where it was on the canvas.
        const gCRPoint pin(start.m_rScaleX != 0.0f ? start.m_ptPin.x * sx / start.m_rScaleX : start.m_ptPin.x,
                           start.m_rScaleY != 0.0f ? start.m_ptPin.y * sy / start.m_rScaleY : start.m_ptPin.y);
        xp.m_rScaleX = sx;
        xp.m_rScaleY = sy;
        xp.m_ptPin = pin;
        // Pin plus offset must come out unchanged: with pin 10 and offset 5 at scale 1, doubling
        // gives pin 20 and offset -5, still 15 together.
        xp.m_ptOffset = start.m_ptOffset + start.m_ptPin - pin;
        return;
    }
    if (part == kHitRotate && (xp.m_nFlags & CXFormParams::kRotate))
    {
        const float a = std::atan2(m_sDrag.m_ptPin.y - p.y, m_sDrag.m_ptPin.x - p.x);
        float t = (a - m_sDrag.m_rOrigMouseToPinAngle) / kTwoPi + start.m_rRotation;
        if (shift)
            t = std::round(24.0f * t) / 24.0f;
        TurnAbout(start, m_sDrag.m_ptPinRel, t);
        return;
    }
    if (part == kHitInside && (xp.m_nFlags & CXFormParams::kMove))
        xp.m_ptOffset = start.m_ptOffset + Constrained(rawD, shift);
}

void CXFormOverlayManager::TurnAbout(const CXFormParams& start, const gCRPoint& pinRel, float turns)
{
    const float by = turns - start.m_rRotation;
    // The pin turns about the origin and the offset about pin plus offset, so their sum stays at
    // `pinRel` and the pivot does not move. A pin of (10, 0) with no offset becomes, after a
    // quarter turn, pin (0, 10) and offset (10, -10).
    m_xpCurrent.m_ptOffset = Turned(start.m_ptOffset - pinRel, by) + pinRel;
    m_xpCurrent.m_ptPin = Turned(start.m_ptPin, by);
    // The pointer's angle jumps a whole turn where it crosses the far side
    // of the pivot: kept within one turn, a frame turned back to where it
    // was reads the rotation it had, and the menu offers no reset.
    m_xpCurrent.m_rRotation = NormalisedTurns(turns);
}

// ---------------------------------------------------------------------------
// The press that attached the object and is still held

void CXFormOverlayManager::DragAfterAttachment()
{
    CAppBase* app = App();
    CTabletServices* tablet = app ? app->TabletServices() : nullptr;
    // The drag goes on just while the attaching press is still held and the object may move. It
    // keeps its state in locals and leaves m_sDrag alone.
    if (!tablet || !tablet->ButtonDown() || !(m_xpCurrent.m_nFlags & CXFormParams::kMove) || !m_pHost ||
        !m_pCanvas)
        return;
    CBackdrop* backdrop = m_pHost->Backdrop();
    const auto readPoint = [&](gCPoint& raw) {
        raw = app->CursorLoc();
        m_pHost->DesktopToLocal(raw);
    };
    gCPoint raw;
    readPoint(raw);
    const gCRPoint start = CanvasPoint(raw);
    const CXFormParams startParams = m_xpCurrent;
    const bool modal = backdrop && backdrop->DoModal(m_pHost) == 0;
    const bool freeCorners = (m_xpCurrent.m_nFlags & CXFormParams::kFreeCorners) != 0;
    // Begun once the press becomes a drag.
    CDragNotices notices(this, nullptr, false);
    bool moved = false;
    gCPoint last = raw;
    // Live() is asked on each pass because the callback or the heartbeat may have let go of the
    // object.
    while (app->LButtonStillDown() && Live())
    {
        readPoint(raw);
        if (raw.x == last.x && raw.y == last.y)
        {
            (void)app->AppHeartbeat(); // its answer concerns the idle work only
            continue;
        }
        last = raw;
        const gCRPoint d0 = CanvasPoint(raw) - start;
        if (!moved)
        {
            // Canvas distance times the view scale gives screen distance: at scale 0.5, 8 canvas
            // pixels are 4 on screen and still a click; at scale 2, 3 canvas pixels are 6 and
            // start the drag. The object then takes up the whole distance since the press.
            if (std::hypot(d0.x, d0.y) * m_pCanvas->m_rScale < kAttachDragStart)
                continue;
            moved = true;
            notices.Begin();
            (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 2);
        }
        const gCRPoint d = Constrained(d0, ShiftDown());
        m_xpCurrent.m_ptOffset = startParams.m_ptOffset + d;
        // A frame of free corners is those corners: they go along.
        if (freeCorners)
            for (int i = 0; i < 4; ++i)
                m_xpCurrent.m_aptCorners[i] = startParams.m_aptCorners[i] + d;
        UpdateHostWithChangedParams(nullptr, 1);
        notices.Moved();
        (void)app->AppHeartbeat(); // as above
    }
    notices.End();
    // Codes 2 and 4 go in pairs: a press that never became a drag sends neither.
    if (moved)
        (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 4);
    if (modal)
        (void)backdrop->EndModal();
}

// ---------------------------------------------------------------------------
// The trackpad

long CXFormOverlayManager::GestureProc(void* context, CWidget*, CWidget*& handled, const gCPoint& point,
                                       const CGestureData& data, CWidget::EGestureState state)
{
    auto* self = static_cast<CXFormOverlayManager*>(context);
    if (!self)
        return 0;
    // Set before any test, so the host takes the gesture even when no object is attached.
    handled = self->m_pHost;
    if (self->m_Highlight.m_fEditMode && self->m_Highlight.Canvas())
        return self->m_Highlight.GestureProc(point, data, state);
    return self->Gesture(handled, data, state);
}

long CXFormOverlayManager::Gesture(CWidget*&, const CGestureData& data, CWidget::EGestureState state)
{
    if (!Live())
        return 0;
    const float b = -kTwoPi * ViewRotation();
    const float zoom = m_pCanvas->m_rScale;
    const float cs = std::cos(b), sn = std::sin(b);
    // The translation is turned back by the view's rotation and divided by its scale. At scale 2,
    // (10, 0) becomes (5, 0) in an unturned view and (0, -5) in one turned by a quarter.
    const gCRPoint moved((data.m_rX * cs - data.m_rY * sn) / zoom, (data.m_rX * sn + data.m_rY * cs) / zoom);
    SGesture& g = m_sGesture;
    CXFormParams& xp = m_xpCurrent;
    if (state == CWidget::eGestureBegin)
    {
        (void)m_pHost->SetFocus(0);
        g.m_sStartParam = xp;
        g.m_ptPinRel = xp.m_ptPin + xp.m_ptOffset;
        g.m_ptPreviousOffset = moved;
        (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 2);
        return 0;
    }
    bool changed = false;
    // The data carries the translation as a running total, so the step is the difference from the
    // total seen last.
    const gCRPoint step = moved - g.m_ptPreviousOffset;
    if ((xp.m_nFlags & CXFormParams::kMove) && (step.x != 0.0f || step.y != 0.0f))
    {
        xp.m_ptOffset = xp.m_ptOffset + step;
        // The start record and the pivot travel with the pan, because TurnAbout below computes the
        // offset afresh from them and would otherwise undo the panning.
        g.m_sStartParam.m_ptOffset = g.m_sStartParam.m_ptOffset + step;
        g.m_ptPinRel = g.m_ptPinRel + step;
        changed = true;
    }
    if (xp.m_nFlags & CXFormParams::kScale)
    {
        // The magnification applies to the scale at the start of the gesture, not to the current
        // one, so repeated steps do not multiply up.
        const float sx = Scale(g.m_sStartParam.m_rScaleX, data.m_rMagnification, kScaleMin, kScaleMax);
        const float sy = Scale(g.m_sStartParam.m_rScaleY, data.m_rMagnification, kScaleMin, kScaleMax);
        changed = changed || sx != xp.m_rScaleX || sy != xp.m_rScaleY;
        xp.m_rScaleX = sx;
        xp.m_rScaleY = sy;
    }
    if (xp.m_nFlags & CXFormParams::kRotate)
    {
        // The gesture's rotation counts the opposite way to the record's. std::fmod keeps the
        // sign, so a negative rest gets a turn added: 0.1 - 0.3 gives -0.2 and then 0.8.
        float t = std::fmod(g.m_sStartParam.m_rRotation - data.m_rRotation, 1.0f);
        if (t < 0.0f)
            t += 1.0f;
        if (t != xp.m_rRotation)
        {
            TurnAbout(g.m_sStartParam, g.m_ptPinRel, t);
            changed = true;
        }
    }
    if (changed)
        UpdateHostWithChangedParams(nullptr, 1);
    // The last step has its own changes applied above before the object hears of the end.
    if (state == CWidget::eGestureEnd)
        (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 4);
    g.m_ptPreviousOffset = moved;
    return 0;
}

// ---------------------------------------------------------------------------
// The wheel

long CXFormOverlayManager::MouseWheelProc(void* context, CWidget*, CWidget*& handled, gCPoint& point, gCPoint delta)
{
    auto* self = static_cast<CXFormOverlayManager*>(context);
    if (!self)
        return 0;
    if (self->m_Highlight.m_fEditMode && self->m_Highlight.Canvas())
    {
        handled = self->m_pHost;
        return self->m_Highlight.MouseWheelProc(point, delta);
    }
    return self->Wheel(handled, point, delta);
}

long CXFormOverlayManager::Wheel(CWidget*& handled, const gCPoint& point, gCPoint delta)
{
    if (!Live() || GetHitComponent(point) == kHitNothing)
        return 0;
    // Taken as soon as the pointer is over the frame, even if the flags or the limits below leave
    // the record as it is.
    handled = m_pHost;
    CXFormParams& xp = m_xpCurrent;
    const bool ctrl = App() && App()->IsCtrlKeyDown();
    // With the setting on, the plain wheel pans and Ctrl with the wheel scales; with it off, the
    // wheel scales either way.
    if (!ctrl && CCanvas::m_fMouseWheelZoomWithControlKey)
    {
        // Panning is moving: an object that may not move stays.
        if (!(xp.m_nFlags & CXFormParams::kMove))
            return 0;
        // Three units of the wheel move the object by one canvas pixel: a vertical delta of 120
        // lowers the y offset by 40.
        xp.m_ptOffset = xp.m_ptOffset - gCRPoint(float(delta.x) / 3.0f, float(delta.y) / 3.0f);
    }
    else
    {
        if (!(xp.m_nFlags & CXFormParams::kScale))
            return 0;
        // Held without bound the wheel grew an object until its preview
        // could not be made: the scales stay within what a drag allows
        // above, and may shrink further below.
        const float dy = float(delta.y);
        // Each unit changes the scale by a thousandth of its present value: at scale 1, a delta of
        // 120 gives 0.88 and -120 gives 1.12.
        const auto next = [dy](float s) { return std::clamp(s - 0.001f * s * dy, kWheelScaleMin, kScaleMax); };
        const float sx = next(xp.m_rScaleX), sy = next(xp.m_rScaleY);
        // At a limit nothing changes, so the object is not told.
        if (sx == xp.m_rScaleX && sy == xp.m_rScaleY)
            return 0;
        const gCRPoint old = xp.m_ptPin;
        const gCRPoint pin(xp.m_rScaleX != 0.0f ? old.x * sx / xp.m_rScaleX : old.x,
                           xp.m_rScaleY != 0.0f ? old.y * sy / xp.m_rScaleY : old.y);
        xp.m_ptPin = pin;
        // As in MoveNormal, pin plus offset is kept, here from the current record because the
        // wheel has no start record. The pin needs the old scales, so these are overwritten last.
        xp.m_ptOffset = xp.m_ptOffset + old - pin;
        xp.m_rScaleX = sx;
        xp.m_rScaleY = sy;
    }
    UpdateHostWithChangedParams(nullptr, 1);
    return 0;
}
