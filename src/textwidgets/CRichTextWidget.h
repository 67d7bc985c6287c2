#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>

#include "CCoWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CRichText.h"
#include "CRichTextFont.h"
#include "CRichTextRenderer.h"
#include "CTimeTrack.h"
#include "CTimer.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRRect.h"
#include "gCRect.h"
#include "gCRelocatable.h"
#include "gCString.h"

class CImNav8;
class CImage16;
class gCCmdTarget;

// One laid-out row of the rich-text editor, reached as
// CRichTextWidget::CRowData. It is declared before the widget because the
// rows live in an array that may only hold it once it is marked
// relocatable, and a nested class cannot be marked before its enclosing
// class is complete. The row owns its three images.
class CRichTextWidgetRow
{
public:
    // Pixels, the top border included in row 0 and the bottom border in the
    // last row.
    int32_t m_nHeight = 0;
    // Content coordinates, before scrolling: row 0 at 0, each row below the
    // one above.
    int32_t m_nTop = 0;
    int32_t m_nFirstChar = 0;
    // The character run and paragraph property in force at the first
    // character.
    int32_t m_nCharRun = 0;
    int32_t m_nParaRun = 0;
    // The row's rendered text, as wide as the widget plus the row's height.
    std::unique_ptr<CImage> m_imRow;
    // The runs' custom words weighted by glyph coverage, for owners that
    // switched custom render data on.
    std::unique_ptr<CImage> m_imCustom;
    // The shadow's coverage, while the shadow is on.
    std::unique_ptr<CImage8> m_imShadow;
};

template <> struct gCRelocatable<CRichTextWidgetRow> : std::true_type
{
};

// The toolkit's styled, multi-line text editor. It owns a rich text, lays
// it out in rows that wrap at its width (each row rendered once into an
// image of its own), and draws those images with the selection, an optional
// blurred text shadow and a blinking caret, over its client colour. It takes
// typing, deleting, the clipboard (RTF and UTF-16 through the rich text),
// styles over a selection or held for the next typed character, the
// movement keys, click series and drags, and the wheel. There is no undo.
//
// The in-canvas editor of text layers derives from it and reads each row's
// custom-render image through Row(); the multi-line prompt uses it with
// borders and a length limit. Both write the members directly, so they are
// public.
//
// An edit lays out again only from the row above the first row of the caret
// or anchor; the rows above keep their images. Notifications go to
// m_pTarget: 0xF0100001 rows laid out, 0xF0100002 size changed,
// 0xF0100003 scrolled (value 0). Interface thread only.
class CRichTextWidget : public CCoWidget
{
public:
    // 'riwg'.
    static constexpr uint32_t kTypeID = 0x72697767;
    // One wheel line in pixels.
    static constexpr int32_t kWheelLinePixels = 24;

    using CRowData = CRichTextWidgetRow;
    using EAlignment = CRichText::EAlignment;
    using EStyle = CRichText::EStyle;

    CRichTextWidget();
    ~CRichTextWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    // --- Blink ---
    virtual long SetBlinkRate(long ms);
    virtual long BlinkRate() const { return long(m_ttBlink.m_rPeriod); }

    // --- Selection and caret ---
    virtual long SelectText(long redraw);
    virtual long SelectTextRange(long first, long second, long redraw);
    virtual long UnselectText(long redraw);
    virtual long ResetClickSeries();

    // --- Content ---
    // The characters without style runs: the default run's look.
    virtual long SetText(const gCString& text, long redraw);
    // A copy of the whole rich text.
    virtual long SetText(const CRichText& text, long redraw);
    // The character buffer (null while none was ever stored).
    virtual const char16_t* Text() const;
    virtual CRichText& RichText() { return m_rtText; }

