#include <cmath>

#include <gtest/gtest.h>

#include "CDeleter.h"
#include "CPixel.h"
#include "CPixel64.h"

namespace
{
struct SBlendCase
{
    uint32_t dst, src, expected;
};

// AlphaBlend255 as first written: one division per pixel, one channel at a
// time. The table-driven blend must give the same bytes.
uint32_t DividingAlphaBlend255(uint32_t dst, uint32_t opacity, uint32_t src)
{
    const uint32_t t = opacity * 257;
    if (t == 0)
        return dst;
    if (t == 65535)
        return src;
    const uint32_t d = (dst >> 24) * 257;
    if (d == 65535)
    {
        CPixel p(dst);
        p.Blend255(opacity, CPixel(src));
        return p.Value();
    }
    if (d == 0)
        return (src & 0x00FFFFFF) | (opacity & 0xFF) << 24;
    const uint32_t ao = 65535 - (((65535 - d) * (65535 - t)) >> 16);
    if (((dst ^ src) & 0x00FFFFFF) == 0)
        return (dst & 0x00FFFFFF) | (ao >> 8) << 24;
    const uint32_t dw = (d * (65535 - t)) >> 16;
    const uint32_t k = 16843009u / ao;
    uint32_t result = (ao >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        uint32_t c = (k * (((dst >> shift) & 0xFF) * dw + ((src >> shift) & 0xFF) * t)) >> 24;
        result |= (c > 255 ? 255 : c) << shift;
    }
    return result;
}

TEST(CPixel, BlendBySourceAlpha)
{
    // Alpha 0 leaves the pixel, 255 copies the source whole, 128 moves each
    // colour by the weight 129 and keeps the destination's alpha.
    const SBlendCase cases[] = {
        {0x80102030, 0x00FFFFFF, 0x80102030},
        {0x80102030, 0xFF405060, 0xFF405060},
        // R(0x10, 0xF0, 129) = 16 + ((224 × 129 + 127) >> 8) = 129.
        {0x40101010, 0x80F0F0F0, 0x40818181},
        // R(200, 0, 129) = 200 − ((200 × 129 + 127) >> 8) = 99.
        {0xFFC8C8C8, 0x80000000, 0xFF636363},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.src << " over " << c.dst);
        CPixel p(c.dst);
        p.Blend(CPixel(c.src));
        EXPECT_EQ(p.Value(), c.expected) << std::hex << c.dst << " " << c.src;
        EXPECT_EQ(CPixel::Blend(c.dst, c.src).Value(), c.expected);
    }
}

TEST(CPixel, Blend255NeverTouchesAlphaBelowFullOpacity)
{
    CPixel p(0x33000000);
    p.Blend255(254, CPixel(0xFFFFFFFF));
    EXPECT_EQ(p.A(), 0x33u);
    // Weight 255 at 254: (255 × 255 + 127) >> 8 = 254.
    EXPECT_EQ(p.R(), 254u);
    CPixel q(0x33000000);
    q.Blend255(255, CPixel(0x12345678));
    EXPECT_EQ(q.Value(), 0x12345678u);
    CPixel r(0x33000000);
    r.Blend255(0, CPixel(0xFFFFFFFF));
    EXPECT_EQ(r.Value(), 0x33000000u);
}

TEST(CPixel, WeightOfOpacity)
{
    EXPECT_EQ(CPixel::Weight(0), 0u);
    EXPECT_EQ(CPixel::Weight(127), 127u);
    EXPECT_EQ(CPixel::Weight(128), 129u);
    EXPECT_EQ(CPixel::Weight(255), 256u);
    for (uint32_t o = 0; o < 256; ++o)
        EXPECT_EQ(CPixel::Weight(o), o + (o >> 7));
}

