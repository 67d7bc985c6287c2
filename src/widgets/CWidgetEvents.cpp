/*
 * Delivers key, timer, heartbeat, pointer, gesture and message events through the widget tree. The
 * Pass methods skip a hidden or inactive widget together with its subtree; input events are
 * offered to the children before the widget's own handler. An installed handler replaces the
 * virtual one. A nonzero result is a failure and a set `handled` is a claim, and either ends the
 * offer. Event bits gate whole subtrees, so a handler deep in the tree is reached only when its
 * ancestors carry the bit too.
 */
#include "CBackdrop.h"
#include "CGestureData.h"
#include "CIdleBeat.h"
#include "CWidget.h"
#include "CWindowBase.h"

// ---------------------------------------------------------------------------
// Virtual handlers: the base takes nothing.

long CWidget::KeyDown(CWidget*&, uint32_t)
{
    return 0;
}

long CWidget::KeyUp(CWidget*&, uint32_t)
{
    return 0;
}

long CWidget::Timer(CWidget*&, uint32_t)
{
    return 0;
}

long CWidget::Heartbeat()
{
    return 0;
}

uint64_t CWidget::HeartbeatDue(uint64_t)
{
    // Fits the base Heartbeat, which does nothing. A class that does work in Heartbeat has to
    // override this as well, or PassHeartbeatDue counts it as never due.
    return CIdleBeat::kNever;
}

long CWidget::MouseMove(CWidget*&, gCPoint&)
{
    return 0;
}

long CWidget::ButtonDownL(CWidget*&, gCPoint&)
{
    return 0;
}

long CWidget::ButtonUpL(CWidget*&, gCPoint&)
{
    return 0;
}

long CWidget::ButtonDownM(CWidget*&, gCPoint&)
{
    return 0;
}

long CWidget::ButtonUpM(CWidget*&, gCPoint&)
{
    return 0;
}

long CWidget::MouseWheel(CWidget*&, gCPoint, gCPoint&)
{
    return 0;
}

long CWidget::ButtonDownR(CWidget*&, gCPoint&)
{
    return 0;
}

long CWidget::ButtonUpR(CWidget*&, gCPoint&)
{
    return 0;
}

long CWidget::Gesture(CWidget*&, const gCPoint&, const CGestureData&, EGestureState)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Handler slots and event bits

long CWidget::SetHandler(long slot, AnyProcType proc, void* context, uint32_t bits)
{
    // slot must be a valid handler index; it is not tested here. A null proc hands the event back
    // to the virtual handler, yet the bits are still switched on. They are set on this widget
    // only, so the ancestors need EnableEvent with toAncestors.
    m_aHandler[slot].m_pProc = proc;
    m_aHandler[slot].m_pContext = context;
    if (bits)
        return EnableEvent(bits, 0);
    return 0;
}

// The handler is stored under one common function type. Whoever calls it must ask Proc for the
// type named in the table below, because calling a function through a different type is undefined.
#define PIGMORA_HANDLER_SETTER(Name, Type, Slot, Bits)                                                      \
    long CWidget::Set##Name(Type proc, void* context)                                                     \
    {                                                                                                     \
        return SetHandler(Slot, reinterpret_cast<AnyProcType>(proc), context, Bits);                      \
    }
