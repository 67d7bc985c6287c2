// The rich-text editor's content, settings, position conversions, row
// queries and scrolling. Layout and shadows are in CRichTextWidgetLayout.cpp,
// drawing and the caret in CRichTextWidgetDraw.cpp, editing and styles in
// CRichTextWidgetEdit.cpp and CRichTextWidgetStyles.cpp, input in
// CRichTextWidgetInput.cpp.
#include "CRichTextWidget.h"

#include <algorithm>

#include "MessageIds.h"
#include "gCCmdTarget.h"

namespace
{
// The stop of a row's stops (x positions, the first taken as 0)
// nearest to x, the later of two as near; the last when x lies past them.
long NearestStop(const gCArray<long>& stops, long x)
{
    const long n = stops.GetSize();
    // The stops must ascend, as the first one not left of x decides between itself and its
    // predecessor. With stops 0, 10, 20 and x 5 both are 5 away, so >= picks stop 1. Without stops
    // the result is 0.
    for (long i = 1; i < n; ++i)
    {
        const long xi = stops[i];
        if (xi < x)
            continue;
        const long p = i == 1 ? 0 : stops[i - 1];
        return std::labs(p - x) >= std::labs(xi - x) ? i : i - 1;
    }
    return std::max<long>(n - 1, 0);
}
} // namespace

CRichTextWidget::CRichTextWidget()
{
    // Keys, the heartbeat, the pointer and the wheel; no timer, and messages
    // reach the PassMessage override without the bit.
    m_nEventsHandled = kEventKeys | kEventHeartbeat | kEventMouseMove | kEventButtonL | kEventButtonM |
                       kEventButtonR | kEventMouseWheel;
    m_pxClientColour = CPixel(0x00FFFFFFu);
    m_cpPending.m_rSize = 16.0f;
}

CRichTextWidget::~CRichTextWidget()
{
    // The target is not owned, so the pointer is dropped and nothing is deleted.
    m_pTarget = nullptr;
}

long CRichTextWidget::SetBlinkRate(long ms)
{
    m_ttBlink.m_rPeriod = float(ms);
    return 0;
}

// ---------------------------------------------------------------------------
// Content

