#pragma once
#include <cstdint>

#include "CPixel.h"

// The glow effect of widgets: a shadow that adds light instead of darkening.
// INCOMPLETE: the widget toolkit is not built yet; what stands here is only
// the glow's pixel operation, which the light previews also draw with.
class CWidgetEffectGlow
{
public:
    // Adds a glow colour onto a pixel, all in integers: each of red, green
    // and blue grows by (colour channel × colour alpha × strength) >> 16,
    // and a channel pushed over 255 spills half its excess into each of the
    // other two (red first, then green, then blue), so a strong glow burns
    // toward white instead of clipping to a hue. The pixel ends opaque.
    // Nothing happens for strength 0, a colour of alpha 0 or a white pixel.
    static void Add(CPixel* pixel, CPixel colour, long strength)
    {
        if (!pixel || strength == 0 || colour.A() == 0)
            return;
        if ((pixel->Value() & 0x00FFFFFF) == 0x00FFFFFF)
            return;
        const int64_t f = int64_t(colour.A()) * strength;
        int64_t red = int64_t(pixel->R()) + ((int64_t(colour.R()) * f) >> 16);
        int64_t green = int64_t(pixel->G()) + ((int64_t(colour.G()) * f) >> 16);
        int64_t blue = int64_t(pixel->B()) + ((int64_t(colour.B()) * f) >> 16);
        if (red >= 256)
        {
            const int64_t e = (red - 255) >> 1;
            green += e;
            blue += e;
            red = 255;
        }
        if (green >= 256)
        {
            int64_t e = (green - 255) >> 1;
            red += e;
            if (red >= 256)
            {
                e += red - 255;
                red = 255;
            }
            blue += e;
            green = 255;
        }
        if (blue >= 256)
        {
            int64_t e = (blue - 255) >> 1;
            red += e;
            if (red >= 256)
            {
                e += red - 255;
                red = 255;
            }
            green += e;
            blue = 255;
            if (green >= 256)
            {
                red = red + green - 255 < 255 ? red + green - 255 : 255;
                green = 255;
            }
        }
        // A negative strength darkens; no channel goes below 0.
        auto clamp = [](int64_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
        *pixel = CPixel(255, clamp(red), clamp(green), clamp(blue));
    }
};
