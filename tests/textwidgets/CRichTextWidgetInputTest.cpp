// The rich-text editor's editing and input: the pending style, the length
// limit, Return, styles over a selection, movement, click series and drags,
// the wheel, the focus and the clipboard. The editor is that of
// RichTextWidgetSupport.h: characters 8 pixels wide from x = 4, rows 16
// pixels high, the first 4 lower.
#include <string>
#include <utility>

#include "CPasteboard.h"
#include "CRichTextWidget.h"
#include "CTabletServices.h"
#include "MessageIds.h"
#include "RichTextWidgetSupport.h"

using richtexttest::CRichTextWidgetFixture;

// Named, so that its helpers never meet another file's in a unity build.
namespace richtextwidgetinputtest
{
// The codes that the fixture's Key sends for the left and right arrows, through the same parameter
// as typed characters and control codes.
constexpr uint32_t kLeft = 0xFFFFFF00u;
constexpr uint32_t kRight = 0xFFFFFF01u;

// The run that styles a character (the default run before any).
CRichText::CCharProp RunAt(CRichText& text, long character)
{
    // A text without runs, or a character before the first run, gives this default-constructed run
    // back.
    CRichText::CCharProp run;
    // The runs lie in ascending order of m_nFirstChar, so the last one starting at or before the
    // character is the one that styles it. With runs starting at 0 and 2, character 1 gets the
    // first and character 2 the second.
    for (long k = 0; k < text.m_aCharProps.GetSize() && text.m_aCharProps[k].m_nFirstChar <= character; ++k)
        run = text.m_aCharProps[k];
    return run;
}

// Adds mouse presses and a clipboard reader to the shared fixture. Presses go through the
// backdrop, so the tests also cover finding the editor under the point.
class CRichTextWidgetInputTest : public CRichTextWidgetFixture
{
protected:
    // A left press at a point of the editor, after a pause of ms.
    void Click(int32_t x, int32_t y, uint64_t ms = 1000, std::initializer_list<uint32_t> held = {})
    {
        // The default pause of a second is longer than a click series tolerates, so a plain Click
        // starts a new series. Tests that want a double click pass a short pause.
        clock.AdvanceMilliSeconds(ms);
        // The keys are held for this press alone and let go below; a Shift left behind would turn
        // the next plain click into an extending one.
        app.m_aKeysDown = held;
        // The press is given in the backdrop's coordinates, and the editor stands at (10, 10) in
        // it. x and y stay relative to the editor, so x = 12 is its stop 1 (4 + 8).
        gCPoint at(10 + x, 10 + y);
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassButtonDownL(handled, at), 0);
        EXPECT_EQ(handled, editor);
        app.m_aKeysDown.clear();
    }
    std::string Clipboard()
    {
        gCString text;
        EXPECT_EQ(CPasteboard::PasteText(text), 0);
        return std::string(text.Ascii().c_str());
    }
};

TEST_F(CRichTextWidgetInputTest, BoldWithoutASelectionStylesTheNextCharacterUnlessTheCaretMovesFirst)
{
    Type(u"ab");
    // Nothing is selected, so the shortcut has no character to change and the bold waits for the
    // next one typed.
    EXPECT_TRUE(Key('b', {kCommand}));
    EXPECT_EQ(editor->IsSelectedBold(), 1) << "held for the next character";
    Type(u"c");
    CRichText& text = editor->RichText();
    EXPECT_EQ(RunAt(text, 1).m_fBold, 0);
    EXPECT_EQ(RunAt(text, 2).m_fBold, 1);

    // From the end of "abc" this puts the caret at 2, before the bold 'c'. The second move takes
    // it to 1, so 'd' lands between 'a' and 'b' and pushes 'c' from index 2 to 3.
    EXPECT_TRUE(Key(kLeft));
    EXPECT_TRUE(Key('b', {kCommand}));
    EXPECT_TRUE(Key(kLeft)) << "moving drops the held bold";
    Type(u"d");
    EXPECT_EQ(Shown(), u"adbc");
    EXPECT_EQ(RunAt(text, 1).m_fBold, 0);
    EXPECT_EQ(RunAt(text, 3).m_fBold, 1) << "the bold c moved on";
}

