// The rich-text editor's layout and drawing over the synthetic font: at 16
// points every character is 8 pixels wide (bold 10), a line is 16 pixels
// high with its baseline 12 below its top, and a glyph is a box over the
// 12 rows above the baseline and the first 7 columns of its advance. The
// editor is 100 × 80 with borders of 4, so a row wraps within 92 pixels.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CRichTextWidget.h"
#include "MessageIds.h"
#include "RichTextWidgetSupport.h"
#include "TextWidgetTestSupport.h"

using richtexttest::CRichTextWidgetFixture;
using richtexttest::Filled;

// Named, so that its helpers never meet another file's in a unity build.
namespace richtextwidgettest
{
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// Reads one pixel as its 32-bit value, alpha in the top byte. The caller keeps x and y within the
// image, as nothing is checked here.
uint32_t At(CImage* image, int32_t x, int32_t y)
{
    CImNav nav(image);
    return nav.Row(y)[x].Value();
}

// Whether two images (either may be null) hold the same pixels.
template <class TImage, class TNav> bool SamePixels(TImage* a, TImage* b)
{
    // Two missing images count as the same, one missing image as a difference, so rows without a
    // shadow compare equal.
    if (!a || !b)
        return a == b;
    // The sizes must agree before the loops run, because those take their bounds from the first
    // image alone.
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
        return false;
    TNav na(a), nb(b);
    for (int32_t y = 0; y < na.m_nHeight; ++y)
        for (int32_t x = 0; x < na.m_nWidth; ++x)
            if (!(na.Row(y)[x] == nb.Row(y)[x]))
                return false;
    return true;
}

// Adds nothing to the fixture; it gives the layout and drawing tests a suite name of their own.
class CRichTextWidgetTest : public CRichTextWidgetFixture
{
};

TEST_F(CRichTextWidgetTest, AnEmptyTextIsOneRowOfAnMInThePendingStyleWithTheCaretWhereTheAlignmentPutsIt)
{
    // The stop is the left border, the middle or the right edge of the 92 pixels: 4, 4 + 46 = 50,
    // 4 + 92 = 96. Justify acts as left, and a value past the named ones, 4, as right.
    const struct
    {
        CRichText::EAlignment alignment;
        long stop;
    } cases[] = {{CRichText::eAlignLeft, 4},
                 {CRichText::eAlignCentre, 50},
                 {CRichText::eAlignRight, 96},
                 {CRichText::eAlignJustify, 4},
                 {CRichText::EAlignment(4), 96}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.alignment));
        ASSERT_EQ(editor->SetText(gCString(), 0), 0);
        ASSERT_EQ(editor->SetGlobalParagraphAlignment(c.alignment, 0), 0);
        ASSERT_EQ(editor->RowCount(), 1);
        // The only row is first and last at once, so both borders are added to the 16 pixel line.
        EXPECT_EQ(editor->Row(0)->m_nHeight, 16 + 4 + 4);
        ASSERT_EQ(editor->m_aCaretRowX.GetSize(), 1);
        EXPECT_EQ(editor->m_aCaretRowX[0], c.stop);
        gCRect caret;
        ASSERT_EQ(editor->CaretRect(caret), 0);
        // The caret begins two pixels left of its stop and spans the line from below the top
        // border: for stop 4 that is x 2 to 3, y 4 to 20.
        EXPECT_EQ(caret, gCRect(int32_t(c.stop) - 2, 4, int32_t(c.stop) - 1, 20));
    }
    // The size that typing would give sets the empty row's height.
    ASSERT_EQ(editor->SetSelectedFontSize(32.0f, 0), 0);
    EXPECT_EQ(editor->Row(0)->m_nHeight, 32 + 4 + 4);
    // The measure is the line alone; the row above adds the two borders to it and comes to 40.
    EXPECT_EQ(editor->MeasurePretypeHeight(0), 32);
}

TEST_F(CRichTextWidgetTest, ParagraphAlignmentPlacesTheRowAndItsStopsAlike)
{
    // "ab" is 16 pixels wide within 92 from x = 4.
    const struct
    {
        // The free space is 92 - 16 = 76 pixels: centred, the text starts at 4 + 38 = 42, on the
        // right at 4 + 76 = 80. The value 4 again acts as right.
        CRichText::EAlignment alignment;
        int32_t left;
    } cases[] = {{CRichText::eAlignLeft, 4},
                 {CRichText::eAlignCentre, 42},
                 {CRichText::eAlignRight, 80},
                 {CRichText::eAlignJustify, 4},
                 {CRichText::EAlignment(4), 80}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.alignment));
        Text(u"ab\ncd");
        // Just the 'a' is selected, but alignment belongs to the paragraph, so the whole of "ab"
        // moves.
        ASSERT_EQ(editor->SelectTextRange(0, 1, 0), 0);
        ASSERT_EQ(editor->SetSelectedParagraphAlignment(c.alignment, 0), 0);
        CRichText::EAlignment read = CRichText::eAlignLeft;
        EXPECT_EQ(editor->GetSelectedParagraphAlignment(read), 0);
        EXPECT_EQ(read, c.alignment);
        CImage* row = editor->Row(0)->m_imRow.get();
        // Height 8 lies within the glyphs, which fill rows 4 to 15 below the top border. The pixel
        // to the left of the first column must still be untouched, which pins the position
        // exactly.
        EXPECT_EQ(At(row, c.left, 8), kBlack);
        EXPECT_EQ(At(row, c.left - 1, 8), 0u);
        EXPECT_EQ(editor->m_aCaretRowX[0], c.left);
        // The second paragraph stays on the left.
        EXPECT_EQ(At(editor->Row(1)->m_imRow.get(), 4, 4), kBlack);
        // The other paragraph remains on the left, so the global query finds a mixture and returns
        // 2, except where the first one is on the left too.
        EXPECT_EQ(editor->GetGlobalParagraphAlignment(read), c.alignment == CRichText::eAlignLeft ? 0 : 2);
    }
}

