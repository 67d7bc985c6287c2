#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCString.h"

class gCBasePath;
class gCFRef;
class gCFRelative;
class gCFTypeList;
class gCFile;
class gCFolderRef;
class gCMemFile;
class gCStream;
class gCVolumeRef;

// The framework's file services: static operations, no state; they may be
// called from worker threads, except those that show a dialog (interface
// thread only). Results are the framework's codes (0 success), or for the
// tests non-zero for yes.
//
// Open modes are gCFile's: 0 read and write, 1 read only, 2 and 3 write with
// the file emptied. Saving in modes 2 and 3 never writes over the old file:
// the new content goes to a temporary file beside it, which gCFile::Close
// puts in its place only when every write succeeded (Close answers 16
// otherwise, and the old file stays as it was).
//
// Nothing here removes "/", the user's home folder, or a folder that holds
// it, and names taken from callers never leave their folder.
class gCFileIO
{
public:
    // --- Opening for loading ---
    // An unnamed (invalid) reference is first named through the open dialog
    // (its result returned when not 0: 2 when cancelled); 6 when it is still
    // unnamed; else gCFile::Open's result (14 for a missing file in mode 1).
    [[nodiscard]] static long InitLoadFile(gCFile& file, gCFRef& ref, gCFTypeList* types, long mode);
    // The open dialog, starting at the reference's path, with the list's
    // types: 0 and the reference set to the chosen file, 2 when cancelled,
    // 6 for an empty answer.
    [[nodiscard]] static long InitLoadFRef(gCFRef& ref, gCFTypeList* types);
    // 6 for an invalid reference (an empty name), else gCFile::Open's result.
    [[nodiscard]] static long InitLoadFile(gCFile& file, gCFRelative& ref, long mode);
    // The name under the application root (flag 0) or the support root.
    [[nodiscard]] static long InitLoadFile(gCFile& file, gCString name, long mode, long supportRoot);

    // --- Opening for saving ---
    // As InitLoadFile with the save dialog. Modes 2 and 3 open a
    // replacement (see above; 14 when the folder is missing or cannot be
    // written). Modes 0 and 1 work in place: when the open fails with 14 or
    // 17, a missing file is created empty (an existing one is never touched)
    // and the open tried once more.
    [[nodiscard]] static long InitSaveFile(gCFile& file, gCFRef& ref, gCFTypeList* types, long mode);
    // The save dialog with the list's types: 0 and the reference set, 2 when
    // cancelled, 6 for a null reference or an empty answer.
    [[nodiscard]] static long InitSaveFRef(gCFRef* ref, gCFTypeList* types);
    // As the reference form, without a dialog: 6 for an invalid reference.
    [[nodiscard]] static long InitSaveFile(gCFile& file, gCFRelative& ref, long mode);
    // The name under the application root.
    [[nodiscard]] static long InitSaveFile(gCFile& file, gCString name, long mode);

    // --- Whole files in memory ---
    // Reads the open file, from its position, to the end of the memory
    // file's data, which grows by the file's length; the memory file's
    // position does not move. 6 without an open file, 5 when the memory file
    // cannot grow (nothing is read), else the read's result (the memory file
    // then keeps its new length, and what the read did not fill is zero).
    [[nodiscard]] static long LoadMemFile(gCMemFile& memory, gCFile* file);
    // 6 for a null or invalid reference; else opens the file in mode 1 (its
    // result returned when not 0) and loads it as above.
    [[nodiscard]] static long LoadMemFile(gCMemFile& memory, gCFRef* ref);
    [[nodiscard]] static long LoadMemFile(gCMemFile& memory, gCFRelative* ref);
    // A name under the application root; 24 for an empty name.
    [[nodiscard]] static long LoadMemFile(gCMemFile& memory, gCString name);
    // Writes the memory file's data (its length, not its capacity) at the
    // file's position. 6 for a null or closed file, which is also reported
    // ("Invalid file passed to SaveMemFile."), or a null memory file; else
    // the write's result.
    [[nodiscard]] static long SaveMemFile(gCMemFile* memory, gCFile* file);
    // Replaces the referenced file with the memory file's data (see above):
    // 6 for a null memory file or a null or invalid reference, the open's
    // result, or the write's and the close's result.
    [[nodiscard]] static long SaveMemFile(gCMemFile* memory, gCFRelative* ref);
    [[nodiscard]] static long SaveMemFile(gCMemFile* memory, gCFRef* ref);
    // A name under the application root; 6 for an empty one.
    [[nodiscard]] static long SaveMemFile(gCMemFile* memory, gCString name);

