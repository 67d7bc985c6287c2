/*
 * Tracks what must be redrawn and sends it up the parent chain, clipping at each level.
 * PassInvalidatedAreaToParent takes rectangles in the widget's own coordinates,
 * PassChangeCoverageToParent in the parent's, and mixing the two shifts the area. Containers split
 * an area among opaque parts and children instead of passing it whole. Effects sit in three arrays
 * of four slots owned by the widget, and their areas widen m_rcTotal, which in turn limits what
 * may be invalidated. A move without resizing can record pixel copies with the backdrop, and
 * invalidates just the remainder.
 */
#include <algorithm>

#include "CBackdrop.h"
#include "CWidget.h"
#include "CWidgetEffectBase.h"

namespace
{
gCRect Moved(gCRect rect, int32_t dx, int32_t dy)
{
    rect.Offset(dx, dy);
    return rect;
}

// Keeps the first failure of a run of steps that all go on regardless.
void KeepFirst(long& failure, long r)
{
    if (!failure)
        failure = r;
}
} // namespace

// ---------------------------------------------------------------------------
// Invalidation: rectangles climb the tree to the backdrop.

long CWidget::PassInvalidatedAreaToParent(const gCRect& rect, long redraw)
{
    if (!m_pParent)
        return 0;
    // If either widget is hidden the area is dropped, but a requested redraw still goes up.
    if (m_fVisible && m_pParent->m_fVisible)
    {
        // Clips to the total rectangle, not the client one, so effect margins get through. For a
        // widget at 10,10 - 60,60 without effects, a local 0,0 - 100,100 moves to 10,10 - 110,110
        // and is cut to 10,10 - 60,60. The result is in the parent's own coordinates, ready for
        // the next level.
        const gCRect parentClient(0, 0, m_pParent->m_rcClient.Width(), m_pParent->m_rcClient.Height());
        const gCRect r =
            Moved(rect, m_rcClient.left, m_rcClient.top).Intersection(m_rcTotal).Intersection(parentClient);
        if (!r.IsEmpty())
            return m_pParent->PassInvalidatedAreaToParent(r, redraw);
    }
    return redraw ? m_pParent->PassRedraw() : 0;
}

// Clips to the parent but not to m_rcTotal. That lets a widget that has already moved report the
// place it left, which PassInvalidatedAreaToParent would cut away.
long CWidget::PassChangeCoverageToParent(const gCRect& rect, long redraw)
{
    if (!m_pParent)
        return PassInvalidatedAreaToParent(Moved(rect, -m_rcClient.left, -m_rcClient.top), redraw);
    const gCRect r = rect.Intersection(gCRect(0, 0, m_pParent->m_rcClient.Width(), m_pParent->m_rcClient.Height()));
    if (r.IsEmpty())
        return redraw ? m_pParent->PassRedraw() : 0;
    return m_pParent->PassInvalidatedAreaToParent(r, redraw);
}

long CWidget::InvalidateArea(const gCRect& rect, long redraw)
{
    if (!m_pParent)
        return 0;
    // Limited to the client rectangle, so effect margins stay out even if the given area reaches
    // into them.
    const gCRect r = Moved(rect, m_rcClient.left, m_rcClient.top).Intersection(m_rcClient);
    if (r.IsEmpty())
        return redraw ? m_pParent->PassRedraw() : 0;
    if (IsContainer())
        return InvalidateContainerChildren(Moved(r, -m_rcClient.left, -m_rcClient.top), redraw);
    return m_pParent->PassInvalidatedAreaToParent(r, redraw);
}

long CWidget::InvalidateTotal(long redraw)
{
    if (IsContainer())
        return InvalidateContainerChildren(redraw);
    return PassInvalidatedAreaToParent(Moved(m_rcTotal, -m_rcClient.left, -m_rcClient.top), redraw);
}

long CWidget::InvalidateClient(long redraw)
{
    const gCRect client(0, 0, m_rcClient.Width(), m_rcClient.Height());
    if (IsContainer())
        return InvalidateContainerChildren(client, redraw);
    return PassInvalidatedAreaToParent(client, redraw);
}

