/*
 * Keeps one collection of preset files per tool command and does the work on presets through it:
 * listing, creating, importing, choosing and applying. Methods first turn a tool into its
 * collection with GetCollectionForTool, which can build it from the tool's two folders and keeps
 * it until the manager goes. They share m_nPresetToolCommand, the served tool, which a tool
 * selection or a listing sets and for which ServedToolCommand puts in the current tool while it is
 * -1. Many failures are told to the user on the spot and then answered 0, so 0 often means
 * handled, not done.
 */
#include "CQK3PresetManager.h"

#include <vector>

#include "CQK3FileLocationManager.h"
#include "CQK3PaneFace.h"
#include "CQK3PodManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ToolPreset.h"
#include "CQK3ToolPresetsPane.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4CreatePresetData.h"
#include "CQK4ToolboxFace.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

using presets::Report;
using presets::TableText;

CQK3PresetManager::CQK3PresetManager() = default;

CQK3PresetManager::~CQK3PresetManager()
{
    // The pods are made before the manager and go after it: they must not
    // keep asking it for its menu.
    if (CQK3PodManager* pods = CQK3PodManager::Current(); pods && pods->PresetManager() == this)
        pods->SetPresetManager(nullptr);
    // The array holds bare pointers that the manager owns, so each collection is deleted here.
    for (long k = 0; k < m_aCollections.GetSize(); ++k)
        delete m_aCollections[k];
}

long CQK3PresetManager::SetupManager()
{
    (void)ReadPersistencyData(); // a damaged block has been told; the collections start empty
    return 0;
}

// ---------------------------------------------------------------------------
// Tools and their collections

long CQK3PresetManager::CurrentToolCommand()
{
    // The interface fills in the tool's type id, which is not yet a command; the mapping at the
    // end makes it one.
    int32_t type = -1;
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (!ui || ui->GetBackboneData(msgCurrentToolType, ui, presets::At(&type)) != 0)
        return -1;
    return CQK3UIManager::ToolCommandFromToolID(type);
}

long CQK3PresetManager::ServedToolCommand() const
{
    return m_nPresetToolCommand != -1 ? long(m_nPresetToolCommand) : CurrentToolCommand();
}

CQK3ResourceCollection* CQK3PresetManager::GetCollectionForTool(long toolCommand, long create)
{
    // Only the served tool is put in here, not the current one. With no tool served the command
    // stays -1, and the test after the search refuses to make a collection for it.
    if (toolCommand == -1)
        toolCommand = m_nPresetToolCommand;
    // Commands travel as 32-bit values that may have come sign-extended.
    const auto id = int32_t(uint32_t(toolCommand));
    // Both sides are cut to 32 bits, so 0xB2DFA06D and 0xFFFFFFFFB2DFA06D find the same
    // collection.
    for (long k = 0; k < m_aCollections.GetSize(); ++k)
        if (int32_t(m_aCollections[k]->ID()) == id)
            return m_aCollections[k];
    if (!create || toolCommand == -1)
        return nullptr;
    const gCString folderText = TableText(kFolderText);
    const gCString name = CQK3UIManager::GetCommandStringForCommandID(uint32_t(id));
    if (name.IsEmpty() || folderText.IsEmpty())
        return nullptr;
    gCFolderRef shipped;
    // The tool's folders are children named after its command, one under the shipped folder and
    // one under the user's root.
    if (shipped.SetRelativeReference(folderText, 0) != 0 || !shipped.IsValid())
        return nullptr;
    gCFolderRef appFolder;
    if (shipped.GetChildFolder(name, appFolder) != 0)
        return nullptr;
    // The shipped side must exist before the collection is set up, so it is made here if missing,
    // unlike the user's folder below.
    if (!appFolder.Exists() && appFolder.Create() != 0)
        return nullptr;
    gCFolderRef userRoot;
    if (CQK3FileLocationManager::GetUserFolderForID(kFileKind, &userRoot, 1) != 0)
        return nullptr;
    // The user's folder is made only when the user opens it or a preset
    // goes there.
    gCFolderRef userFolder;
    if (userRoot.GetChildFolder(name, userFolder) != 0)
        return nullptr;
    auto* collection = new CQK3ResourceCollection;
    // The categories are the sub-folders; the tool's folder itself is none.
    collection->m_fRootIsCategory = 0;
    // Set up comes before Add, so the list never holds a collection whose setup failed. Until Add
    // succeeds this method owns the object and must delete it.
    if (collection->SetupCollection(id, this, &appFolder, &userFolder, 0, -1) != 0 ||
        m_aCollections.Add(collection) != 0)
    {
        delete collection;
        return nullptr;
    }
    (void)collection->SetValidityProc(&IsObjectValid);
    (void)collection->SetSelectItemProc(&SelectCollectionItem);
    return collection;
}

