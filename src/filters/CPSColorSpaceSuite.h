#pragma once
#include "FilterPluginAbi.h"

class CPSFilter;

// Colours for plug-ins. Colours are blocks the plug-in owns from Make to
// Delete; the host converts no colour spaces, so a procedure that would
// answer a converted value reports that it cannot rather than succeeding
// with nothing written.
class CPSColorSpaceSuite
{
public:
    static constexpr SPErr kCannot = kPIChannelPortNotImplemented;

    static CPSColorSpaceSuite& Instance();
    void SetupProcPointers(CPSFilter* filter);

    static SPErr Make(ColorID* colour);
    static SPErr Delete(ColorID* colour);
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

    PSColorSpaceSuite1 m_Suite{};
    CPSFilter* m_pFilter = nullptr;

private:
    CPSColorSpaceSuite() = default;
};
