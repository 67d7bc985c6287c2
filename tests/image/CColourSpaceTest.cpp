/*
 * Holds the colour conversions to three kinds of reference: a table of results from Python's
 * colorsys, values worked out by hand, and round trips that must land where they began.
 * ReadColorsys loads the table from a text file, and its test compares both directions row by row.
 * Later tests take the 8-bit side through CPixel, whose packed value has alpha in the top byte,
 * then red, green and blue. The last test demands that the fast powers equal std::pow bit for bit.
 */
#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CColourSpace.h"
#include "CPixel.h"

namespace
{
// Hues lie on a circle: 0.9999999 and 0.0000001 are neighbours.
float HueDistance(float a, float b)
{
    // Expects hues in 0..1 and gives 0 to 0.5. For the pair above d is about 0.9999998, so the
    // short way round, 0.0000002, is returned.
    float d = std::fabs(a - b);
    return d > 0.5f ? 1.0f - d : d;
}

struct SColorsysRow
{
    // The order is that of the columns in a line. Each rgbFrom triple is the expected result for
    // the hls or hsv triple before it, so the way back has its own reference.
    float rgb[3], hls[3], rgbFromHls[3], hsv[3], rgbFromHsv[3];
};

std::vector<SColorsysRow> ReadColorsys()
{
    // A file that cannot be opened gives an empty vector, not an error; the caller's check of the
    // row count catches it.
    std::vector<SColorsysRow> rows;
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/image/colorsys.txt");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        // Makes the decimal sign a point, whatever the global locale says.
        fields.imbue(std::locale::classic());
        SColorsysRow r;
        float* all[] = {r.rgb, r.hls, r.rgbFromHls, r.hsv, r.rgbFromHsv};
        for (float* group : all)
            for (int k = 0; k < 3; ++k)
                fields >> group[k];
        // After a failed read the later ones do nothing, so one check covers all fifteen numbers.
        // A short or malformed line is dropped and shows up as a missing row.
        if (fields)
            rows.push_back(r);
    }
    return rows;
}

TEST(CColourSpace, HlsAndHsvAgreeWithPythonColorsys)
{
    const std::vector<SColorsysRow> rows = ReadColorsys();
    // Has to stop the test: without rows the loop below would pass and compare nothing.
    ASSERT_EQ(rows.size(), 1000u);
    const float tolerance = 1e-6f;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const SColorsysRow& r = rows[i];
        SCOPED_TRACE(i);
        float h, l, s, v, red, green, blue;
        CColourSpace::RGBtoHLS(r.rgb[0], r.rgb[1], r.rgb[2], h, l, s);
        EXPECT_LE(HueDistance(h, r.hls[0]), tolerance);
        EXPECT_NEAR(l, r.hls[1], tolerance);
        EXPECT_NEAR(s, r.hls[2], tolerance);
        // Starts from the table's HLS, not from the values just computed, so errors in the two
        // directions cannot cancel out.
        CColourSpace::HLStoRGB(r.hls[0], r.hls[1], r.hls[2], red, green, blue);
        EXPECT_NEAR(red, r.rgbFromHls[0], tolerance);
        EXPECT_NEAR(green, r.rgbFromHls[1], tolerance);
        EXPECT_NEAR(blue, r.rgbFromHls[2], tolerance);

        CColourSpace::RGBtoHSV(r.rgb[0], r.rgb[1], r.rgb[2], h, s, v);
        EXPECT_LE(HueDistance(h, r.hsv[0]), tolerance);
        EXPECT_NEAR(s, r.hsv[1], tolerance);
        EXPECT_NEAR(v, r.hsv[2], tolerance);
        CColourSpace::HSVtoRGB(r.hsv[0], r.hsv[1], r.hsv[2], red, green, blue);
        EXPECT_NEAR(red, r.rgbFromHsv[0], tolerance);
        EXPECT_NEAR(green, r.rgbFromHsv[1], tolerance);
        EXPECT_NEAR(blue, r.rgbFromHsv[2], tolerance);
    }
}

