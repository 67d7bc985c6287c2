/*
 * Turns a widget's positioner into its client rectangle and carries out what a change of that
 * rectangle entails. The size and position setters write positioner fields and then go through
 * RecalcSizePosition, which computes the rectangle and hands a changed one to ApplyPlacement; that
 * updates the total rectangle, effects and children and invalidates the old and new areas. Client
 * and total rectangles are in the parent's client coordinates, so a parent must have its new size
 * before its children are placed. The rest stores flags and converts coordinates by climbing the
 * parent chain.
 */
#include <algorithm>
#include <limits>

#include "CWidget.h"
#include "CWidgetEffectBase.h"

namespace
{
// Saturates instead of wrapping: 2147483647 + 10, summed in 64 bits, comes back as 2147483647.
int32_t Clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One axis of the positioner: the size, then the position that may depend on
// it. Sums are taken in 64 bits so that no value near the 32-bit ends wraps.
struct SAxis
{
    float value;
    int32_t percent;
    int32_t fromFar;
    float size;
    int32_t sizePercent;
    int32_t sizeRelative;
    int32_t farEdge;
    int32_t centre;
};

// The relative flag wins over the percent flag. With a parent of 200, a relative size of 20 gives
// 180, and a percent size of 0.5 gives 100, so the percentage is a fraction of 1. The result may
// be negative (parent 10, relative 20 gives -10); the caller raises it to 0.
int64_t AxisSize(const SAxis& a, int32_t parent)
{
    if (a.sizeRelative)
        return int64_t(parent) - CWidget::R(a.size);
    if (a.sizePercent)
        return CWidget::R(float(parent) * a.size);
    return CWidget::R(a.size);
}

// Centring overrides the other position flags. Otherwise the steps build on each other: with
// parent 200, value 10 and size 50, from-far gives 190, and the far-edge flag then takes off the
// size to give 140.
int64_t AxisPosition(const SAxis& a, int32_t parent, int64_t size)
{
    if (a.centre)
        return CWidget::R(float(int64_t(parent) - size) * 0.5f);
    int64_t r = CWidget::R(a.percent ? float(parent) * a.value : a.value);
    if (a.fromFar)
        r = int64_t(parent) - r;
    if (a.farEdge)
        r -= size;
    return r;
}

// The shift that brings the span back inside 0 .. parent: only one
// correction, so a span wider than the parent still overhangs one side.
int64_t StayInside(int64_t start, int64_t end, int32_t parent, int32_t centre)
{
    // A centred axis is left alone, so a widget larger than its parent overhangs both sides
    // equally.
    if (centre)
        return 0;
    // The near side is tested first and wins: -5 .. 205 in a parent of 200 shifts by 5 to 0 .. 205
    // + 5, leaving the overhang at the far side.
    if (start < 0)
        return -start;
    if (end > parent)
        return int64_t(parent) - end;
    return 0;
}
} // namespace

// Returns false, with the output untouched, when there is no parent and some flag needs the
// parent's size. A parentless widget with none of those flags is placed by its plain numbers.
bool CWidget::PlaceFromPositioner(gCRect& placed) const
{
    const CPositioner& p = m_Positioner;
    int32_t pw = 0;
    int32_t ph = 0;
    if (m_pParent)
    {
        pw = m_pParent->m_rcClient.Width();
        ph = m_pParent->m_rcClient.Height();
    }
    else if (p.m_fXPercent || p.m_fYPercent || p.m_fXFromRight || p.m_fYFromBottom || p.m_fWidthPercent ||
             p.m_fHeightPercent || p.m_fWidthRelative || p.m_fHeightRelative || p.m_fXFarEdge || p.m_fYFarEdge ||
             p.m_fXCentre || p.m_fYCentre)
        return false;
    // The initialisers must follow the field order of SAxis. Neighbouring flags share a type, so
    // two swapped ones would still compile.
    const SAxis ax{p.m_rX,           p.m_fXPercent,      p.m_fXFromRight, p.m_rWidth,
                   p.m_fWidthPercent, p.m_fWidthRelative, p.m_fXFarEdge,   p.m_fXCentre};
    const SAxis ay{p.m_rY,            p.m_fYPercent,       p.m_fYFromBottom, p.m_rHeight,
                   p.m_fHeightPercent, p.m_fHeightRelative, p.m_fYFarEdge,    p.m_fYCentre};
    int64_t w = AxisSize(ax, pw);
    int64_t h = AxisSize(ay, ph);
    int64_t x = AxisPosition(ax, pw, w);
    int64_t y = AxisPosition(ay, ph, h);
    // Negative sizes become 0 after the positions have been worked out, so a centred or far-edge
    // position still comes from the unraised size.
    w = std::max<int64_t>(w, 0);
    h = std::max<int64_t>(h, 0);
    if (m_pParent && m_fStayInParent)
    {
        const int64_t dx = StayInside(x, x + w, pw, p.m_fXCentre);
        const int64_t dy = StayInside(y, y + h, ph, p.m_fYCentre);
        x += dx;
        y += dy;
    }
    // The far edges are summed in 64 bits and clamped last, so a widget near the 32-bit limit gets
    // narrower rather than ending up with its right edge left of its left edge.
    placed = gCRect(Clamp32(x), Clamp32(y), Clamp32(x + w), Clamp32(y + h));
    return true;
}

