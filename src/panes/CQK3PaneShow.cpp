// Showing, hiding and fading a pane, and the messages every pane hears.
#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CIdleBeat.h"
#include "CPaletteWindow.h"
#include "CQK2Button.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3Pane.h"
#include "CQK3PanelStateManager.h"
#include "CQK3UIManagerFace.h"
#include "CShowSystemCursor.h"
#include "CTimeStep.h"
#include "CTimeTrack.h"
#include "CTransitionWidget.h"
#include "CVTLApp.h"
#include "CVTLBackdrop.h"
#include "MessageIds.h"

namespace
{
// The transition widget's user data 0: which way it plays.
constexpr uint32_t kModeHide = 0;
constexpr uint32_t kModeShow = 1;

void TakeOff(gCArray<CQK3Pane*>& list, CQK3Pane* pane)
{
    for (long k = list.GetSize() - 1; k >= 0; --k)
        if (list[k] == pane)
            list.RemoveAt(k, 1);
}

void BringAppToFront()
{
    if (CWindowBase* main = CAppBase::m_pMainWnd)
        (void)main->BringToFront();
}

void Rollover()
{
    CQK3UIManagerFace* ui = CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
    if (CQK2CursorManagerFace* cursors = ui ? ui->CursorManager() : nullptr)
        cursors->Rollover(nullptr, nullptr, 1);
}
} // namespace

// --- Modal state and cursor ---

void CQK3Pane::EnterModal(CWidget* widget)
{
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop)
        return;
    if (m_fSoftModal || m_fWorkbenchPopup)
        (void)backdrop->DoSoftModal(widget);
    else
        (void)backdrop->DoModal(widget);
}

void CQK3Pane::TakeModalCursor()
{
    Rollover();
    if (!m_pShowCursor)
        m_pShowCursor = new CShowSystemCursor;
    if (!m_fCountedModal)
        if (auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp))
        {
            app->RaiseModalDisplays();
            m_fCountedModal = 1;
        }
}

void CQK3Pane::EndOwnModal()
{
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop || !m_pXForm)
        return;
    // Only when the pane's own entry is on the stack, and only down to it:
    // when its transition held the entry and has ended, popping "until the
    // transform widget" would take every other modal pane's entry with it.
    const gCArray<CWidget*>& stack = CBackdrop::m_aModality.m_aItems;
    bool onStack = false;
    for (long k = 0; k < stack.GetSize(); ++k)
        onStack = onStack || stack[k] == m_pXForm;
    if (!onStack)
        return;
    while (!CBackdrop::m_aModality.IsEmpty() && CBackdrop::TopModal())
    {
        CWidget* ended = CBackdrop::TopModal();
        (void)backdrop->EndModal();
        if (ended == m_pXForm)
            break;
    }
}

// --- Show ---

