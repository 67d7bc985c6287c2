// The rich-text editor's layout: rows (each rendered once into its own
// image), the height typing would give, the whole-text size, the caret
// stops and the shadow masks.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "CBlur.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage16.h"
#include "CRichTextWidget.h"
#include "MessageIds.h"

namespace
{
// Lays the text out into rows and draws them. RecalcRows works downward from the row above the
// selection: LayOutRows measures a line, sizes its row image and draws it through DrawRow, then
// FinishLayout announces the rows, rebuilds the shadows concerned and invalidates what changed.
// RebuildAllRows and SizeChanged wrap this for a full layout, carrying caret and anchor as
// character indexes because row and column numbers do not survive it. CalcCharacterPositions must
// follow a layout, since it places the caret stops from the rows' first characters and run
// indexes. The code 5 reports an image, array or lock that could not be had.
bool IsLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

// The last record of the table that starts at or before the character,
// searched on from a known index; 0 when none does (the walk starts there).
template <class TRecord> long RecordAt(const gCArray<TRecord>& table, long from, long character)
{
    // The start is clamped, so an index from a table that has since shrunk is still usable. An
    // empty table gives 0, which RecordPointer turns into null.
    long index = std::clamp<long>(from, 0, std::max(0L, table.GetSize() - 1));
    // The walk goes back and then forward because the known index may lie on either side: with
    // runs starting at 0, 5 and 9, character 6 gives index 1 from a start at 2 as well as from a
    // start at 0.
    while (index > 0 && table[index].m_nFirstChar > character)
        --index;
    while (index + 1 < table.GetSize() && table[index + 1].m_nFirstChar <= character)
        ++index;
    return index;
}

// An index outside the table gives null, so a text without runs reaches the renderer as a null
// pointer and not as an address past the data.
template <class TRecord> TRecord* RecordPointer(gCArray<TRecord>& table, long index)
{
    return index >= 0 && index < table.GetSize() ? table.GetData() + index : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Rows

long CRichTextWidget::RecalcRows()
{
    if (m_fAutoSize)
    {
        // The resize comes back here through SizeChanged, with the flag
        // clear, and lays the rows out at the new size.
        m_fAutoSize = 0;
        // The result is held until the flag is set again, so a failed AutoSize does not leave
        // automatic sizing switched off.
        const long r = AutoSize();
        m_fAutoSize = 1;
        return r;
    }
    const long rows = m_aRows.GetSize();
    // The walk starts one row above the upper end of the selection, since a change can let the
    // start of a row move up onto the row before it. With the caret in row 5 and the anchor in row
    // 7 it starts at row 4, and the rows above that keep their images.
    long start = std::max(0L, long(std::min(m_ptCaret.y, m_ptSelEnd.y)) - 1);
    start = std::min(start, std::max(0L, rows - 1));
    int32_t oldBottom = 0;
    // The old bottom edge, in client coordinates, is taken before the rows change, so that
    // FinishLayout can also repaint the strip a shorter text leaves behind.
    if (rows > 0)
    {
        const CRowData& last = m_aRows[rows - 1];
        oldBottom = last.m_nTop + last.m_nHeight - m_nScrollY;
    }
    // The steps below read row 0, so an editor without rows gets one here. Its image height of 20
    // is provisional and is replaced by the layout that follows.
    if (rows == 0)
    {
        if (m_aRows.SetSize(1, -1))
            return 5;
        if (long r = SizeRowImages(m_aRows.GetData()[0], std::max(m_rcClient.Width(), 1), 20))
            return r;
    }
    if (start == 0)
        m_aRows.GetData()[0].m_nFirstChar = 0;
    // LayOutRows reads the last character of the text, so an empty text has to branch off before
    // it.
    if (TextLength() == 0)
        return LayOutEmptyText(oldBottom);
    if (long r = LayOutRows(start))
        return r;
    return FinishLayout(start, oldBottom);
}

// Gives the row blank images of the stated size. The custom image is dropped here once
// m_fUseCustomRenderData is clear; otherwise it gets the same size as the row image, which lets
// DrawRow open both with one rectangle.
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

// Keeps one row for an empty text, so that the caret has a line to stand in. Its height is that of
// a sample character in the pending style plus both borders, so the row follows a size chosen
// before typing.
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
    return FinishLayout(0, oldBottom);
}

// Walks the text from row start to its end, one measured line per row, and cuts the row array to
// the rows used. It needs at least one character and an existing row at start. That argument is a
// reference because it falls back to 0 when the old row cannot be used, and FinishLayout must then
// cover the whole range.
long CRichTextWidget::LayOutRows(long& start)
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
        // Rows ascend through the text, so the index found for one row is a near starting point
        // for the next and the tables are not searched from the front again.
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
        if (r >= m_aRows.GetSize())
            if (m_aRows.SetSize(r + 1, -1))
                return 5;
        CRowData& row = m_aRows.GetData()[r];
        charRun = RecordAt(m_rtText.m_aCharProps, charRun, position);
        paraRun = RecordAt(m_rtText.m_aParagraphProps, paraRun, position);
        row.m_nFirstChar = int32_t(position);
        row.m_nCharRun = int32_t(charRun);
        row.m_nParaRun = int32_t(paraRun);
        // A top is derived from the row above, so rows have to be laid out in ascending order, and
        // a changed height moves those below.
        if (r > 0)
            row.m_nTop = m_aRows[r - 1].m_nTop + m_aRows[r - 1].m_nHeight;
        else
            row.m_nTop = 0;
        CRichText::CParagraphProp* paragraph = RecordPointer(m_rtText.m_aParagraphProps, paraRun);
        CRichText::CCharProp* run = RecordPointer(m_rtText.m_aCharProps, charRun);
        // DrawRow takes the run pointers and indexes by reference, so it gets these copies;
        // charRun and paraRun stay at the row's start as starting points for the next search.
        long paragraphIndex = paraRun, runIndex = charRun;

