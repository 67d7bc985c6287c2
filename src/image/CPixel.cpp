/*
 * Blends 32-bit pixels, alpha in the top byte and then red, green and blue, singly or in rows. The
 * blends settle their exact cases first, such as an opacity of 0 or 255, and mix channel by
 * channel only for the rest. OverRow chooses between a vector loop and a scalar one that must give
 * the same bytes, so a change to the integer steps of one belongs in the other. The gamma forms
 * read a CGammaTable, which SetGamma has to fill beforehand, and leave the mixing to PixelGamma.
 */
#include "CPixel.h"
#include "PixelGamma.h"

#include <cmath>
#include <cstdint>

#include <immintrin.h>

#include "CColourSpace.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace pixel
{
// Half away from zero, then toward zero.
long RoundHalfAway(double v)
{
    return long(v > 0 ? v + 0.5 : v - 0.5);
}

// The 16-bit form of Step: a toward b by a 16-bit opacity (1 to 65536 scale).
constexpr uint32_t Step16(uint32_t a, uint32_t b, uint32_t t)
{
    // The larger value comes first in each branch, so the unsigned difference never wraps. At t =
    // 65536 the result is exactly b; 100 toward 200 at 32768 gives 150.
    return a > b ? a - (((a - b) * t + 32767) >> 16) : a + (((b - a) * t + 32767) >> 16);
}

uint32_t Channel(uint32_t value, int shift)
{
    return (value >> shift) & 0xFF;
}
} // namespace pixel

// Filled when the program is built, so that no thread ever races to fill it.
alignas(64) constinit const std::array<uint16_t, 65537> CPixel::kOverReciprocal = []
{
    // Taking 257 off makes each reciprocal fit 16 bits: 65537 at ao 257 is stored as 65280, and
    // 257 at ao 65535 as 0. The one entry past 65535 keeps the four-byte gather of the last index
    // inside the table.
    std::array<uint16_t, 65537> table{};
    for (uint32_t ao = 257; ao < 65536; ++ao)
        table[ao] = uint16_t(16843009u / ao - 257);
    return table;
}();

// Maps bytes to 0..4095 and back; gamma must be above zero. With gamma 2, 128 becomes 1032 (low
// byte 8, high byte 4), and 1032 returns to 128.
void CPixel::CGammaTable::SetGamma(double gamma)
{
    for (int i = 0; i < 256; ++i)
    {
        m_aToLinear[i] = uint16_t(pixel::RoundHalfAway(4095.0 * std::pow(i / 255.0, gamma)));
        m_aToLinearLow[i] = uint8_t(m_aToLinear[i] & 0xFF);
        m_aToLinearHigh[i] = uint8_t(m_aToLinear[i] >> 8);
    }
    for (int i = 0; i < 4096; ++i)
        m_aFromLinear[i] = uint8_t(pixel::RoundHalfAway(255.0 * std::pow(i / 4095.0, 1.0 / gamma)));
    // The split form holds where each 16 entries past the first 256 climb
    // by at most two steps; a steeper curve is looked up whole.
    m_fSplit = true;
    for (int h = 0; h < 256; ++h)
    {
        const int base = m_aFromLinear[16 * h];
        m_aSplitBase[h] = uint8_t(base);
        m_aSplitStep1[h] = m_aSplitStep2[h] = 16;
        // Counting down leaves the first position of each rise in place; 16 means there is none. A
        // run of five 40s, six 41s and then 42s gives steps 5 and 11, packed less one as nibbles 4
        // and 10 above the base 40.
        for (int j = 15; j >= 0; --j)
        {
            const int rise = int(m_aFromLinear[16 * h + j]) - base;
            if (rise >= 1)
                m_aSplitStep1[h] = uint8_t(j);
            if (rise >= 2)
                m_aSplitStep2[h] = uint8_t(j);
        }
        m_aSplitWords[h] = uint16_t(base | (m_aSplitStep1[h] - 1) << 8 | (m_aSplitStep2[h] - 1) << 12);
        m_aSplitSteps[h] = uint8_t(m_aSplitWords[h] >> 8);
        for (int j = 0; j < 16 && h >= 16; ++j)
        {
            const int rise = int(m_aFromLinear[16 * h + j]) - base;
            const int split = (j >= m_aSplitStep1[h] ? 1 : 0) + (j >= m_aSplitStep2[h] ? 1 : 0);
            if (rise != split)
                m_fSplit = false;
        }
    }
}

