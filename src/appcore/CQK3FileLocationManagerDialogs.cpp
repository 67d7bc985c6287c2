// The open and save dialogs of the file kinds, with the folder and the save
// type each kind remembers.
#include "CQK3FileLocationManager.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "CAppBase.h"
#include "CNativePath.h"
#include "CQK3FileExportType.h"
#include "CQK3FileLocation.h"
#include "CVTLApp.h"
#include "eFileType.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace
{
using M = CQK3FileLocationManager;

// The file-type table's "All Image Files" row that open dialogs of images
// start on.
constexpr int32_t kAllImageFiles = 6;

// The kinds whose dialogs list their own formats: the first type record and
// how many, the default entry, and whether an open dialog also lets other
// files be chosen.
struct SOwnTypes
{
    uint32_t nKind;
    int nFirst;
    int nCount;
    int32_t nDefault;
    bool fOpenAllowsOthers;
};

constexpr SOwnTypes kOwnTypes[] = {
    {M::kPaintings, 0, 1, 27, true},         {M::kCanvasPresets, 2, 1, 30, true},
    {M::kStickerSheets, 4, 1, 29, true},     {M::kSwatches, 1, 1, 28, true},
    {M::kSizePresets, 5, 1, 31, true},       {M::kSizePresetsWrite, 5, 1, 31, true},
    {M::kShortcuts, 6, 1, 32, true},         {M::kToolPresets, 3, 1, 33, true},
    {M::kPhotoshopBrushes, 7, 1, 34, true},  {M::kResourcePackages, 8, 1, 35, false},
    {M::kTextFiles, 9, 1, 36, false},        {M::kPackageTemplates, 10, 1, 37, false},
    {M::kScripts, 11, 1, 38, false},         {M::kGradients, 12, 2, 40, true},
    {M::kToolboxFiles, 14, 1, 41, true},     {M::kStylusSettings, 15, 1, 42, true},
};

const SOwnTypes* OwnTypes(long kind)
{
    for (const SOwnTypes& row : kOwnTypes)
        if (row.nKind == uint32_t(kind))
            return &row;
    return nullptr;
}

// Kinds (and ids that are none) whose dialogs list no types at all.
bool ListsNothing(long kind)
{
    const uint32_t id = uint32_t(kind);
    return id < M::kFirstKind || id > M::kLastKind || id == M::kFilterPlugins ||
           id == M::kResourceRoot || id == M::kPackageReceipts;
}

// The operating system's image formats it reads and writes, and Photoshop.
// The user's home folder, where a dialog starts when the kind's usual
// folder is not there: Documents and Pictures need not exist on this system,
// and a painter should still reach a dialog. 24 when there is no home.
long HomeFolder(gCFolderRef& folder)
{
    const char* home = std::getenv("HOME");
    gCString path;
    if (!home || !*home || !CNativePath::ToString(home, std::strlen(home), path) || folder.SetReference(path))
        return 24;
    return M::IsExistingFolder(folder) ? 0 : 24;
}

long AddReadAndWriteImages(gCFTypeList& list)
{
    return list.SetDefaultList(gCFTypeList::kOSImageReadAndWrite);
}
} // namespace

long CQK3FileLocationManager::GetFileReferenceForID(long kind, long load, gCFRef* ref,
                                                    gCString name, long noMemory)
{
    return GetFileReferenceForID(kind, load, ref, std::move(name), noMemory, gCString());
}

long CQK3FileLocationManager::GetFileReferenceForID(long kind, long load, gCFRef* ref,
                                                    gCString name, long noMemory,
                                                    const gCString& startType)
{
    if (!ref)
        return 6;
    if (!load && name.IsEmpty())
        name = GetDefaultNameForID(kind);
    if (long r = GetFileLocation(kind, name, ref, noMemory))
    {
        if (r != 24)
            return r;
        // No usable folder: the default one is unknown or gone, so the
        // dialog starts at home; without one, say which it was.
        gCFolderRef folder;
        const long lookup = GetDefaultFolderForID(kind, &folder);
        if (lookup || !IsExistingFolder(folder))
            if (HomeFolder(folder))
                return lookup ? 24 : 16;
        if (long e = folder.GetFileRef(name, *ref))
            return e;
    }
    gCFTypeList list;
    if (long r = SetupTypeListForID(kind, &list, load))
        return r;
    if (!load && !startType.IsEmpty())
        (void)list.SetDefaultEntry(startType); // unchanged when it is not listed

    // The rest of the interface (the cursor) knows a system dialog is up.
    CVTLApp* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    if (app)
        ++app->m_nSystemModalDepth;
    const long answer = load ? gCFileIO::InitLoadFRef(*ref, &list) : gCFileIO::InitSaveFRef(ref, &list);
    if (app && CAppBase::m_pApp == app && app->m_nSystemModalDepth > 0)
        --app->m_nSystemModalDepth;
    if (answer != 0)
        return answer;
    if (!noMemory)
    {
        // The dialog left the type the user chose as the list's default.
        if (!load)
            (void)SetFileTypeForID(kind, list.m_nDefaultEntry);
        // Not remembering the folder costs the user a step next time, no
        // more: the file was chosen all the same.
        (void)StoreFileLocation(kind, ref);
    }
    return 0;
}

