// What moves a pane between places and modes: docking, workbench popups,
// the title menu's commands and the close box. Only the parts that showing,
// hiding and the title menu need are here so far.
#include "CQK2Button.h"
#include "CQK3Pane.h"
#include "CQK3PanelStateManager.h"
#include "MessageIds.h"

long CQK3Pane::StoreBackdropClientRects(CVTLBackdrop*)
{
    // INCOMPLETE: registering the pane's rectangle for hiding under a
    // stroke waits for the UI manager's drag-check list.
    return 0;
}

long CQK3Pane::DockPane(gCCmdTarget*, CWidget*, long)
{
    // INCOMPLETE: moving a floating pane into an owner's widget comes with
    // the pod manager.
    return 0;
}

long CQK3Pane::UndockPane(long)
{
    // INCOMPLETE: giving a docked pane a window again comes with the pod
    // manager.
    return 0;
}

long CQK3Pane::DoWorkbenchModalDisplay(gCPoint, long, long animate, int64_t value, gCCmdTarget* target)
{
    // INCOMPLETE: the popup's placement at the workbench button and its
    // message and key procedures come with the workbench; here it is only
    // marked and shown.
    (void)SetBackboneData(msgWorkbenchPopupShowing, this, 1);
    m_fWorkbenchPopup = 1;
    (void)UpdatePlatterContents();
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
    if (m_pXForm && m_pSavedMessageProc)
    {
        (void)m_pXForm->SetMessage(m_pSavedMessageProc, this);
        m_pSavedMessageProc = nullptr;
    }
    if (m_fTitleBar && m_pPlatter)
        if (CWidget* bar = m_pPlatter->FindByID(kTitleBarID))
            (void)bar->SetVisibility(1, 0);
    m_fWorkbenchPopup = 0;
    (void)UpdatePlatterContents();
    return LocalEndWorkbenchModalDisplay();
}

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

long CQK3Pane::HandlePopupSelection(long menu, long item)
{
    if (menu != kTitleMenuID && menu != kPodTitleMenuID)
        return HandleLocalPopupSelection(menu, item);
    const uint32_t id = uint32_t(item);
    if (id < kItemReset || id > kItemDock || !m_pXForm)
        return 2;
    static constexpr float kScales[] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f};
    if (id == kItemReset || (id >= kItemScaleHalf && id <= kItemScale2))
    {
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
    // INCOMPLETE: the random tilt, docking and undocking come with the pod
    // manager; their items do nothing yet.
    return 2;
}

CCoWidget* CQK3Pane::GenerateShadedArea(const CWidget::CPositioner*, CWidget*, long, CCoWidget*)
{
    // INCOMPLETE: the shaded section background is being built.
    return nullptr;
}

long CQK3Pane::PopupMessage(void*, CWidget*, uint32_t, void*, uint64_t)
{
    // INCOMPLETE: the popup's message procedure is being built.
    return 0;
}

long CQK3Pane::PopupRootKey(void*, CWidget* widget, CWidget*& handled, uint32_t)
{
    // INCOMPLETE: the popup's key procedure is being built.
    handled = widget;
    return 0;
}
