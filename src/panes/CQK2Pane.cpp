/*
 * Runs a pane's widget tree through two independent animations. SetupRoot builds the root and
 * hangs a ramp on it for each axis that differs between closed and open; SlidePane aims those
 * ramps and SlideHeart copies them into the root's position on every heartbeat. Show and Hide
 * instead play a snapshot widget over the root, and AnimationHeart finishes the job when its time
 * track ends. Modal panes share one static count that governs the menus, and the backdrop's
 * modality stack. SetupRoot has to succeed before the other calls have any effect on screen.
 */
#include "CQK2Pane.h"

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CRoRectWidget.h"
#include "CTimeStep.h"
#include "CTimeTrack.h"
#include "CTransitionWidget.h"
#include "CWidget.h"
#include "CWidgetConstructor.h"
#include "CWindowBase.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace slidingpane
{
// The snapshot's user data 0: which way it plays.
constexpr uint32_t kModeHide = 0;
constexpr uint32_t kModeShow = 1;

CQK3UIManagerFace* UIManager()
{
    // Null while there is no application object, so callers test the result before using it.
    return CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
}

bool TransitionsOn()
{
    // Without a UI manager there is no setting to ask, and transitions count as on.
    CQK3UIManagerFace* ui = UIManager();
    return !ui || ui->PanelAnimation();
}

// Slot 0 holds the x ramp and slot 1 the y ramp. A null answer is how the rest of the code learns
// that an axis does not slide, and it also covers a null root.
CTimeStep* Ramp(CWidget* root, uint32_t axis)
{
    return root ? dynamic_cast<CTimeStep*>(root->GetUserObject(axis)) : nullptr;
}

// A ramp at rest on a value.
void Rest(CTimeStep* ramp, float value)
{
    ramp->m_rStart = value;
    ramp->m_rCurrent = value;
    ramp->m_rEnd = value;
    ramp->m_fRunning = 0;
}
} // namespace slidingpane

CQK2Pane::~CQK2Pane()
{
    // What Hide would have done for a pane that goes while it shows:
    // otherwise the menus would stay disabled for the rest of the run.
    CountModal(false);
    // The modality stack holds raw widget pointers, and the root's entry there must not outlast
    // the pane that put it there.
    if (m_fModal)
        EndOwnModal();
    DropTransition();
    // The root and grip stay in their parent's tree after this, with callbacks that carry this
    // pane as context. Removing them keeps a later heartbeat or click from reaching a destroyed
    // pane.
    if (m_pRoot)
        (void)m_pRoot->RemoveHandlersOf(this);
    if (m_pGrip)
        (void)m_pGrip->RemoveHandlersOf(this);
}

CBackdrop* CQK2Pane::MainBackdrop()
{
    CWindowBase* main = CAppBase::m_pMainWnd;
    return main ? dynamic_cast<CBackdrop*>(main->GetBackdrop()) : nullptr;
}

long CQK2Pane::Visible() const
{
    return m_pRoot ? m_pRoot->Visible() : 0;
}

// The per-pane flag makes repeated calls harmless, so Show, Hide and the destructor may each call
// this without knowing what ran before. The static total is kept even when there is no menu
// manager to tell.
void CQK2Pane::CountModal(bool on)
{
    if (on == (m_fCountedModal != 0))
        return;
    m_fCountedModal = on ? 1 : 0;
    CQK3UIManagerFace* ui = slidingpane::UIManager();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (on)
    {
        ++s_nModalPanes;
        if (menus)
            (void)menus->DisableAllMenus();
        return;
    }
    // With two modal panes up, the first to leave takes the total from 2 to 1 and the menus stay
    // off; the second takes it to 0 and they return.
    if (--s_nModalPanes <= 0)
    {
        s_nModalPanes = 0;
        if (menus)
            (void)menus->EnableAllMenus();
    }
}

// ---------------------------------------------------------------------------
// Setup and sliding

