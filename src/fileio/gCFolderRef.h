#pragma once
#include "gCBasePath.h"
#include "gCFPath.h"

class gCFRef;

// One folder of the file system, named by its path. A path set through
// `SetReference` has '/' as its only separator (':' and '\' are turned into
// '/') and ends with '/'. An empty path is no folder (invalid): it never
// stands for "/".
//
// Objects returned by pointer are the caller's, deleted through their
// virtual destructor. One object is used by one thread at a time.
class gCFolderRef : public gCBasePath
{
public:
    gCFolderRef();
    // Stores the text as it stands: no separators are mended and no final
    // '/' is added.
    explicit gCFolderRef(const gCString& text);
    // Copies the kind and the path; the cached file-system reference is not
    // copied.
    gCFolderRef(const gCFolderRef& other);
    gCFolderRef& operator=(const gCFolderRef& other);
    ~gCFolderRef() override;

    // Non-zero when anything, a folder or a file, exists at the path.
    long Exists() override;
    // Creates the folder with every missing folder above it: 0 when the
    // folder is there afterwards (also when it was before); 8 for an invalid
    // reference; 2 when the path has no parent; 24 when a file stands where
    // the folder (or one above it) should be, or creation fails.
    [[nodiscard]] long Create() override;
    // ':' and '\' become '/', and a final '/' is added; an empty text leaves
    // the reference invalid. Always 0.
    [[nodiscard]] long SetReference(gCString text) override;

    [[nodiscard]] long SetFolderReference(const gCString& text);
    // The path of the item the file-system reference names.
    [[nodiscard]] long SetFolderReference(const FSRef& ref);
    // A name under the application root (flag 0) or the support root, joined
    // with one '/' between them. An unknown (empty) root leaves the reference
    // invalid; an empty name names the root itself.
    [[nodiscard]] long SetRelativeReference(gCString name, long supportRoot);
    // Appends one or more folder names (':' separating them, leading and
    // trailing ones ignored); 0 for an empty argument, with nothing changed.
    [[nodiscard]] long AddFolderToPath(gCString names);
    // Replace the last component (whole, extension included), the folder
    // part or the volume. 8 on an invalid reference, 6 for an empty
    // argument; nothing changes then. The last component is kept whole by
    // `SetPath` and `SetVolume` ("Set.old" stays "Set.old").
    [[nodiscard]] long SetName(const gCString& name);
    [[nodiscard]] long SetVolume(const gCString& volume);
    [[nodiscard]] long SetPath(const gCString& path);

    // The last component without its extension, the folder part and the
    // volume; empty for an invalid reference.
    gCString Name() const;
    gCString Path() const;
    gCString Volume() const;
    // The last component whole ("Set.old"); empty for an invalid reference.
    gCString FullName() const;

    // The path of what the reference names, ending in '/' for a folder;
    // empty when it names nothing.
    static gCString GetPathFromFSRef(const FSRef& ref);
    // Looks the path up into the cached reference, which keeps its old value
    // when nothing is there; answers the cache.
    FSRef* FRef();

    // True when a file can be made, written, closed and removed in the
    // folder. The test file has a name of its own that no other file has,
    // so nothing of the user's is touched.
    long IsWritable();
    // Asks the operating system to show the folder in its file browser
    // (the launcher service); 0, or 9 when it cannot.
    [[nodiscard]] long Browse();

    // The parent folder: 0, or 2 when there is none (the root, a single
    // relative component, an invalid reference); the argument is then left
    // alone.
    [[nodiscard]] long GetParentDirectory(gCFolderRef& parent);
    // A new reference to the parent, or null when there is none.
    gCFolderRef* GetParentFolder();
    // As above into the argument, which is invalidated when there is none.
    void GetParentFolder(gCFolderRef& parent);
    // A new reference to a sub-folder (':' and '\' in the name read as '/').
    // Null for an invalid reference and for a name that would leave the
    // folder (a ".." component or a NUL).
    gCFolderRef* GetChildFolder(const gCString& name);
    // As above into the argument, which is invalidated on failure; the
    // validity of this reference is not tested.
    [[nodiscard]] long GetChildFolder(const gCString& name, gCFolderRef& child);
    // A new reference to a file in the folder: the path, one '/', and the
    // name with ':' and '\' read as '/'. Null for a name that would leave the
    // folder (a ".." component or a NUL).
    gCFRef* GetFileRef(gCString name);
    // As above into the argument; 0, or 6 (the argument invalidated) for a
    // name that would leave the folder.
    [[nodiscard]] long GetFileRef(const gCString& name, gCFRef& file);
    // True when this folder is the other one or lies inside it. Paths are
    // compared exactly, as the file system tells letter cases apart, after
    // links and "." and ".." are resolved. An invalid reference neither
    // holds nor lies inside anything.
    long IsInside(gCFolderRef* other);

    FSRef m_FSRef;

private:
    // The path without its final '/', taken apart as the path helpers read
    // it, with one component replaced.
    [[nodiscard]] long ReplaceComponent(const gCString& value, int which);
};
