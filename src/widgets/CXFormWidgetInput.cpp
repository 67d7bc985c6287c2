// The transform widget's tree and input: operations on children act on the
// container, pointer events are mapped back through the transform, and the
// container finds its way up through its owner.
#include <algorithm>

#include "CBackdrop.h"
#include "CGestureData.h"
#include "CIdleBeat.h"
#include "CXFormWidget.h"

// ---------------------------------------------------------------------------
// The container: every upward path goes through the owner

long CXFormWidget::CXFWContainer::EnableEvent(uint32_t bits, long toAncestors)
{
    // Bits are added to those already set, so enabling one kind of event leaves the others on.
    // When ancestors are wanted the climb continues from the owner, which is told to pass the bits
    // to its own ancestors too.
    m_nEventsHandled |= bits;
    if (toAncestors && m_pOwner)
        return m_pOwner->EnableEvent(bits, 1);
    return 0;
}

// Without an owner there is no backdrop to find, and the answer is null.
CBackdrop* CXFormWidget::CXFWContainer::Backdrop()
{
    return m_pOwner ? m_pOwner->Backdrop() : nullptr;
}

// The parent space here is the owner's local space, so this is the forward transform. The result
// is rounded to whole pixels, and mapping it back with ParentToLocal can therefore miss the
// starting point slightly, above all when the container is drawn small.
void CXFormWidget::CXFWContainer::LocalToParent(gCPoint& point) const
{
    if (!m_pOwner)
        return;
    const gCRPoint q = m_pOwner->ContainerToLocal(gCRPoint(float(point.x), float(point.y)));
    point = gCPoint(R(q.x), R(q.y));
}

// The result has upright edges, so for a turned container it cannot be the turned rectangle
// itself. Code that needs the real outline must use the four-corner form of ContainerToLocal.
void CXFormWidget::CXFWContainer::LocalToParent(gCRect& rect) const
{
    if (!m_pOwner)
        return;
    const gCRRect b = m_pOwner->ContainerToLocal(rect);
    rect = gCRect(R(b.left), R(b.top), R(b.right), R(b.bottom));
}

void CXFormWidget::CXFWContainer::ParentToLocal(gCPoint& point) const
{
    if (!m_pOwner)
        return;
    const gCRPoint q = m_pOwner->LocalToContainer(gCRPoint(float(point.x), float(point.y)));
    point = gCPoint(R(q.x), R(q.y));
}

void CXFormWidget::CXFWContainer::ParentToLocal(gCRect& rect) const
{
    if (m_pOwner)
        rect.Offset(-m_rcClient.left, -m_rcClient.top);
}

// Conversions downward start with the outermost space: the owner takes the desktop point into its
// local space, and then the inverse transform takes it into the container. Swapping the two steps
// would apply the inverse transform to desktop coordinates.
void CXFormWidget::CXFWContainer::DesktopToLocal(gCPoint& point) const
{
    if (!m_pOwner)
        return;
    m_pOwner->DesktopToLocal(point);
    ParentToLocal(point);
}

void CXFormWidget::CXFWContainer::DesktopToLocal(gCRect& rect) const
{
    if (!m_pOwner)
        return;
    m_pOwner->DesktopToLocal(rect);
    ParentToLocal(rect);
}

// The reverse order of DesktopToLocal: out through the transform first, then from the owner's
// local space to the desktop.
void CXFormWidget::CXFWContainer::LocalToDesktop(gCPoint& point) const
{
    if (!m_pOwner)
        return;
    LocalToParent(point);
    m_pOwner->LocalToDesktop(point);
}

void CXFormWidget::CXFWContainer::LocalToDesktop(gCRect& rect) const
{
    if (!m_pOwner)
        return;
    LocalToParent(rect);
    m_pOwner->LocalToDesktop(rect);
}

void CXFormWidget::CXFWContainer::BackdropToLocal(gCPoint& point) const
{
    if (!m_pOwner)
        return;
    m_pOwner->BackdropToLocal(point);
    ParentToLocal(point);
}

void CXFormWidget::CXFWContainer::BackdropToLocal(gCRect& rect) const
{
    if (!m_pOwner)
        return;
    m_pOwner->BackdropToLocal(rect);
    ParentToLocal(rect);
}

// The owner's local space is again the halfway point, so the transform has to be applied before
// the owner converts to the backdrop.
void CXFormWidget::CXFWContainer::LocalToBackdrop(gCPoint& point) const
{
    if (!m_pOwner)
        return;
    LocalToParent(point);
    m_pOwner->LocalToBackdrop(point);
}

