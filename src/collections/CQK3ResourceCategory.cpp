/*
 * Keeps the list of resource files found in a category's primary folder and in its synonym, a
 * second folder under the user root. InitialiseCategory supplies the collection and folders and
 * must come before the contents are used; the list is then built on first need through
 * EnsureListed, filtered by the collection and sorted by name. AddObject and DeleteObjectByIndex
 * change only the list in memory, not the disk. CategorySynonym finds or makes the folder for new
 * files, and GenerateUniqueReference finds a free name there.
 */
#include "CQK3ResourceCategory.h"

#include <algorithm>

#include "CQK3ResourceCollection.h"
#include "CollectionPaths.h"
#include "MessageIds.h"
#include "gCArray.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace
{
// The highest suffix a free name is looked for with; the name with it is
// made in the last pass but never tested, so 998 is the last one offered.
constexpr long kLastSuffix = 999;

// Appends the files of the folder, when there is one.
void ListFiles(gCFolderRef* folder, std::vector<std::unique_ptr<gCFRef>>& into)
{
    if (!folder || !folder->IsValid())
        return;
    gCArray<gCFRef*> files;
    // A folder that cannot be listed simply adds nothing.
    (void)gCFileIO::GetDirectoryContents(*folder, &files, nullptr);
    // Each pointer is taken over by the list, which deletes it when the entry goes.
    for (long k = 0; k < files.GetSize(); ++k)
        into.emplace_back(files[k]);
}

// By file name without extension, case ignored. Equal names fall back on
// the whole path compared exactly, so that the order is the same on every
// machine whatever order the folders were listed in.
bool ByName(const std::unique_ptr<gCFRef>& a, const std::unique_ptr<gCFRef>& b)
{
    // A null entry sorts before a real one and two nulls count as equal, which keeps the strict
    // ordering the sort relies on.
    if (!a || !b)
        return !a && b;
    if (long c = gCString::CompareStringsNoCase(a->FileName(), b->FileName()))
        return c < 0;
    // Compared by code unit: "Oils" and "oils" in one folder tie above, and here the capital comes
    // first.
    return std::u16string_view(a->Reference().c_str()) < std::u16string_view(b->Reference().c_str());
}
} // namespace

CQK3ResourceCategory::CQK3ResourceCategory(long scanFolders)
    : m_nUID(m_nNextUID++), m_fScanFolders(scanFolders ? 1 : 0)
{
}

CQK3ResourceCategory::~CQK3ResourceCategory() = default;

long CQK3ResourceCategory::InitialiseCategory(CQK3ResourceCollection* collection, gCFolderRef* primary,
                                              gCFolderRef* synonym)
{
    // Both folders are owned from the first line, so they are deleted even when the call is
    // refused with 6; the caller must not use or free them afterwards.
    std::unique_ptr<gCFolderRef> ownPrimary(primary);
    std::unique_ptr<gCFolderRef> ownSynonym(synonym);
    if (!collection || (m_fScanFolders && !primary))
        return 6;
    m_pCollection = collection;
    m_pFolder = std::move(ownPrimary);
    m_pSynonym = std::move(ownSynonym);
    return 0;
}

bool CQK3ResourceCategory::IsAcceptable(gCFRef& file)
{
    gCFile open;
    if (open.Open(&file, 1) != 0)
        return false;
    // Without a collection every file that opens is taken.
    const bool valid = !m_pCollection || m_pCollection->IsObjectValid(&open, m_fScanFolders ? this : nullptr) != 0;
    (void)open.Close();
    return valid;
}

long CQK3ResourceCategory::InitialiseCategoryContents(long notify)
{
    // A category that does not scan holds just what AddObject gave it, so its list must not be
    // cleared here.
    if (!m_fScanFolders)
        return 0;
    m_aObjects.clear();
    ListFiles(m_pFolder.get(), m_aObjects);
    ListFiles(m_pSynonym.get(), m_aObjects);
    // Verify comes before IsAcceptable, so a file that is not there is never opened. Nulls are
    // gone before the sort.
    std::erase_if(m_aObjects, [this](std::unique_ptr<gCFRef>& file) {
        return !file || !gCFileIO::Verify(*file) || !IsAcceptable(*file);
    });
    std::stable_sort(m_aObjects.begin(), m_aObjects.end(), ByName);
    // Set before the message goes out: a receiver that asks for the count would otherwise start
    // another listing through EnsureListed.
    m_fContentsInitialised = 1;
    if (notify && m_pCollection)
        (void)m_pCollection->SetBackboneData(msgCategoryListed, this, m_nUID);
    return 0;
}