long CWidget::PassRedraw()
{
    return m_pParent ? m_pParent->PassRedraw() : 0;
}

long CWidget::InvalidateContainerChildren(long redraw)
{
    const gCRect total = Moved(m_rcTotal, -m_rcClient.left, -m_rcClient.top);
    // With opaque blit set, the container counts as one surface and goes up whole.
    if (m_fOpaqueBlit)
        return PassInvalidatedAreaToParent(total, redraw);
    return InvalidateContainerChildren(total, redraw);
}

// Takes a rectangle in this container's coordinates. Steps continue after a failure, and the first
// failure code is returned at the end.
long CWidget::InvalidateContainerChildren(const gCRect& rect, long redraw)
{
    long failure = 0;
    bool effects = false;
    // One effect in any slot is enough to pass the whole rectangle up instead of splitting it.
    for (long k = 0; k < 4; ++k)
        effects = effects || m_apEffectU[k] || m_apEffectB[k] || m_apEffectO[k];
    if (m_fOpaqueBlit || effects)
        KeepFirst(failure, PassInvalidatedAreaToParent(rect, 0));
    else
    {
        // Opaque parts are drawn whole, so they are invalidated whole.
        if (!m_rgnOpaque.IsEmpty())
        {
            // The flag is 0 on this branch, so setting it back to 0 restores it. Nothing may
            // return between the two assignments, or the container would stay marked as opaque
            // blit.
            m_fOpaqueBlit = 1;
            for (long k = 0; k < m_rgnOpaque.GetCount(); ++k)
                if (m_rgnOpaque.Rects()[k].Overlaps(rect))
                    KeepFirst(failure, PassInvalidatedAreaToParent(m_rgnOpaque.Rects()[k], 0));
            m_fOpaqueBlit = 0;
        }
        // Elsewhere a plain container shows only its children.
        auto children = [&](const gCRect& part)
        {
            // Both clips are in this container's coordinates, as a child's m_rcTotal is. A nested
            // container gets the piece shifted into its own coordinates; for other children this
            // container passes the piece up itself, unshifted.
            const gCRect a = rect.Intersection(part);
            if (a.IsEmpty())
                return;
            for (long k = 0; k < m_aChildren.GetSize(); ++k)
            {
                CWidget* child = m_aChildren[k];
                const gCRect b = a.Intersection(child->m_rcTotal);
                if (b.IsEmpty())
                    continue;
                if (child->IsContainer())
                    KeepFirst(failure, child->InvalidateContainerChildren(
                                           Moved(b, -child->m_rcClient.left, -child->m_rcClient.top), 0));
                else
                    KeepFirst(failure, PassInvalidatedAreaToParent(b, 0));
            }
        };
        // An empty transparent region, as after ResetOpaqueRegion, means that the whole rectangle
        // is searched, not that there is nothing to search.
        if (m_rgnTransparent.IsEmpty())
            children(rect);
        else
            for (long k = 0; k < m_rgnTransparent.GetCount(); ++k)
                children(m_rgnTransparent.Rects()[k]);
    }
    // The nested calls were given redraw 0, so this is the one redraw, made after the areas are
    // in, even if a step failed.
    if (redraw)
        KeepFirst(failure, PassRedraw());
    return failure;
}

// ---------------------------------------------------------------------------
// Opaque areas

long CWidget::AddOpaqueArea(const gCRect& rect)
{
    // The first opaque area seeds the transparent region with the whole total rectangle as it is
    // now. With a local total of 0,0 - 100,100, an opaque 0,0 - 100,40 leaves 0,40 - 100,100
    // transparent.
    if (m_rgnOpaque.IsEmpty())
    {
        m_rgnTransparent.Reset();
        if (long r = m_rgnTransparent.AddRect(Moved(m_rcTotal, -m_rcClient.left, -m_rcClient.top)))
            return r;
    }
    if (long r = m_rgnOpaque.AddRect(rect))
        return r;
    return m_rgnTransparent.RemoveRect(rect);
}