TEST_F(CRichTextWidgetInputTest, DeletingEverythingAndTypingBringsBackTheFirstRunsLook)
{
    CRichText text;
    ASSERT_EQ(text.Insert(u"hello", 0), 0);
    // The Apply calls on a text take the last character's index, inclusive: 0 to 4 covers all five
    // letters of "hello". The editor's SelectTextRange takes caret stops instead, where 0 to 4
    // would leave out the 'o'.
    ASSERT_EQ(text.ApplyFontProperty(gCString(u"Courier"), 0, 4), 0);
    ASSERT_EQ(text.ApplyCharacterProperty(CRichText::eStyleItalic, 1, 0, 4), 0);
    ASSERT_EQ(text.ApplyFontSizeProperty(20.0f, 0, 4), 0);
    ASSERT_EQ(text.ApplyAlignmentParagraphProperty(CRichText::eAlignCentre, 0, 4), 0);
    ASSERT_EQ(editor->SetText(text, 0), 0);
    EXPECT_TRUE(Key('a', {kCommand}));
    // Code 8 is backspace; with the whole text selected it removes all of it, and with it the
    // characters that carried the style.
    EXPECT_TRUE(Key(8));
    EXPECT_EQ(Shown(), u"");
    Type(u"z");
    CRichText& now = editor->RichText();
    ASSERT_EQ(now.m_aCharProps.GetSize(), 1);
    EXPECT_EQ(now.m_aCharProps[0].m_fItalic, 1);
    EXPECT_EQ(now.m_aCharProps[0].m_rSize, 20.0f);
    // The run stores a font number, not a name. The lookup must succeed before the next line
    // dereferences its result.
    ASSERT_NE(now.GetFont(now.m_aCharProps[0].m_nFont), nullptr);
    EXPECT_EQ(now.GetFont(now.m_aCharProps[0].m_nFont)->m_csName, gCString(u"Courier"));
    ASSERT_GE(now.m_aParagraphProps.GetSize(), 1);
    EXPECT_EQ(now.m_aParagraphProps[0].m_eAlignment, CRichText::eAlignCentre);
    // The one row is both first and last, so it carries the top and the bottom border of 4 each
    // around the 20 point line.
    EXPECT_EQ(editor->Row(0)->m_nHeight, 20 + 8);
}

TEST_F(CRichTextWidgetInputTest, TheLengthLimitHoldsForTypingReturnAndPaste)
{
    enum EAction
    {
        eType,
        ePaste
    };
    // Typing into a full text is refused even when it would replace a selection: "abcde" with 1..3
    // selected stays, though the result would have 4 characters. Paste counts the selection as
    // gone: "abc" with 1..2 selected takes "xyz" (3 - 1 + 3 = 5) but not "wxyz" (6). A paste that
    // is too long is dropped whole, not cut to fit.
    const struct
    {
        const char16_t* text;
        long selectFirst, selectLast;
        EAction action;
        uint32_t key;
        const char16_t* clip;
        const char16_t* result;
    } cases[] = {
        {u"abcde", 1, 1, eType, 'x', nullptr, u"abcde"},
        {u"abcde", 1, 3, eType, 'x', nullptr, u"abcde"},
        {u"abcde", 5, 5, eType, 13, nullptr, u"abcde"},
        {u"abcd", 4, 4, eType, 13, nullptr, u"abcd\r"},
        {u"abc", 3, 3, ePaste, 0, u"xyz", u"abc"},
        {u"abc", 1, 2, ePaste, 0, u"xyz", u"axyzc"},
        {u"abc", 1, 2, ePaste, 0, u"wxyz", u"abc"},
    };
    editor->m_nMaxLength = 5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(gCString(c.text).Ascii().c_str()) + " " + std::to_string(c.selectFirst) + ".." +
                     std::to_string(c.selectLast));
        Text(c.text);
        ASSERT_EQ(editor->SelectTextRange(c.selectFirst, c.selectLast, 0), 0);
        if (c.action == eType)
        {
            EXPECT_TRUE(Key(c.key)) << "taken, even when swallowed";
        }
        else
        {
            // Each paste case starts from an empty clipboard, so that nothing from the case before
            // can be what is pasted.
            clipboard.Clear();
            ASSERT_EQ(CPasteboard::CopyText(gCString(c.clip)), 0);
            EXPECT_TRUE(Key('v', {kCommand}));
        }
        EXPECT_EQ(Shown(), c.result);
    }
}