    // --- Existence ---
    // Non-zero when anything, a file or a folder, exists at the full path;
    // 0 for an empty path.
    [[nodiscard]] static long Verify(gCFRef& ref);
    [[nodiscard]] static long Verify(gCFRelative& ref);
    [[nodiscard]] static long Verify(gCFolderRef& folder);
    [[nodiscard]] static long VerifyRelativeName(gCString name, long supportRoot);
    // The root (flag 0: application, else support) and the name joined with
    // one '/' (':' read as '/'; a '\' is a character of the name), tested as
    // a folder path.
    [[nodiscard]] static long VerifyRelativeFolderName(gCString name, long supportRoot);

    // --- Names and types ---
    // False when the name holds '\', '/', '*', '?', '<', '>', '|' or a NUL,
    // or is "." or "..", which would leave the folder; the empty name is
    // legal.
    static long IsLegalPath(gCString name);
    // The Mac file type code of the first framework file type (rows 0 to 24)
    // whose extension equals the given one without regard to case; a missing
    // leading '.' is supplied. "????" when none matches.
    static uint32_t GetMacTypeFromExtension(gCString extension);

    // --- Creating ---
    // A new empty file at the full path, only the user's (mode 0600), made
    // exclusively: 0 when this call made it; 18 when anything already stands
    // there (nothing is touched); 16 when it cannot be made (a missing or
    // unwritable folder, an empty path).
    [[nodiscard]] static long FileCreateNew(const gCString& path);

    // --- Deleting ---
    // Files only (a link is removed, not what it points to): 0 when nothing
    // is there or it was removed; 16 when it could not be removed or a folder
    // stands there.
    [[nodiscard]] static long FileDelete(gCFRef& ref);
    [[nodiscard]] static long FileDelete(gCFRelative& ref);
    // As above; an empty path is refused (16).
    [[nodiscard]] static long FileDelete(gCString path);
    // A file of the folder by name: 16 when the name would leave the folder
    // or the reference cannot be made; else as above.
    [[nodiscard]] static long FileDelete(gCFolderRef& folder, gCString name);
    // A name under the application root; 0 for an empty name.
    [[nodiscard]] static long FileRelativePathDelete(gCString name);
    // Removes the folder with everything in it. 8 for an invalid reference;
    // 6 for "/", the home folder or a folder that holds it (nothing is
    // removed); 16 when something is still there afterwards; else 0.
    [[nodiscard]] static long FolderDelete(gCFolderRef folder);
    // Not offered: 10, nothing removed.
    [[nodiscard]] static long RemoveRelativeFolder(gCString name);

    // --- Copying ---
    // From the source's full path to the target's. An existing target is
    // never replaced, whatever the flag says. 0, or 6 on any failure.
    [[nodiscard]] static long FileCopy(gCBasePath& source, gCBasePath& target, long refuseExisting);
    [[nodiscard]] static long FileCopy(gCString source, gCString target, long refuseExisting);
    // Into the folder under the file's own full name.
    [[nodiscard]] static long FileCopy(gCFRef& source, gCFolderRef& folder, long refuseExisting);
    [[nodiscard]] static long FileCopy(gCFRelative& source, gCFolderRef& folder, long refuseExisting);
    // The whole source, from its start, to the target's position, in blocks
    // of at most kByteCopyBlock bytes through one buffer. 0, 5 when the
    // buffer cannot be had, or the first failing read's or write's result
    // (what was written stays).
    static constexpr int64_t kByteCopyBlock = 262144;
    [[nodiscard]] static long ByteCopy(gCStream& source, gCStream& target);
    // Copies the source folder's files into the target folder (which must
    // exist), replacing files of the same name and keeping the others; with
    // the flag, every sub-folder too, under its own full name, made where
    // missing. 1 for an invalid source, 8 for an invalid target, 0 with
    // nothing done when the source does not exist, 6 when the target lies
    // inside the source; otherwise the first failure's result. Links that
    // lead back to a folder being copied are not followed.
    [[nodiscard]] static long FolderCopy(gCFolderRef& source, gCFolderRef& target, long recursive);

