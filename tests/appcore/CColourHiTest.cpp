// The colour value: the two models kept in step, greys keeping their hue,
// values outside 0..1 held first, and pixels in and out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "CColourHi.h"

namespace
{
using CColourPoint = CColourHi::CColourPoint;

// Red, green, blue, hue, lightness, saturation, alpha.
struct SColourFields
{
    float r, g, b, h, l, s, a;
};

// Uses EXPECT rather than ASSERT, so one wrong channel doesn't hide the other six; the text in
// what names the row in each failure.
void ExpectColourFields(const CColourPoint& c, const SColourFields& f, const char* what)
{
    // A tolerance is needed because values such as 1/3, 7/12 and 0.2 have no exact float form and
    // the two models reach them by different arithmetic.
    constexpr float kEps = 1e-6f;
    EXPECT_NEAR(c.m_rRed, f.r, kEps) << what;
    EXPECT_NEAR(c.m_rGreen, f.g, kEps) << what;
    EXPECT_NEAR(c.m_rBlue, f.b, kEps) << what;
    EXPECT_NEAR(c.m_rHue, f.h, kEps) << what;
    EXPECT_NEAR(c.m_rLightness, f.l, kEps) << what;
    EXPECT_NEAR(c.m_rSaturation, f.s, kEps) << what;
    EXPECT_NEAR(c.m_rAlpha, f.a, kEps) << what;
}

// NaN compares false with everything, so a range check can let it through; the rows below expect
// it to be held to 0 like a value under the range.
constexpr float kColourNaN = std::numeric_limits<float>::quiet_NaN();

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// With 97 the round-trip loop visits 172,961 colours instead of 16,777,216. 97 shares no factor
// with 256, so the blue byte still takes every value in each 256 steps.
constexpr uint32_t kColourStride = 97; // every colour is too slow instrumented
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The feature test sits in a nested #if because a preprocessor without __has_feature could not
// parse the call on the same line as the defined() check.
constexpr uint32_t kColourStride = 97;
#else
constexpr uint32_t kColourStride = 1;
#endif
#else
constexpr uint32_t kColourStride = 1;
#endif
} // namespace

TEST(CColourHiTest, EdgeCases)
{
    const struct
    {
        const char* what;
        // The steps run in order on one fresh colour, since what grey, black or white keeps
        // depends on the colour set before it.
        std::function<void(CColourPoint&)> steps;
        SColourFields expected;
    } rows[] = {
        {"default", [](CColourPoint&) {}, {0, 0, 0, 0, 0, 0, 1}},
        {"red", [](CColourPoint& c) { c.SetRGB(1, 0, 0); }, {1, 0, 0, 0, 0.5f, 1, 1}},
        {"red, then grey keeps the hue",
         [](CColourPoint& c) {
             c.SetRGB(1, 0, 0);
             c.SetRGB(0.5f, 0.5f, 0.5f);
         },
         {0.5f, 0.5f, 0.5f, 0, 0.5f, 0, 1}},
        {"grey, then white keeps saturation 0",
         [](CColourPoint& c) {
             c.SetRGB(1, 0, 0);
             c.SetRGB(0.5f, 0.5f, 0.5f);
             c.SetRGB(1, 1, 1);
         },
         {1, 1, 1, 0, 1, 0, 1}},
        {"red, then black keeps hue and saturation",
         [](CColourPoint& c) {
             c.SetRGB(1, 0, 0);
             c.SetRGB(0, 0, 0);
         },
         {0, 0, 0, 0, 0, 1, 1}},
        {"black of red, then lighter again",
         [](CColourPoint& c) {
             // Black has no hue or saturation of its own. The values kept from red, 0 and 1, are
             // what let raising the lightness to 0.5 give red again.
             c.SetRGB(1, 0, 0);
             c.SetRGB(0, 0, 0);
             c.SetHLS(c.m_rHue, 0.5f, c.m_rSaturation);
         },
         {1, 0, 0, 0, 0.5f, 1, 1}},
        {"green, then grey keeps hue 1/3",
         [](CColourPoint& c) {
             // Green's hue of 1/3 differs from the default 0, so this row tells a kept hue from
             // one that was reset.
             c.SetRGB(0, 1, 0);
             c.SetRGB(0.25f, 0.25f, 0.25f);
         },
         {0.25f, 0.25f, 0.25f, 1.0f / 3.0f, 0.25f, 0, 1}},
        {"HLS at lightness 1", [](CColourPoint& c) { c.SetHLS(0.25f, 1, 0.7f); }, {1, 1, 1, 0.25f, 1, 0.7f, 1}},
        {"HLS at saturation 0", [](CColourPoint& c) { c.SetHLS(0.8f, 0.5f, 0); }, {0.5f, 0.5f, 0.5f, 0.8f, 0.5f, 0, 1}},
        {"hue 1 wraps to red", [](CColourPoint& c) { c.SetHLS(1.0f, 0.5f, 1); }, {1, 0, 0, 1, 0.5f, 1, 1}},
        {"pixel with alpha 128",
         [](CColourPoint& c) { c.SetPixel(CPixel(0x80FF0000u)); },
         {1, 0, 0, 0, 0.5f, 1, 128.0f / 255.0f}},
        // Out of range: each channel held to 0..1 first, both models from
        // the held values.
        {"red 1.5", [](CColourPoint& c) { c.SetRGB(1.5f, 0.2f, 0.2f); }, {1, 0.2f, 0.2f, 0, 0.6f, 1, 1}},
        {"below 0 and NaN", [](CColourPoint& c) { c.SetRGB(-1, kColourNaN, 0.5f); }, {0, 0, 0.5f, 2.0f / 3.0f, 0.25f, 1, 1}},
        {"all above 1 is white",
         [](CColourPoint& c) {
             // 2, 3, 4 is held to 1, 1, 1 before the models are worked out, so it counts as white
             // and keeps blue's hue 2/3 and saturation 1.
             c.SetRGB(0, 0, 1);
             c.SetRGB(2, 3, 4);
         },
         {1, 1, 1, 2.0f / 3.0f, 1, 1, 1}},
        {"HLS held", [](CColourPoint& c) { c.SetHLS(-0.5f, 0.5f, kColourNaN); }, {0.5f, 0.5f, 0.5f, 0, 0.5f, 0, 1}},
        {"HLS lightness above 1", [](CColourPoint& c) { c.SetHLS(0.5f, 7, 1); }, {1, 1, 1, 0.5f, 1, 1, 1}},
    };
    for (const auto& row : rows)
    {
        CColourPoint colour;
        row.steps(colour);
        ExpectColourFields(colour, row.expected, row.what);
    }

    // Largest 0.6 and smallest 0.2 give lightness 0.8 / 2 = 0.4 and saturation 0.4 / 0.8 = 0.5.
    // Blue leads, so the hue is (4 + (0.2 - 0.4) / 0.4) / 6 = 7/12.
    CColourPoint mixed;
    mixed.SetRGB(0.2f, 0.4f, 0.6f);
    ExpectColourFields(mixed, {0.2f, 0.4f, 0.6f, 7.0f / 12.0f, 0.4f, 0.5f, 1}, "0.2, 0.4, 0.6");
}

