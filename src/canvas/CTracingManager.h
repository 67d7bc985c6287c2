#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCCmdTarget.h"

class CCanvas;
class CImNav;
struct gCPoint;
struct gCRPoint;
struct gCRect;

// The tracing image of a canvas: a picture laid over the painting to paint
// after, whose colours the tools may take. Every canvas embeds one and offers
// it each request before its layer manager.
//
// INCOMPLETE: the tracing image itself is still to come with the canvas
// guides. Until then there is no image: every request answers 0 (so it goes
// on to the layer manager), nothing is drawn, and the clone colour is
// transparent.
class CTracingManager : public gCCmdTarget
{
public:
    // How the image is laid over the document (stretched, filling, fitted,
    // free with a scale and offset, or tiled) unless the user chose another.
    static constexpr int32_t kDefaultFitMode = 1;

    // The canvas the image lies over; set by the canvas's Initialise.
    void SetCanvas(CCanvas* canvas) { m_pCanvas = canvas; }
    CCanvas* Canvas() const { return m_pCanvas; }

    // msgLoadTracingImage, msgTracingVisibility and msgClearTracingImage;
    // a non-zero answer ends the canvas's forwarding.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // Non-zero while an image is loaded.
    long HasImage() const { return 0; }
    // Draw the image over a rectangle of the canvas widget (in its pixels)
    // into the navigator, with the view unturned or turned: 0 or 5.
    long RenderNoRotation(const gCRect& rect, CImNav& target);
    long RenderWithRotation(const gCRect& rect, CImNav& target);
    // While the image's clone colour is on, the image's colour at a window
    // point becomes the current colour unless it is transparent; 0.
    long CheckForCloneColour(const gCPoint& point);
    // The image's colour at a point of the canvas widget; transparent
    // outside the image or without one.
    CPixel GetCloneColourAtPoint(const gCRPoint& point);

    // How the image is laid over the document; a new project sets it back
    // to the default.
    int32_t m_nFitMode = kDefaultFitMode;
    // Whether the painting tools take their colour from the image.
    int32_t m_fCloneColour = 0;

private:
    CCanvas* m_pCanvas = nullptr;
};
