#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3Pane.h"
#include "gCArray.h"

class CQK2Control;

// The pane most panels and dialogs are built on. Over the pane base it lays
// a standard frame from widget resources: a strip across the top that drags
// the pane and offers the title menu, a close box in it, an optional grip at
// the bottom that changes the height of the contents, and, for a dialog, a
// bar of OK and Cancel push buttons. It owns a list of controls, finds them
// by id, routes what they report to a fixed set of hooks, sizes itself
// around its contents and passes the panel colour on to every control.
//
// A subclass names its contents resource in its constructor, fills the
// contents in SetupContents and reacts in the hooks; the hooks answer 0 to
// let the standard handling go on.
//
// The press loops of the frame strip and the grip run the application's
// heartbeat, and a command run from a heartbeat may hide or delete the pane
// meanwhile: each turn checks that the pane still lives and shows before it
// touches anything of it.
class CQK3ControlPane : public CQK3Pane
{
public:
    // The panel id the frame is built from until the contents name it.
    static constexpr int32_t kFrameRootID = 123000;
    static constexpr int32_t kFrameStripID = 123010;
    static constexpr int32_t kCloseBoxID = 123014;
    static constexpr int32_t kGripID = 123020;
    // A colour widget of the frame that shows the panel colour.
    static constexpr int32_t kTintID = 123021;
    // The dialog's button bars, text buttons and icon buttons; either is
    // known by the first id once it is built.
    static constexpr int32_t kButtonBarID = 123030;
    static constexpr int32_t kIconButtonBarID = 123034;
    static constexpr int32_t kOKID = 123031;
    static constexpr int32_t kCancelID = 123032;
    static constexpr int32_t kOKIconWidget = 123035;
    static constexpr int32_t kCancelIconWidget = 123036;
    // The buttons' labels and icons.
    static constexpr uint32_t kOKText = 0xB2D05E0F;
    static constexpr uint32_t kCancelText = 0xB2D05E0E;
    static constexpr int32_t kOKIcon = 130071;
    static constexpr int32_t kCancelIcon = 130070;
    // The grip's tip.
    static constexpr uint32_t kGripTip = 0xB2D05F18;
    // A per-language vertical offset of titles, in pixels.
    static constexpr uint32_t kTitleOffsetText = 294;
    // The pointer moves this far (in x or y) on the frame strip before the
    // pane follows, so that a click on the strip stays a click.
    static constexpr long kFrameDragSlop = 6;
    // ... and this far (straight line) on the grip before the height changes.
    static constexpr long kResizeSlop = 4;
    static constexpr uint32_t kKeyReturn = 13;
    static constexpr uint32_t kKeyEscape = 27;

    CQK3ControlPane();
    // The controls go first: their widgets are still there to let go of.
    ~CQK3ControlPane() override;

    // --- The pane base's operations ---
    // Builds the frame around the contents: 0; 24 without contents or frame
    // strip, or when SetupContents fails.
    long LocalSetup(int64_t creator) override;
    // The contents' hooks, then the standard routing of the controls'
    // reports (see the .cpp).
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    // A workbench popup shows without its frame strip.
    long LocalDoWorkbenchModalDisplay() override;
    long LocalEndWorkbenchModalDisplay() override;
    // Tints the tint widget, then every control, then the subclass's items.
    long UpdatePanelStyle(CPixel colour, long redraw) override;
    // Keeps the contents' height in the state.
    long UpdateLocalPanelState(CQK3PanelState* state) override;

    // --- Hooks, in slot order ---
    // 2 ends the set-up with success at once; any other non-zero fails it.
    virtual long SetupContents(int64_t) { return 0; }
    // Frame, contents, grip and button bar stacked: the pane's height. 0.
    virtual long SizeAroundContents(long redraw);
    // 0 goes on with the standard routing; 2 ends it answering 0, 3 ends it
    // answering 2 (a press taken over: the control does not track it).
    virtual long ProcessContentData(uint32_t, const void*, int64_t, long) { return 0; }
    virtual long HandleLocalKey(void*, CWidget*, CWidget*&, uint32_t) { return 0; }
    virtual long HandleLocalButtonDown(CQK2Control*, int64_t) { return 0; }
    virtual long HandleLocalButtonClick(CQK2Control*, int64_t) { return 0; }
    virtual long HandleLocalButtonRightClick(CQK2Control*, int64_t) { return 0; }
    virtual long HandleLocalButtonGesture(CQK2Control*, int64_t) { return 0; }
    virtual CQK2Control* GetLocalControl(long) { return nullptr; }
    virtual long ContentsResized() { return 0; }
    virtual long UpdateLocalPanelStyle(CPixel) { return 0; }
    // Every menu choice the pane is told of, before the title menu's own
    // handling; 0 and 2 let that go on.
    virtual long HandlePopupSelection(long, long) { return 0; }
    // OK (kOKID), Cancel (kCancelID), or 0 for Escape: the dialog closes.
    virtual long CloseModalPane(long) { return Hide(0, 1, 0); }

    // --- The frame's own handling ---
    // The first control of the id, else the subclass's.
    CQK2Control* GetControl(long id);
    // A press on a control: the grip resizes, the frame strip drags the
    // pane once the pointer has left the press by more than the slop.
    long HandleButtonDown(CQK2Control* control, int64_t value);
    // OK and Cancel close the dialog, the close box hides the pane. 0.
    long HandleButtonClick(CQK2Control* control, int64_t value);
    // The frame strip's title menu.
    long HandleButtonRightClick(CQK2Control* control, int64_t value);
    // Follows the pointer on the grip until the button goes up: 2 when the
    // height changed (or the pane went meanwhile), else 0.
    long HandlePaneResizeDrag();
    // The subclass's answer to a menu of a sub-pane, 0 and 2 as 0.
    long HandleSubPaneMenuSelection(long menu, long item);
    // The frame strip's height, 0 without one.
    long TitlebarHeight();
    // The transform widget's key procedure of a dialog: Return is OK,
    // Escape cancels, unless HandleLocalKey took the key.
    static long RootKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);

    long ControlCount() const { return m_aControls.GetSize(); }
    CQK2Control* ControlAt(long index) const { return m_aControls[index]; }
    CWidget* Contents() const { return m_pContents; }
    CWidget* Frame() const { return m_pFrame; }

    int32_t m_nContentsResource = -1;
    CWidget* m_pContents = nullptr;
    CWidget* m_pFrame = nullptr;
    int32_t m_nTitleWidth = 0;
    int32_t m_fFrameShown = 1;
    int32_t m_fResizable = 0;
    int32_t m_nMinContentsHeight = 100;
    int32_t m_fAlternativeButtons = 0;
    gCArray<CQK2Control*> m_aControls;
    int32_t m_nSavedContentsHeight = -1;

protected:
    // Binds the control to the widget with the pane as target and lists
    // it; a control that cannot be bound or listed is deleted. The control
    // or null.
    CQK2Control* AddControl(CQK2Control* control, CWidget* widget, int64_t creator, long id);
    // The height of the root's widget of the id, 0 without it.
    long ChildHeight(uint32_t id) const;

private:
    long BuildButtonBar();
    void SetupTitle();
    // Waits for the pointer to leave the press on the frame strip, then
    // hands the drag to the platter: 2 once handed (or the pane went), 0
    // when the button came up first.
    long FollowFrameStrip();
};
