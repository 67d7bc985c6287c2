/*
 * Gives controls their shared behaviour around one widget. SetupRoot stores the root and target
 * and calls LocalSetup; from then on callbacks on the root drive the work. A press runs a nested
 * modal loop in TrackPressOn, PointerOver then decides whether the release counts, and Notify
 * carries the result to the target. The tooltip part is a small state machine in static members,
 * so only one control can be resting or locked at a time. DoTipCheck advances it and TipCheckDue
 * predicts its next step, so their conditions must change together.
 */
#include "CQK2Control.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CIdleBeat.h"
#include "CQK3UIManagerFace.h"
#include "CTimeStep.h"
#include "CWidget.h"
#include "CWindowBase.h"
#include "MessageIds.h"

CQK2Control::~CQK2Control()
{
    // The root lives on (owners delete their controls first): it must not
    // call this control again.
    if (m_pRoot)
        (void)m_pRoot->RemoveHandlersOf(this);
    if (m_pTipControl == this)
        m_pTipControl = nullptr;
    if (m_pTipLock == this)
        m_pTipLock = nullptr;
}

CTimer& CQK2Control::TipTimer()
{
    // Built at first use, so no static initialiser elsewhere can meet it before it exists.
    static CTimer timer;
    return timer;
}

long CQK2Control::ProcessData(uint32_t code, const void* data, int64_t value, long flag)
{
    const long r = ProcessLocalData(code, data, value, flag);
    return r == 2 ? 0 : r;
}

long CQK2Control::SetupRoot(CWidget* root, gCCmdTarget* target, int64_t creator, long id)
{
    if (!root || !target)
        return 22;
    // These three are set before LocalSetup because overrides read them: the block slider looks up
    // its label by m_nID. A failing LocalSetup does not clear them again.
    m_pRoot = root;
    m_pTarget = target;
    m_nID = id == -1 ? root->GetResourceID() : int32_t(id);
    const long r = LocalSetup(creator);
    // A heartbeat reaches a widget only through ancestors that pass it on,
    // and the trees panes load from their resources pass none: without
    // this a control in a pane would never follow the pointer or raise its
    // tip.
    if (!r && (m_pRoot->EventsHandled() & CWidget::kEventHeartbeat))
        (void)m_pRoot->EnableEvent(CWidget::kEventHeartbeat, 1);
    return r;
}

void CQK2Control::SetTipID(long id)
{
    m_nTipID = int32_t(id);
    m_csTip = gCString();
}

void CQK2Control::SetTipString(const gCString& text)
{
    m_csTip = text;
    m_nTipID = -1;
}

CQK3UIManagerFace* CQK2Control::UIManager()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
}

CBackdrop* CQK2Control::MainBackdrop()
{
    CWindowBase* window = CWindowBase::AppWindow();
    return window ? dynamic_cast<CBackdrop*>(window->GetBackdrop()) : nullptr;
}

long CQK2Control::Notify(uint32_t code, int64_t value)
{
    return m_pTarget ? m_pTarget->ProcessData(code, this, value, 1) : 0;
}

void CQK2Control::DoTipCheck()
{
    // No tip while the root itself holds the modal stack, as it does during its own press.
    if (m_pRoot && CBackdrop::TopModal() == m_pRoot)
        return;
    if (m_nTipID == -1 && m_csTip.IsEmpty())
        return;
    if (m_pTipLock == this)
        return;
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop || !CAppBase::m_pApp)
        return;
    // A palette's rollover goes before the main backdrop's own.
    CWidget* under = backdrop->PaletteWidgetRollover();
    if (!under)
        under = backdrop->WidgetRollover();
    if (!m_pRoot || under != m_pRoot)
        return;
    const gCPoint at = CAppBase::m_pApp->CursorLoc();
    // The first beat on a new control only starts the rest, so even a delay of 0 shows the tip on
    // a later beat.
    if (m_pTipControl != this)
    {
        m_pTipControl = this;
        TipTimer().StartTimer();
        m_ptTipLoc = at;
        return;
    }
    // Up to 4 units of drift on either axis still counts as resting. From a rest at (100, 100), a
    // move to (104, 96) keeps the clock running, while (105, 100) restarts it with that point as
    // the new origin.
    if (std::abs(long(at.x) - long(m_ptTipLoc.x)) > 4 || std::abs(long(at.y) - long(m_ptTipLoc.y)) > 4)
    {
        TipTimer().StartTimer();
        m_ptTipLoc = at;
    }
    CQK3UIManagerFace* ui = UIManager();
    const long delay = ui ? ui->TooltipDelay() : 500;
    // The millisecond clock wraps; the unsigned difference does not mind.
    if (long(TipTimer().ElapsedMilliSeconds()) <= delay)
        return;
    // Locked before the manager is tested, so without one the control still counts as shown and is
    // not checked again at every beat.
    m_pTipLock = this;
    if (!ui)
        return;
    if (m_nTipID != -1)
        (void)ui->DoTooltipWithID(long(uint32_t(m_nTipID)));
    else if (!m_csTip.IsEmpty())
        (void)ui->DoTooltip(m_csTip);
}

