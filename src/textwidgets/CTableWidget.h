#pragma once
#include <algorithm>
#include <cstdint>

#include "CCoWidget.h"
#include "CImage.h"
#include "CTextRenderer.h"
#include "gCArray.h"
#include "gCMaths.h"
#include "gCRPoint.h"
#include "gCRelocatable.h"

class CImNav;
class gCCmdTarget;
class gCMemFile;

// The toolkit's list and table: a vertical list of rows of one height,
// divided into columns, each cell a line of text or a picture. It keeps a
// selection of rows (one or many), scrolls vertically by pixels, sorts by a
// column, can highlight the row under the pointer, and tells an owner what
// happens through a command target the owner sets (m_pTarget, with
// m_fNotifyByProcessData choosing ProcessData over Message).
//
// Cells are drawn once, when they change, into a widget-sized overlay
// (m_imOverlay): each through a per-column scratch image, with fades and an
// optional soft drop shadow. Drawing the window only lays the overlay over
// coloured row bands (alternating colours, selection, rollover, dividers);
// scrolling moves the overlay and draws only the band it uncovers.
//
// With exactly one column the column follows the widget's width whatever
// its stored width says (the stored width, when not 0, still sizes the
// drawn cells). Indexes given to the row and cell operations are those of
// existing rows and columns; the containers clamp any other.
//
// The base of the multi-line text editor. Interface thread only.
class CTableWidget : public CCoWidget
{
public:
    // 'tbwg'.
    static constexpr uint32_t kTypeID = 0x74627767;
    // m_nRolloverRow when the pointer is over no row.
    static constexpr int32_t kNoRow = -1000000;

    struct CColumnInfo
    {
        int32_t m_nWidth = 0;
        CTextRenderer::EJustify m_nJustify = CTextRenderer::eJustifyLeft;
        int32_t m_fIsImage = 0;
        int32_t m_nLeft = 0;
        int32_t m_nFadeLeft = 0;
        int32_t m_nFadeRight = 0;
        gCRPoint m_ptContentsOffset;
    };

    // One row. Made and freed through the framework's memory procedures
    // (New, Free); its cells are freed by the table before it.
    class CRowData
    {
    public:
        // A row with no cells, or null when memory runs out.
        [[nodiscard]] static CRowData* New();
        // Destroys and frees a row (null allowed); its cells must be gone.
        static void Free(CRowData* row);

        // Exactly count cells: null, ID 0, the row's default text colour.
        // 5 when memory runs out.
        [[nodiscard]] long InitRow(long count);
        // One cell more at the end, or at an index; on failure the row is as
        // before and the code returned.
        [[nodiscard]] long AddColumn();
        [[nodiscard]] long InsertColumn(long index);
        // Frees the cell (a text buffer, or an image unless pool-owned, as
        // the flag says) and removes the index from the three arrays.
        void DeleteColumn(long index, long isImage);
        void SetDefaultTextColour(CPixel colour, long apply);
        void SetRowTextColour(CPixel colour);

        uint32_t m_nID = 0;
        int32_t m_fSelected = 0;
        // Per column: null, an owned zero-terminated UTF-16 buffer (text
        // columns) or a CImage* (picture columns; owned unless pool-owned).
        gCArray<void*> m_apCell;
        gCArray<CPixel> m_apxText;
        gCArray<uint32_t> m_anCellID;
        CPixel m_pxDefaultText = CPixel(0xFF000000u);

    protected:
        // Rows of derived tables extend this one; they are made and freed
        // through their own New and Free.
        CRowData() = default;
        ~CRowData() = default;
    };

    CTableWidget();
    ~CTableWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    [[nodiscard]] static CTableWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CTableWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // --- Colours and text attributes ---
    virtual long SetDefaultTextColour(CPixel colour, long apply, long redraw);
    virtual long SetAltRowColour(CPixel colour, long redraw);
    virtual CPixel GetAltRowColour() const { return m_pxAltRow; }
    virtual long SetSelectBackColour(CPixel colour, long redraw);
    virtual CPixel GetSelectBackColour() const { return m_pxSelectBack; }
    virtual long WheelScrollLines() const { return m_nWheelScrollLines; }
    virtual long SetWheelScrollLines(long n);
    virtual long AbsYOffset() const { return m_nScrollY; }
    virtual long SetTextAttributes(const CTextRenderer& renderer, long redraw);
    virtual long GetTextAttributes(CTextRenderer& renderer);
    virtual long SetSelectedTextAttributes(const CTextRenderer& renderer, long redraw);
    virtual long GetSelectedTextAttributes(CTextRenderer& renderer);

