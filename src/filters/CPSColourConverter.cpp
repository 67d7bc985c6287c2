/*
 * Converts colours in two legs, source space to RGB and RGB to target space, with floats of 0..1
 * in between. UnitToRGB and RGBToUnit are the two legs and hold the colour arithmetic and
 * clamping; ConvertComponents and the block template behind Convert8 and Convert16 only scale
 * integers into and out of that form. Both callers test the spaces with Converts before writing,
 * so a refused space leaves the caller's data alone. No state is kept between calls.
 */
#include "CPSColourConverter.h"

#include <algorithm>
#include <cmath>

#include "CColourSpace.h"

namespace
{
// a* and b* are kept within what a signed byte holds, as the interface's
// components and the offset 8-bit form both demand.
constexpr float kColourConverterLabOffset = 128.0f;
// With the offset, a* or b* of -128 maps to 0, 0 to 128/255 (about 0.502) and 127 to 1.
constexpr float kColourConverterLabSpan = 255.0f;

// The finite test comes first because std::clamp would let a NaN through. Either infinity also
// becomes 0, not the nearer end.
float ColourConverterClampUnit(float v)
{
    return std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
}

// Brings a finite hue into 0..1 with 1 excluded: 1.25 gives 0.25 and -0.25 gives 0.75.
float ColourConverterWrapHue(float h)
{
    h -= std::floor(h);
    // A tiny negative hue such as -1e-9 rounds to exactly 1 after the subtraction, so it is folded
    // to 0 here.
    return h >= 1.0f ? 0.0f : h;
}

// Rec. 601 weights: they sum to one, so a grey keeps its value through RGB.
float ColourConverterGrey(const float rgb[3])
{
    return 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t ColourConverterRound(float v)
{
    return int32_t(std::lround(v));
}
} // namespace

bool CPSColourConverter::Converts(int16_t space)
{
    return space == kRGBSpace || space == kHSBSpace || space == kLabSpace || space == kGraySpace ||
           space == kHSLSpace;
}

// The inputs are clamped into locals before rgb is written, so in and rgb may be the same array. A
// hue of 1 survives the clamp and is then wrapped to 0.
bool CPSColourConverter::UnitToRGB(int16_t space, const float in[3], float rgb[3])
{
    const float c0 = ColourConverterClampUnit(in[0]), c1 = ColourConverterClampUnit(in[1]),
                c2 = ColourConverterClampUnit(in[2]);
    switch (space)
    {
    case kRGBSpace:
        rgb[0] = c0, rgb[1] = c1, rgb[2] = c2;
        return true;
    case kGraySpace:
        rgb[0] = rgb[1] = rgb[2] = c0;
        return true;
    case kHSBSpace:
        CColourSpace::HSVtoRGB(ColourConverterWrapHue(c0), c1, c2, rgb[0], rgb[1], rgb[2]);
        break;
    case kHSLSpace:
        // The library call takes lightness before saturation, while the unit form has saturation
        // second, so c2 and c1 are swapped on purpose.
        CColourSpace::HLStoRGB(ColourConverterWrapHue(c0), c2, c1, rgb[0], rgb[1], rgb[2]);
        break;
    case kLabSpace:
    {
        const float a = (c1 * kColourConverterLabSpan - kColourConverterLabOffset) / 500.0f;
        const float b = (c2 * kColourConverterLabSpan - kColourConverterLabOffset) / 200.0f;
        CColourSpace::LABtoRGB(c0, a, b, rgb[0], rgb[1], rgb[2]);
        break;
    }
    default:
        return false;
    }
    // L*a*b* can describe colours outside RGB; these are clipped channel by channel, so such a
    // colour does not come back the same from a round trip.
    for (int i = 0; i < 3; ++i)
        rgb[i] = ColourConverterClampUnit(rgb[i]);
    return true;
}

bool CPSColourConverter::RGBToUnit(int16_t space, const float rgb[3], float out[3])
{
    const float r = ColourConverterClampUnit(rgb[0]), g = ColourConverterClampUnit(rgb[1]),
                b = ColourConverterClampUnit(rgb[2]);
    switch (space)
    {
    case kRGBSpace:
        out[0] = r, out[1] = g, out[2] = b;
        return true;
    case kGraySpace:
    {
        const float rgbClamped[3] = {r, g, b};
        out[0] = ColourConverterClampUnit(ColourConverterGrey(rgbClamped));
        out[1] = out[2] = 0.0f;
        return true;
    }
    case kHSBSpace:
        CColourSpace::RGBtoHSV(r, g, b, out[0], out[1], out[2]);
        out[0] = ColourConverterWrapHue(out[0]);
        return true;
    case kHSLSpace:
    {
        float h = 0, l = 0, s = 0;
        CColourSpace::RGBtoHLS(r, g, b, h, l, s);
        // The library answers hue, lightness, saturation; the last two change places to suit the
        // unit form.
        out[0] = ColourConverterWrapHue(h), out[1] = ColourConverterClampUnit(s),
        out[2] = ColourConverterClampUnit(l);
        return true;
    }
    case kLabSpace:
    {
        float l = 0, a = 0, bb = 0;
        CColourSpace::RGBtoLAB(r, g, b, l, a, bb);
        out[0] = ColourConverterClampUnit(l);
        out[1] = ColourConverterClampUnit((a * 500.0f + kColourConverterLabOffset) / kColourConverterLabSpan);
        out[2] = ColourConverterClampUnit((bb * 200.0f + kColourConverterLabOffset) / kColourConverterLabSpan);
        return true;
    }
    default:
        return false;
    }
}

// Pure green (0, 255, 0) taken to HSB becomes unit hue 1/3 and then the components 120, 255, 255.
OSErr CPSColourConverter::ConvertComponents(int16_t from, int16_t to, int16_t components[4])
{
    if (!components)
        return paramErr;
    // This test precedes the check on the spaces, so even CMYK to CMYK succeeds, with all four
    // components kept.
    if (from == to)
        return noErr;
    if (!Converts(from) || !Converts(to))
        return errPlugInHostInsufficient;

    float unit[3] = {};
    const bool hued = from == kHSBSpace || from == kHSLSpace;
    for (int i = 0; i < 3; ++i)
        unit[i] = float(components[i]) / 255.0f;
    // Hue is scaled by degrees instead of 255. A hue outside 0..360 is clamped later, not wrapped:
    // 400 ends as hue 0, not 40.
    if (hued)
        unit[0] = float(components[0]) / 360.0f;
    else if (from == kLabSpace)
        for (int i = 1; i < 3; ++i)
            unit[i] = (float(components[i]) + kColourConverterLabOffset) / kColourConverterLabSpan;

    float rgb[3] = {}, out[3] = {};
    if (!UnitToRGB(from, unit, rgb) || !RGBToUnit(to, rgb, out))
        return errPlugInHostInsufficient;

    // Results are gathered here and copied out only after both legs have succeeded, so a failure
    // cannot leave a half-converted colour.
    int32_t result[3] = {};
    for (int i = 0; i < 3; ++i)
        result[i] = ColourConverterRound(out[i] * 255.0f);
    // A unit hue of 0.999 is 359.64 degrees and rounds to 360; the remainder turns that into 0 and
    // keeps the range 0..359.
    if (to == kHSBSpace || to == kHSLSpace)
        result[0] = ColourConverterRound(out[0] * 360.0f) % 360;
    else if (to == kLabSpace)
        for (int i = 1; i < 3; ++i)
            result[i] = std::clamp(ColourConverterRound(out[i] * kColourConverterLabSpan - kColourConverterLabOffset),
                                   -128, 127);
    else if (to == kGraySpace)
        result[1] = result[2] = 0;
    for (int i = 0; i < 3; ++i)
        components[i] = int16_t(result[i]);
    components[3] = 0;
    return noErr;
}

namespace
{
// full is the sample value that stands for 1.0. The fourth sample of a colour is neither read nor
// changed.
template <typename Sample>
SPErr ColourConverterConvertBlock(int16_t from, int16_t to, Sample* colours, int32_t count, float full)
{
    if (!colours || count < 0)
        return paramErr;
    if (from == to)
        return noErr;
    if (!CPSColourConverter::Converts(from) || !CPSColourConverter::Converts(to))
        return kPIChannelPortNotImplemented;
    for (int32_t k = 0; k < count; ++k)
    {
        // The index is widened before the multiplication, since count times 4 can exceed 32 bits.
        Sample* c = colours + size_t(k) * 4;
        float unit[3] = {}, rgb[3] = {}, out[3] = {};
        for (int i = 0; i < 3; ++i)
            unit[i] = float(c[i]) / full;
        // Both functions accept the same five spaces as Converts, so this does not stop a block
        // halfway.
        if (!CPSColourConverter::UnitToRGB(from, unit, rgb) || !CPSColourConverter::RGBToUnit(to, rgb, out))
            return kPIChannelPortNotImplemented;
        for (int i = 0; i < 3; ++i)
            c[i] = Sample(ColourConverterRound(out[i] * full));
        // Hue one full turn round is hue 0.
        if ((to == CPSColourConverter::kHSBSpace || to == CPSColourConverter::kHSLSpace) && float(c[0]) >= full)
            c[0] = 0;
    }
    return noErr;
}
} // namespace

SPErr CPSColourConverter::Convert8(int16_t from, int16_t to, uint8_t* colours, int32_t count)
{
    return ColourConverterConvertBlock(from, to, colours, count, 255.0f);
}

// Samples above 32768 fit the type but are clamped when converted: 65535 counts as 1.0 and comes
// back as at most 32768.
SPErr CPSColourConverter::Convert16(int16_t from, int16_t to, uint16_t* colours, int32_t count)
{
    return ColourConverterConvertBlock(from, to, colours, count, 32768.0f);
}