CQK3ResourceCollection* CQK3PresetManager::Collection(long index) const
{
    return index >= 0 && index < m_aCollections.GetSize() ? m_aCollections[index] : nullptr;
}

long CQK3PresetManager::IsObjectValid(gCFile* file, CQK3ResourceCategory*)
{
    return CQK3ToolPreset::IsPresetFile(file) ? 1 : 0;
}

long CQK3PresetManager::SelectCollectionItem(CQK3ResourceCollection* collection, long categoryID, long index)
{
    // A missing collection, category or file all end in the same null and are answered 6.
    CQK3ResourceCategory* category = collection ? collection->CategoryByUID(categoryID) : nullptr;
    gCFRef* file = category ? category->ObjectFileByIndex(index) : nullptr;
    if (!file)
        return 6;
    CQK3ToolPreset preset;
    long r = preset.PreparePreset(file);
    if (r == 0)
        r = preset.ActivatePreset();
    // A preset that cannot be prepared or applied is told to the user, and the answer is still 0.
    if (r)
        Report(r, kNotActivatedText);
    return 0;
}

long CQK3PresetManager::ApplyPreset(CQK3ResourceCollection* collection, long categoryID, CQK3ToolPreset& preset)
{
    // The choice is noted before the preset is applied, so it is noted even when applying then
    // fails. Without a collection the preset is only applied.
    if (collection)
        (void)collection->UpdateSelectedItemData(categoryID, preset.m_pFileRef);
    return preset.ActivatePreset();
}

gCString CQK3PresetManager::SelectedPresetFile(long toolCommand)
{
    // The collection is made if need be, since the remembered choice is asked of it.
    CQK3ResourceCollection* collection = GetCollectionForTool(toolCommand, 1);
    return collection ? collection->LastItem() : gCString();
}

long CQK3PresetManager::ForgetSelectedPreset(long toolCommand)
{
    // No collection is made just to clear its choice; the same goes for the rescan below.
    if (CQK3ResourceCollection* collection = GetCollectionForTool(toolCommand, 0))
        (void)collection->ClearSelectedItemData(1);
    return 0;
}

long CQK3PresetManager::RescanToolPresets(long toolCommand)
{
    if (CQK3ResourceCollection* collection = GetCollectionForTool(toolCommand, 0))
        (void)collection->RescanCollection();
    return 0;
}

// ---------------------------------------------------------------------------
// Categories, folders, imports

long CQK3PresetManager::AddCategory(const gCString& name)
{
    CQK3ResourceCollection* collection = GetCollectionForTool(ServedToolCommand(), 1);
    if (!collection)
        return 24;
    const long categoryID = collection->CategoryUIDByName(name);
    // The name counts as taken only when the category is found and has an id other than -1. The
    // existing category is then selected in the pane instead of being added again.
    if (collection->CategoryByName(name) && categoryID != -1)
    {
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        // Only a visible tool presets pane is switched. Without one there is nothing to show, and
        // the answer is still 0.
        if (CQK3PaneFace* pane = ui ? ui->GetPanel(kPresetsPanel, nullptr, 0, nullptr) : nullptr)
            if (auto* presetsPane = dynamic_cast<CQK3ToolPresetsPane*>(pane); presetsPane && pane->Visible())
                (void)presetsPane->SelectCategory(collection->ID(), categoryID, 1, collection);
        return 0;
    }
    return collection->AddCategory(name, 0);
}