long CQK2Pane::SetupRoot(gCCmdTarget* target, CWidget* parent)
{
    m_pTarget = target;
    // Error 22 also answers an unknown root kind, a failed construction and a grip that is not
    // found.
    if (m_nResourceID == -1)
        return 22;
    switch (m_nRootKind)
    {
    case kRootColour:
    case kRootImage:
    case kRootRoundRect:
    case kRootPlain:
        m_pRoot = CWidgetConstructor::Construct(m_nResourceID, m_nRootKind, nullptr, nullptr);
        break;
    default:
        break;
    }
    if (!m_pRoot)
        return 22;
    if (!parent)
        parent = MainBackdrop();
    const long added = parent ? parent->AddChild(m_pRoot, 0) : 22;
    // The root belongs to the parent only once it has been added. On failure, or with no parent at
    // all, it is still ours to delete, and the pointer is cleared so later calls see a pane
    // without a root.
    if (added)
    {
        delete m_pRoot;
        m_pRoot = nullptr;
        return added;
    }
    if (m_nGripID != -1)
    {
        m_pGrip = m_pRoot->FindByID(uint32_t(m_nGripID));
        if (!m_pGrip)
            return 22;
        (void)m_pGrip->SetButtonDownL(&GripClick, this);
        (void)m_pGrip->EnableEvent(CWidget::kEventButtonL, 1);
    }
    (void)m_pRoot->SetHeartbeat(&RootHeart, this);
    // An axis gets a ramp only if its coordinate differs. Closed (-200, 40) and open (0, 40) give
    // an x ramp and no y ramp, and equal points leave the pane without any slide. Both points must
    // therefore be set before this call.
    const bool xSlides = m_ptClosed.x != m_ptOpen.x;
    const bool ySlides = m_ptClosed.y != m_ptOpen.y;
    if (!xSlides && !ySlides)
        return LocalSetup();
    // The ramps start at rest on the present state's coordinate, so the first heartbeat has no
    // slide to play.
    const gCRPoint& from = m_fOpen ? m_ptOpen : m_ptClosed;
    for (uint32_t axis : {0u, 1u})
    {
        if (!(axis ? ySlides : xSlides))
            continue;
        const float at = axis ? from.y : from.x;
        // The root owns the ramp from here.
        (void)m_pRoot->SetUserObject(axis, new CTimeStep(at, at, kSlideStep, 1.0f, 0));
    }
    (void)m_pRoot->SetHeartbeat(&SlideHeart, this);
    (void)m_pRoot->EnableEvent(CWidget::kEventHeartbeat, 1);
    return LocalSetup();
}

// The new state is recorded before any hook runs, so LocalSlidePane and PaneAboutToSlide already
// see m_fOpen as it will be.
long CQK2Pane::SlidePane(long open, long animate)
{
    m_fOpen = open ? 1 : 0;
    // A nonzero answer from the hook ends the slide here. 2 means the hook dealt with it, and is
    // reported as success.
    if (long r = LocalSlidePane(open, animate))
        return r == 2 ? 0 : r;
    CTimeStep* ramps[2] = {slidingpane::Ramp(m_pRoot, 0), slidingpane::Ramp(m_pRoot, 1)};
    if (!ramps[0] && !ramps[1])
        return 0;
    (void)PaneAboutToSlide(open);
    const gCRPoint& to = m_fOpen ? m_ptOpen : m_ptClosed;
    CWidget::CPositioner* place = m_pRoot->Positioner();
    float* coordinate[2] = {&place->m_rX, &place->m_rY};
    const float target[2] = {to.x, to.y};
    for (int axis = 0; axis < 2; ++axis)
    {
        CTimeStep* ramp = ramps[axis];
        if (!ramp)
            continue;
        // An animated slide starts from where the root is now, not from the opposite end, so a
        // slide reversed halfway turns back without a jump. SlideHeart does the moving.
        if (animate)
        {
            ramp->m_rEnd = target[axis];
            ramp->SetVal(*coordinate[axis]);
        }
        else
        {
            // Ramp and position are set to the same value. If the ramp kept its old one, the next
            // SlideHeart would pull the root back to it.
            slidingpane::Rest(ramp, target[axis]);
            *coordinate[axis] = target[axis];
        }
    }
    if (!animate)
        (void)m_pRoot->RecalcSizePosition(0);
    return 0;
}

