#include "CColourAdjust.h"

#include <algorithm>
#include <cmath>

#include "CColourSpace.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CPixel.h"

namespace
{
// A real rounded half away from zero; the channels here are never negative
// but a formula's far end may step just past 0 or 1.
inline uint32_t ToByte(float c)
{
    const float v = c * 255.0f;
    const long r = long(v >= 0.0f ? v + 0.5f : v - 0.5f);
    return uint32_t(std::clamp(r, 0L, 255L));
}

inline long RoundHalfAway(float v)
{
    return long(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

inline uint32_t Channels(uint32_t pixel, const uint8_t* table)
{
    return (pixel & 0xFF000000u) | uint32_t(table[(pixel >> 16) & 0xFF]) << 16 |
           uint32_t(table[(pixel >> 8) & 0xFF]) << 8 | table[pixel & 0xFF];
}

// Where the colours come from: the cells themselves, or the layer as the
// renderer draws it (Flatten, whose cells come out flat).
struct SFromCells
{
};
struct SFromRendered
{
};
} // namespace

CColourAdjust::CColourAdjust(const SSettings& settings) : m_sSettings(settings)
{
    m_fHueStep = settings.m_rSaturation != 0.0f || settings.m_rHueShift != 0.0f;
    for (uint32_t c = 0; c < 256; ++c)
    {
        m_aBrightness[c] = uint8_t(BrightnessChannel(settings.m_rBrightness, c));
        m_aContrast[c] = uint8_t(ContrastChannel(settings.m_rContrast, settings.m_rBrightness, c));
    }
    for (uint32_t c = 0; c < 256; ++c)
        m_aBoth[c] = m_aContrast[m_aBrightness[c]];
}

uint32_t CColourAdjust::BrightnessChannel(float brightness, uint32_t channel)
{
    const float b = brightness;
    float c = float(channel) / 255.0f;
    if (b > 0.0f)
    {
        const float k = std::min(2.0f * b * 0.3f + 0.5f, 0.8f);
        const float f = 1.0f / k - 2.0f;
        c = c / ((1.0f - c) * f + 1.0f);
        if (b > 0.5f)
            c = c + (1.0f - c) * 2.0f * (b - 0.5f);
        return ToByte(c);
    }
    if (b < 0.0f)
    {
        // The floor stays just below 0.2, where 1 / k − 2 would reach 3.
        const float k = std::max(2.0f * b * 0.3f + 0.5f, 0.19999999f);
        const float f = 1.0f / k - 2.0f;
        c = c / ((1.0f - c) * f + 1.0f);
        if (b < -0.5f)
            c = c * (2.0f * b + 2.0f);
        return ToByte(c);
    }
    return channel;
}

uint32_t CColourAdjust::ContrastChannel(float contrast, float brightness, uint32_t channel)
{
    if (contrast > 0.0f)
    {
        const float g = contrast >= 0.9999f ? 0.49995f : contrast * 0.5f;
        const float f = 1.0f / (0.5f - g) - 2.0f;
        const float c = float(channel) / 255.0f;
        const float d = (1.0f - 2.0f * c) * f;
        return ToByte(c < 0.5f ? c / (d + 1.0f) : (d - c) / (d - 1.0f));
    }
    // Towards the grey the brightness names, by a weight of 0 to 256 found
    // without a division: n * 0x810101 >> 23 maps 0..255 onto 0..256.
    const uint32_t grey = uint32_t(std::clamp(RoundHalfAway((brightness + 1.0f) * 127.5f), 0L, 255L));
    const uint32_t n = uint32_t(std::clamp(RoundHalfAway(-contrast * 255.0f), 0L, 255L));
    const uint32_t w = (n * 0x810101u) >> 23;
    const uint32_t c = channel;
    return c > grey ? c - (((c - grey) * w) >> 8) : c + (((grey - c) * w) >> 8);
}

uint32_t CColourAdjust::HueStep(uint32_t pixel) const
{
    float h = 0.0f, l = 0.0f, s = 0.0f;
    CColourSpace::RGBtoHLS(float((pixel >> 16) & 0xFF) / 255.0f, float((pixel >> 8) & 0xFF) / 255.0f,
                           float(pixel & 0xFF) / 255.0f, h, l, s);
    const float S = m_sSettings.m_rSaturation;
    const bool midLightness = l > 0.0f && l < 1.0f;
    bool eligible = midLightness && s > 0.0f;
    // Black and white never take a hue; a mid grey does when colourising.
    if (!eligible && midLightness && s == 0.0f && m_sSettings.m_fColourize && S > 0.0f)
    {
        h = m_sSettings.m_rColourizeHue;
        eligible = true;
    }
    if (!eligible)
        return pixel;
    h = std::fmod(h + m_sSettings.m_rHueShift, 1.0f);
    if (h < 0.0f)
        h += 1.0f;
    if (S > 0.0f)
        s = S * S * (1.0f - s) + s;
    else if (S < 0.0f)
        s = s * (1.0f + S);
    CPixel adjusted(pixel);
    adjusted.SetHLS(h, l, s);
    return adjusted.Value();
}

template <bool kHueStep> uint32_t CColourAdjust::AdjustPixel(uint32_t pixel) const
{
    if (!(pixel >> 24))
        return 0;
    if constexpr (!kHueStep)
        return Channels(pixel, m_aBoth);
    else
        return Channels(HueStep(Channels(pixel, m_aBrightness)), m_aContrast);
}

uint32_t CColourAdjust::Adjust(uint32_t pixel) const
{
    return m_fHueStep ? AdjustPixel<true>(pixel) : AdjustPixel<false>(pixel);
}

namespace
{
// The hue step is slow beside the tables, and paint comes in runs of one
// colour: the pixel before is remembered. (0 gives 0, so the start needs no
// flag.)
template <bool kHueStep> inline uint32_t Memo(const CColourAdjust& adjust, uint32_t pixel, uint32_t& lastIn,
                                              uint32_t& lastOut)
{
    if constexpr (!kHueStep)
        return adjust.AdjustPixel<false>(pixel);
    else
    {
        if (pixel != lastIn)
        {
            lastIn = pixel;
            lastOut = adjust.AdjustPixel<true>(pixel);
        }
        return lastOut;
    }
}

// One loop per combination: the table-only pixel or the one through hue and
// lightness, from the cells or from the rendered layer.
template <bool kHueStep, class TSource> struct SLoop;

template <bool kHueStep> struct SLoop<kHueStep, SFromCells>
{
    static void Run(const CColourAdjust& adjust, CLayer* destination, CLayer* source, const gCRect& rect)
    {
        uint32_t lastIn = 0, lastOut = 0;
        CPaintCellNav from(&source->PaintCellMap(), &rect);
        const bool inPlace = destination == source;
        CPaintCellNav to(&destination->PaintCellMap(), &rect);
        for (int32_t y = 0; y < rect.Height(); ++y)
        {
            from.StartAt(0, y);
            if (!inPlace)
                to.StartAt(0, y);
            for (int32_t x = 0; x < rect.Width(); ++x)
            {
                CPaintCell* cell = from.GetNext(1);
                if (!cell || cell->IsEmpty())
                {
                    if (!inPlace)
                        (void)to.GetNext(1);
                    continue;
                }
                CPaintCell* written = inPlace ? cell : to.GetNext(0);
                if (!written)
                    continue;
                const uint32_t colour = Memo<kHueStep>(adjust, cell->m_pxColour.Value(), lastIn, lastOut);
                if (!inPlace)
                    *written = *cell;
                written->m_pxColour = CPixel(colour);
            }
        }
    }
};

template <bool kHueStep> struct SLoop<kHueStep, SFromRendered>
{
    static void Run(const CColourAdjust& adjust, CLayer* destination, CImNav& rendered, const gCRect& rect)
    {
        uint32_t lastIn = 0, lastOut = 0;
        CPaintCellNav to(&destination->PaintCellMap(), &rect);
        for (int32_t y = 0; y < rect.Height(); ++y)
        {
            const CPixel* row = rendered.Row(y);
            to.StartAt(0, y);
            for (int32_t x = 0; x < rect.Width(); ++x)
            {
                const uint32_t pixel = row[x].Value();
                if (!(pixel >> 24))
                {
                    (void)to.GetNext(1);
                    continue;
                }
                CPaintCell* cell = to.GetNext(0);
                if (!cell)
                    continue;
                cell->m_pxColour = CPixel(Memo<kHueStep>(adjust, pixel, lastIn, lastOut));
                cell->m_nHeight = 0;
                cell->m_nShine = 0;
                cell->m_nMetal = 0;
            }
        }
    }
};
} // namespace

void CColourAdjust::AdjustCells(CLayer* destination, CLayer* source, const gCRect& rect) const
{
    if (!destination || !source || rect.IsEmpty())
        return;
    if (m_fHueStep)
        SLoop<true, SFromCells>::Run(*this, destination, source, rect);
    else
        SLoop<false, SFromCells>::Run(*this, destination, source, rect);
}

long CColourAdjust::AdjustRendered(CLayer* destination, CImage* rendered, const gCRect& rect) const
{
    if (!destination || !rendered || rect.IsEmpty())
        return 0;
    CImNav from(rendered, &rect);
    if (!from.GetPixels())
        return 5;
    if (m_fHueStep)
        SLoop<true, SFromRendered>::Run(*this, destination, from, rect);
    else
        SLoop<false, SFromRendered>::Run(*this, destination, from, rect);
    return 0;
}