TEST_F(CRichTextWidgetInputTest, ReturnStoresACarriageReturnWhicheverCodeItArrivesAs)
{
    for (uint32_t key : {10u, 13u})
    {
        SCOPED_TRACE(key);
        Text(u"ab");
        ASSERT_EQ(editor->SetCaretPos(1, 0), 0);
        EXPECT_TRUE(Key(key));
        EXPECT_EQ(Shown(), u"a\rb");
        // The carriage return breaks the row just as a line feed in a set text does.
        EXPECT_EQ(editor->RowCount(), 2);
        // CaretPt gives the stop within the row as x and the row's index as y: here the stop
        // before 'b', the first of the second row.
        EXPECT_EQ(editor->CaretPt(), gCPoint(0, 1));
    }
}

TEST_F(CRichTextWidgetInputTest, ControlBBoldsAPartlyBoldSelectionAndUnboldsAnAllBoldOne)
{
    Text(u"abcd");
    // Caret stops 0 to 2 enclose 'a' and 'b', so the wider selection below is half bold.
    ASSERT_EQ(editor->SelectTextRange(0, 2, 0), 0);
    ASSERT_EQ(editor->SetSelectedBold(1, 0), 0);
    ASSERT_EQ(editor->SelectTextRange(0, 4, 0), 0);
    // The style queries answer 0 for none, 1 for all and 2 for a mixture. The shortcut turns a
    // mixture into all bold; only an all-bold selection is turned back.
    EXPECT_EQ(editor->IsSelectedBold(), 2);
    EXPECT_TRUE(Key('B', {kCommand, kShift}));
    EXPECT_EQ(editor->IsSelectedBold(), 1);
    for (long k = 0; k < 4; ++k)
        EXPECT_EQ(RunAt(editor->RichText(), k).m_fBold, 1) << k;
    EXPECT_TRUE(Key('b', {kCommand}));
    EXPECT_EQ(editor->IsSelectedBold(), 0);
    EXPECT_EQ(editor->IsSelectedInStyle(CRichText::eStylePlain), 1);
    // Bold characters are 10 pixels wide: the stops follow the styles.
    ASSERT_EQ(editor->SelectTextRange(0, 2, 0), 0);
    ASSERT_EQ(editor->SetSelectedBold(1, 0), 0);
    // The border of 4 plus two bold advances of 10 gives 24. Stops left over from the plain layout
    // would put it at 20.
    EXPECT_EQ(editor->m_aCaretRowX[2], 4 + 20);
}

TEST_F(CRichTextWidgetInputTest, ASizeOverARowCoversItsLineFeedAndCustomDataDoesNot)
{
    Text(u"ab\ncd");
    // Stops 0 to 2 enclose "ab" and leave the line feed at index 2 outside. The size is extended
    // to it all the same, while the custom data stays on the two letters.
    ASSERT_EQ(editor->SelectTextRange(0, 2, 0), 0);
    ASSERT_EQ(editor->SetSelectedFontSize(24.0f, 0), 0);
    ASSERT_EQ(editor->SetSelectedCustomData(5, 0x7F, 0), 0);
    CRichText& text = editor->RichText();
    EXPECT_EQ(RunAt(text, 1).m_rSize, 24.0f);
    EXPECT_EQ(RunAt(text, 2).m_rSize, 24.0f) << "the line feed";
    EXPECT_EQ(RunAt(text, 3).m_rSize, 16.0f);
    // The byte index is taken AND 3, so 5 addresses byte 1, and 0x7F there reads as 0x7F00 in the
    // run's word.
    EXPECT_EQ(RunAt(text, 1).m_nCustomData, 0x7F00u) << "byte 5 AND 3";
    EXPECT_EQ(RunAt(text, 2).m_nCustomData, 0u);
    EXPECT_EQ(editor->GetSelectedFontSize(), 24.0f);
    uint8_t value = 0;
    EXPECT_EQ(editor->GetSelectedCustomData(1, value), 0);
    EXPECT_EQ(value, 0x7F);
    // The first row grows with its characters: 24 + the top border.
    EXPECT_EQ(editor->Row(0)->m_nHeight, 28);
    // Characters 1 to 3 are 'b', the line feed and 'c', with sizes 24, 24 and 16. Sizes that
    // differ read as 0, and custom bytes that differ (0x7F, 0, 0) return 2.
    ASSERT_EQ(editor->SelectTextRange(1, 4, 0), 0);
    EXPECT_EQ(editor->GetSelectedFontSize(), 0.0f) << "mixed";
    EXPECT_EQ(editor->GetSelectedCustomData(1, value), 2);
}

