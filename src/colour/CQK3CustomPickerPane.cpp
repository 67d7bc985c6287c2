/*
 * Fills a resource pane with one tile per picture file and turns presses on the tiles and buttons
 * into calls on the picker manager or commands to the interface. The manager is looked up afresh
 * for each use, and its collection supplies the categories and files. A tile carries its page
 * index in its root's user data, which is how a click finds its file again. Category ids and page
 * references do not outlive a rescan, so what must survive one is copied first and the groups are
 * then listed again before one is selected.
 */
#include "CQK3CustomPickerPane.h"

#include <algorithm>
#include <memory>

#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3CustomPickerManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CQK4ToolboxFace.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "SwatchManagerSupport.h"
#include "gCFRef.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"
#include "gCMaths.h"

CQK3CustomPickerPane::CQK3CustomPickerPane()
{
    m_nContentsResource = kPanelID;
    m_nPersistencyID = kPanelStateID;
    // The tiles' edit menu offers to keep the picker in the toolbox.
    m_fEditMenuAlternate = 1;
}

CQK3CustomPickerPane::~CQK3CustomPickerPane() = default;

CQK3CustomPickerManager* CQK3CustomPickerPane::Manager() const
{
    // Null when there is no interface, or when what is registered under the key is not this
    // manager type, so callers test the result.
    CQK3UIManagerFace* ui = UIManager();
    return ui ? dynamic_cast<CQK3CustomPickerManager*>(ui->Manager(CQK3CustomPickerManagerFace::kManagerKey))
              : nullptr;
}

CQK3ResourceCollection* CQK3CustomPickerPane::Collection()
{
    CQK3CustomPickerManager* manager = Manager();
    return manager ? manager->Collection() : nullptr;
}

// --- Set-up ---

long CQK3CustomPickerPane::SetupFixedGroups()
{
    return AddFixedGroup(kFavouritesGroup, kFavouritesTitle);
}

long CQK3CustomPickerPane::SetupCustomControls()
{
    (void)SetupPaneButtons(
        {{kAddButtonID, 0}, {kCaptureButtonID, kCaptureButtonText}, {kMenuButtonID, kMenuButtonText}});
    return 0;
}

// --- Groups ---

long CQK3CustomPickerPane::TriggerGroupAdd()
{
    return RunAddCategoryCommand(kAddCategoryCommand);
}

long CQK3CustomPickerPane::LocalGroupSelected(long group)
{
    // Pictures are added to a category, never to the favourites.
    const long active = group == kFavouritesGroup ? 0 : 1;
    // The selected group is what both buttons act on, so they are switched here with each
    // selection.
    for (const int32_t id : {kAddButtonID, kCaptureButtonID})
        if (CQK2Control* button = GetControl(id))
            (void)button->SetActive(active, 1, 1);
    return 0;
}

long CQK3CustomPickerPane::ProcessResourcePaneData(uint32_t id, const void*, int64_t value, long)
{
    // The manager's message does not carry the new tiles, so the page is rebuilt from the
    // collection. With group 12 selected, a value of 12 or -1 rebuilds it and 15 is ignored.
    if (id != CQK3CustomPickerManager::kPicturesAdded || !Collection() || m_nSelectedGroup < 0)
        return 0;
    if (value != -1 && value != m_nSelectedGroup)
        return 0;
    long group = m_nSelectedGroup;
    // A category made on the way comes with the whole collection listed
    // anew, under new ids.
    if (group >= kFirstCategoryGroup && !Collection()->CategoryByUID(group))
    {
        (void)UpdateGroupList();
        group = kDefaultGroup;
    }
    (void)SelectGroup(group, 1);
    return 0;
}

void CQK3CustomPickerPane::ShowAfterRescan(long group, const gCString& categoryName)
{
    // Fixed groups keep their number across a rescan. A category is looked up again by name,
    // because its old id may no longer be found; an empty or vanished name leads to the default
    // group.
    CQK3ResourceCollection* collection = Collection();
    if (!collection)
        return;
    (void)UpdateGroupList();
    if (group >= kFirstCategoryGroup)
    {
        CQK3ResourceCategory* category = categoryName.IsEmpty() ? nullptr : collection->CategoryByName(categoryName);
        group = category ? category->UID() : kDefaultGroup;
    }
    (void)SelectGroup(group, 1);
}

// --- The tiles ---

