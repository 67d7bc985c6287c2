/*
 * Scales the glow by alpha and strength, adds it in 64-bit so large strengths have room, then
 * settles overflow channel by channel and stores an opaque pixel. With colour channel 255, alpha
 * 255 and strength 256 the addition is 254.
 */
#include "PixelGlow.h"

#include <cstdint>

void AddGlow(CPixel* pixel, CPixel colour, long strength)
{
    if (!pixel || strength == 0 || colour.A() == 0)
        return;
    // The mask ignores alpha, so a white pixel keeps the alpha it had.
    if ((pixel->Value() & 0x00FFFFFF) == 0x00FFFFFF)
        return;
    const int64_t f = int64_t(colour.A()) * strength;
    int64_t red = int64_t(pixel->R()) + ((int64_t(colour.R()) * f) >> 16);
    int64_t green = int64_t(pixel->G()) + ((int64_t(colour.G()) * f) >> 16);
    int64_t blue = int64_t(pixel->B()) + ((int64_t(colour.B()) * f) >> 16);
    // Red 355, green 100, blue 50 become 255, 150, 100.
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
            // Red has no room left, so its surplus moves on to blue.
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
    auto clamp = [](int64_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    *pixel = CPixel(255, clamp(red), clamp(green), clamp(blue));
}
