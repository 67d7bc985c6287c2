#pragma once
#include <cstdint>

#include "CSelectionUtilsFace.h"
#include "CTimer.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRect.h"

class CCanvas;
class CImage;
class CLayerBase;
class CVTLBackdrop;

// The selection part of the canvas's mask (its high byte: 0 selected, 255
// not) and its marching ants. The commands (CSelectionUtils.cpp) each make
// pending masked paint final first and are one undo record over the 16 × 16
// blocks they change; the outline (CSelectionUtilsEdge.cpp) is one bit per
// window pixel, eroded 32 pixels at a time, and the ants are drawn from
// those bits and refreshed no more often than the previous refresh took
// (CSelectionUtilsMarquee.cpp); moving the selection resamples it
// (CSelectionUtilsPan.cpp).
//
// Interface thread only, between strokes.
class CSelectionUtils : public CSelectionUtilsFace
{
public:
    // Undo record types: a selection change, and a move by the keyboard
    // (nudges that follow each other within kNudgeMergeMs share one).
    static constexpr long kUndoSelection = 25;
    static constexpr long kUndoKeyboardMove = 26;
    static constexpr uint32_t kNudgeMergeMs = 3000;
    // The outline's refresh tiles, in window pixels.
    static constexpr int32_t kMarqueeTile = 100;
    // The selection tool and its brush kind, whose overlay replaces the ants.
    static constexpr long kSelectionToolType = 4922;
    static constexpr long kSelectionBrushKind = 5;

    long SelectAll(CCanvasFace* canvas, CLayerBase* layer) override;
    long DeselectAll(CCanvasFace* canvas) override;
    long InvertSelection(CCanvasFace* canvas) override;
    long CopyAlphaToSelection(CCanvasFace* canvas, CLayerBase* layer) override;
    // (0, 0, 0, 0) without a canvas; (-1, -1, -1, -1) when nothing is
    // selected or the mask cannot be read.
    gCRect SelectionExtents(CCanvasFace* canvas) override;

    void UpdateBackdropSelectionEdgeMap(CCanvasFace* canvas, CVTLBackdropFace* backdrop) override
    {
        (void)BuildEdgeMap(canvas, backdrop);
    }
    // 0; 5 when the mask or the bits cannot be locked or a row buffer
    // cannot be had; 6 when the backdrop has no bits of its size.
    [[nodiscard]] static long BuildEdgeMap(CCanvasFace* canvas, CVTLBackdropFace* backdrop);
    long RenderMarquee(CCanvasFace* canvas, CVTLBackdropFace* backdrop, const gCRect& rect, CImage* image) override;
    void InvalidateMarquee(CCanvasFace* canvas, CVTLBackdropFace* backdrop, long paced, long redrawNow) override;
    // Moves the selection by the offset (window pixels): 0 or 5.
    [[nodiscard]] static long PanSelection(CCanvasFace* canvas, CVTLBackdropFace* backdrop, const gCRPoint& offset,
                                           long keyboard, long redrawNow);

    // The window-to-document walk of the outline, in 16.16: the document
    // point of window pixel (0, 0) and the steps one pixel right and down.
    struct SWalk
    {
        int64_t m_nStartX = 0, m_nStartY = 0;
        int64_t m_nRightX = 0, m_nRightY = 0;
        int64_t m_nDownX = 0, m_nDownY = 0;
    };
    static SWalk ViewWalk(const CCanvas& canvas);

    static inline CTimer m_timMarquee;
    static inline CTimer m_timColourTimer;
    static inline long m_nRenderCycle = 0;
    static inline long m_nLastRenderTime = 0;
    static inline gCPoint m_ptPanSelection;
    static inline CTimer m_timKeyboardTimer;

private:
    [[nodiscard]] static long Rewrite(CCanvas* canvas, long kind, CLayerBase* layer);
    static bool SelectionBrushCurrent();
    static CVTLBackdrop* Bits(CVTLBackdropFace* backdrop);
    // Invalidates a rectangle of window pixels on the canvas widget (the
    // backdrop itself passes invalidations to its children only).
    static void InvalidateOnCanvas(CCanvas* canvas, CVTLBackdrop* backdrop, const gCRect& rect);
};
