#pragma once
#include <cstdint>

// The bottom of the file services: the only place where they meet the
// operating system's file calls. Paths are POSIX paths given as UTF-16 units
// and a count (no terminator needed); a trailing '/' is allowed and, as on
// the command line, asks for a folder. A path holding a NUL names nothing.
// Symbolic links stand for aliases; there are no packages, so every folder
// is a folder. None of these keep state or take locks: they may be called
// from any thread. None reports why it failed.

// The record that `CocoaGetVolumeList` fills.
struct gCocoaFileIOVolumeList
{
    // In: negative to ask for the number of volumes, else the number of
    // entries the arrays hold. Out (counting call): the number of volumes.
    int32_t m_nCount = 0;
    // One NUL-terminated name per entry, each made with array new: the
    // volume's mount point without its final '/' (so the root volume's name
    // is empty), at most 255 units.
    char16_t** m_ppNames = nullptr;
    // The volume's number: -1 for the first volume listed, -2 for the next,
    // and so on.
    int32_t* m_pVolumeRefNums = nullptr;
};

// True when anything exists at the path (a link counts by what it points to).
bool CocoaVerifyFile(const char16_t* path, long length);
// Creates the folder and every missing folder above it. True when a folder
// (or a link to one) already stands there; false when a file does, at the
// path or above it, or when creation fails.
bool CocoaCreateFolder(const char16_t* path, long length);
// Removes the item with everything in it (a link is removed, never what it
// points to); true when nothing is there any more, also when nothing was.
// Refuses, answering false, an empty path, "/", the user's home folder and
// every folder that holds it.
bool CocoaRemoveFile(const char16_t* path, long length);
// True for what `CocoaRemoveFile` refuses: an empty path, "/", the user's
// home folder and every folder that holds it (a link is judged as the link).
bool CocoaIsProtectedPath(const char16_t* path, long length);
// Copies a file, a link or a folder with its contents. False, with nothing
// done, when nothing is at the source, when anything (a dangling link too) is
// at the target, whatever the flag says, or when the target would lie inside
// the source folder; a copy that fails part-way is removed again.
bool CocoaCopyFile(const char16_t* source, long sourceLength, const char16_t* target,
                   long targetLength, bool refuseExisting);
// Moves or renames an item, across file systems too. False when nothing is
// at the source or anything is at the target; an existing target is never
// replaced.
bool CocoaMoveFile(const char16_t* source, long sourceLength, const char16_t* target,
                   long targetLength);
// Lists a folder (a link to a folder lists the folder): every entry, hidden
// ones included, sorted by name without regard to case (names that differ
// only in case in their exact order). For each, a NUL-terminated name made
// with array new and a flag of 1 when the entry is a folder or a link to
// one; names that are not UTF-8 cannot stand in a path text and are left
// out. The caller deletes each name, the name array and the flag array with
// array delete. False, with null arrays and a count of 0, when the path is
// no folder or cannot be read; an empty folder gives true and null arrays.
bool CocoaGetDirectoryContents(const char16_t* path, long length, char16_t**& names,
                               char*& folderFlags, int& count);
// True when the path names a folder without entries (hidden ones count), or
// names nothing or a file. A folder that cannot be read is not known to be
// empty: false.
bool CocoaIsFolderEmpty(const char16_t* path, long length);
// The mounted volumes that hold files: the root and every other mounted
// folder but the kernel's own (processes, devices, control groups and the
// like). A negative count counts them: the count is set and answered. A
// count of 0 or more fills up to that many entries in mount order and
// answers how many it filled.
[[nodiscard]] long CocoaGetVolumeList(gCocoaFileIOVolumeList* list);
