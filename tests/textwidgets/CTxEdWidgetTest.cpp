// The single-line editor in a window double: typing, numeric entry, the
// maximum length, movement, presses, the clipboard and the notifications.
// The synthetic font at 16 points makes every character 8 pixels wide; the
// text starts 2 pixels into the field.
#include <memory>
#include <string>

#include "CPasteboard.h"
#include "CTxEdWidget.h"
#include "MessageIds.h"
#include "TextWidgetTestSupport.h"

using texttest::U16;

// Named, so that its helpers never meet another file's in a unity build.
namespace txedwidgettest
{
// These codes lie above 0xFFFF, so no char16_t that a test passes as a character can equal one of
// them.
constexpr uint32_t kLeft = 0xFFFFFF00u;
constexpr uint32_t kRight = 0xFFFFFF01u;
constexpr uint32_t kUp = 0xFFFFFF02u;
constexpr uint32_t kDown = 0xFFFFFF03u;
constexpr uint32_t kEnd = 0xFFFFFF05u;
constexpr uint32_t kHome = 0xFFFFFF04u;
// Held keys, not pressed ones: Key() puts them into m_aKeysDown and sends only its first argument
// through the tree.
constexpr uint32_t kShift = 129;
constexpr uint32_t kCommand = 133;

// A target that keeps what it is told.
class CNotified : public gCCmdTarget
{
public:
    // Keeps the data pointer itself, not what it points to, so a test compares it by address with
    // the field.
    long ProcessData(uint32_t id, const void* data, int64_t, long flag) override
    {
        m_aSeen.push_back({id, data, flag});
        return 0;
    }
    struct SSeen
    {
        uint32_t id;
        const void* data;
        long flag;
    };
    std::vector<SSeen> m_aSeen;
};

class CTxEdWidgetTest : public CTextWidgetFixture
{
protected:
    // The base fixture runs first because the backdrop is used straight after it. The field starts
    // empty, focused and 100 by 30 pixels at (10, 10); Press() and the drag test compute their
    // points from this place. Once added, the field belongs to the backdrop, so no test deletes
    // it.
    void SetUp() override
    {
        CTextWidgetFixture::SetUp();
        ASSERT_EQ(backdrop->EnableEvent(0x3FF, 0), 0);
        field = new CTxEdWidget;
        ASSERT_EQ(backdrop->AddChild(field, 0), 0);
        ASSERT_EQ(field->SetVisibility(1, 0), 0);
        ASSERT_EQ(field->SetPosition(10, 10, 0), 0);
        ASSERT_EQ(field->SetSize(100, 30, 0), 0);
        ASSERT_EQ(field->SetFocus(1), 0);
        // Presses long after the field was made.
        clock.AdvanceMilliSeconds(1000);
    }
    // Sets the text as an owner does: all of it selected.
    void Text(const char16_t* text) { ASSERT_EQ(field->SetText(gCString(text), 1, 0), 0); }
    std::u16string Shown() const { return U16(field->String()); }
    // A key through the window's tree; whether it was claimed.
    bool Key(uint32_t key, std::initializer_list<uint32_t> held = {})
    {
        // The held keys last for this one pass and are cleared below, or a Shift from one call
        // would change what the next key does.
        app.m_aKeysDown = held;
        CWidget* handled = nullptr;
        // EXPECT_ rather than ASSERT_: a failing ASSERT_ returns without a value, which does not
        // compile in a function returning bool.
        EXPECT_EQ(backdrop->PassKeyDown(handled, key), 0);
        app.m_aKeysDown.clear();
        return handled == field;
    }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            EXPECT_TRUE(Key(c));
    }
    // A press at x pixels into the label's text, the middle of the field's
    // height, in backdrop coordinates.
    void Press(int32_t x)
    {
        // The label's left edge is relative to the field and the field's to the backdrop, so both
        // are added: with the label at 2, x = 42 gives 10 + 2 + 42 = 54. The height is 10 + 30 / 2
        // = 25.
        gCPoint at(10 + field->Label().ClientRect().left + x, 25);
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassButtonDownL(handled, at), 0);
        EXPECT_EQ(handled, field);
    }
    // The caret is the end that moves and comes first, the anchor the end that stays. Equal values
    // mean that nothing is selected.
    void Caret(long caret, long anchor)
    {
        EXPECT_EQ(field->CaretPos(), caret);
        EXPECT_EQ(field->AnchorPos(), anchor);
    }
    void Clip(const std::u16string& text)
    {
        clipboard.Clear();
        ASSERT_EQ(CPasteboard::CopyText(gCString(text.c_str())), 0);
    }

    CTxEdWidget* field = nullptr;
};

