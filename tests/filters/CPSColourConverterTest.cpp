/*
 * Tests colour conversion at three levels: the converter itself on component, 8-bit and 16-bit
 * samples, the colour services callback of the filter, and the colour objects of the suite. The
 * levels scale their numbers differently, hue above all, and report an unsupported space with
 * different codes. Known values pin down each direction, a grid of colours bounds the rounding
 * loss, and preset marker values show what a call wrote and what it left alone. The callback works
 * on the filter's static record, which its test saves and restores.
 */
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "CPSColorSpaceSuite.h"
#include "CPSColourConverter.h"
#include "CPSFilter.h"

namespace
{
using CC = CPSColourConverter;

// One colour as RGB from 0 to 255 and as it should read in the given space. Halves round up: for
// 128, 64, 64 the HSB saturation is 64 / 128 × 255 = 127.5 and is stored as 128. Grey uses only
// the first component: red gives 0.299 × 255 = 76.2, so 76.
struct ColourConverterCase
{
    int16_t space;
    int16_t rgb[3];
    int16_t expected[3];
};

// Reference values worked out from the sRGB and CIE L*a*b* (D65) formulas:
// hue in degrees, the rest scaled to 0..255, L* × 2.55.
const ColourConverterCase kColourConverterKnown[] = {
    {CC::kHSBSpace, {255, 0, 0}, {0, 255, 255}},
    {CC::kHSBSpace, {0, 255, 0}, {120, 255, 255}},
    {CC::kHSBSpace, {0, 0, 255}, {240, 255, 255}},
    {CC::kHSBSpace, {128, 64, 64}, {0, 128, 128}},
    {CC::kHSBSpace, {255, 255, 255}, {0, 0, 255}},
    {CC::kHSLSpace, {255, 0, 0}, {0, 255, 128}},
    {CC::kHSLSpace, {0, 0, 255}, {240, 255, 128}},
    {CC::kHSLSpace, {255, 255, 0}, {60, 255, 128}},
    {CC::kHSLSpace, {64, 64, 64}, {0, 0, 64}},
    {CC::kLabSpace, {255, 255, 255}, {255, 0, 0}},
    {CC::kLabSpace, {0, 0, 0}, {0, 0, 0}},
    {CC::kLabSpace, {255, 0, 0}, {136, 80, 67}},
    {CC::kLabSpace, {0, 255, 0}, {224, -86, 83}},
    {CC::kLabSpace, {0, 0, 255}, {82, 79, -108}},
    {CC::kLabSpace, {128, 128, 128}, {137, 0, 0}},
    {CC::kGraySpace, {255, 0, 0}, {76, 0, 0}},
    {CC::kGraySpace, {0, 255, 0}, {150, 0, 0}},
    {CC::kGraySpace, {200, 200, 200}, {200, 0, 0}},
};
} // namespace

TEST(ColourConverter, ComponentsMatchKnownValuesBothWays)
{
    for (const auto& c : kColourConverterKnown)
    {
        // None of the spaces here uses a fourth component. It starts at 99 so that the check below
        // proves it is set to 0.
        int16_t v[4] = {c.rgb[0], c.rgb[1], c.rgb[2], 99};
        ASSERT_EQ(CC::ConvertComponents(CC::kRGBSpace, c.space, v), noErr) << c.space;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v[i], c.expected[i]) << "space " << c.space << " rgb " << c.rgb[0] << "," << c.rgb[1] << ","
                                           << c.rgb[2] << " component " << i;
        EXPECT_EQ(v[3], 0);
        // Back from the rounded components: near where it began (whole
        // units of a* and b* move the saturated primaries a few steps).
        ASSERT_EQ(CC::ConvertComponents(c.space, CC::kRGBSpace, v), noErr);
        const int slack = c.space == CC::kLabSpace ? 7 : 1;
        // Grey cannot lead back to the colour: red becomes 76 and would return as 76, 76, 76.
        if (c.space != CC::kGraySpace)
        {
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(v[i] - c.rgb[i]), slack) << "space " << c.space << " component " << i;
        }
    }
}