// What leaves the opaque region goes back to the transparent one, so that children there are
// searched again.
long CWidget::RemoveOpaqueArea(const gCRect& rect)
{
    if (long r = m_rgnOpaque.RemoveRect(rect))
        return r;
    return m_rgnTransparent.AddRect(rect);
}

long CWidget::ResetOpaqueRegion()
{
    m_rgnOpaque.Reset();
    m_rgnTransparent.Reset();
    return 0;
}

// ---------------------------------------------------------------------------
// Effects

long CWidget::AddEffect(CWidgetEffectBase** slots, uint32_t priority, CWidgetEffectBase* effect, long index,
                        long redraw)
{
    // On this refusal the effect has not been taken over and still belongs to the caller.
    if (!effect || index < 0 || index > 3)
        return 6;
    // Adding an effect again to the slot it already occupies must not delete it.
    if (slots[index] != effect)
        delete slots[index];
    slots[index] = effect;
    effect->SetPriority(priority);
    // Set before EffectChanged, so the effect is attached when its WidgetChanged runs.
    effect->m_pWidget = this;
    // On failure the effect stays in the slot, and so stays this widget's.
    if (long r = EffectChanged(effect, 0))
        return r;
    (void)RebuildTotalAreaRect();
    return InvalidateTotal(redraw);
}

long CWidget::AddEffectU(CWidgetEffectBase* effect, long index, long redraw)
{
    // The three slot arrays U, B and O carry priorities 0, 1 and 2.
    return AddEffect(m_apEffectU, 0, effect, index, redraw);
}

long CWidget::AddEffectB(CWidgetEffectBase* effect, long index, long redraw)
{
    return AddEffect(m_apEffectB, 1, effect, index, redraw);
}

long CWidget::AddEffectO(CWidgetEffectBase* effect, long index, long redraw)
{
    return AddEffect(m_apEffectO, 2, effect, index, redraw);
}

// Invalidates twice: first with the old total rectangle, then with the rebuilt one, so that both a
// shrinking and a growing effect are covered. A null effect just rebuilds and invalidates. If
// WidgetChanged fails, the old total stays.
long CWidget::EffectChanged(CWidgetEffectBase* effect, long redraw)
{
    (void)InvalidateTotal(0);
    if (effect)
        if (long r = effect->WidgetChanged())
            return r;
    (void)RebuildTotalAreaRect();
    return InvalidateTotal(redraw);
}

// Stops at the first failure, so effects after it are not told of the change.
long CWidget::UpdateAllEffects()
{
    for (long k = 0; k < 4; ++k)
        for (CWidgetEffectBase* effect : {m_apEffectU[k], m_apEffectB[k], m_apEffectO[k]})
            if (effect)
                if (long r = EffectChanged(effect, 0))
                    return r;
    return 0;
}

long CWidget::RebuildTotalAreaRect()
{
    auto flat = [](const gCRect& r) { return r.left == r.right || r.top == r.bottom; };
    gCRect u;
    for (long k = 0; k < 4; ++k)
        for (const CWidgetEffectBase* effect : {m_apEffectU[k], m_apEffectB[k], m_apEffectO[k]})
        {
            if (!effect)
                continue;
            const gCRect& a = effect->Area();
            // While the union is still flat it is replaced rather than widened, so its starting
            // coordinates do not count.
            if (flat(u))
                u = a;
            else
                u = gCRect(std::min(u.left, a.left), std::min(u.top, a.top), std::max(u.right, a.right),
                           std::max(u.bottom, a.bottom));
        }
    const gCRect& c = m_rcClient;
    if (flat(u))
        m_rcTotal = c;
    else
        m_rcTotal = gCRect(std::min(c.left, c.left + u.left), std::min(c.top, c.top + u.top),
                           std::max(c.right, c.left + u.right), std::max(c.bottom, c.top + u.bottom));
    return 0;
}

