// What moves a pane between places and modes: docking into an owner's widget
// and floating again, workbench popups, the title menu's commands and the
// close box, the pane's area for the drag check, and the shaded section
// background of control panes.
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CPaletteWindow.h"
#include "CQK2Button.h"
#include "CQK3Pane.h"
#include "CQK3PanelHideData.h"
#include "CQK3PanelState.h"
#include "CQK3PanelStateManager.h"
#include "CQK3PodManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4WorkbenchFace.h"
#include "CRandom.h"
#include "CRedrawHold.h"
#include "CVTLBackdrop.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectShadow.h"
#include "MessageIds.h"

namespace
{
template <class TProc> CWidget::AnyProcType AsAny(TProc proc)
{
    return reinterpret_cast<CWidget::AnyProcType>(proc);
}

// The shadow a docked pane casts on its owner's widget; a window has the
// system's.
void AddDockedShadow(CXFormWidget& xform)
{
    auto* shadow = new CWidgetEffectShadow;
    (void)shadow->SetOpacity(100, 0);
    (void)shadow->SetRadius(14.0f, 0);
    (void)shadow->ShadowOffset(gCPoint(8, 8), 0);
    (void)shadow->SetKnockout(1, 0);
    if (xform.AddEffectU(shadow, 0, 0) == 6) // else the widget owns it
        delete shadow;
}
} // namespace

CWindowBase* CQK3Pane::PaneWindow() const
{
    return m_pPaletteWindow;
}

CPaletteWindow* CQK3Pane::NewPaletteWindow()
{
    return new CPaletteWindow;
}

// --- The drag check ---

long CQK3Pane::StoreBackdropClientRects(CVTLBackdrop* backdrop)
{
    // A dialog waits for its answer: a drag cannot be under way over it.
    if (!backdrop || !m_pXForm || !m_pXForm->Visible() || m_fModal)
        return 0;
    gCRect area;
    if (m_pPaletteWindow)
    {
        const gCRect client = m_pPaletteWindow->ClientArea();
        area = gCRect(client.left, client.top, client.left + m_pXForm->Width(),
                      client.top + m_pXForm->Height());
        backdrop->DesktopToLocal(area);
    }
    else if (CWidget* parent = m_pXForm->Parent())
    {
        area = m_pXForm->ClientRect();
        if (parent != backdrop)
        {
            parent->LocalToDesktop(area);
            backdrop->DesktopToLocal(area);
        }
    }
    else
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    return ui->AddPanelToDragCheck(new CQK3PanelHideData(
        this, int32_t(area.left), int32_t(area.top), int32_t(area.right), int32_t(area.bottom)));
}

// --- Docking ---

long CQK3Pane::DockPane(gCCmdTarget* owner, CWidget* parent, long redraw)
{
    if (!m_pPaletteWindow || !owner || !parent || !m_pXForm || m_pXForm->Parent() == parent)
        return 0;
    (void)parent->EnableEvent(CWidget::kEventGesture, 0);
    m_pXForm->m_fGestureRotate = 0;
    CRedrawHold hold(parent->Backdrop());
    if (m_pXForm->ReparentWidget(parent, 0))
        return 0;

    // The window goes: the pane lives in the parent from here on.
    (void)m_pXForm->SetManagePaletteWindow(0, 0);
    (void)m_pXForm->SetRotation(0.0f, 1, 1, 0);
    CPaletteWindow* window = m_pPaletteWindow;
    m_pPaletteWindow = nullptr;
    (void)window->DestroyWindow(); // deletes the window object too

    if (!m_pXForm->EffectUnder(0) && m_fShadow)
        AddDockedShadow(*m_pXForm);

    (void)LocalDockPane(owner, parent);
    // An owner that refuses the pane leaves it where it is now, without an
    // owner: the window is gone already.
    if (owner->ProcessData(msgPaneDocked, this, 0, 1))
        return 0;
    m_pDockOwner = owner;
    (void)SetTargetOpacity(1.0f, kFadeNothing, 0);
    if (redraw)
        (void)parent->PassRedraw();
    (void)UpdatePanelStateData();
    return 0;
}

