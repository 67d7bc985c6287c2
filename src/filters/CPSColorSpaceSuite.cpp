#include "CPSColorSpaceSuite.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CPSChannelPortSuite.h"

CPSColorSpaceSuite& CPSColorSpaceSuite::Instance()
{
    static CPSColorSpaceSuite suite;
    return suite;
}

void CPSColorSpaceSuite::SetupProcPointers(CPSFilter* filter)
{
    m_Suite = PSColorSpaceSuite1{Make,         Delete,         StuffComponents,  ExtractComponents,
                                 StuffXYZ,     ExtractXYZ,     Convert8,         Convert16,
                                 GetNativeSpace, IsBookColor,  ExtractColorName, PickColor,
                                 Convert8to16, Convert16to8,   ConvertToMonitorRGB, Convert32to8};
    m_pFilter = filter;
}

SPErr CPSColorSpaceSuite::Make(ColorID* colour)
{
    if (!colour)
        return paramErr;
    auto* block = new (std::nothrow) unsigned char[kPSColorSize]();
    *colour = reinterpret_cast<ColorID>(block);
    return block ? 0 : kSPOutOfMemoryError;
}

SPErr CPSColorSpaceSuite::Delete(ColorID* colour)
{
    if (colour && *colour)
    {
        delete[] reinterpret_cast<unsigned char*>(*colour);
        *colour = nullptr;
    }
    return 0;
}

SPErr CPSColorSpaceSuite::StuffComponents(ColorID, int16_t, uint8_t, uint8_t, uint8_t, uint8_t)
{
    return 0;
}

SPErr CPSColorSpaceSuite::ExtractComponents(ColorID, int16_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*, Boolean*)
{
    return kCannot;
}

SPErr CPSColorSpaceSuite::StuffXYZ(ColorID, const void*)
{
    return 0;
}

SPErr CPSColorSpaceSuite::ExtractXYZ(ColorID, void*)
{
    return kCannot;
}

SPErr CPSColorSpaceSuite::Convert8(int16_t inSpace, int16_t outSpace, void*, int16_t)
{
    return inSpace == outSpace ? 0 : kCannot;
}

SPErr CPSColorSpaceSuite::Convert16(int16_t inSpace, int16_t outSpace, void*, int16_t)
{
    return inSpace == outSpace ? 0 : kCannot;
}

SPErr CPSColorSpaceSuite::GetNativeSpace(ColorID, int16_t*)
{
    return kCannot;
}

SPErr CPSColorSpaceSuite::IsBookColor(ColorID, Boolean* isBook)
{
    // No colour of this host comes from a colour book.
    if (!isBook)
        return paramErr;
    *isBook = 0;
    return 0;
}

SPErr CPSColorSpaceSuite::ExtractColorName(ColorID, ASZString* name)
{
    if (name)
        *name = nullptr;
    return kCannot;
}

SPErr CPSColorSpaceSuite::PickColor(ColorID*, ASZString)
{
    return kCannot;
}

SPErr CPSColorSpaceSuite::Convert8to16(void* in, void* out, int16_t count)
{
    if (!in || !out || count < 0)
        return paramErr;
    const auto* from = static_cast<const uint8_t*>(in);
    auto* to = static_cast<uint16_t*>(out);
    for (int32_t i = 0; i < count * 4; ++i)
        to[i] = CPSChannelPortSuite::Sample8To16(from[i]);
    return 0;
}

SPErr CPSColorSpaceSuite::Convert16to8(void* in, void* out, int16_t count)
{
    if (!in || !out || count < 0)
        return paramErr;
    const auto* from = static_cast<const uint16_t*>(in);
    auto* to = static_cast<uint8_t*>(out);
    for (int32_t i = 0; i < count * 4; ++i)
        to[i] = CPSChannelPortSuite::Sample16To8(std::min<uint32_t>(from[i], 32768));
    return 0;
}

SPErr CPSColorSpaceSuite::ConvertToMonitorRGB(int16_t, void* in, void* out, int16_t count)
{
    if (in && out && count > 0)
        std::memmove(out, in, size_t(count) * 4);
    return 0;
}

SPErr CPSColorSpaceSuite::Convert32to8(void*, void*, int16_t)
{
    return kCannot;
}