long CQK3FileLocationManager::GetFileLocation(long kind, gCString name, gCFRef* ref,
                                              long ignoreRemembered)
{
    if (!ref)
        return 24;
    if (!ignoreRemembered)
    {
        // A remembered folder read from the preferences is used only while
        // it still is a folder; it is never made again.
        const long index = LocationIndexByID(kind);
        const CQK3FileLocation* remembered = index >= 0 ? m_aFileLocations[index] : nullptr;
        if (remembered && remembered->FolderRef() && IsExistingFolder(*remembered->FolderRef()))
            return remembered->FolderRef()->GetFileRef(name, *ref);
    }
    gCFolderRef folder;
    (void)GetDefaultFolderForID(kind, &folder);
    if (!IsExistingFolder(folder))
        return 24;
    return folder.GetFileRef(name, *ref);
}

long CQK3FileLocationManager::StoreFileLocation(long kind, gCFRef* ref)
{
    if (!ref)
        return 6;
    gCFolderRef folder;
    if (long r = ref->GetParentDirectory(folder))
        return r;
    const long index = LocationIndexByID(kind);
    if (index >= 0)
        return m_aFileLocations[index] ? m_aFileLocations[index]->SetFolderRef(&folder) : 24;
    std::unique_ptr<CQK3FileLocation> location(new CQK3FileLocation(nullptr, int32_t(kind)));
    if (!location)
        return 24;
    if (long r = location->SetFolderRef(&folder))
        return r;
    if (long r = m_aFileLocations.Add(location.get()))
        return r;
    location.release();
    return 0;
}

long CQK3FileLocationManager::LocationIndexByID(long kind) const
{
    for (long k = 0; k < m_aFileLocations.GetSize(); ++k)
        if (m_aFileLocations[k] && uint32_t(m_aFileLocations[k]->m_nLocationID) == uint32_t(kind))
            return k;
    return -1;
}

long CQK3FileLocationManager::SetupTypeListForID(long kind, gCFTypeList* list, long load)
{
    if (!list)
        return 6;
    list->m_fAllowOtherTypes = 0;
    if (const SOwnTypes* own = OwnTypes(kind))
    {
        for (int k = own->nFirst; k < own->nFirst + own->nCount; ++k)
        {
            const gCFTypeList::sCustomFileType& type = m_aFileTypes[k];
            if (long r = list->AddCustomType(type.m_nID, type.m_csName, type.m_csPCType,
                                             type.m_nMacType))
                return r;
        }
        (void)list->SetDefaultEntry(own->nDefault); // always 0
        list->m_fAllowOtherTypes = load && own->fOpenAllowsOthers ? 1 : 0;
        return 0;
    }
    if (ListsNothing(kind))
    {
        list->m_fAllowOtherTypes = load ? 1 : 0;
        return 0;
    }
    if (load)
    {
        // Every image kind opens the images the system reads and writes,
        // Photoshop and paintings, starting on all of them.
        if (long r = AddReadAndWriteImages(*list))
            return r;
        if (long r = list->SetDefaultList(kFileTypeReadOnlyImageGroup))
            return r;
        if (long r = list->AddListType(kAllImageFiles))
            return r;
        (void)list->SetDefaultEntry(int32_t(kAllImageFiles));
        list->m_fAllowOtherTypes = 1;
        return 0;
    }
    // An export offers every format the system writes, Photoshop included:
    // a picture need not be read back here to be of use elsewhere. Other
    // image kinds are read again, so they offer what is both read and
    // written.
    if (long r = uint32_t(kind) == kImages ? list->SetDefaultList(gCFTypeList::kOSImageWrite)
                                           : AddReadAndWriteImages(*list))
        return r;
    return SetTypeListDefaultType(kind, list);
}

long CQK3FileLocationManager::SetTypeListDefaultType(long kind, gCFTypeList* list)
{
    if (!list)
        return 24;
    // 0, -1 and "all files" are no type to save in.
    const CQK3FileExportType* remembered = ExportTypeForID(kind);
    if (remembered && remembered->m_nFileType > kFileTypeAllFiles &&
        list->GetIndexFromEntry(remembered->m_nFileType) != -1)
        return list->SetDefaultEntry(remembered->m_nFileType);
    if (ListsNothing(kind))
        return 0;
    if (uint32_t(kind) == kImages)
        return list->SetDefaultEntry(gCString(u"JPG"));
    if (const SOwnTypes* own = OwnTypes(kind))
        return list->SetDefaultEntry(m_aFileTypes[own->nFirst].m_nID);
    return list->SetDefaultEntry(gCString(u"PNG"));
}

long CQK3FileLocationManager::SetFileTypeForID(long kind, long type)
{
    CQK3FileExportType* record = ExportTypeForID(kind);
    if (!record)
    {
        std::unique_ptr<CQK3FileExportType> made(new CQK3FileExportType);
        if (!made)
            return 24;
        if (long r = m_aExportTypes.Add(made.get()))
            return r;
        record = made.release();
    }
    record->m_nLocationID = int32_t(kind);
    record->m_nFileType = int32_t(type);
    return 0;
}

CQK3FileExportType* CQK3FileLocationManager::ExportTypeForID(long kind) const
{
    for (long k = 0; k < m_aExportTypes.GetSize(); ++k)
        if (m_aExportTypes[k] && uint32_t(m_aExportTypes[k]->m_nLocationID) == uint32_t(kind))
            return m_aExportTypes[k];
    return nullptr;
}