TEST(CColourSpace, GreyHasNoHueOrSaturation)
{
    for (float g : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        // No conversion here should give -1, so an output left unwritten by the first call fails
        // its check.
        float h = -1, l = -1, s = -1, v = -1;
        CColourSpace::RGBtoHLS(g, g, g, h, l, s);
        EXPECT_EQ(h, 0.0f);
        EXPECT_EQ(s, 0.0f);
        EXPECT_EQ(l, g);
        CColourSpace::RGBtoHSV(g, g, g, h, s, v);
        EXPECT_EQ(h, 0.0f);
        EXPECT_EQ(s, 0.0f);
        EXPECT_EQ(v, g);
        float r, gr, b;
        // At saturation 0 the hue must not matter: 0.7 here and 0.3 below still give three
        // channels exactly equal to g.
        CColourSpace::HLStoRGB(0.7f, g, 0.0f, r, gr, b);
        EXPECT_TRUE(r == g && gr == g && b == g);
        CColourSpace::HSVtoRGB(0.3f, 0.0f, g, r, gr, b);
        EXPECT_TRUE(r == g && gr == g && b == g);
    }
}

TEST(CColourSpace, HuesOfPrimaries)
{
    // Hues are fractions of the circle: cyan at 180 degrees is 0.5, blue at 240 is 2/3. Magenta
    // gives (0 - 1) / 6 = -1/6, and adding 1 makes 5/6.
    struct
    {
        float r, g, b;
        float hlsHue, lightness, hlsSat;
        float hsvHue, hsvSat, value;
    } cases[] = {
        {1, 0, 0, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f},
        {0, 1, 1, 0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f},
        {0, 0, 1, 2.0f / 3.0f, 0.5f, 1.0f, 2.0f / 3.0f, 1.0f, 1.0f},
        // The red branch's negative hue wrapped by 1.
        {1, 0, 1, 5.0f / 6.0f, 0.5f, 1.0f, 5.0f / 6.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "rgb " << c.r << "," << c.g << "," << c.b);
        float h, l, s, v;
        CColourSpace::RGBtoHLS(c.r, c.g, c.b, h, l, s);
        // Thirds and sixths have no exact float, so hues get a tolerance; the other expected
        // values are exact.
        EXPECT_NEAR(h, c.hlsHue, 1e-6);
        EXPECT_EQ(l, c.lightness);
        EXPECT_EQ(s, c.hlsSat);
        CColourSpace::RGBtoHSV(c.r, c.g, c.b, h, s, v);
        EXPECT_NEAR(h, c.hsvHue, 1e-6);
        EXPECT_EQ(s, c.hsvSat);
        EXPECT_EQ(v, c.value);
    }
    // Hue 1 is the same point on the circle as hue 0 and must give identical floats, not fall into
    // a sector past the last.
    float r0, g0, b0, r1, g1, b1;
    CColourSpace::HSVtoRGB(0.0f, 0.8f, 0.9f, r0, g0, b0);
    CColourSpace::HSVtoRGB(1.0f, 0.8f, 0.9f, r1, g1, b1);
    EXPECT_TRUE(r0 == r1 && g0 == g1 && b0 == b1);
}

TEST(CColourSpace, WhiteAndBlackInXyzAndLab)
{
    const C3RPoint white = CColourSpace::RGBtoXYZ(1, 1, 1);
    EXPECT_FLOAT_EQ(white.x, 0.9505f);
    EXPECT_FLOAT_EQ(white.y, 1.0f);
    EXPECT_FLOAT_EQ(white.z, 1.089f);
    float l, a, b;
    CColourSpace::RGBtoLAB(1, 1, 1, l, a, b);
    // L runs from 0 to 1 here, not to the usual 100. White is the reference point of Lab, so its a
    // and b vanish up to rounding.
    EXPECT_NEAR(l, 1.0f, 1e-5);
    EXPECT_NEAR(a, 0.0f, 1e-4);
    EXPECT_NEAR(b, 0.0f, 1e-4);
    CColourSpace::RGBtoLAB(0, 0, 0, l, a, b);
    EXPECT_NEAR(l, 0.0f, 1e-6);
}