    // --- Moving and renaming ---
    // 0, or 6 on any failure (a target that exists, a missing source).
    [[nodiscard]] static long FileMove(gCFRef& source, gCFRef& target);
    [[nodiscard]] static long FileMove(gCFRelative& source, gCFRelative& target);
    [[nodiscard]] static long FileMove(gCString source, gCString target);
    // Into the folder under the new name as given (no extension added), or
    // the file's own full name when the new name is empty; 6 for a name that
    // would leave the folder.
    [[nodiscard]] static long FileMove(gCFRef& source, gCFolderRef& folder, gCString name);
    [[nodiscard]] static long FileMove(gCFRelative& source, gCFolderRef& folder, gCString name);

    // --- Handing to the operating system (the launcher service) ---
    // 0, or 9 when the text is not a URL (a scheme, ':' and URL characters,
    // nothing else) or it cannot be opened.
    [[nodiscard]] static long URLExecute(gCString url);
    // Opens what exists at the path (the second text is not used); 9 when
    // nothing exists there or it cannot be opened.
    [[nodiscard]] static long OSExecute(gCString path, gCString unused);
    [[nodiscard]] static long OSExecute(gCFRef& ref, gCString unused);
    [[nodiscard]] static long OSExecute(gCFRelative& ref, gCString unused);
    [[nodiscard]] static long OSExecute(gCFolderRef& folder, gCString unused);

    // --- Folders ---
    // Appends a new reference for every entry of the folder, sorted by name
    // without regard to case, hidden ones included: sub-folders (and links to
    // folders) to the folder array, other entries to the file array, and
    // sub-folders too when there is no folder array. Null arrays are skipped;
    // the arrays are not emptied first. 0; 8 for an invalid folder, 9 when
    // nothing exists at the path, 17 when it is no folder or cannot be read
    // (the arrays are then unchanged).
    [[nodiscard]] static long GetDirectoryContents(gCFolderRef& folder, gCArray<gCFRef*>* files,
                                     gCArray<gCFolderRef*>* folders);
    // True when the folder has no entries (hidden ones count); a missing
    // folder, or a file, counts as empty.
    static long IsFolderEmpty(gCFolderRef folder);
    // 0 when a folder is there or was made (with the folders above it); 24
    // when a file stands there or creation fails; 2 when the path has no
    // parent; 8 for an invalid reference.
    [[nodiscard]] static long MakeFolder(gCFolderRef& folder);
    // A name under the application root (flag 0) or the support root.
    [[nodiscard]] static long MakeRelativeFolder(gCString name, long supportRoot);
    // The choose-folder dialog (the dialog service): 0 and the folder set, 2
    // when the user cancels or chooses nothing, 24 when what came back is not
    // a folder.
    [[nodiscard]] static long InitFolderRef(gCFolderRef& folder);

    // --- Volumes ---
    // Appends a new reference for every mounted volume: the mount point and
    // ':' (":" for the root), with its number. 0, 5 without memory, 24 when a
    // reference cannot be made, or a failed append's result.
    [[nodiscard]] static long GetVolumeList(gCArray<gCVolumeRef*>& volumes);

    // --- The user's special folders ---
    // Documents: the desktop's documents folder ($HOME/Documents unless the
    // user named another); always 0, the reference unchanged when there is
    // no home.
    [[nodiscard]] static long GetOSUserDocumentsFolder(gCFolderRef* folder);
    // The preferences folder: $XDG_CONFIG_HOME/Pigmora (~/.config/Pigmora);
    // always 0, unchanged when there is no home.
    [[nodiscard]] static long GetOSUserPrefsFolder(gCFolderRef* folder);
    // Music and Pictures as the desktop names them; 24 when the folder is
    // not there (it is not made).
    [[nodiscard]] static long GetOSUserMusicFolder(gCFolderRef* folder);
    [[nodiscard]] static long GetOSUserImagesFolder(gCFolderRef* folder);
    // The application's data: $XDG_DATA_HOME/Pigmora
    // (~/.local/share/Pigmora), whether it exists yet or not; 24 when there
    // is no home.
    [[nodiscard]] static long GetOSUserApplicationSupportFolder(gCFolderRef* folder);
    // The process's temporary folder: Pigmora-<user id> under $TMPDIR (or
    // /tmp), made on first use and only the user's (mode 0700); when such a
    // folder is there but not the user's own private one, a fresh private
    // one is made instead. 0, or 24 when none can be made.
    [[nodiscard]] static long GetOSTemporaryFolder(gCFolderRef* folder);
};
