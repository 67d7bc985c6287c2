// The table's scrolling and input: scroll positions and scroll-bar
// arithmetic, keys, presses, the wheel and the rollover highlight.
#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CIdleBeat.h"
#include "CTableWidget.h"
#include "MessageIds.h"
#include "TextWidgetInput.h"

namespace
{
using namespace textwidgets;

// The Return key: as the key-state queries name it, and as the key-down
// path delivers it.
constexpr uint32_t kKeyStateReturn = 136;
constexpr uint32_t kCharReturn = 13;

// Half away from zero.
long RoundHalfAway(double v)
{
    // The cast drops the fraction, so the half added on the side of the sign does the rounding:
    // 2.5 becomes 3 and -2.5 becomes -3.
    return long(v > 0 ? v + 0.5 : v - 0.5);
}

// {column, row} as the click and activation notifications carry them.
struct SCellAddress
{
    int32_t column;
    int32_t row;
};
} // namespace

// ---------------------------------------------------------------------------
// Scrolling

long CTableWidget::VScrollToPixelLocation(long y, long redraw)
{
    // The old offset is kept because the distance to move is known only after clamping; a request
    // past either end moves less than asked, or not at all.
    const long old = m_nScrollY;
    // The upper limit is applied before the lower one, so content shorter than the widget rests at
    // 0: with 160 pixels of content in 200, the minimum is at most -40 and the maximum lifts it to
    // 0.
    m_nScrollY = int32_t(std::max<long>(0, std::min(ContentHeight() - Height(), y)));
    // Going from offset 0 to 32 passes -32, which moves the drawn cells up. An unchanged offset
    // makes ContentScroll return at once, yet the notification below is still sent.
    if (long r = ContentScroll(0, ContentHeight(), old - m_nScrollY, 1, redraw))
        return r;
    return SendMessage(msgTableScrolled, uint64_t(redraw));
}

// Maps a fraction onto the pixels that can be scrolled away, not onto the whole content: 100 rows
// of 16 in a 400-pixel widget leave 1200, so 0.5 goes to 600. A caller's row count shapes only
// this sum; VScrollToPixelLocation still clamps to the table's own content.
long CTableWidget::VScroll(double fraction, long rowCount, long redraw)
{
    if (rowCount == -1)
        rowCount = m_aRows.GetSize();
    if (!(fraction > 0))
        fraction = 0; // NaN too
    if (fraction > 1)
        fraction = 1;
    const long content = rowCount * m_nRowHeight;
    if (content > Height() && fraction != 0)
        return VScrollToPixelLocation(RoundHalfAway(fraction * double(content - Height())), redraw);
    return VScrollToPixelLocation(0, redraw);
}

// The grip can travel the track less its own length, so a grip of 50 at y 75 on a track of 200
// stands for 0.5. A grip as long as the track divides by zero in floating point, and the infinite
// result is clamped to 1 by the other overload.
long CTableWidget::VScroll(long trackLength, long gripLength, const gCPoint& grip, long redraw)
{
    if (ContentHeight() > Height() && grip.y > 0)
        return VScroll(double(grip.y) / double(trackLength - gripLength), -1, redraw);
    return VScrollToPixelLocation(0, redraw);
}

long CTableWidget::VScrollUpOnePixel(long redraw)
{
    return VScrollToPixelLocation(m_nScrollY - 1, redraw);
}

long CTableWidget::VScrollDownOnePixel(long redraw)
{
    return VScrollToPixelLocation(m_nScrollY + 1, redraw);
}

long CTableWidget::VScrollUpOneLine(long redraw)
{
    return VScrollToPixelLocation(m_nScrollY - m_nRowHeight, redraw);
}

long CTableWidget::VScrollDownOneLine(long redraw)
{
    return VScrollToPixelLocation(m_nScrollY + m_nRowHeight, redraw);
}