long CQK3ResourceCategory::ClearCategoryContents()
{
    // The initialised flag is left as it is, so EnsureListed does not list the folders again after
    // a clear; that takes a call of InitialiseCategoryContents.
    m_aObjects.clear();
    return 0;
}

void CQK3ResourceCategory::EnsureListed()
{
    if (!m_fContentsInitialised)
        (void)InitialiseCategoryContents(0);
}

long CQK3ResourceCategory::ObjectCount()
{
    EnsureListed();
    return long(m_aObjects.size());
}

// The reference stays owned by the category and dies when its entry is deleted or the folders are
// listed again.
gCFRef* CQK3ResourceCategory::ObjectFileByIndex(long index)
{
    EnsureListed();
    if (index < 0 || index >= long(m_aObjects.size()))
        return nullptr;
    return m_aObjects[size_t(index)].get();
}

long CQK3ResourceCategory::ObjectIndexByName(const gCString& name)
{
    EnsureListed();
    // The name is compared without extension or case, and the first match wins when both folders
    // hold a file of that name.
    for (size_t k = 0; k < m_aObjects.size(); ++k)
        if (m_aObjects[k] && gCString::CompareStringsNoCase(m_aObjects[k]->FileName(), name) == 0)
            return long(k);
    return -1;
}

gCFRef* CQK3ResourceCategory::ObjectFileByName(const gCString& name)
{
    const long index = ObjectIndexByName(name);
    return index < 0 ? nullptr : m_aObjects[size_t(index)].get();
}

long CQK3ResourceCategory::AddObject(gCFRef* file, long index)
{
    // Owned at once, so a refused file is deleted too.
    std::unique_ptr<gCFRef> owned(file);
    if (!file || !IsAcceptable(*file))
        return 6;
    const long count = long(m_aObjects.size());
    // -1 appends, and other values are clamped: with 3 objects, 10 inserts at 3 and -5 at 0. The
    // list is not sorted again.
    const long at = index == -1 ? count : std::clamp(index, 0L, count);
    m_aObjects.insert(m_aObjects.begin() + at, std::move(owned));
    return 0;
}

long CQK3ResourceCategory::DeleteObjectByIndex(long index)
{
    if (index >= 0 && index < long(m_aObjects.size()))
        m_aObjects.erase(m_aObjects.begin() + index);
    return 0;
}

long CQK3ResourceCategory::CullInvalidContents()
{
    // Drops only files that have vanished; new files are not looked for and the collection is not
    // asked again.
    std::erase_if(m_aObjects, [](std::unique_ptr<gCFRef>& file) { return !file || !gCFileIO::Verify(*file); });
    return 0;
}

gCString CQK3ResourceCategory::CategoryName() const
{
    // The primary folder names the category; the synonym's name serves only when there is no valid
    // primary.
    if (m_pFolder && m_pFolder->IsValid())
        return m_pFolder->FullName();
    if (m_pSynonym && m_pSynonym->IsValid())
        return m_pSynonym->FullName();
    return gCString();
}

gCFolderRef* CQK3ResourceCategory::FolderForObject(long index)
{
    gCFRef* file = ObjectFileByIndex(index);
    gCFolderRef parent;
    if (!file || file->GetParentDirectory(parent) != 0)
        return nullptr;
    // The file system tells letter cases apart: "oils" beside "Oils" is
    // another folder.
    if (m_pFolder && CollectionPaths::SamePlace(*m_pFolder, parent))
        return m_pFolder.get();
    if (m_pSynonym && CollectionPaths::SamePlace(*m_pSynonym, parent))
        return m_pSynonym.get();
    return nullptr;
}

