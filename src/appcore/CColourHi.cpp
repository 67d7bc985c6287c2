#include "CColourHi.h"

#include <algorithm>

#include "CColourSpace.h"

namespace
{
// NaN and values at or below 0 give 0.
float Unit(float value)
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// Rounded half away from zero; a value outside 0 .. 1 (the fields are open
// to callers) gives the nearest end.
uint32_t Byte(float value)
{
    float scaled = Unit(value) * 255.0f;
    scaled += scaled > 0.0f ? 0.5f : -0.5f;
    return uint32_t(int32_t(scaled)) & 0xFF;
}
} // namespace

void CColourHi::CColourPoint::SetPixel(CPixel pixel)
{
    m_rAlpha = Unit(float(pixel.A()) / 255.0f);
    SetRGB(float(pixel.R()) / 255.0f, float(pixel.G()) / 255.0f, float(pixel.B()) / 255.0f);
}

CPixel CColourHi::CColourPoint::Pixel() const
{
    return CPixel(Byte(m_rAlpha), Byte(m_rRed), Byte(m_rGreen), Byte(m_rBlue));
}

void CColourHi::CColourPoint::SetRGB(float red, float green, float blue)
{
    m_rRed = Unit(red);
    m_rGreen = Unit(green);
    m_rBlue = Unit(blue);
    if (m_rRed != m_rGreen || m_rRed != m_rBlue)
    {
        CColourSpace::RGBtoHLS(m_rRed, m_rGreen, m_rBlue, m_rHue, m_rLightness, m_rSaturation);
        return;
    }
    // A grey has no hue of its own: the old one stays. Black and white keep
    // the saturation too, so that lightening a colour to white and back
    // restores it.
    m_rLightness = m_rRed;
    if (m_rRed > 0.0f && m_rRed < 1.0f)
        m_rSaturation = 0.0f;
}

void CColourHi::CColourPoint::SetHLS(float hue, float lightness, float saturation)
{
    m_rHue = Unit(hue);
    m_rLightness = Unit(lightness);
    m_rSaturation = Unit(saturation);
    if (m_rSaturation != 0.0f && m_rLightness != 0.0f && m_rLightness != 1.0f)
        CColourSpace::HLStoRGB(m_rHue, m_rLightness, m_rSaturation, m_rRed, m_rGreen, m_rBlue);
    else
        m_rRed = m_rGreen = m_rBlue = m_rLightness;
}
