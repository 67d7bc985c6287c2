// The multi-line table: rows measured from their wrapped text, positions
// summed over the rows' own heights, and cells rendered through a scratch
// image of the row's height.
#include "CIdleBeat.h"
#include "CMLTableWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CBlur.h"
#include "CImNav.h"
#include "CStretcher.h"
#include "MessageIds.h"
#include "gCMemory.h"

// ---------------------------------------------------------------------------
// Rows

CMLTableWidget::CRowData* CMLTableWidget::CRowData::New()
{
    // The block comes from gCMemory's allocator and the row is built in place, so it must go back
    // through Free, which runs the destructor and returns the block to the matching procedure.
    void* block = gCMemory::m_pAllocProc(sizeof(CRowData));
    return block ? new (block) CRowData : nullptr;
}

void CMLTableWidget::CRowData::Free(CRowData* row)
{
    if (!row)
        return;
    row->~CRowData();
    gCMemory::m_pFreeProc(row);
}

CMLTableWidget::CMLTableWidget()
{
    m_fAutoRollover = 1;
    // Both renderers wrap: RenderCell draws selected rows with the second one, while
    // RecalcRowHeight measures every row with the first.
    m_TextAttributes.m_fWordWrap = 1;
    m_SelectedTextAttributes.m_fWordWrap = 1;
    m_nRowTopBuffer = 4;
    m_nRowBottomBuffer = 4;
    m_pxDivider = CPixel(0x80808080u);
    m_fUseDividers = 1;
}

CMLTableWidget::~CMLTableWidget()
{
    // The base frees rows through KillRow, which is no longer this class's
    // by then: the rows go here, as the rows they are.
    FreeRows();
}

// Null for an index outside the table, which callers use as their range test. The downcast relies
// on the rows having been made by MakeRow.
CMLTableWidget::CRowData* CMLTableWidget::MLRow(long row) const
{
    if (row < 0 || row >= m_aRows.GetSize())
        return nullptr;
    return static_cast<CRowData*>(m_aRows[row]);
}

// Frees the cells and then the row, but does not take it out of m_aRows; a caller that kills a
// listed row must remove the entry itself.
long CMLTableWidget::KillRow(CTableWidget::CRowData* row)
{
    if (!row)
        return 0;
    // The column tells whether a cell holds an image or text. A cell beyond the last column is
    // freed as text.
    for (long c = 0; c < row->m_apCell.GetSize(); ++c)
        FreeCell(row->m_apCell.GetData()[c], c < m_aColumns.GetSize() ? GetColumnIsImage(c) : 0);
    CRowData::Free(static_cast<CRowData*>(row));
    return 0;
}

CMLTableWidget::CRowData* CMLTableWidget::MakeRow(long index)
{
    CRowData* row = CRowData::New();
    if (!row)
        return nullptr;
    row->m_pxDefaultText = m_pxDefaultText;
    // Every column gets its cell, colour and ID, so that the per-cell IDs
    // line up with the columns as in any table row.
    if (row->InitRow(m_aColumns.GetSize()))
    {
        CRowData::Free(row);
        return nullptr;
    }
    row->m_nTextHeight = m_nRowHeight;
    // Row 0 gets the alternate colour, row 1 the client colour. The choice is stored in the row,
    // so rows that move down after an insertion keep the colour they had.
    row->m_pxRowBack = (index & 1) ? m_pxClientColour : m_pxAltRow;
    row->m_pxRowText = CPixel(0xFF000000u);
    return row;
}

long CMLTableWidget::AddRow(long redraw)
{
    CRowData* row = MakeRow(m_aRows.GetSize());
    if (!row)
        return 5;
    // Until the list has taken the row it belongs to this method, hence the KillRow on failure.
    if (long r = m_aRows.Add(row))
    {
        (void)KillRow(row);
        return r;
    }
    // The row is in the table by now: if its text cannot be measured the code is returned, but the
    // row stays, at the least height.
    if (long r = RecalcRowHeight(m_aRows.GetSize() - 1, -1))
        return r;
    return SendMessage(msgTableRowsChanged, uint64_t(redraw));
}