// Down and up of one button share a bit, so installing either opens the widget to both. RenderProc
// passes 0 and leaves the event bits alone.
PIGMORA_HANDLER_SETTER(KeyDown, KeyProcType, kKeyDown, kEventKeys)
PIGMORA_HANDLER_SETTER(KeyUp, KeyProcType, kKeyUp, kEventKeys)
PIGMORA_HANDLER_SETTER(Timer, TimerProcType, kTimer, kEventTimer)
PIGMORA_HANDLER_SETTER(Heartbeat, HeartbeatProcType, kHeartbeat, kEventHeartbeat)
PIGMORA_HANDLER_SETTER(MouseMove, PointProcType, kMouseMove, kEventMouseMove)
PIGMORA_HANDLER_SETTER(ButtonDownL, PointProcType, kButtonDownL, kEventButtonL)
PIGMORA_HANDLER_SETTER(ButtonUpL, PointProcType, kButtonUpL, kEventButtonL)
PIGMORA_HANDLER_SETTER(ButtonDownM, PointProcType, kButtonDownM, kEventButtonM)
PIGMORA_HANDLER_SETTER(ButtonUpM, PointProcType, kButtonUpM, kEventButtonM)
PIGMORA_HANDLER_SETTER(ButtonDownR, PointProcType, kButtonDownR, kEventButtonR)
PIGMORA_HANDLER_SETTER(ButtonUpR, PointProcType, kButtonUpR, kEventButtonR)
PIGMORA_HANDLER_SETTER(Message, MessageProcType, kMessage, kEventMessage)
PIGMORA_HANDLER_SETTER(RenderProc, RenderProcType, kRenderProc, 0)
PIGMORA_HANDLER_SETTER(MouseWheel, WheelProcType, kMouseWheel, kEventMouseWheel)
PIGMORA_HANDLER_SETTER(Gesture, GestureProcType, kGesture, kEventGesture)
PIGMORA_HANDLER_SETTER(MouseGesture, MouseGestureProcType, kMouseGesture, kEventMouseGesture)
#undef PIGMORA_HANDLER_SETTER

// Installs on every widget of the subtree that has the bit; one without it
// keeps its subtree as it was.
#define PIGMORA_HIERARCHY_SETTER(Name, Type, Bit)                                                           \
    long CWidget::SetHierarchy##Name(Type proc, void* context, long skipSelf)                             \
    {                                                                                                     \
        if (!(m_nEventsHandled & (Bit)))                                                                  \
            return 0;                                                                                     \
        if (!skipSelf)                                                                                    \
            (void)Set##Name(proc, context);                                                               \
        for (long k = 0; k < m_aChildren.GetSize(); ++k)                                                  \
            (void)m_aChildren[k]->SetHierarchy##Name(proc, context, 0);                                   \
        return 0;                                                                                         \
    }
PIGMORA_HIERARCHY_SETTER(KeyDown, KeyProcType, kEventKeys)
PIGMORA_HIERARCHY_SETTER(KeyUp, KeyProcType, kEventKeys)
PIGMORA_HIERARCHY_SETTER(Timer, TimerProcType, kEventTimer)
PIGMORA_HIERARCHY_SETTER(Heartbeat, HeartbeatProcType, kEventHeartbeat)
PIGMORA_HIERARCHY_SETTER(MouseMove, PointProcType, kEventMouseMove)
PIGMORA_HIERARCHY_SETTER(ButtonDownL, PointProcType, kEventButtonL)
PIGMORA_HIERARCHY_SETTER(ButtonUpL, PointProcType, kEventButtonL)
PIGMORA_HIERARCHY_SETTER(ButtonDownM, PointProcType, kEventButtonM)
PIGMORA_HIERARCHY_SETTER(ButtonUpM, PointProcType, kEventButtonM)
PIGMORA_HIERARCHY_SETTER(ButtonDownR, PointProcType, kEventButtonR)
PIGMORA_HIERARCHY_SETTER(ButtonUpR, PointProcType, kEventButtonR)
PIGMORA_HIERARCHY_SETTER(Message, MessageProcType, kEventMessage)
PIGMORA_HIERARCHY_SETTER(MouseWheel, WheelProcType, kEventMouseWheel)
PIGMORA_HIERARCHY_SETTER(Gesture, GestureProcType, kEventGesture)
#undef PIGMORA_HIERARCHY_SETTER

CWidget::AnyProcType CWidget::EventProc(long index) const
{
    return index >= 0 && index < kHandlerCount ? m_aHandler[index].m_pProc : nullptr;
}

long CWidget::SetHeartbeatDue(HeartbeatDueProcType due)
{
    // The due callback is tied to the heartbeat handler installed at this moment, so call this
    // after SetHeartbeat. When another handler or context is set later, the pair no longer matches
    // and PassHeartbeatDue ignores the callback.
    m_pHeartbeatDue = due;
    m_HeartbeatDueFor = m_aHandler[kHeartbeat];
    return 0;
}

long CWidget::RemoveHandlersOf(const void* context)
{
    // Null would match every handler that was installed without a context and remove them all.
    if (!context)
        return 0;
    // One context may own several slots, so the search goes through them all. The event bits stay
    // set, and the virtual handlers take over.
    for (SHandler& handler : m_aHandler)
        if (handler.m_pContext == context)
            handler = SHandler();
    return 0;
}

