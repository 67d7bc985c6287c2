#include "CBlendingProfile.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

#include "CColourSpace.h"
#include "CPaintCell.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace blendingprofile
{
// A byte as a real 0..1, exactly as float(i) / 255 gives it.
struct SUnitTable
{
    float m_aValue[256];
    constexpr SUnitTable() : m_aValue()
    {
        for (int i = 0; i < 256; ++i)
            m_aValue[i] = float(i) / 255.0f;
    }
    float operator[](uint32_t i) const { return m_aValue[i]; }
};
constexpr SUnitTable kUnit;

// The nearest integer, halves away from zero (half added or taken away,
// then truncated). Out-of-range and NaN values saturate instead of reaching
// an undefined conversion.
inline int32_t Nint(float x)
{
    if (x > 0.0f)
        return x < 2.0e9f ? int32_t(x + 0.5f) : INT32_MAX;
    if (x > -2.0e9f)
        return int32_t(x - 0.5f);
    return x == x ? INT32_MIN : 0;
}

inline uint32_t AlphaByte(int32_t alpha)
{
    return (uint32_t(alpha) & 0xFF) << 24;
}

inline bool SameRGB(CPixel a, CPixel b)
{
    return ((a.Value() ^ b.Value()) & 0x00FFFFFFu) == 0;
}

// Red, green and blue of v moved toward w by a weight 0..256, truncated;
// the alpha of v.
inline CPixel LerpRGB(CPixel v, CPixel w, int32_t weight)
{
    const auto k = uint32_t(weight);
    return CPixel(v.A(), CPixel::StepTrunc(v.R(), w.R(), k), CPixel::StepTrunc(v.G(), w.G(), k),
                  CPixel::StepTrunc(v.B(), w.B(), k));
}

using SHLS = CBlendingProfile::SHLS;

inline SHLS HLS(float r, float g, float b)
{
    SHLS c;
    CColourSpace::RGBtoHLS(r, g, b, c.h, c.l, c.s);
    return c;
}

inline SHLS HLS(CPixel p)
{
    return HLS(kUnit[p.R()], kUnit[p.G()], kUnit[p.B()]);
}

inline CPixel FromHLS(uint32_t alpha, float h, float l, float s)
{
    CPixel p(alpha << 24);
    p.SetHLS(h, l, s);
    return p;
}

// Chroma: how far a colour lies from the grey of its lightness.
inline float Chroma(const SHLS& c)
{
    return c.s * (1.0f - 2.0f * std::fabs(0.5f - c.l));
}

// Mixing in YCbCr on bytes 0..255: (wa·Xa + wb·Xb) / fo for each of Y, Cb and
// Cr, then back to red, green and blue. The mix of two colours in range stays
// in range, so the clamp only guards the last rounding.
struct SYCC
{
    float y, cb, cr;
};

inline SYCC YCC(CPixel p)
{
    const float r = float(p.R()), g = float(p.G()), b = float(p.B());
    return {0.299f * r + 0.587f * g + 0.114f * b, -0.16874f * r - 0.33126f * g + 0.5f * b,
            0.5f * r - 0.41869f * g - 0.08131f * b};
}

inline uint32_t ClampedByte(float v)
{
    return uint32_t(std::clamp(Nint(v), 0, 255));
}

// The colour bits only; the caller adds the alpha.
inline uint32_t YCCMix(CPixel a, CPixel b, float wa, float wb, float fo)
{
    const SYCC x = YCC(a), z = YCC(b);
    const float y = (wa * x.y + wb * z.y) / fo;
    const float cb = (wa * x.cb + wb * z.cb) / fo;
    const float cr = (wa * x.cr + wb * z.cr) / fo;
    return ClampedByte(y + 1.402f * cr) << 16 | ClampedByte(y - 0.344133f * cb - 0.71414f * cr) << 8 |
           ClampedByte(y + 1.772f * cb);
}

#if defined(__SSE2__)
// YCCMix with the three components, and then the three channels, side by
// side in one vector: each lane takes the scalar code's products and sums
// in its order (a term the scalar code lacks is a product with 0, which
// changes at most the sign of a zero, and the rounding maps either zero to
// 0), and the rounding is Nint's, held to 0..255.
inline uint32_t YCCMixVector(CPixel a, CPixel b, float wa, float wb, float fo)
{
    auto ycc = [](CPixel p)
    {
        const __m128 r = _mm_set1_ps(float(p.R())), g = _mm_set1_ps(float(p.G())), bl = _mm_set1_ps(float(p.B()));
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_setr_ps(0.299f, -0.16874f, 0.5f, 0.0f), r),
                                     _mm_mul_ps(_mm_setr_ps(0.587f, -0.33126f, -0.41869f, 0.0f), g)),
                          _mm_mul_ps(_mm_setr_ps(0.114f, 0.5f, -0.08131f, 0.0f), bl));
    };
    // y, cb, cr.
    const __m128 v = _mm_div_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(wa), ycc(a)), _mm_mul_ps(_mm_set1_ps(wb), ycc(b))),
                                _mm_set1_ps(fo));
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 cb = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 cr = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    // Red, green, blue: y + 1.402 cr; y - 0.344133 cb - 0.71414 cr; y + 1.772 cb.
    const __m128 first = _mm_setr_ps(1.402f, -0.344133f, 1.772f, 0.0f);
    const __m128 along = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(_mm_setr_epi32(0, -1, -1, 0)), cb),
                                   _mm_andnot_ps(_mm_castsi128_ps(_mm_setr_epi32(0, -1, -1, 0)), cr));
    __m128 rgb = _mm_add_ps(y, _mm_mul_ps(first, along));
    rgb = _mm_add_ps(rgb, _mm_mul_ps(_mm_setr_ps(0.0f, -0.71414f, 0.0f, 0.0f), cr));
    rgb = _mm_min_ps(_mm_max_ps(_mm_add_ps(rgb, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_cvttps_epi32(rgb));
    return uint32_t(lanes[0]) << 16 | uint32_t(lanes[1]) << 8 | uint32_t(lanes[2]);
}
#endif

// The sector of a hue: 0 red, 1 yellow, 2 green, 3 cyan, 4 blue, 5 magenta.
inline int Sector(float hue)
{
    const int s = Nint(6.0f * hue);
    return s >= 6 ? s - 6 : s;
}

inline int Mod6(int v)
{
    return ((v % 6) + 6) % 6;
}

inline bool Neighbours(int s, int t)
{
    const int d = Mod6(s - t);
    return d == 0 || d == 1 || d == 5;
}

// The sector next to a hue's own on the side the hue leans to, and how far
// the hue lies from its own sector's centre (0 to 0.5).
struct SLean
{
    int m_nNeighbour;
    float m_rDistance;
};

inline SLean Lean(float hue, int sector)
{
    float x = 6.0f * hue;
    int n;
    if (sector == 0 && x > 5.0f)
    {
        n = 5;
        x -= 6.0f;
    }
    else if (x > float(sector))
        n = sector == 5 ? 0 : sector + 1;
    else if (x < float(sector))
        n = sector - 1;
    else
        n = sector;
    return {n, std::fabs(x - float(sector))};
}

// A lerp of a cell at its ends: nothing moves at 0, and at 1 the cell
// becomes the other whole, wet flag included. True when that settled it.
inline bool AtEnd(CPaintCell& cell, const CPaintCell& other, float t)
{
    if (t == 1.0f)
        cell = other;
    return t == 0.0f || t == 1.0f;
}

// Height (16 bits), gloss (kept even) and metallicity moved toward the other
// cell's by a rounded step of weight 0..256; the wet flag stays.
inline void LerpBody(CPaintCell& cell, const CPaintCell& other, uint32_t weight)
{
    cell.m_nHeight = uint16_t(CPixel::Step(cell.m_nHeight, other.m_nHeight, weight));
    const uint32_t gloss = CPixel::Step(cell.m_nShine & 0xFEu, other.m_nShine & 0xFEu, weight) & 0xFEu;
    cell.m_nShine = uint8_t((cell.m_nShine & 1u) | gloss);
    cell.m_nMetal = uint8_t(CPixel::Step(cell.m_nMetal, other.m_nMetal, weight));
}
} // namespace blendingprofile