long CMLTableWidget::InsertRow(long index, long redraw)
{
    // An index below 0 inserts before the first row, one beyond the end appends.
    index = std::clamp<long>(index, 0, m_aRows.GetSize());
    CRowData* row = MakeRow(index);
    if (!row)
        return 5;
    if (long r = m_aRows.InsertAt(index, row))
    {
        (void)KillRow(row);
        return r;
    }
    if (long r = RecalcRowHeight(index, -1))
        return r;
    const long top = RowTop(index);
    // The rows below make room by the new row's total height. The second argument is the distance
    // from the new row's top to the end of the content, in widget coordinates: content 140, scroll
    // 20 and top 36 give 84.
    if (long r = ContentScroll(top, MLContentHeight() - m_nScrollY - top, RowTotalHeight(index), 1, redraw))
        return r;
    return SendMessage(msgTableRowsChanged, uint64_t(redraw));
}

// ---------------------------------------------------------------------------
// Heights

long CMLTableWidget::RecalcRowHeight(long first, long last)
{
    if (last == -1)
        last = first;
    first = std::max<long>(first, 0);
    // An empty table ends up with last = -1, so the loop is not entered and 0 is returned;
    // SetRowHeight depends on this when there are no rows.
    last = std::min<long>(last, m_aRows.GetSize() - 1);
    // Every row is measured; a text that cannot be leaves its row at the
    // least height, and the first such failure is answered.
    long failure = 0;
    for (long k = first; k <= last; ++k)
    {
        CRowData* row = MLRow(k);
        long height = m_nRowHeight;
        for (long c = 0; c < m_aColumns.GetSize() && c < row->m_apCell.GetSize(); ++c)
        {
            const auto* text = static_cast<const char16_t*>(row->m_apCell[c]);
            if (GetColumnIsImage(c) || !text || !text[0])
                continue;
            // The text is wrapped at the drawn width less the edge buffer, the width RenderCell
            // gives its scratch image. The two must stay alike, or the drawn lines would not fit
            // the measured height.
            const long measured = m_TextAttributes.CalcTextHeight(
                gCString(text), DrawnColumnWidth(c) - m_nColumnEdgeBuffer);
            // A negative measure is an error code with its sign turned; it is turned back for the
            // caller, and the other cells of the row still count.
            if (measured < 0)
            {
                if (failure == 0)
                    failure = -measured;
                continue;
            }
            // The tallest cell wins, starting from the table's row height: with a row height of
            // 16, cells of 14 and 42 give 42.
            height = std::max(height, measured);
        }
        row->m_nTextHeight = int32_t(height);
    }
    return failure;
}

long CMLTableWidget::RowHeight(long row)
{
    const CRowData* data = MLRow(row);
    return data ? data->m_nTextHeight : 0;
}

long CMLTableWidget::RowTotalHeight(long row)
{
    const CRowData* data = MLRow(row);
    return data ? long(data->m_nTextHeight) + m_nRowTopBuffer + m_nRowBottomBuffer : 0;
}

long CMLTableWidget::RowHeightSum(long count)
{
    const long rows = m_aRows.GetSize();
    if (count < 0 || count > rows)
        count = rows;
    long sum = 0;
    for (long k = 0; k < count; ++k)
        sum += RowTotalHeight(k);
    return sum;
}

long CMLTableWidget::ContentHeight() const
{
    long sum = 0;
    // Repeats the sum in RowTotalHeight, which is not const and cannot be called from here. A
    // change to one must be made in the other, or scroll limits and row positions drift apart.
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        sum += long(static_cast<const CRowData*>(m_aRows[k])->m_nTextHeight) + m_nRowTopBuffer + m_nRowBottomBuffer;
    return sum;
}

long CMLTableWidget::RowTop(long row)
{
    // Adds up the heights of all rows above, so the cost grows with the index. An index outside
    // 0..rows gives the bottom of the content, because RowHeightSum takes such a count as all
    // rows; EnsureRowVisible asks for RowTop(rows) to get it.
    return RowHeightSum(row) - m_nScrollY;
}

// Answers -1 above the first row and the row count below the last. With scroll 20 and rows of 24
// and 36, the bottoms lie at 4 and 40: y 3 gives row 0, y 4 gives row 1 and y 40 gives 2, past the
// end.
long CMLTableWidget::RowAtYPos(long y)
{
    if (y < -m_nScrollY)
        return -1;
    long bottom = -m_nScrollY;
    const long rows = m_aRows.GetSize();
    for (long k = 0; k < rows; ++k)
    {
        bottom += RowTotalHeight(k);
        if (bottom > y)
            return k;
    }
    return rows;
}

