#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CTimeStep.h"
#include "CWidget.h"
#include "gCCmdTarget.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRect.h"

class CCanvas;
class CGestureData;
class CImage;

// One highlight over the canvas view: a soft ring of colour around a round
// spot, drawn on screen only, to draw the viewer's eye to a place on the
// painting. It shows at once and fades out when dismissed. The spot's
// position and radius are in document pixels, so that it follows the
// painting as the view moves; the ring's width is in view pixels, so that it
// keeps its width on screen at any zoom.
//
// The transform overlay manager owns it, hands it the canvas and the widget
// lying over the canvas view, and calls its drawing, heartbeat and input
// callbacks after its own; it installs it, so that the canvas can find it
// (Installed) while its view moves.
class CCanvasHighlightOverlayManager : public gCCmdTarget
{
public:
    CCanvasHighlightOverlayManager();
    ~CCanvasHighlightOverlayManager() override;
    CCanvasHighlightOverlayManager(const CCanvasHighlightOverlayManager&) = delete;
    CCanvasHighlightOverlayManager& operator=(const CCanvasHighlightOverlayManager&) = delete;

    // The highlight the canvas invalidates as its view moves; null when
    // none is installed. Installing one replaces the former; a manager
    // uninstalls itself when it goes.
    static CCanvasHighlightOverlayManager* Installed() { return m_pInstalled; }
    static void Install(CCanvasHighlightOverlayManager* manager) { m_pInstalled = manager; }

    void SetCanvas(CCanvas* canvas) { m_pCanvas = canvas; }
    void SetHostWidget(CWidget* widget) { m_pHostWidget = widget; }
    CCanvas* Canvas() const { return m_pCanvas; }

    // Shows a highlight at once at its peak strength. 0.
    long DoCanvasHighlight(const gCRPoint& position, float radius, CPixel colour, long redraw);
    // Fades the highlight out over 500 ms. 0.
    long DismissCanvasHighlight();
    void SetVisible(long visible, long redraw);
    void SetHighlightColour(CPixel colour, long redraw);
    void SetHighlightFalloff(float falloff, long redraw);
    // Draws the highlight into the area of the view image (the image's own
    // pixels): 0, or 5 when the area cannot be reached.
    [[nodiscard]] long RenderHighlight(const gCRect& area, CImage* image);
    // Invalidates the ring of a highlight at that position and radius in the
    // canvas widget; the spot's middle, which the ring never touches, is
    // left out.
    void InvalidateArea(const gCRPoint& position, float radius, long redraw);
    // Takes the strength from the ramp; a change is invalidated. 0.
    long Heartbeat();
    // The beat is needed while the strength still moves or is not yet shown.
    uint64_t HeartbeatDue() const;
    // Writes the highlight, or its dismissal, into a script being recorded:
    // 0 or the write's failure.
    [[nodiscard]] long ScriptHighlight();
    [[nodiscard]] long ScriptDismissHighlight();
    // Interactive placement while the edit mode is on: a press starts a
    // highlight at the point and the drag sets its radius, or with Shift
    // moves it. 0.
    long ButtonDownLProc(gCPoint& point);
    long ButtonDownLMouseGestureProc(gCPoint& point, CWidget::EGestureState state);
    long MouseWheelProc(gCPoint&, gCPoint) { return 0; }
    long GestureProc(const gCPoint&, const CGestureData&, CWidget::EGestureState) { return 0; }

    // The highlight is on screen: visible, shown, with a radius, and not
    // faded out (the ramp does not end at 0). A moving view invalidates its
    // area then.
    bool Shows() const;
    // Running toward 0: a dismissal's fade.
    bool Fading() const { return m_tsStrength.m_fRunning && m_tsStrength.m_rEnd == 0.0f; }

    // The highlight's position, radius and colour, and the ramp: what the
    // canvas and tests read.
    gCRPoint m_ptPosition{400.0f, 400.0f};
    float m_rRadius = 0.0f;
    float m_rPeakStrength = 0.2f;
    float m_rShownStrength = 0.0f;
    long m_fVisible = 1;
    CPixel m_pxColour{0xFF000000u};
    float m_rFalloff = 200.0f;
    // Nothing sets it here; whoever offers interactive placement turns it
    // on.
    long m_fEditMode = 0;
    CTimeStep m_tsStrength{0.0f, 1.0f, 40.0f, 0.1f, 1};

private:
    // The highlight's centre in view pixels.
    gCRPoint ViewCentre(const gCRPoint& position) const;
    void InvalidateCurrent(long redraw) { InvalidateArea(m_ptPosition, m_rRadius, redraw); }
    void PassRedraw(long redraw) const;

    CCanvas* m_pCanvas = nullptr;
    CWidget* m_pHostWidget = nullptr;
    // One drag of interactive placement: where it began (document pixels),
    // the highlight's position then, and whether Shift has been held.
    gCRPoint m_ptDown;
    gCRPoint m_ptOrig;
    long m_fShiftDown = 0;

    static inline CCanvasHighlightOverlayManager* m_pInstalled = nullptr;
};
