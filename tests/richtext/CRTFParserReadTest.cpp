/*
 * Feeds short RTF texts to the parser and checks its result code, the characters and the runs,
 * paragraphs and fonts it builds. Table rows pair an input with its expected outcome, and a loop
 * reads each into a new CRichText, so no row depends on another. Separate tests cover input longer
 * than the parser's window, a byte limit, merging into existing text and a file made by pandoc. A
 * failed read keeps the characters gathered so far, while a failed insert leaves its target as it
 * was.
 */
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "CRTFParser.h"
#include "RTFFixtures.h"
#include "RichTextFixtures.h"

using namespace richtext_test;
using namespace rtf_test;

namespace
{
// Finds the run that covers a character. If there is none the index is negative, and a default run
// is returned so the array is not read out of bounds. The reference points into the text's own
// array and lasts only until that array changes.
const CRichText::CCharProp& RunAt(CRichText& text, long character)
{
    // Static because a reference to it is returned; an ordinary local would be gone before the
    // caller reads it.
    static const CRichText::CCharProp none;
    const long k = text.GetCharPropIndexForChar(character);
    return k >= 0 ? text.m_aCharProps.GetData()[k] : none;
}

struct SReadCase
{
    const char* m_pName;
    std::string m_sRTF;
    // The code expected from the parser. In the rows below 0 is success, 13 goes with input that
    // ends inside an open group, and 17 with malformed input such as a stray closing brace, a bad
    // hex digit or groups nested too deep.
    long m_nResult;
    std::u16string m_sText;
    // Looks at runs and tables once the characters have been compared; null where the characters
    // say enough.
    std::function<void(CRichText&)> m_Check;
};
} // namespace

