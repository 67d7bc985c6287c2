// The table's model: rows and their cells, columns, colours and settings,
// and the resource chunks. Selection and sorting are in
// CTableWidgetSelection.cpp, scrolling and input in CTableWidgetInput.cpp,
// the drawing of cells and bands in CTableWidgetRender.cpp.
#include "CTableWidget.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CWidgetEffectConstructor.h"
#include "MessageIds.h"
#include "WidgetResData.h"
#include "gCCmdTarget.h"
#include "gCErrors.h"
#include "gCMemory.h"

using widgetres::Tag;

// ---------------------------------------------------------------------------
// CRowData

CTableWidget::CRowData* CTableWidget::CRowData::New()
{
    // Rows come from the gCMemory allocator and are constructed in place, so plain delete must not
    // be used on them; Free is the counterpart. A failed allocation gives null, which AddRow and
    // InsertRow turn into error 5.
    void* block = gCMemory::m_pAllocProc(sizeof(CRowData));
    return block ? new (block) CRowData : nullptr;
}

void CTableWidget::CRowData::Free(CRowData* row)
{
    if (!row)
        return;
    // Only the row object goes here. Its cells are untyped pointers and the row does not know
    // which columns hold images, so KillRow releases the cells first. Calling this alone is enough
    // only while every cell is still null.
    row->~CRowData();
    gCMemory::m_pFreeProc(row);
}

long CTableWidget::CRowData::InitRow(long count)
{
    // The three arrays run in parallel, one element per column, and must keep the same length.
    // m_pxDefaultText has to be set before this call, because the loop below copies it into every
    // cell.
    if (m_apCell.SetSize(count, -1) || m_apxText.SetSize(count, -1) || m_anCellID.SetSize(count, -1))
        return 5;
    for (long k = 0; k < count; ++k)
    {
        m_apCell.GetData()[k] = nullptr;
        m_apxText.GetData()[k] = m_pxDefaultText;
        m_anCellID.GetData()[k] = 0;
    }
    return 0;
}

long CTableWidget::CRowData::AddColumn()
{
    return InsertColumn(m_apCell.GetSize());
}

long CTableWidget::CRowData::InsertColumn(long index)
{
    // Inserts into the three parallel arrays in turn. When a later one fails, the earlier ones
    // take their new element out again, so a failed call leaves the row with its old number of
    // columns.
    if (long r = m_apCell.InsertAt(index, nullptr))
        return r;
    if (long r = m_apxText.InsertAt(index, m_pxDefaultText))
    {
        // The min keeps the removal inside the array when index lay past the end: with index 9 and
        // an array now 4 long, element 3 is removed.
        m_apCell.RemoveAt(std::min(index, m_apCell.GetSize() - 1), 1);
        return r;
    }
    if (long r = m_anCellID.InsertAt(index, 0u))
    {
        m_apCell.RemoveAt(std::min(index, m_apCell.GetSize() - 1), 1);
        m_apxText.RemoveAt(std::min(index, m_apxText.GetSize() - 1), 1);
        return r;
    }
    return 0;
}

// Releases the cell's content and closes the gap in all three arrays. isImage must be the kind
// under which the cell was filled, since it decides how the pointer is freed.
void CTableWidget::CRowData::DeleteColumn(long index, long isImage)
{
    if (index < 0 || index >= m_apCell.GetSize())
        return;
    void*& cell = m_apCell.GetData()[index];
    if (cell)
    {
        if (isImage)
        {
            auto* image = static_cast<CImage*>(cell);
            // An image that belongs to a pool is only forgotten here; the row deletes just those
            // it owns.
            if (!image->IsPoolOwned())
                delete image;
        }
        else
            gCMemory::m_pFreeProc(cell);
        cell = nullptr;
    }
    m_apCell.RemoveAt(index, 1);
    m_apxText.RemoveAt(index, 1);
    m_anCellID.RemoveAt(index, 1);
}