long CQK3Pane::Show(long animate, long redraw, int64_t value, gCCmdTarget* target)
{
    if (m_fModal && m_fShown)
        return 0;
    if (!m_pXForm)
        return 2;
    if (m_pXForm->Visible())
        return 0;
    if (target)
        m_pTarget = target;
    // Before the window shows: a dialog's window comes up over every
    // floating pane's and takes the keyboard.
    if (m_pPaletteWindow)
        m_pPaletteWindow->SetModal(m_fModal || m_fWorkbenchPopup ? 1 : 0);
    const bool animated = animate && AnimationOn();
    CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
    if (m_fModal && states)
        (void)states->AddModalPane(this);
    if (m_pPlatter)
    {
        (void)UpdatePlatterContents();
        (void)m_pXForm->AlphaChanged(0);
    }
    if (long r = PrepareForShow(0, redraw, value))
    {
        if (m_fModal && states)
            (void)states->RemoveModalPane(this);
        return r == 2 ? 0 : r;
    }
    (void)m_pXForm->SetMeHighestPriority(0);
    m_fShown = 1;
    m_nShowBegun = ++s_nShowsBegun;
    if (m_pRoot)
        (void)m_pXForm->ResizeContainer(m_pRoot->Width(), m_pRoot->Height(), 0);
    if (!m_fWorkbenchPopup)
    {
        (void)SetBackboneData(msgPaneShownOrHidden, this, 0);
        if (states)
            TakeOff(states->m_aClearCanvasPanes, this);
    }
    const bool modal = m_fModal || m_fWorkbenchPopup;

    if (!animated)
    {
        (void)m_pXForm->SetVisibility(1, redraw);
        (void)SetTargetOpacity(1.0f, kFadeShowComplete, 1);
        (void)ClampToWindow(0);
        (void)UpdatePanelStateData();
        if (modal)
        {
            EnterModal(m_pXForm);
            TakeModalCursor();
        }
        BringAppToFront();
        RaiseOwnWindow();
        return DoPostShowOperations();
    }

    if (m_pPaletteWindow)
    {
        (void)SetTargetOpacity(0.0f, kFadeNothing, 1);
        (void)m_pXForm->SetVisibility(1, redraw);
        if (modal)
            EnterModal(m_pXForm);
        (void)SetTargetOpacity(1.0f, kFadeShowComplete, 0);
        (void)ClampToWindow(0);
        (void)UpdatePanelStateData();
        return DoPostShowOperations();
    }

    bool made = false;
    CTransitionWidget* transition = MakeTransition(true, made);
    if (!transition)
    {
        (void)m_pXForm->SetVisibility(1, redraw);
        if (modal)
            EnterModal(m_pXForm);
        if (!made)
            return 0;
        // The transition was made but could not play: shown at once.
        (void)UpdatePanelStateData();
        return DoPostShowOperations();
    }
    (void)transition->Transition(1.0f, 0);
    (void)transition->SetVisibility(1, redraw);
    (void)transition->SetUserData(0, kModeShow);
    auto* track = new CTimeTrack(1.0f, 0.0f, m_rShowTime * 1000.0f, 0.0f, CTimeTrack::kOnce, 1);
    track->m_nCurve = CTimeStep::kSmooth;
    (void)transition->SetUserObject(0, track);
    if (modal)
        EnterModal(transition);
    (void)transition->SetHeartbeat(&CQK3Pane::PanelAnimationHeart, this);
    return 0;
}

CTransitionWidget* CQK3Pane::MakeTransition(bool show, bool& made)
{
    made = false;
    CBackdrop* backdrop = MainBackdrop();
    auto* transition = new CTransitionWidget;
    made = true;
    if (show)
        (void)transition->SetKeyDown(&CQK3Pane::TransitionKey, this);
    if (!backdrop || backdrop->AddChild(transition, 0))
    {
        delete transition;
        return nullptr;
    }
    gCRect area = m_pXForm->ClientRect();
    area.left -= kTransitionMargin;
    area.top -= kTransitionMargin;
    area.right += kTransitionMargin;
    area.bottom += kTransitionMargin;
    if (CWidget* parent = m_pXForm->Parent())
        parent->LocalToBackdrop(area);
    (void)transition->SetPosition(area.left, area.top, 0);
    (void)transition->SetSize(area.Width(), area.Height(), 0);
    if (!show)
        transition->m_pTransitionProc = &CTransitionWidget::FadeOut;
    else
        switch (m_nShowTransition)
        {
        case 0:
            transition->m_pTransitionProc = &CTransitionWidget::WibbleOut;
            break;
        case 1:
            transition->m_pTransitionProc = &CTransitionWidget::SpinOut;
            break;
        case 2:
            transition->m_pTransitionProc = &CTransitionWidget::FadeOut;
            break;
        default:
            break;
        }
    if (transition->Attach(m_pXForm, 0))
    {
        if (backdrop->RemoveChild(transition, 0))
            (void)transition->SetVisibility(0, 0);
        return nullptr;
    }
    return transition;
}

long CQK3Pane::TemporaryShow(long animate, long redraw, int64_t value, gCCmdTarget* target)
{
    return Show(animate, redraw, value, target);
}

// --- Hide ---

long CQK3Pane::FinishHide()
{
    (void)UpdatePanelStateData();
    const long r = BasePanelHideAnimationComplete();
    if (m_fDestroyOnHide)
        (void)DestroyPane();
    return r;
}

