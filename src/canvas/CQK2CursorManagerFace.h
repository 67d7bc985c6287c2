#pragma once
#include <cstdint>

class CTabletPoint;
class CWidget;
struct gCRPoint;

// The cursor manager of the pane framework as the canvas and the tools call
// it. The pane framework's CQK2CursorManager derives from it; the interface
// hands it out (CQK3UIManagerFace::CursorManager).
class CQK2CursorManagerFace
{
public:
    virtual ~CQK2CursorManagerFace() = default;

    // Picks the cursor for the widget under the pointer and moves the brush
    // outline to the sample (null: leaves it). The flag goes on to the
    // outline's invalidation: the tools pass 1 when they drew nothing, 0
    // after a render. With no widget and 1 the pointer's rollover state is
    // reset.
    virtual void Rollover(CWidget* widget, const CTabletPoint* point, long flag) = 0;
    // Takes away the line the polygon selection draws to the pointer.
    virtual void RemoveLineProxy(long redraw) = 0;
    // The points of the line preview; 0 while none shows.
    virtual long LineProxyPointCount() const = 0;
    // A straight line's preview: begun at a view point, then drawn from
    // there to another.
    virtual void PrepareForLineProxy(const gCRPoint& start) = 0;
    virtual void RenderLineProxy(const gCRPoint& end, long redraw) = 0;
};
