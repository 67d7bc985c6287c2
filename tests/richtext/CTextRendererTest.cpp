#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CTextRenderer.h"
#include "TextLayoutSupport.h"
#include "TextRenderSupport.h"
#include "gCFont.h"

namespace
{
using rendertest::CFontTest;
using rendertest::Row;

// Synthetic fonts at 10 points: each character 5 pixels wide, ascent 7.5,
// descent 2.5; the line height, as drawn, 1.125 × 10 = 11.25.
class CTextRendererTest : public CFontTest
{
protected:
    CTextRendererTest() { m_Renderer.m_rPointHeight = 10; }
    CTextRenderer m_Renderer;
};

TEST(CTextRendererGamma, TablesFollowThePowerAndItsInverse)
{
    CTextRenderer::BuildGammaLUT(1.3f);
    for (int i = 0; i < 256; ++i)
    {
        const double x = double(float(i) / 255.0f);
        EXPECT_EQ(CTextRenderer::m_nGammaLUT[i], int(std::floor(std::pow(x, 1.3) * 255.0 + 0.5))) << i;
        EXPECT_EQ(CTextRenderer::m_nGammaLUTInv[i],
                  int(std::floor(std::pow(x, double(1.0f / 1.3f)) * 255.0 + 0.5)))
            << i;
    }
    const uint8_t first[] = {0, 0, 0, 1, 1, 2, 2, 2, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(CTextRenderer::m_nGammaLUT[i], first[i]);
    const uint8_t inverse[] = {0, 4, 6, 8, 10, 12};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(CTextRenderer::m_nGammaLUTInv[i], inverse[i]);
    EXPECT_EQ(CTextRenderer::m_nGammaLUT[128], 104);
    EXPECT_EQ(CTextRenderer::m_nGammaLUTInv[128], 150);
    EXPECT_EQ(CTextRenderer::m_nGammaLUT[255], 255);
    EXPECT_EQ(CTextRenderer::m_nGammaLUTInv[255], 255);
}

TEST_F(CTextRendererTest, TheStyledFaceIsLookedUpBeforeTheBareFamily)
{
    m_Renderer.m_fBold = 1;
    m_Renderer.m_fItalic = 1;
    ASSERT_EQ(m_Renderer.BuildFace(), 0);
    ASSERT_NE(m_Renderer.m_pFont, nullptr);
    EXPECT_EQ(m_Renderer.m_pFont->GetName(), gCString(u"Helvetica Bold Italic"));
    EXPECT_EQ(m_Renderer.m_rLineHeight, 11.25);

    // Only a failing look-up sends it to the bare family, which fails too
    // when no font at all can be made.
    m_Fonts.SetNoFonts(true);
    m_Renderer.m_csFontName = gCString(u"Optima");
    EXPECT_EQ(m_Renderer.BuildFace(), 24);
    const std::vector<gCString>& asked = m_Fonts.Requests();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[asked.size() - 2], gCString(u"Arial"));
    EXPECT_EQ(m_App.GetPool(eResourcePoolFonts)->GetSize(), 1);
    CImage image(4, 4);
    EXPECT_EQ(m_Renderer.RenderText(gCString(u"x"), &image, 0), 24);
    // A failure is never taken for a width or a height.
    EXPECT_EQ(m_Renderer.CalcTextWidth(gCString(u"x")), -24);
    EXPECT_EQ(m_Renderer.CalcTextHeight(gCString(u"x"), 100), -24);
}

TEST_F(CTextRendererTest, AnEmptyStringZeroesTheWholeImage)
{
    CImage image(6, 4);
    CImNav(&image).Fill(CPixel(0xFF123456u));
    m_Renderer.m_ptOrigin = gCRPoint(3, 2);
    ASSERT_EQ(m_Renderer.RenderText(gCString(), &image, 0), 0);
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(Row(image, y, 0), "......");
    EXPECT_EQ(m_Renderer.RenderText(gCString(u"a"), nullptr, 1), 0);
}

TEST_F(CTextRendererTest, TheFitFlagSizesTheImageToTheText)
{
    CImage image(1, 1);
    ASSERT_EQ(m_Renderer.RenderText(gCString(u"abc"), &image, 1), 0);
    // 15 wide: (15 + 0.5) rounded; one line of 11.25: 11.
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetHeight(), 11);
    ASSERT_EQ(m_Renderer.RenderText(gCString(u"abc\nde"), &image, 1), 0);
    EXPECT_EQ(image.GetHeight(), 23);
    // Wrapped at the image's width.
    m_Renderer.m_fWordWrap = 1;
    CImage narrow(12, 1);
    ASSERT_EQ(m_Renderer.RenderText(gCString(u"ab cd ef"), &narrow, 1), 0);
    EXPECT_EQ(narrow.GetWidth(), 11);
    EXPECT_EQ(narrow.GetHeight(), 34);
    EXPECT_EQ(m_Renderer.CalcTextHeight(gCString(u"ab cd ef"), 12), 34);
    EXPECT_EQ(m_Renderer.CalcTextHeight(gCString(u"ab cd ef"), 100), 11);
    EXPECT_EQ(m_Renderer.CalcTextWidth(gCString(u"ab cd ef")), 41);
    EXPECT_EQ(m_Renderer.CalcTextWidth(gCString()), 0);
}