// Walks down the subtree: the U and B effects, then the children, then the O effects. The
// rectangle is in the same coordinates as m_rcClient. A failing effect of this widget ends the
// walk, while failures from children are ignored.
long CWidget::EffectParentMoved(CWidget* widget, gCRect& rect)
{
    if (!m_pParent || !m_fVisible)
        return 0;
    for (long k = 0; k < 4; ++k)
        for (CWidgetEffectBase* effect : {m_apEffectU[k], m_apEffectB[k]})
            if (effect)
                if (long r = effect->EffectParentMoved(widget, rect))
                    return r;
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
    {
        // A fresh copy for each child, in the coordinates the child's own rectangle uses; a change
        // made by one child does not reach the next.
        gCRect there = Moved(rect, -m_rcClient.left, -m_rcClient.top);
        (void)m_aChildren[k]->EffectParentMoved(widget, there);
    }
    for (long k = 0; k < 4; ++k)
        if (m_apEffectO[k])
            if (long r = m_apEffectO[k]->EffectParentMoved(widget, rect))
                return r;
    return 0;
}

long CWidget::DestroyEffectIn(CWidgetEffectBase** slots, long index)
{
    if (index < 0 || index > 3)
        return 6;
    // Out of the slot first: nothing may find it there while it goes.
    CWidgetEffectBase* effect = slots[index];
    slots[index] = nullptr;
    // Deleting null does nothing, so an empty slot also returns 0.
    delete effect;
    return 0;
}

long CWidget::DestroyEffectU(long index)
{
    return DestroyEffectIn(m_apEffectU, index);
}

long CWidget::DestroyEffectB(long index)
{
    return DestroyEffectIn(m_apEffectB, index);
}

long CWidget::DestroyEffectO(long index)
{
    return DestroyEffectIn(m_apEffectO, index);
}

long CWidget::DestroyEffects()
{
    // The index stays within 0 to 3, so the discarded results cannot be the range error.
    for (long k = 0; k < 4; ++k)
    {
        (void)DestroyEffectU(k);
        (void)DestroyEffectB(k);
        (void)DestroyEffectO(k);
    }
    return 0;
}

CWidgetEffectBase* CWidget::EffectUnder(long index) const
{
    // Null stands for an empty slot as well as an index out of range.
    return index >= 0 && index < 4 ? m_apEffectU[index] : nullptr;
}

CWidgetEffectBase* CWidget::EffectBetween(long index) const
{
    return index >= 0 && index < 4 ? m_apEffectB[index] : nullptr;
}

CWidgetEffectBase* CWidget::EffectOver(long index) const
{
    return index >= 0 && index < 4 ? m_apEffectO[index] : nullptr;
}

// The search begins with this widget's own slots, in the order U, B, O, and then climbs. It
// returns null once the root has no match.
CWidgetEffectBase* CWidget::FindFirstParentEffect(uint32_t typeID) const
{
    for (CWidgetEffectBase* const* slots : {m_apEffectU, m_apEffectB, m_apEffectO})
        for (long k = 0; k < 4; ++k)
            if (slots[k] && slots[k]->TypeID() == typeID)
                return slots[k];
    return m_pParent ? m_pParent->FindFirstParentEffect(typeID) : nullptr;
}

// ---------------------------------------------------------------------------
// Direct blit: a move that keeps the size copies the pixels already drawn.

long CWidget::GetWidgetAreasAbove(CRegion& region, const gCPoint& offset) const
{
    if (!m_pParent)
        return 0;
    const gCArray<CWidget*>& siblings = m_pParent->m_aChildren;
    for (long k = 0; k < siblings.GetSize(); ++k)
    {
        const CWidget* sibling = siblings[k];
        // Siblings earlier in the array count as above. On reaching itself the walk continues with
        // the parent's siblings, whose rectangles are one level up: with the parent at (100, 50)
        // the offset becomes (-100, -50), and an area at (120, 60) lands at (20, 10).
        if (sibling == this)
            return m_pParent->GetWidgetAreasAbove(
                region, gCPoint(offset.x - m_pParent->m_rcClient.left, offset.y - m_pParent->m_rcClient.top));
        if (sibling->IsContainer())
        {
            // One level into a plain container: what its children cover.
            for (long j = 0; j < sibling->m_aChildren.GetSize(); ++j)
            {
                const CWidget* inner = sibling->m_aChildren[j];
                if (!inner->m_fVisible)
                    continue;
                if (long r = region.AddRect(Moved(inner->m_rcTotal, sibling->m_rcClient.left + offset.x,
                                                  sibling->m_rcClient.top + offset.y)))
                    return r;
            }
        }
        else if (sibling->m_fVisible)
        {
            if (long r = region.AddRect(Moved(sibling->m_rcTotal, offset.x, offset.y)))
                return r;
        }
    }
    return 0;
}