void* CWidget::EventContext(long index) const
{
    return index >= 0 && index < kHandlerCount ? m_aHandler[index].m_pContext : nullptr;
}

long CWidget::EnableEvent(uint32_t bits, long toAncestors)
{
    // With toAncestors the bits are set all the way to the root, which opens the path for events
    // passed down from there.
    m_nEventsHandled |= bits;
    if (toAncestors && m_pParent)
        return m_pParent->EnableEvent(bits, 1);
    return 0;
}

long CWidget::DisableEvent(uint32_t bits)
{
    // This closes the whole subtree to the event, not just this widget. Installed handlers stay in
    // their slots and work again after EnableEvent.
    m_nEventsHandled &= ~bits;
    return 0;
}

// ---------------------------------------------------------------------------
// Hit tests

long CWidget::OpaquePixel(gCPoint&)
{
    // The base looks at no pixels: the whole rectangle counts as solid, unless a threshold of 0
    // lets the pointer through to what lies beneath.
    return m_nOpaqueThreshold != 0 ? 1 : 0;
}

long CWidget::OpaquePixelArea(gCPoint& point)
{
    // PassGesture asks this one where the pointer events ask OpaquePixel, so a subclass can give
    // gestures a different area to hit.
    return OpaquePixel(point);
}

long CWidget::GetAlpha(CImage8*)
{
    return 0;
}

// Takes the point in this widget's own coordinates, while the Pass methods take it in the
// parent's. Event bits play no part. Where a child is see-through, the search goes on to the next
// child and at last to this widget.
CWidget* CWidget::WidgetAtPoint(gCPoint& point)
{
    if (!m_fVisible || !m_fActive || point.x < 0 || point.y < 0 || point.x >= m_rcClient.Width() ||
        point.y >= m_rcClient.Height())
        return nullptr;
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
    {
        CWidget* child = m_aChildren[k];
        // ParentToLocal changes its argument, so each child gets a fresh copy of the point.
        gCPoint there = point;
        child->ParentToLocal(there);
        if (CWidget* found = child->WidgetAtPoint(there))
            return found;
    }
    return OpaquePixel(point) ? this : nullptr;
}

// ---------------------------------------------------------------------------
// Passing events down the tree

namespace
{
// Is the widget the top of the application's modal stack? Moves and the
// left release reach it wherever the pointer is.
bool IsTopModal(CWidget* widget)
{
    return widget == CBackdrop::TopModal();
}
} // namespace

// `pass` is called on the focused child and repeats this step one level down; `own` is the
// fallback when the slot is empty. Because `own` points to a virtual method, an override in a
// subclass is the one that runs. The test against `this` keeps a widget that is its own focus
// child from calling itself without end.
long CWidget::PassKey(long slot, CWidget*& handled, uint32_t key, long (CWidget::*pass)(CWidget*&, uint32_t),
                      long (CWidget::*own)(CWidget*&, uint32_t))
{
    if (!m_fVisible || !m_fActive || !(m_nEventsHandled & kEventKeys))
        return 0;
    // Down the focus path first, then back up through each ancestor.
    if (CWidget* child = m_pChildWithFocus; child && child != this)
    {
        if (long r = (child->*pass)(handled, key))
            return r;
        if (handled)
            return 0;
    }
    if (auto proc = Proc<KeyProcType>(slot))
        return proc(m_aHandler[slot].m_pContext, this, handled, key);
    return (this->*own)(handled, key);
}

long CWidget::PassKeyDown(CWidget*& handled, uint32_t key)
{
    return PassKey(kKeyDown, handled, key, &CWidget::PassKeyDown, &CWidget::KeyDown);
}

long CWidget::PassKeyUp(CWidget*& handled, uint32_t key)
{
    return PassKey(kKeyUp, handled, key, &CWidget::PassKeyUp, &CWidget::KeyUp);
}

long CWidget::PassTimer(CWidget*& handled, uint32_t id)
{
    if (!m_fVisible || !m_fActive || !(m_nEventsHandled & kEventTimer))
        return 0;
    // Children are offered the timer from the first to the last, and a claim by one hides it from
    // the later ones and from this widget.
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
    {
        if (long r = m_aChildren[k]->PassTimer(handled, id))
            return r;
        if (handled)
            return 0;
    }
    if (auto proc = Proc<TimerProcType>(kTimer))
        return proc(m_aHandler[kTimer].m_pContext, this, handled, id);
    return Timer(handled, id);
}

