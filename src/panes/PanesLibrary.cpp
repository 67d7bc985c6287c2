#include "PanesLibrary.h"

#include <memory>

#include "CQK3PanelState.h"
#include "CQK3PanelStateManager.h"
#include "CQK3ToolTip.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CMLStringPrompt.h"
#include "CStringPrompt.h"

namespace
{
// The panel ids that never reopen by themselves: the script playback
// controls, and the three pod panes while they live in their pods.
constexpr long kPlaybackControls = 129850;
constexpr long kPodPanes[] = {109100, 109200, 122300};

long MakePanelStateManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK3PanelStateManager>();
    if (long r = manager->SetupManager())
        return r;
    ui.AdoptManager(CQK3PanelStateManager::kManagerKey, std::move(manager));
    return 0;
}

// Shows every pane whose record says it was visible, in the list's order.
// A pane whose class is not made by any library stays closed.
long ReopenVisiblePanes(CQK3UIManagerFace& ui)
{
    auto* states = dynamic_cast<CQK3PanelStateManager*>(ui.Manager(CQK3PanelStateManager::kManagerKey));
    if (!states)
        return 0;
    for (long k = 0; k < states->m_aPanelStates.GetSize(); ++k)
    {
        const CQK3PanelState* state = states->State(k);
        if (!state || !state->m_fVisible)
            continue;
        const long panel = CQK3PanelStateManager::GetPanelIDForPersistencyID(state->m_nPersistencyID);
        if (panel <= 0 || panel == kPlaybackControls)
            continue;
        bool pod = false;
        for (long id : kPodPanes)
            pod = pod || panel == id;
        if (pod && state->m_fInMainWindow)
            continue;
        if (CQK3UIManagerFace::PanelMaker(int32_t(panel)))
            (void)ui.ShowPanel(panel, 0, &ui, 0, 1, nullptr); // a failure is reported as it happens
    }
    return 0;
}
} // namespace

void RegisterPanesLibrary()
{
    CQK3UIManagerFace::RegisterPanelMaker(CQK3YesNoDialog::kPanelID, []() -> CQK3PaneFace* { return new CQK3YesNoDialog; });
    CQK3UIManagerFace::RegisterPanelMaker(int32_t(CQK3ToolTip::kPanelID),
                                          []() -> CQK3PaneFace* { return new CQK3ToolTip; });
    CQK3UIManagerFace::RegisterManagerMaker(&MakePanelStateManager);
    CQK3UIManagerFace::RegisterStartupStep(&ReopenVisiblePanes);
    CQK3UIManagerFace::RegisterPanelMaker(CStringPrompt::kPanelID, []() -> CQK3PaneFace* { return new CStringPrompt; });
    CQK3UIManagerFace::RegisterPanelMaker(CMLStringPrompt::kPanelID, []() -> CQK3PaneFace* { return new CMLStringPrompt; });
}
