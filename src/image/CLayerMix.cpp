/*
 * Mixes a top and a bottom picture pixel by pixel in a chosen mode, for 8-bit channels, 16-bit
 * channels and mono words of 16-bit alpha and grey. Channel formulas written once for both depths
 * feed most pixel procedures; tables list the procedures in mode order, and loops compiled from
 * these tables run them over whole areas. A Mix call checks the mode, prepares the area and jumps
 * to the loop of its form and mode, so nothing is chosen per pixel. The dissolve procedures share
 * one random generator, so their result depends on earlier draws.
 */
#include "CLayerMix.h"

#include <array>
#include <type_traits>
#include <utility>

#include "CImNav.h"
#include "CImNav64.h"
#include "CImage.h"
#include "CImage64.h"
#include "CLayerMixColour.h"
#include "CMixLoop.h"

namespace
{
// The per-channel formulas shared by the 8-bit (BITS 8) and the 16-bit
// (BITS 16: 64-bit pixels and mono) procedures. t and b are the top's and
// the bottom's channel, at the top's alpha. Right shifts of signed values
// are arithmetic, so they round toward minus infinity as the formulas want.
template <int BITS> struct SChannel
{
    using Int = std::conditional_t<BITS == 8, int32_t, int64_t>;
    // For BITS 8 these are 255, 256 and 128. Int has to hold products of channels: two 16-bit ones
    // come close to 2^32, past int32_t, so the 16-bit form calculates in int64_t.
    static constexpr Int kMax = (Int(1) << BITS) - 1;
    static constexpr Int kOne = Int(1) << BITS;
    static constexpr Int kHalf = Int(1) << (BITS - 1);

    // Needed by formulas that can leave the channel's range, because the results are packed into
    // the pixel without a mask.
    static Int Clamp(Int v) { return v < 0 ? 0 : v > kMax ? kMax : v; }
    static Int Abs(Int v) { return v < 0 ? -v : v; }
    // The bottom moved toward f by the top's alpha; full alpha is exact.
    static Int Step(Int f, Int b, Int at) { return at == kMax ? f : b + (((f - b) * at) >> BITS); }

    // Example in 8 bits: t 128 and b 200 give the target 25600 >> 8 = 100, and at alpha 128 Step
    // answers 200 + ((-100 * 128) >> 8) = 150. The shift divides by 256 and not 255, so even a
    // white top takes 200 down to 199.
    static Int Multiply(Int t, Int b, Int at) { return Step((t * b) >> BITS, b, at); }
    static Int MultiplyNorm(Int t, Int b, Int at)
    {
        // Twice the product, so a half-value top is neutral: t 128 gives (128 * b) >> 7 = b. Two
        // full channels reach 508, which is why the result is capped after the blend and not
        // before it.
        const Int f = (t * b) >> (BITS - 1);
        Int v = at == kMax ? f : (b + (((f - b) * (at >> 1)) >> (BITS - 1))) & (2 * kOne - 1);
        return v > kMax ? kMax : v;
    }
    static Int Screen(Int t, Int b, Int at)
    {
        // Multiply on the inverted channels, inverted back: t and b of 128 give 255 - ((127 * 127)
        // >> 8) = 192.
        return Step(kMax - (((kMax - b) * (kMax - t)) >> BITS), b, at);
    }
    static Int ScreenNorm(Int t, Int b, Int at)
    {
        // The inverted product counts double here, so dark pairs fall below zero: t and b of 0
        // give 256 - 508 = -252 before the alpha. Only the low end needs a clamp, since at >> 1 is
        // at most 127 of 128 and the rise from b stays under 256 - b.
        const Int v = b + (((kOne - b - (((kMax - b) * (kMax - t)) >> (BITS - 1))) * (at >> 1)) >>
                           (BITS - 1));
        return v < 0 ? 0 : v;
    }
    static Int Lighten(Int t, Int b, Int at) { return Step(t > b ? t : b, b, at); }
    static Int Darken(Int t, Int b, Int at) { return Step(t < b ? t : b, b, at); }
    static Int SoftLight(Int t, Int b, Int at)
    {
        // The bottom moves by a share of b - b²/256, which vanishes at both ends of the range and
        // so keeps black and white in place. For b 128 at full alpha that term is 64: t 255 gives
        // 192, t 0 gives 64, and t 128 leaves 128.
        return b - ((((kHalf - t) * (at + 1) + 1) * (b - ((b * (b + 1)) >> BITS))) >> (2 * BITS - 1));
    }
    // Both candidates are formed and one is kept without a branch: the
    // choice follows the pixels, which no predictor can guess.
    static Int Select(bool high, Int a, Int b)
    {
        // The mask is all ones for true and zero for false, so exactly one of the two values
        // survives.
        const Int mask = -Int(high);
        return (a & mask) | (b & ~mask);
    }
    static Int HardLightTarget(Int t, Int b, bool high)
    {
        // The halves meet at the middle of t: 127 gives (b * 128) >> 7 = b, and 128 gives 255 -
        // (255 - b) = b. The caller's test may look at t or at b; either keeps the chosen half
        // within the channel, while the half that is dropped may lie outside.
        return Select(high, kMax - (((kMax - b) * (kOne - t)) >> (BITS - 1)), (b * (t + 1)) >> (BITS - 1));
    }
    // Hard light and overlay share the target and differ only in whose channel picks the half: the
    // top's here, the bottom's in Overlay.
    static Int HardLight(Int t, Int b, Int at) { return Step(HardLightTarget(t, b, t >= kHalf), b, at); }
    static Int Overlay(Int t, Int b, Int at) { return Step(HardLightTarget(t, b, b >= kHalf), b, at); }
    static Int ProceduralTarget(Int t, Int b, bool high)
    {
        // Like HardLightTarget but without its added ones, so the middle is slightly off neutral:
        // t 127 and b 200 give 25400 >> 7 = 198, where the hard light gives 200. The two must not
        // be merged if results are to stay the same.
        return Select(high, kMax - (((kMax - b) * (kMax - t)) >> (BITS - 1)), (t * b) >> (BITS - 1));
    }
    static Int Procedural(Int t, Int b, Int at) { return Step(ProceduralTarget(t, b, b >= kHalf), b, at); }
    static Int ProceduralInv(Int t, Int b, Int at)
    {
        return Step(ProceduralTarget(t, b, t >= kHalf), b, at);
    }
    static Int Extrapolate(Int t, Int b, Int at)
    {
        // Moves the bottom away from the top by their distance: b 150 and t 100 at full alpha give
        // 150 - ((-50 * 127) >> 7) = 200. The result can leave the range at either end, hence the
        // clamp.
        return Clamp(b - (((t - b) * (at >> 1)) >> (BITS - 1)));
    }
    // Goes through the top and out on its other side, by twice the distance at full alpha: b 100
    // and t 150 give 100 + ((100 * 255) >> 8) = 199.
    static Int ExtrapolateInv(Int t, Int b, Int at) { return Clamp(b + ((2 * (t - b) * at) >> BITS)); }
    static Int Difference(Int t, Int b, Int at) { return Step(Abs(t - b), b, at); }
    static Int DifferenceInv(Int t, Int b, Int at) { return Step(kMax - Abs(t - b), b, at); }
    // Difference against the inverted top, so complementary channels give 0: t 200 and b 55 meet
    // at 55. The Inv forms of both invert the target before the alpha is applied, not the blended
    // result.
    static Int Similarity(Int t, Int b, Int at) { return Step(Abs((kMax - t) - b), b, at); }
    static Int SimilarityInv(Int t, Int b, Int at) { return Step(kMax - Abs((kMax - t) - b), b, at); }
};

using S8 = SChannel<8>;
using S16 = SChannel<16>;

// --- Pixel access ---
inline int32_t Ch8(uint32_t p, int shift)
{
    return int32_t((p >> shift) & 0xFF);
}

inline int64_t Ch16(uint64_t p, int shift)
{
    return int64_t((p >> shift) & 0xFFFF);
}

// Each colour channel by f(t, b, at); the result carries `alpha`.
template <class F> inline CPixel PerChannel8(CPixel top, CPixel bottom, uint32_t alpha, F f)
{
    // Each f must answer 0 to 255. The values are only shifted and joined, so a negative or larger
    // one would spill into the neighbouring channels and the alpha.
    const int32_t at = int32_t(top.A());
    const uint32_t t = top.Value(), b = bottom.Value();
    return CPixel(alpha << 24 | uint32_t(f(Ch8(t, 16), Ch8(b, 16), at)) << 16 |
                  uint32_t(f(Ch8(t, 8), Ch8(b, 8), at)) << 8 | uint32_t(f(Ch8(t, 0), Ch8(b, 0), at)));
}

// The 16-bit counterpart takes no alpha argument: the bottom's top 16 bits are copied as they are.
// Here f must stay within 0 to 65535.
template <class F> inline CPixel64 PerChannel16(const CPixel64& top, const CPixel64& bottom, F f)
{
    const int64_t at = int64_t(top.A());
    const uint64_t t = top.Value(), b = bottom.Value();
    return CPixel64((b & 0xFFFF000000000000ull) | uint64_t(f(Ch16(t, 32), Ch16(b, 32), at)) << 32 |
                    uint64_t(f(Ch16(t, 16), Ch16(b, 16), at)) << 16 |
                    uint64_t(f(Ch16(t, 0), Ch16(b, 0), at)));
}

// The grey by f(t, b, at); the bottom's alpha stays.
template <class F> inline uint32_t Grey16(uint32_t top, uint32_t bottom, F f)
{
    return (bottom & 0xFFFF0000u) |
           uint32_t(f(int64_t(top & 0xFFFF), int64_t(bottom & 0xFFFF), int64_t(top >> 16)));
}

// The colour values must already lie within 0 to 65535, since a negative one would set the bits
// above its own field.
inline uint64_t Pack64(uint64_t a, int64_t r, int64_t g, int64_t b)
{
    return a << 48 | uint64_t(r) << 32 | uint64_t(g) << 16 | uint64_t(b);
}

template <class T> inline void MaxMin(T r, T g, T b, T& max, T& min)
{
    max = r > g ? r : g;
    max = max > b ? max : b;
    min = r < g ? r : g;
    min = min < b ? min : b;
}

// The top's hue placed on the bottom's range of values. False when the top
// is grey, which changes nothing.
template <class S>
bool HueChannels(const typename S::Int t[3], const typename S::Int b[3], typename S::Int at,
                 typename S::Int out[3])
{
    using Int = typename S::Int;
    Int maxT, minT, maxB, minB;
    MaxMin(t[0], t[1], t[2], maxT, minT);
    if (maxT == minT)
        return false;
    MaxMin(b[0], b[1], b[2], maxB, minB);
    const Int cT = maxT - minT, cB = maxB - minB;
    // Each channel keeps its relative place between the top's extremes, measured down from the
    // bottom's maximum. A top of 200, 100, 0 on a bottom ranging from 50 to 150 gives 150, 100,
    // 50. The grey test above also keeps cT from being a zero divisor.
    for (int k = 0; k < 3; ++k)
        out[k] = S::Step(maxB - ((maxT - t[k]) * cB) / cT, b[k], at);
    return true;
}

// The bottom's values stretched to the top's chroma. False when the bottom
// is grey, which changes nothing.
template <class S>
bool SaturationChannels(const typename S::Int t[3], const typename S::Int b[3], typename S::Int at,
                        typename S::Int out[3])
{
    using Int = typename S::Int;
    Int maxT, minT, maxB, minB;
    MaxMin(b[0], b[1], b[2], maxB, minB);
    if (maxB == minB)
        return false;
    MaxMin(t[0], t[1], t[2], maxT, minT);
    for (int k = 0; k < 3; ++k)
    {
        // The maximum stays and the distances below it are scaled by the ratio of the chromas. A
        // bottom of 150, 100, 50 under a top of chroma 200 gives 150, 50 and -50; the last is why
        // negatives are cut to 0.
        Int f = maxB - ((maxB - b[k]) * (maxT - minT)) / (maxB - minB);
        out[k] = S::Step(f < 0 ? 0 : f, b[k], at);
    }
    return true;
}

void Split8(uint32_t p, int32_t c[3])
{
    c[0] = Ch8(p, 16), c[1] = Ch8(p, 8), c[2] = Ch8(p, 0);
}

void Split16(uint64_t p, int64_t c[3])
{
    c[0] = Ch16(p, 32), c[1] = Ch16(p, 16), c[2] = Ch16(p, 0);
}
} // namespace

