#include "PresetsLibrary.h"

#include <memory>

#include "CQK3AddPresetDialog.h"
#include "CQK3CanvasPresetManager.h"
#include "CQK3CustomPresetIconCreator.h"
#include "CQK3InstalledPackages.h"
#include "CQK3PackageCreator.h"
#include "CQK3PackageFile.h"
#include "CQK3PackageInstaller.h"
#include "CQK3PodManager.h"
#include "CQK3PresetManager.h"
#include "CQK3ToolPresetsPane.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "gCFile.h"

namespace
{
// The one tool preset manager: it reads what the last run remembered and
// serves the pods' preset menu.
long MakePresetManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK3PresetManager>();
    (void)manager->SetupManager(); // a damaged block has been told; the manager starts without it
    if (auto* pods = dynamic_cast<CQK3PodManager*>(ui.Manager(CQK3PodManager::kManagerKey)))
        pods->SetPresetManager(manager.get());
    ui.AdoptManager(CQK3PresetManagerFace::kManagerKey, std::move(manager));
    return 0;
}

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
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kPresets, &MakePresetManager);
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kCanvasPresets, &MakeCanvasPresetManager);
    CQK3UIManagerFace::RegisterPanelMaker(CQK3ToolPresetsPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3ToolPresetsPane; });
    // Resource packages: recognised for the install command and for drops,
    // and the installed ones listed from their receipts.
    CQK3UIManager::m_pfnIsPackageFile = [](gCFile& file) { return CQK3PackageFile::IsPackageFile(&file, nullptr) != 0; };
    CQK3UIManagerFace::RegisterPanelMaker(CQK3InstalledPackages::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3InstalledPackages; });
    // The dialogs that make presets from the current tool.
    CQK3UIManagerFace::RegisterPanelMaker(CQK3AddPresetDialog::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3AddPresetDialog; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3CustomPresetIconCreator::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3CustomPresetIconCreator; });
    // The package panes: one shows a package before it is installed, the
    // other assembles one.
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PackageInstaller::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3PackageInstaller; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PackageCreator::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3PackageCreator; });
}