long CQK3PresetManager::ShowUserPresetsFolder()
{
    CQK3ResourceCollection* collection = GetCollectionForTool(ServedToolCommand(), 1);
    if (!collection || !collection->UserFolder())
        return 24;
    // The folder may not exist yet, because GetCollectionForTool leaves the user's folder unmade.
    // It is created through a copy of the reference, just before it is opened.
    gCFolderRef folder(*collection->UserFolder());
    if (!folder.Exists() && folder.Create() != 0)
    {
        Report(24, kNoFolderText);
        return 0;
    }
    if (long r = folder.Browse())
        Report(r, kNoFolderText);
    return 0;
}

long CQK3PresetManager::ImportPresetToCategory(long categoryID)
{
    CQK3ResourceCollection* collection = GetCollectionForTool(ServedToolCommand(), 1);
    if (!collection)
        return 24;
    CQK3ResourceCategory* category = collection->CategoryByUID(categoryID);
    if (!category)
        return 0;
    // A manager given through SetFileLocations takes precedence over the application's own.
    CQK3FileLocationManager* locations = m_pLocations ? m_pLocations : presets::FileLocations();
    gCFRef chosen;
    const long asked = locations ? locations->GetFileReferenceForID(kFileKind, 1, &chosen, gCString(), 0) : 24;
    // An answer of 2 ends the import without a message; other failures are reported.
    if (asked == 2)
        return 0;
    if (asked || !chosen.Exists())
    {
        // The dialog can answer 0 and still name a file that does not exist, which is told as 16.
        Report(asked ? asked : 16, kNotChosenText);
        return 0;
    }
    gCFolderRef* folder = category->CategorySynonym(1);
    if (!folder)
    {
        Report(24, kNoFolderText);
        return 0;
    }
    // The copy never replaces a file, on disk or in the category's list.
    gCFRef destination;
    // The full name is tested on disk and the file name in the category's list, so a preset known
    // to the list blocks the import even when no such file is on disk.
    if (folder->GetFileRef(chosen.FullName(), destination) != 0 || destination.Exists() ||
        category->ObjectFileByName(chosen.FileName()))
    {
        Report(16, kCopyExistsText);
        return 0;
    }
    CQK3ToolPreset preset;
    // The preset is read before anything is copied, so a file that cannot be read never reaches
    // the category. The read also supplies the tool command tested next.
    if (long r = preset.ReadPreset(&chosen, 1))
    {
        Report(r, kReadFailedText);
        return 0;
    }
    const long served = ServedToolCommand();
    // Both commands are compared as 32 bits, so a sign-extended one still matches. A preset of
    // another tool is refused with that tool's name in the message.
    if (uint32_t(preset.m_nToolCommand) != uint32_t(served))
    {
        gCString text = TableText(kOtherToolText);
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            text += ui->GetLocalisedStringForCommandID(long(uint32_t(preset.m_nToolCommand)));
        text += u'.';
        ReportError(6, text);
        return 0;
    }
    if (long r = gCFileIO::FileCopy(chosen, destination, 1))
    {
        Report(r, kCopyFailedText);
        return 0;
    }
    (void)category->InitialiseCategoryContents(1);
    return 0;
}

// ---------------------------------------------------------------------------
// New presets

