#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CColourSpace.h"
#include "CLayerBlend.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layerblendtest
{
using Proc = CLayerBlend::PixelBlendProc;

// The table every compositing caller passes: gamma 1.7.
const CPixel::CGammaTable& Gamma()
{
    static const CPixel::CGammaTable table = [] {
        CPixel::CGammaTable t{};
        t.SetGamma(1.7);
        return t;
    }();
    return table;
}

Proc Procedure(long mode, long kind)
{
    CLayerBlend blend;
    blend.SetBlendProc(mode, kind);
    return blend.m_pBlendProc;
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

int Channel(uint32_t p, int shift)
{
    return int((p >> shift) & 0xFF);
}

uint32_t Pack(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

int ClampByte(int v)
{
    return std::min(255, std::max(0, v));
}

int FloorDiv(int num, int den)
{
    return int(std::floor(double(num) / double(den)));
}

// --- The channel formulas, written out plainly as the reference ---
// (b base channel, t top channel, at top alpha)
using ChannelRef = int (*)(int b, int t, int at);

struct SChannelCase
{
    long mode;
    const char* name;
    ChannelRef ref;
};

const SChannelCase kChannelCases[] = {
    {1, "darken", [](int b, int t, int) { return std::min(b, t); }},
    {2, "lighten", [](int b, int t, int) { return std::max(b, t); }},
    {7, "multiply", [](int b, int t, int) { return int((int64_t(b) * t * 0x10202) >> 24); }},
    {25, "multiply (imported)", [](int b, int t, int) { return int((int64_t(b) * t * 0x10202) >> 24); }},
    {8, "screen", [](int b, int t, int) { return 255 - int((int64_t(255 - b) * (255 - t) * 0x10202) >> 24); }},
    {23, "screen (imported)",
     [](int b, int t, int) { return 255 - int((int64_t(255 - b) * (255 - t) * 0x10202) >> 24); }},
    {10, "overlay",
     [](int b, int t, int) { return b <= 127 ? (b * (t + 1)) / 128 : 255 - ((255 - b) * (256 - t)) / 128; }},
    {11, "hard light",
     [](int b, int t, int) { return t <= 127 ? (b * (t + 1)) / 128 : 255 - ((255 - b) * (256 - t)) / 128; }},
    {12, "soft light",
     [](int b, int t, int) {
         const int q = (b * (b + 1)) / 256;
         return b - FloorDiv((b - q) * (128 - t), 128);
     }},
    {13, "difference", [](int b, int t, int) { return std::abs(t - b); }},
    {14, "exclusion", [](int b, int t, int) { return b + t - (b * t) / 128; }},
    {15, "dodge", [](int b, int t, int) { return t == 255 ? 255 : std::min(255, FloorDiv(b * 256, 255 - t)); }},
    {16, "burn", [](int b, int t, int) { return t == 0 ? 0 : std::max(0, 255 - FloorDiv((255 - b) * 256, t)); }},
    {17, "linear burn", [](int b, int t, int) { return std::max(0, b + t - 255); }},
    {24, "linear burn (imported)", [](int b, int t, int) { return std::max(0, b + t - 255); }},
    {18, "linear dodge", [](int b, int t, int) { return std::min(255, b + t); }},
    {19, "vivid light",
     [](int b, int t, int) {
         if (t <= 127)
             return t == 0 ? 0 : ClampByte(255 - FloorDiv((255 - b) * 128, t));
         return t == 255 ? 255 : ClampByte(FloorDiv(b * 128, 255 - t));
     }},
    {20, "linear light", [](int b, int t, int) { return ClampByte(b + 2 * t - 255); }},
    {21, "pin light", [](int b, int t, int) { return t <= 127 ? std::min(b, 2 * t) : std::max(b, 2 * t - 255); }},
    {22, "hard mix", [](int b, int t, int) { return t < 255 - b ? 0 : 255; }},
    {27, "watercolour", [](int b, int t, int at) { return std::max(0, b + t - 255 - at / 4); }},
};

// Each channel of x moved toward top's by w/256, the step truncated toward
// zero, unless the colours already agree.
uint32_t RefToward(uint32_t x, uint32_t top, int w)
{
    if ((x & 0xFFFFFF) == (top & 0xFFFFFF))
        return x;
    uint32_t out = x & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int xc = Channel(x, shift), tc = Channel(top, shift);
        out |= uint32_t(xc + int(std::trunc(double((tc - xc) * w) / 256.0))) << shift;
    }
    return out;
}

// The blended pixel before any final composite: steps 1 to 4, and the
// watercolour's own correction.
uint32_t RefFrame(const SChannelCase& c, uint32_t base, uint32_t top)
{
    const int at = int(top >> 24), ab = int(base >> 24);
    if (at == 0)
        return base;
    if (ab == 0)
        return top;
    uint32_t x = uint32_t(at) << 24;
    for (int shift = 0; shift < 24; shift += 8)
        x |= uint32_t(c.ref(Channel(base, shift), Channel(top, shift), at)) << shift;
    if (ab != 255)
        x = RefToward(x, top, int((int64_t(256 - ab) * 0x810101) >> 23));
    if (c.mode == 27)
    {
        const float eased = float(at) / (1.0f + float(255 - at) * 0.004040404f);
        const auto n = int64_t(std::round(eased));
        x = RefToward(x, top, int((n * 0x810101) >> 23));
    }
    return x;
}

// --- The final composites, written out plainly ---
uint32_t RefGammaBlend(uint32_t base, uint32_t x)
{
    const auto& g = Gamma();
    const int64_t a = int64_t(x >> 24) * 257;
    if (a == 65535)
        return x;
    if (a == 0)
        return base;
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int64_t lb = g.m_aToLinear[Channel(base, shift)], lt = g.m_aToLinear[Channel(x, shift)];
        const int64_t lin = lt > lb ? lb + (((lt - lb) * a + 0x7FFF) >> 16) : lb - (((lb - lt) * a + 0x7FFF) >> 16);
        out |= uint32_t(g.m_aFromLinear[lin]) << shift;
    }
    return out;
}

uint32_t RefGammaAlphaBlend(uint32_t base, uint32_t x)
{
    const auto& g = Gamma();
    const uint64_t at = uint64_t(x >> 24) * 257, ab = uint64_t(base >> 24) * 257;
    if (at == 65535)
        return x;
    if (at == 0)
        return base;
    if (ab == 65535)
        return RefGammaBlend(base, x);
    if (ab == 0)
        return x;
    const uint64_t wb = ((65536 - at) * ab) >> 16;
    const uint64_t ao = 65535 - (((65535 - at) * (65535 - ab)) >> 16);
    uint32_t out = uint32_t(ao >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint64_t index =
            (g.m_aToLinear[Channel(base, shift)] * wb + g.m_aToLinear[Channel(x, shift)] * at) / ao;
        EXPECT_LE(index, 4095u) << Hex(base) << " under " << Hex(x);
        out |= uint32_t(g.m_aFromLinear[std::min<uint64_t>(index, 4095)]) << shift;
    }
    return out;
}

// Pairs with every kind of alpha: 0, 255 and in between, often.
std::vector<std::pair<uint32_t, uint32_t>> RandomPairs(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    const uint32_t alphas[] = {0, 1, 2, 127, 128, 254, 255};
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    pairs.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t b = rng(), t = rng();
        if (i % 3 == 0)
            b = (b & 0xFFFFFF) | alphas[rng() % 7] << 24;
        if (i % 4 == 0)
            t = (t & 0xFFFFFF) | alphas[rng() % 7] << 24;
        pairs.emplace_back(b, t);
    }
    return pairs;
}

