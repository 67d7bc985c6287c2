// A collection's set-up, its category scan and its lookups.
#include "CQK3ResourceCollection.h"

#include <algorithm>
#include <utility>

#include "CQK3FileLocationManager.h"
#include "CollectionPaths.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace
{
// Folders of the scan with the synonym each has found so far.
struct SScanEntry
{
    std::unique_ptr<gCFolderRef> m_pFolder;
    // Stays null until a user folder of the same name turns up; an entry that began as a user
    // folder can gain one too.
    std::unique_ptr<gCFolderRef> m_pSynonym;
};

// The entry whose folder has the name, case ignored; null when none.
SScanEntry* EntryNamed(std::vector<SScanEntry>& entries, const gCString& name)
{
    // Every entry holds a folder, because the scan skips null ones before adding, so no null test
    // is needed. The first match wins. The pointer leads into the vector, so use it before the
    // next push_back, which may move the entries.
    for (SScanEntry& e : entries)
        if (gCString::CompareStringsNoCase(e.m_pFolder->FullName(), name) == 0)
            return &e;
    return nullptr;
}
} // namespace

// The UID comes from the collections' own counter. Categories count separately, also from 1000, so
// a collection and a category can carry the same number.
CQK3ResourceCollection::CQK3ResourceCollection() : m_nUID(m_nNextUID++), m_Favourites(0)
{
    // The favourites scan no folder: their references come and go one by
    // one.
    (void)m_Favourites.InitialiseCategory(this, nullptr, nullptr);
    LiveCollections().push_back(this);
}

// The sub-menus belong to the resource pool: only the list goes.
CQK3ResourceCollection::~CQK3ResourceCollection()
{
    std::erase(LiveCollections(), this);
}

std::vector<CQK3ResourceCollection*>& CQK3ResourceCollection::LiveCollections()
{
    // Built on first use, so even a collection with static storage finds the list ready. The list
    // is complete before that collection's constructor ends, and is therefore destroyed after it.
    static std::vector<CQK3ResourceCollection*> live;
    return live;
}

long CQK3ResourceCollection::RescanAll()
{
    // A copy: a rescan asks owners for their special categories, and an
    // owner may make or drop a collection meanwhile.
    const std::vector<CQK3ResourceCollection*> live = LiveCollections();
    // The pointer is looked up in the current list before it is followed, since an earlier rescan
    // may have destroyed the collection. One without an owner has not been set up and is passed
    // over; one made during the loop is not in the copy.
    for (CQK3ResourceCollection* collection : live)
        if (std::find(LiveCollections().begin(), LiveCollections().end(), collection) != LiveCollections().end() &&
            collection->m_pOwner)
            (void)collection->RescanCollection();
    return 0;
}

std::unique_ptr<CQK3ResourceCollection> CQK3ResourceCollection::MakeForFileKind(long fileKind, gCCmdTarget* owner,
                                                                                ValidityProc valid,
                                                                                long persistencyID, long& result)
{
    gCFolderRef shipped;
    // The assignment inside the test hands the failure code to the caller through `result`; on
    // success it leaves 0 there.
    if ((result = CQK3FileLocationManager::GetAppFolderForID(fileKind, &shipped, 1)))
        return nullptr;
    gCFolderRef user;
    (void)CQK3FileLocationManager::GetUserFolderForID(fileKind, &user, 1);
    // The validity test has to be in place before the set-up, which reads the saved favourites:
    // without a callback IsObjectValid answers 0 and each of them would be refused.
    auto collection = std::make_unique<CQK3ResourceCollection>();
    (void)collection->SetValidityProc(valid);
    // With scanNow at 0 the folders are not scanned by the set-up itself but by the first lookup
    // that needs the categories. If the set-up fails, the unique_ptr destroys the collection,
    // which also takes it off the live list.
    if ((result = collection->SetupCollection(0, owner, &shipped, &user, 0, persistencyID)))
        return nullptr;
    return collection;
}