TEST_F(CRichTextWidgetTest, AWrappedRowsStopsStandAtItsGlyphsWhateverItsAlignment)
{
    // "aaaa bbbb " is 80 pixels wide with its space, drawn within 92.
    const struct
    {
        // The space at the break counts in the width: the free 92 - 80 = 12 pixels put the centred
        // row at 4 + 6 = 10 and the right one at 16.
        CRichText::EAlignment alignment;
        int32_t left;
    } cases[] = {{CRichText::eAlignLeft, 4}, {CRichText::eAlignCentre, 10}, {CRichText::eAlignRight, 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.alignment));
        Text(u"aaaa bbbb cccc");
        ASSERT_EQ(editor->SetGlobalParagraphAlignment(c.alignment, 0), 0);
        ASSERT_EQ(editor->RowCount(), 2);
        EXPECT_EQ(At(editor->Row(0)->m_imRow.get(), c.left, 8), kBlack);
        EXPECT_EQ(At(editor->Row(0)->m_imRow.get(), c.left - 1, 8), 0u);
        ASSERT_EQ(editor->SetCaretPos(0, 0), 0);
        // Ten characters would have eleven stops, but the one after the space is missing, since
        // that position belongs to the start of the next row.
        ASSERT_EQ(editor->m_aCaretRowX.GetSize(), 10);
        EXPECT_EQ(editor->m_aCaretRowX[0], c.left);
        EXPECT_EQ(editor->m_aCaretRowX[9], c.left + 72) << "before the space";
    }
}

TEST_F(CRichTextWidgetTest, BordersMoveTheTextAndEveryRowIsLaidOutAgain)
{
    Text(u"ab\ncd");
    // Position 5 is the end of the text, so the caret must be found again at stop 2 of the second
    // row after the new layout.
    ASSERT_EQ(editor->SetCaretPos(5, 0), 0);
    ASSERT_EQ(editor->SetBorders(gCRRect(10.0f, 5.0f, 10.0f, 5.0f), 0), 0);
    // Each row is given as top, height and first character. The first has the top border of 5 and
    // the last the bottom one, so both are 21 high; a row between them would have 16.
    EXPECT_EQ(Rows(), (std::vector<SRow>{{0, 16 + 5, 0}, {21, 16 + 5, 3}}));
    EXPECT_EQ(editor->CaretPt(), gCPoint(2, 1));
    EXPECT_EQ(editor->m_aCaretRowX[0], 10);
    // The glyph box begins at the top of its line, so its first pixel is exactly at the left and
    // top borders, with nothing one row higher.
    EXPECT_EQ(At(editor->Row(0)->m_imRow.get(), 10, 5), kBlack);
    EXPECT_EQ(At(editor->Row(0)->m_imRow.get(), 10, 4), 0u);
    gCRect caret;
    ASSERT_EQ(editor->CaretRect(caret), 0);
    // Stop 2 is at 10 + 16 = 26, so the caret starts at 24. Its bottom is the row's, 21 + 21, less
    // the bottom border of 5.
    EXPECT_EQ(caret, gCRect(24, 21, 25, 21 + 21 - 5));
}

TEST_F(CRichTextWidgetTest, TheBlinkIsSampledOnEverySixteenthHeartbeat)
{
    Text(u"ab");
    ASSERT_EQ(editor->Caret(1, 0), 0);
    // With the count at 0 the next heartbeat is a sample; the ones after it fall on 16 and 32.
    editor->m_nHeartbeatCount = 0;
    // Shown for 250 ms after the restart, then hidden for 500.
    ASSERT_EQ(editor->Heartbeat(), 0);
    EXPECT_EQ(editor->m_nBlinkValue, 0);
    // The caret is due to be hidden from 250 ms on, but the fifteen heartbeats that follow take no
    // sample, so the old value stays until the sixteenth.
    clock.AdvanceMilliSeconds(300);
    for (int k = 1; k < 16; ++k)
        ASSERT_EQ(editor->Heartbeat(), 0);
    EXPECT_EQ(editor->m_nBlinkValue, 0) << "no sample between";
    ASSERT_EQ(editor->Heartbeat(), 0);
    EXPECT_EQ(editor->m_nBlinkValue, 50);
    // 800 ms have now passed since the restart, beyond 250 + 500 = 750, so the next sample shows
    // the caret again.
    clock.AdvanceMilliSeconds(500);
    for (int k = 0; k < 16; ++k)
        ASSERT_EQ(editor->Heartbeat(), 0);
    EXPECT_EQ(editor->m_nBlinkValue, 0);
}

