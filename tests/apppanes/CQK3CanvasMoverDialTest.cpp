#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK3CanvasMoverPane.h"
#include "PamPicture.h"
#include "gCMaths.h"

// The navigator's dial picture: whole pictures against fixtures made once
// and checked by eye, where each label and the zero mark land for a
// rotation, the two half-sizes of a wide dial, what is left alone, and the
// drawing helpers' turning, blending and colours.
namespace moverdialtest
{
std::string Fixture(const std::string& name)
{
    return std::string(PIGMORA_TEST_DATA) + "/apppanes/" + name;
}

// The picture as a PAM (RGB_ALPHA), as the fixtures are kept.
void WritePam(const std::string& path, CImage& image)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P7\nWIDTH " << image.GetWidth() << "\nHEIGHT " << image.GetHeight()
        << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            const CPixel p = nav.Row(y)[x];
            const char bytes[4] = {char(p.R()), char(p.G()), char(p.B()), char(p.A())};
            out.write(bytes, 4);
        }
}

// A label that shows which way it is turned: an arrow, 7 × 9, pointing to
// the label's top.
std::unique_ptr<CImage8> Arrow()
{
    static const char* const kRows[] = {"...#...", "..###..", ".#####.", "#######", "..###..",
                                        "..###..", "..###..", "..###..", "..###.."};
    auto arrow = std::make_unique<CImage8>(7, 9);
    CImNav8 nav(arrow.get());
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 7; ++x)
            nav.Row(y)[x] = kRows[y][x] == '#' ? 255 : 0;
    return arrow;
}

class MoverDialTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitSinCosLut(); }

    // The pane's labels: the first only marks the set as built; `shown`
    // says which of "270", "180" and "90" (1 to 3) get an arrow, the rest
    // stay empty.
    void Labels(int shown = -1)
    {
        for (int k = 0; k < CQK3CanvasMoverPane::kLabelCount; ++k)
            pane.m_apLabels[size_t(k)] =
                k > 0 && (shown < 0 || shown == k) ? Arrow() : std::make_unique<CImage8>();
    }
    // A dial as the navigator makes it: ring mask, then the scale.
    std::unique_ptr<CImage> Dial(int32_t w, int32_t h, float turns, CPixel colour = CQK3CanvasMoverPane::kIdleColour)
    {
        auto dial = std::make_unique<CImage>(w, h);
        EXPECT_EQ(CQK3CanvasMoverPane::AlphaCircle(dial.get(), CQK3CanvasMoverPane::kRingOuter,
                                                   CQK3CanvasMoverPane::kRingInner),
                  0);
        EXPECT_EQ(pane.DoGradeLines(dial.get(), CQK3CanvasMoverPane::kRingInner, turns, colour), 0);
        return dial;
    }
    // How much darker than the scale's colour the pixels of the box are, in
    // sum: where the labels and the marks went.
    static long Darkness(CImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        CImNav nav(&image);
        long sum = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                if (nav.Row(y)[x].A())
                    sum += 0xEB - long(nav.Row(y)[x].G());
        return sum;
    }
    static CPixel At(CImage& image, int32_t x, int32_t y)
    {
        CImNav nav(&image);
        return nav.Row(y)[x];
    }

    CQK3CanvasMoverPane pane;
};

