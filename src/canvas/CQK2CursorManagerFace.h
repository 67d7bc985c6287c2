#pragma once
#include <cstdint>

class CCanvas;
class CImage;
class CTabletPoint;
class CWidget;
struct gCRect;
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

    // --- The brush outline and the shape previews ---
    // Moves the outline to the sample (document coordinates; null: the
    // tool's last stroke point) and invalidates where it was and where it
    // is now: 0, or 2 when no outline shows.
    virtual long InvalidateOutlineCursorLocation(const CTabletPoint* point, long redraw) = 0;
    // Draws the outline or the preview into the part of the window image
    // inside the rectangle (the image's coordinates). The canvas calls it
    // from its render callback, possibly on several band workers at once:
    // it only reads the outline and writes the pixels of its rectangle. 0.
    virtual long RenderArea(const gCRect& rect, CImage* image) = 0;
    // The polygon preview's points (view pixels): one more at the end, or
    // one of them moved; an index outside the chain is ignored.
    virtual void AddLineProxyPoint(const gCRPoint& point, long redraw) = 0;
    virtual void ChangeLineProxyPoint(long index, const gCRPoint& point, long redraw) = 0;
    // The chain's point at the index; (0, 0) outside it.
    virtual gCRPoint LineProxyPoint(long index) const = 0;
    // The ellipse preview inscribed in the rectangle two view points span,
    // shown or moved, and taken away.
    virtual void RenderCircleProxy(const gCRPoint& first, const gCRPoint& second, long redraw) = 0;
    virtual void RemoveCircleProxy(const gCRPoint& first, const gCRPoint& second, long redraw) = 0;

    // --- The application and the canvas's life ---
    // Applies the system cursor asked for a widget of a palette window.
    virtual void DoCustomCursor() = 0;
    // The canvas is being destroyed: nothing may read it from now on.
    virtual void CanvasGone(const CCanvas* canvas) = 0;

    // --- The user's cursor settings (the commands set them) ---
    // 0 precise, 1 outline, 2 tool cursors.
    virtual void SetCursorStyle(long style) = 0;
    virtual void SetFadeToolCursors(long fade) = 0;
    virtual void SetMagnifyPreciseCursor(long magnify) = 0;
    // Held to 0 .. 255.
    virtual long SetPreciseCursorOpacity(long opacity) = 0;
};