TEST(CPixel, AlphaBlend255)
{
    // White at opacity 128 over opaque black: the same bytes as Blend255.
    CPixel a(0xFF000000);
    a.AlphaBlend255(128, CPixel(0xFFFFFFFF));
    EXPECT_EQ(a.Value(), 0xFF808080u);
    CPixel b(0xFF000000);
    b.Blend255(128, CPixel(0xFFFFFFFF));
    EXPECT_EQ(a.Value(), b.Value());

    // Onto a transparent pixel: src's colour with alpha o, whatever src's
    // alpha.
    CPixel c(0x00ABCDEF);
    c.AlphaBlend255(77, CPixel(0x12345678));
    EXPECT_EQ(c.Value(), 0x4D345678u);

    // Equal colours keep the colour bit-exactly; alpha becomes
    // 65535 − ((65535 − 25700) × (65535 − 25700) >> 16) = 41322 → 161.
    CPixel d(0x64336699);
    d.AlphaBlend255(100, CPixel(0x00336699));
    EXPECT_EQ(d.Value(), 0xA1336699u);

    // Half over half: Ao = 65535 − (32639 × 32639 >> 16) = 49280 (alpha
    // 192), Dw = 16383, k = 341; red (341 × 255 × 16383) >> 24 = 84, blue
    // (341 × 255 × 32896) >> 24 = 170.
    CPixel e(0x80FF0000);
    e.AlphaBlend255(128, CPixel(0x000000FF));
    EXPECT_EQ(e.Value(), 0xC05400AAu);

    CPixel f(0x80FF0000);
    f.AlphaBlend255(0, CPixel(0xFFFFFFFF));
    EXPECT_EQ(f.Value(), 0x80FF0000u);
    f.AlphaBlend255(255, CPixel(0x11223344));
    EXPECT_EQ(f.Value(), 0x11223344u);
}

TEST(CPixel, AlphaBlend255GivesTheDividingBytesForEveryAlphaPair)
{
    // Every destination alpha against every opacity, each with extreme,
    // equal and random colours; a few opacities above 255 as well, which
    // callers passing a long may hand in.
    uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    long mismatches = 0;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t o = 0; o < 256 + 4; ++o)
        {
            const uint32_t opacity = o < 256 ? o : 256 + (o - 256) * 300;
            const uint32_t colours[][2] = {{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000},
                                           {0x336699, 0x336699}, {next(), next()},
                                           {next(), next()},     {next(), next()}};
            for (const auto& c : colours)
            {
                const uint32_t dst = a << 24 | (c[0] & 0x00FFFFFF);
                const uint32_t src = (next() & 0xFF000000) | (c[1] & 0x00FFFFFF);
                CPixel p(dst);
                p.AlphaBlend255(opacity, CPixel(src));
                const uint32_t want = DividingAlphaBlend255(dst, opacity, src);
                if (p.Value() != want && ++mismatches <= 5)
                    ADD_FAILURE() << std::hex << "dst 0x" << dst << " opacity 0x" << opacity
                                  << " src 0x" << src << ": 0x" << p.Value() << ", want 0x" << want;
            }
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(CPixel, AlphaMasked)
{
    CPixel a(0x80102030);
    a.AlphaMasked(0, CPixel(0xFFFFFFFF));
    EXPECT_EQ(a.Value(), 0x80102030u);
    a.AlphaMasked(255, CPixel(0x11223344));
    EXPECT_EQ(a.Value(), 0x11223344u);

    // Transparent destination: src colour, alpha (sA × T) >> 16 with
    // T = 128 × 257 + 1 = 32897: (200 × 32897) >> 16 = 100.
    CPixel b(0x00FFFFFF);
    b.AlphaMasked(128, CPixel(0xC8102030));
    EXPECT_EQ(b.Value(), 0x64102030u);

    // Transparent source: colour kept, alpha ((65535 − 32896) × 200) >> 16 = 99.
    CPixel c(0xC8102030);
    c.AlphaMasked(128, CPixel(0x00FFFFFF));
    EXPECT_EQ(c.Value(), 0x63102030u);

    // Both opaque: h = 255, channels weighted by 256/256 and stepped:
    // red 0 → 255 by T: (255 × 32897 + 32767) >> 16 = 128; back
    // (128 × (16777216 / 256)) >> 16 = 128.
    CPixel d(0xFF000000);
    d.AlphaMasked(128, CPixel(0xFFFF0000));
    EXPECT_EQ(d.Value(), 0xFF800000u);
}

// The interpolation as the image widget states it, written out on its own:
// premultiplied channels stepped in 16-bit fractions, then divided by the
// new alpha through a reciprocal, keeping bits 16 to 23.
uint32_t AlphaMaskedAsStated(uint32_t p, uint32_t weight, uint32_t q)
{
    if (weight == 0)
        return p;
    if (weight == 255)
        return q;
    const uint32_t e = weight * 257 + 1, a = p >> 24, b = q >> 24;
    if (a == 0)
        return (q & 0x00FFFFFF) | ((b * e) >> 16) << 24;
    if (b == 0)
        return (p & 0x00FFFFFF) | ((a * (65535 - 257 * weight)) >> 16) << 24;
    auto l = [e](uint32_t x, uint32_t y)
    { return x > y ? x - (((x - y) * e + 0x7FFF) >> 16) : x + (((y - x) * e + 0x7FFF) >> 16); };
    const uint32_t h = l(a, b), r = 0x1000000 / (h + 1);
    auto channel = [&](int shift) { return l((((p >> shift) & 0xFF) * (a + 1)) >> 8, (((q >> shift) & 0xFF) * (b + 1)) >> 8) * r; };
    EXPECT_LT(channel(0) >> 16, 256u) << "no channel exceeds 255";
    return h << 24 | (channel(16) & 0xFF0000) | ((channel(8) >> 8) & 0xFF00) | channel(0) >> 16;
}

TEST(CPixel, AlphaMaskedGivesTheStatedBitsForEveryAlphaPairAndWeight)
{
    uint32_t seed = 1;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    int wrong = 0;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; ++b)
            for (uint32_t w = 0; w < 256; w += 3)
            {
                const uint32_t p = a << 24 | (next() >> 8), q = b << 24 | (next() >> 8);
                CPixel result(p);
                result.AlphaMasked(w, CPixel(q));
                wrong += result.Value() != AlphaMaskedAsStated(p, w, q);
            }
    EXPECT_EQ(wrong, 0);
    // A transparent pixel towards opaque red at weight 128: red at alpha
    // (255 × 32897) >> 16 = 128.
    CPixel clear(0);
    clear.AlphaMasked(128, CPixel(0xFFFF0000));
    EXPECT_EQ(clear.Value(), 0x80FF0000u);
}