TEST(CRTFParserRead, Cases)
{
    // Forty letters that form no known keyword. The row using it adds the parameter 123, and all
    // of it has to vanish without leaving a tail in the text.
    const std::string longKeyword(40, 'x');
    const SReadCase cases[] = {
        {"group around a word", "{\\rtf1 Hello {\\b World} again}", 0, u"Hello World again",
         [](CRichText& t) {
             // "Hello " takes 0 to 5 and "World" 6 to 10. The end of the group brings back the
             // state from before it, so a run that isn't bold starts at 11 without any \b0.
             EXPECT_EQ(RunStarts(t), (std::vector<int32_t>{0, 6, 11}));
             EXPECT_EQ(t.m_aCharProps.GetData()[1].m_fBold, 1);
             EXPECT_EQ(t.m_aCharProps.GetData()[2].m_fBold, 0);
         }},
        {"no run after the last character", "{\\rtf1\\b A}", 0, u"A",
         [](CRichText& t) { EXPECT_EQ(RunStarts(t), (std::vector<int32_t>{0})); }},
        {"ul0 sets underline, ulnone clears it", "{\\rtf1\\ul0 A\\ulnone B\\b0 C}", 0, u"ABC",
         [](CRichText& t) {
             EXPECT_EQ(RunAt(t, 0).m_fUnderline, 1);
             EXPECT_EQ(RunAt(t, 1).m_fUnderline, 0);
             EXPECT_EQ(RunAt(t, 2).m_fBold, 0);
         }},
        {"fs without and with a number", "{\\rtf1\\fs A\\fs33 B}", 0, u"AB",
         [](CRichText& t) {
             // \fs counts half points, so 33 gives 16.5. Without a number the size becomes 12
             // points.
             EXPECT_EQ(RunAt(t, 0).m_rSize, 12.0f);
             EXPECT_EQ(RunAt(t, 1).m_rSize, 16.5f);
         }},
        {"negative left indent", "{\\rtf1\\li-360 A}", 0, u"A",
         [](CRichText& t) { EXPECT_EQ(t.m_aParagraphProps.GetData()[0].m_nLeftIndent, -360); }},
        {"colour table entries", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 A\\cf0 B\\cf1 C\\cf5 D}", 0,
         u"ABCD",
         [](CRichText& t) {
             // The lone semicolon at the start of the table is entry 0, the default colour, which
             // makes red entry 1. There is no entry 5, so D keeps the red chosen for C.
             EXPECT_EQ(RunAt(t, 0).m_pxColour, 0xFFFF0000u);
             EXPECT_EQ(RunAt(t, 1).m_pxColour, 0xFF000000u);
             EXPECT_EQ(RunAt(t, 3).m_pxColour, 0xFFFF0000u) << "cf beyond the table keeps the colour";
         }},
        {"starred unknown destination skipped", "{\\rtf1{\\*\\generator Maker 1;}A}", 0, u"A", nullptr},
        {"starred font table read", "{\\rtf1{\\*\\fonttbl{\\f3\\froman Times;}}\\f3 A}", 0, u"A",
         [](CRichText& t) {
             // The star tells a reader to skip a destination it doesn't know. The font table is
             // known and therefore read, and \froman becomes family 2.
             ASSERT_EQ(t.m_aFontTable.GetSize(), 1);
             EXPECT_EQ(t.m_aFontTable.GetData()[0].m_csName, gCString(u"Times"));
             EXPECT_EQ(t.m_aFontTable.GetData()[0].m_nFamily, 2);
             EXPECT_EQ(RunAt(t, 0).m_nFont, 0) << "font number mapped to its table position";
         }},
        {"alignment per paragraph", "{\\rtf1\\qc A\\par\\ql B}", 0, u"A\nB",
         [](CRichText& t) {
             // A paragraph starts at the newline that opens it, so the second one is at 1 and not
             // at 2, where B stands.
             EXPECT_EQ(ParaStarts(t), (std::vector<int32_t>{0, 1}));
             EXPECT_EQ(t.m_aParagraphProps.GetData()[0].m_eAlignment, CRichText::eAlignCentre);
             EXPECT_EQ(t.m_aParagraphProps.GetData()[1].m_eAlignment, CRichText::eAlignLeft);
         }},
        {"escaped braces and backslash", "{\\rtf1 a\\{b\\}c\\\\d}", 0, u"a{b}c\\d", nullptr},
        {"raw line ends give nothing", "{\\rtf1 a\r\nb\rc\nd}", 0, u"abcd", nullptr},
        {"nothing after the closing brace", "{\\rtf1 a}b{c}", 0, u"a", nullptr},
        {"missing closing brace", "{\\rtf1 a{\\b b", 13, u"ab",
         [](CRichText& t) { EXPECT_EQ(RunStarts(t), (std::vector<int32_t>{0, 1})); }},
        {"closing brace without group", "}", 17, u"", nullptr},
        {"bad hex digit", "{\\rtf1 a\\'zq}", 17, u"a", nullptr},
        {"backslash at the end", "{\\rtf1 a\\", 17, u"a", nullptr},
        {"u with the default skip", "{\\rtf1 \\u8364?x}", 0, u"\u20ACx", nullptr},
        {"u with no skip", "{\\rtf1\\uc0\\u8364 x}", 0, u"\u20ACx", nullptr},
        {"u without a number", "{\\rtf1 \\u ab}", 0, u"?b", nullptr},
        {"negative u", "{\\rtf1 \\u-4064?}", 0, u"\uF020", nullptr},
        {"u fallback escape counts once", "{\\rtf1 \\u233\\'e9x}", 0, u"\u00E9x", nullptr},
        {"u fallback control word counts once", "{\\rtf1\\uc2 \\u233\\'e9\\'e9x}", 0, u"\u00E9x", nullptr},
        {"u fallback stops at a group", "{\\rtf1\\uc3 \\u233{x}y}", 0, u"\u00E9xy", nullptr},
        {"bin takes raw bytes", "{\\rtf1 a\\bin3 {\\}b}", 0, u"a{\\}b", nullptr},
        {"bin0 takes nothing", "{\\rtf1 a\\bin0 b}", 0, u"ab", nullptr},
        {"tab and quotes", "{\\rtf1 a\\tab\\ldblquote b\\rdblquote}", 0, u"a\t\"b\"", nullptr},
        {"custom bytes", "{\\rtf1\\chcusta1\\chcustd300 A}", 0, u"A",
         [](CRichText& t) { EXPECT_EQ(RunAt(t, 0).m_nCustomData, 0x2C000001u); }},
        {"plain resets the run", "{\\rtf1\\b\\i\\fs40 A\\plain B}", 0, u"AB",
         [](CRichText& t) {
             // \plain puts the size back to 16 points, which is not the 12 that a bare \fs gives.
             EXPECT_EQ(RunAt(t, 1).m_fBold, 0);
             EXPECT_EQ(RunAt(t, 1).m_rSize, 16.0f);
         }},
        {"overlong keyword consumed whole", "{\\rtf1 \\" + longKeyword + "123 A}", 0, u"A", nullptr},
        {"overlong parameter saturates", "{\\rtf1\\li-123456789012345678901234\\fs99999999999999999999 A}", 0,
         u"A",
         [](CRichText& t) {
             // Digits past the range stop at 2147483647 and don't wrap round to a small number.
             // The negative limit is therefore -2147483647, and the size is still halved
             // afterwards.
             EXPECT_EQ(t.m_aParagraphProps.GetData()[0].m_nLeftIndent, -2147483647);
             EXPECT_EQ(RunAt(t, 0).m_rSize, 2147483647.0f * 0.5f);
         }},
        {"group nesting beyond any document", std::string(5000, '{'), 17, u"", nullptr},
    };
    for (const SReadCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CRichText text;
        EXPECT_EQ(Read(c.m_sRTF, text), c.m_nResult);
        // Compared after failed reads too: the row with the bad hex digit gives 17 and still holds
        // "a".
        EXPECT_EQ(Chars(text), c.m_sText);
        if (c.m_Check)
            c.m_Check(text);
    }
}