long CQK3ResourceCollection::SetupCollection(long id, gCCmdTarget* owner, const gCFolderRef* appFolder,
                                             const gCFolderRef* userFolder, long scanNow, long persistencyID)
{
    // Tested before any member changes, so a refused call leaves an earlier set-up as it was.
    if (!owner || !appFolder || !userFolder)
        return 6;
    m_nID = id;
    m_pOwner = owner;
    m_nPersistencyID = persistencyID;
    // The collection keeps its own copies, so the caller's references may be locals, as they are
    // in MakeForFileKind.
    m_pAppFolder = std::make_unique<gCFolderRef>(*appFolder);
    m_pUserFolder = std::make_unique<gCFolderRef>(*userFolder);
    // A root that cannot be made leaves the collection without its
    // categories; lookups then find nothing.
    for (gCFolderRef* root : {m_pAppFolder.get(), m_pUserFolder.get()})
        if (root->IsValid() && !gCFileIO::Verify(*root))
            (void)root->Create();
    if (scanNow)
        (void)UpdateCategoryLists();
    (void)ReadPersistencyData();
    return 0;
}

// Rebuilds the categories in three steps: collect the application folders, pair the user folders
// with them by name, then turn each entry into a category. The files inside are not listed here; a
// category does that when its contents are first asked for.
long CQK3ResourceCollection::UpdateCategoryLists()
{
    (void)ClearCategoryLists();
    (void)m_Favourites.CullInvalidContents();
    if (!m_pAppFolder)
        return 0;

    gCArray<gCFolderRef*> folders;
    // Whatever happens below, the working list owns its folders until they
    // move into the entries.
    struct SOwn
    {
        // Holds a reference, so it sees folders added later. It is declared after `folders` and is
        // therefore destroyed first, while the array still exists.
        gCArray<gCFolderRef*>& m_a;
        ~SOwn()
        {
            for (long k = 0; k < m_a.GetSize(); ++k)
                delete m_a[k];
        }
    } own{folders};
    // The root goes in first, which makes it category 0 and the first match when a sub-folder
    // bears the same name.
    if (m_fRootIsCategory && folders.Add(new gCFolderRef(*m_pAppFolder)) != 0)
        return 0;
    // The listing comes sorted without regard to case, so the categories
    // stand in the same order on every machine.
    if (gCFileIO::GetDirectoryContents(*m_pAppFolder, nullptr, &folders) != 0)
        return 0;
    (void)AddSpecialCategories(&folders);

    std::vector<SScanEntry> entries;
    for (long k = 0; k < folders.GetSize(); ++k)
    {
        // The entry takes ownership, then the slot is set to null, so the clean-up at the end of
        // the function deletes nothing twice.
        if (folders[k])
            entries.push_back({std::unique_ptr<gCFolderRef>(folders[k]), nullptr});
        (void)folders.SetAt(k, nullptr);
    }

    // Without a usable user root the scan goes on with the application folders alone.
    if (m_pUserFolder && m_pUserFolder->IsValid() && gCFileIO::Verify(*m_pUserFolder))
    {
        // The two roots pair only when their own names match, case ignored. This is done before
        // the sub-folders, so a user sub-folder with that name cannot take the root's synonym
        // place.
        if (m_fRootIsCategory)
            if (SScanEntry* root = EntryNamed(entries, m_pUserFolder->FullName()))
                root->m_pSynonym = std::make_unique<gCFolderRef>(*m_pUserFolder);
        gCArray<gCFolderRef*> userFolders;
        (void)gCFileIO::GetDirectoryContents(*m_pUserFolder, nullptr, &userFolders);
        for (long k = 0; k < userFolders.GetSize(); ++k)
        {
            // The array does not delete its folders, so each is owned from here on and is freed at
            // the end of the pass unless an entry takes it.
            std::unique_ptr<gCFolderRef> user(userFolders[k]);
            if (!user)
                continue;
            // With "Brushes" under the application root and "brushes" and "Mine" under the user
            // root, "brushes" becomes the synonym of "Brushes", while "Mine" matches nothing and
            // is added at the end as a category whose primary folder is the user's.
            SScanEntry* match = EntryNamed(entries, user->FullName());
            if (!match)
                entries.push_back({std::move(user), nullptr});
            else if (!match->m_pSynonym)
                match->m_pSynonym = std::move(user);
            // A third folder of the same name is left out.
        }
    }

    for (SScanEntry& e : entries)
    {
        auto category = std::make_unique<CQK3ResourceCategory>(1);
        // Both folders are released to the category, which deletes them itself if it refuses; the
        // refused category is then dropped.
        if (category->InitialiseCategory(this, e.m_pFolder.release(), e.m_pSynonym.release()) == 0)
            m_aCategories.push_back(std::move(category));
    }
    // Set even when no category came out, so that empty roots are not scanned again at each
    // lookup.
    m_fCategoriesListed = 1;
    return 0;
}