TEST(CPixel, LerpPixel256)
{
    const CPixel a(0x10204080), b(0xF0E0C000);
    EXPECT_EQ(CPixel::LerpPixel256(a, b, 0).Value(), a.Value());
    EXPECT_EQ(CPixel::LerpPixel256(a, b, 256).Value(), b.Value());
    // Different colours: every channel truncated. Alpha 16 + (224 × 3 >> 8) = 18,
    // red 32 + (192 × 3 >> 8) = 34, green 64 + (128 × 3 >> 8) = 65, blue
    // 128 − (128 × 3 >> 8) = 127.
    EXPECT_EQ(CPixel::LerpPixel256(a, b, 3).Value(), 0x1222417Fu);
    // Equal colours: colour kept, alpha rounded: 16 + ((224 × 3 + 127) >> 8) = 19.
    EXPECT_EQ(CPixel::LerpPixel256(CPixel(0x10ABCDEF), CPixel(0xF0ABCDEF), 3).Value(), 0x13ABCDEFu);
}

TEST(CPixel, GammaTable)
{
    static CPixel::CGammaTable linear;
    linear.SetGamma(1.0);
    EXPECT_EQ(linear.m_aToLinear[0], 0);
    EXPECT_EQ(linear.m_aToLinear[255], 4095);
    EXPECT_EQ(linear.m_aFromLinear[4095], 255);
    EXPECT_EQ(linear.m_aFromLinear[0], 0);
    // 4095 × 128 / 255 = 2055.53 → 2056; 255 × 2056 / 4095 = 128.03 → 128.
    EXPECT_EQ(linear.m_aToLinear[128], 2056);
    EXPECT_EQ(linear.m_aFromLinear[2056], 128);

    static CPixel::CGammaTable tools;
    tools.SetGamma(1.7);
    // 4095 × 0.5^1.7 = 1260.2 → 1260.
    EXPECT_EQ(tools.m_aToLinear[0], 0);
    EXPECT_EQ(tools.m_aToLinear[255], 4095);
    EXPECT_NEAR(tools.m_aToLinear[128], 4095.0 * std::pow(128 / 255.0, 1.7), 0.5);
}