// An unchanged rectangle ends here, without notifying effects or placing children again. When the
// positioner cannot be resolved, even a requested redraw is skipped.
long CWidget::RecalcSizePosition(long redraw)
{
    gCRect placed;
    if (!PlaceFromPositioner(placed))
        return 0;
    if (placed == m_rcClient)
        return redraw ? PassRedraw() : 0;
    return ApplyPlacement(placed, redraw);
}

// Expects a rectangle that differs from the current one. A failure returned from a step leaves the
// new client rectangle in place; nothing is rolled back.
long CWidget::ApplyPlacement(const gCRect& placed, long redraw)
{
    const gCRect oldClient = m_rcClient;
    const gCRect oldTotal = m_rcTotal;
    const bool container = IsContainer();
    // Must run before m_rcClient changes, because the container's invalidation converts through
    // the current rectangles and would otherwise miss the old place.
    if (container && m_fVisible)
        (void)InvalidateContainerChildren(0);
    m_rcClient = placed;
    const bool sameSize = oldClient.Width() == placed.Width() && oldClient.Height() == placed.Height();
    // A pure move keeps the effects' margins, so the total rectangle just shifts. Children are
    // placed relative to this client area and need no new calculation.
    if (sameSize)
        m_rcTotal.Offset(placed.left - oldClient.left, placed.top - oldClient.top);
    else
    {
        // Starts from the bare client rectangle; UpdateAllEffects widens it again through
        // RebuildTotalAreaRect once the effects know the new size.
        m_rcTotal = m_rcClient;
        if (long r = SizeChanged())
            return r;
        if (long r = UpdateAllEffects())
            return r;
        // Children read this widget's width and height, so they follow the assignment of
        // m_rcClient. They get redraw 0, which leaves one redraw for the end.
        for (long k = 0; k < m_aChildren.GetSize(); ++k)
            if (long r = m_aChildren[k]->RecalcSizePosition(0))
                return r;
    }
    if (container && m_fVisible)
        (void)InvalidateContainerChildren(0);
    if (m_fVisible)
    {
        if (m_fDirectBlit && sameSize)
        {
            if (long r = DirectBlit(oldClient, m_rcClient))
                return r;
            // The effects' margins are not copied: draw them anew.
            CRegion margins(oldTotal);
            if (long r = margins.AddRect(m_rcTotal))
                return r;
            if (long r = margins.RemoveRect(oldClient))
                return r;
            if (long r = margins.RemoveRect(m_rcClient))
                return r;
            for (long k = 0; k < margins.GetCount(); ++k)
                (void)PassChangeCoverageToParent(margins.Rects()[k], 0);
        }
        else if (!container)
        {
            if (!oldTotal.IsEmpty())
                (void)PassChangeCoverageToParent(oldTotal, 0);
            if (!m_rcTotal.IsEmpty())
                (void)PassChangeCoverageToParent(m_rcTotal, 0);
        }
        // EffectParentMoved takes a modifiable reference, so it is given copies rather than
        // m_rcClient itself. Both the vacated and the newly covered place are reported.
        gCRect before = oldClient;
        gCRect after = m_rcClient;
        if (!before.IsEmpty())
            (void)EffectParentMoved(this, before);
        if (!after.IsEmpty())
            (void)EffectParentMoved(this, after);
    }
    // Runs after moves as well as resizes, and for hidden widgets too, unlike SizeChanged, which
    // is called just for a new size.
    if (long r = SizeChangedComplete())
        return r;
    return redraw ? PassRedraw() : 0;
}

// Invalidates the total area even if the rectangle came out the same, and asks for a redraw once,
// after both steps.
long CWidget::ResizeFromPositioner(long redraw)
{
    if (long r = RecalcSizePosition(0))
        return r;
    // The drag rectangle draws its own outline changes.
    constexpr uint32_t kDragRectangle = 0x64727767; // 'drwg'
    if (TypeID() != kDragRectangle)
        (void)InvalidateTotal(0);
    return redraw ? PassRedraw() : 0;
}