void CTableWidget::CRowData::SetDefaultTextColour(CPixel colour, long apply)
{
    // The default is what columns added later start with. Cells that already exist keep their own
    // colour unless apply is set.
    m_pxDefaultText = colour;
    if (apply)
        SetRowTextColour(colour);
}

void CTableWidget::CRowData::SetRowTextColour(CPixel colour)
{
    for (long k = 0; k < m_apxText.GetSize(); ++k)
        m_apxText.GetData()[k] = colour;
}

// ---------------------------------------------------------------------------
// Construction

CTableWidget::CTableWidget()
{
    // The table starts with one column and never drops below it, which AddColumn relies on when it
    // reads the last column to place the next.
    m_pxClientColour = CPixel(0xFFFFFFFFu);
    (void)m_aColumns.Add(CColumnInfo()); // an empty array takes its first element
    (void)EnableEvent(kEventMouseWheel, 0);
    for (CTextRenderer* attributes : {&m_TextAttributes, &m_SelectedTextAttributes})
    {
        attributes->m_csFontName = gCString(u"Helvetica");
        attributes->m_rPointHeight = 12.0;
        attributes->m_pxColour = m_pxDefaultText.Value();
    }
}

// FreeRows must run in this body, while m_aColumns still exists: KillRow asks the columns whether
// a cell is an image or text.
CTableWidget::~CTableWidget()
{
    // The rows are freed without drawing or telling anyone: the parent and
    // the owner may be going away themselves.
    FreeRows();
    (void)DiscardRenderImages();
}

void CTableWidget::FreeRows()
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        (void)KillRow(m_aRows[k]); // freeing cannot fail
    m_aRows.RemoveAll();
}

CTableWidget* CTableWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CTableWidget>(id, file, index);
}

CTableWidget* CTableWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CTableWidget>(name, file, index);
}

// ---------------------------------------------------------------------------
// Notifications

long CTableWidget::SendMessage(uint32_t id, uint64_t value)
{
    // A table without a target works normally, its notifications counting as delivered. Otherwise
    // the target's answer is returned, and callers pass it on, so AddRow or RemoveRow can return
    // nonzero although the change itself has been made.
    if (!m_pTarget)
        return 0;
    if (m_fNotifyByProcessData)
        return m_pTarget->ProcessData(id, this, int64_t(value), 1);
    return m_pTarget->Message(id, this, value);
}

// ---------------------------------------------------------------------------
// Colours, attributes and shadows

long CTableWidget::SetDefaultTextColour(CPixel colour, long apply, long redraw)
{
    m_pxDefaultText = colour;
    // Existing rows get the new default too, so that columns added to them later match. With apply
    // set, the cells they already have are recoloured as well.
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        m_aRows[k]->SetDefaultTextColour(colour, apply);
    return redraw ? PassRedraw() : 0;
}

long CTableWidget::SetAltRowColour(CPixel colour, long redraw)
{
    m_pxAltRow = colour;
    return InvalidateClient(redraw);
}

long CTableWidget::SetSelectBackColour(CPixel colour, long redraw)
{
    m_pxSelectBack = colour;
    return InvalidateClient(redraw);
}

long CTableWidget::SetWheelScrollLines(long n)
{
    m_nWheelScrollLines = int32_t(n);
    return 0;
}

long CTableWidget::SetTextAttributes(const CTextRenderer& renderer, long redraw)
{
    m_TextAttributes = renderer;
    // The attributes are already stored when this can fail, so an error here means that the cells
    // were not refreshed, not that the old attributes are still in force.
    if (long r = InvalidateAllCells())
        return r;
    return InvalidateClient(redraw);
}

long CTableWidget::GetTextAttributes(CTextRenderer& renderer)
{
    renderer = m_TextAttributes;
    return 0;
}

long CTableWidget::SetSelectedTextAttributes(const CTextRenderer& renderer, long redraw)
{
    m_SelectedTextAttributes = renderer;
    if (long r = InvalidateAllCells())
        return r;
    return InvalidateClient(redraw);
}

long CTableWidget::GetSelectedTextAttributes(CTextRenderer& renderer)
{
    renderer = m_SelectedTextAttributes;
    return 0;
}

