/*
 * Holds the full-path kind of file reference: it takes a path as text, as a file-system reference
 * or as a URL, tests it on disk, and derives a parent folder or a root-relative name from it. The
 * text setters store their argument directly, while a file-system reference is first turned into a
 * URL and then decoded into m_csPath. Failures come back as non-zero codes with the stored text
 * unchanged.
 */
#include "gCFRef.h"

#include <sys/stat.h>

#include "CFileURL.h"
#include "CNativePath.h"
#include "CRootsService.h"
#include "gCFRelative.h"
#include "gCFolderRef.h"

gCFRef::gCFRef() : gCFPath(gCString(), kFPathFileRef, kMacTypeUnknown, kMacTypeUnknown) {}

gCFRef::gCFRef(const gCString& text)
    : gCFPath(text, kFPathFileRef, kMacTypeUnknown, kMacTypeUnknown)
{
}

gCFRef::gCFRef(const gCFRef& other) : gCFRef()
{
    *this = other;
}

gCFRef& gCFRef::operator=(const gCFRef& other)
{
    if (this != &other)
    {
        m_ePathType = other.m_ePathType;
        m_csPath = other.Reference();
        m_nMacType = other.m_nMacType;
        m_nMacCreator = other.m_nMacCreator;
    }
    return *this;
}

gCFRef::~gCFRef() = default;

bool gCFRef::operator==(const gCFRef& other) const
{
    return m_ePathType == other.m_ePathType && m_csPath == other.Reference();
}

long gCFRef::Exists()
{
    const gCString reference = Reference();
    if (reference.IsEmpty())
        return 0;
    struct stat info;
    return stat(CNativePath::FromString(FileReference()).c_str(), &info) == 0 ? 1 : 0;
}

long gCFRef::SetReference(gCString text)
{
    m_csPath = text;
    return 0;
}

long gCFRef::SetFileReference(gCString text)
{
    m_csPath = text;
    return 0;
}

long gCFRef::SetReference(const FSRef& ref)
{
    if (ref.m_csPath.IsEmpty())
        return 6;
    gCString path(ref.m_csPath);
    struct stat info;
    // The early return for empty text is what makes path[path.GetLength() - 1] a valid index here.
    if (stat(CNativePath::FromString(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        path[path.GetLength() - 1] != u'/')
        path += u'/';
    return SetReferenceFromURL(CFileURL::FromPath(path));
}

long gCFRef::SetReferenceFromURL(const gCString& url)
{
    gCString path;
    // The URL is decoded into a local text, so a failed conversion cannot damage m_csPath.
    if (long result = CFileURL::ToPath(url, path))
        return result;
    m_csPath = path;
    return 0;
}

long gCFRef::GetParentDirectory(gCFolderRef& folder)
{
    if (!IsValid())
        return 8;
    return folder.SetFolderReference(Path());
}

long gCFRef::SetRelativeRef(gCFRelative& target, long supportRoot)
{
    gCString folder = Path();
    gCString root;
    if (supportRoot)
        CRootsService::Current()->GetSupportRoot(root);
    else
        CRootsService::Current()->GetApplicationRoot(root);
    // Both texts are brought to the same separator, so that a '\' in one and a ':' in the other do
    // not spoil the prefix comparison.
    folder.Replace(u'\\', u':');
    root.Replace(u'\\', u':');
    if (root.GetLength() > folder.GetLength())
        return 1;
    if (!(folder.GetLeft(root.GetLength()) == root))
        return 1;
    // With root "/opt/app/" (9 characters), folder "/opt/app/art/" and file "x.psd", the name
    // becomes "art/x.psd".
    const gCString name = folder.GetRight(folder.GetLength() - root.GetLength()) + FullName();
    target.m_fSupportRoot = supportRoot ? 1 : 0;
    const long result = target.SetReference(name);
    // The creator code is not carried over; the target keeps its own.
    if (result == 0)
        target.m_nMacType = m_nMacType;
    return result;
}