long CQK2Control::DefaultTooltipHeart(void* control, CWidget*)
{
    static_cast<CQK2Control*>(control)->DoTipCheck();
    return 0;
}

uint64_t CQK2Control::TipCheckDue(uint64_t now) const
{
    if (m_pRoot && CBackdrop::TopModal() == m_pRoot)
        return CIdleBeat::kNever;
    if ((m_nTipID == -1 && m_csTip.IsEmpty()) || m_pTipLock == this)
        return CIdleBeat::kNever;
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop || !CAppBase::m_pApp)
        return CIdleBeat::kNever;
    CWidget* under = backdrop->PaletteWidgetRollover();
    if (!under)
        under = backdrop->WidgetRollover();
    if (!m_pRoot || under != m_pRoot)
        return CIdleBeat::kNever;
    // The rest has not begun yet: DoTipCheck must run to take the control and start the clock.
    if (m_pTipControl != this)
        return CIdleBeat::kNow;
    CQK3UIManagerFace* ui = UIManager();
    // A negative delay is raised to 0 first; converted to unsigned as it is, it would become an
    // enormous wait.
    const uint64_t delay = uint64_t(std::max<long>(ui ? ui->TooltipDelay() : 500, 0));
    const uint64_t elapsed = TipTimer().ElapsedMilliSeconds();
    // The extra millisecond matches DoTipCheck, which wants more than the delay. With a delay of
    // 500 and 200 elapsed the answer is now + 301, when the clock reads 501.
    return elapsed > delay ? CIdleBeat::kNow : now + (delay - elapsed) + 1;
}

uint64_t CQK2Control::DefaultTooltipHeartDue(void* control, CWidget*, uint64_t now)
{
    return static_cast<const CQK2Control*>(control)->TipCheckDue(now);
}

CTimeStep* CQK2Control::RootRamp() const
{
    gCResourceObject* held = m_pRoot ? m_pRoot->GetUserObject(0) : nullptr;
    // Asked at every beat: the ramp the controls make is a plain step,
    // known by its type alone without the search of a cast.
    if (held && typeid(*held) == typeid(CTimeStep))
        return static_cast<CTimeStep*>(held);
    // Still finds a class derived from CTimeStep, which the exact type test above passes over; a
    // null object stays null.
    return dynamic_cast<CTimeStep*>(held);
}

void CQK2Control::RestRamp(CTimeStep* ramp, float value)
{
    if (!ramp)
        return;
    // FollowPointer compares m_rEnd, so a ramp rested on the idle value can rise afresh when the
    // pointer is next found over the root.
    ramp->m_rStart = value;
    ramp->m_rCurrent = value;
    ramp->m_timTimer.StartTimer();
    ramp->m_rEnd = value;
}

