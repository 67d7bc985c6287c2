/*
 * Mixes a top colour into a bottom one, pixel by pixel, in one of seven ways. A named mode, or Mix
 * through a table, leads to one of four wrappers chosen by the argument types; the wrapper has
 * MixLoop prepare an area and then run the mode's stateless functor over it. Whole images first
 * get navigators and then take the navigator path. Failures come back as a code before the loop
 * starts.
 */
#include "CPixelMix.h"

#include "CImNav.h"
#include "CImage.h"
#include "CLayerMix.h"
#include "CMixLoop.h"

namespace
{
inline int32_t Ch(uint32_t p, int shift)
{
    return int32_t((p >> shift) & 0xFF);
}

// Each colour channel by f(t, b, at); the bottom's alpha stays.
template <class F> inline CPixel PerChannel(CPixel top, CPixel bottom, F f)
{
    // The results are joined unmasked, so f has to return 0 to 255: a 256 for blue would set the
    // lowest bit of green.
    const int32_t at = int32_t(top.A());
    const uint32_t t = top.Value(), b = bottom.Value();
    return CPixel((b & 0xFF000000u) | uint32_t(f(Ch(t, 16), Ch(b, 16), at)) << 16 |
                  uint32_t(f(Ch(t, 8), Ch(b, 8), at)) << 8 | uint32_t(f(Ch(t, 0), Ch(b, 0), at)));
}

// The per-pixel formulas; right shifts of signed values round toward minus
// infinity.
struct SNormal
{
    CPixel operator()(CPixel top, CPixel bottom) const
    {
        const uint32_t at = top.A();
        if (at == 0)
            return bottom;
        // The step below divides by 256 and could miss an opaque top: t = 0 over b = 255 would end
        // at 1.
        if (at == 255)
            return CPixel((bottom.Value() & 0xFF000000u) | top.Colour());
        // A bias of one step toward the top.
        return PerChannel(top, bottom,
                          [](int32_t t, int32_t b, int32_t a) { return b + ((a * (t - b + 1)) >> 8); });
    }
};

struct SMultiply
{
    CPixel operator()(CPixel top, CPixel bottom) const
    {
        if (top.A() == 0)
            return bottom;
        // With t = 127, b = 200 and a = 128, f is 100 and the result 150. White (t = 255) leaves b
        // as it was.
        return PerChannel(top, bottom, [](int32_t t, int32_t b, int32_t a) {
            const int32_t f = (b * (t + 1)) >> 8;
            return a == 255 ? f : b + (((f - b) * a) >> 8);
        });
    }
};

struct SScreen
{
    CPixel operator()(CPixel top, CPixel bottom) const
    {
        if (top.A() == 0)
            return bottom;
        // The step is taken on the inverted channel, so it rounds toward the
        // brighter value.
        return PerChannel(top, bottom, [](int32_t t, int32_t b, int32_t a) {
            // For t = 128 over b = 100, ib is 155 and g is 77: an opaque top gives 178, a = 128
            // gives 139.
            const int32_t ib = 255 - b;
            const int32_t g = (ib * (256 - t)) >> 8;
            return a == 255 ? 255 - g : 255 - (ib + (((g - ib) * a) >> 8));
        });
    }
};

// CPixelMix::Overlay calls the same function, so the loops and the single pixel agree.
struct SOverlay
{
    CPixel operator()(CPixel top, CPixel bottom) const { return CLayerMix::Overlay(top, bottom); }
};

struct SDodge
{
    CPixel operator()(CPixel top, CPixel bottom) const
    {
        if (top.A() == 0)
            return bottom;
        // No clamp is needed: the largest step, at t = 255 and a = 255, ends at exactly 255 for
        // any b. An opaque t = 127 over b = 100 gives 177.
        return PerChannel(top, bottom, [](int32_t t, int32_t b, int32_t a) {
            return b + ((a * (t + 1) * (256 - b)) >> 16);
        });
    }
};

struct SBurn
{
    CPixel operator()(CPixel top, CPixel bottom) const
    {
        if (top.A() == 0)
            return bottom;
        // Opaque black gives 0. The shift rounds down, so even opaque white takes one off a
        // nonzero b: 200 becomes 199.
        return PerChannel(top, bottom, [](int32_t t, int32_t b, int32_t a) {
            return (b * (65536 - a * (256 - t))) >> 16;
        });
    }
};

struct SSoftLight
{
    // Also at a top alpha of 0, which still lightens or darkens a little.
    CPixel operator()(CPixel top, CPixel bottom) const
    {
        // t = 128 is neutral, and b = 0 or 255 does not move. For b = 128 and a = 255, t = 0 gives
        // 64 and t = 255 gives 192; at a = 0, t = 255 still gives 129, because a small negative
        // product shifts to -1.
        return PerChannel(top, bottom, [](int32_t t, int32_t b, int32_t a) {
            return b - ((((128 - t) * (a + 1) + 1) * (b - ((b * (b + 1)) >> 8))) >> 15);
        });
    }
};

template <class Proc> long Areas(CImNav* dst, CImNav* top, CImNav* bottom)
{
    CMixArea<CPixel> area;
    if (!MixLoop::Prepare<CPixel>(area, dst, top, nullptr, bottom, nullptr))
        return 6;
    MixLoop::Run<CPixel, EMixForm::kAreas>(area, Proc());
    return 0;
}

template <class Proc> long ConstBottom(CImNav* dst, CImNav* top, CPixel bottom)
{
    CMixArea<CPixel> area;
    // The address is that of this function's own copy of the colour, which lives until Run has
    // returned.
    if (!MixLoop::Prepare<CPixel>(area, dst, top, nullptr, nullptr, &bottom))
        return 6;
    MixLoop::Run<CPixel, EMixForm::kConstBottom>(area, Proc());
    return 0;
}

template <class Proc> long ConstTop(CImNav* dst, CPixel top, CImNav* bottom)
{
    CMixArea<CPixel> area;
    if (!MixLoop::Prepare<CPixel>(area, dst, nullptr, &top, bottom, nullptr))
        return 6;
    MixLoop::Run<CPixel, EMixForm::kConstTop>(area, Proc());
    return 0;
}

// Navigators over the whole images, made destination, top, bottom and
// released in the reverse order.
template <class Proc> long Images(CImage* dst, CImage* top, CImage* bottom)
{
    // The null tests have to stand before the HasPixels calls, which go through the pointers.
    if (!dst || !top || !bottom || !dst->HasPixels() || !top->HasPixels() || !bottom->HasPixels())
        return 6;
    CImNav nd(dst);
    CImNav nt(top);
    CImNav nb(bottom);
    // Tested here so that a failed lock gives 5, not the 6 that Areas returns for an unlocked
    // navigator.
    if (!nd.IsLocked() || !nt.IsLocked() || !nb.IsLocked())
        return 5;
    return Areas<Proc>(&nd, &nt, &nb);
}

template <class Dst, class Top, class Bottom>
using Form = long (*)(Dst, Top, Bottom);

template <class Dst, class Top, class Bottom>
long Dispatch(const Form<Dst, Top, Bottom> (&forms)[CPixelMix::kModeCount], CPixelMix::EMixMode mode,
              Dst dst, Top top, Bottom bottom)
{
    // The unsigned cast lets one comparison refuse negative modes too: -1 becomes 4294967295.
    if (uint32_t(mode) >= uint32_t(CPixelMix::kModeCount))
        return 6;
    return forms[mode](dst, top, bottom);
}
} // namespace

