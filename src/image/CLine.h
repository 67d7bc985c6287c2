#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCRPoint.h"
#include "gCRect.h"

class CImNav;
class CImage;
class CWidgetFace;

// Straight lines between two points of reals, in the pixel units of the
// target (pixel column c spans c to c + 1): clipping to a rectangle,
// one-pixel anti-aliased (Wu) lines blended into a 32-bit navigator or
// composited over it by alpha, invalidating the area of a thick line on a
// widget in pieces, and a two-colour dashed line drawn into an area of an
// image. No state; nothing is ever written outside the navigator or area
// drawn into. Per pixel the lines step in integers (16.16 positions, 8-bit
// fractions) with one multiply.
class CLine
{
public:
    // Cohen–Sutherland on reals against the pixels of the rectangle (its
    // last column and row are right − 1 and bottom − 1). 0 when some part
    // remains (the four values then hold it), 2 when the line lies wholly
    // outside.
    static long Clip(float& x0, float& y0, float& x1, float& y1, const gCRect& rect);

    // Clipped to the navigator, then LineRaw.
    static void Line(float x0, float y0, float x1, float y1, CPixel colour, CImNav* nav);
    // Blends the line's coverage into the pixels with CPixel::Blend255
    // (255 replaces a pixel). Pixels outside the navigator are left out.
    static void LineRaw(float x0, float y0, float x1, float y1, CPixel colour, CImNav* nav);
    // Clipped to the navigator, then AlphaLineRaw.
    static void AlphaLine(float x0, float y0, float x1, float y1, CPixel colour, CImNav* nav);
    // Composites the colour over the pixels by its alpha times the
    // coverage (CPixel::AlphaBlend255).
    static void AlphaLineRaw(float x0, float y0, float x1, float y1, CPixel colour, CImNav* nav);

    // Invalidates on the widget the area of a line of that thickness, in
    // pieces along its longer axis that span at most about 20 pixels across
    // it; then, when asked, has the widget redraw.
    static void InvalidateLine(gCRPoint p0, gCRPoint p1, float thickness, CWidgetFace* widget,
                               long redraw);
    // A one-pixel anti-aliased line into the area of the image, dashed in
    // runs of eight pixels of colour2 and colour1 from p0 on.
    static void RenderDashedLine(CPixel colour1, CPixel colour2, gCRPoint p0, gCRPoint p1,
                                 const gCRect& rect, CImage* image);
};
