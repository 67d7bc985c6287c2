#include "CLayerBlend.h"

#include <algorithm>
#include <array>

#include <immintrin.h>

#include "CColourSpace.h"
#include "PixelGamma.h"

namespace
{
using Proc = CLayerBlend::PixelBlendProc;

// --- Channel formulas: b the base's channel, t the top's, both 0..255 ---
// Each policy states one mode's channel result; the frame below applies it
// to red, green and blue. Signed arithmetic throughout: right shifts of a
// negative value round toward minus infinity, which soft light relies on.
struct SChannelMode
{
    static constexpr bool kColour = false;
    static constexpr bool kWash = false;
};

inline int32_t Clamp(int32_t v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

struct BlendDarken : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t) { return b < t ? b : t; }
};
struct BlendLighten : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t) { return b > t ? b : t; }
};
// 0x10202 / 2^24 is 1/255 close enough that 255 × 255 stays 255.
struct BlendMultiply : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t)
    {
        return int32_t((uint32_t(b * t) * 0x10202u) >> 24);
    }
};
struct BlendScreen : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t)
    {
        return 255 - int32_t((uint32_t((255 - b) * (255 - t)) * 0x10202u) >> 24);
    }
};
// Overlay and hard light share the arithmetic; one asks the base which half
// it lies in, the other the top.
inline int32_t HardLightOf(int32_t b, int32_t t, bool low)
{
    return low ? (b * (t + 1)) >> 7 : 255 - (((255 - b) * (256 - t)) >> 7);
}
struct BlendOverlay : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t) { return HardLightOf(b, t, b <= 127); }
};
struct BlendHardLight : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t) { return HardLightOf(b, t, t <= 127); }
};
struct BlendSoftLight : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t)
    {
        const int32_t q = (b * (b + 1)) >> 8;
        return b - (((b - q) * (128 - t)) >> 7);
    }
};
struct BlendDifference : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t) { return t > b ? t - b : b - t; }
};
struct BlendExclusion : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t) { return b + t - ((b * t) >> 7); }
};
struct BlendDodge : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t)
    {
        if (t == 255)
            return 255;
        const int32_t v = (b * 256) / (255 - t);
        return v > 255 ? 255 : v;
    }
};
struct BlendBurn : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t)
    {
        if (t == 0)
            return 0;
        const int32_t v = 255 - ((255 - b) * 256) / t;
        return v < 0 ? 0 : v;
    }
};
struct BlendLinearBurn : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t)
    {
        const int32_t v = b + t - 255;
        return v < 0 ? 0 : v;
    }
};
struct BlendLinearDodge : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t)
    {
        const int32_t v = b + t;
        return v > 255 ? 255 : v;
    }
};
struct BlendVividLight : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t)
    {
        if (t <= 127)
            return t == 0 ? 0 : Clamp(255 - ((255 - b) * 128) / t);
        return t == 255 ? 255 : Clamp((b * 128) / (255 - t));
    }
};
struct BlendLinearLight : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t) { return Clamp(b + 2 * t - 255); }
};
struct BlendPinLight : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t)
    {
        if (t <= 127)
            return b < 2 * t ? b : 2 * t;
        return b > 2 * t - 255 ? b : 2 * t - 255;
    }
};
struct BlendHardMix : SChannelMode
{
    static int32_t Channel(int32_t b, int32_t t, int32_t) { return t < 255 - b ? 0 : 255; }
};
// A thin wash darkens like a linear burn, a little more the more opaque it
// is; the frame then pulls it toward the wash's own colour by its alpha.
struct BlendWaterColour : SChannelMode
{
    static constexpr bool kWash = true;
    static int32_t Channel(int32_t b, int32_t t, int32_t at)
    {
        const int32_t v = b + t - 255 - (at >> 2);
        return v < 0 ? 0 : v;
    }
};

// --- Colour modes: the three channels together, in single precision ---
struct SColourMode
{
    static constexpr bool kColour = true;
    static constexpr bool kWash = false;
};

inline float Unit(uint32_t channel)
{
    return float(channel) / 255.0f;
}

// Nearest, halves away from zero; a result a rounding step outside 0..1
// must not wrap into the neighbouring byte.
inline uint32_t Byte(float unit)
{
    const float v = unit * 255.0f;
    if (v <= 0.0f)
        return 0;
    const auto n = uint32_t(v + 0.5f);
    return n > 255 ? 255 : n;
}

inline uint32_t Rgb(float red, float green, float blue)
{
    return Byte(red) << 16 | Byte(green) << 8 | Byte(blue);
}

// Each returns false when the result is the base itself, with no correction
// and no final composite.
struct BlendHue : SColourMode
{
    static bool Colour(CPixel base, CPixel top, uint32_t& rgb)
    {
        float ht, lt, st, hb, lb, sb;
        CColourSpace::RGBtoHLS(Unit(top.R()), Unit(top.G()), Unit(top.B()), ht, lt, st);
        // A grey has no hue to give.
        if (st == 0.0f)
            return false;
        CColourSpace::RGBtoHLS(Unit(base.R()), Unit(base.G()), Unit(base.B()), hb, lb, sb);
        CPixel x = top;
        x.SetHLS(ht, lb, sb);
        rgb = x.Colour();
        return true;
    }
};
// The hue mode again, for the row procedures: the same single-precision
// steps as the colour-space conversions, inline, computing only what the
// result needs (the top's hue, the base's lightness and saturation). Every
// float is computed by the same operations in the same
// order, so the bytes are those of BlendHue.
const std::array<float, 256> kUnit = [] {
    std::array<float, 256> table{};
    for (uint32_t c = 0; c < 256; ++c)
        table[c] = Unit(c);
    return table;
}();

// CColourSpace::Value with every candidate computed and one chosen, so
// that random hues cost no mispredicted branches; the chosen value is the
// same float.
inline float HueValue(float m1, float m2, float hue)
{
    const float up = hue - 1.0f, around = hue + 1.0f;
    hue = hue >= 1.0f ? up : hue < 0.0f ? around : hue;
    const float rising = m1 + (m2 - m1) * hue * 6.0f;
    const float falling = m1 + (m2 - m1) * (2.0f / 3.0f - hue) * 6.0f;
    const float tail = hue < 2.0f / 3.0f ? falling : m1;
    const float middle = hue < 0.5f ? m2 : tail;
    return hue < 1.0f / 6.0f ? rising : middle;
}

inline uint32_t HlsByte(float v)
{
    return uint32_t(long(v > 0.0f ? v + 0.5f : v - 0.5f)) & 0xFF;
}

struct BlendHueRow : SColourMode
{
    static bool Colour(CPixel base, CPixel top, uint32_t& rgb)
    {
        const uint32_t tr = top.R(), tg = top.G(), tb = top.B();
        const uint32_t thi = std::max(tr, std::max(tg, tb)), tlo = std::min(tr, std::min(tg, tb));
        // A grey has no hue to give.
        if (thi == tlo)
            return false;
        const float red = kUnit[tr], green = kUnit[tg], blue = kUnit[tb];
        const float max = kUnit[thi], delta = max - kUnit[tlo];
        const bool redMax = tr == thi, greenMax = tg == thi;
        const float a = redMax ? green : greenMax ? blue : red;
        const float b = redMax ? blue : greenMax ? red : green;
        const float q = (a - b) / delta;
        float h = redMax ? q : greenMax ? q + 2.0f : q + 4.0f;
        h *= 0.16666667f;
        const float wrapped = h + 1.0f;
        h = h < 0.0f ? wrapped : h;
        // The base's lightness and saturation, as RGBtoHLS has them.
        const uint32_t br = base.R(), bg = base.G(), bb = base.B();
        const float bmax = kUnit[std::max(br, std::max(bg, bb))];
        const float bmin = kUnit[std::min(br, std::min(bg, bb))];
        const float lightness = 0.5f * (bmax + bmin);
        const float spread = bmax - bmin;
        if (spread == 0.0f)
        {
            rgb = HlsByte(lightness * 255.0f) * 0x010101u;
            return true;
        }
        const float saturation = spread / (lightness < 0.5f ? bmax + bmin : 2.0f - bmax - bmin);
        const float m2 = lightness <= 0.5f ? lightness * (1.0f + saturation)
                                           : lightness + saturation - lightness * saturation;
        const float m1 = 2.0f * lightness - m2;
        const uint32_t r = HlsByte(HueValue(m1, m2, h + 1.0f / 3.0f) * 255.0f);
        const uint32_t g = HlsByte(HueValue(m1, m2, h) * 255.0f);
        const uint32_t bl = HlsByte(HueValue(m1, m2, h - 1.0f / 3.0f) * 255.0f);
        rgb = r << 16 | g << 8 | bl;
        return true;
    }
};

// The hue mode's colours eight pixels at a time: the same single-precision
// operations lane by lane (IEEE division, products and sums in the same
// order, no fused steps), so each lane is the float BlendHueRow computes.
// rgb[i] gets the colour, grey[i] is set where the top is grey (the base
// stays).
const bool kHaveAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

