// The sticker manager's registry: the collection of sheet files, scanning
// and registering them, the look-ups, and following files renamed, deleted
// or added by the user.
#include "CStickerManager.h"

#include <cstring>
#include <new>

#include "CAppBase.h"
#include "CImageBase.h"
#include "CQK3FileLocationManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManager.h"
#include "CTextList.h"
#include "CStartupUIManager.h"
#include "CStickerGun.h"
#include "CStickerSheet.h"
#include "CVTLApp.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "ShippedStickerSheets.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCProgress.h"
#include "gCStringTable.h"

namespace
{
// Gives an empty string when there is no application or string table, so callers that depend on a
// text must test for that.
gCString TableText(uint32_t id)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
            return table->GetString(id, 0);
    return gCString();
}

void Report(long code, uint32_t textID)
{
    ReportError(code, TableText(textID));
}

void SetSplash(long id)
{
    // An application of another type, or none, gives null here and the splash is left alone.
    if (auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp))
        (void)app->SetSplashString(id); // only a progress text
}

// A name for a file inside its folder: no separator, no NUL, not a step up.
bool IsPlainName(const gCString& name)
{
    if (name.IsEmpty() || name == u"." || name == u"..")
        return false;
    for (long i = 0; i < name.GetLength(); ++i)
        if (name[i] == u'/' || name[i] == 0)
            return false;
    return true;
}
} // namespace

CStickerManager::CStickerManager() = default;

CStickerManager::~CStickerManager() = default;

// ---------------------------------------------------------------------------
// Scanning

void CStickerManager::EnsureScanned()
{
    // The flag is set at the end of a scan even when no collection could be made, so a failed scan
    // is not repeated on every call. RescanSheets scans regardless of the flag.
    if (!m_fScanned)
        (void)ScanForStickerSheets(); // a collection that cannot be made leaves the registry empty
}

// Rebuilds the registry from nothing: it empties the list, makes or refreshes the collection, then
// offers every file of every category to AddStickerSheetFile. The answer is 0 whatever happened on
// the way, so callers must look at the registry to see what was found.
long CStickerManager::ScanForStickerSheets()
{
    gCProgress progress(100, gCString(), 1);
    SetSplash(long(kScanningSplashID));
    // Noted before anything changes, because registering a file can replace a sheet in the pool.
    // The notice goes out only if a document had sheets to begin with.
    const bool poolHeldSheets = !m_Lists.Pool().empty();
    m_Lists.ClearRegistry();
    (void)PopulateCategoryLists(); // told there
    if (m_pCollection)
    {
        const long categories = m_pCollection->CategoryCount();
        for (long c = 0; c < categories; ++c)
        {
            CQK3ResourceCategory* category = m_pCollection->CategoryByIndex(c);
            if (!category)
                continue;
            const long count = category->ObjectCount();
            for (long i = 0; i < count; ++i)
                (void)AddStickerSheetFile(category->ObjectFileByIndex(i),
                                          category->FolderForObject(i)); // a damaged file is not listed
        }
        if (poolHeldSheets)
            (void)SetBackboneData(msgStickerPoolRescanned, this, 0); // a notice
        SetSplash(-1);
    }
    m_fScanned = 1;
    return 0;
}

// The first successful call makes the collection; later calls only rescan it, so the folders are
// looked up and the callbacks set just once.
long CStickerManager::PopulateCategoryLists()
{
    const gCString folderName = TableText(kFolderTextID);
    // An empty text or one starting with a percent sign counts as a missing table entry, and
    // without the folder name nothing is set up.
    if (folderName.IsEmpty() || folderName[0] == u'%')
    {
        Report(24, kNoFolderTextID);
        return 24;
    }
    if (m_pCollection)
        return m_pCollection->RescanCollection();
    gCFolderRef shipped, user;
    if (long r = CQK3FileLocationManager::GetAppFolderForID(kFileKind, &shipped, 0))
        return r;
    (void)CQK3FileLocationManager::GetUserFolderForID(kFileKind, &user, 1); // the shipped folder still serves
    auto collection = std::make_unique<CQK3ResourceCollection>();
    (void)collection->SetValidityProc(&CStickerManager::IsObjectValid);
    (void)collection->SetSelectItemProc(&CStickerManager::SelectCollectionItem);
    // The collection is kept locally until its setup has succeeded. A failure destroys it and
    // leaves m_pCollection null, so the next scan tries again from the beginning.
    if (long r = collection->SetupCollection(0, this, &shipped, &user, 1, kPersistencyID))
        return r;
    m_pCollection = std::move(collection);
    return 0;
}

