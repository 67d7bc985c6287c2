/*
 * Shows the pattern manager's collection as groups of picture tiles and passes presses on to the
 * manager or the base pane. Manager looks the manager up through the interface at each call and
 * Collection asks it in turn, so neither result is kept and both can be null.
 */
#include "CQK4PatternPane.h"

#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CQK3CustomPickerPane.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CQK4PatternManager.h"
#include "CTxWidget.h"
#include "gCFRef.h"

CQK4PatternPane::CQK4PatternPane()
{
    m_nContentsResource = kPanelID;
}

CQK4PatternPane::~CQK4PatternPane() = default;

CQK4PatternManager* CQK4PatternPane::Manager() const
{
    CQK3UIManagerFace* ui = UIManager();
    // The cast also gives null when the object under this key is of another type.
    return ui ? dynamic_cast<CQK4PatternManager*>(ui->Manager(CQK4PatternManagerFace::kManagerKey)) : nullptr;
}

CQK3ResourceCollection* CQK4PatternPane::Collection()
{
    CQK4PatternManager* manager = Manager();
    return manager ? manager->Collection() : nullptr;
}

// --- Set-up ---

long CQK4PatternPane::SetupFixedGroups()
{
    return AddFixedGroup(kFavouritesGroup, kFavouritesTitle);
}

long CQK4PatternPane::SetupCustomControls()
{
    (void)SetupPaneButtons({{kAddButtonID, 0}, {kMenuButtonID, kMenuButtonText}});
    return 0;
}

// --- Groups ---

long CQK4PatternPane::TriggerGroupAdd()
{
    return RunAddCategoryCommand(kAddCategoryCommand);
}

long CQK4PatternPane::LocalGroupSelected(long group)
{
    // Patterns are added to a category, never to the favourites.
    if (CQK2Control* button = GetControl(kAddButtonID))
        (void)button->SetActive(group == kFavouritesGroup ? 0 : 1, 1, 1);
    // The pane opens on the category shown last, in this run and the next.
    if (CQK3ResourceCollection* collection = Collection(); collection && group >= kFirstCategoryGroup)
        if (CQK3ResourceCategory* category = collection->CategoryByUID(group))
            (void)collection->SetLastCategoryByName(category->CategoryName());
    return 0;
}

// The tiles are built again only if the shown group is concerned. With group 7 shown, a value of 7
// or -1 selects it afresh, while 9 is ignored. A negative m_nSelectedGroup means there is no group
// to refresh.
long CQK4PatternPane::ProcessResourcePaneData(uint32_t id, const void*, int64_t value, long)
{
    if (id != CQK4PatternManager::kPatternsAdded || !Collection() || m_nSelectedGroup < 0)
        return 0;
    if (value != -1 && value != m_nSelectedGroup)
        return 0;
    (void)SelectGroup(m_nSelectedGroup, 1);
    return 0;
}

// --- The tiles ---

void CQK4PatternPane::FitLabel(CTxWidget* label, long room)
{
    // The 10 is the smallest height the label may shrink to.
    CQK3CustomPickerPane::FitLabelDownTo(label, room, 10);
}

CWidget* CQK4PatternPane::GetWidgetForObject(long, long index, CWidget* parent)
{
    return CQK3CustomPickerPane::MakePictureTile(PageObject(index), Collection(), parent, &FitLabel);
}

// --- Presses ---

long CQK4PatternPane::HandleLocalButton(CQK2Control* control)
{
    CQK4PatternManager* manager = Manager();
    if (!control || !manager)
        return 0;
    switch (control->ID())
    {
    case kTileID:
        return ChooseTile(control);
    // The shown group's number is passed as the category's unique id, as in LocalGroupSelected.
    case kAddButtonID:
        (void)manager->AddPattern(m_nSelectedGroup);
        return 0;
    case kMenuButtonID:
        return ShowPaneMenu(kMenuID);
    default:
        return 0;
    }
}

long CQK4PatternPane::HandleLocalRButton(CQK2Control* control)
{
    // The object's index is read from user datum 0 of the tile's root widget.
    if (control && control->ID() == kTileID && control->Root())
        (void)DoEditMenuForObject(long(control->Root()->GetUserData(0)));
    return 0;
}