TEST_F(CRichTextWidgetTest, ATextEndingInALineFeedHasAnEmptyLastRowThatCarriesTheBottomBorder)
{
    Text(u"ab\n");
    ASSERT_EQ(editor->RowCount(), 2);
    EXPECT_EQ(Rows(), (std::vector<SRow>{{0, 20, 0}, {20, 20, 3}}));
    ASSERT_EQ(editor->SetCaretPos(3, 0), 0);
    EXPECT_EQ(editor->CaretPt(), gCPoint(0, 1));
    gCRect caret;
    ASSERT_EQ(editor->CaretRect(caret), 0);
    // The empty row has its one stop at the left border, 4, so the caret begins at 2. It ends at
    // 36, where the bottom border of 4 begins.
    EXPECT_EQ(caret, gCRect(2, 20, 3, 36));
    // A row without characters has no string at all. Callers must check for null, or the length of
    // 0, before reading from it.
    EXPECT_EQ(editor->RowString(1), nullptr);
    EXPECT_EQ(editor->RowStringLength(1), 0);
    EXPECT_EQ(editor->ContentSize(), 40);
}

TEST_F(CRichTextWidgetTest, ARowBrokenAtASpaceKeepsItAndTheCaretCannotStandAfterIt)
{
    Text(u"aaaa bbbb cccc");
    // All 14 characters need 112 pixels, more than 92. The break after the second space leaves
    // "cccc" to start the next row at character 10.
    EXPECT_EQ(Rows(), (std::vector<SRow>{{0, 20, 0}, {20, 20, 10}}));
    EXPECT_EQ(editor->RowStringLength(0), 10);
    EXPECT_EQ(editor->RowString(0)[9], u' ');
    // Stops 0 to 9 on the first row: the last stands before the space.
    ASSERT_EQ(editor->SetCaretPos(9, 0), 0);
    EXPECT_EQ(editor->CaretPt(), gCPoint(9, 0));
    EXPECT_EQ(editor->m_aCaretRowX.GetSize(), 10);
    EXPECT_EQ(editor->m_aCaretRowX[9], 4 + 9 * 8);
    // Position 10 could be the end of the first row or the start of the second; it is taken as the
    // latter.
    ASSERT_EQ(editor->SetCaretPos(10, 0), 0);
    EXPECT_EQ(editor->CaretPt(), gCPoint(0, 1));
    // A caret written past the last stop is brought back to it by CalcCharacterPositions, from 10
    // to 9, and not moved to the next row.
    editor->m_ptCaret = gCPoint(10, 0);
    ASSERT_EQ(editor->CalcCharacterPositions(), 0);
    EXPECT_EQ(editor->CaretPt(), gCPoint(9, 0));
}

TEST_F(CRichTextWidgetTest, AutoSizeWidensTheEditorInsteadOfWrapping)
{
    // The flag is set before the text, so that the layout which the text brings about already
    // works without a wrapping width.
    editor->m_fAutoSize = 1;
    Text(u"aaaa bbbb cccc");
    // 14 characters of 8 pixels, one more for the measure, and the borders.
    EXPECT_EQ(editor->Width(), 112 + 1 + 8);
    EXPECT_EQ(editor->Height(), 16 + 8);
    EXPECT_EQ(editor->RowCount(), 1);
    // Less the borders, 50 leaves 42 pixels, enough for one word and its space (40). That makes
    // three rows, 40 + 1 pixels wide, and the borders add 8 each way.
    EXPECT_EQ(editor->CalcTextArea(50), gCPoint(41 + 8, 3 * 16 + 8)) << "the same text within 42 pixels";
}

TEST_F(CRichTextWidgetTest, AnEditLaysOutFromTheRowAboveTheCaretAndLeavesTheRowsAboveAlone)
{
    CNoteTarget target;
    editor->m_pTarget = &target;
    Text(u"aaaa\nbbbb\ncccc\ndddd");
    ASSERT_EQ(editor->RowCount(), 4);
    // A mark beyond the widget's width, where no glyph is drawn.
    std::vector<CImage*> images;
    // The row images are wider than the editor by the row's height, 116 pixels or more here, so
    // column 110 exists in each of them and a mark there lasts until the row is drawn afresh.
    for (long r = 0; r < 4; ++r)
    {
        images.push_back(editor->Row(r)->m_imRow.get());
        CImNav nav(images.back());
        nav.Row(0)[110] = CPixel(0x12345678u);
    }
    // Position 19 is the end of the text, on row 3. The typed character therefore changes the last
    // row and nothing above it.
    ASSERT_EQ(editor->SetCaretPos(19, 0), 0);
    target.m_aSeen.clear();
    ASSERT_TRUE(Key(u'x'));
    EXPECT_EQ(std::u16string(editor->Text()), u"aaaa\nbbbb\ncccc\nddddx");
    for (long r = 0; r < 2; ++r)
    {
        // The same image object must still be there, not just an equal one, and the mark in it
        // shows that it was not redrawn.
        EXPECT_EQ(editor->Row(r)->m_imRow.get(), images[size_t(r)]);
        EXPECT_EQ(At(editor->Row(r)->m_imRow.get(), 110, 0), 0x12345678u) << "row " << r;
    }
    // Layout starts one row above the edit because an edit can change where that row breaks: a
    // word made shorter may fit on it again.
    EXPECT_EQ(At(editor->Row(2)->m_imRow.get(), 110, 0), 0u) << "row 2 is laid out again";
    EXPECT_EQ(At(editor->Row(3)->m_imRow.get(), 110, 0), 0u);
    ASSERT_FALSE(target.m_aSeen.empty());
    EXPECT_EQ(target.m_aSeen.front(), msgTableRowsChanged);
}