// The pixel keeps its own alpha, except at opacity 255, where the source replaces it whole, alpha
// included.
void CPixel::Blend255(uint32_t opacity, CPixel src)
{
    if (opacity == 0)
        return;
    if (opacity == 255)
    {
        m_nValue = src.m_nValue;
        return;
    }
    if (((m_nValue ^ src.m_nValue) & 0x00FFFFFF) == 0)
        return;
    const uint32_t w = Weight(opacity);
    m_nValue = (m_nValue & 0xFF000000) | Step(R(), src.R(), w) << 16 | Step(G(), src.G(), w) << 8 |
               Step(B(), src.B(), w);
}

// The opacity alone sets the source's share; the source's own alpha counts only when the pixel is
// replaced whole.
void CPixel::AlphaBlendWide(uint32_t opacity, CPixel src)
{
    const uint32_t t = opacity * 257;
    if (t == 0)
        return;
    if (t == 65535)
    {
        m_nValue = src.m_nValue;
        return;
    }
    const uint32_t d = A() * 257;
    if (d == 65535)
    {
        Blend255(opacity, src);
        return;
    }
    // A clear bottom has no colour to mix in, so the source colour is stored with the opacity as
    // its alpha.
    if (d == 0)
    {
        m_nValue = src.Colour() | (opacity & 0xFF) << 24;
        return;
    }
    const uint32_t ao = 65535 - (((65535 - d) * (65535 - t)) >> 16);
    if (((m_nValue ^ src.m_nValue) & 0x00FFFFFF) == 0)
    {
        m_nValue = Colour() | (ao >> 8) << 24;
        return;
    }
    const uint32_t dw = (d * (65535 - t)) >> 16;
    // ao is never less than dw + t, so each weighted sum is at most 255 * ao, and its product with
    // k at most 255 * 16843009 = 2^32 - 1: the 32-bit multiply cannot overflow.
    const uint32_t k = 16843009u / ao;
    uint32_t result = (ao >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        uint32_t c = (k * (pixel::Channel(m_nValue, shift) * dw + pixel::Channel(src.m_nValue, shift) * t)) >> 24;
        result |= (c > 255 ? 255 : c) << shift;
    }
    m_nValue = result;
}