long CTableWidget::SetUseImageShadow(long on, long)
{
    m_fUseImageShadow = on ? 1 : 0;
    return InvalidateAllCells();
}

long CTableWidget::SetUseTextShadow(long on, long)
{
    m_fUseTextShadow = on ? 1 : 0;
    return InvalidateAllCells();
}

namespace
{
// After a shadow setting: the cells again when a shadow is drawn at all.
template <class TTable> long ShadowChanged(TTable& table, long anyShadow, long redraw)
{
    // With both shadows off, nothing drawn depends on the changed setting, so the cells are left
    // alone and only a requested redraw is passed on.
    if (anyShadow)
    {
        if (long r = table.InvalidateOverlay(gCRect(0, 0, table.Width(), table.Height())))
            return r;
        return table.InvalidateClient(redraw);
    }
    return redraw ? table.PassRedraw() : 0;
}
} // namespace

long CTableWidget::SetShadowOffset(const gCPoint& offset, long redraw)
{
    m_ptShadowOffset = offset;
    return ShadowChanged(*this, m_fUseImageShadow || m_fUseTextShadow, redraw);
}

long CTableWidget::SetShadowColour(CPixel colour, long redraw)
{
    m_pxShadowColour = colour;
    return ShadowChanged(*this, m_fUseImageShadow || m_fUseTextShadow, redraw);
}

long CTableWidget::SetShadowOpacity(long opacity, long redraw)
{
    m_nShadowOpacity = int32_t(opacity);
    return ShadowChanged(*this, m_fUseImageShadow || m_fUseTextShadow, redraw);
}

long CTableWidget::SetShadowRadius(float radius, long redraw)
{
    m_rShadowRadius = radius;
    return ShadowChanged(*this, m_fUseImageShadow || m_fUseTextShadow, redraw);
}

// ---------------------------------------------------------------------------
// Rows

long CTableWidget::SetRowTextColour(long row, CPixel colour, long redraw)
{
    if (row < 0 || row >= m_aRows.GetSize())
        return 1;
    m_aRows[row]->SetRowTextColour(colour);
    return RebuildRow(row, redraw);
}

long CTableWidget::RowTextColour(long row, CPixel& colour)
{
    if (row < 0 || row >= m_aRows.GetSize())
        return 1;
    const CRowData* data = m_aRows[row];
    // Cell colours are stored singly, and the first cell's stands for the whole row. A row without
    // cells reports CPixel(0) and still succeeds.
    colour = data->m_apxText.IsEmpty() ? CPixel(0) : data->m_apxText[0];
    return 0;
}

long CTableWidget::SetRowHeight(long height, long redraw)
{
    // The old height is needed to find the top row. Going from 20 to 30 with an offset of 45, 45 /
    // 20 gives row 2 and the offset becomes 60; the 5 pixels by which row 2 was scrolled off are
    // dropped. An old height of 0 would divide by zero and so gives offset 0.
    const long old = m_nRowHeight;
    m_nRowHeight = int32_t(height);
    // The same row stays at the top.
    const long kept = old > 0 ? long(height) * (m_nScrollY / old) : 0;
    // The outer max must come last: when the content is shorter than the view, say 90 against 200,
    // the min yields -110 and the offset has to end at 0.
    m_nScrollY = int32_t(std::max<long>(0, std::min(ContentHeight() - Height(), kept)));
    if (long r = CreateRenderImages())
        return r;
    if (long r = InvalidateAllCells())
        return r;
    if (long r = InvalidateClient(redraw))
        return r;
    return SendMessage(msgTableRowsChanged, uint64_t(redraw));
}

long CTableWidget::AddRow(long value)
{
    CRowData* row = CRowData::New();
    if (!row)
        return 5;
    // Must precede InitRow, which fills the new cells with this colour.
    row->m_pxDefaultText = m_pxDefaultText;
    if (long r = row->InitRow(m_aColumns.GetSize()))
    {
        CRowData::Free(row);
        return r;
    }
    // From here the array owns the row. Until then a failure needs only CRowData::Free, because
    // InitRow has left every cell null.
    if (long r = m_aRows.Add(row))
    {
        CRowData::Free(row);
        return r;
    }
    return SendMessage(msgTableRowsChanged, uint64_t(value));
}