TEST_F(CTxEdWidgetTest, TypingIntoAnEmptyNumericField)
{
    // A lone minus sign or point is not a number yet, but has to be let in or "-5" and ".5" could
    // not be typed. The integer field takes the sign and refuses the point.
    const struct
    {
        long allowReal;
        char16_t key;
        const char16_t* shown;
    } cases[] = {{1, u'-', u"-"}, {1, u'.', u"."}, {1, u'a', u""}, {1, u'5', u"5"},
                 {0, u'.', u""},  {0, u'-', u"-"}, {0, u'7', u"7"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, char(c.key)) + (c.allowReal ? " reals" : " integers"));
        // Numeric entry is off while the text is emptied, so the reset does not depend on what a
        // number field accepts.
        ASSERT_EQ(field->SetNumeric(0, 1), 0);
        Text(u"");
        ASSERT_EQ(field->SetNumeric(1, c.allowReal), 0);
        EXPECT_TRUE(Key(c.key)) << "dropped keys are claimed too";
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(CTxEdWidgetTest, AnIntegerFieldRoundsRealsAndRefusesTheRest)
{
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3, while 2.49 becomes 2. A
    // refused text returns 2 and leaves the old one standing; 1e20 is a real, but too large for an
    // integer field. With reals allowed, the text is kept as written.
    const struct
    {
        long allowReal;
        const char16_t* text;
        long result;
        const char16_t* shown;
    } cases[] = {
        {0, u"2.5", 0, u"3"},     {0, u"-2.5", 0, u"-3"}, {0, u"2.49", 0, u"2"}, {0, u"41", 0, u"41"},
        {0, u"abc", 2, u"old"},   {0, u"1e20", 2, u"old"}, {0, u"-1e20", 2, u"old"},
        {0, u"2147483647.4", 2, u"old"}, // as a 32-bit real it is 2^31, which no int32 holds
        {1, u"2.5", 0, u"2.5"},   {1, u"abc", 2, u"old"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(gCString(c.text).Ascii().c_str()));
        ASSERT_EQ(field->SetNumeric(0, 0), 0);
        Text(u"old");
        // Turning numeric entry on leaves the text already there alone, even one that is no
        // number. That lets "old" show that a refused SetText changed nothing.
        ASSERT_EQ(field->SetNumeric(1, c.allowReal), 0);
        EXPECT_EQ(field->SetText(gCString(c.text), 1, 0), c.result);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(CTxEdWidgetTest, TheMaximumLengthDropsCharactersButTypingReplacesASelection)
{
    field->m_nMaxLength = 3;
    Text(u"123");
    // Everything is selected, so the next key replaces three characters by one, and the limit is
    // tested against the result, 3 - 3 + 1 = 1.
    Caret(3, 0);
    EXPECT_TRUE(Key(u'4'));
    EXPECT_EQ(Shown(), u"4");
    Text(u"123");
    // Without a selection the same key would make four characters. It is dropped, yet still
    // claimed.
    ASSERT_EQ(field->UnselectText(0), 0);
    EXPECT_TRUE(Key(u'4'));
    EXPECT_EQ(Shown(), u"123");
    // A text set by the owner is not cut to fit: four characters against a limit of three return
    // 2, and the old text stays.
    EXPECT_EQ(field->SetText(gCString(u"1234"), 1, 0), 2);
    // A paste that would pass the limit pastes nothing.
    Clip(u"12345");
    // Nothing is selected, so the paste would make 3 + 5 = 8 characters. DoPaste still returns 0,
    // so the result does not tell whether anything went in.
    ASSERT_EQ(field->SetCaretPos(1, 0, 0), 0);
    EXPECT_EQ(field->DoPaste(), 0);
    EXPECT_EQ(Shown(), u"123");
}

TEST_F(CTxEdWidgetTest, AnEmptyClipboardRemovesTheSelectionOutsideNumericEntryOnly)
{
    Text(u"12");
    clipboard.Clear();
    // The empty clipboard acts like an empty text pasted over the selection, and Text() has
    // selected both characters.
    EXPECT_EQ(field->ProcessData(msgEditPaste, nullptr, 0, 1), 0);
    EXPECT_EQ(Shown(), u"");
    // The same selection and the same empty clipboard, but in a number field the paste leaves the
    // text alone.
    ASSERT_EQ(field->SetNumeric(1, 1), 0);
    Text(u"12");
    EXPECT_EQ(field->ProcessData(msgEditPaste, nullptr, 0, 1), 0);
    EXPECT_EQ(Shown(), u"12");
    // A clipboard that cannot be reached pastes nothing and says nothing.
    ASSERT_EQ(field->SetNumeric(0, 1), 0);
    // Unreachable is not the same as empty: numeric entry is off again, and the text stays all the
    // same.
    clipboard.SetReachable(false);
    EXPECT_EQ(field->DoPaste(), 0);
    EXPECT_EQ(Shown(), u"12");
    EXPECT_TRUE(alerts.Shown().empty());
}

TEST_F(CTxEdWidgetTest, ANumericPasteMustLeaveANumber)
{
    ASSERT_EQ(field->SetNumeric(1, 1), 0);
    Text(u"2.0");
    // The caret is left at the end, so pasting "1.5" would give "2.01.5". The clip alone is a
    // number; what counts is the whole text after the paste.
    ASSERT_EQ(field->UnselectText(0), 0);
    Clip(u"1.5");
    EXPECT_TRUE(Key(u'v', {kCommand}));
    EXPECT_EQ(Shown(), u"2.0");
    Clip(u"5");
    EXPECT_TRUE(Key(u'V', {kCommand}));
    EXPECT_EQ(Shown(), u"2.05");
    Clip(u"x");
    // Replacing everything would leave just "x". The check comes before the selection is removed,
    // so the refused paste does not lose the old number.
    ASSERT_EQ(field->SelectText(0), 0);
    EXPECT_EQ(field->DoPaste(), 0);
    EXPECT_EQ(Shown(), u"2.05");
}

TEST_F(CTxEdWidgetTest, DeletingAtTheEdgesChangesNothing)
{
    Text(u"abc");
    ASSERT_EQ(field->SetCaretPos(0, 0, 0), 0);
    // Key 8 deletes before the caret and 127 after it, so each has one end of the text where it
    // finds nothing. Both are claimed there too.
    EXPECT_TRUE(Key(8));
    EXPECT_EQ(Shown(), u"abc");
    ASSERT_EQ(field->SetCaretPos(3, 0, 0), 0);
    EXPECT_TRUE(Key(127));
    EXPECT_EQ(Shown(), u"abc");
    EXPECT_TRUE(Key(8));
    EXPECT_EQ(Shown(), u"ab");
    ASSERT_EQ(field->SetCaretPos(0, 0, 0), 0);
    EXPECT_TRUE(Key(127));
    EXPECT_EQ(Shown(), u"b");
    // Deleting forwards takes the character behind the caret, so the caret keeps its place.
    Caret(0, 0);
}

TEST_F(CTxEdWidgetTest, MovementWithShiftAndByWords)
{
    Text(u"one two");
    ASSERT_EQ(field->SetCaretPos(3, 0, 0), 0);
    // The caret steps to 2 while the anchor stays at 3, so this selection runs backwards and
    // covers the one character between them.
    EXPECT_TRUE(Key(kLeft, {kShift}));
    Caret(2, 3);
    EXPECT_EQ(U16(field->GetSelectedText(0)), u"e");
    // With a selection, a plain Left only collapses it: the caret stays at 2, the left end, and
    // does not go on to 1.
    EXPECT_TRUE(Key(kLeft));
    Caret(2, 2);
    // Up steps back and Down forward, as Left and Right do.
    EXPECT_TRUE(Key(kUp));
    Caret(1, 1);
    EXPECT_TRUE(Key(kDown, {kShift}));
    Caret(2, 1);

    // Right goes to the start of the next word, over the space, or to the end of the text after
    // the last word. Left goes to the start of the word the caret is in, 5 to 4, and from a start
    // to the word before, 4 to 0.
    const struct
    {
        long from;
        uint32_t key;
        long to;
    } words[] = {{0, kRight, 4}, {4, kRight, 7}, {7, kLeft, 4}, {4, kLeft, 0}, {5, kLeft, 4}, {2, kRight, 4}};
    for (const auto& w : words)
    {
        SCOPED_TRACE(w.from);
        ASSERT_EQ(field->SetCaretPos(uint32_t(w.from), 0, 0), 0);
        EXPECT_TRUE(Key(w.key, {kCommand}));
        Caret(w.to, w.to);
    }
    EXPECT_TRUE(Key(kEnd));
    Caret(7, 7);
    EXPECT_TRUE(Key(kHome, {kShift}));
    Caret(0, 7);
}

TEST_F(CTxEdWidgetTest, DoubleAndTriplePressesSelectTheWordAndTheWhole)
{
    Text(u"one two");
    // 42 is 2 pixels into character 5, which covers 40 to 48, so the caret goes in front of it.
    Press(5 * 8 + 2);
    Caret(5, 5);
    clock.AdvanceMilliSeconds(100);
    Press(5 * 8 + 2);
    // The second press in time takes the word from 4 to 7, with the caret at its end; the third
    // takes the whole text from 0.
    Caret(7, 4);
    clock.AdvanceMilliSeconds(100);
    Press(5 * 8 + 2);
    Caret(7, 0);
    // Slower than 200 ms: a single press again.
    clock.AdvanceMilliSeconds(250);
    Press(1 * 8 + 2);
    Caret(1, 1);
    // Right of the text, still inside the label: the end.
    clock.AdvanceMilliSeconds(250);
    // Seven characters end at 56, and the label is one spare column wider, so this point still
    // hits it.
    Press(7 * 8);
    Caret(7, 7);
    // Just before the space, a double press selects the space.
    clock.AdvanceMilliSeconds(250);
    Press(3 * 8 + 1);
    clock.AdvanceMilliSeconds(10);
    Press(3 * 8 + 1);
    // Here the caret is at the front and the anchor behind, the other way round than for a word.
    Caret(3, 4);
}

TEST_F(CTxEdWidgetTest, ADragMovesTheCaretAndKeepsTheAnchor)
{
    Text(u"abcdef");
    // The scripted pointer uses desktop coordinates, which lie 100 pixels across and 50 down from
    // the backdrop's: Press() hits at 25, the script says 75.
    const int32_t left = 100 + 10 + field->Label().ClientRect().left; // desktop
    app.m_fLButtonDown = 1;
    app.m_ptCursor = gCPoint(left + 8 + 2, 75);
    // Each step is a point and the button's state. The whole drag runs inside Press() and ends
    // with the step whose button is up, so the script and the button must be set before that call.
    app.m_aPointerScript = {{gCPoint(left + 8 + 2, 75), 1},
                           {gCPoint(left + 3 * 8 + 2, 75), 1},
                           {gCPoint(left + 4 * 8 + 6, 75), 1},
                           {gCPoint(left + 4 * 8 + 6, 75), 0}};
    Press(8 + 2);
    // 4 * 8 + 6 = 38 is past the middle of character 4, so the caret goes behind it, to 5. The
    // anchor is where the press at 10 put it.
    Caret(5, 1);
    EXPECT_EQ(app.m_fLButtonDown, 0);
}

TEST_F(CTxEdWidgetTest, ReturnAndEscapeAreNotifiedTabAndUnknownShortcutsAreNot)
{
    Text(u"x");
    EXPECT_TRUE(Key(13));
    // Stops the test here if nothing came, since back() on an empty vector is undefined.
    ASSERT_FALSE(messages.m_aSeen.empty());
    EXPECT_EQ(messages.m_aSeen.back().id, msgEditorReturn);
    EXPECT_EQ(messages.m_aSeen.back().data, field);
    EXPECT_TRUE(Key(27));
    EXPECT_EQ(messages.m_aSeen.back().id, msgEditorEscape);

    CNotified target;
    field->m_pNotifyTarget = &target;
    // A target replaces the usual receiver rather than joining it, so this count must not grow.
    // Keys 13 and 11 both reach the target.
    const size_t before = messages.m_aSeen.size();
    EXPECT_TRUE(Key(13));
    EXPECT_TRUE(Key(11));
    ASSERT_EQ(target.m_aSeen.size(), 2u);
    EXPECT_EQ(target.m_aSeen[0].id, msgEditorReturn);
    EXPECT_EQ(target.m_aSeen[0].data, field);
    EXPECT_EQ(target.m_aSeen[0].flag, 1);
    EXPECT_EQ(messages.m_aSeen.size(), before);

    // Unclaimed keys leave the handler unset and the text unchanged, so others in the window may
    // still act on them.
    EXPECT_FALSE(Key(9));
    EXPECT_FALSE(Key(u'q', {kCommand}));
    EXPECT_FALSE(Key(0xFFFFFF08u)) << "a function key";
    EXPECT_EQ(Shown(), u"x");
}

TEST_F(CTxEdWidgetTest, KeysReachOnlyAFocusedField)
{
    Text(u"ab");
    auto* other = new CTestWidget(0, gCRect(0, 60, 10, 70));
    ASSERT_EQ(backdrop->AddChild(other, 0), 0);
    ASSERT_EQ(other->SetFocus(1), 0);
    CWidget* handled = nullptr;
    // Called on the field itself, around the tree's routing, so it is the field's own focus check
    // that is tested. Ignoring the key is no error: the result is 0.
    EXPECT_EQ(field->KeyDown(handled, u'z'), 0);
    EXPECT_EQ(handled, nullptr);
    EXPECT_EQ(Shown(), u"ab");
}

TEST_F(CTxEdWidgetTest, TheClipboardShortcutsCutCopyAndPaste)
{
    Text(u"hello world");
    ASSERT_EQ(field->SetCaretPos(5, 0, 0), 0);
    // The 1 keeps the anchor at 5 while the caret goes to 0, so the copy is taken from a selection
    // that runs backwards.
    ASSERT_EQ(field->SetCaretPos(0, 1, 0), 0);
    EXPECT_TRUE(Key(u'c', {kCommand}));
    gCString copied;
    ASSERT_EQ(CPasteboard::PasteText(copied), 0);
    EXPECT_EQ(U16(copied), u"hello");
    EXPECT_TRUE(Key(u'x', {kCommand}));
    EXPECT_EQ(Shown(), u" world");
    // Cutting with nothing selected leaves the clipboard as it was.
    const long puts = clipboard.PutCount();
    EXPECT_TRUE(Key(u'x', {kCommand}));
    EXPECT_EQ(field->ProcessData(msgEditCopy, nullptr, 0, 1), 0);
    // The count shows that no copy was made at all; comparing the contents would miss a second put
    // of the same text.
    EXPECT_EQ(clipboard.PutCount(), puts);
    EXPECT_TRUE(Key(kEnd));
    EXPECT_TRUE(Key(u'v', {kCommand}));
    EXPECT_EQ(Shown(), u" worldhello");
    EXPECT_TRUE(Key(u'a', {kCommand}));
    Caret(11, 0);
    // A clipboard that refuses the copy is reported.
    clipboard.SetReachable(false);
    // Cutting copies first and removes the text only when that worked, so a failed copy loses
    // nothing. Unlike a failed paste, it returns 2 and shows an alert.
    EXPECT_EQ(field->ProcessData(msgEditCut, nullptr, 0, 1), 2);
    EXPECT_EQ(Shown(), u" worldhello");
    ASSERT_FALSE(alerts.Shown().empty());
}

TEST_F(CTxEdWidgetTest, ALongTextScrollsToKeepTheCaretInsideTheField)
{
    ASSERT_EQ(field->SetSize(60, 30, 0), 0);
    Text(u"abcdefghijklmnopqrst");
    const int32_t W = field->Width();
    auto check = [&]
    {
        // The character at the caret must be wholly visible, 2 pixels clear of both edges. pos[c]
        // is its left edge within the label, and pos[20] is the end of the text.
        const long c = field->CaretPos();
        const gCArray<long>& pos = field->CharPositions();
        const int32_t L = field->Label().ClientRect().left;
        const long a = pos[c];
        EXPECT_GE(L + a, 2) << c;
        if (c < 20)
            EXPECT_LE(L + pos[c + 1], W - 2) << c;
        else // no character: the caret, from a - 1 to a + 1, inside
            EXPECT_LE(L + a + 1, W) << c;
    };
    EXPECT_TRUE(Key(kHome));
    check();
    // Checked after each step, because a wrong scroll may show at a few positions and be right
    // again at the end.
    for (int k = 0; k < 20; ++k)
    {
        EXPECT_TRUE(Key(kRight));
        check();
    }
    EXPECT_LT(field->Label().ClientRect().left, 0) << "scrolled";
    for (int k = 0; k < 20; ++k)
    {
        EXPECT_TRUE(Key(kLeft));
        check();
    }
    // Shortened until it fits, the text comes back to the field's start.
    Text(u"ab");
    EXPECT_EQ(field->Label().ClientRect().left, 2);
}

TEST_F(CTxEdWidgetTest, AScrolledTextThatComesToFitIsShownFromItsStart)
{
    ASSERT_EQ(field->SetSize(60, 30, 0), 0);
    Text(u"abcdefghijklmnopqrst");
    EXPECT_TRUE(Key(kEnd));
    ASSERT_LT(field->Label().ClientRect().left, 0);
    // Deleted from the end until the rest fits the field.
    for (int k = 0; k < 13; ++k)
        EXPECT_TRUE(Key(8));
    ASSERT_EQ(Shown(), u"abcdefg");
    // 20 - 13 leaves 7 characters, 7 * 8 + 1 = 57 pixels against 60. The caret would be in view
    // with the label still scrolled, so keeping it visible is not enough to bring the start back.
    ASSERT_LT(field->Label().Width(), field->Width());
    EXPECT_EQ(field->Label().ClientRect().left, 2);
}

TEST_F(CTxEdWidgetTest, JustificationPlacesTheText)
{
    Text(u"ab");
    // "ab" is 2 * 8 + 1 = 17 pixels wide, so its right edge at 100 puts the left one at 83.
    ASSERT_EQ(field->SetJustify(CTextRenderer::eJustifyRight, 1, 0), 0);
    EXPECT_EQ(field->Justify(), CTextRenderer::eJustifyRight);
    EXPECT_EQ(field->Label().ClientRect().right, 100);
    ASSERT_EQ(field->SetJustify(CTextRenderer::eJustifyCentre, 1, 0), 0);
    EXPECT_EQ(field->Label().ClientRect().left, CWidget::R(float(100 - 17) * 0.5f));
    ASSERT_EQ(field->SetJustify(CTextRenderer::eJustifyLeft, 1, 0), 0);
    // Left justified by this call, the label sits on the field's very edge, without the 2 pixels a
    // typed text starts with.
    EXPECT_EQ(field->Label().ClientRect().left, 0);
}

// The string's own real test accepts anything before the point; a number
// field holds only what reads as the same number in every locale.
TEST_F(CTxEdWidgetTest, ANumberFieldTakesNothingButDigitsBeforeThePoint)
{
    // A comma is refused as a letter is, since it reads as a decimal sign in some places and
    // groups digits in others. ".5" needs no digit before the point and stays as written, while
    // -1.5 in an integer field rounds away from zero to -2.
    const struct
    {
        long allowReal;
        const char16_t* text;
        long result;
        const char16_t* shown;
    } cases[] = {
        {1, u"1,2.5", 2, u"old"}, {1, u"abc.5", 2, u"old"}, {1, u"-1.25", 0, u"-1.25"}, {1, u".5", 0, u".5"},
        {0, u"1,2.5", 2, u"old"}, {0, u"x.5", 2, u"old"},   {0, u"-1.5", 0, u"-2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(gCString(c.text).Ascii().c_str()));
        ASSERT_EQ(field->SetNumeric(0, 0), 0);
        Text(u"old");
        ASSERT_EQ(field->SetNumeric(1, c.allowReal), 0);
        EXPECT_EQ(field->SetText(gCString(c.text), 1, 0), c.result);
        EXPECT_EQ(Shown(), c.shown);
    }
    // Typed in front of the point, a comma or a letter is dropped.
    ASSERT_EQ(field->SetNumeric(1, 1), 0);
    Text(u"2.5");
    // The caret is between the 2 and the point. The dropped keys do not move it, so the 0 lands
    // there and gives "20.5".
    ASSERT_EQ(field->SetCaretPos(1, 0, 0), 0);
    EXPECT_TRUE(Key(u','));
    EXPECT_TRUE(Key(u'a'));
    EXPECT_TRUE(Key(u'0'));
    EXPECT_EQ(Shown(), u"20.5");
    // At the start this would give "1,220.5", so the paste is refused as a whole and not stripped
    // of its comma.
    Clip(u"1,2");
    ASSERT_EQ(field->SetCaretPos(0, 0, 0), 0);
    EXPECT_EQ(field->DoPaste(), 0);
    EXPECT_EQ(Shown(), u"20.5");
}

} // namespace txedwidgettest