    // --- Shadows ---
    virtual long SetUseImageShadow(long on, long redraw);
    virtual long UseImageShadow() const { return m_fUseImageShadow; }
    virtual long SetUseTextShadow(long on, long redraw);
    virtual long UseTextShadow() const { return m_fUseTextShadow; }
    virtual long SetShadowOffset(const gCPoint& offset, long redraw);
    virtual gCPoint ShadowOffset() const { return m_ptShadowOffset; }
    virtual long SetShadowColour(CPixel colour, long redraw);
    virtual CPixel ShadowColour() const { return m_pxShadowColour; }
    virtual long SetShadowOpacity(long opacity, long redraw);
    virtual long ShadowOpacity() const { return m_nShadowOpacity; }
    virtual long SetShadowRadius(float radius, long redraw);
    virtual float ShadowRadius() const { return m_rShadowRadius; }

    // --- Rows ---
    // 1 for a row outside the table.
    virtual long SetRowTextColour(long row, CPixel colour, long redraw);
    virtual long RowTextColour(long row, CPixel& colour);
    virtual long SetRowHeight(long height, long redraw);
    virtual long GetRowHeight() const { return m_nRowHeight; }
    virtual long GetRowCount() const { return m_aRows.GetSize(); }
    // Appends a row; nothing is drawn until its cells are set.
    virtual long AddRow(long value);
    virtual long InsertRow(long index, long redraw);
    virtual long RemoveRow(long index, long redraw);
    virtual long Clear(long redraw);
    virtual long IsRowVisible(long row);
    virtual long EnsureRowVisible(long row, long redraw);
    virtual long RowTop(long row);
    virtual long RowBottom(long row);
    virtual long RowAtYPos(long y);
    virtual long SetRowTopBufferHeight(long h, long redraw);
    virtual long SetRowBottomBufferHeight(long h, long redraw);
    virtual long RowTopBufferHeight() const { return m_nRowTopBuffer; }
    virtual long RowBottomBufferHeight() const { return m_nRowBottomBuffer; }
    virtual long SetRowID(long row, uint32_t id);
    virtual uint32_t GetRowID(long row) const;
    // The first row with the ID, or -1.
    virtual long FindRowByID(uint32_t id) const;

    // --- Cells ---
    // 6 for a picture column; 5 when the copy cannot be made.
    virtual long SetCellText(long row, long column, const gCString& text, long redraw);
    // The cell's buffer; null for a picture column or an unset cell.
    virtual const char16_t* GetCellText(long row, long column) const;
    // 6 for a text column; the table takes the picture.
    virtual long SetCellImage(long row, long column, CImage* image, long redraw);
    virtual CImage* GetCellImage(long row, long column) const;
    virtual CRowData* Row(long index) const;
    virtual long RebuildRow(long row, long redraw);
    virtual long RebuildCell(long row, long column, long redraw);

    // --- Dividers ---
    virtual long SetDividerColour(CPixel colour, long redraw);
    virtual CPixel DividerColour() const { return m_pxDivider; }
    virtual long SetUsingDividers(long on, long redraw);
    virtual long UsingDividers() const { return m_fUseDividers; }

    // --- Columns ---
    virtual long GetColumnCount() const { return m_aColumns.GetSize(); }
    // A text flag of 0 makes a picture column.
    virtual long AddColumn(long width, long isText, long redraw);
    virtual long SetColumnWidth(long column, long width, long redraw);
    virtual long GetColumnWidth(long column);
    virtual long SetColumnIsImage(long column, long on, long redraw);
    virtual long GetColumnIsImage(long column) const;
    virtual long SetColumnFadeLeft(long column, long pixels, long redraw);
    virtual long SetColumnFadeRight(long column, long pixels, long redraw);
    virtual long ColumnFadeLeft(long column) const;
    virtual long ColumnFadeRight(long column) const;
    virtual long ColumnAtXPos(long x);
    virtual long ColumnLeft(long column) const;
    virtual long SetJustification(long column, CTextRenderer::EJustify justify, long redraw);
    virtual CTextRenderer::EJustify Justification(long column) const;
    virtual long SetColumnEdgeBufferWidth(long pixels, long redraw);
    virtual long ColumnEdgeBufferWidth() const { return m_nColumnEdgeBuffer; }
    virtual long SetColumnID(long row, long column, uint32_t id);
    virtual uint32_t GetColumnID(long row, long column) const;
    virtual gCRPoint CellContentsOffset(long column) const;
    virtual long SetCellContentsOffset(long column, const gCRPoint& offset);

