#pragma once
#include <cstdint>

#include "CTimeTrack.h"
#include "CTimer.h"
#include "CTxImWidget.h"
#include "gCArray.h"

class gCCmdTarget;

// The toolkit's single-line text field: a text-over-image widget whose
// picture is the field's background and whose label shows the text being
// edited. While it holds the focus it draws a blinking caret, or the
// selection, by inverting red, green and blue of what lies beneath; it takes
// typing, the movement keys (by words with the control modifier), the
// clipboard shortcuts, single, double and triple presses and drags, and
// scrolls a text longer than the field so that the caret stays in view.
//
// Optional numeric entry accepts integers only, or reals as well; an
// optional maximum length refuses further characters. Return and Escape
// go to the notification target, or through the application's message
// chain (0xF0000003, 0xF0000004, the editor as data). There is no undo.
//
// Keys, the clipboard and the blink reach it through the application
// object and the platform's clock; the drag loop runs the application's
// heartbeat. Interface thread only.
class CTxEdWidget : public CTxImWidget
{
public:
    // 'tewg'.
    static constexpr uint32_t kTypeID = 0x74657767;

    class CTxEdWidgetDataHolder : public CTxImWidgetDataHolder
    {
    public:
        CPixel m_pxTextColour = CPixel(0xFF000000u);
    };

    CTxEdWidget();
    ~CTxEdWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    [[nodiscard]] static CTxEdWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CTxEdWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    using CTxImWidget::SetText;
    // Checked against numeric entry and the maximum length (2 refuses it,
    // nothing changed), then the whole new text is selected.
    long SetText(const gCString& s, long resize, long redraw) override;
    // The editor shows no string lists: 0.
    long SetTextList(CTextList* list) override;
    CTextRenderer::EJustify Justify() const override { return CTextRenderer::EJustify(m_nJustify); }
    // Where the text sits in the field: 0 left, 1 right, 2 centre.
    long SetJustify(CTextRenderer::EJustify justify, long resize, long redraw) override;

    // --- Blink ---
    // The blink track's period; a shown-and-hidden cycle lasts two.
    virtual long SetBlinkRate(long ms);
    virtual long BlinkRate() const { return long(m_ttBlink.m_rPeriod); }

    // --- Selection and caret ---
    // Everything selected, the caret at the end.
    virtual long SelectText(long redraw);
    // The selection collapses onto the caret.
    virtual long UnselectText(long redraw);
    // 2 for an index past the end; without extend the anchor follows.
    virtual long SetCaretPos(uint32_t index, long extend, long redraw);
    long CaretPos() const { return m_nCaret; }
    long AnchorPos() const { return m_nAnchor; }
    // The selected characters; with none, the whole text when asked.
    gCString GetSelectedText(long wholeIfNone) const;

    // --- Editing ---
    virtual long SetNumeric(long numeric, long allowReal);
    // The text with the selection replaced by ch (or ch inserted at the
    // caret); with apply, caret and anchor move past ch. 0.
    virtual long GetResultantStringForAddedChar(char16_t ch, gCString& out, long apply);
    virtual long AddChar(uint32_t ch);
    // Removes the selection, else the character before (backspace) or
    // after the caret.
    virtual long RemoveSingleChar(long backspace);
    // Replaces the selection by s (null: removes it); no numeric or length
    // check.
    long InsertText(const char16_t* s, long redraw);
    // Removes the selection, or with wholeIfNone and none the whole text.
    long DeleteSelectedText(long wholeIfNone, long redraw);

    // --- Clipboard ---
    virtual long DoCut();
    virtual long DoCopy();
    virtual long DoPaste();

    // --- Layout and drawing ---
    // The character boundaries from the label's renderer; caret and anchor
    // kept inside the text.
    virtual long CalcCharacterPositions();
    // Inverts the selection, or the shown caret, inside rect (this widget's
    // coordinates) of an image whose origin is this widget's top-left.
    virtual long RenderSelectionAndCaret(const gCRect& rect, CImage* image);
    // Invalidates the selection and the caret; with restart the blink
    // starts again, shown.
    virtual long Caret(long restart);
    // Scrolls the label so that character i lies inside the field.
    virtual long EnsureCharVisible(long i);
    virtual long MovementKey(uint32_t code);
    // Places the label by the justification: 0 from the left, 1 from the
    // right, anything else centred.
    void SetChildTxWJustify(long justify);
    const gCArray<long>& CharPositions() const { return m_anCharPos; }

    // --- Events ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long KeyDown(CWidget*& handled, uint32_t key) override;
    long Heartbeat() override;
    // The caret blinks only while the field has its backdrop's focus.
    uint64_t HeartbeatDue(uint64_t now) override;
    long ButtonDownL(CWidget*& handled, gCPoint& point) override;
    long PassMessage(uint32_t id, void* data, uint64_t value) override;
    long SetTabFocus(long announce) override;
    long PassRenderAreaOpaque(const gCRect& rect, CImage* image, uint32_t opacity, gCRect& covered) override;
    long PassRenderAreaTransparent(const gCRect& rect, CImage* image, uint32_t opacity) override;

    [[nodiscard]] long SetFromResData(gCFile* file) override;
    // 'txcl'; every other tag goes to the text-over-image parser.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CTxEdWidgetDataHolder* holder);

    // --- Written directly by owners ---
    // Maximum text length, -1 for none.
    int32_t m_nMaxLength = -1;
    // Receiver of Return and Escape; null sends them through the
    // application. Not owned.
    gCCmdTarget* m_pNotifyTarget = nullptr;
    // A press within this time of the previous one repeats it. The
    // multi-line editors wait 250 ms.
    uint32_t m_nDoubleClickMs = 200;

protected:
    // The editor holds the focus: its parent's focus step and the
    // backdrop's focused widget are both this widget.
    bool HasFocus() const;
    // Shown by the backdrop's focus: it has one, and it is this widget.
    bool IsBackdropFocus();
    long TextLength() const;
    // Sets the text through the text-over-image widget (no checks).
    long PutText(const gCString& text, long redraw);
    // The caret's and the selection's rectangles in this widget.
    gCRect CaretRect();
    gCRect SelectionRect();
    long Pos(long i) const;
    // The boundary under a point of the label's coordinates.
    long IndexAt(int32_t x) const;
    // The numeric test of a whole text.
    bool PassesNumeric(const gCString& text) const;
    long Notify(uint32_t id);
    void SelectWordAtCaret();
    long DragLoop();
    long PlaceLabelAt(float x);
    long KeyWithControl(CWidget*& handled, uint32_t key);
    long TypedKey(CWidget*& handled, uint32_t key);

    int32_t m_nCaret = 0;
    int32_t m_nAnchor = 0;
    gCArray<long> m_anCharPos;
    CTimeTrack m_ttBlink{0.0f, 100.0f, 500.0f, 2.0f, CTimeTrack::kPingPong, 1};
    int32_t m_nCaretHidden = 0;
    int32_t m_nJustify = 0;
    int32_t m_fNumeric = 0;
    int32_t m_fAllowReal = 1;
    CTimer m_timLastClick;
    int32_t m_nClickCount = 0;
    // The last pointer position the drag loop saw, desktop coordinates.
    gCPoint m_ptLastDrag;
};
