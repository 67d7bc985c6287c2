// The multi-line editor's text model: rows and wrapping, positions, the
// caret's geometry and blink, and drawing. Editing, keys, the mouse and the
// clipboard are in CMLTxEdWidgetInput.cpp.
#include "CIdleBeat.h"
#include "CMLTxEdWidget.h"

#include <algorithm>
#include <cstdlib>

#include "CBackdrop.h"
#include "CImNav.h"
#include "InvertArea.h"
#include "MessageIds.h"

CMLTxEdWidget::CMLTxEdWidget()
{
    m_pxClientColour = CPixel(0xFFFFFFFFu);
    m_pxAltRow = CPixel(0xFFFFFFFFu);
    m_pxSelectBack = CPixel(0xA0000000u);
    m_nColumnEdgeBuffer = 8;
    // Both renderers get the same font: character positions are measured with the first alone and
    // used for selected text too.
    for (CTextRenderer* attributes : {&m_TextAttributes, &m_SelectedTextAttributes})
    {
        attributes->m_csFontName = gCString(u"Helvetica");
        attributes->m_rPointHeight = 14.0;
    }
    m_TextAttributes.m_pxColour = 0xFF000000u;
    m_SelectedTextAttributes.m_pxColour = 0xFFFFFFFFu;
    m_fUseTextShadow = 0;
    m_fAutoSelectRow = 0;
    m_fMultiSelect = 0;
    (void)EnableEvent(0xFFFFFFFFu, 0);
    m_fCanGetFocus = 1;
    (void)m_aCaretRowX.Add(0); // the lists hold at least the start of a row
    (void)m_aSelEndRowX.Add(0);
}

CMLTxEdWidget::~CMLTxEdWidget()
{
    m_pTarget = nullptr;
    FreeRows();
}

long CMLTxEdWidget::SetBlinkRate(long ms)
{
    m_ttBlink.m_rPeriod = float(ms);
    return 0;
}

long CMLTxEdWidget::ResetClickSeries()
{
    m_nClickCount = 0;
    return 0;
}

long CMLTxEdWidget::SetText(const char16_t* text, long redraw)
{
    // The caret's old place is invalidated while the rows and its position still belong to the old
    // text.
    if (long r = Caret(0, 0))
        return r;
    m_csText = gCString(text ? text : u"");
    // Breaks are kept as \r, the character RenderCell looks for to tell that a row ends a
    // paragraph.
    m_csText.Replace(u'\n', u'\r');
    m_ptCaret = m_ptSelEnd = gCPoint(0, 0);
    if (Width() > 0)
    {
        if (long r = RebuildAllRows())
            return r;
    }
    else
    {
        // Rows of the old text would index past the new one; the first size
        // change wraps the new text.
        FreeRows();
        (void)CalcCharacterPositions(); // without rows nothing is measured
    }
    return redraw ? PassRedraw() : 0;
}

long CMLTxEdWidget::HideCaret(long redraw)
{
    // 0 is the shown state and 1 the hidden one: RenderArea draws the caret only at 0.
    m_nBlinkValue = 1;
    return redraw ? InvalidateClient(1) : 0;
}

long CMLTxEdWidget::ShowCaretNow(long)
{
    m_ttBlink.m_timTimer.StartTimer();
    m_ttBlink.m_fRunning = 1;
    m_nBlinkValue = 0;
    return InvalidateClient(1);
}

// ---------------------------------------------------------------------------
// Rows and positions

long CMLTxEdWidget::RowStart(long row) const
{
    // A row's m_nID is the index of its first character in m_csText, written by RecalcRows. Unless
    // the table is empty, the row must exist.
    return m_aRows.IsEmpty() ? 0 : long(m_aRows[row]->m_nID);
}

long CMLTxEdWidget::RowEnd(long row) const
{
    return row >= LastRow() ? TextLength() : RowStart(row + 1);
}