    // --- Scrolling ---
    // For a scroll bar: the grip's place on its track.
    virtual long VScroll(long trackLength, long gripLength, const gCPoint& grip, long redraw);
    // A fraction (0..1) of the scroll range; rowCount -1 is the table's.
    virtual long VScroll(double fraction, long rowCount, long redraw);
    virtual long VScrollToPixelLocation(long y, long redraw);
    virtual long VScrollUpOnePixel(long redraw);
    virtual long VScrollDownOnePixel(long redraw);
    virtual long VScrollUpOneLine(long redraw);
    virtual long VScrollDownOneLine(long redraw);
    virtual long VScrollUpOnePage(long redraw);
    virtual long VScrollDownOnePage(long redraw);
    virtual long VScrollToTop();
    virtual long VScrollToBottom();
    virtual double GetVScrollPos(long rowCount);
    virtual double GetVScrollGripSize(long rowCount);
    long CalcGripHeight(long trackLength);
    long CalcGripYPos(long trackLength, long gripLength);

    // --- Selection ---
    virtual long SelectRow(long row, long redraw);
    virtual long SelectSingleRow(long row, long redraw);
    virtual long UnselectRow(long row, long redraw);
    virtual long SelectAllRows(long select, long redraw);
    virtual long GetSelectedRowCount() const;
    // The first selected row at or after from, else -1.
    virtual long GetSelectedRow(long from) const;
    virtual long SetAutoSelectRow(long on);
    virtual long GetAutoSelectRow() const { return m_fAutoSelectRow; }
    virtual long SetMultiSelect(long on, long redraw);
    virtual long GetMultiSelect() const { return m_fMultiSelect; }

    // --- Rollover ---
    virtual long AutoRollover() const { return m_fAutoRollover; }
    virtual long SetAutoRollover(long on, long redraw);
    virtual CPixel RolloverColour() const { return m_pxRollover; }
    virtual long SetRolloverColour(CPixel colour, long redraw);

    // --- Events ---
    long MouseWheel(CWidget*& handled, gCPoint delta, gCPoint& point) override;
    long KeyDown(CWidget*& handled, uint32_t key) override;
    long Heartbeat() override;
    // The rollover row follows the pointer, which moves only by events:
    // the beat is needed while the row under it is not yet the lit one.
    uint64_t HeartbeatDue(uint64_t now) override;
    long ButtonDownL(CWidget*& handled, gCPoint& point) override;
    // The owner's answer, or 0 without a target.
    virtual long SendMessage(uint32_t id, uint64_t value);
    virtual long MovementKey(uint32_t key);

    // --- Sorting ---
    // Orders the rows by a column: pictures by identity, text by number
    // (read in the C locale) or without regard to case; cells never given
    // text come after every text ascending and before it descending.
    virtual long Sort(long column, long numeric, long ascending, long redraw);
    // The same with the caller's comparison and context.
    virtual long Sort(long column, QuickSortCompare compare, uint64_t context, long ascending, long redraw);
    static long CompareProc(const void* a, const void* b, uint64_t table);
    static long CompareNumericProc(const void* a, const void* b, uint64_t table);
    static long CompareStringProc(const void* a, const void* b, uint64_t table);

    // --- Rendering (CTableWidgetRender.cpp) ---
    virtual long KillRow(CRowData* row);
    // Clears and re-renders a rectangle of the overlay (widget coordinates).
    virtual long InvalidateOverlay(const gCRect& rect);
    virtual long DiscardRenderImages();
    virtual long CreateRenderImages();
    virtual long RenderCell(long row, long column, const gCRect& clip);
    // Moves the rendered band [top, top + height) dy pixels down (up when
    // negative) and renders or clears what the move uncovers.
    virtual long ContentScroll(long top, long height, long dy, long rebuild, long redraw);
    virtual long DoShadow(long column, const gCRect& rect, long left, long top);
    // Lays the shadow the blurred mask casts, in the shadow's colour and
    // opacity, into dst with the cell's content (drawn from x0) over it.
    void CastShadow(CImNav& dst, CImNav& blurred, CImNav& content, long x0);
    // Clears the mask and puts the content's alpha, w × h of it moved by the
    // shadow offset and shifted right by shift, into it; no room (w or h not
    // positive) leaves the mask clear.
    void DropShadowMask(CImNav& content, CImNav& mask, long w, long h, long shift);
    // One row of a drawn area: the band's colour with the overlay's first
    // `covered` pixels, scaled by the weight (1 to 256), over it.
    static void BandRow(CPixel* out, int32_t width, CPixel colour, const CPixel* overlay, int32_t covered,
                        uint32_t weight);
    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;
    long SizeChanged() override;

