#include "CommandsLibrary.h"

#include <memory>

#include "CQK3AssignShortcutDialog.h"
#include "CQK3KeyboardShortcutsPane.h"
#include "CQK3MenuManager.h"
#include "CQK3ShortcutManager.h"
#include "CQK3UIManager.h"
#include "CVTLApp.h"

namespace
{
// The shortcuts first: the menus made next show their keys. Loading never
// fails the start (a missing file is reported there).
long MakeShortcutManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK3ShortcutManager>(&ui);
    (void)manager->SetupShortcuts(); // always 0
    ui.AdoptManager(CQK3ShortcutManager::kManagerKey, std::move(manager));
    return 0;
}

// The menus: the manager is made with the other managers (after the
// shortcuts, whose keys its items show); the menu bar fills once the main
// window that holds it is made.
long MakeMenuManager(CQK3UIManagerFace& ui)
{
    auto* commands = dynamic_cast<CQK3UIManager*>(&ui);
    if (!commands)
        return 0;
    auto manager = std::make_unique<CQK3MenuManager>(commands);
    (void)manager->SetupManager(); // a menu bar that cannot be built is reported there
    ui.m_pMenuManager = manager.get();
    ui.AdoptManager(CQK3MenuManager::kManagerKey, std::move(manager));
    return 0;
}

long InstallMenuBar(CQK3UIManagerFace& ui)
{
    if (auto* menus = dynamic_cast<CQK3MenuManager*>(ui.Manager(CQK3MenuManager::kManagerKey)))
        (void)menus->InstallMenuBar(); // reported there
    return 0;
}
} // namespace

void RegisterCommandsLibrary()
{
    CVTLApp::m_pfnUIManagerMaker = []() -> CStartupUIManager* { return new CQK3UIManager; };
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kShortcuts, &MakeShortcutManager);
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kMenus, &MakeMenuManager);
    // Filled before the main window shows; a window made without the
    // interface's set-up gets it once every manager is made, as before.
    CQK3UIManagerFace::RegisterWindowStep(&InstallMenuBar);
    CQK3UIManagerFace::RegisterStartupStep(&InstallMenuBar);
    CQK3UIManagerFace::RegisterPanelMaker(CQK3KeyboardShortcutsPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3KeyboardShortcutsPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3AssignShortcutDialog::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3AssignShortcutDialog; });
}