        // The variable goes into the measurement as the end of the text and comes back as the end
        // of the line.
        long last = L - 1;
        const CRichTextRenderer::SLineMeasure m = CRichTextRenderer::MeasureLineSize(
            double(wrap), m_rtText, position, last, paragraph, run, paragraphIndex, runIndex);
        // The clamp keeps last at or after position, which gives the row at least one character
        // and the loop its progress.
        last = std::clamp(last, position, L - 1);
        long h = std::labs(long(R(float(m.rHeight))));
        // The first row carries the top border within its own height and the last row the bottom
        // border, so the row heights add up to the height of the text with its borders.
        if (r == 0)
            h += TopBorder();
        if (last + 1 >= L)
            h += BottomBorder();
        // The empty row after a final line end carries the bottom border.
        if (last + 1 == L && endsWithLineEnd && !trailingTaken)
            h -= BottomBorder();
        row.m_nHeight = int32_t(h);
        // The image is wider than the client by the row's height, which leaves room for glyphs
        // that run past the right edge. The minimum of 1 keeps the image from having no size.
        const int32_t side = int32_t(std::max(h, 1L));
        if (long e = SizeRowImages(row, W + side, side))
            return e;
        if (long e = DrawRow(r, position, last, -m.rBaseline, wrap, m.rWidth, paragraph, run, paragraphIndex,
                             runIndex))
            return e;
        ++r;
        long next = last + 1;
        // For the letters ab and a line end, L is 3: row 0 takes characters 0 to 2, next is 3, and
        // an empty row is added so that the caret can stand below the line end.
        if (next == L && endsWithLineEnd && !trailingTaken)
        {
            // The empty last row is measured on the line end, so that it
            // takes the line end's style, and then starts at the end.
            trailingTaken = true;
            if (r >= m_aRows.GetSize())
                if (m_aRows.SetSize(r + 1, -1))
                    return 5;
            CRowData& tail = m_aRows.GetData()[r];
            tail.m_nTop = m_aRows[r - 1].m_nTop + m_aRows[r - 1].m_nHeight;
            tail.m_nCharRun = int32_t(RecordAt(m_rtText.m_aCharProps, charRun, L - 1));
            tail.m_nParaRun = int32_t(RecordAt(m_rtText.m_aParagraphProps, paraRun, L - 1));
            long tailLast = L - 1;
            const CRichTextRenderer::SLineMeasure t = CRichTextRenderer::MeasureLineSize(
                double(wrap), m_rtText, L - 1, tailLast, RecordPointer(m_rtText.m_aParagraphProps, long(tail.m_nParaRun)),
                RecordPointer(m_rtText.m_aCharProps, long(tail.m_nCharRun)), tail.m_nParaRun, tail.m_nCharRun);
            tail.m_nHeight = int32_t(std::labs(long(R(float(t.rHeight)))) + BottomBorder());
            const int32_t tailSide = std::max(tail.m_nHeight, 1);
            if (long e = SizeRowImages(tail, W + tailSide, tailSide))
                return e;
            // A first character equal to the text length marks the row as empty: StopsBeyondFirst
            // then gives 0 and FillStops makes a single stop.
            tail.m_nFirstChar = int32_t(L);
            ++r;
            break;
        }
        position = next;
    }
    // The rows after the last one laid out go, with their images.
    return m_aRows.SetSize(std::max(r, 1L), -1) ? 5 : 0;
}