long CTableWidget::InsertRow(long index, long redraw)
{
    CRowData* row = CRowData::New();
    if (!row)
        return 5;
    row->m_pxDefaultText = m_pxDefaultText;
    if (long r = row->InitRow(m_aColumns.GetSize()))
    {
        CRowData::Free(row);
        return r;
    }
    // Out-of-range positions are accepted: a negative index inserts at the front and one past the
    // end appends. Clamping comes first because the visibility test below must use the row's real
    // position.
    index = std::clamp<long>(index, 0, m_aRows.GetSize());
    if (long r = m_aRows.InsertAt(index, row))
    {
        CRowData::Free(row);
        return r;
    }
    if (IsRowVisible(index))
    {
        // All cells are invalidated, not just the new row's, since every row below it has moved
        // down by one.
        if (long r = InvalidateAllCells())
            return r;
        if (long r = InvalidateClient(redraw))
            return r;
    }
    return SendMessage(msgTableRowsChanged, uint64_t(redraw));
}

long CTableWidget::RemoveRow(long index, long redraw)
{
    if (index < 0 || index >= m_aRows.GetSize())
        return 0;
    // Has to be asked before the removal; afterwards the index belongs to the next row or to none.
    // A bad index was already answered with 0, as there is nothing to remove.
    const long visible = IsRowVisible(index);
    (void)KillRow(m_aRows[index]); // freeing cannot fail
    m_aRows.RemoveAt(index, 1);
    // Whenever the rows left no longer reach the offset, the offset comes up
    // to the new largest one, 0 once they fit: rows never stay scrolled away
    // above a view that cannot scroll back to them.
    if (m_nScrollY > MaxScroll())
        if (long r = VScrollToPixelLocation(MaxScroll(), 0))
            return r;
    if (visible)
    {
        if (long r = InvalidateAllCells())
            return r;
        if (long r = InvalidateClient(redraw))
            return r;
    }
    return SendMessage(msgTableRowsChanged, uint64_t(redraw));
}

long CTableWidget::Clear(long redraw)
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        (void)KillRow(m_aRows[k]);
    // The pointers dangle after the loop above, so the array is emptied before anything is redrawn
    // or any message goes out.
    m_aRows.RemoveAll();
    m_nScrollY = 0;
    if (long r = InvalidateAllCells())
        return r;
    if (long r = InvalidateClient(redraw))
        return r;
    // The target hears of the rows first and then of the scrolling, since the offset went back to
    // 0. By then the table is already empty. A nonzero answer to the first message keeps the
    // second from being sent.
    if (long r = SendMessage(msgTableRowsChanged, uint64_t(redraw)))
        return r;
    return SendMessage(msgTableScrolled, uint64_t(redraw));
}

long CTableWidget::KillRow(CRowData* row)
{
    if (!row)
        return 0;
    // The kind of each cell is looked up by its column index, so a row must not have more cells
    // than the table has columns, and a column's kind must not change while cells of the old kind
    // remain.
    for (long c = 0; c < row->m_apCell.GetSize(); ++c)
        FreeCell(row->m_apCell.GetData()[c], GetColumnIsImage(c));
    CRowData::Free(row);
    return 0;
}

// Releases one cell and clears the caller's pointer through the reference, so a second call on the
// same cell does nothing. Text came from the gCMemory allocator and images from new, hence the two
// ways of freeing.
void CTableWidget::FreeCell(void*& cell, long isImage)
{
    if (!cell)
        return;
    if (isImage)
    {
        auto* image = static_cast<CImage*>(cell);
        if (!image->IsPoolOwned())
            delete image;
    }
    else
        gCMemory::m_pFreeProc(cell);
    cell = nullptr;
}