#define PIGMORA_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

PIGMORA_AVX2 __m256 Select(__m256 mask, __m256 yes, __m256 no)
{
    return _mm256_blendv_ps(no, yes, mask);
}

// HueValue's hue already brought into 0..1: the hue of a colour that is not
// grey is in 0..1 (one that would fall below 0 is at least a 1530th below
// it, and so stays under 1 with 1 added), a third more is never below 0,
// and a third less never 1 or more; each call site wraps only the side its
// hue can leave by.
PIGMORA_AVX2 __m256 HueValue8(__m256 m1, __m256 m2, __m256 hue)
{
    const __m256 six = _mm256_set1_ps(6.0f), span = _mm256_sub_ps(m2, m1);
    const __m256 rising = _mm256_add_ps(m1, _mm256_mul_ps(_mm256_mul_ps(span, hue), six));
    const __m256 falling = _mm256_add_ps(
        m1, _mm256_mul_ps(_mm256_mul_ps(span, _mm256_sub_ps(_mm256_set1_ps(2.0f / 3.0f), hue)), six));
    const __m256 tail = Select(_mm256_cmp_ps(hue, _mm256_set1_ps(2.0f / 3.0f), _CMP_LT_OQ), falling, m1);
    const __m256 middle = Select(_mm256_cmp_ps(hue, _mm256_set1_ps(0.5f), _CMP_LT_OQ), m2, tail);
    return Select(_mm256_cmp_ps(hue, _mm256_set1_ps(1.0f / 6.0f), _CMP_LT_OQ), rising, middle);
}

// HlsByte without its case for a value below 0: the values it takes (a
// lightness, and m1 plus a product of m2 - m1 and a hue in 0..1, which
// m2 >= lightness >= m1 >= 0 keep at 0 or above) never are, and at 0 both
// of its cases give 0.
PIGMORA_AVX2 __m256i HlsByte8(__m256 v)
{
    const __m256 w = _mm256_mul_ps(v, _mm256_set1_ps(255.0f));
    return _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(w, _mm256_set1_ps(0.5f))), _mm256_set1_epi32(0xFF));
}

PIGMORA_AVX2 __m256 Unit8(__m256i c)
{
    return _mm256_div_ps(_mm256_cvtepi32_ps(c), _mm256_set1_ps(255.0f));
}

PIGMORA_AVX2 void HueColours8(const CPixel* base, const CPixel* top, __m256i& rgb, __m256i& grey)
{
    const __m256i bytes = _mm256_set1_epi32(0xFF);
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    const __m256i tr = _mm256_and_si256(_mm256_srli_epi32(t, 16), bytes);
    const __m256i tg = _mm256_and_si256(_mm256_srli_epi32(t, 8), bytes);
    const __m256i tb = _mm256_and_si256(t, bytes);
    const __m256i thi = _mm256_max_epi32(tr, _mm256_max_epi32(tg, tb));
    const __m256i tlo = _mm256_min_epi32(tr, _mm256_min_epi32(tg, tb));
    grey = _mm256_cmpeq_epi32(thi, tlo);
    const __m256 red = Unit8(tr), green = Unit8(tg), blue = Unit8(tb);
    // A channel's unit is its byte divided by 255, which never decreases as
    // the byte grows: the units of the largest and smallest channel are
    // the largest and smallest unit, the very same floats.
    const __m256 delta = _mm256_sub_ps(_mm256_max_ps(red, _mm256_max_ps(green, blue)),
                                       _mm256_min_ps(red, _mm256_min_ps(green, blue)));
    const __m256 redMax = _mm256_castsi256_ps(_mm256_cmpeq_epi32(tr, thi));
    const __m256 greenMax = _mm256_castsi256_ps(_mm256_cmpeq_epi32(tg, thi));
    const __m256 a = Select(redMax, green, Select(greenMax, blue, red));
    const __m256 c = Select(redMax, blue, Select(greenMax, red, green));
    const __m256 q = _mm256_div_ps(_mm256_sub_ps(a, c), delta);
    __m256 h = Select(redMax, q,
                      Select(greenMax, _mm256_add_ps(q, _mm256_set1_ps(2.0f)),
                             _mm256_add_ps(q, _mm256_set1_ps(4.0f))));
    h = _mm256_mul_ps(h, _mm256_set1_ps(0.16666667f));
    h = Select(_mm256_cmp_ps(h, _mm256_setzero_ps(), _CMP_LT_OQ), _mm256_add_ps(h, _mm256_set1_ps(1.0f)), h);

    const __m256i br = _mm256_and_si256(_mm256_srli_epi32(b, 16), bytes);
    const __m256i bg = _mm256_and_si256(_mm256_srli_epi32(b, 8), bytes);
    const __m256i bb = _mm256_and_si256(b, bytes);
    const __m256 bmax = Unit8(_mm256_max_epi32(br, _mm256_max_epi32(bg, bb)));
    const __m256 bmin = Unit8(_mm256_min_epi32(br, _mm256_min_epi32(bg, bb)));
    const __m256 sum = _mm256_add_ps(bmax, bmin);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 lightness = _mm256_mul_ps(half, sum);
    const __m256 spread = _mm256_sub_ps(bmax, bmin);
    const __m256 den = Select(_mm256_cmp_ps(lightness, half, _CMP_LT_OQ), sum,
                              _mm256_sub_ps(_mm256_sub_ps(_mm256_set1_ps(2.0f), bmax), bmin));
    const __m256 saturation = _mm256_div_ps(spread, den);
    const __m256 m2 = Select(
        _mm256_cmp_ps(lightness, half, _CMP_LE_OQ),
        _mm256_mul_ps(lightness, _mm256_add_ps(_mm256_set1_ps(1.0f), saturation)),
        _mm256_sub_ps(_mm256_add_ps(lightness, saturation), _mm256_mul_ps(lightness, saturation)));
    const __m256 m1 = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), lightness), m2);
    const __m256 third = _mm256_set1_ps(1.0f / 3.0f), one = _mm256_set1_ps(1.0f);
    const __m256 hr = _mm256_add_ps(h, third), hb = _mm256_sub_ps(h, third);
    const __m256i r8 = HlsByte8(HueValue8(m1, m2, Select(_mm256_cmp_ps(hr, one, _CMP_GE_OQ), _mm256_sub_ps(hr, one), hr)));
    const __m256i g8 = HlsByte8(HueValue8(m1, m2, h));
    const __m256i b8 = HlsByte8(HueValue8(
        m1, m2, Select(_mm256_cmp_ps(hb, _mm256_setzero_ps(), _CMP_LT_OQ), _mm256_add_ps(hb, one), hb)));
    __m256i colour = _mm256_or_si256(_mm256_slli_epi32(r8, 16), _mm256_or_si256(_mm256_slli_epi32(g8, 8), b8));
    const __m256i flat = _mm256_mullo_epi32(HlsByte8(lightness), _mm256_set1_epi32(0x010101));
    colour = _mm256_blendv_epi8(colour, flat,
                                _mm256_castps_si256(_mm256_cmp_ps(spread, _mm256_setzero_ps(), _CMP_EQ_OQ)));
    rgb = colour;
}

[[gnu::target("avx2")]] void HueColoursAvx2(const CPixel* base, const CPixel* top, uint32_t* rgb,
                                             uint32_t* grey)
{
    __m256i colour, flat;
    HueColours8(base, top, colour, flat);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgb), colour);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(grey), flat);
}

struct BlendSaturation : SColourMode
{
    static bool Colour(CPixel base, CPixel top, uint32_t& rgb)
    {
        float ht, st, vt, hb, sb, vb, red, green, blue;
        CColourSpace::RGBtoHSV(Unit(top.R()), Unit(top.G()), Unit(top.B()), ht, st, vt);
        CColourSpace::RGBtoHSV(Unit(base.R()), Unit(base.G()), Unit(base.B()), hb, sb, vb);
        CColourSpace::HSVtoRGB(hb, st, vb, red, green, blue);
        rgb = Rgb(red, green, blue);
        return true;
    }
};
// The linear light of each 8-bit channel: the conversion to L*a*b* would
// otherwise take six powers per pixel. The same floats as the conversion
// from RGB gives, looked up.
const std::array<float, 256> kLinear = [] {
    std::array<float, 256> table{};
    for (uint32_t c = 0; c < 256; ++c)
        table[c] = CColourSpace::Linearise(Unit(c));
    return table;
}();

inline void PixelToLAB(CPixel p, float& l, float& a, float& b)
{
    CColourSpace::XYZtoLAB(CColourSpace::LinearRGBtoXYZ(kLinear[p.R()], kLinear[p.G()], kLinear[p.B()]), l, a,
                           b);
}