gCString CMLTxEdWidget::RowString(long row)
{
    if (m_aRows.IsEmpty() || row < 0 || row > LastRow())
        return gCString();
    const long start = RowStart(row);
    // The character before the next row's start is left out, a break or the last character of a
    // wrapped row. In "ab\rcd" row 1 starts at 3, so row 0 is "ab" here and "ab\r" in
    // RowWithBreak.
    const long end = row == LastRow() ? TextLength() : RowEnd(row) - 1;
    return m_csText.GetMid(start, std::max<long>(end - start, 0));
}

gCString CMLTxEdWidget::RowWithBreak(long row) const
{
    const long start = RowStart(row);
    return m_csText.GetMid(start, std::max<long>(RowEnd(row) - start, 0));
}

long CMLTxEdWidget::CharIndexFromRowPos(const gCPoint& point)
{
    if (m_aRows.IsEmpty())
        return 0;
    const long row = std::clamp<long>(point.y, 0, LastRow());
    const long start = RowStart(row);
    return start + std::clamp<long>(point.x, 0, RowEnd(row) - start);
}

gCPoint CMLTxEdWidget::PosFromCharIndex(long index)
{
    // Searched from the bottom, so an index on a boundary belongs to the lower row: 3 in "ab\rcd"
    // gives column 0 of row 1, not column 3 of row 0.
    for (long r = LastRow(); r >= 0; --r)
        if (RowStart(r) <= index)
            return gCPoint(int32_t(index - RowStart(r)), int32_t(r));
    return gCPoint(int32_t(index), 0);
}

long CMLTxEdWidget::CaretPos()
{
    return CharIndexFromRowPos(m_ptCaret);
}

long CMLTxEdWidget::RecalcRows()
{
    const long oldLast = LastRow();
    // The row above the caret's is laid out anew too, because an edit may let a word move up. With
    // the caret on row 3, k is 2: rows 0 and 1 stay, and wrapping resumes from the start of row 1
    // to find where row 2 begins.
    const long k = std::min<long>(std::max<long>(m_ptCaret.y - 1, 0), m_aRows.GetSize());
    for (long r = k; r < m_aRows.GetSize(); ++r)
        (void)KillRow(m_aRows[r]); // freeing cannot fail
    // KillRow frees the rows but leaves their entries, so they are taken out here before AddRow
    // appends.
    m_aRows.RemoveAt(k, m_aRows.GetSize() - k);
    long e = 0;
    if (k == 0)
    {
        if (long r = AddRow(0))
            return r;
        m_aRows[0]->m_nID = 0;
    }
    else
        e = RowStart(k - 1);
    const long usable = (m_aColumns.GetSize() == 1 ? Width() : m_aColumns[0].m_nWidth) - m_nColumnEdgeBuffer;
    const long L = TextLength();
    const char16_t* text = m_csText.c_str();
    while (e < L)
    {
        // Each turn finds the start of the next row. In "ab\rcd" with room enough, e goes from 0
        // to the break at 2, a row is added and starts at 3; the next turn reaches the end. A text
        // that ends in a break gets an empty last row.
        if (text[e] != u'\r' && text[e] != u'\n')
        {
            // At least one character is taken, so that a column narrower than a character cannot
            // stall the loop.
            e += std::max<long>(1, m_TextAttributes.CalcBreakCharPos(text + e, usable));
            if (e >= L)
                break;
        }
        if (long r = AddRow(0))
            return r;
        if (text[e] == u'\r' || text[e] == u'\n')
            ++e;
        m_aRows[LastRow()]->m_nID = uint32_t(e);
    }
    // The band reaches down to the lower of the old and new last rows, so that rows which have
    // gone are wiped from the view as well.
    const long lowest = std::max(oldLast, LastRow());
    const gCRect band = gCRect(0, int32_t(RowTop(k)), Width(), int32_t(RowTop(lowest) + m_nRowHeight))
                            .Intersection(LocalRect());
    if (long r = InvalidateOverlay(band))
        return r;
    (void)InvalidateArea(band, 0); // shown with the next redraw
    return 0;
}

