/*
 * Treats a folder as path text: setters mend and store that text, readers take it apart, and calls
 * that touch the disk look it up afresh each time. Setters finish in `SetReference`, while the
 * text constructor and assignment store a path as it stands, so the code allows for a missing
 * final '/'. Names meant to lie below the folder pass `StaysInside` before `Joinable` puts them
 * behind the path. The cached `m_FSRef` is separate: changing the path does not refresh it, `FRef`
 * and `Create` do. `Exists`, `IsWritable` and `IsInside` answer non-zero for yes, unlike the calls
 * whose 0 means success.
 */
#include "gCFolderRef.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "CNativePath.h"
#include "CRootsService.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCPathStrings.h"
#include "gCocoaFileIO.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace folderref
{
enum
{
    kReplaceName,
    kReplaceVolume,
    kReplacePath
};

bool EndsWith(const gCString& text, char16_t unit)
{
    // The length test comes first: on an empty text the index would be -1.
    return text.GetLength() > 0 && text[text.GetLength() - 1] == unit;
}

// One final '/' removed: what the path helpers take apart.
gCString WithoutOneSlash(const gCString& path)
{
    // "/a/b/" becomes "/a/b", and the root "/" becomes empty, which is where this differs from
    // `WithoutFinalSlash`.
    return EndsWith(path, u'/') ? path.GetLeft(path.GetLength() - 1) : path;
}

// The root stays "/".
gCString WithoutFinalSlash(const gCString& path)
{
    return EndsWith(path, u'/') && path.GetLength() > 1 ? path.GetLeft(path.GetLength() - 1) : path;
}

// The folder's path with one '/' before whatever is appended to it.
gCString Joinable(const gCString& path)
{
    // An empty path gets no '/': "" joined with "Sets" must stay "Sets" and not become "/Sets", a
    // folder under the root.
    return path.IsEmpty() || EndsWith(path, u'/') ? path : path + u'/';
}

// A name, with ':' and '\' read as '/', that stays inside its folder.
bool StaysInside(gCString name)
{
    name.Replace(u':', u'/');
    name.Replace(u'\\', u'/');
    gCArray<gCString> parts;
    name.SplitString(parts, u'/');
    // Whole components are compared, so "..old" passes while "a:..:b", split into "a", ".." and
    // "b", is refused.
    for (long k = 0; k < parts.GetSize(); ++k)
        if (parts[k] == u"..")
            return false;
    // A NUL would end the path early wherever it is read as a C string, and another item than the
    // one named would be reached.
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == 0)
            return false;
    return true;
}

bool IsPlainName(const gCString& name)
{
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == u'/' || name[k] == 0)
            return false;
    return !(name == u"." || name == u"..");
}

