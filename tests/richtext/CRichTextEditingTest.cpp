/*
 * Checks that edits to a CRichText keep its characters, style runs, paragraph properties and font
 * table in step. Most tests walk a table of cases: build a small text, add runs or properties,
 * make one edit, then compare the characters with the start positions that result. A run or
 * property is known by its start and holds until the next one begins, so a start that is off by
 * one restyles text the edit never touched. Ranges include both ends, and a successful edit
 * returns 0.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CRichText.h"
#include "FailingMemory.h"
#include "RTFFixtures.h"
#include "RichTextFixtures.h"

using namespace richtext_test;

// For a range a..b, a start beyond b moves back by b - a + 1, and a start inside the range moves
// to a. Where several land on a, the last one wins, because it styles the first character that is
// left. Deleting 3..7 with runs at 0, 4 and 6 therefore leaves starts 0 and 3, the second with the
// style that began at 6.
TEST(CRichTextEditing, DeleteRangeMovesAndDropsRuns)
{
    struct Case
    {
        const char* name;
        std::vector<CRichText::CCharProp> runs; // over "0123456789"
        long a;
        long b;
        std::u16string left;
        std::vector<int32_t> starts;
        std::vector<std::string> flags;
    };
    const Case cases[] = {
        {"a run starting inside survives", {StyleRun(0), StyleRun(5, 1)}, 3, 6, u"012789", {0, 3}, {"-", "B"}},
        {"the last run begun inside wins", {StyleRun(0), StyleRun(4, 1), StyleRun(6, 0, 1)}, 3, 7, u"01289",
         {0, 3}, {"-", "I"}},
        {"ends swapped", {StyleRun(0), StyleRun(4, 1), StyleRun(6, 0, 1)}, 7, 3, u"01289", {0, 3}, {"-", "I"}},
        {"a run ending inside is dropped", {StyleRun(0), StyleRun(4, 1), StyleRun(6, 0, 1)}, 4, 5, u"01236789",
         {0, 4}, {"-", "I"}},
        {"runs after move back", {StyleRun(0), StyleRun(2, 1), StyleRun(8, 0, 1)}, 4, 5, u"01236789",
         {0, 2, 6}, {"-", "B", "I"}},
        {"the end beyond the text", {StyleRun(0), StyleRun(6, 1)}, 5, 100, u"01234", {0}, {"-"}},
        {"a negative start", {StyleRun(0, 1), StyleRun(3)}, -5, 1, u"23456789", {0, 1}, {"B", "-"}},
        {"one character", {StyleRun(0), StyleRun(5, 1)}, 5, 5, u"012346789", {0, 5}, {"-", "B"}},
        {"a run at the start moved onto the one before merges", {StyleRun(0), StyleRun(3, 1), StyleRun(6)}, 3, 5,
         u"0126789", {0}, {"-"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        // Insert adds no run to a text that has none, so the only runs are those of the case.
        ASSERT_EQ(text.Insert(u"0123456789", 0), 0);
        for (const CRichText::CCharProp& run : c.runs)
            ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
        EXPECT_EQ(text.DeleteRange(c.a, c.b), 0);
        EXPECT_EQ(Chars(text), c.left);
        EXPECT_EQ(RunStarts(text), c.starts);
        EXPECT_EQ(RunFlags(text), c.flags);
    }
}

TEST(CRichTextEditing, DeletingEverythingResetsTheText)
{
    CRichText text;
    Fill(text, u"ab\ncd", {StyleRun(0, 1)});
    ASSERT_EQ(text.AddParagraphProperty(Para(2, CRichText::eAlignRight), 0), 0);
    ASSERT_EQ(text.ApplyFontProperty(gCString(u"Courier"), 0, 4), 0);
    // The ends are swapped and brought into the text, which makes the range 0..4, all five
    // characters. No run, paragraph property or font may outlive the characters.
    EXPECT_EQ(text.DeleteRange(9, -9), 0);
    EXPECT_EQ(Chars(text), u"");
    EXPECT_EQ(text.m_aCharProps.GetSize(), 0);
    EXPECT_EQ(text.m_aParagraphProps.GetSize(), 0);
    EXPECT_EQ(text.m_aFontTable.GetSize(), 0);
    // Nothing is left to delete.
    EXPECT_EQ(text.DeleteRange(0, 0), 0);

    // The first character typed into the emptied text has to bring a default run and a font with
    // it, and the bold, right-aligned Courier from before must not come back.
    ASSERT_EQ(text.InsertCharacter(u'x', 0), 0);
    ASSERT_NE(text.GetCharacterProperty(0), nullptr);
    EXPECT_TRUE(*text.GetCharacterProperty(0) == CRichText::CCharProp());
    ASSERT_NE(text.GetFont(0), nullptr);
    EXPECT_EQ(FontName(text, 0), u"Helvetica");
}

// A start at or after the position moves by the inserted length, so text put in at a run's start
// takes the style before it: with a run at 5, "xy" at 5 moves it to 7. The two calls part ways at
// position 0. Insert moves the first run to 2 and leaves "xy" without one, while InsertCharacter
// holds a run at 0 still so that it covers the new character.
TEST(CRichTextEditing, InsertionMovesRunsAndParagraphs)
{
    struct Case
    {
        const char* name;
        bool single; // InsertCharacter of 'x' rather than Insert of "xy"
        std::vector<CRichText::CCharProp> runs; // over "0123456789"
        long position;
        std::u16string result;
        std::vector<int32_t> starts;
        int32_t paragraph; // where the paragraph property at 5 ends up
    };
    const Case cases[] = {
        {"string at the start moves the first run", false, {StyleRun(0, 1)}, 0, u"xy0123456789", {2}, 7},
        {"character at the start keeps the first run", true, {StyleRun(0, 1)}, 0, u"x0123456789", {0}, 6},
        {"string at a run start takes the style before", false, {StyleRun(0), StyleRun(5, 1)}, 5,
         u"01234xy56789", {0, 7}, 7},
        {"character at a run start", true, {StyleRun(0), StyleRun(5, 1)}, 5, u"01234x56789", {0, 6}, 6},
        {"string inside a run", false, {StyleRun(0), StyleRun(5, 1)}, 7, u"0123456xy789", {0, 5}, 5},
        {"string past the end appends", false, {StyleRun(0), StyleRun(5, 1)}, 40, u"0123456789xy", {0, 5}, 5},
        // Held still, a first run after the position would take in the
        // character before it.
        {"character before a late first run", true, {StyleRun(3, 1)}, 1, u"0x123456789", {4}, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        ASSERT_EQ(text.Insert(u"0123456789", 0), 0);
        for (const CRichText::CCharProp& run : c.runs)
            ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
        // No line end comes before 5, so this property is not on a paragraph's first character and
        // moves with an insertion at 5. One that directly follows a line end stays where it is, as
        // ParagraphsKeepTheirPropertiesAtTheirEdges shows.
        ASSERT_EQ(text.AddParagraphProperty(Para(5), 0), 0);
        EXPECT_EQ(c.single ? text.InsertCharacter(u'x', c.position) : text.Insert(u"xy", c.position), 0);
        EXPECT_EQ(Chars(text), c.result);
        EXPECT_EQ(RunStarts(text), c.starts);
        EXPECT_EQ(ParaStarts(text), std::vector<int32_t>{c.paragraph});
    }
}

TEST(CRichTextEditing, EveryParagraphKeepsItsOwnPropertiesThroughAnEdit)
{
    // Three paragraphs, left, centred and right: as a reader gives them
    // (each property at its line feed) and as properties set from the first
    // character after each break. After every edit each paragraph keeps its
    // own alignment, whichever paragraph the edit was in.
    using A = CRichText::EAlignment;
    const A kL = CRichText::eAlignLeft, kC = CRichText::eAlignCentre, kR = CRichText::eAlignRight;
    enum EEdit
    {
        kInsert,
        kCharacter,
        kDelete
    };
    struct Case
    {
        const char* name;
        std::vector<int32_t> before;
        EEdit edit;
        long a, b; // the position, or the range deleted
        std::u16string result;
        std::vector<int32_t> after;
        std::vector<A> alignments;
    };
    // In "ab\ncd\nef" the line feeds are at 2 and 5. Starts of 0, 2, 5 put a property on the line
    // feed, and 0, 3, 6 on the character after it. "XY" at 2 moves either kind, giving 4 and 7 or
    // 5 and 8, because the new text belongs to the first paragraph. The property at 0 stays at 0
    // even when the text goes in there, unlike the first run under Insert. When 0..1 is deleted,
    // the property from 2 lands on 0 and replaces the one there, which has no characters left.
    const Case cases[] = {
        {"\"XY\" before the first break", {0, 3, 6}, kInsert, 2, 0, u"abXY\ncd\nef", {0, 5, 8}, {kL, kC, kR}},
        {"\"XY\" before a break at its line feed", {0, 2, 5}, kInsert, 2, 0, u"abXY\ncd\nef", {0, 4, 7},
         {kL, kC, kR}},
        {"\"XY\" inside the second paragraph", {0, 2, 5}, kInsert, 4, 0, u"ab\ncXYd\nef", {0, 2, 7},
         {kL, kC, kR}},
        {"\"XY\" at the very start", {0, 2, 5}, kInsert, 0, 0, u"XYab\ncd\nef", {0, 4, 7}, {kL, kC, kR}},
        {"\"XY\" at the end", {0, 2, 5}, kInsert, 8, 0, u"ab\ncd\nefXY", {0, 2, 5}, {kL, kC, kR}},
        {"a character before the first break", {0, 3, 6}, kCharacter, 2, 0, u"abX\ncd\nef", {0, 4, 7},
         {kL, kC, kR}},
        {"a character at the very start", {0, 2, 5}, kCharacter, 0, 0, u"Xab\ncd\nef", {0, 3, 6}, {kL, kC, kR}},
        {"deleting before the first break", {0, 3, 6}, kDelete, 1, 1, u"a\ncd\nef", {0, 2, 5}, {kL, kC, kR}},
        {"deleting the first paragraph's text", {0, 2, 5}, kDelete, 0, 1, u"\ncd\nef", {0, 3}, {kC, kR}},
        {"deleting inside the second paragraph", {0, 2, 5}, kDelete, 3, 3, u"ab\nd\nef", {0, 2, 4},
         {kL, kC, kR}},
        // The joined paragraph is drawn with the first one's property; the
        // second's, kept inside it, would realign it once written and read.
        {"deleting across the second break", {0, 2, 5}, kDelete, 4, 6, u"ab\ncf", {0, 2}, {kL, kC}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        Fill(text, u"ab\ncd\nef", {StyleRun(0)});
        const A kinds[] = {kL, kC, kR};
        // The alignments go by order, so the result shows which property survived and not just
        // that one sits at the expected start.
        for (size_t k = 0; k < c.before.size(); ++k)
            ASSERT_EQ(text.AddParagraphProperty(Para(c.before[k], kinds[k]), 0), 0);
        const long r = c.edit == kInsert      ? text.Insert(u"XY", c.a)
                       : c.edit == kCharacter ? text.InsertCharacter(u'X', c.a)
                                              : text.DeleteRange(c.a, c.b);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(Chars(text), c.result);
        EXPECT_EQ(ParaStarts(text), c.after);
        std::vector<A> alignments;
        for (long k = 0; k < text.m_aParagraphProps.GetSize(); ++k)
            alignments.push_back(text.m_aParagraphProps.GetData()[k].m_eAlignment);
        // Starts alone would not tell a dropped second property from a dropped third one that left
        // the same position behind.
        EXPECT_EQ(alignments, c.alignments);
    }
}

// The alignment of each row of the text as drawn: rows begin at the text's
// start and after every line end, and take the paragraph property in force
// at their first character.
std::vector<CRichText::EAlignment> RowAlignments(const CRichText& text)
{
    std::vector<CRichText::EAlignment> rows;
    const std::u16string characters = Chars(text);
    for (size_t k = 0; k < characters.size(); ++k)
    {
        // A row counts only if it has a character, and an empty row has its own line end.
        // "ab\n\ncd" gives three rows, at 0, 3 and 4, while a line end that closes the text opens
        // no further row.
        if (k > 0 && characters[k - 1] != u'\n')
            continue;
        const long index = text.GetParaPropIndexForChar(long(k));
        // A negative index means that no property is in force at this character, and such a row
        // counts as left-aligned.
        rows.push_back(index < 0 ? CRichText::eAlignLeft : text.m_aParagraphProps[index].m_eAlignment);
    }
    return rows;
}

TEST(CRichTextEditing, ParagraphsKeepTheirPropertiesAtTheirEdges)
{
    // "ab\ncd\nef", left, centred and right, with the properties where typing
    // puts them (on each paragraph's first character) or where the reader
    // does (on the line feed that opens it).
    using A = CRichText::EAlignment;
    const A kL = CRichText::eAlignLeft, kC = CRichText::eAlignCentre, kR = CRichText::eAlignRight;
    const std::vector<int32_t> kTyped{0, 3, 6}, kRead{0, 2, 5};
    struct Case
    {
        const char* name;
        std::vector<int32_t> before;
        const char16_t* inserted; // null: delete from a to b
        long a, b;
        std::u16string result;
        std::vector<int32_t> after;
        std::vector<A> rows;
    };
    // What is inserted at a paragraph's first character joins that paragraph, so its property
    // stays: "XY" at 3 keeps the start 3 and moves 6 to 8. A line end put in at 2 instead ends the
    // first paragraph, and the empty row it makes at 3 stays left-aligned because the centred
    // property moves to 4. A deletion that takes the line end before a paragraph joins it to the
    // one above, and its property goes. Deleting only the line end at 2 drops the property at 3
    // and moves 6 to 5. Deleting 3..5 removes a paragraph whole, so the next one's property
    // arrives at 3 and takes over.
    const Case cases[] = {
        {"a string at a paragraph's first character", kTyped, u"XY", 3, 0, u"ab\nXYcd\nef", {0, 3, 8}, {kL, kC, kR}},
        {"a character at a paragraph's first character", kTyped, u"X", 3, 0, u"ab\nXcd\nef", {0, 3, 7},
         {kL, kC, kR}},
        {"a line end at a paragraph's first character", kTyped, u"\n", 3, 0, u"ab\n\ncd\nef", {0, 3, 7},
         {kL, kC, kC, kR}},
        {"a line end ending the first paragraph", kTyped, u"\n", 2, 0, u"ab\n\ncd\nef", {0, 4, 7},
         {kL, kL, kC, kR}},
        {"a character at the text's start", kTyped, u"X", 0, 0, u"Xab\ncd\nef", {0, 4, 7}, {kL, kC, kR}},
        {"a string at the very end", kTyped, u"XY", 8, 0, u"ab\ncd\nefXY", {0, 3, 6}, {kL, kC, kR}},
        {"a character after a reader's line feed", kRead, u"X", 3, 0, u"ab\nXcd\nef", {0, 2, 6}, {kL, kC, kR}},
        {"a character before a reader's line feed", kRead, u"X", 2, 0, u"abX\ncd\nef", {0, 3, 6}, {kL, kC, kR}},
        {"a line end between two of a reader's", kRead, u"\n", 3, 0, u"ab\n\ncd\nef", {0, 2, 6}, {kL, kC, kC, kR}},
        {"deleting across a break", kTyped, nullptr, 1, 3, u"ad\nef", {0, 3}, {kL, kR}},
        {"deleting the line end just before a start", kTyped, nullptr, 2, 2, u"abcd\nef", {0, 5}, {kL, kR}},
        {"deleting up to a start", kTyped, nullptr, 1, 2, u"acd\nef", {0, 4}, {kL, kR}},
        {"deleting one character before a start", kTyped, nullptr, 1, 1, u"a\ncd\nef", {0, 2, 5}, {kL, kC, kR}},
        {"deleting a whole paragraph", kTyped, nullptr, 3, 5, u"ab\nef", {0, 3}, {kL, kR}},
        {"deleting a paragraph's characters", kTyped, nullptr, 3, 4, u"ab\n\nef", {0, 3, 4}, {kL, kC, kR}},
        {"deleting a whole paragraph read", kRead, nullptr, 2, 4, u"ab\nef", {0, 2}, {kL, kR}},
        {"deleting a reader's line feed", kRead, nullptr, 5, 5, u"ab\ncdef", {0, 2}, {kL, kC}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        Fill(text, u"ab\ncd\nef", {StyleRun(0)});
        const A kinds[] = {kL, kC, kR};
        for (size_t k = 0; k < c.before.size(); ++k)
            ASSERT_EQ(text.AddParagraphProperty(Para(c.before[k], kinds[k]), 0), 0);
        // Null has to be ruled out first, because the next test reads inserted[1]. For a string of
        // one unit that is the terminator, which selects InsertCharacter.
        const long r = !c.inserted                 ? text.DeleteRange(c.a, c.b)
                       : c.inserted[1] == u'\0' ? text.InsertCharacter(c.inserted[0], c.a)
                                                : text.Insert(c.inserted, c.a);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(Chars(text), c.result);
        EXPECT_EQ(ParaStarts(text), c.after);
        // Typed and read properties have different starts for the same look, so the drawn rows are
        // compared as well.
        EXPECT_EQ(RowAlignments(text), c.rows);
    }
}

// A property left over inside a joined paragraph does not show in its rows, since a row looks only
// at its first character. Writing the text and reading it back would bring it out.
TEST(CRichTextEditing, AJoinedParagraphIsWrittenAsItIsDrawn)
{
    CRichText text;
    Fill(text, u"ab\ncd\nef", {StyleRun(0)});
    ASSERT_EQ(text.AddParagraphProperty(Para(0), 0), 0);
    ASSERT_EQ(text.AddParagraphProperty(Para(2, CRichText::eAlignCentre), 0), 0);
    ASSERT_EQ(text.AddParagraphProperty(Para(5, CRichText::eAlignRight), 0), 0);
    // Takes out "d\ne", and with it the line feed at 5 that carries the right-aligned property.
    ASSERT_EQ(text.DeleteRange(4, 6), 0);
    ASSERT_EQ(RowAlignments(text), (std::vector<CRichText::EAlignment>{CRichText::eAlignLeft,
                                                                        CRichText::eAlignCentre}));
    CRichText back;
    ASSERT_EQ(rtf_test::Read(rtf_test::Write(text), back), 0);
    EXPECT_EQ(Chars(back), u"ab\ncf");
    // Rows are compared and not starts, because the round trip has to keep what is drawn, wherever
    // the reader puts its properties.
    EXPECT_EQ(RowAlignments(back), RowAlignments(text));
}

TEST(CRichTextEditing, InsertingNothingChangesNothing)
{
    CRichText text;
    Fill(text, u"abc", {StyleRun(0), StyleRun(1, 1)});
    EXPECT_EQ(text.Insert(nullptr, 0), 0);
    EXPECT_EQ(text.Insert(u"", 1), 0);
    // The string takes no zero unit, so the runs must not move either.
    EXPECT_EQ(text.InsertCharacter(u'\0', 1), 0);
    EXPECT_EQ(Chars(text), u"abc");
    EXPECT_EQ(RunStarts(text), (std::vector<int32_t>{0, 1}));
    {
        // Memory fails only within this block, so the comparisons after it can allocate again.
        // Code 5 reports the failure.
        CFailingMemory failing;
        EXPECT_EQ(text.Insert(u"a much longer string than the buffer holds", 1), 5);
    }
    EXPECT_EQ(Chars(text), u"abc");
    // The characters must have their room before any run moves. In the other order the run at 1
    // would now be at 43, beyond the end of the text.
    EXPECT_EQ(RunStarts(text), (std::vector<int32_t>{0, 1}));
}

TEST(CRichTextEditing, MergeInsertsRunsParagraphsAndCharacters)
{
    struct Case
    {
        const char* name;
        long position;
        std::u16string result;
        std::vector<int32_t> starts;
        std::vector<std::string> flags;
        std::vector<int32_t> paragraphs;
    };
    // A bold two-character text with a paragraph property at 1 goes into a
    // plain six-character one with a paragraph property at 4.
    const Case cases[] = {
        {"in the middle", 3, u"abcXYdef", {0, 3, 5}, {"-", "B", "-"}, {1 + 3, 4 + 2}},
        {"at the end: no copy after", 6, u"abcdefXY", {0, 6}, {"-", "B"}, {4, 1 + 6}},
        {"position past the end", 60, u"abcdefXY", {0, 6}, {"-", "B"}, {4, 1 + 6}},
        {"at the start", -2, u"XYabcdef", {0, 2}, {"B", "-"}, {1, 4 + 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText target;
        Fill(target, u"abcdef", {StyleRun(0)});
        ASSERT_EQ(target.AddParagraphProperty(Para(4, CRichText::eAlignRight), 0), 0);
        CRichText inserted;
        Fill(inserted, u"XY", {StyleRun(0, 1)});
        ASSERT_EQ(inserted.AddParagraphProperty(Para(1, CRichText::eAlignCentre), 0), 0);

        EXPECT_EQ(target.Merge(inserted, c.position), 0);
        EXPECT_EQ(Chars(target), c.result);
        EXPECT_EQ(RunStarts(target), c.starts);
        EXPECT_EQ(RunFlags(target), c.flags);
        EXPECT_EQ(ParaStarts(target), c.paragraphs);
        // The inserted text is left as it was.
        EXPECT_EQ(Chars(inserted), u"XY");
        EXPECT_EQ(RunStarts(inserted), std::vector<int32_t>{0});
    }
}

// With no run in the target there is nothing to copy for the text after the insertion, so a plain
// run has to be made. Merged at 3, the bold run covers 3 and 4 and the new plain run begins at 5.
// The characters before 3 stay without a run.
TEST(CRichTextEditing, MergeIntoATextWithoutRunsLeavesWhatFollowsPlain)
{
    const struct
    {
        long position;
        std::u16string result;
        std::vector<int32_t> starts;
        std::vector<std::string> flags;
    } cases[] = {{3, u"abcXYdef", {3, 5}, {"B", "-"}},
                 {0, u"XYabcdef", {0, 2}, {"B", "-"}},
                 {6, u"abcdefXY", {6}, {"B"}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        CRichText target;
        ASSERT_EQ(target.Insert(u"abcdef", 0), 0);
        CRichText inserted;
        Fill(inserted, u"XY", {StyleRun(0, 1)});
        ASSERT_EQ(target.Merge(inserted, c.position), 0);
        EXPECT_EQ(Chars(target), c.result);
        EXPECT_EQ(RunStarts(target), c.starts);
        EXPECT_EQ(RunFlags(target), c.flags);
    }
}

TEST(CRichTextEditing, MergeMapsFontsByFamilyCharacterSetAndName)
{
    // The character set keeps its default in each entry, so the matches below turn on family and
    // name.
    auto entry = [](int32_t number, const char16_t* name, int32_t family) {
        CRichText::CFontTableItem item;
        item.m_nNumber = number;
        item.m_nFamily = family;
        item.m_csName = name;
        return item;
    };
    CRichText target;
    Fill(target, u"abcdef", {StyleRun(0), StyleRun(3)});
    // Fonts are written straight into the runs, so the run at 3 differs from the one at 0 by its
    // font and not by its flags.
    target.m_aCharProps.GetData()[1].m_nFont = 1;
    ASSERT_EQ(target.AddFontTableEntry(entry(0, u"Arial", 1)), 0);
    ASSERT_EQ(target.AddFontTableEntry(entry(1, u"Times", 2)), 0);

    // Times matches whatever its number; Times of another family does not.
    CRichText inserted;
    // Each run has a different style, so none can merge with its neighbour and hide which font it
    // was given.
    Fill(inserted, u"XYZ", {StyleRun(0, 1), StyleRun(1, 0, 1), StyleRun(2, 0, 0, 1)});
    inserted.m_aCharProps.GetData()[1].m_nFont = 1;
    inserted.m_aCharProps.GetData()[2].m_nFont = 2;
    ASSERT_EQ(inserted.AddFontTableEntry(entry(0, u"Times", 2)), 0);
    ASSERT_EQ(inserted.AddFontTableEntry(entry(1, u"Times", 3)), 0);
    ASSERT_EQ(inserted.AddFontTableEntry(entry(2, u"Arial", 1)), 0);

    // The inserted runs use fonts 0, 1 and 2 of their own table. Font 0, Times of family 2, is the
    // target's 1. Font 1, Times of family 3, has no match and is added as 2. Font 2, Arial, is the
    // target's 0. Keeping the old numbers would show the first inserted run in Arial.
    ASSERT_EQ(target.Merge(inserted, 6), 0);
    ASSERT_EQ(RunStarts(target), (std::vector<int32_t>{0, 3, 6, 7, 8}));
    std::vector<std::u16string> names;
    for (long k = 0; k < target.m_aCharProps.GetSize(); ++k)
        names.push_back(FontName(target, target.m_aCharProps.GetData()[k].m_nFont));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Arial", u"Times", u"Times", u"Times", u"Arial"}));
    ASSERT_EQ(target.m_aFontTable.GetSize(), 3);
    // The names cannot tell the two Times apart, so the family of the added entry and the font of
    // the run at 7 are checked too.
    EXPECT_EQ(target.m_aFontTable.GetData()[2].m_nFamily, 3);
    EXPECT_EQ(target.m_aCharProps.GetData()[3].m_nFont, 2);
    for (long k = 0; k < 3; ++k)
        EXPECT_EQ(target.m_aFontTable.GetData()[k].m_nNumber, k);
}

TEST(CRichTextEditing, MergingATextIntoItselfDoublesIt)
{
    CRichText text;
    Fill(text, u"abcd", {StyleRun(0), StyleRun(2, 1)});
    // Source and target are the same object, so what is inserted must be the text as it was before
    // the merge began to change it.
    ASSERT_EQ(text.Merge(text, 2), 0);
    EXPECT_EQ(Chars(text), u"ababcdcd");
    // ab (plain) ab (plain) cd (bold) cd (bold).
    EXPECT_EQ(RunStarts(text), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(RunFlags(text), (std::vector<std::string>{"-", "B"}));
}

TEST(CRichTextEditing, RescaleKeepsSizesWithinBounds)
{
    struct Case
    {
        const char* name;
        float size;
        float factor;
        float expected;
    };
    // The product is held between 0.01 and 2000: 300 times 10 gives 2000, not 3000. A comparison
    // with not-a-number is false, so a bound tested in the wrong sense would let it through as a
    // size. It has to end at the lower bound.
    const Case cases[] = {
        {"factor 0", 12.0f, 0.0f, 0.01f},
        {"beyond the top", 300.0f, 10.0f, 2000.0f},
        {"in between", 12.0f, 1.5f, 18.0f},
        {"negative", 12.0f, -1.0f, 0.01f},
        {"not a number", 12.0f, std::nanf(""), 0.01f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRichText text;
        CRichText::CCharProp run = StyleRun(0);
        run.m_rSize = c.size;
        Fill(text, u"ab", {run, StyleRun(1)});
        EXPECT_EQ(text.RescaleText(c.factor), 0);
        // Exact comparison works here because 12 times 1.5 is exactly 18 in a float, and the other
        // results are the bounds themselves.
        EXPECT_EQ(text.m_aCharProps.GetData()[0].m_rSize, c.expected);
    }
}