long CQK3Pane::Hide(long animate, long redraw, int64_t value)
{
    // Whatever the path, the pane is no popup once Hide returns.
    struct SPopupEnd
    {
        int32_t& flag;
        ~SPopupEnd() { flag = 0; }
    } popupEnd{m_fWorkbenchPopup};

    delete m_pShowCursor;
    m_pShowCursor = nullptr;
    if (m_fCountedModal)
    {
        if (auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp))
            app->LowerModalDisplays();
        m_fCountedModal = 0;
    }
    m_fShown = 0;
    CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
    if (m_fModal && states)
        (void)states->RemoveModalPane(this);
    if (m_fWorkbenchPopup)
        animate = 0;
    if (!m_pXForm)
        return 2;
    if (!m_pXForm->Visible())
    {
        (void)FinishHide();
        return 0;
    }
    const bool animated = animate && AnimationOn();
    if (!m_fWorkbenchPopup)
    {
        (void)SetBackboneData(msgPaneShownOrHidden, this, 1);
        if (states)
            TakeOff(states->m_aClearCanvasPanes, this);
    }
    if (long r = PrepareForHide(animate, redraw, value))
        return r == 2 ? 0 : r;
    const bool modal = m_fModal || m_fWorkbenchPopup;
    if (modal)
        EndOwnModal();

    if (!animated)
    {
        (void)m_pXForm->SetVisibility(0, redraw);
        (void)UpdatePanelStateData();
        if (long r = DoPostHideOperations(value))
            return r == 3 ? 0 : r;
        (void)BasePanelHideAnimationComplete();
        if (m_fDestroyOnHide)
            (void)DestroyPane();
        return 0;
    }

    if (m_pPaletteWindow)
    {
        if (long r = DoPostHideOperations(value))
        {
            (void)m_pXForm->SetVisibility(0, redraw);
            return r == 3 ? 0 : r;
        }
        (void)SetTargetOpacity(0.0f, kFadeHideComplete, 0);
        return 0;
    }

    bool made = false;
    CTransitionWidget* transition = MakeTransition(false, made);
    if (!transition)
    {
        (void)m_pXForm->SetVisibility(0, redraw);
        return 0;
    }
    (void)transition->Transition(0.0f, 0);
    (void)transition->SetVisibility(1, redraw);
    (void)transition->SetUserData(0, kModeHide);
    auto* track = new CTimeTrack(0.0f, 1.0f, m_rHideTime * 1000.0f, 0.0f, CTimeTrack::kOnce, 1);
    track->m_nCurve = CTimeStep::kSmooth;
    (void)transition->SetUserObject(0, track);
    if (modal)
        if (CBackdrop* backdrop = MainBackdrop())
            (void)backdrop->DoSoftModal(transition);
    (void)transition->SetHeartbeat(&CQK3Pane::PanelAnimationHeart, this);
    (void)m_pXForm->SetVisibility(0, redraw);
    (void)UpdatePanelStateData();
    const long r = DoPostHideOperations(value);
    return r == 3 ? 0 : r;
}

long CQK3Pane::TemporaryHide(long animate, long redraw, int64_t value)
{
    return Hide(animate, redraw, value);
}

long CQK3Pane::BasePanelHideAnimationComplete()
{
    if (m_fWorkbenchPopup)
        (void)EndWorkbenchModalDisplay();
    return HideAnimationComplete();
}

// --- Fades ---

long CQK3Pane::SetTargetOpacity(float target, long action, long immediate, long)
{
    CTimeStep* fade = FadeStep();
    if (!m_pXForm || !fade)
        return 0;
    m_nFadeAction = int32_t(action);
    // NaN holds at 0: the window is then hidden rather than undefined.
    const float clamped = target >= 0.0f ? std::min(target, 1.0f) : 0.0f;
    fade->SetEndVal(clamped);
    if (clamped == 1.0f && m_pPaletteWindow)
        m_pPaletteWindow->InvalidateShadow();
    if (immediate)
    {
        fade->SetVal(clamped);
        fade->m_rEnd = clamped;
        if (m_pPaletteWindow)
        {
            (void)m_pPaletteWindow->SetOpacity(clamped);
            m_rWindowOpacity = clamped;
        }
    }
    return 0;
}