// ---------------------------------------------------------------- 8-bit --

CPixel CLayerMix::Over(CPixel top, CPixel bottom)
{
    // Both pixels are passed by value, so the blend changes a copy and the copy is the result.
    bottom.AlphaBlend255(top.A(), top);
    return bottom;
}

CPixel CLayerMix::Under(CPixel top, CPixel bottom)
{
    // The same blend as Over with the roles exchanged: the bottom is laid on the top.
    top.AlphaBlend255(bottom.A(), bottom);
    return top;
}

// The bottom's alpha limits how much of the top arrives: a bottom alpha of 255 keeps the top's
// alpha exactly, while 127 halves an alpha of 200 to 100. The product can need 33 bits, hence the
// 64-bit step.
CPixel CLayerMix::Into(CPixel top, CPixel bottom)
{
    // The top's alpha scaled by the bottom's, with the top's red and green
    // as further fraction bits.
    const uint32_t e = uint32_t((uint64_t(bottom.A() + 1) * (top.Value() >> 8)) >> 24);
    bottom.AlphaBlend255(e, CPixel(top.Colour() | e << 24));
    return bottom;
}

CPixel CLayerMix::Replace(CPixel top, CPixel)
{
    return top;
}

CPixel CLayerMix::Dissolve(CPixel top, CPixel bottom)
{
    // One draw is made for each pixel, whatever its alpha, so the number of draws follows the area
    // and not its content. With full alpha the test holds for every draw, and the top's colour is
    // taken under the bottom's alpha.
    const uint32_t r = m_rndRand.Next();
    if ((r & 0xFF) <= top.A())
        return CPixel(top.Colour() | (bottom.Value() & 0xFF000000));
    return bottom;
}