uint32_t DissolveDraw(uint32_t s)
{
    const uint32_t h = (s * 0x28908BD5u + 0x41C618B1u) * (s + 0x9E3779B9u);
    return ((h >> 16) ^ h) & 0xFF;
}

// Every channel formula over all (base, top) pairs, in each colour position,
// over bases of several alphas (the pull toward the top's colour) and tops of
// several alphas (the watercolour's darkening and second pull). Without a
// final composite the procedure's result is the blended pixel itself.
TEST(CLayerBlend, ChannelFormulasMatchTheTableForEveryPair)
{
    const std::pair<int, int> alphas[] = {{255, 255}, {254, 255}, {128, 255}, {1, 255},
                                          {255, 128}, {200, 37},  {64, 254},  {255, 1}};
    for (const auto& c : kChannelCases)
    {
        SCOPED_TRACE(c.name);
        const Proc proc = Procedure(c.mode, CLayerBlend::kFinalNone);
        ASSERT_NE(proc, nullptr);
        int failures = 0;
        for (const auto& [ab, at] : alphas)
            for (int b = 0; b < 256 && failures < 5; ++b)
                for (int t = 0; t < 256 && failures < 5; ++t)
                {
                    // red (b, t), green the other way round, blue a third pairing
                    const uint32_t base = Pack(ab, b, t, b ^ 0x5A);
                    const uint32_t top = Pack(at, t, b, 255 - t);
                    const uint32_t want = RefFrame(c, base, top);
                    const uint32_t got = proc(base, top, Gamma()).Value();
                    if (got != want)
                    {
                        ++failures;
                        ADD_FAILURE() << "b " << b << " t " << t << " base alpha " << ab << " top alpha " << at
                                      << ": " << Hex(got) << ", want " << Hex(want);
                    }
                }
    }
}

// The correction weights at their ends: a base of alpha 254 pulls by 2/256,
// one of alpha 1 all the way; a full wash shows its own colour.
TEST(CLayerBlend, CorrectionWeightsAtTheirEnds)
{
    const Proc darken = Procedure(1, CLayerBlend::kFinalNone);
    // darken(200, 100) = 100, pulled toward 200 by 2/256: 100 + trunc(200/256) = 100.
    EXPECT_EQ(darken(0xFEC8C8C8, 0xFF646464, Gamma()).Value(), 0xFF646464u);
    // pulled by 256/256: the top's own colour.
    EXPECT_EQ(darken(0x01102030, 0x80C0D0E0, Gamma()).Value(), 0x80C0D0E0u);
    // darken(0, 255) = 0 over alpha 128: w = (128 × 0x810101) >> 23 = 129; 0 + trunc(255 × 129 / 256) = 128.
    EXPECT_EQ(darken(0x80000000, 0xFFFFFFFF, Gamma()).Value(), 0xFF808080u);
    const Proc wash = Procedure(27, CLayerBlend::kFinalNone);
    EXPECT_EQ(wash(0xFF404040, 0xFF123456, Gamma()).Value(), 0xFF123456u);
}

// Values the mode arithmetic must give, through the whole path a renderer
// takes (kind 2, opaque pixels).
TEST(CLayerBlend, StatedValues)
{
    struct SCase
    {
        const char* name;
        long mode;
        int b, t, expected;
    };
    std::vector<SCase> cases = {
        {"multiply 255 by 255", 7, 255, 255, 255}, {"screen 0 by 0", 8, 0, 0, 0},
        {"overlay b128 t0", 10, 128, 0, 1},         {"pin light t200 b100", 21, 100, 200, 145},
        {"pin light t200 b150", 21, 150, 200, 150},
    };
    for (int b = 0; b < 256; ++b)
    {
        cases.push_back({"dodge with top 255", 15, b, 255, 255});
        cases.push_back({"burn with top 0", 16, b, 0, 0});
        cases.push_back({"vivid light with top 0", 19, b, 0, 0});
        cases.push_back({"vivid light with top 255", 19, b, 255, 255});
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " base " + std::to_string(c.b));
        CLayerBlend blend;
        blend.SetBlendProc(c.mode, CLayerBlend::kFinalGammaAlphaBlend);
        const CPixel out = blend.Blend(Pack(255, c.b, c.b, c.b), Pack(255, c.t, c.t, c.t), Gamma());
        EXPECT_EQ(out.Value(), Pack(255, c.expected, c.expected, c.expected));
    }
}