long CMLTxEdWidget::RebuildAllRows()
{
    // Both ends are held as character indexes, since rows and columns lose their meaning once the
    // text is wrapped anew.
    const long caret = CharIndexFromRowPos(m_ptCaret);
    const long anchor = CharIndexFromRowPos(m_ptSelEnd);
    // With the caret on row 0, RecalcRows drops every row and wraps the whole text.
    m_ptCaret = m_ptSelEnd = gCPoint(0, 0);
    if (long r = CalcCharacterPositions())
        return r;
    if (long r = RecalcRows())
        return r;
    m_ptCaret = PosFromCharIndex(caret);
    m_ptSelEnd = PosFromCharIndex(anchor);
    if (long r = CalcCharacterPositions())
        return r;
    return EnsureRowVisible(m_ptCaret.y, 0);
}

long CMLTxEdWidget::MeasureRow(long row, long n, gCArray<long>& x)
{
    // A row of n characters has n + 1 boundaries, from 0 before the first to the end of the last.
    // The break measured below adds one more, which is not copied.
    if (x.SetSize(n + 1, -1))
        return 5;
    x.GetData()[0] = 0;
    if (n == 0)
        return 0;
    // Measured with the break character, so that the last boundary of a
    // wrapped row sits where the drawing leaves it.
    const gCString text = RowWithBreak(row);
    gCArray<long> all;
    if (all.SetSize(text.GetLength() + 1, -1))
        return 5;
    if (long r = m_TextAttributes.CharPositions(text, all.GetData(), 0))
        return r;
    for (long i = 0; i <= n; ++i)
        x.GetData()[i] = all[i];
    return 0;
}

long CMLTxEdWidget::CalcCharacterPositions()
{
    if (m_aRows.IsEmpty())
    {
        m_ptCaret = m_ptSelEnd = gCPoint(0, 0);
        if (m_aCaretRowX.SetSize(1, -1) || m_aSelEndRowX.SetSize(1, -1))
            return 5;
        m_aCaretRowX.GetData()[0] = m_aSelEndRowX.GetData()[0] = 0;
        return 0;
    }
    // Both positions are pulled into the rows before their lists are measured. CaretRect and X
    // index these lists by column without a check, so this must run whenever the caret, the
    // selection's end or the text has changed.
    m_ptCaret.y = int32_t(std::clamp<long>(m_ptCaret.y, 0, LastRow()));
    const long n = RowString(m_ptCaret.y).GetLength();
    m_ptCaret.x = int32_t(std::clamp<long>(m_ptCaret.x, 0, n));
    if (m_aRows.GetSize() == 1 && TextLength() == 0)
    {
        m_ptSelEnd = m_ptCaret;
        if (m_aCaretRowX.SetSize(1, -1) || m_aSelEndRowX.SetSize(1, -1))
            return 5;
        m_aCaretRowX.GetData()[0] = m_aSelEndRowX.GetData()[0] = 0;
        return 0;
    }
    if (long r = MeasureRow(m_ptCaret.y, n, m_aCaretRowX))
        return r;
    m_ptSelEnd.y = int32_t(std::clamp<long>(m_ptSelEnd.y, 0, LastRow()));
    const long m = RowString(m_ptSelEnd.y).GetLength();
    m_ptSelEnd.x = int32_t(std::clamp<long>(m_ptSelEnd.x, 0, m));
    // On a shared row the caret's list is copied instead of being measured twice.
    if (m_ptSelEnd.y == m_ptCaret.y)
        return m_aSelEndRowX.Copy(m_aCaretRowX);
    return MeasureRow(m_ptSelEnd.y, m, m_aSelEndRowX);
}

