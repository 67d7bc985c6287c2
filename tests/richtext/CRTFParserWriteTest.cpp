/*
 * Checks the RTF the parser writes, first against exact strings and then by reading it back. Small
 * texts are built by hand, written with Write, and compared whole or, through Body, without their
 * header. Random texts then make the round trip and have to agree at every character in style,
 * font, colour and paragraph settings. A last test gives the output to pandoc, where that is
 * installed, and compares the plain text it finds.
 */
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CRTFParser.h"
#include "CTempFolder.h"
#include "RTFFixtures.h"
#include "RichTextFixtures.h"

using namespace richtext_test;
using namespace rtf_test;

// Named, so that its helpers never meet another file's in a unity build.
namespace rtfparserwritetest
{
CRichText::CFontTableItem Font(int32_t number, const char16_t* name, int32_t family = 0)
{
    CRichText::CFontTableItem entry;
    entry.m_nNumber = number;
    entry.m_nFamily = family;
    entry.m_csName = name;
    return entry;
}

// Starts from a default run and lets set change just what a case is about. As set is a plain
// function pointer, only lambdas that capture nothing can be passed.
CRichText::CCharProp MakeRun(int32_t first, void (*set)(CRichText::CCharProp&))
{
    CRichText::CCharProp run;
    run.m_nFirstChar = first;
    set(run);
    return run;
}

TEST(CRTFParserWrite, WholeDocument)
{
    CRichText text;
    Fill(text, u"Hi", {StyleRun(0)});
    ASSERT_EQ(text.AddFontTableEntry(Font(0, u"Helvetica")), 0);
    // The output ends with a null character. It is appended separately because a std::string made
    // from a literal stops at the first null.
    const std::string expected = std::string("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1033"
                                             "{\\fonttbl{\\f0\\fnil\\fcharset0 Helvetica;}}\r\n"
                                             "{\\*\\generator SLVFenwix 1.0.0.0000;}"
                                             "\\viewkind0\\uc1\\pard\\nowidctlpar Hi}\r\n") +
                                 std::string(1, '\0');
    EXPECT_EQ(Write(text), expected);
    // 16777215 lies far beyond the two characters, and the range simply stops where the text does.
    EXPECT_EQ(Write(text, -5, 16777215), expected) << "a negative first index starts at 0";
    EXPECT_EQ(Write(text, 1, 0), "") << "an empty range writes nothing";
    CRichText empty;
    // Starts at -1, so the 0 checked below must have come from the call.
    long result = -1;
    EXPECT_EQ(Write(empty, 0, 10, &result), "");
    EXPECT_EQ(result, 0);
}

// A run writes only what changes from the run before it. Going back to all defaults gives \plain,
// while a run that keeps something switches off just the rest, as with \b0 where italic stays on.
TEST(CRTFParserWrite, BodyCases)
{
    struct SCase
    {
        const char* m_pName;
        std::u16string m_sText;
        std::vector<CRichText::CCharProp> m_aRuns;
        // Without entries the body goes straight to the text, with no \pard of its own. A first
        // paragraph with default settings, as in the centre row, writes none either.
        std::vector<CRichText::CParagraphProp> m_aParas;
        // The body exactly as written. In the size row 12.25 points are 24.5 half points and come
        // out as \fs25; in the custom row 0x05000300 is split into its bytes, 3 for \chcustb and 5
        // for \chcustd.
        std::string m_sBody;
    } cases[] = {
        {"bold off keeps italic", u"ab",
         {MakeRun(0, [](CRichText::CCharProp& r) { r.m_fBold = r.m_fItalic = 1; }),
          MakeRun(1, [](CRichText::CCharProp& r) { r.m_fItalic = 1; })},
         {},
         "\\b\\i a\\b0 b"},
        {"default run writes plain", u"ab", {StyleRun(0, 1), StyleRun(1)}, {}, "\\b a\\plain b"},
        {"underline off is ulnone", u"ab",
         {MakeRun(0, [](CRichText::CCharProp& r) { r.m_fUnderline = r.m_fBold = 1; }), StyleRun(1, 1)}, {},
         "\\b\\ul a\\ulnone b"},
        {"size in half points", u"a", {MakeRun(0, [](CRichText::CCharProp& r) { r.m_rSize = 12.25f; })}, {},
         "\\fs25 a"},
        {"escaped brace", u"a{b", {StyleRun(0)}, {}, " a\\{b"},
        {"characters above ASCII", u"\u00E9\u00FC\u20AC\u0085\u00A0x", {StyleRun(0)}, {},
         "\\'e9\\u252?\\u8364?\\u133?\\'a0x"},
        {"custom bytes", u"a", {MakeRun(0, [](CRichText::CCharProp& r) { r.m_nCustomData = 0x05000300u; })}, {},
         "\\chcustb3\\chcustd5 a"},
        {"paragraph keywords after the par", u"a\nb", {StyleRun(0)}, {Para(0), Para(1, CRichText::eAlignCentre)},
         " a\\par\r\n\\uc1\\pard\\ltrpar\\qc b"},
        {"left alignment written back", u"a\nb\nc", {StyleRun(0)},
         {Para(0, CRichText::eAlignRight), Para(1), Para(3, CRichText::eAlignJustify)},
         "\\uc1\\pard\\ltrpar\\qr a\\par\r\n\\uc1\\pard\\ltrpar\\ql b\\par\r\n\\uc1\\pard\\ltrpar\\qj c"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CRichText text;
        // The text goes in before the runs and paragraphs, whose positions refer to its
        // characters.
        ASSERT_EQ(text.Insert(c.m_sText.c_str(), 0), 0);
        for (const auto& run : c.m_aRuns)
            ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
        for (const auto& para : c.m_aParas)
            ASSERT_EQ(text.AddParagraphProperty(para, 0), 0);
        EXPECT_EQ(Body(Write(text)), c.m_sBody);
    }
}

TEST(CRTFParserWrite, IndentsAreWrittenAndReadBack)
{
    CRichText text;
    Fill(text, u"a\nb", {StyleRun(0)});
    CRichText::CParagraphProp first = Para(0);
    first.m_nLeftIndent = -360;
    first.m_nRightIndent = 20;
    first.m_nFirstIndent = 720;
    ASSERT_EQ(text.AddParagraphProperty(first, 0), 0);
    ASSERT_EQ(text.AddParagraphProperty(Para(1), 0), 0);
    const std::string rtf = Write(text);
    // After a paragraph with indents the next one writes its zeros out in full. In the body cases,
    // where no indent is ever set, these keywords are left out.
    EXPECT_EQ(Body(rtf), "\\uc1\\pard\\ltrpar\\ql\\li-360\\ri20\\fi720 a\\par\r\n"
                         "\\uc1\\pard\\ltrpar\\ql\\li0\\ri0\\fi0 b");
    CRichText back;
    ASSERT_EQ(Read(rtf, back), 0);
    // The second paragraph comes back at 1, the position of the newline, just where Para(1) put
    // it.
    ASSERT_EQ(ParaStarts(back), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(back.m_aParagraphProps.GetData()[0].m_nLeftIndent, -360);
    EXPECT_EQ(back.m_aParagraphProps.GetData()[0].m_nFirstIndent, 720);
    EXPECT_EQ(back.m_aParagraphProps.GetData()[1].m_nLeftIndent, 0);
}

TEST(CRTFParserWrite, TablesBreakLinesAfterEntrySevenWhenMoreFollow)
{
    struct SCase
    {
        const char* m_pName;
        int m_nColours;
        int m_nFonts;
        // Whether a line break follows entry 7. Colours count from 1 behind the empty default
        // entry and fonts from 0, so seven colours and eight fonts both end exactly at entry 7,
        // and with nothing to follow there is no break.
        bool m_fColourBreak;
        bool m_fFontBreak;
    } cases[] = {{"nine each", 9, 9, true, true}, {"seven colours, eight fonts", 7, 8, false, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CRichText text;
        // One character for each colour, so every run has something to cover.
        std::u16string chars(size_t(c.m_nColours), u'x');
        ASSERT_EQ(text.Insert(chars.c_str(), 0), 0);
        for (int k = 0; k < c.m_nColours; ++k)
            ASSERT_EQ(text.AddCharacterProperty(
                          MakeRun(k, [](CRichText::CCharProp&) {}), 0),
                      0);
        // The colours are set afterwards because the lambda given to MakeRun cannot capture k.
        // They differ in blue alone, from 1 upwards, so the number after \blue is also the entry's
        // place in the table.
        for (int k = 0; k < c.m_nColours; ++k)
            text.m_aCharProps.GetData()[k].m_pxColour = 0xFF000000u | uint32_t(k + 1);
        for (int k = 0; k < c.m_nFonts; ++k)
            ASSERT_EQ(text.AddFontTableEntry(Font(k, u"F")), 0);
        const std::string rtf = Write(text);
        EXPECT_EQ(rtf.find("\\blue7;\r\n\\red") != std::string::npos, c.m_fColourBreak) << rtf;
        // With nine colours entry 8 has another behind it and still gets no break, so the break
        // belongs to entry 7 and not to each one from there on.
        EXPECT_EQ(rtf.find("\\blue8;\r\n") != std::string::npos, false) << rtf;
        EXPECT_EQ(rtf.find("{\\f7\\fnil\\fcharset0 F;}\r\n{") != std::string::npos, c.m_fFontBreak) << rtf;
    }
}

TEST(CRTFParserWrite, ColoursMatchedByRedGreenBlue)
{
    CRichText text;
    Fill(text, u"abc", {StyleRun(0), StyleRun(1), StyleRun(2)});
    text.m_aCharProps.GetData()[0].m_pxColour = 0xFFFF0000u;
    text.m_aCharProps.GetData()[1].m_pxColour = 0x80FF0000u; // differs only in alpha
    text.m_aCharProps.GetData()[2].m_pxColour = 0xFF00FF00u;
    const std::string rtf = Write(text);
    EXPECT_NE(rtf.find("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}"), std::string::npos) << rtf;
    // The table holds no alpha, so both reds share entry 1 and b needs no keyword of its own.
    // Green is entry 2.
    EXPECT_EQ(Body(rtf), "\\cf1 a b\\cf2 c");
}

TEST(CRTFParserWrite, FontNamesAndFamilies)
{
    CRichText text;
    Fill(text, u"a", {StyleRun(0)});
    // Family 9 has no keyword and falls back to \fnil, while 5 below gives \fdecor. The name needs
    // both kinds of escape: a backslash before each brace and a number for the Chinese character,
    // 0x4E2D being 20013.
    ASSERT_EQ(text.AddFontTableEntry(Font(0, u"Song \u4E2D{x}", 9)), 0);
    ASSERT_EQ(text.AddFontTableEntry(Font(1, u"Caf\u00E9", 5)), 0);
    const std::string rtf = Write(text);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Song \\u20013?\\{x\\};}{\\f1\\fdecor\\fcharset0 Caf\\'e9;}}"),
              std::string::npos)
        << rtf;
    CRichText back;
    ASSERT_EQ(Read(rtf, back), 0);
    ASSERT_EQ(back.m_aFontTable.GetSize(), 2);
    EXPECT_EQ(back.m_aFontTable.GetData()[0].m_csName, gCString(u"Song \u4E2D{x}"));
    EXPECT_EQ(back.m_aFontTable.GetData()[1].m_csName, gCString(u"Caf\u00E9"));
}

TEST(CRTFParserWrite, CafeRoundTrips)
{
    CRichText text;
    // The control characters U+0080 and U+009F cannot go out as single bytes: in code page 1252
    // byte 80 is the euro sign, which is what a reader would bring back.
    Fill(text, u"Caf\u00E9 \u0080\u009F", {StyleRun(0)});
    CRichText back;
    ASSERT_EQ(Read(Write(text), back), 0);
    EXPECT_EQ(Chars(back), u"Caf\u00E9 \u0080\u009F");
}

// Includes a name with spaces and one with characters outside ASCII, so escapes in the font table
// take part in the random rounds.
const char16_t* const kFontNames[] = {u"Helvetica", u"Times New Roman", u"\u00DCber \u5B8B"};

// Returns one UTF-16 unit for the caller to append. For a character outside the BMP it appends the
// high surrogate to text itself and returns the low one, so the caller must append the result
// right away to keep the pair together.
char16_t RandomChar(std::mt19937& random, std::u16string& text)
{
    // Holds characters with a meaning in RTF, such as braces, backslash and semicolon, and also
    // spaces and digits, which could be mistaken for part of a keyword before them.
    static const char16_t kPool[] = u"abcXYZ 019{}\\;?'\t";
    switch (random() % 8)
    {
    case 0: return char16_t(0xC0 + random() % 64);                   // accented Latin
    case 1: return char16_t(0x4E00 + random() % 0x1000);             // CJK
    case 2: text += char16_t(0xD83D); return char16_t(0xDE00 + random() % 64); // outside the BMP
    case 3: return u'\n';
    case 4: return char16_t(0x80 + random() % 0x20);
    // The minus 1 leaves out the literal's closing null, which would cut the text short when it is
    // inserted through c_str().
    default: return kPool[random() % (sizeof(kPool) / sizeof(kPool[0]) - 1)];
    }
}

void MakeRandomText(std::mt19937& random, CRichText& text)
{
    std::u16string chars;
    const int length = 1 + int(random() % 60);
    // A surrogate pair adds two units in one pass, so the text can end one unit longer than
    // length, at 61 at most.
    while (int(chars.size()) < length)
    {
        const char16_t c = RandomChar(random, chars);
        chars += c;
    }
    ASSERT_EQ(text.Insert(chars.c_str(), 0), 0);
    for (int k = 0; k < 3; ++k)
    {
        CRichText::CFontTableItem font = Font(k, kFontNames[k], k * 2);
        ASSERT_EQ(text.AddFontTableEntry(font), 0);
    }
    // Runs begin at 0, so no character is left without one, and move on by 1 to 8, so no position
    // comes twice. A run may even begin between the halves of a surrogate pair.
    for (int32_t at = 0; at < int32_t(chars.size()); at += 1 + int32_t(random() % 8))
    {
        CRichText::CCharProp run;
        run.m_nFirstChar = at;
        run.m_fBold = uint8_t(random() % 2);
        run.m_fItalic = uint8_t(random() % 2);
        run.m_fUnderline = uint8_t(random() % 2);
        run.m_nFont = int32_t(random() % 3);
        // Whole half points from 0.5 to 100, because \fs can hold nothing finer and other sizes
        // would come back rounded.
        run.m_rSize = float(1 + random() % 200) * 0.5f;
        // Alpha stays at 0xFF since the colour table stores only red, green and blue. About one
        // run in four is made black on purpose.
        run.m_pxColour = 0xFF000000u | (random() % 4 ? uint32_t(random() & 0xFFFFFF) : 0u);
        run.m_nCustomData = random() % 3 ? 0u : uint32_t(random());
        ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
    }
    CRichText::CParagraphProp para;
    for (int32_t at = 0; at < int32_t(chars.size()); ++at)
    {
        // The start of the text and each newline get a paragraph entry, the same positions the
        // reader reports.
        if (at != 0 && chars[size_t(at)] != u'\n')
            continue;
        para.m_nFirstChar = at;
        para.m_eAlignment = CRichText::EAlignment(random() % 4);
        // About half the indents are 0, so paragraphs with and without them follow one another.
        // Left and first-line indents range from -1000 to 1000.
        para.m_nLeftIndent = random() % 2 ? int32_t(random() % 2001) - 1000 : 0;
        para.m_nRightIndent = random() % 2 ? int32_t(random() % 1000) : 0;
        para.m_nFirstIndent = random() % 2 ? int32_t(random() % 2001) - 1000 : 0;
        ASSERT_EQ(text.AddParagraphProperty(para, 0), 0);
    }
}

// Puts all that applies to one character into a line. Texts are thus compared by effect, and it
// doesn't matter how their runs are divided or their fonts numbered; the font appears by name for
// the same reason.
std::string Describe(CRichText& text, long character)
{
    const long k = text.GetCharPropIndexForChar(character);
    // Where no entry covers the character the defaults stand in, so a negative index never reaches
    // the array.
    const CRichText::CCharProp run = k >= 0 ? text.m_aCharProps.GetData()[k] : CRichText::CCharProp();
    const CRichText::CFontTableItem* font = text.GetFont(run.m_nFont);
    const long p = text.GetParaPropIndexForChar(character);
    const CRichText::CParagraphProp para = p >= 0 ? text.m_aParagraphProps.GetData()[p] : CRichText::CParagraphProp();
    char line[200];
    std::snprintf(line, sizeof line, "b%d i%d u%d s%.1f c%08x d%08x a%d l%d r%d f%d", run.m_fBold, run.m_fItalic,
                  run.m_fUnderline, double(run.m_rSize), run.m_pxColour, run.m_nCustomData, int(para.m_eAlignment),
                  para.m_nLeftIndent, para.m_nRightIndent, para.m_nFirstIndent);
    std::string out = line;
    // The name is added as unit numbers, which stay readable for any script. The dots keep 1, 23
    // apart from 12, 3.
    if (font)
        for (long n = 0; n < font->m_csName.GetLength(); ++n)
            out += std::to_string(int(font->m_csName[n])) + ".";
    return out;
}

TEST(CRTFParserWrite, RandomTextsRoundTrip)
{
    // All 300 rounds draw from this one generator, so a failing round comes back only if the
    // rounds before it run as well.
    std::mt19937 random(20240525);
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        CRichText text;
        MakeRandomText(random, text);
        const std::string rtf = Write(text);
        CRichText back;
        ASSERT_EQ(Read(rtf, back), 0) << rtf;
        // Asserted before the loop, which uses the same positions in both texts and makes sense
        // only if their characters agree.
        ASSERT_EQ(Chars(back), Chars(text)) << rtf;
        for (long k = 0; k < long(Chars(text).size()); ++k)
            ASSERT_EQ(Describe(back, k), Describe(text, k)) << "character " << k << "\n" << rtf;
    }
}

// What we write, another RTF reader turns into the same plain text. The
// pandoc of Debian 12 drops the character after a "\uN?" unless it is
// another escape, and does not join surrogate pairs; the texts avoid both.
TEST(CRTFParserWrite, PandocReadsTheSamePlainText)
{
    // The shell gives a nonzero status when pandoc cannot be run, and the test is then skipped,
    // not failed.
    if (std::system("pandoc --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "pandoc is not installed";
    const std::u16string cases[] = {u"Plain text", u"Caf\u00E9 cr\u00E8me \u4E2D\u6587",
                                    u"a{b}c\\d\nsecond line", u"end \u00E9 \u0080\u00FC\u00FF"};
    CTempFolder folder;
    for (const std::u16string& chars : cases)
    {
        CRichText text;
        Fill(text, chars.c_str(), {StyleRun(0), StyleRun(2, 1, 1)});
        const std::string rtf = Write(text);
        const std::string path = folder.Native("in.rtf");
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // One byte less than the size, to keep the closing null out of the file.
        std::fwrite(rtf.data(), 1, rtf.size() - 1, f);
        std::fclose(f);
        FILE* pipe = popen(("pandoc -f rtf -t plain --wrap=none '" + path + "'").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string plain;
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            plain.append(buffer, n);
        // Closed only after reading to the end. Closing the pipe earlier could break off pandoc
        // while it still writes, and the status would not be 0.
        EXPECT_EQ(pclose(pipe), 0);
        std::string expected;
        for (size_t k = 0; k < chars.size(); ++k)
        {
            char32_t c = chars[k];
            // Joins a surrogate pair, and ++k steps over the low half so the loop doesn't see it
            // again. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            if (c >= 0xD800 && c < 0xDC00 && k + 1 < chars.size())
                c = 0x10000 + ((c - 0xD800) << 10) + (chars[++k] - 0xDC00);
            // Encodes the code point as UTF-8 to match the bytes read from pandoc. For example
            // 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
            if (c < 0x80)
                expected += char(c);
            else if (c < 0x800)
                expected += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
            else if (c < 0x10000)
                expected += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
            else
                expected += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                             char(0x80 | (c & 0x3F))};
        }
        // Drops the line ends that close the output. None of the cases ends with a newline, so
        // nothing that is expected gets lost.
        while (!plain.empty() && plain.back() == '\n')
            plain.pop_back();
        // Paragraphs come out separated by a blank line.
        std::string joined;
        for (char c : expected)
            joined += c == '\n' ? std::string("\n\n") : std::string(1, c);
        EXPECT_EQ(plain, joined) << rtf;
    }
}

} // namespace rtfparserwritetest