TEST(CColourSpace, LabRoundTripAndClamping)
{
    for (float r : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f})
        for (float g : {0.0f, 0.3f, 0.7f, 1.0f})
            for (float b : {0.0f, 0.1f, 0.6f, 1.0f})
            {
                float l, la, lb, r2, g2, b2;
                CColourSpace::RGBtoLAB(r, g, b, l, la, lb);
                CColourSpace::LABtoRGB(l, la, lb, r2, g2, b2);
                // The four-digit matrices leave a little at the dark end.
                EXPECT_NEAR(r2, r, 1e-3);
                EXPECT_NEAR(g2, g, 1e-3);
                EXPECT_NEAR(b2, b, 1e-3);
            }
    float r, g, b;
    CColourSpace::XYZtoRGB(C3RPoint(3, 3, 3), r, g, b);
    EXPECT_TRUE(r == 1 && g == 1 && b == 1);
    CColourSpace::XYZtoRGB(C3RPoint(-1, -1, -1), r, g, b);
    EXPECT_TRUE(r == 0 && g == 0 && b == 0);
    // Pure X is no colour inside the RGB cube.
    CColourSpace::XYZtoRGB(C3RPoint(1, 0, 0), r, g, b);
    // Channels are clamped one by one: red ends at 1, green at 0, and blue keeps a value between.
    EXPECT_TRUE(r == 1 && g == 0 && b > 0 && b < 1);
}

TEST(CColourSpace, Cmyk)
{
    float c, m, y, k;
    // k is 1 minus the largest channel, 1 - 0.6 = 0.4. The inks are not divided by 1 - k: c = 1 -
    // 0.2 - 0.4 = 0.4, m = 0.2 and y = 0.
    CColourSpace::RGBtoCMYK(0.2f, 0.4f, 0.6f, c, m, y, k);
    EXPECT_FLOAT_EQ(k, 0.4f);
    EXPECT_FLOAT_EQ(c, 0.4f);
    EXPECT_FLOAT_EQ(m, 0.2f);
    EXPECT_NEAR(y, 0.0f, 1e-7);
    float r, g, b;
    CColourSpace::CMYKtoRGB(c, m, y, k, r, g, b);
    EXPECT_NEAR(r, 0.2f, 1e-6);
    EXPECT_NEAR(g, 0.4f, 1e-6);
    EXPECT_NEAR(b, 0.6f, 1e-6);
    // Not clamped.
    CColourSpace::CMYKtoRGB(0.8f, 0, 0, 0.5f, r, g, b);
    // 1 - 0.8 - 0.5 is about -0.3, and it comes out as it is.
    EXPECT_LT(r, 0.0f);
}

TEST(CColourSpace, ScaledLabOfEveryPixelLiesInTheUnitBox)
{
    // The extremes of a and b lie on the cube's edges: walk all twelve, and a
    // coarse grid inside.
    std::vector<uint32_t> pixels;
    for (uint32_t v = 0; v < 256; ++v)
        for (uint32_t e = 0; e < 12; ++e)
        {
            // The low two bits of e choose the fixed channels and e / 4 the running one. For e = 6
            // green runs while blue stays 0 and red 255: the edge from red to yellow.
            const uint32_t fixedA = (e & 1) ? 255 : 0, fixedB = (e & 2) ? 255 : 0;
            const uint32_t axis = e / 4;
            uint32_t c[3];
            c[axis] = v;
            c[(axis + 1) % 3] = fixedA;
            c[(axis + 2) % 3] = fixedB;
            pixels.push_back(c[0] << 16 | c[1] << 8 | c[2]);
        }
    // Steps of 15 reach 255 exactly. These pixels carry alpha 0x80, those on the edges alpha 0.
    for (uint32_t r = 0; r < 256; r += 15)
        for (uint32_t g = 0; g < 256; g += 15)
            for (uint32_t b = 0; b < 256; b += 15)
                pixels.push_back(0x80000000u | r << 16 | g << 8 | b);
    for (uint32_t p : pixels)
    {
        float l, a, b;
        CColourSpace::ScaledPixeltoLAB(p, l, a, b);
        ASSERT_TRUE(l >= 0 && l <= 1 && a >= 0 && a <= 1 && b >= 0 && b <= 1)
            << std::hex << p << " " << l << " " << a << " " << b;
        CPixel back;
        CColourSpace::ScaledLABtoPixel(l, a, b, back);
        // The way back yields an opaque pixel, whatever alpha p had.
        EXPECT_EQ(back.A(), 255u);
        // The way back lands on the same pixel, give or take a step.
        EXPECT_NEAR(double(back.R()), double((p >> 16) & 0xFF), 1.0) << std::hex << p;
        EXPECT_NEAR(double(back.G()), double((p >> 8) & 0xFF), 1.0) << std::hex << p;
        EXPECT_NEAR(double(back.B()), double(p & 0xFF), 1.0) << std::hex << p;
    }
}