TEST_F(CRichTextWidgetTest, RowsKeptPastAnEditAreThoseAFreshLayoutMakes)
{
    // Edits at random places of a wrapped, styled text with shadows: after
    // each, every row (its place, its image, its shadow) is the one a new
    // editor lays out for the same text.
    ASSERT_EQ(editor->SetUseShadow(1, 0), 0);
    CRichText text;
    ASSERT_EQ(text.Insert(u"The quick brown fox jumps over\nthe lazy dog.\n\nA second part, with more words "
                          u"than a row holds.\nEnd",
                          0),
              0);
    ASSERT_EQ(text.ApplyCharacterProperty(CRichText::eStyleBold, 1, 4, 8), 0);
    ASSERT_EQ(text.ApplyFontSizeProperty(24.0f, 20, 26), 0);
    ASSERT_EQ(text.ApplyCharacterProperty(CRichText::eStyleUnderline, 1, 40, 60), 0);
    ASSERT_EQ(editor->SetText(text, 0), 0);
    // The seed is fixed, so each run makes the same edits and a step that fails can be repeated.
    std::mt19937 random(45);
    for (int step = 0; step < 80; ++step)
    {
        const long length = editor->RichText().m_csText.GetLength();
        // The remainder is taken of length + 1, so that the caret may also stand after the last
        // character, and an empty text gives 0.
        const long at = long(random() % uint32_t(length + 1));
        ASSERT_EQ(editor->SetCaretPos(at, 0), 0);
        const uint32_t action = random() % 6;
        SCOPED_TRACE(testing::Message() << "step " << step << " at " << at << " action " << action);
        switch (action)
        {
        case 0:
            ASSERT_TRUE(Key(u'w'));
            break;
        case 1:
            ASSERT_TRUE(Key(u' '));
            break;
        case 2:
            ASSERT_TRUE(Key(13));
            break;
        // At position 0 there is nothing to delete, but the key is still taken, so this holds for
        // each caret position. The same goes for forward delete at the end.
        case 3:
            ASSERT_TRUE(Key(8));
            break;
        case 4:
            ASSERT_TRUE(Key(127));
            break;
        default:
            // The end is capped at the text's length. With the caret already there the range is
            // empty, and the key then simply types a character.
            ASSERT_EQ(editor->SelectTextRange(at, std::min(at + 7, length), 0), 0);
            ASSERT_TRUE(Key(u'z'));
            break;
        }
        // The reference has the size of the fixture's editor, since rows wrap by the width and
        // their images depend on it.
        CRichTextWidget fresh;
        ASSERT_EQ(fresh.SetSize(100, 80, 0), 0);
        ASSERT_EQ(fresh.SetText(editor->RichText(), 0), 0);
        // The counts must agree before the loop, which uses the same index for both editors.
        ASSERT_EQ(editor->RowCount(), fresh.RowCount());
        for (long r = 0; r < fresh.RowCount(); ++r)
        {
            SCOPED_TRACE(r);
            const CRichTextWidget::CRowData* a = editor->Row(r);
            const CRichTextWidget::CRowData* b = fresh.Row(r);
            // The extra parentheses keep the commas in the braces, and in the template arguments
            // below, from being read as separators of the macro's arguments.
            ASSERT_EQ((SRow{a->m_nTop, a->m_nHeight, a->m_nFirstChar}), (SRow{b->m_nTop, b->m_nHeight, b->m_nFirstChar}));
            EXPECT_EQ(a->m_nCharRun, b->m_nCharRun);
            EXPECT_TRUE((SamePixels<CImage, CImNav>(a->m_imRow.get(), b->m_imRow.get())));
            EXPECT_TRUE((SamePixels<CImage8, CImNav8>(a->m_imShadow.get(), b->m_imShadow.get())));
        }
    }
}