long CQK3PresetManager::CreatePreset(CQK4CreatePresetData* request, long overwrite, gCFRef* made)
{
    if (!request)
        return 6;
    // The tool is fixed once here, so that the collection and the kPresetAdded message at the end
    // speak of the same one.
    const long tool = ServedToolCommand();
    CQK3ResourceCollection* collection = GetCollectionForTool(tool, 1);
    if (!collection)
    {
        Report(6, kNoFolderText);
        return 0;
    }
    CQK3ResourceCategory* category = collection->CategoryByName(request->m_csCategory);
    if (!category)
    {
        (void)collection->AddCategory(request->m_csCategory, 0); // a refusal leaves it missing
        // The second lookup, not the answer of AddCategory, decides whether there is a category to
        // write to.
        category = collection->CategoryByName(request->m_csCategory);
    }
    gCFolderRef* folder = category ? category->CategorySynonym(1) : nullptr;
    if (!folder)
    {
        Report(6, kNoFolderText);
        return 0;
    }
    const gCString suffix = TableText(kSuffixText);
    // Tested before the name is touched, so a missing suffix leaves the request as it came.
    if (suffix.IsEmpty())
    {
        Report(6, kNoSuffixText);
        return 0;
    }
    // This changes the caller's own request, so its name must be set afresh before it is used for
    // another preset.
    request->m_csName += suffix;
    gCFRef file;
    if (folder->GetFileRef(request->m_csName, file) != 0 || !file.IsValid() || (!overwrite && file.Exists()))
    {
        // The message is in two parts with the taken name between them.
        gCString text = presets::Field(kNameTakenText, 0);
        text += file.IsValid() ? file.FileName() : request->m_csName;
        text += presets::Field(kNameTakenText, 1);
        ReportError(6, text);
        return 0;
    }
    // Filled in before the write, so it names the file even when the write then fails; as the
    // answer is 0 both ways, it does not prove that a preset was made.
    if (made)
        *made = file;
    // The failure has already been told. On success the category is refreshed before kPresetAdded
    // goes out, so that whoever receives the message can find the new preset in it.
    if (WriteNewPreset(*request, file) != 0)
        return 0;
    (void)category->InitialiseCategoryContents(0);
    (void)SetUIData(kPresetAdded, category, int64_t(uint32_t(tool)));
    return 0;
}