long CTableWidget::RowTop(long row)
{
    // View coordinates, negative for a row that starts above the view. With height 20 and offset
    // 45, row 2 has its top at 40 - 45 = -5.
    return row * m_nRowHeight - m_nScrollY;
}

long CTableWidget::RowBottom(long row)
{
    // The last pixel inside the row, not the one after it: for row 2 with height 20 and offset 45
    // this is 60 - 45 - 1 = 14, and row 3 starts at 15.
    return (row + 1) * m_nRowHeight - m_nScrollY - 1;
}

long CTableWidget::RowAtYPos(long y)
{
    // The inverse of RowTop: with height 20 and offset 45, y 14 gives 59 / 20 = 2 and y 15 gives
    // 3. The result is not limited to the rows that exist, so callers must compare it with the row
    // count. A zero height gives row 0.
    return m_nRowHeight > 0 ? (y + m_nScrollY) / m_nRowHeight : 0;
}

gCRect CTableWidget::RowBand(long row)
{
    // Computed in 64 bits so that a large row number cannot overflow before the clamping. Unlike
    // RowBottom, the bottom here is exclusive: row 2 at height 20 and offset 45 spans 0 to 15, its
    // top cut from -5. A row wholly outside the view comes out with its bottom above its top.
    const int64_t top = int64_t(row) * m_nRowHeight - m_nScrollY;
    const int64_t bottom = top + m_nRowHeight;
    return gCRect(0, int32_t(std::clamp<int64_t>(top, 0, INT32_MAX)), Width(),
                  int32_t(std::clamp<int64_t>(bottom, INT32_MIN, Height())));
}

long CTableWidget::SetRowTopBufferHeight(long h, long redraw)
{
    m_nRowTopBuffer = int32_t(h);
    // Passing the unchanged height repeats the whole refresh, render images and notification
    // included. It also puts the offset back on a row boundary: 45 becomes 40 at height 20.
    return SetRowHeight(m_nRowHeight, redraw);
}

long CTableWidget::SetRowBottomBufferHeight(long h, long redraw)
{
    m_nRowBottomBuffer = int32_t(h);
    return SetRowHeight(m_nRowHeight, redraw);
}

long CTableWidget::SetRowID(long row, uint32_t id)
{
    if (m_aRows.IsEmpty())
        return 0;
    m_aRows[row]->m_nID = id;
    return 0;
}

uint32_t CTableWidget::GetRowID(long row) const
{
    return m_aRows.IsEmpty() ? 0 : m_aRows[row]->m_nID;
}

long CTableWidget::FindRowByID(uint32_t id) const
{
    // Ids are not checked for uniqueness when set, so with duplicates the topmost row wins. The
    // answer is -1 when none matches.
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (m_aRows[k]->m_nID == id)
            return k;
    return -1;
}

CTableWidget::CRowData* CTableWidget::Row(long index) const
{
    return m_aRows.IsEmpty() ? nullptr : m_aRows[index];
}

// ---------------------------------------------------------------------------
// Cells

long CTableWidget::SetCellText(long row, long column, const gCString& text, long redraw)
{
    // The column decides how a cell's pointer is read and freed. Text stored in an image column
    // would later be deleted as a CImage, so it is refused with 6.
    if (m_aRows.IsEmpty() || GetColumnIsImage(column))
        return 6;
    CRowData* data = m_aRows[row];
    // The column goes in by reference and comes back clamped, so RebuildCell works on the cell
    // that was really written.
    if (long r = StoreCellText(data, column, text))
        return r;
    return RebuildCell(row, column, redraw);
}

long CTableWidget::StoreCellText(CRowData* data, long& column, const gCString& text)
{
    if (data->m_apCell.IsEmpty())
        return 6;
    column = std::clamp<long>(column, 0, data->m_apCell.GetSize() - 1);
    const long length = text.GetLength();
    // The new buffer is complete before the old text is freed, so a failed allocation leaves the
    // cell as it was. The extra element holds the terminator: "abc" takes 4 units, 8 bytes. Empty
    // text still gets a buffer, which keeps it apart from a cell never set, whose pointer is null.
    auto* buffer = static_cast<char16_t*>(gCMemory::m_pAllocProc((unsigned long)(length + 1) * sizeof(char16_t)));
    if (!buffer)
        return 5;
    if (length)
        std::memcpy(buffer, text.c_str(), size_t(length) * sizeof(char16_t));
    buffer[length] = 0;
    void*& cell = data->m_apCell.GetData()[column];
    FreeCell(cell, 0);
    cell = buffer;
    return 0;
}

