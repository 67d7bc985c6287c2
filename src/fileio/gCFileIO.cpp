/*
 * Opens files for loading and saving, moves whole files between disk and memory, and checks,
 * copies, moves, deletes and lists files and folders. Overloads for the different kinds of
 * reference reduce them to a path and share one helper or one platform call, whose outcome becomes
 * a result code; 0 is success, except for the yes-or-no questions, where 1 means yes. Saving in a
 * write-only mode goes through `gCFile::OpenToReplace`, so the old file is replaced only when
 * `Close` succeeds. Reference objects handed out in arrays belong to whoever receives them.
 */
#include "gCFileIO.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <new>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CDialogService.h"
#include "CLauncherService.h"
#include "CMemBlockT.h"
#include "CNativePath.h"
#include "CRootsService.h"
#include "eFileType.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFile.h"
#include "gCFileDlg.h"
#include "gCFolderRef.h"
#include "gCMemFile.h"
#include "gCVolumeRef.h"
#include "gCocoaFileIO.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace fileio
{
// A new empty file with those permissions (less the umask), made
// exclusively: 0, 18 when something stands there, 16 otherwise.
long CreateExclusive(const gCString& path, mode_t permissions)
{
    const std::string native = CNativePath::FromString(path);
    if (native.empty())
        return 16;
    // A signal can interrupt `open` before anything was made, so EINTR means try again and not
    // failure.
    int handle;
    do
        handle = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    while (handle < 0 && errno == EINTR);
    // O_EXCL makes the check and the creation one step: of two callers making the same name, one
    // gets 0 and the other 18. A link standing at the path also counts as something there, even
    // when it points nowhere.
    if (handle < 0)
        return errno == EEXIST ? 18 : 16;
    close(handle);
    return 0;
}

// Creates an empty file where none is. An existing file, whatever kept it
// from opening, is left exactly as it is.
void CreateMissingFile(const gCString& path)
{
    // Already there or not makeable: the open that follows reports it.
    (void)CreateExclusive(path, 0666);
}

bool EndsWith(const gCString& text, char16_t unit)
{
    return text.GetLength() > 0 && text[text.GetLength() - 1] == unit;
}

// Gives a folder path its closing slash so that a name can be appended: "/a" becomes "/a/", and
// "/a/" stays. An empty path stays empty, since a slash alone would name the root.
gCString Joinable(const gCString& path)
{
    return path.IsEmpty() || EndsWith(path, u'/') ? path : path + u'/';
}

bool VerifyPath(const gCString& path)
{
    return !path.IsEmpty() && CocoaVerifyFile(path.c_str(), path.GetLength());
}

// `kOther` covers everything that is not a folder, including a link that points to one, because
// `KindOf` asks `lstat`.
enum EKind
{
    kNothing,
    kFolder,
    kOther
};

// What the path itself names (a link is not followed).
EKind KindOf(const gCString& path)
{
    const std::string native = CNativePath::FromString(path);
    struct stat info;
    if (native.empty() || lstat(native.c_str(), &info) != 0)
        return kNothing;
    return S_ISDIR(info.st_mode) ? kFolder : kOther;
}

// Follows links, unlike `KindOf`: a link to a folder is a folder here.
bool IsFolderPath(const gCString& path)
{
    const std::string native = CNativePath::FromString(path);
    struct stat info;
    return !native.empty() && stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Files only; a link counts as a file.
long RemoveFile(const gCString& path)
{
    if (path.IsEmpty())
        return 16;
    // The closing slash is taken off before `KindOf` looks, because `lstat` on "/a/link/" would
    // follow the link. The length test keeps "/" itself from becoming empty.
    const gCString item =
        EndsWith(path, u'/') && path.GetLength() > 1 ? path.GetLeft(path.GetLength() - 1) : path;
    const EKind kind = KindOf(item);
    // Nothing there counts as deleted, so deleting the same file twice answers 0 both times.
    if (kind == kNothing)
        return 0;
    // A path written as a folder's names no file.
    if (kind == kFolder || EndsWith(path, u'/'))
        return 16;
    return CocoaRemoveFile(item.c_str(), item.GetLength()) ? 0 : 16;
}

// A name that stays in its folder: no separator, no NUL, not "." or "..".
bool IsPlainName(const gCString& name)
{
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == u'/' || name[k] == 0)
            return false;
    return !(name == u"." || name == u"..");
}

// Digits, '+', '-' and '.' may stand in a scheme but not begin it: "h2:" passes, "2h:" does not.
bool IsScheme(char16_t c, bool first)
{
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return letter || (!first && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
}

bool IsHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A scheme, ':' and at least one more character, every one of them allowed
// in a URL (anything else must come percent-escaped).
bool IsURL(const gCString& text)
{
    const long n = text.GetLength();
    long colon = -1;
    for (long k = 0; k < n; ++k)
    {
        // Only the first colon ends the scheme; later ones belong to the rest and are in the
        // allowed set.
        if (text[k] == u':')
        {
            colon = k;
            break;
        }
        if (!IsScheme(text[k], k == 0))
            return false;
    }
    // Turns away text without a colon (-1), with nothing before it (0) or with nothing after it:
    // "mailto:" has its colon at 6 and a length of 7, and 6 + 1 >= 7.
    if (colon <= 0 || colon + 1 >= n)
        return false;
    static const char16_t kAllowed[] = u"-._~:/?#[]@!$&'()*+,;=";
    for (long k = colon + 1; k < n; ++k)
    {
        const char16_t c = text[k];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            continue;
        if (c == u'%')
        {
            // Two hex digits must follow within the text: "%20" passes, while "%2" at the very end
            // fails on the length test before any unit past the end is read.
            if (k + 2 >= n || !IsHex(text[k + 1]) || !IsHex(text[k + 2]))
                return false;
            // Skips the two digits; the loop's own step then moves on from the last of them.
            k += 2;
            continue;
        }
        bool allowed = false;
        for (const char16_t* a = kAllowed; *a; ++a)
            allowed = allowed || *a == c;
        if (!allowed)
            return false;
    }
    return true;
}

// The path is first resolved to an `FSRef`, and the launcher gets the path held there. An empty
// path, one that does not resolve and a refusal by the launcher all answer 9.
long Launch(const gCString& path)
{
    FSRef ref;
    if (path.IsEmpty() || gCFPath::GetFSRefFromPath(path, &ref) != 0)
        return 9;
    return CLauncherService::Current()->OpenPath(ref.m_csPath) == 0 ? 0 : 9;
}

// --- Special folders ---

bool ToText(const std::string& native, gCString& text)
{
    return !native.empty() && CNativePath::ToString(native.data(), native.size(), text);
}

// The HOME variable counts only when it holds an absolute path; otherwise the user database is
// asked for the real user id. An empty string means no home folder is known, and callers must test
// for it before appending anything.
std::string Home()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else the
// folder under the home folder.
std::string XdgBase(const char* variable, const char* underHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const std::string home = Home();
    // Without a home folder the result stays empty; appending to it would give a path directly
    // under the root.
    return home.empty() ? home : home + "/" + underHome;
}

// A folder the user named in the desktop's user-dirs.dirs ("$HOME/Music" or
// an absolute path), else the default name under the home folder.
std::string UserFolder(const char* key, const char* defaultName)
{
    const std::string home = Home();
    // An empty result is passed on, so that `SetFound` turns it into 24.
    if (home.empty())
        return home;
    const std::string config = XdgBase("XDG_CONFIG_HOME", ".config");
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string prefix = std::string(key) + "=\"";
    std::string line;
    while (std::getline(in, line))
    {
        // A usable line begins with the key, an equals sign and a quote, and ends with a quote.
        // The size test asks for one character beyond the prefix, so that the opening quote is not
        // taken for the closing one too.
        if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + 1 ||
            line.back() != '"')
            continue;
        // Cuts out what stands between the quotes: XDG_MUSIC_DIR="$HOME/Songs" leaves $HOME/Songs.
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        // "$HOME/" is 6 characters long; taking the text from index 5 keeps the slash, so
        // $HOME/Songs under /home/u becomes /home/u/Songs. A bare "$HOME/" names no folder of its
        // own and is passed over.
        if (value.compare(0, 6, "$HOME/") == 0 && value.size() > 6)
            return home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    // Reached when the settings file is missing, as no line is then read, or when no line for the
    // key held a usable value.
    return home + "/" + defaultName;
}

// Ends the search for a special folder: converts the native path and puts it in the reference. A
// null folder, an empty or unconvertible path and, with `mustExist`, a path that is no folder
// answer 24 before the reference is touched.
long SetFound(gCFolderRef* folder, const std::string& native, bool mustExist)
{
    gCString path;
    if (!folder || !ToText(native, path))
        return 24;
    if (mustExist && !IsFolderPath(path))
        return 24;
    return folder->SetFolderReference(path);
}

// The user's own folder, no one else's way in.
bool IsPrivateFolder(const std::string& native)
{
    struct stat info;
    // `lstat` makes a link fail the folder test even when it leads to a folder of the user's. No
    // permission bit may be set for group or others: 0700 passes, while 0755 leaves 055 and fails.
    return lstat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}
} // namespace fileio

// ---------------------------------------------------------------------------
// Opening for loading

long gCFileIO::InitLoadFile(gCFile& file, gCFRef& ref, gCFTypeList* types, long mode)
{
    // A valid reference is opened without asking; an invalid one brings up the open dialog first,
    // so this overload can wait for the user. A cancelled dialog's 2 is returned as it is, and the
    // file is then not touched.
    if (!ref.IsValid())
        if (long r = InitLoadFRef(ref, types))
            return r;
    if (!ref.IsValid())
        return 6;
    return file.Open(&ref, mode);
}

long gCFileIO::InitLoadFRef(gCFRef& ref, gCFTypeList* types)
{
    // Works on a copy of the path, so the caller's reference changes only after the dialog has
    // succeeded.
    gCString path = ref.FileReference();
    gCFileDlg dialog;
    if (long r = dialog.ShowLoadFile(path, types))
        return r;
    if (path.IsEmpty())
        return 6;
    if (long r = ref.SetFileReference(path))
        return r;
    return ref.IsValid() ? 0 : 6;
}

long gCFileIO::InitLoadFile(gCFile& file, gCFRelative& ref, long mode)
{
    if (!ref.IsValid())
        return 6;
    return file.Open(&ref, mode);
}

long gCFileIO::InitLoadFile(gCFile& file, gCString name, long mode, long supportRoot)
{
    gCFRelative ref(name, supportRoot);
    return InitLoadFile(file, ref, mode);
}

// ---------------------------------------------------------------------------
// Opening for saving

long gCFileIO::InitSaveFile(gCFile& file, gCFRef& ref, gCFTypeList* types, long mode)
{
    if (!ref.IsValid())
        if (long r = InitSaveFRef(&ref, types))
            return r;
    if (!ref.IsValid())
        return 6;
    // Write-only modes build a new file beside the old one. The caller has to call `Close` and
    // check its result: until that succeeds, the old content is what stands at the path.
    if (mode == 2 || mode == 3)
        return file.OpenToReplace(&ref, mode);
    // The other modes work on the file in place. After 14 or 17 an empty file is made where none
    // is and the open is tried once more, which matters for mode 1, as it does not create a
    // missing file itself. The second result is final.
    const long r = file.Open(&ref, mode);
    if (r != 14 && r != 17)
        return r;
    fileio::CreateMissingFile(ref.FileReference());
    return file.Open(&ref, mode);
}

long gCFileIO::InitSaveFRef(gCFRef* ref, gCFTypeList* types)
{
    if (!ref)
        return 6;
    gCFileDlg dialog;
    if (long r = dialog.ShowSaveFile(ref, types))
        return r;
    return ref->IsValid() ? 0 : 6;
}

long gCFileIO::InitSaveFile(gCFile& file, gCFRelative& ref, long mode)
{
    if (!ref.IsValid())
        return 6;
    // The same choice between replacing and opening in place as in the `gCFRef` overload, but
    // without a dialog: an invalid relative reference is simply 6.
    if (mode == 2 || mode == 3)
        return file.OpenToReplace(&ref, mode);
    const long r = file.Open(&ref, mode);
    if (r != 14 && r != 17)
        return r;
    fileio::CreateMissingFile(ref.FileReference());
    return file.Open(&ref, mode);
}

long gCFileIO::InitSaveFile(gCFile& file, gCString name, long mode)
{
    gCFRelative ref(name, 0);
    return InitSaveFile(file, ref, mode);
}

// ---------------------------------------------------------------------------
// Whole files in memory

long gCFileIO::LoadMemFile(gCMemFile& memory, gCFile* file)
{
    // The open test has to come first, because `GetFileLength` answers 1 when no file is open,
    // which would pass for a real length.
    if (!file || !file->IsOpen())
        return 6;
    const int64_t length = file->GetFileLength();
    // The file's bytes go after the data already there: reading them over
    // the start would overwrite that data and leave the new end unwritten.
    const uint64_t end = memory.GetSize();
    if (memory.GrowBy(length) != 0)
        return 5;
    if (length == 0)
        return 0;
    // The address is taken after `GrowBy`, since growing may move the block. With 100 bytes
    // already there and a file of 50, the read fills bytes 100 to 149.
    unsigned char* into = memory.GetBlock()->m_pData + end;
    // A read cut short leaves zeros, not whatever the block held before.
    // Only then: zeroing first would touch every page of a large file once
    // more before the read fills it (the resource file, on the way to the
    // first window).
    const int64_t from = file->GetFilePos();
    const long r = file->ReadBlock(into, length);
    if (r)
    {
        // The distance the position moved tells how much arrived: with 100 bytes asked and 60
        // read, bytes 60 to 99 are zeroed. The clamp keeps the count within the new part of the
        // block, even if the position could not be read properly.
        const int64_t read = std::clamp<int64_t>(file->GetFilePos() - from, 0, length);
        std::memset(into + read, 0, size_t(length - read));
    }
    return r;
}

long gCFileIO::LoadMemFile(gCMemFile& memory, gCFRef* ref)
{
    if (!ref || !ref->IsValid())
        return 6;
    gCFile file;
    // Opened read only, so a missing file answers 14 and is not created. The local file closes
    // itself on return.
    if (long r = file.Open(ref, 1))
        return r;
    return LoadMemFile(memory, &file);
}

long gCFileIO::LoadMemFile(gCMemFile& memory, gCFRelative* ref)
{
    if (!ref || !ref->IsValid())
        return 6;
    gCFile file;
    if (long r = file.Open(ref, 1))
        return r;
    return LoadMemFile(memory, &file);
}

long gCFileIO::LoadMemFile(gCMemFile& memory, gCString name)
{
    gCFRelative ref(name, 0);
    if (!ref.IsValid())
        return 24;
    return LoadMemFile(memory, &ref);
}

long gCFileIO::SaveMemFile(gCMemFile* memory, gCFile* file)
{
    if (!file || !file->IsOpen())
    {
        ReportError(6, gCString(u"Invalid file passed to SaveMemFile."));
        return 6;
    }
    if (!memory)
        return 6;
    const int64_t length = int64_t(memory->GetSize());
    // Nothing to write is a success here; the file stays open and as it was.
    if (length == 0 || !memory->GetBlock() || !memory->GetBlock()->m_pData)
        return 0;
    // The bytes go in at the file's current position, and the file stays open. A buffered write
    // can still fail later, so the caller learns the final outcome from its own `Close` or
    // `Flush`.
    return file->WriteBlock(memory->GetBlock()->m_pData, length);
}

namespace fileio
{
// Saves in three steps: open a replacement, write the whole block, then `Close` to put it in
// place. An empty memory file skips the write but not the `Close`, so it replaces the old file
// with an empty one.
template <class TRef> long SaveMemoryAs(gCMemFile* memory, TRef* ref)
{
    if (!memory || !ref || !ref->IsValid())
        return 6;
    gCFile file;
    if (long r = file.OpenToReplace(ref, 2))
        return r;
    const int64_t length = int64_t(memory->GetSize());
    long result = 0;
    if (length > 0 && memory->GetBlock() && memory->GetBlock()->m_pData)
        result = file.WriteBlock(memory->GetBlock()->m_pData, length);
    if (result != 0)
    {
        // The write's failure is the one to report; the old file stays.
        (void)file.Discard();
        return result;
    }
    return file.Close();
}
} // namespace fileio

long gCFileIO::SaveMemFile(gCMemFile* memory, gCFRelative* ref)
{
    return fileio::SaveMemoryAs(memory, ref);
}

long gCFileIO::SaveMemFile(gCMemFile* memory, gCFRef* ref)
{
    return fileio::SaveMemoryAs(memory, ref);
}

long gCFileIO::SaveMemFile(gCMemFile* memory, gCString name)
{
    gCFRelative ref;
    if (long r = ref.SetReference(name))
    {
        // The name is added to the message because the reference could not take it and so cannot
        // supply it.
        ReportError(r, gCString(u"Failed to set file reference:\n") + name);
        return r;
    }
    return SaveMemFile(memory, &ref);
}

// ---------------------------------------------------------------------------
// Existence

long gCFileIO::Verify(gCFRef& ref)
{
    // An empty reference is answered here because `FileReference` is what gets checked below,
    // while `Reference` tells whether a name was given at all.
    if (ref.Reference().IsEmpty())
        return 0;
    return fileio::VerifyPath(ref.FileReference()) ? 1 : 0;
}

long gCFileIO::Verify(gCFRelative& ref)
{
    if (ref.Reference().IsEmpty())
        return 0;
    return fileio::VerifyPath(ref.FileReference()) ? 1 : 0;
}

long gCFileIO::Verify(gCFolderRef& folder)
{
    return fileio::VerifyPath(folder.Reference()) ? 1 : 0;
}

long gCFileIO::VerifyRelativeName(gCString name, long supportRoot)
{
    gCFRelative ref(name, supportRoot);
    return fileio::VerifyPath(ref.FileReference()) ? 1 : 0;
}

long gCFileIO::VerifyRelativeFolderName(gCString name, long supportRoot)
{
    gCString root;
    if (supportRoot)
        CRootsService::Current()->GetSupportRoot(root);
    else
        CRootsService::Current()->GetApplicationRoot(root);
    // The name may come with colons as separators. Exactly one slash is then put between the two
    // parts: "/r" and "a:b" give "/r/a/b", and "/r/" with "/a" gives "/r/a". `name` is a copy, so
    // the caller's text stays.
    name.Replace(u':', u'/');
    if (!fileio::EndsWith(root, u'/') && name[0] != u'/')
        root += u'/';
    else if (fileio::EndsWith(root, u'/') && name[0] == u'/')
        name = name.GetClipLeft(1);
    gCFolderRef folder(root + name);
    return Verify(folder);
}

// ---------------------------------------------------------------------------
// Names and types

long gCFileIO::IsLegalPath(gCString name)
{
    // Judges a single name and not a whole path: any slash makes it illegal, so "a/b" answers 0. A
    // colon is let through, and so is an empty name.
    static const char16_t kIllegal[] = u"\\/*?<>|";
    for (long k = 0; k < name.GetLength(); ++k)
    {
        if (name[k] == 0)
            return 0;
        for (const char16_t* c = kIllegal; *c; ++c)
            if (name[k] == *c)
                return 0;
    }
    // "." and ".." consist of legal characters but name folders that exist already.
    return name == u"." || name == u".." ? 0 : 1;
}

uint32_t gCFileIO::GetMacTypeFromExtension(gCString extension)
{
    // Without memory for the dot no extension can match.
    if (extension[0] != u'.' && extension.Insert(u'.', 0))
        return kMacTypeUnknown;
    // Both sides are put in upper case, with the dot in front, before they are compared: "psd"
    // becomes ".psd" and then ".PSD", and so matches a table row of ".psd".
    extension.ToUpper();
    // `kFileTypeUnknown` serves as the row count, so `sPCFileType` and `eMacFileType` both need a
    // row for each value below it, in the same order. The first matching row wins.
    for (int32_t row = 0; row < kFileTypeUnknown; ++row)
    {
        gCString candidate(sPCFileType[row]);
        if (candidate.IsEmpty())
            continue;
        candidate.ToUpper();
        if (candidate == extension)
            return eMacFileType[row];
    }
    return kMacTypeUnknown;
}

// ---------------------------------------------------------------------------
// Deleting

long gCFileIO::FileDelete(gCFRef& ref)
{
    // An empty reference names no file, so there is nothing to delete and the answer is 0. An
    // empty path given as plain text answers 16 instead, from `RemoveFile`.
    if (ref.Reference().IsEmpty())
        return 0;
    return fileio::RemoveFile(ref.FileReference());
}

long gCFileIO::FileDelete(gCFRelative& ref)
{
    if (ref.Reference().IsEmpty())
        return 0;
    return fileio::RemoveFile(ref.FileReference());
}

long gCFileIO::FileDelete(gCString path)
{
    return fileio::RemoveFile(path);
}

long gCFileIO::FileDelete(gCFolderRef& folder, gCString name)
{
    // `GetFileRef` hands over a new object, which has to be deleted here after use.
    gCFRef* file = folder.GetFileRef(name);
    if (!file)
        return 16;
    const long result = FileDelete(*file);
    delete file;
    return result;
}

long gCFileIO::FileRelativePathDelete(gCString name)
{
    gCFRelative ref(name, 0);
    if (!ref.IsValid())
        return 0;
    return fileio::RemoveFile(ref.FileReference());
}

long gCFileIO::FolderDelete(gCFolderRef folder)
{
    if (!folder.IsValid())
        return 8;
    const gCString path = folder.Reference();
    // Asked before anything is removed: a protected folder answers 6 and stays whole.
    if (CocoaIsProtectedPath(path.c_str(), path.GetLength()))
        return 6;
    // The call's own result is not used; whether the folder is still there decides. A folder that
    // never existed therefore answers 0, and one removed only in part answers 16.
    CocoaRemoveFile(path.c_str(), path.GetLength());
    return fileio::VerifyPath(path) ? 16 : 0;
}

long gCFileIO::RemoveRelativeFolder(gCString)
{
    return 10;
}

// ---------------------------------------------------------------------------
// Copying

long gCFileIO::FileCopy(gCBasePath& source, gCBasePath& target, long refuseExisting)
{
    return FileCopy(source.Reference(), target.Reference(), refuseExisting);
}

// Every failure of the platform call becomes 6, so a caller cannot tell a refused overwrite from a
// missing source by the result.
long gCFileIO::FileCopy(gCString source, gCString target, long refuseExisting)
{
    return CocoaCopyFile(source.c_str(), source.GetLength(), target.c_str(), target.GetLength(),
                         refuseExisting != 0)
               ? 0
               : 6;
}

long gCFileIO::FileCopy(gCFRef& source, gCFolderRef& folder, long refuseExisting)
{
    // Checked first because `Joinable` leaves an empty folder path empty, and the bare file name
    // would then be taken as the target.
    if (!folder.IsValid())
        return 6;
    return FileCopy(source.FileReference(), fileio::Joinable(folder.Reference()) + source.FullName(),
                    refuseExisting);
}

long gCFileIO::FileCopy(gCFRelative& source, gCFolderRef& folder, long refuseExisting)
{
    if (!folder.IsValid())
        return 6;
    return FileCopy(source.FileReference(), fileio::Joinable(folder.Reference()) + source.FullName(),
                    refuseExisting);
}

// Copies the whole source, from its start, to wherever the target's position is. The length is
// read once at the beginning, so bytes added to the source during the copy are not followed.
long gCFileIO::ByteCopy(gCStream& source, gCStream& target)
{
    const int64_t length = source.Length();
    if (long r = source.Rewind())
        return r;
    CMemBlockT<char> buffer;
    int64_t left = length > 0 ? length : 0;
    // One buffer serves all rounds, no larger than the data needs. An empty source, or a length
    // below zero, needs no buffer, and the loop does not run.
    const int64_t blockSize = left < kByteCopyBlock ? left : kByteCopyBlock;
    if (blockSize > 0 && !buffer.Resize(static_cast<unsigned long>(blockSize), 0))
        return 5;
    while (!source.FileEnd() && left > 0)
    {
        // The last round takes just what is left: a source of two and a half blocks goes over as a
        // full block, a full block and a half. Asking for a full one there would make `ReadBlock`
        // fail for lack of bytes.
        const int64_t block = left < kByteCopyBlock ? left : kByteCopyBlock;
        if (long r = source.ReadBlock(buffer.m_pData, block))
            return r;
        if (long r = target.WriteBlock(buffer.m_pData, block))
            return r;
        left -= block;
    }
    return 0;
}

namespace fileio
{
template <class T> void ReleaseAll(gCArray<T*>& items)
{
    for (long k = 0; k < items.GetSize(); ++k)
        delete items[k];
    items.RemoveAll();
}

// The absolute path with links, "." and ".." resolved, so that two ways to one folder compare
// equal. Empty when the path does not resolve, for instance for a link whose target is gone.
std::string CanonicalFolder(const gCString& path)
{
    char resolved[PATH_MAX];
    const std::string native = CNativePath::FromString(path);
    if (native.empty() || !realpath(native.c_str(), resolved))
        return std::string();
    return resolved;
}

// Copies the files one after another and stops at the first failure; files finished before it stay
// in the target. Each goes through a replacement, so a file of the same name there is exchanged
// whole or not at all.
long CopyFiles(gCArray<gCFRef*>& files, gCFolderRef& target)
{
    gCFile in;
    gCFile out;
    for (long k = 0; k < files.GetSize(); ++k)
    {
        // A pipe or a device has no content to copy (and opening a pipe
        // would wait for a writer).
        struct stat info;
        // `stat` follows links, so a link to a regular file is copied as that file's content. When
        // `stat` fails the entry is not skipped: the open below then reports the trouble.
        if (stat(CNativePath::FromString(files[k]->FileReference()).c_str(), &info) == 0 &&
            !S_ISREG(info.st_mode))
            continue;
        if (long r = gCFileIO::InitLoadFile(in, *files[k], nullptr, 1))
            return r;
        gCFRef* to = target.GetFileRef(files[k]->FullName());
        if (!to)
            return 24;
        long r = gCFileIO::InitSaveFile(out, *to, nullptr, 2);
        // The name object is needed only for opening; `out` keeps the paths for its replacement
        // itself.
        delete to;
        if (r != 0)
            return r;
        r = gCFileIO::ByteCopy(in, out);
        // The source was only read: closing it cannot lose data.
        (void)in.Close();
        if (r != 0)
        {
            // A file copied in part does not replace the one that was there.
            (void)out.Discard();
            return r;
        }
        if (long closed = out.Close())
            return closed;
    }
    return 0;
}

// Copies the files of one level, then, when asked, goes down into each folder. `chain` holds the
// resolved paths of the folders being copied at the moment, from the top down to this one. With
// /a/b/link leading to /a, the chain is /a and /a/b when the link is met, so the link is left out.
long CopyFolder(gCFolderRef& source, gCFolderRef& target, long recursive,
                std::set<std::string>& chain)
{
    gCArray<gCFRef*> files;
    gCArray<gCFolderRef*> folders;
    long result = gCFileIO::GetDirectoryContents(source, &files, &folders);
    if (result == 0)
        result = CopyFiles(files, target);
    for (long k = 0; recursive && result == 0 && k < folders.GetSize(); ++k)
    {
        // A link back to a folder being copied would copy without end.
        const std::string canonical = CanonicalFolder(folders[k]->Reference());
        if (canonical.empty() || chain.count(canonical))
            continue;
        gCFolderRef* child = target.GetChildFolder(folders[k]->FullName());
        if (!child)
        {
            // Leaves by `break` and not by `return`, so that both lists are still released below.
            result = 24;
            break;
        }
        result = gCFileIO::MakeFolder(*child);
        if (result == 0)
        {
            // The folder is on the chain only while its own content is copied. Taking it off again
            // lets a second link elsewhere in the tree, leading to the same folder, be copied as
            // well.
            chain.insert(canonical);
            result = CopyFolder(*folders[k], *child, 1, chain);
            chain.erase(canonical);
        }
        delete child;
    }
    ReleaseAll(files);
    ReleaseAll(folders);
    return result;
}
} // namespace fileio

// Starts the recursion with the source on the chain. A source that does not exist is nothing to
// copy and answers 0. Subfolders are made on the way down, but `target` itself is not, and opening
// a file for saving in a missing folder fails with 14.
long gCFileIO::FolderCopy(gCFolderRef& source, gCFolderRef& target, long recursive)
{
    if (!source.IsValid())
        return 1;
    if (!target.IsValid())
        return 8;
    if (!source.Exists())
        return 0;
    const std::string from = fileio::CanonicalFolder(source.Reference());
    // A target within the source would be listed as part of it, and the copy would go down into
    // its own output.
    if (!from.empty() && target.IsInside(&source))
        return 6;
    std::set<std::string> chain;
    if (!from.empty())
        chain.insert(from);
    return fileio::CopyFolder(source, target, recursive, chain);
}

// ---------------------------------------------------------------------------
// Moving and renaming

long gCFileIO::FileMove(gCFRef& source, gCFRef& target)
{
    return FileMove(source.FileReference(), target.FileReference());
}

long gCFileIO::FileMove(gCFRelative& source, gCFRelative& target)
{
    return FileMove(source.FileReference(), target.FileReference());
}

long gCFileIO::FileMove(gCString source, gCString target)
{
    return CocoaMoveFile(source.c_str(), source.GetLength(), target.c_str(), target.GetLength())
               ? 0
               : 6;
}

namespace fileio
{
// Moves a file into a folder under `name`, or under its own name when that is empty. The name must
// be plain: "../x" would lead out of the folder and answers 6 before anything moves.
long MoveInto(const gCString& source, const gCString& ownName, gCFolderRef& folder,
              const gCString& name)
{
    if (!folder.IsValid())
        return 6;
    const gCString leaf = name.IsEmpty() ? ownName : name;
    if (!IsPlainName(leaf))
        return 6;
    return gCFileIO::FileMove(source, Joinable(folder.Reference()) + leaf);
}
} // namespace fileio

long gCFileIO::FileMove(gCFRef& source, gCFolderRef& folder, gCString name)
{
    return fileio::MoveInto(source.FileReference(), source.FullName(), folder, name);
}

long gCFileIO::FileMove(gCFRelative& source, gCFolderRef& folder, gCString name)
{
    return fileio::MoveInto(source.FileReference(), source.FullName(), folder, name);
}

// ---------------------------------------------------------------------------
// Handing to the operating system

long gCFileIO::URLExecute(gCString url)
{
    // Text that is not in URL form never reaches the launcher; both this and a refusal by the
    // launcher answer 9.
    if (!fileio::IsURL(url))
        return 9;
    return CLauncherService::Current()->OpenURL(url) == 0 ? 0 : 9;
}

long gCFileIO::OSExecute(gCString path, gCString)
{
    return fileio::Launch(path);
}

long gCFileIO::OSExecute(gCFRef& ref, gCString)
{
    return fileio::Launch(ref.FileReference());
}

long gCFileIO::OSExecute(gCFRelative& ref, gCString)
{
    return fileio::Launch(ref.FileReference());
}

long gCFileIO::OSExecute(gCFolderRef& folder, gCString)
{
    return fileio::Launch(folder.Reference());
}

// ---------------------------------------------------------------------------
// Folders

long gCFileIO::GetDirectoryContents(gCFolderRef& folder, gCArray<gCFRef*>* files,
                                    gCArray<gCFolderRef*>* folders)
{
    // Appends to the arrays without clearing them, and either may be null when that kind is not
    // wanted. The objects added belong to the caller, also when the result is not 0, because
    // entries listed before or after a failing one stay in the arrays.
    if (!folder.IsValid())
        return 8;
    gCString path = folder.Reference();
    path.Replace(u':', u'/');
    // Without the closing slash, `lstat` below sees the link itself; with it, the link would be
    // followed and not be noticed.
    const gCString item =
        fileio::EndsWith(path, u'/') && path.GetLength() > 1 ? path.GetLeft(path.GetLength() - 1) : path;
    // Nothing there: 9; a file where the folder should be: 17 below.
    if (!fileio::VerifyPath(item))
        return 9;
    // A folder that is a link lists what it points to.
    const std::string native = CNativePath::FromString(item);
    struct stat info;
    if (lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    {
        FSRef target;
        if (gCFPath::GetFSRefFromPath(item, &target) == 0)
        {
            // The caller's own reference is redirected too: its `m_FSRef` becomes the target, and
            // the entries built below start with the target's path.
            folder.m_FSRef = target;
            path = fileio::Joinable(target.m_csPath);
        }
    }
    path = fileio::Joinable(path);

    // Null and 0 to begin with, so that the clean-up at the end has nothing to free when the
    // listing fails without filling them.
    char16_t** names = nullptr;
    char* flags = nullptr;
    int count = 0;
    const bool listed =
        CocoaGetDirectoryContents(path.c_str(), path.GetLength(), names, flags, count);
    long result = listed ? 0 : 17;
    for (int k = 0; listed && k < count; ++k)
    {
        if (!names[k])
            continue;
        const gCString entry = path + gCString(names[k]);
        if (flags[k] && folders)
        {
            gCFolderRef* sub = new gCFolderRef;
            if (!sub)
                continue;
            long r = sub->SetFolderReference(entry);
            if (r == 0)
                r = folders->Add(sub);
            // The array takes the object over only when `Add` succeeds; before that it has to be
            // deleted here. The first failure is kept as the result, and the remaining entries are
            // still listed.
            if (r != 0)
            {
                delete sub;
                if (result == 0)
                    result = r;
            }
        }
        else if (files)
        {
            gCFRef* file = new gCFRef;
            if (!file)
                continue;
            long r = file->SetFileReference(entry);
            if (r == 0)
                r = files->Add(file);
            if (r != 0)
            {
                delete file;
                if (result == 0)
                    result = r;
            }
        }
    }
    // The names are separate allocations, so each is freed before the array that holds them.
    for (int k = 0; k < count; ++k)
        delete[] names[k];
    delete[] names;
    delete[] flags;
    return result;
}

long gCFileIO::IsFolderEmpty(gCFolderRef folder)
{
    gCString path = folder.Reference();
    path.Replace(u':', u'/');
    return CocoaIsFolderEmpty(path.c_str(), path.GetLength()) ? 1 : 0;
}

long gCFileIO::MakeFolder(gCFolderRef& folder)
{
    if (!folder.IsValid())
        return 8;
    // A folder already there is a success, also when it is a link to one; anything else standing
    // at the path answers 24. Only a free path goes on to `Create`.
    if (Verify(folder))
        return fileio::IsFolderPath(folder.Reference()) ? 0 : 24;
    return folder.Create();
}

long gCFileIO::MakeRelativeFolder(gCString name, long supportRoot)
{
    gCFolderRef folder;
    if (long r = folder.SetRelativeReference(name, supportRoot))
        return r;
    return MakeFolder(folder);
}

long gCFileIO::InitFolderRef(gCFolderRef& folder)
{
    CDialogService::SFileRequest request;
    request.eKind = CDialogService::kChooseFolder;
    request.fAllowOtherTypes = 1;
    request.csFolder = folder.Reference();
    CDialogService::SFileAnswer answer;
    // No usable choice, for whatever reason, is 2, and the reference stays as it was.
    if (CDialogService::Current()->RunFileDialog(request, answer) != 0 || answer.nResult != 0 ||
        answer.aPaths.empty() || answer.aPaths.front().IsEmpty())
        return 2;
    const gCString chosen = answer.aPaths.front();
    // The service's answer is checked on disk before it is accepted, so the reference is not set
    // to a file or to a folder that does not exist.
    if (!fileio::IsFolderPath(chosen))
        return 24;
    return folder.SetFolderReference(chosen);
}

// ---------------------------------------------------------------------------
// Volumes

long gCFileIO::GetVolumeList(gCArray<gCVolumeRef*>& volumes)
{
    // Runs in two passes. The first, with a count of -1 and no arrays, is used only for its
    // number; the second fills arrays of that size. No volumes, or a failed count, answer 0 and
    // leave `volumes` unchanged.
    gCocoaFileIOVolumeList list;
    list.m_nCount = -1;
    const long count = CocoaGetVolumeList(&list);
    if (count <= 0)
        return 0;
    list.m_nCount = int32_t(count);
    // The closing parentheses set every slot to null or 0, so a name the second pass does not
    // supply can be told apart and skipped.
    list.m_ppNames = new (std::nothrow) char16_t*[size_t(count)]();
    list.m_pVolumeRefNums = new (std::nothrow) int32_t[size_t(count)]();
    long result = 0;
    long filled = 0;
    if (!list.m_ppNames || !list.m_pVolumeRefNums)
        result = 5;
    else
        filled = CocoaGetVolumeList(&list);
    // A volume that went away between the two passes is simply not listed.
    for (long k = 0; result == 0 && k < filled; ++k)
    {
        if (!list.m_ppNames[k])
            continue;
        gCVolumeRef* volume = new gCVolumeRef;
        if (!volume)
        {
            result = 24;
            break;
        }
        volume->SetReference(gCString(list.m_ppNames[k]) + u":");
        volume->m_nVolumeRefNum = int16_t(list.m_pVolumeRefNums[k]);
        // A volume the array did not take is deleted here, and the result, no longer 0, ends the
        // loop. Those added earlier stay with the caller.
        if ((result = volumes.Add(volume)) != 0)
            delete volume;
    }
    // Runs over all names filled in, also after an early end of the loop above; skipped slots are
    // null, which `delete[]` accepts.
    for (long k = 0; k < filled; ++k)
        delete[] list.m_ppNames[k];
    delete[] list.m_ppNames;
    delete[] list.m_pVolumeRefNums;
    return result;
}

// ---------------------------------------------------------------------------
// The user's special folders

long gCFileIO::GetOSUserDocumentsFolder(gCFolderRef* folder)
{
    // Answers 0 even when no home folder is known; the reference is then left as it came. The
    // folder need not exist, unlike those for music and pictures.
    fileio::SetFound(folder, fileio::UserFolder("XDG_DOCUMENTS_DIR", "Documents"), false);
    return 0;
}

long gCFileIO::GetOSUserPrefsFolder(gCFolderRef* folder)
{
    const std::string base = fileio::XdgBase("XDG_CONFIG_HOME", ".config");
    // An empty base is left out here, since the appended name alone would make a folder directly
    // under the root.
    if (!base.empty())
        fileio::SetFound(folder, base + "/Pigmora", false);
    return 0;
}

long gCFileIO::GetOSUserMusicFolder(gCFolderRef* folder)
{
    // The folder must exist: a default of Music under the home folder that was never made answers
    // 24.
    return fileio::SetFound(folder, fileio::UserFolder("XDG_MUSIC_DIR", "Music"), true);
}

long gCFileIO::GetOSUserImagesFolder(gCFolderRef* folder)
{
    return fileio::SetFound(folder, fileio::UserFolder("XDG_PICTURES_DIR", "Pictures"), true);
}

long gCFileIO::GetOSUserApplicationSupportFolder(gCFolderRef* folder)
{
    const std::string base = fileio::XdgBase("XDG_DATA_HOME", ".local/share");
    if (base.empty())
        return 24;
    return fileio::SetFound(folder, base + "/Pigmora", false);
}

long gCFileIO::FileCreateNew(const gCString& path)
{
    // Readable and writable for the owner alone, where `CreateMissingFile` leaves the wider
    // permissions to the umask. 18 tells the caller that the name is taken and another may be
    // tried.
    return fileio::CreateExclusive(path, 0600);
}

long gCFileIO::GetOSTemporaryFolder(gCFolderRef* folder)
{
    if (!folder)
        return 24;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    // Closing slashes are dropped so that the name can be joined with one: "/var/tmp//" becomes
    // "/var/tmp". A base of "/" alone is kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // The effective user id in the name keeps users who share one base folder apart, and lets
    // later runs of the same user find the folder again.
    const std::string own = base + "/Pigmora-" + std::to_string(geteuid());
    // An existing folder is as good as a new one, but either way it is used only after
    // `IsPrivateFolder` has confirmed owner and permissions; otherwise control goes on to the
    // fallback.
    if (mkdir(own.c_str(), 0700) == 0 || errno == EEXIST)
        if (fileio::IsPrivateFolder(own))
            return fileio::SetFound(folder, own, true);
    // Someone else's, or not private: a fresh one of our own, kept for the
    // rest of the run.
    static std::mutex guard;
    static std::string fresh;
    std::lock_guard<std::mutex> lock(guard);
    // Checked again on each call, because the folder may have been removed or changed during the
    // run. The lock keeps two threads from each making one and from using the text while it
    // changes.
    if (fresh.empty() || !fileio::IsPrivateFolder(fresh))
    {
        std::string pattern = base + "/Pigmora-XXXXXX";
        // `mkdtemp` replaces the six X characters in place and makes the folder with mode 0700, so
        // afterwards `pattern` holds the real name.
        if (!mkdtemp(pattern.data()))
            return 24;
        fresh = pattern;
    }
    return fileio::SetFound(folder, fresh, true);
}