// Colour keeps the base's lightness under the top's chroma, luminosity the
// other way round.
template <bool kLightnessFromTop> struct SLabMode : SColourMode
{
    static bool Colour(CPixel base, CPixel top, uint32_t& rgb)
    {
        float lt, at, bt, lb, ab, bb, red, green, blue;
        PixelToLAB(top, lt, at, bt);
        PixelToLAB(base, lb, ab, bb);
        if (kLightnessFromTop)
            CColourSpace::LABtoRGB(lt, ab, bb, red, green, blue);
        else
            CColourSpace::LABtoRGB(lb, at, bt, red, green, blue);
        rgb = Rgb(red, green, blue);
        return true;
    }
};
struct BlendColour : SLabMode<false>
{
};
struct BlendLuminosity : SLabMode<true>
{
};

// --- The frame every mode but dissolve runs in ---

// Each channel of rgb toward top's by w/256, the step truncated toward zero.
inline uint32_t TowardTop(uint32_t rgb, uint32_t top, int32_t w)
{
    if (((rgb ^ top) & 0x00FFFFFF) == 0)
        return rgb;
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const auto x = int32_t((rgb >> shift) & 0xFF), t = int32_t((top >> shift) & 0xFF);
        result |= uint32_t(x + (t - x) * w / 256) << shift;
    }
    return result;
}

// 2 for an alpha of 254 up to 256 for an alpha of 1: where the base is
// nearly transparent the layer shows nearly its own colour.
inline int32_t UncoveredWeight(uint32_t baseAlpha)
{
    return int32_t(((256 - baseAlpha) * 0x810101u) >> 23);
}

// The wash's own alpha eased into a weight of 0..256 (256 at full alpha).
inline int32_t WashWeight(uint32_t topAlpha)
{
    const float eased = float(topAlpha) / (1.0f + float(255 - topAlpha) * 0.004040404f);
    return int32_t((uint32_t(eased + 0.5f) * 0x810101u) >> 23);
}

template <long kKind> inline CPixel Final(CPixel base, CPixel x, const CPixel::CGammaTable& gamma)
{
    if constexpr (kKind == CLayerBlend::kFinalNone)
        return x;
    else if constexpr (kKind == CLayerBlend::kFinalGammaBlend)
        return PixelGamma::Blend(base, x, gamma);
    else
        return PixelGamma::AlphaBlend(base, x, gamma);
}

// The mode's colour of top (alpha at) over base (alpha ab, not 0), drawn
// toward the top where the base is partly uncovered and for a wash; false
// where a colour mode keeps the base.
template <class Mode> inline bool ModeColour(CPixel base, CPixel top, uint32_t at, uint32_t ab, uint32_t& rgb)
{
    if constexpr (Mode::kColour)
    {
        if (!Mode::Colour(base, top, rgb))
            return false;
    }
    else
    {
        const uint32_t b = base.Value(), t = top.Value();
        const auto channel = [&](int shift) {
            return uint32_t(Mode::Channel(int32_t((b >> shift) & 0xFF), int32_t((t >> shift) & 0xFF),
                                          int32_t(at)))
                   << shift;
        };
        rgb = channel(16) | channel(8) | channel(0);
    }
    if (ab != 255)
        rgb = TowardTop(rgb, top.Value(), UncoveredWeight(ab));
    if constexpr (Mode::kWash)
        rgb = TowardTop(rgb, top.Value(), WashWeight(at));
    return true;
}

template <class Mode, long kKind> CPixel Frame(CPixel base, CPixel top, const CPixel::CGammaTable& gamma)
{
    const uint32_t at = top.A();
    if (at == 0)
        return base;
    const uint32_t ab = base.A();
    if (ab == 0)
        return top;
    uint32_t rgb;
    if (!ModeColour<Mode>(base, top, at, ab, rgb))
        return base;
    return Final<kKind>(base, CPixel(at << 24 | rgb), gamma);
}

// --- Dissolve: all of the top or none of it, by the seed ---
template <long kKind> CPixel BlendDissolve(CPixel base, CPixel top, const CPixel::CGammaTable&)
{
    const uint32_t at = top.A();
    if (at == 255)
        return top;
    const uint32_t s = CLayerBlend::m_nRndSeed;
    const uint32_t h = (s * 0x28908BD5u + 0x41C618B1u) * (s + 0x9E3779B9u);
    const uint32_t r = ((h >> 16) ^ h) & 0xFF;
    // Without a final composite the result is the layer's own contribution,
    // composited by the caller later: nothing where the top does not show.
    const CPixel none = kKind == CLayerBlend::kFinalNone ? CPixel(0) : base;
    if (at == 0)
        return none;
    return r + at >= 256 ? CPixel(top.Value() | 0xFF000000u) : none;
}

// --- The procedure tables, one row per final kind ---
template <long kKind> constexpr std::array<Proc, 28> ModeRow()
{
    return {
        nullptr,                                // 0 normal: the final composite itself
        &Frame<BlendDarken, kKind>,             // 1
        &Frame<BlendLighten, kKind>,            // 2
        &Frame<BlendHue, kKind>,                // 3
        &Frame<BlendSaturation, kKind>,         // 4
        &Frame<BlendColour, kKind>,             // 5
        &Frame<BlendLuminosity, kKind>,         // 6
        &Frame<BlendMultiply, kKind>,           // 7
        &Frame<BlendScreen, kKind>,             // 8
        &BlendDissolve<kKind>,                  // 9
        &Frame<BlendOverlay, kKind>,            // 10
        &Frame<BlendHardLight, kKind>,          // 11
        &Frame<BlendSoftLight, kKind>,          // 12
        &Frame<BlendDifference, kKind>,         // 13
        &Frame<BlendExclusion, kKind>,          // 14
        &Frame<BlendDodge, kKind>,              // 15
        &Frame<BlendBurn, kKind>,               // 16
        &Frame<BlendLinearBurn, kKind>,         // 17
        &Frame<BlendLinearDodge, kKind>,        // 18
        &Frame<BlendVividLight, kKind>,         // 19
        &Frame<BlendLinearLight, kKind>,        // 20
        &Frame<BlendPinLight, kKind>,           // 21
        &Frame<BlendHardMix, kKind>,            // 22
        &Frame<BlendScreen, kKind>,             // 23 imported screen
        &Frame<BlendLinearBurn, kKind>,         // 24 imported linear burn
        &Frame<BlendMultiply, kKind>,           // 25 imported multiply
        nullptr,                                // 26 pass-through: handled before any blend
        &Frame<BlendWaterColour, kKind>,        // 27
    };
}

constexpr std::array<std::array<Proc, 28>, 3> kModeProcs = {
    ModeRow<CLayerBlend::kFinalNone>(),
    ModeRow<CLayerBlend::kFinalGammaBlend>(),
    ModeRow<CLayerBlend::kFinalGammaAlphaBlend>(),
};

constexpr std::array<Proc, 3> kFinalProcs = {
    &CLayerBlend::FinalCompositeNone,
    static_cast<Proc>(&CPixel::GammaBlend),
    static_cast<Proc>(&CPixel::GammaAlphaBlend),
};

// --- The row procedures: each mode's loop compiled with its formula ---
using RowProc = CLayerBlend::RowBlendProc;

// A stretch of pixels that a row loop fills before it reads them, left
// unset: zeroed, its 512 bytes were cleared again for every run of a row.
template <int32_t kN> struct alignas(64) SStretchPixels
{
    SStretchPixels() {}
    union
    {
        CPixel x[kN];
    };
};

// Whether a row procedure may take its vector form.
inline bool VectorRows()
{
    return kHaveAvx2 && CLayerBlend::m_fVectorRows.load(std::memory_order_relaxed);
}

// The over-composite of a row in its vector form: by byte permutes of the
// linear table where the processor has them, else by word permutes of it in
// 64-byte registers, else by gathers.
[[gnu::target("avx2")]] inline void AlphaBlendRowVector(CPixel* dest, const CPixel* top, int32_t count,
                                                        const CPixel::CGammaTable& gamma)
{
    const bool permutes = CLayerBlend::m_fTablePermutes.load(std::memory_order_relaxed);
    if (permutes && PixelGamma::HavePermutes())
        PixelGamma::AlphaBlendRowPermutes(dest, top, count, gamma);
    else if (permutes && PixelGamma::HaveWordTable() && CLayerBlend::m_fWideVectors.load(std::memory_order_relaxed))
        PixelGamma::AlphaBlendRowWordTable(dest, top, count, gamma);
    else
        PixelGamma::AlphaBlendRowAvx2(dest, top, count, gamma);
}

// The pixel Frame hands to the over-composite, such that the composite of
// the base and it is Frame's result: transparent where the base stays (the
// top transparent, or a colour mode keeping the base), the top itself over
// a transparent base.
template <class Mode> inline uint32_t Prepared(CPixel base, CPixel top)
{
    const uint32_t at = top.A();
    if (at == 0)
        return 0;
    const uint32_t ab = base.A();
    if (ab == 0)
        return top.Value();
    uint32_t rgb;
    if (!ModeColour<Mode>(base, top, at, ab, rgb))
        return 0;
    return at << 24 | rgb;
}