long CQK3ResourceCollection::ClearCategoryLists()
{
    // Destroys the category objects and the file references they own. Pointers obtained from
    // CategoryByIndex, ItemByUID or FindItemsWithName are dead after this, and so after any rescan
    // or AddCategory.
    m_aCategories.clear();
    return 0;
}

long CQK3ResourceCollection::AddSpecialCategories(gCArray<gCFolderRef*>* folders)
{
    return m_pSpecialCategoryProc ? m_pSpecialCategoryProc(folders) : 0;
}

long CQK3ResourceCollection::AddCategory(const gCString& name, long)
{
    // The folder reference reads ':' and '\' as separators too: a name
    // holding one would make a folder inside a folder.
    if (!CollectionPaths::IsSafeName(name) || name.FindOneOf(gCString(u":\\")) >= 0 ||
        !IsCategoryNameValid(name))
        return 6;
    if (!m_pUserFolder || !m_pUserFolder->IsValid())
        return 6;
    gCFolderRef folder;
    if (m_pUserFolder->GetChildFolder(name, folder) != 0)
        return 6;
    // A failed creation returns before the rescan, so the present categories and the pointers to
    // them stay good.
    if (long r = folder.Create())
        return r;
    (void)RescanCollection();
    return 0;
}

void CQK3ResourceCollection::EnsureScanned()
{
    if (!m_fCategoriesListed)
        (void)UpdateCategoryLists();
}

long CQK3ResourceCollection::CategoryCount()
{
    EnsureScanned();
    return long(m_aCategories.size());
}

CQK3ResourceCategory* CQK3ResourceCollection::CategoryByIndex(long index)
{
    EnsureScanned();
    // The index is tested for being negative before the cast to size_t, which would turn -1 into a
    // huge number.
    if (index < 0 || index >= long(m_aCategories.size()))
        return nullptr;
    return m_aCategories[size_t(index)].get();
}

CQK3ResourceCategory* CQK3ResourceCollection::CategoryByName(const gCString& name)
{
    EnsureScanned();
    const long index = CategoryIndexByName(name);
    return index < 0 ? nullptr : m_aCategories[size_t(index)].get();
}

gCString CQK3ResourceCollection::CategoryNameByIndex(long index)
{
    CQK3ResourceCategory* category = CategoryByIndex(index);
    return category ? category->CategoryName() : gCString();
}

gCFRef* CQK3ResourceCollection::ItemByUID(long categoryID, long index)
{
    // The scan has to come first because CategoryByUID never scans and would find nothing in a
    // fresh collection. The favourites are not in the searched list, so their UID gives null.
    EnsureScanned();
    CQK3ResourceCategory* category = CategoryByUID(categoryID);
    return category ? category->ObjectFileByIndex(index) : nullptr;
}

long CQK3ResourceCollection::FindItemsWithName(const gCString& name, gCArray<gCFRef*>* found)
{
    if (!found)
        return 6;
    // Results are added to whatever the array already holds. A name present in three categories
    // adds three references, but two equal names within one category add only the first.
    EnsureScanned();
    for (auto& category : m_aCategories)
        if (gCFRef* file = category ? category->ObjectFileByName(name) : nullptr)
            (void)found->Add(file);
    return 0;
}

