// The multi-line editor's editing and input: typing and deleting, inserting
// text, the selection, the clipboard, the keys, presses with their click
// series and the drag loop, and the focus message.
#include <algorithm>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CMLTxEdWidget.h"
#include "MessageIds.h"
#include "TextWidgetInput.h"
#include "gCErrors.h"

namespace
{
using namespace textwidgets;

// With no application object the answer is 0, so callers carry on as if the message had been
// accepted.
long PassToApplication(uint32_t id, void* editor)
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->PassMessage(id, editor, 0) : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Editing

long CMLTxEdWidget::RemoveSelection()
{
    // Both indices are read while the rows still describe the old text. Removing the characters
    // leaves rows and anchor stale, so callers go on to AfterEdit, which rebuilds them. With the
    // caret at index 8 and the anchor at 3, five characters go and 3 is returned.
    const long caret = CharIndexFromRowPos(m_ptCaret);
    if (!HasSelection())
        return caret;
    const long anchor = CharIndexFromRowPos(m_ptSelEnd);
    const long lo = std::min(caret, anchor), hi = std::max(caret, anchor);
    m_csText.RemoveChar(lo, hi - lo);
    // The rows are re-wrapped from the caret's: it goes to where the
    // selection began.
    if (anchor < caret)
        m_ptCaret = m_ptSelEnd;
    return lo;
}

// Takes the two rows in either order. The bottom edge is the top of the row after hi, so equal
// arguments cover exactly one row.
void CMLTxEdWidget::InvalidateRows(long lo, long hi)
{
    if (lo > hi)
        std::swap(lo, hi);
    (void)InvalidateArea(gCRect(0, int32_t(RowTop(lo)), Width(), int32_t(RowTop(hi + 1))), 0); // shown with the next redraw
}

// The shared last step of every edit. The text must already be changed and m_ptCaret must still
// mark the row of the change, because the re-wrap starts near it. The index is given in characters
// since a (column, row) position may mean another place once the rows have moved.
long CMLTxEdWidget::AfterEdit(long index, long redraw)
{
    if (long r = RecalcRows())
        return r;
    // Needs the new rows, so it follows RecalcRows. Setting both ends to one point also leaves no
    // selection.
    m_ptCaret = m_ptSelEnd = PosFromCharIndex(index);
    // The column boundaries belong to the rows of caret and anchor, so they are measured again
    // after either has moved.
    if (long r = CalcCharacterPositions())
        return r;
    if (long r = EnsureRowVisible(m_ptCaret.y, 1))
        return r;
    return redraw ? PassRedraw() : 0;
}

// The character replaces the selection, if there is one. Typed at index 4, it takes index 4 and
// the caret ends at 5.
long CMLTxEdWidget::AddChar(char16_t ch)
{
    const long e = RemoveSelection();
    if (long r = m_csText.Insert(ch, e))
        return r;
    return AfterEdit(e + 1, 1);
}

long CMLTxEdWidget::Delete(long backspace)
{
    if (m_aRows.IsEmpty())
        return 0;
    long index = 0;
    // With a selection, backspace and forward delete do the same thing: only the selected
    // characters go.
    if (HasSelection())
        index = RemoveSelection();
    else
    {
        index = CharIndexFromRowPos(m_ptCaret);
        if (backspace)
        {
            if (index == 0)
                return 0;
            // The index is lowered first, so it names both the character removed and the caret's
            // new place: backspace at 5 removes character 4 and leaves the caret at 4. Forward
            // delete below keeps the index, as the following text moves up to it.
            m_csText.RemoveChar(--index, 1);
        }
        else
        {
            if (index >= TextLength())
                return 0;
            m_csText.RemoveChar(index, 1);
        }
    }
    return AfterEdit(index, 1);
}

// Without a selection, wholeIfNone decides between clearing the whole text and leaving it as it
// is.
long CMLTxEdWidget::DeleteSelectedText(long wholeIfNone, long redraw)
{
    if (!m_aRows.IsEmpty())
    {
        long index = CharIndexFromRowPos(m_ptCaret);
        if (HasSelection())
            index = RemoveSelection();
        else if (wholeIfNone)
        {
            m_csText = gCString();
            // The caret's old row may not exist in the empty text, and the re-wrap in AfterEdit
            // starts from the caret, so it is reset beforehand.
            m_ptCaret = m_ptSelEnd = gCPoint(0, 0);
            index = 0;
        }
        // Redraw is held back here because the last line does it once, also for an editor without
        // rows.
        if (long r = AfterEdit(index, 0))
            return r;
    }
    return redraw ? PassRedraw() : 0;
}

long CMLTxEdWidget::InsertText(const char16_t* text, long redraw)
{
    // A null text inserts nothing but still removes the selection.
    if (!text)
        return DeleteSelectedText(0, redraw);
    // Built before RemoveSelection edits m_csText, since a caller may pass a pointer it got from
    // String(). Its length then places the caret behind the inserted text.
    const gCString inserted(text);
    const long e = RemoveSelection();
    if (long r = m_csText.Insert(inserted, e))
        return r;
    return AfterEdit(e + inserted.GetLength(), redraw);
}

// The anchor may lie before or after the caret, so the indices are sorted first. The range
// excludes its upper end: 3 and 8 give the five characters 3 to 7.
gCString CMLTxEdWidget::GetSelectedText(long wholeIfNone)
{
    if (m_aRows.IsEmpty())
        return gCString();
    if (!HasSelection())
        return wholeIfNone ? m_csText : gCString();
    const long caret = CharIndexFromRowPos(m_ptCaret), anchor = CharIndexFromRowPos(m_ptSelEnd);
    const long lo = std::min(caret, anchor), hi = std::max(caret, anchor);
    return m_csText.GetMid(lo, hi - lo);
}

gCString CMLTxEdWidget::SimulateCharacterAdd(char16_t ch)
{
    gCString text = m_csText;
    const long caret = CharIndexFromRowPos(m_ptCaret), anchor = CharIndexFromRowPos(m_ptSelEnd);
    const long lo = std::min(caret, anchor), hi = std::max(caret, anchor);
    // Without a selection lo equals hi and nothing is removed. In "abcd" with columns 1 to 3
    // selected, typing x gives "axd".
    text.RemoveChar(lo, hi - lo);
    (void)text.Insert(ch, lo); // a copy that cannot grow is returned as it is
    return text;
}

// ---------------------------------------------------------------------------
// Selection

long CMLTxEdWidget::SelectText(long redraw)
{
    // Comes before the move because Caret invalidates the caret where it stands; afterwards the
    // old place would be lost.
    if (long r = Caret(0, 0))
        return r;
    // The caret goes to the start and the anchor to the end, so the view shows the first row and a
    // later shifted movement changes the selection from its beginning.
    m_ptCaret = gCPoint(0, 0);
    m_ptSelEnd = PosFromCharIndex(TextLength());
    if (long r = CalcCharacterPositions())
        return r;
    if (long r = EnsureRowVisible(0, 1))
        return r;
    return InvalidateClient(redraw);
}

long CMLTxEdWidget::UnselectText(long redraw)
{
    if (long r = Caret(0, 0))
        return r;
    // The anchor joins the caret, not the reverse, so the caret keeps its place.
    m_ptSelEnd = m_ptCaret;
    if (long r = CalcCharacterPositions())
        return r;
    if (long r = EnsureRowVisible(m_ptCaret.y, 1))
        return r;
    return InvalidateClient(redraw);
}

// A nonzero extend leaves the anchor where it is, so the selection grows or shrinks to the new
// index; zero drops the selection.
long CMLTxEdWidget::SetCaretPos(long index, long extend)
{
    if (m_aRows.IsEmpty())
        return 0;
    const bool selected = HasSelection();
    const gCPoint oldCaret = m_ptCaret, oldAnchor = m_ptSelEnd;
    m_ptCaret = PosFromCharIndex(index);
    if (!extend)
        m_ptSelEnd = m_ptCaret;
    if (long r = CalcCharacterPositions())
        return r;
    if (long r = EnsureRowVisible(m_ptCaret.y, 0))
        return r;
    if (extend || selected)
    {
        // Spans the old and the new ends, so rows losing their highlight are repainted too. A
        // selection on rows 2 to 4 with the caret then set on row 7 invalidates rows 2 to 7.
        const long lo = std::min({oldCaret.y, oldAnchor.y, m_ptCaret.y, m_ptSelEnd.y});
        const long hi = std::max({oldCaret.y, oldAnchor.y, m_ptCaret.y, m_ptSelEnd.y});
        InvalidateRows(lo, hi);
    }
    return PassRedraw();
}

// ---------------------------------------------------------------------------
// The clipboard

long CMLTxEdWidget::DoCopy()
{
    const gCString selected = GetSelectedText(0);
    // With nothing selected the clipboard keeps what it holds.
    if (selected.IsEmpty())
        return 0;
    return CopyToSystem(selected, u"Failed to copy the requested text.");
}

long CMLTxEdWidget::DoCut()
{
    const gCString selected = GetSelectedText(0);
    if (selected.IsEmpty())
        return 0;
    // The text is deleted only after the copy has succeeded, so a clipboard failure loses nothing.
    if (long r = CopyToSystem(selected, u"Failed to cut the requested text."))
        return r;
    return DeleteSelectedText(0, 1);
}

long CMLTxEdWidget::DoPaste()
{
    gCString text;
    const long r = CAppBase::m_pApp ? CAppBase::m_pApp->OSPaste(text) : 2;
    // A result of 2 ends the paste quietly, as does having no application; any other nonzero
    // result is reported and returned.
    if (r == 2)
        return 0;
    if (r)
    {
        ReportError(r, gCString(u"Failed to paste clipboard text."));
        return r;
    }
    // Line ends from any system become the editor's one carriage return;
    // blank lines and spaces around the pasted text are dropped.
    text.Replace(gCString(u"\r\n"), gCString(u"\r"));
    text.Replace(gCString(u"\n\r"), gCString(u"\r"));
    text.Trim(gCString(u"\t \n\r"));
    const long selected = GetSelectedText(0).GetLength();
    // The selected characters are about to be replaced, so they don't count. With a limit of 10,
    // nine characters and three selected, pasting four fits (9 + 4 - 3 = 10), while five is
    // refused whole rather than cut short.
    if (m_nMaxLength >= 0 && TextLength() + text.GetLength() - selected > m_nMaxLength)
        return 0;
    // If trimming left nothing, the selection is still removed.
    return InsertText(text.c_str(), 1);
}

// ---------------------------------------------------------------------------
// Keys

long CMLTxEdWidget::KeyDown(CWidget*& handled, uint32_t key)
{
    // Keys are taken only if nobody has handled them and the parent's focus is on this editor; the
    // backdrop's focus widget, if it has one, must be this editor as well. Otherwise handled stays
    // unset for others to use the key.
    if (handled || !m_pParent || m_pParent->ChildWithFocus() != this)
        return 0;
    CBackdrop* backdrop = Backdrop();
    if (backdrop && backdrop->FocusWidget() && backdrop->FocusWidget() != this)
        return 0;
    if (long r = Caret(0, 0))
        return r;
    return Control() ? KeyWithControl(handled, key) : PlainKey(handled, key);
}

long CMLTxEdWidget::KeyWithControl(CWidget*& handled, uint32_t key)
{
    if (key >= kKeyLeft && key <= kKeyEnd)
    {
        // Claimed before the movement runs, so the key counts as handled even if the movement
        // fails. PlainKey differs: there an error returns with handled unset.
        handled = this;
        return MovementKey(key);
    }
    if (key == 'A' || key == 'a')
        (void)SelectText(1); // the selection is made whatever the repaint finds
    else if (key == 'C' || key == 'c')
        (void)DoCopy(); // a failure is reported where it happens
    else if (key == 'V' || key == 'v')
        (void)DoPaste();
    else if (key == 'X' || key == 'x')
        (void)DoCut();
    else if (key == 'J')
    {
        // Passes the Return message on without changing the text, whereas a plain Return inserts a
        // line break. An error from the application leaves the key unhandled.
        if (long r = PassToApplication(msgEditorReturn, this))
            return r;
    }
    else
        return 0;
    // Reached also when a clipboard command failed or had nothing to do, so the shortcut is still
    // used up.
    handled = this;
    return Caret(1, 1);
}

long CMLTxEdWidget::PlainKey(CWidget*& handled, uint32_t key)
{
    // Leaves out the control codes below 0x20 and also 127, which is tested further down as
    // forward delete.
    const bool typed = (key >= 0x20 && key <= 0x7E) || (key >= 0x80 && key <= 0xFFFEFFFFu);
    long r = 0;
    if (typed || key == 10 || key == 13)
    {
        // Return makes the text one character longer like any typed key:
        // the limit holds for both.
        if (AtMaxLength())
        {
            // The key is claimed although nothing is typed, so it does not travel on to another
            // widget.
            handled = this;
            return 0;
        }
        // Line feed and Return are both stored as a carriage return.
        r = AddChar(typed ? char16_t(key & 0xFFFF) : u'\r');
    }
    else if (key == 8)
        r = Delete(1);
    else if (key == 127)
        r = Delete(0);
    else if (key >= kKeyLeft && key <= kKeyPageDown)
        r = MovementKey(key);
    else if (key == 27)
        (void)PassToApplication(msgEditorEscape, this); // the editor keeps its text whatever the answer
    else
        return 0;
    if (r)
        return r;
    handled = this;
    return Caret(1, 1);
}

// Each case moves only the caret, except where a plain Left or Right collapses a selection. The
// common tail then brings the anchor along unless shift is held, measures the rows, scrolls and
// repaints.
long CMLTxEdWidget::MovementKey(uint32_t key)
{
    if (m_aRows.IsEmpty())
        return 0;
    const bool selected = HasSelection();
    // The selection's rows are noted before anything moves, so its old highlight can be repainted
    // afterwards.
    const long lo = std::min(m_ptCaret.y, m_ptSelEnd.y), hi = std::max(m_ptCaret.y, m_ptSelEnd.y);
    long changedLo = lo, changedHi = hi;
    if (long r = Caret(0, 0))
        return r;
    const bool shift = Shift(), control = Control();
    const gCPoint old = m_ptCaret;
    long c = m_ptCaret.x, row = m_ptCaret.y;
    // The number of whole rows that fit in the widget. A page step is one less, so one row stays
    // in sight: height 100 with rows of 20 gives 5 and a step of 4.
    const long P = m_nRowHeight > 0 ? Height() / m_nRowHeight : 0;
    // True if the caret comes before the anchor in reading order; it picks the end a plain Left or
    // Right collapses to.
    const bool caretFirst = m_ptCaret.y < m_ptSelEnd.y || (m_ptCaret.y == m_ptSelEnd.y && m_ptCaret.x < m_ptSelEnd.x);
    switch (key)
    {
    case kKeyLeft:
        if (control)
        {
            gCString s = RowString(row);
            // At the start of a row, or one column in, the search goes on from the end of the row
            // above.
            if (c <= 1)
            {
                if (row == 0)
                    return 0;
                --row;
                s = RowString(row);
                c = s.GetLength();
            }
            // Looks two columns back so that a space directly before the caret is skipped. In "one
            // two" from column 7 the loop stops at 5, where s[3] is the space, and the next line
            // gives 4, the start of "two". If no space is found the result is column 0.
            while (c - 2 >= 0 && s[c - 2] != u' ')
                --c;
            c = c - 2 >= 0 ? c - 1 : 0;
            m_ptCaret = gCPoint(int32_t(c), int32_t(row));
        }
        else if (selected && !shift)
        {
            // A plain Left with a selection doesn't step: it drops the selection at its earlier
            // end. Right does the same at the later end.
            m_ptCaret = m_ptSelEnd = caretFirst ? m_ptCaret : m_ptSelEnd;
            break;
        }
        else
            m_ptCaret = PosFromCharIndex(std::max<long>(CharIndexFromRowPos(m_ptCaret) - 1, 0));
        break;
    case kKeyRight:
        if (control)
        {
            const gCString s = RowString(row);
            const long n = s.GetLength();
            if (c < n)
            {
                // Starts one past the caret, so a space under the caret doesn't stop the search.
                // The caret lands behind the space found: column 0 of "one two" leads to 4.
                // Without a space it goes to the next row's start, or to the end of the last row.
                long k = c + 1;
                while (k < n && s[k] != u' ')
                    ++k;
                if (k < n)
                    m_ptCaret = gCPoint(int32_t(k + 1), int32_t(row));
                else if (row == LastRow())
                    m_ptCaret = gCPoint(int32_t(n), int32_t(row));
                else
                    m_ptCaret = gCPoint(0, int32_t(row + 1));
            }
            else
            {
                if (row == LastRow())
                    return 0;
                m_ptCaret = gCPoint(0, int32_t(row + 1));
            }
        }
        else if (selected && !shift)
        {
            m_ptCaret = m_ptSelEnd = caretFirst ? m_ptSelEnd : m_ptCaret;
            break;
        }
        else
            m_ptCaret = PosFromCharIndex(std::min<long>(CharIndexFromRowPos(m_ptCaret) + 1, TextLength()));
        break;
    case kArrowUp:
    case kArrowDown:
    case kKeyPageUp:
    case kKeyPageDown:
    {
        // The caret's pixel position is carried to the target row, where the column is chosen by
        // it; equal columns needn't line up in rows of different characters. This relies on
        // m_aCaretRowX being measured for the caret's present row.
        const long x = m_aCaretRowX[c];
        const long step = key == kArrowUp ? -1 : key == kArrowDown ? 1 : key == kKeyPageUp ? -(P - 1) : P - 1;
        // Steps past either end stop at the first or last row: page up by 4 from row 2 lands on
        // row 0.
        m_ptCaret.y = int32_t(std::clamp<long>(row + step, 0, LastRow()));
        if (long r = CalcNewCaretXLoc(x))
            return r;
        break;
    }
    case kKeyHome:
        m_ptCaret.x = 0;
        if (control)
            m_ptCaret.y = 0;
        break;
    case kKeyEnd:
        if (control)
            m_ptCaret = gCPoint(int32_t(RowString(LastRow()).GetLength()), int32_t(LastRow()));
        else
            m_ptCaret.x = int32_t(RowString(row).GetLength());
        break;
    default:
        break;
    }
    if (shift)
    {
        // With shift the anchor stays, and the repaint must reach from the old selection over both
        // the old and the new caret row.
        changedLo = std::min<long>({changedLo, old.y, m_ptCaret.y});
        changedHi = std::max<long>({changedHi, old.y, m_ptCaret.y});
    }
    else
        m_ptSelEnd = m_ptCaret;
    if (long r = CalcCharacterPositions())
        return r;
    if (long r = EnsureRowVisible(m_ptCaret.y, 0))
        return r;
    // Restarts the blink at the new place without a redraw of its own, as PassRedraw follows.
    if (long r = Caret(1, 0))
        return r;
    // A bare caret movement needs no whole rows: the Caret calls before and after the move
    // invalidate the two caret places.
    if (selected || shift)
        InvalidateRows(changedLo, changedHi);
    return PassRedraw();
}

// ---------------------------------------------------------------------------
// The mouse

long CMLTxEdWidget::ButtonDownL(CWidget*& handled, gCPoint& point)
{
    handled = this;
    if (m_aRows.IsEmpty())
        return 0;
    const bool shift = Shift();
    const gCPoint oldCaret = m_ptCaret, oldAnchor = m_ptSelEnd;
    const bool selected = HasSelection();
    const long clickRow = RowAtYPos(point.y);
    // A press continues the series if it comes soon enough after the previous press and on the
    // same row. The timer restarts with every press, so at 250 ms presses at 0, 200 and 400 ms on
    // one row count 0, 1 and 2. These select nothing, a word and a row; 3 selects the whole text.
    // A negative interval acts as 0 and never makes a series.
    if (m_timClick.ElapsedMilliSeconds() < uint32_t(std::max(m_nDoubleClickMs, 0)) && clickRow == m_nLastClickRow)
        ++m_nClickCount;
    else
        m_nClickCount = 0;
    m_timClick.StartTimer();
    if (long r = Caret(0, 0))
        return r;
    // The row is set first because CalcNewCaretXLoc receives only an x and finds the column within
    // the caret's row. The edge buffer is taken off to turn the pointer's x into a position within
    // the text.
    m_ptCaret.y = int32_t(clickRow);
    if (long r = CalcNewCaretXLoc(point.x - m_nColumnEdgeBuffer))
        return r;
    m_nLastClickRow = m_ptCaret.y;
    const long row = m_ptCaret.y;
    if (m_nClickCount == 0)
    {
        long lo = row, hi = row;
        if (shift)
        {
            // The anchor stays, so only the rows between the old caret and the press can change
            // their highlight.
            lo = std::min<long>(oldCaret.y, row);
            hi = std::max<long>(oldCaret.y, row);
        }
        else
        {
            if (selected)
            {
                lo = std::min({lo, long(oldCaret.y), long(oldAnchor.y)});
                hi = std::max({hi, long(oldCaret.y), long(oldAnchor.y)});
            }
            m_ptSelEnd = m_ptCaret;
        }
        if (long r = CalcCharacterPositions())
            return r;
        if (long r = EnsureRowVisible(m_ptCaret.y, 0))
            return r;
        InvalidateRows(lo, hi);
        // Only the first press of a series can begin a drag; the later ones select by unit.
        if (long r = DragLoop())
            return r;
    }
    else if (m_nClickCount == 1)
    {
        const gCString s = RowString(row);
        const long n = s.GetLength(), c = m_ptCaret.x;
        long start = 0;
        // The caret may stand behind the last character, hence the limit n - 1; an empty row skips
        // the loop and leaves both ends at 0. In "one two" at column 5 the space at 3 gives start
        // 4, and the search to the right finds none, so end is 7.
        for (long k = std::min(c, n - 1); k >= 0; --k)
            if (s[k] == u' ')
            {
                start = k + 1;
                break;
            }
        long end = n;
        for (long k = c; k < n; ++k)
            if (s[k] == u' ')
            {
                end = k;
                break;
            }
        m_ptSelEnd = gCPoint(int32_t(start), int32_t(row));
        m_ptCaret.x = int32_t(end);
        if (long r = CalcCharacterPositions())
            return r;
        InvalidateRows(row, row);
    }
    else if (m_nClickCount == 2)
    {
        m_ptCaret.x = int32_t(RowString(row).GetLength());
        m_ptSelEnd = gCPoint(0, int32_t(row));
        if (long r = CalcCharacterPositions())
            return r;
        InvalidateRows(row, row);
    }
    else if (m_nClickCount == 3)
    {
        m_ptSelEnd = gCPoint(0, 0);
        // The caret goes to the end of the text, unlike in SelectText, and the view is not
        // scrolled to it.
        m_ptCaret = gCPoint(int32_t(RowString(LastRow()).GetLength()), int32_t(LastRow()));
        if (long r = CalcCharacterPositions())
            return r;
        (void)InvalidateClient(0); // shown with the caret's redraw below
    }
    else
    {
        // A fifth click and later: the caret where the press put it, the
        // anchor where the series left it.
        m_ptSelEnd = oldAnchor;
        if (long r = CalcCharacterPositions())
            return r;
        (void)InvalidateClient(0);
    }
    return Caret(1, 1);
}

long CMLTxEdWidget::DragLoop()
{
    // Each pointer move shifts only the caret; the anchor stays where the press left it, so the
    // selection follows the pointer. Making the caret's row visible scrolls the text when the drag
    // leaves the shown rows.
    return TrackDrag(m_ptLastDrag,
                     [this](gCPoint at) -> long
                     {
                         DesktopToLocal(at);
                         const long oldRow = m_ptCaret.y;
                         if (long r = Caret(0, 0))
                             return r;
                         m_ptCaret.y = int32_t(RowAtYPos(at.y));
                         if (long r = CalcNewCaretXLoc(at.x - m_nColumnEdgeBuffer))
                             return r;
                         if (long r = EnsureRowVisible(m_ptCaret.y, 0))
                             return r;
                         // Only rows between the previous and the present caret row can change
                         // their highlight in one step.
                         InvalidateRows(std::min<long>(oldRow, m_ptCaret.y), std::max<long>(oldRow, m_ptCaret.y));
                         return Caret(1, 1);
                     });
}

// ---------------------------------------------------------------------------
// Messages

long CMLTxEdWidget::ProcessData(uint32_t id, const void*, int64_t, long)
{
    // The request is chosen by its id alone; the other arguments are not used.
    return RouteEditRequest(*this, id);
}

long CMLTxEdWidget::PassMessage(uint32_t id, void* data, uint64_t value)
{
    // The message also arrives for other widgets, so the data is compared with this editor. The
    // base class receives it in either case, unless unselecting fails.
    if (id == msgFocusLost && data == this)
    {
        if (m_fUnselectOnFocusLoss)
            if (long r = UnselectText(0))
                return r;
        m_nBlinkValue = 1;
        (void)InvalidateClient(1); // the caret goes with the next repaint at the latest
    }
    return CTableWidget::PassMessage(id, data, value);
}