// Clears the percent and relative modes so that the numbers count as plain sizes. The position
// flags stay: a far-edge widget whose right edge is at 140 goes from left 90 to left 60 when its
// width grows from 50 to 80.
long CWidget::SetSize(long width, long height, long redraw)
{
    m_Positioner.m_rWidth = float(width);
    m_Positioner.m_rHeight = float(height);
    m_Positioner.m_fWidthPercent = m_Positioner.m_fHeightPercent = 0;
    m_Positioner.m_fWidthRelative = m_Positioner.m_fHeightRelative = 0;
    return ResizeFromPositioner(redraw);
}

long CWidget::SetSize(gCPoint size, long redraw)
{
    return SetSize(size.x, size.y, redraw);
}

long CWidget::SetWidth(long width, long redraw)
{
    m_Positioner.m_rWidth = float(width);
    m_Positioner.m_fWidthPercent = m_Positioner.m_fWidthRelative = 0;
    return ResizeFromPositioner(redraw);
}

long CWidget::SetHeight(long height, long redraw)
{
    m_Positioner.m_rHeight = float(height);
    m_Positioner.m_fHeightPercent = m_Positioner.m_fHeightRelative = 0;
    return ResizeFromPositioner(redraw);
}

// The from-right, from-bottom and far-edge flags survive, so x and y are measured by them: with a
// parent 200 wide and from-right set, x = 10 gives a left edge of 190 without the far-edge flag.
long CWidget::SetPosition(long x, long y, long redraw)
{
    m_Positioner.m_rX = float(x);
    m_Positioner.m_rY = float(y);
    m_Positioner.m_fXPercent = m_Positioner.m_fYPercent = 0;
    m_Positioner.m_fXCentre = m_Positioner.m_fYCentre = 0;
    return RecalcSizePosition(redraw);
}

long CWidget::SetPosition(const gCPoint& point, long redraw)
{
    return SetPosition(point.x, point.y, redraw);
}

long CWidget::SetXPos(long x, long redraw)
{
    m_Positioner.m_rX = float(x);
    m_Positioner.m_fXPercent = 0;
    m_Positioner.m_fXCentre = 0;
    return RecalcSizePosition(redraw);
}

long CWidget::SetYPos(long y, long redraw)
{
    m_Positioner.m_rY = float(y);
    m_Positioner.m_fYPercent = 0;
    m_Positioner.m_fYCentre = 0;
    return RecalcSizePosition(redraw);
}

namespace
{
// The positioner value that puts the near edge at `left`, undoing the
// far-edge and from-far flags that stay set.
float ValueForEdge(int64_t left, int32_t size, int32_t parent, int32_t fromFar, int32_t farEdge)
{
    int64_t r = left;
    // Reverses AxisPosition, last step first: left 140, size 50 and parent 200 with both flags set
    // give 190, then 10, the value that AxisPosition turns back into 140.
    if (farEdge)
        r += size;
    if (fromFar)
        r = int64_t(parent) - r;
    return float(r);
}
} // namespace

// Starts from the rectangle in effect, not from the stored value, so an earlier shift by the
// stay-in-parent rule is kept. Percent and centre modes end here, since the new value is a plain
// distance.
long CWidget::MoveRelative(long dx, long dy, long redraw)
{
    const int32_t pw = m_pParent ? m_pParent->m_rcClient.Width() : 0;
    const int32_t ph = m_pParent ? m_pParent->m_rcClient.Height() : 0;
    CPositioner& p = m_Positioner;
    // The new edge is measured the way the positioner measures it, so a
    // widget placed from its parent's far side moves by dx too.
    p.m_rX = ValueForEdge(int64_t(m_rcClient.left) + dx, m_rcClient.Width(), pw, p.m_fXFromRight, p.m_fXFarEdge);
    p.m_rY = ValueForEdge(int64_t(m_rcClient.top) + dy, m_rcClient.Height(), ph, p.m_fYFromBottom, p.m_fYFarEdge);
    p.m_fXPercent = p.m_fYPercent = 0;
    p.m_fXCentre = p.m_fYCentre = 0;
    return RecalcSizePosition(redraw);
}

long CWidget::MoveRelative(const gCPoint& by, long redraw)
{
    return MoveRelative(by.x, by.y, redraw);
}

// ---------------------------------------------------------------------------
// Flags

long CWidget::InvalidateForChange()
{
    if (IsContainer())
        return InvalidateContainerChildren(0);
    // The total rectangle is in the parent's coordinates, while PassInvalidatedAreaToParent
    // expects this widget's own.
    gCRect total = m_rcTotal;
    total.Offset(-m_rcClient.left, -m_rcClient.top);
    return PassInvalidatedAreaToParent(total, 0);
}