TEST_F(CRichTextWidgetInputTest, LeftAndRightCollapseASelectionToItsStartAndEnd)
{
    // The arrow goes to the lower or the upper end whichever of the two the caret stands at, and
    // does not step on from there: caret 1 with anchor 3 and Left gives 1, not 0.
    const struct
    {
        long caret, anchor;
        uint32_t key;
        long at;
    } cases[] = {{1, 3, kLeft, 1}, {3, 1, kLeft, 1}, {1, 3, kRight, 3}, {3, 1, kRight, 3}};
    Text(u"abcde");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.caret << " " << c.anchor);
        // The first argument places the caret and the second the anchor, so a selection may run
        // backwards. Selection() reports the two in the same order.
        ASSERT_EQ(editor->SelectTextRange(c.caret, c.anchor, 0), 0);
        EXPECT_TRUE(Key(c.key));
        EXPECT_EQ(Selection(), std::make_pair(c.at, c.at));
    }
    // At the ends the caret stays.
    ASSERT_EQ(editor->SetCaretPos(0, 0), 0);
    EXPECT_TRUE(Key(kLeft));
    EXPECT_EQ(Selection(), std::make_pair(0L, 0L));
    ASSERT_EQ(editor->SetCaretPos(5, 0), 0);
    EXPECT_TRUE(Key(kRight));
    EXPECT_EQ(Selection(), std::make_pair(5L, 5L));
}

TEST_F(CRichTextWidgetInputTest, ControlLeftNearARowsStartGoesToThePreviousWordOnTheRowAbove)
{
    // Points are stop and row. From stop 0 or 1 of "three" the caret goes to "two" at stop 4 of
    // the row above, while from stop 3 it goes to the start of its own word. On the first row
    // there is no row above, so stop 1 stays where it is.
    const struct
    {
        gCPoint from;
        gCPoint to;
    } cases[] = {{{0, 1}, {4, 0}}, {{1, 1}, {4, 0}}, {{3, 1}, {0, 1}}, {{1, 0}, {1, 0}}, {{0, 0}, {0, 0}},
                 {{7, 0}, {4, 0}}};
    Text(u"one two\nthree");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y);
        // Both ends are set to the same point, so nothing is selected. Writing the fields directly
        // bypasses SetCaretPos, hence the call below that works out the stops for the new row.
        editor->m_ptCaret = editor->m_ptSelEnd = c.from;
        ASSERT_EQ(editor->CalcCharacterPositions(), 0);
        EXPECT_TRUE(Key(kLeft, {kCommand}));
        EXPECT_EQ(editor->CaretPt(), c.to);
    }
}

