/*
 * Edits path references part by part and resolves them against the file system. Each part setter
 * reads the resolved reference, checks validity, splits the text, swaps one part and stores the
 * joined result through SetFileReference. On the disk side, GetFSRefFromPath turns a text into a
 * canonical path, which FileSpecReference and GetSize keep in m_FSRef, and GetPathFromFSRef turns
 * such a reference into colon form. The Mac type is kept beside the text and decides the file type
 * only when there is no extension.
 */
#include "gCFPath.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "CFileURL.h"
#include "CNativePath.h"
#include "gCFTypeList.h"
#include "gCFileIO.h"
#include "gCPathStrings.h"

namespace
{
struct CParts
{
    gCString volume;
    gCString folder;
    gCString name;
    gCString extension;
};

CParts Split(const gCString& reference)
{
    CParts parts;
    parts.volume = VolumeFromString(reference);
    parts.folder = PathFromStringNoVolume(reference);
    parts.name = NameFromString(reference);
    parts.extension = ExtensionFromString(reference);
    return parts;
}

bool EndsWith(const gCString& text, char16_t unit)
{
    return text.GetLength() > 0 && text[text.GetLength() - 1] == unit;
}

// A name stays inside its folder.
bool IsPlainName(const gCString& name)
{
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == u'/' || name[k] == 0)
            return false;
    // Only the two whole names are refused; "a.b" or "..a" passes. An empty name passes too, so
    // SetName tests for that itself.
    return !(name == u"." || name == u"..");
}
} // namespace

gCFPath::gCFPath(const gCString& text, eFPathType kind, uint32_t macType, uint32_t creator)
    : gCBasePath(gCString(), kFPathNone), m_nMacType(macType), m_nMacCreator(creator)
{
    m_ePathType = kind;
    m_csPath = text;
}

gCFPath::~gCFPath() = default;

void gCFPath::Invalidate()
{
    // The cached m_FSRef is not cleared here and keeps the last item looked up.
    gCBasePath::Invalidate();
    m_nMacType = kMacTypeUnknown;
    m_nMacCreator = kMacTypeUnknown;
}

long gCFPath::SetFileReference(gCString text)
{
    m_csPath = text;
    return 0;
}

long gCFPath::SetReferenceReference(gCString text)
{
    m_csPath = text;
    return 0;
}

long gCFPath::SetName(gCString name)
{
    const gCString reference = Reference();
    if (!IsValid())
        return 8;
    if (name.IsEmpty() || !IsPlainName(name))
        return 6;
    const CParts parts = Split(reference);
    // This call is virtual, so a subclass that overrides SetFileReference receives the joined text
    // from every part setter.
    return SetFileReference(
        MakeMacPathFromComponents(parts.volume, parts.folder, name, parts.extension));
}

long gCFPath::SetPath(gCString folder)
{
    const gCString reference = Reference();
    if (!IsValid())
        return 8;
    if (folder.IsEmpty())
        return 6;
    const CParts parts = Split(reference);
    return SetFileReference(
        MakeMacPathFromComponents(parts.volume, folder, parts.name, parts.extension));
}

long gCFPath::SetVolume(gCString volume)
{
    const gCString reference = Reference();
    if (!IsValid())
        return 8;
    if (volume.IsEmpty())
        return 6;
    const CParts parts = Split(reference);
    return SetFileReference(
        MakeMacPathFromComponents(volume, parts.folder, parts.name, parts.extension));
}

long gCFPath::SetType(gCString extension, long addWhenNone, uint32_t macType)
{
    const gCString reference = Reference();
    if (!IsValid())
        return 8;
    if (extension.IsEmpty())
        return 6;
    const CParts parts = Split(reference);
    // The Mac type follows the request even when the extension is left off.
    m_nMacType =
        macType == kMacTypeUnknown ? gCFileIO::GetMacTypeFromExtension(extension) : macType;
    // With addWhenNone 0, a name without an extension stays bare, while an existing extension is
    // replaced.
    const gCString added = !addWhenNone && parts.extension.IsEmpty() ? gCString() : extension;
    return SetFileReference(
        MakeMacPathFromComponents(parts.volume, parts.folder, parts.name, added));
}

