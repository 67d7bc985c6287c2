#include "CColourSpace.h"

#include <cmath>

#include "CPixel.h"

namespace
{
// Half away from zero, then toward zero.
long RoundHalfAway(float v)
{
    return long(v > 0.0f ? v + 0.5f : v - 0.5f);
}

float Max3(float a, float b, float c)
{
    float m = a > b ? a : b;
    return m > c ? m : c;
}

float Min3(float a, float b, float c)
{
    float m = a < b ? a : b;
    return m < c ? m : c;
}

// sRGB-encoded channel to linear light. The power is taken in double
// precision from the single-precision base and exponent.
float Linearise(float c)
{
    if (c > 0.04045f)
        return float(std::pow(double((c + 0.055f) / 1.055f), double(2.4f)));
    return c / 12.92f;
}

float Encode(float c)
{
    if (c > 0.0031308f)
        c = 1.055f * float(std::pow(double(c), double(1.0f / 2.4f))) - 0.055f;
    else
        c = 12.92f * c;
    if (c > 1.0f)
        return 1.0f;
    if (c <= 0.0f)
        return 0.0f;
    return c;
}

float LabF(float t)
{
    if (t > 0.008856f)
        return float(std::pow(double(t), double(1.0f / 3.0f)));
    return 7.787f * t + 0.13793103f;
}

float LabG(float t)
{
    if (t > 0.20689304f)
        return t * t * t;
    return (t - 0.13793103f) / 7.787f;
}
} // namespace