CQK3CustomPickerPane::SPlace CQK3CustomPickerPane::FitPreview(long pictureWidth, long pictureHeight,
                                                              long previewWidth, long previewHeight,
                                                              long tileWidth, long tileHeight)
{
    SPlace place;
    // Guards the divisions below: an empty picture or preview gives a place of all zeros.
    if (pictureWidth <= 0 || pictureHeight <= 0 || previewWidth <= 0 || previewHeight <= 0)
        return place;
    // The larger ratio decides, so both sides fit; a small picture is enlarged by the same rule. A
    // 400 by 200 picture in a 100 by 80 preview has ratios 4 and 2.5, so it is divided by 4 to 100
    // by 50. In a tile of 110 by 130 it then lies at x 5, y 35.
    const double scale = std::max(double(pictureWidth) / double(previewWidth),
                                  double(pictureHeight) / double(previewHeight));
    // A picture a pixel high in a wide preview still shows a line.
    place.m_nWidth = std::max(1L, RoundToLong(double(pictureWidth) / scale));
    place.m_nHeight = std::max(1L, RoundToLong(double(pictureHeight) / scale));
    place.m_nX = (tileWidth - place.m_nWidth) / 2;
    // The vertical centre is 5 pixels above the tile's middle: 60 in a tile 130 high.
    place.m_nY = (tileHeight - 30) / 2 - place.m_nHeight / 2 + 10;
    return place;
}

void CQK3CustomPickerPane::FitLabel(CTxWidget* label, long room)
{
    FitLabelDownTo(label, room, 9);
}

void CQK3CustomPickerPane::FitLabelDownTo(CTxWidget* label, long room, long least)
{
    if (!label)
        return;
    long height = label->FontPixelHeight();
    // The width is measured again after each step, since it changes with the font. From 13 the
    // text can reach 9 in four steps; from 16 the six steps end at 10, even if it is still too
    // wide.
    for (int k = 0; k < 6 && long(label->Width()) > room && height > least; ++k)
        (void)label->SetFontPixelHeight(--height, 1, 0);
    // A smaller text sits lower in the label's line.
    long y = -1;
    // Chosen by the final height, shrunk or not. Heights outside 9 to 13 leave y at -1, and the
    // label keeps its vertical place.
    switch (height)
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
        (void)label->SetYPos(y, 0);
    // Centred again at its new width.
    if (CWidget* holder = label->Parent())
        (void)label->SetXPos((long(holder->Width()) - long(label->Width())) / 2, 0);
}

CWidget* CQK3CustomPickerPane::MakePictureTile(gCFRef* file, CQK3ResourceCollection* collection, CWidget* parent,
                                               void (*fitLabel)(CTxWidget*, long))
{
    // A colour widget: the tile's ground. It takes its size in the parent.
    CWidget* tile = CCoWidget::CreateFromRes(kTileID, nullptr, nullptr);
    if (!tile)
        return nullptr;
    // A non-zero result means the parent did not take the tile, so it is still this method's to
    // delete.
    if (parent && parent->AddChild(tile, 0))
    {
        delete tile;
        return nullptr;
    }
    // The way out for failures once the tile may have joined a parent: it has to leave the parent
    // before null is returned.
    const auto discard = [&]() -> CWidget*
    {
        if (!parent || parent->RemoveChild(tile, 0))
            delete tile;
        return nullptr;
    };
    CImage picture;
    if (file)
    {
        if (CWidget* marker = tile->FindByID(uint32_t(kTileMarkerID)))
            (void)marker->SetVisibility(collection && collection->IsInstalledItem(file) ? 1 : 0, 0);
        // A picture that is there but unreadable gets no tile; a missing
        // one an inactive tile.
        if (file->Exists() && gCImageIO::ReadImage(*file, picture))
            return discard();
    }
    // Reached without pixels for a null or missing file; an existing file that failed to read has
    // already left above.
    if (!picture.HasPixels())
        (void)tile->SetActive(0);
    else if (auto* preview = dynamic_cast<CImWidget*>(tile->FindByID(uint32_t(kTilePreviewID))))
    {
        // Must come before SetSize below, which overwrites the preview size the fit is worked out
        // from.
        const SPlace place = FitPreview(picture.GetWidth(), picture.GetHeight(), preview->Width(), preview->Height(),
                                        tile->Width(), tile->Height());
        auto fitted = std::make_unique<CImage>(int32_t(place.m_nWidth), int32_t(place.m_nHeight));
        if (!fitted->HasPixels() || CStretcher::StretchBlit(fitted.get(), &picture, 1))
            return discard();
        (void)preview->SetSize(place.m_nWidth, place.m_nHeight, 0);
        (void)preview->SetXPos(place.m_nX, 0);
        (void)preview->SetYPos(place.m_nY, 0);
        // Until this succeeds the picture belongs to the unique_ptr, which frees it on the early
        // return.
        if (preview->SetImage(fitted.get(), 0, 0))
            return discard();
        (void)fitted.release(); // the preview's now
        (void)preview->SetVisibility(1, 0);
    }
    if (auto* label = dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(kTileLabelID))))
    {
        (void)label->SetText(file ? file->FileName() : gCString(), 1, 0);
        // The text is set first because the fitting measures it. The fitter is passed in so that
        // another pane can use its own limits.
        fitLabel(label, long(tile->Width()) - 6);
    }
    return tile;
}