// Expects m_fOpen to tell where the pane rests. A nudge of 0 puts it exactly there.
void CQK2Pane::PlaceAt(float nudge)
{
    if (!m_pRoot)
        return;
    const gCRPoint& here = m_fOpen ? m_ptOpen : m_ptClosed;
    const gCRPoint& there = m_fOpen ? m_ptClosed : m_ptOpen;
    CWidget::CPositioner* place = m_pRoot->Positioner();
    // The sign follows the direction of travel: with a nudge of 3, a pane resting at -200 that
    // opens to 0 goes to -197, and one resting at 0 that closes to -200 goes to -3.
    auto towards = [nudge](float from, float to) { return from + (to > from ? nudge : -nudge); };
    if (slidingpane::Ramp(m_pRoot, 0))
        place->m_rX = towards(here.x, there.x);
    if (slidingpane::Ramp(m_pRoot, 1))
        place->m_rY = towards(here.y, there.y);
    (void)m_pRoot->RecalcSizePosition(1);
}

long CQK2Pane::DoGripInitialEvent()
{
    PlaceAt(float(kGripNudge));
    return 0;
}

long CQK2Pane::UndoGripInitialEvent()
{
    PlaceAt(0.0f);
    return 0;
}

// Tracks the press in a nested loop until the button is released, then slides the pane if the
// pointer is still near the grip, or puts it back otherwise.
long CQK2Pane::GripClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* pane = static_cast<CQK2Pane*>(context);
    handled = widget;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop)
        backdrop = widget->Backdrop();
    if (!app || !backdrop)
        return 0;
    (void)pane->DoGripInitialEvent();
    if (backdrop->DoModal(widget))
        return 0;
    // AppHeartbeat runs arbitrary application work, which may destroy this pane. The token is
    // taken before the loop so that the check inside it does not have to touch the pane.
    const CLifeToken::CCheck live = pane->m_Life.Check();
    while (app->LButtonStillDown())
    {
        if (app->AppHeartbeat() != 0)
            break;
        // Neither the pane nor the widget may be used past this point if the application or the
        // pane has gone, hence the bare return.
        if (app != CAppBase::m_pApp || !live())
            return 0;
    }
    // Ends the grip's modal state only while it is on top; otherwise EndModal would close
    // something opened during the loop.
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    gCPoint at = app->CursorLoc();
    gCRect near = widget->ClientRect();
    // The cursor comes in desktop coordinates and is brought into the parent's, to be compared
    // with the grip's rectangle.
    if (CWidget* parent = widget->Parent())
        parent->DesktopToLocal(at);
    // A grip spanning 20 to 40 accepts a release from about 16 to 44.
    near.left -= kGripTolerance;
    near.top -= kGripTolerance;
    near.right += kGripTolerance;
    near.bottom += kGripTolerance;
    if (near.Contains(at))
        return pane->SlidePane(pane->m_fOpen ? 0 : 1, 1);
    return pane->UndoGripInitialEvent();
}

long CQK2Pane::RootHeart(void* context, CWidget* widget)
{
    auto* pane = static_cast<CQK2Pane*>(context);
    if (!pane->m_fModal || !widget->Visible())
        return 0;
    // The pointer's shape follows the widgets of a modal pane.
    CQK3UIManagerFace* ui = slidingpane::UIManager();
    if (CQK2CursorManagerFace* cursors = ui ? ui->CursorManager() : nullptr)
        cursors->Rollover(widget, nullptr, 1);
    return 0;
}

