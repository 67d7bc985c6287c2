#include "CColourHi.h"

#include <algorithm>
#include <cmath>

#include "CColourSpace.h"

namespace
{
uint32_t Byte(float value)
{
    // NaN and values outside 0 .. 1 give the nearest end.
    const float held = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    return uint32_t(std::lround(held * 255.0f));
}
} // namespace

void CColourHi::CColourPoint::SetPixel(CPixel pixel)
{
    m_rAlpha = float(pixel.A()) / 255.0f;
    SetRGB(float(pixel.R()) / 255.0f, float(pixel.G()) / 255.0f, float(pixel.B()) / 255.0f);
}

CPixel CColourHi::CColourPoint::Pixel() const
{
    return CPixel(Byte(m_rAlpha), Byte(m_rRed), Byte(m_rGreen), Byte(m_rBlue));
}

void CColourHi::CColourPoint::SetRGB(float red, float green, float blue)
{
    m_rRed = red;
    m_rGreen = green;
    m_rBlue = blue;
    CColourSpace::RGBtoHLS(red, green, blue, m_rHue, m_rLightness, m_rSaturation);
}

void CColourHi::CColourPoint::SetHLS(float hue, float lightness, float saturation)
{
    m_rHue = hue;
    m_rLightness = lightness;
    m_rSaturation = saturation;
    CColourSpace::HLStoRGB(hue, lightness, saturation, m_rRed, m_rGreen, m_rBlue);
}