long CWidget::PassHeartbeat()
{
    if (!m_fVisible || !m_fActive || !(m_nEventsHandled & kEventHeartbeat))
        return 0;
    // A handler may close the main window, and this tree with it: then
    // nothing here may be touched again.
    CWindowBase* const mainWindow = CWindowBase::AppWindow();
    // Runs backwards so that a child removing itself hides no other. If child 3 of 0 to 4 goes,
    // child 4 slides into place 3, but it has already had its turn and the loop goes on with 2.
    for (long k = m_aChildren.GetSize() - 1; k >= 0; --k)
    {
        // A handler may have taken children out meanwhile.
        if (k >= m_aChildren.GetSize())
            continue;
        const long r = m_aChildren[k]->PassHeartbeat();
        // Compares a local copy with a static call and so touches no member, which matters if this
        // widget is gone. It must stay ahead of everything that reads the tree, the loop's own
        // step included.
        if (mainWindow && CWindowBase::AppWindow() != mainWindow)
            return 0;
        if (r)
            return r;
    }
    // Own handler last, with its answer returned at once, so no member is used after it has run.
    if (auto proc = Proc<HeartbeatProcType>(kHeartbeat))
        return proc(m_aHandler[kHeartbeat].m_pContext, this);
    return Heartbeat();
}

// Finds the earliest time at which anything in this subtree wants a heartbeat. The first test is
// the same as in PassHeartbeat, so a widget that would not receive the beat does not ask for one
// either.
uint64_t CWidget::PassHeartbeatDue(uint64_t now)
{
    if (!m_fVisible || !m_fActive || !(m_nEventsHandled & kEventHeartbeat))
        return CIdleBeat::kNever;
    uint64_t due = CIdleBeat::kNever;
    // Nothing can be earlier than kNow, so the search ends as soon as one child reports it.
    for (long k = m_aChildren.GetSize() - 1; k >= 0 && due != CIdleBeat::kNow; --k)
        due = CIdleBeat::Earlier(due, m_aChildren[k]->PassHeartbeatDue(now));
    if (due == CIdleBeat::kNow)
        return due;
    const SHandler& own = m_aHandler[kHeartbeat];
    if (!own.m_pProc)
        return CIdleBeat::Earlier(due, HeartbeatDue(now));
    // Both function and context must still be those seen by SetHeartbeatDue, since the callback
    // speaks only for that pair.
    if (m_pHeartbeatDue && own.m_pProc == m_HeartbeatDueFor.m_pProc && own.m_pContext == m_HeartbeatDueFor.m_pContext)
        return CIdleBeat::Earlier(due, m_pHeartbeatDue(own.m_pContext, this, now));
    // A handler with no matching timetable is taken as due at once, so that it misses no beat.
    return CIdleBeat::kNow;
}

// The common walk for pointer events. point is in the parent's coordinates; child passes the event
// on to one child and own runs this widget's handler, both with converted points. `anywhere` lifts
// the rectangle and the opacity test, but not the visibility, activity and event bit tests.
template <class TChild, class TOwn>
long CWidget::PassPointEvent(uint32_t bit, bool anywhere, CWidget*& handled, const gCPoint& point, TChild child,
                             TOwn own)
{
    if (!m_fVisible || !m_fActive || !(m_nEventsHandled & bit))
        return 0;
    if (!anywhere && !m_rcClient.Contains(point))
        return 0;
    gCPoint local = point;
    // The plain offset: a widget that maps points for its parent (the
    // transform container) has already been handed its own coordinates.
    CWidget::ParentToLocal(local);
    // Topmost first; a failure or a claim ends the offer.
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
    {
        // Handlers receive the point by reference and may change it, so each child starts from its
        // own copy.
        gCPoint there = local;
        if (long r = child(m_aChildren[k], there))
            return r;
        if (handled)
            return 0;
    }
    // Tested on a copy, so that own still gets the unchanged point. A see-through spot returns 0
    // with no claim, and the caller goes on to the sibling beneath.
    gCPoint probe = local;
    if (!anywhere && !OpaquePixel(probe))
        return 0;
    return own(local);
}