// The new file replaces an old one of the name only once it is complete:
// a write that fails leaves the old preset as it was.
long CQK3PresetManager::WriteNewPreset(CQK4CreatePresetData& request, gCFRef& file)
{
    gCFile out;
    if (long r = gCFileIO::InitSaveFile(out, file, nullptr, 2))
    {
        Report(r, kCopyFailedText);
        return r;
    }
    CQK3ToolPreset preset;
    // A failed icon skips the write but still goes through the Discard below, since the output
    // file is already open.
    long r = preset.SetIcon(request.m_pIcon);
    preset.m_fApplyColour = request.m_fApplyColour;
    preset.m_fApplySize = request.m_fApplySize;
    if (r == 0)
        r = preset.WritePreset(&out, nullptr);
    if (r)
    {
        (void)out.Discard(); // the old file stays; the write's failure is the one told
        Report(r, kWriteFailedText);
        return r;
    }
    // The preset counts as written only once Close answers 0, so its failure is told like that of
    // the write itself.
    if ((r = out.Close()) != 0)
    {
        Report(r, kWriteFailedText);
        return r;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Listing

long CQK3PresetManager::GetPresetsForTool(long toolCommand, long categoryID, gCArray<CQK3ToolPreset*>* presets)
{
    // Here -1 means the current tool, whereas GetCollectionForTool would take it for the served
    // one.
    if (toolCommand == -1)
        toolCommand = CurrentToolCommand();
    CQK3ResourceCollection* collection = GetCollectionForTool(toolCommand, 1);
    CQK3ResourceCategory* category = collection ? collection->CategoryByUID(categoryID) : nullptr;
    // Leaving here keeps the served tool as it was, since it changes only at the end of the
    // method.
    if (!category || !presets)
        return 0;
    const long count = category->ObjectCount();
    for (long k = 0; k < count; ++k)
    {
        gCFRef* file = category->ObjectFileByIndex(k);
        // The list may name files that have since gone or are no presets; they are passed over
        // without a message.
        if (!file || !file->Exists() || !CQK3ToolPreset::IsPresetFile(file))
            continue;
        auto* preset = new CQK3ToolPreset;
        // Whatever the reason, a preset that cannot be prepared is told as 16, and one the array
        // cannot take as 5.
        long r = preset->PreparePreset(file) ? 16 : 0;
        if (r == 0 && presets->Add(preset) != 0)
            r = 5;
        if (r)
        {
            // The array has not taken this preset, so it is deleted here. Those added earlier stay
            // with the caller, and the listing stops short.
            delete preset;
            Report(r, kListFailedText);
            break;
        }
    }
    // Listing a tool makes it the served one, so a later AddCategory, ImportPresetToCategory or
    // CreatePreset works on the tool whose presets were last listed.
    m_nPresetToolCommand = int32_t(uint32_t(toolCommand));
    return 0;
}

CQK3ToolPreset* CQK3PresetManager::GetPresetForFileReference(gCFRef* file)
{
    if (!file || !file->Exists())
        return nullptr;
    auto* preset = new CQK3ToolPreset;
    if (preset->PreparePreset(file) != 0)
    {
        delete preset;
        return nullptr;
    }
    return preset;
}

CQK3ToolPresetFace* CQK3PresetManager::GetPresetForFileReference(const gCFRef& file)
{
    // The pointer overload wants a reference it may change, so it gets a local copy. The new
    // preset is the caller's to delete.
    gCFRef copy(file);
    return GetPresetForFileReference(&copy);
}

long CQK3PresetManager::PresetCount()
{
    // Counts for the current tool, which need not be the served one.
    CQK3ResourceCollection* collection = GetCollectionForTool(CurrentToolCommand(), 1);
    return collection ? collection->ObjectCount() : 0;
}

// ---------------------------------------------------------------------------
// Messages and the toolbox

long CQK3PresetManager::ProcessData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgSelectTool:
        // The value carries a tool type id, not a command, so it is mapped first. Selecting a tool
        // thus overrides whatever tool a listing had made the served one.
        m_nPresetToolCommand = int32_t(uint32_t(CQK3UIManager::ToolCommandFromToolID(long(int32_t(value)))));
        return 0;
    case msgWritePersistentData:
        // For this message the value is the stream's address.
        return WritePersistencyData(reinterpret_cast<gCStream*>(intptr_t(value)));
    case msgPopupMenuChoice:
        // The menu id travels in the data pointer itself, which must not be dereferenced, and the
        // chosen item in the value.
        return HandlePopupSelection(long(intptr_t(data)), long(int32_t(value)));
    default:
        return 0;
    }
}

long CQK3PresetManager::AddPresetToToolbox()
{
    const long tool = CurrentToolCommand();
    CQK3ResourceCollection* collection = GetCollectionForTool(tool, 1);
    // With no preset chosen for the tool there is nothing to add, and the call ends without a
    // message.
    if (!collection || collection->LastItem().IsEmpty())
        return 0;
    gCFRef file(collection->LastItem());
    CQK3ToolPreset preset;
    (void)preset.ReadPreset(&file, 1); // a preset that cannot be read still names its file
    CQK4CreatePresetData request(preset.Name(), collection->LastCategory(), preset.m_pIcon, preset.m_fApplySize,
                                 preset.m_fApplyColour);
    CQK4ToolboxFace* toolbox = CQK4ToolboxFace::Installed();
    // A missing toolbox is told in the same way as one that refuses the preset.
    if (!toolbox || toolbox->AddPresetObject(request, tool) != 0)
        Report(24, kToolboxRefusedText);
    return 0;
}