// The rows choose no font in the body, so font 0 and its \fcharset decide how hex escapes are
// decoded, or \ansicpg where there is no font table or the charset is 0. Two escapes in a row can
// form one character: in Shift JIS 82 a0 gives one hiragana letter, while b1 stands alone as
// katakana.
TEST(CRTFParserRead, CodePages)
{
    struct SCase
    {
        const char* m_pName;
        std::string m_sRTF;
        std::u16string m_sText;
    } cases[] = {
        {"fcharset0 is the document's code page",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}Caf\\'e9 \\'80}", u"Caf\u00E9 \u20AC"},
        {"fcharset0 without ansicpg is Windows Latin 1", "{\\rtf1{\\fonttbl{\\f0\\fcharset0 A;}}\\'e9\\'e8}",
         u"\u00E9\u00E8"},
        {"ansicpg 1251", "{\\rtf1\\ansicpg1251 \\'c0\\'e1}", u"\u0410\u0431"},
        {"single bytes of a single-byte page", "{\\rtf1\\ansicpg1252 \\'e9x\\'e9}", u"\u00E9x\u00E9"},
        {"Shift JIS pair", "{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\'82\\'a0}", u"\u3042"},
        {"Shift JIS single-byte katakana", "{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\'b1\\'82\\'a0}",
         u"\uFF71\u3042"},
        {"Big 5", "{\\rtf1{\\fonttbl{\\f0\\fcharset136 M;}}\\'a4\\'a4}", u"\u4E2D"},
        {"JOHAB", "{\\rtf1{\\fonttbl{\\f0\\fcharset130 M;}}\\'88\\'61}", u"\uAC00"},
        {"Mac Roman", "{\\rtf1{\\fonttbl{\\f0\\fcharset77 M;}}\\'8e}", u"\u00E9"},
        {"Mac Turkish", "{\\rtf1{\\fonttbl{\\f0\\fcharset162 M;}}\\'da}", u"\u011E"},
        {"Mac Thai", "{\\rtf1{\\fonttbl{\\f0\\fcharset222 M;}}\\'a1}", u"\u0E01"},
        {"Windows Greek", "{\\rtf1{\\fonttbl{\\f0\\fcharset161 M;}}\\'e1}", u"\u03B1"},
        {"Mac Symbol as Mac Roman", "{\\rtf1{\\fonttbl{\\f0\\fcharset2 M;}}\\'8e}", u"\u00E9"},
        {"lead byte dropped at the end", "{\\rtf1\\ansicpg932 a\\'82}", u"a"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CRichText text;
        // A lead byte with nothing after it counts as success as well; the half character is just
        // dropped.
        EXPECT_EQ(Read(c.m_sRTF, text), 0);
        EXPECT_EQ(Chars(text), c.m_sText);
    }
}