TEST_F(CTextRendererTest, ColouredTextIsTheColourWithCoverageAsAlphaOnATransparentGround)
{
    CImage image(12, 12);
    CImNav(&image).Fill(CPixel(0xFF00FF00u));
    m_Renderer.m_pxColour = 0x80102030u;
    m_Renderer.m_ptOrigin = gCRPoint(1, 2);
    ASSERT_EQ(m_Renderer.RenderText(gCString(u"a b"), &image, 0), 0);
    // Above and left of the origin the image keeps its pixels. The boxes
    // of the glyphs lie in rows 2 + [0, 7.5), columns [1, 5) and [11, 15).
    EXPECT_EQ(rendertest::Pixel(image, 0, 5), 0xFF00FF00u);
    EXPECT_EQ(rendertest::Pixel(image, 5, 0), 0xFF00FF00u);
    EXPECT_EQ(rendertest::Pixel(image, 1, 2), 0x80102030u);
    EXPECT_EQ(rendertest::Pixel(image, 4, 9), 0x80102030u);
    EXPECT_EQ(rendertest::Pixel(image, 5, 5), 0x00102030u);
    EXPECT_EQ(rendertest::Pixel(image, 1, 10), 0x00102030u);
    EXPECT_EQ(Row(image, 5, 0x00102030u), "#####......#");

    CImage8 coverage(12, 12);
    m_Renderer.m_ptOrigin = gCRPoint(0, 0);
    ASSERT_EQ(m_Renderer.RenderText(gCString(u"a b"), &coverage, 0), 0);
    CImNav8 nav(&coverage);
    EXPECT_EQ(nav.Row(0)[0], 255);
    EXPECT_EQ(nav.Row(0)[4], 0);
    EXPECT_EQ(nav.Row(7)[10], 255);
    EXPECT_EQ(nav.Row(8)[10], 0);
}

TEST_F(CTextRendererTest, TextTallerThanTheImageIsClippedFromItsTopLeftNotDropped)
{
    // Lines 10 pixels tall, 11.25 apart: the boxes of the first line lie in
    // rows [0, 8), those of the second in rows [12, 19).
    struct SCase
    {
        int32_t nHeight;
        int32_t nLastInkedRow;
    };
    for (const SCase c : {SCase{5, 4}, SCase{14, 13}})
    {
        SCOPED_TRACE(c.nHeight);
        CImage8 image(12, c.nHeight);
        ASSERT_EQ(m_Renderer.RenderText(gCString(u"ab\ncd"), &image, 0), 0);
        CImNav8 nav(&image);
        for (int32_t y = 0; y < c.nHeight; ++y)
        {
            const bool inked = y < 8 || (y >= 12 && y <= c.nLastInkedRow);
            EXPECT_EQ(nav.Row(y)[0], inked ? 255 : 0) << y;
            EXPECT_EQ(nav.Row(y)[4], 0) << y;
            EXPECT_EQ(nav.Row(y)[5], inked ? 255 : 0) << y;
        }
    }
}

TEST_F(CTextRendererTest, CharacterPositionsStartAtZero)
{
    long positions[5] = {-1, -1, -1, -1, -7};
    ASSERT_EQ(m_Renderer.CharPositions(gCString(u"abc"), positions, 0), 0);
    EXPECT_EQ(std::vector<long>(positions, positions + 5), (std::vector<long>{0, 5, 10, 15, -7}));
    long untouched[1] = {-3};
    ASSERT_EQ(m_Renderer.CharPositions(gCString(), untouched, 0), 0);
    EXPECT_EQ(untouched[0], -3);
}

TEST_F(CTextRendererTest, LinesBreakAtTheirEndsAfterBreakCharactersOrWhereTheyStopFitting)
{
    const std::u16string a64(64, u'a');
    const std::u16string spaced = u"aaaaaaaaa " + std::u16string(54, u'a');
    struct SCase
    {
        std::u16string text;
        long width;
        long breakAt;
    };
    const SCase cases[] = {
        {u"abc", 100, 3},            // its terminating 0
        {u"ab\ncd", 100, 2},         // LF
        {u"ab\rcd", 100, 2},         // CR
        {u"abc def", 27, 4},         // after the space: 20 of 25 used
        {u"a-b", 13, 2},             // after the hyphen
        {u"a-b", 12, 1},             // the hyphen itself does not fit
        {u"abcdefgh", 22, 3},        // no break: the first that reaches 20
        {u"abcdefgh", 5, 0},         // even the first does not fit
        {u"abc", 18, 3},             // 15 of 16: 2 pixels less than given
        {u"abc", 17, 2},             // 15 of 15 does not fit
        {a64 + u" bc", 1000, 67},    // a second chunk that ends at the 0
        {a64 + u"bbbb", 330, 65},    // 320 of 328: the second chunk overflows
        {spaced + u"bbbb", 330, 10}, // the first chunk's break stands
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " in " + std::to_string(c.width));
        EXPECT_EQ(m_Renderer.CalcBreakCharPos(c.text.c_str(), c.width), c.breakAt);
    }
}

// Layout reals to pixels: halves away from zero, and a stored text's absurd
// sizes held to a billion pixels instead of overflowing the conversion.
TEST(TextLayoutRounding, HalvesGoAwayFromZeroAndAbsurdValuesAreHeld)
{
    struct Case
    {
        double value;
        long pixels;
    };
    const Case cases[] = {
        {0.5, 1}, {-0.5, -1}, {1.49, 1}, {-2.5, -3}, {1.4e23, 1000000000}, {-1e300, -1000000000},
        {std::numeric_limits<double>::infinity(), 1000000000}, {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfAway(c.value), c.pixels) << c.value;
}
} // namespace