// The first call can be slow: each category not yet listed opens its files to test them.
// Favourites are not counted.
long CQK3ResourceCollection::ObjectCount()
{
    EnsureScanned();
    long count = 0;
    for (auto& category : m_aCategories)
        if (category)
            count += category->ObjectCount();
    return count;
}

long CQK3ResourceCollection::CategoryIndexByName(const gCString& name) const
{
    // Goes by the name the category reports, case ignored, and the lowest index wins. Before the
    // first scan the list is empty and the answer is -1.
    for (size_t k = 0; k < m_aCategories.size(); ++k)
        if (m_aCategories[k] && gCString::CompareStringsNoCase(m_aCategories[k]->CategoryName(), name) == 0)
            return long(k);
    return -1;
}

long CQK3ResourceCollection::CategoryUIDByName(const gCString& name) const
{
    const long index = CategoryIndexByName(name);
    return index < 0 ? -1 : m_aCategories[size_t(index)]->UID();
}

long CQK3ResourceCollection::CategoryIndexByUID(long categoryID) const
{
    for (size_t k = 0; k < m_aCategories.size(); ++k)
        if (m_aCategories[k] && m_aCategories[k]->UID() == categoryID)
            return long(k);
    return -1;
}

CQK3ResourceCategory* CQK3ResourceCollection::CategoryByUID(long categoryID) const
{
    const long index = CategoryIndexByUID(categoryID);
    return index < 0 ? nullptr : m_aCategories[size_t(index)].get();
}

// Looks only at categories already found, so before the first scan the answer is 0 for any folder.
// The synonym is asked for only where one exists, and with 0, so that the question creates none.
long CQK3ResourceCollection::IsFolderInCollection(gCFolderRef* folder)
{
    if (!folder)
        return 0;
    for (auto& category : m_aCategories)
    {
        if (!category)
            continue;
        if (category->PrimaryFolder() && CollectionPaths::SamePlace(*category->PrimaryFolder(), *folder))
            return 1;
        gCFolderRef* synonym = category->Synonym() ? category->CategorySynonym(0) : nullptr;
        if (synonym && CollectionPaths::SamePlace(*synonym, *folder))
            return 1;
    }
    return 0;
}

long CQK3ResourceCollection::IsInstalledItem(gCFRef* file)
{
    gCFolderRef parent;
    // A null file, a collection without an application root and a file whose parent cannot be
    // found all count as not installed.
    if (!file || !m_pAppFolder || file->GetParentDirectory(parent) != 0)
        return 0;
    // IsInside compares canonical paths exactly and holds for the root
    // itself: a user folder "presets" beside an installed "Presets" is not
    // installed.
    return parent.IsInside(m_pAppFolder.get()) ? 1 : 0;
}

CQK3ResourceCollection::ValidityProc CQK3ResourceCollection::SetValidityProc(ValidityProc proc)
{
    // Answers the new procedure, not the one it replaces. Contents already listed are not tested
    // again; the change shows at the next listing.
    return m_pValidityProc = proc;
}

CQK3ResourceCollection::SpecialCategoryProc CQK3ResourceCollection::SetSpecialCategoryProc(SpecialCategoryProc proc)
{
    // Consulted only during a scan, so set it before the first lookup or rescan afterwards.
    return m_pSpecialCategoryProc = proc;
}

CQK3ResourceCollection::SelectItemProc CQK3ResourceCollection::SetSelectItemProc(SelectItemProc proc)
{
    return m_pSelectItemProc = proc;
}

CQK3ResourceCollection::CategoryNameValidProc
CQK3ResourceCollection::SetCategoryNameValidProc(CategoryNameValidProc proc)
{
    return m_pCategoryNameValidProc = proc;
}

long CQK3ResourceCollection::IsObjectValid(gCFile* file, CQK3ResourceCategory* category)
{
    // Without a callback no file is valid, so folder categories list nothing.
    return m_pValidityProc ? m_pValidityProc(file, category) : 0;
}
