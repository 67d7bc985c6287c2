// The rich-text editor's input: keys and caret movement, click series and
// the drag, the wheel, the focus message and the edit requests.
#include <algorithm>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CRichTextWidget.h"
#include "CTabletServices.h"
#include "MessageIds.h"
#include "TextWidgetInput.h"

namespace
{
using namespace textwidgets;

long Tell(uint32_t id, CWidget* editor)
{
    // Without an application object the message is dropped and counts as success, so the key that
    // caused it is still marked handled.
    return CAppBase::m_pApp ? CAppBase::m_pApp->PassMessage(id, editor, 0) : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Keys

long CRichTextWidget::KeyDown(CWidget*& handled, uint32_t key)
{
    if (handled)
        return 0;
    // A key is left alone when the parent or the backdrop names another widget as focused. If
    // neither names one, the editor takes it.
    if (m_pParent && m_pParent->ChildWithFocus() && m_pParent->ChildWithFocus() != this)
        return 0;
    if (CBackdrop* backdrop = Backdrop())
        if (backdrop->FocusWidget() && backdrop->FocusWidget() != this)
            return 0;
    (void)Caret(0, 0); // only invalidates
    // While Control is down letters go to the shortcuts and are not typed, even when no shortcut
    // matches.
    return Control() ? KeyWithControl(handled, key) : TypedKey(handled, key);
}

long CRichTextWidget::KeyWithControl(CWidget*& handled, uint32_t key)
{
    long r = 0;
    if (key >= kKeyLeft && key <= kKeyEnd)
    {
        // Movement restarts the blink itself when it redraws.
        handled = this;
        // The result is returned directly, past the Caret call at the end, and the key counts as
        // handled even if the movement fails.
        return MovementKey(key);
    }
    switch (key)
    {
    case 'A':
    case 'a':
        r = SelectText(1);
        break;
    case 'B':
    case 'b':
        // Any answer but 1 turns the style on, so only a selection reported as bold is switched
        // back. Italics and underline follow the same rule.
        r = SetSelectedBold(IsSelectedBold() != 1, 1);
        break;
    case 'I':
    case 'i':
        r = SetSelectedItalics(IsSelectedItalics() != 1, 1);
        break;
    case 'U':
    case 'u':
        r = SetSelectedUnderline(IsSelectedUnderline() != 1, 1);
        break;
    case 'C':
    case 'c':
        r = DoCopy();
        break;
    case 'V':
    case 'v':
        r = DoPaste();
        break;
    case 'X':
    case 'x':
        r = DoCut();
        break;
    case 'J':
        r = Tell(msgEditorReturn, this);
        break;
    default:
        // An unknown combination leaves `handled` unset, so the caller can offer it elsewhere.
        return 0;
    }
    // A failed command also leaves `handled` unset. After a success the caret that KeyDown hid is
    // restarted.
    if (r)
        return r;
    handled = this;
    return Caret(1, 1);
}

long CRichTextWidget::TypedKey(CWidget*& handled, uint32_t key)
{
    long r = 0;
    // Control codes below 0x20, 0x7F and codes from 0xFFFF0000 up are not characters. 0x10000
    // passes, but its low half is 0 and AddChar then types nothing.
    const bool character = (key >= 0x20 && key <= 0x7E) || (key >= 0x80 && key <= 0xFFFEFFFFu);
    if (character || key == 10 || key == 13)
    {
        // Return is typed like any character, so a prompt's limit holds it
        // back too.
        if (m_nMaxLength >= 0 && TextLength() + 1 > m_nMaxLength)
        {
            handled = this;
            return 0;
        }
        // Line feed and carriage return are both stored as a carriage return.
        r = AddChar(character ? char16_t(key & 0xFFFF) : u'\r');
    }
    else if (key == 8)
        r = Delete(1);
    else if (key == 127)
        r = Delete(0);
    else if (key >= kKeyLeft && key <= kKeyPageDown)
        r = MovementKey(key);
    else if (key == 27)
        r = Tell(msgEditorEscape, this);
    else
        return 0;
    if (r)
        return r;
    handled = this;
    return Caret(1, 1);
}

// ---------------------------------------------------------------------------
// Movement

long CRichTextWidget::WordLeft(bool& stay)
{
    // The empty row after a final line end has no string of its own: from
    // there a word left goes to the row above like from any row's start.
    const bool emptyLast = m_ptCaret.y > 0 && m_ptCaret.y == RowCount() - 1 && RowStringLength(m_ptCaret.y) == 0;
    const char16_t* s = RowString(m_ptCaret.y);
    if (!s && !emptyLast)
        return 25;
    long c = emptyLast ? 0 : m_ptCaret.x;
    if (c <= 1)
    {
        if (m_ptCaret.y == 0)
        {
            // `stay` tells MovementKey to stop before it collapses the selection or repaints.
            stay = true;
            return 0;
        }
        --m_ptCaret.y;
        // Having moved up, the search goes on from that row's end, so both the length and the
        // string must be fetched anew.
        c = RowStringLength(m_ptCaret.y);
        s = RowString(m_ptCaret.y);
        if (!s)
            return 25;
    }
    // The character just left of the caret is passed over, so a space there does not stop the
    // search. In "one two" from column 7, c falls to 5, where s[3] is the space, and the caret
    // lands on 4, the start of "two".
    while (c - 2 >= 0 && s[c - 2] != u' ')
        --c;
    m_ptCaret.x = int32_t(c - 2 >= 0 ? c - 1 : 0);
    return 0;
}

long CRichTextWidget::WordRight()
{
    const char16_t* s = RowString(m_ptCaret.y);
    // At the empty row after a final line end there is nothing to the right.
    if (!s && m_ptCaret.y == RowCount() - 1 && RowStringLength(m_ptCaret.y) == 0)
        return 0;
    if (!s)
        return 25;
    const long n = RowStringLength(m_ptCaret.y);
    const long c = m_ptCaret.x;
    const bool lastRow = m_ptCaret.y >= RowCount() - 1;
    if (c < n)
    {
        // The character at the caret is not tested; the caret lands just after the next space
        // beyond it. In "one two" column 0 finds the space at 3 and goes to 4.
        for (long k = c + 1; k < n; ++k)
            if (s[k] == u' ')
            {
                m_ptCaret.x = int32_t(k + 1);
                return 0;
            }
        // With no further space the caret goes to the end of the last row, or to the start of the
        // next row elsewhere.
        if (lastRow)
            m_ptCaret.x = int32_t(n);
        else
            m_ptCaret = gCPoint(0, m_ptCaret.y + 1);
        return 0;
    }
    if (!lastRow)
        m_ptCaret = gCPoint(0, m_ptCaret.y + 1);
    return 0;
}

long CRichTextWidget::MovementKey(uint32_t key)
{
    if (m_aRows.IsEmpty())
        return 0;
    // This is noted before the caret moves, because moving one end would itself create or remove a
    // selection.
    const bool hadSelection = HasSelection();
    const bool shift = Shift();
    const bool control = Control();
    long r = 0;
    if (key == kKeyLeft || key == kKeyRight)
    {
        const bool left = key == kKeyLeft;
        bool stay = false;
        if (control)
        {
            r = left ? WordLeft(stay) : WordRight();
            // A word left from the start of the first row does nothing at
            // all.
            if (stay)
                return 0;
        }
        else if (!hadSelection || shift)
            m_ptCaret = PosFromCharIndex(std::clamp(CaretPos() + (left ? -1 : 1), 0L, TextLength()));
        else
        {
            // Both ends go to the end that comes first (or last) in the text.
            const bool caretFirst = m_ptCaret.y != m_ptSelEnd.y ? m_ptCaret.y < m_ptSelEnd.y
                                                                : m_ptCaret.x < m_ptSelEnd.x;
            // Left with the caret first picks the caret, right with the caret first picks the
            // other end; with the caret last the choice is reversed.
            const gCPoint end = caretFirst == left ? m_ptCaret : m_ptSelEnd;
            m_ptCaret = m_ptSelEnd = end;
        }
    }
    else if (key == kArrowUp || key == kArrowDown)
    {
        // The pixel position is read before the row changes, since m_aCaretRowX describes the row
        // being left. CalcNewCaretXLoc then seeks the column nearest the same x on the new row.
        const long x = m_aCaretRowX.IsEmpty() ? 0 : m_aCaretRowX[m_ptCaret.x];
        m_ptCaret.y += key == kArrowUp ? -1 : 1;
        r = CalcNewCaretXLoc(x);
    }
    else if (key == kKeyHome)
    {
        m_ptCaret.x = 0;
        if (control)
            m_ptCaret.y = 0;
    }
    else if (key == kKeyEnd)
    {
        // With Control the caret goes to the end of the text; otherwise the last entry of the
        // row's caret positions gives the row's last column.
        if (control)
        {
            m_ptCaret.y = int32_t(RowCount() - 1);
            m_ptCaret.x = int32_t(RowStringLength(m_ptCaret.y));
        }
        else
            m_ptCaret.x = int32_t(std::max(m_aCaretRowX.GetSize() - 1, 0L));
    }
    else if (key == kKeyPageUp || key == kKeyPageDown)
    {
        // A page is the distance between the rows at the top and bottom of the view: rows 3 and 12
        // give 9. The minimum of 1 keeps the key working in a very low view.
        const long v = std::max(RowAtYPos(m_rcClient.Height() - 1) - RowAtYPos(0), 1L);
        const long x = m_aCaretRowX.IsEmpty() ? 0 : m_aCaretRowX[m_ptCaret.x];
        m_ptCaret.y = int32_t(m_ptCaret.y + (key == kKeyPageUp ? -v : v));
        r = CalcNewCaretXLoc(x);
    }
    if (r)
        return r;
    return FinishMovement(hadSelection);
}

// The selection's other end follows the caret unless Shift holds it. The positions are
// recalculated after both ends are set, because drawing and the next movement read them.
long CRichTextWidget::FinishMovement(bool hadSelection)
{
    const bool shift = Shift();
    if (!shift)
        m_ptSelEnd = m_ptCaret;
    if (long r = CalcCharacterPositions())
        return r;
    (void)EnsureRowVisible(m_ptCaret.y, 0);
    // A plain move without a selection needs no full repaint; a selection that grows, shrinks or
    // vanishes does.
    if (shift || hadSelection)
        (void)InvalidateClient(0);
    return PassRedraw();
}

// ---------------------------------------------------------------------------
// The mouse

long CRichTextWidget::InvalidateBand(long fromRow, long toRow)
{
    // The rows may come in either order, as a drag can go upwards. The repaint is only noted here,
    // not forced.
    const long a = std::min(fromRow, toRow), b = std::max(fromRow, toRow);
    return InvalidateArea(gCRect(0, int32_t(RowTop(a)), m_rcClient.Width(), int32_t(RowBottom(b) + 1)), 0);
}

long CRichTextWidget::ButtonDownL(CWidget*& handled, gCPoint& point)
{
    handled = this;
    if (m_aRows.IsEmpty())
        return 0;
    const bool shift = Shift();
    long row = RowAtYPos(point.y);
    // A click continues the series only if it comes soon enough on the same row and column as the
    // last. A negative double-click time counts as 0, which no elapsed time is below.
    const bool series = m_timClick.ElapsedMilliSeconds() < uint32_t(std::max(m_nDoubleClickMs, 0)) &&
                        row == m_nLastClickRow && CharIndexAtXPosOnCurrentRow(point.x) == m_nLastClickCol;
    // Quick clicks count 0, 1, 2, 3 and then 0 again: caret, word, row, whole text, and back to
    // the caret.
    m_nClickCount = series ? (m_nClickCount + 1) % 4 : 0;
    m_timClick.StartTimer();
    (void)Caret(0, 0);
    const bool hadSelection = HasSelection();
    m_ptCaret.y = int32_t(row);
    if (long r = CalcNewCaretXLoc(point.x))
        return r;
    // The row is read back from the caret, so the steps below use the one CalcNewCaretXLoc left in
    // place.
    row = m_ptCaret.y;
    m_nLastClickCol = int32_t(CharIndexAtXPosOnCurrentRow(point.x));
    m_nLastClickRow = int32_t(row);
    if (m_nClickCount == 0)
    {
        // With Shift the other end stays put, so the click extends the selection from there.
        if (!shift)
            m_ptSelEnd = m_ptCaret;
        if (long r = CalcCharacterPositions())
            return r;
        (void)EnsureRowVisible(m_ptCaret.y, 0);
        if (shift || hadSelection)
            (void)InvalidateClient(0);
        // Only a count of 0 starts a drag; a word, row or whole-text selection is not changed by
        // moving the mouse afterwards.
        if (long r = DragLoop())
            return r;
    }
    else if (long r = ClickSeries(row, m_nClickCount))
        return r;
    return Caret(1, 1);
}

long CRichTextWidget::ClickSeries(long row, long clickCount)
{
    if (clickCount == 1)
    {
        // The word under the caret: spaces and control characters bound it.
        const char16_t* s = RowString(row);
        const long n = RowStringLength(row);
        const long c = m_ptCaret.x;
        long anchor = 0;
        // The scan begins at n - 1 when the caret stands at the row's end, where there is no
        // character to read. In "one two" with the caret at 5 it stops at the space in 3, giving
        // anchor 4.
        for (long k = std::min(c, n - 1); s && k >= 0; --k)
            if (s[k] <= 32)
            {
                anchor = k + 1;
                break;
            }
        long caret = n;
        // The right scan from 5 finds no space and keeps 7, so "two" is selected. A click on the
        // space at 3 gives anchor 4 and caret 3, selecting just that space.
        for (long k = c; s && k < n; ++k)
            if (s[k] <= 32)
            {
                caret = k;
                break;
            }
        m_ptSelEnd = gCPoint(int32_t(anchor), int32_t(row));
        m_ptCaret = gCPoint(int32_t(caret), int32_t(row));
        if (long r = CalcCharacterPositions())
            return r;
        return InvalidateBand(row, row);
    }
    if (clickCount == 2)
    {
        // The caret goes to the row's end and the other end to its start, so a later Shift
        // movement extends from the start.
        m_ptCaret = gCPoint(int32_t(RowStringLength(row)), int32_t(row));
        m_ptSelEnd = gCPoint(0, int32_t(row));
        if (long r = CalcCharacterPositions())
            return r;
        return InvalidateBand(row, row);
    }
    const long last = RowCount() - 1;
    m_ptSelEnd = gCPoint();
    m_ptCaret = gCPoint(int32_t(RowStringLength(last)), int32_t(last));
    if (long r = CalcCharacterPositions())
        return r;
    return InvalidateClient(0);
}

long CRichTextWidget::DragLoop()
{
    gCPoint last;
    return TrackDrag(last,
                     [this](gCPoint at) -> long
                     {
                         // The tracked point arrives in desktop coordinates and must be converted
                         // before rows and columns are looked up.
                         DesktopToLocal(at);
                         (void)Caret(0, 0);
                         // Moving the caret changes the selection only between its old and new
                         // rows, so that band is all that needs repainting. m_ptSelEnd is left
                         // alone, which is what makes the drag select.
                         const long oldRow = m_ptCaret.y;
                         m_ptCaret.y = int32_t(RowAtYPos(at.y));
                         if (long r = CalcNewCaretXLoc(at.x))
                             return r;
                         (void)EnsureRowVisible(m_ptCaret.y, 0);
                         (void)InvalidateBand(oldRow, m_ptCaret.y);
                         (void)Caret(1, 1);
                         return 0;
                     });
}

long CRichTextWidget::MouseWheel(CWidget*& handled, gCPoint delta, gCPoint&)
{
    if (CBackdrop* backdrop = Backdrop())
    {
        CWidget* over = backdrop->WidgetRollover();
        // The wheel is left to another widget under the pointer if that one can take the focus;
        // over anything else the editor scrolls.
        if (over && over != this && over->CanGetFocus())
            return 0;
    }
    const long step = long(kWheelLinePixels) * m_nWheelScrollLines;
    handled = this;
    // A positive delta scrolls towards the start of the text, and a zero one takes the other
    // branch.
    return VScrollToPixelLocation(delta.y > 0 ? m_nScrollY - step : m_nScrollY + step, 1);
}

// ---------------------------------------------------------------------------
// Messages

long CRichTextWidget::PassMessage(uint32_t id, void* data, uint64_t value)
{
    if (id == msgFocusLost)
    {
        CTabletServices* tablet = CAppBase::m_pApp ? CAppBase::m_pApp->TabletServices() : nullptr;
        // Here `data` is the widget that lost the focus. If it is this editor, the caret is hidden
        // and numeric input ended.
        if (data == this)
        {
            if (m_fUnselectOnFocusLoss)
                if (long r = UnselectText(0))
                    return r;
            m_nBlinkValue = 50;
            (void)InvalidateClient(1); // the caret goes with the next repaint at the latest
            if (m_fNumericInput && tablet)
                tablet->SetNumericInput(0);
        }
        else if (m_fNumericInput && tablet)
        {
            CBackdrop* backdrop = Backdrop();
            // Another widget lost the focus, so numeric input is switched on only if the backdrop
            // confirms that this editor now has it.
            if (backdrop && backdrop->FocusWidget() == this)
                tablet->SetNumericInput(1);
        }
    }
    // The base class gets the message too, whether or not it was the focus message, unless
    // unselecting failed above.
    return CCoWidget::PassMessage(id, data, value);
}

long CRichTextWidget::ProcessData(uint32_t id, const void*, int64_t, long)
{
    return RouteEditRequest(*this, id);
}
