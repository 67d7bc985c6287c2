#include "AppPanesLibrary.h"

#include "CQK3LayerPane.h"
#include "CQK3LayerPod.h"
#include "CQK3PodManager.h"
#include "CQK3ShadowEditPane.h"
#include "CQK3ToolSettingsPane.h"
#include "CQK3UIManagerFace.h"

void RegisterAppPanesLibrary()
{
    CQK3UIManagerFace::RegisterPanelMaker(CQK3LayerPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3LayerPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3ToolSettingsPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3ToolSettingsPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3ShadowEditPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3ShadowEditPane; });
    CQK3PodManager::RegisterPodMaker(CQK3LayerPod::kPodID, []() -> CQK3Pod* { return new CQK3LayerPod; });
}