// The channel formulas of the common modes on eight channels at once (each
// lane 0..255), the same integer steps as Channel.
// Channels, and their complements to 255 or 256, fit 16 signed bits: the
// vector formulas multiply them as the low words of their lanes (the high
// words 0), one step where a product of whole lanes takes two.
template <class Mode> struct SChannel8
{
    static constexpr bool kHave = false;
};
#define PIGMORA_CHANNEL8(MODE, BODY)                                                              \
    template <> struct SChannel8<MODE>                                                            \
    {                                                                                             \
        static constexpr bool kHave = true;                                                       \
        PIGMORA_AVX2 static __m256i Channel(__m256i b, __m256i t)                                 \
        {                                                                                         \
            const __m256i full = _mm256_set1_epi32(255);                                          \
            (void)full;                                                                           \
            BODY                                                                                  \
        }                                                                                         \
    };
PIGMORA_CHANNEL8(BlendDarken, return _mm256_min_epi32(b, t);)
PIGMORA_CHANNEL8(BlendLighten, return _mm256_max_epi32(b, t);)
PIGMORA_CHANNEL8(BlendMultiply,
                 return _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_madd_epi16(b, t), _mm256_set1_epi32(0x10202)), 24);)
PIGMORA_CHANNEL8(BlendScreen,
                 return _mm256_sub_epi32(full, _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_madd_epi16(_mm256_sub_epi32(full, b),
                                                                                                       _mm256_sub_epi32(full, t)),
                                                                                    _mm256_set1_epi32(0x10202)),
                                                                 24));)
PIGMORA_CHANNEL8(BlendDifference, return _mm256_abs_epi32(_mm256_sub_epi32(t, b));)
PIGMORA_CHANNEL8(BlendExclusion,
                 return _mm256_sub_epi32(_mm256_add_epi32(b, t), _mm256_srli_epi32(_mm256_madd_epi16(b, t), 7));)
PIGMORA_CHANNEL8(BlendLinearBurn, return _mm256_max_epi32(_mm256_sub_epi32(_mm256_add_epi32(b, t), full),
                                                          _mm256_setzero_si256());)
PIGMORA_CHANNEL8(BlendLinearDodge, return _mm256_min_epi32(_mm256_add_epi32(b, t), full);)
#undef PIGMORA_CHANNEL8

// The separable modes whose channel formula needs no more than 16 bits on
// all the bytes of eight pixels at once, alpha included (its byte is
// dropped): where SChannel8 takes each channel out to its own lanes and
// back, these stay in bytes, or in words for the products. The product of
// two channels x = b t (at most 65025) divided as (x × 0x10202) >> 24 is
// (x + ((x × 514) >> 16)) >> 8: x × 0x10202 is x × 2^16 + x × 514, and the
// low 16 bits of x × 514 are a fraction under one of the 2^8 the sum is
// divided by after x is added, so that they never carry into the quotient;
// x plus the high half stays under 2^16.
template <class Mode> struct SBytes8
{
    static constexpr bool kHave = false;
};

// (b t × 0x10202) >> 24 for every byte pair.
PIGMORA_AVX2 __m256i ProductBytes8(__m256i b, __m256i t)
{
    const __m256i zero = _mm256_setzero_si256(), k = _mm256_set1_epi16(514);
    const __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), _mm256_unpacklo_epi8(t, zero));
    const __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), _mm256_unpackhi_epi8(t, zero));
    return _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_mulhi_epu16(lo, k)), 8),
                               _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_mulhi_epu16(hi, k)), 8));
}

#define PIGMORA_BYTES8(MODE, BODY)                                                                \
    template <> struct SBytes8<MODE>                                                              \
    {                                                                                             \
        static constexpr bool kHave = true;                                                       \
        PIGMORA_AVX2 static __m256i Pixels(__m256i b, __m256i t)                                  \
        {                                                                                         \
            const __m256i full = _mm256_set1_epi8(-1);                                            \
            (void)full;                                                                           \
            BODY                                                                                  \
        }                                                                                         \
    };
PIGMORA_BYTES8(BlendDarken, return _mm256_min_epu8(b, t);)
PIGMORA_BYTES8(BlendLighten, return _mm256_max_epu8(b, t);)
PIGMORA_BYTES8(BlendMultiply, return ProductBytes8(b, t);)
PIGMORA_BYTES8(BlendScreen, return _mm256_xor_si256(ProductBytes8(_mm256_xor_si256(b, full), _mm256_xor_si256(t, full)), full);)
PIGMORA_BYTES8(BlendDifference, return _mm256_or_si256(_mm256_subs_epu8(t, b), _mm256_subs_epu8(b, t));)
PIGMORA_BYTES8(BlendLinearBurn, return _mm256_subs_epu8(b, _mm256_xor_si256(t, full));)
PIGMORA_BYTES8(BlendLinearDodge, return _mm256_adds_epu8(b, t);)
#undef PIGMORA_BYTES8

// HardLightOf, the half chosen per lane by low.
PIGMORA_AVX2 __m256i HardLight8(__m256i b, __m256i t, __m256i low)
{
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i dark = _mm256_srli_epi32(_mm256_madd_epi16(b, _mm256_add_epi32(t, _mm256_set1_epi32(1))), 7);
    const __m256i light = _mm256_sub_epi32(
        full, _mm256_srli_epi32(_mm256_madd_epi16(_mm256_sub_epi32(full, b), _mm256_sub_epi32(_mm256_set1_epi32(256), t)), 7));
    return _mm256_blendv_epi8(light, dark, low);
}
template <> struct SChannel8<BlendOverlay>
{
    static constexpr bool kHave = true;
    PIGMORA_AVX2 static __m256i Channel(__m256i b, __m256i t)
    {
        return HardLight8(b, t, _mm256_cmpgt_epi32(_mm256_set1_epi32(128), b));
    }
};
template <> struct SChannel8<BlendHardLight>
{
    static constexpr bool kHave = true;
    PIGMORA_AVX2 static __m256i Channel(__m256i b, __m256i t)
    {
        return HardLight8(b, t, _mm256_cmpgt_epi32(_mm256_set1_epi32(128), t));
    }
};

// The loops in 64-byte registers, for the processors with AVX-512.
#define PIGMORA_WIDE "avx2,avx512f,avx512bw,avx512vl,avx512dq,fma"
#define PIGMORA_AVX512 [[gnu::target(PIGMORA_WIDE), gnu::always_inline]] inline
// The masked forms throughout: the unmasked ones start from an undefined
// register, which the compiler warns of.
constexpr __mmask16 kAll = 0xFFFF;

inline bool WideRows()
{
    static const bool have = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
               __builtin_cpu_supports("fma") != 0;
    }();
    return have && CLayerBlend::m_fWideVectors.load(std::memory_order_relaxed);
}

// The channel formulas of SChannel8 on sixteen channels at once.
template <class Mode> struct SChannel16
{
    static constexpr bool kHave = false;
};
#define PIGMORA_CHANNEL16(MODE, BODY)                                                             \
    template <> struct SChannel16<MODE>                                                           \
    {                                                                                             \
        static constexpr bool kHave = true;                                                       \
        PIGMORA_AVX512 static __m512i Channel(__m512i b, __m512i t)                               \
        {                                                                                         \
            const __m512i full = _mm512_set1_epi32(255);                                          \
            (void)full;                                                                           \
            BODY                                                                                  \
        }                                                                                         \
    };
PIGMORA_CHANNEL16(BlendDarken, return _mm512_maskz_min_epi32(kAll, b, t);)
PIGMORA_CHANNEL16(BlendLighten, return _mm512_maskz_max_epi32(kAll, b, t);)
PIGMORA_CHANNEL16(BlendMultiply,
                  return _mm512_maskz_srli_epi32(kAll, _mm512_mullo_epi32(_mm512_madd_epi16(b, t), _mm512_set1_epi32(0x10202)), 24);)
PIGMORA_CHANNEL16(BlendScreen,
                  return _mm512_sub_epi32(full, _mm512_maskz_srli_epi32(kAll, _mm512_mullo_epi32(_mm512_madd_epi16(_mm512_sub_epi32(full, b),
                                                                                                             _mm512_sub_epi32(full, t)),
                                                                                          _mm512_set1_epi32(0x10202)),
                                                                       24));)
PIGMORA_CHANNEL16(BlendDifference, return _mm512_maskz_abs_epi32(kAll, _mm512_sub_epi32(t, b));)
PIGMORA_CHANNEL16(BlendExclusion,
                  return _mm512_sub_epi32(_mm512_add_epi32(b, t), _mm512_maskz_srli_epi32(kAll, _mm512_madd_epi16(b, t), 7));)
PIGMORA_CHANNEL16(BlendLinearBurn, return _mm512_maskz_max_epi32(kAll, _mm512_sub_epi32(_mm512_add_epi32(b, t), full),
                                                                 _mm512_setzero_si512());)
PIGMORA_CHANNEL16(BlendLinearDodge, return _mm512_maskz_min_epi32(kAll, _mm512_add_epi32(b, t), full);)
#undef PIGMORA_CHANNEL16