// Defines the pixel procedure for a channel formula of the same name in S8. The alpha of the
// result is the bottom's; the top's alpha only weighs the change.
#define PIGMORA_MIX8(Name)                                                                         \
    CPixel CLayerMix::Name(CPixel top, CPixel bottom)                                              \
    {                                                                                              \
        return PerChannel8(top, bottom, bottom.A(),                                            \
                           [](int32_t t, int32_t b, int32_t at) { return S8::Name(t, b, at); });                                     \
    }
PIGMORA_MIX8(Multiply)
PIGMORA_MIX8(MultiplyNorm)
PIGMORA_MIX8(Screen)
PIGMORA_MIX8(ScreenNorm)
PIGMORA_MIX8(Lighten)
PIGMORA_MIX8(Darken)
PIGMORA_MIX8(SoftLight)
PIGMORA_MIX8(HardLight)
PIGMORA_MIX8(Procedural)
PIGMORA_MIX8(ProceduralInv)
PIGMORA_MIX8(Extrapolate)
PIGMORA_MIX8(ExtrapolateInv)
PIGMORA_MIX8(Overlay)
PIGMORA_MIX8(Difference)
PIGMORA_MIX8(DifferenceInv)
PIGMORA_MIX8(Similarity)
PIGMORA_MIX8(SimilarityInv)
#undef PIGMORA_MIX8

CPixel CLayerMix::Dodge(CPixel top, CPixel bottom)
{
    // A clear top must return the bottom whole: the path below would keep its colour but make the
    // pixel opaque.
    if (top.A() == 0)
        return bottom;
    return PerChannel8(top, bottom, 255, [](int32_t t, int32_t b, int32_t at) {
        int32_t f = 255;
        if (t != 255)
        {
            // The divisor is nonzero because t 255 is handled apart. b 50 under t 155 gives 12800
            // / 100 = 128, and b 100 already gives 256, which is cut to 255.
            f = (b * 256) / (255 - t);
            f = f > 255 ? 255 : f;
        }
        return S8::Step(f, b, at);
    });
}

CPixel CLayerMix::Burn(CPixel top, CPixel bottom)
{
    if (top.A() == 0)
        return bottom;
    return PerChannel8(top, bottom, 255, [](int32_t t, int32_t b, int32_t at) {
        int32_t f = 0;
        if (t != 0)
        {
            // The dodge on inverted values: b 200 under t 128 gives 255 - (55 * 256) / 128 = 145.
            // A black top would divide by zero, so it keeps the target 0.
            f = 255 - ((255 - b) * 256) / t;
            f = f < 0 ? 0 : f;
        }
        return S8::Step(f, b, at);
    });
}

CPixel CLayerMix::Hue(CPixel top, CPixel bottom)
{
    if (top.A() == 0)
        return bottom;
    int32_t t[3], b[3], out[3];
    Split8(top, t);
    Split8(bottom, b);
    // A grey top has no hue to give, so the bottom comes back with its own alpha; a changed pixel
    // comes out opaque.
    if (!HueChannels<S8>(t, b, int32_t(top.A()), out))
        return bottom;
    return CPixel(255, uint32_t(out[0]), uint32_t(out[1]), uint32_t(out[2]));
}

CPixel CLayerMix::Saturation(CPixel top, CPixel bottom)
{
    if (top.A() == 0)
        return bottom;
    int32_t t[3], b[3], out[3];
    Split8(top, t);
    Split8(bottom, b);
    // As in Hue, the unchanged bottom keeps its alpha, here when it is grey and has no chroma to
    // stretch.
    if (!SaturationChannels<S8>(t, b, int32_t(top.A()), out))
        return bottom;
    return CPixel(255, uint32_t(out[0]), uint32_t(out[1]), uint32_t(out[2]));
}