// ---------------------------------------------------------------------------
// Colours

CPixel CBlendingProfile::Blend(CPixel a, CPixel b) const
{
    const uint32_t aa = a.A(), ab = b.A();
    if (blendingprofile::SameRGB(a, b))
    {
        if (ab == 255)
            return b;
        if (ab == 0)
            return a;
        if (aa == 0)
            return b;
        // Only the coverage grows: 255 less the product of the two
        // transparencies.
        const uint32_t clear = ((65535 - ab * 257) * (65535 - aa * 257)) >> 24;
        return CPixel(a.Colour() | (255 - clear) << 24);
    }
    if (ab == 255)
        return b;
    if (ab == 0)
        return a;
    if (aa == 0)
        return b;
    if (m_fRealBlending)
        return RealBlend(a, b);
    const float fa = blendingprofile::kUnit[aa], fb = blendingprofile::kUnit[ab];
    const float wa = fa * (1.0f - fb);
    const float fo = 1.0f - (1.0f - fa) * (1.0f - fb);
    return CPixel(blendingprofile::YCCMix(a, b, wa, fb, fo) | blendingprofile::AlphaByte(blendingprofile::Nint(255.0f * fo)));
}

// Pigment-like mixing of two partly covering colours of different RGB.
CPixel CBlendingProfile::RealBlend(CPixel a, CPixel b) const
{
    SRealMix m;
    m.a = a;
    m.b = b;
    m.ca = blendingprofile::HLS(a);
    m.cb = blendingprofile::HLS(b);
    // Greys, black and white have no hue to mix by.
    if (m.ca.s == 0.0f || m.cb.s == 0.0f || m.ca.l == 0.0f || m.ca.l == 1.0f || m.cb.l == 0.0f || m.cb.l == 1.0f)
    {
        a.AlphaBlend255(b.A(), b);
        return a;
    }
    const uint32_t a16b = b.A() * 257;
    const uint32_t ao16 = 65535 - (((65535 - a.A() * 257) * (65535 - a16b)) >> 16);
    m.alpha = ao16 >> 8;
    m.k = 1.0f - float(a16b) / float(ao16);
    const float cha = blendingprofile::Chroma(m.ca), chb = blendingprofile::Chroma(m.cb);
    m.cm = chb + m.k * (cha - chb);
    m.lm = m.cb.l + m.k * (m.ca.l - m.cb.l);
    m.sm = m.cb.s + m.k * (m.ca.s - m.cb.s);
    m.sa = blendingprofile::Sector(m.ca.h);
    m.sb = blendingprofile::Sector(m.cb.h);
    return blendingprofile::Neighbours(m.sa, m.sb) ? MixCloseHues(m) : MixDistantHues(m);
}

