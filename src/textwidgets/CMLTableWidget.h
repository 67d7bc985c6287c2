#pragma once
#include <cstdint>

#include "CTableWidget.h"

// The table with rows of their own heights: a cell's text wraps within its
// column, a row is as tall as its tallest cell (never less than the table's
// row height) plus the top and bottom buffers, and every row carries its own
// background and text colour in place of the alternating bands and the
// per-cell colours. Everything else (columns, cells, selection, sorting,
// keys, notifications, the overlay) is the table's.
//
// Cells are rendered through a scratch image made for each cell, since rows
// differ in height. Interface thread only.
class CMLTableWidget : public CTableWidget
{
public:
    // 'mltb'.
    static constexpr uint32_t kTypeID = 0x6D6C7462;

    // A table row followed by the row's own measures and colours.
    class CRowData : public CTableWidget::CRowData
    {
    public:
        // Null when memory runs out.
        [[nodiscard]] static CRowData* New();
        // Destroys and frees a row (null allowed); its cells must be gone.
        static void Free(CRowData* row);

        int32_t m_nTextHeight = 0;
        CPixel m_pxRowBack = CPixel(0xFFFFFFFFu);
        CPixel m_pxRowText = CPixel(0xFF000000u);

    private:
        CRowData() = default;
        ~CRowData() = default;
    };

    CMLTableWidget();
    ~CMLTableWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    // --- Row heights and colours ---
    virtual long ForceRowHeight(long row, long height, long redraw);
    virtual long ForceRowTotalHeight(long row, long total, long redraw);
    // Content height of a row (without buffers); 0 outside the table.
    virtual long RowHeight(long row);
    virtual long RowTotalHeight(long row);
    virtual CPixel RowBackColour(long row);
    virtual long SetRowBackColour(long row, CPixel colour, long redraw);
    // Measures rows first..last (last -1: only first). 0; or the code of the
    // first text that could not be measured, whose row keeps the least
    // height.
    virtual long RecalcRowHeight(long first, long last);
    // Total height of the first count rows; any count outside 0..rows
    // means all of them.
    virtual long RowHeightSum(long count);
    using CTableWidget::VScroll;
    virtual long VScroll(float fraction, long redraw);
    // Composites a cell rendered into scratch into the overlay, with its
    // blurred shadow, within rect.
    virtual long DoShadow(long column, const gCRect& rect, long left, long top, CImage* scratch);
    using CTableWidget::DoShadow;

    // --- The table's operations, for rows of their own heights ---
    long Heartbeat() override;
    // As a table's: while the row under the pointer is not yet the lit one.
    uint64_t HeartbeatDue(uint64_t now) override;
    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;
    long SizeChanged() override;
    long SetTextAttributes(const CTextRenderer& renderer, long redraw) override;
    long SetRowTextColour(long row, CPixel colour, long redraw) override;
    long SetRowHeight(long height, long redraw) override;
    long AddRow(long redraw) override;
    long InsertRow(long index, long redraw) override;
    long IsRowVisible(long row) override;
    long EnsureRowVisible(long row, long redraw) override;
    long RowTop(long row) override;
    long RowAtYPos(long y) override;
    long SetCellText(long row, long column, const gCString& text, long redraw) override;
    long RebuildRow(long row, long redraw) override;
    long RebuildCell(long row, long column, long redraw) override;
    long SetColumnWidth(long column, long width, long redraw) override;
    long SetColumnIsImage(long column, long on, long redraw) override;
    long SetJustification(long column, CTextRenderer::EJustify justify, long redraw) override;
    CTextRenderer::EJustify Justification(long column) const override;
    long VScroll(long trackLength, long gripLength, const gCPoint& grip, long redraw) override;
    long VScrollToPixelLocation(long y, long redraw) override;
    long SetAutoRollover(long on, long redraw) override;
    long RenderCell(long row, long column, const gCRect& clip) override;
    long KillRow(CTableWidget::CRowData* row) override;
    CRowData* MLRow(long row) const;

protected:
    long ContentHeight() const override;
    long MLContentHeight() { return ContentHeight(); }
    // {0, top, width, bottom} of a row, clipped to the widget.
    gCRect MLRowBand(long row);
    // A made row: a cell, colour and ID per column, the colours by the
    // index's parity, the row's height the least one. Null when memory
    // runs out.
    CRowData* MakeRow(long index);
};