namespace pixel
{
// Eight pixels of OverRow at once, each lane the same integer steps as
// AlphaBlend255 (the special alphas chosen by mask rather than by branch).
[[gnu::target("avx2")]] void OverRowAvx2(CPixel* dst, const CPixel* top, const CPixel* bottom,
                                         int32_t count)
{
    const __m256i ff = _mm256_set1_epi32(0xFF), ffff = _mm256_set1_epi32(0xFFFF),
                  rgb = _mm256_set1_epi32(0x00FFFFFF), zero = _mm256_setzero_si256();
    const auto* table = reinterpret_cast<const int*>(CPixel::kOverReciprocal.data());
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
        const __m256i o = _mm256_srli_epi32(t, 24), a = _mm256_srli_epi32(b, 24);
        const __m256i ts = _mm256_or_si256(o, _mm256_slli_epi32(o, 8));
        const __m256i ds = _mm256_or_si256(a, _mm256_slli_epi32(a, 8));
        const __m256i nt = _mm256_sub_epi32(ffff, ts);
        // The products stay below 2^32, so the low half that mullo keeps is the whole value,
        // provided the shift is the logical one.
        const __m256i ao =
            _mm256_sub_epi32(ffff, _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(ffff, ds), nt), 16));
        const __m256i dw = _mm256_srli_epi32(_mm256_mullo_epi32(ds, nt), 16);
        // Two bytes at 2 × ao; the upper half belongs to the next entry.
        const __m256i k = _mm256_add_epi32(
            _mm256_and_si256(_mm256_i32gather_epi32(table, ao, 2), ffff), _mm256_set1_epi32(257));
        const __m256i aoAlpha = _mm256_slli_epi32(_mm256_srli_epi32(ao, 8), 24);
        // The general blend, channel by channel.
        __m256i general = aoAlpha;
        // Blend255 by the 0-to-256 weight of o, for an opaque bottom.
        const __m256i w = _mm256_add_epi32(o, _mm256_srli_epi32(o, 7));
        __m256i opaque = _mm256_and_si256(b, _mm256_set1_epi32(int(0xFF000000u)));
        for (int shift = 0; shift < 24; shift += 8)
        {
            const __m256i dc = _mm256_and_si256(_mm256_srli_epi32(b, shift), ff);
            const __m256i sc = _mm256_and_si256(_mm256_srli_epi32(t, shift), ff);
            const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(dc, dw), _mm256_mullo_epi32(sc, ts));
            general = _mm256_or_si256(
                general, _mm256_slli_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(k, sum), 24), shift));
            const __m256i diff = _mm256_sub_epi32(sc, dc);
            const __m256i step = _mm256_srli_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(diff), w), _mm256_set1_epi32(127)), 8);
            const __m256i down = _mm256_cmpgt_epi32(zero, diff);
            const __m256i c = _mm256_blendv_epi8(_mm256_add_epi32(dc, step), _mm256_sub_epi32(dc, step), down);
            opaque = _mm256_or_si256(opaque, _mm256_slli_epi32(c, shift));
        }
        // The masks go on in the reverse order of the scalar early returns, so the case tested
        // first there is applied last here and wins. A lane with both alphas 0 has ao 1 and a
        // meaningless reciprocal, but ends up as b.
        const __m256i sameColour = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(t, b), rgb), zero);
        __m256i r = _mm256_blendv_epi8(general, _mm256_or_si256(_mm256_and_si256(b, rgb), aoAlpha),
                                       sameColour);
        r = _mm256_blendv_epi8(r, _mm256_or_si256(_mm256_and_si256(t, rgb), _mm256_slli_epi32(o, 24)),
                               _mm256_cmpeq_epi32(a, zero));
        r = _mm256_blendv_epi8(r, opaque, _mm256_cmpeq_epi32(a, ff));
        r = _mm256_blendv_epi8(r, t, _mm256_cmpeq_epi32(o, ff));
        r = _mm256_blendv_epi8(r, b, _mm256_cmpeq_epi32(o, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
    }
    for (; i < count; ++i)
    {
        CPixel p = bottom[i];
        p.AlphaBlend255(top[i].A(), top[i]);
        dst[i] = p;
    }
}

// The same address does not count, since each group of eight is read before it is stored. With dst
// one pixel past top, a store would change pixels the scalar loop reads next, so OverRow then goes
// one by one.
bool Overlaps(const CPixel* a, const CPixel* b, int32_t count)
{
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    const uintptr_t bytes = uintptr_t(count) * sizeof(CPixel);
    return x != y && x < y + bytes && y < x + bytes;
}

// Set during start-up. A call from an earlier static initialiser sees false and takes the scalar
// loop, which gives the same bytes.
const bool kHaveAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
} // namespace pixel

void CPixel::OverRow(CPixel* dst, const CPixel* top, const CPixel* bottom, int32_t count)
{
    if (pixel::kHaveAvx2 && !pixel::Overlaps(dst, top, count) && !pixel::Overlaps(dst, bottom, count))
    {
        pixel::OverRowAvx2(dst, top, bottom, count);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        CPixel p = bottom[i];
        p.AlphaBlend255(top[i].A(), top[i]);
        dst[i] = p;
    }
}

// Moves the whole pixel, alpha included, toward src by the mask t. If one side is clear, the other
// keeps its colour and only alpha is scaled: a source alpha of 200 at t 128 over a clear pixel
// gives 100.
void CPixel::AlphaMasked(uint32_t t, CPixel src)
{
    if (t == 0)
        return;
    if (t == 255)
    {
        m_nValue = src.m_nValue;
        return;
    }
    const uint32_t big = t * 257 + 1;
    const uint32_t da = A(), sa = src.A();
    if (da == 0)
    {
        m_nValue = src.Colour() | ((sa * big) >> 16) << 24;
        return;
    }
    if (sa == 0)
    {
        m_nValue = Colour() | (((65535 - t * 257) * da) >> 16) << 24;
        return;
    }
    const uint32_t h = pixel::Step16(da, sa, big);
    // Channels are mixed scaled by their alphas, and back divides the new alpha out again. With
    // both alphas 127 and both channels 200, the scaled value is 100, back is 131072 and the
    // result 200. The + 1 keeps the divisor above zero.
    const uint32_t back = 16777216u / (h + 1);
    uint32_t result = h << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t dc = (pixel::Channel(m_nValue, shift) * (da + 1)) >> 8;
        const uint32_t sc = (pixel::Channel(src.m_nValue, shift) * (sa + 1)) >> 8;
        const uint32_t c = (pixel::Step16(dc, sc, big) * back) >> 16;
        result |= (c > 255 ? 255 : c) << shift;
    }
    m_nValue = result;
}