CPixel CLayerMix::Brightness(CPixel top, CPixel bottom)
{
    const int32_t at = int32_t(top.A());
    if (at == 0)
        return bottom;
    int32_t t[3], b[3], maxT, minT, maxB, minB;
    Split8(top, t);
    Split8(bottom, b);
    MaxMin(t[0], t[1], t[2], maxT, minT);
    MaxMin(b[0], b[1], b[2], maxB, minB);
    // One offset for all three channels, taken from the two maxima. A top maximum of 200 over 100,
    // 50, 0 gives 200, 150, 100 at full alpha, and half the offset at alpha 128. Full alpha skips
    // the scaling, which would lose a step.
    int32_t d = maxT - maxB;
    if (at < 255)
        d = (at * d) >> 8;
    return CPixel(255, uint32_t(S8::Clamp(b[0] + d)), uint32_t(S8::Clamp(b[1] + d)),
                  uint32_t(S8::Clamp(b[2] + d)));
}

CPixel CLayerMix::Colour(CPixel top, CPixel bottom)
{
    return CLayerMixColour::Pixel(top, bottom);
}

// --------------------------------------------------------------- 64-bit --

CPixel64 CLayerMix::Over64(const CPixel64& top, const CPixel64& bottom)
{
    // The blend works in place, so it runs on a copy; the arguments are constant references.
    CPixel64 r = bottom;
    r.AlphaBlend(top);
    return r;
}

CPixel64 CLayerMix::Under64(const CPixel64& top, const CPixel64& bottom)
{
    // Over64 with the roles exchanged, just as Under is to Over.
    CPixel64 r = top;
    r.AlphaBlend(bottom);
    return r;
}

// The bottom's alpha scales the top's, as in Into: a full bottom alpha multiplies by 65536 and so
// leaves the top's alpha unchanged.
CPixel64 CLayerMix::Into64(const CPixel64& top, const CPixel64& bottom)
{
    // (Ab + 1) ≤ 2^16 and the shifted top < 2^48: the product fits 64 bits.
    const uint64_t e = ((uint64_t(bottom.A()) + 1) * (top.Value() >> 16)) >> 48;
    CPixel64 r = bottom;
    r.AlphaBlend(CPixel64((top.Value() & 0x0000FFFFFFFFFFFFull) | e << 48));
    return r;
}

CPixel64 CLayerMix::Replace64(const CPixel64& top, const CPixel64&)
{
    return top;
}

CPixel64 CLayerMix::Dissolve64(const CPixel64& top, const CPixel64& bottom)
{
    const uint32_t r = m_rndRand.Next();
    // Sixteen bits of the draw are compared, to match the finer alpha; the same generator serves
    // the 8-bit and mono forms, so calls to one shift the sequence of the others.
    if ((r & 0xFFFF) <= top.A())
        return CPixel64((top.Value() & 0x0000FFFFFFFFFFFFull) | (bottom.Value() & 0xFFFF000000000000ull));
    return bottom;
}

// Pastes 64 onto the name and takes the formula from S16, so a change in SChannel reaches both
// depths at once.
#define PIGMORA_MIX64(Name)                                                                        \
    CPixel64 CLayerMix::Name##64(const CPixel64& top, const CPixel64& bottom)                      \
    {                                                                                              \
        return PerChannel16(top, bottom,                                                      \
                            [](int64_t t, int64_t b, int64_t at) { return S16::Name(t, b, at); });                                               \
    }
PIGMORA_MIX64(Multiply)
PIGMORA_MIX64(MultiplyNorm)
PIGMORA_MIX64(Screen)
PIGMORA_MIX64(ScreenNorm)
PIGMORA_MIX64(Lighten)
PIGMORA_MIX64(Darken)
PIGMORA_MIX64(SoftLight)
PIGMORA_MIX64(HardLight)
PIGMORA_MIX64(Procedural)
PIGMORA_MIX64(ProceduralInv)
PIGMORA_MIX64(Extrapolate)
PIGMORA_MIX64(ExtrapolateInv)
PIGMORA_MIX64(Overlay)
PIGMORA_MIX64(Difference)
PIGMORA_MIX64(DifferenceInv)
PIGMORA_MIX64(Similarity)
PIGMORA_MIX64(SimilarityInv)
#undef PIGMORA_MIX64

CPixel64 CLayerMix::Dodge64(const CPixel64& top, const CPixel64& bottom)
{
    if (top.A() == 0)
        return bottom;
    // Brightens like a screen by the top, without a division.
    return PerChannel16(top, bottom, [](int64_t t, int64_t b, int64_t at) {
        // The step is always less than 65536 - b, because at is below 65536, so the sum cannot
        // pass 65535 and needs no clamp. A full top over 32768 adds 32767 and lands exactly on
        // 65535.
        return b + ((at * (t + 1) * (65536 - b)) >> 32);
    });
}

CPixel64 CLayerMix::Burn64(const CPixel64& top, const CPixel64& bottom)
{
    if (top.A() == 0)
        return bottom;
    return PerChannel16(top, bottom, [](int64_t t, int64_t b, int64_t at) {
        // The added 0xFFFFFFFF rounds the amount taken off upward, so a black top at full alpha
        // brings the bottom to exactly 0. Since the unrounded amount is never more than b, the
        // result does not go negative.
        return b - ((at * (65536 - t) * b + 0xFFFFFFFFll) >> 32);
    });
}

CPixel64 CLayerMix::Hue64(const CPixel64& top, const CPixel64& bottom)
{
    if (top.A() == 0)
        return bottom;
    int64_t t[3], b[3], out[3];
    Split16(top, t);
    Split16(bottom, b);
    if (!HueChannels<S16>(t, b, int64_t(top.A()), out))
        return bottom;
    // Unlike the 8-bit form, which answers an opaque pixel, the bottom's alpha is kept.
    return CPixel64(Pack64(bottom.A(), out[0], out[1], out[2]));
}

CPixel64 CLayerMix::Saturation64(const CPixel64& top, const CPixel64& bottom)
{
    if (top.A() == 0)
        return bottom;
    int64_t t[3], b[3], out[3];
    Split16(top, t);
    Split16(bottom, b);
    if (!SaturationChannels<S16>(t, b, int64_t(top.A()), out))
        return bottom;
    return CPixel64(Pack64(bottom.A(), out[0], out[1], out[2]));
}