    // --- Styles over the selection, else held for the next character.
    // Queries answer 0 off, 1 on, 2 mixed. ---
    virtual long IsSelectedBold();
    virtual long SetSelectedBold(long on, long redraw);
    virtual long IsSelectedItalics();
    virtual long SetSelectedItalics(long on, long redraw);
    virtual long IsSelectedUnderline();
    virtual long SetSelectedUnderline(long on, long redraw);
    // Style 0 asks whether all three flags are off.
    virtual long IsSelectedInStyle(EStyle style);
    virtual long SetSelectedStyle(EStyle style, long on, long redraw);
    // 0 when mixed or when no run is found.
    virtual float GetSelectedFontSize();
    virtual long SetSelectedFontSize(float size, long redraw);
    // 2 mixed, 25 when the runs do not cover the selection's start.
    virtual long GetSelectedFont(CRichTextFont& font);
    virtual long SetSelectedFont(const CRichTextFont& font, long redraw);
    virtual long GetSelectedColour(CPixel& colour);
    virtual long SetSelectedColour(CPixel colour, long redraw);
    // Byte (index AND 3) of the custom word.
    virtual long GetSelectedCustomData(long index, uint8_t& value);
    virtual long SetSelectedCustomData(long index, uint8_t value, long redraw);
    // The run (or paragraph property) covering a character, searched from
    // the one stored in a row; -1 before that row or that run.
    virtual long GetCharPropForChar(long character, long startRow);
    virtual long GetParagraphPropForChar(long character, long startRow);
    virtual long RescaleText(float factor, long redraw);
    virtual long SetSelectedParagraphAlignment(EAlignment alignment, long redraw);
    virtual long GetSelectedParagraphAlignment(EAlignment& alignment);
    virtual long SetGlobalParagraphAlignment(EAlignment alignment, long redraw);
    virtual long GetGlobalParagraphAlignment(EAlignment& alignment);
    virtual long SetUseCustomRenderData(long use, long redraw);
    virtual long UseCustomRenderData() const { return m_fUseCustomRenderData; }

    // --- Editing and the clipboard ---
    virtual gCString GetSelectedText(long allIfNone);
    virtual long DeleteSelectedText(long allIfNone, long redraw);
    // Null only deletes the selection.
    virtual long InsertText(const char16_t* text, long redraw);
    virtual long DoCut();
    virtual long DoCopy();
    // Refused (0, nothing changed) when the text would pass the maximum
    // length.
    virtual long DoPaste();
    virtual long CanPaste();

    // --- Caret position ---
    virtual long SetCaretPos(long index, long extend);
    virtual long CaretPos();
    virtual gCPoint CaretPt() const { return m_ptCaret; }

    // --- Scrolling ---
    virtual long WheelScrollLines() const { return m_nWheelScrollLines; }
    virtual long SetWheelScrollLines(long lines);
    virtual long AbsYOffset() const { return m_nScrollY; }
    virtual long ContentSize() const;

    // --- Shadow ---
    virtual long SetUseShadow(long use, long redraw);
    virtual long UseShadow() const { return m_fUseShadow; }
    virtual long SetShadowOffset(gCPoint offset, long redraw);
    virtual gCPoint ShadowOffset() const { return m_ptShadowOffset; }
    virtual long SetShadowColour(CPixel colour, long redraw);
    virtual CPixel ShadowColour() const { return m_pxShadowColour; }
    virtual long SetShadowOpacity(long opacity, long redraw);
    virtual long ShadowOpacity() const { return m_nShadowOpacity; }
    virtual long SetShadowRadius(float radius, long redraw);
    virtual float ShadowRadius() const { return m_rShadowRadius; }

    // --- Vertical scrolling ---
    virtual long VScroll(long a, long b, const gCPoint& p, long redraw);
    // A fraction 0..1 of the scrollable range.
    virtual long VScroll(float fraction, long redraw);
    virtual long VScrollToPixelLocation(long y, long redraw);
    virtual long VScrollUpOnePixel(long redraw);
    virtual long VScrollDownOnePixel(long redraw);
    // The line and page steps do nothing.
    virtual long VScrollUpOneLine(long redraw);
    virtual long VScrollDownOneLine(long redraw);
    virtual long VScrollUpOnePage(long redraw);
    virtual long VScrollDownOnePage(long redraw);
    virtual long VScrollToTop();
    virtual long VScrollToBottom();
    virtual float GetVScrollPos() const;
    virtual float GetVScrollGripSize() const;

    // --- Rows ---
    // The size the text needs within a width, borders included.
    virtual gCPoint CalcTextArea(long width);
    virtual long IsRowVisible(long row) const;
    virtual long EnsureRowVisible(long row, long redraw);
    virtual long RowTop(long row) const;
    virtual long RowBottom(long row) const;
    // -1 above the content.
    virtual long RowAtYPos(long y) const;
    // The caret stop at or left of x on the caret's row; -1 left of stop 0.
    virtual long CharIndexAtXPosOnCurrentRow(long x) const;
    // The row, the index clamped into range; null without rows.
    virtual CRowData* Row(long row);
    virtual long RebuildAllRows();
    virtual long RowCount() const { return m_aRows.GetSize(); }
    // Null past the rows or for a row that starts at the text's end.
    virtual const char16_t* RowString(long row) const;
    virtual long RowStringLength(long row) const;