uint32_t CQK2Control::RoundedOpacity(float value)
{
    // The cast cuts towards zero, so the half is added with the value's own sign: 127.5 gives 128,
    // -0.6 gives -1 and then 0, and 300 ends at 255.
    const long r = long(value >= 0.0f ? value + 0.5f : value - 0.5f);
    return uint32_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

void CQK2Control::FollowPointer(CTimeStep* ramp, float idle, float rollover, bool rise)
{
    const bool over = PointerOver();
    // m_rEnd remembers the last turn, so the target is told once per crossing and not at every
    // beat. With rise off and the pointer over the root, neither branch runs.
    if (rise && over && ramp->m_rEnd != rollover)
    {
        ramp->SetEndVal(rollover);
        (void)Notify(msgControlRolloverOn, int64_t(0));
    }
    else if (!over && ramp->m_rEnd != idle)
    {
        ramp->SetEndVal(idle);
        (void)Notify(msgControlRolloverOff, int64_t(0));
    }
}

bool CQK2Control::PointerOver() const
{
    // Asks the root's own backdrop, whereas the tooltip checks ask the main window's.
    CBackdrop* backdrop = m_pRoot ? m_pRoot->Backdrop() : nullptr;
    return backdrop && backdrop->WidgetRollover() == m_pRoot;
}

gCPoint CQK2Control::PointerInRoot() const
{
    gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    m_pRoot->DesktopToLocal(at);
    return at;
}

long CQK2Control::TrackPress()
{
    return TrackPressOn(m_pRoot);
}

CQK2Control* CQK2Control::FindInList(const gCArray<CQK2Control*>& controls, long id)
{
    for (long k = 0; k < controls.GetSize(); ++k)
        if (controls[k]->ID() == id)
            return controls[k];
    return nullptr;
}

void CQK2Control::DeleteAllIn(gCArray<CQK2Control*>& controls)
{
    // Until RemoveAll the list holds addresses of deleted controls, so nothing a destructor sets
    // off may walk it.
    for (long k = 0; k < controls.GetSize(); ++k)
        delete controls[k];
    controls.RemoveAll();
}

void CQK2Control::ResetAnimationsOf(const gCArray<CQK2Control*>& controls)
{
    for (long k = 0; k < controls.GetSize(); ++k)
        (void)controls[k]->ResetAnimations();
}

long CQK2Control::TrackPressOn(CWidget* widget)
{
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr;
    if (!app || !backdrop)
        return 0;
    if (long r = backdrop->DoModal(widget))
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
    // Popped only while the widget is still on top: the heartbeats may have changed the stack, and
    // another holder's entry must stay.
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    return result;
}

long CQK2Control::RunLeftPress(CWidget* widget, CWidget*& handled, const gCPoint& point, bool& clicked)
{
    clicked = false;
    handled = widget;
    if (CBackdrop::TopModal() == m_pRoot)
        return 0;
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->EndToolTip(1, 0);
    // A local copy, because the target gets its address. It lasts only for the call, so a target
    // that wants the point later must copy it.
    gCPoint press = point;
    if (Notify(msgControlPressed, &press) == 2)
        return 0;
    if (long r = TrackPress())
        return r;
    // Letting go away from the root cancels the click.
    if (!PointerOver())
        return 0;
    // Set before the command runs, since afterwards the control may be gone; the flag belongs to
    // the caller.
    clicked = true;
    if (m_nCommandID != -1)
    {
        // A failing command is the UI manager's to report. It may close the
        // pane and this control with it.
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ExecuteCommand(long(uint32_t(m_nCommandID)), 0, nullptr, 1);
        return 0;
    }
    gCPoint release = PointerInRoot();
    (void)Notify(msgControlClicked, &release);
    return 0;
}

long CQK2Control::RunRightPress(CWidget* widget, CWidget*& handled, const gCPoint& point, bool hideTip)
{
    handled = widget;
    if (hideTip)
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->EndToolTip(1, 0);
    gCPoint press = point;
    // As with the left press, an answer of 2 means that the target took the press over, and no
    // right click follows.
    if (Notify(msgControlRightPressed, &press) == 2)
        return 0;
    if (long r = TrackPress())
        return r;
    if (!PointerOver())
        return 0;
    gCPoint release = PointerInRoot();
    (void)Notify(msgControlRightClicked, &release);
    return 0;
}

long CQK2Control::TrackQuietPress(CWidget* widget, CWidget*& handled, bool& over)
{
    // Stays false on the early returns, so a caller sees a release over the root only after a
    // tracked press.
    over = false;
    handled = widget;
    // A press that reaches the root while its own press loop runs is that
    // loop's business.
    if (CBackdrop::TopModal() == m_pRoot)
        return 0;
    if (long r = TrackPress())
        return r;
    over = PointerOver();
    return 0;
}