gCRect CMLTableWidget::MLRowBand(long row)
{
    const long top = RowTop(row);
    // For a row out of view the clipped edges meet or cross, so the rect covers nothing: in a
    // widget 100 high, a row at 120 gets top 120 and bottom 100.
    return gCRect(0, int32_t(std::max<long>(top, 0)), Width(),
                  int32_t(std::min<long>(Height(), top + RowTotalHeight(row))));
}

// The height is stored as given, even below the table's row height, and lasts only until the row
// is measured again: SetRowHeight, and the setters that end in it, measure every row and write
// over it.
long CMLTableWidget::ForceRowHeight(long row, long height, long redraw)
{
    CRowData* data = MLRow(row);
    if (!data)
        return 0;
    // Taken before the height changes, as the rows below still lie at the old bottom. A total
    // going from 28 to 48 shifts them by 20. RowTop sums only the rows above this one, so it may
    // be asked after the change.
    const long oldTotal = RowTotalHeight(row);
    data->m_nTextHeight = int32_t(height);
    const long bottom = RowTop(row) + oldTotal;
    if (long r = ContentScroll(bottom, MLContentHeight() - m_nScrollY - bottom, RowTotalHeight(row) - oldTotal, 1, 0))
        return r;
    if (long r = RebuildRow(row + 1, 0))
        return r;
    if (long r = RebuildRow(row, 0))
        return r;
    return SendMessage(msgTableRowsChanged, uint64_t(redraw));
}

long CMLTableWidget::ForceRowTotalHeight(long row, long total, long)
{
    // The buffers are taken off first: with 4 above and 4 below, a total of 40 forces a text
    // height of 32.
    return ForceRowHeight(row, total - m_nRowTopBuffer - m_nRowBottomBuffer, 1);
}

long CMLTableWidget::SetRowHeight(long height, long redraw)
{
    // Looked up before the rows are measured again, since the old heights decide which row is at
    // the top now.
    const long topRow = RowAtYPos(0);
    m_nRowHeight = int32_t(height);
    if (long r = RecalcRowHeight(0, m_aRows.GetSize() - 1))
        return r;
    // The row that was at the top stays there, as far as the rows reach.
    const long limit = RowHeightSum(m_aRows.GetSize() - 1) - Height();
    m_nScrollY = int32_t(std::max<long>(0, std::min(RowHeightSum(std::max<long>(topRow, 0)), limit)));
    if (long r = InvalidateOverlay(LocalRect()))
        return r;
    if (long r = InvalidateClient(0))
        return r;
    return SendMessage(msgTableRowsChanged, uint64_t(redraw));
}

long CMLTableWidget::SetTextAttributes(const CTextRenderer& renderer, long redraw)
{
    m_TextAttributes = renderer;
    // Setting the height it already has makes SetRowHeight measure all rows with the new font and
    // keep the top row in place. The column setters below use the same call after their change.
    return SetRowHeight(m_nRowHeight, redraw);
}

long CMLTableWidget::SetColumnWidth(long column, long width, long redraw)
{
    // The base gets redraw 0, so nothing is shown until the rows have been wrapped to the new
    // width.
    if (long r = CTableWidget::SetColumnWidth(column, width, 0))
        return r;
    return SetRowHeight(m_nRowHeight, redraw);
}

long CMLTableWidget::SetColumnIsImage(long column, long on, long redraw)
{
    if (long r = CTableWidget::SetColumnIsImage(column, on, 0))
        return r;
    return SetRowHeight(m_nRowHeight, redraw);
}

long CMLTableWidget::SetJustification(long column, CTextRenderer::EJustify justify, long redraw)
{
    return CTableWidget::SetJustification(column, justify, redraw);
}

CTextRenderer::EJustify CMLTableWidget::Justification(long column) const
{
    return CTableWidget::Justification(column);
}

// ---------------------------------------------------------------------------
// Cells and colours