TEST_F(CRichTextWidgetTest, ResizingLaysTheRowsOutAgainKeepsTheSelectionAndNotifies)
{
    CNoteTarget target;
    editor->m_pTarget = &target;
    Text(u"aaaa bbbb cccc");
    // The caret is at 12 and the anchor at 6, so that the new layout puts them on different rows
    // and in reverse order.
    ASSERT_EQ(editor->SelectTextRange(12, 6, 0), 0);
    target.m_aSeen.clear();
    // 60 pixels leave 52 for the text: "aaaa " and "bbbb " fit, no more.
    ASSERT_EQ(editor->SetSize(60, 80, 0), 0);
    EXPECT_EQ(Rows(), (std::vector<SRow>{{0, 20, 0}, {20, 16, 5}, {36, 20, 10}}));
    // Position 12 is now stop 2 of the row that starts at 10, and the anchor, position 6, is stop
    // 1 of the row that starts at 5.
    EXPECT_EQ(editor->CaretPt(), gCPoint(2, 2));
    EXPECT_EQ(editor->m_ptSelEnd, gCPoint(1, 1));
    ASSERT_GE(target.m_aSeen.size(), 2u);
    // The rows are announced before the columns, as the last two messages; others may come
    // earlier.
    EXPECT_EQ(target.m_aSeen[target.m_aSeen.size() - 2], msgTableRowsChanged);
    EXPECT_EQ(target.m_aSeen.back(), msgTableColumnsChanged);
}

TEST_F(CRichTextWidgetTest, AnEditorNarrowerThanItsBordersHasOneStopAtTheOrigin)
{
    // The borders take 8 pixels, so a width of 6 leaves less than nothing for the text.
    ASSERT_EQ(editor->SetSize(6, 80, 0), 0);
    Text(u"abc");
    // Position 2 is accepted without an error, but with no room for a character both ends of the
    // selection fall back to the first stop.
    ASSERT_EQ(editor->SetCaretPos(2, 0), 0);
    EXPECT_EQ(editor->CaretPt(), gCPoint(0, 0));
    EXPECT_EQ(editor->m_ptSelEnd, gCPoint(0, 0));
    EXPECT_EQ(editor->m_aCaretRowX.GetSize(), 1);
    EXPECT_EQ(editor->m_aSelEndRowX.GetSize(), 1);
}

TEST_F(CRichTextWidgetTest, ScrollingAShortTextStaysAtTheTop)
{
    Text(u"ab");
    CWidget* handled = nullptr;
    gCPoint at(5, 5);
    ASSERT_EQ(editor->MouseWheel(handled, gCPoint(0, -1), at), 0);
    EXPECT_EQ(editor->AbsYOffset(), 0);
    ASSERT_EQ(editor->VScrollDownOnePixel(0), 0);
    ASSERT_EQ(editor->VScrollToBottom(), 0);
    ASSERT_EQ(editor->VScroll(1.0f, 0), 0);
    EXPECT_EQ(editor->AbsYOffset(), 0);
    // The content of 24 pixels is smaller than the view of 80, so there is no distance to scroll.
    // The position must read 0 and not the outcome of a division by zero.
    EXPECT_EQ(editor->GetVScrollPos(), 0.0f);
    // When everything fits in the view, the grip fills its track of 50.
    EXPECT_EQ(editor->CalcGripHeight(50), 50);
    EXPECT_EQ(editor->EnsureRowVisible(3, 0), 6) << "no such row";
}