// The whole picture, against the fixture. Setting PIGMORA_REMAKE_FIXTURES
// writes the fixture instead (to be checked by eye before it is kept).
TEST_F(MoverDialTest, WholePicturesMatchTheirFixtures)
{
    struct SCase
    {
        int32_t w, h;
        float turns;
        const char* fixture;
    };
    const SCase cases[] = {
        {64, 64, 0.0f, "dial-up.pam"},      {64, 64, 0.25f, "dial-quarter.pam"},
        {64, 64, 1.25f, "dial-quarter.pam"}, {64, 64, -0.75f, "dial-quarter.pam"},
        {80, 56, 0.0f, "dial-wide.pam"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.fixture + std::string(" at ") + std::to_string(c.turns));
        Labels();
        auto dial = Dial(c.w, c.h, c.turns);
        if (std::getenv("PIGMORA_REMAKE_FIXTURES"))
        {
            WritePam(Fixture(c.fixture), *dial);
            continue;
        }
        CImage expected;
        ASSERT_TRUE(LoadPam(Fixture(c.fixture), expected));
        ASSERT_EQ(expected.GetWidth(), c.w);
        ASSERT_EQ(expected.GetHeight(), c.h);
        CImNav got(dial.get()), want(&expected);
        long differing = 0;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
            {
                // The fixture keeps no colour under a fully transparent pixel.
                const CPixel g = got.Row(y)[x].A() ? got.Row(y)[x] : CPixel(0);
                if (g != want.Row(y)[x] && ++differing <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << g.Value() << " not "
                                  << want.Row(y)[x].Value();
            }
        EXPECT_EQ(differing, 0);
    }
}

// Rotation 0: "270" right, "180" at the bottom, "90" left; a quarter turn
// moves each a quarter further clockwise.
TEST_F(MoverDialTest, EachLabelSitsAtItsQuarter)
{
    // The outer thirds of a 64 × 64 dial.
    enum EPlace { kUp, kRight, kDown, kLeft };
    struct SCase
    {
        int label;
        float turns;
        int place;
    };
    const SCase cases[] = {{1, 0.0f, kRight}, {2, 0.0f, kDown},  {3, 0.0f, kLeft},
                           {1, 0.25f, kDown}, {2, 0.25f, kLeft}, {3, 0.25f, kUp}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE("label " + std::to_string(c.label) + " at " + std::to_string(c.turns));
        Labels(c.label);
        auto with = Dial(64, 64, c.turns);
        Labels(0); // no arrow at all: only ticks, mark and spot
        auto without = Dial(64, 64, c.turns);
        // Only the label differs between the two, so the difference is the
        // label alone.
        CImNav a(with.get()), b(without.get());
        long sums[4] = {};
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                const long d = long(b.Row(y)[x].G()) - long(a.Row(y)[x].G());
                const int place = y < 21 ? kUp : y >= 43 ? kDown : x < 21 ? kLeft : x >= 43 ? kRight : -1;
                if (place >= 0)
                    sums[place] += d;
            }
        int best = 0;
        for (int k = 1; k < 4; ++k)
            if (sums[k] > sums[best])
                best = k;
        EXPECT_EQ(best, c.place);
        EXPECT_GT(sums[best], 255 * 10) << "the arrow was drawn";
    }
}

// The zero mark and the spot show where the canvas's top is: up at 0,
// right at a quarter turn.
TEST_F(MoverDialTest, ZeroMarkAndSpotFollowTheRotation)
{
    Labels(0);
    auto up = Dial(64, 64, 0.0f);
    auto right = Dial(64, 64, 0.25f);
    // The outermost part of the tick (from radius 30.7): the mark is black.
    const long markUp = Darkness(*up, 30, 0, 34, 4), markRight = Darkness(*right, 60, 30, 64, 34);
    EXPECT_GT(markUp, Darkness(*right, 30, 0, 34, 4) + 200);
    EXPECT_GT(markRight, Darkness(*up, 60, 30, 64, 34) + 200);
    // The spot (radius 3, colour 0x111111) sits on the label circle.
    const float labelAt = (31.5f - 0.8f) * ((1.0f - 0.735f) / 3.0f + 0.735f);
    EXPECT_EQ(At(*up, 31, int32_t(std::lround(31.5f - labelAt))).Colour(), 0x111111u);
    EXPECT_EQ(At(*right, int32_t(std::lround(31.5f + labelAt)), 31).Colour(), 0x111111u);
}

// A wide dial: the mask reaches the larger half-size, the scale only the
// smaller one.
TEST_F(MoverDialTest, WideDialMasksByTheLargerAndScalesByTheSmallerHalf)
{
    Labels(0);
    auto dial = Dial(80, 56, 0.0f);
    // cx 39.5, cy 27.5: the mask's outer radius is 79 / 2 - 1 = 38.5, so the
    // ring reaches x = 1 on the middle rows...
    EXPECT_GE(At(*dial, 1, 27).A(), 250u);
    EXPECT_EQ(At(*dial, 1, 27).Colour(), 0xEBEBEBu) << "no tick out there";
    // ...while the ticks end at 27.5 - 0.8 from the centre: the 270-degree
    // tick darkens near x = 13 (where it reaches the ring's hole only its
    // fully covered pixels show), not near x = 2.
    EXPECT_GT(Darkness(*dial, 12, 26, 16, 30), 100);
    EXPECT_EQ(Darkness(*dial, 1, 26, 8, 30), 0);
}

