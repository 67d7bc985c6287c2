/*
 * Checks the mixing of a top pixel over a bottom one in 28 modes, for 32-bit, 64-bit and mono
 * pixels. The lookups turn a mode into a procedure for one pixel, and most tests compare the area
 * calls Mix, Mix64 and MixMono with that procedure, pixel by pixel. The procedures themselves are
 * held to fixed cases, to range sweeps and, for Colour, to a slow reference kept here. Pixels come
 * from seeded sequences, so a failure repeats. Dissolve draws random numbers from a generator of
 * its thread, so it has a test of its own and is left out of most area comparisons.
 */
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImNav64.h"
#include "CImage.h"
#include "CImage64.h"
#include "CLayerMix.h"

namespace
{
using M = CLayerMix;

// The 8-bit Colour mode as first written: both pixels through the whole
// L*a*b* conversion, every power taken by std::pow. The mode must keep
// giving these bytes however it is computed.
namespace PlainColour
{
// Undoes the sRGB curve for a channel from 0 to 1. The exponent is the float 2.4f widened to
// double, which isn't exactly 2.4; writing 2.4 could change a last bit and, after rounding, a
// byte.
float Linearise(float c)
{
    if (c > 0.04045f)
        return float(std::pow(double((c + 0.055f) / 1.055f), double(2.4f)));
    return c / 12.92f;
}
// The way back from Linearise, with the result held to 0..1. Mixing one pixel's lightness with
// another's colour can ask for a colour outside the cube, so values below 0 and above 1 do reach
// this point.
float Encode(float c)
{
    if (c > 0.0031308f)
        c = 1.055f * float(std::pow(double(c), double(1.0f / 2.4f))) - 0.055f;
    else
        c = 12.92f * c;
    return c > 1.0f ? 1.0f : c <= 0.0f ? 0.0f : c;
}
// A cube root with a straight piece near 0, where the root would be too steep. Both pieces give
// about 0.2069 at the threshold, which is the threshold LabG uses.
float LabF(float t)
{
    if (t > 0.008856f)
        return float(std::pow(double(t), double(1.0f / 3.0f)));
    return 7.787f * t + 0.13793103f;
}
// Inverse of LabF, split at the same point seen from the other side: 0.008856 has the cube root
// 0.2069.
float LabG(float t)
{
    if (t > 0.20689304f)
        return t * t * t;
    return (t - 0.13793103f) / 7.787f;
}
// Lightness and the two colour differences on a reduced scale: white gives l = 1.16 × 1 − 0.16 =
// 1, with a and b near 0. The usual factors 500 and 200 are left out, which is harmless because
// Mix adds and subtracts the differences with no factor either.
void ToLab(CPixel p, float& l, float& a, float& b)
{
    // 1 / 255 as a float. Multiplying by it isn't the same as dividing by 255 in the last bit, so
    // the form matters to a reference that has to match byte for byte.
    const float k = 0.003921569f;
    const float r = Linearise(float(p.R()) * k), g = Linearise(float(p.G()) * k),
                bl = Linearise(float(p.B()) * k);
    const float x = 0.4124f * r + 0.3576f * g + 0.1805f * bl;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * bl;
    const float z = 0.0193f * r + 0.1192f * g + 0.9505f * bl;
    // Dividing by the white point makes white 1 in x, y and z alike, which is why greys end with a
    // and b near 0.
    const float fx = LabF(x / 0.95047f), fy = LabF(y), fz = LabF(z / 1.08883f);
    l = 1.16f * fy - 0.16f;
    a = fx - fy;
    b = fy - fz;
}
CPixel Mix(CPixel top, CPixel bottom)
{
    // A clear top gives back the bottom bit for bit. Going through the conversion could move a
    // channel by a rounding step.
    if (top.A() == 0)
        return bottom;
    float lt, at, bt, lb, ab, bb;
    ToLab(top, lt, at, bt);
    ToLab(bottom, lb, ab, bb);
    // Solves ToLab backwards: fy comes from the bottom's lightness, then a = fx − fy gives fx and
    // b = fy − fz gives fz, both with the top's differences. The top's lightness and the bottom's
    // differences are computed but not used.
    const float fy = (lb + 0.16f) / 1.16f, fx = at + fy, fz = fy - bt;
    const float x = 0.95047f * LabG(fx), y = LabG(fy), z = 1.08883f * LabG(fz);
    const float r = Encode(3.2406f * x - 1.5372f * y - 0.4986f * z);
    const float g = Encode(-0.9689f * x + 1.8758f * y + 0.0415f * z);
    const float b = Encode(0.0557f * x - 0.204f * y + 1.057f * z);
    // Rounds to the nearest byte, with halves going up: 0.5 × 255 = 127.5 becomes 128. Encode has
    // already held v to 0..1, so the result fits in a byte.
    const auto byte = [](float v) {
        v *= 255.0f;
        return uint32_t(long(v > 0.0f ? v + 0.5f : v - 0.5f));
    };
    // The new colour carries the top's alpha into the blend, so a half-transparent top moves the
    // bottom only part of the way.
    return CPixel::Blend(bottom, CPixel(top.A(), byte(r), byte(g), byte(b)));
}
} // namespace PlainColour

// A mono pixel has 16 bits of alpha above 16 bits of grey. Nothing is masked, so a grey above
// 65535 would run into the alpha.
uint32_t Mono(uint32_t alpha, uint32_t grey)
{
    return alpha << 16 | grey;
}

TEST(CLayerMix, LookupsFollowTheModeOrder)
{
    // The position in each of the three tables is the mode's number. A mode put in the middle
    // shifts the ones after it, so the three tables, the enum and the loops up to 28 have to
    // change together.
    const M::MixFunction expected[] = {
        &M::Over,          &M::Under,        &M::Into,       &M::Replace,       &M::Dissolve,
        &M::Multiply,      &M::MultiplyNorm, &M::Screen,     &M::ScreenNorm,    &M::Lighten,
        &M::Darken,        &M::Dodge,        &M::Burn,       &M::SoftLight,     &M::HardLight,
        &M::Procedural,    &M::ProceduralInv, &M::Extrapolate, &M::ExtrapolateInv, &M::Overlay,
        &M::Difference,    &M::DifferenceInv, &M::Similarity, &M::SimilarityInv, &M::Hue,
        &M::Saturation,    &M::Brightness,   &M::Colour};
    const M::MixFunction64 expected64[] = {
        &M::Over64,          &M::Under64,        &M::Into64,       &M::Replace64,
        &M::Dissolve64,      &M::Multiply64,     &M::MultiplyNorm64, &M::Screen64,
        &M::ScreenNorm64,    &M::Lighten64,      &M::Darken64,     &M::Dodge64,
        &M::Burn64,          &M::SoftLight64,    &M::HardLight64,  &M::Procedural64,
        &M::ProceduralInv64, &M::Extrapolate64,  &M::ExtrapolateInv64, &M::Overlay64,
        &M::Difference64,    &M::DifferenceInv64, &M::Similarity64, &M::SimilarityInv64,
        &M::Hue64,           &M::Saturation64,   &M::Brightness64, &M::Colour64};
    const M::MixFunctionMono expectedMono[] = {
        &M::OverMono,          &M::UnderMono,        &M::IntoMono,       &M::ReplaceMono,
        &M::DissolveMono,      &M::MultiplyMono,     &M::MultiplyNormMono, &M::ScreenMono,
        &M::ScreenNormMono,    &M::LightenMono,      &M::DarkenMono,     &M::DodgeMono,
        &M::BurnMono,          &M::SoftLightMono,    &M::HardLightMono,  &M::ProceduralMono,
        &M::ProceduralInvMono, &M::ExtrapolateMono,  &M::ExtrapolateInvMono, &M::OverlayMono,
        &M::DifferenceMono,    &M::DifferenceInvMono, &M::SimilarityMono, &M::SimilarityInvMono,
        &M::HueMono,           &M::SaturationMono,   &M::BrightnessMono, &M::ColourMono};
    for (int m = 0; m < 28; ++m)
    {
        EXPECT_EQ(M::GetMixFunction(M::EMixMode(m)), expected[m]) << m;
        EXPECT_EQ(M::GetMixFunction64(M::EMixMode(m)), expected64[m]) << m;
        EXPECT_EQ(M::GetMixFunctionMono(M::EMixMode(m)), expectedMono[m]) << m;
    }
    // 28 is the first number past the end, and −1 shows that the lower side is checked too.
    // Callers get null and have to test for it before calling.
    for (int m : {28, 1000, -1})
    {
        EXPECT_EQ(M::GetMixFunction(M::EMixMode(m)), nullptr) << m;
        EXPECT_EQ(M::GetMixFunction64(M::EMixMode(m)), nullptr) << m;
        EXPECT_EQ(M::GetMixFunctionMono(M::EMixMode(m)), nullptr) << m;
    }
}

// Pixels are written as 0xAARRGGBB, the procedure's own arguments and result.
struct SCase8
{
    M::EMixMode mode;
    uint32_t top, bottom, expected;
};

TEST(CLayerMix, EightBitCases)
{
    // In the first case green is 128 × 64 / 256 = 32, and alpha 128 goes half of the way from 64
    // to it: 48, or 0x30. Blue heads for 0 and stops at 16. The second case has 255 × 255 / 256 =
    // 254, so white times white loses one step. In both, the bottom's alpha stays.
    const SCase8 cases[] = {
        // (128; 255, 128, 0) over (64; 128, 64, 32).
        {M::kMixMultiply, 0x80FF8000, 0x40804020, 0x407F3010},
        {M::kMixMultiply, 0xFFFF00FF, 0x20FF80FF, 0x20FE00FE},
        {M::kMixHue, 0xFFC86400, 0x80323C46, 0xFF463C32},
        // A grey top changes nothing, alpha included.
        {M::kMixHue, 0xFF808080, 0x80323C46, 0x80323C46},
        {M::kMixSaturation, 0xFFC86400, 0x40505050, 0x40505050},
        // Top 128 leaves the bottom; 255 with 255 is 508, capped.
        {M::kMixMultiplyNorm, 0xFF80FF80, 0x3312C856, 0x3312FF56},
        // A black top over a dark bottom: 0, not a wrapped value.
        {M::kMixScreenNorm, 0xFF000000, 0xFF0A0A0A, 0xFF000000},
        // Toward 255 and opaque over a transparent bottom.
        {M::kMixDodge, 0xFFFFFFFF, 0x00102030, 0xFFFFFFFF},
        {M::kMixDodge, 0x80FFFFFF, 0x00000000, 0xFF7F7F7F},
        {M::kMixBurn, 0xFF000000, 0x80A0B0C0, 0xFF000000},
        // Not a no-op at top alpha 0.
        {M::kMixSoftLight, 0x00FF0000, 0xFF800000, 0xFF810000},
        {M::kMixBrightness, 0xFFC80000, 0x64323C46, 0xFFB4BEC8},
        // Into over a transparent bottom changes nothing.
        {M::kMixInto, 0xFF123456, 0x00ABCDEF, 0x00ABCDEF},
        {M::kMixReplace, 0x12345678, 0x9ABCDEF0, 0x12345678},
        // Over by the top's alpha at full and at none.
        {M::kMixOver, 0xFF102030, 0x80405060, 0xFF102030},
        {M::kMixOver, 0x00102030, 0x80405060, 0x80405060},
        {M::kMixUnder, 0x80102030, 0xFF405060, 0xFF405060},
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::GetMixFunction(c.mode)(c.top, c.bottom).Value(), c.expected)
            << c.mode << " " << std::hex << c.top << " " << c.bottom;
}

TEST(CLayerMix, TopAlphaZeroLeavesTheBottom)
{
    // Soft light is missing on purpose: the cases above have it change a pixel at top alpha 0,
    // from 0x80 to 0x81 in red.
    const M::EMixMode modes[] = {M::kMixOverlay, M::kMixHardLight, M::kMixDodge,     M::kMixBurn,
                                 M::kMixHue,     M::kMixSaturation, M::kMixBrightness, M::kMixColour,
                                 M::kMixOver};
    // Clear, partly clear and opaque bottoms, because a mode that treats a transparent bottom
    // specially must still return it unchanged here.
    const uint32_t bottoms[] = {0x00000000, 0x40102030, 0xFFFFFFFF, 0x80C86432};
    for (M::EMixMode m : modes)
        for (uint32_t b : bottoms)
            EXPECT_EQ(M::GetMixFunction(m)(0x00FF8040, b).Value(), b) << m << std::hex << " " << b;
}

TEST(CLayerMix, Colour)
{
    // The bottom's lightness with the top's colour; at full top alpha the
    // whole new pixel, alpha 255.
    const CPixel same = M::Colour(0xFF3366CC, 0x203366CC);
    EXPECT_EQ(same.A(), 255u);
    EXPECT_NEAR(double(same.R()), 0x33, 1);
    EXPECT_NEAR(double(same.G()), 0x66, 1);
    EXPECT_NEAR(double(same.B()), 0xCC, 1);
    // A grey top over a colour gives the grey of the bottom's lightness.
    const CPixel grey = M::Colour(0xFF808080, 0xFF0000FF);
    EXPECT_EQ(grey.R(), grey.G());
    EXPECT_NEAR(double(grey.G()), double(grey.B()), 1);
    // Below full alpha the bottom's alpha stays.
    EXPECT_EQ(M::Colour(0x80FF0000, 0x400000FF).A(), 0x40u);
}

TEST(CLayerMix, ColourGivesThePlainConversionsBytes)
{
    // Random pixels through the procedure and through an area, plus the
    // corners of the cube and greys, where the powers meet their linear
    // pieces.
    std::vector<uint32_t> tops, bottoms;
    // A fixed seed gives the same pixels in each run. The products overflow on purpose: unsigned
    // arithmetic wraps at 32 bits.
    uint32_t seed = 3;
    for (int i = 0; i < 200000; ++i)
    {
        // The assignment inside the call moves the seed on, so tops and bottoms take turns in one
        // sequence and don't repeat one another.
        tops.push_back(seed = seed * 1664525u + 1013904223u);
        bottoms.push_back(seed = seed * 1664525u + 1013904223u);
    }
    for (uint32_t v = 0; v < 256; ++v)
    {
        // The first pair of each step puts a grey over a blend from red to blue, the second a
        // green of rising strength over a grey. With v from 0 to 255 that makes 512 more pairs,
        // for 200512 in all.
        tops.push_back(0xFF000000u | v * 0x010101u);
        bottoms.push_back(0xFF000000u | (255 - v) << 16 | v);
        tops.push_back(0xFF000000u | v << 8);
        bottoms.push_back(0xFF000000u | v * 0x010101u);
    }
    for (size_t i = 0; i < tops.size(); ++i)
    {
        const CPixel want = PlainColour::Mix(tops[i], bottoms[i]);
        const CPixel got = M::Colour(tops[i], bottoms[i]);
        ASSERT_EQ(got.Value(), want.Value())
            << std::hex << "top 0x" << tops[i] << " bottom 0x" << bottoms[i];
    }
    // The area holds 65536 pixels and takes the first pairs of the list, which are random ones.
    // The pairs added at the end go through the procedure alone.
    const int32_t side = 256;
    CImage top(side, side), bottom(side, side), dst(side, side);
    {
        // The block ends the two navigators before the images themselves are handed to Mix.
        CImNav t(&top), b(&bottom);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
            {
                t.Row(y)[x] = CPixel(tops[size_t(y * side + x)]);
                b.Row(y)[x] = CPixel(bottoms[size_t(y * side + x)]);
            }
    }
    ASSERT_EQ(M::Mix(&dst, &top, &bottom, M::kMixColour), 0);
    CImNav d(&dst);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
        {
            const size_t i = size_t(y * side + x);
            ASSERT_EQ(d.Row(y)[x].Value(), PlainColour::Mix(tops[i], bottoms[i]).Value())
                << "area pixel " << x << "," << y;
        }
}

// Pixels for the Colour areas: the corners of the cube, greys and primaries
// at alphas 0, 1, 128, 254 and 255, a run of eight clear tops (which the
// rows skip whole), then random ones.
std::vector<uint32_t> ColourPixels(size_t count, uint32_t seed, bool top)
{
    // The fixed part has 12 × 5 + 8 = 68 pixels, so random ones appear only from a count of 69 on.
    // A smaller count cuts the list short: 3 pixels are black at alphas 0, 1 and 128.
    std::vector<uint32_t> out;
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x808080, 0x010101, 0xFEFEFE, 0xFF0000,
                                0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x0B0B0B};
    const uint32_t alphas[] = {0, 1, 128, 254, 255};
    for (uint32_t c : colours)
        for (uint32_t a : alphas)
            out.push_back(a << 24 | c);
    // Clear tops meet opaque bottoms that all differ, so a pixel written where it should have been
    // skipped shows up. The largest step, 7 × 0x1F2F3F = 0xDA4AB9, still stays below the alpha
    // byte.
    for (int i = 0; i < 8; ++i)
        out.push_back(top ? 0x00FF8040u : 0xFF000000u | uint32_t(i) * 0x1F2F3Fu);
    while (out.size() < count)
        out.push_back(seed = seed * 1664525u + 1013904223u);
    // Needed when the fixed pixels alone are more than asked for; the loop above only ever adds.
    out.resize(count);
    return out;
}