namespace
{
// The column of the boundaries nearest to x: the first that reaches x, or
// the one before it when that is strictly nearer; the last when none does.
long NearestColumn(const gCArray<long>& x, long at)
{
    const long n = x.GetSize() - 1;
    // With boundaries 0, 10 and 20, a position of 4 gives column 0, 5 is a tie and gives 1, and 30
    // gives 2.
    for (long i = 1; i <= n; ++i)
        if (x[i] >= at)
            return std::labs(at - x[i - 1]) < std::labs(x[i] - at) ? i - 1 : i;
    return std::max<long>(n, 0);
}
} // namespace

long CMLTxEdWidget::CalcNewCaretXLoc(long x)
{
    // The old column means nothing on a new row. It is zeroed, the row's boundaries are measured,
    // and the column is then looked up among them.
    m_ptCaret.x = 0;
    if (long r = CalcCharacterPositions())
        return r;
    m_ptCaret.x = int32_t(NearestColumn(m_aCaretRowX, x - RowJustificationOffset()));
    return 0;
}

long CMLTxEdWidget::CalcNewSelEndXLoc(long x)
{
    m_ptSelEnd.x = 0;
    if (long r = CalcCharacterPositions())
        return r;
    m_ptSelEnd.x = int32_t(NearestColumn(m_aSelEndRowX, x - RowJustificationOffset()));
    return 0;
}

long CMLTxEdWidget::RowJustificationOffset()
{
    const long justify = Justification(0);
    if (justify == CTextRenderer::eJustifyLeft || m_aRows.IsEmpty() || m_ptCaret.y < 0 ||
        m_ptCaret.y > LastRow() || TextLength() == 0)
        return 0;
    const long width = m_TextAttributes.CalcTextWidth(RowWithBreak(m_ptCaret.y));
    // A row that cannot be measured cannot be placed either: it stays left.
    if (width < 0)
        return 0;
    // The room left over beside the caret's row: width 300, edge buffer 8 and text 100 leave 184,
    // so a centred row starts 92 further right and a right-justified one 184.
    const long f = Width() - (2 * m_nColumnEdgeBuffer + width);
    return justify == CTextRenderer::eJustifyCentre ? f / 2 : f;
}

long CMLTxEdWidget::X(long column, const gCArray<long>& x)
{
    return RowJustificationOffset() + m_nColumnEdgeBuffer + x[column];
}

// ---------------------------------------------------------------------------
// The caret

void CMLTxEdWidget::CaretRect(gCRect& rect)
{
    const long column = m_ptCaret.x;
    // Past column 0 the two-pixel caret stands astride the boundary: with edge buffer 8 and a
    // boundary at 40 it covers 47 and 48. At column 0 it starts at the edge buffer.
    const long x = RowJustificationOffset() + m_nColumnEdgeBuffer + (column == 0 ? 0 : m_aCaretRowX[column] - 1);
    const long top = RowTop(m_ptCaret.y);
    rect = gCRect(int32_t(x), int32_t(top), int32_t(x + 2), int32_t(top + m_nRowHeight - 1));
}

long CMLTxEdWidget::Caret(long restart, long redraw)
{
    // A restart leaves the blink value to a later heartbeat; without one the caret is set to shown
    // at once. Its rect is invalidated either way.
    if (restart)
    {
        m_ttBlink.m_timTimer.StartTimer();
        m_ttBlink.m_fRunning = 1;
    }
    else
        m_nBlinkValue = 0;
    gCRect rect;
    CaretRect(rect);
    return InvalidateArea(rect, redraw);
}

bool CMLTxEdWidget::IsEditorFocus()
{
    CBackdrop* backdrop = Backdrop();
    return backdrop && backdrop->FocusWidget() == this;
}

uint64_t CMLTxEdWidget::HeartbeatDue(uint64_t)
{
    return IsEditorFocus() ? CIdleBeat::kNow : CIdleBeat::kNever;
}

long CMLTxEdWidget::Heartbeat()
{
    if (!IsEditorFocus())
        return 0;
    // Only every sixteenth beat with the focus looks at the blink timer.
    if (++m_nHeartbeatCount % 16 != 0)
        return 0;
    const int32_t value = int32_t(m_ttBlink.m_fRunning ? m_ttBlink.CalcVal() : m_ttBlink.m_rEnd);
    if (value == m_nBlinkValue)
        return 0;
    // Stored before the redraw, which reads it to decide whether to draw the caret.
    m_nBlinkValue = value;
    gCRect rect;
    CaretRect(rect);
    return InvalidateArea(rect, 1);
}

