/*
 * Keeps widgets in a tree: each holds an ordered list of children, index 0 having the highest
 * priority, and a pointer to its parent. Adding or moving a child ends in InvalidateAdded and
 * taking one out goes through TakeOutAt, so the changed area is passed to the parent and a redraw
 * follows if asked for. m_fListed tells a widget being deleted whether it still has to leave its
 * parent's list. A parent deletes the children it still holds, while the NoDelete calls leave the
 * child to the caller. Focus is a chain of m_pChildWithFocus links leading down from the root.
 */
#include "CWidget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CBackdrop.h"
#include "CWidgetEffectBase.h"
#include "CWindowBase.h"

// Rounds halves away from zero, as the cast cuts towards it: 2.5 gives 3 and −2.5 gives −3. NaN
// gives 0 and values out of range stop at the limits, since casting those is undefined.
int32_t CWidget::R(float v)
{
    if (std::isnan(v))
        return 0;
    const float r = v > 0.0f ? v + 0.5f : v - 0.5f;
    // 2^31 is exact in a float; anything from there on would not convert.
    if (r >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    // −2^31 itself still converts, so this test is strict while the upper one is not.
    if (r < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

CWidget::CWidget() : gCResourceObject(kTypeID)
{
}

CWidget::~CWidget()
{
    if (m_wgMouseGestureCaptureWidget == this)
        m_wgMouseGestureCaptureWidget = nullptr;
    if (m_wgGestureTarget == this)
        m_wgGestureTarget = nullptr;
    // No backdrop, window or modal stack keeps pointing at it.
    CBackdrop::ForgetWidget(this);
    gCRect client = m_rcClient;
    EffectParentMoved(this, client);
    // Deleted while still a child: out of the list, so the parent never
    // reaches it again, and its area drawn anew without it.
    if (m_fListed && m_pParent)
    {
        // The third argument is false because the deletion is already under way. This must come
        // before DestroyChildren: TakeOutAt looks for the focus among this widget's descendants.
        const long index = m_pParent->GetChildIndex(this);
        if (index >= 0)
            (void)m_pParent->TakeOutAt(index, 0, false);
    }
    // The objects first: a control kept here can hold handlers on a child
    // (its root), which it takes back as it goes.
    DestroyUserObjects();
    DestroyChildren();
    DestroyEffects();
}

// ---------------------------------------------------------------------------
// Tree

long CWidget::InsertIntoList(CWidget* child, long index)
{
    // A widget cannot hold itself or one of its ancestors.
    for (const CWidget* w = this; w; w = w->m_pParent)
        if (w == child)
            return 6;
    // The flag is set only once the child is in the list, so a failed insertion leaves it
    // unchanged.
    if (long r = m_aChildren.InsertAt(index, child))
        return r;
    child->m_fListed = 1;
    return 0;
}

long CWidget::InvalidateAdded(CWidget* child, long redraw)
{
    (void)child->SetParent(this);
    // When this fails, the code is returned but the child stays in the list with its parent set.
    if (long r = child->RecalcSizePosition(0))
        return r;
    if (child->Visible())
    {
        // For a container the children's areas are invalidated instead of its own rectangle.
        if (child->IsContainer())
            (void)child->InvalidateContainerChildren(0);
        else
            (void)PassInvalidatedAreaToParent(child->m_rcTotal, 0);
    }
    return redraw ? PassRedraw() : 0;
}

long CWidget::AddChild(CWidget* child, long redraw)
{
    if (!child)
        return 6;
    // A new child goes in at index 0, the highest priority.
    if (long r = InsertIntoList(child, 0))
        return r;
    return InvalidateAdded(child, redraw);
}

long CWidget::InsertChildAt(CWidget* child, long index, long redraw)
{
    if (!child)
        return 6;
    // Any index is accepted: with three children, −1 inserts at the front and 9 appends at 3.
    index = std::clamp(index, 0L, ChildCount());
    if (long r = InsertIntoList(child, index))
        return r;
    return InvalidateAdded(child, redraw);
}

// Drops this widget's own link to the child, and the backdrop's focus if that is the child or
// anything below it. It walks the child's subtree, so it has to run before the child is deleted.
void CWidget::ForgetFocusIn(CWidget* child)
{
    if (m_pChildWithFocus == child)
        m_pChildWithFocus = nullptr;
    if (CBackdrop* backdrop = Backdrop())
        if (CWidget* focus = backdrop->FocusWidget(); focus && child->FindByPointer(focus))
            backdrop->ForgetFocus();
}

long CWidget::TakeOutAt(long index, long redraw, bool destroy)
{
    // The index must be valid; callers limit or check it first. The area and the visible flag are
    // copied now because the child may be gone by the time they are used.
    CWidget* child = m_aChildren[index];
    const gCRect total = child->m_rcTotal;
    const long visible = child->m_fVisible;
    ForgetFocusIn(child);
    // Out of the list before it goes, so nothing reaches it half deleted.
    m_aChildren.RemoveAt(index, 1);
    // With the flag cleared, the child's destructor does not come back here for a second removal.
    child->m_fListed = 0;
    if (destroy)
        delete child;
    // A hidden child had no area on show, so there is nothing to invalidate.
    if (visible)
        return PassInvalidatedAreaToParent(total, redraw);
    return redraw ? PassRedraw() : 0;
}

long CWidget::RemoveChild(long index, long redraw)
{
    if (m_aChildren.IsEmpty())
        return 6;
    // Only an empty list is refused. An index outside the range takes the nearest end: with three
    // children, 9 removes the last and −1 the first.
    return TakeOutAt(std::clamp(index, 0L, ChildCount() - 1), redraw, true);
}

long CWidget::RemoveChildNoDelete(long index, long redraw)
{
    if (m_aChildren.IsEmpty())
        return 6;
    return TakeOutAt(std::clamp(index, 0L, ChildCount() - 1), redraw, false);
}

namespace
{
// Gives the index of the first match in priority order, or −1. Removal by name or ID therefore
// takes out one direct child, even if several match.
template <class TMatch> long FirstChild(const gCArray<CWidget*>& children, TMatch match)
{
    for (long k = 0; k < children.GetSize(); ++k)
        if (match(children[k]))
            return k;
    return -1;
}
} // namespace

long CWidget::RemoveChild(CWidget* child, long redraw)
{
    const long index = FirstChild(m_aChildren, [&](CWidget* c) { return c == child; });
    if (index >= 0)
        return RemoveChild(index, redraw);
    // A child that is not found is no error; a requested redraw still happens.
    return redraw ? PassRedraw() : 0;
}

long CWidget::RemoveChildNoDelete(CWidget* child, long redraw)
{
    const long index = FirstChild(m_aChildren, [&](CWidget* c) { return c == child; });
    if (index >= 0)
        return RemoveChildNoDelete(index, redraw);
    return redraw ? PassRedraw() : 0;
}

long CWidget::RemoveChildByName(const gCString& name, long redraw)
{
    const long index = FirstChild(m_aChildren, [&](CWidget* c) { return c->GetName() == name; });
    if (index >= 0)
        return RemoveChild(index, redraw);
    return redraw ? PassRedraw() : 0;
}

long CWidget::RemoveChildByID(uint32_t id, long redraw)
{
    const long index = FirstChild(m_aChildren, [&](CWidget* c) { return uint32_t(c->GetResourceID()) == id; });
    if (index >= 0)
        return RemoveChild(index, redraw);
    return redraw ? PassRedraw() : 0;
}

long CWidget::RemoveChildren(long redraw)
{
    // Going backwards keeps the remaining indices valid. Each removal is made without a redraw, so
    // at most one follows at the end; an error stops the loop and leaves the rest in place.
    for (long k = ChildCount() - 1; k >= 0; --k)
        if (long r = RemoveChild(k, 0))
            return r;
    return redraw ? PassRedraw() : 0;
}

long CWidget::DetachFromParentNoDelete(long redraw)
{
    if (!m_pParent)
        return 0;
    const long r = m_pParent->RemoveChildNoDelete(this, redraw);
    // TakeOutAt leaves the child's parent pointer alone, so it is cut here. From then on the
    // caller owns the widget.
    m_pParent = nullptr;
    return r;
}

long CWidget::ReparentWidget(CWidget* newParent, long redraw)
{
    // FindByPointer refuses a new parent from this widget's own subtree, which would close the
    // tree into a loop.
    if (!newParent || newParent == this || FindByPointer(newParent))
        return 6;
    if (m_pParent)
    {
        // No redraw here, since AddChild does it once for both steps.
        if (long r = m_pParent->RemoveChildNoDelete(this, 0))
            return r;
        m_pParent = nullptr;
    }
    return newParent->AddChild(this, redraw);
}

long CWidget::DestroyChildren()
{
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
    {
        CWidget* child = m_aChildren[k];
        // Its parent is going: it must not try to leave the list itself.
        child->m_fListed = 0;
        delete child;
    }
    m_aChildren.RemoveAll();
    // A widget that has the focus itself links to itself, and that link stays valid. Any other
    // link would point to a child just deleted.
    if (m_pChildWithFocus != this)
        m_pChildWithFocus = nullptr;
    return 0;
}

// Sets only the pointer; the parent's list and m_fListed are left to the caller.
long CWidget::SetParent(CWidget* parent)
{
    m_pParent = parent;
    return 0;
}

CWidget* CWidget::Child(long index) const
{
    if (m_aChildren.IsEmpty())
        return nullptr;
    return m_aChildren[index];
}

long CWidget::GetChildIndex(const CWidget* child) const
{
    return FirstChild(m_aChildren, [&](CWidget* c) { return c == child; });
}

// Counts this widget too, so one with two childless children gives 3.
long CWidget::WidgetTotal() const
{
    long total = 1;
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
        total += m_aChildren[k]->WidgetTotal();
    return total;
}

// ---------------------------------------------------------------------------
// Priority

long CWidget::MoveChild(long from, long to, long redraw)
{
    // A rotation in place: nothing to allocate, so nothing can fail.
    CWidget** first = m_aChildren.GetData();
    // The others keep their order. In A B C D, moving 0 to 2 gives B C A D, and moving 2 to 0
    // gives C A B D.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else if (to < from)
        std::rotate(first + to, first + from, first + from + 1);
    return InvalidateAdded(first[to], redraw);
}

long CWidget::SetHighestPriority(long index, long redraw)
{
    // This also catches the −1 that GetChildIndex gives for a widget not in the list.
    if (index < 0 || index >= ChildCount())
        return 0;
    return MoveChild(index, 0, redraw);
}

long CWidget::SetLowestPriority(long index, long redraw)
{
    if (index < 0 || index >= ChildCount())
        return 0;
    return MoveChild(index, ChildCount() - 1, redraw);
}

long CWidget::SetMeHighestPriority(long redraw)
{
    return m_pParent ? m_pParent->SetHighestPriority(m_pParent->GetChildIndex(this), redraw) : 0;
}

long CWidget::SetMeLowestPriority(long redraw)
{
    return m_pParent ? m_pParent->SetLowestPriority(m_pParent->GetChildIndex(this), redraw) : 0;
}

long CWidget::MoveAbove(CWidget* widget, CWidget* ref, long redraw)
{
    // Above means a lower index. In A B C D, A above D moves 0 to 2 and gives B C A D; D above B
    // moves 3 to 1 and gives A D B C.
    const long from = GetChildIndex(widget);
    const long at = GetChildIndex(ref);
    if (!widget || !ref || widget == ref || from < 0 || at < 0)
        return 0;
    // Taking the widget out first shifts a later ref up by one.
    return MoveChild(from, from < at ? at - 1 : at, redraw);
}

long CWidget::MoveBelow(CWidget* widget, CWidget* ref, long redraw)
{
    const long from = GetChildIndex(widget);
    const long at = GetChildIndex(ref);
    if (!widget || !ref || widget == ref || from < 0 || at < 0)
        return 0;
    // Taking the widget out from before ref shifts ref down to at − 1, so at is the place just
    // after it: A below C in A B C D gives B C A D. From behind, nothing shifts and the place is
    // at + 1.
    return MoveChild(from, from < at ? at : at + 1, redraw);
}

long CWidget::MoveMeAbove(CWidget* ref, long redraw)
{
    return m_pParent ? m_pParent->MoveAbove(this, ref, redraw) : 0;
}

long CWidget::MoveMeBelow(CWidget* ref, long redraw)
{
    return m_pParent ? m_pParent->MoveBelow(this, ref, redraw) : 0;
}

// ---------------------------------------------------------------------------
// Lookups

CWidget* CWidget::FindByName(const gCString& name)
{
    // Searches depth first, itself before its children, and children in priority order; the first
    // of several equal names wins.
    if (m_csName == name)
        return this;
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
        if (CWidget* found = m_aChildren[k]->FindByName(name))
            return found;
    return nullptr;
}

CWidget* CWidget::FindByID(uint32_t id)
{
    if (uint32_t(m_nResourceID) == id)
        return this;
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
        if (CWidget* found = m_aChildren[k]->FindByID(id))
            return found;
    return nullptr;
}

long CWidget::FindByPointer(const CWidget* widget) const
{
    // Only addresses are compared and the argument is not read, so null simply gives 0.
    if (widget == this)
        return 1;
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
        if (m_aChildren[k]->FindByPointer(widget))
            return 1;
    return 0;
}

long CWidget::IsInHierarchy(const gCString& name) const
{
    return FindInHierarchy(name) ? 1 : 0;
}

long CWidget::IsInHierarchy(uint32_t id) const
{
    return FindInHierarchy(id) ? 1 : 0;
}

long CWidget::IsInHierarchy(const CWidget* widget) const
{
    // Starts at the parent, so a widget does not count as part of its own hierarchy.
    for (const CWidget* w = m_pParent; w; w = w->m_pParent)
        if (w == widget)
            return 1;
    return 0;
}

CWidget* CWidget::FindInHierarchy(const gCString& name) const
{
    for (CWidget* w = m_pParent; w; w = w->m_pParent)
        if (w->GetName() == name)
            return w;
    return nullptr;
}

CWidget* CWidget::FindInHierarchy(uint32_t id) const
{
    for (CWidget* w = m_pParent; w; w = w->m_pParent)
        if (uint32_t(w->GetResourceID()) == id)
            return w;
    return nullptr;
}

CBackdrop* CWidget::Backdrop()
{
    CWidget* root = this;
    while (root->m_pParent)
        root = root->m_pParent;
    // A root that stands inside another tree (the transform widget's
    // container) knows its way on.
    if (root != this)
        return root->Backdrop();
    // Null when the tree does not stand on a backdrop, so callers have to test the result.
    return root->TypeID() == CBackdrop::kTypeID ? dynamic_cast<CBackdrop*>(root) : nullptr;
}

// ---------------------------------------------------------------------------
// User data

long CWidget::SetUserData(uint32_t index, uint32_t value)
{
    // There are eight slots, 0 to 7. Here 1 means stored and 0 refused, unlike the tree calls,
    // where 0 is success.
    if (index > 7)
        return 0;
    m_anUserData[index] = value;
    return 1;
}

uint32_t CWidget::GetUserData(uint32_t index) const
{
    return index > 7 ? 0 : m_anUserData[index];
}

long CWidget::SetUserObject(uint32_t index, gCResourceObject* object)
{
    if (index > 7)
        return 0;
    // The widget's destructor deletes what the slots hold, apart from pool objects. An object
    // already in the slot is replaced without being deleted.
    m_apUserObject[index] = object;
    return 1;
}

gCResourceObject* CWidget::GetUserObject(uint32_t index) const
{
    return index > 7 ? nullptr : m_apUserObject[index];
}

long CWidget::DestroyUserObjectAt(long index)
{
    // Returns 6 for an index out of range and 2 for an empty slot. DestroyUserObjects ignores
    // both, so empty slots do not stop it.
    if (index < 0 || index > 7)
        return 6;
    gCResourceObject*& slot = m_apUserObject[index];
    if (!slot)
        return 2;
    // An object of one of the application's pools belongs to the pool.
    if (!slot->IsPoolOwned())
        delete slot;
    slot = nullptr;
    return 0;
}

long CWidget::DestroyUserObjects()
{
    for (long k = 0; k < 8; ++k)
        (void)DestroyUserObjectAt(k);
    return 0;
}

// ---------------------------------------------------------------------------
// Focus

long CWidget::SetFocus(long announce)
{
    // Passes itself as the child too, so its own link points to itself and marks the end of the
    // focus chain.
    if (m_fVisible && m_fActive)
        return PropagateSetFocus(this, this, announce);
    return 0;
}

long CWidget::SetTabFocus(long announce)
{
    return SetFocus(announce);
}

long CWidget::PropagateSetFocus(CWidget* child, CWidget* focus, long announce)
{
    // Each level records the child the call came from and passes on its own address. A hidden or
    // inactive ancestor ends the climb with 0, while the links already set below it stay.
    if (!m_fVisible || !m_fActive)
        return 0;
    m_pChildWithFocus = child;
    return m_pParent ? m_pParent->PropagateSetFocus(this, focus, announce) : 0;
}

long CWidget::IsFocusInHierarchy()
{
    CWidget* w = Backdrop();
    // Each step goes one level down, so the walk ends within the tree's
    // depth even if a stale pointer made a loop.
    for (long steps = 0; w && steps < 100000; ++steps)
    {
        // Being on the path is enough: the focused widget and each of its ancestors on the chain
        // give 1. Without a backdrop the loop does not start and the answer is 0.
        if (w == this)
            return 1;
        CWidget* next = w->m_pChildWithFocus;
        if (!next || next == w)
            return 0;
        w = next;
    }
    return 0;
}