uint64_t CQK3Pane::RootHeartDue(void* context, CWidget*, uint64_t)
{
    auto* pane = static_cast<CQK3Pane*>(context);
    const CTimeStep* fade = pane->FadeStep();
    if (!fade || !pane->m_pPaletteWindow)
        return CIdleBeat::kNever;
    if (fade->m_fRunning || fade->m_rCurrent != pane->m_rWindowOpacity)
        return CIdleBeat::kNow;
    return fade->m_rCurrent == fade->m_rEnd && pane->m_nFadeAction != kFadeNothing ? CIdleBeat::kNow
                                                                                    : CIdleBeat::kNever;
}

long CQK3Pane::RootHeart(void* context, CWidget*)
{
    auto* pane = static_cast<CQK3Pane*>(context);
    CTimeStep* fade = pane->FadeStep();
    if (!fade || !pane->m_pPaletteWindow)
        return 0;
    const float value = fade->m_fRunning ? fade->CalcVal() : fade->m_rCurrent;
    if (value == pane->m_rWindowOpacity)
    {
        // A fade asked to end where the window already stands (shown again
        // before a hide had begun to dim it) still ends: a hide that never
        // completed would leave the pane up and deaf to its buttons.
        if (value == fade->m_rEnd && pane->m_nFadeAction != kFadeNothing)
            return pane->TargetOpacityReached();
        return 0;
    }
    (void)pane->m_pPaletteWindow->SetOpacity(value);
    pane->m_rWindowOpacity = value;
    if (value == fade->m_rEnd)
        return pane->TargetOpacityReached();
    return 0;
}

long CQK3Pane::TargetOpacityReached()
{
    const int32_t action = m_nFadeAction;
    m_nFadeAction = kFadeNothing;
    if (action == kFadeShowComplete)
    {
        // The post-show operations ran when the fade began: run again here
        // they would take back what the painter did while the pane faded
        // in, the answer typed replaced, the field chosen left.
        if (m_fModal)
        {
            TakeModalCursor();
            Rollover();
        }
    }
    else if (action == kFadeHideComplete)
    {
        if (m_pXForm)
            (void)m_pXForm->SetVisibility(0, 1);
        (void)UpdatePanelStateData();
        (void)BasePanelHideAnimationComplete();
        if (m_fDestroyOnHide)
        {
            (void)DestroyPane();
            return 0;
        }
    }
    BringAppToFront();
    if (action == kFadeShowComplete)
        RaiseOwnWindow();
    return 0;
}

uint64_t CQK3Pane::s_nShowsBegun = 0;

void CQK3Pane::RaiseOwnWindow()
{
    // A pane's fade may end after another pane has come up (one opened
    // from a button of this pane while it faded in): that one stays on top,
    // or the press meant for it lands on this one.
    if (m_nShowBegun != s_nShowsBegun)
        return;
    // After the painting's window: raised before it, a pane in a window of
    // its own would lie beneath it wherever no window manager keeps
    // floating windows on top, and a progress would run unseen.
    if (m_pPaletteWindow && m_pXForm && m_pXForm->Visible())
        (void)m_pPaletteWindow->BringToFront();
}

// --- In-window transitions ---