long CWidget::PassPointHandler(long slot, uint32_t bit, CWidget*& handled, gCPoint& point,
                               long (CWidget::*pass)(CWidget*&, gCPoint&), long (CWidget::*own)(CWidget*&, gCPoint&))
{
    // The exemption holds for this one widget. Its children are still tested against their own
    // rectangles, so outside them all the event ends at the modal widget's own handler.
    const bool anywhere = (slot == kMouseMove || slot == kButtonUpL) && IsTopModal(this);
    return PassPointEvent(
        bit, anywhere, handled, point, [&](CWidget* c, gCPoint& there) { return (c->*pass)(handled, there); },
        [&](gCPoint& local)
        {
            if (auto proc = Proc<PointProcType>(slot))
                return proc(m_aHandler[slot].m_pContext, this, handled, local);
            return (this->*own)(handled, local);
        });
}

long CWidget::PassMouseMove(CWidget*& handled, gCPoint& point)
{
    return PassPointHandler(kMouseMove, kEventMouseMove, handled, point, &CWidget::PassMouseMove, &CWidget::MouseMove);
}

long CWidget::PassButtonUpL(CWidget*& handled, gCPoint& point)
{
    return PassPointHandler(kButtonUpL, kEventButtonL, handled, point, &CWidget::PassButtonUpL, &CWidget::ButtonUpL);
}

long CWidget::PassButtonDownM(CWidget*& handled, gCPoint& point)
{
    return PassPointHandler(kButtonDownM, kEventButtonM, handled, point, &CWidget::PassButtonDownM,
                            &CWidget::ButtonDownM);
}

// The modal exemption covers only moves and the left release, so a middle release outside the
// client rectangle is not delivered here.
long CWidget::PassButtonUpM(CWidget*& handled, gCPoint& point)
{
    return PassPointHandler(kButtonUpM, kEventButtonM, handled, point, &CWidget::PassButtonUpM, &CWidget::ButtonUpM);
}

long CWidget::PassButtonDownR(CWidget*& handled, gCPoint& point)
{
    return PassPointHandler(kButtonDownR, kEventButtonR, handled, point, &CWidget::PassButtonDownR,
                            &CWidget::ButtonDownR);
}

long CWidget::PassButtonUpR(CWidget*& handled, gCPoint& point)
{
    return PassPointHandler(kButtonUpR, kEventButtonR, handled, point, &CWidget::PassButtonUpR, &CWidget::ButtonUpR);
}

// Has its own final step, unlike the other buttons, because a left press also moves the focus and
// may begin a mouse gesture.
long CWidget::PassButtonDownL(CWidget*& handled, gCPoint& point)
{
    auto child = [&](CWidget* c, gCPoint& there) { return c->PassButtonDownL(handled, there); };
    auto own = [&](gCPoint& local) -> long
    {
        // Read once before any handler runs, so the claim further down matches what was done here
        // even if a handler changes the flag. Focus moves first, which lets the handler see the
        // new state or pass the focus on.
        const bool tookFocus = m_fCanGetFocus != 0;
        if (tookFocus)
            (void)SetFocus(1);
        long r;
        if (auto gesture = Proc<MouseGestureProcType>(kMouseGesture))
        {
            // Recorded before the call, so the capture is already in place while the handler runs.
            // A mouse gesture handler takes the press alone: neither the ButtonDownL handler nor
            // the virtual method is called.
            m_wgMouseGestureCaptureWidget = this;
            r = gesture(m_aHandler[kMouseGesture].m_pContext, this, handled, local, eGestureBegin);
        }
        else if (auto proc = Proc<PointProcType>(kButtonDownL))
            r = proc(m_aHandler[kButtonDownL].m_pContext, this, handled, local);
        else
            r = ButtonDownL(handled, local);
        if (r)
            return r;
        // A focusable widget takes the click even when no handler claimed it.
        if (tookFocus && !handled)
            handled = this;
        return 0;
    };
    return PassPointEvent(kEventButtonL, false, handled, point, child, own);
}