// SBytes8 on the bytes of sixteen pixels.
template <class Mode> struct SBytes16
{
    static constexpr bool kHave = false;
};

PIGMORA_AVX512 __m512i ProductBytes16(__m512i b, __m512i t)
{
    const __m512i zero = _mm512_setzero_si512(), k = _mm512_set1_epi16(514);
    const __mmask32 words = ~__mmask32(0);
    const __m512i lo = _mm512_mullo_epi16(_mm512_unpacklo_epi8(b, zero), _mm512_unpacklo_epi8(t, zero));
    const __m512i hi = _mm512_mullo_epi16(_mm512_unpackhi_epi8(b, zero), _mm512_unpackhi_epi8(t, zero));
    return _mm512_packus_epi16(_mm512_maskz_srli_epi16(words, _mm512_add_epi16(lo, _mm512_mulhi_epu16(lo, k)), 8),
                               _mm512_maskz_srli_epi16(words, _mm512_add_epi16(hi, _mm512_mulhi_epu16(hi, k)), 8));
}

#define PIGMORA_BYTES16(MODE, BODY)                                                               \
    template <> struct SBytes16<MODE>                                                             \
    {                                                                                             \
        static constexpr bool kHave = true;                                                       \
        PIGMORA_AVX512 static __m512i Pixels(__m512i b, __m512i t)                                \
        {                                                                                         \
            const __m512i full = _mm512_set1_epi8(-1);                                            \
            (void)full;                                                                           \
            BODY                                                                                  \
        }                                                                                         \
    };
PIGMORA_BYTES16(BlendDarken, return _mm512_min_epu8(b, t);)
PIGMORA_BYTES16(BlendLighten, return _mm512_max_epu8(b, t);)
PIGMORA_BYTES16(BlendMultiply, return ProductBytes16(b, t);)
PIGMORA_BYTES16(BlendScreen, return _mm512_xor_si512(ProductBytes16(_mm512_xor_si512(b, full), _mm512_xor_si512(t, full)), full);)
PIGMORA_BYTES16(BlendDifference, return _mm512_or_si512(_mm512_subs_epu8(t, b), _mm512_subs_epu8(b, t));)
PIGMORA_BYTES16(BlendLinearBurn, return _mm512_subs_epu8(b, _mm512_xor_si512(t, full));)
PIGMORA_BYTES16(BlendLinearDodge, return _mm512_adds_epu8(b, t);)
#undef PIGMORA_BYTES16

// HardLight8 on sixteen channels.
PIGMORA_AVX512 __m512i HardLight16(__m512i b, __m512i t, __mmask16 low)
{
    const __m512i full = _mm512_set1_epi32(255);
    const __m512i dark = _mm512_maskz_srli_epi32(kAll, _mm512_madd_epi16(b, _mm512_add_epi32(t, _mm512_set1_epi32(1))), 7);
    const __m512i light = _mm512_sub_epi32(
        full, _mm512_maskz_srli_epi32(kAll, _mm512_madd_epi16(_mm512_sub_epi32(full, b), _mm512_sub_epi32(_mm512_set1_epi32(256), t)), 7));
    return _mm512_mask_blend_epi32(low, light, dark);
}
template <> struct SChannel16<BlendOverlay>
{
    static constexpr bool kHave = true;
    PIGMORA_AVX512 static __m512i Channel(__m512i b, __m512i t)
    {
        return HardLight16(b, t, _mm512_cmpgt_epi32_mask(_mm512_set1_epi32(128), b));
    }
};
template <> struct SChannel16<BlendHardLight>
{
    static constexpr bool kHave = true;
    PIGMORA_AVX512 static __m512i Channel(__m512i b, __m512i t)
    {
        return HardLight16(b, t, _mm512_cmpgt_epi32_mask(_mm512_set1_epi32(128), t));
    }
};

// Prepared8's steps for pixels 0.. of a stretch sixteen at a time, into x;
// returns the pixels done (a multiple of 16). Sixteen with a lane whose base
// is neither transparent nor opaque under a showing top are made singly.
template <class Mode>
[[gnu::target(PIGMORA_WIDE)]] int32_t PreparedWide(const CPixel* dest, const CPixel* top, int32_t n, CPixel* x)
{
    const __m512i bytes = _mm512_set1_epi32(0xFF), zero = _mm512_setzero_si512();
    int32_t j = 0;
    for (; j + 16 <= n; j += 16)
    {
        const __m512i base = _mm512_loadu_si512(dest + j), t = _mm512_loadu_si512(top + j);
        const __m512i at = _mm512_maskz_srli_epi32(kAll, t, 24), ab = _mm512_maskz_srli_epi32(kAll, base, 24);
        __m512i rgb = zero;
        if constexpr (SBytes16<Mode>::kHave)
            rgb = _mm512_and_si512(SBytes16<Mode>::Pixels(base, t), _mm512_set1_epi32(0xFFFFFF));
        else
            for (int shift = 0; shift < 24; shift += 8)
            {
                const __m512i bc = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, base, unsigned(shift)), bytes);
                const __m512i tc = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, t, unsigned(shift)), bytes);
                rgb = _mm512_or_si512(rgb, _mm512_maskz_slli_epi32(kAll, SChannel16<Mode>::Channel(bc, tc), unsigned(shift)));
            }
        const __mmask16 none = _mm512_cmpeq_epi32_mask(at, zero), bare = _mm512_cmpeq_epi32_mask(ab, zero);
        const __m512i p = _mm512_mask_blend_epi32(bare, _mm512_or_si512(_mm512_maskz_slli_epi32(kAll, at, 24), rgb), t);
        _mm512_storeu_si512(x + j, _mm512_maskz_mov_epi32(__mmask16(~none), p));
        if (__mmask16(~(none | bare | _mm512_cmpeq_epi32_mask(ab, bytes))))
            for (int32_t k = j; k < j + 16; ++k)
                x[k] = CPixel(Prepared<Mode>(dest[k], top[k]));
    }
    return j;
}

// Prepared for eight pixels of a mode with vector channels; lanes whose
// base is neither transparent nor opaque under a showing top (the colour
// then moves toward the top's) come back set in `singly`.
template <class Mode> PIGMORA_AVX2 __m256i Prepared8(__m256i base, __m256i top, __m256i& singly)
{
    const __m256i bytes = _mm256_set1_epi32(0xFF), zero = _mm256_setzero_si256();
    const __m256i at = _mm256_srli_epi32(top, 24), ab = _mm256_srli_epi32(base, 24);
    __m256i rgb = zero;
    if constexpr (SBytes8<Mode>::kHave)
        rgb = _mm256_and_si256(SBytes8<Mode>::Pixels(base, top), _mm256_set1_epi32(0xFFFFFF));
    else
        for (int shift = 0; shift < 24; shift += 8)
        {
            const __m256i b = _mm256_and_si256(_mm256_srli_epi32(base, shift), bytes);
            const __m256i t = _mm256_and_si256(_mm256_srli_epi32(top, shift), bytes);
            rgb = _mm256_or_si256(rgb, _mm256_slli_epi32(SChannel8<Mode>::Channel(b, t), shift));
        }
    const __m256i none = _mm256_cmpeq_epi32(at, zero), bare = _mm256_cmpeq_epi32(ab, zero);
    singly = _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(none, bare), _mm256_cmpeq_epi32(ab, bytes)),
                                 _mm256_set1_epi32(-1));
    const __m256i x = _mm256_blendv_epi8(_mm256_or_si256(_mm256_slli_epi32(at, 24), rgb), top, bare);
    return _mm256_andnot_si256(none, x);
}

// A mode's row ending with the over-composite: the modes' colours a stretch
// at a time (eight at a time where the mode has vector channels), then
// composited eight pixels at a time.
template <class Mode>
[[gnu::target("avx2")]] void RowPreparedAvx2(CPixel* dest, const CPixel* top, int32_t count,
                                             const CPixel::CGammaTable& gamma)
{
    constexpr int32_t kStretch = 128;
    SStretchPixels<kStretch> stretch;
    CPixel* const x = stretch.x;
    for (int32_t i = 0; i < count; i += kStretch)
    {
        const int32_t n = std::min(kStretch, count - i);
        int32_t j = 0;
        if constexpr (SChannel16<Mode>::kHave)
            if (WideRows())
                j = PreparedWide<Mode>(dest + i, top + i, n, x);
        if constexpr (SChannel8<Mode>::kHave)
            for (; j + 8 <= n; j += 8)
            {
                __m256i singly;
                const __m256i p = Prepared8<Mode>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i + j)),
                                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i + j)),
                                                  singly);
                _mm256_store_si256(reinterpret_cast<__m256i*>(x + j), p);
                if (!_mm256_testz_si256(singly, singly))
                    for (int32_t k = j; k < j + 8; ++k)
                        x[k] = CPixel(Prepared<Mode>(dest[i + k], top[i + k]));
            }
        for (; j < n; ++j)
            x[j] = CPixel(Prepared<Mode>(dest[i + j], top[i + j]));
        AlphaBlendRowVector(dest + i, x, n, gamma);
    }
}