long CMLTableWidget::SetCellText(long row, long column, const gCString& text, long redraw)
{
    if (m_aRows.IsEmpty() || GetColumnIsImage(column))
        return 6;
    // A row outside the table is pulled to the nearest one, so the text lands in the first or last
    // row instead of failing.
    row = std::clamp<long>(row, 0, m_aRows.GetSize() - 1);
    CRowData* data = MLRow(row);
    if (long r = StoreCellText(data, column, text))
        return r;
    // The new text is stored already, but the row's height changes only in RecalcRowHeight, so
    // these two still describe the old layout. The difference in totals is how far the rows below
    // move.
    const long oldTotal = RowTotalHeight(row);
    const long oldBottom = RowTop(row) + oldTotal;
    if (long r = RecalcRowHeight(row, -1))
        return r;
    // A widget without an area has nothing to scroll or render, and the rows-changed message is
    // not sent either; the text and the height are kept.
    if (Width() <= 0 || Height() <= 0)
        return 0;
    if (long r = ContentScroll(oldBottom, MLContentHeight() - m_nScrollY - oldBottom, RowTotalHeight(row) - oldTotal,
                               1, 0))
        return r;
    if (long r = RebuildRow(row, redraw))
        return r;
    return SendMessage(msgTableRowsChanged, uint64_t(redraw));
}

CPixel CMLTableWidget::RowBackColour(long row)
{
    const CRowData* data = MLRow(row);
    return data ? data->m_pxRowBack : CPixel(0);
}

long CMLTableWidget::SetRowBackColour(long row, CPixel colour, long redraw)
{
    CRowData* data = MLRow(row);
    if (!data)
        return 1;
    data->m_pxRowBack = colour;
    // The overlay need not be rendered again: RenderArea lays the row's background under it at
    // each drawing.
    return InvalidateArea(MLRowBand(row), redraw);
}

long CMLTableWidget::SetRowTextColour(long row, CPixel colour, long redraw)
{
    CRowData* data = MLRow(row);
    if (!data)
        return 1;
    // The overlay keeps the cells as rendered; the colour shows when the
    // row's cells are rendered again.
    data->m_pxRowText = colour;
    return InvalidateArea(MLRowBand(row), redraw);
}

long CMLTableWidget::RebuildRow(long row, long redraw)
{
    // A row out of view needs no rendering, but a wanted redraw is still passed on, for areas
    // invalidated earlier with redraw 0.
    if (!IsRowVisible(row))
        return redraw ? PassRedraw() : 0;
    const gCRect band = MLRowBand(row);
    if (long r = InvalidateOverlay(band))
        return r;
    return InvalidateArea(band, redraw);
}

long CMLTableWidget::RebuildCell(long row, long column, long redraw)
{
    if (MLRow(row) && column >= 0 && column < m_aColumns.GetSize() && m_imOverlay.HasPixels())
    {
        const long left = ColumnLeft(column), top = RowTop(row);
        const gCRect cell(int32_t(std::max<long>(left, 0)), int32_t(std::max<long>(top, 0)),
                          int32_t(std::min<long>(Width(), left + DrawnColumnWidth(column))),
                          int32_t(std::min<long>(Height(), top + RowTotalHeight(row))));
        if (!cell.IsEmpty())
        {
            {
                // The cell is cleared first because RenderCell leaves the top buffer untouched and
                // old content could stay there. The inner block ends this CImNav before RenderCell
                // opens its own on the same overlay.
                CImNav nav(&m_imOverlay, &cell);
                if (!nav.IsLocked())
                    return 5;
                nav.Fill(CPixel(0));
            }
            if (long r = RenderCell(row, column, cell))
                return r;
            (void)InvalidateArea(cell, 0); // shown with the redraw below or the next one
        }
    }
    return redraw ? PassRedraw() : 0;
}

// ---------------------------------------------------------------------------
// Scrolling

long CMLTableWidget::IsRowVisible(long row)
{
    const long top = RowTop(row);
    return top < Height() && top > 1 - RowTotalHeight(row) ? 1 : 0;
}

long CMLTableWidget::EnsureRowVisible(long row, long redraw)
{
    const long content = MLContentHeight();
    const long H = Height();
    long target = 0;
    if (content > H)
    {
        // A row cut off above goes to the widget's top, one cut off below to its bottom: height
        // 100, rows of 40 and scroll 0 bring row 2 into view at 120 - 100 = 20. The third case
        // closes a gap below the last row. Content that fits whole scrolls to 0.
        const long top = RowTop(row);
        if (top < 0)
            target = RowHeightSum(row);
        else if (top + RowTotalHeight(row) > H)
            target = RowHeightSum(row + 1) - H;
        else if (RowTop(m_aRows.GetSize()) < H)
            target = content - H;
        else
            return 0;
    }
    return VScrollToPixelLocation(target, redraw);
}

