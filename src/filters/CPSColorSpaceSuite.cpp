#include "CPSColorSpaceSuite.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CPSChannelPortSuite.h"
#include "CPSColourConverter.h"
#include "CPSFilter.h"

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

SPErr CPSColorSpaceSuite::Convert8(int16_t inSpace, int16_t outSpace, void* colours, int16_t count)
{
    return CPSColourConverter::Convert8(inSpace, outSpace, static_cast<uint8_t*>(colours), count);
}

SPErr CPSColorSpaceSuite::Convert16(int16_t inSpace, int16_t outSpace, void* colours, int16_t count)
{
    return CPSColourConverter::Convert16(inSpace, outSpace, static_cast<uint16_t*>(colours), count);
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

OSErr CPSColorSpaceSuite::ColourPicker(ColorServicesInfo&)
{
    return CPSFilter::m_pThisFilter ? OSErr(noErr) : OSErr(paramErr);
}

OSErr CPSColorSpaceSuite::EnsureSpaceRGB(ColorServicesInfo& info)
{
    const OSErr err =
        CPSColourConverter::ConvertComponents(info.sourceSpace, CPSColourConverter::kRGBSpace, info.colorComponents);
    if (err == noErr)
        info.sourceSpace = CPSColourConverter::kRGBSpace;
    return err;
}

OSErr CPSColorSpaceSuite::SetReturnColourSpace(ColorServicesInfo& info)
{
    const int16_t space =
        info.resultSpace == CPSColourConverter::kChosenSpace ? int16_t(CPSColourConverter::kRGBSpace) : info.resultSpace;
    const OSErr err = CPSColourConverter::ConvertComponents(CPSColourConverter::kRGBSpace, space, info.colorComponents);
    if (err == noErr)
        info.resultSpace = space;
    return err;
}

OSErr CPSColorSpaceSuite::ConvertSpace(ColorServicesInfo& info)
{
    // Asked for the chosen space, the colour is already in it.
    if (info.resultSpace == CPSColourConverter::kChosenSpace || info.resultSpace == info.sourceSpace)
        return noErr;
    // Both spaces are checked first so that a refusal leaves the colour whole.
    if (!CPSColourConverter::Converts(info.sourceSpace) || !CPSColourConverter::Converts(info.resultSpace))
        return errPlugInHostInsufficient;
    const OSErr err = EnsureSpaceRGB(info);
    return err != noErr ? err : SetReturnColourSpace(info);
}

OSErr CPSColorSpaceSuite::SamplePoint(ColorServicesInfo&)
{
    // Nothing on screen is sampled for a plug-in: refused, so the plug-in
    // does not take its own colour for a sampled one.
    return errPlugInHostInsufficient;
}

OSErr CPSColorSpaceSuite::GetForeBackColour(ColorServicesInfo& info)
{
    const int32_t which = info.selectorParameter.specialColorID;
    if (which != 0 && which != 1)
        return errPlugInHostInsufficient;
    const int16_t space =
        info.resultSpace == CPSColourConverter::kChosenSpace ? int16_t(CPSColourConverter::kRGBSpace) : info.resultSpace;
    if (!CPSColourConverter::Converts(space))
        return errPlugInHostInsufficient;
    const uint8_t* c = which == 0 ? CPSFilter::m_sFRec.foreColor : CPSFilter::m_sFRec.backColor;
    for (int i = 0; i < 3; ++i)
        info.colorComponents[i] = c[i];
    info.colorComponents[3] = 0;
    info.sourceSpace = CPSColourConverter::kRGBSpace;
    return SetReturnColourSpace(info);
}
