// The multi-line editor in a window double: wrapping into rows, positions,
// the caret's place and drawing, editing, keys, click series and the
// clipboard. At 14 points every character of the synthetic font is 7
// pixels wide; rows are 16 pixels high and the text starts 8 pixels in.
#include <string>

#include "CMLTxEdWidget.h"
#include "CPasteboard.h"
#include "MessageIds.h"
#include "TableTestSupport.h"
#include "TextWidgetTestSupport.h"

using texttest::U16;

// Named, so that its helpers never meet another file's in a unity build.
namespace mltxedwidgettest
{
constexpr uint32_t kLeft = 0xFFFFFF00u;
constexpr uint32_t kRight = 0xFFFFFF01u;
constexpr uint32_t kDown = 0xFFFFFF03u;
constexpr uint32_t kShift = 129;
constexpr uint32_t kCommand = 133;

class CMLTxEdWidgetTest : public CTextWidgetFixture
{
protected:
    void SetUp() override
    {
        CTextWidgetFixture::SetUp();
        ASSERT_EQ(backdrop->EnableEvent(0x3FF, 0), 0);
        editor = new CMLTxEdWidget;
        ASSERT_EQ(backdrop->AddChild(editor, 0), 0);
        ASSERT_EQ(editor->SetVisibility(1, 0), 0);
        ASSERT_EQ(editor->SetPosition(0, 0, 0), 0);
        ASSERT_EQ(editor->SetSize(150, 96, 0), 0);
        ASSERT_EQ(editor->SetFocus(1), 0);
        clock.AdvanceMilliSeconds(1000);
    }
    void Text(const char16_t* text) { ASSERT_EQ(editor->SetText(text, 0), 0); }
    std::u16string Shown() const { return editor->String(); }
    bool Key(uint32_t key, std::initializer_list<uint32_t> held = {})
    {
        app.m_aKeysDown = held;
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassKeyDown(handled, key), 0);
        app.m_aKeysDown.clear();
        return handled == editor;
    }
    // A press at a column of a row (the x of its boundary, 8 pixels in).
    void Press(int32_t x, int32_t row)
    {
        gCPoint at(x, row * 16 + 8);
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassButtonDownL(handled, at), 0);
        EXPECT_EQ(handled, editor);
    }
    void PressColumn(int32_t column, int32_t row) { Press(8 + column * 7, row); }
    void Ends(gCPoint caret, gCPoint anchor)
    {
        EXPECT_EQ(editor->CaretPt(), caret);
        EXPECT_EQ(editor->SelEndPt(), anchor);
    }
    void Clip(const std::u16string& text)
    {
        clipboard.Clear();
        ASSERT_EQ(CPasteboard::CopyText(gCString(text.c_str())), 0);
    }
    std::vector<std::u16string> RowStrings()
    {
        std::vector<std::u16string> rows;
        for (long r = 0; r < editor->GetRowCount(); ++r)
            rows.push_back(U16(editor->RowString(r)));
        return rows;
    }

    CMLTxEdWidget* editor = nullptr;
};

