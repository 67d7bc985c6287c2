#pragma once
#include <cstdint>

#include "CGaussianPyramid.h"
#include "gCBaseObject.h"
#include "gCRPoint.h"
#include "gCRect.h"

class CImage;

// Draws 32-bit images rotated and scaled. The static operations draw one
// source image rotated about a point of a destination, replacing or
// compositing. An instance is a view of one image as an endless rotated,
// panned and zoomed tiling, with a Gaussian pyramid for drawing zoomed out,
// an optional blend toward the negative colour, and a single unrotated
// placement of the image.
//
// Per pixel the work is 16.16 fixed-point stepping and one bilinear sample;
// the trigonometry and rounding happen once per call.
class CRotaterer : public gCBaseObject
{
public:
    CRotaterer();
    // Deletes the loaded image unless a pool owns it.
    virtual ~CRotaterer();
    CRotaterer(const CRotaterer&) = delete;
    CRotaterer& operator=(const CRotaterer&) = delete;

    // Draws the source rotated by an angle (radians) and scaled about a
    // centre given as fractions of the destination's width and height, so
    // that the source's centre lands there; bilinear, transparent around the
    // source. `touched` receives the rectangle drawn: the rotated source's
    // bounds with two pixels of margin, cut to the destination (left as it
    // is even when empty). Without blending the samples replace the
    // destination's pixels, so the margin becomes transparent; with it they
    // are composited over them by their alpha. 0; 6 for a missing image or a
    // scale that is not above 0; 5 when a navigator cannot lock.
    static long FastRotate(CImage* destination, CImage* source, float angle, float scale,
                           float centreX, float centreY, gCRect& touched, long blend);
    static long FastRotateBlend(CImage* destination, CImage* source, float angle, float scale,
                                float centreX, float centreY, gCRect& touched);
    // At scale 1 about a centre in destination pixels, drawing only inside
    // the clipping rectangle.
    static long FastRotate(CImage* destination, CImage* source, float angle, const gCRPoint& centre,
                           const gCRect& clip, long blend);

    // Takes the image (deleting the one before unless a pool owns it) and
    // builds the pyramid from it: the pyramid's result.
    long LoadImage(CImage* image);
    // A new angle in turns. With `keep` the pan turns with the view, so the
    // view stays centred on the same image point, and is brought back into
    // the unit square by whole periods of a tile of a × b.
    void SetAngle(float angle, long keep, long a, long b);

    // The tiled view into the rectangle (the whole destination for null) of
    // the destination: RenderOffset with the destination's size as the
    // frame. 0 for a null destination.
    long Render(CImage* destination, long useZoomFactor, const gCRect* rect);
    // The tiled view: the navigator's pixel (x, y) shows the image point
    // (W/2, H/2) − R(pan × D) + R((x + offset − frame / 2) / scale), R the
    // rotation by −2π × angle, D the image's diagonal; a pyramid level is
    // read when the scale is 0.5 or less. 0; 6 without an image; 5 when a
    // navigator cannot lock; 25 when the pyramid has no level for the scale.
    long RenderOffset(CImage* destination, long useZoomFactor, float frameWidth, float frameHeight,
                      float offsetX, float offsetY, const gCRect* rect);
    // Composites one unrotated copy of the image, scaled, its centre at
    // (frame width × pan x − offset x, frame height × pan y − offset y), and
    // keeps the rectangle it covers. 0 (nothing drawn) without an image or a
    // pyramid level for the scale; 5 when a navigator cannot lock.
    long PlaceOffsetSingle(CImage* destination, long useZoomFactor, float frameWidth,
                           float frameHeight, float offsetX, float offsetY);

    // zoom³ × 7.6 + 0.05, times the zoom factor when asked.
    float DrawingScale(long useZoomFactor) const;

    // Rotation in turns.
    float m_rAngle = 0.0f;
    // In units of the image's diagonal for the tiled view, of the frame's
    // width and height for the single placement.
    float m_rPanX = 0.0f;
    float m_rPanY = 0.0f;
    float m_rZoom = 0.5f;
    float m_rZoomFactor = 1.0f;
    // 0 to 1: how far each drawn pixel is blended toward its negative.
    float m_rInversion = 0.0f;
    CImage* m_pImage = nullptr;
    gCRect m_rcPlaced;
    CGaussianPyramid m_Pyramid;
};
