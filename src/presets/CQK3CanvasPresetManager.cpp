/*
 * Keeps two collections of files, canvas presets and paper grains, each drawn from a shipped and a
 * user folder, and carries their contents to and from the painting. Set-up must succeed before the
 * collections can be used, and code that finds none either answers with a code or does nothing.
 * The painting is reached through backbone get and set messages: a preset, grain or pattern is
 * decoded into a local object, checked, then sent by address. Importing checks the chosen file,
 * copies it under a free name, then refreshes the category and tells the UI. The popup menu and
 * the default canvas are state held between calls; messages arriving in ProcessData deliver the
 * menu's choice and the request to save.
 */
#include "CQK3CanvasPresetManager.h"

#include <memory>

#include "CAppBase.h"
#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK3CanvasPreset.h"
#include "CQK3FileLocationManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PersistencyManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CStartupUIManager.h"
#include "CTextList.h"
#include "CVTLApp.h"
#include "CollectionPaths.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCArray.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStringTable.h"

namespace
{
using presets::Report;
using presets::StartupUI;
using presets::TableText;

// Messages and commands carry pointers as 64-bit integers. Only the address travels, so the object
// must stay alive until the call returns.
int64_t AddressOf(const void* p)
{
    return presets::At(p);
}

// Decodes a picture whose header tells a size the readers take. 0, or 16.
long ReadPicture(gCStream& stream, CImageBase& image)
{
    // The size is taken from the header and checked before decoding, so a picture beyond the limit
    // is refused without its pixels being read. The order of the tests matters: width and height
    // hold real values only after GetImageSize has answered 0.
    int32_t width = 0, height = 0;
    if (!gCImageIO::IsImage(stream) || gCImageIO::GetImageSize(stream, width, height) != 0 ||
        !gCImageIO::WithinSizeLimit(width, height))
        return 16;
    if (long r = gCImageIO::ReadImage(stream, &image))
        return r;
    // A reader that answers 0 but leaves no pixels still counts as a failure.
    return image.HasPixels() ? 0 : 16;
}
} // namespace

CQK3CanvasPresetManager::CQK3CanvasPresetManager() = default;

CQK3CanvasPresetManager::~CQK3CanvasPresetManager() = default;

// A locator set on the manager wins over the startup UI's. The result can be null, which the
// callers turn into the failure code 24.
CQK3FileLocationManager* CQK3CanvasPresetManager::FileLocations() const
{
    if (m_pLocations)
        return m_pLocations;
    CStartupUIManager* ui = StartupUI();
    return ui ? ui->FileLocationManager() : nullptr;
}

// Same choice as for the file locations: the manager's own store first, then the startup UI's, or
// null when neither is there.
CQK3PersistencyManager* CQK3CanvasPresetManager::Store() const
{
    if (m_pStore)
        return m_pStore;
    CStartupUIManager* ui = StartupUI();
    return ui ? ui->PersistencyManager() : nullptr;
}

// --- Set-up ---

long CQK3CanvasPresetManager::MakeCollection(long fileKind, long (*valid)(gCFile*, CQK3ResourceCategory*),
                                             long record, std::unique_ptr<CQK3ResourceCollection>& made)
{
    // Emptied first and filled only after the whole set-up has succeeded, so the caller gets
    // either a working collection or null, and never a half-built one.
    made.reset();
    auto collection = std::make_unique<CQK3ResourceCollection>();
    // The shipped folder is required: failing to get it ends the set-up, unlike the user folder
    // below.
    gCFolderRef shipped;
    if (long r = CQK3FileLocationManager::GetAppFolderForID(fileKind, &shipped, 1))
        return r;
    gCFolderRef user;
    // Without a user folder the shipped one still serves.
    (void)CQK3FileLocationManager::GetUserFolderForID(fileKind, &user, 1);
    // The categories are the folders under the roots, never a root itself.
    collection->m_fRootIsCategory = 0;
    (void)collection->SetValidityProc(valid);
    if (long r = collection->SetupCollection(0, this, &shipped, &user, 0, record))
        return r;
    made = std::move(collection);
    return 0;
}

