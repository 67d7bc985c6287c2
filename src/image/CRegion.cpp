/*
 * Keeps an area as separate rectangles by cutting whatever would overlap. Adding cuts the newcomer
 * and leaves the held rectangles whole unless it swallows them; removing cuts the held ones, first
 * through DropInside and then, if something still overlaps, SplitAround. Bounds are widened
 * directly when adding, but must be worked out afresh by RecalcBounds after anything is taken
 * away, since the area may shrink on any side.
 */
#include "CRegion.h"

namespace
{
// a lies inside b.
bool Inside(const gCRect& a, const gCRect& b)
{
    // Equal rectangles lie inside each other, so a duplicate counts as covered.
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}
} // namespace

CRegion::CRegion() = default;

CRegion::CRegion(const CRegion& other) : gCBaseObject()
{
    // A constructor cannot report a failed copy; the bounds then stay 0, and a caller who must
    // know compares the counts, as SubtractFromRect does.
    if (m_aRects.Copy(other.m_aRects) == 0)
        m_rcBounds = other.m_rcBounds;
}

CRegion::CRegion(const gCRect& rect)
{
    AddRect(rect);
}

CRegion::~CRegion() = default;

CRegion& CRegion::operator=(const CRegion& other)
{
    if (this == &other)
        return *this;
    if (m_aRects.Copy(other.m_aRects) == 0)
        m_rcBounds = other.m_rcBounds;
    else
        Reset();
    return *this;
}

void CRegion::Reset()
{
    m_rcBounds = gCRect();
    m_aRects.RemoveAll();
}

long CRegion::AddRect(const gCRect& given)
{
    // A copy: the rectangle may be one of this region's own.
    const gCRect r = given;
    if (r.IsEmpty())
        return 0;
    if (m_rcBounds.IsEmpty())
    {
        m_rcBounds = r;
        return m_aRects.Add(r);
    }
    if (r.left < m_rcBounds.left)
        m_rcBounds.left = r.left;
    if (r.top < m_rcBounds.top)
        m_rcBounds.top = r.top;
    if (r.right > m_rcBounds.right)
        m_rcBounds.right = r.right;
    if (r.bottom > m_rcBounds.bottom)
        m_rcBounds.bottom = r.bottom;

    bool overlap = false;
    for (long i = 0; i < m_aRects.GetSize();)
    {
        const gCRect& held = m_aRects[i];
        // Nothing has been dropped before this return: a rectangle inside r would also lie inside
        // this one, and the list holds no overlapping pair.
        if (Inside(r, held))
            return 0;
        if (Inside(held, r))
        {
            // The next rectangle moves into place i, so the index must not advance.
            m_aRects.RemoveAt(i, 1);
            continue;
        }
        if (!overlap && held.Overlaps(r))
            overlap = true;
        ++i;
    }
    if (!overlap)
        return m_aRects.Add(r);

    // The parts of r that no rectangle of the list covers; this call's own
    // scratch, so that regions can be used on several threads at once.
    gCArray<gCRect> pieces;
    if (const long result = pieces.Add(r))
        return result;
    const long count = m_aRects.GetSize();
    // Each held rectangle is cut out of all pieces left so far. With 5, 5, 15, 15 held, adding 0,
    // 0, 10, 10 leaves pieces that cover 75 of its 100 unit squares. The loop ends early once
    // nothing is left.
    for (long i = 0; i < count && !pieces.IsEmpty(); ++i)
    {
        const gCRect held = m_aRects[i];
        // Parts appended during this pass already lie outside the held rectangle, so only the
        // first n pieces are looked at; removing one moves the rest down and lowers n with it.
        long n = pieces.GetSize();
        for (long u = 0; u < n;)
        {
            // A covered piece has to go before the cut, because it leaves no part that could take
            // its place.
            if (Inside(pieces[u], held))
            {
                pieces.RemoveAt(u, 1);
                --n;
                continue;
            }
            gCRect parts[4];
            const long k = gCRect::Difference(pieces[u], held, parts);
            pieces.GetData()[u] = parts[0];
            for (long p = 1; p < k; ++p)
                if (const long result = pieces.Add(parts[p]))
                    return result;
            ++u;
        }
    }
    return m_aRects.Append(pieces);
}

long CRegion::Add(const CRegion& other)
{
    // Adding a region to itself changes nothing, and the loop below relies on the other list
    // staying still while this one is edited.
    if (&other == this)
        return 0;
    for (long i = 0; i < other.m_aRects.GetSize(); ++i)
        if (const long result = AddRect(other.m_aRects[i]))
            return result;
    return 0;
}

