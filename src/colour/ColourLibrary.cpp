#include "ColourLibrary.h"

#include <memory>

#include "CQK3ColourPod.h"
#include "CQK3PodColourPicker.h"
#include "CQK3PodManager.h"
#include "CQK3SwatchManager.h"
#include "CQK3UIManagerFace.h"

namespace
{
long MakeSwatchManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK3SwatchManager>();
    if (long r = manager->SetupManager())
        return r;
    ui.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::move(manager));
    return 0;
}
} // namespace

void RegisterColourLibrary()
{
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kSwatches, &MakeSwatchManager);
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PodColourPicker::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3PodColourPicker; });
    CQK3PodManager::RegisterPodMaker(CQK3ColourPod::kPodID, []() -> CQK3Pod* { return new CQK3ColourPod; });
}
