#pragma once
#include <cstdint>

#include "eFileType.h"
#include "gCBasePath.h"

// The file system's reference to an existing file or folder: its canonical
// path (symbolic links resolved). Empty until looked up.
struct FSRef
{
    gCString m_csPath;
};

// A file's reference: the path text plus the Mac type and creator codes
// (inert data here) and the file system's reference last looked up. Every
// getter and setter works on the resolved reference (`Reference`); the
// parts of a reference are its volume, folder part, name and extension as
// the path-string helpers read them.
class gCFPath : public gCBasePath
{
public:
    gCFPath(const gCString& text, eFPathType kind, uint32_t macType, uint32_t creator);
    ~gCFPath() override;

    // Empties the text and sets both codes to "????".
    void Invalidate() override;

    using gCBasePath::SetReference;
    // Both store the text as given; 0.
    [[nodiscard]] virtual long SetFileReference(gCString text);
    [[nodiscard]] virtual long SetReferenceReference(gCString text);

    // The setters take the resolved reference apart, replace one part and
    // store the joined text with `SetFileReference`. 8 on an invalid
    // reference; 6 for an empty argument (but for the file-type `SetType`);
    // nothing changes then.
    // The new name comes without extension: the old extension stays. A name
    // holding '/' or NUL, or "." or "..", would leave the folder: 6.
    [[nodiscard]] virtual long SetName(gCString name);
    [[nodiscard]] virtual long SetPath(gCString folder);
    [[nodiscard]] virtual long SetVolume(gCString volume);
    // A new extension; with addWhenNone 0 a name without extension stays
    // without one. A Mac type of "????" takes the type of the extension.
    [[nodiscard]] virtual long SetType(gCString extension, long addWhenNone, uint32_t macType);
    // The extension of a file type (or the given one when not empty); an
    // extension equal to it but for case stays as it is. A Mac type of 0
    // takes the file type's own. Types outside 0 to 25 count as 0.
    [[nodiscard]] virtual long SetType(eFileType type, long addWhenNone, gCString extension, uint32_t macType);

    // Each calls the object's own `SetReference` with the same argument.
    [[nodiscard]] virtual long SetFileReference(const FSRef& ref);
    [[nodiscard]] virtual long SetFileReferenceFromURL(const gCString& url);
    // 10 here: only file references take these.
    [[nodiscard]] virtual long SetReference(const FSRef& ref);
    [[nodiscard]] virtual long SetReferenceFromURL(const gCString& url);

    // The parts of the resolved reference, '/'-separated; empty for an invalid
    // reference. A reference ending in '/' is a folder: `Path` is then the
    // reference itself.
    virtual gCString Path() const;
    virtual gCString Volume() const;
    virtual gCString FileName() const;
    virtual gCString Suffix() const;
    virtual gCString FullName() const;
    virtual gCString FileReference() const;

    // Non-zero when the folder's text is a proper prefix of this reference
    // (compared exactly: the file system tells letter cases apart).
    virtual long IsWithinFolder(const gCBasePath& folder) const;
    // The text after the folder's, without a prefix test.
    virtual gCString ReferenceWithinFolder(const gCBasePath& folder) const;

    // The same as `Suffix`.
    gCString TypeString() const;
    // The framework's file type (an `eFileType` or an operating-system image
    // type number) for reading or writing the file: by its extension when it
    // has one, else the first type row (0 to 25) whose Mac type code is the
    // reference's. 0 when there is none, or for an invalid reference or the
    // Mac type "????".
    int32_t FenwixReadType() const;
    int32_t FenwixWriteType() const;

    // Looks the reference up (or, when nothing is there, its folder) and
    // answers the cached reference, which keeps its old value when neither
    // exists.
    FSRef* FileSpecReference();
    // The byte size of the referenced item; -1 when nothing is there (the
    // folder that would hold it is not measured in its place).
    int64_t GetSize();

    // 0 and the reference filled when something exists at the path (':' and
    // '\' read as '/', a leading '/' supplied); 1 otherwise.
    [[nodiscard]] static long GetFSRefFromPath(const gCString& path, FSRef* ref);
    // The colon form of a reference: volume "Users:" and folder "me:Pictures:"
    // with the name "cat.tiff" for /Users/me/Pictures/cat.tiff; the root of a
    // mounted volume gives the volume's name and ':' with an empty folder and
    // name. 6, with empty volume and folder, when nothing exists there.
    [[nodiscard]] static long GetPathFromFSRef(const FSRef& ref, gCString& volume, gCString& folder,
                                 gCString& name);

    uint32_t m_nMacType;
    uint32_t m_nMacCreator;
    FSRef m_FSRef;

protected:
    gCFPath(const gCFPath&) = default;
    gCFPath& operator=(const gCFPath&) = default;

private:
    int32_t FenwixType(bool write) const;
};