// Reads only the header, enough to list the sheet with its name, size and thumbnail; the sheet
// itself is loaded later, when a document needs it. A file that opens but has no readable header
// gives 16.
long CStickerManager::AddStickerSheetFile(gCFRef* file, gCFolderRef* folder)
{
    if (!file || !folder)
        return 6;
    CStickerSheet::CFileHeaderInfo info;
    {
        // The inner block closes the file before LoadSheet may need it further down.
        gCFile stream;
        if (long r = stream.Open(file, 1))
            return r;
        const long r = CStickerSheet::ReadDiskFileHeaderInfo(stream, info);
        (void)stream.Close(); // read only
        if (r)
        {
            // The header info holds its thumbnail as a plain pointer, so each early way out must
            // delete it. On success the sheet takes it over below.
            delete info.m_pThumbnail;
            return 16;
        }
    }
    if (m_Lists.RegistryFromID(info.m_aID))
        (void)SetUIData(msgStickerSheetIDRepeated, this, 0); // a notice; both files stay listed
    std::unique_ptr<CStickerSheet> sheet(new CStickerSheet);
    if (!sheet)
    {
        delete info.m_pThumbnail;
        return 5;
    }
    sheet->m_csCategoryName = folder->Name();
    sheet->m_csFileName = file->FileName();
    // The id is 16 raw bytes and may contain zeros, so it is copied and compared with memcpy and
    // memcmp, not as a string.
    std::memcpy(sheet->m_aID, info.m_aID, 16);
    sheet->m_ptSize = info.m_ptSize;
    sheet->m_pThumbnail.reset(info.m_pThumbnail);
    sheet->m_File = *file;
    // From here on the lists own the sheet, even when adding it fails, so it must not be deleted
    // here.
    CStickerSheet* added = sheet.release();
    if (m_Lists.AddToRegistry(added))
        return 0; // retired by the lists
    // A painting's own copy of this sheet gives way to the installed one.
    const auto& pool = m_Lists.Pool();
    // Looks for another object in the pool with the same id. HasID keeps sheets without an id from
    // being taken for copies of one another.
    for (size_t i = 0; i < pool.size(); ++i)
        if (pool[i] != added && std::memcmp(pool[i]->m_aID, added->m_aID, 16) == 0 && added->HasID())
        {
            // Loaded before the exchange, so a file that cannot be read leaves the document with
            // the copy it already has.
            if (added->LoadSheet())
                break; // the copy serves on
            // The notice carries both the old and the new sheet and is sent while the old one is
            // still in the pool, so that whoever holds the old pointer can change over before
            // ReplaceInPool takes it out.
            CStickerSheet* old = pool[i];
            (void)SetBackboneData(msgStickerSheetReplaced, old, int64_t(reinterpret_cast<intptr_t>(added)));
            m_Lists.ReplaceInPool(long(i), added);
            break;
        }
    return 0;
}