TEST(CColourHiTest, PixelsRoundHalfAwayFromZero)
{
    const struct
    {
        float channel;
        uint32_t byte;
    } rows[] = {{0.5f, 128}, {0.498f, 127}, {0, 0}, {1, 255}, {1.0f / 255.0f, 1}, {0.5f / 255.0f, 1},
                {0.49f / 255.0f, 0}, {-3, 0}, {9, 255}};
    for (const auto& row : rows)
    {
        CColourPoint colour;
        // Writes the fields directly, past the setters that hold values to 0..1, so -3 and 9 reach
        // Pixel() as they are and it must hold them itself.
        colour.m_rRed = colour.m_rGreen = colour.m_rBlue = colour.m_rAlpha = row.channel;
        // The multiplication repeats the byte in all four places: 0.5 * 255 = 127.5 rounds to 128,
        // giving 0x80808080.
        EXPECT_EQ(colour.Pixel().Value(), row.byte * 0x01010101u) << row.channel;
    }
    // Four equal bytes can't show their order; pure red fixes alpha as the top byte and red as the
    // next.
    CColourPoint red;
    red.SetRGB(1, 0, 0);
    EXPECT_EQ(red.Pixel().Value(), 0xFFFF0000u);
}

TEST(CColourHiTest, EveryOpaqueColourSurvivesAPixelRoundTrip)
{
    CColourPoint colour;
    for (uint32_t rgb = 0; rgb < 0x1000000u; rgb += kColourStride)
    {
        const uint32_t pixel = 0xFF000000u | rgb;
        colour.SetPixel(CPixel(pixel));
        // A plain comparison keeps the loop quick, and FAIL ends the test at the first wrong
        // colour instead of reporting millions.
        if (colour.Pixel().Value() != pixel)
            FAIL() << std::hex << pixel << " came back as " << colour.Pixel().Value();
    }
}

TEST(CColourHiTest, TheRecordHoldsTwoColoursAndTheMetallicValue)
{
    CColourHi record;
    EXPECT_EQ(record.m_colMain, CColourPoint());
    EXPECT_EQ(record.m_colSecondary, CColourPoint());
    EXPECT_EQ(record.m_rMetallic, 0.0f);
    // The fields are moved off their defaults before the copy, so a copy that was merely
    // default-built would not compare equal.
    record.m_colSecondary.SetPixel(CPixel(0xFF336699u));
    record.m_rMetallic = 0.5f;
    const CColourHi copy = record;
    EXPECT_EQ(copy, record);
    EXPECT_EQ(copy.m_colSecondary.Pixel().Value(), 0xFF336699u);
}