long CQK3Pane::UndockPane(long)
{
    if (m_pPaletteWindow || !m_pXForm)
        return 0;
    CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
    CQK3PanelState* state = states && CQK3PanelStateManager::KeepsState(m_nPersistencyID)
                                ? states->GetStateForPanel(m_nPersistencyID, 1)
                                : nullptr;
    // What a failed window creation puts back.
    CWidget* former = m_pXForm->Parent();
    const long formerIndex = former ? former->GetChildIndex(m_pXForm) : 0;
    const float formerScale = m_pXForm->Scale();
    const float formerRotation = m_pXForm->Rotation();
    const gCRPoint formerOrigin = m_pXForm->Origin();
    const gCRPoint formerPin = m_pXForm->TransformationPin();
    const bool formerShadow = m_pXForm->EffectUnder(0) != nullptr;
    if (former)
        if (long r = m_pXForm->DetachFromParentNoDelete(0))
            return r;

    if (state)
    {
        (void)m_pXForm->SetRotation(state->m_rRotation, 1, 0, 0);
        (void)m_pXForm->SetScale(state->m_rScale, 1, 0, 0);
    }
    (void)m_pXForm->DestroyEffectU(0);
    // A floating pane turns and scales about its centre.
    (void)m_pXForm->SetOrigin(gCRPoint(float(m_pXForm->Width() / 2), float(m_pXForm->Height() / 2)),
                              0, 0);
    m_pXForm->SetTransformationPin(gCRPoint(0.5f, 0.5f));

    const gCPoint size(m_pXForm->Width(), m_pXForm->Height());
    if (long r = ConstructPaletteForPane(&size))
    {
        // The pane stays docked where it was rather than float nowhere,
        // held by nothing and never to be shown again.
        // A window that failed holds nothing of the pane.
        delete m_pPaletteWindow;
        m_pPaletteWindow = nullptr;
        if (m_pXForm && former)
        {
            m_pXForm->SetTransformationPin(formerPin);
            (void)m_pXForm->SetScale(formerScale, 0, 0, 0);
            (void)m_pXForm->SetRotation(formerRotation, 0, 0, 0);
            (void)m_pXForm->SetOrigin(formerOrigin, 1, 0);
            if (formerShadow && m_fShadow)
                AddDockedShadow(*m_pXForm);
            if (former->InsertChildAt(m_pXForm, formerIndex, 1))
            {
                // Nowhere to go back to: the pane's tree goes with it.
                DropTree();
            }
        }
        return r;
    }
    (void)UpdatePlatterContents();
    (void)m_pXForm->AlphaChanged(0);

    PlacePane(state);

    (void)LocalUndockPane();
    if (m_pDockOwner)
        (void)m_pDockOwner->ProcessData(msgPaneUndocked, this, 0, 1);

    (void)m_pXForm->DoPostConstruction(1);
    if (m_pRoot)
        (void)m_pRoot->InvalidateClient(0);
    if (CBackdrop* backdrop = dynamic_cast<CBackdrop*>(m_pPaletteWindow->GetBackdrop()))
        (void)backdrop->InvalidateClient(0);
    (void)m_pPaletteWindow->ShowWindow(1);
    if (former)
        (void)former->PassRedraw();
    m_pDockOwner = nullptr;
    m_pXForm->m_fGestureRotate = 1;
    m_pPaletteWindow->InvalidateShadow(); // nothing to recompute under X11
    (void)UpdatePanelStateData();
    return 0;
}

// --- Workbench popups ---

long CQK3Pane::DoWorkbenchModalDisplay(gCPoint anchor, long edge, long animate, int64_t value,
                                       gCCmdTarget* target)
{
    (void)SetBackboneData(msgWorkbenchPopupShowing, this, 1);
    m_fWorkbenchPopup = 1;
    if (m_pXForm)
    {
        // A second display keeps the procedure the first one saved.
        const CWidget::AnyProcType current = m_pXForm->EventProc(CWidget::kMessage);
        if (current != AsAny(&CQK3Pane::PopupMessage))
            m_pSavedMessageProc = reinterpret_cast<CWidget::MessageProcType>(current);
        (void)m_pXForm->SetMessage(&CQK3Pane::PopupMessage, this);
        if (!m_pXForm->EventProc(CWidget::kKeyDown))
            (void)m_pXForm->SetKeyDown(&CQK3Pane::PopupRootKey, this);

        // The popup opens beside the button, towards the middle of the
        // window from the edge the workbench is docked at.
        const long halfW = m_pXForm->Width() / 2;
        const long halfH = m_pXForm->Height() / 2;
        switch (edge)
        {
        case 1:
            anchor.y += halfH - 31;
            break;
        case 2:
            anchor.y += 13 - halfH;
            break;
        case 3:
            anchor.y += halfH - 31;
            anchor.x += halfW - 21;
            break;
        case 4:
            anchor.y += halfH - 31;
            anchor.x += 13 - halfW;
            break;
        default:
            break;
        }
        CWidget::CPositioner place;
        place.m_rX = float(anchor.x);
        place.m_rY = float(anchor.y);
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eScreenOfPoint, 0);
    }
    (void)UpdatePlatterContents();
    if (m_fTitleBar && m_pPlatter)
        if (CWidget* bar = m_pPlatter->FindByID(kTitleBarID))
            (void)bar->SetVisibility(0, 0);
    if (CQK3PanelStateManager* states = CQK3PanelStateManager::Current())
        states->m_pWorkbenchPopup = this;
    (void)LocalDoWorkbenchModalDisplay();
    return Show(animate, 1, value, target);
}

