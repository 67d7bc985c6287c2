// The backdrop's input: the application-wide modal stack, the routing of
// every event to the top modal widget or the tree, and the mouse-gesture
// capture.
#include "CBackdrop.h"
#include "CGestureData.h"
#include "CIdleBeat.h"
#include "MessageIds.h"

long CBackdrop::DoModal(CWidget* widget)
{
    if (!widget)
        return 0;
    widget->m_fSoftModal = 0;
    return m_aModality.Push(widget);
}

long CBackdrop::DoSoftModal(CWidget* widget)
{
    if (!widget)
        return 0;
    widget->m_fSoftModal = 1;
    return m_aModality.Push(widget);
}

long CBackdrop::EndModal()
{
    (void)m_aModality.Pop();
    return 0;
}

CWidget* CBackdrop::TopModal()
{
    return m_aModality.IsEmpty() ? nullptr : m_aModality.Top();
}

namespace
{
// A point of this backdrop in the coordinates the modal widget's passes
// take: its parent's, reached through the desktop, so that a modal widget
// of another window gets its own window's positions.
gCPoint ToModal(const CBackdrop* backdrop, const CWidget* modal, gCPoint point)
{
    backdrop->LocalToDesktop(point);
    if (const CWidget* parent = modal->Parent())
        parent->DesktopToLocal(point);
    else
        modal->DesktopToLocal(point);
    return point;
}

// A pointer event for the modal widget, in its parent's coordinates.
long PointToModal(const CBackdrop* backdrop, CWidget* modal, CWidget*& handled, const gCPoint& point,
                  long (CWidget::*pass)(CWidget*&, gCPoint&))
{
    gCPoint there = ToModal(backdrop, modal, point);
    return (modal->*pass)(handled, there);
}

// The capture widget's mouse-gesture procedure, when it has one.
CWidget::MouseGestureProcType CaptureProc(CWidget* capture)
{
    return capture ? reinterpret_cast<CWidget::MouseGestureProcType>(capture->EventProc(CWidget::kMouseGesture))
                   : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Keys, timers, messages, the heartbeat: to the top modal widget unchanged.

long CBackdrop::PassKeyDown(CWidget*& handled, uint32_t key)
{
    if (CWidget* modal = TopModal())
        return modal->PassKeyDown(handled, key);
    return CWidget::PassKeyDown(handled, key);
}

long CBackdrop::PassKeyUp(CWidget*& handled, uint32_t key)
{
    if (CWidget* modal = TopModal())
        return modal->PassKeyUp(handled, key);
    return CWidget::PassKeyUp(handled, key);
}

long CBackdrop::PassTimer(CWidget*& handled, uint32_t id)
{
    if (CWidget* modal = TopModal())
        return modal->PassTimer(handled, id);
    return CWidget::PassTimer(handled, id);
}

long CBackdrop::PassMessage(uint32_t id, void* data, uint64_t value)
{
    if (CWidget* modal = TopModal())
        return modal->PassMessage(id, data, value);
    return CWidget::PassMessage(id, data, value);
}

long CBackdrop::PassHeartbeat()
{
    // What was marked invalid without a redraw is shown at the next beat,
    // as an update would be: a window that receives no input while a
    // dialog of another window is up (a painting previewing an adjustment)
    // would otherwise keep showing what it showed before. It is shown
    // before the tree's beat, which may close the window and take this
    // backdrop with it.
    if (!m_crInvalid.IsEmpty())
        if (long r = PassRedraw())
            return r;
    // A soft modal widget (a field being edited) lets the rest of the tree
    // go on: carets, transitions, animations. A hard modal widget in another
    // window holds input, not time: this window's tree goes on (a dialog
    // fading out over a modal pane must finish its fade), and the modal
    // widget is not beaten once more for every window.
    if (CWidget* modal = TopModal(); modal && !modal->m_fSoftModal)
    {
        CBackdrop* home = modal->Backdrop();
        if (!home || home == this)
            return modal->PassHeartbeat();
    }
    return CWidget::PassHeartbeat();
}

uint64_t CBackdrop::PassHeartbeatDue(uint64_t now)
{
    if (!m_crInvalid.IsEmpty())
        return CIdleBeat::kNow;
    if (CWidget* modal = TopModal(); modal && !modal->m_fSoftModal)
    {
        CBackdrop* home = modal->Backdrop();
        if (!home || home == this)
            return modal->PassHeartbeatDue(now);
    }
    return CWidget::PassHeartbeatDue(now);
}

// ---------------------------------------------------------------------------
// The pointer

long CBackdrop::PassMouseMove(CWidget*& handled, gCPoint& point)
{
    CWidget* capture = m_wgMouseGestureCaptureWidget;
    if (auto proc = CaptureProc(capture))
    {
        gCPoint local = point;
        LocalToDesktop(local);
        capture->DesktopToLocal(local);
        return proc(capture->EventContext(kMouseGesture), capture, handled, local, eGestureChange);
    }
    if (CWidget* modal = TopModal())
        return PointToModal(this, modal, handled, point, &CWidget::PassMouseMove);
    return CWidget::PassMouseMove(handled, point);
}

long CBackdrop::PassButtonUpL(CWidget*& handled, gCPoint& point)
{
    CWidget* capture = m_wgMouseGestureCaptureWidget;
    m_wgMouseGestureCaptureWidget = nullptr;
    if (auto proc = CaptureProc(capture))
    {
        gCPoint local = point;
        capture->BackdropToLocal(local);
        return proc(capture->EventContext(kMouseGesture), capture, handled, local, eGestureEnd);
    }
    if (CWidget* modal = TopModal())
        return PointToModal(this, modal, handled, point, &CWidget::PassButtonUpL);
    return CWidget::PassButtonUpL(handled, point);
}

namespace
{
// A press goes to the top modal widget; one that nothing of its subtree
// claims becomes a message to it, with the window's backdrop as data and
// the address of the point (in its parent's coordinates) as value.
long PressToModal(CBackdrop* backdrop, CWidget* modal, CWidget*& handled, const gCPoint& point,
                  long (CWidget::*pass)(CWidget*&, gCPoint&), uint32_t unclaimed)
{
    gCPoint there = ToModal(backdrop, modal, point);
    if (long r = (modal->*pass)(handled, there))
        return r;
    if (handled)
        return 0;
    return modal->PassMessage(unclaimed, backdrop, uint64_t(reinterpret_cast<uintptr_t>(&there)));
}
} // namespace

long CBackdrop::PassButtonDownL(CWidget*& handled, gCPoint& point)
{
    // A press while a gesture is captured ends that gesture first.
    if (CaptureProc(m_wgMouseGestureCaptureWidget))
        if (long r = PassButtonUpL(handled, point))
            return r;
    m_wgMouseGestureCaptureWidget = nullptr;
    if (CWidget* modal = TopModal())
        return PressToModal(this, modal, handled, point, &CWidget::PassButtonDownL, msgUnclaimedButtonDownL);
    return CWidget::PassButtonDownL(handled, point);
}

long CBackdrop::PassButtonDownM(CWidget*& handled, gCPoint& point)
{
    if (CWidget* modal = TopModal())
        return PressToModal(this, modal, handled, point, &CWidget::PassButtonDownM, msgUnclaimedButtonDownM);
    return CWidget::PassButtonDownM(handled, point);
}

long CBackdrop::PassButtonDownR(CWidget*& handled, gCPoint& point)
{
    if (CWidget* modal = TopModal())
        return PressToModal(this, modal, handled, point, &CWidget::PassButtonDownR, msgUnclaimedButtonDownR);
    return CWidget::PassButtonDownR(handled, point);
}

long CBackdrop::PassButtonUpM(CWidget*& handled, gCPoint& point)
{
    if (CWidget* modal = TopModal())
        return PointToModal(this, modal, handled, point, &CWidget::PassButtonUpM);
    return CWidget::PassButtonUpM(handled, point);
}

long CBackdrop::PassButtonUpR(CWidget*& handled, gCPoint& point)
{
    if (CWidget* modal = TopModal())
        return PointToModal(this, modal, handled, point, &CWidget::PassButtonUpR);
    return CWidget::PassButtonUpR(handled, point);
}

long CBackdrop::PassMouseWheel(CWidget*& handled, gCPoint delta, gCPoint& point)
{
    if (CWidget* modal = TopModal())
    {
        gCPoint there = ToModal(this, modal, point);
        return modal->PassMouseWheel(handled, delta, there);
    }
    return CWidget::PassMouseWheel(handled, delta, point);
}

long CBackdrop::PassGesture(CWidget*& handled, const gCPoint& point, const CGestureData& data, uint32_t state)
{
    return PassGesture(handled, point, data, EGestureState(state));
}

long CBackdrop::PassGesture(CWidget*& handled, const gCPoint& point, const CGestureData& data, EGestureState state)
{
    if (CWidget* modal = TopModal())
        return modal->PassGesture(handled, ToModal(this, modal, point), data, state);
    return CWidget::PassGesture(handled, point, data, state);
}
