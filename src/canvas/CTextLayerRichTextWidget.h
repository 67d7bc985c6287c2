#pragma once
#include <cstdint>

#include "CRichText.h"
#include "CRichTextWidget.h"
#include "gCRPoint.h"

class CTextLayer;

// The rich-text editor embedded in every text layer. It belongs to no widget
// tree: the layer hands it keys, clicks and commands, and its drawing reaches
// the screen through the layer (the text into paint cells, the caret and the
// selection over the screen image). It keeps the text's placement on the
// layer, the editing flag and the one saved text of the editing undo.
class CTextLayerRichTextWidget : public CRichTextWidget
{
public:
    explicit CTextLayerRichTextWidget(CTextLayer* layer);
    ~CTextLayerRichTextWidget() override;

    // The blink step while editing: every 16th heartbeat.
    long Heartbeat() override;
    // The caret blinks while the text is editable.
    uint64_t HeartbeatDue(uint64_t now) override;
    // A click inside the text, in editor coordinates: the click series and
    // the drag of the selection.
    long ButtonDownL(CWidget*& handled, gCPoint& point) override;
    // Shows (restarting the blink) or hides the caret; the second argument
    // is not used.
    long Caret(long show, long redraw) override;
    // None: the editor belongs to no window.
    CBackdrop* Backdrop() override { return nullptr; }
    // Desktop and backdrop points map through the layer's placement on the
    // canvas (the backdrop being the canvas widget's); rectangles map their
    // top-left and bottom-right corners. Nothing without an owning layer.
    void DesktopToLocal(gCPoint& point) const override;
    void DesktopToLocal(gCRect& rect) const override;
    void LocalToDesktop(gCPoint& point) const override;
    void LocalToDesktop(gCRect& rect) const override;
    void BackdropToLocal(gCPoint& point) const override;
    void BackdropToLocal(gCRect& rect) const override;
    void LocalToBackdrop(gCPoint& point) const override;
    void LocalToBackdrop(gCRect& rect) const override;

    // --- Edits, refused on a layer whose content is locked; the ones that
    // replace a selection save the text for the editing undo first ---
    long AddChar(char16_t character) override;
    long Delete(long backspace) override;
    long DeleteSelectedText(long allIfNone, long redraw) override;
    long InsertText(const char16_t* text, long redraw) override;
    long DoPaste() override;
    long CanPaste() override;
    long MovementKey(uint32_t key) override;

    // Changes the alignment of the whole text and moves the box so that
    // its anchor stays on the layer: 0, or the locked-layer refusal.
    virtual long UpdateGlobalParagraphAlignment(EAlignment& alignment, long redraw);

    // Starts or ends editing on the canvas.
    long SetEditable(long on);
    // Records the layer's text and placement in the script being recorded:
    // 0, 6 when the layer is not in the stack, or the RTF writer's error.
    long ScriptText();
    // The first line's baseline below the box's top, in cells (0 without
    // text).
    float FirstBaseline();
    bool SelectionEmpty() const { return !HasSelection(); }
    long CurrentTextLength() const { return TextLength(); }

    // --- Fields ---
    CTextLayer* m_pTextLayer;
    // The box centre's offset from the layer's centre, in cells.
    gCRPoint m_ptTextOrigin;
    // Turns.
    float m_rTextRotation = 0.0f;
    int32_t m_fCaretUpdateSuppressed = 0;
    int32_t m_fEditable = 0;
    CRichText m_rtUndoText;

private:
    // Saves the text for the editing undo when a selection would be
    // replaced.
    void SaveForUndo(bool always);
    // Extent of the caret or the selection in editor coordinates.
    gCRect SelectionExtent();
    // The mouse in editor coordinates.
    gCPoint MouseInEditor() const;
    // Moves the caret after the mouse until the button is released, running
    // the application's heartbeat.
    long TrackSelection();
};
