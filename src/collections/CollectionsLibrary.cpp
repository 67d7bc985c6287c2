#include "CollectionsLibrary.h"

#include <memory>

#include "CQK3DropDialog.h"
#include "CQK3DropManager.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CQK4AddToCategoryDialog.h"

namespace
{
long MakeDropManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK3DropManager>();
    if (long r = manager->SetupManager())
        return r;
    ui.AdoptManager(CQK3DropManagerFace::kManagerKey, std::move(manager));
    return 0;
}

// "Show the drop dialog": the value is the address of the list of dropped
// file references. The dialog is made for this show and goes once hidden.
constexpr uint32_t kShowDropDialog = 0xB2DFA19B;

long ShowDropDialog(CQK3UIManagerFace& ui, int64_t value, gCCmdTarget* target, long)
{
    return ui.ShowPanel(CQK3DropDialog::kPanelID, value, target ? target : &ui, 0, 1, nullptr);
}

// "Add an item to a category": the value is the address of the request,
// the target the owner that writes the item once the dialog hands it the
// file.
constexpr uint32_t kShowAddItemToCategory = 0xB2DFA19F;

long ShowAddToCategory(CQK3UIManagerFace& ui, int64_t value, gCCmdTarget* target, long)
{
    return ui.ShowPanel(CQK4AddToCategoryDialog::kPanelID, value, target ? target : &ui, 0, 1, nullptr);
}
} // namespace

void RegisterCollectionsLibrary()
{
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kDrops, &MakeDropManager);
    CQK3UIManagerFace::RegisterPanelMaker(CQK3DropDialog::kPanelID, []() -> CQK3PaneFace* { return new CQK3DropDialog; });
    CQK3UIManagerFace::RegisterCommandHandler(kShowDropDialog, &ShowDropDialog);
    CQK3UIManagerFace::RegisterPanelMaker(CQK4AddToCategoryDialog::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4AddToCategoryDialog; });
    CQK3UIManagerFace::RegisterCommandHandler(kShowAddItemToCategory, &ShowAddToCategory);
    CQK3UIManagerFace::m_pCollectionRescan = &CQK3ResourceCollection::RescanAll;
}
