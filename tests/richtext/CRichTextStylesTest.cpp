/*
 * Checks how style changes over a range of characters rewrite the run, paragraph and font tables
 * of CRichText. Most tests fill a text, apply one change to an inclusive range, then compare where
 * the remaining records start and what they hold. A record reaches up to the start of the next
 * one, so a change may split a run at both ends of the range, and neighbours that end up equal are
 * folded together. Runs refer to fonts by number, so tests that touch fonts look at both tables.
 * The last test covers the error codes.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CRichText.h"
#include "FailingMemory.h"
#include "RichTextFixtures.h"

using namespace richtext_test;

// The range includes its last character. Italic over 2 to 4 of a bold run starting at 0 gives
// records at 2 and 5, and the one at 5 is needed to carry on the old bold after the range.
TEST(CRichTextStyles, CharacterRangesSplitChangeAndMergeRuns)
{
    using Apply = std::function<long(CRichText&)>;
    struct Case
    {
        const char* name;
        std::vector<CRichText::CCharProp> runs; // over "0123456789A"
        Apply apply;
        std::vector<int32_t> starts;
        std::vector<std::string> flags;
    };
    // For the case over two runs, the cuts fall at 2 and at 5 + 1 = 6. The plain run 0 to 3 gives
    // plain at 0 and underline at 2, the bold run 4 to 7 gives bold underline at 4 and bold at 6,
    // and the run at 8 lies outside the range and stays as it was.
    const Case cases[] = {
        {"italic over the start of a bold text",
         {StyleRun(0, 1)},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::eStyleItalic, 1, 0, 4); },
         {0, 5},
         {"BI", "B"}},
        {"italic inside a bold text",
         {StyleRun(0, 1)},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::eStyleItalic, 1, 2, 4); },
         {0, 2, 5},
         {"B", "BI", "B"}},
        {"ending just before the next run adds no run after it",
         {StyleRun(0), StyleRun(5, 1)},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::eStyleItalic, 1, 0, 4); },
         {0, 5},
         {"I", "B"}},
        {"starting before the first run",
         {StyleRun(3, 1)},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::eStyleItalic, 1, 0, 1); },
         {0, 2, 3},
         {"I", "-", "B"}},
        {"over two runs",
         {StyleRun(0), StyleRun(4, 1), StyleRun(8)},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::eStyleUnderline, 1, 2, 5); },
         {0, 2, 4, 6, 8},
         {"-", "U", "BU", "B", "-"}},
        {"switching off",
         {StyleRun(0, 1)},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::eStyleBold, 0, 3, 3); },
         {0, 3, 4},
         {"B", "-", "B"}},
        {"neighbours made equal merge",
         {StyleRun(0), StyleRun(5, 1)},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::eStyleBold, 1, 0, 4); },
         {0},
         {"B"}},
        {"plain on clears all three",
         {StyleRun(0, 1, 1, 1)},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::eStylePlain, 1, 0, 3); },
         {0, 4},
         {"-", "BIU"}},
        {"plain off sets all three",
         {StyleRun(0)},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::eStylePlain, 0, 0, 3); },
         {0, 4},
         {"BIU", "-"}},
        {"an unknown style splits and changes nothing",
         {StyleRun(0, 1)},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::EStyle(7), 1, 2, 4); },
         {0},
         {"B"}},
        // The run after the range starts past the last character.
        {"a size over the whole text",
         {StyleRun(0)},
         [](CRichText& t) { return t.ApplyFontSizeProperty(20.0f, 0, 10); },
         {0, 11},
         {"-", "-"}},
        {"an empty run table receives the default run",
         {},
         [](CRichText& t) { return t.ApplyCharacterProperty(CRichText::eStyleBold, 1, 2, 4); },
         {0, 2, 5},
         {"-", "B", "-"}},
    };
    // Applying a property changes the tables in place, so each case gets a text of its own. A
    // failed ASSERT ends the whole test, later cases included, while a failed EXPECT lets the loop
    // go on; only the set-up uses ASSERT.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        ASSERT_EQ(text.Insert(u"0123456789A", 0), 0);
        // Merge is 0 so that the runs go in exactly as listed. When none are listed the table
        // stays empty, and the change itself has to supply the default run at 0.
        for (const CRichText::CCharProp& run : c.runs)
            ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
        EXPECT_EQ(c.apply(text), 0);
        // These are the starts after merging. With an unknown style the pieces stay equal and end
        // up as the one record at 0, and bold over 0 to 4 joins the plain run to the bold one at
        // 5.
        EXPECT_EQ(RunStarts(text), c.starts);
        // The flags show bold, italic and underline but not the size. The size case therefore
        // reads as two plain runs, and only the second start, 11, shows that they were kept apart.
        EXPECT_EQ(RunFlags(text), c.flags);
    }
}

// A split has to copy the whole record, not just the flags. Italic over 2 to 4 cuts at 2 and 5,
// and all three records must carry the fields that the change did not name.
TEST(CRichTextStyles, ASplitRunKeepsItsFontSizeColourAndCustomBytes)
{
    CRichText text;
    CRichText::CCharProp bold = StyleRun(0, 1);
    // Size, colour and custom data all differ from those of a default run, which has 16,
    // 0xFF000000 and 0, so a piece built from the default instead of from the split run would
    // show.
    bold.m_rSize = 31.5f;
    bold.m_pxColour = 0x80123456u;
    bold.m_nCustomData = 0x11223344u;
    Fill(text, u"0123456789A", {bold});
    ASSERT_EQ(text.AddFontTableEntry(CRichText::CFontTableItem()), 0);
    ASSERT_EQ(text.ApplyCharacterProperty(CRichText::eStyleItalic, 1, 2, 4), 0);
    // Asserted, because the loop reads records 0 to 2 through GetData() and would run past the end
    // of a shorter table.
    ASSERT_EQ(text.m_aCharProps.GetSize(), 3);
    for (long k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const CRichText::CCharProp& run = text.m_aCharProps.GetData()[k];
        EXPECT_EQ(run.m_rSize, 31.5f);
        EXPECT_EQ(run.m_pxColour, 0x80123456u);
        EXPECT_EQ(run.m_nCustomData, 0x11223344u);
        EXPECT_EQ(run.m_nFont, 0);
    }
}

// Each operation covers 3 to 5 of a single bold run, which leaves records at 0, 3 and 6. The new
// value must differ from the run's own, or the pieces would merge again and there would be no
// record 1 to look at.
TEST(CRichTextStyles, ValueOperationsChangeOnlyTheirField)
{
    using Apply = std::function<long(CRichText&)>;
    using Check = std::function<void(const CRichText::CCharProp&)>;
    struct Case
    {
        const char* name;
        Apply apply;
        Check changed;
    };
    // Custom bytes are counted from the lowest, and index 6 lands on byte 2, which is 6 modulo 4.
    // In 0x11223344 that byte is 0x22, so writing 0xAB gives 0x11AB3344; index 0 replaces 0x44 and
    // gives 0x11223300.
    const Case cases[] = {
        {"custom index 6 is byte 2",
         [](CRichText& t) { return t.ApplyCustomCharacterProperty(6, 0xAB, 3, 5); },
         [](const CRichText::CCharProp& r) { EXPECT_EQ(r.m_nCustomData, 0x11AB3344u); }},
        {"custom index 0 is byte 0",
         [](CRichText& t) { return t.ApplyCustomCharacterProperty(0, 0x00, 3, 5); },
         [](const CRichText::CCharProp& r) { EXPECT_EQ(r.m_nCustomData, 0x11223300u); }},
        {"size", [](CRichText& t) { return t.ApplyFontSizeProperty(9.25f, 3, 5); },
         [](const CRichText::CCharProp& r) { EXPECT_EQ(r.m_rSize, 9.25f); }},
        {"colour", [](CRichText& t) { return t.ApplyColourProperty(0xFFFF0000u, 3, 5); },
         [](const CRichText::CCharProp& r) { EXPECT_EQ(r.m_pxColour, 0xFFFF0000u); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        CRichText::CCharProp run = StyleRun(0, 1);
        run.m_nCustomData = 0x11223344u;
        Fill(text, u"0123456789", {run});
        ASSERT_EQ(c.apply(text), 0);
        ASSERT_EQ(RunStarts(text), (std::vector<int32_t>{0, 3, 6}));
        c.changed(text.m_aCharProps.GetData()[1]);
        CRichText::CCharProp outside = text.m_aCharProps.GetData()[0];
        outside.m_nFirstChar = 0;
        EXPECT_TRUE(outside == run);
        // Run equality leaves out the first character, so the record at 6 can be compared with the
        // run that was filled in at 0.
        EXPECT_TRUE(text.m_aCharProps.GetData()[2] == run);
        EXPECT_EQ(Flags(text.m_aCharProps.GetData()[1]), "B");
    }
}

TEST(CRichTextStyles, FontsAreReusedByNameAndUnusedOnesDropped)
{
    CRichText text;
    Fill(text, u"0123456789", {});
    // A new name on an empty table becomes entry 0; no default entry first.
    ASSERT_EQ(text.ApplyFontProperty(gCString(u"Courier"), 0, 4), 0);
    ASSERT_EQ(text.m_aFontTable.GetSize(), 1);
    EXPECT_EQ(FontName(text, 0), u"Courier");
    EXPECT_EQ(text.m_aFontTable.GetData()[0].m_nNumber, 0);

    // Courier took number 0, which the default run holds anyway, so the whole text is still in
    // font 0. Times gets position 1, and a record at 10, one past the last character, goes back to
    // font 0.
    ASSERT_EQ(text.ApplyFontProperty(gCString(u"Times"), 5, 9), 0);
    ASSERT_EQ(text.m_aFontTable.GetSize(), 2);
    EXPECT_EQ(FontName(text, 1), u"Times");
    ASSERT_EQ(RunStarts(text), (std::vector<int32_t>{0, 5, 10}));
    EXPECT_EQ(text.m_aCharProps.GetData()[1].m_nFont, 1);

    // The name present is reused: no third entry.
    ASSERT_EQ(text.ApplyFontProperty(gCString(u"Times"), 2, 4), 0);
    EXPECT_EQ(text.m_aFontTable.GetSize(), 2);
    // The piece 2 to 4 takes font 1 and now equals the run at 5, so the two become one run from 2
    // to 9. Courier stays in the table because the records at 0 and 10 still use it.
    EXPECT_EQ(RunStarts(text), (std::vector<int32_t>{0, 2, 10}));
    EXPECT_EQ(text.m_aCharProps.GetData()[1].m_nFont, 1);

    // Once no run uses Courier, its entry goes and Times becomes entry 0.
    CRichText two;
    Fill(two, u"0123456789", {StyleRun(0), StyleRun(5)});
    // Both runs hold font 0 after filling, so the second is pointed at entry 1 by hand. This needs
    // the two runs to be separate records, although they were equal when added.
    two.m_aCharProps.GetData()[1].m_nFont = 1;
    for (const char16_t* name : {u"Courier", u"Times"})
    {
        CRichText::CFontTableItem entry;
        // The table size before the add gives the numbers 0 and 1, matching the positions and the
        // font numbers the two runs hold.
        entry.m_nNumber = int32_t(two.m_aFontTable.GetSize());
        entry.m_csName = name;
        ASSERT_EQ(two.AddFontTableEntry(entry), 0);
    }
    ASSERT_EQ(two.ApplyFontProperty(gCString(u"Times"), 0, 4), 0);
    ASSERT_EQ(two.m_aFontTable.GetSize(), 1);
    EXPECT_EQ(FontName(two, 0), u"Times");
    EXPECT_EQ(two.m_aFontTable.GetData()[0].m_nNumber, 0);
    // Both runs now name Times and merge at 0. As Times moves from position 1 to 0, the number in
    // the run has to move with it, or it would point past the end of the table.
    EXPECT_EQ(RunStarts(two), (std::vector<int32_t>{0}));
    EXPECT_EQ(two.m_aCharProps.GetData()[0].m_nFont, 0);
}

// One character is enough to align its whole paragraph. In "ab\ncd" the paragraphs are 0 to 1 and
// 2 to 4, so character 4 gives a centred record at 2 and a left one at 5, the length of the text.
// No record is added at 0; unlike the run table, an empty paragraph table gets no default there.
TEST(CRichTextStyles, AlignmentCoversTheParagraphsTheRangeTouches)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        long first;
        long last;
        std::vector<int32_t> starts;
        std::vector<CRichText::EAlignment> alignments;
    };
    const auto L = CRichText::eAlignLeft;
    const auto C = CRichText::eAlignCentre;
    // A line feed that ends a longer range is left out when text follows it, since it starts the
    // next paragraph: 0 to 2 of "ab\ncd" stops before 2. It is taken in when it is the only
    // character of the range or the last of the text, so 3 to 5 of "ab\ncd\n" puts the following
    // record at 6.
    const Case cases[] = {
        {"empty text: the one property", u"", 3, 9, {0}, {C}},
        // The line feed belongs to the paragraph it starts.
        {"one character of the second paragraph", u"ab\ncd", 4, 4, {2, 5}, {C, L}},
        {"one character of the first paragraph", u"ab\ncd", 0, 0, {0, 2}, {C, L}},
        {"a line feed at the end of the range stays out", u"ab\ncd", 0, 2, {0, 2}, {C, L}},
        // The whole paragraph, not just its line feed.
        {"the line feed alone", u"ab\ncd", 2, 2, {2, 5}, {C, L}},
        {"a leading line feed alone", u"\nab\ncd", 0, 0, {0, 3}, {C, L}},
        {"across a paragraph break", u"ab\ncd\nef", 1, 3, {0, 5}, {C, L}},
        {"a line feed that ends the text is a paragraph of its own", u"ab\ncd\n", 3, 3, {2, 5}, {C, L}},
        {"a range ending on that line feed takes it in", u"ab\ncd\n", 3, 5, {2, 6}, {C, L}},
        // Brought to 0 and the length, so the record after starts one past.
        {"ends brought into the text", u"ab\ncd", -4, 40, {0, 6}, {C, L}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        ASSERT_EQ(text.Insert(c.text, 0), 0);
        ASSERT_EQ(text.ApplyAlignmentParagraphProperty(C, c.first, c.last), 0);
        EXPECT_EQ(ParaStarts(text), c.starts);
        std::vector<CRichText::EAlignment> alignments;
        for (long k = 0; k < text.m_aParagraphProps.GetSize(); ++k)
        {
            const CRichText::CParagraphProp& prop = text.m_aParagraphProps.GetData()[k];
            alignments.push_back(prop.m_eAlignment);
            // The three indents combined with OR give 0 only if each of them is 0.
            EXPECT_EQ(prop.m_nLeftIndent | prop.m_nRightIndent | prop.m_nFirstIndent, 0);
        }
        EXPECT_EQ(alignments, c.alignments);
    }
}

TEST(CRichTextStyles, AlignmentKeepsTheIndentsOfTheParagraph)
{
    CRichText text;
    ASSERT_EQ(text.Insert(u"ab\ncd\nef", 0), 0);
    // The second paragraph begins at its line feed, so the indented record starts at 2. Aligning
    // character 3 then changes this record instead of adding another one.
    CRichText::CParagraphProp indented = Para(2);
    indented.m_nLeftIndent = 720;
    ASSERT_EQ(text.AddParagraphProperty(Para(0), 0), 0);
    ASSERT_EQ(text.AddParagraphProperty(indented, 0), 0);
    ASSERT_EQ(text.ApplyAlignmentParagraphProperty(CRichText::eAlignRight, 3, 3), 0);
    // The third paragraph had no record of its own and was covered by the one at 2. The new record
    // at 5 is what stops the right alignment from spreading into it.
    ASSERT_EQ(ParaStarts(text), (std::vector<int32_t>{0, 2, 5}));
    EXPECT_EQ(text.m_aParagraphProps.GetData()[1].m_nLeftIndent, 720);
    EXPECT_EQ(text.m_aParagraphProps.GetData()[1].m_eAlignment, CRichText::eAlignRight);
    // The paragraph after takes what was there before the change.
    EXPECT_EQ(text.m_aParagraphProps.GetData()[2].m_nLeftIndent, 720);
    EXPECT_EQ(text.m_aParagraphProps.GetData()[2].m_eAlignment, CRichText::eAlignLeft);
}

// Until the table is tidied, a run names its font by the entry's number, not by its position.
// Numbers 3 and 7 sit at positions 0 and 1, so the run fonts 7, 3 and 5 become 1, 0 and 0; number
// 5 matches no entry and falls back to the first.
TEST(CRichTextStyles, OptimizeFontTableTurnsNumbersIntoPositions)
{
    CRichText text;
    CRichText::CFontTableItem three;
    three.m_nNumber = 3;
    three.m_csName = u"Three";
    CRichText::CFontTableItem seven;
    seven.m_nNumber = 7;
    seven.m_csName = u"Seven";
    ASSERT_EQ(text.AddFontTableEntry(three), 0);
    ASSERT_EQ(text.AddFontTableEntry(seven), 0);
    for (int32_t font : {7, 3, 5})
    {
        // Taking the size before each add gives the starts 0, 2 and 4.
        CRichText::CCharProp run = StyleRun(int32_t(text.m_aCharProps.GetSize()) * 2);
        run.m_nFont = font;
        ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
    }
    text.OptimizeFontTable();
    std::vector<int32_t> fonts;
    for (long k = 0; k < 3; ++k)
        fonts.push_back(text.m_aCharProps.GetData()[k].m_nFont);
    EXPECT_EQ(fonts, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(text.m_aFontTable.GetData()[0].m_nNumber, 0);
    EXPECT_EQ(text.m_aFontTable.GetData()[1].m_nNumber, 1);
    EXPECT_EQ(FontName(text, 0), u"Three");

    // An empty table receives the default entry, and every run points at it.
    CRichText bare;
    CRichText::CCharProp run = StyleRun(0);
    run.m_nFont = 4;
    ASSERT_EQ(bare.AddCharacterProperty(run, 0), 0);
    bare.OptimizeFontTable();
    ASSERT_EQ(bare.m_aFontTable.GetSize(), 1);
    EXPECT_EQ(FontName(bare, 0), u"Helvetica");
    EXPECT_EQ(bare.m_aCharProps.GetData()[0].m_nFont, 0);
}

TEST(CRichTextStyles, CullMergesEqualNeighboursAndCoveredRecords)
{
    struct Case
    {
        const char* name;
        std::vector<CRichText::CCharProp> runs;
        std::vector<int32_t> starts;
        std::vector<std::string> flags;
    };
    // Of two records with the same start the later one wins, because the earlier covers no
    // characters: bold at 4 followed by italic at 4 leaves italic. Equal neighbours keep the
    // earliest start, so bold at 2 and at 5 vanish into bold at 0.
    const Case cases[] = {
        {"a run covered by one at the same start", {StyleRun(0), StyleRun(4, 1), StyleRun(4, 0, 1)}, {0, 4}, {"-", "I"}},
        {"equal neighbours", {StyleRun(0), StyleRun(4, 1), StyleRun(9, 1)}, {0, 4}, {"-", "B"}},
        {"three equal in a row", {StyleRun(0, 1), StyleRun(2, 1), StyleRun(5, 1), StyleRun(7)}, {0, 7}, {"B", "-"}},
        {"nothing to merge", {StyleRun(0), StyleRun(4, 1)}, {0, 4}, {"-", "B"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        for (const CRichText::CCharProp& run : c.runs)
        {
            ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
            // Plain, bold and italic become the alignments 0, 1 and 2, so paragraph records are
            // equal exactly where the runs are, and both tables must end with the same starts.
            // Merge is 0 so that the duplicates are still there to be culled.
            ASSERT_EQ(text.AddParagraphProperty(
                          Para(run.m_nFirstChar, CRichText::EAlignment(run.m_fBold + 2 * run.m_fItalic)), 0),
                      0);
        }
        EXPECT_EQ(text.CullDuplicateStyleRuns(), 0);
        EXPECT_EQ(RunStarts(text), c.starts);
        EXPECT_EQ(RunFlags(text), c.flags);
        EXPECT_EQ(ParaStarts(text), c.starts);
    }
}

TEST(CRichTextStyles, VerifyDropsFontsNoRunUses)
{
    CRichText text;
    for (const char16_t* name : {u"A", u"B", u"C"})
    {
        CRichText::CFontTableItem entry;
        entry.m_nNumber = int32_t(text.m_aFontTable.GetSize());
        entry.m_csName = name;
        ASSERT_EQ(text.AddFontTableEntry(entry), 0);
    }
    CRichText::CCharProp run = StyleRun(0);
    run.m_nFont = 2;
    ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
    // Only number 2 is in use, so A and B go and C moves to position 0. The same call has to
    // rewrite the run's font from 2 to 0.
    EXPECT_EQ(text.VerifyStyleTables(), 0);
    ASSERT_EQ(text.m_aFontTable.GetSize(), 1);
    EXPECT_EQ(FontName(text, 0), u"C");
    EXPECT_EQ(text.m_aCharProps.GetData()[0].m_nFont, 0);
}

TEST(CRichTextStyles, FailuresAreAnsweredAndSectionsAreNotWritten)
{
    CRichText text;
    Fill(text, u"0123456789", {StyleRun(0, 1)});
    // A section property is answered with 10 and a range whose last character comes before its
    // first with 6.
    EXPECT_EQ(text.ApplySectionProperty(CRichText::eStyleBold, 1, 0, 3), 10);
    EXPECT_EQ(text.ApplyCharacterProperty(CRichText::eStyleItalic, 1, 5, 4), 6);
    {
        CFailingMemory failing;
        // Cutting at 2 and 5 needs two records more than the one in the table. A refusal must
        // leave that record as it was, neither split nor italic, which the checks after the block
        // confirm.
        EXPECT_EQ(text.ApplyCharacterProperty(CRichText::eStyleItalic, 1, 2, 4), 5);
    }
    EXPECT_EQ(RunStarts(text), std::vector<int32_t>{0});
    EXPECT_EQ(RunFlags(text), std::vector<std::string>{"B"});
}