// Steps of 15 run from 0 to 255 exactly, so both ends are included: 18 values a channel and 5832
// colours for each space.
TEST(ColourConverter, EveryColourOfAGridSurvivesARoundTrip)
{
    // Hue in whole degrees moves a saturated channel by up to 255/60 per
    // degree. a* and b* in whole units, and L* in steps of 100/255, move a
    // saturated blue or violet by several steps of each channel, the
    // steepest part of the sRGB curve lying near black. The 16-bit forms
    // keep finer steps.
    struct
    {
        int16_t space;
        int componentsSlack;
        int eightBitSlack;
    } const spaces[] = {{CC::kHSBSpace, 3, 3}, {CC::kHSLSpace, 3, 3}, {CC::kLabSpace, 7, 7}};
    for (const auto& s : spaces)
        for (int r = 0; r < 256; r += 15)
            for (int g = 0; g < 256; g += 15)
                for (int b = 0; b < 256; b += 15)
                {
                    int16_t v[4] = {int16_t(r), int16_t(g), int16_t(b), 0};
                    ASSERT_EQ(CC::ConvertComponents(CC::kRGBSpace, s.space, v), noErr);
                    ASSERT_EQ(CC::ConvertComponents(s.space, CC::kRGBSpace, v), noErr);
                    // The limit is on the sum over the three channels, so one channel may be off
                    // by more than the slack if the others make up for it.
                    EXPECT_LE(std::abs(v[0] - r) + std::abs(v[1] - g) + std::abs(v[2] - b), 3 * s.componentsSlack)
                        << s.space << ": " << r << "," << g << "," << b;

                    // The 8-bit form works on pixels of four samples. The last one is left as it
                    // is, where the component form sets it to 0.
                    uint8_t c8[8] = {uint8_t(r), uint8_t(g), uint8_t(b), 7, 0, 0, 0, 0};
                    ASSERT_EQ(CC::Convert8(CC::kRGBSpace, s.space, c8, 1), noErr);
                    ASSERT_EQ(CC::Convert8(s.space, CC::kRGBSpace, c8, 1), noErr);
                    EXPECT_LE(std::abs(c8[0] - r) + std::abs(c8[1] - g) + std::abs(c8[2] - b), 3 * s.eightBitSlack)
                        << s.space << ": " << r << "," << g << "," << b;
                    EXPECT_EQ(c8[3], 7) << "the fourth sample is not touched";

                    // Multiplying by 128 takes 255 to 32640, just under the top of the 16-bit
                    // scale. The allowed error of 40 is less than a third of one 8-bit step.
                    uint16_t c16[4] = {uint16_t(r * 128), uint16_t(g * 128), uint16_t(b * 128), 0};
                    ASSERT_EQ(CC::Convert16(CC::kRGBSpace, s.space, c16, 1), noErr);
                    ASSERT_EQ(CC::Convert16(s.space, CC::kRGBSpace, c16, 1), noErr);
                    for (int i = 0; i < 3; ++i)
                        EXPECT_LE(std::abs(int(c16[i]) - int((i == 0 ? r : i == 1 ? g : b) * 128)), 40)
                            << s.space << ": " << r << "," << g << "," << b;
                }
    // A grey keeps its value exactly.
    for (int k = 0; k < 256; ++k)
    {
        // Only the first component counts for grey. The trip to RGB fills all three with k, and
        // the way back must give k again.
        int16_t v[4] = {int16_t(k), 0, 0, 0};
        ASSERT_EQ(CC::ConvertComponents(CC::kGraySpace, CC::kRGBSpace, v), noErr);
        EXPECT_TRUE(v[0] == k && v[1] == k && v[2] == k) << k;
        ASSERT_EQ(CC::ConvertComponents(CC::kRGBSpace, CC::kGraySpace, v), noErr);
        EXPECT_EQ(v[0], k);
    }
}

