#pragma once

#include <cstdint>

#include "CLifeToken.h"
#include "CQK3UIBaseObject.h"
#include "gCPoint.h"
#include "gCRPoint.h"

class CBackdrop;
class CTransitionWidget;
class CWidget;

// The oldest pane base: a widget tree built from a resource and placed in
// the application window (or a given parent), which slides between a closed
// and an open position when its grip is clicked, and shows and hides through
// a transition snapshot of itself (wibble or spin in, fade out). A modal
// one takes the pointer and keeps the menus disabled while it shows.
// Subclasses bind behaviour through the virtual hooks.
class CQK2Pane : public CQK3UIBaseObject
{
public:
    // The classes the root may be built as.
    static constexpr uint32_t kRootColour = 0x636F7767;      // 'cowg'
    static constexpr uint32_t kRootImage = 0x696D7767;       // 'imwg'
    static constexpr uint32_t kRootRoundRect = 0x72727767;   // 'rrwg'
    static constexpr uint32_t kRootPlain = 0x77646774;       // 'wdgt'
    // A release this close around the grip still counts as on it.
    static constexpr int32_t kGripTolerance = 4;
    // The nudge a press on the grip gives, towards the other position.
    static constexpr int32_t kGripNudge = 3;
    // Milliseconds per pixel of a slide.
    static constexpr float kSlideStep = 1.5f;
    // The snapshot's room round the root.
    static constexpr int32_t kTransitionMargin = 30;

    CQK2Pane() = default;
    // A modal pane going while it shows leaves the count of modal panes,
    // and the menus come back when it was the last; its snapshot goes and
    // its widgets call it no more. The root stays with its parent.
    ~CQK2Pane() override;

    // Builds the root into the parent (null: the application window's
    // backdrop) and finds the grip: 22 without a resource, a root or the
    // grip; 24 when a ramp cannot be made; the error of adding the root;
    // else LocalSetup's answer.
    long SetupRoot(gCCmdTarget* target, CWidget* parent);
    // Moves to the open or closed position, at once or animated: 0, or
    // LocalSlidePane's error.
    long SlidePane(long open, long animate);
    // The root's visibility; 0 without a root.
    long Visible() const;
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override;
    CWidget* ControlRoot() override { return m_pRoot; }

    // --- Hooks ---
    virtual long LocalSetup() { return 0; }
    virtual long ProcessLocalData(uint32_t, const void*, int64_t, long) { return 0; }
    // The grip's press feedback: 3 pixels towards the other position.
    virtual long DoGripInitialEvent();
    virtual long UndoGripInitialEvent();
    virtual long LocalSlidePane(long, long) { return 0; }
    virtual long PaneAboutToSlide(long) { return 0; }
    virtual long PaneFinishedSlide() { return 0; }
    virtual long CanShow() { return 1; }
    virtual long Show(long animate, long redraw, int64_t value, gCCmdTarget* target);
    virtual long Hide(long animate, long redraw, int64_t value);
    virtual long PrepareForShow(long, long, int64_t) { return 0; }
    virtual long PrepareForHide(long, long, int64_t) { return 0; }
    virtual long DoPostHideOperations(int64_t) { return 0; }
    virtual long HideAnimationComplete() { return 0; }
    virtual long DoPostShowOperations() { return 0; }
    virtual long SetPositionForNewWindowSize(gCPoint, long) { return 0; }
    virtual long TemporaryShow(long animate, long redraw, int64_t value, gCCmdTarget* target)
    {
        return Show(animate, redraw, value, target);
    }
    virtual long TemporaryHide(long animate, long redraw, int64_t value) { return Hide(animate, redraw, value); }

    // Widget callbacks, the pane as context.
    static long GripClick(void* pane, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long RootHeart(void* pane, CWidget* widget);
    static long SlideHeart(void* pane, CWidget* widget);
    static long AnimationHeart(void* pane, CWidget* widget);
    static long TransKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);

    // The application window's modal sliding panes now showing.
    static int32_t ModalPaneCount() { return s_nModalPanes; }

    int32_t m_nResourceID = -1;
    int32_t m_nGripID = -1;
    uint32_t m_nRootKind = kRootPlain;
    CWidget* m_pRoot = nullptr;
    CWidget* m_pGrip = nullptr;
    gCCmdTarget* m_pTarget = nullptr;
    int32_t m_fOpen = 0;
    gCRPoint m_ptClosed{-1.0f, -1.0f};
    gCRPoint m_ptOpen{-1.0f, -1.0f};
    int32_t m_fModal = 0;
    float m_rShowTime = 0.25f;
    float m_rHideTime = 0.2f;
    int32_t m_nShowTransition = 0;

protected:
    // The application window's backdrop, or null.
    static CBackdrop* MainBackdrop();
    // Counts this pane among the modal panes showing (the menus go at the
    // first), or takes it off (they come back after the last). Idempotent.
    void CountModal(bool on);
    // The snapshot over the root for a show or a hide, inserted topmost in
    // the backdrop; null when it cannot be made or taken.
    CTransitionWidget* MakeTransition(bool show);
    void DropTransition();
    // Pops the backdrop's modal states down to the root, when the root is
    // among them.
    void EndOwnModal();
    // Places the root at the present state's position (moved by the nudge
    // on each axis that slides), recalculated with redraw.
    void PlaceAt(float nudge);

    CTransitionWidget* m_pTransition = nullptr;
    int32_t m_fCountedModal = 0;
    CLifeToken m_Life;

    static inline int32_t s_nModalPanes = 0;
};
