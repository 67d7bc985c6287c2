// The single-line editor's input: keys, movement, presses and the drag
// loop, the clipboard, the focus messages and the edit requests.
#include <algorithm>
#include <string>
#include <vector>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CClipboardService.h"
#include "CTabletServices.h"
#include "CTxEdWidget.h"
#include "MessageIds.h"
#include "TextWidgetInput.h"
#include "gCErrors.h"

namespace
{
using namespace textwidgets;

bool IsMovement(uint32_t key)
{
    // Relies on the movement codes forming one unbroken range from kKeyLeft to kKeyPageDown.
    return key >= kKeyLeft && key <= kKeyPageDown;
}

// The clipboard's text: 0 with the text (empty when the clipboard holds
// none), 2 when the clipboard cannot be reached, another code on failure.
// The application tells "no text" and "no clipboard" apart only by asking
// the clipboard itself.
long PasteText(gCString& text)
{
    if (!CAppBase::m_pApp)
        return 2;
    const long r = CAppBase::m_pApp->OSPaste(text);
    if (r != 2)
        return r;
    std::vector<std::string> types;
    // A clipboard that can list its types is there but holds no text, so the answer becomes 0; one
    // that cannot stays at 2.
    return CClipboardService::Current()->Types(types) ? 2 : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Keys

long CTxEdWidget::KeyDown(CWidget*& handled, uint32_t key)
{
    // A key that another widget has taken, or that arrives without the focus, is left alone.
    if (handled || !HasFocus())
        return 0;
    // Marks the old caret or selection for repainting now, since its rectangle can't be computed
    // once the caret has moved.
    if (long r = Caret(0))
        return r;
    return Control() ? KeyWithControl(handled, key) : TypedKey(handled, key);
}

long CTxEdWidget::KeyWithControl(CWidget*& handled, uint32_t key)
{
    if (IsMovement(key))
        (void)MovementKey(key); // moving cannot fail
    else if (key == 'A' || key == 'a')
        (void)SelectText(1); // the selection is made whatever the repaint finds
    else if (key == 'C' || key == 'c')
        (void)DoCopy(); // reported where it fails
    else if (key == 'V' || key == 'v')
        (void)DoPaste();
    else if (key == 'X' || key == 'x')
        (void)DoCut();
    else
        return 0;
    // Reached for the shortcuts above even when their work failed. Any other control combination
    // has returned with handled unset, so it stays free for others.
    handled = this;
    return Caret(1);
}

long CTxEdWidget::TypedKey(CWidget*& handled, uint32_t key)
{
    // Leaves out 127, the forward delete. This test comes before the movement test, so a movement
    // code must lie outside these ranges to work as one.
    const bool character = (key >= 0x20 && key <= 0x7E) || (key >= 0x80 && key <= 0xFFFEFFFFu);
    if (character)
    {
        const char16_t ch = char16_t(key & 0xFFFF);
        if (m_fNumeric)
        {
            gCString result;
            // With apply at 0 this is a trial: the resulting text is built while caret and anchor
            // stay put.
            if (long r = GetResultantStringForAddedChar(ch, result, 0))
                return r;
            // A digit after it tells a lone sign or point that may yet
            // become a number ("-0", ".0") from one that never will.
            if (result.Insert(u'0', result.GetLength()) || !PassesNumeric(result))
            {
                // A refused character still counts as handled, so it is not offered elsewhere.
                handled = this;
                return 0;
            }
        }
        const long selected = std::abs(m_nCaret - m_nAnchor);
        // The selection is about to be replaced, so it does not count. With a maximum of 5 and 5
        // characters present, typing over 2 selected ones gives 4 and passes; with none selected
        // it gives 6 and is refused.
        if (m_nMaxLength >= 0 && TextLength() - selected + 1 > m_nMaxLength)
        {
            handled = this;
            return 0;
        }
        if (long r = AddChar(key))
            return r;
        handled = this;
        return Caret(1);
    }
    switch (key)
    {
    // 8 is the delete key, 127 the forward delete.
    case 8:
    case 127:
        if (long r = RemoveSingleChar(key == 8))
            return r;
        handled = this;
        return Caret(1);
    // Tab is left unhandled, so it remains available outside the editor.
    case 9:
        return 0;
    case 11:
    case 13:
        // Set before the notification, so the key counts as taken even when the receiver returns
        // an error.
        handled = this;
        return Notify(msgEditorReturn);
    case 27:
        handled = this;
        return Notify(msgEditorEscape);
    default:
        break;
    }
    if (IsMovement(key))
    {
        (void)MovementKey(key); // moving cannot fail
        handled = this;
        return Caret(1);
    }
    (void)Caret(1); // only invalidates
    return 0;
}

// The receiver's result becomes the result of the key press; with neither a target nor an
// application the answer is 0.
long CTxEdWidget::Notify(uint32_t id)
{
    if (m_pNotifyTarget)
        return m_pNotifyTarget->ProcessData(id, this, 0, 1);
    return CAppBase::m_pApp ? CAppBase::m_pApp->PassMessage(id, this, 0) : 0;
}

// Works in two stages: a plain step, or a jump to either end, then with control a run to a word
// boundary starting from where that step landed. The anchor is dealt with last.
long CTxEdWidget::MovementKey(uint32_t code)
{
    if (!m_Label.HasText() || m_anCharPos.IsEmpty())
        return 0;
    const gCString text = m_Label.String();
    const long n = text.GetLength();
    const bool backward = code == kKeyLeft || code == kArrowUp;
    const bool forward = code == kKeyRight || code == kArrowDown;
    long caret = m_nCaret;
    const long lo = std::min(m_nCaret, m_nAnchor), hi = std::max(m_nCaret, m_nAnchor);
    const bool shift = Shift();
    // Without shift an arrow first collapses a selection to its edge: with 3 to 7 selected, left
    // gives 3 and right gives 7. With shift the caret itself moves by one.
    if (backward)
        caret = !shift && lo != hi ? lo : std::max<long>(caret - 1, 0);
    else if (forward)
        caret = !shift && lo != hi ? hi : std::min<long>(caret + 1, n);
    else
        caret = code == kKeyHome || code == kKeyPageUp ? 0 : n;
    // Only the space separates words; tabs and punctuation belong to the word. Indexes outside the
    // text are not spaces, which makes the scans below stop at the ends.
    auto isSpace = [&](long k) { return k >= 0 && k < n && text[k] == u' '; };
    if (Control() && backward)
    {
        // The step already taken is what gets the caret off a word's start. In "one two", caret 7
        // steps to 6 and runs back to 4; from 4 it steps to 3, skips the space and ends at 0.
        while (caret > 0 && isSpace(caret))
            --caret;
        long k = caret - 1;
        while (k >= 0 && !isSpace(k))
            --k;
        caret = std::min(k + 1, n);
    }
    else if (Control() && forward)
    {
        // Runs past the rest of the word, then past the spaces after it: in "one two" the caret
        // goes from 0 to 4.
        while (caret < n && !isSpace(caret))
            ++caret;
        while (caret < n && isSpace(caret))
            ++caret;
    }
    m_nCaret = int32_t(caret);
    // Without shift the anchor follows and no selection remains; with shift it stays and the
    // selection grows or shrinks.
    if (!shift)
        m_nAnchor = m_nCaret;
    return EnsureCharVisible(m_nCaret);
}

// ---------------------------------------------------------------------------
// The mouse

long CTxEdWidget::ButtonDownL(CWidget*& handled, gCPoint& point)
{
    handled = this;
    // IndexAt reads these boundaries, so they are brought up to date before the press is located.
    if (long r = CalcCharacterPositions())
        return r;
    if (m_anCharPos.IsEmpty())
    {
        m_nCaret = m_nAnchor = 0;
        return 0;
    }
    // 0 is a single press, 1 selects the word, 2 the whole text; further quick presses just place
    // the caret. The elapsed time must be read before the timer restarts on the next line.
    m_nClickCount = m_timLastClick.ElapsedMilliSeconds() < m_nDoubleClickMs ? m_nClickCount + 1 : 0;
    m_timLastClick.StartTimer();
    (void)Caret(0); // only invalidates
    // A copy, so the caller's point keeps its coordinates.
    gCPoint at = point;
    m_Label.ParentToLocal(at);
    m_nCaret = m_nAnchor = int32_t(IndexAt(at.x));
    if (m_nClickCount == 1)
        SelectWordAtCaret();
    else if (m_nClickCount == 2)
    {
        m_nCaret = int32_t(TextLength());
        m_nAnchor = 0;
    }
    else if (m_nClickCount == 0)
    {
        (void)EnsureCharVisible(m_nCaret); // the label stays where it is when it cannot move
        // The anchor stays at the pressed boundary while the loop moves the caret, which is how a
        // drag selects.
        if (long r = DragLoop())
            return r;
    }
    return Caret(1);
}

void CTxEdWidget::SelectWordAtCaret()
{
    const gCString text = m_Label.String();
    const long n = text.GetLength();
    long start = 0;
    // The caret may stand at n, one past the last character, so the scan starts at n - 1 at most.
    for (long k = std::min<long>(m_nCaret, n - 1); k >= 0; --k)
        if (text[k] == u' ')
        {
            start = k + 1;
            break;
        }
    long end = n;
    for (long k = m_nCaret; k < n; ++k)
        if (text[k] == u' ')
        {
            end = k;
            break;
        }
    // In "one two" a caret at 5 gives 4 to 7. On the space at 3, start is 4 and end is 3, so the
    // space alone is selected, with the caret before the anchor.
    m_nCaret = int32_t(end);
    m_nAnchor = int32_t(start);
}

long CTxEdWidget::DragLoop()
{
    return TrackDrag(m_ptLastDrag,
                     [this](gCPoint at) -> long
                     {
                         // The loop reports desktop coordinates. They are converted against the
                         // label as it stands now, since EnsureCharVisible below may scroll it
                         // between two steps of the drag.
                         m_Label.DesktopToLocal(at);
                         (void)Caret(0); // only invalidates
                         m_nCaret = int32_t(IndexAt(at.x));
                         (void)EnsureCharVisible(m_nCaret);
                         (void)Caret(1);
                         return 0;
                     });
}

// ---------------------------------------------------------------------------
// The clipboard

long CTxEdWidget::DoCopy()
{
    // With nothing selected the clipboard keeps what it holds.
    const gCString selected = GetSelectedText(0);
    if (selected.IsEmpty())
        return 0;
    return CopyToSystem(selected, u"Failed to copy the requested text.");
}

long CTxEdWidget::DoCut()
{
    const gCString selected = GetSelectedText(0);
    if (selected.IsEmpty())
        return 0;
    // Copied before anything is removed: when the copy fails, the text is still in the field.
    if (long r = CopyToSystem(selected, u"Failed to cut the requested text."))
        return r;
    (void)DeleteSelectedText(0, 1); // the text is on the clipboard whatever the repaint finds
    return 0;
}

long CTxEdWidget::DoPaste()
{
    gCString pasted;
    const long r = PasteText(pasted);
    // An unreachable clipboard is passed over silently; other failures are reported to the user.
    if (r == 2)
        return 0;
    if (r)
    {
        ReportError(r, gCString(u"Failed to paste clipboard text."));
        return r;
    }
    if (m_fNumeric)
    {
        // The field's whole new text must still be a number: "1.5" pasted
        // after "2.0" is no number, though both parts are.
        gCString result = m_Label.String();
        const long lo = std::min(m_nCaret, m_nAnchor), hi = std::max(m_nCaret, m_nAnchor);
        // Builds the outcome on a copy: pasting "35" over the "2" of "120" leaves "10", then gives
        // "1350".
        result.RemoveChar(lo, hi - lo);
        if (result.Insert(pasted, lo))
            return 0;
        // The pasted piece must be a number by itself as well as the whole result.
        if (!PassesNumeric(pasted) || !PassesNumeric(result))
            return 0;
    }
    const long selected = std::abs(m_nCaret - m_nAnchor);
    // A paste that is too long is refused whole, not shortened: with a maximum of 10, 8 characters
    // present and 2 selected, 4 new ones fit and 5 do not. InsertText makes no such check, so it
    // has to happen here.
    if (m_nMaxLength >= 0 && TextLength() + pasted.GetLength() - selected > m_nMaxLength)
        return 0;
    (void)InsertText(pasted.c_str(), 1); // a paste answers 0 whatever happened
    return 0;
}

// ---------------------------------------------------------------------------
// Messages and focus

long CTxEdWidget::ProcessData(uint32_t id, const void*, int64_t, long)
{
    // Only the id counts; the data, value and flag of the message are ignored.
    return RouteEditRequest(*this, id);
}

long CTxEdWidget::PassMessage(uint32_t id, void* data, uint64_t value)
{
    if (id == msgFocusLost)
    {
        CTabletServices* tablet = CAppBase::m_pApp ? CAppBase::m_pApp->TabletServices() : nullptr;
        // The data names the widget that lost the focus. If it is this one, the selection and
        // caret go and numeric input is switched off; if it is another and the backdrop's focus is
        // now here, a numeric field switches it on.
        if (data == this)
        {
            if (long r = UnselectText(0))
                return r;
            m_nCaretHidden = 1;
            (void)InvalidateClient(1); // the caret goes with the next repaint at the latest
            if (m_fNumeric && tablet)
                tablet->SetNumericInput(0);
        }
        else if (IsBackdropFocus() && m_fNumeric && tablet)
            tablet->SetNumericInput(1);
    }
    return CTxImWidget::PassMessage(id, data, value);
}

long CTxEdWidget::SetTabFocus(long announce)
{
    // The focus is taken first, because the selection is drawn only while the backdrop's focus is
    // on this widget.
    if (long r = CTxImWidget::SetTabFocus(announce))
        return r;
    // Tabbing in selects everything, so the next typed character replaces the old text.
    return SelectText(1);
}
