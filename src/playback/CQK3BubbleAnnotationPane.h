#pragma once
#include <cstdint>

#include "CQK3BubbleAnnotationData.h"
#include "CQK3Pane.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRect.h"

class CMLTxEdWidget;
class CQK2Control;

// A script's note: a speech bubble with text whose tail points at a spot of
// the painting. A waiting note is modal and holds playback until it is
// closed (Return, Enter, Escape or a click on it), then playback goes on as
// it was; other notes stay up while the script plays until a dismiss
// statement, or the script's end, closes them. Destroyed once hidden.
class CQK3BubbleAnnotationPane : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 140000;
    static constexpr int32_t kBodyID = 140001;
    static constexpr int32_t kDismissMarkID = 140010;
    static constexpr int32_t kWaitingTextID = 140105;
    static constexpr int32_t kTailID = 140130;
    static constexpr int32_t kTailListID = 140131;
    static constexpr int32_t kTextID = 140140;
    static constexpr uint32_t kTextColour = 0xFF222222;
    // The bubble's margin for its tail on every side, and the room below
    // the text of a waiting note.
    static constexpr long kTailRoom = 25;
    static constexpr long kWaitingRoom = 22;
    static constexpr uint32_t kKeyEnter = 3;
    static constexpr uint32_t kKeyReturn = 13;
    static constexpr uint32_t kKeyEscape = 27;

    CQK3BubbleAnnotationPane();
    ~CQK3BubbleAnnotationPane() override;

    // The note (value: the address of its record) built: 0, or 24 without
    // a record or a body.
    long LocalSetup(int64_t value) override;
    // The tail by side and place, the pane beside the painting's point and
    // kept whole on the desktop: 0, or 24 without a body.
    long PrepareForShow(long, long, int64_t) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    // A waiting note lets the script go on.
    long DoPostHideOperations(int64_t result) override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;
    long UpdatePlatterContents() override { return 0; }
    // The outer frame's keys: Enter, Return and Escape close a waiting note.
    static long RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key);
    // A click on the body closes the note; while recording, a note that
    // closes on a click writes that it was closed. 0.
    long HandleButton(CQK2Control* control);

    // The tail's picture: 0 .. 7 by side (0 top, 1 left, 2 bottom, 3
    // right) and place along it; -1 for another side.
    static int32_t TailImageIndex(long side, float position);
    // The tail's top-left inside the root, for the body's rectangle.
    static gCPoint TailOrigin(long side, float position, int32_t index, const gCRect& body, gCPoint root,
                              gCPoint tail);
    // The pane's top-left on the desktop: the tail's tip at the point,
    // then the root's offset in the frame taken off, then the frame kept
    // on the desktop.
    static gCPoint PanePlace(long side, float position, gCPoint point, gCPoint body, gCPoint root,
                             gCPoint rootOffset, gCPoint frame, const gCRect& desktop);

    const CQK3BubbleAnnotationData& Note() const { return m_Note; }
    CMLTxEdWidget* TextWidget() const { return m_pText; }
    long ControlCount() const { return m_aControls.GetSize(); }
    CQK2Control* ControlAt(long index) const { return m_aControls[index]; }
    CWidget* NoteRoot() const { return m_pRoot; }

private:
    // The desktop the note is kept on: the work area of the application
    // window's screen; empty without a screen service.
    static gCRect Desktop();
    CQK2Control* AddBodyButton(CWidget* body);

    CQK3BubbleAnnotationData m_Note;
    gCArray<CQK2Control*> m_aControls;
    CMLTxEdWidget* m_pText = nullptr;
};