    virtual long SendMessage(uint32_t id, uint64_t value);
    virtual long RenderAreaOutsideRows(const gCRect& area, CImage* image, uint32_t opacity);
    virtual long AutoSize();
    virtual long MeasurePretypeHeight(long withBorders);
    virtual long RebuildShadows();
    virtual long RebuildShadowRow(long row);
    virtual long AddChar(char16_t character);
    // backspace 1 deletes before the caret, 0 at it.
    virtual long Delete(long backspace);
    virtual long MovementKey(uint32_t key);
    virtual long CalcCharacterPositions();
    virtual long CharIndexFromRowPos(gCPoint point) const;
    virtual gCPoint PosFromCharIndex(long index) const;
    virtual long RecalcRows();
    // restart 0 hides the caret; otherwise its blink starts again, shown.
    virtual long Caret(long restart, long redraw);
    virtual long CalcNewCaretXLoc(long x);
    virtual long CalcNewSelEndXLoc(long x);
    // New insets and a full relayout.
    virtual long SetBorders(const gCRRect& borders, long redraw);
    virtual gCRRect Borders() const { return m_rcBorders; }
    virtual long CaretRect(gCRect& rect) const;

    // --- Widget overrides ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long KeyDown(CWidget*& handled, uint32_t key) override;
    long Heartbeat() override;
    // The caret blinks unless another widget has the focus.
    uint64_t HeartbeatDue(uint64_t now) override;
    long ButtonDownL(CWidget*& handled, gCPoint& point) override;
    long MouseWheel(CWidget*& handled, gCPoint delta, gCPoint& point) override;
    long PassMessage(uint32_t id, void* data, uint64_t value) override;
    long RenderArea(const gCRect& area, CImage* image, uint32_t opacity) override;
    long SizeChanged() override;

    // A scroll bar's grip within a track of that length.
    long CalcGripHeight(long track) const;
    long CalcGripYPos(long track, long grip) const;

    // --- Members, in the order owners know them ---
    CRichText m_rtText;
    CRichTextRenderer m_Renderer;
    gCArray<CRowData> m_aRows;
    int32_t m_fNumericInput = 0;
    int32_t m_fAutoSize = 0;
    int32_t m_fUseCustomRenderData = 0;
    // Clips and weights every drawn pixel when present; owned.
    std::unique_ptr<CImage8> m_imClip;
    int32_t m_nScrollY = 0;
    int32_t m_nWheelScrollLines = 4;
    // Not owned.
    gCCmdTarget* m_pTarget = nullptr;
    int32_t m_fUseShadow = 1;
    int32_t m_nShadowOpacity = 225;
    gCPoint m_ptShadowOffset{1, 1};
    CPixel m_pxShadowColour = CPixel(0xFF000000u);
    float m_rShadowRadius = 3.0f;
    int32_t m_fShadowsDirty = 1;
    gCRRect m_rcBorders{4.0f, 4.0f, 4.0f, 4.0f};
    CRichText::CCharProp m_cpPending;
    CRichText::CParagraphProp m_ppPending;
    CRichTextFont m_fntPending;
    int32_t m_fPendingChar = 0;
    int32_t m_fPendingPara = 0;
    CPixel m_pxSelection = CPixel(0xFF202050u);
    // x = caret stop within the row, y = row.
    gCPoint m_ptCaret;
    // The anchor, the selection's other end.
    gCPoint m_ptSelEnd;
    // The caret shows only while this is 0.
    int32_t m_nBlinkValue = 50;
    int32_t m_nHeartbeatCount = 0;
    CTimeTrack m_ttBlink{0.0f, 100.0f, 500.0f, 2.0f, CTimeTrack::kPingPong, 1};
    // The x of every caret stop of the caret's and of the anchor's row.
    gCArray<long> m_aCaretRowX;
    gCArray<long> m_aSelEndRowX;
    int32_t m_fCaretEnabled = 1;
    int32_t m_nDoubleClickMs = 250;
    CTimer m_timClick;
    int32_t m_nClickCount = 0;
    int32_t m_nLastClickCol = -999;
    int32_t m_nLastClickRow = -999;
    int32_t m_fUnselectOnFocusLoss = 0;
    // Negative for no limit.
    int32_t m_nMaxLength = -1;

protected:
    // The last edit, for the layout that follows it (MarkEdit).
    int32_t m_nChangedEnd = -1;
    int32_t m_nLengthBefore = 0;