// The four colour modes against the colour-space conversions composed as the
// modes are defined, rounding to nearest, halves away from zero.
TEST(CLayerBlend, ColourModesComposeTheConversions)
{
    const auto unit = [](uint32_t p, int shift) { return float(Channel(p, shift)) / 255.0f; };
    const auto byte = [](float v) { return int(std::round(v * 255.0f)); };
    const auto pack = [&](uint32_t alpha, float r, float g, float b) {
        return Pack(int(alpha), byte(r), byte(g), byte(b));
    };
    struct SMode
    {
        long mode;
        const char* name;
    };
    const SMode modes[] = {{3, "hue"}, {4, "saturation"}, {5, "colour"}, {6, "luminosity"}};
    const auto pairs = RandomPairs(20000, 7);
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.name);
        const Proc proc = Procedure(m.mode, CLayerBlend::kFinalNone);
        int failures = 0;
        for (auto [base, top] : pairs)
        {
            if ((base >> 24) == 0 || (top >> 24) == 0 || failures >= 5)
                continue;
            float h1, l1, s1, h2, l2, s2, r, g, b;
            uint32_t x;
            const float tr = unit(top, 16), tg = unit(top, 8), tb = unit(top, 0);
            const float br = unit(base, 16), bg = unit(base, 8), bb = unit(base, 0);
            switch (m.mode)
            {
            case 3:
            {
                CColourSpace::RGBtoHLS(tr, tg, tb, h1, l1, s1);
                CColourSpace::RGBtoHLS(br, bg, bb, h2, l2, s2);
                if (s1 == 0.0f)
                    continue;
                CPixel p(top);
                p.SetHLS(h1, l2, s2);
                x = p.Value();
                break;
            }
            case 4:
                CColourSpace::RGBtoHSV(tr, tg, tb, h1, s1, l1);
                CColourSpace::RGBtoHSV(br, bg, bb, h2, s2, l2);
                CColourSpace::HSVtoRGB(h2, s1, l2, r, g, b);
                x = pack(top >> 24, r, g, b);
                break;
            case 5:
                CColourSpace::RGBtoLAB(tr, tg, tb, l1, h1, s1);
                CColourSpace::RGBtoLAB(br, bg, bb, l2, h2, s2);
                CColourSpace::LABtoRGB(l2, h1, s1, r, g, b);
                x = pack(top >> 24, r, g, b);
                break;
            default:
                CColourSpace::RGBtoLAB(tr, tg, tb, l1, h1, s1);
                CColourSpace::RGBtoLAB(br, bg, bb, l2, h2, s2);
                CColourSpace::LABtoRGB(l1, h2, s2, r, g, b);
                x = pack(top >> 24, r, g, b);
                break;
            }
            const int ab = int(base >> 24);
            if (ab != 255)
                x = RefToward(x, top, int((int64_t(256 - ab) * 0x810101) >> 23));
            const uint32_t got = proc(base, top, Gamma()).Value();
            if (got != x)
            {
                ++failures;
                ADD_FAILURE() << Hex(top) << " over " << Hex(base) << ": " << Hex(got) << ", want " << Hex(x);
            }
        }
    }
}

// A grey has no hue: the base comes back untouched, with no pull and no
// composite, however opaque the grey.
TEST(CLayerBlend, HueOfAGreyTopLeavesTheBase)
{
    const uint32_t greys[] = {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0x40333333};
    const uint32_t bases[] = {0xFF123456, 0x80C08040, 0x01FF0000};
    for (long kind = 0; kind <= 2; ++kind)
        for (uint32_t grey : greys)
            for (uint32_t base : bases)
            {
                SCOPED_TRACE("kind " + std::to_string(kind) + " grey " + Hex(grey) + " base " + Hex(base));
                EXPECT_EQ(Procedure(3, kind)(base, grey, Gamma()).Value(), base);
            }
}

TEST(CLayerBlend, TransparentTopLeavesTheBase)
{
    const auto pairs = RandomPairs(400, 11);
    for (long kind = 0; kind <= 2; ++kind)
        for (long mode = 0; mode <= 27; ++mode)
        {
            // Normal mode without a final composite hands the top back for the
            // caller to composite; dissolve without one gives nothing, below.
            if (kind == CLayerBlend::kFinalNone && (mode == 0 || mode == 26 || mode == 9))
                continue;
            SCOPED_TRACE("mode " + std::to_string(mode) + " kind " + std::to_string(kind));
            const Proc proc = Procedure(mode, kind);
            for (auto [base, top] : pairs)
                ASSERT_EQ(proc(base, top & 0x00FFFFFF, Gamma()).Value(), base) << Hex(top);
        }
    CLayerBlend::m_nRndSeed = 0;
    EXPECT_EQ(Procedure(9, CLayerBlend::kFinalNone)(0xFF123456, 0x00ABCDEF, Gamma()).Value(), 0u);
}

TEST(CLayerBlend, TransparentBaseShowsTheTopUnchanged)
{
    const auto pairs = RandomPairs(400, 13);
    for (long kind = 0; kind <= 2; ++kind)
        for (long mode = 0; mode <= 27; ++mode)
        {
            // Dissolve has no frame; the plain gamma blend takes any base as
            // opaque (its own test below).
            if (mode == 9 || ((mode == 0 || mode == 26) && kind == CLayerBlend::kFinalGammaBlend))
                continue;
            SCOPED_TRACE("mode " + std::to_string(mode) + " kind " + std::to_string(kind));
            const Proc proc = Procedure(mode, kind);
            for (auto [base, top] : pairs)
            {
                if ((top >> 24) == 0)
                    top |= 0x01000000;
                ASSERT_EQ(proc(base & 0x00FFFFFF, top, Gamma()).Value(), top) << Hex(base);
            }
        }
}