// Takes the place of RootHeart as the root's heartbeat on panes that slide, so it calls RootHeart
// itself to keep the pointer's shape up to date.
long CQK2Pane::SlideHeart(void* context, CWidget* widget)
{
    auto* pane = static_cast<CQK2Pane*>(context);
    (void)RootHeart(context, widget);
    CTimeStep* ramps[2] = {slidingpane::Ramp(widget, 0), slidingpane::Ramp(widget, 1)};
    if (!ramps[0] && !ramps[1])
        return 0;
    CWidget::CPositioner* place = widget->Positioner();
    float values[2] = {place->m_rX, place->m_rY};
    // An axis without a ramp counts as done from the start, so a pane sliding on x alone finishes
    // on the beat its x reaches the end value.
    bool done[2] = {true, true};
    bool moved = false;
    for (int axis = 0; axis < 2; ++axis)
    {
        CTimeStep* ramp = ramps[axis];
        if (!ramp)
            continue;
        const float now = ramp->m_fRunning ? ramp->CalcVal() : ramp->m_rCurrent;
        if (now != values[axis])
        {
            values[axis] = now;
            done[axis] = now == ramp->m_rEnd;
            moved = true;
        }
        else
            done[axis] = false;
    }
    // Leaves a resting pane alone: without a changed coordinate there is no recalculation and no
    // finishing hook.
    if (!moved)
        return 0;
    place->m_rX = values[0];
    place->m_rY = values[1];
    if (done[0] && done[1])
        (void)pane->PaneFinishedSlide();
    return widget->RecalcSizePosition(1);
}

// ---------------------------------------------------------------------------
// Showing and hiding

CTransitionWidget* CQK2Pane::MakeTransition(bool show)
{
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop || !m_pRoot)
        return nullptr;
    auto* transition = new CTransitionWidget;
    if (show)
        (void)transition->SetKeyDown(&TransKey, this);
    // A nonzero answer means the backdrop did not take the snapshot, so it is deleted here.
    if (backdrop->AddChild(transition, 0))
    {
        delete transition;
        return nullptr;
    }
    // The margin gives the effect room to spill over the root's edges: a 100 by 50 root gets a 160
    // by 110 snapshot, offset 30 up and left. The rectangle is then converted, because the
    // snapshot is a child of the backdrop and not of the root's parent.
    gCRect area = m_pRoot->ClientRect();
    area.left -= kTransitionMargin;
    area.top -= kTransitionMargin;
    area.right += kTransitionMargin;
    area.bottom += kTransitionMargin;
    if (CWidget* parent = m_pRoot->Parent())
        parent->LocalToBackdrop(area);
    (void)transition->SetPosition(area.left, area.top, 0);
    (void)transition->SetSize(area.Width(), area.Height(), 0);
    if (!show)
        transition->m_pTransitionProc = &CTransitionWidget::FadeOut;
    else if (m_nShowTransition == 0)
        transition->m_pTransitionProc = &CTransitionWidget::WibbleOut;
    else if (m_nShowTransition == 1)
        transition->m_pTransitionProc = &CTransitionWidget::SpinOut;
    if (transition->Attach(m_pRoot, 0))
    {
        (void)backdrop->RemoveChild(transition, 0);
        return nullptr;
    }
    m_pTransition = transition;
    return transition;
}

void CQK2Pane::DropTransition()
{
    CTransitionWidget* transition = m_pTransition;
    // Cleared before the teardown, so that anything called back during it finds no transition on
    // the pane.
    m_pTransition = nullptr;
    if (!transition)
        return;
    (void)transition->RemoveHandlersOf(this);
    transition->m_pTransitionProc = nullptr;
    transition->m_pTransitionContext = nullptr;
    // The snapshot may hold a soft modal state from Show or Hide, which has to end while the
    // widget is still in the tree.
    if (CBackdrop::TopModal() == transition && transition->Backdrop())
        (void)transition->Backdrop()->EndModal();
    if (CWidget* parent = transition->Parent())
        (void)parent->RemoveChild(transition, 1);
    else
        delete transition;
}