void CXFormWidget::CXFWContainer::LocalToBackdrop(gCRect& rect) const
{
    if (!m_pOwner)
        return;
    LocalToParent(rect);
    m_pOwner->LocalToBackdrop(rect);
}

// Gathers damage in container coordinates, without transforming it. DrawContainerChildren later
// composites these rectangles as they stand and maps their bounds through the transform once. A
// failure to add the rectangle is returned before any redraw is asked for.
long CXFormWidget::CXFWContainer::AddToOwner(const gCRect& rect, const gCRect& within, long redraw)
{
    if (!m_pOwner)
        return 0;
    const gCRect r = rect.Intersection(within);
    if (!r.IsEmpty())
        if (long e = m_pOwner->m_rgnInvalid.AddRect(r))
            return e;
    // A rectangle that lies wholly outside the limit adds nothing, but a requested redraw still
    // goes to the owner, since earlier calls may have left damage waiting.
    return redraw ? m_pOwner->PassRedraw() : 0;
}

// This path clips to the container's total rectangle, whereas the coverage and InvalidateArea
// paths clip to its client rectangle.
long CXFormWidget::CXFWContainer::PassInvalidatedAreaToParent(const gCRect& rect, long redraw)
{
    return AddToOwner(rect, m_rcTotal, redraw);
}

long CXFormWidget::CXFWContainer::PassChangeCoverageToParent(const gCRect& rect, long redraw)
{
    return AddToOwner(rect, m_rcClient, redraw);
}

long CXFormWidget::CXFWContainer::InvalidateArea(const gCRect& rect, long redraw)
{
    return AddToOwner(rect, m_rcClient, redraw);
}

long CXFormWidget::CXFWContainer::PassRedraw()
{
    return m_pOwner ? m_pOwner->PassRedraw() : 0;
}

long CXFormWidget::CXFWContainer::IsInHierarchy(const gCString& name) const
{
    return FindInHierarchy(name) ? 1 : 0;
}

long CXFormWidget::CXFWContainer::IsInHierarchy(uint32_t id) const
{
    return FindInHierarchy(id) ? 1 : 0;
}

// The search begins at the owner and continues with what the owner finds for itself. The container
// does not count as part of its own hierarchy, and without an owner the answer is 0.
long CXFormWidget::CXFWContainer::IsInHierarchy(const CWidget* widget) const
{
    if (!m_pOwner)
        return 0;
    return widget == m_pOwner || m_pOwner->IsInHierarchy(widget) ? 1 : 0;
}

CWidget* CXFormWidget::CXFWContainer::FindInHierarchy(const gCString& name) const
{
    if (!m_pOwner)
        return nullptr;
    // The owner is compared here because the container stands directly below it, and the owner's
    // own search is then used for the rest. With duplicate names the owner therefore wins.
    if (m_pOwner->GetName() == name)
        return m_pOwner;
    return m_pOwner->FindInHierarchy(name);
}

CWidget* CXFormWidget::CXFWContainer::FindInHierarchy(uint32_t id) const
{
    if (!m_pOwner)
        return nullptr;
    if (uint32_t(m_pOwner->GetResourceID()) == id)
        return m_pOwner;
    return m_pOwner->FindInHierarchy(id);
}

// Two records are kept: the container remembers which of its children leads to the focus, and the
// owner is told that the container is the child on the path. The focused widget itself is handed
// on unchanged.
long CXFormWidget::CXFWContainer::PropagateSetFocus(CWidget* child, CWidget* focus, long announce)
{
    m_pChildWithFocus = child;
    return m_pOwner ? m_pOwner->PropagateSetFocus(this, focus, announce) : 0;
}

// ---------------------------------------------------------------------------
// Tree operations act on the container

long CXFormWidget::AddChild(CWidget* child, long redraw)
{
    // Children belong to the container, so the count, index and removal calls below all work on
    // the container's list. Indices refer to that list, and the container itself does not appear
    // in it.
    return m_Container.AddChild(child, redraw);
}

// The base search runs first, so a match there hides a child of the container with the same name.
CWidget* CXFormWidget::FindByName(const gCString& name)
{
    if (CWidget* found = CWidget::FindByName(name))
        return found;
    return m_Container.FindByName(name);
}

CWidget* CXFormWidget::FindByID(uint32_t id)
{
    if (CWidget* found = CWidget::FindByID(id))
        return found;
    return m_Container.FindByID(id);
}

long CXFormWidget::GetChildIndex(const CWidget* child) const
{
    return m_Container.GetChildIndex(child);
}

CWidget* CXFormWidget::ChildWithFocus() const
{
    // This is the record that the container's PropagateSetFocus writes.
    return m_Container.m_pChildWithFocus;
}