// Draws the characters first to last into the row's image, and into its custom image where there
// is one, at the place the paragraph's alignment gives. SizeRowImages must have run before. A row
// with nothing visible counts as done and returns 0.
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
    // Row 0 includes the top border in its height, so its text starts below that border. The limit
    // keeps the top from passing the bottom in a very low image.
    if (index == 0)
        rect.top = std::min(rect.bottom, rect.top + TopBorder());
    const int32_t alignment = paragraph ? int32_t(paragraph->m_eAlignment) : 0;
    const double left = double(m_rcBorders.left);
    // With a wrap width of 200, a line of 120 and a left border of 4, a centred line starts at 80
    // * 0.5 + 4 = 44 and a right-aligned one at 80 + 4 = 84.
    if (alignment == 1)
        rect.left = R(float((double(wrap) - lineWidth) * 0.5 + left));
    else if (alignment == 2 || alignment == 4)
        rect.left = R(float(double(wrap) - lineWidth + left));
    else
        rect.left = LeftBorder();
    rect.right = image->GetWidth() - RightBorder();
    // A line wider than the wrap width can give a negative start, which would lie outside the
    // image.
    rect.left = std::max(rect.left, 0);
    if (rect.IsEmpty())
        return 0;
    CImNav target(image, &rect);
    if (!target.IsLocked())
        return 5;
    std::unique_ptr<CImNav> custom;
    // One rectangle opens both images, so a position means the same pixel in each. Without custom
    // data the renderer gets a null pointer.
    if (row.m_imCustom)
    {
        custom.reset(new CImNav(row.m_imCustom.get(), &rect));
        if (!custom)
            return 5;
    }
    return m_Renderer.RenderTextSingleLine(m_rtText, target, first, drawn, paragraph, run, paragraphIndex,
                                           runIndex, R(float(ascent)), custom.get());
}

// Closes a layout by reporting the new rows and repainting from the first row laid out down to the
// lower of the old and new bottom edges, within the client. If the text shrank from a bottom of 90
// to one of 60, the area still reaches 90, which removes the old rows from view.
long CRichTextWidget::FinishLayout(long start, int32_t oldBottom)
{
    if (long r = SendMessage(msgTableRowsChanged, 0))
        return r;
    const long rows = m_aRows.GetSize();
    start = std::min(start, rows - 1);
    const CRowData& last = m_aRows[rows - 1];
    const int32_t newBottom = last.m_nTop + last.m_nHeight - m_nScrollY;
    const gCRect area(0, std::max(0, m_aRows[start].m_nTop - m_nScrollY), m_rcClient.Width(),
                      std::min(m_rcClient.Height(), std::max(oldBottom, newBottom)));
    // A row's shadow also holds parts of its neighbours' glyphs, so the row above the first
    // changed one needs a new mask too.
    for (long r = std::max(start - 1, 0L); r < rows; ++r)
        if (long e = RebuildShadowRow(r))
            return e;
    return InvalidateArea(area, 0);
}