void CQK2Pane::EndOwnModal()
{
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop || !m_pRoot)
        return;
    // Only the root's own entry goes: popping down to it would end the
    // modal state of every pane shown over this one, and popping "until the
    // root" when it is not there would end them all.
    gCArray<CWidget*>& stack = CBackdrop::m_aModality.m_aItems;
    for (long k = stack.GetSize(); k-- > 0;)
        if (stack[k] == m_pRoot)
        {
            // On top, the backdrop ends the state in its usual way. Lower down, the entry is taken
            // out of the array directly and the states above it stay.
            if (k == stack.GetSize() - 1)
                (void)backdrop->EndModal();
            else
                stack.RemoveAt(k, 1);
            return;
        }
}

// Answers 2 without a root, and 0 when the pane is already visible or its show is playing; in
// those cases the target is left as it was.
long CQK2Pane::Show(long animate, long redraw, int64_t value, gCCmdTarget* target)
{
    if (!m_pRoot)
        return 2;
    if (m_pRoot->Visible())
        return 0;
    if (m_pTransition)
    {
        if (m_pTransition->GetUserData(0) == slidingpane::kModeShow)
            return 0;
        // A hide still fading ends here: the show starts afresh.
        DropTransition();
    }
    if (target)
        m_pTarget = target;
    if (m_fModal)
        CountModal(true);
    // The hook can veto the show with any nonzero answer; 2 is a quiet veto that the caller sees
    // as 0.
    if (long r = PrepareForShow(0, redraw, value))
    {
        // Not shown after all: a count kept would leave the menus disabled.
        CountModal(false);
        return r == 2 ? 0 : r;
    }
    (void)m_pRoot->SetMeHighestPriority(0);
    CBackdrop* backdrop = MainBackdrop();
    // The path without animation, also used when the snapshot cannot be made. The root is made
    // visible before it becomes modal, and the hook runs last.
    auto showNow = [&]
    {
        (void)m_pRoot->SetVisibility(1, redraw);
        if (m_fModal && backdrop)
            (void)backdrop->DoModal(m_pRoot);
        return DoPostShowOperations();
    };
    if (!animate || !slidingpane::TransitionsOn() || !backdrop)
        return showNow();

    // Redraw is held back while the snapshot is added and set to its first frame, so no
    // half-prepared state is drawn. Each way out from here must release it.
    backdrop->SetRedrawPrevented(1);
    CTransitionWidget* transition = MakeTransition(true);
    if (!transition)
    {
        backdrop->SetRedrawPrevented(0);
        return showNow();
    }
    (void)transition->Transition(1.0f, 0);
    (void)transition->SetVisibility(1, redraw);
    (void)transition->SetUserData(0, slidingpane::kModeShow);
    // Runs from 1 to 0 over the show time, which is in seconds: the default 0.25 gives 250
    // milliseconds. The root stays hidden until AnimationHeart sees 0.
    auto* track = new CTimeTrack(1.0f, 0.0f, m_rShowTime * 1000.0f, 0.0f, CTimeTrack::kOnce, 1);
    (void)transition->SetUserObject(0, track);
    // The snapshot holds the modal state while it plays; AnimationHeart hands it on to the root.
    if (m_fModal)
        (void)backdrop->DoSoftModal(transition);
    (void)transition->SetHeartbeat(&AnimationHeart, this);
    backdrop->SetRedrawPrevented(0);
    return 0;
}