long CQK3Pane::EndWorkbenchModalDisplay()
{
    if (CQK3PanelStateManager* states = CQK3PanelStateManager::Current())
        if (states->m_pWorkbenchPopup == this)
            states->m_pWorkbenchPopup = nullptr;
    if (m_pXForm)
    {
        if (m_pXForm->EventProc(CWidget::kKeyDown) == AsAny(&CQK3Pane::PopupRootKey))
            (void)m_pXForm->SetKeyDown(nullptr, nullptr);
        // What the pane had before, none included: the popup's procedure
        // must not go on hiding an ordinary pane at every press elsewhere.
        if (m_pXForm->EventProc(CWidget::kMessage) == AsAny(&CQK3Pane::PopupMessage))
            (void)m_pXForm->SetMessage(m_pSavedMessageProc, m_pSavedMessageProc ? this : nullptr);
    }
    m_pSavedMessageProc = nullptr;
    if (m_fTitleBar && m_pPlatter)
        if (CWidget* bar = m_pPlatter->FindByID(kTitleBarID))
            (void)bar->SetVisibility(1, 0);
    if (CQK3PanelStateManager::KeepsState(m_nPersistencyID) && m_pPaletteWindow && !m_pDockOwner)
        if (CQK3PanelStateManager* states = CQK3PanelStateManager::Current())
            if (CQK3PanelState* state = states->GetStateForPanel(m_nPersistencyID, 0))
                PlacePane(state);
    m_fWorkbenchPopup = 0;
    (void)UpdatePlatterContents();
    return LocalEndWorkbenchModalDisplay();
}

long CQK3Pane::PopupMessage(void* context, CWidget* widget, uint32_t message, void* data,
                            uint64_t value)
{
    auto* pane = static_cast<CQK3Pane*>(context);
    if (!pane)
        return 0;
    if (message != msgUnclaimedButtonDownL && message != msgUnclaimedButtonDownM &&
        message != msgUnclaimedButtonDownR)
    {
        if (pane->m_pSavedMessageProc)
            (void)pane->m_pSavedMessageProc(context, widget, message, data, value);
        return 0;
    }
    (void)pane->Hide(0, 1, 0);
    // A press on another workbench button closes this popup and presses
    // that button at once, rather than taking a second click.
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    CQK3UIManagerFace* ui = pane->UIManager();
    CQK4WorkbenchFace* workbench = ui ? ui->Workbench(1) : nullptr;
    CWidget* bar = workbench ? workbench->ControlRoot() : nullptr;
    if (!bar)
        return 0;
    gCRect area(0, 0, bar->Width(), bar->Height());
    bar->LocalToDesktop(area);
    if (at.x < area.left || at.x > area.right || at.y < area.top || at.y > area.bottom)
        return 0;
    if (auto* main = dynamic_cast<CVTLBackdrop*>(MainBackdrop()))
        (void)main->TriggerClickEvent(long(message), at);
    return 0;
}

long CQK3Pane::PopupRootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    handled = widget;
    auto* pane = static_cast<CQK3Pane*>(context);
    if (pane && (key == 13 || key == 27))
        return pane->Hide(1, 1, 0);
    return 0;
}

// --- The close box and the title menu ---