// Fully transparent pixels, in the hole and beyond the reach of the ticks'
// soft edges, keep even the colour bits they hold; only pixels with some
// alpha take the colour.
TEST_F(MoverDialTest, FullyTransparentPixelsStayUntouched)
{
    Labels(0);
    CImage dial(64, 64);
    ASSERT_EQ(CQK3CanvasMoverPane::AlphaCircle(&dial, 1.0f, 0.735f), 0);
    {
        CImNav nav(&dial);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                const float dx = float(x) - 31.5f, dy = float(y) - 31.5f, d = std::sqrt(dx * dx + dy * dy);
                if (d < 10.0f || d > 33.5f)
                {
                    ASSERT_EQ(nav.Row(y)[x].A(), 0u);
                    nav.Row(y)[x] = CPixel(0x00ABCDEF);
                }
            }
        nav.Row(31)[50] = CPixel(0x40102030); // on the ring, partly opaque
    }
    ASSERT_EQ(pane.DoGradeLines(&dial, 0.735f, 0.1f, CPixel(0xFF204060)), 0);
    CImNav nav(&dial);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            const float dx = float(x) - 31.5f, dy = float(y) - 31.5f, d = std::sqrt(dx * dx + dy * dy);
            if (d < 10.0f || d > 33.5f)
            {
                ASSERT_EQ(nav.Row(y)[x].Value(), 0x00ABCDEFu) << x << ", " << y;
            }
        }
    EXPECT_EQ(nav.Row(31)[50].Value(), 0x40204060u);
}

// The ring mask: one-pixel soft edges around a full band, in the alpha
// only, for 8-bit and 32-bit images alike.
TEST_F(MoverDialTest, RingMaskHasSoftEdgesAroundAFullBand)
{
    CImage8 mask(21, 21);
    CImage picture(21, 21);
    {
        CImNav nav(&picture);
        nav.Fill(CPixel(0x00336699));
    }
    ASSERT_EQ(CQK3CanvasMoverPane::AlphaCircle(&mask, 1.0f, 0.5f), 0);
    ASSERT_EQ(CQK3CanvasMoverPane::AlphaCircle(&picture, 1.0f, 0.5f), 0);
    // Centre 10; outer radius 20 / 2 - 1 = 9, inner 10 / 2 - 1 = 4.
    struct SCase
    {
        int32_t x;
        uint32_t alpha;
    };
    const SCase cases[] = {
        {10, 0},           // the centre: inside the hole
        {10 + 3, 0},       // d = 3 = inner - 1: 255 - 255
        {10 + 4, 255},     // d = inner
        {10 + 7, 255},     // inside the band
        {10 + 9, 255},     // d = outer: 255 - 0
        {10 + 10, 0},      // d = outer + 1
    };
    CImNav8 m(&mask);
    CImNav p(&picture);
    for (const SCase& c : cases)
    {
        EXPECT_EQ(uint32_t(m.Row(10)[c.x]), c.alpha) << c.x;
        EXPECT_EQ(p.Row(10)[c.x].A(), c.alpha) << c.x;
        EXPECT_EQ(p.Row(10)[c.x].Colour(), 0x336699u) << "colour bits kept";
    }
    // A diagonal pixel on the outer soft edge: d = 7 × sqrt(2) = 9.899.
    const float d = std::sqrt(98.0f);
    EXPECT_EQ(uint32_t(m.Row(17)[17]), uint32_t(std::lround(255.0f - (d - 9.0f) * 255.0f)));
}

// A picture centred and turned a quarter clockwise: its left end goes up;
// the target keeps its alpha. An 8-bit picture darkens toward black.
TEST_F(MoverDialTest, RenderImageTurnsClockwiseAndKeepsTheTargetsAlpha)
{
    CImage target(11, 11);
    CImage strip(3, 1);
    {
        CImNav nav(&target);
        nav.Fill(CPixel(0x80FFFFFF));
        CImNav s(&strip);
        s.Row(0)[0] = CPixel(0xFFFF0000);
        s.Row(0)[1] = CPixel(0xFF00FF00);
        s.Row(0)[2] = CPixel(0xFF0000FF);
    }
    {
        CImNav nav(&target);
        ASSERT_EQ(CQK3CanvasMoverPane::RenderImage(&nav, &strip, gCRPoint(5, 5), gCRPoint(0, 1)), 0);
    }
    EXPECT_EQ(At(target, 5, 4).Value(), 0x80FF0000u);
    EXPECT_EQ(At(target, 5, 5).Value(), 0x8000FF00u);
    EXPECT_EQ(At(target, 5, 6).Value(), 0x800000FFu);
    EXPECT_EQ(At(target, 4, 5).Value(), 0x80FFFFFFu) << "nothing beside the turned strip";

    CImage8 dot(1, 1);
    {
        CImNav8 d(&dot);
        d.Row(0)[0] = 255;
        CImNav nav(&target);
        ASSERT_EQ(CQK3CanvasMoverPane::RenderImage(&nav, &dot, gCRPoint(2, 8), gCRPoint(1, 0)), 0);
        // A missing or empty picture draws nothing and is no error.
        CImage8 empty;
        EXPECT_EQ(CQK3CanvasMoverPane::RenderImage(&nav, &empty, gCRPoint(2, 8), gCRPoint(1, 0)), 0);
        EXPECT_EQ(CQK3CanvasMoverPane::RenderImage(&nav, nullptr, gCRPoint(2, 8), gCRPoint(1, 0)), 0);
    }
    EXPECT_EQ(At(target, 2, 8).Value(), 0x80000000u);
    EXPECT_EQ(At(target, 3, 8).Value(), 0x80FFFFFFu);
}