// Stops at the first failure and returns its code. If the grains fail, the presets are already in
// place but the saved default canvas has not been read.
long CQK3CanvasPresetManager::SetupManager()
{
    if (long r = MakeCollection(kPresetFileKind, &IsObjectValid, kPresetCollectionRecord, m_pPresets))
        return r;
    if (long r = MakeCollection(kGrainFileKind, &IsGrainValid, kGrainCollectionRecord, m_pGrains))
        return r;
    gCMemFile saved;
    CQK3PersistencyManager* store = Store();
    // A missing store, a failed read and an empty record all mean there is no saved default. The
    // empty record is what PersistCanvasPresetInfo writes when none is set.
    if (store && store->GetPersistedData(long(kDefaultCanvasRecord), AddressOf(&saved)) == 0 && saved.Length() > 0)
    {
        m_pDefaultCanvas = std::make_unique<CQK3CanvasPreset>();
        // A damaged default canvas is dropped quietly: new paintings then
        // start from the built-in paper.
        if (m_pDefaultCanvas->InitialiseFromPresetFile(&saved, gCString()) != 0)
            m_pDefaultCanvas.reset();
    }
    return 0;
}

// A file counts as a preset when its first string equals the header text, ignoring case and any
// blanks, tabs or line ends around it. Without a header text all files are refused, since
// otherwise a file starting with a blank string would match.
long CQK3CanvasPresetManager::IsObjectValid(gCFile* file, CQK3ResourceCategory*)
{
    const gCString header = CQK3CanvasPreset::HeaderText();
    if (!file || header.IsEmpty())
        return 0;
    gCString read;
    if (file->ReadString(read) != 0)
        return 0;
    read.Trim(gCString(u" \t\r\n"));
    return gCString::CompareStringsNoCase(read, header) == 0 ? 1 : 0;
}

// Looks only at whether the file is an image. Its size and pixels are tested later, in
// ReadPicture, so a listed grain can still fail to load.
long CQK3CanvasPresetManager::IsGrainValid(gCFile* file, CQK3ResourceCategory*)
{
    return file && gCImageIO::IsImage(*file) ? 1 : 0;
}

long CQK3CanvasPresetManager::RescanGrains()
{
    return m_pGrains ? m_pGrains->RescanCollection() : 0;
}

long CQK3CanvasPresetManager::RescanCanvasPresets()
{
    return m_pPresets ? m_pPresets->RescanCollection() : 0;
}

// Answers 2 when nothing matches, leaving the caller's reference as it was. If several grains
// share the name, the first one found is taken.
long CQK3CanvasPresetManager::FindGrainFile(const gCString& name, gCFRef& file)
{
    if (!m_pGrains)
        return 2;
    gCArray<gCFRef*> found;
    if (m_pGrains->FindItemsWithName(name, &found) != 0 || found.GetSize() == 0 || !found[0])
        return 2;
    file = *found[0];
    return 0;
}

// --- Presets ---

long CQK3CanvasPresetManager::ReadPresetFile(const gCFRef* file, CQK3CanvasPreset* preset)
{
    if (!file || !preset)
        return 6;
    // Read into a local preset first, so a failure leaves the caller's preset unchanged.
    CQK3CanvasPreset read;
    if (long r = read.InitialiseFromPresetFile(file))
        return r;
    *preset = read;
    return 0;
}

// Always returns 0: failures are reported to the user here, so a caller can't tell from the result
// whether the preset took effect.
long CQK3CanvasPresetManager::ActivatePreset(const gCFRef* file, long value)
{
    CQK3CanvasPreset preset;
    gCFRef ref;
    bool loaded = false;
    if (file)
    {
        // The copy outlives this block because its path later becomes the preset name sent to the
        // painting. A null file skips all this and ends in the same report as an unreadable one.
        ref = *file;
        gCFile stream;
        loaded = stream.Open(&ref, 1) == 0 && preset.LoadPreset(&stream) == 0;
    }
    if (!loaded)
    {
        Report(6, kApplyFailedText);
        return 0;
    }
    CCanvasInfo info = preset.CanvasInfo();
    info.m_csPresetName = ref.Reference();
    // Points into the local preset, so the paper is valid only while this function runs.
    info.m_pColouredPaper = &preset.ColouredPaperInfo();
    if (SetBackboneData(msgCanvasInfo, &info, value) != 0)
        Report(6, kApplyFailedText);
    return 0;
}

