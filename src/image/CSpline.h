#pragma once
#include "CPixel.h"
#include "gCRPoint.h"

class CImNav;

// Cubic Hermite curves: evaluated at a parameter, or plotted point by point
// into a 32-bit navigator. No state.
class CSpline
{
public:
    CSpline() = delete;

    // The point at s (0 to 1) of the curve from p0 to p1 whose tangents at
    // the ends are t0 and t1.
    static gCRPoint HermiteCurve(const gCRPoint& p0, const gCRPoint& p1, const gCRPoint& t0,
                                 const gCRPoint& t1, float s);

    // Plots the curve, given in the image's coordinates, by blending the
    // colour (by its own alpha) into the pixel under each sample: samples
    // half a pixel apart (measured on the straight distance between the
    // ends), a pixel that several samples fall in blended as often. Samples
    // outside the navigator are skipped; ends that coincide plot the first
    // sample alone.
    static void DrawSpline(const gCRPoint& p0, const gCRPoint& p1, const gCRPoint& t0,
                           const gCRPoint& t1, CPixel colour, CImNav* nav);
};