template <class Mode, long kKind>
void RowFrame(CPixel* dest, const CPixel* top, int32_t count, const CPixel::CGammaTable& gamma,
              uint32_t)
{
    if constexpr (kKind == CLayerBlend::kFinalGammaAlphaBlend)
        if (VectorRows())
            return RowPreparedAvx2<Mode>(dest, top, count, gamma);
    for (int32_t i = 0; i < count; ++i)
        if (top[i].A() != 0)
            dest[i] = Frame<Mode, kKind>(dest[i], top[i], gamma);
}

// The frame of a colour mode once the colour is known (the top neither
// transparent nor grey, the base not transparent).
template <long kKind>
inline CPixel FrameTail(CPixel base, CPixel top, uint32_t rgb, const CPixel::CGammaTable& gamma)
{
    const uint32_t at = top.A(), ab = base.A();
    if (ab != 255)
        rgb = TowardTop(rgb, top.Value(), UncoveredWeight(ab));
    return Final<kKind>(base, CPixel(at << 24 | rgb), gamma);
}

// The hue mode: eight colours at a time where the processor can, the rest
// one by one.
// The hue mode's row ending with the over-composite, all of it eight pixels
// at a time.
[[gnu::target("avx2")]] int32_t RowHueOverAvx2(CPixel* dest, const CPixel* top, int32_t count,
                                               const CPixel::CGammaTable& gamma)
{
    // The colours of a stretch first, then its over-composite: each pixel's
    // colour reads only its own base, which the composite then replaces.
    constexpr int32_t kStretch = 128;
    SStretchPixels<kStretch> stretch;
    CPixel* const x = stretch.x;
    int32_t i = 0;
    while (i + 8 <= count)
    {
        const int32_t n = std::min(kStretch, (count - i) & ~7);
        for (int32_t k = 0; k < n; k += 8)
        {
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i + k));
            const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i + k));
            __m256i rgb, grey;
            HueColours8(dest + i + k, top + i + k, rgb, grey);
            const __m256i zero = _mm256_setzero_si256(), bytes = _mm256_set1_epi32(0xFF);
            const __m256i at = _mm256_srli_epi32(t, 24), ab = _mm256_srli_epi32(b, 24);
            const __m256i none = _mm256_cmpeq_epi32(at, zero), bare = _mm256_cmpeq_epi32(ab, zero);
            // Transparent where the base stays; the top over a bare base.
            __m256i p = _mm256_andnot_si256(grey, _mm256_or_si256(_mm256_slli_epi32(at, 24), rgb));
            p = _mm256_andnot_si256(none, _mm256_blendv_epi8(p, t, bare));
            _mm256_store_si256(reinterpret_cast<__m256i*>(x + k), p);
            // A part-covered base: the colour moves toward the top's.
            const __m256i partial = _mm256_andnot_si256(
                _mm256_or_si256(_mm256_or_si256(none, bare), _mm256_or_si256(grey, _mm256_cmpeq_epi32(ab, bytes))),
                _mm256_set1_epi32(-1));
            if (!_mm256_testz_si256(partial, partial))
            {
                alignas(32) uint32_t colours[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(colours), rgb);
                const int lanes = _mm256_movemask_ps(_mm256_castsi256_ps(partial));
                for (int j = 0; j < 8; ++j)
                    if (lanes & (1 << j))
                        x[k + j] = CPixel(top[i + k + j].A() << 24 |
                                          TowardTop(colours[j], top[i + k + j].Value(),
                                                    UncoveredWeight(dest[i + k + j].A())));
            }
        }
        AlphaBlendRowVector(dest + i, x, n, gamma);
        i += n;
    }
    return i;
}

// The hue mode's colours sixteen pixels at a time in 64-byte registers:
// HueColours8's operations lane by lane.

// HueValue8 in sixteen lanes, its hue as there already in 0..1.
PIGMORA_AVX512 __m512 HueValue16(__m512 m1, __m512 m2, __m512 hue)
{
    const __m512 six = _mm512_set1_ps(6.0f), span = _mm512_sub_ps(m2, m1);
    const __m512 rising = _mm512_add_ps(m1, _mm512_mul_ps(_mm512_mul_ps(span, hue), six));
    const __m512 falling = _mm512_add_ps(
        m1, _mm512_mul_ps(_mm512_mul_ps(span, _mm512_sub_ps(_mm512_set1_ps(2.0f / 3.0f), hue)), six));
    const __m512 tail = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(hue, _mm512_set1_ps(2.0f / 3.0f), _CMP_LT_OQ), m1, falling);
    const __m512 middle = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(hue, _mm512_set1_ps(0.5f), _CMP_LT_OQ), tail, m2);
    return _mm512_mask_blend_ps(_mm512_cmp_ps_mask(hue, _mm512_set1_ps(1.0f / 6.0f), _CMP_LT_OQ), middle, rising);
}

// HlsByte8 in sixteen lanes.
PIGMORA_AVX512 __m512i HlsByte16(__m512 v)
{
    const __m512 w = _mm512_mul_ps(v, _mm512_set1_ps(255.0f));
    return _mm512_and_si512(_mm512_maskz_cvttps_epi32(kAll, _mm512_add_ps(w, _mm512_set1_ps(0.5f))),
                            _mm512_set1_epi32(0xFF));
}

// c / 255 for channel values 0..255 without a division, which costs as
// much as the rest of a hue colour: the product by the reciprocal is off by
// one step for about half of the values, and one fused correction by the
// remainder gives the quotient itself for all 256 of them.
PIGMORA_AVX512 __m512 Unit16(__m512i c)
{
    const __m512 x = _mm512_maskz_cvtepi32_ps(kAll, c), r = _mm512_set1_ps(1.0f / 255.0f);
    const __m512 q = _mm512_mul_ps(x, r);
    return _mm512_fmadd_ps(_mm512_fnmadd_ps(q, _mm512_set1_ps(255.0f), x), r, q);
}

// The colours of kN registers of sixteen pixels at once, each step made for
// all before the next: one register's steps wait on each other, through two
// divisions, and the processor found little else to run beside them.
template <int kN> PIGMORA_AVX512 void HueColours16(const __m512i* b, const __m512i* t, __m512i* out, __mmask16* grey)
{
    const __m512i bytes = _mm512_set1_epi32(0xFF);
    __m512 h[kN];
#pragma GCC unroll 4
    for (int r = 0; r < kN; ++r)
    {
        const __m512i tr = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, t[r], 16), bytes);
        const __m512i tg = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, t[r], 8), bytes);
        const __m512i tb = _mm512_and_si512(t[r], bytes);
        const __m512i thi = _mm512_maskz_max_epi32(kAll, tr, _mm512_maskz_max_epi32(kAll, tg, tb));
        const __m512i tlo = _mm512_maskz_min_epi32(kAll, tr, _mm512_maskz_min_epi32(kAll, tg, tb));
        grey[r] = _mm512_cmpeq_epi32_mask(thi, tlo);
        const __m512 red = Unit16(tr), green = Unit16(tg), blue = Unit16(tb);
        // As HueColours8: the units of the largest and smallest channel are
        // the largest and smallest unit.
        const __m512 delta = _mm512_sub_ps(_mm512_maskz_max_ps(kAll, red, _mm512_maskz_max_ps(kAll, green, blue)),
                                           _mm512_maskz_min_ps(kAll, red, _mm512_maskz_min_ps(kAll, green, blue)));
        const __mmask16 redMax = _mm512_cmpeq_epi32_mask(tr, thi), greenMax = _mm512_cmpeq_epi32_mask(tg, thi);
        const __m512 a = _mm512_mask_blend_ps(redMax, _mm512_mask_blend_ps(greenMax, red, blue), green);
        const __m512 c = _mm512_mask_blend_ps(redMax, _mm512_mask_blend_ps(greenMax, green, red), blue);
        const __m512 q = _mm512_div_ps(_mm512_sub_ps(a, c), delta);
        h[r] = _mm512_mask_blend_ps(redMax,
                                    _mm512_mask_blend_ps(greenMax, _mm512_add_ps(q, _mm512_set1_ps(4.0f)),
                                                         _mm512_add_ps(q, _mm512_set1_ps(2.0f))),
                                    q);
    }
    const __m512 half = _mm512_set1_ps(0.5f);
    __m512 lightness[kN], spread[kN], saturation[kN];