// ---------------------------------------------------------------------------
// Sizes

long CRichTextWidget::MeasurePretypeHeight(long withBorders)
{
    // The height is measured on a separate text of one character, so the widget's own text stays
    // untouched. The letter stands in for what will be typed, in the pending style if one is set,
    // otherwise in the style a fresh CRichText gives it.
    CRichText probe;
    if (long r = probe.Insert(u"M", 0))
        return r;
    if (m_fPendingChar)
    {
        CRichText::CCharProp run = m_cpPending;
        // The pending run may carry a position from the widget's text; here it has to start at the
        // probe's sole character.
        run.m_nFirstChar = 0;
        if (long r = probe.InsertCharacterProperty(run, 0))
            return r;
        // The font is applied by name because the probe has a font table of its own.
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

// Gives the size of the text with its borders when wrapped at the given width, which includes the
// side borders. An empty text takes the typing height, and as width a tenth of it but at least 4:
// a height of 60 gives 6, a height of 20 gives 4.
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
    // A width of 1000000 takes wrapping practically out of play, so the widget becomes as wide as
    // its longest line.
    const gCPoint size = CalcTextArea(1000000);
    const int32_t width = m_rcClient.Width(), height = m_rcClient.Height();
    if (long r = SetSize(size, 1))
        return r;
    // A resize lays the rows out through SizeChanged. When the client size stays the same, nothing
    // has done so yet, and RecalcRows is called directly; it cleared m_fAutoSize before coming
    // here, so this does not start over.
    if (m_rcClient.Width() == width && m_rcClient.Height() == height)
        return RecalcRows();
    return 0;
}

// Lays out the whole text and puts caret and anchor back on the same characters. Their indexes
// have to be read from the old rows first, since a character may land in another row.
long CRichTextWidget::RebuildAllRows()
{
    const long caret = CharIndexFromRowPos(m_ptCaret), anchor = CharIndexFromRowPos(m_ptSelEnd);
    // With both points at the origin, RecalcRows starts at row 0 and not near the caret.
    m_ptCaret = m_ptSelEnd = gCPoint();
    if (long r = RecalcRows())
        return r;
    if (long r = CalcCharacterPositions())
        return r;
    m_ptCaret = PosFromCharIndex(caret);
    m_ptSelEnd = PosFromCharIndex(anchor);
    // The stops taken above belong to row 0; this second pass fills them for the rows that caret
    // and anchor are now in.
    if (long r = CalcCharacterPositions())
        return r;
    (void)EnsureRowVisible(m_ptCaret.y, 0); // without rows there is nothing to show
    return 0;
}

// The wrap width follows the client width, so a new size means a full layout. The two messages at
// the end go out once the caret is back in place.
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
    // A line without characters has no glyph to measure, so its stop comes from the alignment.
    // With a client 200 wide and side borders of 4 and 6, the centred stop is at 190 * 0.5 + 4 =
    // 99.
    const float avail = float(m_rcClient.Width()) - m_rcBorders.left - m_rcBorders.right;
    const int32_t alignment =
        m_rtText.m_aParagraphProps.IsEmpty() ? 0 : int32_t(m_rtText.m_aParagraphProps[0].m_eAlignment);
    if (alignment == 1)
        return R(avail * 0.5f + m_rcBorders.left);
    if (alignment == 2 || alignment == 4)
        return m_rcClient.Width() - RightBorder();
    return LeftBorder();
}