long CMLTableWidget::VScrollToPixelLocation(long y, long redraw)
{
    const long content = MLContentHeight();
    const long old = m_nScrollY;
    // The limit at 0 is applied last, so content shorter than the widget, whose content - Height()
    // is negative, stays at the top.
    m_nScrollY = int32_t(std::max<long>(0, std::min(content - Height(), y)));
    // The content moves against the scroll position: going from 20 to 50 passes -30, which is
    // upwards.
    if (long r = ContentScroll(0, content, old - m_nScrollY, 1, redraw))
        return r;
    return SendMessage(msgTableScrolled, uint64_t(redraw));
}

long CMLTableWidget::VScroll(float fraction, long redraw)
{
    // The range is how far the view can travel: content 500 in a height of 200 leaves 300, so a
    // fraction of 0.5 scrolls to 150.
    const long range = MLContentHeight() - Height();
    if (range <= 0)
        return VScrollToPixelLocation(0, redraw);
    if (!(fraction > 0.0f))
        fraction = 0.0f; // NaN too
    fraction = std::min(fraction, 1.0f);
    return VScrollToPixelLocation(std::lround(double(fraction) * double(range)), redraw);
}

long CMLTableWidget::VScroll(long trackLength, long gripLength, const gCPoint& grip, long redraw)
{
    if (MLContentHeight() > Height() && grip.y > 0)
    {
        // The grip travels the track less its own length: track 120 and grip 20 leave 100, so
        // grip.y 25 gives 0.25. A grip as long as the track divides by zero; the infinity becomes
        // 1 below.
        float f = float(grip.y) / float(trackLength - gripLength);
        if (!(f > 0.0f))
            f = 0.0f;
        return VScroll(std::min(f, 1.0f), redraw);
    }
    return VScrollToPixelLocation(0, redraw);
}

// ---------------------------------------------------------------------------
// Rollover

long CMLTableWidget::SetAutoRollover(long on, long redraw)
{
    // Set before the invalidation below: RenderArea lights the row only while this flag is on, so
    // a redraw made at once already shows it unlit.
    m_fAutoRollover = on ? 1 : 0;
    long r = 0;
    if (!on && MLRow(m_nRolloverRow))
        r = InvalidateArea(MLRowBand(m_nRolloverRow), redraw);
    m_nRolloverRow = kNoRow;
    return r;
}

uint64_t CMLTableWidget::HeartbeatDue(uint64_t)
{
    // The same test as in Heartbeat, so a beat is asked for only when it would find a change; the
    // two must be altered together.
    return m_fAutoRollover && RolloverRowUnderCursor() != m_nRolloverRow ? CIdleBeat::kNow : CIdleBeat::kNever;
}

long CMLTableWidget::Heartbeat()
{
    if (!m_fAutoRollover)
        return 0;
    const long row = RolloverRowUnderCursor();
    if (row == m_nRolloverRow)
        return 0;
    if (MLRow(m_nRolloverRow))
        (void)InvalidateArea(MLRowBand(m_nRolloverRow), 0);
    if (MLRow(row))
        (void)InvalidateArea(MLRowBand(row), 0);
    // Stored before the redraw, as RenderArea finds the lit row by this value. Both rows were
    // invalidated without a redraw, so one pass shows the old row unlit and the new one lit.
    m_nRolloverRow = int32_t(row);
    return PassRedraw();
}

// ---------------------------------------------------------------------------
// Rendering

namespace
{
std::unique_ptr<CImage> NewScratch(long width, long height)
{
    // A side above 32767 gives null as well, so a cell wrapped taller than that is answered with 5
    // by RenderCell.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return nullptr;
    std::unique_ptr<CImage> image(new CImage(int32_t(width), int32_t(height), 0));
    // The constructor returns no code, so success is read from the image itself: it must have
    // pixels and the size asked for.
    if (!image->HasPixels() || image->GetWidth() != width || image->GetHeight() != height)
        return nullptr;
    return image;
}
} // namespace