bool IsFolder(const gCString& path)
{
    struct stat info;
    // `stat` follows links, so a link to a folder counts as a folder; a path that cannot be looked
    // up does not.
    return stat(CNativePath::FromString(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder's canonical text ending in '/': links and "." and ".." resolved
// as far as the folders exist.
std::string Canonical(const gCString& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path native(CNativePath::FromString(path));
    fs::path canonical = fs::weakly_canonical(fs::absolute(native, error), error);
    // When the file system cannot resolve the path, only its text is tidied: "." and ".." are
    // folded, links stay.
    if (error)
        canonical = native.lexically_normal();
    std::string text = canonical.string();
    // `IsInside` compares beginnings, and the final '/' is what makes it match whole components.
    if (text.empty() || text.back() != '/')
        text.push_back('/');
    return text;
}
} // namespace folderref

gCFolderRef::gCFolderRef() : gCBasePath(gCString(), kFPathFolder) {}

gCFolderRef::gCFolderRef(const gCString& text) : gCBasePath(text, kFPathFolder) {}

gCFolderRef::gCFolderRef(const gCFolderRef& other) : gCFolderRef()
{
    *this = other;
}

gCFolderRef& gCFolderRef::operator=(const gCFolderRef& other)
{
    if (this != &other)
    {
        m_ePathType = other.m_ePathType;
        m_csPath = other.m_csPath;
    }
    return *this;
}

gCFolderRef::~gCFolderRef() = default;

// ---------------------------------------------------------------------------
// Setting

long gCFolderRef::SetReference(gCString text)
{
    if (text.IsEmpty())
    {
        // An empty path is no folder; it must not become the root.
        m_csPath = gCString();
        return 0;
    }
    // Separators are mended before the final one is looked for: "Work:" becomes "Work/", where the
    // other order would give "Work//".
    text.Replace(u':', u'/');
    text.Replace(u'\\', u'/');
    if (!folderref::EndsWith(text, u'/'))
        text += u'/';
    m_csPath = text;
    return 0;
}

long gCFolderRef::SetFolderReference(const gCString& text)
{
    return SetReference(text);
}

long gCFolderRef::SetFolderReference(const FSRef& ref)
{
    // A reference to something that is gone yields an empty path, so this one becomes invalid
    // although the answer is 0; a caller has to test `IsValid`.
    return SetReference(GetPathFromFSRef(ref));
}

long gCFolderRef::SetRelativeReference(gCString name, long supportRoot)
{
    gCString root;
    if (supportRoot)
        CRootsService::Current()->GetSupportRoot(root);
    else
        CRootsService::Current()->GetApplicationRoot(root);
    if (root.IsEmpty())
    {
        // Without a root the name would be read from wherever the process is.
        Invalidate();
        return 0;
    }
    name.Replace(u':', u'/');
    name.Replace(u'\\', u'/');
    // After this the name holds at least one character, so `name[0]` below is valid even for an
    // empty name, which has become "/".
    if (!folderref::EndsWith(name, u'/'))
        name += u'/';
    // One '/' is left at the seam: "/r/" with "/s/" drops the root's, "/r" with "s/" gains one,
    // and both give "/r/s/".
    if (name[0] == u'/' && folderref::EndsWith(root, u'/'))
        root = root.GetLeft(root.GetLength() - 1);
    else if (name[0] != u'/' && !folderref::EndsWith(root, u'/'))
        root += u'/';
    return SetReference(root + name);
}

long gCFolderRef::AddFolderToPath(gCString names)
{
    if (names.IsEmpty())
        return 0;
    // Trimmed while the separators are still colons: ":Sets:Old:" becomes "Sets:Old" and then
    // "Sets/Old", without a leading '/'.
    names.Trim(u':');
    names.Replace(u':', u'/');
    names.Replace(u'\\', u'/');
    return SetReference(AddComponentToPath(names, m_csPath));
}

long gCFolderRef::ReplaceComponent(const gCString& value, int which)
{
    if (!IsValid())
        return 8;
    if (value.IsEmpty() || (which == folderref::kReplaceName && !folderref::IsPlainName(value)))
        return 6;
    const bool folderText = folderref::EndsWith(m_csPath, u'/');
    const gCString working = folderref::WithoutOneSlash(m_csPath);
    gCString volume = VolumeFromString(working);
    gCString folder = PathFromStringNoVolume(working);
    // The last component whole: a folder's "extension" is part of its name.
    gCString name = NameFromStringWithExtension(working);
    if (which == folderref::kReplaceName)
        name = value;
    else if (which == folderref::kReplaceVolume)
        volume = value;
    else
        folder = value;
    // The extension is passed empty because `name` already includes it. Nothing is stored before
    // `SetReference`, so a refusal leaves the path as it was.
    gCString joined = MakeMacPathFromComponents(volume, folder, name, gCString());
    if (joined.IsEmpty())
        return 6;
    if (folderText && !folderref::EndsWith(joined, u'/'))
        joined += u'/';
    return SetReference(joined);
}

long gCFolderRef::SetName(const gCString& name)
{
    return ReplaceComponent(name, folderref::kReplaceName);
}

long gCFolderRef::SetVolume(const gCString& volume)
{
    return ReplaceComponent(volume, folderref::kReplaceVolume);
}

long gCFolderRef::SetPath(const gCString& path)
{
    return ReplaceComponent(path, folderref::kReplacePath);
}

// ---------------------------------------------------------------------------
// Reading

gCString gCFolderRef::Name() const
{
    return IsValid() ? NameFromString(folderref::WithoutOneSlash(m_csPath)) : gCString();
}

gCString gCFolderRef::Path() const
{
    return IsValid() ? PathFromString(folderref::WithoutOneSlash(m_csPath)) : gCString();
}

gCString gCFolderRef::Volume() const
{
    return IsValid() ? VolumeFromString(m_csPath) : gCString();
}

gCString gCFolderRef::FullName() const
{
    return IsValid() ? NameFromStringWithExtension(folderref::WithoutOneSlash(m_csPath)) : gCString();
}

gCString gCFolderRef::GetPathFromFSRef(const FSRef& ref)
{
    if (ref.m_csPath.IsEmpty())
        return gCString();
    struct stat info;
    if (stat(CNativePath::FromString(ref.m_csPath).c_str(), &info) != 0)
        return gCString();
    return S_ISDIR(info.st_mode) ? folderref::Joinable(ref.m_csPath) : ref.m_csPath;
}

// The pointer leads into this object: it must not be deleted and ends with the object.
FSRef* gCFolderRef::FRef()
{
    // A path not found keeps the cached reference, which is what is answered.
    if (IsValid())
        (void)gCFPath::GetFSRefFromPath(m_csPath, &m_FSRef);
    return &m_FSRef;
}

// ---------------------------------------------------------------------------
// The file system

long gCFolderRef::Exists()
{
    return gCFileIO::Verify(*this);
}

long gCFolderRef::Create()
{
    if (!IsValid())
        return 8;
    // Asked before the parent is looked for, so that the root, which exists but has no parent,
    // answers 0 rather than 2.
    if (gCFileIO::Verify(*this))
        return folderref::IsFolder(m_csPath) ? 0 : 24;
    gCFolderRef parent;
    if (GetParentDirectory(parent) != 0)
        return 2;
    const gCString folder = folderref::WithoutFinalSlash(m_csPath);
    if (!CocoaCreateFolder(folder.c_str(), folder.GetLength()))
        return 24;
    // The folder is made; its cached reference only saves a later look-up.
    (void)gCFPath::GetFSRefFromPath(folder, &m_FSRef);
    return 0;
}

long gCFolderRef::IsWritable()
{
    if (!IsValid() || !folderref::IsFolder(m_csPath))
        return 0;
    // A name no file has yet, taken by creating the file exclusively.
    static std::atomic<uint32_t> counter{0};
    gCFRef* test = nullptr;
    for (int attempt = 0; attempt < 100 && !test; ++attempt)
    {
        gCString name;
        // The process id keeps processes apart, and the shared counter keeps objects and threads
        // apart.
        name.Format(u".pigmora-writable-%d-%u", int(getpid()), unsigned(counter++));
        gCFRef* candidate = GetFileRef(name);
        if (!candidate)
            return 0;
        const long made = gCFileIO::FileCreateNew(candidate->FileReference());
        if (made == 0)
        {
            test = candidate;
        }
        else
        {
            delete candidate;
            // Only 18 leads to another try with the next number; a different failure would not be
            // cured by a new name.
            if (made != 18)
                return 0;
        }
    }
    if (!test)
        return 0;
    // From here the test file exists, so no step returns early: it is closed and its deletion
    // tried even after a failed write, and `result` keeps the first error.
    gCFile file;
    long result = file.Open(test, 0);
    if (result == 0)
        result = file.WriteString(gCString(u"X"), 1);
    const long closed = file.Close();
    if (result == 0)
        result = closed;
    const long removed = gCFileIO::FileDelete(*test);
    delete test;
    return result == 0 && removed == 0 ? 1 : 0;
}

long gCFolderRef::Browse()
{
    return gCFileIO::OSExecute(m_csPath, gCString());
}

// ---------------------------------------------------------------------------
// Relatives

long gCFolderRef::GetParentDirectory(gCFolderRef& parent)
{
    if (!IsValid())
        return 2;
    const gCString candidate = RemoveLastComponentFromPath(m_csPath);
    // A candidate equal to the path itself means that nothing could be taken off. `parent` is
    // written only after this test, and may be this very object because `candidate` is a copy.
    if (candidate.IsEmpty() || candidate == folderref::WithoutFinalSlash(m_csPath))
        return 2;
    return parent.SetFolderReference(candidate);
}

gCFolderRef* gCFolderRef::GetParentFolder()
{
    if (!IsValid())
        return nullptr;
    gCFolderRef* parent = new gCFolderRef;
    if (!parent)
        return nullptr;
    if (GetParentDirectory(*parent) != 0)
    {
        delete parent;
        return nullptr;
    }
    return parent;
}

void gCFolderRef::GetParentFolder(gCFolderRef& parent)
{
    gCFolderRef* found = GetParentFolder();
    if (!found)
    {
        parent.Invalidate();
        return;
    }
    parent = *found;
    delete found;
}

gCFolderRef* gCFolderRef::GetChildFolder(const gCString& name)
{
    if (!IsValid() || !folderref::StaysInside(name))
        return nullptr;
    gCFolderRef* child = new gCFolderRef;
    if (!child)
        return nullptr;
    // An empty name yields this folder again: "/a/" plus nothing is still "/a/".
    if (child->SetFolderReference(folderref::Joinable(m_csPath) + name) != 0)
    {
        delete child;
        return nullptr;
    }
    return child;
}

long gCFolderRef::GetChildFolder(const gCString& name, gCFolderRef& child)
{
    if (!folderref::StaysInside(name))
    {
        child.Invalidate();
        return 6;
    }
    // With an invalid reference the name stands alone and becomes a relative path: "Sets" gives
    // "Sets/".
    const long result = child.SetFolderReference(folderref::Joinable(m_csPath) + name);
    if (result != 0)
        child.Invalidate();
    return result;
}

gCFRef* gCFolderRef::GetFileRef(gCString name)
{
    if (!IsValid() || !folderref::StaysInside(name))
        return nullptr;
    // `StaysInside` mended only its own copy, so the separators are mended again for the file's
    // path.
    name.Replace(u':', u'/');
    name.Replace(u'\\', u'/');
    gCFRef* file = new gCFRef;
    if (!file)
        return nullptr;
    // A reference that cannot hold its path is no reference: none is given.
    if (file->SetFileReference(folderref::Joinable(m_csPath) + name))
    {
        delete file;
        return nullptr;
    }
    return file;
}

long gCFolderRef::GetFileRef(const gCString& name, gCFRef& file)
{
    if (!folderref::StaysInside(name))
    {
        file.Invalidate();
        return 6;
    }
    return file.SetFileReference(folderref::Joinable(m_csPath) + name);
}

long gCFolderRef::IsInside(gCFolderRef* other)
{
    if (!other || !IsValid() || !other->IsValid())
        return 0;
    const std::string mine = folderref::Canonical(m_csPath);
    const std::string theirs = folderref::Canonical(other->m_csPath);
    // With "/a/b/" as the other folder, "/a/b/c/" and "/a/b/" itself match, while "/a/bc/" differs
    // at its fifth character.
    return mine.size() >= theirs.size() && mine.compare(0, theirs.size(), theirs) == 0 ? 1 : 0;
}