// The place behind a row's last character is the start of the next row, so it counts as a stop in
// the last row alone. With rows starting at 0 and 6 in a text of 10 characters, the results are 5
// and 4, meaning stops 0 to 5 and 0 to 4.
long CRichTextWidget::StopsBeyondFirst(long row) const
{
    const long rows = m_aRows.GetSize();
    const long first = m_aRows[row].m_nFirstChar;
    if (row == rows - 1)
        return TextLength() - first;
    return m_aRows[row + 1].m_nFirstChar - first - 1;
}

// Fills in the x positions of a row's stops and pulls stop into their range, so that it can index
// the array afterwards. The array has one entry more than StopsBeyondFirst counts, so even an
// empty row has a place for the caret.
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
    return CRichTextRenderer::GetCharacterPositions(m_rtText, r.m_nFirstChar, stops, LeftBorder(),
                                                    R(m_rcBorders.left + avail), unused, r.m_nCharRun,
                                                    r.m_nParaRun);
}

// Brings the caret, the anchor and their stop arrays into line with the rows. A layout can leave
// either point past the end of its row or of the row array, so both are clamped here.
long CRichTextWidget::CalcCharacterPositions()
{
    // Pending styles do not outlive this call in a text with characters; a setter that still needs
    // one afterwards has to raise its flag again.
    if (TextLength() > 0)
        m_fPendingChar = m_fPendingPara = 0;
    const float avail = float(m_rcClient.Width()) - m_rcBorders.left - m_rcBorders.right;
    const long rows = m_aRows.GetSize();
    // Without room, rows or characters there is a single stop, which caret and anchor share, so
    // the selection ends here too.
    if (avail <= 0.0f || rows == 0 || TextLength() == 0)
    {
        m_ptCaret = m_ptSelEnd = gCPoint();
        if (m_aCaretRowX.SetSize(1, -1) || m_aSelEndRowX.SetSize(1, -1))
            return 5;
        m_aCaretRowX.GetData()[0] = m_aSelEndRowX.GetData()[0] = LoneStopX();
        return 0;
    }
    m_ptCaret.y = int32_t(std::clamp<long>(m_ptCaret.y, 0, rows - 1));
    // A single row without a second stop cannot hold a selection, so the anchor joins the caret.
    if (StopsBeyondFirst(m_ptCaret.y) < 1 && rows == 1)
        m_ptSelEnd = m_ptCaret;
    if (long r = FillStops(m_ptCaret.y, m_ptCaret.x, m_aCaretRowX))
        return r;
    m_ptSelEnd.y = int32_t(std::clamp<long>(m_ptSelEnd.y, 0, rows - 1));
    // Points in the same row have the same stops, so these are copied and not measured twice.
    if (m_ptSelEnd.y == m_ptCaret.y)
    {
        m_ptSelEnd.x = int32_t(std::clamp<long>(m_ptSelEnd.x, 0, m_aCaretRowX.GetSize() - 1));
        return m_aSelEndRowX.Copy(m_aCaretRowX) ? 5 : 0;
    }
    return FillStops(m_ptSelEnd.y, m_ptSelEnd.x, m_aSelEndRowX);
}

// ---------------------------------------------------------------------------
// Shadows

long CRichTextWidget::RebuildShadows()
{
    // With the flag clear the call ends at once. FinishLayout does not depend on the flag, as it
    // calls RebuildShadowRow itself for the rows it has changed.
    if (!m_fShadowsDirty)
        return 0;
    m_fShadowsDirty = 0;
    for (long r = 0; r < m_aRows.GetSize(); ++r)
        if (long e = RebuildShadowRow(r))
            return e;
    return 0;
}