TEST(CPixel, SetHLS)
{
    CPixel grey(0x12345678);
    grey.SetHLS(0.3f, 0.5f, 0.0f);
    // 127.5 goes up; alpha stays.
    EXPECT_EQ(grey.Value(), 0x12808080u);
    CPixel red(0xFF000000);
    red.SetHLS(0.0f, 0.5f, 1.0f);
    EXPECT_EQ(red.Value(), 0xFFFF0000u);
    // Back from the HLS of any 8-bit colour.
    for (uint32_t r = 0; r < 256; r += 17)
        for (uint32_t g = 0; g < 256; g += 17)
            for (uint32_t b = 0; b < 256; b += 17)
            {
                // Steps of 17 give 16 levels a channel, 0 and 255 included. No step of difference
                // is allowed here, unlike in the Lab test.
                float h, l, s;
                CColourSpace::RGBtoHLS(r / 255.0f, g / 255.0f, b / 255.0f, h, l, s);
                CPixel p(0x40000000);
                p.SetHLS(h, l, s);
                EXPECT_EQ(p.Value(), 0x40000000u | r << 16 | g << 8 | b);
            }
}
} // namespace

TEST(CColourSpace, FastPowersGiveStdPowsFloats)
{
    // Every 13th float from 0.001 to 16 (all the conversions reach, and
    // beyond), plus the bounds where the estimate hands over to std::pow.
    struct SPower
    {
        const char* name;
        float (*fast)(float);
        // Rounded to float first and then widened, so it is not quite 1/3 or 1/2.4. An exact third
        // could change the last bit of some results.
        double exponent;
    };
    const SPower powers[] = {{"PowThird", &CColourSpace::PowThird, double(1.0f / 3.0f)},
                             {"PowGamma", &CColourSpace::PowGamma, double(1.0f / 2.4f)}};
    for (const SPower& p : powers)
    {
        SCOPED_TRACE(p.name);
        long mismatches = 0;
        // Counts every mismatch but prints the first five, as a broken estimate could fail
        // millions of times.
        const auto check = [&](float x) {
            const float want = float(std::pow(double(x), p.exponent));
            const float got = p.fast(x);
            if (std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(want) && ++mismatches <= 5)
                ADD_FAILURE() << std::hexfloat << "x " << x << ": " << got << ", want " << want;
        };
        // Positive floats sort like their bit patterns, so adding 13 to the bits moves 13 floats
        // on. That makes about nine million values for each power.
        for (uint32_t bits = std::bit_cast<uint32_t>(0.001f); bits <= std::bit_cast<uint32_t>(16.0f);
             bits += 13)
            check(std::bit_cast<float>(bits));
        for (float x : {1e-30f, 1.0001e-30f, 1e30f, 3e38f, 1.0f, 0.125f, 8.0f})
            check(x);
        EXPECT_EQ(mismatches, 0);
    }
}