TEST_F(CRichTextWidgetInputTest, KeysAtTheEndsOfTheTextMoveOrDeleteOnlyWhatIsThere)
{
    Text(u"ab\n");
    // Forward delete at the end and backspace at the start delete nothing.
    ASSERT_EQ(editor->SetCaretPos(3, 0), 0);
    // Code 127 is forward delete. Position 3 is after the line feed, on the empty last row, with
    // nothing behind it. The key still counts as taken.
    EXPECT_TRUE(Key(127));
    ASSERT_EQ(editor->SetCaretPos(0, 0), 0);
    EXPECT_TRUE(Key(8));
    EXPECT_EQ(Shown(), u"ab\n");
    // From the empty last row a word left reaches the row above; a word
    // right has nowhere to go. Neither is an error.
    ASSERT_EQ(editor->SetCaretPos(3, 0), 0);
    EXPECT_TRUE(Key(kRight, {kCommand}));
    EXPECT_EQ(editor->CaretPt(), gCPoint(0, 1));
    EXPECT_TRUE(Key(kLeft, {kCommand}));
    EXPECT_EQ(editor->CaretPt(), gCPoint(0, 0));
    // The caret came back to the start of "ab", so forward delete takes the 'a'.
    EXPECT_TRUE(Key(127));
    EXPECT_EQ(Shown(), u"b\n");
    // A code whose low half is 0 types nothing, also with a held style.
    EXPECT_TRUE(Key('b', {kCommand}));
    EXPECT_TRUE(Key(0x10000u));
    EXPECT_EQ(Shown(), u"b\n");
    EXPECT_EQ(editor->CaretPt(), gCPoint(0, 0));
    // No run exists at all: the held bold was not written into the text for a character that was
    // never inserted.
    EXPECT_EQ(editor->RichText().m_aCharProps.GetSize(), 0);
}

TEST_F(CRichTextWidgetInputTest, ClicksInASeriesSelectAWordTheRowTheTextThenStartOver)
{
    Text(u"one two\nsix");
    // x 46 lies nearest stop 5, between 'w' and 'o'.
    const std::pair<long, long> series[] = {{5, 5}, {7, 4}, {7, 0}, {11, 0}, {5, 5}};
    // One press places the caret, the second selects "two" (4 to 7), the third the row without its
    // line feed (0 to 7), the fourth all 11 characters, and the fifth is a first press again. In
    // each selection the caret is at the end and the anchor at the start.
    for (size_t k = 0; k < std::size(series); ++k)
    {
        SCOPED_TRACE(k);
        Click(46, 10, k == 0 ? 1000 : 10);
        EXPECT_EQ(Selection(), series[k]);
    }
    // A double click right of the last word selects that word: the caret
    // stands after the text's last character.
    Text(u"one two");
    // The last stop of "one two" is at 4 + 7 × 8 = 60, so x = 90 puts the caret at position 7.
    Click(90, 10);
    Click(90, 10, 10);
    EXPECT_EQ(Selection(), std::make_pair(7L, 4L));
}

TEST_F(CRichTextWidgetInputTest, ClicksTooFarApartInTimeOrPlaceFormNoSeries)
{
    Text(u"one two\nsix");
    const struct
    {
        uint64_t pause;
        int32_t x;
        std::pair<long, long> selection;
    } cases[] = {{249, 46, {7, 4}}, {250, 46, {5, 5}}, {10, 30, {3, 3}}, {10, 47, {7, 4}}};
    // The second press continues the series after 249 ms but not after 250, and one pixel aside
    // but not 16. A press outside the series just places the caret: x = 30 is nearest stop 3, at
    // 28.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pause << " ms, x " << c.x);
        ASSERT_EQ(editor->ResetClickSeries(), 0);
        Click(46, 10);
        Click(c.x, 10, c.pause);
        EXPECT_EQ(Selection(), c.selection);
    }
}

TEST_F(CRichTextWidgetInputTest, ShiftClickExtendsFromTheAnchorAndADragMovesOnlyTheCaret)
{
    Text(u"one two\nsix");
    Click(12, 10);
    EXPECT_EQ(Selection(), std::make_pair(1L, 1L));
    // After 300 ms this is no double click, so the move from stop 1 to stop 5 with the anchor left
    // at 1 is the work of Shift alone.
    Click(46, 10, 300, {kShift});
    EXPECT_EQ(Selection(), std::make_pair(5L, 1L));

    // Pressed at stop 1 and dragged to stop 2 of the second row.
    const gCPoint press(100 + 10 + 12, 50 + 10 + 10);
    // The button and the cursor are set before the press, so that the editor finds the button
    // still down and follows the drag. These points are screen coordinates, 100 and 50 further on
    // than the backdrop's.
    app.m_fLButtonDown = 1;
    app.m_ptCursor = press;
    // The first entry moves with the button down, the second lets it go at the same place, which
    // ends the drag.
    app.m_aPointerScript = {{gCPoint(100 + 10 + 20, 50 + 10 + 28), 1}, {gCPoint(100 + 10 + 20, 50 + 10 + 28), 0}};
    Click(12, 10, 300);
    // The second row begins at character 8, after "one two" and its line feed, so its stop 2 is
    // position 10.
    EXPECT_EQ(Selection(), std::make_pair(10L, 1L));
    EXPECT_EQ(app.m_fLButtonDown, 0);
}