TEST_F(CRichTextWidgetTest, ALongTextScrollsByPixelToItsEndAndTheLineAndPageStepsDoNothing)
{
    // Ten rows: 20 + 8 × 16 + 20 = 168 pixels in a view of 80.
    Text(u"0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
    ASSERT_EQ(editor->ContentSize(), 168);
    ASSERT_EQ(editor->VScrollDownOnePixel(0), 0);
    EXPECT_EQ(editor->AbsYOffset(), 1);
    // Both calls report success, yet the offset stays at 1.
    ASSERT_EQ(editor->VScrollDownOneLine(0), 0);
    ASSERT_EQ(editor->VScrollDownOnePage(0), 0);
    EXPECT_EQ(editor->AbsYOffset(), 1);
    ASSERT_EQ(editor->VScrollToBottom(), 0);
    // The end is where the last row meets the bottom of the view, 168 - 80 = 88.
    EXPECT_EQ(editor->AbsYOffset(), 88);
    EXPECT_EQ(editor->RowAtYPos(0), 5) << "row 5 spans 84 to 100";
    EXPECT_EQ(editor->RowTop(5), -4);
    // The bottom is the last pixel of the row, not the one after it: -4 + 16 - 1 = 11.
    EXPECT_EQ(editor->RowBottom(5), 11);
    // Row 4 covers 68 to 83 of the content and the view begins at 88, so none of it shows. Row 5
    // counts as visible although its first 4 pixels are cut off.
    EXPECT_EQ(editor->IsRowVisible(4), 0);
    EXPECT_EQ(editor->IsRowVisible(5), 1);
    EXPECT_EQ(editor->IsRowVisible(9), 1);
    EXPECT_EQ(editor->RowAtYPos(-89), -1) << "above the content";
    // The grip takes the view's share of the content: 168 × 80 / 168 = 80. At the end of the text
    // it stands at the end of its free track, 168 - 80 = 88.
    EXPECT_EQ(editor->CalcGripHeight(168), 80);
    EXPECT_EQ(editor->CalcGripYPos(168, 80), 88);
    ASSERT_EQ(editor->EnsureRowVisible(0, 0), 0);
    EXPECT_EQ(editor->AbsYOffset(), 0);
    ASSERT_EQ(editor->VScroll(0.5f, 0), 0);
    // The fraction is taken of the scrolling range and not of the content: half of 88 is 44.
    EXPECT_EQ(editor->AbsYOffset(), 44);
    // A track of no length is no fraction: the view goes to the top.
    ASSERT_EQ(editor->VScroll(7, 7, gCPoint(0, 20), 0), 0);
    EXPECT_EQ(editor->AbsYOffset(), 0);
    // A point 25 down a free track of 100 is a quarter of the range, 88 / 4 = 22.
    ASSERT_EQ(editor->VScroll(100, 0, gCPoint(0, 25), 0), 0);
    EXPECT_EQ(editor->AbsYOffset(), 22);
}

TEST_F(CRichTextWidgetTest, AChangedShadowSettingRebuildsEveryMaskAtTheNextDrawing)
{
    ASSERT_EQ(editor->SetUseShadow(1, 0), 0);
    Text(u"MM\nMM");
    CImage image;
    ASSERT_EQ(Filled(image, 100, 80, kWhite), 0);
    ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 0);
    ASSERT_NE(editor->Row(1)->m_imShadow, nullptr);
    // A copy of the mask's content is kept, because the mask may be replaced when it is rebuilt.
    const std::vector<std::string> before = texttest::Rows(editor->Row(1)->m_imShadow.get());
    // The setter marks the masks as out of date without touching them, so several changes in a row
    // cost one rebuild, at the next drawing.
    ASSERT_EQ(editor->SetShadowOffset(gCPoint(5, 5), 0), 0);
    EXPECT_EQ(editor->m_fShadowsDirty, 1);
    EXPECT_EQ(texttest::Rows(editor->Row(1)->m_imShadow.get()), before) << "nothing before the drawing";
    ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 0);
    EXPECT_EQ(editor->m_fShadowsDirty, 0);
    EXPECT_NE(texttest::Rows(editor->Row(1)->m_imShadow.get()), before);
    ASSERT_EQ(editor->SetUseShadow(0, 0), 0);
    // Switching the shadow off takes effect by the same route: after this drawing the rows hold no
    // masks.
    ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 0);
    EXPECT_EQ(editor->Row(0)->m_imShadow, nullptr);
    EXPECT_EQ(editor->Row(1)->m_imShadow, nullptr);
}

TEST_F(CRichTextWidgetTest, ARowsShadowHoldsWhatTheRowAboveCasts)
{
    ASSERT_EQ(editor->SetUseShadow(1, 0), 0);
    // The second row is empty: whatever shadow it has comes from above.
    Text(u"MM\n");
    ASSERT_EQ(editor->RowCount(), 2);
    CImage8* mask = editor->Row(1)->m_imShadow.get();
    ASSERT_NE(mask, nullptr);
    // Unlike the row's image, the mask is just as wide as the editor, without the row's height
    // added.
    EXPECT_EQ(mask->GetWidth(), 100);
    EXPECT_EQ(mask->GetHeight(), 20);
    // Glyph rows 4 to 15 of row 0, cast one pixel down and blurred with a
    // radius of 3, reach the top of row 1 under the letters only.
    EXPECT_GT(texttest::At(mask, 10, 0), 0);
    // The last line is out of the blur's reach, and x = 60 in the next check is far to the right
    // of "MM", which ends at 20.
    EXPECT_EQ(texttest::At(mask, 10, 19), 0);
    EXPECT_EQ(texttest::At(mask, 60, 0), 0);
    // Without the row above (a text of one empty line) there is none.
    Text(u"\n");
    EXPECT_EQ(texttest::At(editor->Row(1)->m_imShadow.get(), 10, 0), 0);
}

TEST_F(CRichTextWidgetTest, ShadowRadiiOutOfReasonAreRefusedOrTakeNoMargin)
{
    ASSERT_EQ(editor->SetUseShadow(1, 0), 0);
    Text(u"MM\nMM");
    CImage image;
    ASSERT_EQ(Filled(image, 100, 80, kWhite), 0);
    // A negative radius blurs nothing: the mask is the glyphs moved by the
    // offset, at full strength.
    ASSERT_EQ(editor->SetShadowRadius(-5.0f, 0), 0);
    ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 0);
    // The second row has no top border, so its first glyph pixel is at (4, 0), and the offset of
    // (1, 1) casts it to (5, 1). Column 4 beside it stays 0, as a blur would not leave it.
    EXPECT_EQ(texttest::At(editor->Row(1)->m_imShadow.get(), 5, 1), 255);
    EXPECT_EQ(texttest::At(editor->Row(1)->m_imShadow.get(), 4, 1), 0);
    // A margin beyond any image is refused as memory would be.
    ASSERT_EQ(editor->SetShadowRadius(1.0e9f, 0), 0);
    // The setter accepts the radius; the error, code 5, comes from the drawing that has to build
    // the mask.
    EXPECT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 5);
}