// Missing settings or paper are taken from the current painting. Returns 24 when the collection,
// category or folder is missing; after that it returns 0, even for a failed write, which is
// reported instead.
long CQK3CanvasPresetManager::AddPreset(long categoryID, const CCanvasInfo* info, const CColouredPaperInfo* paper,
                                        const gCFRef* target)
{
    CCanvasInfo localInfo;
    if (!info)
    {
        (void)GetBackboneData(msgCanvasInfo, &localInfo, -1); // no painting: the default settings
        info = &localInfo;
    }
    // Starts as the default paper, so it holds usable values even if the query below, whose result
    // is ignored, fills in nothing.
    CColouredPaperInfo localPaper = CColouredPaperInfo::m_cpDefaultColouredPaper;
    if (!paper)
    {
        (void)GetBackboneData(msgColouredPaper, this, AddressOf(&localPaper));
        paper = &localPaper;
    }
    if (!m_pPresets)
        return 24;
    // -1 stands for the first category; any other value is looked up as a UID.
    CQK3ResourceCategory* category =
        categoryID == -1 ? m_pPresets->CategoryByIndex(0) : m_pPresets->CategoryByUID(categoryID);
    gCFolderRef* folder = category ? category->CategorySynonym(1) : nullptr;
    if (!folder)
        return 24;

    gCFRef chosen;
    if (target)
        chosen = *target;
    else
    {
        // If the string table has neither text, the proposed name is "Canvas" plus ".cpr", that is
        // "Canvas.cpr".
        gCString name = TableText(kDefaultNameText);
        if (name.IsEmpty())
            name = gCString(u"Canvas");
        const gCString extension = TableText(kExtensionText);
        name += extension.IsEmpty() ? gCString(u".cpr") : extension;
        CQK3FileLocationManager* locations = FileLocations();
        const long asked = locations ? locations->GetFileReferenceForID(kPresetFileKind, 0, &chosen, name, 0) : 24;
        // Answer 2 ends quietly with nothing written; any other nonzero answer is reported.
        if (asked == 2)
            return 0;
        if (asked)
        {
            Report(16, kAddFailedText);
            return 0;
        }
    }
    // After a successful write the category's contents are set up again before kPresetAdded goes
    // out, so listeners are told only once the category has been refreshed.
    CQK3CanvasPreset preset;
    if (preset.InitialiseFromCanvasInfo(info, paper) != 0 || preset.CreatePreset(chosen) != 0)
    {
        Report(16, kAddFailedText);
        return 0;
    }
    (void)category->InitialiseCategoryContents(0);
    (void)SetUIData(kPresetAdded, this, category->UID());
    return 0;
}

long CQK3CanvasPresetManager::ImportPreset(long category)
{
    return ImportInto(m_pPresets.get(), category, kPresetFileKind, false);
}

long CQK3CanvasPresetManager::AddNewGrain(long category)
{
    return ImportInto(m_pGrains.get(), category, kGrainFileKind, true);
}

// Shared by presets and grains; the flag selects the file test and the message sent at the end.
// Only a missing category gives 24. Later failures are reported and return 0, as does a cancelled
// choice.
long CQK3CanvasPresetManager::ImportInto(CQK3ResourceCollection* collection, long categoryID, long fileKind,
                                         bool grains)
{
    CQK3ResourceCategory* category = collection ? collection->CategoryByUID(categoryID) : nullptr;
    if (!category)
        return 24;
    CQK3FileLocationManager* locations = FileLocations();
    gCFRef chosen;
    const long asked = locations ? locations->GetFileReferenceForID(fileKind, 1, &chosen, gCString(), 0) : 24;
    if (asked == 2)
        return 0;
    if (asked)
    {
        Report(16, kAddFailedText);
        return 0;
    }
    {
        // The type is checked before anything is copied, so a file of the wrong kind never reaches
        // the category's folder. The file is closed again before the copy opens it.
        gCFile file;
        if (file.Open(&chosen, 1) != 0)
        {
            Report(16, kAddFailedText);
            return 0;
        }
        const bool fits = grains ? gCImageIO::IsImage(file) : CQK3CanvasPreset::FileIsCanvasPreset(&file);
        (void)file.Close(); // read only
        if (!fits)
        {
            Report(16, kWrongFileText);
            return 0;
        }
    }
    gCFolderRef* folder = category->CategorySynonym(1);
    if (!folder || !gCFileIO::Verify(*folder))
    {
        Report(16, kAddFailedText);
        return 0;
    }
    // Never over a file of that name: a name that is taken is numbered.
    if (CopyNumberedInto(chosen, *folder) != 0)
    {
        Report(16, kAddFailedText);
        return 0;
    }
    (void)category->InitialiseCategoryContents(0);
    (void)SetUIData(grains ? kGrainAdded : kPresetAdded, this, category->UID());
    return 0;
}