    long TextLength() const { return m_rtText.m_csText.GetLength(); }
    bool HasSelection() const { return m_ptCaret != m_ptSelEnd; }
    // The smaller and larger of the caret's and the anchor's indexes.
    void SelectionBounds(long& lo, long& hi) const;
    int32_t LeftBorder() const { return R(m_rcBorders.left); }
    int32_t TopBorder() const { return R(m_rcBorders.top); }
    int32_t RightBorder() const { return R(m_rcBorders.right); }
    int32_t BottomBorder() const { return R(m_rcBorders.bottom); }
    // The x of stop 0 of a row without stops, by paragraph 0's alignment.
    long LoneStopX() const;
    // The number of caret stops of a row beyond stop 0.
    long StopsBeyondFirst(long row) const;
    // Fills a row's stop array and clamps the stop; 5 on allocation failure.
    long FillStops(long row, int32_t& stop, gCArray<long>& stops);
    // The text's first run, font and paragraph into the pending values.
    void RefillPendingFromText();
    // The pending values from the run before the caret, once.
    void FillPendingChar();
    // After an edit: rows, caret and anchor at the index, stops, view.
    long SettleAt(long index, long redraw);
    // Deletes the characters lo..hi - 1 when they are not empty, the caret
    // put at lo, and b set to lo; otherwise changes nothing.
    long RemoveSelectedRange(long lo, long hi, long& b);
    // The rows from the top, the caret row put to 0 for the time of it.
    long RecalcAllRows();
    // The end of a style range: hi - 1 over the line ends that follow.
    long StyleRangeEnd(long lo, long hi);
    long AfterStyleChange(long redraw);
    // After a change to every row's layout (borders, alignment): all rows
    // from the top, then the caret, the view and the redraw.
    long AfterLayoutChange(long redraw);
    // The pending values applied to the n characters at b.
    long ApplyPending(long b, long n);
    // From row start on; start becomes 0 when that row cannot be walked from.
    // Past changedEnd (the end of an edit in the new text, -1 for none) the
    // rows that start where an old row started, moved by delta, are kept:
    // reused is the first of them, -1 when none was.
    long LayOutRows(long& start, long changedEnd, long delta, long& reused);
    // At the walk's row r and position: keeps the old rows from the one that
    // starts there (reused = r), or keeps the old row at r aside when the
    // edit added this row.
    long KeepOldRows(long r, long position, long delta, long& reused);
    // Marks an edit for the next layout: the text is unchanged from
    // changedEnd on, apart from its move by the length difference.
    void MarkEdit(long changedEnd, long lengthBefore)
    {
        m_nChangedEnd = int32_t(changedEnd);
        m_nLengthBefore = int32_t(lengthBefore);
    }
    long LayOutEmptyText(int32_t oldBottom);
    // Row r from the position with that run state: measured, sized and
    // drawn; last receives its last character.
    long LayOutRow(long r, long position, long wrap, long charRun, long paraRun, long lineEndAtTextEnd,
                   long& last);
    // Row index's neighbours (and itself) cast into the work image with a
    // margin m.
    long CastNeighbours(long index, CImage16& work, int32_t m);
    // The empty row after a final line end, at r: measured on the line end,
    // so that it takes its style, and starting at the text's end.
    long LayOutTrailingRow(long r, long wrap, long charRun, long paraRun);
    long DrawRow(long row, long first, long last, double ascent, long wrap, double lineWidth,
                 CRichText::CParagraphProp*& paragraph, CRichText::CCharProp*& run, long& paragraphIndex,
                 long& runIndex);
    long SizeRowImages(CRowData& row, int32_t width, int32_t height);
    long FinishLayout(long start, int32_t oldBottom, long reused);
    // Where row i's selected span lies within rect (x in widget pixels);
    // from == to when nothing of it is selected.
    void SelectedSpan(long i, const gCRect& rect, int32_t& from, int32_t& to) const;
    // Row i composited over the part of clip it covers.
    long CompositeRow(long i, const gCRect& clip, CImage* image, const CImNav8* clipNav);
    long InvalidateBand(long fromRow, long toRow);
    long DragLoop();
    long ClickSeries(long row, long clickCount);
    long KeyWithControl(CWidget*& handled, uint32_t key);
    long TypedKey(CWidget*& handled, uint32_t key);
    // stay: at the start of the first row, where nothing happens.
    long WordLeft(bool& stay);
    long WordRight();
    long FinishMovement(bool hadSelection);
    // The reference run of a style query and the index of the run covering
    // the selection's start (-1 for none); false when there is none.
    bool QueryReference(CRichText::CCharProp& reference, long& first, long& lo, long& hi);
    // Whether every run from first that starts before hi is the reference's
    // equal by the comparison.
    template <class Differ>
    bool SameOverSelection(const CRichText::CCharProp& reference, long first, long hi, Differ differ);
    // The reference run of a value query, checked to hold one value over a
    // selection: 0 with the reference, -1 when there is none to read, 25
    // when the selection starts before the run, 2 when the value varies.
    template <class Differ> long UniformReference(CRichText::CCharProp& reference, Differ differ);
};
