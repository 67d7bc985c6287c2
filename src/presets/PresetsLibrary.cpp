#include "PresetsLibrary.h"

#include <memory>

#include "CQK3CanvasPresetManager.h"
#include "CQK3UIManagerFace.h"

namespace
{
long MakeCanvasPresetManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK3CanvasPresetManager>();
    if (long r = manager->SetupManager())
        return r;
    ui.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::move(manager));
    return 0;
}
} // namespace

void RegisterPresetsLibrary()
{
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kCanvasPresets, &MakeCanvasPresetManager);
}
