/*
 * Builds Photoshop engine-data blocks byte by byte and checks what the parser makes of them.
 * CEngine collects the bytes, Block lays out a complete block around the values a test varies, and
 * Parse runs a parser over an in-memory file and hands back its result code. The tests then look
 * at the CRichText that was filled: its text, character runs, first paragraph and fonts. Malformed
 * or surplus input is covered too, where the result code or the text left behind is what counts.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FormatsTestSupport.h"
#include "gCMemFile.h"
#include "gCPsdIOTextParser.h"

namespace
{
// Engine data bytes: 8-bit text, and UTF-16 strings behind FE FF whose
// bytes "(", ")" and "\" are escaped with a backslash as writers do.
class CEngine
{
public:
    // Appends the bytes as they are, with no escaping, so syntax and ready-made literals go
    // through here.
    CEngine& Text(const std::string& s)
    {
        m_a.insert(m_a.end(), s.begin(), s.end());
        return *this;
    }
    CEngine& String(const std::u16string& s)
    {
        m_a.push_back('(');
        m_a.push_back(0xFE);
        m_a.push_back(0xFF);
        // High byte first, to agree with the FE FF mark: U+0048 becomes 00 48.
        for (char16_t c : s)
            for (uint8_t b : {uint8_t(c >> 8), uint8_t(c)})
            {
                // Tested on each byte and not on each character, because either half can look like
                // a delimiter: U+2920 is stored as 5C 29 20. Without the backslash the string
                // would seem to end at the 29.
                if (b == '(' || b == ')' || b == '\\')
                    m_a.push_back('\\');
                m_a.push_back(b);
            }
        m_a.push_back(')');
        return *this;
    }
    std::vector<uint8_t> m_a;
};

long Parse(const CEngine& engine, CRichText& text, long long count = 0)
{
    // File and parser are new on each call, so neither carries state from one case to the next.
    // The result is the parser's own code, 0 when the block was accepted.
    gCMemFile file;
    Fill(file, engine.m_a);
    gCPsdIOTextParser parser;
    return parser.ParseTextBlock(file, text, count);
}

// A whole block as the image editor lays it out: the text, one paragraph
// with the justification, style runs with their style-sheet lines, the run
// lengths and one font.
CEngine Block(const std::u16string& characters, const std::string& justification,
              const std::vector<std::string>& runs, const std::string& lengths, const std::string& lead = "")
{
    CEngine e;
    // The characters need the mark and the escaping of String; the rest is plain syntax. The lead
    // comes before the opening brackets, so a test can put blank lines there.
    e.Text(lead + "<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text ").String(characters).Text("\n\t\t>>\n");
    e.Text("\t\t/ParagraphRun\n\t\t<<\n\t\t\t/RunArray [\n\t\t\t<<\n\t\t\t\t/ParagraphSheet\n\t\t\t\t<<\n");
    e.Text("\t\t\t\t\t/Properties\n\t\t\t\t\t<<\n\t\t\t\t\t\t/Justification " + justification + "\n");
    e.Text("\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t]\n\t\t>>\n");
    e.Text("\t\t/StyleRun\n\t\t<<\n\t\t\t/RunArray [\n");
    // Each entry becomes one style sheet. It may hold several lines, a nested << >> group or
    // nothing.
    for (const std::string& run : runs)
        e.Text("\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<\n\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n" + run +
               "\n\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n");
    // The lengths are written as given, not checked against the runs, which lets a test make the
    // two disagree. The /Text (x) under /GridInfo is a second text key that must not replace the
    // editor's string.
    e.Text("\t\t\t]\n\t\t\t/RunLengthArray [ " + lengths + " ]\n\t\t>>\n\t\t/GridInfo\n\t\t<<\n\t\t\t/Text (x)\n\t\t>>\n\t>>\n");
    e.Text("\t/ResourceDict\n\t<<\n\t\t/FontSet [\n\t\t<<\n\t\t\t/Name ").String(u"TimesNewRomanPSMT");
    e.Text("\n\t\t\t/Script 0\n\t\t>>\n\t\t]\n\t>>\n>>");
    return e;
}

TEST(PsdEngineData, AWholeBlockGivesTextRunsParagraphAndFonts)
{
    CRichText text;
    // Lengths 5 and 3 put the second run at character 5. Four colour values are alpha, red, green
    // and blue, so 1.0 1.0 0.0 0.0 is opaque red, 0xFFFF0000.
    ASSERT_EQ(Parse(Block(u"HelloBye", "2",
                          {"/Font 0\n/FontSize 24.5\n/FauxBold true\n/FillColor\n<<\n/Values [ 1.0 1.0 0.0 0.0 ]\n>>",
                           "/FauxItalic true\n/Underline true"},
                          "5 3", "\n\n"),
                    text),
              0);
    EXPECT_EQ(text.m_csText, gCString(u"HelloBye"));
    ASSERT_EQ(text.m_aCharProps.GetSize(), 2);
    const CRichText::CCharProp& first = text.m_aCharProps.GetData()[0];
    const CRichText::CCharProp& second = text.m_aCharProps.GetData()[1];
    EXPECT_EQ(first.m_nFirstChar, 0);
    EXPECT_EQ(second.m_nFirstChar, 5);
    EXPECT_EQ(first.m_fBold, 1);
    EXPECT_FLOAT_EQ(first.m_rSize, 24.5f);
    EXPECT_EQ(first.m_pxColour, 0xFFFF0000u);
    // Bold was set in the first run's sheet alone; a 1 here would mean that properties leak from
    // run to run.
    EXPECT_EQ(second.m_fBold, 0);
    EXPECT_EQ(second.m_fItalic, 1);
    EXPECT_EQ(second.m_fUnderline, 1);
    ASSERT_GE(text.m_aParagraphProps.GetSize(), 1);
    EXPECT_EQ(text.m_aParagraphProps.GetData()[0].m_eAlignment, CRichText::eAlignCentre);
    ASSERT_EQ(text.m_aFontTable.GetSize(), 1);
    EXPECT_EQ(text.m_aFontTable[0].m_csName, gCString(u"TimesNewRomanPSMT"));
}

TEST(PsdEngineData, PropertyValuesTable)
{
    // A key with no value leaves bold off, and justification 3 falls back to left. Three colour
    // values are red, green and blue with full alpha, 0.5 giving 0x80; two are too few and the
    // colour stays opaque black.
    const struct
    {
        const char* sRun;
        const char* sJustification;
        uint8_t fBold;
        uint32_t nColour;
        CRichText::EAlignment eAlignment;
    } cases[] = {
        {"/FauxBold true", "1", 1, 0xFF000000u, CRichText::eAlignRight},
        {"/FauxBold false", "0", 0, 0xFF000000u, CRichText::eAlignLeft},
        {"/FauxBold", "3", 0, 0xFF000000u, CRichText::eAlignLeft},
        {"/FillColor\n<<\n/Values [ 0.5 0.5 0.5 ]\n>>", "2", 0, 0xFF808080u, CRichText::eAlignCentre},
        {"/FillColor\n<<\n/Values [ 1.0 1.0 ]\n>>", "2", 0, 0xFF000000u, CRichText::eAlignCentre},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sRun);
        CRichText text;
        ASSERT_EQ(Parse(Block(u"Hi", c.sJustification, {c.sRun}, "2"), text), 0);
        ASSERT_EQ(text.m_aCharProps.GetSize(), 1);
        EXPECT_EQ(text.m_aCharProps.GetData()[0].m_fBold, c.fBold);
        EXPECT_EQ(text.m_aCharProps.GetData()[0].m_pxColour, c.nColour);
        ASSERT_GE(text.m_aParagraphProps.GetSize(), 1);
        EXPECT_EQ(text.m_aParagraphProps.GetData()[0].m_eAlignment, c.eAlignment);
    }
}

TEST(PsdEngineData, RunLengthsThatDoNotMatchTheRunsMoveNothing)
{
    CRichText text;
    // Three runs meet two lengths. Had the lengths been applied anyway, a later run would start at
    // 5 and more than one would survive.
    ASSERT_EQ(Parse(Block(u"HelloBye", "0", {"/FauxBold true", "/FauxItalic true", "/Underline true"}, "5 3"), text),
              0);
    // All three stay at 0, where the tidy-up keeps the last of them.
    ASSERT_EQ(text.m_aCharProps.GetSize(), 1);
    EXPECT_EQ(text.m_aCharProps.GetData()[0].m_nFirstChar, 0);
    EXPECT_EQ(text.m_aCharProps.GetData()[0].m_fUnderline, 1);
}

TEST(PsdEngineData, StringsAreReadWholeWhateverTheirCharacters)
{
    const std::u16string cases[] = {
        u"Hi\r",
        // A key inside a string starts no line.
        u"a /Text b",
        // Characters whose high byte is ")" and low byte a space or a line
        // feed, and the escaped characters themselves.
        u"\u2920x\u290Ay",
        u"(a) \\b",
    };
    for (const std::u16string& s : cases)
    {
        // Narrowing to char serves the failure message alone; the comparison uses the full 16-bit
        // characters.
        SCOPED_TRACE(std::string(s.begin(), s.end()));
        CRichText text;
        ASSERT_EQ(Parse(Block(s, "0", {""}, "1"), text), 0);
        EXPECT_EQ(std::u16string(text.m_csText.c_str()), s);
    }
}

TEST(PsdEngineData, AKeyFirstBlockReadsOneLineAndAStrayCloseIsRefused)
{
    CRichText text;
    CEngine keyFirst;
    // With a key in place of the opening <<, the block is accepted but its text is not taken.
    keyFirst.Text("/EngineDict\n<<\n/Text ").String(u"Lost").Text("\n>>");
    ASSERT_EQ(Parse(keyFirst, text), 0);
    EXPECT_TRUE(text.m_csText.IsEmpty());

    CEngine stray;
    stray.Text("\n>>\n");
    EXPECT_EQ(Parse(stray, text), 6);
}

TEST(PsdEngineData, TheByteCountBoundsTheBlock)
{
    CRichText text;
    CEngine e = Block(u"Hi", "0", {""}, "2");
    // Taken before the second block is appended, so the count ends at the first block's last byte
    // and /Text (junk) lies outside it. The other tests pass 0 and still have their whole block
    // read.
    const size_t whole = e.m_a.size();
    e.Text("<<\n/EngineDict\n<<\n/Text (junk)\n>>\n>>");
    ASSERT_EQ(Parse(e, text, (long long)whole), 0);
    EXPECT_EQ(text.m_csText, gCString(u"Hi"));
}
} // namespace
