#include "PanesLibrary.h"

#include <iterator>
#include <memory>
#include <utility>

#include "CCanvas.h"
#include "CQK2Busy.h"
#include "CQK2Progress.h"
#include "CQK2ResizePane.h"
#include "CQK2CursorManager.h"
#include "CQK3About.h"
#include "CQK3MenuPod.h"
#include "CQK3NewFile.h"
#include "CQK3PodMenuBar.h"
#include "CQK3PodToolPicker.h"
#include "CQK3PanelState.h"
#include "CQK3Pane.h"
#include "CQK3PanelStateManager.h"
#include "CQK3PodManager.h"
#include "CQK3ToolTip.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CMLStringPrompt.h"
#include "CSavePrompt.h"
#include "CStringPrompt.h"
#include "CVTLBackboneFace.h"

namespace
{
// The panel ids that never reopen by themselves: the script playback
// controls, and the three pod panes while they live in their pods.
constexpr long kPlaybackControls = 129850;
constexpr long kPodPanes[] = {109100, 109200, 122300};

// The cursor manager, made before any pane so that, registered first, it
// answers the cursor id query after every pane has written its own.
long MakeCursorManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK2CursorManager>();
    (void)manager->SetUpCursors();
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        manager->AttachToCanvas(dynamic_cast<CCanvas*>(backbone->CurrentCanvas()));
    ui.AdoptManager(CQK2CursorManager::kManagerKey, std::move(manager));
    return 0;
}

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
// The pods along the window's edges, in the interface root's container. A
// root without the container, or a pod that cannot be made, fails the
// interface's set-up. An interface without a root at all (a UI manager set
// up with no window) has nowhere to put pods and makes none.
long MakePodManager(CQK3UIManagerFace& ui)
{
    if (!ui.ControlRoot())
        return 0;
    auto manager = std::make_unique<CQK3PodManager>();
    if (manager->SetupManager(ui.ControlRoot()))
        return 24;
    ui.AdoptManager(CQK3PodManager::kManagerKey, std::move(manager));
    return 0;
}

// The commands of the clear-canvas view and of solo display: the integer
// value switches; the solo pane is the command's target.
long SetClearCanvas(CQK3UIManagerFace& ui, int64_t value, gCCmdTarget*, long)
{
    auto* states = dynamic_cast<CQK3PanelStateManager*>(ui.Manager(CQK3PanelStateManager::kManagerKey));
    return states ? states->SetUseClearCanvas(long(int32_t(value)), 1) : 0;
}

long SetPanelSolo(CQK3UIManagerFace& ui, int64_t value, gCCmdTarget* target, long)
{
    auto* states = dynamic_cast<CQK3PanelStateManager*>(ui.Manager(CQK3PanelStateManager::kManagerKey));
    if (!states)
        return 0;
    auto* pane = dynamic_cast<CQK3Pane*>(target);
    return int32_t(value) == 1 ? states->DoPanelSolo(pane, 1) : states->UndoPanelSolo(pane, 1);
}
// The pods' own commands: retracting the corner panels, toggling a corner
// panel, and hiding or showing a pod.
struct SPodCommand
{
    uint32_t m_nCommand;
    long m_nPanelID;
    long m_nPodID;
};
constexpr SPodCommand kPodCommands[] = {
    {0xB2DFA0A4, -1, -1},     {0xB2DFA0BE, 109200, -1}, {0xB2DFA0BF, 122300, -1}, {0xB2DFA0C0, 109100, -1},
    {0xB2DFA13A, -1, 109021}, {0xB2DFA13B, -1, 109020}, {0xB2DFA13C, -1, 109022}, {0xB2DFA13D, -1, 109023},
    {0xB2DFA13E, -1, 109036}, {0xB2DFA13F, -1, 109035}, {0xB2DFA140, -1, 109032}, {0xB2DFA141, -1, 109030},
};