// Each mode's procedure ends with the composite of its kind, applied to what
// the mode gives without one.
TEST(CLayerBlend, EachModeEndsWithTheCompositeOfItsKind)
{
    const auto pairs = RandomPairs(3000, 17);
    for (long mode = 1; mode <= 27; ++mode)
    {
        if (mode == 9 || mode == 26)
            continue;
        SCOPED_TRACE("mode " + std::to_string(mode));
        const Proc none = Procedure(mode, 0), plain = Procedure(mode, 1), over = Procedure(mode, 2);
        for (auto [base, top] : pairs)
        {
            const uint32_t t = top | 0x01000000, b = base | 0x01000000;
            const uint32_t x = none(b, t, Gamma()).Value();
            if (mode == 3 && x == b)
                continue; // a grey top: the base untouched, without a composite
            ASSERT_EQ(plain(b, t, Gamma()).Value(), CPixel::GammaBlend(b, x, Gamma()).Value()) << Hex(t);
            ASSERT_EQ(over(b, t, Gamma()).Value(), CPixel::GammaAlphaBlend(b, x, Gamma()).Value()) << Hex(t);
        }
    }
}

TEST(CLayerBlend, ImportedModesGiveTheirOriginals)
{
    const std::pair<long, long> twins[] = {{23, 8}, {24, 17}, {25, 7}};
    const auto pairs = RandomPairs(5000, 19);
    for (long kind = 0; kind <= 2; ++kind)
        for (auto [imported, original] : twins)
        {
            SCOPED_TRACE("mode " + std::to_string(imported) + " kind " + std::to_string(kind));
            const Proc a = Procedure(imported, kind), b = Procedure(original, kind);
            for (auto [base, top] : pairs)
                ASSERT_EQ(a(base, top, Gamma()).Value(), b(base, top, Gamma()).Value()) << Hex(base) << Hex(top);
        }
}

TEST(CLayerBlend, ConstructedForNormalOverAnOpaqueBase)
{
    CLayerBlend blend;
    EXPECT_EQ(blend.m_pBlendProc, static_cast<Proc>(&CPixel::GammaBlend));
    EXPECT_EQ(blend.m_pBumpBlendProc, &CLayerBlend::BumpBlendMax);
    EXPECT_EQ(blend.FinalKind(), CLayerBlend::kFinalGammaBlend);
}

TEST(CLayerBlend, FinalProceduresByKind)
{
    EXPECT_EQ(CLayerBlend::FinalProc(0), &CLayerBlend::FinalCompositeNone);
    EXPECT_EQ(CLayerBlend::FinalProc(1), static_cast<Proc>(&CPixel::GammaBlend));
    EXPECT_EQ(CLayerBlend::FinalProc(2), static_cast<Proc>(&CPixel::GammaAlphaBlend));
    EXPECT_EQ(CLayerBlend::FinalProc(3), nullptr);
    EXPECT_EQ(CLayerBlend::FinalProc(-1), nullptr);
    EXPECT_EQ(CLayerBlend::FinalCompositeNone(0xFF000000, 0x12345678, Gamma()).Value(), 0x12345678u);
}

// Normal, pass-through and any unknown id select the final composite itself.
TEST(CLayerBlend, UnknownAndNormalIdsSelectTheFinalComposite)
{
    const long ids[] = {0, 26, 28, -1, 1000};
    for (long id : ids)
        for (long kind = 0; kind <= 2; ++kind)
        {
            SCOPED_TRACE("id " + std::to_string(id) + " kind " + std::to_string(kind));
            CLayerBlend blend;
            blend.SetBlendProc(7, kind == 0 ? 2 : 0); // start elsewhere
            EXPECT_EQ(&blend.SetBlendProc(id, kind), &blend);
            EXPECT_EQ(blend.m_pBlendProc, CLayerBlend::FinalProc(kind));
            EXPECT_EQ(blend.FinalKind(), kind);
            EXPECT_EQ(CLayerBlend::ModeProc(id, kind), nullptr);
        }
    for (long mode = 1; mode <= 27; ++mode)
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        if (mode == 26)
            continue;
        for (long kind = 0; kind <= 2; ++kind)
            EXPECT_NE(CLayerBlend::ModeProc(mode, kind), nullptr);
        EXPECT_EQ(CLayerBlend::ModeProc(mode, 3), nullptr);
        EXPECT_EQ(CLayerBlend::ModeProc(mode, -1), nullptr);
    }
}

// A kind outside 0..2 keeps the object's kind: a mode is bound to the kind
// it had, and normal mode keeps the procedure it had.
TEST(CLayerBlend, KindOutsideTheRangeKeepsTheCurrentOne)
{
    const long kinds[] = {5, 3, -1};
    for (long outside : kinds)
        for (long kept = 0; kept <= 2; ++kept)
        {
            SCOPED_TRACE("kind " + std::to_string(outside) + " over " + std::to_string(kept));
            CLayerBlend blend;
            blend.SetBlendProc(7, kept);
            const Proc before = blend.m_pBlendProc;
            blend.SetBlendProc(0, outside);
            EXPECT_EQ(blend.m_pBlendProc, before);
            blend.SetBlendProc(26, outside);
            EXPECT_EQ(blend.m_pBlendProc, before);
            blend.SetBlendProc(8, outside);
            EXPECT_EQ(blend.m_pBlendProc, CLayerBlend::ModeProc(8, kept));
            EXPECT_EQ(blend.FinalKind(), kept);
        }
    CLayerBlend fresh;
    fresh.SetBlendProc(0, 5);
    EXPECT_EQ(fresh.m_pBlendProc, static_cast<Proc>(&CPixel::GammaBlend));
    EXPECT_EQ(fresh.FinalKind(), CLayerBlend::kFinalGammaBlend);
}

// A merge selecting no composite must not change what a renderer's object,
// set up before it, composites with.
TEST(CLayerBlend, EachObjectKeepsItsOwnFinalComposite)
{
    CLayerBlend render, merge;
    render.SetBlendProc(7, CLayerBlend::kFinalGammaAlphaBlend);
    merge.SetBlendProc(7, CLayerBlend::kFinalNone);
    render.SetBlendProc(0, 5);
    const CPixel base(0xFF808080), top(0x80FF4020);
    const CPixel x = merge.Blend(base, top, Gamma());
    EXPECT_EQ(x.A(), 0x80u);
    EXPECT_EQ(render.Blend(base, top, Gamma()).Value(), CPixel::GammaAlphaBlend(base, x, Gamma()).Value());
    EXPECT_EQ(render.Blend(base, top, Gamma()).A(), 0xFFu);
}