// Decides whether the collection lists a file, by comparing its first bytes with the expected
// header text.
long CStickerManager::IsObjectValid(gCFile* file, CQK3ResourceCategory*)
{
    const gCString text = CStickerSheet::FileHeaderText();
    if (!file || text.IsEmpty() || text.GetLeft(2) == u"%%")
        return 0;
    if (file->Rewind())
        return 0;
    const int64_t length = file->Length();
    // Too short to tell: listed, and refused when it is registered.
    if (length <= text.GetLength())
        return 1;
    // One byte more than the text is read, so that a longer word with the same beginning is
    // refused. For a text of AB, the bytes A, B, NUL match, while A, B, C do not.
    std::string bytes(size_t(text.GetLength()) + 1, '\0');
    if (file->ReadBlock(bytes.data(), int64_t(bytes.size())))
        return 0;
    // Cuts at the first NUL; otherwise the extra byte would make every comparison fail.
    bytes.resize(std::strlen(bytes.c_str()));
    std::string expected;
    for (long i = 0; i < text.GetLength(); ++i)
        expected.push_back(char(text[i] & 0xFF));
    return bytes == expected ? 1 : 0;
}

// Called by the collection when an item is picked, as set up in PopulateCategoryLists. An unknown
// category or index gives 6.
long CStickerManager::SelectCollectionItem(CQK3ResourceCollection* collection, long categoryID, long index)
{
    CQK3ResourceCategory* category = collection ? collection->CategoryByUID(categoryID) : nullptr;
    gCFRef* file = category ? collection->ItemByUID(categoryID, index) : nullptr;
    if (!file)
        return 6;
    return ShowSheetFile(collection, file);
}

// Problems with the file are shown to the user here and then answered with 0, so a caller sees an
// error only for a null file. The header is read first, so nothing is opened or added to the
// favourites unless the file is a sheet.
long CStickerManager::ShowSheetFile(CQK3ResourceCollection* collection, gCFRef* file)
{
    if (!file)
        return 6;
    gCFile stream;
    if (stream.Open(file, 1))
    {
        Report(16, kNotOpenedTextID);
        return 0;
    }
    CStickerSheet::CFileHeaderInfo info;
    const long r = CStickerSheet::ReadDiskFileHeaderInfo(stream, info);
    // Only the id is used from here on, so the thumbnail goes whether or not the reading
    // succeeded.
    delete info.m_pThumbnail;
    (void)stream.Close(); // read only
    if (r)
    {
        Report(16, kNotASheetTextID);
        return 0;
    }
    if (auto* ui = dynamic_cast<CQK3UIManager*>(CQK3UIManagerFace::Current()))
        (void)ui->ShowFloatingStickerSheet(info.m_aID); // failures are told there
    if (collection)
        (void)collection->AddFavourite(file, 1);
    // A sheet opened is the sheet the painter means to paint with.
    (void)SprayWithSheet(info.m_aID); // the command tells its own failures
    return 0;
}

long CStickerManager::SprayWithSheet(const uint8_t* id)
{
    CStickerSheetNameInfo name;
    std::memcpy(name.m_aID, id, 16);
    // Set before the message is sent: if nobody knows the id, the -1 remains and the test below
    // stops before any tool is changed.
    name.m_nIndex = -1;
    (void)GetBackboneDataStatic(msgStickerSheetName, nullptr, int64_t(reinterpret_cast<intptr_t>(&name))); // unknown: -1 stays
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (name.m_nIndex < 0 || !ui)
        return 0;
    // The command must come before the setting, because the setting goes to whatever tool is
    // current at that moment.
    if (long r = ui->ExecuteCommand(kStickerSprayCommand, 0, nullptr, 1))
        return r;
    // Only the spray takes the setting: a tool the command did not replace
    // would read it as one of its own.
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CToolBaseFace* tool = backbone ? backbone->CurrentTool() : nullptr;
    if (!tool || tool->Type() != CToolBase::kStickerSpray)
        return 0;
    CToolBase::SPropertyValue sheet{CStickerGun::kSettingSheet, float(name.m_nIndex)};
    return SetBackboneDataStatic(msgToolProperty, nullptr, int64_t(reinterpret_cast<intptr_t>(&sheet)));
}

// ---------------------------------------------------------------------------
// Look-ups

CStickerSheet* CStickerManager::StickerSheetFromID(const uint8_t* id)
{
    return m_Lists.FromID(id);
}