// The split form of the from-linear table, in bytes and in words, with its
// first 256 entries in fours, gives back every entry where it is marked whole, and a curve too
// steep for it is not marked.
TEST(CPixel, GammaTableSplitFormGivesEveryEntry)
{
    const struct
    {
        double m_rGamma;
        bool m_fSplit;
    } cases[] = {{1.0, true}, {1.7, true}, {2.2, true}, {0.3, false}};
    for (const auto& c : cases)
    {
        static CPixel::CGammaTable t;
        t.SetGamma(c.m_rGamma);
        ASSERT_EQ(t.m_fSplit, c.m_fSplit) << "gamma " << c.m_rGamma;
        if (!t.m_fSplit)
            continue;
        for (int i = 256; i < 4096; ++i)
        {
            const int h = i >> 4, j = i & 15;
            const int split = t.m_aSplitBase[h] + (j >= t.m_aSplitStep1[h] ? 1 : 0) + (j >= t.m_aSplitStep2[h] ? 1 : 0);
            ASSERT_EQ(split, t.m_aFromLinear[i]) << "gamma " << c.m_rGamma << ", entry " << i;
            // The same from the one word of h: the steps less one are passed.
            const uint16_t word = t.m_aSplitWords[h];
            const int packed = (word & 0xFF) + (j > ((word >> 8) & 15) ? 1 : 0) + (j > (word >> 12) ? 1 : 0);
            ASSERT_EQ(packed, t.m_aFromLinear[i]) << "gamma " << c.m_rGamma << ", word entry " << i;
        }
    }
}

TEST(CPixel, GammaBlends)
{
    static CPixel::CGammaTable g;
    g.SetGamma(1.0);
    // Onto a half-transparent pixel the result is opaque.
    CPixel a(0x80000000);
    a.GammaBlend(CPixel(0x80FFFFFF), g);
    EXPECT_EQ(a.A(), 255u);
    // lin 0 and 4095, S = 32896: v = (4095 × 32896 + 32767) >> 16 = 2056 → 128.
    EXPECT_EQ(a.Value(), 0xFF808080u);
    // Equal colours: the member form leaves the pixel, the static one makes
    // it opaque.
    CPixel b(0x40123456);
    b.GammaBlend(CPixel(0x80123456), g);
    EXPECT_EQ(b.Value(), 0x40123456u);
    EXPECT_EQ(CPixel::GammaBlend(CPixel(0x40123456), CPixel(0x80123456), g).Value(), 0xFF123456u);

    // Over-composite: half white over half black. D = S = 32896,
    // Ao = 65535 − (32639 × 32639 >> 16) = 49280 → alpha 192; Dw = 16448;
    // white channel (4095 × 32896) / 49280 = 2733 → 170.
    CPixel c(0x80000000);
    c.GammaAlphaBlend(CPixel(0x80FFFFFF), g);
    EXPECT_EQ(c.Value(), 0xC0AAAAAAu);
    EXPECT_EQ(CPixel::GammaAlphaBlend(CPixel(0x80000000), CPixel(0x80FFFFFF), g).Value(),
              0xC0AAAAAAu);
    // Transparent destination takes the source; opaque one blends opaque.
    CPixel d(0x00FFFFFF);
    d.GammaAlphaBlend(CPixel(0x40102030), g);
    EXPECT_EQ(d.Value(), 0x40102030u);
}

