#pragma once
#include "CPixel.h"
#include "gCRect.h"

class CCanvasFace;
class CImage;
class CLayerBase;
class CVTLBackdropFace;

// The selection utilities as the undo of a selection change and the canvas
// call them. The painting aids install theirs at start-up; without one the
// outline is left to the backdrop's next rebuild, the selection commands do
// nothing and there is no selection to measure.
class CSelectionUtilsFace
{
public:
    virtual ~CSelectionUtilsFace() = default;

    // Rebuilds the backdrop's outline of the canvas's selection mask.
    virtual void UpdateBackdropSelectionEdgeMap(CCanvasFace* canvas, CVTLBackdropFace* backdrop) = 0;

    // The selection commands on the canvas's mask, each recorded for undo:
    // 0 or a failure.
    [[nodiscard]] virtual long SelectAll(CCanvasFace* canvas, CLayerBase* layer) = 0;
    [[nodiscard]] virtual long DeselectAll(CCanvasFace* canvas) = 0;
    [[nodiscard]] virtual long InvertSelection(CCanvasFace* canvas) = 0;
    // The layer's paint alpha becomes the selection.
    [[nodiscard]] virtual long CopyAlphaToSelection(CCanvasFace* canvas, CLayerBase* layer) = 0;
    // The bounding rectangle of the selected pixels; an empty rectangle when
    // nothing is selected.
    virtual gCRect SelectionExtents(CCanvasFace* canvas) = 0;
    // Draws the selection's marching ants (or its overlay) into the window
    // image within the rectangle (the backdrop's pixels); the canvas's
    // screen drawing calls it for every rectangle it draws and ignores the
    // result.
    virtual long RenderMarquee(CCanvasFace* canvas, CVTLBackdropFace* backdrop, const gCRect& rect,
                               CImage* image) = 0;

    // Invalidates the selection's outline (or overlay) in the backdrop so
    // that it is drawn again; the two flags go on to the invalidation.
    virtual void InvalidateMarquee(CCanvasFace* canvas, CVTLBackdropFace* backdrop, long first, long second) = 0;

    // The installed utilities; null when none are.
    static inline CSelectionUtilsFace* m_pInstalled = nullptr;

    // The tint the selection brush shows the selection with, and its
    // strength (0 .. 1). Read and set on the interface thread.
    static inline CPixel m_pxOverlayColour{0xFFFF0000u};
    static inline float m_rOverlayOpacity = 0.5f;
    // The selection was last drawn as the selection brush's overlay, not as
    // an outline. Set by the drawing, on the interface thread.
    static inline int32_t m_fLastRenderOverlay = 0;
};
