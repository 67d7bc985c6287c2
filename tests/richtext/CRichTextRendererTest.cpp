/*
 * Checks the layout and drawing of rich text with synthetic fonts, whose fixed metrics allow
 * expected widths and pixels to be worked out by hand. The tests go from measuring a line and the
 * whole text area, through cutting lines into segments and placing characters, to blending a
 * segment and drawing whole texts into small images. Targets are filled with white first, because
 * Row marks a pixel by whether it differs from that colour. The last tests cover missing fonts and
 * segment images that are too large.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CPixel.h"
#include "CRichTextRenderer.h"
#include "RichTextFixtures.h"
#include "TextRenderSupport.h"

namespace
{
using namespace richtext_test;
using rendertest::CFontTest;
using rendertest::Row;

// Runs of the default size, 16 points: with the synthetic fonts each
// character advances 8, the ascent is 12 and the descent 4.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
using CRichTextRendererTest = CFontTest;

CRichText::CCharProp SizedRun(int32_t first, float size, uint32_t colour = 0xFF000000u)
{
    CRichText::CCharProp run = StyleRun(first);
    run.m_rSize = size;
    run.m_pxColour = colour;
    return run;
}

// The renderer reads and writes last: it goes in as the end of the text and comes back as the last
// character of the line. Paragraph and run 0 are passed whatever first is, so this suits only
// lines that start in the first run.
CRichTextRenderer::SLineMeasure Measure(CRichText& text, double width, long first, long& last)
{
    last = text.m_csText.GetLength() - 1;
    return CRichTextRenderer::MeasureLineSize(width, text, first, last, text.GetParagraphProperty(0),
                                              text.GetCharacterProperty(0), 0, 0);
}

TEST_F(CRichTextRendererTest, LinesBreakAfterTheLastBreakThatFitsOrAfterWhatFits)
{
    CRichText text;
    Fill(text, u"aaa bbb ccc", {StyleRun(0)});
    long last = 0;
    CRichTextRenderer::SLineMeasure m = Measure(text, 72, 0, last);
    // Nine characters fit; the line keeps its last space.
    EXPECT_EQ(last, 7);
    // Characters 0 to 7 at 8 each, the space at 7 included. The height is ascent plus descent, 12
    // + 4, and the baseline is the negated ascent.
    EXPECT_EQ(m.rWidth, 64);
    EXPECT_EQ(m.rHeight, 16);
    EXPECT_EQ(m.rBaseline, -12);

    // A word without a break character: the line runs to the last
    // character that fits, its width counting those before it.
    Fill(text, u"abcdefghij", {StyleRun(0)});
    m = Measure(text, 35, 0, last);
    EXPECT_EQ(last, 3);
    // 35 leaves room for four advances of 8, so the line ends at index 3, yet the width is that of
    // three characters.
    EXPECT_EQ(m.rWidth, 24);

    // Everything fits: the line runs to the end.
    m = Measure(text, 1000, 0, last);
    EXPECT_EQ(last, 9);
    EXPECT_EQ(m.rWidth, 80);
}

TEST_F(CRichTextRendererTest, TheTextAreaCountsLineEndsAndATrailingOne)
{
    struct SCase
    {
        const char16_t* text;
        long width, height;
    };
    // The width is the widest line plus one: 2 * 8 + 1 = 17 for "ab", and 8 * 8 + 1 = 65 for the
    // wrapped text, whose first line keeps its space. A lone line end still gets the one, while an
    // empty text stays at 0 by 0.
    const SCase cases[] = {
        {u"", 0, 0},
        {u"ab", 17, 16},
        {u"ab\n", 17, 32},       // a final line end adds an empty line
        {u"ab\n\ncd", 17, 48},   // two in a row: an empty line between
        {u"ab\r\ncd", 17, 48},   // the model ends lines with LF: CR LF is two
        {u"\n", 1, 32},
        {u"aaa bbb ccc", 65, 32}, // wrapped at 72
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        CRichText text;
        if (*c.text)
            Fill(text, c.text, {StyleRun(0)});
        // Starting from -1 shows that both outputs are written for the empty text too.
        long width = -1, height = -1;
        CRichTextRenderer::CalcTextArea(text, 72, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // The tallest segment decides a line's height.
    CRichText mixed;
    Fill(mixed, u"abcd", {SizedRun(0, 16), SizedRun(2, 32)});
    long width = 0, height = 0;
    CRichTextRenderer::CalcTextArea(mixed, 1000, width, height);
    EXPECT_EQ(height, 32);
    // Advances grow with the size: two characters of 8, two of 16, and the extra pixel.
    EXPECT_EQ(width, 16 + 32 + 1);
}

TEST_F(CRichTextRendererTest, EveryNewRunStartsASegmentAndLineEndsCloseOne)
{
    CRichText text;
    Fill(text, u"abcd\nef", {StyleRun(0), StyleRun(2, 1)});
    CRichText::CParagraphProp* paragraph = text.GetParagraphProperty(0);
    CRichText::CCharProp* run = text.GetCharacterProperty(0);
    // The paragraph, the run and both indexes carry over from one call to the next, so the calls
    // below have to follow the text from front to back.
    long paragraphIndex = 0, runIndex = 0;
    const long last = 6;
    EXPECT_EQ(CRichTextRenderer::GetNextStyleRun(text, 0, last, paragraph, run, paragraphIndex, runIndex), 1);
    EXPECT_EQ(runIndex, 0);
    // Character 2 opens the second run. This call moves run and runIndex on to it and returns 2,
    // so c is a segment of its own and d starts the next one.
    EXPECT_EQ(CRichTextRenderer::GetNextStyleRun(text, 2, last, paragraph, run, paragraphIndex, runIndex), 2);
    EXPECT_EQ(runIndex, 1);
    EXPECT_EQ(run->m_fBold, 1);
    // The line feed at 4 belongs to the segment it closes; the call after this starts at 5 and
    // ends with the text.
    EXPECT_EQ(CRichTextRenderer::GetNextStyleRun(text, 3, last, paragraph, run, paragraphIndex, runIndex), 4);
    EXPECT_EQ(CRichTextRenderer::GetNextStyleRun(text, 5, last, paragraph, run, paragraphIndex, runIndex), 6);
}

TEST_F(CRichTextRendererTest, AlignedPositionsMoveByTheRoomLeftTruncated)
{
    struct SCase
    {
        CRichText::EAlignment alignment;
        long left, right;
        std::vector<long> positions;
    };
    // Three characters are 24 wide. Centred in 100 they start at (100 - 24) / 2 = 38, and aligned
    // right at 100 - 24 = 76. Text wider than its room starts left of it, at a negative position.
    const SCase cases[] = {
        {CRichText::eAlignLeft, 10, 100, {10, 18, 26, 34}},
        {CRichText::eAlignCentre, 0, 100, {38, 46, 54, 62}},
        {CRichText::eAlignCentre, 0, 9, {-7, 1, 9, 17}}, // -15 / 2 is -7
        {CRichText::eAlignRight, 0, 100, {76, 84, 92, 100}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        CRichText text;
        Fill(text, u"abc", {StyleRun(0)});
        ASSERT_EQ(text.AddParagraphProperty(Para(0, c.alignment), 0), 0);
        gCArray<long> positions;
        // One entry more than there are characters: the fourth is the position after the last one.
        ASSERT_EQ(positions.SetSize(4, -1), 0);
        long unused = 0;
        EXPECT_EQ(CRichTextRenderer::GetCharacterPositions(text, 0, positions, c.left, c.right, unused, 0, 0), 0);
        EXPECT_EQ(std::vector<long>(positions.GetData(), positions.GetData() + 4), c.positions);
    }
}

TEST_F(CRichTextRendererTest, CoverageBlendsTheColourAndWeighsTheMaskFrom0To256)
{
    CImage segment(3, 1), target(3, 1), mask(3, 1);
    {
        // The segment is black on white, so coverage is 255 minus the grey value: 0x7F is 127 and
        // gives 128.
        CImNav nav(&segment);
        nav.Row(0)[0] = CPixel(0xFFFFFFFFu); // coverage 0
        nav.Row(0)[1] = CPixel(0xFF7F7F7Fu); // 128
        nav.Row(0)[2] = CPixel(0xFF000000u); // 255
    }
    CImNav(&target).Fill(CPixel(kWhite));
    CImNav(&mask).Fill(CPixel(0));
    CImNav segmentNav(&segment), targetNav(&target), maskNav(&mask);
    CRichTextRenderer::CompositeRenderedLine(gCRect(0, 0, 3, 1), segmentNav, targetNav, &maskNav,
                                             0xFF0000FFu, 0xFF00FF00u);
    // The expected half tone comes from CPixel's own blend, so the test fixes the coverage passed
    // to it and not how the blend rounds.
    CPixel half(kWhite);
    half.AlphaBlend255(128, CPixel(0xFF0000FFu));
    EXPECT_EQ(uint32_t(targetNav.Row(0)[0]), kWhite);
    EXPECT_EQ(uint32_t(targetNav.Row(0)[1]), uint32_t(half));
    EXPECT_EQ(uint32_t(targetNav.Row(0)[2]), 0xFF0000FFu);
    // Coverage 0 to 255 becomes a weight up to 256, so that full coverage replaces the mask's old
    // value completely: 128 turns into 129 and 255 into 256.
    const uint32_t weights[] = {0, 129, 256};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(uint32_t(maskNav.Row(0)[k]),
                  uint32_t(CPixel::LerpPixel256(CPixel(0), CPixel(0xFF00FF00u), weights[k])))
            << k;
}

TEST_F(CRichTextRendererTest, ARunOfHalfAPointIsSkippedWithoutMovingThePen)
{
    CRichText text;
    Fill(text, u"ab", {SizedRun(0, 0.5f), SizedRun(1, 16)});
    CImage image(20, 16);
    CImNav nav(&image);
    nav.Fill(CPixel(kWhite));
    CRichText::CParagraphProp* paragraph = text.GetParagraphProperty(0);
    CRichText::CCharProp* run = text.GetCharacterProperty(0);
    long paragraphIndex = 0, runIndex = 0;
    ASSERT_EQ(CRichTextRenderer().RenderTextSingleLine(text, nav, 0, 1, paragraph, run, paragraphIndex,
                                                       runIndex, 12, nullptr),
              0);
    // The skipped run must still be stepped over, or b would be drawn with the size of a.
    EXPECT_EQ(runIndex, 1);
    // A glyph's box is 7 wide, one less than its advance, and fills the 12 rows above the
    // baseline. Here b begins at column 0, so a took up no room.
    EXPECT_EQ(Row(image, 0, kWhite), "#######.............");
    EXPECT_EQ(Row(image, 11, kWhite), "#######.............");
    EXPECT_EQ(Row(image, 12, kWhite), "....................");
}

TEST_F(CRichTextRendererTest, EveryCharacterIsDrawnTheLastToo)
{
    CRichText text;
    Fill(text, u"a", {SizedRun(0, 16, 0xFFFF0000u)});
    CImage image(12, 20);
    CImNav nav(&image);
    nav.Fill(CPixel(kWhite));
    ASSERT_EQ(CRichTextRenderer().RenderText(text, nav, nullptr), 0);
    EXPECT_EQ(Row(image, 0, kWhite), "#######.....");
    EXPECT_EQ(Row(image, 11, kWhite), "#######.....");
    EXPECT_EQ(Row(image, 12, kWhite), "............");
    // Inside the box coverage is full, so the run's colour arrives unblended.
    EXPECT_EQ(rendertest::Pixel(image, 3, 3), 0xFFFF0000u);
}

TEST_F(CRichTextRendererTest, WrappedLinesAreAllDrawnOneLineHeightApart)
{
    // Four characters fill the width exactly; the line is cut before the
    // last that touches the edge, which then fits on its own.
    CRichText text;
    Fill(text, u"abcdefgh", {StyleRun(0, 0, 0, 1)});
    CImage image(32, 40);
    CImNav nav(&image);
    nav.Fill(CPixel(kWhite));
    ASSERT_EQ(CRichTextRenderer().RenderText(text, nav, nullptr), 0);
    const std::string boxes = "#######.#######.#######.#######.";
    EXPECT_EQ(Row(image, 0, kWhite), boxes);
    // The underline lies two rows below the baseline and also crosses the gaps between the boxes,
    // so the whole width is filled.
    EXPECT_EQ(Row(image, 14, kWhite), std::string(32, '#')); // underline
    EXPECT_EQ(Row(image, 16, kWhite), boxes);
    // The second line starts at 16, so its boxes end at row 16 + 11 and its underline is at 16 +
    // 14. Row 32 would belong to a third line.
    EXPECT_EQ(Row(image, 27, kWhite), boxes);
    EXPECT_EQ(Row(image, 30, kWhite), std::string(32, '#'));
    EXPECT_EQ(Row(image, 32, kWhite), std::string(32, '.'));
}

TEST_F(CRichTextRendererTest, LineEndsMakeLinesAndANarrowTargetDrawsNothing)
{
    CRichText text;
    Fill(text, u"a\n\nb", {StyleRun(0)});
    CImage image(16, 56);
    CImNav nav(&image);
    nav.Fill(CPixel(kWhite));
    ASSERT_EQ(CRichTextRenderer().RenderText(text, nav, nullptr), 0);
    EXPECT_EQ(Row(image, 0, kWhite), "#######.........");
    // The empty second line keeps the full height of 16, which puts b at row 32.
    EXPECT_EQ(Row(image, 16, kWhite), "................");
    EXPECT_EQ(Row(image, 32, kWhite), "#######.........");

    CImage narrow(5, 20);
    CImNav narrowNav(&narrow);
    narrowNav.Fill(CPixel(kWhite));
    // Five pixels are less than one advance of 8, so no character fits; this counts as success and
    // the target keeps its background.
    EXPECT_EQ(CRichTextRenderer().RenderText(text, narrowNav, nullptr), 0);
    for (int32_t y = 0; y < 20; ++y)
        EXPECT_EQ(Row(narrow, y, kWhite), ".....");
}

TEST_F(CRichTextRendererTest, AMaskOfTheTargetsSizeIsClearedAndTakesTheCustomColour)
{
    CRichText text;
    CRichText::CCharProp run = StyleRun(0);
    run.m_nCustomData = 0xFF123456u;
    Fill(text, u"ab", {run});
    CImage image(16, 16), mask(16, 16), other(8, 8);
    CImNav nav(&image), maskNav(&mask), otherNav(&other);
    nav.Fill(CPixel(kWhite));
    // A value other than 0 shows that RenderText clears the mask itself: column 7 lies in the gap
    // beside a glyph and row 13 below it, and both must read 0.
    maskNav.Fill(CPixel(0xFFABCDEFu));
    otherNav.Fill(CPixel(0xFFABCDEFu));
    ASSERT_EQ(CRichTextRenderer().RenderText(text, nav, &maskNav), 0);
    EXPECT_EQ(rendertest::Pixel(mask, 2, 2), 0xFF123456u);
    EXPECT_EQ(rendertest::Pixel(mask, 7, 2), 0u);
    EXPECT_EQ(rendertest::Pixel(mask, 2, 13), 0u);
    // A mask of another size is no error: the text is still drawn and the mask stays as it was.
    ASSERT_EQ(CRichTextRenderer().RenderText(text, nav, &otherNav), 0);
    EXPECT_EQ(rendertest::Pixel(other, 2, 2), 0xFFABCDEFu);
}

TEST_F(CRichTextRendererTest, FamiliesFallBackToPlainNamesThenHelveticaThenNothing)
{
    m_Fonts.SetFamilies({gCString(u"Helvetica"), gCString(u"Futura")});
    // From here the service offers only the two families above, so any other name forces
    // CreateFont to fall back.
    m_Fonts.SetListedFamiliesOnly(true);
    CRichText text;
    Fill(text, u"ab", {StyleRun(0, 1)});
    // No family has this name. It is found only after everything from the hyphen on is cut off,
    // and the style then appears as a separate word.
    text.GetFont(0)->m_csName = gCString(u"Futura-Bold_");
    auto font = CRichTextRenderer::CreateFont(text.GetCharacterProperty(0), text);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FullName(), gCString(u"Futura Bold"));
    text.GetFont(0)->m_csName = gCString(u"Nowhere");
    EXPECT_EQ(CRichTextRenderer::CreateFont(nullptr, text)->FullName(), gCString(u"Helvetica"));

    // No font at all: nothing is measured or drawn.
    m_Fonts.SetNoFonts(true);
    // With nothing left to fall back on the result is null, so callers of CreateFont have to check
    // for it, as the measuring and drawing below must.
    EXPECT_EQ(CRichTextRenderer::CreateFont(nullptr, text), nullptr);
    long width = 0, height = 0;
    CRichTextRenderer::CalcTextArea(text, 100, width, height);
    EXPECT_EQ(height, 0);
    CImage image(16, 16);
    CImNav nav(&image);
    nav.Fill(CPixel(kWhite));
    EXPECT_EQ(CRichTextRenderer().RenderText(text, nav, nullptr), 0);
    EXPECT_EQ(Row(image, 2, kWhite), "................");
    CMemBlockT<unsigned short> glyphs;
    ASSERT_TRUE(glyphs.Resize(2, 1));
    // Without a font the call still reports success and the glyph is 0.
    EXPECT_EQ(CRichTextRenderer::GetGlyphs(nullptr, text, u"ab", glyphs), 0);
    EXPECT_EQ(glyphs.m_pData[0], 0);
    m_Fonts.SetNoFonts(false);
    EXPECT_EQ(CRichTextRenderer::GetGlyphs(nullptr, text, u"ab", glyphs), 0);
    // The synthetic font numbers its glyphs by character code, so the expected values are the
    // letters themselves.
    EXPECT_EQ(glyphs.m_pData[0], u'a');
    EXPECT_EQ(glyphs.m_pData[1], u'b');
}

TEST_F(CRichTextRendererTest, SegmentImagesBeyondAnyScreenAreRefused)
{
    // The line end's run makes the line 1e9 pixels high: its segment images
    // would be too, so the drawing stops with 5 instead of sizing one.
    CRichText text;
    // The a keeps its ordinary size; only the line feed, which has a run of its own, is oversized.
    Fill(text, u"a\n", {SizedRun(0, 16), SizedRun(1, 1.0e9f)});
    CImage image(16, 16);
    CImNav nav(&image);
    nav.Fill(CPixel(kWhite));
    EXPECT_EQ(CRichTextRenderer().RenderText(text, nav, nullptr), 5);
    // A segment image is as high as its line, so the refusal already meets the first segment and
    // not even the a is drawn.
    EXPECT_EQ(Row(image, 2, kWhite), "................");
}
} // namespace