TEST_F(CMLTxEdWidgetTest, TextIsWrappedIntoRowsAfterTheLastBreakThatFits)
{
    // 56 wide: 48 usable, lines narrower than 46: six letters fit, seven
    // do not.
    ASSERT_EQ(editor->SetSize(56, 96, 0), 0);
    const struct
    {
        const char16_t* text;
        std::vector<std::u16string> rows;
        std::vector<uint32_t> starts;
    } cases[] = {
        {u"abc def", {u"abc", u"def"}, {0, 4}},
        {u"\r\r", {u"", u"", u""}, {0, 1, 2}},
        {u"abc\r", {u"abc", u""}, {0, 4}},
        // A word split: the last letter that fitted ends the row as its
        // break character.
        {u"abcdefghij", {u"abcde", u"ghij"}, {0, 6}},
        {u"", {u""}, {0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::u16string(c.text).size());
        Text(c.text);
        EXPECT_EQ(RowStrings(), c.rows);
        for (size_t r = 0; r < c.starts.size(); ++r)
            EXPECT_EQ(editor->GetRowID(long(r)), c.starts[r]);
    }
}

TEST_F(CMLTxEdWidgetTest, SetTextStoresLineFeedsAsCarriageReturns)
{
    Text(u"one\ntwo\r\nthree");
    EXPECT_EQ(Shown(), u"one\rtwo\r\rthree");
    EXPECT_EQ(editor->GetRowCount(), 4);
    EXPECT_EQ(U16(editor->GetString()), u"one\rtwo\r\rthree");
}

TEST_F(CMLTxEdWidgetTest, PositionsAndCharacterIndexesMeetAtRowStarts)
{
    ASSERT_EQ(editor->SetSize(56, 96, 0), 0);
    Text(u"abc def");
    EXPECT_EQ(editor->PosFromCharIndex(4), gCPoint(0, 1));
    EXPECT_EQ(editor->PosFromCharIndex(3), gCPoint(3, 0));
    EXPECT_EQ(editor->PosFromCharIndex(7), gCPoint(3, 1));
    EXPECT_EQ(editor->CharIndexFromRowPos(gCPoint(2, 1)), 6);
    EXPECT_EQ(editor->CharIndexFromRowPos(gCPoint(9, 5)), 7) << "clamped to the last row's end";
    EXPECT_EQ(editor->CharIndexFromRowPos(gCPoint(9, 0)), 4);
}

TEST_F(CMLTxEdWidgetTest, APressFarRightOfARowPutsTheCaretAtItsEnd)
{
    Text(u"abc\rdefgh");
    Press(149, 0);
    Ends(gCPoint(3, 0), gCPoint(3, 0));
    Press(149, 1);
    Ends(gCPoint(5, 1), gCPoint(5, 1));
    // Between two boundaries the nearer one wins.
    clock.AdvanceMilliSeconds(1000);
    Press(8 + 7 + 3, 1);
    EXPECT_EQ(editor->CaretPt(), gCPoint(1, 1));
    clock.AdvanceMilliSeconds(1000);
    Press(8 + 7 + 4, 1);
    EXPECT_EQ(editor->CaretPt(), gCPoint(2, 1));
}

TEST_F(CMLTxEdWidgetTest, ACentredCaretMovesByHalfTheRowsSpareWidth)
{
    // 18 points: 9 pixels a character; 11 characters measure 100.
    ASSERT_EQ(editor->SetSize(300, 96, 0), 0);
    CTextRenderer attributes;
    ASSERT_EQ(editor->GetTextAttributes(attributes), 0);
    attributes.m_rPointHeight = 18.0;
    ASSERT_EQ(editor->SetTextAttributes(attributes, 0), 0);
    ASSERT_EQ(attributes.CalcTextWidth(gCString(u"abcdefghijk")), 100);
    Text(u"abcdefghijk");
    gCRect left, centred;
    editor->CaretRect(left);
    ASSERT_EQ(editor->SetJustification(0, CTextRenderer::eJustifyCentre, 0), 0);
    editor->CaretRect(centred);
    EXPECT_EQ(centred.left - left.left, 92);
    EXPECT_EQ(left, gCRect(8, 0, 10, 15));
}

TEST_F(CMLTxEdWidgetTest, TheCaretIsDrawnOnlyWithoutASelectionAndWhileActive)
{
    ASSERT_EQ(editor->SetSelectBackColour(CPixel(0xFF0000FFu), 0), 0);
    Text(u"ab");
    ASSERT_EQ(editor->SetCaretPos(2, 0), 0);
    ASSERT_EQ(editor->ShowCaretNow(0), 0);
    const auto caretPixel = [&]
    {
        EXPECT_EQ(backdrop->InvalidateTotal(0), 0);
        EXPECT_EQ(backdrop->PassRedraw(), 0);
        // Column 2's boundary at 14: the caret covers 8 + 13 and 8 + 14.
        return Pixel(8 + 13, 8);
    };
    EXPECT_EQ(caretPixel(), 0xFF000000u);
    ASSERT_EQ(editor->SetCaretPos(0, 1), 0);
    EXPECT_EQ(editor->SelEndPt(), gCPoint(2, 0));
    // Selected: the first two boxes white on the selection colour.
    EXPECT_NE(caretPixel(), 0xFF000000u);
    ASSERT_EQ(editor->SetCaretPos(2, 0), 0);
    ASSERT_EQ(editor->ShowCaretNow(0), 0);
    EXPECT_EQ(caretPixel(), 0xFF000000u);
    ASSERT_EQ(editor->SetActive(0), 0);
    EXPECT_EQ(caretPixel(), 0xFFFFFFFFu);
}

TEST_F(CMLTxEdWidgetTest, ReturnStoresACarriageReturnAndTheLimitHoldsForIt)
{
    Text(u"ab");
    ASSERT_EQ(editor->SetCaretPos(2, 0), 0);
    EXPECT_TRUE(Key(13));
    EXPECT_EQ(Shown(), u"ab\r");
    Ends(gCPoint(0, 1), gCPoint(0, 1));
    EXPECT_EQ(editor->GetRowCount(), 2);
    EXPECT_TRUE(Key(10));
    EXPECT_EQ(Shown(), u"ab\r\r");
    editor->m_nMaxLength = 4;
    EXPECT_TRUE(Key(13)) << "swallowed";
    EXPECT_EQ(Shown(), u"ab\r\r");
}

TEST_F(CMLTxEdWidgetTest, CommandShiftJSendsReturnAndEscapeKeepsTheText)
{
    Text(u"keep");
    messages.m_aSeen.clear();
    EXPECT_TRUE(Key('J', {kCommand}));
    EXPECT_FALSE(Key('j', {kCommand}));
    EXPECT_TRUE(Key(27));
    EXPECT_EQ(Shown(), u"keep");
    ASSERT_EQ(messages.m_aSeen.size(), 2u);
    EXPECT_EQ(messages.m_aSeen[0].id, msgEditorReturn);
    EXPECT_EQ(messages.m_aSeen[0].data, editor);
    EXPECT_EQ(messages.m_aSeen[1].id, msgEditorEscape);
    EXPECT_EQ(messages.m_aSeen[1].data, editor);
}

TEST_F(CMLTxEdWidgetTest, TypingAndDeletingAtTheEdges)
{
    Text(u"ab");
    EXPECT_TRUE(Key(8));
    EXPECT_EQ(Shown(), u"ab") << "backspace at the start";
    EXPECT_TRUE(Key(127));
    EXPECT_EQ(Shown(), u"b") << "forward delete";
    EXPECT_TRUE(Key('x'));
    EXPECT_EQ(Shown(), u"xb");
    ASSERT_EQ(editor->SetCaretPos(2, 0), 0);
    EXPECT_TRUE(Key(127));
    EXPECT_EQ(Shown(), u"xb") << "forward delete at the end";
    EXPECT_TRUE(Key(8));
    EXPECT_EQ(Shown(), u"x");
    EXPECT_FALSE(Key(9)) << "tab is left to others";
}

TEST_F(CMLTxEdWidgetTest, LeftWithASelectionCollapsesOntoItsFirstEnd)
{
    Text(u"row zero\rrow one xx\rr2\rrow three");
    const long first = editor->CharIndexFromRowPos(gCPoint(7, 1));
    const long last = editor->CharIndexFromRowPos(gCPoint(2, 3));
    for (bool caretFirst : {true, false})
    {
        SCOPED_TRACE(caretFirst);
        ASSERT_EQ(editor->SetCaretPos(caretFirst ? last : first, 0), 0);
        ASSERT_EQ(editor->SetCaretPos(caretFirst ? first : last, 1), 0);
        EXPECT_TRUE(Key(kLeft));
        Ends(gCPoint(7, 1), gCPoint(7, 1));
    }
    // Right goes to the last end; with shift the selection grows.
    ASSERT_EQ(editor->SetCaretPos(last, 1), 0);
    EXPECT_TRUE(Key(kRight));
    Ends(gCPoint(2, 3), gCPoint(2, 3));
    EXPECT_TRUE(Key(kRight, {kShift}));
    Ends(gCPoint(3, 3), gCPoint(2, 3));
}

TEST_F(CMLTxEdWidgetTest, CommandArrowsMoveByWords)
{
    Text(u"one two\rabc def\rxy");
    const struct
    {
        gCPoint from;
        uint32_t key;
        gCPoint to;
    } cases[] = {
        {{1, 2}, kLeft, {4, 1}},  {{5, 1}, kLeft, {4, 1}},  {{4, 1}, kLeft, {0, 1}}, {{0, 0}, kLeft, {0, 0}},
        {{0, 1}, kRight, {4, 1}}, {{4, 1}, kRight, {0, 2}}, {{1, 2}, kRight, {2, 2}}, {{2, 2}, kRight, {2, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from.x * 100 + c.from.y * 10 + long(c.key & 1));
        ASSERT_EQ(editor->SetCaretPos(editor->CharIndexFromRowPos(c.from), 0), 0);
        EXPECT_TRUE(Key(c.key, {kCommand}));
        EXPECT_EQ(editor->CaretPt(), c.to);
    }
    // Down keeps the column's x.
    ASSERT_EQ(editor->SetCaretPos(editor->CharIndexFromRowPos(gCPoint(5, 0)), 0), 0);
    EXPECT_TRUE(Key(kDown));
    EXPECT_EQ(editor->CaretPt(), gCPoint(5, 1));
    EXPECT_TRUE(Key(kDown));
    EXPECT_EQ(editor->CaretPt(), gCPoint(2, 2));
}

TEST_F(CMLTxEdWidgetTest, ClickSeriesSelectAWordARowThenEverything)
{
    Text(u"one two  three\rnext");
    // A double press inside "two" selects it without the spaces.
    PressColumn(5, 0);
    clock.AdvanceMilliSeconds(100);
    PressColumn(5, 0);
    Ends(gCPoint(7, 0), gCPoint(4, 0));
    EXPECT_EQ(U16(editor->GetSelectedText(0)), u"two");
    // On a space: that space.
    clock.AdvanceMilliSeconds(1000);
    PressColumn(8, 0);
    clock.AdvanceMilliSeconds(100);
    PressColumn(8, 0);
    EXPECT_EQ(U16(editor->GetSelectedText(0)), u" ");
    // Third: the row; fourth: all; a fifth on the same row within 250 ms
    // moves only the caret.
    clock.AdvanceMilliSeconds(100);
    PressColumn(8, 0);
    EXPECT_EQ(U16(editor->GetSelectedText(0)), u"one two  three");
    clock.AdvanceMilliSeconds(100);
    PressColumn(8, 0);
    Ends(gCPoint(4, 1), gCPoint(0, 0));
    clock.AdvanceMilliSeconds(249);
    PressColumn(2, 0);
    Ends(gCPoint(2, 0), gCPoint(0, 0));
    // 250 ms later a press starts a new series.
    clock.AdvanceMilliSeconds(250);
    PressColumn(3, 0);
    Ends(gCPoint(3, 0), gCPoint(3, 0));
    // Another row breaks a series too.
    clock.AdvanceMilliSeconds(10);
    PressColumn(1, 1);
    Ends(gCPoint(1, 1), gCPoint(1, 1));
}

TEST_F(CMLTxEdWidgetTest, ADragExtendsTheSelectionFromThePress)
{
    Text(u"abc\rdefgh");
    app.m_fLButtonDown = 1;
    // The window sits at (100, 50) on the desktop.
    app.m_ptCursor = gCPoint(100 + 8, 50 + 8);
    app.m_aPointerScript.push_back({gCPoint(100 + 8 + 14, 50 + 24), 1});
    app.m_aPointerScript.push_back({gCPoint(100 + 8 + 21, 50 + 24), 0});
    PressColumn(0, 0);
    Ends(gCPoint(3, 1), gCPoint(0, 0));
    EXPECT_EQ(U16(editor->GetSelectedText(0)), u"abc\rdef");
}

TEST_F(CMLTxEdWidgetTest, PastingNormalisesLineEndsAndDropsBlankLinesAtBothEnds)
{
    const struct
    {
        std::u16string clip;
        std::u16string stored;
    } cases[] = {
        {u"a\r\nb", u"a\rb"},
        {u"a\n\rb", u"a\rb"},
        {u"\r\n\r\n a\r\n\t\r\n", u"a"},
        {u"x\ny", u"x\ny"},
    };
    for (const auto& c : cases)
    {
        Text(u"");
        Clip(c.clip);
        EXPECT_TRUE(Key('v', {kCommand}));
        EXPECT_EQ(Shown(), c.stored);
    }
    // Copy and cut go back to the clipboard; cut removes.
    Text(u"copy me");
    ASSERT_EQ(editor->SelectText(0), 0);
    EXPECT_TRUE(Key('c', {kCommand}));
    gCString pasted;
    ASSERT_EQ(CPasteboard::PasteText(pasted), 0);
    EXPECT_EQ(U16(pasted), u"copy me");
    ASSERT_EQ(editor->SetCaretPos(0, 0), 0);
    ASSERT_EQ(editor->SetCaretPos(4, 1), 0);
    EXPECT_EQ(editor->ProcessData(msgEditCut, nullptr, 0, 1), 0);
    EXPECT_EQ(Shown(), u" me");
}

TEST_F(CMLTxEdWidgetTest, AtTheLimitAKeyIsSwallowedAndAPasteDropped)
{
    Text(u"0123456789");
    editor->m_nMaxLength = 10;
    EXPECT_TRUE(Key('x'));
    EXPECT_EQ(Shown(), u"0123456789");
    Clip(u"y");
    EXPECT_TRUE(Key('v', {kCommand}));
    EXPECT_EQ(Shown(), u"0123456789");
    // With room, both go in.
    editor->m_nMaxLength = 12;
    EXPECT_TRUE(Key('x'));
    EXPECT_TRUE(Key('v', {kCommand}));
    EXPECT_EQ(Shown(), u"xy0123456789");
}

TEST_F(CMLTxEdWidgetTest, LosingTheFocusDropsTheSelectionAndHidesTheCaret)
{
    // The backdrop announces the focus change through the application,
    // which hands it to the main window's tree.
    CAppBase::m_pMainWnd = window;
    Text(u"abc def");
    ASSERT_EQ(editor->SelectText(0), 0);
    auto* other = new CTestWidget(0, gCRect(0, 97, 10, 100));
    ASSERT_EQ(backdrop->AddChild(other, 0), 0);
    ASSERT_EQ(other->SetFocus(1), 0);
    EXPECT_EQ(editor->CaretPt(), editor->SelEndPt());
    EXPECT_FALSE(Key('x'));
    EXPECT_EQ(Shown(), u"abc def");
}

TEST_F(CMLTxEdWidgetTest, TheBlinkIsSampledEverySixteenthHeartbeatWhileFocused)
{
    Text(u"ab");
    ASSERT_EQ(editor->HideCaret(0), 0);
    ASSERT_EQ(editor->Caret(1, 0), 0);
    // Shown for the first 250 ms after a restart, then in half-second phases.
    const struct
    {
        uint64_t at;
        bool shown;
    } timeline[] = {{0, false}, {100, true}, {300, false}, {800, true}, {1300, false}};
    const auto shown = [&]
    {
        EXPECT_EQ(backdrop->InvalidateTotal(0), 0);
        EXPECT_EQ(backdrop->PassRedraw(), 0);
        // Below the letter, inside the caret.
        return Pixel(8, 13) == 0xFF000000u;
    };
    EXPECT_FALSE(shown()) << "hidden until the blink is sampled";
    uint64_t now = 0;
    for (const auto& t : timeline)
    {
        SCOPED_TRACE(t.at);
        clock.AdvanceMilliSeconds(t.at - now);
        now = t.at;
        if (t.at == 0)
            continue;
        for (int k = 0; k < 16; ++k)
            ASSERT_EQ(editor->Heartbeat(), 0);
        EXPECT_EQ(shown(), t.shown);
    }
}

TEST_F(CMLTxEdWidgetTest, ATextSetWhileTheEditorHasNoWidthKeepsNoRowsOfTheOldText)
{
    Text(u"a long first text\rwith two rows");
    ASSERT_EQ(editor->SetSize(0, 96, 0), 0);
    Text(u"ab");
    EXPECT_EQ(editor->GetRowCount(), 0);
    EXPECT_EQ(editor->CaretPos(), 0);
    ASSERT_EQ(editor->SetSize(150, 96, 0), 0);
    EXPECT_EQ(RowStrings(), std::vector<std::u16string>{u"ab"});
    EXPECT_TRUE(Key('c'));
    EXPECT_EQ(Shown(), u"cab");
}

TEST_F(CMLTxEdWidgetTest, FullJustificationMovesWrappedRowsButNotTheLastOrAHardBreak)
{
    // The renderer names no value 3; the editor reads it from its
    // attributes: wrapped rows from x 0, the last row and rows ended by a
    // carriage return from the edge buffer, as left.
    ASSERT_EQ(editor->SetSize(56, 96, 0), 0);
    CTextRenderer attributes;
    ASSERT_EQ(editor->GetTextAttributes(attributes), 0);
    attributes.m_eJustify = CTextRenderer::EJustify(CMLTxEdWidget::kJustifyFull);
    ASSERT_EQ(editor->SetTextAttributes(attributes, 0), 0);
    Text(u"abc def\rgh\rij");
    ASSERT_EQ(RowStrings(), (std::vector<std::u16string>{u"abc", u"def", u"gh", u"ij"}));
    const CImage& overlay = editor->Overlay();
    const int32_t rows[] = {0, 1, 2, 3};
    const int32_t firstInk[] = {0, 8, 8, 8};
    for (int32_t r : rows)
    {
        SCOPED_TRACE(r);
        int32_t x = 0;
        while (x < 56 && tabletest::AlphaOf(overlay, x, r * 16 + 4) == 0)
            ++x;
        EXPECT_EQ(x, firstInk[r]);
    }
}

TEST_F(CMLTxEdWidgetTest, ASelectionOverRowsIsDrawnFromItsFirstEndToItsLast)
{
    ASSERT_EQ(editor->SetSelectBackColour(CPixel(0xFF0000FFu), 0), 0);
    Text(u"ab\rcd\ref");
    ASSERT_EQ(editor->SetCaretPos(1, 0), 0);
    ASSERT_EQ(editor->SetCaretPos(7, 1), 0);
    Ends(gCPoint(1, 2), gCPoint(1, 0));
    ASSERT_EQ(backdrop->InvalidateTotal(0), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    const uint32_t blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    // Below the letters of each row (y 13 of 16): row 0 from column 1's
    // boundary (8 + 7) on, row 1 whole, row 2 up to column 1's boundary.
    const struct
    {
        int32_t x, y;
        uint32_t pixel;
    } cases[] = {
        {14, 13, white}, {15, 13, blue},  {140, 13, blue}, {2, 29, blue},
        {140, 29, blue}, {14, 45, blue},  {15, 45, white}, {2, 61, white},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
    // Selected letters take the selected text colour, others stay black.
    EXPECT_EQ(Pixel(8 + 7 + 2, 4), white) << "b";
    EXPECT_EQ(Pixel(8 + 2, 4), 0xFF000000u) << "a";
    EXPECT_EQ(Pixel(8 + 2, 20), white) << "c";
}

} // namespace mltxedwidgettest