const char16_t* CTableWidget::GetCellText(long row, long column) const
{
    if (m_aRows.IsEmpty() || GetColumnIsImage(column))
        return nullptr;
    // The pointer still belongs to the cell: it is good only until the cell's text is replaced or
    // its row or contents are removed. A cell that was never set gives null.
    return static_cast<const char16_t*>(m_aRows[row]->m_apCell[column]);
}

long CTableWidget::SetCellImage(long row, long column, CImage* image, long redraw)
{
    if (m_aRows.IsEmpty() || !GetColumnIsImage(column))
        return 6;
    CRowData* data = m_aRows[row];
    if (data->m_apCell.IsEmpty())
        return 6;
    column = std::clamp<long>(column, 0, data->m_apCell.GetSize() - 1);
    void*& cell = data->m_apCell.GetData()[column];
    // Setting the image that is already there must not free it first. Otherwise the cell takes
    // over the new image and later deletes it unless a pool owns it, so such an image must come
    // from new and sit in one cell only. Passing null empties the cell.
    if (cell != image)
        FreeCell(cell, 1);
    cell = image;
    return RebuildCell(row, column, redraw);
}

CImage* CTableWidget::GetCellImage(long row, long column) const
{
    if (m_aRows.IsEmpty() || !GetColumnIsImage(column))
        return nullptr;
    return static_cast<CImage*>(m_aRows[row]->m_apCell[column]);
}

long CTableWidget::SetColumnID(long row, long column, uint32_t id)
{
    if (m_aRows.IsEmpty())
        return 0;
    CRowData* data = m_aRows[row];
    if (data->m_anCellID.IsEmpty())
        return 0;
    // The id is stored in the row, so the same column can carry a different id in each row. The
    // column is clamped to the cells the row has.
    data->m_anCellID.GetData()[std::clamp<long>(column, 0, data->m_anCellID.GetSize() - 1)] = id;
    return 0;
}

uint32_t CTableWidget::GetColumnID(long row, long column) const
{
    return m_aRows.IsEmpty() ? 0 : m_aRows[row]->m_anCellID[column];
}

// ---------------------------------------------------------------------------
// Dividers

long CTableWidget::SetDividerColour(CPixel colour, long redraw)
{
    m_pxDivider = colour;
    if (m_fUseDividers)
        (void)InvalidateClient(0); // the colour is stored whatever the repaint finds
    return redraw ? PassRedraw() : 0;
}

long CTableWidget::SetUsingDividers(long on, long redraw)
{
    m_fUseDividers = on ? 1 : 0;
    return InvalidateClient(redraw);
}

// ---------------------------------------------------------------------------
// Columns

long CTableWidget::RecomputeLefts()
{
    // Runs left to right because each position builds on the one before; column 0 keeps its own.
    // With column 0 at 0 and widths 50, 80 and 30, the lefts become 0, 50 and 130.
    for (long c = 1; c < m_aColumns.GetSize(); ++c)
    {
        CColumnInfo* info = m_aColumns.GetData();
        info[c].m_nLeft = info[c - 1].m_nLeft + info[c - 1].m_nWidth;
    }
    return 0;
}

namespace
{
// After the columns changed: scratch images, every cell, the notification.
template <class TTable> long ColumnsChanged(TTable& table, long redraw)
{
    // The notification comes last, so the target is told only once the images and cells have been
    // dealt with; an earlier failure skips it, though the column change itself stands.
    if (long r = table.CreateRenderImages())
        return r;
    if (long r = table.InvalidateOverlay(gCRect(0, 0, table.Width(), table.Height())))
        return r;
    if (long r = table.InvalidateClient(redraw))
        return r;
    return table.SendMessage(msgTableColumnsChanged, 0);
}
} // namespace