// Works out the folder CategorySynonym would use, without creating it or storing it. On 6 the
// caller's place is unchanged.
long CQK3ResourceCategory::SynonymPlace(gCFolderRef& place) const
{
    if (m_pSynonym)
    {
        place = *m_pSynonym;
        return 0;
    }
    if (!m_pCollection || !m_pFolder)
        return 6;
    const gCFolderRef* appRoot = m_pCollection->AppFolder();
    const gCFolderRef* userRoot = m_pCollection->UserFolder();
    if (!userRoot || !userRoot->IsValid())
        return 6;
    gCFolderRef synonym(*userRoot);
    // A category that is the application root itself maps to the user root; one named "Oils" maps
    // to the child "Oils" of the user root.
    if (!(appRoot && CollectionPaths::SamePlace(*m_pFolder, *appRoot)))
    {
        gCFolderRef child;
        if (synonym.GetChildFolder(m_pFolder->FullName(), child) != 0)
            return 6;
        synonym = child;
    }
    place = CollectionPaths::SamePlace(synonym, *m_pFolder) ? *m_pFolder : synonym;
    return 0;
}

gCFolderRef* CQK3ResourceCategory::CategorySynonym(long create)
{
    // An existing synonym is returned whatever create says, and its folder is made again if it has
    // disappeared.
    if (m_pSynonym)
    {
        if (!gCFileIO::Verify(*m_pSynonym))
            (void)m_pSynonym->Create();
        return m_pSynonym.get();
    }
    if (!create || !m_pCollection || !m_pFolder)
        return nullptr;
    const gCFolderRef* appRoot = m_pCollection->AppFolder();
    const gCFolderRef* userRoot = m_pCollection->UserFolder();
    if (!userRoot || !userRoot->IsValid())
        return nullptr;
    auto synonym = std::make_unique<gCFolderRef>(*userRoot);
    if (!(appRoot && CollectionPaths::SamePlace(*m_pFolder, *appRoot)))
    {
        gCFolderRef child;
        if (synonym->GetChildFolder(m_pFolder->FullName(), child) != 0)
            return nullptr;
        *synonym = child;
    }
    if (CollectionPaths::SamePlace(*synonym, *m_pFolder))
    {
        // A category that lives only under the user root takes new files
        // in its own folder.
        if (!gCFileIO::Verify(*m_pFolder))
            (void)m_pFolder->Create();
        return m_pFolder.get();
    }
    if (!gCFileIO::Verify(*synonym))
        (void)synonym->Create();
    // Stored only now, so that the earlier failures leave the category without a synonym; later
    // calls take the first branch.
    m_pSynonym = std::move(synonym);
    return m_pSynonym.get();
}

long CQK3ResourceCategory::SetSynonym(const gCFolderRef* folder)
{
    if (!folder)
        return 6;
    // Assigning into the existing object keeps pointers that CategorySynonym handed out pointing
    // at a live folder.
    if (!m_pSynonym)
        m_pSynonym = std::make_unique<gCFolderRef>(*folder);
    else
        *m_pSynonym = *folder;
    // The listing is rebuilt without a message, and file pointers taken from the old list are no
    // longer valid.
    return InitialiseCategoryContents(0);
}

// Answers 0 when the name is free as it stands, 2 when the reference was changed to a free name,
// and 24 on failure.
long CQK3ResourceCategory::GenerateUniqueReference(gCFRef& file)
{
    if (!gCFileIO::Verify(file))
        return 0;
    const gCString base = file.FileName();
    gCFRef candidate(file);
    long n = 2;
    for (; n <= kLastSuffix; ++n)
    {
        if (!gCFileIO::Verify(candidate))
            break;
        // Built from the base each time, so suffixes do not pile up. With "Red" and "Red 2" taken,
        // the candidates run "Red", "Red 2", "Red 3", and the last is kept.
        gCString name = base;
        name += u" ";
        name += n;
        if (candidate.SetName(name) != 0)
            return 24;
    }
    if (n > kLastSuffix)
        return 24;
    // The caller's reference is touched only here, after a free name is found.
    return file.SetFileReference(candidate.Reference()) ? 24 : 2;
}
