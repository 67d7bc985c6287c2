#pragma once
#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCPoint.h"
#include "gCRect.h"

// An area of the integer plane held as a list of non-overlapping, non-empty
// rectangles with their bounding box. Rectangles are half-open, so touching
// ones do not overlap; they are never merged, and the list keeps the order in
// which rectangles arrived (a split rectangle keeps its place with its first
// piece, further pieces go to the end), which is the order users walk it in.
// A rectangle whose right is not past its left, or bottom not below its top,
// is empty. The bounds are 0, 0, 0, 0 exactly when the list is empty.
//
// Failures: 5 when the list cannot grow; the operation stops where it is.
// A region belongs to one thread at a time; different regions may be used on
// different threads at once (no operation shares scratch between calls).
class CRegion : public gCBaseObject
{
public:
    CRegion();
    CRegion(const CRegion& other);
    // An empty region to which the rectangle is added.
    explicit CRegion(const gCRect& rect);
    virtual ~CRegion();
    CRegion& operator=(const CRegion& other);

    // Bounds 0 and the list's storage freed.
    void Reset();
    long AddRect(const gCRect& rect);
    // Adds each rectangle of the other region in its order; stops at the
    // first failure.
    long Add(const CRegion& other);
    long RemoveRect(const gCRect& rect);
    // Removes the other region's area.
    long Subtract(const CRegion& other);
    // Makes this region the rectangle less the other region.
    long SubtractFromRect(const CRegion& other, const gCRect& rect);
    // Clips the region to the rectangle: 1 when anything remains, else 0
    // (an empty rectangle or region: 0 and nothing changes).
    long IntersectRect(const gCRect& rect);
    void RecalcBounds();
    // Moves bounds and rectangles; an empty region stays as it is.
    void Offset(const gCPoint& by);

    // The list copied into out, in order.
    long GetRects(gCArray<gCRect>& out) const;
    const gCArray<gCRect>& Rects() const { return m_aRects; }
    const gCRect& GetBounds() const { return m_rcBounds; }
    long GetCount() const { return m_aRects.GetSize(); }
    bool IsEmpty() const { return m_aRects.IsEmpty(); }

private:
    // The first pass of removing a rectangle: drops what lies inside it and
    // tells whether something was dropped or overlaps it.
    void DropInside(const gCRect& rect, bool& removed, bool& overlap);
    // Replaces each rectangle by its parts outside rect, appending the extra
    // parts at the end of the list.
    long SplitAround(const gCRect& rect);

    gCRect m_rcBounds;
    gCArray<gCRect> m_aRects;
};