// ---------------------------------------------------------------------------
// Drawing

long CMLTxEdWidget::RenderCell(long row, long column, const gCRect& clip)
{
    if (row < 0 || row > LastRow() || column != 0 || m_aimContent.IsEmpty() || m_aimCell.IsEmpty())
        return 0;
    CImage* content = m_aimContent[0];
    const long t = RowTop(row), l = ColumnLeft(0), cw = m_aimCell[0]->GetWidth();
    const gCRect cell(int32_t(std::max<long>(l, clip.left)), int32_t(std::max<long>(t, clip.top)),
                      int32_t(std::min<long>(l + cw, clip.right)),
                      int32_t(std::min<long>(t + m_nRowHeight, clip.bottom)));
    if (cell.IsEmpty())
        return 0;
    long justify = long(m_TextAttributes.m_eJustify);
    const gCString text = RowWithBreak(row);
    // A fully justified row that ends a paragraph, or the text, is placed like a left one, which
    // changes only x0 below.
    if (justify == kJustifyFull && (row == LastRow() || (text.GetLength() > 0 && text[text.GetLength() - 1] == u'\r')))
        justify = CTextRenderer::eJustifyLeft;
    m_TextAttributes.m_ptOrigin = m_aColumns[0].m_ptContentsOffset;
    content->Zero();
    if (long r = m_TextAttributes.RenderText(text, content, 0))
        return r;
    if (long r = RenderFades(content, m_aColumns[0]))
        return r;
    if (m_fUseTextShadow)
        return DoShadow(0, cell, l, t);
    // With an edge buffer of 8, left starts at 8, centred at 4, right and full at 0.
    const long x0 = justify == CTextRenderer::eJustifyLeft                              ? m_nColumnEdgeBuffer
                    : justify == CTextRenderer::eJustifyRight || justify == kJustifyFull ? 0
                                                                                         : m_nColumnEdgeBuffer / 2;
    return CopyContent(0, cell, l, t, x0);
}

