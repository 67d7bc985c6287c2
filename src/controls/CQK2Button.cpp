#include "CQK2Button.h"

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK3UIManagerFace.h"
#include "CTimeStep.h"
#include "CWidget.h"
#include "MessageIds.h"

namespace
{
uint32_t Rounded(float value)
{
    const long r = long(value >= 0.0f ? value + 0.5f : value - 0.5f);
    return uint32_t(r < 0 ? 0 : r > 255 ? 255 : r);
}
} // namespace

CTimeStep* CQK2Button::Ramp() const
{
    return m_pRoot ? dynamic_cast<CTimeStep*>(m_pRoot->GetUserObject(0)) : nullptr;
}

long CQK2Button::LocalSetup(int64_t)
{
    if (m_pRoot->EventsHandled() & CWidget::kEventButtonL)
        (void)m_pRoot->SetButtonDownL(&ButtonClick, this);
    if (m_pRoot->EventsHandled() & CWidget::kEventButtonR)
        (void)m_pRoot->SetButtonDownR(&ButtonRClick, this);
    if (m_pRoot->Opacity() == 255)
    {
        (void)m_pRoot->SetHeartbeat(&CQK2Control::DefaultTooltipHeart, this);
        return 0;
    }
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
    return 0;
}

void CQK2Button::HoldRamp(float value, long apply, long redraw)
{
    CTimeStep* ramp = Ramp();
    if (!ramp)
        return;
    ramp->m_rStart = value;
    ramp->m_rCurrent = value;
    ramp->m_timTimer.StartTimer();
    ramp->m_rEnd = value;
    if (apply)
        (void)m_pRoot->SetOpacity(Rounded(value), redraw);
}

long CQK2Button::LockState(long on, long apply, long redraw)
{
    if (!Ramp())
        return 0;
    m_nLockState = on ? 1 : 2;
    HoldRamp(on ? m_rRolloverOpacity : m_rIdleOpacity, apply, redraw);
    return 0;
}

long CQK2Button::UnlockState()
{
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

bool CQK2Button::PointerOver() const
{
    CBackdrop* backdrop = m_pRoot ? m_pRoot->Backdrop() : nullptr;
    return backdrop && backdrop->WidgetRollover() == m_pRoot;
}

gCPoint CQK2Button::PointerInRoot() const
{
    gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    m_pRoot->DesktopToLocal(at);
    return at;
}

long CQK2Button::TrackPress()
{
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = m_pRoot->Backdrop();
    if (!app || !backdrop)
        return 0;
    if (long r = backdrop->DoModal(m_pRoot))
        return r;
    long result = 0;
    // The heartbeat waits on events or the idle timer, so the loop does not
    // spin; the platform clears the button on a release anywhere and when
    // the application loses the pointer, so it always ends.
    while (app->LButtonStillDown())
    {
        if ((result = app->AppHeartbeat()) != 0)
            break;
        // The heartbeat may have ended the application.
        if (app != CAppBase::m_pApp)
            return result;
    }
    if (CBackdrop::TopModal() == m_pRoot)
        (void)backdrop->EndModal();
    return result;
}

long CQK2Button::ButtonClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* button = static_cast<CQK2Button*>(context);
    handled = widget;
    if (CBackdrop::TopModal() == button->m_pRoot)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    if (ui)
        (void)ui->EndToolTip(1, 0);
    gCPoint press = point;
    if (button->Notify(msgControlPressed, &press) == 2)
        return 0;
    if (long r = button->TrackPress())
        return r;
    if (!button->PointerOver())
        return 0;
    if (button->m_nCommandID != -1)
    {
        // A failing command is the UI manager's to report.
        if (UIManager())
            (void)UIManager()->ExecuteCommand(long(uint32_t(button->m_nCommandID)), 0, nullptr, 1);
        return 0;
    }
    gCPoint release = button->PointerInRoot();
    (void)button->Notify(msgControlClicked, &release);
    return 0;
}

long CQK2Button::ButtonRClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* button = static_cast<CQK2Button*>(context);
    handled = widget;
    gCPoint press = point;
    if (button->Notify(msgControlRightPressed, &press) == 2)
        return 0;
    if (long r = button->TrackPress())
        return r;
    if (!button->PointerOver())
        return 0;
    gCPoint release = button->PointerInRoot();
    (void)button->Notify(msgControlRightClicked, &release);
    return 0;
}

long CQK2Button::ButtonHeart(void* context, CWidget*)
{
    auto* button = static_cast<CQK2Button*>(context);
    button->DoTipCheck();
    CTimeStep* ramp = button->Ramp();
    if (!ramp)
        return 0;
    if (button->m_nLockState == 0)
    {
        const bool over = button->PointerOver();
        if (button->m_fRolloverHighlight && over && ramp->m_rEnd != button->m_rRolloverOpacity)
        {
            ramp->SetEndVal(button->m_rRolloverOpacity);
            (void)button->Notify(msgControlRolloverOn, int64_t(0));
        }
        else if (!over && ramp->m_rEnd != button->m_rIdleOpacity)
        {
            ramp->SetEndVal(button->m_rIdleOpacity);
            (void)button->Notify(msgControlRolloverOff, int64_t(0));
        }
    }
    const uint32_t opacity = Rounded(ramp->m_fRunning ? ramp->CalcVal() : ramp->m_rCurrent);
    if (opacity != button->m_pRoot->Opacity())
        (void)button->m_pRoot->SetOpacity(opacity, 1);
    return 0;
}