void CColourSpace::RGBtoHLS(float red, float green, float blue, float& hue, float& lightness,
                            float& saturation)
{
    const float max = Max3(red, green, blue);
    const float min = Min3(red, green, blue);
    lightness = 0.5f * (max + min);
    const float delta = max - min;
    if (delta == 0.0f)
    {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    if (lightness < 0.5f)
        saturation = delta / (max + min);
    else
        saturation = delta / (2.0f - max - min);
    float h;
    if (red == max)
        h = (green - blue) / delta;
    else if (green == max)
        h = (blue - red) / delta + 2.0f;
    else
        h = (red - green) / delta + 4.0f;
    h *= 0.16666667f;
    if (h < 0.0f)
        h += 1.0f;
    hue = h;
}

float CColourSpace::Value(float m1, float m2, float hue)
{
    if (hue >= 1.0f)
        hue -= 1.0f;
    else if (hue < 0.0f)
        hue += 1.0f;
    if (hue < 1.0f / 6.0f)
        return m1 + (m2 - m1) * hue * 6.0f;
    if (hue < 0.5f)
        return m2;
    if (hue < 2.0f / 3.0f)
        return m1 + (m2 - m1) * (2.0f / 3.0f - hue) * 6.0f;
    return m1;
}

void CColourSpace::HLStoRGB(float hue, float lightness, float saturation, float& red,
                            float& green, float& blue)
{
    if (saturation == 0.0f)
    {
        red = green = blue = lightness;
        return;
    }
    const float m2 = lightness <= 0.5f ? lightness * (1.0f + saturation)
                                       : lightness + saturation - lightness * saturation;
    const float m1 = 2.0f * lightness - m2;
    red = Value(m1, m2, hue + 1.0f / 3.0f);
    green = Value(m1, m2, hue);
    blue = Value(m1, m2, hue - 1.0f / 3.0f);
}

void CColourSpace::RGBtoHSV(float red, float green, float blue, float& hue, float& saturation,
                            float& value)
{
    const float max = Max3(red, green, blue);
    const float min = Min3(red, green, blue);
    value = max;
    const float delta = max - min;
    if (delta == 0.0f)
    {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    saturation = delta / max;
    const float k = 1.0f / (6.0f * delta);
    const float dR = (max - red) * k + 0.5f;
    const float dG = (max - green) * k + 0.5f;
    const float dB = (max - blue) * k + 0.5f;
    float h;
    if (red == max)
        h = dB - dG;
    else if (green == max)
        h = dR + 1.0f / 3.0f - dB;
    else
        h = dG + 2.0f / 3.0f - dR;
    if (h < 0.0f)
        h += 1.0f;
    else if (h > 1.0f)
        h -= 1.0f;
    hue = h;
}

void CColourSpace::HSVtoRGB(float hue, float saturation, float value, float& red, float& green,
                            float& blue)
{
    if (saturation == 0.0f)
    {
        red = green = blue = value;
        return;
    }
    if (hue == 1.0f)
        hue = 0.0f;
    const float h = hue * 6.0f;
    const long i = long(h);
    const float f = h - float(i);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (i)
    {
    case 0:
        red = value, green = t, blue = p;
        break;
    case 1:
        red = q, green = value, blue = p;
        break;
    case 2:
        red = p, green = value, blue = t;
        break;
    case 3:
        red = p, green = q, blue = value;
        break;
    case 4:
        red = t, green = p, blue = value;
        break;
    default:
        red = value, green = p, blue = q;
        break;
    }
}

C3RPoint CColourSpace::RGBtoXYZ(float red, float green, float blue)
{
    const float r = Linearise(red), g = Linearise(green), b = Linearise(blue);
    return C3RPoint(0.4124f * r + 0.3576f * g + 0.1805f * b, 0.2126f * r + 0.7152f * g + 0.0722f * b,
                    0.0193f * r + 0.1192f * g + 0.9505f * b);
}

void CColourSpace::XYZtoRGB(const C3RPoint& xyz, float& red, float& green, float& blue)
{
    const float x = xyz.x, y = xyz.y, z = xyz.z;
    red = Encode(3.2406f * x - 1.5372f * y - 0.4986f * z);
    green = Encode(-0.9689f * x + 1.8758f * y + 0.0415f * z);
    blue = Encode(0.0557f * x - 0.204f * y + 1.057f * z);
}

void CColourSpace::XYZtoLAB(const C3RPoint& xyz, float& l, float& a, float& b)
{
    const float fx = LabF(xyz.x / 0.95047f);
    const float fy = LabF(xyz.y);
    const float fz = LabF(xyz.z / 1.08883f);
    l = 1.16f * fy - 0.16f;
    a = fx - fy;
    b = fy - fz;
}

C3RPoint CColourSpace::LABtoXYZ(float l, float a, float b)
{
    const float fy = (l + 0.16f) / 1.16f;
    const float fx = a + fy;
    const float fz = fy - b;
    return C3RPoint(0.95047f * LabG(fx), LabG(fy), 1.08883f * LabG(fz));
}

void CColourSpace::RGBtoLAB(float red, float green, float blue, float& l, float& a, float& b)
{
    XYZtoLAB(RGBtoXYZ(red, green, blue), l, a, b);
}

void CColourSpace::LABtoRGB(float l, float a, float b, float& red, float& green, float& blue)
{
    XYZtoRGB(LABtoXYZ(l, a, b), red, green, blue);
}

void CColourSpace::RGBtoCMYK(float red, float green, float blue, float& cyan, float& magenta,
                             float& yellow, float& black)
{
    const float c = 1.0f - red, m = 1.0f - green, y = 1.0f - blue;
    black = Min3(c, m, y);
    cyan = c - black;
    magenta = m - black;
    yellow = y - black;
}

void CColourSpace::CMYKtoRGB(float cyan, float magenta, float yellow, float black, float& red,
                             float& green, float& blue)
{
    red = 1.0f - (cyan + black);
    green = 1.0f - (magenta + black);
    blue = 1.0f - (yellow + black);
}

void CColourSpace::ScaledPixeltoLAB(uint32_t pixel, float& l, float& a, float& b)
{
    const float red = float((pixel >> 16) & 0xFF) / 255.0f;
    const float green = float(pixel & 0xFF00) / 65280.0f;
    const float blue = float(pixel & 0xFF) / 255.0f;
    RGBtoLAB(red, green, blue, l, a, b);
    if (l < 0.0f)
        l = 0.0f;
    a = (a + kScaledAOffset) / kScaledASpan;
    b = (b + kScaledBOffset) / kScaledBSpan;
}

void CColourSpace::ScaledLABtoPixel(float l, float a, float b, CPixel& pixel)
{
    float red, green, blue;
    LABtoRGB(l, a * kScaledASpan - kScaledAOffset, b * kScaledBSpan - kScaledBOffset, red, green,
             blue);
    pixel = CPixel(0xFF000000u | uint32_t(RoundHalfAway(red * 255.0f)) << 16 |
                   uint32_t(RoundHalfAway(green * 255.0f)) << 8 |
                   uint32_t(RoundHalfAway(blue * 255.0f)));
}