long CQK3Pane::PanelAnimationHeart(void* context, CWidget* widget)
{
    auto* pane = static_cast<CQK3Pane*>(context);
    auto* transition = dynamic_cast<CTransitionWidget*>(widget);
    auto* track = transition ? dynamic_cast<CTimeTrack*>(transition->GetUserObject(0)) : nullptr;
    if (!track)
        return 0;
    const uint32_t mode = transition->GetUserData(0);
    const float value = track->m_fRunning ? track->CalcVal() : track->m_rEnd;
    (void)transition->Transition(value, 1);
    const bool showDone = mode == kModeShow && value <= 0.0f;
    const bool hideDone = mode != kModeShow && value >= 1.0f;
    if (!showDone && !hideDone)
        return 0;

    transition->m_pTransitionProc = nullptr;
    transition->m_pTransitionContext = nullptr;
    CBackdrop* backdrop = transition->Backdrop();
    if ((pane->m_fModal || pane->m_fWorkbenchPopup) && backdrop && CBackdrop::TopModal() == transition)
        (void)backdrop->EndModal();
    // The widget goes away inside its own heartbeat: nothing of it is read
    // after this.
    if (CWidget* parent = transition->Parent())
        (void)parent->RemoveChild(transition, 1);
    else
        delete transition;
    if (!pane->m_pXForm)
        return 0;
    if (showDone)
    {
        (void)pane->m_pXForm->SetVisibility(1, 1);
        if (pane->m_fModal)
            pane->EnterModal(pane->m_pXForm);
        (void)pane->UpdatePanelStateData();
        return pane->DoPostShowOperations();
    }
    (void)pane->m_pXForm->SetVisibility(0, 1);
    return pane->FinishHide();
}

long CQK3Pane::TransitionKey(void*, CWidget* widget, CWidget*& handled, uint32_t)
{
    handled = widget;
    return 0;
}

// --- Messages ---

long CQK3Pane::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // Before the subclass's handling, which might take the message: a pane
    // that asked a question of this one and is going must not be answered.
    // Every pane hears it; the broadcast goes on.
    if (id == msgTargetGone)
    {
        if (data && data == static_cast<const void*>(m_pTarget))
            m_pTarget = nullptr;
        return 0;
    }
    if (long r = ProcessLocalData(id, data, value, flag))
        return r;
    void* at = reinterpret_cast<void*>(intptr_t(value));
    switch (id)
    {
    case msgPaletteDragEnded:
        if (m_pPaletteWindow && data == static_cast<const void*>(static_cast<CWindowBase*>(m_pPaletteWindow)))
        {
            // A pane let go while it fades out keeps fading: brought back
            // to full opacity its hide would never finish.
            if (m_nFadeAction != kFadeHideComplete)
                (void)SetTargetOpacity(1.0f, kFadeNothing, 0);
            (void)UpdatePanelStateData();
        }
        return 0;
    case msgStrokeStarting:
        if (CWindowBase* main = CAppBase::m_pMainWnd)
            (void)StoreBackdropClientRects(dynamic_cast<CVTLBackdrop*>(main->GetBackdrop()));
        return 0;
    case msgControlClicked:
        // Controls send themselves as the data.
        (void)HandlePanelButtonClick(dynamic_cast<CQK2Button*>(static_cast<CQK2Control*>(const_cast<void*>(data))));
        return 0;
    case msgAppWindowResized:
        if (at)
            (void)SetLocalPositionForNewWindowSize(*static_cast<gCPoint*>(at), 0);
        return 0;
    case msgPanelColour:
        if (flag && at)
            (void)UpdatePanelStyle(*static_cast<CPixel*>(at), 1);
        return 0;
    case msgPopupMenuChoice:
        return HandlePopupSelection(long(intptr_t(data)), long(value));
    case msgGlobalPanelScale:
        if (m_fFollowScale && at && m_pXForm)
        {
            const float scale = *static_cast<float*>(at);
            // The announcer keeps to 0.25..2; a stray value must not blow a
            // pane up or shrink it away.
            const float held = scale >= kMinFollowScale ? std::min(scale, kMaxFollowScale) : kMinFollowScale;
            (void)m_pXForm->SetScale(held, 1, 1, 1);
            (void)ClampToWindow(1);
        }
        return 0;
    case msgGlobalPanelRotation:
        if (m_fFollowRotation && at && m_pPaletteWindow && m_pXForm)
        {
            const float turns = *static_cast<float*>(at);
            const float held = turns >= 0.0f ? std::min(turns, 1.0f) : 0.0f;
            (void)m_pXForm->SetRotation(held, 1, 1, 1);
        }
        return 0;
    default:
        return 0;
    }
}