// Close hues mix along the circle; the pure hues laid over each other say
// how much brightness the mix loses.
CPixel CBlendingProfile::MixCloseHues(const SRealMix& m) const
{
    CPixel pure = blendingprofile::FromHLS(m.a.A(), m.ca.h, 0.5f, 1.0f);
    pure.AlphaBlend255(m.b.A(), blendingprofile::FromHLS(m.b.A(), m.cb.h, 0.5f, 1.0f));
    const blendingprofile::SHLS mixed = blendingprofile::HLS(pure);
    const float l = mixed.l < 0.5f ? 2.0f * m.lm * mixed.l : m.lm;
    float ha = m.ca.h, hb = m.cb.h;
    bool raised = false;
    if (hb > ha && hb - ha > 0.5f)
    {
        ha += 1.0f;
        raised = true;
    }
    else if (ha > hb && ha - hb > 0.5f)
    {
        hb += 1.0f;
        raised = true;
    }
    float h = hb + m.k * (ha - hb);
    if (raised && h >= 1.0f)
        h -= 1.0f;
    const float s = std::min(1.0f, m.cm * mixed.s / (1.0f - 2.0f * std::fabs(0.5f - l)));
    return blendingprofile::FromHLS(m.alpha, h, l, s);
}

// Distant hues take their mix from the table: the mix of the two sectors,
// moved toward the mix of the sectors each hue leans to by how far the hues
// lie from their sectors' centres. The result runs from b (k = 0) through
// that mix (k = 0.5) to a (k = 1).
CPixel CBlendingProfile::MixDistantHues(const SRealMix& m) const
{
    const float* m1 = m_aSectorLUT[m.sb].m_aEntries[blendingprofile::Mod6(m.sa - m.sb) - 2];
    const blendingprofile::SLean na = blendingprofile::Lean(m.ca.h, m.sa), nb = blendingprofile::Lean(m.cb.h, m.sb);
    const float* m2 = blendingprofile::Neighbours(na.m_nNeighbour, nb.m_nNeighbour)
                          ? m_aSectorLUT[na.m_nNeighbour].m_aEntries[3]
                          : m_aSectorLUT[nb.m_nNeighbour].m_aEntries[blendingprofile::Mod6(na.m_nNeighbour - nb.m_nNeighbour) - 2];
    const float t = nb.m_rDistance + m.k * (na.m_rDistance - nb.m_rDistance);
    const blendingprofile::SHLS table = blendingprofile::HLS(m1[0] + t * (m2[0] - m1[0]), m1[1] + t * (m2[1] - m1[1]), m1[2] + t * (m2[2] - m1[2]));
    const float lt = m.lm < 0.5f ? 2.0f * table.l * m.lm : table.l + 2.0f * table.l * (m.lm - 0.5f);
    // A bright table colour can push the lightness past white; kept within
    // it, or the bytes of the colour would wrap.
    const float l = std::clamp(m.lm + m.cm * (lt - m.lm), 0.0f, 1.0f);
    const CPixel p = blendingprofile::FromHLS(255, table.h, l, m.sm * table.s);

    CPixel q;
    float lq;
    if (m.k <= 0.5f)
    {
        q = blendingprofile::SameRGB(m.b, p) ? m.b : blendingprofile::LerpRGB(m.b, p, blendingprofile::Nint(512.0f * m.k));
        lq = m.cb.l + 2.0f * m.k * (l - m.cb.l);
    }
    else
    {
        q = blendingprofile::SameRGB(p, m.a) ? p : blendingprofile::LerpRGB(p, m.a, blendingprofile::Nint(512.0f * (m.k - 0.5f)));
        lq = l + (2.0f * m.k - 1.0f) * (m.ca.l - l);
    }
    q.SetAlpha(m.alpha);
    const uint32_t hi = std::max({q.R(), q.G(), q.B()}), lo = std::min({q.R(), q.G(), q.B()});
    if (float(hi + lo) / 512.0f > lq)
    {
        const blendingprofile::SHLS c = blendingprofile::HLS(q);
        q.SetHLS(c.h, lq, c.s);
    }
    return q;
}