TEST_F(CRichTextWidgetInputTest, EachWheelStepScrollsFourLinesOf24PixelsAPositiveDeltaTowardsTheTop)
{
    std::u16string lines;
    for (int k = 0; k < 20; ++k)
        lines += k ? u"\nx" : u"x";
    Text(lines.c_str());
    // The view of 80 can scroll 328 - 80 = 248 pixels, so the steps down to 192 are not cut short
    // by the end of the text.
    ASSERT_EQ(editor->ContentSize(), 20 + 18 * 16 + 20);
    const struct
    {
        int32_t dy;
        long offset;
    } steps[] = {{-1, 96}, {-3, 192}, {2, 96}, {1, 0}, {1, 0}};
    // Only the sign of the delta counts: -3 moves from 96 to 192, the same 4 × 24 = 96 pixels as
    // -1. The last step is already at the top and stays at 0.
    for (const auto& s : steps)
    {
        CWidget* handled = nullptr;
        gCPoint at(50, 40);
        ASSERT_EQ(backdrop->PassMouseWheel(handled, gCPoint(0, s.dy), at), 0);
        EXPECT_EQ(handled, editor);
        EXPECT_EQ(editor->AbsYOffset(), s.offset);
    }
}

TEST_F(CRichTextWidgetInputTest, LosingTheFocusHidesTheCaretAndKeepsTheSelectionUnlessAsked)
{
    auto* other = new CRichTextWidget;
    ASSERT_EQ(backdrop->AddChild(other, 0), 0);
    ASSERT_EQ(other->SetVisibility(1, 0), 0);
    ASSERT_EQ(other->SetPosition(120, 10, 0), 0);
    ASSERT_EQ(other->SetSize(60, 40, 0), 0);
    auto* tablet = new CTabletServices;
    app.SetTabletServices(tablet);
    editor->m_fNumericInput = 1;
    Text(u"abcd");
    // The other widget takes the focus first, so that in each round the editor really gains it and
    // then loses it.
    ASSERT_EQ(other->SetFocus(1), 0);
    for (long unselect : {0, 1})
    {
        SCOPED_TRACE(unselect);
        editor->m_fUnselectOnFocusLoss = int32_t(unselect);
        ASSERT_EQ(editor->SetFocus(1), 0);
        EXPECT_EQ(tablet->m_fNumericInput, 1) << "numeric input while the editor has the focus";
        ASSERT_EQ(editor->SelectTextRange(1, 3, 0), 0);
        ASSERT_EQ(editor->Caret(1, 0), 0);
        // 0 stands for a caret that is shown, so the 50 found after the focus has gone comes from
        // losing it and not from the blink.
        editor->m_nBlinkValue = 0;
        ASSERT_EQ(other->SetFocus(1), 0);
        EXPECT_EQ(editor->m_nBlinkValue, 50);
        EXPECT_EQ(tablet->m_fNumericInput, 0);
        // With the flag set the selection collapses to the caret's end, position 1, and not to the
        // anchor at 3.
        EXPECT_EQ(Selection(), unselect ? std::make_pair(1L, 1L) : std::make_pair(1L, 3L));
        // Another widget holds the focus: keys and heartbeats pass by.
        EXPECT_FALSE(Key('x'));
        EXPECT_EQ(Shown(), u"abcd");
    }
}