long CMLTableWidget::RenderCell(long row, long column, const gCRect& clip)
{
    const CRowData* data = MLRow(row);
    if (!data || column < 0 || column >= m_aColumns.GetSize() || column >= data->m_apCell.GetSize())
        return 0;
    const long l = ColumnLeft(column), cw = DrawnColumnWidth(column);
    // The content starts below the top buffer and runs through the bottom one. A row at 50 with
    // buffers 4 and 4 and text height 16 gives t = 54 and ch = 20, ending at 74, where the row
    // ends.
    const long t = RowTop(row) + m_nRowTopBuffer, ch = long(data->m_nTextHeight) + m_nRowBottomBuffer;
    const gCRect cell = gCRect(int32_t(l), int32_t(t), int32_t(l + cw), int32_t(t + ch)).Intersection(clip);
    if (cell.IsEmpty() || ch <= 0)
        return 0;
    std::unique_ptr<CImage> scratch = NewScratch(std::max<long>(cw - m_nColumnEdgeBuffer, 1), ch);
    if (!scratch)
        return 5;
    scratch->Zero();
    const CColumnInfo& info = m_aColumns[column];
    void* value = data->m_apCell[column];
    bool shadow = false;
    if (info.m_fIsImage)
    {
        if (value)
            if (long r = DrawPicture(static_cast<CImage*>(value), scratch.get(), info.m_nJustify))
                return r;
        shadow = m_fUseImageShadow && value;
    }
    else
    {
        // A reference to the table's own renderer, not a copy: colour, justification and origin
        // stay changed after this cell, so each text cell sets them all again.
        CTextRenderer& attributes = data->m_fSelected ? m_SelectedTextAttributes : m_TextAttributes;
        const CPixel colour = data->m_pxRowText;
        attributes.m_pxColour = colour.Value();
        // Light means that the channels sum to more than 380: grey 126 gives 378 and is not light,
        // grey 127 gives 381 and is.
        attributes.m_fLightColour = long(colour.R()) + colour.G() + colour.B() > 380 ? 1 : 0;
        attributes.m_eJustify = info.m_nJustify;
        attributes.m_ptOrigin = gCRPoint();
        const gCString text(value ? static_cast<const char16_t*>(value) : u"");
        if (long r = attributes.RenderText(text, scratch.get(), 0))
            return r;
        shadow = m_fUseTextShadow != 0;
    }
    // Done before the shadow, whose mask is taken from the scratch image as it stands here.
    if (long r = RenderFades(scratch.get(), info))
        return r;
    if (shadow)
        return DoShadow(column, cell, l, t, scratch.get());
    const long x0 = l + ContentX0(info.m_nJustify);
    const gCRect whole(int32_t(x0), int32_t(t), int32_t(x0 + scratch->GetWidth()), int32_t(t + ch));
    const gCRect to = whole.Intersection(cell).Intersection(LocalRect());
    if (to.IsEmpty())
        return 0;
    gCRect from = to;
    from.Offset(-whole.left, -whole.top);
    CImNav dst(&m_imOverlay, &to);
    CImNav src(scratch.get(), &from);
    if (!dst.IsLocked() || !src.IsLocked())
        return 5;
    return CStretcher::Blit(&dst, &src);
}

long CMLTableWidget::DoShadow(long column, const gCRect& rect, long left, long top, CImage* A)
{
    const long E = m_nColumnEdgeBuffer;
    const long justify = m_aColumns[column].m_nJustify;
    const long x0 = ContentX0(justify);
    const long ox = m_ptShadowOffset.x, oy = m_ptShadowOffset.y;
    // The mask has the column's full width while A is narrower by the edge buffer; x0 says where
    // A's content begins within it.
    std::unique_ptr<CImage> mask = NewScratch(std::max<long>(DrawnColumnWidth(column), 1), A->GetHeight());
    if (!mask)
        return 5;
    CImage* B = mask.get();
    // Reduced by the offset in either direction, so that the shifted copy stays inside: A 40 high
    // with an offset of -2 leaves 38 lines.
    const long h = A->GetHeight() - std::labs(oy);
    const long w = B->GetWidth() - std::labs(ox) - E;
    {
        CImNav a(A);
        CImNav b(B);
        if (!a.IsLocked() || !b.IsLocked())
            return 5;
        DropShadowMask(a, b, w, h, x0);
    }
    // Here 0 means failure, unlike the calls around it that answer 0 for success. The block above
    // has ended its CImNavs on the mask by now.
    if (CBlur::GaussianBlur(B, m_rShadowRadius, 0) == 0)
        return 5;
    const gCRect inOverlay = rect.Intersection(LocalRect());
    if (inOverlay.IsEmpty())
        return 0;
    gCRect inCell = inOverlay;
    inCell.Offset(int32_t(-left), int32_t(-top));
    inCell = inCell.Intersection(gCRect(0, 0, B->GetWidth(), B->GetHeight()));
    if (inCell.IsEmpty())
        return 0;
    CImNav dst(&m_imOverlay, &inOverlay);
    CImNav blurred(B, &inCell);
    CImNav a(A);
    if (!dst.IsLocked() || !blurred.IsLocked() || !a.IsLocked())
        return 5;
    CastShadow(dst, blurred, a, x0);
    return 0;
}