// No early return for a clear top is needed: alpha 0 scales the offset to 0, and the bottom's
// alpha is kept in any case.
CPixel64 CLayerMix::Brightness64(const CPixel64& top, const CPixel64& bottom)
{
    const int64_t at = int64_t(top.A());
    int64_t t[3], b[3], maxT, minT, maxB, minB;
    Split16(top, t);
    Split16(bottom, b);
    MaxMin(t[0], t[1], t[2], maxT, minT);
    MaxMin(b[0], b[1], b[2], maxB, minB);
    int64_t d = maxT - maxB;
    if (at < 65535)
        d = (d * (at >> 1)) >> 15;
    return CPixel64(Pack64(bottom.A(), S16::Clamp(b[0] + d), S16::Clamp(b[1] + d),
                           S16::Clamp(b[2] + d)));
}

CPixel64 CLayerMix::Colour64(const CPixel64& top, const CPixel64& bottom)
{
    const int64_t at = int64_t(top.A());
    int64_t t[3], b[3], out[3], maxT, minT, maxB, minB;
    Split16(top, t);
    Split16(bottom, b);
    MaxMin(t[0], t[1], t[2], maxT, minT);
    MaxMin(b[0], b[1], b[2], maxB, minB);
    // The top's colour shifted so that its largest channel meets the
    // bottom's.
    const int64_t k = maxT - maxB;
    // With a top of 60000, 40000, 20000 and a bottom maximum of 30000, k is 30000 and the targets
    // are 30000, 10000 and -10000. The clamp comes after the alpha step, so a target below zero
    // still pulls at its full distance in a partial mix.
    for (int c = 0; c < 3; ++c)
    {
        int64_t v = t[c] - k;
        if (at < 65535)
            v = b[c] + (((v - b[c]) * (at >> 1)) >> 15);
        out[c] = S16::Clamp(v);
    }
    return CPixel64(Pack64(bottom.A(), out[0], out[1], out[2]));
}

// ----------------------------------------------------------------- mono --

uint32_t CLayerMix::OverMono(uint32_t top, uint32_t bottom)
{
    // A mono word holds the alpha in its high 16 bits and the grey in its low 16.
    const uint64_t at = top >> 16, ab = bottom >> 16;
    if (at == 0)
        return bottom;
    // An opaque top hides the bottom, and a clear bottom adds nothing, so the top is returned with
    // its own alpha. From here on both alphas are nonzero, which keeps the divisor below from
    // being 0.
    if (at == 65535 || ab == 0)
        return top;
    const int64_t t = int64_t(top & 0xFFFF), b = int64_t(bottom & 0xFFFF);
    // An opaque bottom stays opaque and needs no division: alpha 32767 with greys 60000 over 20000
    // gives 20000 + ((40000 * 32768) >> 16) = 40000.
    if (ab == 65535)
        return 0xFFFF0000u | uint32_t(b + (((t - b) * int64_t(at + 1)) >> 16));
    // The bottom's remaining weight, the weighted sum and the new alpha;
    // the grey is the sum divided by the alpha through a reciprocal.
    const uint64_t w = ((65535 - at) * ab) >> 16;
    // The shifts belong together: 8 bits are dropped here, the reciprocal carries about 24, and
    // the final shift by 16 balances them. Changing one alone scales the grey.
    const uint64_t n = (uint64_t(t) * (at + 1) + w * uint64_t(b)) >> 8;
    const uint64_t a = (((65535 - ab) * (at + 1)) >> 16) + ab;
    const uint64_t q = 16843009u / uint32_t(a);
    uint64_t grey = (q * n) >> 16;
    // The reciprocal is a rounded integer, so the grey is approximate: 40000 over 40000, both at
    // alpha 32767, gives a = 49151, q = 342 and a grey of 40077. Near white the same error would
    // pass 65535 and run into the alpha bits, hence the limit.
    grey = grey > 65535 ? 65535 : grey;
    return uint32_t(a << 16 | grey);
}

uint32_t CLayerMix::UnderMono(uint32_t top, uint32_t bottom)
{
    // OverMono does not depend on which picture an argument came from, so exchanging them puts the
    // bottom on top.
    return OverMono(bottom, top);
}

uint32_t CLayerMix::IntoMono(uint32_t top, uint32_t bottom)
{
    // The top's alpha scaled by the bottom's; a bottom alpha of 65535 multiplies by 65536 and
    // leaves it as it was.
    const uint32_t e = uint32_t((uint64_t(top >> 16) * ((bottom >> 16) + 1)) >> 16);
    if (e == 0)
        return bottom;
    return OverMono(e << 16 | (top & 0xFFFF), bottom);
}

uint32_t CLayerMix::ReplaceMono(uint32_t top, uint32_t)
{
    return top;
}

uint32_t CLayerMix::DissolveMono(uint32_t top, uint32_t bottom)
{
    const uint32_t r = m_rndRand.Next();
    // On a hit only the grey changes; the bottom's alpha stays, as in the colour forms.
    if ((r & 0xFFFF) <= (top >> 16))
        return (bottom & 0xFFFF0000u) | (top & 0xFFFF);
    return bottom;
}

// Uses the same S16 formulas as the 64-bit procedures on the single grey channel, so a grey mixes
// like an equal 16-bit colour channel.
#define PIGMORA_MIXMONO(Name)                                                                      \
    uint32_t CLayerMix::Name##Mono(uint32_t top, uint32_t bottom)                                  \
    {                                                                                              \
        return Grey16(top, bottom,                                                            \
                      [](int64_t t, int64_t b, int64_t at) { return S16::Name(t, b, at); });                                                     \
    }
// Soft light and the inverted extrapolation are absent from this list because mono has its own
// arithmetic for them further down; using the shared formulas there could change the low bits.
PIGMORA_MIXMONO(Multiply)
PIGMORA_MIXMONO(MultiplyNorm)
PIGMORA_MIXMONO(Screen)
PIGMORA_MIXMONO(ScreenNorm)
PIGMORA_MIXMONO(Lighten)
PIGMORA_MIXMONO(Darken)
PIGMORA_MIXMONO(HardLight)
PIGMORA_MIXMONO(Procedural)
PIGMORA_MIXMONO(ProceduralInv)
PIGMORA_MIXMONO(Extrapolate)
PIGMORA_MIXMONO(Overlay)
PIGMORA_MIXMONO(Difference)
PIGMORA_MIXMONO(DifferenceInv)
PIGMORA_MIXMONO(Similarity)
PIGMORA_MIXMONO(SimilarityInv)
#undef PIGMORA_MIXMONO

