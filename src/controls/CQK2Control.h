#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CTimer.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCResourceObject.h"
#include "gCString.h"

class CBackdrop;
class CQK3UIManagerFace;
class CTimeStep;
class CWidget;

// The base of every control. A control is not a widget: it binds itself to
// one widget of a pane's tree (its root), installs callbacks there, and tells
// one command target (normally the pane that owns it) what the user did, by
// calling the target's ProcessData with a notification code, the control as
// data, a value or its address and flag 1. Requests come the other way
// through the control's own ProcessData.
//
// The owner deletes its controls before their widgets go: the callbacks
// carry the control's address.
//
// Interface thread only; the tooltip state is shared by every control.
class CQK2Control : public gCResourceObject
{
public:
    // Holds the widget modal while the left button stays down, the
    // application's heartbeat running: 0, or the heartbeat's failure.
    static long TrackPressOn(CWidget* widget);
    // The first control of a pane's list with the id; null when none.
    static CQK2Control* FindInList(const gCArray<CQK2Control*>& controls, long id);
    // Every control of a pane's list back to its first frame.
    static void ResetAnimationsOf(const gCArray<CQK2Control*>& controls);
    // Deletes every control of a pane's list (the pane owns them) and
    // empties it.
    static void DeleteAllIn(gCArray<CQK2Control*>& controls);
    // The kind numbers panes select controls by (2 and 3 are not used).
    enum EKind : int32_t
    {
        kKindButton = 1,
        kKindToggle = 4,
        kKindDial = 5,
        kKindPushButton = 6,
        kKindType = 7,
        kKindPopupList = 8,
        kKindScrollBar = 9,
        kKindTextEdit = 10,
        kKindSlider = 11,
        kKindFontSize = 12,
        kKindStickerSheetList = 13,
        kKindGradient = 14,
        kKindXYMeasure = 15,
        kKindTab = 16,
        kKindPatternPicker = 17,
    };

    CQK2Control() = default;
    // Forgets the control wherever the tooltip state names it, so that a
    // control made later at the same address is not taken for this one.
    ~CQK2Control() override;
    CQK2Control(const CQK2Control&) = delete;
    CQK2Control& operator=(const CQK2Control&) = delete;

    // ProcessLocalData's answer, with 2 ("handled") folded into 0 so that a
    // request a control took never reads as an error to its sender.
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override;

    // Binds the control to its root and target: 22 for a null root or
    // target (nothing stored), else LocalSetup's answer. An id of -1 takes
    // the root widget's own id. What `creator` carries is the class's. A
    // root that LocalSetup gave a heartbeat gets it passed down by every
    // ancestor it has then.
    long SetupRoot(CWidget* root, gCCmdTarget* target, int64_t creator, long id);

    // --- What owners call as their state changes; the base does nothing ---
    virtual long LocalSetup(int64_t) { return 0; }
    virtual long RebuildContents(long) { return 0; }
    virtual long ResetAnimations() { return 0; }
    virtual long UpdateForSizeChange(long) { return 0; }
    virtual long LockState(long, long, long) { return 0; }
    virtual long UnlockState() { return 0; }
    virtual long SetActive(long, long, long) { return 0; }
    virtual long Active() { return 1; }
    // Each class answers its requests here.
    virtual long ProcessLocalData(uint32_t, const void*, int64_t, long) { return 0; }
    // Re-tints the control for the panel colour.
    virtual long UpdateCustomColourItems(CPixel, long) { return 0; }

    // --- Tooltips ---
    // A command-name id (the text is empty afterwards), or a literal text
    // (the id is -1 afterwards).
    void SetTipID(long id);
    void SetTipString(const gCString& text);
    // The tooltip step: the tip shows once the pointer has rested on the
    // root for longer than the UI manager's delay. Every heartbeat calls it.
    void DoTipCheck();
    // When DoTipCheck is next needed (CIdleBeat's answers): only while the
    // pointer is over the root, whose rollover an event changes, and the
    // tip is still to show; then when the delay is over.
    uint64_t TipCheckDue(uint64_t now) const;
    // A heartbeat procedure for controls that animate nothing, and its need.
    static long DefaultTooltipHeart(void* control, CWidget* widget);
    static uint64_t DefaultTooltipHeartDue(void* control, CWidget* widget, uint64_t now);