#pragma GCC unroll 4
    for (int r = 0; r < kN; ++r)
    {
        h[r] = _mm512_mul_ps(h[r], _mm512_set1_ps(0.16666667f));
        h[r] = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(h[r], _mm512_setzero_ps(), _CMP_LT_OQ), h[r],
                                    _mm512_add_ps(h[r], _mm512_set1_ps(1.0f)));
        const __m512i br = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, b[r], 16), bytes);
        const __m512i bg = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, b[r], 8), bytes);
        const __m512i bb = _mm512_and_si512(b[r], bytes);
        const __m512 bmax = Unit16(_mm512_maskz_max_epi32(kAll, br, _mm512_maskz_max_epi32(kAll, bg, bb)));
        const __m512 bmin = Unit16(_mm512_maskz_min_epi32(kAll, br, _mm512_maskz_min_epi32(kAll, bg, bb)));
        const __m512 sum = _mm512_add_ps(bmax, bmin);
        lightness[r] = _mm512_mul_ps(half, sum);
        spread[r] = _mm512_sub_ps(bmax, bmin);
        const __m512 den = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(lightness[r], half, _CMP_LT_OQ),
                                                _mm512_sub_ps(_mm512_sub_ps(_mm512_set1_ps(2.0f), bmax), bmin), sum);
        saturation[r] = _mm512_div_ps(spread[r], den);
    }
    const __m512 third = _mm512_set1_ps(1.0f / 3.0f), one = _mm512_set1_ps(1.0f);
#pragma GCC unroll 4
    for (int r = 0; r < kN; ++r)
    {
        const __m512 m2 = _mm512_mask_blend_ps(
            _mm512_cmp_ps_mask(lightness[r], half, _CMP_LE_OQ),
            _mm512_sub_ps(_mm512_add_ps(lightness[r], saturation[r]), _mm512_mul_ps(lightness[r], saturation[r])),
            _mm512_mul_ps(lightness[r], _mm512_add_ps(_mm512_set1_ps(1.0f), saturation[r])));
        const __m512 m1 = _mm512_sub_ps(_mm512_mul_ps(_mm512_set1_ps(2.0f), lightness[r]), m2);
        const __m512 hr = _mm512_add_ps(h[r], third), hb = _mm512_sub_ps(h[r], third);
        const __m512i r8 = HlsByte16(HueValue16(
            m1, m2, _mm512_mask_sub_ps(hr, _mm512_cmp_ps_mask(hr, one, _CMP_GE_OQ), hr, one)));
        const __m512i g8 = HlsByte16(HueValue16(m1, m2, h[r]));
        const __m512i b8 = HlsByte16(HueValue16(
            m1, m2, _mm512_mask_add_ps(hb, _mm512_cmp_ps_mask(hb, _mm512_setzero_ps(), _CMP_LT_OQ), hb, one)));
        const __m512i colour = _mm512_or_si512(_mm512_maskz_slli_epi32(kAll, r8, 16),
                                               _mm512_or_si512(_mm512_maskz_slli_epi32(kAll, g8, 8), b8));
        const __m512i flat = _mm512_mullo_epi32(HlsByte16(lightness[r]), _mm512_set1_epi32(0x010101));
        out[r] = _mm512_mask_blend_epi32(_mm512_cmp_ps_mask(spread[r], _mm512_setzero_ps(), _CMP_EQ_OQ), colour, flat);
    }
}

// The pixels RowHueOverWide hands to the over-composite for kN times
// sixteen pixels of a stretch, into x.
template <int kN> PIGMORA_AVX512 void HueStretch16(const CPixel* dest, const CPixel* top, CPixel* x)
{
    __m512i b[kN], t[kN], rgb[kN];
    __mmask16 grey[kN];
#pragma GCC unroll 4
    for (int r = 0; r < kN; ++r)
    {
        b[r] = _mm512_loadu_si512(dest + 16 * r);
        t[r] = _mm512_loadu_si512(top + 16 * r);
    }
    HueColours16<kN>(b, t, rgb, grey);
    const __m512i zero = _mm512_setzero_si512(), bytes = _mm512_set1_epi32(0xFF);
    for (int r = 0; r < kN; ++r)
    {
        const __m512i at = _mm512_maskz_srli_epi32(kAll, t[r], 24), ab = _mm512_maskz_srli_epi32(kAll, b[r], 24);
        const __mmask16 none = _mm512_cmpeq_epi32_mask(at, zero), bare = _mm512_cmpeq_epi32_mask(ab, zero);
        // Transparent where the base stays; the top over a bare base.
        __m512i p = _mm512_maskz_mov_epi32(__mmask16(~grey[r]), _mm512_or_si512(_mm512_maskz_slli_epi32(kAll, at, 24), rgb[r]));
        p = _mm512_maskz_mov_epi32(__mmask16(~none), _mm512_mask_blend_epi32(bare, p, t[r]));
        _mm512_store_si512(x + 16 * r, p);
        // A part-covered base: the colour moves toward the top's.
        const __mmask16 partial = __mmask16(~(none | bare | grey[r] | _mm512_cmpeq_epi32_mask(ab, bytes)));
        if (partial)
        {
            alignas(64) uint32_t colours[16];
            _mm512_store_si512(colours, rgb[r]);
            for (int j = 0; j < 16; ++j)
                if (partial & (1u << j))
                    x[16 * r + j] = CPixel(top[16 * r + j].A() << 24 |
                                           TowardTop(colours[j], top[16 * r + j].Value(),
                                                     UncoveredWeight(dest[16 * r + j].A())));
        }
    }
}

// RowHueOverAvx2 sixteen pixels at a time; returns the pixels done (a
// multiple of 16).
[[gnu::target(PIGMORA_WIDE)]] int32_t RowHueOverWide(CPixel* dest, const CPixel* top, int32_t count,
                                                      const CPixel::CGammaTable& gamma)
{
    constexpr int32_t kStretch = 128;
    SStretchPixels<kStretch> stretch;
    CPixel* const x = stretch.x;
    int32_t i = 0;
    while (i + 16 <= count)
    {
        const int32_t n = std::min(kStretch, (count - i) & ~15);
        int32_t k = 0;
        for (; k + 64 <= n; k += 64)
            HueStretch16<4>(dest + i + k, top + i + k, x + k);
        for (; k + 32 <= n; k += 32)
            HueStretch16<2>(dest + i + k, top + i + k, x + k);
        if (k < n)
            HueStretch16<1>(dest + i + k, top + i + k, x + k);
        AlphaBlendRowVector(dest + i, x, n, gamma);
        i += n;
    }
    return i;
}

template <long kKind>
void RowHue(CPixel* dest, const CPixel* top, int32_t count, const CPixel::CGammaTable& gamma,
            uint32_t seed)
{
    int32_t i = 0;
    if constexpr (kKind == CLayerBlend::kFinalGammaAlphaBlend)
        if (VectorRows())
        {
            if (WideRows())
                i = RowHueOverWide(dest, top, count, gamma);
            i += RowHueOverAvx2(dest + i, top + i, count - i, gamma);
        }
    if (VectorRows())
        for (; i + 8 <= count; i += 8)
        {
            alignas(32) uint32_t rgb[8], grey[8];
            HueColoursAvx2(dest + i, top + i, rgb, grey);
            for (int j = 0; j < 8; ++j)
            {
                const CPixel t = top[i + j], b = dest[i + j];
                if (t.A() == 0)
                    continue;
                if (b.A() == 0)
                    dest[i + j] = t;
                else if (!grey[j])
                    dest[i + j] = FrameTail<kKind>(b, t, rgb[j], gamma);
            }
        }
    RowFrame<BlendHueRow, kKind>(dest + i, top + i, count - i, gamma, seed);
}

// Dissolve eight pixels at a time with AVX2, each lane deciding by its own
// seed as BlendDissolve does; returns the pixels done (a multiple of 8).
template <long kKind>
[[gnu::target("avx2")]] int32_t RowDissolveAvx2(CPixel* dest, const CPixel* top, int32_t count, uint32_t seed)
{
    const __m256i full = _mm256_set1_epi32(255), zero = _mm256_setzero_si256();
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i at = _mm256_srli_epi32(t, 24);
        const __m256i s = _mm256_add_epi32(_mm256_set1_epi32(int(seed + uint32_t(i))), steps);
        const __m256i h = _mm256_mullo_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(s, _mm256_set1_epi32(0x28908BD5)), _mm256_set1_epi32(0x41C618B1)),
            _mm256_add_epi32(s, _mm256_set1_epi32(int(0x9E3779B9u))));
        const __m256i r = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi32(h, 16), h), full);
        const __m256i shows = _mm256_cmpgt_epi32(_mm256_add_epi32(r, at), full);
        const __m256i none = kKind == CLayerBlend::kFinalNone ? zero : b;
        __m256i x = _mm256_blendv_epi8(none, _mm256_or_si256(t, _mm256_set1_epi32(int(0xFF000000u))), shows);
        x = _mm256_blendv_epi8(x, t, _mm256_cmpeq_epi32(at, full));
        x = _mm256_blendv_epi8(x, b, _mm256_cmpeq_epi32(at, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), x);
    }
    return i;
}