long CMLTableWidget::RenderArea(const gCRect& area, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    const uint32_t w = opacity + 1;
    // An opaque blit forces full alpha and leaves the opacity out of the bands; otherwise they are
    // scaled by the weight. The cells get the weight in BandRow either way.
    const auto band = [&](CPixel c) { return m_fOpaqueBlit ? CPixel(c.Value() | 0xFF000000u) : Scaled(c, w); };
    const CPixel divider = band(m_pxDivider), rollover = band(m_pxRollover), selected = band(m_pxSelectBack);
    const CPixel client = band(m_pxClientColour);
    CImNav dst(image, &area);
    if (!dst.IsLocked())
        return 5;
    CImNav over(&m_imOverlay, &area);
    // An overlay without pixels is no error, only one that has them and cannot be locked.
    if (m_imOverlay.HasPixels() && !over.IsLocked())
        return 5;
    const long rows = m_aRows.GetSize();
    long row = RowAtYPos(area.top);
    // The row and its bottom are found once and then carried down line by line, which spares
    // summing the heights for each line.
    long bottom = row >= 0 && row < rows ? RowTop(row) + RowTotalHeight(row) : 0;
    for (int32_t j = 0; j < dst.m_nHeight; ++j)
    {
        const long y = area.top + j;
        // A loop, not a single step, since a row forced to no height must be passed over. Past the
        // last row RowTotalHeight gives 0 and the row test ends it.
        while (row >= 0 && row < rows && y >= bottom)
        {
            ++row;
            bottom += RowTotalHeight(row);
        }
        const bool inTable = row >= 0 && row < rows;
        CPixel colour = client;
        if (inTable)
        {
            const CRowData* data = MLRow(row);
            // Selection goes before rollover, and rollover before the row's own colour. The
            // divider then replaces whichever was chosen on the row's last line.
            if (data->m_fSelected)
                colour = selected;
            else if (m_fAutoRollover && row == m_nRolloverRow)
                colour = rollover;
            else
                colour = band(data->m_pxRowBack);
            if (m_fUseDividers && y == bottom - 1)
                colour = divider;
        }
        const CPixel* top = j < over.m_nHeight ? over.Row(j) : nullptr;
        BandRow(dst.Row(j), dst.m_nWidth, colour, top, top ? over.m_nWidth : 0, w);
    }
    return 0;
}

long CMLTableWidget::SizeChanged()
{
    if (Width() > 0 && Height() > 0)
    {
        if (long r = m_imOverlay.SetSize(Width(), Height()))
            return r;
    }
    else
        m_imOverlay.DestroySurface();
    // The row at the top is passed in to correct the scroll position for the new height, for
    // instance when a taller widget would show a gap below the last row.
    if (long r = EnsureRowVisible(RowAtYPos(0), 0))
        return r;
    if (m_aColumns.GetSize() == 1)
    {
        if (long r = CreateRenderImages())
            return r;
        // The lone column follows the widget's width, and its rows' wrapping
        // with it.
        if (long r = SetRowHeight(m_nRowHeight, 0))
            return r;
    }
    if (long r = InvalidateOverlay(LocalRect()))
        return r;
    if (long r = SendMessage(msgTableRowsChanged, 0))
        return r;
    return SendMessage(msgTableColumnsChanged, 0);
}
