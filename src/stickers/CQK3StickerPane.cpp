/*
 * Fills the collection pane with a tile per sticker sheet file and turns clicks, renames and
 * deletions into calls on the sticker manager. The manager is looked up anew for each action
 * instead of being kept, and the lookup can give null. GetWidgetForObject builds a tile from a
 * page index; the click handlers go the other way, reading that index from the user data of the
 * tile's root and asking PageObject for the file. The selected group travels with the menu and
 * new-sheet commands.
 */
#include "CQK3StickerPane.h"

#include <memory>

#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "CTxWidget.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "StickerRequests.h"
#include "gCFRef.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace stickerpane
{
// The file's name without its extension.
gCString BareName(const gCFRef& file)
{
    gCString name = file.FileName();
    // The search runs from the end and stops at index 1, so only the last extension goes and a
    // leading dot does not count as one: "a.b.png" gives "a.b", while ".png" stays whole.
    for (long k = name.GetLength(); k-- > 1;)
        if (name[k] == u'.')
            return name.GetLeft(k);
    return name;
}
} // namespace stickerpane
using namespace stickerpane;

CQK3StickerPane::CQK3StickerPane()
{
    m_nContentsResource = kPanelID;
    m_nPersistencyID = kPersistencyTag;
}

CQK3StickerPane::~CQK3StickerPane() = default;

// Asks the current backbone first and falls back to a message only when that gives nothing. The
// cast at the end also turns a null or a different kind of manager into null, so callers must test
// the result.
CStickerManager* CQK3StickerPane::Manager()
{
    CStickerManagerFace* face = nullptr;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        face = backbone->StickerManager();
    // The message value carries the address of the local pointer, for the receiver to write the
    // manager into; without an answer it stays null.
    if (!face)
        (void)GetBackboneDataStatic(msgStickerManager, nullptr, int64_t(reinterpret_cast<intptr_t>(&face)));
    return dynamic_cast<CStickerManager*>(face);
}

CQK3ResourceCollection* CQK3StickerPane::Collection()
{
    CStickerManager* manager = Manager();
    return manager ? manager->Collection() : nullptr;
}

long CQK3StickerPane::SetupFixedGroups()
{
    return AddFixedGroup(kFavouritesGroup, kFavouritesTitle);
}

long CQK3StickerPane::SetupCustomControls()
{
    (void)SetupPaneButtons({{kMenuButtonID, kMenuButtonValue}, {kCreateButtonID, kCreateButtonValue}});
    return 0;
}

long CQK3StickerPane::TriggerGroupAdd()
{
    return RunAddCategoryCommand(kAddCategoryCommand);
}

long CQK3StickerPane::ProcessResourcePaneData(uint32_t id, const void*, int64_t value, long)
{
    // The value is the group to select. The group list is refreshed before the selection, so that
    // a group new to the list can be found.
    if (id != msgStickerSheetAdded)
        return 0;
    (void)UpdateGroupList();
    (void)SelectGroup(long(value), 1);
    return 0;
}

// The width is read again after each step, so shrinking stops as soon as the name fits. A 16 point
// name that stays too wide ends at 10 after six steps and gets y 2; a 14 point one ends at 9 after
// five and gets y 3.
void CQK3StickerPane::FitName(CTxWidget* name, long room)
{
    if (!name)
        return;
    for (int step = 0; step < 6 && long(name->Width()) > room && name->FontPointHeight() >= 10.0f; ++step)
        (void)name->SetFontPointHeight(name->FontPointHeight() - 1.0f, 1, 0);
    // A smaller text sits lower in its line.
    long y = -1;
    // The height is rounded to the nearest point first, so 11.6 counts as 12. Sizes outside 9 to
    // 13 keep the position they have, and a name that never shrank is placed by the same table.
    switch (long(name->FontPointHeight() + 0.5f))
    {
    case 9:
        y = 3;
        break;
    case 10:
    case 11:
        y = 2;
        break;
    case 12:
        y = 1;
        break;
    case 13:
        y = 0;
        break;
    default:
        break;
    }
    if (y >= 0)
        (void)name->SetYPos(y, 0);
}