// Copies under a temporary name, then renames. For a free name "Linen.png" the bytes go to
// ".Linen.png.part", which becomes "Linen.png" once complete. Returns 6 for an unacceptable name
// and 16 for other failures.
long CQK3CanvasPresetManager::CopyNumberedInto(gCFRef& source, gCFolderRef& folder)
{
    const gCString name = source.FullName();
    // The name is joined to the folder's path as plain text below, so it must be a plain file
    // name.
    if (!CollectionPaths::IsSafeName(name))
        return 6;
    gCString place = folder.Reference();
    // Also protects the next test, which would otherwise index the character at -1.
    if (place.IsEmpty())
        return 16;
    // Adds the separator only when it is missing: "/Grains" and "/Grains/" both lead to
    // "/Grains/Linen.png".
    if (place[place.GetLength() - 1] != u'/')
        place += u"/";
    gCFRef target(place + name);
    if (CQK3ResourceCategory::GenerateUniqueReference(target) == 24)
        return 16;
    // A hidden name the collection does not list while the bytes arrive; an
    // interrupted copy never stands under the file's name.
    gCString partName = u".";
    // Uses the target's name rather than the source's, because GenerateUniqueReference may have
    // numbered it.
    partName += target.FullName();
    partName += u".part";
    gCFRef part(place + partName);
    // The temporary name is made unique too, so a part file left by an interrupted copy is not in
    // the way.
    if (CQK3ResourceCategory::GenerateUniqueReference(part) == 24 || gCFileIO::FileCopy(source, part, 1) != 0)
        return 16;
    // The rename never replaces: a file that took the name meanwhile stays.
    if (gCFileIO::FileMove(part, target) != 0)
    {
        (void)gCFileIO::FileDelete(part);
        return 16;
    }
    return 0;
}

// --- The painting's grain and pattern ---

long CQK3CanvasPresetManager::ClearCanvasGrain()
{
    CCanvasInfo info;
    if (GetBackboneData(msgCanvasInfo, &info, -1) == 0)
    {
        // The info was read from the painting first, so its other settings go back as they were
        // and only the grain is removed.
        info.m_imPaperTexture = nullptr;
        (void)SetBackboneData(msgCanvasInfo, &info, -1); // the painting tells its own failures
    }
    return 0;
}

// Returns 0 without doing anything when the painting gives no info, and 16 when it refuses the new
// grain.
long CQK3CanvasPresetManager::ApplyGrain(CImage8* grain)
{
    CCanvasInfo info;
    if (GetBackboneData(msgCanvasInfo, &info, -1) != 0)
        return 0;
    info.m_imPaperTexture = grain;
    // The painting keeps a copy of its own; the grain is the caller's.
    return SetBackboneData(msgCanvasInfo, &info, -1) ? 16 : 0;
}

// Folds all failures into 16, whether the file is missing, won't open or can't be decoded.
long CQK3CanvasPresetManager::ReadGrainImage(const gCFRef& file, CImage8& grain)
{
    gCFRef ref(file);
    gCFile stream;
    if (!ref.Exists() || stream.Open(&ref, 1) != 0)
        return 16;
    const long r = ReadPicture(stream, grain);
    (void)stream.Close(); // read only
    return r ? 16 : 0;
}

// Leaves telling the user to the caller: 6 for a null file, 16 for a failed read or a refused
// grain. The stream form below reports by itself.
long CQK3CanvasPresetManager::LoadCanvasGrain(const gCFRef* file)
{
    if (!file)
        return 6;
    CImage8 grain;
    if (ReadGrainImage(*file, grain) != 0)
        return 16;
    return ApplyGrain(&grain);
}