// The spot: solid inside its radius, faded over one pixel of rim, nothing
// beyond; clipped at the picture's edge.
TEST_F(MoverDialTest, SpotHasASolidInsideAndAFadedRim)
{
    CImage target(12, 12);
    {
        CImNav nav(&target);
        nav.Fill(CPixel(0xFFFFFFFF));
        CQK3CanvasMoverPane::DrawSpot(&nav, 5.0f, 5.0f, 3.0f, CPixel(0xFF111111));
        CQK3CanvasMoverPane::DrawSpot(&nav, 0.0f, 11.0f, 3.0f, CPixel(0xFF111111)); // half outside
    }
    EXPECT_EQ(At(target, 5, 5).Value(), 0xFF111111u);
    EXPECT_EQ(At(target, 7, 5).Value(), 0xFF111111u);
    EXPECT_EQ(At(target, 5, 8).Value(), 0xFF111111u) << "d = 3 is the rim's solid start";
    const float d = std::sqrt(3.0f * 3.0f + 2.0f * 2.0f); // 3.606
    CPixel faded(0xFFFFFFFF);
    faded.Blend(CPixel((uint32_t(255 * (256 - std::lround((d - 3.0f) * 256.0f)) / 256) << 24) | 0x111111u));
    EXPECT_EQ(At(target, 8, 7).Value(), faded.Value());
    EXPECT_EQ(At(target, 10, 5).Value(), 0xFFFFFFFFu) << "d = 5 is beyond the rim";
    EXPECT_EQ(At(target, 0, 11).Value(), 0xFF111111u);
}

// The scale's colour for a base colour: darkened to 235/256, blended toward
// 235 by a base alpha below 255 (rounded down), always opaque.
TEST_F(MoverDialTest, TickColourDarkensAndBlendsByAlpha)
{
    struct SCase
    {
        uint32_t base, tick;
    };
    const SCase cases[] = {
        {0xFFFFFFFF, 0xFFEAEAEA}, // 255 × 235 / 256 = 234
        {0xFF000000, 0xFF000000},
        {0x80FFFFFF, 0xFFEAEAEA}, // 235 + floor(-1 × 128 / 256) = 234
        {0x00000000, 0xFFEBEBEB}, // no alpha: 235
        {0x80000000, 0xFF757575}, // 235 + floor(-235 × 128 / 256) = 117
        {0xFF804020, 0xFF753A1D},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CQK3CanvasMoverPane::TickColour(CPixel(c.base)).Value(), c.tick) << std::hex << c.base;
}

// Rotations as the pane keeps them: 0 <= r < 1 whatever comes in.
TEST_F(MoverDialTest, RotationsComeIntoOneTurn)
{
    const std::pair<float, float> cases[] = {{0.0f, 0.0f},   {0.25f, 0.25f},  {1.25f, 0.25f}, {-0.75f, 0.25f},
                                             {1.0f, 0.0f},   {-1e-9f, 0.0f},  {7.5f, 0.5f},   {-0.25f, 0.75f},
                                             {NAN, 0.0f},    {INFINITY, 0.0f}};
    for (const auto& [in, out] : cases)
    {
        const float t = CQK3CanvasMoverPane::NormalTurns(in);
        EXPECT_FLOAT_EQ(t, out) << in;
        EXPECT_TRUE(t >= 0.0f && t < 1.0f) << in;
    }
}
} // namespace moverdialtest