long CWidget::SetVisibility(long visible, long redraw)
{
    const int32_t wanted = visible ? 1 : 0;
    if (wanted != m_fVisible)
    {
        gCRect client = m_rcClient;
        // Hiding reports first and clears the flag afterwards; showing does it the other way
        // round. Both calls rely on m_fVisible being set, and would drop the area of a hidden
        // widget.
        if (!wanted)
        {
            (void)EffectParentMoved(this, client);
            (void)InvalidateForChange();
            m_fVisible = 0;
        }
        else
        {
            m_fVisible = 1;
            (void)EffectParentMoved(this, client);
            (void)InvalidateForChange();
        }
    }
    return redraw ? PassRedraw() : 0;
}

long CWidget::SetOpacity(uint32_t opacity, long redraw)
{
    // Above 255, (a × (o + 1)) >> 8 would reach past the alpha byte.
    opacity = std::min<uint32_t>(opacity, 255);
    if (opacity != m_nOpacity)
    {
        m_nOpacity = opacity;
        if (m_fVisible)
        {
            gCRect client = m_rcClient;
            (void)EffectParentMoved(this, client);
            (void)InvalidateForChange();
        }
    }
    return redraw ? PassRedraw() : 0;
}

long CWidget::SetPropagateOpacity(long flag, long redraw)
{
    m_fPropagateOpacity = flag ? 1 : 0;
    return InvalidateClient(redraw);
}

// Here and in the flag setters below, the return value is the argument passed back, not an error
// code.
long CWidget::SetActive(long active)
{
    m_fActive = int32_t(active);
    return active;
}

// Takes effect at the next placement; the widget is not moved now.
long CWidget::SetStayInParent(long flag)
{
    m_fStayInParent = int32_t(flag);
    return flag;
}

long CWidget::SetOpaqueThreshold(uint32_t threshold)
{
    m_nOpaqueThreshold = threshold;
    return long(threshold);
}

long CWidget::SetOpaqueBlit(long flag)
{
    m_fOpaqueBlit = int32_t(flag);
    return flag;
}

long CWidget::SetDirectBlit(long flag)
{
    m_fDirectBlit = int32_t(flag);
    return flag;
}

long CWidget::SetCanGetFocus(long flag)
{
    m_fCanGetFocus = int32_t(flag);
    return flag;
}

// ---------------------------------------------------------------------------
// Coordinates

void CWidget::LocalToParent(gCPoint& point) const
{
    point.x += m_rcClient.left;
    point.y += m_rcClient.top;
}

void CWidget::LocalToParent(gCRect& rect) const
{
    rect.Offset(m_rcClient.left, m_rcClient.top);
}

void CWidget::ParentToLocal(gCPoint& point) const
{
    point.x -= m_rcClient.left;
    point.y -= m_rcClient.top;
}

void CWidget::ParentToLocal(gCRect& rect) const
{
    rect.Offset(-m_rcClient.left, -m_rcClient.top);
}

// Adds client offsets up to the root, whose own offset is left out. A point (1, 1) in a widget at
// (10, 20), whose parent sits at (100, 50) directly below the root, becomes (111, 71).
void CWidget::LocalToBackdrop(gCPoint& point) const
{
    if (!m_pParent)
        return;
    LocalToParent(point);
    m_pParent->LocalToBackdrop(point);
}

void CWidget::LocalToBackdrop(gCRect& rect) const
{
    if (!m_pParent)
        return;
    LocalToParent(rect);
    m_pParent->LocalToBackdrop(rect);
}

void CWidget::BackdropToLocal(gCPoint& point) const
{
    if (!m_pParent)
        return;
    // Ancestors first: afterwards the point is in the parent's coordinates, which is what
    // ParentToLocal takes.
    m_pParent->BackdropToLocal(point);
    ParentToLocal(point);
}

void CWidget::BackdropToLocal(gCRect& rect) const
{
    if (!m_pParent)
        return;
    m_pParent->BackdropToLocal(rect);
    ParentToLocal(rect);
}

void CWidget::LocalToDesktop(gCPoint& point) const
{
    if (!m_pParent)
        return;
    LocalToParent(point);
    m_pParent->LocalToDesktop(point);
}

void CWidget::LocalToDesktop(gCRect& rect) const
{
    if (!m_pParent)
        return;
    LocalToParent(rect);
    m_pParent->LocalToDesktop(rect);
}

void CWidget::DesktopToLocal(gCPoint& point) const
{
    if (!m_pParent)
        return;
    m_pParent->DesktopToLocal(point);
    ParentToLocal(point);
}

void CWidget::DesktopToLocal(gCRect& rect) const
{
    if (!m_pParent)
        return;
    m_pParent->DesktopToLocal(rect);
    ParentToLocal(rect);
}
