/*
 * Checks the shading of single pixels, the [1 2 1] filter and the vector row forms, mostly against
 * values worked out in the test itself. The shading tests share a fixture whose renderer already
 * has its lights; an environment is wrapped in a CImNav8 and passed with each call, and glints
 * come back through a reference argument. TriFilter is compared with a plain two-pass Reference.
 * The last test takes ShadePixel as the yardstick and asks each row form for the same bytes, in
 * colours and glints alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CPoolForTest.h"
#include "CQK3Renderer.h"
#include "CWorkSplit.h"
#include "ImagePixels.h"
#include "RendererShading.h"

namespace
{
// A surface without tilt in x or y; z is negative because it points away from the paper.
const C3RPoint kFlat(0.0f, 0.0f, -1.0f);
// The normal that faces the first light's half vector exactly (in image
// axes, y down, z toward the paper).
const C3RPoint kHighlight(-0.284274f, -0.284274f, -0.915629f);

// Each test gets a renderer of its own, set up in the constructor, so an environment attached in
// one test can't carry over to the next. The helpers use EXPECT because ASSERT returns from the
// function, which neither a constructor nor a function with a result allows.
class CShadingTest : public ::testing::Test
{
protected:
    CShadingTest() { EXPECT_EQ(renderer.SetupRenderer(), 0); }

    // An environment of one value.
    static std::unique_ptr<CImage8> Environment(uint8_t value, int32_t w = 4, int32_t h = 4)
    {
        auto image = std::make_unique<CImage8>();
        EXPECT_EQ(image->SetSize(w, h), 0);
        CImNav8 nav(image.get());
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                nav.Row(y)[x] = value;
        return image;
    }

    CQK3Renderer renderer;
};

TEST_F(CShadingTest, SetupInstallsTheTwoLightsInOrder)
{
    ASSERT_EQ(renderer.Lights().GetSize(), 2);
    EXPECT_EQ(renderer.Lights()[0].m_pxColour.A(), 255u);
    EXPECT_EQ(renderer.Lights()[1].m_pxColour.A(), 0xB0u);
    EXPECT_FLOAT_EQ(renderer.Lights()[0].m_rSpecularScale, 36.0f);
    EXPECT_FLOAT_EQ(renderer.Lights()[1].m_rExponent, 255.0f);
    // Set up again: still two.
    EXPECT_EQ(renderer.SetupRenderer(), 0);
    EXPECT_EQ(renderer.Lights().GetSize(), 2);
}

TEST_F(CShadingTest, AFullyTransparentColourStaysTransparentUnderAnyLight)
{
    // The paint has alpha 0 but full white channels, so a result of 0 shows that no colour leaks
    // from under a clear pixel. At kHighlight with metal 256, gloss 254 would feed the glint if
    // this paint were opaque.
    auto env = Environment(255);
    CImNav8 nav(env.get());
    for (const C3RPoint& n : {kFlat, kHighlight})
        for (long metal : {1L, 128L, 256L})
        {
            CPixel glint(0xFF000000u);
            EXPECT_EQ(renderer.RenderPixel(n, CPixel(0x00FFFFFFu), &nav, 254, metal, glint).Value(),
                      0u);
            EXPECT_EQ(glint.Value(), 0xFF000000u) << "no glint from nothing";
        }
}

TEST_F(CShadingTest, AFlatMatteSurfaceIsTheColourTimesTheDiffuseSum)
{
    // Each light adds its strength times its factor for the flat normal, scaled by 255 and rounded
    // on its own: 44006 + 20071 = 64077, a little under the 65536 that stands for 1.
    const auto d = std::lround(255.0 * 0.676753 * 255.0) + std::lround(176.0 * 0.447214 * 255.0);
    for (uint32_t x : {0u, 1u, 100u, 200u, 255u})
    {
        CPixel glint;
        const CPixel out = renderer.RenderPixel(kFlat, CPixel(0xC0000000u | x << 16 | x << 8 | x),
                                                nullptr, 0, 1, glint);
        // For x = 200, 200 × 64077 = 12815400 and >> 16 leaves 195; x = 1 falls to 0. The alpha of
        // 0xC0 passes through unchanged.
        const uint32_t expected = uint32_t((int64_t(x) * d) >> 16);
        EXPECT_EQ(out.Value(), 0xC0000000u | expected << 16 | expected << 8 | expected) << x;
        EXPECT_LE(expected, x) << "slightly darker than the paint";
    }
}

TEST_F(CShadingTest, MetalOneNeverReadsTheEnvironment)
{
    auto dark = Environment(0), bright = Environment(255);
    CImNav8 darkNav(dark.get()), brightNav(bright.get());
    for (const C3RPoint& n : {kFlat, kHighlight, C3RPoint(0.6f, -0.3f, -0.741620f)})
    {
        CPixel g1, g2, g3;
        const CPixel paint(0xFF806040u);
        EXPECT_EQ(renderer.RenderPixel(n, paint, &darkNav, 100, 1, g1),
                  renderer.RenderPixel(n, paint, &brightNav, 100, 1, g2));
        EXPECT_EQ(renderer.RenderPixel(n, paint, nullptr, 100, 1, g3),
                  renderer.RenderPixel(n, paint, &brightNav, 100, 1, g2));
        // Metal paint does see it.
        EXPECT_NE(renderer.RenderPixel(n, paint, &darkNav, 100, 200, g1),
                  renderer.RenderPixel(n, paint, &brightNav, 100, 200, g2));
    }
}

TEST_F(CShadingTest, WhiteUnderAStrongHighlightSpillsToWhiteNeverToAHue)
{
    CPixel glint;
    // The diffuse sum alone leaves white at 249 on a flat surface, so 255 in each channel means
    // the highlight was added and held at the limit without wrapping round.
    EXPECT_EQ(renderer.RenderPixel(kHighlight, CPixel(0xFFFFFFFFu), nullptr, 254, 1, glint).Value(),
              0xFFFFFFFFu);
    // A grey stays grey however bright, and saturated red spills evenly.
    for (uint32_t gloss : {2u, 60u, 254u})
    {
        const CPixel grey =
            renderer.RenderPixel(kHighlight, CPixel(0xFF909090u), nullptr, gloss, 1, glint);
        EXPECT_EQ(grey.R(), grey.G());
        EXPECT_EQ(grey.G(), grey.B());
        const CPixel red =
            renderer.RenderPixel(kHighlight, CPixel(0xFFFF0000u), nullptr, gloss, 1, glint);
        EXPECT_EQ(red.R(), 255u);
        EXPECT_EQ(red.G(), red.B());
    }
}

TEST_F(CShadingTest, GlintIsFedOnlyByFullMetalHighGlossNearTheExactHighlight)
{
    struct SCase
    {
        C3RPoint normal;
        long gloss, metal;
        bool fed;
    };
    // Each unfed case misses one condition and meets the other two: gloss 253, metal 255 or the
    // flat normal. Gloss 254 and 255 both feed, so gloss has a lower bound and not one exact
    // value.
    const SCase cases[] = {
        {kHighlight, 254, 256, true},  {kHighlight, 255, 256, true}, {kHighlight, 253, 256, false},
        {kHighlight, 254, 255, false}, {kFlat, 254, 256, false},
    };
    // Paint (100, 50, 20): t = 340, u = 113, v = 23.
    for (const SCase& c : cases)
    {
        CPixel glint(0xFF000000u);
        (void)renderer.RenderPixel(c.normal, CPixel(0xFF643214u), nullptr, c.gloss, c.metal, glint);
        // A fed glint gets the paint with v added to each channel: 100 + 23 = 123 (0x7B), 50 + 23
        // = 73 (0x49), 20 + 23 = 43 (0x2B). t is twice the channel sum of 170, and u is t / 3
        // rounded down.
        EXPECT_EQ(glint.Value(), c.fed ? 0xFF7B492Bu : 0xFF000000u) << c.gloss << " " << c.metal;
    }
    // Bright paint is darkened a little: (250, 250, 250) gives t = 1500,
    // u = 500, so each channel is (268 × 250) >> 9.
    CPixel glint(0xFF000000u);
    (void)renderer.RenderPixel(kHighlight, CPixel(0xFFFAFAFAu), nullptr, 254, 256, glint);
    EXPECT_EQ(glint.Value(), 0xFF828282u);
}

TEST_F(CShadingTest, TransparentPixelShadingMatchesOpaqueShadingWithoutSpecular)
{
    // Gloss 0, metal 1 and no environment leave only the diffuse sum, so the two routes can be
    // compared; each channel may still differ by one step of rounding.
    for (uint32_t colour : {0xFF906030u, 0xFFFFFFFFu, 0xFF000000u})
    {
        CPixel glint;
        const CPixel opaque = renderer.RenderPixel(kFlat, CPixel(colour), nullptr, 0, 1, glint);
        const CPixel sticker =
            renderer.RenderTransparentPixel(kFlat, CPixel(colour), nullptr, 0, 1, nullptr);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(double((opaque.Value() >> shift) & 0xFF),
                        double((sticker.Value() >> shift) & 0xFF), 1.0);
        EXPECT_EQ(sticker.A(), 255u);
    }
    // A clear pixel is lit too: a highlight lays itself over it.
    const CPixel clear =
        renderer.RenderTransparentPixel(kHighlight, CPixel(0u), nullptr, 254, 1, nullptr);
    EXPECT_GT(clear.A(), 0u);
}

// The filter, written out directly: rows then columns, [1 2 1] / 4 rounded
// down, edges repeating themselves; with a threshold only pixels beside a
// bright one are filtered and the rest black.
std::vector<uint32_t> Reference(const std::vector<uint32_t>& in, int32_t w, int32_t h,
                                bool threshold, bool& any)
{
    const auto bright = [](uint32_t p)
    { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 192; };
    // Works channel by channel, so nothing carries from one byte into the next, and sets alpha to
    // 255 whatever the input had. For 10, 20 and 31 the sum is 10 + 40 + 31 = 81, and 81 / 4 gives
    // 20.
    const auto filter = [](uint32_t a, uint32_t c, uint32_t b)
    {
        uint32_t out = 0xFF000000u;
        for (int s : {16, 8, 0})
            out |= ((((a >> s) & 0xFF) + 2 * ((c >> s) & 0xFF) + ((b >> s) & 0xFF)) / 4) << s;
        return out;
    };
    // The column pass reads mid, so it judges brightness on values the row pass has already
    // smoothed. Take a lone white pixel inside a black image, with the threshold on: its left and
    // right neighbours become 255 / 4 = 63 per channel, a sum of 189 and so below 192, and the
    // column pass turns everything black although any is true.
    std::vector<uint32_t> mid(in.size()), out(in.size());
    any = false;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const uint32_t l = in[size_t(y * w + std::max(x - 1, 0))],
                           r = in[size_t(y * w + std::min(x + 1, w - 1))];
            // The pixel's own brightness doesn't count: a bright pixel between two dark ones turns
            // black.
            const bool pass = !threshold || bright(l) || bright(r);
            // Set in the row pass alone. If no pixel passes there, mid is black throughout, so no
            // column can pass either and the output is black.
            any = any || pass;
            mid[size_t(y * w + x)] = pass ? filter(l, in[size_t(y * w + x)], r) : 0xFF000000u;
        }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const uint32_t u = mid[size_t(std::max(y - 1, 0) * w + x)],
                           d = mid[size_t(std::min(y + 1, h - 1) * w + x)];
            out[size_t(y * w + x)] = !threshold || bright(u) || bright(d)
                                         ? filter(u, mid[size_t(y * w + x)], d)
                                         : 0xFF000000u;
        }
    return out;
}

void Write(CImage& image, const std::vector<uint32_t>& values)
{
    CImNav nav(&image);
    size_t k = 0;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(values[k++]);
}

// Whatever the workers: the taller image is cut into bands of rows.
TEST(CQK3RendererTriFilter, MatchesTheFilterWrittenOutAndMayRunInPlace)
{
    // The limit is static and outlives the test, so it is saved here and put back after the last
    // round. Lowering it to 1 lets even these small images be split.
    const int64_t leastCells = CWorkSplit::m_nLeastCells.load();
    CWorkSplit::m_nLeastCells = 1;
    uint32_t seed = 12345;
    for (const auto& [w, h, workers] :
         {std::tuple{9, 7, 1L}, {9, 37, 1L}, {9, 37, 3L}, {9, 37, 8L}, {26, 9, 1L}, {43, 37, 3L}})
    for (int round = 0; round < 20; ++round)
    {
        CPoolForTest pool(workers, workers > 1 ? 1 : 0);
        std::vector<uint32_t> in(size_t(w * h));
        for (uint32_t& p : in)
        {
            // The fixed seed gives the same images on each run. A masked channel is at most 31, a
            // sum of 93, so masked pixels are never bright; about 3 in 16 keep their random
            // channels.
            seed = seed * 1664525u + 1013904223u;
            // Mostly dark, some bright, so both threshold branches run.
            p = (seed >> 28) < 3 ? (seed | 0xFF000000u) : (seed & 0xFF1F1F1Fu);
        }
        for (long threshold : {0L, 1L})
        {
            CImage source, destination;
            ASSERT_EQ(source.SetSize(w, h), 0);
            ASSERT_EQ(destination.SetSize(w, h), 0);
            // Written anew for each threshold, because the in-place run below overwrites it.
            Write(source, in);
            bool any = false;
            const std::vector<uint32_t> expected = Reference(in, w, h, threshold != 0, any);
            CImNav s(&source), d(&destination);
            // The result is 0 only when the threshold let no pixel through; what the rows then
            // hold is checked by the dark-image test.
            ASSERT_EQ(CQK3Renderer::TriFilter(d, s, threshold), !threshold || any ? 1 : 0);
            if (!threshold || any)
            {
                EXPECT_EQ(Pixels(destination), expected) << h << " rows, " << workers << " workers";
            }
            // In place, the same.
            CImNav self(&source);
            (void)CQK3Renderer::TriFilter(self, self, threshold);
            if (!threshold || any)
            {
                EXPECT_EQ(Pixels(source), expected) << h << " rows, " << workers << " workers";
            }
        }
    }
    CWorkSplit::m_nLeastCells = leastCells;
}

// Red + green + blue of 191 everywhere, just below the threshold, and of
// 192, at it; on rows too short for the vector lanes and long enough.
TEST(CQK3RendererTriFilter, WithItsThresholdADarkImageGivesZeroAndBlackRows)
{
    // The sums are 127 + 63 + 1 = 191 and 127 + 63 + 2 = 192. A uniform image passes the filter
    // unchanged, since (c + 2c + c) / 4 = c, so at 192 the input itself is expected back.
    const struct
    {
        int32_t m_nW;
        uint32_t m_nPixel;
        long m_nResult;
        uint32_t m_nOut;
    } cases[] = {{6, 0xFF7F3F01u, 0, 0xFF000000u},
                 {21, 0xFF7F3F01u, 0, 0xFF000000u},
                 {6, 0xFF7F3F02u, 1, 0xFF7F3F02u},
                 {21, 0xFF7F3F02u, 1, 0xFF7F3F02u}};
    for (const auto& c : cases)
    {
        const size_t n = size_t(c.m_nW) * 5;
        CImage source, destination;
        ASSERT_EQ(source.SetSize(c.m_nW, 5), 0);
        ASSERT_EQ(destination.SetSize(c.m_nW, 5), 0);
        Write(source, std::vector<uint32_t>(n, c.m_nPixel));
        // Filled with a colour that is neither black nor the input, so rows left unwritten would
        // show even when the result is 0.
        Write(destination, std::vector<uint32_t>(n, 0xFF123456u));
        CImNav s(&source), d(&destination);
        EXPECT_EQ(CQK3Renderer::TriFilter(d, s, 1), c.m_nResult) << c.m_nW << " " << std::hex << c.m_nPixel;
        EXPECT_EQ(Pixels(destination), std::vector<uint32_t>(n, c.m_nOut)) << c.m_nW << " " << std::hex << c.m_nPixel;
    }
}

TEST_F(CShadingTest, AnEnvironmentSmallerThanTwoByTwoIsRefused)
{
    struct SCase
    {
        int32_t w, h;
        long result;
    };
    for (const SCase& c :
         {SCase{1, 2, 6}, SCase{2, 1, 6}, SCase{1, 1, 6}, SCase{2, 2, 0}, SCase{64, 3, 0}})
    {
        // Handed over owned: a refused image is deleted, not leaked.
        CImage8* image = Environment(10, c.w, c.h).release();
        EXPECT_EQ(renderer.AttachEnvironment(image, 1), c.result) << c.w << "x" << c.h;
        EXPECT_EQ(renderer.Environment(), c.result ? nullptr : image);
        EXPECT_EQ(renderer.AttachEnvironment(nullptr, 0), 0);
    }
}

TEST_F(CShadingTest, TheEnvironmentCornersAreReadWithoutOverrun)
{
    // Normals at the extremes reach the last column and row of a 2 × 2
    // environment.
    auto env = Environment(200, 2, 2);
    CImNav8 nav(env.get());
    // (1, 1, 0) is longer than a unit normal: x and y are at their limits together, further into
    // the corner than a unit normal can reach. Metal 256 makes the environment count.
    for (const C3RPoint& n : {C3RPoint(1.0f, 1.0f, 0.0f), C3RPoint(-1.0f, -1.0f, 0.0f), kFlat})
    {
        CPixel glint;
        const CPixel out = renderer.RenderPixel(n, CPixel(0xFF808080u), &nav, 0, 256, glint);
        EXPECT_EQ(out.A(), 255u);
    }
}
} // namespace

// The row form shades every pixel as the single-pixel shading does, glints
// fed alike: random normals (flat and exact highlights among them), colours
// (transparent ones, channels at 255), gloss and metal (glints, metal 1),
// under the renderer's lights and under lights bright enough that most
// pixels spill, with and without an environment.
TEST_F(CShadingTest, TheRowFormGivesTheSinglePixelsBytes)
{
    if (!RendererShading::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    auto env = Environment(0, 16, 12);
    {
        // Neighbouring texels differ by 17 across and 5 down, so a read from the wrong column or
        // row can show. The byte wraps: at x = 15, y = 11 the sum of 310 is stored as 54.
        CImNav8 nav(env.get());
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x)
                nav.Row(y)[x] = uint8_t(x * 17 + y * 5);
    }
    CImNav8 envNav(env.get());
    // The smallest environment: every texel read reaches its last row.
    auto small = Environment(0, 2, 2);
    {
        CImNav8 nav(small.get());
        nav.Row(0)[0] = 30;
        nav.Row(0)[1] = 250;
        nav.Row(1)[0] = 140;
        nav.Row(1)[1] = 90;
    }
    CImNav8 smallNav(small.get());
    std::vector<CQK2Light> bright(renderer.Lights().GetData(),
                                  renderer.Lights().GetData() + renderer.Lights().GetSize());
    for (CQK2Light& light : bright)
    {
        // Six times the scale and an eighth of the exponent make the highlights stronger and
        // wider: the first light's scale goes from 36 to 216, the second's exponent from 255 to
        // 31.875.
        light.m_rSpecularScale *= 6.0f;
        light.m_rExponent /= 8.0f;
        light.m_pxColour = CPixel(0xFFFFFFFFu);
    }
    struct SCase
    {
        const char* m_pWhat;
        const CQK2Light* m_pLights;
        long m_nCount;
        CImNav8* m_pEnv;
    };
    const SCase cases[] = {
        {"the renderer's lights", renderer.Lights().GetData(), renderer.Lights().GetSize(), &envNav},
        {"bright lights", bright.data(), long(bright.size()), &envNav},
        {"no environment", bright.data(), long(bright.size()), nullptr},
        {"a 2 x 2 environment", renderer.Lights().GetData(), renderer.Lights().GetSize(), &smallNav},
    };
    // 1005 is a multiple of neither lane count: 5 pixels are left over for eight lanes and 13 for
    // sixteen. The odd start of 37 gives the first pixel a glint of its own, and pairs begin with
    // the second.
    constexpr int32_t kN = 1005, kX0 = 37;
    std::mt19937 random(99);
    for (const SCase& c : cases)
    {
        std::vector<float> nx(kN), ny(kN), nz(kN);
        std::vector<uint32_t> gm(kN);
        std::vector<CPixel> colours(kN);
        for (int32_t k = 0; k < kN; ++k)
        {
            const uint32_t r = random();
            // x and y of up to 200000 against a fixed z of 112680 range from nearly flat to steep;
            // rr then brings the normal to unit length. In about one draw of five dx is 0, a tilt
            // in y alone.
            const double dx = double(int32_t(random() % 400001) - 200000) * (r % 5 == 0 ? 0.0 : 1.0);
            const double dy = double(int32_t(random() % 400001) - 200000);
            const double rr = 1.0 / std::sqrt(dx * dx + dy * dy + 112680.0 * 112680.0);
            C3RPoint n(float(dx * rr), float(dy * rr), float(-112680.0 * rr));
            if (r % 7 == 0)
                n = kHighlight;
            if (r % 11 == 0)
                n = kFlat;
            nx[size_t(k)] = n.x;
            ny[size_t(k)] = n.y;
            nz[size_t(k)] = n.z;
            uint32_t colour = random();
            if ((r >> 3) % 4 == 0)
                colour |= 0x00FFFFFFu;
            if ((r >> 5) % 9 == 0)
                colour &= 0x00FFFFFFu;
            colours[size_t(k)] = CPixel(colour);
            // Metal is stored one lower than it is used, 0 to 255 for 1 to 256. A stored 255 with
            // gloss 254 is thus full metal, which can feed a glint, and a stored 0 is metal 1,
            // which ignores the environment. That first pair packs to 0x00FE00FF.
            const uint32_t gloss = (r >> 8) % 3 == 0 ? 254 : (r >> 8) % 3 == 1 ? 0 : random() % 255;
            const uint32_t metal = (r >> 10) % 3 == 0 ? 255 : (r >> 10) % 3 == 1 ? random() % 2 : random() % 256;
            gm[size_t(k)] = gloss << 16 | metal;
        }
        std::vector<CPixel> singleOut = colours;
        std::vector<CPixel> startGlint(kN), singleGlint(kN);
        // Glints start from varied values and not from black, so feeding an existing glint is
        // checked too, and entries the row doesn't reach must come back unchanged.
        for (size_t k = 0; k < startGlint.size(); ++k)
            startGlint[k] = singleGlint[k] = CPixel(0xFF000000u | uint32_t(k * 2654435761u >> 8));
        // Two neighbouring pixels share a glint: pixel k feeds entry (37 + k) / 2, so k = 0 feeds
        // 18, k = 1 and k = 2 both feed 19, and k = 1004 feeds 520.
        for (int32_t k = 0; k < kN; ++k)
            singleOut[size_t(k)] = RendererShading::ShadePixel(
                c.m_pLights, c.m_nCount, C3RPoint(nx[size_t(k)], ny[size_t(k)], nz[size_t(k)]),
                singleOut[size_t(k)], c.m_pEnv, long(gm[size_t(k)] >> 16),
                long(gm[size_t(k)] & 0xFF) + 1, singleGlint[size_t(kX0 + k) / 2]);
        // The eight-lane form, and the sixteen-lane one where the processor
        // has it.
        using RowForm = void (*)(const CQK2Light*, long, const float*, const float*, const float*,
                                 const uint32_t*, int32_t, CPixel*, CImNav8*, const uint32_t*, CPixel*, int32_t);
        std::vector<std::pair<const char*, RowForm>> forms = {{"8 lanes", &RendererShading::ShadeRowAvx2}};
        if (RendererShading::HaveWide())
            forms.emplace_back("16 lanes", &RendererShading::ShadeRowWide);
        // The environment read from its rows, and from its four-texel words.
        std::vector<uint32_t> quads;
        if (c.m_pEnv)
        {
            quads.resize(size_t(c.m_pEnv->m_nWidth) * size_t(c.m_pEnv->m_nHeight));
            RendererShading::EnvironmentQuads(*c.m_pEnv, quads.data());
        }
        for (const auto& [lanes, form] : forms)
            for (const uint32_t* table : {static_cast<const uint32_t*>(nullptr), static_cast<const uint32_t*>(c.m_pEnv ? quads.data() : nullptr)})
            {
                const char* read = table ? ", four-texel words" : ", rows";
                // The forms shade in place, so each run starts from fresh copies of the same
                // colours and glints.
                std::vector<CPixel> rowOut = colours, rowGlint = startGlint;
                form(c.m_pLights, c.m_nCount, nx.data(), ny.data(), nz.data(), gm.data(), kN, rowOut.data(),
                     c.m_pEnv, table, rowGlint.data(), kX0);
                for (int32_t k = 0; k < kN; ++k)
                    ASSERT_EQ(rowOut[size_t(k)].Value(), singleOut[size_t(k)].Value())
                        << c.m_pWhat << ", " << lanes << read << ", pixel " << k << ", colour "
                        << colours[size_t(k)].Value() << ", gloss and metal " << gm[size_t(k)];
                for (size_t k = 0; k < rowGlint.size(); ++k)
                    ASSERT_EQ(rowGlint[k].Value(), singleGlint[k].Value())
                        << c.m_pWhat << ", " << lanes << read << ", glint " << k;
            }
    }
}
