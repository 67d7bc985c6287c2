#pragma once

#include "CQK2Control.h"

class CTimeStep;

// The plain button: any widget of a pane (a picture, a close box, a grip)
// becomes clickable. It tracks a left or right press with the pointer held,
// reports presses and clicks to its target or runs its bound command, tells
// the target when the pointer comes and goes, and brightens a translucent
// root while the pointer is over it with a short opacity ramp (the root's
// user object 0). Panes lock it highlighted or idle, and make it inactive.
class CQK2Button : public CQK2Control
{
public:
    CQK2Button() { m_nKind = kKindButton; }

    // Installs the press handlers the root takes events for and, on a
    // translucent root, the ramp and its heartbeat; an opaque root gets the
    // tooltip's heartbeat only. 0.
    long LocalSetup(int64_t creator) override;
    long ResetAnimations() override;
    // Holds the highlighted (on) or idle look: the ramp rests there and,
    // with apply, the root shows it at once. Only with a ramp.
    long LockState(long on, long apply, long redraw) override;
    long UnlockState() override;
    // Making the button inactive locks the idle look; active again unlocks.
    long SetActive(long active, long apply, long redraw) override;
    long Active() override;

    // The root's callbacks (the button as context).
    static long ButtonClick(void* button, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long ButtonRClick(void* button, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long ButtonHeart(void* button, CWidget* widget);
    // Its tip's need, and every beat while the highlight is still to follow
    // the pointer.
    static uint64_t ButtonHeartDue(void* button, CWidget* widget, uint64_t now);

    // The root's opacity away from the pointer (its own, when below 255) and
    // under it, the ramp's milliseconds per step, and whether the pointer
    // brightens it at all.
    float m_rIdleOpacity = 255.0f;
    float m_rRolloverOpacity = 240.0f;
    float m_rStepTime = 1.0f;
    int32_t m_fRolloverHighlight = 1;

protected:
    // The ramp the root owns, or null.
    CTimeStep* Ramp() const { return RootRamp(); }
    // Rests the ramp on a value (its clock restarted) and, with apply,
    // shows it.
    void HoldRamp(float value, long apply, long redraw);
};