TEST(CLayerBlend, BumpModeSelection)
{
    struct SCase
    {
        long mode;
        CLayerBlend::BumpBlendProc proc;
    };
    const SCase cases[] = {{1, &CLayerBlend::BumpBlendReplace}, {2, &CLayerBlend::BumpBlendAdd},
                           {0, &CLayerBlend::BumpBlendMax},     {3, &CLayerBlend::BumpBlendMax},
                           {-1, &CLayerBlend::BumpBlendMax}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("bump mode " + std::to_string(c.mode));
        CLayerBlend blend;
        blend.SetBumpBlendProc(2); // start away from the default
        blend.SetBumpBlendProc(c.mode);
        EXPECT_EQ(blend.m_pBumpBlendProc, c.proc);
    }
}

TEST(CLayerBlend, BumpProcedures)
{
    const long top = 65535L * 255;
    struct SCase
    {
        long below, layer;
    };
    const SCase cases[] = {{0, top}, {top, 0}, {1000, 1000}, {-5, 7}, {123456, 654321}, {top, top - 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.below) + " / " + std::to_string(c.layer));
        EXPECT_EQ(CLayerBlend::BumpBlendReplace(c.below, c.layer, 0), c.below);
        EXPECT_EQ(CLayerBlend::BumpBlendReplace(c.below, c.layer, 255), c.layer);
        EXPECT_EQ(CLayerBlend::BumpBlendMax(c.below, c.layer, 9), std::max(c.below, c.layer));
        EXPECT_EQ(CLayerBlend::BumpBlendAdd(c.below, c.layer, 9), c.below + c.layer);
    }
    // Every weight over large reliefs: the product needs 64 bits.
    std::mt19937 rng(23);
    for (int i = 0; i < 20000; ++i)
    {
        const long below = long(rng() % uint32_t(top + 1)), layer = long(rng() % uint32_t(top + 1));
        const long weight = long(i % 256);
        const int64_t w = (int64_t(weight) * 0x40807F) / (int64_t(1) << 22);
        const int64_t want = below > layer ? below - ((int64_t(below - layer) * w + 127) / 256)
                                           : below + ((int64_t(layer - below) * w + 127) / 256);
        ASSERT_EQ(CLayerBlend::BumpBlendReplace(below, layer, weight), want)
            << below << " " << layer << " " << weight;
    }
}

// The mode ids and the string ids of their names, checked against the names
// the string table gives those ids.
TEST(CLayerBlend, TranslationTablesNameTheirModes)
{
    std::map<uint32_t, std::string> names;
    std::ifstream ids(PIGMORA_TEST_DATA "/../../resources/strings/system-ids.txt");
    ASSERT_TRUE(ids.good());
    // Lines "<decimal id>-<name>"; the others are comments and markers.
    for (std::string text; std::getline(ids, text);)
    {
        const size_t dash = text.find('-');
        if (dash == 0 || dash == std::string::npos ||
            text.find_first_not_of("0123456789") != dash)
            continue;
        names[uint32_t(std::stoul(text.substr(0, dash)))] = text.substr(dash + 1);
    }

    const char* const blendNames[28] = {
        "Normal",      "Darken",      "Lighten",      "Hue",         "Saturation",     "Colour",
        "Luminosity",  "Multiply",    "Screen",       "Dissolve",    "Overlay",        "HardLight",
        "SoftLight",   "Difference",  "Exclusion",    "Dodge",       "Burn",           "LinearBurn",
        "LinearDodge", "VividLight",  "LinearLight",  "PinLight",    "HardMix",        "ScreenImported",
        "LinearBurnImported", "MultiplyImported", "PassThrough", "Watercolour"};
    for (int i = 0; i < 28; ++i)
    {
        const auto& entry = CLayerBlend::m_anBlendModeTranslationTable[i];
        SCOPED_TRACE("blend mode " + std::to_string(i));
        EXPECT_EQ(entry.m_nMode, i);
        EXPECT_EQ(names[entry.m_nStringId], std::string("BlendMode") + blendNames[i]);
    }
    EXPECT_EQ(CLayerBlend::m_anBlendModeTranslationTable[26].m_nStringId, 0xB2D05EC4u);
    EXPECT_EQ(CLayerBlend::m_anBlendModeTranslationTable[27].m_nStringId, 0xB2D05EC3u);

    const char* const bumpNames[3] = {"Maximum", "Replace", "Add"};
    for (int i = 0; i < 3; ++i)
    {
        const auto& entry = CLayerBlend::m_anBumpBlendModeTranslationTable[i];
        SCOPED_TRACE("bump mode " + std::to_string(i));
        EXPECT_EQ(entry.m_nMode, i);
        EXPECT_EQ(entry.m_nStringId, 0xB2D05EC5u + uint32_t(i));
        EXPECT_EQ(names[entry.m_nStringId], std::string("BumpMode") + bumpNames[i]);
    }
}

// The two-pixel gamma composites that every mode ends with, against their
// arithmetic written out: random pairs, and every pair of alphas.
TEST(CLayerBlend, GammaCompositesFollowTheirArithmetic)
{
    auto pairs = RandomPairs(200000, 29);
    const uint32_t colours[][2] = {{0x123456, 0xFEDCBA}, {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x808080, 0x808080}};
    for (const auto& c : colours)
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t b = 0; b < 256; ++b)
                pairs.emplace_back(a << 24 | c[0], b << 24 | c[1]);
    for (auto [base, x] : pairs)
    {
        ASSERT_EQ(CPixel::GammaBlend(base, x, Gamma()).Value(), RefGammaBlend(base, x))
            << Hex(x) << " over " << Hex(base);
        ASSERT_EQ(CPixel::GammaAlphaBlend(base, x, Gamma()).Value(), RefGammaAlphaBlend(base, x))
            << Hex(x) << " over " << Hex(base);
    }
    // (65535 − ((32639 × 32639) >> 16)) >> 8 = 192.
    EXPECT_EQ(CPixel::GammaAlphaBlend(0x80102030, 0x80FFEEDD, Gamma()).A(), 192u);
    // The plain gamma blend takes the base as opaque.
    EXPECT_EQ(CPixel::GammaBlend(0x00000000, 0x80FFFFFF, Gamma()).A(), 255u);
}