long CTableWidget::AddColumn(long width, long isText, long redraw)
{
    CColumnInfo info;
    // Read before the Add below, which may move the array's storage. A last column at 50 with
    // width 80 puts the new one at 130.
    const CColumnInfo& last = m_aColumns[m_aColumns.GetSize() - 1];
    info.m_nLeft = last.m_nLeft + last.m_nWidth;
    info.m_nWidth = int32_t(width);
    info.m_fIsImage = isText ? 0 : 1;
    if (long r = m_aColumns.Add(info))
        return r;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (long r = m_aRows[k]->AddColumn())
        {
            // Every row keeps one cell per column: the rows that got the new
            // cell give it back and the column goes again.
            const long added = m_aColumns.GetSize() - 1;
            // Row k is left out because InsertColumn has already undone its own part. The rows
            // before it took the new cell and are the only ones to give it back.
            for (long j = 0; j < k; ++j)
                m_aRows[j]->DeleteColumn(added, info.m_fIsImage);
            m_aColumns.RemoveAt(added, 1);
            return r;
        }
    return ColumnsChanged(*this, redraw);
}

long CTableWidget::SetColumnWidth(long column, long width, long redraw)
{
    if (column < 0 || column >= m_aColumns.GetSize())
        return 0;
    m_aColumns.GetData()[column].m_nWidth = int32_t(width);
    (void)RecomputeLefts();
    return ColumnsChanged(*this, redraw);
}

long CTableWidget::GetColumnWidth(long column)
{
    // A lone column reports the full widget width whatever width is stored. DrawnColumnWidth does
    // so only for a stored 0: with 80 stored in a widget 200 wide, this gives 200 and the other
    // 80.
    if (m_aColumns.GetSize() == 1)
        return Width();
    return m_aColumns[column].m_nWidth;
}

long CTableWidget::DrawnColumnWidth(long column)
{
    const long width = m_aColumns[column].m_nWidth;
    return m_aColumns.GetSize() == 1 && width == 0 ? Width() : width;
}

long CTableWidget::SetColumnIsImage(long column, long on, long redraw)
{
    if (column < 0 || column >= m_aColumns.GetSize())
        return 0;
    CColumnInfo& info = m_aColumns.GetData()[column];
    const int32_t kind = on ? 1 : 0;
    // Setting the kind a column already has keeps its contents. A real change empties the column
    // in every row.
    if (info.m_fIsImage == kind)
        return redraw ? PassRedraw() : 0;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        CRowData* row = m_aRows[k];
        // Must happen while m_fIsImage still has the old kind, since FreeCell needs it to free the
        // pointer the right way.
        if (column < row->m_apCell.GetSize())
            FreeCell(row->m_apCell.GetData()[column], info.m_fIsImage);
    }
    info.m_fIsImage = kind;
    if (long r = InvalidateAllCells())
        return r;
    return InvalidateClient(redraw);
}

long CTableWidget::GetColumnIsImage(long column) const
{
    return m_aColumns[column].m_fIsImage;
}

namespace
{
template <class TTable> long CellsChanged(TTable& table, long redraw)
{
    if (long r = table.InvalidateOverlay(gCRect(0, 0, table.Width(), table.Height())))
        return r;
    return table.InvalidateClient(redraw);
}
} // namespace

long CTableWidget::SetColumnFadeLeft(long column, long pixels, long redraw)
{
    if (column < 0 || column >= m_aColumns.GetSize())
        return 0;
    m_aColumns.GetData()[column].m_nFadeLeft = int32_t(pixels);
    return CellsChanged(*this, redraw);
}

long CTableWidget::SetColumnFadeRight(long column, long pixels, long redraw)
{
    if (column < 0 || column >= m_aColumns.GetSize())
        return 0;
    m_aColumns.GetData()[column].m_nFadeRight = int32_t(pixels);
    return CellsChanged(*this, redraw);
}