// Works in two ways. With a stream it decodes and applies the grain; without one it asks the user
// for a file and issues a command that carries the opened stream.
long CQK3CanvasPresetManager::LoadCanvasGrain(gCStream* stream)
{
    if (stream)
    {
        // The grain goes to the painting as the file form gives it.
        CImage8 grain;
        if (ReadPicture(*stream, grain) != 0 || ApplyGrain(&grain) != 0)
            Report(16, kWrongFileText);
        return 0;
    }
    CQK3FileLocationManager* locations = FileLocations();
    gCFRef chosen;
    const long asked = locations ? locations->GetFileReferenceForID(kGrainFileKind, 1, &chosen, gCString(), 0) : 24;
    if (asked == 2)
        return 0;
    gCFile file;
    // The tests run in order, so the file is opened only if one was chosen. The rewind comes last,
    // after the image check has read from the stream, so the command receives it at its start.
    if (asked || file.Open(&chosen, 1) != 0 || !gCImageIO::IsImage(file) || file.SetFilePos(0) != 0)
    {
        Report(16, kWrongFileText);
        return 0;
    }
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    // The cast comes before the address is taken because the receiver gets a bare integer, and
    // must find the gCStream part of the object behind it. The file is local, so the stream can't
    // be used after this call returns.
    return ui ? ui->ExecuteCommand(kLoadGrainFromStream, AddressOf(static_cast<gCStream*>(&file)), this, 1) : 0;
}

long CQK3CanvasPresetManager::ClearCanvasPattern()
{
    // The message carries the address of an image pointer, so clearing means sending the address
    // of a null pointer, not a null value.
    CImage* none = nullptr;
    (void)SetBackboneData(msgColouredPaperImage, this, AddressOf(&none)); // the painting tells its own failures
    return 0;
}

// The info is built around the local paper, and only the paper is sent back, with its image
// replaced. Returns 0 with nothing changed when the painting gives no info, and 16 when it refuses
// the paper.
long CQK3CanvasPresetManager::ApplyPattern(CImage* pattern)
{
    CColouredPaperInfo paper = CColouredPaperInfo::m_cpDefaultColouredPaper;
    CCanvasInfo info(&paper);
    if (GetBackboneData(msgCanvasInfo, &info, -1) != 0)
        return 0;
    paper.m_imImage = pattern;
    // The painting copies the picture; it stays the caller's.
    return SetBackboneData(msgColouredPaper, this, AddressOf(&paper)) ? 16 : 0;
}

long CQK3CanvasPresetManager::LoadCanvasPattern(const gCFRef* file)
{
    if (!file)
        return 6;
    gCFRef ref(*file);
    gCFile stream;
    if (!ref.Exists() || stream.Open(&ref, 1) != 0 || !gCImageIO::IsImage(stream))
        return 16;
    CImage pattern;
    if (long r = ReadPicture(stream, pattern))
        return r;
    (void)stream.Close(); // read only
    return ApplyPattern(&pattern);
}

// Unlike the grain's stream form, a null stream is an error, 6, and not a request to ask the user.
// Failures are returned and not reported.
long CQK3CanvasPresetManager::LoadCanvasPattern(gCStream* stream)
{
    if (!stream)
        return 6;
    CImage pattern;
    if (long r = ReadPicture(*stream, pattern))
        return r;
    return ApplyPattern(&pattern);
}

// --- The menu ---

long CQK3CanvasPresetManager::DoCanvasPresetPopupMenu(long listID, gCCmdTarget* receiver)
{
    // The list and the collection's menus are built afresh for each showing, so those of the last
    // one are dropped first.
    m_pPopupList.reset();
    if (m_pPresets)
        (void)m_pPresets->ClearCollectionMenus();
    // The menus' own resource file first, then the application's.
    auto* commands = dynamic_cast<CQK3UIManager*>(CQK3UIManagerFace::Current());
    std::unique_ptr<CTextList> list;
    if (commands)
        list.reset(CTextList::CreateFromRes(int32_t(listID), &commands->MenuResourceFile(),
                                            commands->MenuResourceIndex(), commands->CommandStrings()));
    if (!list)
        list.reset(CTextList::CreateFromRes(int32_t(listID), nullptr, nullptr,
                                            CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr));
    if (!list)
        return 24;
    if (m_pPresets && m_pPresets->GenerateCollectionMenu(list.get()) != 0)
        return 24;
    // Kept in the manager because the menu info holds only a raw pointer to it, and because
    // ProcessData uses it to recognise the menu's answer. The receiver is not owned.
    m_pPopupList = std::move(list);
    m_pPopupTarget = receiver;
    m_nPopupMenuID = listID;
    CQK3MenuInfo info;
    info.m_nTextListID = int32_t(listID);
    info.m_pTextList = m_pPopupList.get();
    info.m_nMenuID = int32_t(listID);
    // Both items need a default canvas, so they are disabled while none is set.
    if (!m_pDefaultCanvas)
        info.m_aDisabled = {kApplyDefaultItem, kBuiltInDefaultItem};
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    return menus ? menus->DoPopupMenu(&info, this) : 0;
}

