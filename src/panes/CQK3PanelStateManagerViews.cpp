/*
 * Hides panes for two displays, the clear-canvas view and the solo pane, and brings them back
 * afterwards. Each display hides only panes that are visible and notes them in a list of its own;
 * ending it walks that list and empties it, so panes that were hidden before stay hidden. While a
 * solo pane is set the clear-canvas view cannot be switched, but a solo display may start and end
 * inside that view. The lists hold plain pointers, so a pane must go through ForgetPane before it
 * is destroyed.
 */
#include "CQK3PanelStateManager.h"

#include <algorithm>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CPaletteWindow.h"
#include "CQK3Pane.h"
#include "CQK3PodManager.h"
#include "PaneLookups.h"
#include "CQK3UIManagerFace.h"
#include "CWindowBase.h"

namespace panelviews
{
using namespace panelookup;

// Null for an entry that is not a CQK3Pane; the loops over the panels skip those.
CQK3Pane* OpenPane(CQK3UIManagerFace& ui, long index)
{
    return dynamic_cast<CQK3Pane*>(ui.GetPanelFromArray(index));
}

// Runs from the end, so that a removal shifts only entries already checked; duplicates go too.
void DropFrom(gCArray<CQK3Pane*>& list, const CQK3Pane* pane)
{
    for (long k = list.GetSize(); k-- > 0;)
        if (list[k] == pane)
            list.RemoveAt(k, 1);
}

// Two rectangles overlap when they share area: edges that only touch count
// as apart.
bool Overlap(const gCRect& a, const gCRect& b)
{
    // Spans 0 to 100 and 100 to 200 give 100 < 100, which is false: apart. With 99 to 200 it is 99
    // < 100, and they overlap if the vertical spans do too.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The pods' container, when there is one.
CWidget* PodContainer()
{
    CQK3PodManager* pods = CQK3PodManager::Current();
    return pods ? pods->Container() : nullptr;
}
} // namespace panelviews
using namespace panelviews;

long CQK3PanelStateManager::PreventHideOnClearCanvas(long panelID)
{
    for (int32_t exempt : kClearCanvasExempt)
        if (panelID == exempt)
            return 1;
    return 0;
}

long CQK3PanelStateManager::SetUseClearCanvas(long on, long redraw)
{
    // Reduced to 0 or 1, so that any non-zero request compares equal to the stored flag.
    const int32_t wanted = on ? 1 : 0;
    CBackdrop* backdrop = MainBackdrop();
    CQK3UIManagerFace* ui = UI();
    if (m_pSoloPane || !backdrop || !ui || wanted == m_fClearCanvas)
        return 0;
    m_fClearCanvas = wanted;
    CWindowBase* main = CAppBase::m_pMainWnd;
    const gCRect client = main ? main->ClientArea() : gCRect();
    if (wanted)
    {
        for (long k = 0; k < ui->PanelCount(); ++k)
        {
            CQK3Pane* pane = OpenPane(*ui, k);
            CWidget* root = pane ? pane->PaneWidget() : nullptr;
            if (!root || !pane->Visible() || PreventHideOnClearCanvas(pane->PanelID()))
                continue;
            if (root->Backdrop() == backdrop)
            {
                (void)root->SetVisibility(0, 0);
                (void)m_aClearCanvasPanes.Add(pane);
            }
            else if (CPaletteWindow* window = pane->PaletteWindow())
            {
                // A palette window clear of the main window's client area stays open. It is still
                // noted, so that it can be shown again if something else hides it while the view
                // is on.
                if (Overlap(window->ClientArea(), client))
                {
                    (void)root->SetVisibility(0, 0);
                    (void)window->ShowWindow(0);
                    (void)m_aClearCanvasPanes.Add(pane);
                }
                else
                    (void)m_aWorkbenchVisiblePanes.Add(pane);
            }
        }
        if (CWidget* pods = PodContainer())
            (void)pods->SetVisibility(0, 0);
    }
    else
    {
        (void)HideWorkbenchPopup();
        // A pane that became visible again in the meantime is left as it is. For a floating pane
        // both the root and its window were hidden, so both are shown.
        for (long k = 0; k < m_aClearCanvasPanes.GetSize(); ++k)
        {
            CQK3Pane* pane = m_aClearCanvasPanes[k];
            CWidget* root = pane ? pane->PaneWidget() : nullptr;
            if (!root || pane->Visible())
                continue;
            (void)pane->PrepareForClearCanvasEnd();
            (void)root->SetVisibility(1, 1);
            if (CPaletteWindow* window = pane->PaletteWindow())
                (void)window->ShowWindow(1);
        }
        m_aClearCanvasPanes.RemoveAll();
        for (long k = 0; k < m_aWorkbenchVisiblePanes.GetSize(); ++k)
            if (CQK3Pane* pane = m_aWorkbenchVisiblePanes[k]; pane && !pane->Visible())
                (void)pane->Show(0, 1, 0, nullptr);
        m_aWorkbenchVisiblePanes.RemoveAll();
        if (CWidget* pods = PodContainer())
        {
            (void)pods->SetVisibility(1, 0);
            // Not null here: PodContainer gives a container only when there is a current pod
            // manager.
            CQK3PodManager* manager = CQK3PodManager::Current();
            (void)manager->PositionCornerPod(6, 0);
            (void)manager->PositionPods(6, 1);
        }
    }
    (void)ui->SetWorkbenchVisibility(wanted, m_nWorkbenchLayout, 0);
    if (redraw)
        (void)backdrop->PassRedraw();
    return 0;
}

long CQK3PanelStateManager::RemovePanelFromClearCanvasArray(CQK3Pane* pane)
{
    DropFrom(m_aClearCanvasPanes, pane);
    return 0;
}

long CQK3PanelStateManager::RemovePanelFromWorkbenchVisibleArray(CQK3Pane* pane)
{
    DropFrom(m_aWorkbenchVisiblePanes, pane);
    return 0;
}

long CQK3PanelStateManager::HideWorkbenchPopup()
{
    if (m_pWorkbenchPopup)
        (void)m_pWorkbenchPopup->Hide(0, 1, 0);
    return 0;
}

long CQK3PanelStateManager::DoPanelSolo(CQK3Pane* pane, long redraw)
{
    // The list tells whether a solo display is running, as the solo pane itself may be null. A
    // second start would replace m_pSoloPane, and the first pane's undo would no longer match.
    if (m_aSoloHiddenPanes.GetSize() > 0)
        return 0;
    m_pSoloPane = pane;
    if (CQK3UIManagerFace* ui = UI())
        for (long k = 0; k < ui->PanelCount(); ++k)
        {
            CQK3Pane* other = OpenPane(*ui, k);
            CWidget* root = other && other != pane ? other->PaneWidget() : nullptr;
            // A floating pane's window stays open with nothing in it.
            if (root && other->Visible())
            {
                (void)root->SetVisibility(0, 0);
                (void)m_aSoloHiddenPanes.Add(other);
            }
        }
    if (CWidget* pods = PodContainer())
        (void)pods->SetVisibility(0, 0);
    if (CBackdrop* backdrop = MainBackdrop(); redraw && backdrop)
        (void)backdrop->PassRedraw();
    return 0;
}

long CQK3PanelStateManager::UndoPanelSolo(CQK3Pane* pane, long redraw)
{
    // Only the pane that started the display can end it; null matches a display started with no
    // pane.
    if (pane != m_pSoloPane)
        return 0;
    for (long k = 0; k < m_aSoloHiddenPanes.GetSize(); ++k)
        if (CQK3Pane* hidden = m_aSoloHiddenPanes[k]; hidden && hidden->PaneWidget() && !hidden->Visible())
            (void)hidden->PaneWidget()->SetVisibility(1, 0);
    m_aSoloHiddenPanes.RemoveAll();
    // Under the clear-canvas view the pods stay hidden; switching that view off shows them.
    if (!m_fClearCanvas)
        if (CWidget* pods = PodContainer())
        {
            (void)pods->SetVisibility(1, 0);
            (void)CQK3PodManager::Current()->PositionCornerPod(6, 0);
        }
    m_pSoloPane = nullptr;
    if (CBackdrop* backdrop = MainBackdrop(); redraw && backdrop)
        (void)backdrop->PassRedraw();
    return 0;
}

void CQK3PanelStateManager::ForgetPane(CQK3Pane* pane)
{
    // Null must stop here: it equals m_pSoloPane when no pane is solo, and would run the undo
    // below.
    if (!pane)
        return;
    // The panes it kept hidden come back: nobody is left to end the display.
    if (pane == m_pSoloPane)
        (void)UndoPanelSolo(pane, 0);
    // The lists are cleared after the undo, which still needs the solo list to bring the other
    // panes back.
    DropFrom(m_aClearCanvasPanes, pane);
    DropFrom(m_aWorkbenchVisiblePanes, pane);
    DropFrom(m_aSoloHiddenPanes, pane);
    (void)RemoveModalPane(pane);
    // Otherwise HideWorkbenchPopup would later call Hide on a pane that is gone.
    if (m_pWorkbenchPopup == pane)
        m_pWorkbenchPopup = nullptr;
}