template <size_t Row> long RunPodCommand(CQK3UIManagerFace& ui, int64_t, gCCmdTarget*, long)
{
    auto* pods = dynamic_cast<CQK3PodManager*>(ui.Manager(CQK3PodManager::kManagerKey));
    if (!pods)
        return 0;
    const SPodCommand& c = kPodCommands[Row];
    if (c.m_nPodID > 0)
        return pods->TogglePodVisibilityOverride(c.m_nPodID, 1);
    if (c.m_nPanelID > 0)
        return pods->TogglePodPaneVisible(c.m_nPanelID, 1);
    return pods->ToggleGlobalPanelRetract();
}

template <size_t... Rows> void RegisterPodCommands(std::index_sequence<Rows...>)
{
    (CQK3UIManagerFace::RegisterCommandHandler(kPodCommands[Rows].m_nCommand, &RunPodCommand<Rows>), ...);
}
// The about box, made for each show.
constexpr uint32_t kShowAbout = 0xB2DFA0A7;
long ShowAbout(CQK3UIManagerFace& ui, int64_t, gCCmdTarget*, long)
{
    return ui.ShowPanel(CQK3About::kPanelID, 0, &ui, 0, 1, nullptr);
}

// Cropping or expanding the canvas: the resize pane in its only mode.
long ShowCanvasResize(CQK3UIManagerFace& ui, int64_t, gCCmdTarget*, long)
{
    return ui.ShowPanel(CQK2ResizePane::kPanelID, 1, &ui, 0, 1, nullptr);
}
} // namespace

void RegisterPanesLibrary()
{
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kCursors, &MakeCursorManager);
    CQK3UIManagerFace::RegisterPanelMaker(CQK3YesNoDialog::kPanelID, []() -> CQK3PaneFace* { return new CQK3YesNoDialog; });
    CQK3UIManagerFace::RegisterToolTipMaker([]() -> CQK3PaneFace* { return new CQK3ToolTip; });
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kPanelStates, &MakePanelStateManager);
    CQK3UIManagerFace::RegisterStartupStep(&ReopenVisiblePanes);
    CQK3UIManagerFace::RegisterPanelMaker(CStringPrompt::kPanelID, []() -> CQK3PaneFace* { return new CStringPrompt; });
    // After the panel states: the pods reopen their panels from them.
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kPods, &MakePodManager);
    CQK3PodManager::RegisterPodMaker(CQK3PodManager::kMenuPod, []() -> CQK3Pod* { return new CQK3MenuPod; });
    CQK3UIManagerFace::RegisterCommandHandler(CQK3PanelStateManager::kSetClearCanvasCommand, &SetClearCanvas);
    CQK3UIManagerFace::RegisterCommandHandler(CQK3PanelStateManager::kSetPanelSoloCommand, &SetPanelSolo);
    RegisterPodCommands(std::make_index_sequence<std::size(kPodCommands)>());
    CQK3UIManagerFace::RegisterPanelMaker(CMLStringPrompt::kPanelID, []() -> CQK3PaneFace* { return new CMLStringPrompt; });
    // The indicators of long operations, which the UI manager makes once.
    CQK3UIManagerFace::RegisterPanelMaker(CQK2Progress::kPanelID, []() -> CQK3PaneFace* { return new CQK2Progress; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK2Busy::kPanelID, []() -> CQK3PaneFace* { return new CQK2Busy; });
    // The corner panels of the menu pod and the tool pod, and the about box
    // (shown by its command).
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PodMenuBar::kPanelID, []() -> CQK3PaneFace* { return new CQK3PodMenuBar; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PodToolPicker::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3PodToolPicker; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3About::kPanelID, []() -> CQK3PaneFace* { return new CQK3About; });
    CQK3UIManagerFace::RegisterCommandHandler(kShowAbout, &ShowAbout);
    CQK3UIManagerFace::RegisterPanelMaker(CQK2ResizePane::kPanelID, []() -> CQK3PaneFace* { return new CQK2ResizePane; });
    CQK3UIManagerFace::RegisterCommandHandler(CQK2ResizePane::kShowCommand, &ShowCanvasResize);
    // The question before the painting's changes would be lost, and the
    // pane that describes a new painting; both made for each showing.
    CQK3UIManagerFace::RegisterPanelMaker(CSavePrompt::kPanelID, []() -> CQK3PaneFace* { return new CSavePrompt; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3NewFile::kPanelID, []() -> CQK3PaneFace* { return new CQK3NewFile; });
}