long CTableWidget::VScrollUpOnePage(long redraw)
{
    // A page is one row less than the whole rows that fit, so a row of context stays in view: a
    // height of 100 with rows of 16 fits 6 and moves 5, or 80 pixels.
    const long page = m_nRowHeight > 0 ? m_nRowHeight * (Height() / m_nRowHeight - 1) : 0;
    return VScrollToPixelLocation(m_nScrollY - page, redraw);
}

long CTableWidget::VScrollDownOnePage(long redraw)
{
    const long page = m_nRowHeight > 0 ? m_nRowHeight * (Height() / m_nRowHeight - 1) : 0;
    return VScrollToPixelLocation(m_nScrollY + page, redraw);
}

long CTableWidget::VScrollToTop()
{
    return VScroll(0.0, -1, 1);
}

long CTableWidget::VScrollToBottom()
{
    return VScroll(1.0, -1, 1);
}

// Answers the offset in widget heights, not as the 0 to 1 fraction that VScroll takes: offset 300
// in a 200-pixel widget gives 1.5.
double CTableWidget::GetVScrollPos(long rowCount)
{
    if (rowCount == -1)
        rowCount = m_aRows.GetSize();
    if (RowBottom(rowCount - 1) < Height() || Height() <= 0)
        return 0;
    return double(m_nScrollY) / double(Height());
}

double CTableWidget::GetVScrollGripSize(long rowCount)
{
    if (rowCount == -1)
        rowCount = m_aRows.GetSize();
    // Without rows (or rows of no height) the bottom is at or above the top:
    // the whole track is the grip.
    const long bottom = RowBottom(rowCount - 1);
    if (rowCount <= 0 || bottom <= 0)
        return 1;
    return std::min(1.0, double(Height()) / double(bottom));
}

long CTableWidget::CalcGripHeight(long trackLength)
{
    // The grip is to the track as the widget is to the content: a track of 200 for 400 of 1600
    // pixels gives 50. The product is formed in 64 bits because long may have only 32.
    const long content = ContentHeight();
    if (content > Height())
        return long(int64_t(trackLength) * Height() / content);
    return trackLength;
}

long CTableWidget::CalcGripYPos(long trackLength, long gripLength)
{
    // The reverse of VScroll with a grip: offset 600 of a 1200 range, with 150 pixels of travel,
    // gives 75. The early return keeps the divisor positive, and the minimum keeps the grip on its
    // track if the offset lies beyond the range.
    const long content = ContentHeight();
    if (content <= Height())
        return 0;
    const int64_t room = int64_t(trackLength) - gripLength;
    return long(std::min<int64_t>(room, room * m_nScrollY / (content - Height())));
}

long CTableWidget::IsRowVisible(long row)
{
    const long top = RowTop(row);
    return top < Height() && top > 1 - m_nRowHeight ? 1 : 0;
}

// Scrolls by the least that brings the row in: a row above the top edge is aligned with the top,
// one reaching the bottom edge with the bottom. Row 20 of height 16 in a 100-pixel widget needs
// 320 + 16 - 100 = 236. If the content ends above the widget's bottom, the table goes back to its
// last full view; a row already in place causes no scroll and no notification.
long CTableWidget::EnsureRowVisible(long row, long redraw)
{
    const long content = ContentHeight();
    const long H = Height();
    long target = 0;
    if (content > H)
    {
        const long top = RowTop(row);
        if (top < 0)
            target = row * m_nRowHeight;
        else if (top + m_nRowHeight >= H)
            target = row * m_nRowHeight + m_nRowHeight - H;
        else if (RowTop(m_aRows.GetSize()) < H)
            target = content - H;
        else
            return 0;
    }
    return VScrollToPixelLocation(target, redraw);
}

// ---------------------------------------------------------------------------
// Keys

bool CTableWidget::HasKeyFocus()
{
    // The table's own window decides, so that a table in a palette takes
    // keys when it holds that palette's focus.
    CBackdrop* backdrop = Backdrop();
    return m_pParent && m_pParent->ChildWithFocus() == this && backdrop && backdrop->FocusWidget() == this;
}