TEST(CPixel, BlendProceduresAndTheirSwitch)
{
    EXPECT_EQ(CPixel::m_pBlendProc, &CPixel::BlendProc);
    EXPECT_EQ(CPixel::m_pBlend255Proc, &CPixel::Blend255Proc);
    CPixel::CTmpBlendAlpha* guard = new CPixel::CTmpBlendAlpha;
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->m_fActive, 1);
    EXPECT_EQ(CPixel::m_pBlendProc, &CPixel::AlphaBlendProc);
    EXPECT_EQ(CPixel::m_pBlend255Proc, &CPixel::AlphaBlend255Proc);

    // Through the pointers a transparent target now takes the source's
    // coverage as its alpha.
    CPixel p(0x00000000);
    CPixel::m_pBlendProc(&p, CPixel(0x80FF0000));
    EXPECT_EQ(p.Value(), 0x80FF0000u);
    CPixel q(0x00000000);
    CPixel::m_pBlend255Proc(&q, 64, CPixel(0xFF00FF00));
    EXPECT_EQ(q.Value(), 0x4000FF00u);

    {
        CDeleter<CPixel::CTmpBlendAlpha*> deleter(&guard);
        deleter.Delete();
        EXPECT_EQ(guard, nullptr);
    }
    EXPECT_EQ(CPixel::m_pBlendProc, &CPixel::BlendProc);
    EXPECT_EQ(CPixel::m_pBlend255Proc, &CPixel::Blend255Proc);

    // Nested guards restore in turn.
    {
        CPixel::CTmpBlendAlpha outer;
        {
            CPixel::CTmpBlendAlpha inner;
        }
        EXPECT_EQ(CPixel::m_pBlendProc, &CPixel::AlphaBlendProc);
    }
    EXPECT_EQ(CPixel::m_pBlendProc, &CPixel::BlendProc);
}

TEST(CPixel, Blerp)
{
    const uint32_t p00 = 0x10203040, p10 = 0x50607080, p01 = 0x90A0B0C0, p11 = 0xD0E0F000;
    EXPECT_EQ(Blerp(p00, p10, p01, p11, 0, 0), p00);
    EXPECT_EQ(Blerp(p00, p10, p01, p11, 256, 256), p11);
    // No alpha weighting: a transparent neighbour pulls the colour too.
    EXPECT_EQ(Blerp(0xFFFFFFFF, 0x00000000, 0xFFFFFFFF, 0x00000000, 128, 0),
              0x80808080u); // 255 − ((255 × 128 + 127) >> 8)
}

TEST(CPixel64, AlphaBlend)
{
    CPixel64 a(0x8000'1111'2222'3333ull);
    a.AlphaBlend(CPixel64(0x0000'FFFF'FFFF'FFFFull));
    EXPECT_EQ(a.Value(), 0x8000'1111'2222'3333ull);
    a.AlphaBlend(CPixel64(0xFFFF'0001'0002'0003ull));
    EXPECT_EQ(a.Value(), 0xFFFF'0001'0002'0003ull);

    // Opaque destination: d + floor(((s + 1) − d) × sA / 65536).
    CPixel64 b(0xFFFF'0000'FFFF'8000ull);
    b.AlphaBlend(CPixel64(0x8000'FFFF'0000'8000ull));
    // red 0 + (65536 × 32768 >> 16) = 32768; green 65535 + ((1 − 65535) × 32768 >> 16)
    // = 65535 − 32767 = 32768; blue 32768 + (1 × 32768 >> 16) = 32768.
    EXPECT_EQ(b.Value(), 0xFFFF'8000'8000'8000ull);

    CPixel64 c(0x0000'1234'5678'9ABCull);
    c.AlphaBlend(CPixel64(0x4000'1111'2222'3333ull));
    EXPECT_EQ(c.Value(), 0x4000'1111'2222'3333ull);

    // Half over half: Ao = 32768 + ((32767 × 32769) >> 16) = 49151,
    // Dw = (32768 × 32767) >> 16 = 16383; red (65535 × 16383) / 49151 = 21844.
    CPixel64 d(0x8000'FFFF'0000'0000ull);
    d.AlphaBlend(CPixel64(0x8000'0000'0000'FFFFull));
    EXPECT_EQ(d.A(), 49151u);
    EXPECT_EQ(d.R(), 21844u);
    EXPECT_EQ(d.G(), 0u);
    EXPECT_EQ(d.B(), (65535ull * 32768) / 49151);
}
} // namespace