    [[nodiscard]] long SetFromResData(gCFile* file) override;
    // 'colr' and the cutout, gradient and shadow effects; every other tag
    // goes to the widget's own parser.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder);

    // A colour's alpha scaled by a weight of 1 to 256.
    static CPixel Scaled(CPixel colour, uint32_t weight)
    {
        return CPixel((((colour.Value() >> 8) * weight) & 0xFF000000u) | colour.Colour());
    }

    // --- Written directly by owners ---
    int32_t m_fNotifyByProcessData = 0;
    // Receiver of the notifications; not owned.
    gCCmdTarget* m_pTarget = nullptr;

    // Read by tests and the owners' drawing.
    const CImage& Overlay() const { return m_imOverlay; }
    long SortColumn() const { return m_nSortColumn; }
    long SortAscending() const { return m_fSortAscending; }
    long RolloverRow() const { return m_nRolloverRow; }

protected:
    // The drawn width of a column: its own, or the widget's for a lone
    // column of width 0.
    long DrawnColumnWidth(long column);
    // Puts a copy of the text into the row's cell, the column clamped to the
    // row's cells, freeing what the cell held: 6 for a row without cells, 5
    // when the copy cannot be made (the cell then keeps its text).
    long StoreCellText(CRowData* data, long& column, const gCString& text);
    // Content height: rows × row height (tables with rows of their own
    // heights sum them).
    virtual long ContentHeight() const { return long(m_aRows.GetSize()) * m_nRowHeight; }
    long MaxScroll() { return std::max<long>(0, ContentHeight() - Height()); }
    gCRect RowBand(long row);
    // The row under the cursor while the pointer is over this table, else
    // kNoRow: what the rollover highlight follows.
    long RolloverRowUnderCursor();
    // The whole widget in its own coordinates.
    gCRect LocalRect() { return gCRect(0, 0, Width(), Height()); }
    long InvalidateAllCells() { return InvalidateOverlay(LocalRect()); }
    // Copies a column's content image into the overlay at x0 from the
    // column's left, within the clip.
    long CopyContent(long column, const gCRect& clip, long left, long top, long x0);
    // The margin left of the contents for a justification.
    long ContentX0(long justify) const;
    long RecomputeLefts();
    // The widget holds the keyboard: its parent's focus step and its own
    // backdrop's focused widget are both this widget.
    bool HasKeyFocus();
    void FreeCell(void*& cell, long isImage);
    // Frees every row, drawing nothing.
    void FreeRows();
    long RenderFades(CImage* content, const CColumnInfo& info);
    // The picture fitted into the content image (shrunk to fit, never
    // grown), placed by the justification and centred vertically.
    static long DrawPicture(CImage* picture, CImage* content, long justify);

    CTableWidget(const CTableWidget&) = delete;
    CTableWidget& operator=(const CTableWidget&) = delete;

    int32_t m_nRowHeight = 16;
    gCArray<CColumnInfo> m_aColumns;
    gCArray<CRowData*> m_aRows;
    int32_t m_nColumnEdgeBuffer = 8;
    CPixel m_pxAltRow = CPixel(0xFFFFFFFFu);
    CPixel m_pxSelectBack = CPixel(0xA0FFFFFFu);
    CTextRenderer m_TextAttributes;
    CTextRenderer m_SelectedTextAttributes;
    CPixel m_pxDefaultText = CPixel(0xFF000000u);
    CImage m_imOverlay;
    gCArray<CImage*> m_aimContent;
    gCArray<CImage*> m_aimCell;
    int32_t m_nScrollY = 0;
    int32_t m_fUseImageShadow = 1;
    int32_t m_fUseTextShadow = 1;
    int32_t m_nShadowOpacity = 255;
    gCPoint m_ptShadowOffset = gCPoint(1, 1);
    CPixel m_pxShadowColour = CPixel(0x80000000u);
    float m_rShadowRadius = 1.5f;
    int32_t m_fAutoSelectRow = 1;
    int32_t m_fMultiSelect = 1;
    int32_t m_nSortColumn = 0;
    int32_t m_fSortAscending = 1;
    int32_t m_fAutoRollover = 0;
    int32_t m_nRolloverRow = kNoRow;
    CPixel m_pxRollover = CPixel(0x83FFFFFFu);
    int32_t m_nRowTopBuffer = 0;
    int32_t m_nRowBottomBuffer = 0;
    int32_t m_nWheelScrollLines = 4;
    CPixel m_pxDivider = CPixel(0x80808080u);
    int32_t m_fUseDividers = 1;
};
