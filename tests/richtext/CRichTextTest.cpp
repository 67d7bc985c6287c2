/*
 * Checks the tables behind CRichText, which hold its character runs and its paragraph, section and
 * font records. Records are looked up, inserted, added, compared, copied and emptied, and several
 * cases run against both the run and the paragraph table, which follow the same ordering rules.
 * Some look-ups put a default record into an empty table, so the order of calls within a test
 * matters. A result of 0 is success, 5 is refused memory and 6 is an insertion at a position that
 * does not fit. The copy tests share one helper that fills a text and another that compares two.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CRichText.h"
#include "FailingMemory.h"
#include "RichTextFixtures.h"

using namespace richtext_test;

// Named, so that its helpers never meet another file's in a unity build.
namespace richtexttest
{
// Family and character set default to 0, as in a new entry, so Font(0, name) differs from a new
// entry only by its name.
CRichText::CFontTableItem Font(int32_t number, const char16_t* name, int32_t family = 0, int32_t charSet = 0)
{
    CRichText::CFontTableItem entry;
    entry.m_nNumber = number;
    entry.m_nFamily = family;
    entry.m_nCharSet = charSet;
    entry.m_csName = name;
    return entry;
}

TEST(CRichText, NewTextHasNothingAndLookUpsSeedTheDefaults)
{
    CRichText text;
    EXPECT_EQ(text.Text(), nullptr);
    EXPECT_EQ(text.m_csDefaultFont, gCString(u"Helvetica"));

    // Asking for run 0 of an empty table creates the default run and returns it, so a plain
    // look-up can change the table size from 0 to 1.
    CRichText::CCharProp* run = text.GetCharacterProperty(0);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->m_rSize, 16.0f);
    EXPECT_EQ(run->m_pxColour, 0xFF000000u);
    EXPECT_EQ(Flags(*run), "-");
    EXPECT_EQ(run->m_nFont, 0);
    EXPECT_EQ(run->m_nCustomData, 0u);
    EXPECT_EQ(text.m_aCharProps.GetSize(), 1);
    // A negative index is brought to 0 and finds the same record. Index 1 lies past the end and
    // gives null without adding a record, so the look-up creates no more than the first one.
    EXPECT_EQ(text.GetCharacterProperty(-3), run);
    EXPECT_EQ(text.GetCharacterProperty(1), nullptr);
    EXPECT_EQ(text.m_aCharProps.GetSize(), 1);

    CRichText::CFontTableItem* font = text.GetFont(0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_nNumber, 0);
    EXPECT_EQ(font->m_nFamily, 0);
    EXPECT_EQ(font->m_nCharSet, 0);
    EXPECT_EQ(font->m_csName, gCString(u"Helvetica"));
    EXPECT_EQ(text.GetFont(1), nullptr);

    CRichText::CParagraphProp* prop = text.GetParagraphProperty(0);
    ASSERT_NE(prop, nullptr);
    // Paragraph equality leaves out the first character, so this compares the other fields with
    // those of a fresh record.
    EXPECT_EQ(*prop, CRichText::CParagraphProp());
    EXPECT_EQ(text.m_aParagraphProps.GetSize(), 1);
}

// On an empty table the paragraph look-up answers -1 and adds nothing, while the run look-up first
// adds the default run at 0, which covers character 7. Code that uses the paragraph index must be
// ready for -1.
TEST(CRichText, IndexForCharOnEmptyTablesSeedsOnlyTheRuns)
{
    CRichText text;
    EXPECT_EQ(text.GetParaPropIndexForChar(7), -1);
    EXPECT_EQ(text.m_aParagraphProps.GetSize(), 0);
    EXPECT_EQ(text.GetCharPropIndexForChar(7), 0);
    ASSERT_EQ(text.m_aCharProps.GetSize(), 1);
    EXPECT_EQ(text.m_aCharProps.GetData()[0].m_nFirstChar, 0);
}

TEST(CRichText, IndexForCharFindsTheLastRecordStartingAtOrBefore)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> starts;
        long character;
        long expected;
    };
    // With starts 2, 5, 9 and 14, character 13 still belongs to the record at 9, which is index 2.
    // Character 1 comes before every start and gives -1, as a table that already has records is
    // not given a default one. The last record has no end, so character 1000 gives index 3.
    const Case cases[] = {
        {"single run, before it", {3}, 2, -1},
        {"single run, at it", {3}, 3, 0},
        {"single run, after it", {3}, 90, 0},
        {"before the first", {2, 5, 9, 14}, 1, -1},
        {"at the first", {2, 5, 9, 14}, 2, 0},
        {"inside the first", {2, 5, 9, 14}, 4, 0},
        {"at a middle one", {2, 5, 9, 14}, 9, 2},
        {"just before a start", {2, 5, 9, 14}, 13, 2},
        {"at the last", {2, 5, 9, 14}, 14, 3},
        {"far past the last", {2, 5, 9, 14}, 1000, 3},
        {"many runs, deep inside", {0, 1, 2, 3, 4, 5, 6, 7, 8, 20, 30}, 25, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        for (int32_t start : c.starts)
        {
            ASSERT_EQ(text.AddCharacterProperty(StyleRun(start), 0), 0);
            ASSERT_EQ(text.AddParagraphProperty(Para(start), 0), 0);
        }
        EXPECT_EQ(text.GetCharPropIndexForChar(c.character), c.expected);
        EXPECT_EQ(text.GetParaPropIndexForChar(c.character), c.expected);
    }
}

TEST(CRichText, InsertionKeepsTheOrderOfBothTables)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> starts;
        long index;
        int32_t first;
        long expected;
        std::vector<int32_t> after;
    };
    // A new record must start after its predecessor and before its successor, and equal starts are
    // refused: 3 fits between 0 and 5, but 5 gets 6 at index 1 and at index 2. The index may equal
    // the size, which appends, but not exceed it, so index 3 is refused on a table of two.
    const Case cases[] = {
        {"into the middle", {0, 5}, 1, 3, 0, {0, 3, 5}},
        {"at the end", {0, 5}, 2, 8, 0, {0, 5, 8}},
        {"at the front", {4}, 0, 1, 0, {1, 4}},
        {"same first as the predecessor", {0, 5}, 2, 5, 6, {0, 5}},
        {"before the predecessor", {0, 5}, 2, 2, 6, {0, 5}},
        {"not before the successor", {0, 5}, 1, 5, 6, {0, 5}},
        {"at the front, not before the successor", {4}, 0, 4, 6, {4}},
        {"one past the end plus one", {0, 5}, 3, 9, 6, {0, 5}},
        // The predecessor's look-up gives an empty table its default record.
        {"index 1 into an empty table", {}, 1, 3, 0, {0, 3}},
        {"index 1 into an empty table at 0", {}, 1, 0, 6, {0}},
        {"index 0 into an empty table", {}, 0, 7, 0, {7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        for (int32_t start : c.starts)
        {
            ASSERT_EQ(text.AddCharacterProperty(StyleRun(start), 0), 0);
            ASSERT_EQ(text.AddParagraphProperty(Para(start), 0), 0);
        }
        EXPECT_EQ(text.InsertCharacterProperty(StyleRun(c.first, 1), c.index), c.expected);
        // A refused insertion can still leave a trace. Index 1 into an empty table first creates
        // the default record at 0; a new record at 0 is then refused because the starts are equal,
        // and the default record stays.
        EXPECT_EQ(RunStarts(text), c.after);
        EXPECT_EQ(text.InsertParagraphProperty(Para(c.first, CRichText::eAlignRight), c.index), c.expected);
        EXPECT_EQ(ParaStarts(text), c.after);
    }
}

// Adding does not enforce the order that insertion does: with merge 0 a second record at 4 simply
// follows the first. With merge 1 the new record is held against the last one, so bold at 8 after
// bold at 4 says nothing new and is dropped, while plain at 4 replaces the bold.
TEST(CRichText, AddingWithMergeReplacesOrDropsTheLastRecord)
{
    struct Case
    {
        const char* name;
        long merge;
        int32_t first;
        uint8_t bold;
        std::vector<int32_t> starts;
        std::vector<std::string> flags;
    };
    // The table holds a plain run at 0 and a bold one at 4.
    const Case cases[] = {
        {"merge, same first: overwritten", 1, 4, 0, {0, 4}, {"-", "-"}},
        {"merge, equal attributes: dropped", 1, 8, 1, {0, 4}, {"-", "B"}},
        {"merge, different run: appended", 1, 8, 0, {0, 4, 8}, {"-", "B", "-"}},
        {"no merge, same first: appended", 0, 4, 0, {0, 4, 4}, {"-", "B", "-"}},
        {"no merge, equal attributes: appended", 0, 8, 1, {0, 4, 8}, {"-", "B", "B"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        ASSERT_EQ(text.AddCharacterProperty(StyleRun(0), 0), 0);
        ASSERT_EQ(text.AddCharacterProperty(StyleRun(4, 1), 0), 0);
        EXPECT_EQ(text.AddCharacterProperty(StyleRun(c.first, c.bold), c.merge), 0);
        // Overwriting the bold run at 4 with a plain one leaves equal runs at 0 and 4. The add
        // does not go on to compare with the record before; CullDuplicateStyleRuns() folds such
        // pairs.
        EXPECT_EQ(RunStarts(text), c.starts);
        EXPECT_EQ(RunFlags(text), c.flags);

        CRichText paragraphs;
        ASSERT_EQ(paragraphs.AddParagraphProperty(Para(0), 0), 0);
        ASSERT_EQ(paragraphs.AddParagraphProperty(Para(4, CRichText::eAlignRight), 0), 0);
        // Bold stands for right alignment and plain for left, so the starts expected for the runs
        // hold for the paragraphs too.
        EXPECT_EQ(paragraphs.AddParagraphProperty(
                      Para(c.first, c.bold ? CRichText::eAlignRight : CRichText::eAlignLeft), c.merge),
                  0);
        EXPECT_EQ(ParaStarts(paragraphs), c.starts);
    }
}

// Merging relies on this equality. A field missing from it would let two different runs fold into
// one and lose the difference, while the first character has to be left out because neighbours
// normally differ in it.
TEST(CRichText, RunEqualityIgnoresOnlyTheFirstCharacter)
{
    using Change = std::function<void(CRichText::CCharProp&)>;
    struct Case
    {
        const char* name;
        Change change;
        bool equal;
    };
    const Case cases[] = {
        {"first character", [](CRichText::CCharProp& r) { r.m_nFirstChar = 99; }, true},
        {"bold", [](CRichText::CCharProp& r) { r.m_fBold = 1; }, false},
        {"underline", [](CRichText::CCharProp& r) { r.m_fUnderline = 1; }, false},
        {"italic", [](CRichText::CCharProp& r) { r.m_fItalic = 1; }, false},
        {"font", [](CRichText::CCharProp& r) { r.m_nFont = 2; }, false},
        {"size", [](CRichText::CCharProp& r) { r.m_rSize = 16.5f; }, false},
        {"colour", [](CRichText::CCharProp& r) { r.m_pxColour = 0xFE000000u; }, false},
        {"custom byte 3", [](CRichText::CCharProp& r) { r.m_nCustomData = 0x01000000u; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both begin as default runs, so the changed field is the only difference. Size 16.5
        // against 16 and colour 0xFE000000 against 0xFF000000 are small steps that a rounded or
        // masked comparison would miss.
        CRichText::CCharProp a;
        CRichText::CCharProp b;
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
    }
    CRichText::CCharProp notANumber;
    notANumber.m_rSize = std::nanf("");
    // A NaN is not equal to itself, so this shows that the size is compared as a number; comparing
    // the bytes of the record would answer true.
    EXPECT_FALSE(notANumber == notANumber);
}

TEST(CRichText, ParagraphAndFontEqualityIgnoreTheirPositions)
{
    CRichText::CParagraphProp a = Para(0, CRichText::eAlignCentre);
    CRichText::CParagraphProp b = Para(7, CRichText::eAlignCentre);
    EXPECT_TRUE(a == b);
    b.m_nFirstIndent = -360;
    EXPECT_FALSE(a == b);

    struct Case
    {
        const char* name;
        CRichText::CFontTableItem other;
        bool equal;
    };
    // The number only says where an entry belongs in the table, so entries that differ in nothing
    // else are the same font. "Arial Black" begins with "Arial", which checks that names are
    // compared to their full length.
    Case cases[] = {
        {"other number", Font(5, u"Arial", 1, 0), true},
        {"other name", Font(0, u"Arial Black", 1, 0), false},
        {"other family", Font(0, u"Arial", 2, 0), false},
        {"other character set", Font(0, u"Arial", 1, 128), false},
        {"empty name", Font(0, u"", 1, 0), false},
    };
    const CRichText::CFontTableItem arial = Font(0, u"Arial", 1, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(arial == c.other, c.equal);
    }
    // A name never stored and one emptied are both empty.
    CRichText::CFontTableItem never;
    CRichText::CFontTableItem emptied = Font(0, u"x");
    // Taking out the single character leaves a length of 0, while the other entry never had a name
    // stored. Family and character set are 0 in both, so the names alone decide the result.
    emptied.m_csName.RemoveChar(0, 1);
    EXPECT_TRUE(never == emptied);
}

TEST(CRichText, SectionAndDocumentAddsStoreNothing)
{
    CRichText text;
    CRichText::CSectionProp section;
    section.m_nColumns = 2;
    CRichText::CDocumentProp document;
    document.m_nPageWidth = 12240;
    // A result of 0 does not mean that the record was kept: both adds succeed, yet the section
    // table stays empty and the page width stays 0.
    EXPECT_EQ(text.AddSectionProperty(section), 0);
    EXPECT_EQ(text.AddDocumentProperty(document), 0);
    EXPECT_EQ(text.m_aSectionProps.GetSize(), 0);
    EXPECT_EQ(text.m_DocumentProp.m_nPageWidth, 0);

    // Section insertion has no order check and grows with zero records.
    EXPECT_EQ(text.InsertSectionProperty(section, 2), 0);
    // Index 2 into an empty table makes three records, with zeroed ones at 0 and 1 in front of the
    // given section.
    ASSERT_EQ(text.m_aSectionProps.GetSize(), 3);
    EXPECT_EQ(text.m_aSectionProps.GetData()[0].m_nColumns, 0);
    EXPECT_EQ(text.m_aSectionProps.GetData()[2].m_nColumns, 2);
}

// A text with something in every member.
void FillEverything(CRichText& text)
{
    // A failed ASSERT in a helper returns from the helper only, which must be void for that, and
    // the calling test goes on with a partly filled text.
    Fill(text, u"ab\ncd", {StyleRun(0), StyleRun(2, 1, 1)});
    ASSERT_EQ(text.AddParagraphProperty(Para(2, CRichText::eAlignJustify), 0), 0);
    ASSERT_EQ(text.InsertSectionProperty(CRichText::CSectionProp{3, 4, 5, 6, 1, 0}, 0), 0);
    ASSERT_EQ(text.AddFontTableEntry(Font(0, u"Arial", 1)), 0);
    ASSERT_EQ(text.AddFontTableEntry(Font(1, u"Courier", 3)), 0);
    // With run 0 on entry 0 and run 1 on entry 1, both fonts are in use.
    text.m_aCharProps.GetData()[1].m_nFont = 1;
    // Written straight into the member, because AddDocumentProperty() does not store what it is
    // given.
    text.m_DocumentProp.m_nPageHeight = 15840;
    text.m_DocumentProp.m_fLandscape = 1;
}

void ExpectSame(const CRichText& copy, const CRichText& source)
{
    EXPECT_EQ(Chars(copy), Chars(source));
    EXPECT_EQ(RunStarts(copy), RunStarts(source));
    EXPECT_EQ(RunFlags(copy), RunFlags(source));
    EXPECT_EQ(ParaStarts(copy), ParaStarts(source));
    // Each table size is asserted before its records are walked. The loops run to the size of the
    // copy and read the source at the same index, so a shorter source would be read past its end.
    ASSERT_EQ(copy.m_aParagraphProps.GetSize(), source.m_aParagraphProps.GetSize());
    for (long k = 0; k < copy.m_aParagraphProps.GetSize(); ++k)
        EXPECT_TRUE(copy.m_aParagraphProps.GetData()[k] == source.m_aParagraphProps.GetData()[k]);
    ASSERT_EQ(copy.m_aSectionProps.GetSize(), source.m_aSectionProps.GetSize());
    for (long k = 0; k < copy.m_aSectionProps.GetSize(); ++k)
        EXPECT_EQ(copy.m_aSectionProps.GetData()[k].m_nPageNumberFormat,
                  source.m_aSectionProps.GetData()[k].m_nPageNumberFormat);
    ASSERT_EQ(copy.m_aFontTable.GetSize(), source.m_aFontTable.GetSize());
    for (long k = 0; k < copy.m_aFontTable.GetSize(); ++k)
    {
        EXPECT_TRUE(copy.m_aFontTable.GetData()[k] == source.m_aFontTable.GetData()[k]);
        // Font equality ignores the number, so it is checked separately; runs refer to their fonts
        // by it.
        EXPECT_EQ(copy.m_aFontTable.GetData()[k].m_nNumber, source.m_aFontTable.GetData()[k].m_nNumber);
    }
    EXPECT_EQ(copy.m_DocumentProp.m_nPageHeight, source.m_DocumentProp.m_nPageHeight);
    EXPECT_EQ(copy.m_DocumentProp.m_fLandscape, source.m_DocumentProp.m_fLandscape);
    EXPECT_EQ(copy.m_csDefaultFont, source.m_csDefaultFont);
}

TEST(CRichText, CopyAndSetTextTakeEveryMemberAndShareNothing)
{
    CRichText source;
    FillEverything(source);
    for (const char* how : {"Copy", "SetText"})
    {
        SCOPED_TRACE(how);
        CRichText copy;
        // The target starts with a longer text and an underlined run, so a copy that adds to the
        // old contents, or leaves their tail behind, would be noticed.
        Fill(copy, u"old text", {StyleRun(0, 0, 0, 1), StyleRun(3)});
        // Turning one side into a std::string makes this a comparison of characters; two plain
        // pointers would be compared by address.
        ASSERT_EQ(std::string(how) == "Copy" ? copy.Copy(source) : copy.SetText(source), 0);
        ExpectSame(copy, source);
        // Changing the copy leaves the source alone.
        copy.m_aFontTable.GetData()[0].m_csName = u"Times";
        ASSERT_EQ(copy.Insert(u"zz", 0), 0);
        // The copy has just changed a font name and its text. Either change would show here if the
        // buffers were shared, and the source must also be intact for the second round.
        EXPECT_EQ(FontName(source, 0), u"Arial");
        EXPECT_EQ(Chars(source), u"ab\ncd");
    }
}

TEST(CRichText, CopyThatRunsOutOfMemorySaysSoAndKeepsTheTarget)
{
    CRichText source;
    FillEverything(source);
    CRichText before;
    Fill(before, u"keep me", {StyleRun(0, 1), StyleRun(4)});
    ASSERT_EQ(before.AddFontTableEntry(Font(0, u"Keep")), 0);

    bool refused = true;
    // The budget grows by one each round, so that the refusal comes one allocation later each
    // time. The loop ends with the first round in which nothing was refused, and the limit of 200
    // stops it if the copy never gets through.
    for (long budget = 0; refused && budget < 200; ++budget)
    {
        SCOPED_TRACE(budget);
        CRichText target;
        // The target is made anew and filled before the budget applies, so a failure in one round
        // cannot affect what the next one compares.
        ASSERT_EQ(target.Copy(before), 0);
        long result;
        {
            CFailingMemoryAfter failing(budget, false);
            result = target.Copy(source);
            // Read inside the block, while the budget is still in force; the comparisons that
            // follow run after it has ended.
            refused = CFailingMemoryAfter::Refused();
        }
        if (refused)
        {
            // A refusal at any point must leave the old contents whole, so the copy may not give
            // up any of them until it has all the memory it needs. Otherwise a late refusal would
            // leave old and new tables mixed.
            EXPECT_EQ(result, 5);
            ExpectSame(target, before);
        }
        else
        {
            EXPECT_EQ(result, 0);
            ExpectSame(target, source);
        }
    }
    EXPECT_FALSE(refused) << "the copy never completed";
}

TEST(CRichText, ResetEmptiesEverythingButTheDefaultFont)
{
    CRichText text;
    FillEverything(text);
    text.Reset();
    // A new text answers null here, but one that was reset has a buffer with an empty string. A
    // test for null alone therefore does not tell whether a text is empty.
    ASSERT_NE(text.Text(), nullptr);
    EXPECT_EQ(Chars(text), u"");
    EXPECT_EQ(text.m_aCharProps.GetSize(), 0);
    EXPECT_EQ(text.m_aParagraphProps.GetSize(), 0);
    EXPECT_EQ(text.m_aSectionProps.GetSize(), 0);
    EXPECT_EQ(text.m_aFontTable.GetSize(), 0);
    EXPECT_EQ(text.m_DocumentProp.m_nPageHeight, 0);
    EXPECT_EQ(text.m_DocumentProp.m_fLandscape, 0);
    // The font table was emptied, so this look-up creates entry 0 again from the default font
    // name, which shows that the reset kept it.
    ASSERT_NE(text.GetFont(0), nullptr);
    EXPECT_EQ(FontName(text, 0), u"Helvetica");
}

TEST(CRichText, FailedGrowthAnswersFiveAndLeavesTheTable)
{
    CRichText text;
    ASSERT_EQ(text.AddCharacterProperty(StyleRun(0), 0), 0);
    CFailingMemory failing;
    // The first record is allocated exactly, so the next one must grow.
    EXPECT_EQ(text.AddCharacterProperty(StyleRun(5, 1), 0), 5);
    // Start 5 comes after 0 and index 1 is the end of the table, so the position is valid and the
    // answer is 5 for memory, not 6.
    EXPECT_EQ(text.InsertCharacterProperty(StyleRun(5, 1), 1), 5);
    EXPECT_EQ(text.AddFontTableEntry(Font(0, u"Arial")), 5);
    EXPECT_EQ(RunStarts(text), std::vector<int32_t>{0});
    EXPECT_EQ(text.m_aFontTable.GetSize(), 0);
    // Creating the default entry needs memory as well, so even index 0 of an empty table can give
    // null.
    EXPECT_EQ(text.GetFont(0), nullptr);
}

} // namespace richtexttest
