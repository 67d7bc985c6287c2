#pragma once
// What the pane benches show: a picture of mostly opaque noise with clear
// holes, as a pane's controls and rounded corners give.
#include <cstdint>

#include "CImNav.h"
#include "CImage.h"

inline CImage* NoisyPanePicture(int32_t width, int32_t height)
{
    auto* image = new CImage(width, height);
    CImNav nav(image);
    uint32_t s = 7;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            s = s * 1664525u + 1013904223u;
            nav.Row(y)[x] = CPixel(((x + y) % 97 == 0 ? 0u : 0xFF000000u) | (s >> 8));
        }
    return image;
}