CWidget* CQK3CustomPickerPane::GetWidgetForObject(long, long index, CWidget* parent)
{
    // A missing picture's inactive tile has the collection scanned when clicked.
    return MakePictureTile(PageObject(index), Collection(), parent, &FitLabel);
}

// --- Presses and menus ---

void CQK3CustomPickerPane::CaptureForSelectedCategory()
{
    CQK3ResourceCollection* collection = Collection();
    // Ids below 10 are fixed groups, which have no category folder to capture into.
    CQK3ResourceCategory* category =
        collection && m_nSelectedGroup >= kFirstCategoryID ? collection->CategoryByUID(m_nSelectedGroup) : nullptr;
    CQK3UIManagerFace* ui = UIManager();
    if (!category || !ui)
        return;
    // The command takes a plain number, so the folder travels as its address.
    gCFolderRef* folder = category->CategorySynonym(1);
    (void)ui->ExecuteCommand(kCaptureForCategoryCommand, swatches::AddressOf(folder), this, 1);
}

long CQK3CustomPickerPane::HandleLocalButton(CQK2Control* control)
{
    CQK3CustomPickerManager* manager = Manager();
    if (!control || !manager)
        return 0;
    switch (control->ID())
    {
    case kTileID:
    {
        gCFRef* shown = control->Root() ? PageObject(long(control->Root()->GetUserData(0))) : nullptr;
        CQK3ResourceCollection* collection = manager->Collection();
        if (!shown || !collection)
            return 0;
        // The page's reference goes with the page, which a rescan rebuilds.
        gCFRef file(*shown);
        // Asked before ActivatePicker, which rescans the collection when the file is gone; the
        // category's name is copied early for the same reason.
        const bool gone = !file.Exists();
        gCString categoryName;
        if (CQK3ResourceCategory* category = collection->CategoryByUID(m_nSelectedGroup))
            categoryName = category->CategoryName();
        (void)manager->ActivatePicker(&file);
        if (gone)
            ShowAfterRescan(m_nSelectedGroup, categoryName);
        else
            (void)collection->AddFavourite(&file, 1);
        return 0;
    }
    // Nothing is redrawn here: the page is shown afresh when kPicturesAdded reaches
    // ProcessResourcePaneData.
    case kAddButtonID:
        (void)manager->AddCustomPicker(m_nSelectedGroup);
        return 0;
    case kCaptureButtonID:
        CaptureForSelectedCategory();
        return 0;
    case kMenuButtonID:
        if (CQK3MenuManagerFace* menus = MenuManager())
        {
            CQK3MenuInfo info;
            info.m_nTextListID = kMenuID;
            // HandleLocalPopupSelection recognises the pane's own menu by this id.
            info.m_nMenuID = kMenuID;
            (void)menus->DoPopupMenu(&info, this);
        }
        return 0;
    default:
        return 0;
    }
}

long CQK3CustomPickerPane::HandleLocalRButton(CQK2Control* control)
{
    if (control && control->ID() == kTileID && control->Root())
        (void)DoEditMenuForObject(long(control->Root()->GetUserData(0)));
    return 0;
}

long CQK3CustomPickerPane::HandleLocalPopupSelection(long menu, long item)
{
    // 0 leaves the entry to others; 2 below marks it as handled.
    if (menu != kMenuID || item != kCreatePickerItem)
        return 0;
    // Taken either way: without a category the entry does nothing, rather
    // than run the menu command's capture for no category.
    if (m_nSelectedGroup >= kFirstCategoryID)
        CaptureForSelectedCategory();
    return 2;
}

long CQK3CustomPickerPane::AddToToolbox(const gCString& category, const gCString& file)
{
    CQK3UIManagerFace* ui = UIManager();
    auto* toolbox = ui ? dynamic_cast<CQK4ToolboxFace*>(ui->Manager(CQK4ToolboxFace::kManagerKey)) : nullptr;
    if (!toolbox)
        return 0;
    // Code 5 selects the text for a picker that could not be made, and other non-zero codes the
    // refusal. The caller gets 0 even then, as the failure has been reported here.
    if (const long r = toolbox->AddCustomPicker(category, file))
        swatches::Report(24, r == 5 ? kToolboxObjectFailedText : kToolboxRefusedText);
    return 0;
}
