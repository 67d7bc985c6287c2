#include "WorkbenchLibrary.h"

#include <memory>

#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4Workbench.h"
#include "CQK4CanvasControls.h"
#include "CQK4LayerCanvasControls.h"
#include "CQK4PointInputPane.h"
#include "CQK4StylusControlPane.h"
#include "CQK4StylusPropertyPane.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxPanel.h"
#include "CQK4XYMeasure.h"

namespace
{
// "Show the point input": the value is the setup record's address, the
// target the object that asked and hears the answer.
constexpr uint32_t kShowPointInput = 0xB2DFA19E;

long ShowPointInput(CQK3UIManagerFace& ui, int64_t value, gCCmdTarget* target, long)
{
    return ui.ShowPanel(CQK4PointInputPane::kPanelID, value, target ? target : &ui, 0, 1, nullptr);
}

// The one toolbox, made at the UI manager's set-up, before the interface
// state is read.
long MakeToolbox(CQK3UIManagerFace& ui)
{
    auto box = std::make_unique<CQK4Toolbox>();
    if (const long r = box->SetupToolbox())
        return r;
    ui.AdoptManager(CQK4ToolboxFace::kManagerKey, std::move(box));
    return 0;
}
} // namespace

void RegisterWorkbenchLibrary()
{
    CQK4XYMeasureFace::RegisterMaker([]() -> CQK4XYMeasureFace* { return new CQK4XYMeasure; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK4PointInputPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4PointInputPane; });
    CQK3UIManagerFace::RegisterCommandHandler(kShowPointInput, &ShowPointInput);
    CQK3UIManagerFace::RegisterToolboxMaker(&MakeToolbox);
    // The toolbox's panel, which "Toggle Toolbox" shows and hides.
    CQK3UIManagerFace::RegisterPanelMaker(CQK4ToolboxPanel::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4ToolboxPanel; });
    CQK3UIManager::m_pfnWorkbenchMaker = []() -> CQK4WorkbenchFace* { return new CQK4Workbench; };
    // The paper panel for the painting, the one the new-painting pane opens
    // for the painting it will make, and a layer's paper.
    CQK3UIManagerFace::RegisterPanelMaker(CQK4CanvasControls::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4CanvasControls; });
    CQK4CanvasControlsFace::RegisterLocalMaker([]() -> CQK4CanvasControlsFace* { return new CQK4CanvasControls; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK4LayerCanvasControls::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4LayerCanvasControls; });
    // Which settings of the current tool the stylus inputs drive.
    CQK3UIManagerFace::RegisterPanelMaker(CQK4StylusPropertyPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4StylusPropertyPane; });
    // The styluses the backbone keeps settings for.
    CQK3UIManagerFace::RegisterPanelMaker(CQK4StylusControlPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4StylusControlPane; });
}