// Fills row after row, so pixel (x, y) is entry y × width + x, the index the checks use. The list
// must have at least width × height entries.
void Paint(CImage& image, const std::vector<uint32_t>& pixels)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(pixels[size_t(y) * size_t(nav.m_nWidth) + size_t(x)]);
}

TEST(CLayerMix, ColourAreasOfEveryRowLengthGiveThePlainBytes)
{
    // Rows taken eight pixels at a time leave tails of every length; each
    // form of the area, and a destination that is the top or the bottom,
    // must give the plain conversion's bytes pixel by pixel.
    enum EForm
    {
        kSeparate,
        kIntoBottom,
        kIntoTop,
        kConstantTop,
        kConstantBottom
    };
    // Indexed by EForm, so the names have to stay in the order of the enum.
    const char* const names[] = {"separate", "into bottom", "into top", "constant top",
                                 "constant bottom"};
    // Alpha 0xC0 is neither 0 nor 255, so the constant forms have to blend and can't get by with
    // copying.
    const CPixel constant(0xC0E04020);
    // 1 and 7 never fill a group of eight, 8 and 16 leave no tail, 9 and 17 leave one pixel, 15
    // and 23 leave seven. 61 is seven groups and five pixels, 67 eight groups and three.
    for (int32_t width : {1, 7, 8, 9, 15, 16, 17, 23, 61, 67})
        for (EForm form : {kSeparate, kIntoBottom, kIntoTop, kConstantTop, kConstantBottom})
        {
            SCOPED_TRACE(::testing::Message() << "width " << width << ", " << names[form]);
            const int32_t height = 3;
            const size_t n = size_t(width) * height;
            const std::vector<uint32_t> tops = ColourPixels(n, uint32_t(width), true);
            const std::vector<uint32_t> bottoms = ColourPixels(n, uint32_t(width) + 99, false);
            CImage top(width, height), bottom(width, height), dst(width, height);
            Paint(top, tops);
            Paint(bottom, bottoms);
            CImNav t(&top), b(&bottom), d(&dst);
            // Only the two in-place forms write over a source. The constant forms go to the
            // separate image.
            CImNav* out = form == kIntoBottom ? &b : form == kIntoTop ? &t : &d;
            long result = 0;
            if (form == kConstantTop)
                result = M::Mix(out, constant, &b, M::kMixColour);
            else if (form == kConstantBottom)
                result = M::Mix(out, &t, constant, M::kMixColour);
            else
                result = M::Mix(out, &t, &b, M::kMixColour);
            ASSERT_EQ(result, 0);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                {
                    const size_t i = size_t(y) * size_t(width) + size_t(x);
                    // The expected value is made from the lists and not read from the images: in
                    // the in-place forms the result has already replaced one of the sources.
                    const CPixel tp = form == kConstantTop ? constant : CPixel(tops[i]);
                    const CPixel bp = form == kConstantBottom ? constant : CPixel(bottoms[i]);
                    ASSERT_EQ(out->Row(y)[x].Value(), PlainColour::Mix(tp, bp).Value())
                        << std::hex << "pixel " << std::dec << x << "," << y << std::hex
                        << " top 0x" << tp.Value() << " bottom 0x" << bp.Value();
                }
        }
}

