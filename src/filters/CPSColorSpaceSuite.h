#pragma once
#include "FilterPluginAbi.h"

class CPSFilter;

// Colours for plug-ins. Colours are blocks the plug-in owns from Make to
// Delete. Conversions between RGB, HSB, HSL, L*a*b* and grey are made by
// CPSColourConverter; a procedure that would answer a value the host cannot
// work out (another space, a colour's name) reports that it cannot rather
// than succeeding with nothing written.
class CPSColorSpaceSuite
{
public:
    static constexpr SPErr kCannot = kPIChannelPortNotImplemented;

    static CPSColorSpaceSuite& Instance();
    void SetupProcPointers(CPSFilter* filter);

    static SPErr Make(ColorID* colour);
    static SPErr Delete(ColorID* colour);
    // A colour keeps the space it was stuffed in and four 8-bit components
    // in that space (CPSColourConverter's 8-bit form); it is extracted in any
    // space the converter takes, the chosen space (-1) being its own.
    static SPErr StuffComponents(ColorID colour, int16_t space, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
    static SPErr ExtractComponents(ColorID colour, int16_t space, uint8_t* c0, uint8_t* c1, uint8_t* c2,
                                   uint8_t* c3, Boolean* inGamut);
    static SPErr StuffXYZ(ColorID colour, const void* xyz);
    static SPErr ExtractXYZ(ColorID colour, void* xyz);
    static SPErr Convert8(int16_t inSpace, int16_t outSpace, void* colours, int16_t count);
    static SPErr Convert16(int16_t inSpace, int16_t outSpace, void* colours, int16_t count);
    static SPErr GetNativeSpace(ColorID colour, int16_t* space);
    static SPErr IsBookColor(ColorID colour, Boolean* isBook);
    static SPErr ExtractColorName(ColorID colour, ASZString* name);
    static SPErr PickColor(ColorID* colour, ASZString prompt);
    // Four components a colour, 8 bits to the 16-bit range 0..32768 and back.
    static SPErr Convert8to16(void* in, void* out, int16_t count);
    static SPErr Convert16to8(void* in, void* out, int16_t count);
    static SPErr ConvertToMonitorRGB(int16_t space, void* in, void* out, int16_t count);
    static SPErr Convert32to8(void* in, void* out, int16_t count);

    // Handlers of the record's colour-services callback. Each answers the
    // colour in the space the plug-in asked for, or an error with the
    // colour left as it was.
    // A colour chosen during a run: no picker is shown, the colour stays.
    static OSErr ColourPicker(ColorServicesInfo& info);
    static OSErr ConvertSpace(ColorServicesInfo& info);
    static OSErr SamplePoint(ColorServicesInfo& info);
    // The current (0) or paper (1) colour of the running filter's record.
    static OSErr GetForeBackColour(ColorServicesInfo& info);
    // The components, in sourceSpace, brought into RGB (sourceSpace becomes
    // RGB).
    static OSErr EnsureSpaceRGB(ColorServicesInfo& info);
    // The components, in RGB, brought into resultSpace; the chosen space
    // (-1) answers RGB and names it in resultSpace.
    static OSErr SetReturnColourSpace(ColorServicesInfo& info);

    PSColorSpaceSuite1 m_Suite{};
    CPSFilter* m_pFilter = nullptr;

private:
    CPSColorSpaceSuite() = default;
};
