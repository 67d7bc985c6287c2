#pragma once
#include <cstdint>

#include "FilterPluginAbi.h"

// Colour conversions a plug-in may ask of the host, between RGB, HSB, HSL,
// L*a*b* and grey. Every conversion goes through RGB, using the colour
// models of the image library, so that a plug-in sees the same hue and
// lightness the painter's own colour tools show.
//
// Each space has a unit form of three reals 0..1 (grey uses only the first):
// RGB as sRGB-encoded channels; HSB and HSL as hue (0 red, 1/3 green, 2/3
// blue), saturation, then brightness or lightness; L*a*b* as L*/100 and
// (a* + 128)/255, (b* + 128)/255. The plug-in interface encodes a colour in
// three ways:
//  - colour-services components (int16): RGB, grey, saturation, brightness
//    and lightness 0..255, hue 0..359 degrees, L 0..255 (L* 0..100), a and
//    b -128..127;
//  - 8-bit colours (four bytes each): the unit form times 255;
//  - 16-bit colours (four samples each): the unit form times 32768.
// CMYK, XYZ and any other space are not converted: asking for them is an
// error and leaves the colour as it was.
class CPSColourConverter
{
public:
    enum : int16_t
    {
        kChosenSpace = -1,
        kRGBSpace = 0,
        kHSBSpace = 1,
        kCMYKSpace = 2,
        kLabSpace = 3,
        kGraySpace = 4,
        kHSLSpace = 5,
        kXYZSpace = 6
    };

    CPSColourConverter() = delete;

    [[nodiscard]] static bool Converts(int16_t space);

    // Unit forms; false (nothing written) for a space that is not converted.
    [[nodiscard]] static bool UnitToRGB(int16_t space, const float in[3], float rgb[3]);
    [[nodiscard]] static bool RGBToUnit(int16_t space, const float rgb[3], float out[3]);

    // Colour-services components, converted in place. The same space is
    // always answered (untouched); otherwise errPlugInHostInsufficient and
    // the components unchanged when either space is not converted.
    [[nodiscard]] static OSErr ConvertComponents(int16_t from, int16_t to, int16_t components[4]);

    // count colours of four 8-bit or four 16-bit samples, converted in
    // place; paramErr for a null block or a negative count,
    // kPIChannelPortNotImplemented (nothing written) for a space that is
    // not converted.
    [[nodiscard]] static SPErr Convert8(int16_t from, int16_t to, uint8_t* colours, int32_t count);
    [[nodiscard]] static SPErr Convert16(int16_t from, int16_t to, uint16_t* colours, int32_t count);
};