// Alpha is stepped like any other channel, without weighting the colours by it. Equal colours move
// only in alpha, through Step instead of StepTrunc.
CPixel CPixel::LerpPixel256(CPixel a, CPixel b, uint32_t t)
{
    if (((a.m_nValue ^ b.m_nValue) & 0x00FFFFFF) == 0)
        return CPixel(a.Colour() | Step(a.A(), b.A(), t) << 24);
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= StepTrunc(pixel::Channel(a.m_nValue, shift), pixel::Channel(b.m_nValue, shift), t) << shift;
    return CPixel(result);
}

using PixelGamma::GammaMix;
using PixelGamma::GammaOver;

void CPixel::GammaBlend(CPixel src, const CGammaTable& table)
{
    const uint32_t s = src.A() * 257;
    if (s == 0)
        return;
    if (s == 65535)
    {
        m_nValue = src.m_nValue;
        return;
    }
    if (((m_nValue ^ src.m_nValue) & 0x00FFFFFF) == 0)
        return;
    m_nValue = GammaMix(m_nValue, src.m_nValue, s, table);
}

CPixel CPixel::GammaBlend(CPixel dst, CPixel src, const CGammaTable& table)
{
    return PixelGamma::Blend(dst, src, table);
}

// A clear bottom takes the source whole and an opaque one goes to GammaBlend, so GammaOver sees
// only bottom and source alphas from 1 to 254.
void CPixel::GammaAlphaBlend(CPixel src, const CGammaTable& table)
{
    const uint32_t s = src.A() * 257;
    if (s == 0)
        return;
    if (s == 65535 || A() == 0)
    {
        m_nValue = src.m_nValue;
        return;
    }
    if (A() == 255)
    {
        GammaBlend(src, table);
        return;
    }
    m_nValue = GammaOver(m_nValue, src.m_nValue, A() * 257, s, true, table);
}

CPixel CPixel::GammaAlphaBlend(CPixel dst, CPixel src, const CGammaTable& table)
{
    return PixelGamma::AlphaBlend(dst, src, table);
}

void CPixel::GammaAlphaBlendRow(CPixel* dst, const CPixel* src, int32_t count,
                                const CGammaTable& table)
{
    for (int32_t i = 0; i < count; ++i)
        if (src[i].A() != 0)
            dst[i] = PixelGamma::AlphaBlend(dst[i], src[i], table);
}

// Swaps the shared blend procedures for the alpha forms while the object lives, which affects
// every user of those pointers. Nested objects must end in reverse order, or an older saved pair
// is put back too soon.
CPixel::CTmpBlendAlpha::CTmpBlendAlpha()
    : m_fActive(1), m_pSavedBlendProc(m_pBlendProc), m_pSavedBlend255Proc(m_pBlend255Proc)
{
    m_pBlendProc = &AlphaBlendProc;
    m_pBlend255Proc = &AlphaBlend255Proc;
}

CPixel::CTmpBlendAlpha::~CTmpBlendAlpha()
{
    if (m_fActive)
    {
        m_pBlendProc = m_pSavedBlendProc;
        m_pBlend255Proc = m_pSavedBlend255Proc;
        m_fActive = 0;
    }
}

void CPixel::SetHLS(float hue, float lightness, float saturation)
{
    // The mask wraps instead of clamping, so inputs belong in 0 to 1: 0.5 gives 128, but 1.01
    // gives 258 and then 2.
    const auto byte = [](float v) { return uint32_t(long(v > 0.0f ? v + 0.5f : v - 0.5f)) & 0xFF; };
    uint32_t r, g, b;
    if (saturation == 0.0f)
    {
        r = g = b = byte(lightness * 255.0f);
    }
    else
    {
        float red, green, blue;
        CColourSpace::HLStoRGB(hue, lightness, saturation, red, green, blue);
        r = byte(red * 255.0f);
        g = byte(green * 255.0f);
        b = byte(blue * 255.0f);
    }
    m_nValue = (m_nValue & 0xFF000000) | r << 16 | g << 8 | b;
}