long gCFPath::SetType(eFileType type, long addWhenNone, gCString extension, uint32_t macType)
{
    const gCString reference = Reference();
    if (!IsValid())
        return 8;
    // Rows 26 and 27 hold labels instead of extensions, so the range stops at 25. Row 0 has an
    // empty extension: a type of 40 with no extension given therefore strips the one the name has.
    const int32_t row = type >= 0 && type <= kFileTypeUnknown ? int32_t(type) : 0;
    const CParts parts = Split(reference);
    gCString added;
    // For type 9, an extension part of ".PSD" is kept as written, while ".ptg" becomes ".psd".
    if (addWhenNone || !parts.extension.IsEmpty())
    {
        const gCString wanted = extension.IsEmpty() ? gCString(sPCFileType[row]) : extension;
        added =
            gCString::CompareStringsNoCase(parts.extension, wanted) == 0 ? parts.extension : wanted;
    }
    m_nMacType = macType != 0 ? macType : eMacFileType[row];
    return SetFileReference(
        MakeMacPathFromComponents(parts.volume, parts.folder, parts.name, added));
}

long gCFPath::SetFileReference(const FSRef& ref)
{
    // The call is virtual: a class that implements SetReference also gets this entry point, and
    // the version here answers 10.
    return SetReference(ref);
}

long gCFPath::SetFileReferenceFromURL(const gCString& url)
{
    return SetReferenceFromURL(url);
}

long gCFPath::SetReference(const FSRef&)
{
    return 10;
}

long gCFPath::SetReferenceFromURL(const gCString&)
{
    return 10;
}

// For a reference ending in '/', a placeholder name is appended so that PathFromString has a last
// part to strip: "/Users/me/" is read as "/Users/me/TEMP" and gives the folder back.
gCString gCFPath::Path() const
{
    const gCString reference = Reference();
    if (!IsValid())
        return gCString();
    // A folder's text is its own folder part.
    if (EndsWith(reference, u'/'))
        return PathFromString(reference + u"TEMP");
    return PathFromString(reference);
}

gCString gCFPath::Volume() const
{
    const gCString reference = Reference();
    return IsValid() ? VolumeFromString(reference) : gCString();
}

gCString gCFPath::FileName() const
{
    const gCString reference = Reference();
    return IsValid() ? NameFromString(reference) : gCString();
}

gCString gCFPath::Suffix() const
{
    const gCString reference = Reference();
    return IsValid() ? ExtensionFromString(reference) : gCString();
}

gCString gCFPath::FullName() const
{
    const gCString reference = Reference();
    return IsValid() ? NameFromStringWithExtension(reference) : gCString();
}

gCString gCFPath::FileReference() const
{
    return Reference();
}

long gCFPath::IsWithinFolder(const gCBasePath& folder) const
{
    const gCString file = Reference();
    const gCString prefix = folder.Reference();
    // Equal lengths answer 0, so a folder does not lie within itself.
    if (prefix.GetLength() >= file.GetLength())
        return 0;
    return file.GetLeft(prefix.GetLength()) == prefix ? 1 : 0;
}

gCString gCFPath::ReferenceWithinFolder(const gCBasePath& folder) const
{
    const gCString file = Reference();
    const gCString prefix = folder.Reference();
    if (prefix.GetLength() >= file.GetLength())
        return gCString();
    // With the folder "/a/b/" (5 characters) and the file "/a/b/c.psd" (10), the last 5 characters
    // give "c.psd". Only lengths are used, so call IsWithinFolder first if the folder may be a
    // different one.
    return file.GetRight(file.GetLength() - prefix.GetLength());
}

gCString gCFPath::TypeString() const
{
    return Suffix();
}

int32_t gCFPath::FenwixType(bool write) const
{
    if (!IsValid())
        return 0;
    const gCString extension = ExtensionFromString(Reference());
    // Once there is an extension, its answer is final: the Mac type is not consulted, even if the
    // extension is unknown.
    if (!extension.IsEmpty())
        return write ? gCFTypeList::GetImageWriteTypeIDByExtension(extension)
                     : gCFTypeList::GetImageReadTypeIDByExtension(extension);
    if (m_nMacType == kMacTypeUnknown)
        return 0;
    // The lowest matching row wins, for reading and writing alike: "JPEG" gives 3, although rows 4
    // to 6 carry the same code.
    for (int32_t row = 0; row <= kFileTypeUnknown; ++row)
        if (eMacFileType[row] == m_nMacType)
            return row;
    return 0;
}

int32_t gCFPath::FenwixReadType() const
{
    return FenwixType(false);
}

