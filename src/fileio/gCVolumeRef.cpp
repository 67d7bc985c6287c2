/*
 * Joins a volume's text with a path to make file and folder references, and asks the system
 * whether a volume can be written. The text is joined as it stands, so it must bring its own
 * separator. The write test uses no object state: it finds the volume by its number in a freshly
 * read volume list.
 */
#include "gCVolumeRef.h"

#include <sys/statvfs.h>

#include "CNativePath.h"
#include "gCFRef.h"
#include "gCFolderRef.h"
#include "gCocoaFileIO.h"

gCVolumeRef::gCVolumeRef() : m_nVolumeRefNum(0) {}

gCVolumeRef::gCVolumeRef(const gCString& text) : m_nVolumeRefNum(0)
{
    SetReference(text);
}

gCVolumeRef::gCVolumeRef(const gCVolumeRef& other) : m_nVolumeRefNum(0)
{
    *this = other;
}

gCVolumeRef::~gCVolumeRef() = default;

void gCVolumeRef::SetReference(const gCString& text)
{
    m_csVolume = text;
    m_csVolume.Trim(gCString(u"\t \n\r"));
}

gCString gCVolumeRef::Reference() const
{
    return m_csVolume;
}

gCVolumeRef& gCVolumeRef::operator=(const gCVolumeRef& other)
{
    m_csVolume = other.m_csVolume;
    m_nVolumeRefNum = other.m_nVolumeRefNum;
    return *this;
}

gCFRef* gCVolumeRef::GetFileRef(const gCString& text)
{
    gCFRef* file = new gCFRef;
    // A reference that cannot hold its path is no reference: none is given.
    if (file && file->SetFileReference(m_csVolume + text))
    {
        delete file;
        return nullptr;
    }
    return file;
}

gCFolderRef* gCVolumeRef::GetChildFolder(const gCString& text)
{
    gCFolderRef* folder = new gCFolderRef;
    if (!folder)
        return nullptr;
    if (folder->SetFolderReference(m_csVolume + text) != 0 || !folder->IsValid())
    {
        delete folder;
        return nullptr;
    }
    return folder;
}

long gCVolumeRef::VolSupportsCopy(long volumeRefNum)
{
    gCocoaFileIOVolumeList list;
    // A negative count asks for the number of volumes only; the second call fills arrays of that
    // size.
    list.m_nCount = -1;
    const long count = CocoaGetVolumeList(&list);
    // Numbers count down from -1, so -1 gives index 0 and -3 gives index 2; 0 gives -1 and is
    // refused below.
    const long index = -int16_t(volumeRefNum) - 1;
    if (count <= 0 || index < 0 || index >= count)
        return 0;
    list.m_nCount = int32_t(count);
    // Zeroed, so that entries left unfilled are null.
    list.m_ppNames = new char16_t*[size_t(count)]();
    list.m_pVolumeRefNums = new int32_t[size_t(count)]();
    const long filled = CocoaGetVolumeList(&list);
    gCString name;
    // The list is read again by the second call and may have become shorter, so the index is
    // checked against what was filled.
    const bool found = index < filled && list.m_ppNames[index];
    if (found)
        name = list.m_ppNames[index];
    for (long k = 0; k < filled; ++k)
        delete[] list.m_ppNames[k];
    delete[] list.m_ppNames;
    delete[] list.m_pVolumeRefNums;
    if (!found)
        return 0;
    // The root volume's name is empty: its mount point is "/".
    const std::string folder = name.IsEmpty() ? std::string("/") : CNativePath::FromString(name);
    struct statvfs info;
    if (statvfs(folder.c_str(), &info) != 0)
        return 0;
    return (info.f_flag & ST_RDONLY) ? 0 : 1;
}
