#include "CColourSpace.h"

#include <bit>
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

// The powers below are rounded to float from a double estimate good to about
// 1e-13. Only when that estimate lies within about 1e-11 of a midpoint
// between two floats could it round the other way from std::pow (itself
// within an ulp of the truth); there std::pow decides. So the floats are
// always the ones std::pow gives, about one time in two thousand through it.

// x^(−1/3) for a positive, finite and normal x: Newton's iteration from a
// guess within 4 %, four times, leaves a few ulps. No division, so that the
// many roots a pixel needs do not queue on the divider.
double InverseCubeRoot(double x)
{
    double r = std::bit_cast<double>(0x553EF0FF289DD796ull - std::bit_cast<uint64_t>(x) / 3);
    for (int i = 0; i < 4; ++i)
        r = r * (4.0 - x * (r * r * r)) * (1.0 / 3.0);
    return r;
}

double CubeRoot(double x)
{
    const double r = InverseCubeRoot(x);
    return x * r * r;
}

// ln x to about 2e-5: enough for the tiny exponent it is multiplied by. The
// mantissa is brought within [0.7, 1.42) and ln(1 + s) summed to s^9.
double RoughLog(double x)
{
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    int exponent = int((bits >> 52) & 0x7FF) - 1023;
    double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const bool high = m > 1.4142135623730951;
    m = high ? m * 0.5 : m;
    exponent += high ? 1 : 0;
    const double s = m - 1.0;
    const double p =
        1.0 + s * (-1.0 / 2 + s * (1.0 / 3 + s * (-1.0 / 4 + s * (1.0 / 5 + s * (-1.0 / 6 + s * (1.0 / 7 + s * (-1.0 / 8 + s * (1.0 / 9))))))));
    return double(exponent) * 0.6931471805599453 + s * p;
}

// True when y may lie too close to a midpoint between floats to round by.
bool NearFloatMidpoint(double y)
{
    const int64_t below = int64_t(std::bit_cast<uint64_t>(y) & 0x1FFFFFFF) - 0x10000000;
    return below > -(1 << 17) && below < (1 << 17);
}

// Within these bounds the estimates hold; outside, std::pow.
bool FastPowDomain(float x)
{
    return x > 1e-30f && x < 1e30f;
}
} // namespace

float CColourSpace::PowThird(float x)
{
    const double e = double(1.0f / 3.0f);
    if (!FastPowDomain(x))
        return float(std::pow(double(x), e));
    // e is 1/3 plus about 1e-8; x^(e − 1/3) is 1 + (e − 1/3) ln x to 1e-15.
    const double y = CubeRoot(double(x)) * (1.0 + (e - 1.0 / 3.0) * RoughLog(double(x)));
    if (NearFloatMidpoint(y))
        return float(std::pow(double(x), e));
    return float(y);
}

float CColourSpace::PowGamma(float x)
{
    const double e = double(1.0f / 2.4f);
    if (!FastPowDomain(x))
        return float(std::pow(double(x), e));
    // x^(5/12) is c^(5/4) for the cube root c; e is 5/12 less about 1e-8.
    const double c = CubeRoot(double(x));
    const double y = c * std::sqrt(std::sqrt(c)) * (1.0 + (e - 5.0 / 12.0) * RoughLog(double(x)));
    if (NearFloatMidpoint(y))
        return float(std::pow(double(x), e));
    return float(y);
}

namespace
{
float Encode(float c)
{
    if (c > 0.0031308f)
        c = 1.055f * CColourSpace::PowGamma(c) - 0.055f;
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
        return CColourSpace::PowThird(t);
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

// The power is taken in double precision from the single-precision base and
// exponent.
float CColourSpace::Linearise(float c)
{
    if (c > 0.04045f)
        return float(std::pow(double((c + 0.055f) / 1.055f), double(2.4f)));
    return c / 12.92f;
}

C3RPoint CColourSpace::LinearRGBtoXYZ(float r, float g, float b)
{
    return C3RPoint(0.4124f * r + 0.3576f * g + 0.1805f * b, 0.2126f * r + 0.7152f * g + 0.0722f * b,
                    0.0193f * r + 0.1192f * g + 0.9505f * b);
}

float CColourSpace::LinearRGBtoL(float r, float g, float b)
{
    return 1.16f * LabF(0.2126f * r + 0.7152f * g + 0.0722f * b) - 0.16f;
}

C3RPoint CColourSpace::RGBtoXYZ(float red, float green, float blue)
{
    return LinearRGBtoXYZ(Linearise(red), Linearise(green), Linearise(blue));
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