// All of the top, opaque, or none of it, by the drawn byte and the top's
// alpha; without a final composite "none" is nothing at all.
TEST(CLayerBlend, DissolveDecidesByTheSeed)
{
    const uint32_t base = 0x80123456;
    for (long kind = 0; kind <= 2; ++kind)
    {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const Proc proc = Procedure(9, kind);
        const uint32_t none = kind == 0 ? 0u : base;
        for (uint32_t seed = 0; seed < 3000; seed += 7)
            for (uint32_t at : {0u, 1u, 64u, 128u, 200u, 254u, 255u})
            {
                CLayerBlend::m_nRndSeed = seed * 0x01000193u;
                const uint32_t top = at << 24 | 0xABCDEF;
                uint32_t want;
                if (at == 255)
                    want = top;
                else if (at == 0)
                    want = none;
                else
                    want = DissolveDraw(CLayerBlend::m_nRndSeed) + at >= 256 ? (top | 0xFF000000) : none;
                ASSERT_EQ(proc(base, top, Gamma()).Value(), want) << "seed " << seed << " alpha " << at;
                ASSERT_EQ(proc(base, top, Gamma()).Value(), want) << "same seed, again";
                ASSERT_EQ(CLayerBlend::m_nRndSeed, seed * 0x01000193u) << "the seed is the caller's";
            }
    }
}

// Each thread decides by its own seed: a thread started later begins at 0
// and what it stores is not seen by another.
TEST(CLayerBlend, DissolveSeedBelongsToItsThread)
{
    CLayerBlend::m_nRndSeed = 0x12345678;
    uint32_t seenByThread = 1;
    std::thread([&] {
        seenByThread = CLayerBlend::m_nRndSeed;
        CLayerBlend::m_nRndSeed = 99;
    }).join();
    EXPECT_EQ(seenByThread, 0u);
    EXPECT_EQ(CLayerBlend::m_nRndSeed, 0x12345678u);
}

TEST(CLayerBlend, ConcurrentDissolveThreadsDecideIndependently)
{
    // Two seeds whose draws differ widely, and an alpha between them: one
    // shows the top, the other does not.
    uint32_t shown = 0, hidden = 0;
    while (DissolveDraw(shown) < 200)
        ++shown;
    while (DissolveDraw(hidden) > 50)
        ++hidden;
    const uint32_t top = 0x80ABCDEF, base = 0xFF000000;
    const Proc proc = Procedure(9, CLayerBlend::kFinalGammaAlphaBlend);
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    const auto run = [&](uint32_t seed, uint32_t want) {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 200000; ++i)
        {
            CLayerBlend::m_nRndSeed = seed;
            if (proc(base, top, Gamma()).Value() != want)
                ++wrong;
        }
    };
    std::thread a(run, shown, top | 0xFF000000), b(run, hidden, base);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The forms a row procedure can take: the vector loops with the gamma tables
// in registers (where the processor has the permutes), the same in 32-byte
// registers only, the vector loops with gathers, and the portable loops; set
// for one row call, then restored.
enum class EForm
{
    kPermutes,
    kNarrow,
    kGathers,
    kPortable
};
constexpr EForm kForms[] = {EForm::kPermutes, EForm::kNarrow, EForm::kGathers, EForm::kPortable};

const char* FormName(EForm form)
{
    return form == EForm::kPermutes ? ", permutes"
           : form == EForm::kNarrow ? ", 32-byte vectors"
           : form == EForm::kGathers ? ", gathers"
                                     : ", portable";
}

struct CFormScope
{
    explicit CFormScope(EForm form)
    {
        CLayerBlend::m_fVectorRows = form != EForm::kPortable;
        CLayerBlend::m_fTablePermutes = form == EForm::kPermutes || form == EForm::kNarrow;
        CLayerBlend::m_fWideVectors = form != EForm::kNarrow;
    }
    ~CFormScope()
    {
        CLayerBlend::m_fVectorRows = true;
        CLayerBlend::m_fTablePermutes = true;
        CLayerBlend::m_fWideVectors = true;
    }
};
// Random pairs, with the cases the procedures branch on made common:
// transparent and opaque alphas, greys, equal colours, channels at 0 and 255.
std::vector<std::pair<uint32_t, uint32_t>> RowPairs(uint32_t seed, size_t count)
{
    std::mt19937 random(seed);
    const auto pick = [&random]
    {
        uint32_t v = random();
        switch (random() % 8)
        {
        case 0: v |= 0xFF000000u; break;
        case 1: v &= 0x00FFFFFFu; break;
        case 2: v = (v & 0xFF000000u) | (v & 0xFFu) * 0x010101u; break;
        case 3: v = (v & 0xFF00FF00u) | 0x00FF00FFu; break;
        default: break;
        }
        return v;
    };
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t base = pick();
        pairs.emplace_back(base, random() % 16 == 0 ? (pick() & 0xFF000000u) | (base & 0xFFFFFFu)
                                                    : pick());
    }
    return pairs;
}

