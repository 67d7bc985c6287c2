#pragma once
#include <cstdint>

#include "C3RPoint.h"

class CPixel;

// Conversions between colour models, all in single-precision reals. Red,
// green and blue run 0 to 1 and are sRGB-encoded; hue runs 0 to 1 around the
// circle (0 red, 1/3 green, 2/3 blue); lightness, saturation and value 0 to 1.
// XYZ is scaled so that white has Y = 1. L*a*b* is held as L*/100, a*/500 and
// b*/200 (a and b signed). CMYK channels run 0 to 1.
//
// The scaled L*a*b* of pixels packs a and b into 0..1 as well, using the
// least value and the span of each over the whole RGB cube, so that colour
// reduction can treat all three axes alike.
//
// No state: any thread may call any of these.
class CColourSpace
{
public:
    CColourSpace() = delete;

    static void RGBtoHLS(float red, float green, float blue, float& hue, float& lightness,
                         float& saturation);
    static void HLStoRGB(float hue, float lightness, float saturation, float& red, float& green,
                         float& blue);
    // One channel of HLStoRGB at a hue (wrapped once into 0..1).
    static float Value(float m1, float m2, float hue);

    static void RGBtoHSV(float red, float green, float blue, float& hue, float& saturation,
                         float& value);
    static void HSVtoRGB(float hue, float saturation, float value, float& red, float& green,
                         float& blue);

    static C3RPoint RGBtoXYZ(float red, float green, float blue);
    // Each channel clamped to 0..1.
    static void XYZtoRGB(const C3RPoint& xyz, float& red, float& green, float& blue);
    static void XYZtoLAB(const C3RPoint& xyz, float& l, float& a, float& b);
    static C3RPoint LABtoXYZ(float l, float a, float b);
    static void RGBtoLAB(float red, float green, float blue, float& l, float& a, float& b);
    // The pieces of RGBtoXYZ and RGBtoLAB, for callers that keep a table of
    // linear values or need only the lightness: an sRGB-encoded channel to
    // linear light, linear channels to XYZ, and linear channels to the L*
    // (as L*/100) that RGBtoLAB gives.
    static float Linearise(float c);
    static C3RPoint LinearRGBtoXYZ(float red, float green, float blue);
    static float LinearRGBtoL(float red, float green, float blue);
    // For a positive x, the float that float(std::pow(double(x), double(e)))
    // gives for e = 1.0f / 3.0f (PowThird) and e = 1.0f / 2.4f (PowGamma),
    // the powers of the L*a*b* and sRGB conversions, found faster.
    static float PowThird(float x);
    static float PowGamma(float x);
    static void LABtoRGB(float l, float a, float b, float& red, float& green, float& blue);

    // Under-colour removal without rescaling: black is the least of the
    // three inks, and the inks keep what lies above it.
    static void RGBtoCMYK(float red, float green, float blue, float& cyan, float& magenta,
                          float& yellow, float& black);
    // Not clamped: ink plus black above 1 gives a negative channel.
    static void CMYKtoRGB(float cyan, float magenta, float yellow, float black, float& red,
                          float& green, float& blue);

    // A pixel's colour (alpha ignored) as scaled L*a*b*, each 0..1.
    static void ScaledPixeltoLAB(uint32_t pixel, float& l, float& a, float& b);
    // Back to an opaque pixel.
    static void ScaledLABtoPixel(float l, float a, float b, CPixel& pixel);

    // The least value and the span of a and of b over the RGB cube.
    static constexpr float kScaledAOffset = 0.17236932f;
    static constexpr float kScaledASpan = 0.36887777f;
    static constexpr float kScaledBOffset = 0.53931844f;
    static constexpr float kScaledBSpan = 1.0117309f;
};