uint32_t CLayerMix::DodgeMono(uint32_t top, uint32_t bottom)
{
    return Grey16(top, bottom, [](int64_t t, int64_t b, int64_t at) {
        // Shifts twice where Dodge64 shifts once, so the rounding can differ. A clear top adds 0
        // without a test of its own.
        return b + (((((t + 1) * (65536 - b)) >> 16) * at) >> 16);
    });
}

uint32_t CLayerMix::BurnMono(uint32_t top, uint32_t bottom)
{
    return Grey16(top, bottom, [](int64_t t, int64_t b, int64_t at) {
        // The amount taken off rounds down here, so a black top at full alpha turns 30000 into 1,
        // where Burn64 reaches 0.
        return b - (((((65536 - t) * b) >> 16) * at) >> 16);
    });
}

uint32_t CLayerMix::SoftLightMono(uint32_t top, uint32_t bottom)
{
    return Grey16(top, bottom, [](int64_t t, int64_t b, int64_t at) {
        // The weight is calculated first, in 14 fraction bits, with t halved to match. At full
        // alpha t 65535 gives -16382 and t 0 gives 16385, so a grey of 32768 moves to 49150 or
        // 16383.
        const int64_t k = (((at + 1) * (16384 - (t >> 1))) >> 16) + 1;
        return (b - ((k * (b - ((b * (b + 1)) >> 16))) >> 14)) & 0xFFFF;
    });
}

uint32_t CLayerMix::ExtrapolateInvMono(uint32_t top, uint32_t bottom)
{
    return Grey16(top, bottom, [](int64_t t, int64_t b, int64_t at) {
        // The lowest bit of the alpha is dropped before doubling, so odd alphas act like the even
        // one below them.
        return S16::Clamp(b + (((at >> 1) * 2 * (t - b)) >> 15));
    });
}

uint32_t CLayerMix::HueMono(uint32_t top, uint32_t bottom)
{
    // A single grey has no hue, so the mode falls back to the plain blend. The same holds for
    // saturation and colour, and in all three the alpha can change as it does in OverMono.
    return OverMono(top, bottom);
}

uint32_t CLayerMix::SaturationMono(uint32_t top, uint32_t bottom)
{
    return OverMono(top, bottom);
}

uint32_t CLayerMix::ColourMono(uint32_t top, uint32_t bottom)
{
    return OverMono(top, bottom);
}

uint32_t CLayerMix::BrightnessMono(uint32_t top, uint32_t bottom)
{
    return Grey16(top, bottom, [](int64_t t, int64_t b, int64_t at) {
        // With one channel the grey is its own maximum, so the offset at full alpha leads exactly
        // to t. The partial case would stop short of it through rounding.
        if (at == 65535)
            return t;
        return S16::Clamp(b + (((t - b) * (at >> 1)) >> 15));
    });
}

// --------------------------------------------------------------- tables --