// The row procedures give every mode's and kind's single procedure's bytes,
// pixel for pixel (dissolve with the seed of each pixel), and leave the base
// where the top is transparent.
TEST(CLayerBlend, RowProceduresGiveTheSingleProceduresBytes)
{
    const auto pairs = RowPairs(2024u, 20000);
    for (EForm form : kForms)
    for (long kind = 0; kind <= 2; ++kind)
        for (long mode = -1; mode <= 28; ++mode)
        {
            const CLayerBlend::RowBlendProc row = CLayerBlend::RowProc(mode, kind);
            ASSERT_NE(row, nullptr) << mode << " " << kind;
            const Proc single = Procedure(mode, kind);
            std::vector<CPixel> dest, top;
            for (const auto& [b, t] : pairs)
            {
                dest.emplace_back(b);
                top.emplace_back(t);
            }
            const uint32_t seed = 0x9E3779B9u * uint32_t(mode + 7);
            {
                CFormScope scope(form);
                row(dest.data(), top.data(), int32_t(dest.size()), Gamma(), seed);
            }
            for (size_t i = 0; i < pairs.size(); ++i)
            {
                uint32_t expected = pairs[i].first;
                if ((pairs[i].second >> 24) != 0)
                {
                    CLayerBlend::m_nRndSeed = seed + uint32_t(i);
                    expected = single(CPixel(pairs[i].first), CPixel(pairs[i].second), Gamma()).Value();
                }
                ASSERT_EQ(Hex(dest[i].Value()), Hex(expected))
                    << "mode " << mode << ", kind " << kind << FormName(form) << ", base " << Hex(pairs[i].first)
                    << ", top " << Hex(pairs[i].second);
            }
        }
    EXPECT_EQ(CLayerBlend::RowProc(0, 3), nullptr);
}

// Rows of every length up to 300, of the random pairs (bases of every alpha,
// so that the part-covered bases and the general over-composite take lanes
// of every step), give the single procedure's bytes in every form: the
// vector loops step through a row by 64, 32, 16 and 8 pixels and singly, and
// each length ends a row on another mix of them.
TEST(CLayerBlend, RowProceduresOfEveryLengthGiveTheSingleProceduresBytes)
{
    constexpr int32_t kLongest = 300;
    const auto pairs = RowPairs(4099u, size_t(kLongest));
    for (long mode : {0L, 3L, 7L, 13L})
    {
        const CLayerBlend::RowBlendProc row = CLayerBlend::RowProc(mode, CLayerBlend::kFinalGammaAlphaBlend);
        const Proc single = Procedure(mode, CLayerBlend::kFinalGammaAlphaBlend);
        for (EForm form : kForms)
            for (int32_t count = 1; count <= kLongest; ++count)
            {
                std::vector<CPixel> dest, top;
                for (int32_t i = 0; i < count; ++i)
                {
                    dest.emplace_back(pairs[size_t(i)].first);
                    top.emplace_back(pairs[size_t(i)].second);
                }
                {
                    CFormScope scope(form);
                    row(dest.data(), top.data(), count, Gamma(), 0);
                }
                for (int32_t i = 0; i < count; ++i)
                {
                    const auto [b, t] = pairs[size_t(i)];
                    const uint32_t expected = (t >> 24) == 0 ? b : single(CPixel(b), CPixel(t), Gamma()).Value();
                    ASSERT_EQ(Hex(dest[size_t(i)].Value()), Hex(expected))
                        << "mode " << mode << FormName(form) << ", length " << count << ", pixel " << i;
                }
            }
    }
}

// The over-composite's row form looks the from-linear table up in its split
// form where the table has one, else whole: both, through tables of other
// gammas too (one too steep for the split form), give the single
// procedure's bytes.
TEST(CLayerBlend, OverRowGivesTheSingleBytesThroughEveryGammaTable)
{
    const auto pairs = RowPairs(77u, 20000);
    const double gammas[] = {1.0, 1.7, 2.2, 0.3};
    for (double gamma : gammas)
        for (bool split : {true, false})
        {
            static CPixel::CGammaTable table;
            table.SetGamma(gamma);
            table.m_fSplit = table.m_fSplit && split;
            const Proc single = Procedure(0, CLayerBlend::kFinalGammaAlphaBlend);
            const CLayerBlend::RowBlendProc row = CLayerBlend::RowProc(0, CLayerBlend::kFinalGammaAlphaBlend);
            for (EForm form : kForms)
            {
                std::vector<CPixel> dest, top;
                for (const auto& [b, t] : pairs)
                {
                    dest.emplace_back(b);
                    top.emplace_back(t);
                }
                {
                    CFormScope scope(form);
                    row(dest.data(), top.data(), int32_t(dest.size()), table, 0);
                }
                for (size_t i = 0; i < pairs.size(); ++i)
                {
                    const uint32_t expected = (pairs[i].second >> 24) == 0
                                                  ? pairs[i].first
                                                  : single(CPixel(pairs[i].first), CPixel(pairs[i].second), table).Value();
                    ASSERT_EQ(Hex(dest[i].Value()), Hex(expected))
                        << "gamma " << gamma << (table.m_fSplit ? ", split" : ", whole") << FormName(form)
                        << ", base " << Hex(pairs[i].first) << ", top " << Hex(pairs[i].second);
                }
            }
        }
}

// The over-composite's vector forms take a row in stretches of groups of 32
// pixels and pass over groups whose tops are all transparent: rows of every
// length around those sizes, with such groups among showing ones (first,
// last, between, every other), give the single procedure's bytes.
TEST(CLayerBlend, OverRowGivesTheSingleBytesAroundTransparentGroups)
{
    struct SCase
    {
        int32_t m_nLength;
        uint32_t m_nHidden; // bit j: group j of 32 pixels has only transparent tops
    };
    const SCase cases[] = {
        {31, 0x0},   {32, 0x1},    {33, 0x0},   {64, 0x2},    {95, 0x1},    {128, 0x6},
        {129, 0x9},  {160, 0x10},  {161, 0x5},  {250, 0x55},  {256, 0x81},  {300, 0x1FE},
        {417, 0xAAA}, {511, 0x0},
    };
    const auto pairs = RowPairs(505u, 512);
    const Proc single = Procedure(0, CLayerBlend::kFinalGammaAlphaBlend);
    const CLayerBlend::RowBlendProc row = CLayerBlend::RowProc(0, CLayerBlend::kFinalGammaAlphaBlend);
    for (const SCase& c : cases)
        for (EForm form : kForms)
        {
            std::vector<CPixel> dest, top;
            for (int32_t i = 0; i < c.m_nLength; ++i)
            {
                const bool hidden = (c.m_nHidden >> (i / 32)) & 1u;
                dest.emplace_back(pairs[size_t(i)].first);
                top.emplace_back(hidden ? pairs[size_t(i)].second & 0xFFFFFFu : pairs[size_t(i)].second);
            }
            const std::vector<CPixel> base = dest;
            {
                CFormScope scope(form);
                row(dest.data(), top.data(), c.m_nLength, Gamma(), 0);
            }
            for (int32_t i = 0; i < c.m_nLength; ++i)
            {
                const uint32_t expected =
                    top[size_t(i)].A() == 0 ? base[size_t(i)].Value() : single(base[size_t(i)], top[size_t(i)], Gamma()).Value();
                ASSERT_EQ(Hex(dest[size_t(i)].Value()), Hex(expected))
                    << "length " << c.m_nLength << ", hidden groups " << Hex(c.m_nHidden) << FormName(form)
                    << ", pixel " << i;
            }
        }
}