TEST_F(CRichTextWidgetInputTest, CutCopyAndPasteComeAsShortcutsOrAsMessages)
{
    for (bool messages : {false, true})
    {
        SCOPED_TRACE(messages ? "messages" : "keys");
        // Performs one edit by either route, so that both rounds run the same steps and expect the
        // same results.
        auto edit = [&](char key, uint32_t message)
        {
            if (messages)
            {
                EXPECT_EQ(editor->ProcessData(message, nullptr, 0, 1), 0);
            }
            else
            {
                EXPECT_TRUE(Key(uint32_t(key), {kCommand}));
            }
        };
        clipboard.Clear();
        Text(u"hello world");
        ASSERT_EQ(editor->SelectTextRange(0, 5, 0), 0);
        edit('c', msgEditCopy);
        EXPECT_EQ(Clipboard(), "hello");
        EXPECT_EQ(Shown(), u"hello world");
        ASSERT_EQ(editor->SelectTextRange(5, 11, 0), 0);
        edit('x', msgEditCut);
        EXPECT_EQ(Clipboard(), " world");
        EXPECT_EQ(Shown(), u"hello");
        ASSERT_EQ(editor->SetCaretPos(0, 0), 0);
        edit('v', msgEditPaste);
        EXPECT_EQ(Shown(), u" worldhello");
        EXPECT_EQ(Selection(), std::make_pair(6L, 6L)) << "after the pasted text";
    }
    // A message the editor does not know is no error either.
    EXPECT_EQ(editor->ProcessData(0xF000000D, nullptr, 0, 1), 0);
}

TEST_F(CRichTextWidgetInputTest, AStyledRangeCopiedFromOneEditorKeepsItsRunsInAnother)
{
    CRichText text;
    ASSERT_EQ(text.Insert(u"plain bold", 0), 0);
    ASSERT_EQ(text.ApplyCharacterProperty(CRichText::eStyleBold, 1, 6, 9), 0);
    ASSERT_EQ(editor->SetText(text, 0), 0);
    // Stops 3 to 8 enclose characters 3 to 7, "in bo", so the copy straddles the point where the
    // bold begins at 6.
    ASSERT_EQ(editor->SelectTextRange(3, 8, 0), 0);
    EXPECT_TRUE(Key('c', {kCommand}));

    CRichTextWidget other;
    ASSERT_EQ(other.SetSize(100, 40, 0), 0);
    ASSERT_EQ(other.SetText(gCString(u"[]"), 0), 0);
    ASSERT_EQ(other.SetCaretPos(1, 0), 0);
    EXPECT_EQ(other.CanPaste(), 1);
    ASSERT_EQ(other.DoPaste(), 0);
    CRichText& pasted = other.RichText();
    EXPECT_EQ(std::u16string(pasted.Text()), u"[in bo]");
    // The paste begins at index 1, after the bracket: "in " fills 1 to 3 and keeps its plain run,
    // "bo" fills 4 and 5 and keeps its bold.
    for (long k = 1; k <= 3; ++k)
        EXPECT_EQ(RunAt(pasted, k).m_fBold, 0) << k;
    for (long k = 4; k <= 5; ++k)
        EXPECT_EQ(RunAt(pasted, k).m_fBold, 1) << k;
    // The closing bracket was pushed from 1 to 6 and must not inherit the bold of the text pasted
    // before it.
    EXPECT_EQ(RunAt(pasted, 6).m_fBold, 0);
    EXPECT_EQ(other.CaretPos(), 6);
}

TEST_F(CRichTextWidgetInputTest, ReturnWithControlJAndEscapeGoToTheApplication)
{
    Text(u"x");
    // Setting the text may have sent messages of its own; from here on just those of the two keys
    // are counted.
    messages.m_aSeen.clear();
    EXPECT_TRUE(Key('J', {kCommand, kShift}));
    EXPECT_TRUE(Key(27));
    ASSERT_EQ(messages.m_aSeen.size(), 2u);
    EXPECT_EQ(messages.m_aSeen[0].id, msgEditorReturn);
    // The message carries the editor itself, which tells the receiver where the key was pressed.
    EXPECT_EQ(messages.m_aSeen[0].data, editor);
    EXPECT_EQ(messages.m_aSeen[1].id, msgEditorEscape);
    EXPECT_FALSE(Key('j', {kCommand})) << "only the upper-case J";
    // A tab is not taken, so Key reports it as unhandled and the text does not change.
    EXPECT_FALSE(Key(9));
    EXPECT_EQ(Shown(), u"x");
}

} // namespace richtextwidgetinputtest