// S##Name ties a method to its functor, Multiply to SMultiply, so a new mode needs a struct named
// that way.
#define PIGMORA_PIXELMIX_FORMS(Name)                                                               \
    long CPixelMix::Name(CImNav* dst, CImNav* top, CImNav* bottom)                                 \
    {                                                                                              \
        return Areas<S##Name>(dst, top, bottom);                                                   \
    }                                                                                              \
    long CPixelMix::Name(CImage* dst, CImage* top, CImage* bottom)                                 \
    {                                                                                              \
        return Images<S##Name>(dst, top, bottom);                                                  \
    }                                                                                              \
    long CPixelMix::Name(CImNav* dst, CImNav* top, CPixel bottom)                                  \
    {                                                                                              \
        return ConstBottom<S##Name>(dst, top, bottom);                                             \
    }                                                                                              \
    long CPixelMix::Name(CImNav* dst, CPixel top, CImNav* bottom)                                  \
    {                                                                                              \
        return ConstTop<S##Name>(dst, top, bottom);                                                \
    }
PIGMORA_PIXELMIX_FORMS(Normal)
PIGMORA_PIXELMIX_FORMS(Multiply)
PIGMORA_PIXELMIX_FORMS(Screen)
PIGMORA_PIXELMIX_FORMS(Overlay)
PIGMORA_PIXELMIX_FORMS(Dodge)
PIGMORA_PIXELMIX_FORMS(Burn)
PIGMORA_PIXELMIX_FORMS(SoftLight)
#undef PIGMORA_PIXELMIX_FORMS

CPixel CPixelMix::Overlay(CPixel top, CPixel bottom)
{
    return CLayerMix::Overlay(top, bottom);
}

long CPixelMix::Mix(CImNav* dst, CImNav* top, CImNav* bottom, EMixMode mode)
{
    // The mode is the index, so the order has to be that of EMixMode. Too short a list would still
    // compile and leave null pointers at its end. The array's type selects the overload behind
    // each name.
    static constexpr Form<CImNav*, CImNav*, CImNav*> forms[kModeCount] = {
        &Normal, &Multiply, &Screen, &Overlay, &Dodge, &Burn, &SoftLight};
    return Dispatch(forms, mode, dst, top, bottom);
}

long CPixelMix::Mix(CImage* dst, CImage* top, CImage* bottom, EMixMode mode)
{
    static constexpr Form<CImage*, CImage*, CImage*> forms[kModeCount] = {
        &Normal, &Multiply, &Screen, &Overlay, &Dodge, &Burn, &SoftLight};
    return Dispatch(forms, mode, dst, top, bottom);
}

long CPixelMix::Mix(CImNav* dst, CImNav* top, CPixel bottom, EMixMode mode)
{
    static constexpr Form<CImNav*, CImNav*, CPixel> forms[kModeCount] = {
        &Normal, &Multiply, &Screen, &Overlay, &Dodge, &Burn, &SoftLight};
    return Dispatch(forms, mode, dst, top, bottom);
}

long CPixelMix::Mix(CImNav* dst, CPixel top, CImNav* bottom, EMixMode mode)
{
    static constexpr Form<CImNav*, CPixel, CImNav*> forms[kModeCount] = {
        &Normal, &Multiply, &Screen, &Overlay, &Dodge, &Burn, &SoftLight};
    return Dispatch(forms, mode, dst, top, bottom);
}