long CWidget::DirectBlit(const gCRect& oldRect, const gCRect& newRect)
{
    if (!m_pParent)
        return 0;
    // The offset comes from the top left corners alone, so both rectangles must have the same
    // size.
    return DirectBlit(CRegion(oldRect), gCPoint(newRect.left - oldRect.left, newRect.top - oldRect.top));
}

long CWidget::DirectBlit(const CRegion& area, const gCPoint& offset)
{
    if (!m_pParent)
        return 0;
    // Traced on one axis with nothing above: parent 0 .. 100, area 60 .. 90, offset 20. The
    // destination 80 .. 110 is cut to 80 .. 100, so the source is 60 .. 80. Old and new places
    // together are 60 .. 110; without the copied part, 60 .. 80 and 100 .. 110 remain, and the
    // latter falls away outside the parent.
    const gCRect parentClient(0, 0, m_pParent->m_rcClient.Width(), m_pParent->m_rcClient.Height());
    // Destinations inside the parent, from sources inside it.
    CRegion copied(area);
    if (copied.IntersectRect(parentClient))
    {
        copied.Offset(offset);
        if (!copied.IntersectRect(parentClient))
            copied.Reset();
    }
    else
        copied.Reset();
    // Neither a source nor its destination may lie under something above.
    CRegion above;
    if (long r = GetWidgetAreasAbove(above, gCPoint(0, 0)))
        return r;
    if (long r = copied.Subtract(above))
        return r;
    // From here the region holds sources again, which is the form DirectBlitNoCheck takes.
    copied.Offset(gCPoint(-offset.x, -offset.y));
    if (long r = copied.Subtract(above))
        return r;
    if (long r = DirectBlitNoCheck(copied, offset))
        return r;
    // What was not copied is drawn anew.
    CRegion rest(area);
    rest.Offset(offset);
    if (long r = rest.Add(area))
        return r;
    copied.Offset(offset);
    if (long r = rest.Subtract(copied))
        return r;
    for (long k = 0; k < rest.GetCount(); ++k)
        (void)PassChangeCoverageToParent(rest.Rects()[k], 0);
    return 0;
}

// Does no clipping of its own: the sources must already be cut to the parent and cleared of areas
// above, in the parent's coordinates.
long CWidget::DirectBlitNoCheck(const CRegion& sources, const gCPoint& offset)
{
    gCArray<gCRect> left;
    if (long r = sources.GetRects(left))
        return r;
    CBackdrop* backdrop = Backdrop();
    if (!backdrop || !m_pParent)
        return 0;
    // Order matters because a copy can overwrite a later source. With offset 10, sources 0 .. 10
    // and 10 .. 20: the first would land on the second, so the second goes first.
    while (!left.IsEmpty())
    {
        // First a rectangle whose copy lands on no source still to be
        // copied; where every one does (a cycle), the first in line.
        long pick = 0;
        for (long k = 0; k < left.GetSize(); ++k)
        {
            const gCRect landing = Moved(left[k], offset.x, offset.y);
            bool clear = true;
            // A rectangle that overlaps its own landing place does not count as blocked.
            for (long j = 0; j < left.GetSize() && clear; ++j)
                clear = j == k || !landing.Overlaps(left[j]);
            if (clear)
            {
                pick = k;
                break;
            }
        }
        gCRect rect = left[pick];
        // One entry goes per pass, so the loop ends even when the rectangles form a cycle.
        left.RemoveAt(pick, 1);
        // The rectangle needs the backdrop's coordinates; the offset is a difference and stays the
        // same at every level.
        m_pParent->LocalToBackdrop(rect);
        if (long r = backdrop->AddDirectBlitDef(rect, offset))
            return r;
    }
    return 0;
}