long CXFormWidget::SetFocus(long announce)
{
    return m_Container.SetFocus(announce);
}

long CXFormWidget::SetTabFocus(long announce)
{
    return m_Container.SetTabFocus(announce);
}

long CXFormWidget::ChildCount() const
{
    return m_Container.ChildCount();
}

CWidget* CXFormWidget::Child(long index) const
{
    return m_Container.Child(index);
}

long CXFormWidget::RemoveChild(long index, long redraw)
{
    return m_Container.RemoveChild(index, redraw);
}

long CXFormWidget::RemoveChild(CWidget* child, long redraw)
{
    return m_Container.RemoveChild(child, redraw);
}

long CXFormWidget::RemoveChildByName(const gCString& name, long redraw)
{
    return m_Container.RemoveChildByName(name, redraw);
}

long CXFormWidget::RemoveChildByID(uint32_t id, long redraw)
{
    return m_Container.RemoveChildByID(id, redraw);
}

long CXFormWidget::RemoveChildren(long redraw)
{
    return m_Container.RemoveChildren(redraw);
}

long CXFormWidget::RemoveChildNoDelete(long index, long redraw)
{
    return m_Container.RemoveChildNoDelete(index, redraw);
}

long CXFormWidget::RemoveChildNoDelete(CWidget* child, long redraw)
{
    return m_Container.RemoveChildNoDelete(child, redraw);
}

// ---------------------------------------------------------------------------
// Input

gCPoint CXFormWidget::MapToContainer(const gCPoint& parentPoint) const
{
    // Subtracting the client corner turns parent coordinates into local ones before the inverse
    // transform. With the client corner at (100, 50), the origin at (140, 90), scale 2, no
    // rotation and a container centre of (20, 20), the point (130, 90) becomes local (30, 40) and
    // then container (15, 20).
    const gCRPoint q = LocalToContainer(
        gCRPoint(float(parentPoint.x - m_rcClient.left), float(parentPoint.y - m_rcClient.top)));
    return gCPoint(R(q.x), R(q.y));
}

template <class TPass, class TOwn>
long CXFormWidget::PassPointer(CWidget*& handled, gCPoint& point, TPass pass, TOwn own)
{
    // What a hidden or inactive transform widget holds is out of reach as
    // the widget itself is: a pane that went must not take presses.
    if (!m_fVisible || !m_fActive)
        return 0;
    // The container works on a copy, so the caller's point stays in parent coordinates for this
    // widget's own handlers.
    gCPoint mapped = MapToContainer(point);
    // A non-zero result ends the pass at once. A zero result with handled set means something
    // inside took the event, and this widget must not act on it a second time.
    if (long r = pass(mapped))
        return r;
    if (handled)
        return 0;
    return own(point);
}

// The second lambda names CWidget explicitly. An unqualified call would dispatch back to this same
// override and recurse without end.
#define PIGMORA_XFORM_POINTER(NAME)                                                                            \
    long CXFormWidget::NAME(CWidget*& handled, gCPoint& point)                                                  \
    {                                                                                                          \
        return PassPointer(                                                                                    \
            handled, point, [&](gCPoint& p) { return m_Container.NAME(handled, p); },                         \
            [&](gCPoint& p) { return CWidget::NAME(handled, p); });                                            \
    }
PIGMORA_XFORM_POINTER(PassMouseMove)
PIGMORA_XFORM_POINTER(PassButtonDownL)
PIGMORA_XFORM_POINTER(PassButtonUpL)
PIGMORA_XFORM_POINTER(PassButtonDownM)
PIGMORA_XFORM_POINTER(PassButtonUpM)
PIGMORA_XFORM_POINTER(PassButtonDownR)
PIGMORA_XFORM_POINTER(PassButtonUpR)
#undef PIGMORA_XFORM_POINTER

long CXFormWidget::PassMouseWheel(CWidget*& handled, gCPoint delta, gCPoint& point)
{
    // The wheel's delta reaches the children as it came, neither turned nor scaled; just the
    // position is mapped.
    return PassPointer(
        handled, point, [&](gCPoint& p) { return m_Container.PassMouseWheel(handled, delta, p); },
        [&](gCPoint& p) { return CWidget::PassMouseWheel(handled, delta, p); });
}

long CXFormWidget::PassRolloverTest(CWidget*& handled, gCPoint& point)
{
    gCPoint mapped = MapToContainer(point);
    // Here handled decides and not the return value: the container's result is passed on when it
    // set handled, even if that result is 0. Otherwise the base test runs with the unmapped point.
    const long r = m_Container.PassRolloverTest(handled, mapped);
    if (handled)
        return r;
    return CWidget::PassRolloverTest(handled, point);
}