CPixel CBlendingProfile::LerpPixel(CPixel a, CPixel b, float t) const
{
    const uint32_t aa = a.A(), ab = b.A();
    if (aa == 0)
        return ab == 0 ? CPixel(0) : CPixel(b.Colour() | blendingprofile::AlphaByte(blendingprofile::Nint(float(ab) * t)));
    if (ab == 0)
        return CPixel(a.Colour() | blendingprofile::AlphaByte(blendingprofile::Nint(float(aa) * (1.0f - t))));
    if (!m_fRealBlending)
        return CPixel::LerpPixel256(a, b, uint32_t(blendingprofile::Nint(256.0f * t)));
    const CPixel c = Blend(CPixel(a.Colour() | 0xFF000000u), CPixel(b.Colour() | blendingprofile::AlphaByte(blendingprofile::Nint(255.0f * t))));
    return CPixel(c.Colour() | blendingprofile::AlphaByte(blendingprofile::Nint(float(aa) + t * (float(ab) - float(aa)))));
}

CPixel CBlendingProfile::WaterBlend(CPixel under, CPixel wash, CPixel target, float t) const
{
    if (t >= 1.0f)
        return target;
    const uint32_t aw = wash.A();
    CPixel m;
    if (aw == 0)
        m = under;
    else if (aw == 255)
        m = wash;
    else if (m_fRealBlending)
        m = Blend(under, wash);
    else
#if defined(__SSE2__)
        m = CPixel(blendingprofile::YCCMixVector(under, wash, 1.0f - blendingprofile::kUnit[aw], blendingprofile::kUnit[aw], 1.0f) | 0xFF000000u);
#else
        m = CPixel(blendingprofile::YCCMix(under, wash, 1.0f - blendingprofile::kUnit[aw], blendingprofile::kUnit[aw], 1.0f) | 0xFF000000u);
#endif
    if (m_fRealBlending)
        return LerpPixel(m, target, t);
    if (blendingprofile::SameRGB(m, target))
        return m;
    return blendingprofile::LerpRGB(m, target, blendingprofile::Nint(256.0f * t));
}

// ---------------------------------------------------------------------------
// Paint cells