long CQK2Pane::Hide(long animate, long redraw, int64_t value)
{
    if (!m_pRoot)
        return 2;
    // Nothing is showing or fading, so there is just the completion hook left to run.
    if (!m_pRoot->Visible() && !m_pTransition)
        return HideAnimationComplete();
    // A show still playing ends here: the hide starts from the pane itself.
    DropTransition();
    const bool animated = animate && slidingpane::TransitionsOn();
    if (m_fModal)
        CountModal(false);
    (void)SetBackboneData(msgPaneShownOrHidden, this, 1);
    if (long r = PrepareForHide(animate, redraw, value))
        return r == 2 ? 0 : r;
    // The root's modal entry goes before the fading snapshot takes a soft modal state of its own.
    if (m_fModal)
        EndOwnModal();
    if (!animated)
    {
        (void)m_pRoot->SetVisibility(0, redraw);
        // Here a nonzero answer skips HideAnimationComplete, and 3 is reported to the caller as 0.
        if (long r = DoPostHideOperations(value))
            return r == 3 ? 0 : r;
        return HideAnimationComplete();
    }
    CBackdrop* backdrop = MainBackdrop();
    CTransitionWidget* transition = MakeTransition(false);
    if (!transition)
    {
        (void)m_pRoot->SetVisibility(0, 1);
        if (long r = DoPostHideOperations(value))
            return r == 3 ? 0 : r;
        return HideAnimationComplete();
    }
    (void)transition->Transition(0.0f, 0);
    (void)transition->SetVisibility(1, redraw);
    (void)transition->SetUserData(0, slidingpane::kModeHide);
    // The reverse of a show: 0 to 1, by default over 200 milliseconds.
    auto* track = new CTimeTrack(0.0f, 1.0f, m_rHideTime * 1000.0f, 0.0f, CTimeTrack::kOnce, 1);
    (void)transition->SetUserObject(0, track);
    if (m_fModal && backdrop)
        (void)backdrop->DoSoftModal(transition);
    (void)transition->SetHeartbeat(&AnimationHeart, this);
    (void)m_pRoot->SetVisibility(0, 0);
    // The root is already hidden behind its snapshot, so this hook runs at the start of the fade,
    // while HideAnimationComplete waits for AnimationHeart.
    const long r = DoPostHideOperations(value);
    return r == 3 ? 0 : r;
}

long CQK2Pane::AnimationHeart(void* context, CWidget* widget)
{
    auto* pane = static_cast<CQK2Pane*>(context);
    auto* transition = dynamic_cast<CTransitionWidget*>(widget);
    auto* track = transition ? dynamic_cast<CTimeTrack*>(transition->GetUserObject(0)) : nullptr;
    if (!track)
        return 0;
    const bool show = transition->GetUserData(0) == slidingpane::kModeShow;
    // A track that has stopped yields its end value, so the test below is sure to be met once the
    // time is up.
    const float value = track->m_fRunning ? track->CalcVal() : track->m_rEnd;
    (void)transition->Transition(value, 1);
    if (show ? value > 0.0f : value < 1.0f)
        return 0;
    // The snapshot goes inside its own heartbeat: nothing of it is read
    // after this.
    pane->DropTransition();
    if (!pane->m_pRoot)
        return 0;
    // The snapshot has gone by now, and its modal state with it, before the root takes over as the
    // modal widget.
    if (show)
    {
        (void)pane->m_pRoot->SetVisibility(1, 1);
        if (pane->m_fModal)
            if (CBackdrop* backdrop = MainBackdrop())
                (void)backdrop->DoModal(pane->m_pRoot);
        return pane->DoPostShowOperations();
    }
    if (pane->m_pRoot->Visible())
        (void)pane->m_pRoot->SetVisibility(0, 1);
    return pane->HideAnimationComplete();
}

long CQK2Pane::TransKey(void*, CWidget* widget, CWidget*& handled, uint32_t)
{
    // Claims the key without acting on it, so typing during a show goes no further than the
    // snapshot.
    handled = widget;
    return 0;
}

long CQK2Pane::ProcessData(uint32_t code, const void* data, int64_t value, long flag)
{
    // The subclass hook goes first, and a nonzero answer from it keeps the resize handling below
    // from running.
    if (long r = ProcessLocalData(code, data, value, flag))
        return r;
    // For this message the integer value carries the address of a gCPoint with the new size; zero
    // means there is none to read.
    if (code == msgAppWindowResized && value)
        (void)SetPositionForNewWindowSize(*reinterpret_cast<const gCPoint*>(intptr_t(value)), 0);
    return 0;
}