TEST_F(CRichTextWidgetTest, TheCaretIsInvertedOnlyWhileActiveUnselectedAndShownByTheBlink)
{
    Text(u"ab");
    // The first case meets all the conditions, and each of the others breaks exactly one, so a
    // caret that is drawn wrongly points to the condition that failed.
    const struct
    {
        long active;
        long selectAll;
        long enabled;
        long blinkShown;
        bool drawn;
    } cases[] = {{1, 0, 1, 1, true}, {0, 0, 1, 1, false}, {1, 1, 1, 1, false}, {1, 0, 0, 1, false},
                 {1, 0, 1, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.active << c.selectAll << c.enabled << c.blinkShown);
        ASSERT_EQ(editor->SetCaretPos(2, 0), 0);
        if (c.selectAll)
        {
            ASSERT_EQ(editor->SelectText(0), 0);
        }
        (void)editor->SetActive(c.active);
        if (c.blinkShown)
        {
            // Restarted, the blink shows the caret at the next sample.
            ASSERT_EQ(editor->Caret(1, 0), 0);
            // Without the reset the single heartbeat below might fall between two samples and
            // leave the blink value of the case before.
            editor->m_nHeartbeatCount = 0;
            ASSERT_EQ(editor->Heartbeat(), 0);
        }
        else
        {
            ASSERT_EQ(editor->Caret(0, 0), 0);
        }
        // The same drawing without the caret, then with it as it stands.
        CImage plain, drawn;
        ASSERT_EQ(Filled(plain, 100, 80, kWhite), 0);
        ASSERT_EQ(Filled(drawn, 100, 80, kWhite), 0);
        // Both images go through the same drawing and differ just in this flag, so a pixel that
        // differs belongs to the caret.
        editor->m_fCaretEnabled = 0;
        ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &plain, 255), 0);
        editor->m_fCaretEnabled = int32_t(c.enabled);
        ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &drawn, 255), 0);
        // The stop after 'b' is at 20: the caret covers columns 18 and 19
        // and rows 4 to 20, the borders left out.
        long differing = 0, inverted = 0;
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 100; ++x)
            {
                const uint32_t a = At(&plain, x, y), b = At(&drawn, x, y);
                if (a == b)
                    continue;
                ++differing;
                const bool inCaret = x >= 18 && x <= 19 && y >= 4 && y <= 20;
                // The caret inverts the three colour bytes and leaves the alpha as it was.
                inverted += inCaret && b == (a ^ 0x00FFFFFFu) ? 1 : 0;
            }
        // Columns 18 and 19 by rows 4 to 20, both ends included, make 2 × 17 = 34 pixels. The next
        // check makes sure that each of them was inverted and lies there.
        EXPECT_EQ(differing, c.drawn ? 2 * 17 : 0);
        EXPECT_EQ(inverted, differing);
        editor->m_fCaretEnabled = 1;
        (void)editor->SetActive(1);
    }
}

TEST_F(CRichTextWidgetTest, SelectedTextIsTheXorWithTheHighlightInverted)
{
    // An opaque white background gives the gaps between the glyphs a known colour for the XOR to
    // work on.
    ASSERT_EQ(editor->SetClientColour(CPixel(kWhite), 0), 0);
    Text(u"abc");
    ASSERT_EQ(editor->SelectTextRange(0, 1, 0), 0);
    CImage image;
    ASSERT_EQ(Filled(image, 100, 80, kBlack), 0);
    ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 0);
    // The highlight is 0xFF202050: a black glyph pixel becomes its XOR
    // inverted, the selected gap the highlight itself.
    EXPECT_EQ(At(&image, 5, 8), 0xFFDFDFAFu) << "'a', selected";
    // White XOR 0x202050 is 0xDFDFAF, and inverted that is 0x202050 again. The glyph's black gives
    // the opposite pair, 0x202050 inverted to 0xDFDFAF.
    EXPECT_EQ(At(&image, 11, 8), 0xFF202050u) << "the gap after 'a', selected";
    // Glyph 'a' covers columns 4 to 10 with its gap at 11, and 'b' covers 12 to 18 with its gap at
    // 19, so 13 and 19 lie outside the selection.
    EXPECT_EQ(At(&image, 13, 8), kBlack) << "'b'";
    EXPECT_EQ(At(&image, 19, 8), kWhite) << "the gap after 'b'";
    // Inactive, nothing is selected on screen.
    (void)editor->SetActive(0);
    ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 0);
    EXPECT_EQ(At(&image, 5, 8), kBlack);
    EXPECT_EQ(At(&image, 11, 8), kWhite);
}

