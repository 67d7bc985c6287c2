#pragma once
#include "CPixel.h"

// The colour values of the colour pickers.
// INCOMPLETE: only the colour point the backbone keeps; the pickers, swatches
// and gradients come with the colour library, which takes this class over.
class CColourHi
{
public:
    // A colour as red, green, blue and as hue, lightness, saturation, each
    // 0 .. 1, the two kept in step, and its alpha 0 .. 1.
    struct CColourPoint
    {
        float m_rRed = 0.0f;
        float m_rGreen = 0.0f;
        float m_rBlue = 0.0f;
        float m_rHue = 0.0f;
        float m_rLightness = 0.0f;
        float m_rSaturation = 0.0f;
        float m_rAlpha = 1.0f;

        // Red, green, blue and alpha from the pixel; hue, lightness and
        // saturation follow.
        void SetPixel(CPixel pixel);
        // The colour rounded to 8 bits a channel, alpha included.
        CPixel Pixel() const;
        void SetRGB(float red, float green, float blue);
        void SetHLS(float hue, float lightness, float saturation);

        bool operator==(const CColourPoint&) const = default;
    };
};
