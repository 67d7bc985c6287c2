#pragma once
#include "gCFPath.h"

class gCFRelative;
class gCFolderRef;

// A file named by its full path: what dialogs fill in, streams open and
// documents are saved to.
class gCFRef : public gCFPath
{
public:
    gCFRef();
    explicit gCFRef(const gCString& text);
    // Copies the kind, the other's resolved reference and both codes; the
    // cached file-system reference is not copied.
    gCFRef(const gCFRef& other);
    gCFRef& operator=(const gCFRef& other);
    ~gCFRef() override;

    // Equal kinds and equal texts, compared exactly: the file system tells
    // letter cases apart.
    bool operator==(const gCFRef& other) const;

    // Non-zero when a file or folder exists at the reference.
    long Exists() override;

    using gCFPath::SetFileReference;
    using gCFPath::SetReference;
    [[nodiscard]] long SetReference(gCString text) override;
    [[nodiscard]] long SetFileReference(gCString text) override;
    // The path of the referenced item, with a final '/' for a folder.
    [[nodiscard]] long SetReference(const FSRef& ref) override;
    // The URL's path, fully decoded (a folder's final '/' kept); 6 for a URL
    // that names no local file, leaving the reference as it was.
    [[nodiscard]] long SetReferenceFromURL(const gCString& url) override;

    // Sets the folder to this file's folder part; 0, or 8 (the folder left
    // as it was) for an invalid reference.
    [[nodiscard]] long GetParentDirectory(gCFolderRef& folder);

    // Makes the target name this file relative to the application root (flag
    // 0) or the support root; 1 when the file's folder does not lie under
    // that root (the target stays as it was), else the target's result.
    [[nodiscard]] long SetRelativeRef(gCFRelative& target, long supportRoot);
};
