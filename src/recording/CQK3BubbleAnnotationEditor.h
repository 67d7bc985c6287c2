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
    // A press on the tail's grip or a width grip follows the pointer until
    // the button goes up: 2 (the press is the editor's).
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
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

    // The tail's grip follows the pointer onto the side it targets; a
    // place that is no target leaves it where it was. The bar then glides
    // out of the tail's way.
    long HandlePOIDrag();
    // The bubble's width follows the width grip, twice the pointer's move
    // (the text, its height and the tail with it), held to 210 .. 700.
    long HandleGripDrag(int32_t gripID);
    // A press on the bubble outside its controls moves the window.
    static long BubbleClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);

    CMLTxEdWidget* TextEditor() const { return m_pTextEdit; }
    CWidget* Bubble() const { return m_pBubble; }
    // The tail's side, its grip's centre (bubble coordinates), the bar's
    // corner.
    int32_t Side() const { return m_nSide; }
    gCPoint GripCentre() const { return m_ptGrip; }
    int32_t Corner() const { return m_nCorner; }
    int32_t HoldsPlayback() const { return m_fHoldsPlayback; }

private:
    // The bubble's height around the text (at most the screen's), at the
    // width (-1: as it is), the tail and the bar placed for it; animated,
    // the height glides there.
    void SizeAroundTextEdit(long width = -1, bool animate = false);
    // The bubble's height ramped to the new one frame by frame, the idle
    // step running between frames.
    void GlideToHeight(long width, long height);
    // The bubble, the contents and the pane at the size, the grips and
    // the tail kept on the bubble's edges.
    void ResizeBubble(long width, long height);
    void PlaceTail();
    // The bar in its corner; animated, it glides there.
    void PositionButtons(bool animate = false);

    int32_t m_fHoldsPlayback = 0;
    int32_t m_nOpeningState = -1;
    CWidget* m_pBubble = nullptr;
    CWidget* m_pButtonBar = nullptr;
    CMLTxEdWidget* m_pTextEdit = nullptr;
    bool m_fBuilt = false;
    int32_t m_nSide = 2;
    int32_t m_nCorner = 6;
    gCPoint m_ptGrip;
};
