// The creator pane's menus: the group types and tools a group is made for,
// a group's add-file menu with browsing and its collection's categories,
// and the pane menu with the template entries; and the preview chosen from
// a file.
#include <memory>

#include "CGradientManager.h"
#include "CImage.h"
#include "CQK3CanvasPresetManager.h"
#include "CQK3CustomPickerManagerFace.h"
#include "CQK3FrisketManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PackageCreator.h"
#include "CQK3PackageFileGroup.h"
#include "CQK3PresetManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3SwatchManager.h"
#include "CQK4PatternManager.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CStickerManager.h"
#include "CStickerManagerFace.h"
#include "CTextList.h"
#include "CVTLBackbone.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCImageIO.h"

namespace
{
// The browse kinds of the group types, in type order; 0 asks nothing.
constexpr uint32_t kPackageCreatorBrowseKinds[CQK3PackageFileGroup::kTypeCount] = {
    0,          0xFF004105, 0xFF00410F, 0xFF004108, 0xFF004106, 0xFF00410A,
    0xFF004107, 0xFF004104, 0xFF004103, 0xFF004119, 0xFF00411A, 0xFF00411C};

// The menus built here carry the group they are for.
constexpr uint32_t kPackageCreatorGroupKey = 0xB2DFA1E3;

// A missing backbone leaves face null, and dynamic_cast turns null into null, so one test at the
// caller covers both that and a manager of another class.
CStickerManager* PackageCreatorStickers()
{
    CStickerManagerFace* face = nullptr;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        face = backbone->StickerManager();
    return dynamic_cast<CStickerManager*>(face);
}

// The key and TFace have to belong together: a manager of another type found under the key comes
// back as null, just like a missing one.
template <class TFace> TFace* PackageCreatorManager(uint32_t key)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? dynamic_cast<TFace*>(ui->Manager(key)) : nullptr;
}
} // namespace

// Maps a group's type to the resource collection its files can be picked from. Null means a null
// header, a type with no case here, or a manager that is absent; DoFilePopupForGroup then offers
// browsing alone, and AddFileFromCollection reports an error.
CQK3ResourceCollection* CQK3PackageCreator::CollectionForGroup(CWidget* header)
{
    if (!header)
        return nullptr;
    switch (long(int32_t(header->GetUserData(valueType))))
    {
    case CQK3PackageFileGroup::kStickerSheets:
        if (CStickerManager* stickers = PackageCreatorStickers())
            return stickers->Collection();
        return nullptr;
    case CQK3PackageFileGroup::kToolPresets:
        // Tool presets are the one type where the group type is not enough: the collection also
        // depends on the tool stored with the header row.
        if (auto* presets = PackageCreatorManager<CQK3PresetManager>(CQK3PresetManagerFace::kManagerKey))
            return presets->GetCollectionForTool(RowTool(header), 1);
        return nullptr;
    case CQK3PackageFileGroup::kCustomPickers:
        if (auto* pickers = PackageCreatorManager<CQK3CustomPickerManagerFace>(
                CQK3CustomPickerManagerFace::kManagerKey))
            return pickers->Collection();
        return nullptr;
    case CQK3PackageFileGroup::kPaperGrains:
        if (auto* canvas = PackageCreatorManager<CQK3CanvasPresetManager>(
                CQK3CanvasPresetManagerFace::kManagerKey))
            return canvas->GrainCollection();
        return nullptr;
    case CQK3PackageFileGroup::kCanvasPresets:
        if (auto* canvas = PackageCreatorManager<CQK3CanvasPresetManager>(
                CQK3CanvasPresetManagerFace::kManagerKey))
            return canvas->PresetCollection();
        return nullptr;
    case CQK3PackageFileGroup::kSwatches:
        if (auto* swatches = dynamic_cast<CQK3SwatchManager*>(CQK3SwatchManagerFace::Current()))
            return swatches->Collection();
        return nullptr;
    case CQK3PackageFileGroup::kGradients:
        // Gradients are reached through the backbone, not the UI manager, so two casts have to
        // succeed before there is a collection.
        if (auto* backbone = dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current()))
            if (auto* gradients = dynamic_cast<CGradientManager*>(backbone->GradientManager()))
                return gradients->Collection();
        return nullptr;
    case CQK3PackageFileGroup::kPatterns:
        if (auto* patterns = PackageCreatorManager<CQK4PatternManager>(CQK4PatternManagerFace::kManagerKey))
            return patterns->Collection();
        return nullptr;
    case CQK3PackageFileGroup::kStencils:
        if (auto* stencils = PackageCreatorManager<CQK3FrisketManager>(CQK3FrisketManagerFace::kManagerKey))
            return stencils->Collection();
        return nullptr;
    default:
        return nullptr;
    }
}