long CTableWidget::ColumnFadeLeft(long column) const
{
    return m_aColumns[column].m_nFadeLeft;
}

long CTableWidget::ColumnFadeRight(long column) const
{
    return m_aColumns[column].m_nFadeRight;
}

long CTableWidget::ColumnAtXPos(long x)
{
    if (x < 0)
        return -1;
    // A lone column of width 0 is drawn across the whole widget, so it is also hit across the
    // whole widget. The loop below would never find it.
    if (m_aColumns.GetSize() == 1 && m_aColumns[0].m_nWidth == 0 && x <= Width() - 1)
        return 0;
    long right = 0;
    for (long c = 0; c < m_aColumns.GetSize(); ++c)
    {
        // Adds up the widths from x 0. With widths 50 and 80, x 49 is column 0, x 50 to 129 column
        // 1, and 130 gives -1. A column of width 0 can never be hit here.
        right += m_aColumns[c].m_nWidth;
        if (x <= right - 1)
            return c;
    }
    return -1;
}

long CTableWidget::ColumnLeft(long column) const
{
    return m_aColumns[column].m_nLeft;
}

long CTableWidget::SetJustification(long column, CTextRenderer::EJustify justify, long redraw)
{
    if (column < 0 || column >= m_aColumns.GetSize())
        return 0;
    m_aColumns.GetData()[column].m_nJustify = justify;
    return CellsChanged(*this, redraw);
}

CTextRenderer::EJustify CTableWidget::Justification(long column) const
{
    return m_aColumns[column].m_nJustify;
}

long CTableWidget::SetColumnEdgeBufferWidth(long pixels, long redraw)
{
    // Negative widths count as 0.
    m_nColumnEdgeBuffer = int32_t(std::max<long>(pixels, 0));
    if (long r = CreateRenderImages())
        return r;
    return CellsChanged(*this, redraw);
}

gCRPoint CTableWidget::CellContentsOffset(long column) const
{
    return m_aColumns[column].m_ptContentsOffset;
}

long CTableWidget::SetCellContentsOffset(long column, const gCRPoint& offset)
{
    if (column < 0 || column >= m_aColumns.GetSize())
        return 0;
    // Only stores the offset; unlike the fade and justification setters it invalidates nothing, so
    // the caller has to see to the repaint.
    m_aColumns.GetData()[column].m_ptContentsOffset = offset;
    return 0;
}

// ---------------------------------------------------------------------------
// Resources

long CTableWidget::SetFromResData(gCFile* file)
{
    // The holder lives just for this call and is shared by all chunks of the block, each of which
    // reaches ParseResData with the same pointer.
    CWidgetDataHolder holder;
    return widgetres::ReadWidgetBlock(*this, file, holder, [&](uint32_t tag, gCMemFile* stream)
                                      { return ParseResData(tag, stream, &holder); });
}

long CTableWidget::ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder)
{
    struct SEffect
    {
        uint32_t tag;
        const char16_t* failure;
    };
    static const SEffect kEffects[] = {
        {Tag("ctot"), u"Widget cutout effect failed."},
        {Tag("grdf"), u"Widget gradient effect failed."},
        {Tag("shad"), u"Widget shadow effect failed."},
    };
    // The table handles the colour chunk and the three effect chunks itself; every other tag goes
    // on to CWidget.
    if (tag == Tag("colr"))
    {
        int32_t v = 0;
        if (long r = widgetres::ReadInt(stream, v, u"CoWidget colr."))
            return r;
        // The cast keeps the bit pattern, so a stored -1 becomes 0xFFFFFFFF, the constructor's own
        // value. If the read fails, the previous colour stays.
        m_pxClientColour = CPixel(uint32_t(v));
        return 0;
    }
    for (const SEffect& effect : kEffects)
        if (effect.tag == tag)
        {
            if (CWidgetEffectConstructor::ConstructEffect(tag, this, stream))
                return 0;
            ReportError(24, gCString(effect.failure));
            return 23;
        }
    return CWidget::ParseResData(tag, stream, holder);
}
