#pragma once
#include <array>
#include <cstdint>

#include "gCBaseObject.h"
#include "gCMaths.h"

// One 32-bit colour: alpha in bits 24-31, then red, green and blue. Colours are
// straight (not multiplied by alpha). As a little-endian word its bytes lie in
// memory as blue, green, red, alpha. A word up to 0x00FFFFFF is fully
// transparent, one from 0xFF000000 up fully opaque.
//
// Every blend here is integer arithmetic whose rounding is part of its result:
// images blended on one machine must match those blended on another to the
// bit. Nothing allocates and nothing fails.
class CPixel
{
public:
    constexpr CPixel() = default;
    constexpr CPixel(uint32_t value) : m_nValue(value) {}
    constexpr CPixel(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
        : m_nValue((a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF))
    {
    }
    constexpr operator uint32_t() const { return m_nValue; }

    constexpr uint32_t Value() const { return m_nValue; }
    constexpr uint32_t A() const { return m_nValue >> 24; }
    constexpr uint32_t R() const { return (m_nValue >> 16) & 0xFF; }
    constexpr uint32_t G() const { return (m_nValue >> 8) & 0xFF; }
    constexpr uint32_t B() const { return m_nValue & 0xFF; }
    constexpr uint32_t Colour() const { return m_nValue & 0x00FFFFFF; }
    constexpr void SetAlpha(uint32_t a) { m_nValue = (m_nValue & 0x00FFFFFF) | (a & 0xFF) << 24; }
    // Red, green and blue from hue, lightness and saturation (each 0 to 1);
    // alpha stays.
    void SetHLS(float hue, float lightness, float saturation);

    // --- The shared integer steps ---
    // The 0-to-256 weight of an 8-bit opacity: o + (o >> 7).
    static constexpr uint32_t Weight(uint32_t opacity) { return (opacity * 4227199u) >> 22; }
    // One channel from a toward b by a weight of 0 to 256, rounded.
    static constexpr uint32_t Step(uint32_t a, uint32_t b, uint32_t w)
    {
        return a > b ? a - (((a - b) * w + 127) >> 8) : a + (((b - a) * w + 127) >> 8);
    }
    // The same, truncated.
    static constexpr uint32_t StepTrunc(uint32_t a, uint32_t b, uint32_t t)
    {
        return a > b ? a - (((a - b) * t) >> 8) : a + (((b - a) * t) >> 8);
    }

    // Two tables for blending in linear light: to-linear maps a channel to 12
    // bits, from-linear maps 12 bits back.
    struct CGammaTable
    {
        uint16_t m_aToLinear[256];
        uint8_t m_aFromLinear[4096];
        // From-linear again, as 256-entry byte tables that vector loops look
        // up by byte permutes in registers (a gather of the 4096 entries is
        // slow): entry 16h + j is m_aSplitBase[h], plus one where j reaches
        // m_aSplitStep1[h], plus one more where it reaches m_aSplitStep2[h]
        // (16: never). Entries below 256 are m_aFromLinear's own. SetGamma
        // fills them and sets m_fSplit only when that gives every entry.
        uint8_t m_aSplitBase[256];
        uint8_t m_aSplitStep1[256];
        uint8_t m_aSplitStep2[256];
        // The split form once more as one word for each h, for the loops
        // that look up words: the base in the low byte, the first step less
        // one in bits 8 to 11 and the second less one in bits 12 to 15. A
        // step is never 0 (entry 16h is the base itself), so that one table
        // of 256 words, four permutes, gives what two took eight for.
        uint16_t m_aSplitWords[256];
        // The byte-permute loops' forms of the tables: the to-linear
        // entries' low and high bytes, and the split form's two steps less
        // one in a byte (the first in the low four bits, the second in the
        // high four), which m_aSplitWords holds in its high byte.
        uint8_t m_aToLinearLow[256];
        uint8_t m_aToLinearHigh[256];
        uint8_t m_aSplitSteps[256];
        bool m_fSplit = false;
        void SetGamma(double gamma);
    };

    // --- Blends; `this` is the destination ---
    // src over this by src's alpha; this keeps its alpha unless src is opaque.
    void Blend(CPixel src) { Blend255(src.A(), src); }
    static CPixel Blend(CPixel dst, CPixel src)
    {
        dst.Blend(src);
        return dst;
    }
    // Toward src by an opacity 0..255; 255 copies src whole, alpha included,
    // below that the alpha of this never changes.
    void Blend255(uint32_t opacity, CPixel src);
    // src's colour composited over this with coverage `opacity`, honouring
    // this pixel's alpha. src's own alpha is not read.
    [[gnu::always_inline]] inline void AlphaBlend255(uint32_t opacity, CPixel src);
    // dst[i] becomes bottom[i] with top[i] composited over it at top[i]'s
    // alpha (AlphaBlend255), for count pixels. dst may be top or bottom
    // itself; a row overlapping either at another place is done one pixel
    // at a time, in order.
    static void OverRow(CPixel* dst, const CPixel* top, const CPixel* bottom, int32_t count);
    // From this to src by t (0..255), interpolating colours weighted by alpha.
    void AlphaMasked(uint32_t t, CPixel src);
    // Per channel from a (t = 0) to b (t = 256).
    static CPixel LerpPixel256(CPixel a, CPixel b, uint32_t t);

    // In linear light; the result is opaque.
    void GammaBlend(CPixel src, const CGammaTable& table);
    static CPixel GammaBlend(CPixel dst, CPixel src, const CGammaTable& table);
    // Over-composite in linear light.
    void GammaAlphaBlend(CPixel src, const CGammaTable& table);
    static CPixel GammaAlphaBlend(CPixel dst, CPixel src, const CGammaTable& table);
    // dst[i] = GammaAlphaBlend(dst[i], src[i]) for count pixels, the same
    // bytes without a call per pixel.
    static void GammaAlphaBlendRow(CPixel* dst, const CPixel* src, int32_t count,
                                   const CGammaTable& table);

    // --- The procedures drawing code blends through ---
    using BlendProcType = void (*)(CPixel* p, CPixel src);
    using Blend255ProcType = void (*)(CPixel* p, long opacity, CPixel src);

    static void BlendProc(CPixel* p, CPixel src) { p->Blend(src); }
    static void Blend255Proc(CPixel* p, long opacity, CPixel src)
    {
        p->Blend255(uint32_t(opacity), src);
    }
    static void AlphaBlendProc(CPixel* p, CPixel src) { p->AlphaBlend255(src.A(), src); }
    static void AlphaBlend255Proc(CPixel* p, long opacity, CPixel src)
    {
        p->AlphaBlend255(uint32_t(opacity), src);
    }

    // Process-wide and unguarded: switched only on the main thread while a
    // window redraws (CTmpBlendAlpha); a worker that blends through them sees
    // whichever pair is installed.
    static inline constinit BlendProcType m_pBlendProc = &BlendProc;
    static inline constinit Blend255ProcType m_pBlend255Proc = &Blend255Proc;

    // While it lives, the two procedures keep the target's alpha
    // (AlphaBlendProc, AlphaBlend255Proc); the pair in place before comes back
    // when it is destroyed. Made on the heap by the backdrop's redraw and
    // released through CDeleter.
    class CTmpBlendAlpha : public gCBaseObject
    {
    public:
        CTmpBlendAlpha();
        ~CTmpBlendAlpha();
        CTmpBlendAlpha(const CTmpBlendAlpha&) = delete;
        CTmpBlendAlpha& operator=(const CTmpBlendAlpha&) = delete;

        int32_t m_fActive = 0;
        BlendProcType m_pSavedBlendProc = nullptr;
        Blend255ProcType m_pSavedBlend255Proc = nullptr;
    };

    uint32_t m_nValue = 0;

    // 0x01010101 / ao − 257 for every combined 16-bit alpha ao that a
    // partial blend over a partial destination can reach (257 and up): the
    // division AlphaBlend255 would otherwise make per pixel. The quotient
    // lies in 257..65537, so the offset form fits 16 bits.
    // One entry more than the alphas, so that a four-byte gather of the last
    // stays inside.
    static const std::array<uint16_t, 65537> kOverReciprocal;

private:
    // The blend for an opacity above 255, which the table does not cover;
    // kept as it always was for callers handing in a wider long.
    void AlphaBlendWide(uint32_t opacity, CPixel src);
};

static_assert(sizeof(CPixel) == 4, "a pixel is one 32-bit word");

// Always inline, so that area loops compile it into their body (left to
// itself the compiler keeps it a call, which costs more than the blend). The two channels
// red and blue share one 64-bit multiply: each lane's product stays below
// 2^32 (ao is never less than dw + t), so neither carries into the other.
inline void CPixel::AlphaBlend255(uint32_t opacity, CPixel src)
{
    if (opacity - 1 >= 254)
    {
        if (opacity == 0)
            return;
        if (opacity == 255)
        {
            m_nValue = src.m_nValue;
            return;
        }
        AlphaBlendWide(opacity, src);
        return;
    }
    const uint32_t a = A();
    if (a - 1 >= 254)
    {
        if (a == 255)
            Blend255(opacity, src);
        else
            m_nValue = src.Colour() | opacity << 24;
        return;
    }
    const uint32_t t = opacity * 257, d = a * 257;
    const uint32_t ao = 65535 - (((65535 - d) * (65535 - t)) >> 16);
    if (((m_nValue ^ src.m_nValue) & 0x00FFFFFF) == 0)
    {
        m_nValue = Colour() | (ao >> 8) << 24;
        return;
    }
    const uint32_t dw = (d * (65535 - t)) >> 16;
    const uint32_t k = uint32_t(kOverReciprocal[ao]) + 257;
    const auto redBlue = [](uint32_t p) { return uint64_t(p & 0xFF) | uint64_t(p & 0xFF0000) << 16; };
    const uint64_t rb = (redBlue(m_nValue) * dw + redBlue(src.m_nValue) * t) * k;
    const uint32_t g = (k * (((m_nValue >> 8) & 0xFF) * dw + ((src.m_nValue >> 8) & 0xFF) * t)) >> 24;
    m_nValue = (ao >> 8) << 24 | uint32_t(rb >> 56) << 16 | g << 8 | (uint32_t(rb >> 24) & 0xFF);
}