// RowDissolveAvx2 sixteen pixels at a time in 64-byte registers; returns the
// pixels done (a multiple of 16).
template <long kKind>
[[gnu::target(PIGMORA_WIDE)]] int32_t RowDissolveWide(CPixel* dest, const CPixel* top, int32_t count, uint32_t seed)
{
    const __m512i full = _mm512_set1_epi32(255), zero = _mm512_setzero_si512();
    const __m512i steps = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m512i t = _mm512_loadu_si512(top + i);
        const __m512i b = _mm512_loadu_si512(dest + i);
        const __m512i at = _mm512_maskz_srli_epi32(kAll, t, 24);
        const __m512i s = _mm512_add_epi32(_mm512_set1_epi32(int(seed + uint32_t(i))), steps);
        const __m512i h = _mm512_mullo_epi32(
            _mm512_add_epi32(_mm512_mullo_epi32(s, _mm512_set1_epi32(0x28908BD5)), _mm512_set1_epi32(0x41C618B1)),
            _mm512_add_epi32(s, _mm512_set1_epi32(int(0x9E3779B9u))));
        const __m512i r = _mm512_and_si512(_mm512_xor_si512(_mm512_maskz_srli_epi32(kAll, h, 16), h), full);
        const __mmask16 shows = _mm512_cmpgt_epi32_mask(_mm512_add_epi32(r, at), full);
        const __m512i none = kKind == CLayerBlend::kFinalNone ? zero : b;
        __m512i x = _mm512_mask_blend_epi32(shows, none, _mm512_or_si512(t, _mm512_set1_epi32(int(0xFF000000u))));
        x = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(at, full), x, t);
        x = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(at, zero), x, b);
        _mm512_storeu_si512(dest + i, x);
    }
    return i;
}

template <long kKind>
void RowDissolve(CPixel* dest, const CPixel* top, int32_t count, const CPixel::CGammaTable& gamma,
                 uint32_t seed)
{
    int32_t i = 0;
    if (VectorRows())
    {
        if (WideRows())
            i = RowDissolveWide<kKind>(dest, top, count, seed);
        i += RowDissolveAvx2<kKind>(dest + i, top + i, count - i, seed + uint32_t(i));
        // The seed left behind is the last showing pixel's, as one by one.
        for (int32_t j = i - 1; j >= 0; --j)
            if (top[j].A() != 0)
            {
                CLayerBlend::m_nRndSeed = seed + uint32_t(j);
                break;
            }
    }
    for (; i < count; ++i)
        if (top[i].A() != 0)
        {
            CLayerBlend::m_nRndSeed = seed + uint32_t(i);
            dest[i] = BlendDissolve<kKind>(dest[i], top[i], gamma);
        }
}

template <long kKind>
void RowFinal(CPixel* dest, const CPixel* top, int32_t count, const CPixel::CGammaTable& gamma,
              uint32_t)
{
    if constexpr (kKind == CLayerBlend::kFinalGammaAlphaBlend)
    {
        if (VectorRows())
            AlphaBlendRowVector(dest, top, count, gamma);
        else
            CPixel::GammaAlphaBlendRow(dest, top, count, gamma);
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
            if (top[i].A() != 0)
                dest[i] = Final<kKind>(dest[i], top[i], gamma);
    }
}

template <long kKind> constexpr std::array<RowProc, 28> RowRow()
{
    return {
        &RowFinal<kKind>,                         // 0 normal
        &RowFrame<BlendDarken, kKind>,            // 1
        &RowFrame<BlendLighten, kKind>,           // 2
        &RowHue<kKind>,                           // 3
        &RowFrame<BlendSaturation, kKind>,        // 4
        &RowFrame<BlendColour, kKind>,            // 5
        &RowFrame<BlendLuminosity, kKind>,        // 6
        &RowFrame<BlendMultiply, kKind>,          // 7
        &RowFrame<BlendScreen, kKind>,            // 8
        &RowDissolve<kKind>,                      // 9
        &RowFrame<BlendOverlay, kKind>,           // 10
        &RowFrame<BlendHardLight, kKind>,         // 11
        &RowFrame<BlendSoftLight, kKind>,         // 12
        &RowFrame<BlendDifference, kKind>,        // 13
        &RowFrame<BlendExclusion, kKind>,         // 14
        &RowFrame<BlendDodge, kKind>,             // 15
        &RowFrame<BlendBurn, kKind>,              // 16
        &RowFrame<BlendLinearBurn, kKind>,        // 17
        &RowFrame<BlendLinearDodge, kKind>,       // 18
        &RowFrame<BlendVividLight, kKind>,        // 19
        &RowFrame<BlendLinearLight, kKind>,       // 20
        &RowFrame<BlendPinLight, kKind>,          // 21
        &RowFrame<BlendHardMix, kKind>,           // 22
        &RowFrame<BlendScreen, kKind>,            // 23
        &RowFrame<BlendLinearBurn, kKind>,        // 24
        &RowFrame<BlendMultiply, kKind>,          // 25
        &RowFinal<kKind>,                         // 26 pass-through: the final composite
        &RowFrame<BlendWaterColour, kKind>,       // 27
    };
}

constexpr std::array<std::array<RowProc, 28>, 3> kRowProcs = {
    RowRow<CLayerBlend::kFinalNone>(),
    RowRow<CLayerBlend::kFinalGammaBlend>(),
    RowRow<CLayerBlend::kFinalGammaAlphaBlend>(),
};

constexpr std::array<RowProc, 3> kFinalRowProcs = {
    &RowFinal<CLayerBlend::kFinalNone>,
    &RowFinal<CLayerBlend::kFinalGammaBlend>,
    &RowFinal<CLayerBlend::kFinalGammaAlphaBlend>,
};

constexpr bool IsFinalKind(long kind)
{
    return kind >= CLayerBlend::kFinalNone && kind <= CLayerBlend::kFinalGammaAlphaBlend;
}
} // namespace

// The string ids of 26 and 27 do not follow the order of the modes; the
// interface sets a layer's mode by these values, so they stay as they are.
const CLayerBlend::CTranslation CLayerBlend::m_anBlendModeTranslationTable[28] = {
    {0, 0xB2D05EA9},  {1, 0xB2D05EAA},  {2, 0xB2D05EAB},  {3, 0xB2D05EAC},  {4, 0xB2D05EAD},
    {5, 0xB2D05EAE},  {6, 0xB2D05EAF},  {7, 0xB2D05EB0},  {8, 0xB2D05EB1},  {9, 0xB2D05EB2},
    {10, 0xB2D05EB3}, {11, 0xB2D05EB4}, {12, 0xB2D05EB5}, {13, 0xB2D05EB6}, {14, 0xB2D05EB7},
    {15, 0xB2D05EB8}, {16, 0xB2D05EB9}, {17, 0xB2D05EBA}, {18, 0xB2D05EBB}, {19, 0xB2D05EBC},
    {20, 0xB2D05EBD}, {21, 0xB2D05EBE}, {22, 0xB2D05EBF}, {23, 0xB2D05EC0}, {24, 0xB2D05EC1},
    {25, 0xB2D05EC2}, {26, 0xB2D05EC4}, {27, 0xB2D05EC3},
};

const CLayerBlend::CTranslation CLayerBlend::m_anBumpBlendModeTranslationTable[3] = {
    {0, 0xB2D05EC5},
    {1, 0xB2D05EC6},
    {2, 0xB2D05EC7},
};

CPixel CLayerBlend::FinalCompositeNone(CPixel /*base*/, CPixel top, const CPixel::CGammaTable& /*gamma*/)
{
    return top;
}

CLayerBlend::PixelBlendProc CLayerBlend::ModeProc(long mode, long finalKind)
{
    if (!IsFinalKind(finalKind) || mode < 0 || mode > 27)
        return nullptr;
    return kModeProcs[size_t(finalKind)][size_t(mode)];
}

CLayerBlend::PixelBlendProc CLayerBlend::FinalProc(long finalKind)
{
    return IsFinalKind(finalKind) ? kFinalProcs[size_t(finalKind)] : nullptr;
}

CLayerBlend& CLayerBlend::SetBlendProc(long mode, long finalKind)
{
    if (IsFinalKind(finalKind))
        m_nFinalKind = finalKind;
    if (const PixelBlendProc proc = ModeProc(mode, m_nFinalKind))
        m_pBlendProc = proc;
    else if (IsFinalKind(finalKind))
        m_pBlendProc = FinalProc(finalKind);
    return *this;
}

CLayerBlend::RowBlendProc CLayerBlend::RowProc(long mode, long finalKind)
{
    if (!IsFinalKind(finalKind))
        return nullptr;
    if (mode < 0 || mode > 27)
        return kFinalRowProcs[size_t(finalKind)];
    return kRowProcs[size_t(finalKind)][size_t(mode)];
}

void CLayerBlend::SetBumpBlendProc(long mode)
{
    switch (mode)
    {
    case 1:
        m_pBumpBlendProc = &BumpBlendReplace;
        break;
    case 2:
        m_pBumpBlendProc = &BumpBlendAdd;
        break;
    default:
        m_pBumpBlendProc = &BumpBlendMax;
        break;
    }
}