TEST_F(CRichTextWidgetTest, OpacityZeroDrawsNothingAndBelowTheRowsTheClientColourGoesAtHalf)
{
    ASSERT_EQ(editor->SetClientColour(CPixel(kWhite), 0), 0);
    Text(u"ab");
    CImage image;
    // The image starts black, the opposite of the client colour, so that anything drawn on it
    // shows.
    ASSERT_EQ(Filled(image, 100, 80, kBlack), 0);
    ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &image, 0), 0);
    EXPECT_EQ(At(&image, 50, 10), kBlack);
    EXPECT_EQ(At(&image, 50, 60), kBlack);
    ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 0);
    EXPECT_EQ(At(&image, 50, 10), kWhite) << "the row, at full strength";
    CPixel half(kBlack);
    // The expected value comes from the library's own blend, so the check does not depend on how
    // that rounds.
    CPixel::BlendProc(&half, CPixel(0x7FFFFFFFu));
    EXPECT_EQ(At(&image, 50, 60), half.Value()) << "below the row, alpha (255 / 2 + 1) × 255 >> 8";
    EXPECT_EQ(At(&image, 50, 24), half.Value()) << "the first row below";
    EXPECT_EQ(At(&image, 50, 23), kWhite);
}

TEST_F(CRichTextWidgetTest, TheClipImageLimitsAndWeightsWhatIsDrawn)
{
    ASSERT_EQ(editor->SetClientColour(CPixel(kWhite), 0), 0);
    Text(u"ab");
    // 90 pixels wide: full up to x 50, nothing to 60, half from there.
    editor->m_imClip.reset(new CImage8(90, 80));
    {
        CImNav8 clip(editor->m_imClip.get());
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 90; ++x)
                clip.Row(y)[x] = uint8_t(x < 50 ? 255 : x < 60 ? 0 : 128);
    }
    CImage image;
    ASSERT_EQ(Filled(image, 100, 80, kBlack), 0);
    ASSERT_EQ(editor->RenderArea(gCRect(0, 0, 100, 80), &image, 255), 0);
    // Gives what white at a certain alpha leaves on the black image, worked out with the same
    // blend that the drawing is measured against.
    auto over = [](uint32_t alpha)
    {
        CPixel p(kBlack);
        CPixel::BlendProc(&p, CPixel(alpha << 24 | 0x00FFFFFFu));
        return p.Value();
    };
    EXPECT_EQ(At(&image, 20, 8), kWhite) << "in the row, clip 255";
    EXPECT_EQ(At(&image, 55, 8), kBlack) << "clip 0";
    // A clip value of 128 weighs as 129, so the alpha becomes 255 × 129 >> 8 = 128, which is 0x80.
    EXPECT_EQ(At(&image, 70, 8), over(0x80)) << "white's alpha × 129, its top byte";
    EXPECT_EQ(At(&image, 95, 8), kBlack) << "beyond the clip";
    // Below the row the half opacity and the clip multiply.
    EXPECT_EQ(At(&image, 20, 60), over(uint32_t((255ull * 127 * 257 * 256) >> 24)));
    EXPECT_EQ(At(&image, 55, 60), kBlack);
    // At full clip the last factor is 256 and the alpha comes to 126. Here it is 129, and
    // 1073659905 >> 24 gives 63.
    EXPECT_EQ(At(&image, 70, 60), over(uint32_t((255ull * 127 * 257 * 129) >> 24)));
    EXPECT_EQ(At(&image, 95, 60), kBlack);
}

TEST_F(CRichTextWidgetTest, RowsKeepImagesAsWideAsTheEditorPlusTheirHeightAndCustomImagesOfTheRunsWords)
{
    CRichText text;
    ASSERT_EQ(text.Insert(u"ab", 0), 0);
    // The first argument is the byte's place in the run's word: 0x44 goes to the lowest byte and
    // 0x11, as byte 3, to the highest, which gives 0x11000044.
    ASSERT_EQ(text.ApplyCustomCharacterProperty(0, 0x44, 0, 1), 0);
    ASSERT_EQ(text.ApplyCustomCharacterProperty(3, 0x11, 0, 1), 0);
    ASSERT_EQ(editor->SetUseCustomRenderData(1, 0), 0);
    ASSERT_EQ(editor->SetText(text, 0), 0);
    const CRichTextWidget::CRowData* row = editor->Row(0);
    ASSERT_NE(row->m_imCustom, nullptr);
    // The row is 16 + 4 + 4 = 24 high, and that height is added to the editor's width of 100. The
    // custom image has to match, so that a pixel has the same place in both.
    EXPECT_EQ(row->m_imRow->GetWidth(), 100 + 24);
    EXPECT_EQ(row->m_imRow->GetHeight(), 24);
    EXPECT_EQ(row->m_imCustom->GetWidth(), 100 + 24);
    EXPECT_EQ(At(row->m_imCustom.get(), 5, 8), 0x11000044u) << "under 'a'";
    EXPECT_EQ(At(row->m_imCustom.get(), 11, 8), 0u) << "between the glyphs";
    EXPECT_EQ(At(row->m_imRow.get(), 5, 8), kBlack);
    ASSERT_EQ(editor->SetUseCustomRenderData(0, 0), 0);
    // The row is asked for again instead of using the pointer from above, since changing the
    // setting may lay the rows out anew.
    EXPECT_EQ(editor->Row(0)->m_imCustom, nullptr);
}

} // namespace richtextwidgettest