namespace
{
// The position in the table is the mode's number. The getters and the compiled loops both read it,
// so the order must follow EMixMode, and the 64-bit and mono tables must keep the same order.
constexpr CLayerMix::MixFunction kMixFunctions[CLayerMix::kMixModeCount] = {
    &CLayerMix::Over,          &CLayerMix::Under,         &CLayerMix::Into,
    &CLayerMix::Replace,       &CLayerMix::Dissolve,      &CLayerMix::Multiply,
    &CLayerMix::MultiplyNorm,  &CLayerMix::Screen,        &CLayerMix::ScreenNorm,
    &CLayerMix::Lighten,       &CLayerMix::Darken,        &CLayerMix::Dodge,
    &CLayerMix::Burn,          &CLayerMix::SoftLight,     &CLayerMix::HardLight,
    &CLayerMix::Procedural,    &CLayerMix::ProceduralInv, &CLayerMix::Extrapolate,
    &CLayerMix::ExtrapolateInv, &CLayerMix::Overlay,      &CLayerMix::Difference,
    &CLayerMix::DifferenceInv, &CLayerMix::Similarity,    &CLayerMix::SimilarityInv,
    &CLayerMix::Hue,           &CLayerMix::Saturation,    &CLayerMix::Brightness,
    &CLayerMix::Colour};

constexpr CLayerMix::MixFunction64 kMixFunctions64[CLayerMix::kMixModeCount] = {
    &CLayerMix::Over64,          &CLayerMix::Under64,         &CLayerMix::Into64,
    &CLayerMix::Replace64,       &CLayerMix::Dissolve64,      &CLayerMix::Multiply64,
    &CLayerMix::MultiplyNorm64,  &CLayerMix::Screen64,        &CLayerMix::ScreenNorm64,
    &CLayerMix::Lighten64,       &CLayerMix::Darken64,        &CLayerMix::Dodge64,
    &CLayerMix::Burn64,          &CLayerMix::SoftLight64,     &CLayerMix::HardLight64,
    &CLayerMix::Procedural64,    &CLayerMix::ProceduralInv64, &CLayerMix::Extrapolate64,
    &CLayerMix::ExtrapolateInv64, &CLayerMix::Overlay64,      &CLayerMix::Difference64,
    &CLayerMix::DifferenceInv64, &CLayerMix::Similarity64,    &CLayerMix::SimilarityInv64,
    &CLayerMix::Hue64,           &CLayerMix::Saturation64,    &CLayerMix::Brightness64,
    &CLayerMix::Colour64};

constexpr CLayerMix::MixFunctionMono kMixFunctionsMono[CLayerMix::kMixModeCount] = {
    &CLayerMix::OverMono,          &CLayerMix::UnderMono,         &CLayerMix::IntoMono,
    &CLayerMix::ReplaceMono,       &CLayerMix::DissolveMono,      &CLayerMix::MultiplyMono,
    &CLayerMix::MultiplyNormMono,  &CLayerMix::ScreenMono,        &CLayerMix::ScreenNormMono,
    &CLayerMix::LightenMono,       &CLayerMix::DarkenMono,        &CLayerMix::DodgeMono,
    &CLayerMix::BurnMono,          &CLayerMix::SoftLightMono,     &CLayerMix::HardLightMono,
    &CLayerMix::ProceduralMono,    &CLayerMix::ProceduralInvMono, &CLayerMix::ExtrapolateMono,
    &CLayerMix::ExtrapolateInvMono, &CLayerMix::OverlayMono,      &CLayerMix::DifferenceMono,
    &CLayerMix::DifferenceInvMono, &CLayerMix::SimilarityMono,    &CLayerMix::SimilarityInvMono,
    &CLayerMix::HueMono,           &CLayerMix::SaturationMono,    &CLayerMix::BrightnessMono,
    &CLayerMix::ColourMono};

bool ValidMode(CLayerMix::EMixMode mode)
{
    // The unsigned comparison refuses negative values too, as they turn into very large ones.
    return uint32_t(mode) < uint32_t(CLayerMix::kMixModeCount);
}

// The procedures as functors, so that each mode's loop is compiled with its
// formula inside.
template <auto Proc> struct SCall
{
    // Proc is part of the type, so the call target is known at compile time and can be inlined; a
    // pointer held as a member would not assure that.
    template <class P> auto operator()(const P& top, const P& bottom) const { return Proc(top, bottom); }
};
template <auto Proc> struct SCallMono
{
    // Mono pixels travel in the same 32-bit CPixel areas as colour ones. Only the raw value is
    // passed on, so the channels of CPixel have no meaning here.
    CPixel operator()(CPixel top, CPixel bottom) const { return CPixel(Proc(top.Value(), bottom.Value())); }
};

template <class Pixel> using LoopProc = void (*)(const CMixArea<Pixel>&);

// Flattened: a mode's formula and the blends it calls are compiled into the
// loop itself, rather than left as a call per pixel.
template <class Pixel, EMixForm Form, class Call> [[gnu::flatten]] void Loop(const CMixArea<Pixel>& area)
{
    // Over between two areas, the commonest mix, has a row loop of its own
    // that takes several pixels at once where the processor can.
    if constexpr (std::is_same_v<Pixel, CPixel> && Form == EMixForm::kAreas &&
                  std::is_same_v<Call, SCall<&CLayerMix::Over>>)
    {
        // The mono Over does not come this way, although its pixel type is also CPixel: its
        // functor is an SCallMono, so the type test fails.
        for (int32_t y = 0; y < area.m_nHeight; ++y)
            CPixel::OverRow(MixLoop::RowAt(area.m_pDst, area.m_nDstRowBytes, y),
                            MixLoop::RowAt(area.m_pTop, area.m_nTopRowBytes, y),
                            MixLoop::RowAt(area.m_pBottom, area.m_nBottomRowBytes, y), area.m_nWidth);
    }
    // Colour takes a row at a time, eight pixels at once where the
    // processor can.
    else if constexpr (std::is_same_v<Pixel, CPixel> && std::is_same_v<Call, SCall<&CLayerMix::Colour>>)
    {
        // A constant side has a single pixel behind its pointer, so it gets step 0 and its pointer
        // is not advanced by rows, which would leave that pixel.
        const int32_t topStep = Form == EMixForm::kConstTop ? 0 : 1;
        const int32_t bottomStep = Form == EMixForm::kConstBottom ? 0 : 1;
        for (int32_t y = 0; y < area.m_nHeight; ++y)
            CLayerMixColour::Row(
                MixLoop::RowAt(area.m_pDst, area.m_nDstRowBytes, y),
                topStep ? MixLoop::RowAt(area.m_pTop, area.m_nTopRowBytes, y) : area.m_pTop, topStep,
                bottomStep ? MixLoop::RowAt(area.m_pBottom, area.m_nBottomRowBytes, y) : area.m_pBottom,
                bottomStep, area.m_nWidth);
    }
    else
        MixLoop::Run<Pixel, Form>(area, Call());
}

template <EMixForm Form, size_t... I> constexpr auto Loops8(std::index_sequence<I...>)
{
    return std::array<LoopProc<CPixel>, sizeof...(I)>{
        &Loop<CPixel, Form, SCall<kMixFunctions[I]>>...};
}
template <EMixForm Form, size_t... I> constexpr auto Loops64(std::index_sequence<I...>)
{
    return std::array<LoopProc<CPixel64>, sizeof...(I)>{
        &Loop<CPixel64, Form, SCall<kMixFunctions64[I]>>...};
}
template <EMixForm Form, size_t... I> constexpr auto LoopsMono(std::index_sequence<I...>)
{
    return std::array<LoopProc<CPixel>, sizeof...(I)>{
        &Loop<CPixel, Form, SCallMono<kMixFunctionsMono[I]>>...};
}

using Modes = std::make_index_sequence<CLayerMix::kMixModeCount>;
// RunMix indexes the outer array with the value of EMixForm, so areas, constant bottom and
// constant top must stand in the order of that enumeration, here and in the two arrays below.
constexpr std::array<LoopProc<CPixel>, CLayerMix::kMixModeCount> kLoops8[3] = {
    Loops8<EMixForm::kAreas>(Modes()), Loops8<EMixForm::kConstBottom>(Modes()),
    Loops8<EMixForm::kConstTop>(Modes())};
constexpr std::array<LoopProc<CPixel64>, CLayerMix::kMixModeCount> kLoops64[3] = {
    Loops64<EMixForm::kAreas>(Modes()), Loops64<EMixForm::kConstBottom>(Modes()),
    Loops64<EMixForm::kConstTop>(Modes())};
constexpr std::array<LoopProc<CPixel>, CLayerMix::kMixModeCount> kLoopsMono[3] = {
    LoopsMono<EMixForm::kAreas>(Modes()), LoopsMono<EMixForm::kConstBottom>(Modes()),
    LoopsMono<EMixForm::kConstTop>(Modes())};

template <class Pixel, size_t N>
long RunMix(const std::array<LoopProc<Pixel>, N> (&loops)[3], EMixForm form, CLayerMix::EMixMode mode,
            const CImNavBase* dst, const CImNavBase* top, const Pixel* topConst,
            const CImNavBase* bottom, const Pixel* bottomConst)
{
    // Must come first: the mode is used as an unchecked index into the loop table below.
    if (!ValidMode(mode))
        return 6;
    CMixArea<Pixel> area;
    // For each side the caller gives either a navigator or a constant and null for the other. The
    // choice has to agree with `form`, which alone selects the loop.
    if (!MixLoop::Prepare(area, dst, top, topConst, bottom, bottomConst))
        return 6;
    loops[int(form)][size_t(mode)](area);
    return 0;
}

// Navigators over the whole images, made destination, top, bottom and
// released in the reverse order.
template <class Image, class Nav, class Run>
long RunImages(Image* dst, Image* top, Image* bottom, CLayerMix::EMixMode mode, Run run)
{
    // RunMix checks the mode again, but testing it here refuses a bad one before any navigator is
    // made.
    if (!ValidMode(mode))
        return 6;
    if (!dst || !top || !bottom || !dst->HasPixels() || !top->HasPixels() || !bottom->HasPixels())
        return 6;
    Nav nd(dst);
    Nav nt(top);
    Nav nb(bottom);
    // Bad arguments answer 6, while pixels that could not be locked answer 5. On this return the
    // navigators already made are released by their destructors.
    if (!nd.IsLocked() || !nt.IsLocked() || !nb.IsLocked())
        return 5;
    return run(&nd, &nt, &nb);
}
} // namespace

