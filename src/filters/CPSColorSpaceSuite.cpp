/*
 * Gives plug-ins colour handling by two routes: a table of static procedures that work on opaque
 * colour blocks and packed sample arrays, and handlers that answer a ColorServicesInfo request in
 * place. Both leave the arithmetic between spaces to CPSColourConverter, while changes of sample
 * depth use the conversions of CPSChannelPortSuite. A block belongs to the plug-in from Make to
 * Delete and carries its own space, so a later extraction knows what to convert from. The request
 * handlers go through RGB: EnsureSpaceRGB brings the components there and SetReturnColourSpace
 * takes them on to the space asked for.
 */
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
    // Filled by position, so the order must follow the members of PSColorSpaceSuite1. Swapping two
    // procedures of the same signature, such as Convert8 and Convert16, would still compile.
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
    // The trailing parentheses zero the block. With nothrow, a failed allocation becomes a null
    // colour and an error code instead of an exception passing into the plug-in.
    auto* block = new (std::nothrow) unsigned char[kPSColorSize]();
    *colour = reinterpret_cast<ColorID>(block);
    return block ? 0 : kSPOutOfMemoryError;
}

SPErr CPSColorSpaceSuite::Delete(ColorID* colour)
{
    if (colour && *colour)
    {
        // Must match the array new of unsigned char in Make. Clearing the caller's variable makes
        // a second Delete through it harmless, but other copies of the ColorID are left dangling.
        delete[] reinterpret_cast<unsigned char*>(*colour);
        *colour = nullptr;
    }
    return 0;
}

namespace
{
// What a colour block made by Make holds: its space, then its four 8-bit
// components. A new, zeroed block is RGB black.
struct SColorSpaceSuiteColour
{
    int16_t space;
    uint8_t components[4];
};
// Both memcpy directions move sizeof held bytes, so a larger struct would run past the allocation.
static_assert(sizeof(SColorSpaceSuiteColour) <= kPSColorSize, "a colour fits its block");
} // namespace

SPErr CPSColorSpaceSuite::StuffComponents(ColorID colour, int16_t space, uint8_t c0, uint8_t c1, uint8_t c2,
                                          uint8_t c3)
{
    if (!colour)
        return paramErr;
    // A colour in a space the host cannot convert could never be read back.
    if (!CPSColourConverter::Converts(space))
        return kCannot;
    SColorSpaceSuiteColour held{space, {c0, c1, c2, c3}};
    std::memcpy(colour, &held, sizeof held);
    return 0;
}

SPErr CPSColorSpaceSuite::ExtractComponents(ColorID colour, int16_t space, uint8_t* c0, uint8_t* c1, uint8_t* c2,
                                            uint8_t* c3, Boolean* inGamut)
{
    if (!colour || !c0 || !c1 || !c2 || !c3)
        return paramErr;
    SColorSpaceSuiteColour held{};
    std::memcpy(&held, colour, sizeof held);
    // The chosen space here means the one the colour is held in. Conversion runs on a local copy,
    // so the block keeps its value and a failure leaves the outputs unwritten.
    const int16_t wanted = space == CPSColourConverter::kChosenSpace ? held.space : space;
    uint8_t out[4] = {held.components[0], held.components[1], held.components[2], held.components[3]};
    if (const SPErr err = CPSColourConverter::Convert8(held.space, wanted, out, 1))
        return err;
    *c0 = out[0], *c1 = out[1], *c2 = out[2], *c3 = out[3];
    if (inGamut)
        *inGamut = 1;
    return 0;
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

SPErr CPSColorSpaceSuite::GetNativeSpace(ColorID colour, int16_t* space)
{
    if (!colour || !space)
        return paramErr;
    SColorSpaceSuiteColour held{};
    std::memcpy(&held, colour, sizeof held);
    *space = held.space;
    return 0;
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
    // The count is in colours of four samples each; a sample of 128 becomes 16448. Output is twice
    // as wide as input, so the buffers must not overlap: writing to[0] in place would destroy
    // from[1] before it is read.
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
    // Samples above 32768 are clamped because the narrowing would wrap: 65535 would scale to 510
    // and be stored as 254, whereas clamped it gives 255.
    for (int32_t i = 0; i < count * 4; ++i)
        to[i] = CPSChannelPortSuite::Sample16To8(std::min<uint32_t>(from[i], 32768));
    return 0;
}

SPErr CPSColorSpaceSuite::ConvertToMonitorRGB(int16_t, void* in, void* out, int16_t count)
{
    // The count is tested before the cast, since a negative one would turn into a huge size. With
    // memmove, in and out may be the same buffer.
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
    // The space is relabelled only after success, so a refused request still names the space it
    // came with.
    if (err == noErr)
        info.sourceSpace = CPSColourConverter::kRGBSpace;
    return err;
}

OSErr CPSColorSpaceSuite::SetReturnColourSpace(ColorServicesInfo& info)
{
    // Expects the components to be RGB already and does not consult sourceSpace. The chosen space
    // resolves to RGB and is written back on success, so the plug-in learns which space it
    // received.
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
    // The order matters, as the second step takes its input for RGB. If the first fails, its error
    // is returned and resultSpace stays as asked.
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
    // The space is resolved and checked before any component is overwritten, so a refusal here
    // leaves the request as it came.
    const int16_t space =
        info.resultSpace == CPSColourConverter::kChosenSpace ? int16_t(CPSColourConverter::kRGBSpace) : info.resultSpace;
    if (!CPSColourConverter::Converts(space))
        return errPlugInHostInsufficient;
    const uint8_t* c = which == 0 ? CPSFilter::m_sFRec.foreColor : CPSFilter::m_sFRec.backColor;
    for (int i = 0; i < 3; ++i)
        info.colorComponents[i] = c[i];
    // Only three components come from the filter record; the fourth is cleared so that nothing
    // from the request's earlier colour remains in it.
    info.colorComponents[3] = 0;
    info.sourceSpace = CPSColourConverter::kRGBSpace;
    return SetReturnColourSpace(info);
}
