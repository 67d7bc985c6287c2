#include "ColourLibrary.h"

#include "CQK3ColourPod.h"
#include "CQK3PodColourPicker.h"
#include "CQK3PodManager.h"
#include "CQK3UIManagerFace.h"

void RegisterColourLibrary()
{
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PodColourPicker::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3PodColourPicker; });
    CQK3PodManager::RegisterPodMaker(CQK3ColourPod::kPodID, []() -> CQK3Pod* { return new CQK3ColourPod; });
}
