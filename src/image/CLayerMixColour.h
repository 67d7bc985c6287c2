#pragma once
#include <cstdint>

#include "CPixel.h"

// The 8-bit Colour mix: the bottom's L* with the top's a* and b*, in
// single-precision L*a*b*, made into a pixel of the top's alpha and blended
// onto the bottom. A top of alpha 0 leaves the bottom.
//
// Rows go eight pixels at a time where the processor has AVX2. Each lane
// takes the same float and double operations in the same order as Pixel
// (vector add, multiply, divide and square root round exactly as scalar
// ones, and nothing is contracted into a fused multiply-add), so a row
// gives the bytes Pixel gives, pixel by pixel.
class CLayerMixColour
{
public:
    CLayerMixColour() = delete;

    static CPixel Pixel(CPixel top, CPixel bottom);

    // dst[i] = Pixel(top[i × topStep], bottom[i × bottomStep]) for count
    // pixels; a step of 0 holds a constant pixel. dst may be the top or the
    // bottom at the same place; any other overlap is taken pixel by pixel.
    static void Row(CPixel* dst, const CPixel* top, int32_t topStep, const CPixel* bottom,
                    int32_t bottomStep, int32_t count);
};