// Builds the row's mask in three steps: the opacity of its own and the adjacent rows' glyphs is
// copied, shifted by the shadow offset, into a larger 16-bit image; that image is blurred; and its
// middle is cut out as 8-bit values. An index outside the row array is ignored.
long CRichTextWidget::RebuildShadowRow(long index)
{
    if (index < 0 || index >= m_aRows.GetSize())
        return 0;
    CRowData& row = m_aRows.GetData()[index];
    if (!m_fUseShadow || row.m_nHeight <= 0)
    {
        row.m_imShadow.reset();
        return 0;
    }
    const int32_t W = m_rcClient.Width();
    if (W <= 0)
    {
        row.m_imShadow.reset();
        return 0;
    }
    if (!row.m_imShadow)
    {
        row.m_imShadow.reset(new CImage8);
        if (!row.m_imShadow)
            return 5;
    }
    if (row.m_imShadow->SetSize(W, row.m_nHeight))
        return 5;
    const int32_t maskW = W, maskH = row.m_nHeight;
    // The margin around the work image lets glyphs just outside the row take part in the blur, and
    // gives the blur room to spread. A radius of 5 gives a margin of 11.
    const int32_t m = R(m_rShadowRadius * 2.2f);
    const int32_t dx = m_ptShadowOffset.x, dy = m_ptShadowOffset.y;
    CImage16 work;
    if (work.SetSize(maskW + 2 * m, maskH + 2 * m))
        return 5;
    {
        // This navigator has a block of its own so that it is gone before GaussianBlur works on
        // the same image.
        CImNav16 out(&work);
        if (!out.IsLocked())
            return 5;
        const int32_t top = row.m_nTop;
        // Neighbouring rows cast their descenders' and ascenders' shadows
        // into this one.
        for (long g = std::max(index - 1, 0L); g <= std::min(index + 1, m_aRows.GetSize() - 1); ++g)
        {
            const CRowData& source = m_aRows[g];
            if (!source.m_imRow || !source.m_imRow->HasPixels())
                continue;
            CImNav in(source.m_imRow.get());
            if (!in.IsLocked())
                return 5;
            const int32_t yFrom = std::max({top - m - dy, source.m_nTop, int32_t(0)});
            const int32_t yTo = std::min(top + maskH + m - dy, source.m_nTop + in.m_nHeight);
            const int32_t xFrom = std::max(0, -m - dx);
            // Reading stops at the client width, so the extra strip at the right of a row image
            // casts no shadow.
            const int32_t xTo = std::min({W, maskW + m - dx, in.m_nWidth});
            for (int32_t y = yFrom; y < yTo; ++y)
            {
                const CPixel* src = in.Row(y - source.m_nTop);
                const int32_t wy = y - top + m + dy;
                if (wy < 0 || wy >= out.m_nHeight)
                    continue;
                uint16_t* dst = out.Row(wy);
                for (int32_t x = xFrom; x < xTo; ++x)
                {
                    // Multiplying the opacity by 257 spreads 0 to 255 over the full 16 bits: 255
                    // becomes 65535, and the shift by 8 at the end gives 255 back.
                    const int32_t wx = x + m + dx;
                    if (wx >= 0 && wx < out.m_nWidth)
                        dst[wx] = uint16_t(src[x].A() * 257u);
                }
            }
        }
    }
    // The blur answers 1 when it blurred, 0 when it could not.
    if (CBlur::GaussianBlur(&work, m_rShadowRadius) == 0)
        return 5;
    CImNav16 in(&work);
    CImNav8 mask(row.m_imShadow.get());
    if (!in.IsLocked() || !mask.IsLocked())
        return 5;
    // The mask is read from m pixels inside the work image's top left corner, which drops the
    // margin again.
    const int32_t w = std::min(in.m_nWidth, W), h = std::min(in.m_nHeight, maskH);
    for (int32_t y = 0; y < h && y + m < in.m_nHeight; ++y)
    {
        const uint16_t* src = in.Row(y + m);
        uint8_t* dst = mask.Row(y);
        for (int32_t x = 0; x < w && x + m < in.m_nWidth; ++x)
            dst[x] = uint8_t(src[x + m] >> 8);
    }
    return 0;
}