long CRichTextWidget::SetText(const gCString& text, long redraw)
{
    (void)Caret(0, 0); // only invalidates
    // The old text goes first, so that the insertion at index 0 makes up the whole content instead
    // of preceding what was there.
    m_rtText.Reset();
    if (long r = m_rtText.Insert(text.c_str(), 0))
        return r;
    // Both ends go to the origin before the layout: equal points mean no selection, and the old
    // ones could name rows the new text lacks.
    m_ptCaret = m_ptSelEnd = gCPoint();
    // Rows need a width to wrap at. Without one, and with auto size off, m_aRows stays as it was.
    if (m_rcClient.Width() > 0 || m_fAutoSize)
        if (long r = RebuildAllRows())
            return r;
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::SetText(const CRichText& text, long redraw)
{
    (void)Caret(0, 0); // only invalidates
    // RichText() hands out the widget's own text, so an owner can change it in place and pass it
    // back. The copy is then skipped, but the caret still returns to the start and the rows are
    // rebuilt.
    if (&text != &m_rtText)
        if (long r = m_rtText.SetText(text))
            return r;
    m_ptCaret = m_ptSelEnd = gCPoint();
    if (m_rcClient.Width() > 0 || m_fAutoSize)
        if (long r = RebuildAllRows())
            return r;
    return redraw ? PassRedraw() : 0;
}

const char16_t* CRichTextWidget::Text() const
{
    return m_rtText.Text();
}

long CRichTextWidget::RescaleText(float factor, long redraw)
{
    (void)Caret(0, 0); // only invalidates
    if (long r = m_rtText.RescaleText(factor))
        return r;
    if (m_rcClient.Width() > 0 || m_fAutoSize)
        if (long r = RebuildAllRows())
            return r;
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::RecalcAllRows()
{
    // RecalcRows begins at the row above the first of caret and anchor, so with the caret on row 7
    // and the anchor on row 9 it would keep the upper rows. Row 0 forces a start at the top; the
    // real row is put back even when the layout fails.
    const int32_t caretRow = m_ptCaret.y;
    m_ptCaret.y = 0;
    const long r = RecalcRows();
    m_ptCaret.y = caretRow;
    return r;
}

long CRichTextWidget::SetBorders(const gCRRect& borders, long redraw)
{
    m_rcBorders = borders;
    return AfterLayoutChange(redraw);
}

long CRichTextWidget::SetUseCustomRenderData(long use, long redraw)
{
    const int32_t flag = use ? 1 : 0;
    // Both sides are 0 or 1, so passing 2 while the setting is on counts as no change. That
    // returns before the relayout and also without the requested redraw.
    if (flag == m_fUseCustomRenderData)
        return 0;
    m_fUseCustomRenderData = flag;
    const gCPoint caret = m_ptCaret;
    m_ptCaret = gCPoint();
    const long r = RecalcRows();
    m_ptCaret = caret;
    if (r)
        return r;
    // The layout ran with the caret at the origin, so the stop arrays are filled again now that it
    // is back on its real row.
    if (long c = CalcCharacterPositions())
        return c;
    (void)EnsureRowVisible(m_ptCaret.y, 0);
    (void)InvalidateClient(0);
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::SetWheelScrollLines(long lines)
{
    m_nWheelScrollLines = int32_t(lines);
    return 0;
}

long CRichTextWidget::SendMessage(uint32_t id, uint64_t value)
{
    // Without a target the answer is 0, which callers such as VScrollToPixelLocation take as
    // success.
    return m_pTarget ? m_pTarget->Message(id, this, value) : 0;
}

// ---------------------------------------------------------------------------
// Shadow settings: a change marks every mask stale for the next drawing.

long CRichTextWidget::SetUseShadow(long use, long redraw)
{
    const int32_t flag = use ? 1 : 0;
    // Only a real change makes the masks stale, while a requested redraw happens either way. The
    // other shadow setters follow the same pattern.
    if (flag != m_fUseShadow)
    {
        m_fUseShadow = flag;
        m_fShadowsDirty = 1;
    }
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::SetShadowOffset(gCPoint offset, long redraw)
{
    if (offset != m_ptShadowOffset)
    {
        m_ptShadowOffset = offset;
        m_fShadowsDirty = 1;
    }
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::SetShadowColour(CPixel colour, long redraw)
{
    if (colour.Value() != m_pxShadowColour.Value())
    {
        m_pxShadowColour = colour;
        m_fShadowsDirty = 1;
    }
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::SetShadowOpacity(long opacity, long redraw)
{
    if (opacity != m_nShadowOpacity)
    {
        m_nShadowOpacity = int32_t(opacity);
        m_fShadowsDirty = 1;
    }
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::SetShadowRadius(float radius, long redraw)
{
    if (radius != m_rShadowRadius)
    {
        m_rShadowRadius = radius;
        m_fShadowsDirty = 1;
    }
    return redraw ? PassRedraw() : 0;
}

// ---------------------------------------------------------------------------
// Positions

void CRichTextWidget::SelectionBounds(long& lo, long& hi) const
{
    // The comparison is made on character indexes, as the caret may lie before or after the
    // anchor. Without a selection lo equals hi.
    const long a = CharIndexFromRowPos(m_ptCaret), b = CharIndexFromRowPos(m_ptSelEnd);
    lo = std::min(a, b);
    hi = std::max(a, b);
}

long CRichTextWidget::CaretPos()
{
    return CharIndexFromRowPos(m_ptCaret);
}

long CRichTextWidget::CharIndexFromRowPos(gCPoint point) const
{
    const long rows = m_aRows.GetSize();
    const long L = TextLength();
    if (rows == 0 || L == 0)
        return 0;
    const long row = std::clamp<long>(point.y, 0, rows - 1);
    const long first = m_aRows[row].m_nFirstChar;
    const long end = row + 1 < rows ? m_aRows[row + 1].m_nFirstChar : L;
    // An x past the row's end is cut to the next row's first character, or to the text's end in
    // the last row. With rows starting at 0 and 10 and 14 characters, (25, 0) gives 10 and (25, 1)
    // gives 14. Only the upper side is limited, so x must not be negative.
    return first + std::min<long>(end - first, point.x);
}

gCPoint CRichTextWidget::PosFromCharIndex(long index) const
{
    const long rows = m_aRows.GetSize();
    if (rows == 0)
        return gCPoint(int32_t(index), 0);
    long row = 0;
    // Searching from the last row gives an index on a row boundary to the later row: with rows
    // starting at 0 and 10, index 10 becomes (0, 1). CharIndexFromRowPos maps both (10, 0) and (0,
    // 1) to 10, so a round trip can change the point.
    for (long r = rows - 1; r >= 0; --r)
        if (m_aRows[r].m_nFirstChar <= index)
        {
            row = r;
            break;
        }
    return gCPoint(int32_t(index - m_aRows[row].m_nFirstChar), int32_t(row));
}

long CRichTextWidget::RowAtYPos(long y) const
{
    if (y < -m_nScrollY)
        return -1;
    const long rows = m_aRows.GetSize();
    for (long r = 0; r < rows; ++r)
        if (y + m_nScrollY < long(m_aRows[r].m_nTop) + m_aRows[r].m_nHeight)
            return r;
    // Below the content the last row answers. Without rows this is -1, the same as above the
    // content.
    return rows - 1;
}

long CRichTextWidget::CharIndexAtXPosOnCurrentRow(long x) const
{
    // This does not round as NearestStop does: with stops 0, 10, 20 an x of 19 gives stop 1, not
    // 2. The scan runs to the end, so of stops sharing one x the last wins.
    long stop = -1;
    for (long k = 0; k < m_aCaretRowX.GetSize(); ++k)
        if (m_aCaretRowX[k] <= x)
            stop = k;
    return stop;
}

long CRichTextWidget::CalcNewCaretXLoc(long x)
{
    // The caret's row must be set beforehand. Stop 0 serves as a placeholder while the first pass
    // fills m_aCaretRowX for that row; the nearest stop can only be looked up after that, and the
    // second pass runs with the final caret.
    m_ptCaret.x = 0;
    if (long r = CalcCharacterPositions())
        return r;
    m_ptCaret.x = int32_t(NearestStop(m_aCaretRowX, x));
    return CalcCharacterPositions();
}

long CRichTextWidget::CalcNewSelEndXLoc(long x)
{
    m_ptSelEnd.x = 0;
    if (long r = CalcCharacterPositions())
        return r;
    // The anchor has its own stop array, since it may be on another row than the caret.
    m_ptSelEnd.x = int32_t(NearestStop(m_aSelEndRowX, x));
    return CalcCharacterPositions();
}

// ---------------------------------------------------------------------------
// Row queries

long CRichTextWidget::RowTop(long row) const
{
    if (row < 0 || row >= m_aRows.GetSize())
        return 0;
    return m_aRows[row].m_nTop - m_nScrollY;
}

long CRichTextWidget::RowBottom(long row) const
{
    if (row < 0 || row >= m_aRows.GetSize())
        return 0;
    // The result is the row's last pixel line, not the line after it: top 40, height 20 and scroll
    // 10 give RowTop 30 and RowBottom 49.
    return long(m_aRows[row].m_nTop) + m_aRows[row].m_nHeight - m_nScrollY - 1;
}

long CRichTextWidget::ContentSize() const
{
    if (m_aRows.IsEmpty())
        return 0;
    // Rows are stacked from 0 and include the borders, so the last row's bottom edge is the height
    // of the whole content.
    const CRowData& last = m_aRows[m_aRows.GetSize() - 1];
    return long(last.m_nTop) + last.m_nHeight;
}

long CRichTextWidget::IsRowVisible(long row) const
{
    if (row < 0 || row >= m_aRows.GetSize())
        return 0;
    const long top = m_aRows[row].m_nTop - m_nScrollY;
    // The two edges differ: one pixel line showing at the bottom of the view makes a row visible,
    // but one line left at the top does not.
    return top < m_rcClient.Height() && top + m_aRows[row].m_nHeight > 1 ? 1 : 0;
}

CRichTextWidget::CRowData* CRichTextWidget::Row(long row)
{
    if (m_aRows.IsEmpty())
        return nullptr;
    // The pointer leads into the array's own storage, so do not keep it across a layout.
    return m_aRows.GetData() + std::clamp<long>(row, 0, m_aRows.GetSize() - 1);
}

const char16_t* CRichTextWidget::RowString(long row) const
{
    if (row < 0 || row >= m_aRows.GetSize())
        return nullptr;
    const long first = m_aRows[row].m_nFirstChar;
    if (first >= TextLength() || first < 0)
        return nullptr;
    // The string is not ended at the row's end but runs on through the rest of the text; take its
    // length from RowStringLength.
    return m_rtText.m_csText.c_str() + first;
}

long CRichTextWidget::RowStringLength(long row) const
{
    const long rows = m_aRows.GetSize();
    if (row < 0 || row >= rows)
        return 0;
    const long L = TextLength();
    const long first = m_aRows[row].m_nFirstChar;
    const long rest = std::max(0L, L - first);
    if (row == rows - 1)
        return rest;
    // The length reaches to the next row's first character, so a line end closing the row is
    // counted. The limit by rest keeps it within the text.
    return std::min<long>(m_aRows[row + 1].m_nFirstChar - first, rest);
}

// ---------------------------------------------------------------------------
// Scrolling

long CRichTextWidget::VScrollToPixelLocation(long y, long redraw)
{
    // The lower limit of 0 keeps the clamp's bounds in order when the content is shorter than the
    // view.
    const long range = std::max(0L, ContentSize() - m_rcClient.Height());
    m_nScrollY = int32_t(std::clamp(y, 0L, range));
    (void)InvalidateClient(0);
    // The target is told even when the offset did not move. A nonzero answer is returned and skips
    // the redraw, with the new offset already stored.
    if (long r = SendMessage(msgTableScrolled, 0))
        return r;
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::VScroll(float fraction, long redraw)
{
    // Not a number scrolls to the top.
    fraction = fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    const long content = ContentSize(), view = m_rcClient.Height();
    // The fraction covers content less view, so that 1 puts the content's end at the view's
    // bottom: content 500 in a view of 200 scrolls by 300 at most, and 0.5 means 150.
    const long offset = content > view ? R(fraction * float(content - view)) : 0;
    return VScrollToPixelLocation(offset, redraw);
}

long CRichTextWidget::VScroll(long a, long b, const gCPoint& p, long redraw)
{
    if (ContentSize() <= m_rcClient.Height() || p.y < 1)
        return VScrollToPixelLocation(0, redraw);
    // A track without length scrolls to the top rather than dividing by 0.
    const float span = float(a - b);
    // The track's length is a - b, and p.y is measured from the track's start: a 220, b 20 and p.y
    // 50 give 0.25. A negative length ends at 0 through the clamp.
    const float f = span != 0.0f ? float(p.y) / span : 0.0f;
    return VScroll(std::clamp(f, 0.0f, 1.0f), redraw);
}

long CRichTextWidget::VScrollUpOnePixel(long redraw)
{
    return VScrollToPixelLocation(long(m_nScrollY) - 1, redraw);
}

long CRichTextWidget::VScrollDownOnePixel(long redraw)
{
    return VScrollToPixelLocation(long(m_nScrollY) + 1, redraw);
}

long CRichTextWidget::VScrollUpOneLine(long)
{
    return 0;
}

long CRichTextWidget::VScrollDownOneLine(long)
{
    return 0;
}

long CRichTextWidget::VScrollUpOnePage(long)
{
    return 0;
}

long CRichTextWidget::VScrollDownOnePage(long)
{
    return 0;
}

long CRichTextWidget::VScrollToTop()
{
    return VScrollToPixelLocation(0, 1);
}

long CRichTextWidget::VScrollToBottom()
{
    return VScrollToPixelLocation(std::max(0L, ContentSize() - m_rcClient.Height()), 1);
}

float CRichTextWidget::GetVScrollPos() const
{
    const long view = m_rcClient.Height();
    if (ContentSize() < view || view <= 0)
        return 0.0f;
    // The unit is view heights, not the 0..1 that VScroll takes: offset 300 in a view of 200 gives
    // 1.5.
    return float(m_nScrollY) / float(view);
}

float CRichTextWidget::GetVScrollGripSize() const
{
    const long content = ContentSize();
    if (content <= 0)
        return 1.0f;
    return std::min(1.0f, float(m_rcClient.Height()) / float(content));
}

long CRichTextWidget::CalcGripHeight(long track) const
{
    const long content = ContentSize(), view = m_rcClient.Height();
    // Multiplying before the integer division keeps the precision: a track of 200 for view 200 and
    // content 500 gives a grip of 80.
    return content > view ? track * view / content : track;
}

long CRichTextWidget::CalcGripYPos(long track, long grip) const
{
    const long content = ContentSize(), view = m_rcClient.Height();
    if (content <= view)
        return 0;
    // The grip travels over track less grip while the offset travels over content less view: track
    // 200, grip 80 and offset 150 of 300 give 60. The early return above keeps the divisor
    // positive.
    return std::min(track - grip, (track - grip) * m_nScrollY / (content - view));
}

long CRichTextWidget::EnsureRowVisible(long row, long redraw)
{
    if (row < 0 || row >= m_aRows.GetSize())
        return 6;
    const long content = ContentSize(), view = m_rcClient.Height();
    if (content <= view)
        return VScrollToPixelLocation(0, redraw);
    const CRowData& r = m_aRows[row];
    const long top = r.m_nTop, bottom = long(r.m_nTop) + r.m_nHeight;
    if (top < m_nScrollY)
        return VScrollToPixelLocation(top, redraw);
    // A row ending exactly at the view's bottom also comes here; its target equals the present
    // offset, so nothing moves but the scroll message is sent.
    if (bottom - m_nScrollY >= view)
        return VScrollToPixelLocation(bottom - view, redraw);
    // The row is in view, but the content may have shrunk and left a gap below it. With content
    // 450, view 200 and offset 300 only 150 pixels are filled, so the offset goes back to 250.
    if (content - m_nScrollY < view)
        return VScrollToPixelLocation(content - view, redraw);
    return 0;
}