long CQK3Pane::HandlePanelButtonClick(CQK2Button* button)
{
    if (!button || button->ID() != kCloseButtonID)
        return 0;
    if (CQK3PanelStateManager* states = CQK3PanelStateManager::Current())
        for (long k = states->m_aWorkbenchVisiblePanes.GetSize() - 1; k >= 0; --k)
            if (states->m_aWorkbenchVisiblePanes[k] == this)
                states->m_aWorkbenchVisiblePanes.RemoveAt(k, 1);
    (void)Hide(1, 1, 0);
    return 0;
}

uint32_t CQK3Pane::TiltSeed()
{
    CRandom random;
    random.Randomize();
    return random.GetFirst();
}

float CQK3Pane::TiltForSeed(uint32_t seed)
{
    // One step of the generator, wrapping in 32 bits as it always has.
    const uint32_t s = seed * 214013u + 0x9E3779B9u;
    const float x = float(s >> 16) / 65535.0f;
    // At most a twentieth of a turn either way.
    return x <= 0.5f ? x / 10.0f : 1.0f - (1.0f - x) / 10.0f;
}

long CQK3Pane::HandlePopupSelection(long menu, long item)
{
    if (menu != kTitleMenuID && menu != kPodTitleMenuID)
        return HandleLocalPopupSelection(menu, item);
    const uint32_t id = uint32_t(item);
    if (id < kItemReset || id > kItemDock || !m_pXForm)
        return 2;
    static constexpr float kScales[] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f};
    switch (id)
    {
    case kItemTilt:
        (void)m_pXForm->SetRotation(TiltForSeed(TiltSeed()), 1, 1, 1);
        (void)UpdatePanelStateData();
        return 2;
    case kItemUndock:
        if (m_pPaletteWindow)
            return 0;
        (void)UndockPane(1);
        (void)UpdatePanelStateData();
        return 2;
    case kItemDock:
    {
        // A pane docks into the pod manager's dock widget, and the pod
        // manager is its owner from then on. Without a pod manager there
        // is nothing to dock into: the pane stays floating.
        CQK3PodManager* pods = CQK3PodManager::Current();
        if (!m_pPaletteWindow || !pods || !pods->DockWidget())
            return 0;
        (void)DockPane(pods, pods->DockWidget(), 1);
        (void)UpdatePanelStateData();
        return 2;
    }
    default:
        break;
    }
    if (id == kItemReset)
    {
        (void)m_pXForm->SetScale(m_rDefaultScale, 1, 0, 0);
        (void)m_pXForm->SetRotation(m_rDefaultRotation, 1, 1, 1);
    }
    else
        (void)m_pXForm->SetScale(kScales[id - kItemScaleHalf], 1, 1, 1);
    (void)ScaleChanged();
    (void)ClampToWindow(1);
    (void)UpdatePanelStateData();
    return 2;
}

// --- The shaded section background ---

CCoWidget* CQK3Pane::GenerateShadedArea(const CWidget::CPositioner* positioner, CWidget* parent,
                                        long flip, CCoWidget* existing)
{
    if (!existing && !positioner)
        return nullptr;
    CCoWidget* widget = existing;
    if (!widget)
    {
        widget = new CCoWidget;
        *widget->Positioner() = *positioner;
        (void)widget->SetVisibility(1, 0);
        (void)widget->SetOpaqueBlit(1);
        (void)widget->SetClientColour(CPixel(0xFFFFFFFFu), 0);
        // Keys, heartbeat and both buttons: presses on the section end here
        // instead of reaching the platter beneath and moving the pane.
        (void)widget->EnableEvent(CWidget::kEventKeys | CWidget::kEventHeartbeat |
                                      CWidget::kEventButtonL | CWidget::kEventButtonR,
                                  0);
        widget->SetName(gCString(u"QK3P_Shaded"));
    }
    const CPixel white(0xFFFFFFFFu);
    const CPixel grey(0xFFE9E9E9u);
    auto* gradient = new CWidgetEffectGradient;
    gradient->Gradient().SetColourAtIndex(0, flip ? grey : white);
    gradient->Gradient().SetColourAtIndex(1, flip ? white : grey);
    if (widget->AddEffectB(gradient, 0, 0) == 6) // else the widget owns it
        delete gradient;
    if (parent && !widget->Parent())
    {
        if (parent->AddChild(widget, 0))
        {
            if (widget != existing)
                delete widget;
            return nullptr;
        }
        (void)widget->RecalcSizePosition(0);
    }
    return widget;
}