TEST(ColourConverter, SpacesItCannotConvertAreRefusedWithTheColourUntouched)
{
    for (int16_t space : {int16_t(CC::kCMYKSpace), int16_t(CC::kXYZSpace), int16_t(7), int16_t(-2)})
    {
        int16_t v[4] = {10, 20, 30, 40};
        // The space is tried as a target and then as a source, since each end has to be checked
        // before the colour is touched.
        EXPECT_EQ(CC::ConvertComponents(CC::kRGBSpace, space, v), errPlugInHostInsufficient) << space;
        EXPECT_EQ(CC::ConvertComponents(space, CC::kHSBSpace, v), errPlugInHostInsufficient) << space;
        EXPECT_TRUE(v[0] == 10 && v[1] == 20 && v[2] == 30 && v[3] == 40) << space;
        uint8_t c8[4] = {10, 20, 30, 40};
        // The suite reports the refusal with its own code, not with the one the converter gives.
        EXPECT_EQ(CPSColorSpaceSuite::Convert8(space, CC::kRGBSpace, c8, 1), kPIChannelPortNotImplemented);
        uint16_t c16[4] = {10, 20, 30, 40};
        EXPECT_EQ(CPSColorSpaceSuite::Convert16(CC::kRGBSpace, space, c16, 1), kPIChannelPortNotImplemented);
        EXPECT_TRUE(c8[0] == 10 && c16[0] == 10 && c8[2] == 30 && c16[2] == 30);
    }
    // The same space is answered as it stands, whatever it is.
    int16_t v[4] = {10, 20, 30, 40};
    // Equal spaces succeed even where no conversion exists, so that check has to come before the
    // one for supported spaces. The fourth component stays too, since nothing is converted.
    EXPECT_EQ(CC::ConvertComponents(CC::kCMYKSpace, CC::kCMYKSpace, v), noErr);
    EXPECT_EQ(v[3], 40);
    uint8_t c8[4] = {};
    // A null buffer with a count of one and a negative count are both parameter errors.
    EXPECT_EQ(CPSColorSpaceSuite::Convert8(CC::kRGBSpace, CC::kLabSpace, nullptr, 1), paramErr);
    EXPECT_EQ(CPSColorSpaceSuite::Convert8(CC::kRGBSpace, CC::kLabSpace, c8, -1), paramErr);
}

TEST(ColourConverter, ColourServicesAnswerInTheAskedSpace)
{
    CPSFilter filter;
    // The callback finds its filter and the current colours in static members, so both are saved
    // here and put back at the end. The test uses only EXPECT checks: a failing ASSERT would
    // return before the restoring lines.
    CPSFilter* before = CPSFilter::m_pThisFilter;
    CPSFilter::m_pThisFilter = &filter;
    const uint8_t foreBefore[3] = {CPSFilter::m_sFRec.foreColor[0], CPSFilter::m_sFRec.foreColor[1],
                                   CPSFilter::m_sFRec.foreColor[2]};
    CPSFilter::m_sFRec.foreColor[0] = 0, CPSFilter::m_sFRec.foreColor[1] = 0, CPSFilter::m_sFRec.foreColor[2] = 255;

    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    // Starts as 1 so that the 0 checked after the call must have been written.
    info.resultGamutInfoValid = 1;

    // Convert: pure blue given in HSB, asked for in L*a*b*.
    info.selector = 1;
    info.sourceSpace = CC::kHSBSpace;
    info.resultSpace = CC::kLabSpace;
    info.colorComponents[0] = 240, info.colorComponents[1] = 255, info.colorComponents[2] = 255;
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(&info), noErr);
    EXPECT_EQ(info.colorComponents[0], 82);
    EXPECT_EQ(info.colorComponents[1], 79);
    EXPECT_EQ(info.colorComponents[2], -108);
    EXPECT_EQ(info.resultSpace, CC::kLabSpace);
    EXPECT_EQ(info.resultGamutInfoValid, 0);

    // The current colour asked for in HSL, then in the chosen space (RGB).
    info.selector = 3;
    info.selectorParameter.specialColorID = 0;
    info.resultSpace = CC::kHSLSpace;
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(&info), noErr);
    EXPECT_EQ(info.colorComponents[0], 240);
    EXPECT_EQ(info.colorComponents[1], 255);
    EXPECT_EQ(info.colorComponents[2], 128);
    // The chosen space is resolved to a real one, and the caller learns which from the result
    // space.
    info.resultSpace = CC::kChosenSpace;
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(&info), noErr);
    EXPECT_EQ(info.resultSpace, CC::kRGBSpace);
    EXPECT_EQ(info.colorComponents[2], 255);

    // Ensure and return directly: HSL into RGB, and RGB into grey.
    info.sourceSpace = CC::kHSLSpace;
    info.colorComponents[0] = 120, info.colorComponents[1] = 255, info.colorComponents[2] = 128;
    // Converts in place and changes the source space along with the components, so the structure
    // goes on describing its own colour.
    EXPECT_EQ(CPSColorSpaceSuite::EnsureSpaceRGB(info), noErr);
    EXPECT_EQ(info.sourceSpace, CC::kRGBSpace);
    // Lightness 128 lies a hair above the middle.
    EXPECT_EQ(info.colorComponents[0], 1);
    EXPECT_EQ(info.colorComponents[1], 255);
    EXPECT_EQ(info.colorComponents[2], 1);
    // Works from the RGB colour just made: 0.299 + 149.685 + 0.114 is 150.1, so 150.
    info.resultSpace = CC::kGraySpace;
    EXPECT_EQ(CPSColorSpaceSuite::SetReturnColourSpace(info), noErr);
    EXPECT_EQ(info.colorComponents[0], 150);

    // A CMYK answer is refused and the colour stays as it was.
    info.selector = 3;
    info.resultSpace = CC::kCMYKSpace;
    // A marker: both refusals below must leave it in place, the first for the result space and the
    // second for the source space.
    info.colorComponents[0] = 5;
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(&info), errPlugInHostInsufficient);
    EXPECT_EQ(info.colorComponents[0], 5);
    info.selector = 1;
    info.sourceSpace = CC::kXYZSpace;
    info.resultSpace = CC::kRGBSpace;
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(&info), errPlugInHostInsufficient);
    EXPECT_EQ(info.colorComponents[0], 5);

    std::memcpy(CPSFilter::m_sFRec.foreColor, foreBefore, 3);
    CPSFilter::m_pThisFilter = before;
}