// The index is a place in the registry, which a scan empties and fills again, so it should not be
// kept across a rescan. Out of range gives null.
CStickerSheet* CStickerManager::StickerSheet(long index) const
{
    const auto& registry = m_Lists.Registry();
    return index >= 0 && size_t(index) < registry.size() ? registry[size_t(index)] : nullptr;
}

// Counts in the document's pool, so these indexes do not match those of the registry.
CStickerSheet* CStickerManager::StickerSheetInDocument(long index) const
{
    const auto& pool = m_Lists.Pool();
    return index >= 0 && size_t(index) < pool.size() ? pool[size_t(index)] : nullptr;
}

long CStickerManager::GetStickerSheetIndex(const CStickerSheet* sheet) const
{
    return m_Lists.RegistryIndex(sheet);
}

CStickerSheet* CStickerManager::StickerSheetByFile(gCFRef* file) const
{
    if (!file)
        return nullptr;
    // The file system tells letter cases apart, so must we.
    const gCString path = file->FileReference();
    for (CStickerSheet* sheet : m_Lists.Registry())
        if (sheet->m_File.FileReference() == path)
            return sheet;
    return nullptr;
}

// Matches the display name, not the file name, and returns the first match in registry order.
CStickerSheet* CStickerManager::StickerSheet(const gCString& category, const gCString& name) const
{
    for (CStickerSheet* sheet : m_Lists.Registry())
        if (sheet->m_csCategoryName == category && sheet->DisplayName() == name)
            return sheet;
    return nullptr;
}

// Adds to the end of the array without emptying it first. If an Add fails, the sheets added so far
// stay in it.
long CStickerManager::GetStickerSheetsForCategory(const gCString& category, gCArray<CStickerSheet*>* sheets) const
{
    if (!sheets)
        return 6;
    for (CStickerSheet* sheet : m_Lists.Registry())
        if (sheet->m_csCategoryName == category)
            if (long r = sheets->Add(sheet))
                return r;
    return 0;
}

