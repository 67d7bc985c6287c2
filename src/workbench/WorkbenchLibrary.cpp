#include "WorkbenchLibrary.h"

#include "CQK3UIManagerFace.h"
#include "CQK4PointInputPane.h"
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
} // namespace

void RegisterWorkbenchLibrary()
{
    CQK4XYMeasureFace::RegisterMaker([]() -> CQK4XYMeasureFace* { return new CQK4XYMeasure; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK4PointInputPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4PointInputPane; });
    CQK3UIManagerFace::RegisterCommandHandler(kShowPointInput, &ShowPointInput);
}