// Every pair of channel bytes under every top alpha over an opaque base: the
// row forms' rounding of each linear step (a rare low half of exactly 32768
// included) gives the single procedure's bytes.
TEST(CLayerBlend, OverRowGivesTheSingleBytesForEveryChannelPairAndAlpha)
{
    const Proc single = Procedure(0, CLayerBlend::kFinalGammaAlphaBlend);
    const CLayerBlend::RowBlendProc row = CLayerBlend::RowProc(0, CLayerBlend::kFinalGammaAlphaBlend);
    // Pixel k carries pairs 3k, 3k + 1 and 3k + 2 in its three channels.
    constexpr uint32_t kPixels = (65536 + 2) / 3;
    std::vector<CPixel> base(kPixels), expected(kPixels), dest(kPixels), top(kPixels);
    for (uint32_t a = 1; a <= 254; ++a)
    {
        for (uint32_t k = 0; k < kPixels; ++k)
        {
            uint32_t b = 0xFF000000u, t = a << 24;
            for (uint32_t c = 0; c < 3; ++c)
            {
                const uint32_t pair = (3 * k + c) & 0xFFFF;
                b |= (pair >> 8) << (8 * c);
                t |= (pair & 0xFF) << (8 * c);
            }
            base[k] = CPixel(b);
            top[k] = CPixel(t);
            expected[k] = single(base[k], top[k], Gamma());
        }
        for (EForm form : kForms)
        {
            dest = base;
            {
                CFormScope scope(form);
                row(dest.data(), top.data(), int32_t(kPixels), Gamma(), 0);
            }
            for (uint32_t k = 0; k < kPixels; ++k)
                ASSERT_EQ(Hex(dest[k].Value()), Hex(expected[k].Value()))
                    << "alpha " << a << FormName(form) << ", base " << Hex(base[k].Value()) << ", top "
                    << Hex(top[k].Value());
        }
    }
}

// The hue mode's row form looks the base's lightness and saturation up;
// every base, each under a different top, must still give the conversions'
// bytes: with no composite after the colour (eight lanes at a time) and with
// the over-composite (sixteen where the processor has them), there under
// opaque tops, so that no blend hides a step of the colour.
TEST(CLayerBlend, HueRowGivesTheConversionsBytesForEveryBase)
{
    for (long kind : {CLayerBlend::kFinalNone, CLayerBlend::kFinalGammaAlphaBlend})
    for (EForm form : kForms)
    {
        const uint32_t alpha = kind == CLayerBlend::kFinalNone ? 0x80000000u : 0xFF000000u;
        const auto topOf = [alpha](uint32_t c) { return alpha | ((c * 2654435761u) >> 8); };
        const CLayerBlend::RowBlendProc row = CLayerBlend::RowProc(3, kind);
        const Proc single = Procedure(3, kind);
        std::vector<CPixel> dest(1u << 24), top(1u << 24);
        for (uint32_t c = 0; c < (1u << 24); ++c)
        {
            dest[c] = CPixel(0xFF000000u | c);
            top[c] = CPixel(topOf(c));
        }
        {
            CFormScope scope(form);
            row(dest.data(), top.data(), int32_t(dest.size()), Gamma(), 0);
        }
        for (uint32_t c = 0; c < (1u << 24); ++c)
            ASSERT_EQ(dest[c].Value(), single(CPixel(0xFF000000u | c), CPixel(topOf(c)), Gamma()).Value())
                << Hex(c) << " under " << Hex(topOf(c)) << ", kind " << kind << FormName(form);
    }
}

// An opaque top over an opaque base is the mode's colour itself, with no
// blend to hide a step: every pair of channel values, in each channel, must
// give the single procedure's bytes, vector forms and portable alike.
TEST(CLayerBlend, RowProceduresGiveEveryChannelPairsBytes)
{
    std::vector<CPixel> base, top;
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t t = 0; t < 256; ++t)
        {
            base.emplace_back(0xFF000000u | b << 16 | t << 8 | ((b * 7 + t) & 0xFFu));
            top.emplace_back(0xFF000000u | t << 16 | b << 8 | (b ^ t));
        }
    for (EForm form : kForms)
        for (long mode = 1; mode < 28; ++mode)
        {
            const Proc single = Procedure(mode, CLayerBlend::kFinalGammaAlphaBlend);
            std::vector<CPixel> dest = base;
            {
                CFormScope scope(form);
                CLayerBlend::RowProc(mode, CLayerBlend::kFinalGammaAlphaBlend)(dest.data(), top.data(),
                                                                                int32_t(dest.size()), Gamma(), 0);
            }
            for (size_t i = 0; i < dest.size(); ++i)
            {
                CLayerBlend::m_nRndSeed = uint32_t(i);
                ASSERT_EQ(Hex(dest[i].Value()), Hex(single(base[i], top[i], Gamma()).Value()))
                    << "mode " << mode << FormName(form) << ", base " << Hex(base[i].Value())
                    << ", top " << Hex(top[i].Value());
            }
        }
}

} // namespace layerblendtest