    int32_t Kind() const { return m_nKind; }
    int32_t ID() const { return m_nID; }
    CWidget* Root() const { return m_pRoot; }
    gCCmdTarget* Target() const { return m_pTarget; }

    int32_t m_nKind = 0;
    int32_t m_nID = -1;
    gCCmdTarget* m_pTarget = nullptr;
    CWidget* m_pRoot = nullptr;
    // 0 unlocked, 1 held highlighted, 2 held idle; the buttons read it.
    int32_t m_nLockState = 0;
    int32_t m_nTipID = -1;
    gCString m_csTip;
    // A completed click on a button-type control runs this command instead
    // of telling the target; -1 for none.
    int32_t m_nCommandID = -1;

    // The control the pointer was last found resting on, the one whose tip
    // showed last (its tip stays off until another tip has shown), where the
    // rest began (desktop) and how long it has lasted.
    static inline CQK2Control* m_pTipControl = nullptr;
    static inline CQK2Control* m_pTipLock = nullptr;
    static inline gCPoint m_ptTipLoc;
    static CTimer& TipTimer();

protected:
    // The application's UI manager, null without one.
    static CQK3UIManagerFace* UIManager();
    // The backdrop of the application's main window, null without one.
    static CBackdrop* MainBackdrop();
    // Notifies the target (flag 1): its answer, 0 without a target.
    long Notify(uint32_t code, int64_t value);
    long Notify(uint32_t code, const void* at) { return Notify(code, int64_t(reinterpret_cast<intptr_t>(at))); }

    // --- What the button-type controls share: the highlight ramp the root
    // owns, and the tracking of a press until its release ---
    // The ramp held as the root's user object 0, or null.
    CTimeStep* RootRamp() const;
    // Rests the ramp on a value: start, current and end, its clock restarted.
    static void RestRamp(CTimeStep* ramp, float value);
    // An opacity of a ramp's value, rounded half away from zero into 0..255.
    static uint32_t RoundedOpacity(float value);
    // Moves the ramp's end towards the rollover value while the pointer is
    // over the root (only when rise is set) and back to the idle value when
    // it is away, telling the target of each turn.
    void FollowPointer(CTimeStep* ramp, float idle, float rollover, bool rise);
    // Whether the pointer is over the root, as the root's window last found.
    bool PointerOver() const;
    // The pointer in the root's coordinates.
    gCPoint PointerInRoot() const;
    // Holds the root modal while the left button stays down, the
    // application's heartbeat running: 0, or the heartbeat's failure.
    long TrackPress();
    // A left press on the root: the tip goes, the target hears of the press
    // (an answer of 2 takes it over), the press is tracked, and a release
    // over the root runs the bound command or reports the click. `clicked`
    // tells whether the release came over the root. When a command ran the
    // control may be gone on return: callers touch nothing of it then.
    long RunLeftPress(CWidget* widget, CWidget*& handled, const gCPoint& point, bool& clicked);
    // A right press: reported, tracked, and a release over the root reported
    // as a right click. A bound command never runs. With hideTip the tip
    // goes before the press is reported.
    long RunRightPress(CWidget* widget, CWidget*& handled, const gCPoint& point, bool hideTip);
    // A left press that tells nobody (the toggles report only what it
    // changed): the root is named the handling widget, a press while the
    // root already holds the modal stack is left alone, and otherwise it is
    // tracked to its release. `over` tells whether the release came over
    // the root.
    long TrackQuietPress(CWidget* widget, CWidget*& handled, bool& over);
};
