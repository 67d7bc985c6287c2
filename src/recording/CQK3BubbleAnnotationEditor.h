#pragma once
#include <cstdint>

#include "CQK3ControlPane.h"

class CMLTxEdWidget;
class CScriptManager;

// The note-box editor a recording author types a note in: a bubble with a
// tail that points at the canvas, OK and Cancel in a bar that keeps out of
// the tail's way. On OK a note with text is written as a NoteBox line (a
// lasting note is first shown on the canvas, with the next note id); the
// recording resumes unless it was paused before the editor opened. Its
// geometry is CQK3BubbleGeometry's. Destroyed once hidden.
class CQK3BubbleAnnotationEditor : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 140100;
    static constexpr int32_t kBubbleID = 140101;
    static constexpr int32_t kTextAreaID = 140102;
    static constexpr int32_t kButtonBarID = 140103;
    static constexpr int32_t kHoldsLabelID = 140105;
    static constexpr int32_t kAcceptID = 140110;
    static constexpr int32_t kCancelID = 140111;
    static constexpr int32_t kLeftGripID = 140120;
    static constexpr int32_t kRightGripID = 140121;
    static constexpr int32_t kPointGripID = 140128;
    static constexpr int32_t kTailID = 140130;
    static constexpr int32_t kTextEditID = 140140;
    static constexpr uint32_t kAcceptText = 130071;
    static constexpr uint32_t kCancelText = 130070;
    // The text the editor opens with, selected.
    static constexpr uint32_t kStartText = 0xB2D06074;
    static constexpr uint32_t kTextColour = 0xFF222222;

    CQK3BubbleAnnotationEditor();

    // The value points to the two setup words: whether the note holds
    // playback, and the script state when the editor was asked for. 6
    // without them; 24 without the bubble or the button bar.
    long SetupContents(int64_t creator) override;
    long PrepareForShow(long, long, int64_t) override;
    long DoPostShowOperations() override;
    long DoPostHideOperations(int64_t result) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandleLocalKey(void*, CWidget*, CWidget*&, uint32_t key) override;
    // The frame's OK accepts as the bubble's does; anything else cancels.
    long CloseModalPane(long id) override;

    // The id a note takes: -1 for one that holds playback, else the
    // manager's next note id (counted up).
    static int32_t TakeNoteID(CScriptManager& manager, bool holdsPlayback);
    // What OK does with the text, the bubble's size and the tail: the
    // NoteBox line (a lasting note shown first). 0, or the failure; an
    // empty text writes nothing.
    static long Accept(CScriptManager& manager, const gCString& text, bool holdsPlayback, long width, long height,
                       int32_t side, float position, const gCRPoint& point);

    CMLTxEdWidget* TextEditor() const { return m_pTextEdit; }
    int32_t HoldsPlayback() const { return m_fHoldsPlayback; }

private:
    // The bubble's height around the text (at most the screen's), the tail
    // and the bar placed for it.
    void SizeAroundTextEdit();
    void PlaceTail();
    void PositionButtons();

    int32_t m_fHoldsPlayback = 0;
    int32_t m_nOpeningState = -1;
    CWidget* m_pBubble = nullptr;
    CWidget* m_pButtonBar = nullptr;
    CMLTxEdWidget* m_pTextEdit = nullptr;
    int32_t m_nSide = 2;
    int32_t m_nCorner = 6;
    gCPoint m_ptGrip;
};