// Asks for a file of the kind that fits the group type and returns its reference, or an empty
// string. Type 0 is refused along with out-of-range values because its table entry is 0; type 3,
// for instance, asks with entry 3, 0xFF004108.
gCString CQK3PackageCreator::GetFileForGroupType(long type)
{
    if (type < 1 || type >= CQK3PackageFileGroup::kTypeCount)
        return gCString();
    CQK3FileLocationManager* locations = UIManager() ? presets::FileLocations() : nullptr;
    gCFRef chosen;
    // Any nonzero result, a cancelled dialog included, becomes the empty string, so the caller
    // cannot tell cancelling from failure and shows no message.
    if (!locations ||
        locations->GetFileReferenceForID(long(kPackageCreatorBrowseKinds[type]), 1, &chosen,
                                         gCString(), 0))
        return gCString();
    // A successful dialog is not taken as proof of a file: the reference must be valid and also
    // pass the check by gCFileIO.
    if (!chosen.IsValid() || !gCFileIO::Verify(chosen))
        return gCString();
    return chosen.FileReference();
}

// Builds the add-file menu for one group: the browse entry first, then a separator and the
// collection's entries if it has any. A collection giving two entries makes a menu of four;
// without a collection only browsing remains.
long CQK3PackageCreator::DoFilePopupForGroup(CWidget* header)
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!header || !menus)
        return 0;
    // The list is owned here and freed on return; the menu info below receives just a plain
    // pointer to it.
    auto list = std::make_unique<CTextList>();
    (void)list->Add(presets::TableText(kBrowseItem), int32_t(kBrowseItem));
    if (CQK3ResourceCollection* collection = CollectionForGroup(header))
    {
        CTextList generated;
        // The separator waits until the collection has delivered at least one entry, so a failed
        // or empty collection does not leave a stray line at the end of the menu.
        if (collection->GenerateCollectionMenu(&generated) == 0 && generated.GetCount() > 0)
        {
            (void)list->Add(gCString(u"-"), int32_t(kSeparatorItem));
            // The IDs are kept as generated, because HandlePopupSelection works out the category
            // and file from the IDs it gets back.
            for (long k = 0; k < generated.GetCount(); ++k)
                (void)list->Add(generated.GetTextByIndex(k), generated.ID(k));
        }
    }
    CQK3MenuInfo info;
    info.m_nTextListID = kAddFileMenuID;
    info.m_pTextList = list.get();
    info.m_nMenuID = kAddFileMenuID;
    info.m_pAnchor = header->FindByID(uint32_t(kAddFileID));
    info.m_nPlacement = info.m_pAnchor ? 6 : 0;
    // The group's number goes with the menu, not its header pointer. The selection handler looks
    // the header up again by GetGroup and can cope if the group is gone by then.
    info.m_aCustomData.push_back({kPackageCreatorGroupKey, int64_t(GroupNumber(header))});
    return menus->DoPopupMenu(&info, this);
}

// Resolves group, category and file in that order and adds the file to the group. A step that
// finds nothing is reported and returns 24, so later steps can rely on the earlier ones.
long CQK3PackageCreator::AddFileFromCollection(long groupNumber, long categoryID, long fileIndex,
                                               long report)
{
    CWidget* header = GetGroup(groupNumber);
    if (!header)
    {
        presets::Report(24, kNoGroupText);
        return 24;
    }
    const long type = long(int32_t(header->GetUserData(valueType)));
    // These three types have no case in CollectionForGroup. They leave quietly with 0 here, before
    // the missing collection would be reported as an error.
    if (type == CQK3PackageFileGroup::kLanguageResources || type == CQK3PackageFileGroup::kSizePresets ||
        type == CQK3PackageFileGroup::kScripts)
        return 0;
    CQK3ResourceCollection* collection = CollectionForGroup(header);
    // A missing collection and an unknown category both end up as a null category and share one
    // message.
    CQK3ResourceCategory* category = collection ? collection->CategoryByUID(categoryID) : nullptr;
    if (!category)
    {
        presets::Report(24, kNoGroupText);
        return 24;
    }
    gCFRef* file = category->ObjectFileByIndex(fileIndex);
    if (!file)
    {
        presets::Report(24, kNoFileText);
        return 24;
    }
    return AddFile(header, file->FileReference(), report);
}

// Lists the pane menu entries that make no sense in the present state. A pane with a name but no
// rows and no changes loses Expand All, Collapse All and Save Template, yet keeps Save As and
// Clear; an empty pane loses all five.
std::vector<uint32_t> CQK3PackageCreator::DisabledPaneMenuEntries() const
{
    std::vector<uint32_t> disabled;
    if (m_aRows.GetSize() == 0)
    {
        disabled.push_back(kExpandAllItem);
        disabled.push_back(kCollapseAllItem);
    }
    if (IsEmpty())
    {
        disabled.push_back(kSaveTemplateItem);
        disabled.push_back(kSaveTemplateAsItem);
        disabled.push_back(kClearItem);
    }
    else if (!m_fModified)
        disabled.push_back(kSaveTemplateItem);
    return disabled;
}