TEST(CLayerMix, ColourAreaOfManyRandomPixelsGivesThePlainBytes)
{
    // Enough pixels that the powers' rare lanes near a float midpoint, which
    // are taken one by one, turn up many times; a width with a tail.
    const int32_t width = 1021, height = 600;
    const size_t n = size_t(width) * height;
    const std::vector<uint32_t> tops = ColourPixels(n, 7, true), bottoms = ColourPixels(n, 8, false);
    CImage top(width, height), bottom(width, height), dst(width, height);
    Paint(top, tops);
    Paint(bottom, bottoms);
    ASSERT_EQ(M::Mix(&dst, &top, &bottom, M::kMixColour), 0);
    CImNav d(&dst);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            ASSERT_EQ(d.Row(y)[x].Value(), PlainColour::Mix(tops[i], bottoms[i]).Value())
                << std::hex << "top 0x" << tops[i] << " bottom 0x" << bottoms[i];
        }
}

TEST(CLayerMix, OverAreasGiveTheBytesOfAlphaBlend255)
{
    // Every top alpha (row) against every bottom alpha (column), random
    // colours with every seventh pair equal, on a width that leaves a few
    // pixels beyond whole groups of eight; into a third image and in place.
    const int32_t width = 261, height = 256;
    CImage top(width, height), bottom(width, height);
    std::vector<uint32_t> want;
    {
        CImNav t(&top), b(&bottom);
        uint32_t seed = 9;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                // The bottom's colour is drawn first, and the top draws its own only when x isn't
                // a multiple of 7. Otherwise it takes the bottom's, which tests that blending a
                // colour with itself doesn't drift.
                const uint32_t bc = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFF;
                const uint32_t tc = x % 7 ? (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFF : bc;
                t.Row(y)[x] = CPixel(uint32_t(y) << 24 | tc);
                // The 256 columns cover the bottom's alphas; the last five, from 256 on, start
                // again at 0 and form the tail after 32 groups of eight.
                b.Row(y)[x] = CPixel(uint32_t(x & 255) << 24 | bc);
                // A copy, so that the blend below gives the expected value without changing the
                // bottom image.
                CPixel p = b.Row(y)[x];
                p.AlphaBlend255(uint32_t(y), t.Row(y)[x]);
                want.push_back(p.Value());
            }
    }
    enum EInto
    {
        kThird,
        kBottom,
        kTop
    };
    const struct
    {
        const char* name;
        EInto into;
    } cases[] = {{"into a third image", kThird}, {"into the bottom", kBottom}, {"into the top", kTop}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh copies for each case. Two of the cases write into a source, and the list of
        // expected values was made once, from the originals.
        CImage t(&top), b(&bottom), third(width, height);
        CImage* dst = c.into == kThird ? &third : c.into == kBottom ? &b : &t;
        ASSERT_EQ(M::Mix(dst, &t, &b, M::kMixOver), 0);
        CImNav d(dst);
        long mismatches = 0;
        // The counter goes up only at a mismatch, because && stops before it otherwise. It counts
        // all of them but prints the first five, so a broken mode doesn't flood the log with 66816
        // messages.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (d.Row(y)[x].Value() != want[size_t(y * width + x)] && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": 0x"
                                  << d.Row(y)[x].Value() << ", want 0x" << want[size_t(y * width + x)];
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(CLayerMix, SixtyFourBitCases)
{
    // Arguments are alpha, red, green, blue with 16 bits each. Brightness shifts the bottom until
    // its highest channel is the top's: 10000, 20000, 30000 go up by 30000 to reach 60000. Colour
    // does the reverse: the top's 40000, 20000, 10000 go up by 10000 until the highest is the
    // bottom's 50000. Hue hands the bottom's values out in the top's order, so 12850, 15420, 17990
    // come back reversed.
    struct
    {
        M::EMixMode mode;
        CPixel64 top, bottom, expected;
    } cases[] = {
        {M::kMixSoftLight, CPixel64(65535, 49152, 16384, 32768), CPixel64(100, 32768, 32768, 0),
         CPixel64(100, 40960, 24576, 0)},
        // Half of the way toward f, rounded down: f = 65535 − ((65535 −
        // 20000) × 16383 >> 15) = 42769 for t = 49153, and f = 20000 × 16385
        // >> 15 = 10000 for t = 16384.
        {M::kMixHardLight, CPixel64(32768, 49153, 16384, 0), CPixel64(7, 20000, 20000, 0),
         CPixel64(7, 31384, 15000, 0)},
        {M::kMixOverlay, CPixel64(32768, 0, 65535, 0), CPixel64(7, 40000, 40000, 0),
         CPixel64(7, 27232, 52767, 0)},
        {M::kMixExtrapolateInv, CPixel64(65535, 0, 65535, 30000), CPixel64(9, 40000, 40000, 30000),
         CPixel64(9, 0, 65535, 30000)},
        {M::kMixDodge, CPixel64(65535, 65535, 0, 0), CPixel64(3, 0, 0, 65535),
         CPixel64(3, 65535, 0, 65535)},
        // The ceiling of a product just under 1 × b takes one step.
        {M::kMixBurn, CPixel64(65535, 0, 65535, 0), CPixel64(3, 65535, 65535, 0),
         CPixel64(3, 0, 65534, 0)},
        {M::kMixColour, CPixel64(65535, 40000, 20000, 10000), CPixel64(30000, 10000, 30000, 50000),
         CPixel64(30000, 50000, 30000, 20000)},
        // Hue keeps the bottom's alpha here.
        {M::kMixHue, CPixel64(65535, 51400, 25700, 0), CPixel64(32896, 12850, 15420, 17990),
         CPixel64(32896, 17990, 15420, 12850)},
        {M::kMixBrightness, CPixel64(65535, 60000, 0, 0), CPixel64(5, 10000, 20000, 30000),
         CPixel64(5, 40000, 50000, 60000)},
        {M::kMixMultiply, CPixel64(65535, 65535, 32768, 0), CPixel64(1, 65535, 65535, 65535),
         CPixel64(1, 65534, 32767, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::GetMixFunction64(c.mode)(c.top, c.bottom).Value(), c.expected.Value())
            << c.mode << std::hex << " " << M::GetMixFunction64(c.mode)(c.top, c.bottom).Value();
}

TEST(CLayerMix, MonoCases)
{
    // In the first case two half-covering pixels give alpha ½ + ½ × ½ = ¾, here 49151. The exact
    // grey would be (½ × 16384 + ¼ × 49152) / ¾, about 27307, while the procedure's rounding gives
    // 0x6ADF, 27359. The expected numbers are therefore the procedure's own, not those of the
    // formula. Hue and Colour repeat the case because a grey has no colour to take, and they
    // answer as Over does.
    struct
    {
        M::EMixMode mode;
        uint32_t top, bottom, expected;
    } cases[] = {
        {M::kMixOver, 0x80004000, 0x8000C000, 0xBFFF6ADF},
        {M::kMixOver, Mono(32768, 65535), Mono(32768, 65535), Mono(49151, 65535)},
        {M::kMixOver, Mono(0, 123), Mono(77, 456), Mono(77, 456)},
        {M::kMixOver, Mono(65535, 123), Mono(77, 456), Mono(65535, 123)},
        {M::kMixOver, Mono(1000, 123), Mono(0, 456), Mono(1000, 123)},
        // Onto an opaque bottom: b + (t − b) × (At + 1) / 65536.
        {M::kMixOver, Mono(32767, 0), Mono(65535, 40000), Mono(65535, 20000)},
        {M::kMixUnder, Mono(65535, 123), Mono(1000, 456), M::OverMono(Mono(1000, 456), Mono(65535, 123))},
        {M::kMixInto, Mono(65535, 123), Mono(0, 456), Mono(0, 456)},
        {M::kMixDodge, Mono(65535, 65535), Mono(300, 0), Mono(300, 65535)},
        {M::kMixBurn, Mono(65535, 0), Mono(300, 65535), Mono(300, 1)},
        {M::kMixBrightness, Mono(65535, 1234), Mono(300, 50000), Mono(300, 1234)},
        {M::kMixHue, 0x80004000, 0x8000C000, 0xBFFF6ADF},
        {M::kMixColour, 0x80004000, 0x8000C000, 0xBFFF6ADF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::GetMixFunctionMono(c.mode)(c.top, c.bottom), c.expected)
            << c.mode << std::hex << " " << M::GetMixFunctionMono(c.mode)(c.top, c.bottom);
}

// Modes whose colour channels are mixed one by one.
bool PerChannel(int m)
{
    // Relies on the order of the enum: by the tables above this is the run from 5 to 23. Left out
    // are Over to Dissolve before it and the four modes after it that look at the three colours
    // together.
    return m >= M::kMixMultiply && m <= M::kMixSimilarityInv;
}

// A channel that left its range would spill into its neighbour or the alpha:
// the same pair must give the same value in the red and in the blue
// position, and leave the other channels as a pair of zeros leaves them.
TEST(CLayerMix, EightBitChannelsStayInsideTheirByte)
{
    for (int m = 0; m < 28; ++m)
    {
        if (!PerChannel(m))
            continue;
        const M::MixFunction f = M::GetMixFunction(M::EMixMode(m));
        // Both ends, their neighbours and the middle, where rounding or a special case for 0 or
        // 255 would show.
        for (uint32_t at : {0u, 1u, 127u, 128u, 200u, 254u, 255u})
        {
            // What the mode makes of black on black at this alpha. It is the measure for the
            // channels not under test, so a mode may change them, but only in the same way.
            const CPixel zero = f(at << 24, 0x4D000000);
            // All 65536 pairs can be tried, since a channel has only 256 values. With 19 modes and
            // 7 alphas that makes about 8.7 million pairs.
            for (uint32_t t = 0; t < 256; ++t)
                for (uint32_t b = 0; b < 256; ++b)
                {
                    const CPixel red = f(at << 24 | t << 16, 0x4D000000 | b << 16);
                    const CPixel blue = f(at << 24 | t, 0x4D000000 | b);
                    // Alpha is compared with that of the black pair and not with 0x4D, because an
                    // 8-bit mode may raise it: Burn at full top alpha turns 0x80 into 255.
                    if (red.R() != blue.B() || red.A() != zero.A() || blue.A() != zero.A() ||
                        red.G() != zero.G() || red.B() != zero.B() || blue.G() != zero.G() ||
                        blue.R() != zero.R())
                    {
                        ADD_FAILURE() << "mode " << m << " at " << at << " t " << t << " b " << b;
                        // Leaves the whole test at the first bad pair. A mode that spills would
                        // otherwise report thousands of times.
                        return;
                    }
                }
        }
    }
}

TEST(CLayerMix, SixteenBitChannelsStayInsideTheirWord)
{
    // All pairs of 16-bit values would be over four thousand million, so only values at the ends,
    // around 255, around the middle and a few between are tried: 19 × 19 pairs for each alpha.
    const uint32_t values[] = {0,     1,     2,     127,   128,   255,   256,   1000, 16383, 16384,
                               32767, 32768, 32769, 40000, 49152, 60000, 65279, 65534, 65535};
    for (int m = 0; m < 28; ++m)
    {
        if (!PerChannel(m))
            continue;
        const M::MixFunction64 f = M::GetMixFunction64(M::EMixMode(m));
        const M::MixFunctionMono g = M::GetMixFunctionMono(M::EMixMode(m));
        for (uint32_t at : {0u, 1u, 32767u, 32768u, 65534u, 65535u})
        {
            const CPixel64 zero = f(CPixel64(at, 0, 0, 0), CPixel64(777, 0, 0, 0));
            for (uint32_t t : values)
                for (uint32_t b : values)
                {
                    const CPixel64 red = f(CPixel64(at, t, 0, 0), CPixel64(777, b, 0, 0));
                    const CPixel64 blue = f(CPixel64(at, 0, 0, t), CPixel64(777, 0, 0, b));
                    // Unlike the 8-bit forms, these have to keep the bottom's alpha, so it is
                    // compared with 777 itself.
                    EXPECT_TRUE(red.R() == blue.B() && red.A() == 777 && blue.A() == 777 &&
                                red.G() == zero.G() && red.B() == zero.B() &&
                                blue.G() == zero.G() && blue.R() == zero.R())
                        << "mode " << m << " at " << at << " t " << t << " b " << b;
                    // The mono grey alike, its alpha the bottom's.
                    const uint32_t mono = g(Mono(at, t), Mono(777, b));
                    // A grey that grew past 16 bits would carry into the upper half, so checking
                    // the alpha also checks the range of the grey.
                    EXPECT_EQ(mono >> 16, 777u) << "mode " << m << " at " << at << " t " << t;
                }
        }
    }
}

TEST(CLayerMix, MonoModesKeepTheBottomAlpha)
{
    const uint32_t tops[] = {Mono(0, 0), Mono(1, 65535), Mono(32768, 16384), Mono(65535, 65535),
                             Mono(40000, 1)};
    const uint32_t bottoms[] = {Mono(0, 500), Mono(12345, 0), Mono(65535, 65535), Mono(32768, 32768)};
    for (int m = 0; m < 28; ++m)
    {
        // These seven may give another alpha: Over and its relatives combine or replace it, and
        // the mono Hue and Colour blend as Over does. Brightness isn't among them and has to keep
        // the bottom's, as does Dissolve whichever grey it picks.
        if (m == M::kMixOver || m == M::kMixUnder || m == M::kMixInto || m == M::kMixReplace ||
            m == M::kMixHue || m == M::kMixSaturation || m == M::kMixColour)
            continue;
        for (uint32_t t : tops)
            for (uint32_t b : bottoms)
                EXPECT_EQ(M::GetMixFunctionMono(M::EMixMode(m))(t, b) >> 16, b >> 16) << m;
    }
}

TEST(CLayerMix, DissolveDrawsFromItsThreadsGenerator)
{
    // At full alpha always the top's colour over the bottom's alpha; at
    // alpha 0 only when the draw's low byte is 0.
    M::m_rndRand.SetWords(0, 0);
    // The low byte of a draw is at most 255, so at full alpha the comparison holds for any number
    // drawn.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(M::Dissolve(0xFF123456, 0x40ABCDEF).Value(), 0x40123456u);
    M::m_rndRand.SetWords(0, 0);
    // A second generator in the same starting state predicts each draw. The two stay in step only
    // while a call to Dissolve draws exactly one number.
    CRandom same;
    for (int i = 0; i < 200; ++i)
    {
        const uint32_t r = same.Next();
        // The comparison includes equality, so alpha 0x80 takes the top for 129 of the 256 low
        // bytes, and alpha 0 still takes it for one.
        const uint32_t expected = (r & 0xFF) <= 0x80 ? 0x40123456u : 0x40ABCDEFu;
        ASSERT_EQ(M::Dissolve(0x80123456, 0x40ABCDEF).Value(), expected) << i;
    }
    // Each kind draws one number from the same sequence.
    M::m_rndRand.SetWords(0, 0);
    same.SetWords(0, 0);
    // The first number belongs to the Dissolve64 call and the second to the DissolveMono call, so
    // the order of the two checks below matters.
    const uint32_t r1 = same.Next(), r2 = same.Next();
    // The alphas sit on the edge of the two draws. From zero the sequence begins 0x9E343A44,
    // 0x99FBC105: the first has the low half 0x3A44, equal to the alpha, so the top is taken. The
    // second has 0xC105, one above 0xC104, so the bottom's grey stays.
    EXPECT_EQ(M::Dissolve64(CPixel64(0x3A44, 1, 2, 3), CPixel64(9, 7, 7, 7)).Value(),
              (r1 & 0xFFFF) <= 0x3A44 ? CPixel64(9, 1, 2, 3).Value() : CPixel64(9, 7, 7, 7).Value());
    EXPECT_EQ(M::DissolveMono(Mono(0xC104, 5), Mono(9, 7)),
              (r2 & 0xFFFF) <= 0xC104 ? Mono(9, 5) : Mono(9, 7));

    // Another thread starts from zero, whatever this one has drawn.
    std::vector<uint32_t> other;
    // The generator is read inside the worker because each thread has its own. The list is looked
    // at only after join, so the two threads never touch it at once.
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            other.push_back(M::m_rndRand.Next());
    });
    worker.join();
    EXPECT_EQ(other, (std::vector<uint32_t>{0x9E343A44u, 0x99FBC105u, 0x93B2D478u}));
}

// Fills an image with distinct varied pixels.
void Fill(CImage& image, uint32_t seed)
{
    // The step runs through all 2^32 values before one repeats, as the multiplier leaves 1 when
    // divided by 4 and the increment is odd, so no two pixels of an image are equal. The same seed
    // gives the same picture, which other tests use to make copies.
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            nav.Row(y)[x] = CPixel(seed);
        }
}

TEST(CLayerMix, AreaIsTheCommonTopLeftPart)
{
    // The common part of 3 × 2, 4 × 3 and 5 × 2 is 3 × 2: the destination limits the width here,
    // the bottom limits the height.
    CImage dst(3, 2), top(4, 3), bottom(5, 2);
    Fill(top, 1);
    Fill(bottom, 2);
    CImage big(6, 6);
    Fill(big, 3);
    CImNav d(&big), t(&top), b(&bottom);
    CImNav d3(&dst);
    ASSERT_EQ(M::Mix(&d3, &t, &b, M::kMixScreen), 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(d3.Row(y)[x].Value(), M::Screen(t.Row(y)[x], b.Row(y)[x]).Value());

    // Into a larger destination only the common 4 × 2 is written.
    std::vector<uint32_t> before;
    // The old pixels are kept so that those outside the common part can be shown to be untouched.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            before.push_back(d.Row(y)[x].Value());
    ASSERT_EQ(M::Mix(&d, &t, &b, M::kMixMultiply), 0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
        {
            const uint32_t got = d.Row(y)[x].Value();
            if (y < 2 && x < 4)
                EXPECT_EQ(got, M::Multiply(t.Row(y)[x], b.Row(y)[x]).Value());
            else
                EXPECT_EQ(got, before[size_t(y * 6 + x)]) << x << "," << y;
        }
}

TEST(CLayerMix, BadArgumentsWriteNothing)
{
    // One image has no pixels. A navigator over it is still made below, and it is refused like a
    // null pointer.
    CImage a(2, 2), b(2, 2), c(2, 2), empty;
    Fill(a, 5);
    CImNav na(&a), nb(&b), nc(&c), ne(&empty);
    // Image a is the destination in these calls, and its first pixel is the one a mix would write
    // first. It is compared twice below.
    const uint32_t first = na.Row(0)[0].Value();
    EXPECT_EQ(M::Mix(&na, nullptr, &nc, M::kMixOver), 6);
    EXPECT_EQ(M::Mix(nullptr, &nb, &nc, M::kMixOver), 6);
    EXPECT_EQ(M::Mix(&na, &nb, &ne, M::kMixOver), 6);
    EXPECT_EQ(M::Mix(&na, &ne, CPixel(0), M::kMixOver), 6);
    EXPECT_EQ(M::Mix(&na, CPixel(0), nullptr, M::kMixOver), 6);
    EXPECT_EQ(M::MixMono(&na, nullptr, &nc, M::kMixOver), 6);
    // A mode outside 0..27 has no procedure to call.
    for (int m : {28, -1, 1000})
    {
        // The bad mode is passed to each form in turn, since the forms with a constant and the
        // image forms are separate entry points.
        EXPECT_EQ(M::Mix(&na, &nb, &nc, M::EMixMode(m)), 6);
        EXPECT_EQ(M::Mix(&na, &nb, CPixel(0), M::EMixMode(m)), 6);
        EXPECT_EQ(M::Mix(&na, CPixel(0), &nc, M::EMixMode(m)), 6);
        EXPECT_EQ(M::Mix(&a, &b, &c, M::EMixMode(m)), 6);
        EXPECT_EQ(M::MixMono(&na, &nb, &nc, M::EMixMode(m)), 6);
        EXPECT_EQ(M::MixMono(&na, &nb, 0u, M::EMixMode(m)), 6);
        EXPECT_EQ(M::MixMono(&na, 0u, &nc, M::EMixMode(m)), 6);
        EXPECT_EQ(M::MixMono(&a, &b, &c, M::EMixMode(m)), 6);
    }
    EXPECT_EQ(na.Row(0)[0].Value(), first);
    // Image forms: a missing image or one without pixels.
    EXPECT_EQ(M::Mix(&a, nullptr, &c, M::kMixOver), 6);
    EXPECT_EQ(M::Mix(&a, &b, &empty, M::kMixOver), 6);
    EXPECT_EQ(M::MixMono(&a, &empty, &c, M::kMixOver), 6);
    EXPECT_EQ(na.Row(0)[0].Value(), first);
}

TEST(CLayerMix, ImageThatCannotBeLockedGives5)
{
    CImage flat(16, 16), dst(16, 16), top(16, 16);
    {
        CImNav nav(&flat);
        nav.Fill(CPixel(0xFF204060));
    }
    ASSERT_EQ(flat.Compress(), 0);
    ASSERT_TRUE(flat.IsCompressed());
    // The compressed image does have pixels and a valid size, so this isn't the 6 of a bad
    // argument: it fails when the area is to be locked. It is tried once as the bottom and once as
    // the top.
    EXPECT_EQ(M::Mix(&dst, &top, &flat, M::kMixOver), 5);
    EXPECT_EQ(M::MixMono(&dst, &flat, &top, M::kMixOver), 5);
}

TEST(CLayerMix, DestinationMayBeTheBottomOrTheTop)
{
    for (int m = 0; m < 28; ++m)
    {
        // Dissolve is skipped because it draws a number for each pixel: two runs over the same
        // images would differ without any error.
        if (m == M::kMixDissolve)
            continue;
        CImage top(7, 5), bottom(7, 5), separate(7, 5), same(7, 5);
        Fill(top, 11);
        Fill(bottom, 12);
        // Filled from the same seed as the bottom, so it starts as an equal picture and can serve
        // as bottom and destination at once.
        Fill(same, 12);
        ASSERT_EQ(M::Mix(&separate, &top, &bottom, M::EMixMode(m)), 0);
        // Works only if a pixel is read before it is written and no later pixel needs it again.
        // The result must be the one the separate destination got.
        ASSERT_EQ(M::Mix(&same, &top, &same, M::EMixMode(m)), 0);
        CImNav a(&separate), b(&same);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x)
                ASSERT_EQ(a.Row(y)[x].Value(), b.Row(y)[x].Value()) << m;
    }
}

TEST(CLayerMix, ConstantFormsAndMonoAreas)
{
    CImage top(4, 3), bottom(4, 3), dst(4, 3);
    Fill(top, 21);
    Fill(bottom, 22);
    CImNav t(&top), b(&bottom), d(&dst);
    // Half-transparent, so that neither as top nor as bottom does it fall into the special cases
    // for alpha 0 and 255.
    const CPixel colour(0x8040C020);
    for (int m = 0; m < 28; ++m)
    {
        if (m == M::kMixDissolve)
            continue;
        const M::EMixMode mode = M::EMixMode(m);
        ASSERT_EQ(M::Mix(&d, &t, colour, mode), 0);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(d.Row(y)[x].Value(), M::GetMixFunction(mode)(t.Row(y)[x], colour).Value());
        ASSERT_EQ(M::Mix(&d, colour, &b, mode), 0);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(d.Row(y)[x].Value(), M::GetMixFunction(mode)(colour, b.Row(y)[x]).Value());
        // The mono form reads the same 32-bit pixels as 16 bits of alpha and 16 of grey, so red
        // and green's bits don't matter as colours here. The pictures can be reused because the
        // destination is a third image.
        ASSERT_EQ(M::MixMono(&dst, &top, &bottom, mode), 0);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(d.Row(y)[x].Value(),
                          M::GetMixFunctionMono(mode)(t.Row(y)[x].Value(), b.Row(y)[x].Value()));
        ASSERT_EQ(M::MixMono(&d, &t, 0x8000C000u, mode), 0);
        // One pixel is enough for the constant mono forms after the full comparison above. It is
        // the last of the area, so the loops have to reach the end of the last row.
        EXPECT_EQ(d.Row(2)[3].Value(), M::GetMixFunctionMono(mode)(t.Row(2)[3].Value(), 0x8000C000u));
        ASSERT_EQ(M::MixMono(&d, 0x8000C000u, &b, mode), 0);
        EXPECT_EQ(d.Row(1)[2].Value(), M::GetMixFunctionMono(mode)(0x8000C000u, b.Row(1)[2].Value()));
    }
}

TEST(CLayerMix, SixtyFourBitAreas)
{
    // Top and destination are 3 wide and the bottom 4, while the sources have 2 rows and the
    // destination 3. The common part is 3 × 2, and the third row must stay as it was.
    CImage64 top(3, 2), bottom(4, 2), dst(3, 3);
    CImNav64 t(&top), b(&bottom), d(&dst);
    uint64_t seed = 7;
    for (CImNav64* nav : {&t, &b})
        for (int32_t y = 0; y < nav->m_nHeight; ++y)
            for (int32_t x = 0; x < nav->m_nWidth; ++x)
            {
                // The same kind of sequence in 64 bits, again wrapping on purpose. The seed runs
                // on from the top into the bottom, so the two don't hold the same pixels.
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                nav->Row(y)[x] = CPixel64(seed);
            }
    // Filled once before the loop, so the third row has to keep this value through all the modes
    // tried, not just through one call.
    d.Fill(CPixel64(0x1111222233334444ull));
    const CPixel64 constant(0x8000123456789ABCull);
    for (int m = 0; m < 28; ++m)
    {
        if (m == M::kMixDissolve)
            continue;
        const M::EMixMode mode = M::EMixMode(m);
        const M::MixFunction64 f = M::GetMixFunction64(mode);
        ASSERT_EQ(M::Mix64(&d, &t, &b, mode), 0);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(d.Row(y)[x].Value(), f(t.Row(y)[x], b.Row(y)[x]).Value()) << m;
        EXPECT_EQ(d.Row(2)[0].Value(), 0x1111222233334444ull);
        ASSERT_EQ(M::Mix64(&d, &t, constant, mode), 0);
        // The last pixel of the common part stands for the area in the two constant forms.
        EXPECT_EQ(d.Row(1)[2].Value(), f(t.Row(1)[2], constant).Value());
        ASSERT_EQ(M::Mix64(&d, constant, &b, mode), 0);
        EXPECT_EQ(d.Row(1)[2].Value(), f(constant, b.Row(1)[2]).Value());
    }
    CImage64 empty;
    EXPECT_EQ(M::Mix64(&dst, &top, &empty, M::kMixOver), 6);
    EXPECT_EQ(M::Mix64(&dst, &top, &bottom, M::EMixMode(28)), 6);
    EXPECT_EQ(M::Mix64(&d, nullptr, &b, M::kMixOver), 6);
    // The same three images mix once the mode is a valid one, so the refusal of mode 28 was due to
    // the mode alone.
    EXPECT_EQ(M::Mix64(&dst, &top, &bottom, M::kMixReplace), 0);
}
} // namespace
