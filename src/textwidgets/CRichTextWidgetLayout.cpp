// The rich-text editor's layout: rows (each rendered once into its own
// image), the rows an edit leaves as they were, the height typing would
// give, the whole-text size and the caret stops. The shadow masks are in
// CRichTextWidgetShadow.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "CImNav.h"
#include "CRichTextWidget.h"
#include "MessageIds.h"

namespace
{
bool IsLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

// The last record of the table that starts at or before the character,
// searched on from a known index; 0 when none does (the walk starts there).
template <class TRecord> long RecordAt(const gCArray<TRecord>& table, long from, long character)
{
    long index = std::clamp<long>(from, 0, std::max(0L, table.GetSize() - 1));
    while (index > 0 && table[index].m_nFirstChar > character)
        --index;
    while (index + 1 < table.GetSize() && table[index + 1].m_nFirstChar <= character)
        ++index;
    return index;
}

template <class TRecord> TRecord* RecordPointer(gCArray<TRecord>& table, long index)
{
    return index >= 0 && index < table.GetSize() ? table.GetData() + index : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Rows

long CRichTextWidget::RecalcRows()
{
    // What the last edit changed holds for this layout only.
    const long changedEnd = m_nChangedEnd, oldLength = m_nLengthBefore;
    m_nChangedEnd = -1;
    if (m_fAutoSize)
    {
        // The resize comes back here through SizeChanged, with the flag
        // clear, and lays the rows out at the new size.
        m_fAutoSize = 0;
        const long r = AutoSize();
        m_fAutoSize = 1;
        return r;
    }
    const long rows = m_aRows.GetSize();
    long start = std::max(0L, long(std::min(m_ptCaret.y, m_ptSelEnd.y)) - 1);
    start = std::min(start, std::max(0L, rows - 1));
    int32_t oldBottom = 0;
    if (rows > 0)
    {
        const CRowData& last = m_aRows[rows - 1];
        oldBottom = last.m_nTop + last.m_nHeight - m_nScrollY;
    }
    if (rows == 0)
    {
        if (m_aRows.SetSize(1, -1))
            return 5;
        if (long r = SizeRowImages(m_aRows.GetData()[0], std::max(m_rcClient.Width(), 1), 20))
            return r;
    }
    if (start == 0)
        m_aRows.GetData()[0].m_nFirstChar = 0;
    if (TextLength() == 0)
        return LayOutEmptyText(oldBottom);
    long reused = -1;
    if (long r = LayOutRows(start, changedEnd, TextLength() - oldLength, reused))
        return r;
    return FinishLayout(start, oldBottom, reused);
}

long CRichTextWidget::SizeRowImages(CRowData& row, int32_t width, int32_t height)
{
    // Resizing clears the pixels, as a new row image must be.
    if (!row.m_imRow)
    {
        row.m_imRow.reset(new CImage);
        if (!row.m_imRow)
            return 5;
    }
    if (row.m_imRow->SetSize(width, height))
        return 5;
    if (!m_fUseCustomRenderData)
    {
        row.m_imCustom.reset();
        return 0;
    }
    if (!row.m_imCustom)
    {
        row.m_imCustom.reset(new CImage);
        if (!row.m_imCustom)
            return 5;
    }
    return row.m_imCustom->SetSize(width, height) ? 5 : 0;
}

long CRichTextWidget::LayOutEmptyText(int32_t oldBottom)
{
    if (m_aRows.SetSize(1, -1))
        return 5;
    CRowData& row = m_aRows.GetData()[0];
    row.m_nTop = 0;
    row.m_nFirstChar = 0;
    row.m_nCharRun = 0;
    row.m_nParaRun = 0;
    row.m_nHeight = int32_t(MeasurePretypeHeight(1));
    if (long r = SizeRowImages(row, std::max(m_rcClient.Width(), 1), std::max(row.m_nHeight, 1)))
        return r;
    return FinishLayout(0, oldBottom, -1);
}

long CRichTextWidget::LayOutRows(long& start, long changedEnd, long delta, long& reused)
{
    const long L = TextLength();
    const char16_t* text = m_rtText.m_csText.c_str();
    const int32_t W = m_rcClient.Width();
    const long wrap = W - R(m_rcBorders.left + m_rcBorders.right);
    const bool endsWithLineEnd = IsLineEnd(text[L - 1]);
    bool trailingTaken = false;

    // The run indexes of the rows kept above are brought up to date: table
    // upkeep may have merged runs since they were stored.
    long charRun = 0, paraRun = 0;
    for (long r = 0; r <= start; ++r)
    {
        CRowData& row = m_aRows.GetData()[r];
        charRun = RecordAt(m_rtText.m_aCharProps, charRun, row.m_nFirstChar);
        paraRun = RecordAt(m_rtText.m_aParagraphProps, paraRun, row.m_nFirstChar);
        row.m_nCharRun = int32_t(charRun);
        row.m_nParaRun = int32_t(paraRun);
    }

    long position = m_aRows[start].m_nFirstChar;
    if (position < 0 || position >= L)
    {
        // A row that no longer starts inside the text cannot be walked
        // from: everything is laid out again.
        start = 0;
        position = 0;
        charRun = paraRun = 0;
    }
    long r = start;
    // Every row takes at least one character, and the empty row after a
    // final line end is laid out once: the walk ends within L + 1 rows.
    while (position < L)
    {
        if (changedEnd >= 0 && r > start && position >= changedEnd)
        {
            // Past the edit the text is what it was, moved by delta: a row
            // that started there still has its layout and its images.
            if (long e = KeepOldRows(r, position, delta, reused))
                return e;
            if (reused >= 0)
                return 0;
        }
        if (r >= m_aRows.GetSize())
            if (m_aRows.SetSize(r + 1, -1))
                return 5;
        charRun = RecordAt(m_rtText.m_aCharProps, charRun, position);
        paraRun = RecordAt(m_rtText.m_aParagraphProps, paraRun, position);
        long last = L - 1;
        if (long e = LayOutRow(r, position, wrap, charRun, paraRun, endsWithLineEnd && !trailingTaken, last))
            return e;
        ++r;
        long next = last + 1;
        if (next == L && endsWithLineEnd && !trailingTaken)
        {
            // The empty last row is measured on the line end, so that it
            // takes the line end's style, and then starts at the end.
            trailingTaken = true;
            if (long e = LayOutTrailingRow(r, wrap, charRun, paraRun))
                return e;
            ++r;
            break;
        }
        position = next;
    }
    // The rows after the last one laid out go, with their images.
    return m_aRows.SetSize(std::max(r, 1L), -1) ? 5 : 0;
}

long CRichTextWidget::LayOutRow(long r, long position, long wrap, long charRun, long paraRun,
                                long lineEndAtTextEnd, long& last)
{
    const long L = TextLength();
    CRowData& row = m_aRows.GetData()[r];
    row.m_nFirstChar = int32_t(position);
    row.m_nCharRun = int32_t(charRun);
    row.m_nParaRun = int32_t(paraRun);
    row.m_nTop = r > 0 ? m_aRows[r - 1].m_nTop + m_aRows[r - 1].m_nHeight : 0;
    CRichText::CParagraphProp* paragraph = RecordPointer(m_rtText.m_aParagraphProps, paraRun);
    CRichText::CCharProp* run = RecordPointer(m_rtText.m_aCharProps, charRun);
    long paragraphIndex = paraRun, runIndex = charRun;
    last = L - 1;
    const CRichTextRenderer::SLineMeasure m = CRichTextRenderer::MeasureLineSize(
        double(wrap), m_rtText, position, last, paragraph, run, paragraphIndex, runIndex);
    last = std::clamp(last, position, L - 1);
    long h = std::labs(long(R(float(m.rHeight))));
    if (r == 0)
        h += TopBorder();
    if (last + 1 >= L)
        h += BottomBorder();
    // The empty row after a final line end carries the bottom border.
    if (last + 1 == L && lineEndAtTextEnd)
        h -= BottomBorder();
    row.m_nHeight = int32_t(h);
    const int32_t side = int32_t(std::max(h, 1L));
    if (long e = SizeRowImages(row, m_rcClient.Width() + side, side))
        return e;
    return DrawRow(r, position, last, -m.rBaseline, wrap, m.rWidth, paragraph, run, paragraphIndex, runIndex);
}

long CRichTextWidget::LayOutTrailingRow(long r, long wrap, long charRun, long paraRun)
{
    const long L = TextLength();
    const int32_t W = m_rcClient.Width();
    if (r >= m_aRows.GetSize())
        if (m_aRows.SetSize(r + 1, -1))
            return 5;
    CRowData& tail = m_aRows.GetData()[r];
    tail.m_nTop = m_aRows[r - 1].m_nTop + m_aRows[r - 1].m_nHeight;
    tail.m_nCharRun = int32_t(RecordAt(m_rtText.m_aCharProps, charRun, L - 1));
    tail.m_nParaRun = int32_t(RecordAt(m_rtText.m_aParagraphProps, paraRun, L - 1));
    long last = L - 1;
    const CRichTextRenderer::SLineMeasure m = CRichTextRenderer::MeasureLineSize(
        double(wrap), m_rtText, L - 1, last, RecordPointer(m_rtText.m_aParagraphProps, long(tail.m_nParaRun)),
        RecordPointer(m_rtText.m_aCharProps, long(tail.m_nCharRun)), tail.m_nParaRun, tail.m_nCharRun);
    tail.m_nHeight = int32_t(std::labs(long(R(float(m.rHeight)))) + BottomBorder());
    const int32_t side = std::max(tail.m_nHeight, 1);
    if (long e = SizeRowImages(tail, W + side, side))
        return e;
    tail.m_nFirstChar = int32_t(L);
    return 0;
}

long CRichTextWidget::KeepOldRows(long r, long position, long delta, long& reused)
{
    // The rows from r on are still the old ones, untouched by this walk.
    const long count = m_aRows.GetSize();
    long k = r;
    while (k < count && m_aRows[k].m_nFirstChar + delta < position)
        ++k;
    if (k < count && m_aRows[k].m_nFirstChar + delta == position)
    {
        // The old rows in between were merged into the rows laid out.
        m_aRows.RemoveAt(r, k - r);
        long charRun = m_aRows[r - 1].m_nCharRun, paraRun = m_aRows[r - 1].m_nParaRun;
        for (long j = r; j < m_aRows.GetSize(); ++j)
        {
            CRowData& row = m_aRows.GetData()[j];
            row.m_nFirstChar = int32_t(row.m_nFirstChar + delta);
            row.m_nTop = m_aRows[j - 1].m_nTop + m_aRows[j - 1].m_nHeight;
            charRun = RecordAt(m_rtText.m_aCharProps, charRun, row.m_nFirstChar);
            paraRun = RecordAt(m_rtText.m_aParagraphProps, paraRun, row.m_nFirstChar);
            row.m_nCharRun = int32_t(charRun);
            row.m_nParaRun = int32_t(paraRun);
        }
        reused = r;
        return 0;
    }
    if (r < count && m_aRows[r].m_nFirstChar + delta > position)
    {
        // A row the edit added: the old row at r is kept for a later match.
        if (m_aRows.SetSize(count + 1, -1))
            return 5;
        m_aRows.Move(count, r);
    }
    return 0;
}

long CRichTextWidget::DrawRow(long index, long first, long last, double ascent, long wrap, double lineWidth,
                              CRichText::CParagraphProp*& paragraph, CRichText::CCharProp*& run,
                              long& paragraphIndex, long& runIndex)
{
    CRowData& row = m_aRows.GetData()[index];
    const char16_t* text = m_rtText.m_csText.c_str();
    // Line ends and tabs at the row's end are not drawn.
    long drawn = last;
    while (drawn >= first && text[drawn] < 32)
        --drawn;
    if (drawn < first)
        return 0;
    CImage* image = row.m_imRow.get();
    gCRect rect(0, 0, image->GetWidth(), image->GetHeight());
    if (index == 0)
        rect.top = std::min(rect.bottom, rect.top + TopBorder());
    const int32_t alignment = paragraph ? int32_t(paragraph->m_eAlignment) : 0;
    const double left = double(m_rcBorders.left);
    if (alignment == 1)
        rect.left = R(float((double(wrap) - lineWidth) * 0.5 + left));
    else if (alignment == 2 || alignment == 4)
        rect.left = R(float(double(wrap) - lineWidth + left));
    else
        rect.left = LeftBorder();
    rect.right = image->GetWidth() - RightBorder();
    rect.left = std::max(rect.left, 0);
    if (rect.IsEmpty())
        return 0;
    CImNav target(image, &rect);
    if (!target.IsLocked())
        return 5;
    std::unique_ptr<CImNav> custom;
    if (row.m_imCustom)
    {
        custom.reset(new CImNav(row.m_imCustom.get(), &rect));
        if (!custom)
            return 5;
    }
    return m_Renderer.RenderTextSingleLine(m_rtText, target, first, drawn, paragraph, run, paragraphIndex,
                                           runIndex, R(float(ascent)), custom.get());
}

long CRichTextWidget::FinishLayout(long start, int32_t oldBottom, long reused)
{
    if (long r = SendMessage(msgTableRowsChanged, 0))
        return r;
    const long rows = m_aRows.GetSize();
    start = std::min(start, rows - 1);
    const CRowData& last = m_aRows[rows - 1];
    const int32_t newBottom = last.m_nTop + last.m_nHeight - m_nScrollY;
    const gCRect area(0, std::max(0, m_aRows[start].m_nTop - m_nScrollY), m_rcClient.Width(),
                      std::min(m_rcClient.Height(), std::max(oldBottom, newBottom)));
    // A kept row's shadow changes only where it meets the rows laid out.
    const long shadowEnd = reused >= 0 ? std::min(reused + 1, rows) : rows;
    for (long r = std::max(start - 1, 0L); r < shadowEnd; ++r)
        if (long e = RebuildShadowRow(r))
            return e;
    return InvalidateArea(area, 0);
}

// ---------------------------------------------------------------------------
// Sizes

long CRichTextWidget::MeasurePretypeHeight(long withBorders)
{
    CRichText probe;
    if (long r = probe.Insert(u"M", 0))
        return r;
    if (m_fPendingChar)
    {
        CRichText::CCharProp run = m_cpPending;
        run.m_nFirstChar = 0;
        if (long r = probe.InsertCharacterProperty(run, 0))
            return r;
        if (!m_fntPending.m_csName.IsEmpty())
            if (long r = probe.ApplyFontProperty(m_fntPending.m_csName, 0, 0))
                return r;
        CRichText::CParagraphProp paragraph = m_ppPending;
        paragraph.m_nFirstChar = 0;
        if (long r = probe.InsertParagraphProperty(paragraph, 0))
            return r;
    }
    long last = 0;
    const CRichTextRenderer::SLineMeasure m =
        CRichTextRenderer::MeasureLineSize(10000.0, probe, 0, last, RecordPointer(probe.m_aParagraphProps, 0),
                                           RecordPointer(probe.m_aCharProps, 0), 0, 0);
    long h = std::labs(long(R(float(m.rHeight))));
    if (withBorders)
        h += TopBorder() + BottomBorder();
    return h;
}

gCPoint CRichTextWidget::CalcTextArea(long width)
{
    const long sides = R(m_rcBorders.left + m_rcBorders.right);
    if (TextLength() > 0)
    {
        long w = 0, h = 0;
        CRichTextRenderer::CalcTextArea(m_rtText, double(width - sides), w, h);
        return gCPoint(R(float(w + sides)), R(float(h + R(m_rcBorders.top + m_rcBorders.bottom))));
    }
    const long h = MeasurePretypeHeight(1);
    return gCPoint(R(std::max(4.0f, float(h) / 10.0f)), int32_t(h));
}

long CRichTextWidget::AutoSize()
{
    const gCPoint size = CalcTextArea(1000000);
    const int32_t width = m_rcClient.Width(), height = m_rcClient.Height();
    if (long r = SetSize(size, 1))
        return r;
    if (m_rcClient.Width() == width && m_rcClient.Height() == height)
        return RecalcRows();
    return 0;
}

long CRichTextWidget::RebuildAllRows()
{
    const long caret = CharIndexFromRowPos(m_ptCaret), anchor = CharIndexFromRowPos(m_ptSelEnd);
    m_ptCaret = m_ptSelEnd = gCPoint();
    if (long r = RecalcRows())
        return r;
    if (long r = CalcCharacterPositions())
        return r;
    m_ptCaret = PosFromCharIndex(caret);
    m_ptSelEnd = PosFromCharIndex(anchor);
    if (long r = CalcCharacterPositions())
        return r;
    (void)EnsureRowVisible(m_ptCaret.y, 0); // without rows there is nothing to show
    return 0;
}

long CRichTextWidget::SizeChanged()
{
    const long caret = CharIndexFromRowPos(m_ptCaret), anchor = CharIndexFromRowPos(m_ptSelEnd);
    if (long r = RebuildAllRows())
        return r;
    if (!m_aRows.IsEmpty())
    {
        m_ptSelEnd = PosFromCharIndex(anchor);
        m_ptCaret = PosFromCharIndex(caret);
        if (long r = CalcCharacterPositions())
            return r;
        (void)EnsureRowVisible(m_ptCaret.y, 1);
    }
    if (long r = SendMessage(msgTableRowsChanged, 0))
        return r;
    return SendMessage(msgTableColumnsChanged, 0);
}

// ---------------------------------------------------------------------------
// Caret stops

long CRichTextWidget::LoneStopX() const
{
    const float avail = float(m_rcClient.Width()) - m_rcBorders.left - m_rcBorders.right;
    const int32_t alignment =
        m_rtText.m_aParagraphProps.IsEmpty() ? 0 : int32_t(m_rtText.m_aParagraphProps[0].m_eAlignment);
    if (alignment == 1)
        return R(avail * 0.5f + m_rcBorders.left);
    if (alignment == 2 || alignment == 4)
        return m_rcClient.Width() - RightBorder();
    return LeftBorder();
}

long CRichTextWidget::StopsBeyondFirst(long row) const
{
    const long rows = m_aRows.GetSize();
    const long first = m_aRows[row].m_nFirstChar;
    if (row == rows - 1)
        return TextLength() - first;
    return m_aRows[row + 1].m_nFirstChar - first - 1;
}

long CRichTextWidget::FillStops(long row, int32_t& stop, gCArray<long>& stops)
{
    const long n = StopsBeyondFirst(row);
    stop = int32_t(std::clamp<long>(stop, 0, std::max(n, 0L)));
    if (stops.SetSize(std::max(n, 0L) + 1, -1))
        return 5;
    if (n < 1)
    {
        stops.GetData()[0] = LoneStopX();
        return 0;
    }
    const float avail = float(m_rcClient.Width()) - m_rcBorders.left - m_rcBorders.right;
    long unused = 0;
    const CRowData& r = m_aRows[row];
    // A row that breaks is aligned with its break character, as it is
    // drawn: its stops are placed with one more and the last dropped, so
    // that a centred or right-aligned row's caret stands at its glyphs.
    const bool breaks = row < m_aRows.GetSize() - 1;
    if (breaks && stops.SetSize(n + 2, -1))
        return 5;
    if (long e = CRichTextRenderer::GetCharacterPositions(m_rtText, r.m_nFirstChar, stops, LeftBorder(),
                                                          R(m_rcBorders.left + avail), unused, r.m_nCharRun,
                                                          r.m_nParaRun))
        return e;
    return breaks && stops.SetSize(n + 1, -1) ? 5 : 0;
}

long CRichTextWidget::CalcCharacterPositions()
{
    if (TextLength() > 0)
        m_fPendingChar = m_fPendingPara = 0;
    const float avail = float(m_rcClient.Width()) - m_rcBorders.left - m_rcBorders.right;
    const long rows = m_aRows.GetSize();
    if (avail <= 0.0f || rows == 0 || TextLength() == 0)
    {
        m_ptCaret = m_ptSelEnd = gCPoint();
        if (m_aCaretRowX.SetSize(1, -1) || m_aSelEndRowX.SetSize(1, -1))
            return 5;
        m_aCaretRowX.GetData()[0] = m_aSelEndRowX.GetData()[0] = LoneStopX();
        return 0;
    }
    m_ptCaret.y = int32_t(std::clamp<long>(m_ptCaret.y, 0, rows - 1));
    if (StopsBeyondFirst(m_ptCaret.y) < 1 && rows == 1)
        m_ptSelEnd = m_ptCaret;
    if (long r = FillStops(m_ptCaret.y, m_ptCaret.x, m_aCaretRowX))
        return r;
    m_ptSelEnd.y = int32_t(std::clamp<long>(m_ptSelEnd.y, 0, rows - 1));
    if (m_ptSelEnd.y == m_ptCaret.y)
    {
        m_ptSelEnd.x = int32_t(std::clamp<long>(m_ptSelEnd.x, 0, m_aCaretRowX.GetSize() - 1));
        return m_aSelEndRowX.Copy(m_aCaretRowX) ? 5 : 0;
    }
    return FillStops(m_ptSelEnd.y, m_ptSelEnd.x, m_aSelEndRowX);
}
