#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "CBlendingProfile.h"
#include "CColourSpace.h"
#include "CPaintCell.h"
#include "CRandom.h"
#include "CTestTool.h"
#include "MessageIds.h"
#include "ToolsTestSupport.h"

namespace
{
// A profile of each switch state, the default table.
struct SProfiles
{
    SProfiles() { on.m_fRealBlending = 1; }
    CBlendingProfile off;
    CBlendingProfile on;
};

CPixel Hue(float hue, uint32_t alpha, float lightness = 0.5f, float saturation = 1.0f)
{
    CPixel p(alpha << 24);
    p.SetHLS(hue, lightness, saturation);
    return p;
}

float HueOf(CPixel p)
{
    float h, l, s;
    CColourSpace::RGBtoHLS(float(p.R()) / 255.0f, float(p.G()) / 255.0f, float(p.B()) / 255.0f, h, l, s);
    return h;
}

bool Near(CPixel p, uint32_t r, uint32_t g, uint32_t b, int tolerance)
{
    return std::abs(int(p.R()) - int(r)) <= tolerance && std::abs(int(p.G()) - int(g)) <= tolerance &&
           std::abs(int(p.B()) - int(b)) <= tolerance;
}

CPaintCell Cell(uint32_t colour, uint16_t height, uint8_t shine, uint8_t metal)
{
    CPaintCell c;
    c.m_pxColour = CPixel(colour);
    c.m_nHeight = height;
    c.m_nShine = shine;
    c.m_nMetal = metal;
    return c;
}

class CBlendingProfileTest : public ::testing::Test
{
protected:
    SProfiles profiles;
};

// --- Two colours ---

TEST_F(CBlendingProfileTest, PairsOfOneRGBKeepItAndOnlyTheCoverageGrows)
{
    // 255 less the product of the two transparencies (16-bit, >> 24).
    const struct
    {
        uint32_t a, b, alpha;
    } cases[] = {
        {128, 128, 192}, {1, 1, 2}, {200, 50, 211}, {254, 254, 255},
        // An opaque second colour replaces, a clear one leaves, a clear
        // first colour yields the second.
        {128, 255, 255}, {128, 0, 128}, {0, 77, 77},
    };
    for (const CBlendingProfile* profile : {&profiles.off, &profiles.on})
        for (const auto& c : cases)
        {
            const CPixel r = profile->Blend(CPixel(c.a << 24 | 0x336699u), CPixel(c.b << 24 | 0x336699u));
            EXPECT_EQ(r.Colour(), 0x336699u) << c.a << " " << c.b;
            EXPECT_EQ(r.A(), c.alpha) << c.a << " " << c.b;
        }
}

TEST_F(CBlendingProfileTest, OpaqueClearAndEmptyColoursDecideAlone)
{
    const CPixel a(0x80FF0000u), b(0xFF00FF00u), clear(0x000000FFu), empty(0x0000FF00u);
    for (const CBlendingProfile* profile : {&profiles.off, &profiles.on})
    {
        EXPECT_EQ(profile->Blend(a, b).Value(), b.Value());
        EXPECT_EQ(profile->Blend(a, clear).Value(), a.Value());
        EXPECT_EQ(profile->Blend(empty, a).Value(), a.Value());
    }
}

TEST_F(CBlendingProfileTest, WithRealBlendingGreysBlackAndWhiteAreAPlainAlphaBlend)
{
    const CPixel colours[] = {CPixel(0xC0E03020u), CPixel(0x6010A0F0u)};
    const CPixel plain[] = {CPixel(0x90808080u), CPixel(0xA0000000u), CPixel(0x70FFFFFFu), CPixel(0xFF404040u)};
    for (const CPixel c : colours)
        for (const CPixel p : plain)
        {
            CPixel expected = c;
            expected.AlphaBlend255(p.A(), p);
            EXPECT_EQ(profiles.on.Blend(c, p).Value(), expected.Value()) << std::hex << c.Value() << " " << p.Value();
            expected = p;
            expected.AlphaBlend255(c.A(), c);
            EXPECT_EQ(profiles.on.Blend(p, c).Value(), expected.Value()) << std::hex << p.Value() << " " << c.Value();
        }
}

TEST_F(CBlendingProfileTest, BlueOverYellowMixesToTheTablesGreenOnlyWithRealBlending)
{
    const CPixel yellow(0xFFFFFF00u), blue(0x800000FFu);
    const CPixel real = profiles.on.Blend(yellow, blue);
    EXPECT_EQ(real.A(), 255u);
    // The blue + yellow entry is (0, 240, 32).
    EXPECT_TRUE(Near(real, 0, 240, 32, 2)) << std::hex << real.Value();

    const CPixel plain = profiles.off.Blend(yellow, blue);
    EXPECT_EQ(plain.A(), 255u);
    EXPECT_TRUE(Near(plain, 127, 127, 127, 1)) << std::hex << plain.Value();
}

TEST_F(CBlendingProfileTest, HuesEitherSideOfTheRedSeamMixThroughRed)
{
    for (const uint32_t alpha : {64u, 128u, 200u})
    {
        const CPixel r = profiles.on.Blend(Hue(0.95f, 255), Hue(0.05f, alpha));
        const float hue = HueOf(r);
        EXPECT_TRUE(hue > 0.9f || hue < 0.1f) << alpha << " " << hue;
        EXPECT_GT(r.R(), 200u) << alpha;
    }
    // Without the hue arc the plain mix of the same pair lies away from the
    // seam as well, but it is a straight mix: for comparison only.
    const CPixel plain = profiles.off.Blend(Hue(0.95f, 255), Hue(0.05f, 128));
    EXPECT_GT(plain.R(), 200u);
}

TEST_F(CBlendingProfileTest, TheSwitchOffMixIsTheStraightOverCompositeWithinARounding)
{
    CRandom random(7, 11);
    for (int i = 0; i < 20000; ++i)
    {
        const CPixel a(random.Next()), b(random.Next());
        const CPixel r = profiles.off.Blend(a, b);
        if (a.A() == 0 || b.A() == 0 || b.A() == 255 || ((a.Value() ^ b.Value()) & 0xFFFFFF) == 0)
            continue;
        const double fa = a.A() / 255.0, fb = b.A() / 255.0;
        const double fo = 1 - (1 - fa) * (1 - fb);
        const auto mix = [&](uint32_t x, uint32_t y) { return (fa * (1 - fb) * x + fb * y) / fo; };
        ASSERT_LE(std::fabs(r.R() - mix(a.R(), b.R())), 1.0) << std::hex << a.Value() << " " << b.Value();
        ASSERT_LE(std::fabs(r.G() - mix(a.G(), b.G())), 1.0) << std::hex << a.Value() << " " << b.Value();
        ASSERT_LE(std::fabs(r.B() - mix(a.B(), b.B())), 1.0) << std::hex << a.Value() << " " << b.Value();
        ASSERT_LE(std::fabs(r.A() - 255 * fo), 0.5001);
    }
}

TEST_F(CBlendingProfileTest, RealBlendingOfAnyPairGivesTheCombinedCoverage)
{
    CRandom random(3, 5);
    for (int i = 0; i < 20000; ++i)
    {
        const CPixel a(random.Next()), b(random.Next());
        if (a.A() == 0 || b.A() == 0 || b.A() == 255 || ((a.Value() ^ b.Value()) & 0xFFFFFF) == 0)
            continue;
        const CPixel r = profiles.on.Blend(a, b);
        const uint32_t ao16 = 65535 - (((65535 - a.A() * 257) * (65535 - b.A() * 257)) >> 16);
        // The plain alpha blend of greys keeps its own alpha rule.
        CPixel plain = a;
        plain.AlphaBlend255(b.A(), b);
        ASSERT_TRUE(r.A() == ao16 >> 8 || r.Value() == plain.Value()) << std::hex << a.Value() << " " << b.Value();
    }
}

TEST_F(CBlendingProfileTest, ABrightTableNeverDarkensTheMixOfLightColours)
{
    // With a white table the mixed lightness of two light colours reaches
    // past white; it is held at white instead of its bytes wrapping.
    CBlendingProfile::CBlendingProfileTable white;
    for (CPixel& c : white.m_aColours)
        c = CPixel(0xFFFFFFFFu);
    profiles.on.SetProfile(white);
    const CPixel r = profiles.on.Blend(CPixel(0xFFFFFF80u), CPixel(0x808080FFu));
    EXPECT_GE(r.R(), 200u) << std::hex << r.Value();
    EXPECT_GE(r.G(), 200u) << std::hex << r.Value();
    EXPECT_GE(r.B(), 200u) << std::hex << r.Value();
}

TEST_F(CBlendingProfileTest, LerpsAndWashesFollowTheirEdges)
{
    const CPixel red(0xC0FF0000u), blue(0x800000FFu), clear(0x0000FF00u);
    for (const CBlendingProfile* profile : {&profiles.off, &profiles.on})
    {
        // From nothing the other colour fades in; to nothing the colour fades out.
        EXPECT_EQ(profile->LerpPixel(clear, blue, 0.5f).Value(), 0x400000FFu);
        EXPECT_EQ(profile->LerpPixel(clear, CPixel(0), 0.5f).Value(), 0u);
        EXPECT_EQ(profile->LerpPixel(red, clear, 0.25f).Value(), 0x90FF0000u);
        // A wash past its end is the target.
        EXPECT_EQ(profile->WaterBlend(red, blue, CPixel(0xFF123456u), 1.0f).Value(), 0xFF123456u);
        // A clear wash over the paper moved nowhere is the paper.
        EXPECT_EQ(profile->WaterBlend(red, clear, red, 0.0f).Value(), red.Value());
    }
    EXPECT_EQ(profiles.off.LerpPixel(red, blue, 0.5f).Value(), CPixel::LerpPixel256(red, blue, 128).Value());
    // With the switch on the alpha moves straight, the colour by the profile.
    const CPixel on = profiles.on.LerpPixel(red, blue, 0.5f);
    EXPECT_EQ(on.A(), 160u);
    // A half-covering wash over paper: the off switch mixes and makes opaque.
    const CPixel washed = profiles.off.WaterBlend(CPixel(0xFFFFFFFFu), CPixel(0x80000000u), CPixel(0), 0.0f);
    EXPECT_TRUE(Near(washed, 127, 127, 127, 1)) << std::hex << washed.Value();
    EXPECT_EQ(washed.A(), 255u);
}

// The wash's colour mix, worked side by side in a vector, against a copy of
// the one-channel-at-a-time form it replaced: random opaque paint under
// washes of every partial alpha (t = 0 leaves the mix as it is).
TEST_F(CBlendingProfileTest, TheWashMixesAsTheChannelByChannelFormDid)
{
    auto nint = [](float x)
    {
        if (x > 0.0f)
            return x < 2.0e9f ? int32_t(x + 0.5f) : INT32_MAX;
        return x > -2.0e9f ? int32_t(x - 0.5f) : INT32_MIN;
    };
    auto byte = [&](float v) { return uint32_t(std::clamp(nint(v), 0, 255)); };
    auto former = [&](CPixel a, CPixel b)
    {
        const float wb = float(b.A()) / 255.0f, wa = 1.0f - wb;
        auto ycc = [](CPixel p, float& y, float& cb, float& cr)
        {
            const float r = float(p.R()), g = float(p.G()), bl = float(p.B());
            y = 0.299f * r + 0.587f * g + 0.114f * bl;
            cb = -0.16874f * r - 0.33126f * g + 0.5f * bl;
            cr = 0.5f * r - 0.41869f * g - 0.08131f * bl;
        };
        float xy, xcb, xcr, zy, zcb, zcr;
        ycc(a, xy, xcb, xcr);
        ycc(b, zy, zcb, zcr);
        const float y = (wa * xy + wb * zy) / 1.0f, cb = (wa * xcb + wb * zcb) / 1.0f,
                    cr = (wa * xcr + wb * zcr) / 1.0f;
        return 0xFF000000u | byte(y + 1.402f * cr) << 16 | byte(y - 0.344133f * cb - 0.71414f * cr) << 8 |
               byte(y + 1.772f * cb);
    };
    std::mt19937 random(5);
    for (int i = 0; i < 1000000; ++i)
    {
        const uint32_t v = random();
        // Extremes of the channels come up often.
        const uint32_t under = 0xFF000000u | (i % 4 == 0 ? (v & 0x010101u) * 255u : v & 0xFFFFFFu);
        const uint32_t wash = (1u + random() % 254u) << 24 | (i % 3 == 0 ? (v >> 8 & 0x010101u) * 255u : random() & 0xFFFFFFu);
        ASSERT_EQ(profiles.off.WaterBlend(CPixel(under), CPixel(wash), CPixel(0xFF000000u), 0.0f).Value(),
                  former(CPixel(under), CPixel(wash)))
            << std::hex << under << " " << wash;
    }
}

// --- Paint cells ---

TEST_F(CBlendingProfileTest, LayingPaintOnACellPullsOrWeighsGlossAndMetal)
{
    // Over an opaque cell the switch-off mix pulls gloss and metallicity by
    // the paint's coverage (weight 129 for alpha 128).
    CPaintCell cell = Cell(0xFFFF0000u, 700, 100 | 1, 50);
    profiles.off.Blend(cell, CPixel(0x800000FFu), 200, 250);
    EXPECT_EQ(cell.m_nShine, 150 | 1);
    EXPECT_EQ(cell.m_nMetal, 151);
    EXPECT_EQ(cell.m_pxColour.A(), 255u);
    EXPECT_TRUE(Near(cell.m_pxColour, 127, 0, 128, 1)) << std::hex << cell.m_pxColour.Value();

    // Over a thin cell they are weighted by what each side covers.
    for (const CBlendingProfile* profile : {&profiles.off, &profiles.on})
    {
        cell = Cell(0x80FF0000u, 700, 100, 50);
        profile->Blend(cell, CPixel(0x800000FFu), 200, 250);
        EXPECT_EQ(cell.m_nShine, 166);
        EXPECT_EQ(cell.m_nMetal, 183);
        EXPECT_EQ(cell.m_pxColour.A(), 192u);
    }
    // Same colour: only the coverage grows, and the rest is weighted.
    cell = Cell(0x80FF0000u, 700, 100, 50);
    profiles.on.Blend(cell, CPixel(0x80FF0000u), 200, 250);
    EXPECT_EQ(cell.m_pxColour.Value(), 0xC0FF0000u);
    EXPECT_EQ(cell.m_nShine, 166);

    // Opaque paint, or an empty cell, takes the paint whole, gloss made even.
    cell = Cell(0x80FF0000u, 700, 1, 50);
    profiles.on.Blend(cell, CPixel(0xFF00FF00u), 201, 0x1F3);
    EXPECT_EQ(cell.m_pxColour.Value(), 0xFF00FF00u);
    EXPECT_EQ(cell.m_nShine, 200 | 1);
    EXPECT_EQ(cell.m_nMetal, 0xF3);
    // Clear paint changes nothing.
    const CPaintCell before = cell;
    profiles.on.Blend(cell, CPixel(0x00FFFFFFu), 10, 10);
    EXPECT_EQ(cell.m_pxColour.Value(), before.m_pxColour.Value());
    EXPECT_EQ(cell.SecondWord(), before.SecondWord());
}

TEST_F(CBlendingProfileTest, LayingPaintNeverChangesTheHeightOrTheWetFlag)
{
    CRandom random(1, 2);
    for (const CBlendingProfile* profile : {&profiles.off, &profiles.on})
        for (int i = 0; i < 5000; ++i)
        {
            CPaintCell cell = Cell(random.Next(), uint16_t(random.Next()), uint8_t(random.Next()), 9);
            const uint16_t height = cell.m_nHeight;
            const uint8_t wet = cell.m_nShine & 1;
            profile->Blend(cell, CPixel(random.Next()), long(random.Next() & 0xFF), 77);
            ASSERT_EQ(cell.m_nHeight, height);
            ASSERT_EQ(cell.m_nShine & 1, wet);
        }
}

TEST_F(CBlendingProfileTest, LerpsCopyTheWetFlagOnlyWhereTheyMust)
{
    const CPaintCell wetOther = Cell(0xFF0000FFu, 100, 0x81, 200);
    const struct
    {
        const char* name;
        bool paint;
        uint16_t height;
        float t;
        int wet;
    } cases[] = {
        {"LerpAB at 1 copies all", false, 10, 1.0f, 1},
        {"LerpAB between keeps it", false, 10, 0.5f, 0},
        {"PaintLerpAB at 1 copies all", true, 10, 1.0f, 1},
        {"PaintLerpAB thin onto thick takes it", true, 10, 0.5f, 1},
        {"PaintLerpAB at 32 is compatible", true, 32, 0.5f, 0},
        {"PaintLerpAB both thin keeps it", true, 20, 0.5f, 0},
        {"PaintLerpAB staying thin keeps it", true, 10, 0.05f, 0},
    };
    for (const CBlendingProfile* profile : {&profiles.off, &profiles.on})
        for (const auto& c : cases)
        {
            CPaintCell cell = Cell(0xFFFF0000u, c.height, 0x10, 20);
            CPaintCell other = wetOther;
            if (c.height == 20)
                other.m_nHeight = 30;
            if (c.paint)
                profile->PaintLerpAB(cell, other, c.t);
            else
                profile->LerpAB(cell, other, c.t);
            EXPECT_EQ(cell.m_nShine & 1, c.wet) << c.name;
        }
}

TEST_F(CBlendingProfileTest, PaintLerpMovesColourByTheHeightsOnlyAcrossHeight32)
{
    const CPaintCell thick = Cell(0xFF0000FFu, 64, 0, 0);
    for (const CBlendingProfile* profile : {&profiles.off, &profiles.on})
    {
        // 32 counts as either: the colour moves by t itself.
        CPaintCell cell = Cell(0xFFFF0000u, 32, 0, 0);
        profile->PaintLerpAB(cell, thick, 0.25f);
        EXPECT_EQ(cell.m_pxColour.Value(), profile->LerpPixel(CPixel(0xFFFF0000u), thick.m_pxColour, 0.25f).Value());
        EXPECT_EQ(cell.m_nHeight, 40);
        // Thin (16) onto thick (64): t + (1 - t)·(64 - 16)/64.
        cell = Cell(0xFFFF0000u, 16, 0, 0);
        profile->PaintLerpAB(cell, thick, 0.25f);
        const float moved = 0.25f + (1.0f - 0.25f) * 48.0f / 64.0f;
        EXPECT_EQ(cell.m_pxColour.Value(), profile->LerpPixel(CPixel(0xFFFF0000u), thick.m_pxColour, moved).Value());
        // Thick (64) toward thin (16): (16/64)·t.
        CPaintCell thickCell = thick;
        profile->PaintLerpAB(thickCell, Cell(0xFFFF0000u, 16, 0, 0), 0.5f);
        EXPECT_EQ(thickCell.m_pxColour.Value(),
                  profile->LerpPixel(thick.m_pxColour, CPixel(0xFFFF0000u), 0.25f * 0.5f).Value());
        // t = 0 changes nothing.
        cell = Cell(0xFFFF0000u, 16, 3, 4);
        profile->PaintLerpAB(cell, thick, 0.0f);
        EXPECT_EQ(cell.m_pxColour.Value(), 0xFFFF0000u);
        EXPECT_EQ(cell.SecondWord(), Cell(0, 16, 3, 4).SecondWord());
    }
}

TEST_F(CBlendingProfileTest, LerpABMovesEveryChannelByRoundedSteps)
{
    CPaintCell cell = Cell(0x65FF0000u, 1000, 0x11, 10);
    const CPaintCell other = Cell(0xFF0000FFu, 3000, 0x80, 210);
    profiles.off.LerpAB(cell, other, 0.5f);
    // Height 1000 + (2000·128 + 127) >> 8; gloss 16 + (112·128 + 127) >> 8
    // with the wet flag kept; metallicity 10 + 100.
    EXPECT_EQ(cell.m_nHeight, 2000);
    EXPECT_EQ(cell.m_nShine, (72 & 0xFE) | 1);
    EXPECT_EQ(cell.m_nMetal, 110);
    // Alpha 101 + 0.5·(255 - 101), the colour moved by the other's share of
    // it, 0.5·255/178 (183 of 256).
    EXPECT_EQ(cell.m_pxColour.A(), 178u);
    EXPECT_EQ(cell.m_pxColour.Colour(), CPixel::LerpPixel256(CPixel(0xFF0000u), CPixel(0xFFu), 183).Colour());
}

// --- The shared instance ---

TEST_F(CBlendingProfileTest, TheTwoMessagesReachTheOneProfileThroughAnyTool)
{
    CSharedProfileGuard guard;
    CTestTool oil(CToolBase::kOilBrush), pencil(CToolBase::kPencil);
    int32_t on = 1;
    EXPECT_EQ(oil.ProcessData(msgRealBlending, nullptr, Addr(&on), 1), 0);
    int32_t read = 0;
    EXPECT_EQ(pencil.ProcessData(msgRealBlending, nullptr, Addr(&read), 0), 0);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(CToolBase::m_BlendProfile.m_fRealBlending, 1);

    CBlendingProfile::CBlendingProfileTable table = CBlendingProfile::kDefaultTable;
    table.m_aColours[8] = CPixel(0xFF102030u);
    EXPECT_EQ(pencil.ProcessData(msgBlendProfileTable, nullptr, Addr(&table), 1), 0);
    CBlendingProfile::CBlendingProfileTable out{};
    EXPECT_EQ(oil.ProcessData(msgBlendProfileTable, nullptr, Addr(&out), 0), 0);
    EXPECT_EQ(out.m_aColours[8].Value(), 0xFF102030u);
    // Blue + yellow now looks the new entry up.
    const CPixel r = CToolBase::m_BlendProfile.Blend(CPixel(0xFFFFFF00u), CPixel(0x800000FFu));
    EXPECT_LT(r.G(), 100u);
    // Both messages also reach the tool's own handling, and refuse a
    // missing record.
    EXPECT_EQ(oil.m_nLastLocalId, msgBlendProfileTable);
    EXPECT_EQ(oil.ProcessData(msgRealBlending, nullptr, 0, 1), 6);
}

TEST_F(CBlendingProfileTest, TheSharedProfileStartsOffWithTheDefaultTable)
{
    const CBlendingProfile fresh;
    EXPECT_EQ(fresh.m_fRealBlending, 0);
    EXPECT_EQ(fresh.m_ProfileTable.m_aColours[0].Value(), 0xFF807010u);
    EXPECT_EQ(fresh.m_ProfileTable.m_aColours[8].Value(), 0xFF00F020u);
    // Sector 4 (blue): its mixes two, three and four on are entries 2, 8, 1;
    // its pure colour blue.
    EXPECT_FLOAT_EQ(fresh.m_aSectorLUT[4].m_aEntries[0][0], 176.0f / 255.0f);
    EXPECT_FLOAT_EQ(fresh.m_aSectorLUT[4].m_aEntries[1][1], 240.0f / 255.0f);
    EXPECT_FLOAT_EQ(fresh.m_aSectorLUT[4].m_aEntries[2][2], 160.0f / 255.0f);
    EXPECT_FLOAT_EQ(fresh.m_aSectorLUT[4].m_aEntries[3][2], 1.0f);
    EXPECT_FLOAT_EQ(fresh.m_aSectorLUT[4].m_aEntries[3][0], 0.0f);
}
} // namespace