CLayerMix::MixFunction CLayerMix::GetMixFunction(EMixMode mode)
{
    // An unknown mode gives null, so a caller has to test the pointer before calling through it.
    return ValidMode(mode) ? kMixFunctions[mode] : nullptr;
}

CLayerMix::MixFunction64 CLayerMix::GetMixFunction64(EMixMode mode)
{
    return ValidMode(mode) ? kMixFunctions64[mode] : nullptr;
}

CLayerMix::MixFunctionMono CLayerMix::GetMixFunctionMono(EMixMode mode)
{
    return ValidMode(mode) ? kMixFunctionsMono[mode] : nullptr;
}

long CLayerMix::Mix(CImNav* dst, CImNav* top, CImNav* bottom, EMixMode mode)
{
    return RunMix<CPixel>(kLoops8, EMixForm::kAreas, mode, dst, top, nullptr, bottom, nullptr);
}

long CLayerMix::Mix(CImage* dst, CImage* top, CImage* bottom, EMixMode mode)
{
    // The navigators live in RunImages until the lambda returns, so the pixels stay locked for the
    // whole mix, and its code is passed on.
    return RunImages<CImage, CImNav>(dst, top, bottom, mode, [mode](CImNav* d, CImNav* t, CImNav* b) {
        return Mix(d, t, b, mode);
    });
}

long CLayerMix::Mix(CImNav* dst, CImNav* top, CPixel bottom, EMixMode mode)
{
    // The address of the parameter is enough, because the loop has finished before this call
    // returns.
    return RunMix<CPixel>(kLoops8, EMixForm::kConstBottom, mode, dst, top, nullptr, nullptr, &bottom);
}

long CLayerMix::Mix(CImNav* dst, CPixel top, CImNav* bottom, EMixMode mode)
{
    return RunMix<CPixel>(kLoops8, EMixForm::kConstTop, mode, dst, nullptr, &top, bottom, nullptr);
}

long CLayerMix::Mix64(CImNav64* dst, CImNav64* top, CImNav64* bottom, EMixMode mode)
{
    return RunMix<CPixel64>(kLoops64, EMixForm::kAreas, mode, dst, top, nullptr, bottom, nullptr);
}

long CLayerMix::Mix64(CImage64* dst, CImage64* top, CImage64* bottom, EMixMode mode)
{
    return RunImages<CImage64, CImNav64>(dst, top, bottom, mode,
                                         [mode](CImNav64* d, CImNav64* t, CImNav64* b) {
                                             return Mix64(d, t, b, mode);
                                         });
}

long CLayerMix::Mix64(CImNav64* dst, CImNav64* top, const CPixel64& bottom, EMixMode mode)
{
    return RunMix<CPixel64>(kLoops64, EMixForm::kConstBottom, mode, dst, top, nullptr, nullptr,
                            &bottom);
}

long CLayerMix::Mix64(CImNav64* dst, const CPixel64& top, CImNav64* bottom, EMixMode mode)
{
    return RunMix<CPixel64>(kLoops64, EMixForm::kConstTop, mode, dst, nullptr, &top, bottom, nullptr);
}

long CLayerMix::MixMono(CImNav* dst, CImNav* top, CImNav* bottom, EMixMode mode)
{
    return RunMix<CPixel>(kLoopsMono, EMixForm::kAreas, mode, dst, top, nullptr, bottom, nullptr);
}

long CLayerMix::MixMono(CImage* dst, CImage* top, CImage* bottom, EMixMode mode)
{
    return RunImages<CImage, CImNav>(dst, top, bottom, mode, [mode](CImNav* d, CImNav* t, CImNav* b) {
        return MixMono(d, t, b, mode);
    });
}

long CLayerMix::MixMono(CImNav* dst, CImNav* top, uint32_t bottom, EMixMode mode)
{
    // The mono word is wrapped unchanged, so that a constant has the same pixel type as the area;
    // SCallMono takes the raw value out again.
    const CPixel b(bottom);
    return RunMix<CPixel>(kLoopsMono, EMixForm::kConstBottom, mode, dst, top, nullptr, nullptr, &b);
}

long CLayerMix::MixMono(CImNav* dst, uint32_t top, CImNav* bottom, EMixMode mode)
{
    const CPixel t(top);
    return RunMix<CPixel>(kLoopsMono, EMixForm::kConstTop, mode, dst, nullptr, &t, bottom, nullptr);
}
