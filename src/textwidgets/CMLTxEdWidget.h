#pragma once
#include <cstdint>

#include "CTableWidget.h"
#include "CTimeTrack.h"
#include "CTimer.h"
#include "gCArray.h"
#include "gCString.h"

// The plain-text editor for text of several lines: word wrapping at the
// widget's width, hard line breaks (stored as carriage returns; line feeds
// break lines too), a caret and a selection, the clipboard as UTF-16 text,
// the movement keys (by words with the control modifier), click series and
// drag selection. There is no undo.
//
// It is a one-column table whose rows are the wrapped lines: each row's ID
// holds the index of its first character, and every row but the last ends
// with its break character (the line break, or the last character that
// fitted). Positions are (column within the row, row). A change re-wraps
// from the row above the caret's; a size change or a new text re-wraps all.
//
// Return and Escape go through the application's message chain
// (0xF0000003, 0xF0000004, the editor as data). The caret blinks on the
// heartbeat while the editor holds its window's focus, and is drawn by
// inverting the composited pixels. Interface thread only.
class CMLTxEdWidget : public CTableWidget
{
public:
    // 'mxwg'.
    static constexpr uint32_t kTypeID = 0x6D787767;
    // The full justification of the text attributes: rows spread to both
    // edges, except the last one and those ending with a hard break.
    static constexpr long kJustifyFull = 3;

    CMLTxEdWidget();
    ~CMLTxEdWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    // --- Blink ---
    virtual long SetBlinkRate(long ms);
    virtual long BlinkRate() const { return long(m_ttBlink.m_rPeriod); }

    // --- Selection ---
    virtual long SelectText(long redraw);
    virtual long UnselectText(long redraw);
    virtual long ResetClickSeries();

    // --- Text ---
    // Line feeds become carriage returns; caret and anchor go to the start.
    virtual long SetText(const char16_t* text, long redraw);
    virtual const char16_t* String() const { return m_csText.c_str(); }
    virtual const char16_t* Text() const { return m_csText.c_str(); }
    virtual gCString GetString() const { return m_csText; }
    virtual gCString GetSelectedText(long wholeIfNone);
    virtual long DeleteSelectedText(long wholeIfNone, long redraw);
    // Replaces the selection; no length check.
    virtual long InsertText(const char16_t* text, long redraw);
    virtual long DoCut();
    virtual long DoCopy();
    virtual long DoPaste();
    virtual long SetCaretPos(long index, long extend);
    virtual long CaretPos();
    virtual gCPoint CaretPt() const { return m_ptCaret; }
    virtual long HideCaret(long redraw);
    virtual long ShowCaretNow(long flag);
    // Types one character at the caret; no length check.
    virtual long AddChar(char16_t ch);
    // Removes the selection, else the character before (backspace) or at the
    // caret.
    virtual long Delete(long backspace);

    // --- Rows and positions ---
    virtual long CalcCharacterPositions();
    virtual long CharIndexFromRowPos(const gCPoint& point);
    virtual gCPoint PosFromCharIndex(long index);
    virtual long RecalcRows();
    virtual long RebuildAllRows();
    // Shows the caret now (or restarts its blink) and invalidates it.
    virtual long Caret(long restart, long redraw);
    virtual long CalcNewCaretXLoc(long x);
    virtual long CalcNewSelEndXLoc(long x);

    gCString RowString(long row);
    long RowJustificationOffset();
    void CaretRect(gCRect& rect);
    // The text typing ch would give, the editor unchanged.
    gCString SimulateCharacterAdd(char16_t ch);
    gCPoint SelEndPt() const { return m_ptSelEnd; }
    const gCArray<long>& CaretRowX() const { return m_aCaretRowX; }

    // --- Events ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long PassMessage(uint32_t id, void* data, uint64_t value) override;
    long KeyDown(CWidget*& handled, uint32_t key) override;
    long ButtonDownL(CWidget*& handled, gCPoint& point) override;
    long Heartbeat() override;
    // The caret blinks only while the editor has the focus.
    uint64_t HeartbeatDue(uint64_t now) override;
    long MovementKey(uint32_t key) override;
    long RenderCell(long row, long column, const gCRect& clip) override;
    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;
    long SizeChanged() override;

    // --- Written directly by owners ---
    int32_t m_nDoubleClickMs = 250;
    int32_t m_fCaretEnabled = 1;
    int32_t m_fUnselectOnFocusLoss = 1;
    // Largest length typing and pasting may reach; negative for none.
    int32_t m_nMaxLength = -1;

protected:
    long TextLength() const { return m_csText.GetLength(); }
    long LastRow() const { return m_aRows.GetSize() - 1; }
    long RowStart(long row) const;
    // The start of the next row, or the text's length for the last.
    long RowEnd(long row) const;
    // The row's characters with its break character.
    gCString RowWithBreak(long row) const;
    // The boundaries of a row's columns 0..n into the list.
    long MeasureRow(long row, long n, gCArray<long>& x);
    bool HasSelection() const { return m_ptCaret != m_ptSelEnd; }
    // Removes the selected characters and puts the caret where they began;
    // the index of that place.
    long RemoveSelection();
    // After a change of the text: rows, caret and anchor at index, view.
    long AfterEdit(long index, long redraw);
    // The band {0, RowTop(lo), width, RowTop(hi + 1)} to the next redraw.
    void InvalidateRows(long lo, long hi);
    long X(long column, const gCArray<long>& x);
    bool IsEditorFocus();
    long DragLoop();
    long KeyWithControl(CWidget*& handled, uint32_t key);
    long PlainKey(CWidget*& handled, uint32_t key);
    // A key typed (a character or Return) that the maximum length swallows.
    bool AtMaxLength() const { return m_nMaxLength >= 0 && TextLength() + 1 > m_nMaxLength; }

    gCString m_csText;
    gCPoint m_ptCaret;
    gCPoint m_ptSelEnd;
    int32_t m_nBlinkValue = 1;
    int32_t m_nHeartbeatCount = 0;
    CTimeTrack m_ttBlink{0.0f, 100.0f, 500.0f, 2.0f, CTimeTrack::kPingPong, 1};
    CTimer m_timClick;
    int32_t m_nClickCount = 0;
    int32_t m_nLastClickRow = -999;
    gCArray<long> m_aCaretRowX;
    gCArray<long> m_aSelEndRowX;
    // The pointer where the drag loop last saw it, desktop coordinates.
    gCPoint m_ptLastDrag;
};
