/*
 * Runs a button's presses, tooltip check and rollover fade on its root widget. Set-up installs the
 * press handlers and, for a widget that is not fully opaque, a ramp in user slot 0. The due
 * callback decides whether a beat is needed, and the beat moves the ramp and copies its value to
 * the widget's opacity. The lock state decides whether the pointer steers the ramp.
 */
#include "CQK2Button.h"

#include "CIdleBeat.h"
#include "CTimeStep.h"
#include "CWidget.h"

long CQK2Button::LocalSetup(int64_t)
{
    if (m_pRoot->EventsHandled() & CWidget::kEventButtonL)
        (void)m_pRoot->SetButtonDownL(&ButtonClick, this);
    if (m_pRoot->EventsHandled() & CWidget::kEventButtonR)
        (void)m_pRoot->SetButtonDownR(&ButtonRClick, this);
    // An opacity of 255 gets the tooltip beat alone and no ramp, so there is no fade.
    if (m_pRoot->Opacity() == 255)
    {
        (void)m_pRoot->SetHeartbeat(&CQK2Control::DefaultTooltipHeart, this);
        (void)m_pRoot->SetHeartbeatDue(&CQK2Control::DefaultTooltipHeartDue);
        return 0;
    }
    // The opacity at set-up becomes the idle level, so it has to be set on the widget beforehand.
    m_rIdleOpacity = float(m_pRoot->Opacity());
    auto* ramp = new CTimeStep(m_rIdleOpacity, m_rIdleOpacity, m_rStepTime, 1.0f, 1);
    // A slot already holding an object keeps it; the button then has no
    // highlight rather than two owners of one ramp.
    (void)m_pRoot->DestroyUserObjectAt(0);
    if (!m_pRoot->SetUserObject(0, ramp))
    {
        delete ramp;
        return 0;
    }
    (void)m_pRoot->SetHeartbeat(&ButtonHeart, this);
    (void)m_pRoot->SetHeartbeatDue(&ButtonHeartDue);
    return 0;
}

void CQK2Button::HoldRamp(float value, long apply, long redraw)
{
    CTimeStep* ramp = Ramp();
    if (!ramp)
        return;
    RestRamp(ramp, value);
    if (apply)
        (void)m_pRoot->SetOpacity(RoundedOpacity(value), redraw);
}

long CQK2Button::LockState(long on, long apply, long redraw)
{
    if (!Ramp())
        return 0;
    // 1 holds the rollover opacity, 2 the idle one; 0 lets the pointer steer again.
    m_nLockState = on ? 1 : 2;
    HoldRamp(on ? m_rRolloverOpacity : m_rIdleOpacity, apply, redraw);
    return 0;
}

long CQK2Button::UnlockState()
{
    // The opacity is left alone here; the next beat follows the pointer from wherever the ramp
    // rests.
    if (Ramp())
        m_nLockState = 0;
    return 0;
}

long CQK2Button::ResetAnimations()
{
    if (!Ramp())
        return 0;
    m_nLockState = 0;
    HoldRamp(m_rIdleOpacity, 1, 0);
    return 0;
}

long CQK2Button::SetActive(long active, long apply, long redraw)
{
    // Both sides are reduced to booleans, so 1 and 5 count as the same state.
    if (!m_pRoot || (Active() != 0) == (active != 0))
        return 0;
    (void)m_pRoot->SetActive(active);
    if (active)
        (void)UnlockState();
    else
        (void)LockState(0, apply, 0);
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK2Button::Active()
{
    return m_pRoot ? m_pRoot->Active() : 0;
}

long CQK2Button::ButtonClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    bool clicked = false;
    return static_cast<CQK2Button*>(context)->RunLeftPress(widget, handled, point, clicked);
}

long CQK2Button::ButtonRClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    return static_cast<CQK2Button*>(context)->RunRightPress(widget, handled, point, false);
}

uint64_t CQK2Button::ButtonHeartDue(void* context, CWidget*, uint64_t now)
{
    auto* button = static_cast<CQK2Button*>(context);
    const uint64_t tip = button->TipCheckDue(now);
    const CTimeStep* ramp = button->Ramp();
    if (!ramp)
        return tip;
    if (ramp->m_fRunning)
        return CIdleBeat::kNow;
    if (button->m_nLockState == 0)
    {
        // With idle 128 and rollover 255, a pointer entering finds the ramp's end at 128 and asks
        // for a beat at once.
        const bool over = button->PointerOver();
        if ((over && button->m_fRolloverHighlight != 0 && ramp->m_rEnd != button->m_rRolloverOpacity) ||
            (!over && ramp->m_rEnd != button->m_rIdleOpacity))
            return CIdleBeat::kNow;
    }
    return RoundedOpacity(ramp->m_rCurrent) != button->m_pRoot->Opacity() ? CIdleBeat::kNow : tip;
}

long CQK2Button::ButtonHeart(void* context, CWidget*)
{
    auto* button = static_cast<CQK2Button*>(context);
    button->DoTipCheck();
    CTimeStep* ramp = button->Ramp();
    if (!ramp)
        return 0;
    if (button->m_nLockState == 0)
        button->FollowPointer(ramp, button->m_rIdleOpacity, button->m_rRolloverOpacity,
                              button->m_fRolloverHighlight != 0);
    // A resting ramp is compared too, so an opacity that differs from it is corrected.
    const uint32_t opacity = RoundedOpacity(ramp->m_fRunning ? ramp->CalcVal() : ramp->m_rCurrent);
    if (opacity != button->m_pRoot->Opacity())
        (void)button->m_pRoot->SetOpacity(opacity, 1);
    return 0;
}