// Gives null only when the tile cannot be made or added to its parent. Without a manager or a file
// at this index the tile still comes back, just with less filled in.
CWidget* CQK3StickerPane::GetWidgetForObject(long, long index, CWidget* parent)
{
    CStickerManager* manager = Manager();
    CWidget* tile = CCoWidget::CreateFromRes(kTileID, nullptr, nullptr);
    if (!tile)
        return nullptr;
    // A nonzero result means the parent did not take the tile, so it is still ours to delete.
    if (parent && parent->AddChild(tile, 0))
    {
        delete tile;
        return nullptr;
    }
    gCFRef* file = PageObject(index);
    auto* thumbnail = dynamic_cast<CImWidget*>(tile->FindByID(uint32_t(kTileThumbnailID)));
    if (thumbnail && manager && file)
    {
        CQK3ResourceCollection* collection = manager->Collection();
        if (CWidget* installed = tile->FindByID(uint32_t(kTileInstalledID)))
            (void)installed->SetVisibility(collection && collection->IsInstalledItem(file) ? 1 : 0, 0);
        CStickerSheet* sheet = manager->StickerSheetByFile(file);
        CImage* image = thumbnail->Image();
        // A thumbnail without an image gets one of its own size, to be drawn into below. It
        // belongs to the thumbnail once SetImage returns 0; until then it must be deleted here.
        if (!image && thumbnail->Width() > 0 && thumbnail->Height() > 0)
        {
            auto* made = new CImage(thumbnail->Width(), thumbnail->Height());
            if (made->HasPixels() && thumbnail->SetImage(made, 0, 0) == 0)
                image = made;
            else
                delete made;
        }
        if (sheet && image)
        {
            CStickerSheetThumbInfo info;
            info.m_nIndex = int32_t(manager->GetStickerSheetIndex(sheet));
            info.m_nStickerIndex = -1;
            info.m_fInstance = 1;
            info.m_pTarget = image;
            info.m_colBackground = CPixel(0xFFFFFFFFu);
            (void)GetBackboneDataStatic(msgStickerSheetThumbnail, nullptr,
                                        int64_t(reinterpret_cast<intptr_t>(&info))); // a blank tile still names its sheet
            (void)image->Compress();
            (void)thumbnail->AlphaChanged(0);
        }
    }
    if (auto* name = dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(kTileNameID))))
    {
        if (file)
            (void)name->SetText(BareName(*file), 1, 0);
        // Runs after SetText, since the fit is measured on the text shown. The name may take the
        // tile's width less 6.
        FitName(name, long(tile->Width()) - 6);
    }
    return tile;
}

long CQK3StickerPane::HandleLocalButton(CQK2Control* control)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kTileID:
    {
        // The tile's root carries its index on the page, and an index without a file ends the
        // click here.
        gCFRef* shown = control->Root() ? PageObject(long(control->Root()->GetUserData(0))) : nullptr;
        if (!shown)
            return 0;
        // The page goes with a rescan the favourite may cause.
        gCFRef file(*shown);
        (void)CStickerManager::ShowSheetFile(Collection(), &file); // failures are told there
        if (CQK3UIManagerFace* ui = UIManager())
            ui->HideWorkbenchPopup();
        return 0;
    }
    case kMenuButtonID:
        if (CQK3MenuManagerFace* menus = MenuManager())
        {
            CQK3MenuInfo info;
            info.m_nTextListID = kCollectionMenuID;
            info.m_nMenuID = kCollectionMenuID;
            // The selected group goes along as custom data, so the menu's receiver can tell which
            // group it was opened for.
            info.m_aCustomData.push_back({kMenuGroupKey, m_nSelectedGroup});
            (void)menus->DoPopupMenu(&info, this);
        }
        return 0;
    case kCreateButtonID:
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ExecuteCommand(kCreateSheetCommand, m_nSelectedGroup, this, 1); // it tells its failures
        return 0;
    default:
        return 0;
    }
}

long CQK3StickerPane::HandleLocalRButton(CQK2Control* control)
{
    if (control && control->ID() == kTileID && control->Root())
        (void)DoEditMenuForObject(long(control->Root()->GetUserData(0)));
    return 0;
}

// Gives 6 when there is no manager to ask; otherwise 0, whatever the manager answers.
long CQK3StickerPane::DoLocalItemDeletion(long, gCFRef* file)
{
    CStickerManager* manager = Manager();
    if (!manager)
        return 6;
    (void)manager->DeleteStickerSheet(file);
    return 0;
}

long CQK3StickerPane::DoLocalItemRename(long, gCFRef* file, const gCString& name)
{
    CStickerManager* manager = Manager();
    if (!manager)
        return 6;
    (void)manager->RenameStickerSheet(file, name); // a refused name keeps the sheet as it was
    return 0;
}