// Accepts only the ids of shipped sheets; being listed in the registry is not enough.
long CStickerManager::ValidStickerID(const uint8_t* id)
{
    return ShippedStickerSheets::IsShipped(id) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The pool and new sheets

long CStickerManager::AddStickerSheetToDocumentPool(CStickerSheet* sheet)
{
    if (!sheet)
        return 6;
    // The pool holds one sheet for each id, so the one already there may be a different object
    // from the one passed in, and the call still counts as done.
    if (m_Lists.PoolFromID(sheet->m_aID))
        return 0;
    // Loaded first, so a sheet that cannot be read never enters the pool.
    if (long r = sheet->LoadSheet())
        return r;
    return m_Lists.AddToPool(sheet);
}

// Lets the user choose a file, checks it, copies it into the category's folder and registers the
// copy. Once the category is found, failures are told to the user and the answer is 0.
long CStickerManager::AddNewStickerSheet(long categoryID)
{
    CQK3ResourceCategory* category = m_pCollection ? m_pCollection->CategoryByUID(categoryID) : nullptr;
    if (!category)
        return 24;
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    CQK3FileLocationManager* locations = ui ? ui->FileLocationManager() : nullptr;
    gCFRef chosen;
    const long asked = locations ? locations->GetFileReferenceForID(kFileKind, 1, &chosen, gCString(), 0) : 6;
    // 2 ends the call without a message, here and after the copy; other errors are reported.
    if (asked == 2)
        return 0;
    if (asked)
    {
        Report(16, kNotAddedTextID);
        return 0;
    }
    {
        // The header is checked before copying, so a file that is not a sheet never gets into the
        // category's folder.
        gCFile stream;
        if (stream.Open(&chosen, 1))
        {
            Report(16, kNotAddedTextID);
            return 0;
        }
        CStickerSheet::CFileHeaderInfo info;
        const long r = CStickerSheet::ReadDiskFileHeaderInfo(stream, info);
        delete info.m_pThumbnail;
        (void)stream.Close(); // read only
        if (r)
        {
            Report(16, kNotASheetTextID);
            return 0;
        }
    }
    gCFolderRef* destination = category->CategorySynonym(1);
    if (!destination || !destination->Exists())
    {
        Report(16, kNotAddedTextID);
        return 0;
    }
    const long copied = gCFileIO::FileCopy(chosen, *destination, 1);
    if (copied == 2)
        return 0;
    if (copied == 16 || copied == 18)
    {
        Report(16, kCopyFailedTextID);
        return 0;
    }
    gCFRef copy;
    // The order matters, as each test relies on the one before: the copy succeeded, its reference
    // was made, the file is there, and it can be registered. The copy is registered, not the
    // chosen file, so the sheet does not depend on where the user picked it.
    if (copied || destination->GetFileRef(chosen.FullName(), copy) || !copy.Exists() ||
        AddStickerSheetFile(&copy, destination))
    {
        Report(16, kNotAddedTextID);
        return 0;
    }
    (void)category->InitialiseCategoryContents(0); // the list shows the new file
    (void)SetUIData(msgStickerSheetAdded, this, int64_t(categoryID)); // a notice
    return 0;
}

// Renames the file on disk if need be, then points the registered sheets at the new name.
long CStickerManager::RenameStickerSheet(gCFRef* file, const gCString& name)
{
    if (!file || !IsPlainName(name))
        return 6;
    // Kept as text from the start, so the comparison in the last loop still holds if the caller
    // passed the reference inside one of the sheets being changed.
    const gCString path = file->FileReference();
    gCFRef renamed(*file);
    if (long r = renamed.SetName(name))
        return r;
    const gCString newPath = renamed.FileReference();
    long matched = 0;
    for (CStickerSheet* sheet : m_Lists.Registry())
        if (sheet->m_File.FileReference() == path)
            ++matched;
    // Checked before the disk is touched: a file that is not registered is not renamed.
    if (!matched)
        return 6;
    if (newPath != path)
    {
        gCFRef old(*file);
        // Four cases: both files there is refused; only the old one is moved; only the new one
        // means it was already renamed elsewhere, so just the registry follows; neither gives 6.
        const bool oldThere = old.Exists() != 0, newThere = renamed.Exists() != 0;
        if (oldThere && newThere)
            return 6; // another file has that name: it is never replaced
        if (oldThere)
            if (long r = gCFileIO::FileMove(old, renamed))
                return r;
        if (!oldThere && !newThere)
            return 6;
    }
    // Runs only after the move has succeeded, so a failed move leaves the sheets on the old name.
    // Every sheet with that path is changed, as a file may be listed more than once.
    for (CStickerSheet* sheet : m_Lists.Registry())
        if (sheet->m_File.FileReference() == path)
            sheet->m_File = renamed;
    return 0;
}

// Takes the sheet off the registry and does not touch the disk. An unknown or null file is no
// error.
long CStickerManager::DeleteStickerSheet(gCFRef* file)
{
    if (CStickerSheet* sheet = StickerSheetByFile(file))
        m_Lists.RemoveFromRegistry(sheet);
    return 0;
}

long CStickerManager::LoadSheet(CStickerSheet* sheet)
{
    return sheet ? sheet->LoadSheet() : 6;
}

long CStickerManager::RescanSheets()
{
    return ScanForStickerSheets();
}

long CStickerManager::ReadSheetCollectionState()
{
    // The collection reads what it kept when it is made; the first scan
    // makes it, while the splash still shows.
    EnsureScanned();
    return 0;
}

// Only the document's pool is written; the registry is made again from the sheet files by
// scanning.
long CStickerManager::SaveData(gCStream& stream)
{
    return m_Lists.SavePool(stream);
}

long CStickerManager::LoadData(gCStream& stream, int64_t length)
{
    return m_Lists.LoadPool(stream, length);
}