// Keywords, escapes and \u fallbacks across the 1024-byte window, in 8-bit
// and in UTF-16 input.
TEST(CRTFParserRead, LongInputAcrossWindows)
{
    std::string rtf = "{\\rtf1\\ansicpg1252 ";
    std::u16string expected;
    for (int k = 0; k < 700; ++k)
    {
        // The pieces are 9 and 11 characters long, 20 for a pair. As 1024 is no multiple of 20,
        // one window boundary cuts the pattern at a different place than the one before.
        rtf += (k % 2 ? "\\b0 x\\'e9" : "\\b y\\u8364?");
        expected += (k % 2 ? u"x\u00E9" : u"y\u20AC");
    }
    rtf += "}";
    for (int wide = 0; wide < 2; ++wide)
    {
        SCOPED_TRACE(wide ? "UTF-16" : "8-bit");
        CRichText text;
        if (wide)
        {
            // The input is plain ASCII, so widening each char gives the UTF-16 unit of the same
            // value.
            std::u16string units(rtf.begin(), rtf.end());
            CRTFParser parser;
            EXPECT_EQ(parser.ReadRTF(gCString(units.c_str()), text), 0);
        }
        else
            EXPECT_EQ(Read(rtf, text), 0);
        EXPECT_EQ(Chars(text), expected);
        // Bold changes with every piece, so each of the 700 opens a run of its own. A keyword lost
        // at a window boundary would join two of them.
        EXPECT_EQ(text.m_aCharProps.GetSize(), 700);
    }
}

TEST(CRTFParserRead, ByteCountStopsTheRead)
{
    gCMemFile file;
    (void)file.SetReadWriteTextAsAscii(1);
    const std::string rtf = "xx{\\rtf1 abc}";
    ASSERT_EQ(file.WriteBlock(rtf.data(), int64_t(rtf.size())), 0);
    ASSERT_EQ(file.SetFilePos(2), 0);
    CRichText text;
    CRTFParser parser;
    // The count runs from the file position, behind the two x. Nine bytes cover "{\rtf1 ab", so
    // the read ends inside the open group and gives 13.
    EXPECT_EQ(parser.ReadRTF(file, text, 9), 13);
    EXPECT_EQ(Chars(text), u"ab");
}

TEST(CRTFParserRead, InsertMergesAtAPosition)
{
    CRichText text;
    Fill(text, u"abcdef", {StyleRun(0)});
    gCString rtf(u"{\\rtf1\\b XY}");
    CRTFParser parser;
    ASSERT_EQ(parser.InsertRTF(rtf, text, 3), 0);
    EXPECT_EQ(Chars(text), u"abcXYdef");
    // The old run is split around the insertion: bold starts at 3, and two characters later the
    // former style resumes at 5.
    EXPECT_EQ(RunStarts(text), (std::vector<int32_t>{0, 3, 5}));

    CRTFParser failing;
    EXPECT_EQ(failing.InsertRTF(gCString(u"}"), text, 0), 17);
    EXPECT_EQ(Chars(text), u"abcXYdef") << "nothing merged after a failed read";
    CRTFParser empty;
    // An empty string is not read as an empty document but has a result code of its own.
    EXPECT_EQ(empty.ReadRTF(gCString(), text), 5);
}

// Made with: pandoc -s -f markdown -t rtf from the markdown
// "Plain **bold** and *italic* café 中文", a blank line,
// "Second ***both*** 😀".
TEST(CRTFParserRead, PandocFixture)
{
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/richtext/pandoc_styles.rtf", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CRichText text;
    ASSERT_EQ(Read(rtf, text), 0);
    // The file closes its last paragraph too, so the text ends with a newline. The emoji takes two
    // UTF-16 units.
    EXPECT_EQ(Chars(text), u"Plain bold and italic caf\u00E9 \u4E2D\u6587\nSecond both \U0001F600\n");
    // The run at 21 goes on across the newline at 29, because the style stays plain up to "both"
    // at 37.
    EXPECT_EQ(RunStarts(text), (std::vector<int32_t>{0, 6, 10, 15, 21, 37, 41}));
    const struct
    {
        long m_nCharacter;
        uint8_t m_fBold, m_fItalic;
    } styles[] = {{0, 0, 0}, {6, 1, 0}, {10, 0, 0}, {15, 0, 1}, {21, 0, 0}, {37, 1, 1}, {41, 0, 0}};
    for (const auto& s : styles)
    {
        SCOPED_TRACE(s.m_nCharacter);
        EXPECT_EQ(RunAt(text, s.m_nCharacter).m_fBold, s.m_fBold);
        EXPECT_EQ(RunAt(text, s.m_nCharacter).m_fItalic, s.m_fItalic);
    }
    ASSERT_EQ(text.m_aFontTable.GetSize(), 2);
    EXPECT_EQ(text.m_aFontTable.GetData()[0].m_csName, gCString(u"Helvetica"));
}