// A colour object remembers the space it was filled in. Reading it in another space converts the
// answer and leaves the object as it was.
TEST(ColourConverter, AColourOfTheSuiteKeepsItsSpaceAndAnswersInAnother)
{
    ColorID colour = nullptr;
    ASSERT_EQ(CPSColorSpaceSuite::Make(&colour), 0);
    int16_t space = 99;
    uint8_t c[4] = {9, 9, 9, 9};
    ASSERT_EQ(CPSColorSpaceSuite::GetNativeSpace(colour, &space), 0);
    EXPECT_EQ(space, CC::kRGBSpace) << "a new colour is RGB black";
    // Black has no hue or saturation, and both are answered as 0. The pointer for the gamut answer
    // may be null.
    ASSERT_EQ(CPSColorSpaceSuite::ExtractComponents(colour, CC::kHSBSpace, &c[0], &c[1], &c[2], &c[3], nullptr), 0);
    EXPECT_TRUE(c[0] == 0 && c[1] == 0 && c[2] == 0);

    // Pure green in HSB (hue a third of the way round, as 85 of 255).
    ASSERT_EQ(CPSColorSpaceSuite::StuffComponents(colour, CC::kHSBSpace, 85, 255, 255, 0), 0);
    ASSERT_EQ(CPSColorSpaceSuite::GetNativeSpace(colour, &space), 0);
    EXPECT_EQ(space, CC::kHSBSpace);
    Boolean inGamut = 0;
    ASSERT_EQ(CPSColorSpaceSuite::ExtractComponents(colour, CC::kRGBSpace, &c[0], &c[1], &c[2], &c[3], &inGamut), 0);
    EXPECT_TRUE(c[0] == 0 && c[1] == 255 && c[2] == 0) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
    EXPECT_EQ(inGamut, 1);
    // Here the chosen space is the colour's own, so the components come back as they were put in.
    // In the callback above it stood for RGB.
    ASSERT_EQ(CPSColorSpaceSuite::ExtractComponents(colour, CC::kChosenSpace, &c[0], &c[1], &c[2], &c[3], nullptr), 0);
    EXPECT_TRUE(c[0] == 85 && c[1] == 255 && c[2] == 255);

    // What cannot be converted is refused and changes nothing.
    EXPECT_EQ(CPSColorSpaceSuite::StuffComponents(colour, CC::kCMYKSpace, 1, 2, 3, 4), kPIChannelPortNotImplemented);
    ASSERT_EQ(CPSColorSpaceSuite::GetNativeSpace(colour, &space), 0);
    EXPECT_EQ(space, CC::kHSBSpace);
    // The output bytes still hold the answer of the last successful call, which shows that a
    // refusal writes none of them.
    EXPECT_EQ(CPSColorSpaceSuite::ExtractComponents(colour, CC::kXYZSpace, &c[0], &c[1], &c[2], &c[3], nullptr),
              kPIChannelPortNotImplemented);
    EXPECT_TRUE(c[0] == 85 && c[1] == 255 && c[2] == 255);
    EXPECT_EQ(CPSColorSpaceSuite::StuffComponents(nullptr, CC::kRGBSpace, 1, 2, 3, 4), paramErr);
    EXPECT_EQ(CPSColorSpaceSuite::GetNativeSpace(colour, nullptr), paramErr);
    EXPECT_EQ(CPSColorSpaceSuite::Delete(&colour), 0);
}