// A choice from the main menu is passed on as menu and item numbers; one from a category's menu is
// first turned into its file. Returns 2 in either case.
long CQK3CanvasPresetManager::HandlePopupSelection(long menuID, long itemID)
{
    gCCmdTarget* receiver = m_pPopupTarget;
    if (menuID == m_nPopupMenuID)
    {
        if (receiver)
            (void)receiver->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(menuID)), itemID,
                                        1);
    }
    else if (m_pPresets)
    {
        // Category menus and their items are numbered 100 above the UIDs: menu 105, item 103 means
        // item 3 of category 5.
        gCFRef* file = m_pPresets->ItemByUID(menuID - 100, itemID - 100);
        if (file && receiver)
            (void)receiver->ProcessData(msgCanvasPresetFileChosen, static_cast<gCCmdTarget*>(this), AddressOf(file),
                                        1);
    }
    if (m_pPresets)
        (void)m_pPresets->ClearCollectionMenus();
    return 2;
}

// --- The default canvas ---

long CQK3CanvasPresetManager::SetDefaultCanvas(const CQK3CanvasPreset* preset)
{
    // Null removes the default canvas. Otherwise the manager fills a preset of its own and does
    // not keep the caller's pointer.
    if (!preset)
    {
        m_pDefaultCanvas.reset();
        return 0;
    }
    // Passing the manager's own preset changes nothing, which avoids initialising it from itself.
    if (preset == m_pDefaultCanvas.get())
        return 0;
    if (!m_pDefaultCanvas)
        m_pDefaultCanvas = std::make_unique<CQK3CanvasPreset>();
    return m_pDefaultCanvas->InitialiseFromPreset(preset) ? 24 : 0;
}

long CQK3CanvasPresetManager::PersistCanvasPresetInfo(gCStream* stream)
{
    if (!stream)
        return 0;
    // Without a default canvas the record goes empty: the store carries
    // over the records nobody wrote, and would bring back the last run's.
    static const unsigned char kNothing = 0;
    // The length is 0, so kNothing only supplies an address and none of its bytes is meant to be
    // stored.
    if (!m_pDefaultCanvas)
        return gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kDefaultCanvasRecord), &kNothing, 0);
    // Collected in memory first, because the block writer needs the finished data and its length
    // in one call.
    gCMemFile records;
    if (long r = CQK3CanvasPreset::WritePersistencyData(&records, &m_pDefaultCanvas->CanvasInfo(),
                                                        &m_pDefaultCanvas->ColouredPaperInfo()))
        return r;
    if (!records.GetBlock() || !records.GetBlock()->m_pData)
        return 0;
    return gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kDefaultCanvasRecord),
                                                     records.GetBlock()->m_pData, records.Length());
}

long CQK3CanvasPresetManager::ProcessData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgPopupMenuChoice:
    {
        // Only a choice of the menu this manager showed.
        const long menu = long(reinterpret_cast<intptr_t>(data));
        // The menu is ours if it is the one last shown or if its number less 100 is the UID of a
        // preset category, the same offset HandlePopupSelection uses.
        const bool ours = m_pPopupList && (menu == m_nPopupMenuID ||
                                           (m_pPresets && m_pPresets->CategoryByUID(menu - 100)));
        return ours ? HandlePopupSelection(menu, long(value)) : 0;
    }
    case msgWritePersistentData:
        // The value carries the address of a gCStream; with a null one nothing is written.
        if (auto* stream = reinterpret_cast<gCStream*>(static_cast<intptr_t>(value)))
        {
            // Each record goes whatever became of the one before.
            (void)PersistCanvasPresetInfo(stream);
            if (m_pPresets)
                (void)m_pPresets->WritePersistencyData(stream);
            if (m_pGrains)
                (void)m_pGrains->WritePersistencyData(stream);
        }
        return 0;
    case msgTargetGone:
        // The pointer is only compared, never followed, because the object is going away.
        // Forgetting it keeps a later menu choice from being sent to it.
        if (data && data == static_cast<const void*>(m_pPopupTarget))
            m_pPopupTarget = nullptr;
        return 0;
    default:
        return 0;
    }
}