long CTableWidget::KeyDown(CWidget*& handled, uint32_t key)
{
    if (handled || !HasKeyFocus())
        return 0;
    // With Control held only A is taken, and it counts as handled even when multiple selection is
    // off; other combinations stay unhandled for whoever comes next.
    if (Control())
    {
        if (key != 'A' && key != 'a')
            return 0;
        if (m_fMultiSelect)
            if (long r = SelectAllRows(1, 1))
                return r;
        handled = this;
        return 0;
    }
    // The range test relies on the movement keys having consecutive codes from kKeyLeft to
    // kKeyPageDown.
    if (key >= kKeyLeft && key <= kKeyPageDown)
        return MovementKey(key);
    if (key == kKeyStateReturn || key == kCharReturn)
    {
        // Return acts as a click in column 0 of each selected row. The row count is read again on
        // each pass, since an owner may change the rows while answering. A nonzero answer ends the
        // loop and is returned, leaving the key unhandled.
        for (long k = 0; k < m_aRows.GetSize(); ++k)
        {
            if (!m_aRows[k]->m_fSelected)
                continue;
            const SCellAddress cell{0, int32_t(k)};
            if (long r = SendMessage(msgTableCellClicking, uint64_t(uintptr_t(&cell))))
                return r;
            if (long r = SendMessage(msgTableCellClicked, uint64_t(uintptr_t(&cell))))
                return r;
        }
        handled = this;
    }
    return 0;
}