long CMLTxEdWidget::RenderArea(const gCRect& area, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    const uint32_t w = opacity + 1;
    const auto band = [&](CPixel c) { return m_fOpaqueBlit ? CPixel(c.Value() | 0xFF000000u) : Scaled(c, w); };
    const CPixel odd = band(m_pxClientColour), even = band(m_pxAltRow), selection = band(m_pxSelectBack);
    const CPixel textColour = Scaled(CPixel(m_SelectedTextAttributes.m_pxColour), w);
    CImNav dst(image, &area);
    if (!dst.IsLocked())
        return 5;
    CImNav over(&m_imOverlay, &area);
    if (m_imOverlay.HasPixels() && !over.IsLocked())
        return 5;
    const bool selecting = HasSelection() && m_fActive;
    // Puts the two ends in text order, whichever way the selection was made. With the caret at row
    // 2 column 5 and the other end at row 4 column 1, row 2 is selected from column 5 to the
    // widget's edge, row 3 whole and row 4 up to column 1.
    const bool caretFirst = m_ptCaret.y < m_ptSelEnd.y || (m_ptCaret.y == m_ptSelEnd.y && m_ptCaret.x < m_ptSelEnd.x);
    const long lo = std::min(m_ptCaret.y, m_ptSelEnd.y), hi = std::max(m_ptCaret.y, m_ptSelEnd.y);
    // The column of the selection's end on row lo and on row hi.
    const long loColumn = caretFirst ? m_ptCaret.x : m_ptSelEnd.x;
    const long hiColumn = caretFirst ? m_ptSelEnd.x : m_ptCaret.x;
    // Positions are measured only for the rows of the caret and the selection's end, which are
    // exactly lo and hi; rows between them need none.
    const auto listFor = [&](long row) -> const gCArray<long>&
    { return row == m_ptCaret.y ? m_aCaretRowX : m_aSelEndRowX; };
    const CPixel::BlendProcType blend = CPixel::m_pBlendProc;
    for (int32_t j = 0; j < dst.m_nHeight; ++j)
    {
        const long y = area.top + j;
        // All rows here are equally high, so a division finds the row. Without a height -1 matches
        // no selected row.
        const long r = m_nRowHeight > 0 ? (m_nScrollY + y) / m_nRowHeight : -1;
        const CPixel colour = (r & 1) ? odd : even;
        long from = 0, to = 0; // selected columns [from, to) of the widget
        if (selecting && r >= lo && r <= hi)
        {
            if (r > lo && r < hi)
                to = Width();
            else if (lo == hi)
            {
                from = X(std::min<long>(m_ptCaret.x, m_ptSelEnd.x), m_aCaretRowX);
                to = X(std::max<long>(m_ptCaret.x, m_ptSelEnd.x), m_aCaretRowX);
            }
            else if (r == lo)
            {
                from = X(loColumn, listFor(lo));
                to = Width();
            }
            else
                to = X(hiColumn, listFor(hi));
        }
        CPixel* out = dst.Row(j);
        const CPixel* top = j < over.m_nHeight ? over.Row(j) : nullptr;
        const int32_t covered = top ? over.m_nWidth : 0;
        for (int32_t i = 0; i < dst.m_nWidth; ++i)
        {
            const long x = area.left + i;
            const CPixel o = i < covered ? top[i] : CPixel(0);
            const bool selected = x >= from && x < to;
            const CPixel under = selected ? selection : colour;
            // Selected text keeps only the overlay's alpha and takes the selection's text colour.
            // The shifts multiply the two alphas: 255 with 255 gives 256 * 0xFFFFFF >> 24 = 255,
            // and 0 stays 0.
            const CPixel ink =
                selected ? CPixel(((((o.A() + 1) * (textColour.Value() >> 8)) >> 24) << 24) | textColour.Colour())
                         : Scaled(o, w);
            // An opaque band hides what the image held, so the result is written straight;
            // otherwise band and then text are blended onto the pixel, in that order.
            if (under.A() == 0xFF)
                out[i] = CPixel::Blend(under, ink);
            else
            {
                blend(&out[i], under);
                blend(&out[i], ink);
            }
        }
    }
    // Comes last because it inverts the finished pixels beneath it. A selection, even a hidden
    // one, suppresses the caret.
    if (!HasSelection() && m_fCaretEnabled && m_nBlinkValue == 0 && m_fActive)
    {
        gCRect caret;
        CaretRect(caret);
        if (long r = InvertArea(image, caret.Intersection(area)))
            return r;
    }
    return 0;
}

long CMLTxEdWidget::SizeChanged()
{
    // The scroll position is brought down to a whole row: 50 with rows of 16 becomes 48. It is
    // then kept within the content for the new height.
    const long whole = m_nRowHeight > 0 ? (m_nScrollY / m_nRowHeight) * m_nRowHeight : 0;
    m_nScrollY = int32_t(std::max<long>(0, std::min(ContentHeight() - Height(), whole)));
    if (Width() > 0 && Height() > 0)
    {
        if (long r = m_imOverlay.SetSize(Width(), Height()))
            return r;
        m_imOverlay.Zero();
    }
    else
        m_imOverlay.DestroySurface();
    if (m_aColumns.GetSize() == 1)
        if (long r = CreateRenderImages())
            return r;
    // Every text is re-wrapped at the new width, an empty one too, so that
    // a fresh editor has its first row to click into.
    if (Width() > 0)
        if (long r = RebuildAllRows())
            return r;
    if (long r = SendMessage(msgTableRowsChanged, 0))
        return r;
    return SendMessage(msgTableColumnsChanged, 0);
}