void CRegion::DropInside(const gCRect& r, bool& removed, bool& overlap)
{
    removed = overlap = false;
    for (long i = 0; i < m_aRects.GetSize();)
    {
        const gCRect& held = m_aRects[i];
        if (Inside(held, r))
        {
            m_aRects.RemoveAt(i, 1);
            removed = true;
            continue;
        }
        if (!overlap && held.Overlaps(r))
            overlap = true;
        ++i;
    }
}

long CRegion::SplitAround(const gCRect& r)
{
    // The count is taken before the loop: parts added at the end lie outside r and need no second
    // look. Rectangles wholly inside r must have been removed by DropInside beforehand.
    const long count = m_aRects.GetSize();
    for (long i = 0; i < count; ++i)
    {
        gCRect parts[4];
        const long k = gCRect::Difference(m_aRects[i], r, parts);
        if (k == 0)
            continue;
        m_aRects.GetData()[i] = parts[0];
        for (long p = 1; p < k; ++p)
            if (const long result = m_aRects.Add(parts[p]))
                return result;
    }
    return 0;
}

long CRegion::RemoveRect(const gCRect& given)
{
    // A copy, since the rectangle may be an element of the list that is about to be edited.
    const gCRect r = given;
    if (r.IsEmpty() || m_rcBounds.IsEmpty() || m_aRects.IsEmpty())
        return 0;
    bool removed, overlap;
    DropInside(r, removed, overlap);
    if (overlap)
        if (const long result = SplitAround(r))
            return result;
    if (removed || overlap)
        RecalcBounds();
    return 0;
}

long CRegion::Subtract(const CRegion& given)
{
    // Emptied directly, because the loop would otherwise read rectangles from the list it is
    // removing.
    if (&given == this)
    {
        Reset();
        return 0;
    }
    const long count = given.m_aRects.GetSize();
    for (long i = 0; i < count; ++i)
    {
        const gCRect s = given.m_aRects[i];
        bool removed, overlap;
        DropInside(s, removed, overlap);
        if (overlap)
            if (const long result = SplitAround(s))
                return result;
    }
    // Done once after all rectangles instead of after each. SubtractFromRect depends on this call
    // too, even when the other region is empty.
    RecalcBounds();
    return 0;
}

long CRegion::SubtractFromRect(const CRegion& given, const gCRect& rect)
{
    if (&given == this)
    {
        // This region is about to be emptied: subtract what it was.
        const CRegion old(given);
        // Different counts mean that the copy failed for want of memory; this region is still
        // unchanged at that point.
        if (old.m_aRects.GetSize() != given.m_aRects.GetSize())
            return 5;
        return SubtractFromRect(old, rect);
    }
    // Copied before Reset, which would free the rectangle if it belongs to this region.
    const gCRect r = rect;
    Reset();
    if (r.IsEmpty())
        return 0;
    // Goes straight into the list without setting the bounds; Subtract sets them at its end.
    if (const long result = m_aRects.Add(r))
        return result;
    return Subtract(given);
}

void CRegion::RecalcBounds()
{
    if (m_aRects.IsEmpty())
    {
        m_rcBounds = gCRect();
        return;
    }
    m_rcBounds = m_aRects[0];
    for (long i = 1; i < m_aRects.GetSize(); ++i)
    {
        const gCRect& r = m_aRects[i];
        if (r.left < m_rcBounds.left)
            m_rcBounds.left = r.left;
        if (r.top < m_rcBounds.top)
            m_rcBounds.top = r.top;
        if (r.right > m_rcBounds.right)
            m_rcBounds.right = r.right;
        if (r.bottom > m_rcBounds.bottom)
            m_rcBounds.bottom = r.bottom;
    }
}

long CRegion::IntersectRect(const gCRect& given)
{
    const gCRect r = given;
    if (r.IsEmpty() || m_rcBounds.IsEmpty())
        return 0;
    for (long i = 0; i < m_aRects.GetSize();)
    {
        gCRect& held = m_aRects.GetData()[i];
        if (!Inside(held, r))
        {
            held = held.Intersection(r);
            // A rectangle that only touches r or lies apart from it has no area in common and is
            // dropped. Clipping can only shrink the others, so they still do not overlap.
            if (held.left >= held.right || held.top >= held.bottom)
            {
                m_aRects.RemoveAt(i, 1);
                continue;
            }
        }
        ++i;
    }
    RecalcBounds();
    return m_aRects.IsEmpty() ? 0 : 1;
}

void CRegion::Offset(const gCPoint& by)
{
    // Moving the zero bounds of an empty region would make them differ from 0, 0, 0, 0.
    if (m_aRects.IsEmpty())
        return;
    m_rcBounds.Offset(by.x, by.y);
    for (long i = 0; i < m_aRects.GetSize(); ++i)
        m_aRects.GetData()[i].Offset(by.x, by.y);
}

long CRegion::GetRects(gCArray<gCRect>& out) const
{
    if (&out == &m_aRects)
        return 0;
    return out.Copy(m_aRects);
}
