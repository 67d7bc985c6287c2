/*
 * Checks the Photoshop text engine data written for a CRichText, both as raw text and by reading
 * it back. The first tests write the data to memory, take it as one string and search it for keys,
 * so they depend on the exact spacing and number format of the output. The round trip instead
 * writes a whole type tool block and parses it into a second layer record. The last tests lay text
 * out with headless fonts, whose fixed widths do not depend on installed fonts, and look only at
 * the part describing lines.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FormatsTestSupport.h"
#include "PsdTextTestSupport.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"
#include "gCPsdIOTextParser.h"

namespace
{
// A failed write is recorded but does not stop the test, so the caller still gets whatever was
// written. Building the string from a byte range keeps the closing NUL.
std::string Engine(const CRichText& text)
{
    gCMemFile file;
    EXPECT_EQ(gCPsdIOTextParser::WriteTextToPhotoshopEngineDataBlock(file, text), 0);
    const std::vector<uint8_t> bytes = Contents(file);
    return std::string(bytes.begin(), bytes.end());
}

// Every value written after the key, in order.
std::vector<std::string> ValuesOf(const std::string& engine, const std::string& key)
{
    std::vector<std::string> values;
    for (size_t at = engine.find(key); at != std::string::npos; at = engine.find(key, at + 1))
    {
        const size_t start = at + key.size();
        // With the key " /Font ", the text " /Font 2 /FontSize 12.0" gives "2"; the key's own
        // trailing space keeps /FontSize from matching. After the last key no " /" follows, and
        // the huge length that results makes substr take the rest.
        values.push_back(engine.substr(start, engine.find(" /", start) - start));
    }
    return values;
}

TEST(PsdEngineWriter, SyntheticFontsAndTheClosingFont)
{
    CRichText text;
    // A run lists its first character, font, size, bold, italic, underline and ARGB colour.
    MakeRichText(text, u"abcdef",
                 {{0, 0, 12, 1, 0, 0, 0xFF000000u},
                  {2, 0, 12, 0, 1, 0, 0xFF000000u},
                  {4, 0, 12, 1, 0, 0, 0xFF000000u}});
    const std::string engine = Engine(text);
    // The style runs: the default run data's font, then the three runs.
    const std::vector<std::string> fonts = ValuesOf(engine.substr(0, engine.find("/GridInfo")), " /Font ");
    ASSERT_EQ(fonts.size(), 4u);
    EXPECT_EQ(fonts[1], "2");
    EXPECT_EQ(fonts[2], "3");
    EXPECT_EQ(fonts[3], "2");
    // Counted from zero, entry 2 is the bold variant (1) and entry 3 the italic one (2). The third
    // run is styled like the first, so it shares entry 2 instead of adding another.
    EXPECT_EQ(ValuesOf(engine, " /Synthetic "), (std::vector<std::string>{"0", "0", "1", "2", "0"}));
    EXPECT_EQ(engine.back(), '\0');
}

TEST(PsdEngineWriter, LengthsColoursAndSizes)
{
    CRichText text;
    MakeRichText(text, u"A\nB", {{0, 1, 12, 0, 0, 0, 0xFFFF0000u}});
    const std::string engine = Engine(text);
    // The paragraph lengths cover the text's own three characters: "A" with its break, then "B".
    EXPECT_NE(engine.find("/RunLengthArray [ 2 1 ]"), std::string::npos);
    EXPECT_NE(engine.find("/RunLengthArray [ 4 ]"), std::string::npos) << "the style run counts the added return";
    // Alpha comes first and each byte is scaled to 0..1, so 0xFFFF0000 becomes 1 1 0 0.
    EXPECT_NE(engine.find("/Values [ 1.000000 1.000000 0.000000 0.000000 ]"), std::string::npos);
    EXPECT_NE(engine.find(" /FontSize 12.0 "), std::string::npos);
    EXPECT_NE(engine.find("/Leading 12.0 "), std::string::npos);
}

TEST(PsdEngineWriter, WhatIsWrittenReadsBackThroughTheTypeToolBlock)
{
    CRichText text;
    // Characters whose bytes are ")" or "\" must not end or bend a string.
    MakeRichText(text, u"Bold (x)\r\u2920\u290A\\ end",
                 {{0, 0, 12, 1, 0, 0, 0xFFFF0000u},
                  {5, 1, 20, 0, 1, 1, 0x800000FFu},
                  {9, 0, 9.5f, 0, 0, 0, 0xFF00FF00u}});
    gCPsdIO::CLayerRecord record;
    ASSERT_NO_FATAL_FAILURE(PlaceText(record, text, 12, 34, 0.25f));
    gCMemFile block;
    ASSERT_EQ(gCPsdIO::WriteTextLayerInfo(block, record), 0);
    // Skips the signature, key and length, four bytes each; the reader gets the key as an
    // argument.
    ASSERT_EQ(block.SetFilePos(12), 0);

    gCPsdIO::CLayerRecord back;
    ASSERT_EQ(gCPsdIO::ReadTextLayerInfo(block, back, gCPsdIO::FourCC("TySh")), 0);
    CRichText& read = back.m_pTextData->m_Text;
    EXPECT_EQ(std::u16string(read.m_csText.c_str()), u"Bold (x)\r\u2920\u290A\\ end\r");
    EXPECT_NEAR(back.m_pTextData->m_rX, 12.0f, 1e-4);
    EXPECT_NEAR(back.m_pTextData->m_rY, 34.0f, 1e-4);
    EXPECT_NEAR(back.m_pTextData->m_rRotation, 0.25f, 1e-4);
    ASSERT_EQ(read.m_aCharProps.GetSize(), 3);
    const struct
    {
        int32_t nFirst;
        const char16_t* sFont;
        float rSize;
        uint8_t fUnderline;
        uint32_t nColour;
    } expected[] = {{0, u"Helvetica", 12, 0, 0xFFFF0000u}, {5, u"Times", 20, 1, 0x800000FFu},
                    {9, u"Helvetica", 9.5f, 0, 0xFF00FF00u}};
    for (long k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const CRichText::CCharProp& run = read.m_aCharProps.GetData()[k];
        EXPECT_EQ(run.m_nFirstChar, expected[k].nFirst);
        ASSERT_NE(read.GetFont(run.m_nFont), nullptr);
        // Compared by name, since the index refers to the font table of the text read back.
        EXPECT_EQ(read.GetFont(run.m_nFont)->m_csName, gCString(expected[k].sFont));
        EXPECT_FLOAT_EQ(run.m_rSize, expected[k].rSize);
        EXPECT_EQ(run.m_fUnderline, expected[k].fUnderline);
        EXPECT_EQ(run.m_pxColour, expected[k].nColour);
    }
    EXPECT_EQ(read.m_aCharProps.GetData()[0].m_fBold, 1);
    EXPECT_EQ(read.m_aCharProps.GetData()[1].m_fItalic, 1);
}
} // namespace

#include "CHeadlessFontService.h"
#include "CScopedService.h"

namespace
{
// The headless fonts lay every character out 0.5 × its size wide.
class PsdRenderedLayout : public ::testing::Test
{
protected:
    std::string Section(const std::u16string& characters, const std::vector<SRun>& runs)
    {
        CRichText text;
        MakeRichText(text, characters, runs);
        const std::string engine = Engine(text);
        // A missing "/Lines  <<" makes substr throw, while a missing "/Cookie" would return
        // everything to the end.
        const size_t from = engine.find("/Lines  <<");
        const size_t to = engine.find("/Cookie");
        return engine.substr(from, to - from);
    }

    // Must stay declared before m_Install, so that it is built first and outlives the pointer
    // handed over.
    CHeadlessFontService m_Fonts;
    CScopedService<CFontService> m_Install{&m_Fonts};
};

size_t Count(const std::string& s, const std::string& part)
{
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(PsdRenderedLayout, WordsOfOneLine)
{
    const std::string section = Section(u"ab cd", {{0, 0, 12, 0, 0, 0, 0xFF000000u}});
    EXPECT_NE(section.find("/WordStarts [ 0 3 5 ]  /CharacterCount 6"), std::string::npos);
    EXPECT_EQ(section.find("/RomanBaseline"), std::string::npos);
    // "ab " is three characters, and "cd" with the added return is three more, which makes the 6
    // above.
    EXPECT_EQ(ValuesOf(section, " /Base  <<  /CharacterCount "), (std::vector<std::string>{"3", "3"}));
    EXPECT_EQ(Count(section, " 3 ]  /LigatureMaps"), 1u) << "only the last word ends its glyphs with 3";
    const std::vector<std::string> trailing = ValuesOf(section, "/TrailingAdvance ");
    ASSERT_EQ(trailing.size(), 2u);
    EXPECT_GT(std::stod(trailing[0]), 0.0) << "the space after the first word";
    EXPECT_GT(std::stod(trailing[1]), 0.0) << "the last character";
}

TEST_F(PsdRenderedLayout, LinesLeadingStrikesAndLeadingSpaces)
{
    const std::string section =
        Section(u" ab\rcd", {{0, 0, 12, 0, 0, 0, 0xFF000000u}, {2, 1, 12, 0, 0, 0, 0xFF000000u}});
    EXPECT_NE(section.find("/WordStarts [ 0 1 4 5 ]"), std::string::npos) << "the empty first word stays";
    EXPECT_EQ(Count(section, "/RomanBaseline"), 1u);
    const std::vector<std::string> leading = ValuesOf(section, "/LineTop ");
    ASSERT_EQ(leading.size(), 2u);
    // The word "ab" spans both runs: two strikes at the word's start.
    const std::vector<std::string> origins = ValuesOf(section, "/Origin [ ");
    ASSERT_GE(origins.size(), 3u);
    EXPECT_EQ(origins[1], origins[2]);
}
} // namespace
