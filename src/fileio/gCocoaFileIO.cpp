/*
 * Carries out file operations on UTF-16 paths through POSIX calls and std::filesystem, and lists
 * folders and mounted volumes. The entry points that take a path first turn it into native bytes
 * with Native and give up when that fails. Removing, copying and moving then compare items by
 * Identity, which resolves the folders above an item but not the item itself, so that a link is
 * handled as a link. Lists are handed out in arrays made with new[], which the caller frees.
 */
#include "gCocoaFileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mntent.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "CNativePath.h"
#include "gCString.h"

namespace
{
namespace fs = std::filesystem;

// The path as the file system's bytes; false for an empty path or one that
// holds a NUL, which would name another item than the text does.
bool Native(const char16_t* path, long length, std::string& out)
{
    out.clear();
    if (!path || length <= 0)
        return false;
    for (long k = 0; k < length; ++k)
        if (path[k] == 0)
            return false;
    gCString text;
    text.CopySystemString(path, length);
    out = CNativePath::FromString(text);
    return !out.empty();
}

// The root "/" does not count, since its slash is the whole path.
bool EndsWithSlash(const std::string& path)
{
    return path.size() > 1 && path.back() == '/';
}

// "/a/b//" becomes "/a/b", while "/" stays. The calls that must see a link itself need this,
// because a final slash makes the system follow the link.
std::string WithoutFinalSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Follows links, so a dangling link does not exist here, though Occupied reports it.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Something is there, a dangling link too.
bool Occupied(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The item a path names, as one canonical text: the folders above it
// resolved, its own last component kept, so that a link is judged as the
// link and not as what it points to.
fs::path Identity(const std::string& native)
{
    std::error_code error;
    fs::path path = fs::absolute(fs::path(WithoutFinalSlashes(native)), error);
    if (error)
        path = fs::path(WithoutFinalSlashes(native));
    path = path.lexically_normal();
    // Normalising "/a/b/.." leaves "/a/" with an empty last component; its parent path is "/a".
    // The root has no relative part and is kept.
    if (path.has_relative_path() && !path.has_filename())
        path = path.parent_path();
    const fs::path name = path.filename();
    // With no real last component there is no link to keep, so the whole path is resolved.
    if (name.empty() || name == "." || name == "..")
    {
        fs::path whole = fs::weakly_canonical(path, error);
        return error ? path : whole;
    }
    // The weak form accepts components that do not exist yet, so a copy target gets an identity
    // too.
    fs::path folder = fs::weakly_canonical(path.parent_path(), error);
    if (error)
        folder = path.parent_path();
    return folder / name;
}

// Compares against the outer path with a slash added: "/a/bc" is not inside "/a/b", and a path is
// not inside itself.
bool LiesInside(const fs::path& inner, const fs::path& outer)
{
    const std::string in = inner.string();
    std::string out = outer.string();
    if (out.empty())
        return false;
    if (out.back() != '/')
        out.push_back('/');
    return in.size() >= out.size() && in.compare(0, out.size(), out) == 0;
}

// Resolves the last component as well, unlike Identity, so that a home reached through a link is
// held by its real place. A missing or relative home is ignored.
void AddHome(std::vector<fs::path>& homes, const char* home)
{
    if (!home || home[0] != '/')
        return;
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(fs::path(home), error);
    if (error)
        canonical = fs::path(home).lexically_normal();
    homes.push_back(fs::path(WithoutFinalSlashes(canonical.string())));
}

// "/", the user's home folder, and every folder that holds it.
bool IsProtected(const std::string& native)
{
    const fs::path item = Identity(native);
    const std::string text = item.string();
    if (text.empty() || text == "/")
        return true;
    std::vector<fs::path> homes;
    // Both the environment and the user database are asked, as the two can differ; each home found
    // is protected.
    AddHome(homes, std::getenv("HOME"));
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found)
        AddHome(homes, found->pw_dir);
    for (const fs::path& home : homes)
        if (home == item || LiesInside(home, item))
            return true;
    return false;
}

// A path written with a final '/' names a folder or nothing.
bool NamesNothing(const std::string& native)
{
    // Without the slash a dangling link still counts as an item; with it, a plain file does not
    // match.
    return EndsWithSlash(native) ? !IsFolder(native) : !Occupied(native);
}

// Copies what the source names to where nothing is yet; a link is copied as
// a link.
bool CopyItem(const std::string& source, const std::string& target)
{
    std::error_code error;
    fs::copy(fs::path(source), fs::path(target),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (!error)
        return true;
    std::error_code ignored;
    // Takes away a partial copy. This relies on the callers having found the target free
    // beforehand, since whatever is there goes.
    fs::remove_all(fs::path(target), ignored);
    return false;
}

// Gives a zero-terminated copy that the caller frees with delete[], or null when no memory can be
// had.
char16_t* CopyUnits(const gCString& text)
{
    const long n = text.GetLength();
    char16_t* units = new (std::nothrow) char16_t[size_t(n) + 1];
    if (!units)
        return nullptr;
    std::memcpy(units, text.c_str(), size_t(n) * sizeof(char16_t));
    units[n] = 0;
    return units;
}

// One folder item while it is being sorted: the name to hand out, its lower-case form to compare,
// and the original bytes to reach the item on disk.
struct CEntry
{
    gCString name;
    gCString key;
    std::string native;
};

// Orders by the lower-case key, a prefix first ("ab" before "abc"). Names that differ only in case
// have equal keys and are ordered by their bytes, so the result does not depend on the order of
// reading.
bool ByName(const CEntry& a, const CEntry& b)
{
    const long n = std::min(a.key.GetLength(), b.key.GetLength());
    for (long k = 0; k < n; ++k)
        if (a.key[k] != b.key[k])
            return a.key[k] < b.key[k];
    if (a.key.GetLength() != b.key.GetLength())
        return a.key.GetLength() < b.key.GetLength();
    return a.native < b.native;
}

// Types left out of the volume list wherever they are mounted.
const char* const kKernelFileSystems[] = {
    "proc",    "sysfs",       "devtmpfs", "devpts", "cgroup",   "cgroup2",    "securityfs",
    "debugfs", "tracefs",     "pstore",   "bpf",    "mqueue",   "hugetlbfs",  "configfs",
    "fusectl", "binfmt_misc", "autofs",   "nsfs",   "efivarfs", "rpc_pipefs", "selinuxfs",
};

bool IsKernelMount(const std::string& type, const std::string& folder)
{
    for (const char* kernel : kKernelFileSystems)
        if (type == kernel)
            return true;
    for (const char* under : {"/proc", "/sys", "/dev"})
    {
        const size_t n = std::strlen(under);
        // Matches whole components only: "/dev/shm" is left out, "/devel" is not.
        if (folder.compare(0, n, under) == 0 && (folder.size() == n || folder[n] == '/'))
            return true;
    }
    // Under /run only the removable media.
    if (folder == "/run" ||
        (folder.compare(0, 5, "/run/") == 0 && folder.compare(0, 11, "/run/media/") != 0))
        return true;
    return false;
}

// Gives the volumes in mount-table order. CocoaGetVolumeList numbers them by position, so what is
// dropped here takes no number.
std::vector<gCString> MountedVolumes()
{
    std::vector<std::string> folders;
    if (FILE* table = setmntent("/proc/self/mounts", "r"))
    {
        struct mntent entry;
        char buffer[8192];
        while (getmntent_r(table, &entry, buffer, sizeof(buffer)))
        {
            // Copied at once, because the entry points into the buffer that the next read
            // overwrites.
            const std::string folder = entry.mnt_dir ? entry.mnt_dir : "";
            const std::string type = entry.mnt_type ? entry.mnt_type : "";
            if (folder.empty() || folder[0] != '/' || IsKernelMount(type, folder) ||
                !IsFolder(folder))
                continue;
            // Several mounts on one folder give a single volume, at the place of the first.
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
        endmntent(table);
    }
    // Without the mount table the root is still there.
    if (std::find(folders.begin(), folders.end(), std::string("/")) == folders.end())
        folders.insert(folders.begin(), "/");
    std::vector<gCString> names;
    for (const std::string& folder : folders)
    {
        // The root is listed under an empty name; VolSupportsCopy turns it back into "/".
        const std::string trimmed = folder == "/" ? std::string() : WithoutFinalSlashes(folder);
        gCString name;
        if (!trimmed.empty() && !CNativePath::ToString(trimmed.data(), trimmed.size(), name))
            continue;
        if (name.GetLength() > 255)
            continue;
        names.push_back(name);
    }
    return names;
}
} // namespace

bool CocoaVerifyFile(const char16_t* path, long length)
{
    std::string native;
    return Native(path, length, native) && Exists(native);
}

// Makes missing parent folders too. A folder already there is a success, any other existing item a
// failure.
bool CocoaCreateFolder(const char16_t* path, long length)
{
    std::string native;
    if (!Native(path, length, native))
        return false;
    if (Exists(native))
        return IsFolder(native);
    std::error_code error;
    fs::create_directories(fs::path(native), error);
    // Another process may have made it meanwhile: what counts is the folder.
    return IsFolder(native);
}

// Removes a folder with all it holds. Protected paths are refused before anything else; an item
// that is already gone counts as removed.
bool CocoaRemoveFile(const char16_t* path, long length)
{
    std::string native;
    if (!Native(path, length, native) || IsProtected(native))
        return false;
    if (NamesNothing(native))
        return true;
    std::error_code error;
    // Without its final slash a link to a folder is removed itself, and the folder it points to
    // stays.
    fs::remove_all(fs::path(WithoutFinalSlashes(native)), error);
    return !error && !Occupied(WithoutFinalSlashes(native));
}

bool CocoaIsProtectedPath(const char16_t* path, long length)
{
    std::string native;
    return !Native(path, length, native) || IsProtected(native);
}

bool CocoaCopyFile(const char16_t* source, long sourceLength, const char16_t* target,
                   long targetLength, bool refuseExisting)
{
    (void)refuseExisting; // an existing target is never replaced
    std::string from, to;
    if (!Native(source, sourceLength, from) || !Native(target, targetLength, to))
        return false;
    // Tested before the slashes are cut off, because a final slash demands a folder.
    if (NamesNothing(from))
        return false;
    from = WithoutFinalSlashes(from);
    to = WithoutFinalSlashes(to);
    if (Occupied(to))
        return false;
    const fs::path item = Identity(from);
    const fs::path into = Identity(to);
    // A folder copied into itself would meet its own copy while being walked.
    if (into == item || LiesInside(into, item))
        return false;
    return CopyItem(from, to);
}

bool CocoaMoveFile(const char16_t* source, long sourceLength, const char16_t* target,
                   long targetLength)
{
    std::string from, to;
    if (!Native(source, sourceLength, from) || !Native(target, targetLength, to))
        return false;
    if (NamesNothing(from))
        return false;
    from = WithoutFinalSlashes(from);
    to = WithoutFinalSlashes(to);
    if (Occupied(to))
        return false;
    const fs::path item = Identity(from);
    const fs::path into = Identity(to);
    if (into == item || LiesInside(into, item))
        return false;
    // Test and rename are one step here, so a target that appears after the check above makes the
    // call fail instead of being replaced.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Kept now, since later calls may change errno.
    int error = errno;
    if (error == EINVAL || error == ENOSYS)
    {
        // A file system without the no-replace rename: test, then rename.
        if (Occupied(to))
            return false;
        if (rename(from.c_str(), to.c_str()) == 0)
            return true;
        error = errno;
    }
    if (error != EXDEV)
        return false;
    // Another file system: copy, then remove the source.
    if (!CopyItem(from, to))
        return false;
    std::error_code removal;
    // The copy is complete by now, so the move is reported as done even if part of the source
    // could not be removed.
    fs::remove_all(fs::path(from), removal);
    return true;
}

// Gives the items sorted by name, each with a flag that is 1 for a folder. The caller frees every
// name and both arrays. An empty folder gives true with null arrays and a count of 0.
bool CocoaGetDirectoryContents(const char16_t* path, long length, char16_t**& names,
                               char*& folderFlags, int& count)
{
    names = nullptr;
    folderFlags = nullptr;
    count = 0;
    std::string native;
    if (!Native(path, length, native) || !IsFolder(native))
        return false;
    DIR* folder = opendir(native.c_str());
    if (!folder)
        return false;
    const std::string prefix = native.back() == '/' ? native : native + "/";
    std::vector<CEntry> entries;
    while (struct dirent* entry = readdir(folder))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        CEntry kept;
        // A name that cannot be converted is left out of the listing.
        if (!CNativePath::ToString(name, std::strlen(name), kept.name))
            continue;
        kept.key = kept.name;
        kept.key.ToLower();
        kept.native = name;
        entries.push_back(std::move(kept));
    }
    closedir(folder);
    std::sort(entries.begin(), entries.end(), ByName);
    if (entries.empty())
        return true;

    const size_t n = entries.size();
    names = new (std::nothrow) char16_t*[n];
    folderFlags = new (std::nothrow) char[n];
    if (!names || !folderFlags)
    {
        delete[] names;
        delete[] folderFlags;
        names = nullptr;
        folderFlags = nullptr;
        return false;
    }
    count = int(n);
    for (size_t k = 0; k < n; ++k)
    {
        names[k] = CopyUnits(entries[k].name);
        // Uses the original bytes, not the converted name. Links are followed, so a link to a
        // folder is flagged as one.
        folderFlags[k] = IsFolder(prefix + entries[k].native) ? 1 : 0;
    }
    return true;
}

// A path that names no folder counts as empty; a folder that cannot be opened does not.
bool CocoaIsFolderEmpty(const char16_t* path, long length)
{
    std::string native;
    if (!Native(path, length, native) || !IsFolder(native))
        return true;
    DIR* folder = opendir(native.c_str());
    if (!folder)
        return false;
    bool empty = true;
    while (struct dirent* entry = readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        {
            empty = false;
            break;
        }
    closedir(folder);
    return empty;
}

// Works in two calls: a negative count is replaced by the number of volumes, then a second call
// fills the caller's arrays up to the count given and returns how many were filled. The mounts are
// read anew each time, so the two calls can differ.
long CocoaGetVolumeList(gCocoaFileIOVolumeList* list)
{
    if (!list)
        return 0;
    const std::vector<gCString> volumes = MountedVolumes();
    if (list->m_nCount < 0)
    {
        list->m_nCount = int32_t(volumes.size());
        return list->m_nCount;
    }
    if (!list->m_ppNames || !list->m_pVolumeRefNums)
        return 0;
    int32_t filled = 0;
    for (size_t k = 0; k < volumes.size() && filled < list->m_nCount; ++k)
    {
        list->m_ppNames[filled] = CopyUnits(volumes[k]);
        // The first volume gets -1, the third -3. The number is only a position, so it can change
        // when volumes are mounted or unmounted.
        list->m_pVolumeRefNums[filled] = -int32_t(k + 1);
        ++filled;
    }
    return filled;
}
