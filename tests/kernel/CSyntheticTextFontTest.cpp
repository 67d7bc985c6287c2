#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHeadlessFontService.h"
#include "CSyntheticTextFont.h"
#include "CTextLine.h"

namespace
{
// A target of w × h pixels of one depth, every byte starting at `fill`.
struct SPixels
{
    SPixels(int32_t w, int32_t h, int32_t bits, uint8_t fill = 0)
        : bytes(size_t(w) * size_t(h) * size_t(bits / 8), fill)
    {
        target.pPixels = bytes.data();
        target.nWidth = w;
        target.nHeight = h;
        target.nRowBytes = int64_t(w) * (bits / 8);
        target.nBitsPerPixel = bits;
    }
    uint32_t At(int32_t x, int32_t y) const
    {
        if (target.nBitsPerPixel == 8)
            return bytes[size_t(y) * size_t(target.nWidth) + size_t(x)];
        const uint8_t* p = &bytes[(size_t(y) * size_t(target.nWidth) + size_t(x)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // One row as '#' (covered) and '.'.
    std::string Row(int32_t y) const
    {
        std::string out;
        for (int32_t x = 0; x < target.nWidth; ++x)
            out += At(x, y) ? '#' : '.';
        return out;
    }
    std::vector<uint8_t> bytes;
    CTextFont::STarget target;
};

TEST(CSyntheticTextFont, LaysLinesOutWithFixedAdvances)
{
    const CSyntheticTextFont font(gCString(u"Test"), 0, 16);
    EXPECT_EQ(font.Ascent(), 12);
    EXPECT_EQ(font.Descent(), 4);
    EXPECT_EQ(font.Leading(), 2);
    const auto line = font.LayoutLine(u"ab\ncd", 5, 0);
    ASSERT_NE(line, nullptr);
    const double offsets[] = {0, 8, 16, 16, 24, 32};
    for (long k = 0; k <= 5; ++k)
        EXPECT_EQ(line->Offset(k), offsets[k]) << k;
    EXPECT_EQ(line->Width(), 32);
    EXPECT_EQ(line->Ascent(), 12);
    const CSyntheticTextFont bold(gCString(u"Test Bold"), 1, 16);
    EXPECT_EQ(bold.LayoutLine(u"ab", 2, 0)->Width(), 20);
    EXPECT_EQ(font.Copy(8)->LayoutLine(u"ab", 2, 0)->Width(), 8);
    uint16_t glyphs[3] = {};
    font.Glyphs(u"A\U0001F600", 3, glyphs);
    EXPECT_EQ(glyphs[0], u'A');
    EXPECT_EQ(glyphs[1], 0xD83D);
    EXPECT_EQ(glyphs[2], 0);
}

TEST(CSyntheticTextFont, FramesBreakAtSpacesOrBetweenCharactersAndAtLineEnds)
{
    const CSyntheticTextFont font(gCString(u"Test"), 0, 4); // advance 2
    struct SCase
    {
        std::u16string text;
        double width;
        long lines;
        double widest;
    };
    const SCase cases[] = {
        {u"", 100, 0, 0},
        {u"ab cd", 100, 1, 10},
        {u"ab cd", 8, 2, 4},       // "ab " and "cd": the space takes no room
        {u"ab cd", 4, 2, 4},
        {u"abcdef", 5, 3, 4},      // no space: between characters
        {u"abcdef", 1, 6, 2},      // a line takes at least one character
        {u"ab\ncd", 100, 2, 4},
        {u"ab\r\ncd", 100, 2, 4},
        {u"ab\n\ncd", 100, 3, 4},
        {u"ab\n", 100, 1, 4},      // a final line end adds no line
        {u"a  b", 100, 1, 8},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " at " + std::to_string(c.width));
        EXPECT_EQ(font.FrameLineCount(c.text.data(), long(c.text.size()), c.width), c.lines);
        EXPECT_EQ(font.FrameWidth(c.text.data(), long(c.text.size()), c.width), c.widest);
    }
}

TEST(CSyntheticTextFont, DrawsBoxesAndUnderlinesAtFullCoverage)
{
    const CSyntheticTextFont font(gCString(u"Test"), 0, 8); // advance 4, ascent 6, descent 2
    SPixels grey(12, 10, 8);
    font.LayoutLine(u"a b", 3, 1)->Draw(grey.target, 0.5, 7, 0xFF000000u);
    for (int32_t y = 0; y < 10; ++y)
    {
        SCOPED_TRACE(y);
        // Boxes fill [1, 3.5) and [9, 11.5) in rows 1 to 6; the underline row
        // 8 covers the whole advance [0.5, 12.5).
        const char* expected = y >= 1 && y <= 6 ? ".###.....###" : y == 8 ? ".###########" : "............";
        EXPECT_EQ(grey.Row(y), expected);
    }
    EXPECT_EQ(grey.At(1, 1), 255u);

    // Over opaque white, a half-transparent red is blended as colours
    // multiplied by alpha are.
    SPixels argb(4, 8, 32, 0xFF);
    font.LayoutLine(u"a", 1, 0)->Draw(argb.target, 0, 6, 0x80FF0000u);
    EXPECT_EQ(argb.At(0, 0), 0xFFFF7F7Fu);
    EXPECT_EQ(argb.At(3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(argb.At(0, 6), 0xFFFFFFFFu);

    SPixels frame(8, 28, 8);
    font.DrawFrame(u"ab cd ef", 8, frame.target, 0, 0, 8, 17, 0xFFFFFFFFu);
    // Lines are 8 high and 9 apart: two start within 17 rows, the third
    // not.
    EXPECT_EQ(frame.Row(0), "###.###.");
    EXPECT_EQ(frame.Row(9), "###.###.");
    EXPECT_EQ(frame.Row(14), "###.###.");
    EXPECT_EQ(frame.Row(18), "........");
    // A frame that ends inside a line cuts it off there: the second line
    // starts in row 9 of 12 and shows its top three rows.
    SPixels cut(8, 28, 8);
    font.DrawFrame(u"ab cd ef", 8, cut.target, 0, 0, 8, 12, 0xFFFFFFFFu);
    EXPECT_EQ(cut.Row(11), "###.###.");
    EXPECT_EQ(cut.Row(12), "........");
    EXPECT_EQ(cut.Row(14), "........");
}

// An opaque colour is laid row by row rather than blended pixel by pixel:
// the pixels must be those the blend gives, on both depths, with the
// box's edges where they were.
TEST(CSyntheticTextFont, AnOpaqueColourCoversWhatIsUnder)
{
    const CSyntheticTextFont font(gCString(u"Test"), 0, 8); // advance 4, ascent 6
    SPixels grey(6, 8, 8, 0x40);
    font.LayoutLine(u"a", 1, 0)->Draw(grey.target, 0.5, 7, 0xFF123456u);
    EXPECT_EQ(grey.At(1, 1), 255u);
    EXPECT_EQ(grey.At(3, 6), 255u);
    EXPECT_EQ(grey.At(0, 1), 0x40u);
    EXPECT_EQ(grey.At(4, 1), 0x40u);
    EXPECT_EQ(grey.At(1, 0), 0x40u);
    EXPECT_EQ(grey.At(1, 7), 0x40u);

    SPixels argb(6, 8, 32, 0x40);
    font.LayoutLine(u"a", 1, 0)->Draw(argb.target, 0.5, 7, 0xFF123456u);
    EXPECT_EQ(argb.At(1, 1), 0xFF123456u);
    EXPECT_EQ(argb.At(3, 6), 0xFF123456u);
    EXPECT_EQ(argb.At(0, 1), 0x40404040u);
    EXPECT_EQ(argb.At(4, 1), 0x40404040u);
}

// A size read from a resource may be anything: a box a trillion pixels
// wide over a target of four is drawn by the target's pixels alone, not
// walked column by column to its edges (hours of work before).
TEST(CSyntheticTextFont, AHugeBoxIsDrawnWithinTheTarget)
{
    const CSyntheticTextFont font(gCString(u"Test"), 0, 2e12);
    const double advance = font.LayoutLine(u"a", 1, 0)->Width();
    SPixels grey(4, 2, 8);
    font.LayoutLine(u"a", 1, 1)->Draw(grey.target, -advance / 2, font.Ascent() / 2, 0xFF000000u);
    EXPECT_EQ(grey.Row(0), "####");
    EXPECT_EQ(grey.Row(1), "####");
}

TEST(CHeadlessFontService, SubstitutesFamiliesUnlessTold)
{
    CHeadlessFontService fonts;
    fonts.SetFamilies({gCString(u"Alpha"), gCString(u"Beta")});
    gCArray<gCString> families;
    EXPECT_EQ(fonts.FamilyNames(families), 0);
    EXPECT_EQ(families.GetSize(), 2);
    auto font = fonts.MakeFont(gCString(u"Gamma"), 1, 1, 10);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FullName(), gCString(u"Gamma Bold Italic"));
    fonts.SetListedFamiliesOnly(true);
    EXPECT_EQ(fonts.MakeFont(gCString(u"Gamma"), 0, 0, 10), nullptr);
    EXPECT_NE(fonts.MakeFont(gCString(u"Beta"), 0, 0, 10), nullptr);
    const uint8_t bytes[] = {0, 1, 0, 0};
    EXPECT_EQ(fonts.MakeFontFromData(bytes, 4, 12)->FullName(), gCString(u"Synthetic"));
    EXPECT_EQ(fonts.MakeFontFromData(bytes, 0, 12), nullptr);
    fonts.SetNoFonts(true);
    EXPECT_EQ(fonts.MakeFont(gCString(u"Beta"), 0, 0, 10), nullptr);
    EXPECT_EQ(fonts.MakeSystemFont(gCString(u"Beta"), 10), nullptr);
    fonts.SetUnreadable(true);
    EXPECT_EQ(fonts.FamilyNames(families), 24);
}
} // namespace