long CWidget::PassMouseWheel(CWidget*& handled, gCPoint delta, gCPoint& point)
{
    return PassPointEvent(
        kEventMouseWheel, false, handled, point,
        [&](CWidget* c, gCPoint& there) { return c->PassMouseWheel(handled, delta, there); },
        [&](gCPoint& local)
        {
            // The installed handler takes the point before the delta, the virtual method the delta
            // before the point. Both are gCPoint values, so a mix-up is easy to overlook.
            if (auto proc = Proc<WheelProcType>(kMouseWheel))
                return proc(m_aHandler[kMouseWheel].m_pContext, this, handled, local, delta);
            return MouseWheel(handled, delta, local);
        });
}

long CWidget::PassRolloverTest(CWidget*& handled, gCPoint& point)
{
    // Event bits are not asked here and no handler is called: the walk only finds the topmost
    // solid widget under the pointer.
    if (!m_fVisible || !m_fActive || !m_rcClient.Contains(point))
        return 0;
    gCPoint local = point;
    CWidget::ParentToLocal(local);
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
    {
        gCPoint there = local;
        const long r = m_aChildren[k]->PassRolloverTest(handled, there);
        // Only a claim ends the search. A nonzero answer without one is dropped, unlike in the
        // event passes.
        if (handled)
            return r;
    }
    if (OpaquePixel(local))
        handled = this;
    return 0;
}

long CWidget::PassGesture(CWidget*& handled, const gCPoint& point, const CGestureData& data, EGestureState state)
{
    if (!m_fVisible || !m_fActive)
        return 0;
    gCPoint local = point;
    CWidget::ParentToLocal(local);
    if (state == eGestureBegin)
    {
        // The target of the last gesture is forgotten before the tests, so a begin that misses
        // this widget leaves no old target to receive the later phases.
        m_wgGestureTarget = nullptr;
        if (!(m_nEventsHandled & kEventGesture) || !m_rcClient.Contains(point))
            return 0;
        for (long k = 0; k < m_aChildren.GetSize(); ++k)
        {
            const long r = m_aChildren[k]->PassGesture(handled, local, data, state);
            // Every widget on the way up remembers who claimed the gesture. If a button inside a
            // panel claims it, the button, the panel and the panel's parent all hold the button,
            // and this marks the path for the later phases.
            m_wgGestureTarget = handled;
            if (r)
                return r;
            if (handled)
                return 0;
        }
        gCPoint probe = local;
        if (!OpaquePixelArea(probe))
            return 0;
        long r;
        if (auto proc = Proc<GestureProcType>(kGesture))
            r = proc(m_aHandler[kGesture].m_pContext, this, handled, local, data, state);
        else
            r = Gesture(handled, local, data, state);
        // Stays null when the handler did not claim the gesture, and the later phases then stop at
        // this widget.
        m_wgGestureTarget = handled;
        return r;
    }
    // Later phases go to the widget that took the first, wherever the point
    // now lies.
    if (!m_wgGestureTarget)
        return 0;
    // Rectangle, opacity and event bit are not tested again, so a drag may leave the widget.
    // Children off the path hold no target and return at once.
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
    {
        if (long r = m_aChildren[k]->PassGesture(handled, local, data, state))
            return r;
        if (handled)
            return 0;
    }
    // Ancestors hold the target only to pass the phase on; the widget that claimed the gesture is
    // the one to run its handler.
    if (m_wgGestureTarget != this)
        return 0;
    if (auto proc = Proc<GestureProcType>(kGesture))
        return proc(m_aHandler[kGesture].m_pContext, this, handled, local, data, state);
    return Gesture(handled, local, data, state);
}

// Messages go the other way round: this widget answers first, then its children. There is no
// claim, so a message reaches the whole open subtree until someone returns nonzero, and that
// answer goes back to the sender.
long CWidget::PassMessage(uint32_t id, void* data, uint64_t value)
{
    if (!m_fVisible || !m_fActive || !(m_nEventsHandled & kEventMessage))
        return 0;
    long r;
    if (auto proc = Proc<MessageProcType>(kMessage))
        r = proc(m_aHandler[kMessage].m_pContext, this, id, data, value);
    else
        r = Message(id, data, value);
    if (r)
        return r;
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
        if (long answer = m_aChildren[k]->PassMessage(id, data, value))
            return answer;
    return 0;
}
