#include <algorithm>

#include "BackbonePayload.h"
#include "CVTLBackbone.h"
#include "MessageIds.h"

using BackbonePayload::AsValue;
using BackbonePayload::Payload;

// Named, so that its helpers never meet another file's in a unity build.
namespace backbonecolour
{
float Unit(float value)
{
    // NaN goes to 0.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// The colour requests of one colour: as a point, as red, green, blue, as
// hue, lightness, saturation, as alpha, as a pixel. The main colour's come
// first, the secondary colour's five ids later.
enum EColourForm
{
    kPoint,
    kRGB,
    kHLS,
    kAlpha,
    kPixel,
};

// Reads (set) or writes (get) one form of a colour.
void Exchange(CColourHi::CColourPoint& colour, EColourForm form, int64_t value, long flag)
{
    switch (form)
    {
    case kPoint:
        flag ? void(colour = *Payload<CColourHi::CColourPoint>(value))
             : void(*Payload<CColourHi::CColourPoint>(value) = colour);
        break;
    case kRGB:
    {
        float* rgb = Payload<float>(value);
        if (flag)
            colour.SetRGB(rgb[0], rgb[1], rgb[2]);
        else
            rgb[0] = colour.m_rRed, rgb[1] = colour.m_rGreen, rgb[2] = colour.m_rBlue;
        break;
    }
    case kHLS:
    {
        float* hls = Payload<float>(value);
        if (flag)
            colour.SetHLS(hls[0], hls[1], hls[2]);
        else
            hls[0] = colour.m_rHue, hls[1] = colour.m_rLightness, hls[2] = colour.m_rSaturation;
        break;
    }
    case kAlpha:
        flag ? void(colour.m_rAlpha = Unit(*Payload<float>(value)))
             : void(*Payload<float>(value) = colour.m_rAlpha);
        break;
    case kPixel:
    {
        // Painting colours are always opaque.
        CPixel pixel = colour.Pixel();
        pixel.SetAlpha(0xFF);
        *Payload<CPixel>(value) = pixel;
        break;
    }
    }
}
} // namespace backbonecolour

bool CVTLBackbone::HandleColourRequest(uint32_t id, const void* data, int64_t value, long flag,
                                       long& result)
{
    if (id == msgSetCurrentMetallicity)
    {
        if (auto* p = Payload<float>(value))
            flag ? void(m_sColourState.m_rMetallic = backbonecolour::Unit(*p))
                 : void(*p = m_sColourState.m_rMetallic);
        result = Relay(id, data, value, flag);
        return true;
    }
    if (id < msgColourState || id > msgSecondaryColourPixel)
        return false;
    if (value == 0)
    {
        result = Relay(id, data, value, flag);
        return true;
    }
    if (id == msgColourState)
    {
        auto* state = Payload<CColourHi>(value);
        if (!flag)
        {
            *state = m_sColourState;
            return result = 0, true;
        }
        const float metallic = m_sColourState.m_rMetallic;
        m_sColourState = *state;
        (void)Own(msgColourChanged, AsValue(&m_sColourState), 1, data); // the tools follow it
        if (m_sColourState.m_rMetallic != metallic)
            (void)Notify(msgSetCurrentMetallicity, AsValue(&m_sColourState.m_rMetallic));
        return result = 0, true;
    }
    const bool secondary = id >= msgSecondaryColour;
    const auto form = backbonecolour::EColourForm(id - (secondary ? msgSecondaryColour : msgCurrentColour));
    CColourHi::CColourPoint& colour =
        secondary ? m_sColourState.m_colSecondary : m_sColourState.m_colMain;
    if (form == backbonecolour::kPixel && flag)
    {
        result = Relay(id, data, value, flag);
        return true;
    }
    backbonecolour::Exchange(colour, form, value, flag);
    result = flag ? Own(msgColourChanged, AsValue(&m_sColourState), 1, data) : 0;
    return true;
}