long CXFormWidget::PassGesture(CWidget*& handled, const gCPoint& point, const CGestureData& data,
                               EGestureState state)
{
    const gCPoint mapped = MapToContainer(point);
    // The gesture carries its position twice, as a whole-pixel point and as real coordinates in
    // the data, and both must be mapped or the children would see two different places. The
    // caller's data is left alone because the base pass below still needs it in parent
    // coordinates.
    CGestureData inside = data;
    // Mapped without rounding, so the fractions of a pixel survive for handlers that follow the
    // movement.
    const gCRPoint at = LocalToContainer(
        gCRPoint(data.m_rX - float(m_rcClient.left), data.m_rY - float(m_rcClient.top)));
    inside.m_rX = at.x;
    inside.m_rY = at.y;
    if (long r = m_Container.PassGesture(handled, mapped, inside, state))
        return r;
    if (handled)
        return 0;
    return CWidget::PassGesture(handled, point, data, state);
}

CWidget* CXFormWidget::WidgetAtPoint(gCPoint& point)
{
    if (!m_fVisible || !m_fActive)
        return nullptr;
    // The point is taken as local already: no client corner is subtracted, unlike in
    // MapToContainer. The caller's point is not changed.
    const gCRPoint q = LocalToContainer(gCRPoint(float(point.x), float(point.y)));
    gCPoint mapped(R(q.x), R(q.y));
    return m_Container.WidgetAtPoint(mapped);
}

long CXFormWidget::PassKeyDown(CWidget*& handled, uint32_t key)
{
    if (!m_fVisible || !m_fActive)
        return 0;
    if (long r = m_Container.PassKeyDown(handled, key))
        return r;
    // The event bit guards this widget's own handling alone; the container has had the key by now
    // whether or not the bit is set.
    if (handled || !(m_nEventsHandled & kEventKeys))
        return 0;
    // An installed procedure replaces the virtual KeyDown; the two are not both called.
    if (auto proc = Proc<KeyProcType>(kKeyDown))
        return proc(EventContext(kKeyDown), this, handled, key);
    return KeyDown(handled, key);
}

// Follows the same order as PassKeyDown: container, then procedure, then virtual method.
long CXFormWidget::PassKeyUp(CWidget*& handled, uint32_t key)
{
    if (!m_fVisible || !m_fActive)
        return 0;
    if (long r = m_Container.PassKeyUp(handled, key))
        return r;
    if (handled || !(m_nEventsHandled & kEventKeys))
        return 0;
    if (auto proc = Proc<KeyProcType>(kKeyUp))
        return proc(EventContext(kKeyUp), this, handled, key);
    return KeyUp(handled, key);
}

long CXFormWidget::PassTimer(CWidget*& handled, uint32_t id)
{
    if (!m_fVisible || !m_fActive)
        return 0;
    if (long r = m_Container.PassTimer(handled, id))
        return r;
    // The container's timers come first, and one that it handled does not reach the base pass.
    return handled ? 0 : CWidget::PassTimer(handled, id);
}

long CXFormWidget::PassHeartbeat()
{
    if (!m_fVisible || !m_fActive)
        return 0;
    if (long r = m_Container.PassHeartbeat())
        return r;
    return CWidget::PassHeartbeat();
}

uint64_t CXFormWidget::PassHeartbeatDue(uint64_t now)
{
    // Must agree with PassHeartbeat, which does nothing in this state; a due time given here would
    // ask for beats that have no effect.
    if (!m_fVisible || !m_fActive)
        return CIdleBeat::kNever;
    const uint64_t due = m_Container.PassHeartbeatDue(now);
    // Nothing can come before now, so the base is not asked in that case. Otherwise the earlier of
    // the two due times stands for the whole subtree.
    return due == CIdleBeat::kNow ? due : CIdleBeat::Earlier(due, CWidget::PassHeartbeatDue(now));
}

long CXFormWidget::PassMessage(uint32_t id, void* data, uint64_t value)
{
    // Without the message bit on this widget the children get nothing either, so a child that
    // wants messages needs the bit enabled up through its ancestors.
    if (!m_fVisible || !m_fActive || !(m_nEventsHandled & kEventMessage))
        return 0;
    long r;
    if (auto proc = Proc<MessageProcType>(kMessage))
        r = proc(EventContext(kMessage), this, id, data, value);
    else
        r = Message(id, data, value);
    // Messages run in the opposite order to input: this widget answers first, and a non-zero
    // answer keeps the message from the container.
    if (r)
        return r;
    return m_Container.PassMessage(id, data, value);
}