// Acts on a chosen entry, telling the menus apart by their ID. It returns 2 for selections dealt
// with here and 0 for those it does not recognise; a pick from a collection returns the result of
// AddFileFromCollection instead.
long CQK3PackageCreator::HandlePopupSelection(long menuID, long entryID)
{
    switch (menuID)
    {
    case kGroupTypeMenuID:
    case kToolMenuID:
    {
        const long type = GetPackageGroupTypeFromMenuID(entryID);
        if (uint32_t(entryID) == kSeparatorItem)
            return 2;
        // For tool presets the entry ID itself names the tool and is turned into its command,
        // which must be above 0 to go on. The other types carry -1, which is also what the
        // new-group prompt then takes along.
        const long tool = type == CQK3PackageFileGroup::kToolPresets
                              ? CQK3UIManager::ToolCommandFromToolID(entryID)
                              : -1;
        // A tool menu entry names a tool; anything else names no group.
        if (type == CQK3PackageFileGroup::kToolPresets && tool <= 0)
            return 2;
        (void)AddGroup(type, gCString(), 1, tool); // the new-group prompt
        return 2;
    }
    case kPaneMenuID:
        switch (uint32_t(entryID))
        {
        // The group number -1 addresses all the groups at once; the second argument is 1 to show
        // their files and 0 to hide them.
        case kExpandAllItem:
            (void)SetGroupVisibility(-1, 1, 1);
            break;
        case kCollapseAllItem:
            (void)SetGroupVisibility(-1, 0, 1);
            break;
        case kClearItem:
            (void)ClearContents(1);
            break;
        case kSaveTemplateItem:
            (void)WriteTemplateFile(0); // told there
            break;
        case kSaveTemplateAsItem:
            // "Save As" always asks where, rather than write over the
            // template last read.
            delete m_pTemplateFile;
            // Cleared straight after the delete so that the write that follows does not find a
            // freed file reference.
            m_pTemplateFile = nullptr;
            (void)WriteTemplateFile(0);
            break;
        case kOpenTemplateItem:
            (void)ReadTemplateFile();
            break;
        default:
            break;
        }
        return 2;
    default:
        break;
    }
    // The add-file menu and its collection submenus carry their group.
    CQK3MenuManagerFace* menus = MenuManager();
    // Read from the menu manager, where DoFilePopupForGroup left it through the menu info. A menu
    // without this entry was not opened for a group, and its selection is left alone.
    const CQK3MenuCustomData* data = menus ? menus->GetCustomData(kPackageCreatorGroupKey) : nullptr;
    if (!data)
        return 0;
    const long groupNumber = long(data->m_nValue);
    if (menuID == kAddFileMenuID)
    {
        if (uint32_t(entryID) != kBrowseItem)
            return 0;
        CWidget* header = GetGroup(groupNumber);
        if (!header)
            return 0;
        // An empty path covers cancelling as well as an unusable file; either way the group stays
        // as it was and the selection still counts as handled.
        const gCString path = GetFileForGroupType(long(int32_t(header->GetUserData(valueType))));
        if (!path.IsEmpty())
            (void)AddFile(header, path, 1);
        return 2;
    }
    // In a collection submenu both IDs are offset by 100: menu 105 with entry 102 means category 5
    // and file index 2. Any change to the numbering of the generated menus has to be matched here.
    return AddFileFromCollection(groupNumber, menuID - 100, entryID - 100, 1);
}

// Lets the user pick an image file and passes it to SetPreview. Failures are reported here and
// their code returned; the present preview is not touched until an image has been read completely.
long CQK3PackageCreator::ChoosePreview(long redraw)
{
    CQK3FileLocationManager* locations = UIManager() ? presets::FileLocations() : nullptr;
    if (!locations)
        return 0;
    gCFRef chosen;
    const long asked =
        locations->GetFileReferenceForID(long(kPreviewKind), 1, &chosen, gCString(), 0);
    // The result 2 is a quiet end, returned as 0 with no message; any other nonzero result is
    // reported as a dialog failure.
    if (asked == 2)
        return 0;
    if (asked)
    {
        presets::Report(asked, kDialogText);
        return asked;
    }
    gCFile file;
    if (long r = file.Open(&chosen, 1))
    {
        presets::Report(r, kImageNotReadText);
        return r;
    }
    CImage image;
    // The result is kept in a variable so the file is closed on both paths, before a failure is
    // reported or the image is used.
    const long read = gCImageIO::ReadImage(file, &image);
    (void)file.Close(); // read only
    if (read)
    {
        presets::Report(read, kImageNotReadText);
        return read;
    }
    // The image is a local and its address is good only during this call.
    return SetPreview(redraw, &image);
}