int32_t gCFPath::FenwixWriteType() const
{
    return FenwixType(true);
}

// The folder is tried only when the first lookup answers 1; running out of memory (5) leaves the
// cache alone. The pointer refers to a member, so a later lookup changes what it shows and it must
// not outlive this object.
FSRef* gCFPath::FileSpecReference()
{
    // When the folder is missing too, the cached reference keeps its value.
    if (GetFSRefFromPath(Reference(), &m_FSRef) == 1)
        (void)GetFSRefFromPath(Path(), &m_FSRef);
    return &m_FSRef;
}

int64_t gCFPath::GetSize()
{
    if (!IsValid())
        return -1;
    // Only the item itself: a missing file has no size, whatever its folder's.
    FSRef found;
    if (GetFSRefFromPath(Reference(), &found) != 0)
        return -1;
    m_FSRef = found;
    struct stat info;
    // The lookup has already resolved symbolic links, so the size is that of the target, not of
    // the link.
    if (stat(CNativePath::FromString(found.m_csPath).c_str(), &info) != 0)
        return -1;
    return int64_t(info.st_size);
}

long gCFPath::GetFSRefFromPath(const gCString& path, FSRef* ref)
{
    if (!ref)
        return 1;
    gCString posix(path);
    // The slash is supplied before the separators are converted: "Users:me" becomes "/Users:me"
    // and then "/Users/me".
    if (posix[0] != u'/' && posix.Insert(u'/', 0))
        return 5;
    posix.Replace(u':', u'/');
    posix.Replace(u'\\', u'/');
    // The lookup goes through the path's URL, as the platform's would.
    gCString decoded;
    if (CFileURL::ToPath(CFileURL::FromPath(posix), decoded) != 0)
        return 1;
    char resolved[PATH_MAX];
    // realpath fails when a part of the path does not exist, so this is also the existence test.
    if (!realpath(CNativePath::FromString(decoded).c_str(), resolved))
        return 1;
    gCString canonical;
    if (!CNativePath::ToString(resolved, std::char_traits<char>::length(resolved), canonical))
        return 1;
    // The result is written only after every step has succeeded; FileSpecReference relies on this
    // to keep its old value.
    ref->m_csPath = canonical;
    return 0;
}

long gCFPath::GetPathFromFSRef(const FSRef& ref, gCString& volume, gCString& folder, gCString& name)
{
    // Volume and folder are emptied before the lookup, but the name is not, so on a 6 it still
    // holds the caller's value.
    volume = gCString();
    folder = gCString();
    const std::string path = CNativePath::FromString(ref.m_csPath);
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return 6;

    // The root folder of a mounted volume: the device changes above it.
    bool root = path == "/";
    if (!root)
    {
        // The search starts one character before the end to pass over a trailing slash. For
        // "/Users/me/" (10 characters) it starts at 8, finds the slash at 6 and gives the parent
        // "/Users".
        const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
        const std::string parent =
            slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
        struct stat above;
        // If the parent cannot be examined, the item counts as an ordinary one, not as a volume's
        // root.
        root = stat(parent.c_str(), &above) == 0 && above.st_dev != info.st_dev;
    }

    gCArray<gCString> parts;
    gCString trimmed(ref.m_csPath);
    trimmed.Trim(u'/');
    trimmed.SplitString(parts, u'/');
    if (root)
    {
        name = gCString();
        // The root "/" has no name of its own and gives just ":", while a volume mounted at
        // /Volumes/Disk gives "Disk:".
        volume = (parts.IsEmpty() ? gCString() : parts[parts.GetSize() - 1]) + u":";
        return 0;
    }
    name = parts.IsEmpty() ? gCString() : parts[parts.GetSize() - 1];
    bool volumeMode = true;
    // The last part is the name, so the loop stops before it. An item directly under "/" thus has
    // an empty volume and folder.
    for (long k = 0; k + 1 < parts.GetSize(); ++k)
    {
        const gCString& part = parts[k];
        if (volumeMode && !part.IsEmpty())
        {
            volume += part;
            volume += u":";
            // The first part goes to the volume, and the next one joins it only after "Volumes":
            // /Volumes/Disk/a/b.psd gives volume "Volumes:Disk:", folder "a:" and name "b.psd".
            volumeMode = part == u"Volumes";
        }
        else
        {
            volumeMode = false;
            folder += part;
            folder += u":";
        }
    }
    return 0;
}