long CTableWidget::MovementKey(uint32_t key)
{
    const long count = m_aRows.GetSize();
    if (count == 0)
        return 0;
    // Movement starts from the first selected row, or from row 0 when none is selected, so Down
    // without a selection lands on row 1.
    const long first = GetSelectedRow(0);
    const long c = first < 0 ? 0 : first;
    const long n = GetSelectedRowCount();
    const long P = m_nRowHeight > 0 ? Height() / m_nRowHeight : 0;
    long row = c;
    switch (key)
    {
    case kArrowUp:
        row = c - 1;
        break;
    case kArrowDown:
        row = c + 1;
        break;
    case kKeyHome:
        row = 0;
        break;
    case kKeyEnd:
        row = count - 1;
        break;
    case kKeyPageUp:
        // Paging keeps one row in common, as the page scrolls do: with 6 rows to a page, row 10
        // goes up to 5 and down to 15. The clamp below catches both ends and needs the count above
        // 0, which the early return ensures.
        row = c + 1 - P;
        break;
    case kKeyPageDown:
        row = c + P - 1;
        break;
    default:
        break;
    }
    row = std::clamp<long>(row, 0, count - 1);
    // Scrolled without a redraw, because selecting the row just after redraws with both changes.
    if (long r = EnsureRowVisible(row, 0))
        return r;
    if (long r = SelectSingleRow(row, 1))
        return r;
    // The count matters too: shrinking several selected rows to one, or selecting where nothing
    // was selected, is a change even if the row is the same.
    if (row != c || n != 1)
        return SendMessage(msgTableSelectionChanged, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// The pointer

long CTableWidget::ButtonDownL(CWidget*& handled, gCPoint& point)
{
    handled = this;
    const SCellAddress cell{int32_t(ColumnAtXPos(point.x)), int32_t(RowAtYPos(point.y))};
    // The owner is asked before anything changes. The answer 2 refuses the press quietly and
    // becomes 0; other nonzero answers are passed on. The address points at a local, so it holds
    // only during the call.
    if (long r = SendMessage(msgTableCellClicking, uint64_t(uintptr_t(&cell))))
        return r == 2 ? 0 : r;
    // Tested after the owner has answered, against the sizes as they are now, so a row removed in
    // the meantime is not indexed.
    const bool inside = cell.column >= 0 && cell.column < m_aColumns.GetSize() && cell.row >= 0 &&
                        cell.row < m_aRows.GetSize();
    // A press outside the cells clears the selection and ends without a clicked notification.
    if (!inside)
    {
        if (long r = SelectAllRows(0, 1))
            return r;
        return SendMessage(msgTableSelectionChanged, 0);
    }
    if (m_fAutoSelectRow)
    {
        long r = 0;
        if (!Control())
            r = SelectSingleRow(cell.row, 1);
        else if (m_fMultiSelect)
        {
            // Control toggles the one row and leaves the others alone. The row must be rendered
            // again, not just redrawn, because selected text uses its own attributes and is stored
            // in the overlay.
            CRowData* row = m_aRows[cell.row];
            row->m_fSelected = row->m_fSelected ? 0 : 1;
            r = RebuildRow(cell.row, 1);
        }
        else
            r = SelectRow(cell.row, 1);
        if (r)
            return r;
        // Sent before the clicked notification, so an owner reacting to the click already finds
        // the new selection.
        if (long s = SendMessage(msgTableSelectionChanged, 0))
            return s;
    }
    return SendMessage(msgTableCellClicked, uint64_t(uintptr_t(&cell)));
}

long CTableWidget::MouseWheel(CWidget*& handled, gCPoint delta, gCPoint&)
{
    CBackdrop* backdrop = Backdrop();
    CWidget* over = backdrop ? backdrop->WidgetRollover() : nullptr;
    // A different widget under the pointer that can take the focus keeps the wheel to itself;
    // otherwise the table scrolls even when the pointer is elsewhere.
    if (over && over != this && over->CanGetFocus())
        return 0;
    const long step = long(m_nWheelScrollLines) * m_nRowHeight;
    handled = this;
    // Only the sign of the delta counts, not its size: each event moves by the same step, 4 lines
    // of 16 or 64 pixels with the defaults.
    return VScrollToPixelLocation(delta.y <= 0 ? m_nScrollY + step : m_nScrollY - step, 1);
}

long CTableWidget::RolloverRowUnderCursor()
{
    CBackdrop* backdrop = Backdrop();
    if (!backdrop || backdrop->WidgetRollover() != this || !CAppBase::m_pApp)
        return kNoRow;
    gCPoint at = CAppBase::m_pApp->CursorLoc();
    DesktopToLocal(at);
    return RowAtYPos(at.y);
}

uint64_t CTableWidget::HeartbeatDue(uint64_t)
{
    // The same comparison as in Heartbeat, so a beat is asked for just when it would have
    // something to change.
    return m_fAutoRollover && RolloverRowUnderCursor() != m_nRolloverRow ? CIdleBeat::kNow : CIdleBeat::kNever;
}

long CTableWidget::Heartbeat()
{
    if (!m_fAutoRollover)
        return 0;
    const long row = RolloverRowUnderCursor();
    if (row == m_nRolloverRow)
        return 0;
    (void)InvalidateArea(RowBand(m_nRolloverRow), 0); // the highlight follows at the latest with the next
    // RenderArea compares rows with this field, so it must change before the redraw that the next
    // call asks for; otherwise the old row would be lit again.
    m_nRolloverRow = int32_t(row);
    return InvalidateArea(RowBand(row), 1);
}

long CTableWidget::SetAutoRollover(long on, long redraw)
{
    m_fAutoRollover = on ? 1 : 0;
    long r = 0;
    // The lit band is invalidated while its row is still known. Switching on draws nothing here;
    // the next heartbeat finds the row.
    if (!on)
        r = InvalidateArea(RowBand(m_nRolloverRow), redraw);
    m_nRolloverRow = kNoRow;
    return r;
}

long CTableWidget::SetRolloverColour(CPixel colour, long redraw)
{
    m_pxRollover = colour;
    // Forgetting the row makes HeartbeatDue see a difference again, so the row under the pointer
    // is lit afresh in the new colour.
    m_nRolloverRow = kNoRow;
    return redraw ? PassRedraw() : 0;
}
