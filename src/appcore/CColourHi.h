#pragma once
#include "CPixel.h"

// The user's colour state as the interface and the backbone exchange it in
// one block: the main colour, the secondary colour and the metallic value.
// The backbone holds the current one, every stylus state another.
class CColourHi
{
public:
    // A colour as red, green, blue and as hue, lightness, saturation, each
    // 0 .. 1, the two kept in step, and its alpha 0 .. 1 (1 opaque). A grey
    // keeps the hue it had before (and, at black or white, the saturation),
    // so that a picker dragged through grey comes back to the same hue.
    // Default: opaque black. A plain value.
    struct CColourPoint
    {
        float m_rRed = 0.0f;
        float m_rGreen = 0.0f;
        float m_rBlue = 0.0f;
        float m_rHue = 0.0f;
        float m_rLightness = 0.0f;
        float m_rSaturation = 0.0f;
        float m_rAlpha = 1.0f;

        // Alpha from the top byte, then SetRGB of the colour bytes.
        void SetPixel(CPixel pixel);
        // Each channel times 255, rounded half away from zero.
        CPixel Pixel() const;
        // Each value is first held to 0 .. 1 (NaN gives 0), and both models
        // are computed from the held values, so they always agree. Alpha
        // stays.
        void SetRGB(float red, float green, float blue);
        void SetHLS(float hue, float lightness, float saturation);

        bool operator==(const CColourPoint&) const = default;
    };

    CColourPoint m_colMain;
    CColourPoint m_colSecondary;
    // 0 .. 1: how metallic the paint is.
    float m_rMetallic = 0.0f;

    bool operator==(const CColourHi&) const = default;
};