void CBlendingProfile::Blend(CPaintCell& cell, CPixel p, long gloss, long metallicity) const
{
    const uint32_t ap = p.A();
    if (ap == 0)
        return;
    const uint32_t g = uint32_t(gloss) & 0xFFu, m = uint32_t(metallicity) & 0xFFu;
    const uint32_t ac = cell.m_pxColour.A();
    if (ap == 255 || ac == 0)
    {
        cell.m_pxColour = p;
        cell.m_nShine = uint8_t((cell.m_nShine & 1u) | (g & 0xFEu));
        cell.m_nMetal = uint8_t(m);
        return;
    }
    const uint32_t a16c = ac * 257, a16p = ap * 257;
    const uint32_t cg = cell.m_nShine & 0xFEu, cm = cell.m_nMetal;
    // Over an opaque cell gloss and metallicity are pulled toward the new
    // paint by its coverage; over a thin one they are weighted by how much
    // each side contributes to the coverage.
    bool pulled = false;
    if (blendingprofile::SameRGB(cell.m_pxColour, p))
    {
        const uint32_t ao16 = 65535 - (((65535 - a16c) * (65535 - a16p)) >> 16);
        cell.m_pxColour = CPixel(cell.m_pxColour.Colour() | (ao16 >> 8) << 24);
    }
    else if (!m_fRealBlending && ac == 255)
    {
        const float fp = blendingprofile::kUnit[ap];
        cell.m_pxColour = CPixel(blendingprofile::YCCMix(cell.m_pxColour, p, 1.0f - fp, fp, 1.0f) | 0xFF000000u);
        pulled = true;
    }
    else
    {
        pulled = m_fRealBlending && ac == 255;
        cell.m_pxColour = Blend(cell.m_pxColour, p);
    }
    uint32_t newGloss, newMetal;
    if (pulled)
    {
        const uint32_t k = CPixel::Weight(ap);
        newGloss = CPixel::Step(cg, g, k);
        newMetal = CPixel::Step(cm, m, k);
    }
    else
    {
        const uint32_t wc = (a16c * (65535 - a16p)) >> 16;
        const uint32_t ao16 = 65535 - (((65535 - a16c) * (65535 - a16p)) >> 16);
        newGloss = (cg * wc + g * a16p) / ao16;
        newMetal = (cm * wc + m * a16p) / ao16;
    }
    cell.m_nShine = uint8_t((cell.m_nShine & 1u) | (newGloss & 0xFEu));
    cell.m_nMetal = uint8_t(newMetal);
}

void CBlendingProfile::LerpAB(CPaintCell& cell, const CPaintCell& other, float t) const
{
    if (blendingprofile::AtEnd(cell, other, t))
        return;
    const CPixel c = cell.m_pxColour, o = other.m_pxColour;
    const uint32_t ac = c.A(), ao = o.A();
    if (ac == 0)
        cell.m_pxColour = ao == 0 ? CPixel(0) : CPixel(o.Colour() | blendingprofile::AlphaByte(blendingprofile::Nint(float(ao) * t)));
    else if (ao == 0)
        cell.m_pxColour = CPixel(c.Colour() | blendingprofile::AlphaByte(blendingprofile::Nint(float(ac) * (1.0f - t))));
    else
    {
        const float fc = blendingprofile::kUnit[ac], fo = blendingprofile::kUnit[ao];
        const float f = fc + t * (fo - fc);
        // The other's share of the colour, by what each side covers.
        const float share = t * fo / f;
        uint32_t rgb;
        if (m_fRealBlending)
            rgb = Blend(CPixel(c.Colour() | 0xFF000000u), CPixel(o.Colour() | blendingprofile::AlphaByte(blendingprofile::Nint(255.0f * share))))
                      .Colour();
        else
            rgb = blendingprofile::SameRGB(c, o) ? c.Colour() : blendingprofile::LerpRGB(c, o, blendingprofile::Nint(256.0f * share)).Colour();
        cell.m_pxColour = CPixel(rgb | blendingprofile::AlphaByte(blendingprofile::Nint(255.0f * f)));
    }
    blendingprofile::LerpBody(cell, other, uint32_t(blendingprofile::Nint(256.0f * t)));
}

void CBlendingProfile::PaintLerpAB(CPaintCell& cell, const CPaintCell& other, float t) const
{
    if (blendingprofile::AtEnd(cell, other, t))
        return;
    const uint32_t h = cell.m_nHeight, ho = other.m_nHeight;
    blendingprofile::LerpBody(cell, other, uint32_t(blendingprofile::Nint(256.0f * t)));
    // Height 32 is the border between thin and thick paint, and counts as
    // either.
    float share = t;
    if (!(h == ho || (h <= 32 && ho <= 32) || (h >= 32 && ho >= 32)))
    {
        if (ho < h)
            share = (float(ho) / float(h)) * t;
        else
            share = t + (1.0f - t) * float(ho - h) / float(ho);
        // Thin paint that becomes thick takes on the thick paint's wetness.
        if (cell.m_nHeight > 32 && h < ho)
            cell.m_nShine = uint8_t((cell.m_nShine & 0xFEu) | (other.m_nShine & 1u));
    }
    cell.m_pxColour = LerpPixel(cell.m_pxColour, other.m_pxColour, share);
}
