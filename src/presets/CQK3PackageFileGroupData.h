#pragma once
#include <memory>

#include "gCBaseObject.h"
#include "gCFRef.h"
#include "gCString.h"

class CMemBlock;
class CQK3PackageFileGroup;
class gCStream;

// One file of a package group: the reference of the file the package was
// made from and, when asked for, the file's bytes. The reference is the
// maker's absolute path; it names the file in lists (by its last component)
// and is never a place to write to or read from on this machine.
class CQK3PackageFileGroupData : public gCBaseObject
{
public:
    enum : int32_t
    {
        tagReference = 0,
        tagBytes = 1,
    };

    explicit CQK3PackageFileGroupData(CQK3PackageFileGroup* owner);
    virtual ~CQK3PackageFileGroupData();
    CQK3PackageFileGroupData(const CQK3PackageFileGroupData&) = delete;
    CQK3PackageFileGroupData& operator=(const CQK3PackageFileGroupData&) = delete;

    // Names the file and drops any bytes held. 0.
    long SetFile(const gCString& path);
    // The file block: the reference, then the file's bytes as they lie on
    // disk. 0; 6 for a null stream; 24 when the bytes cannot be held; the
    // open, read or write failure.
    [[nodiscard]] long WritePersistencyData(gCStream* stream);
    // Reads a file block; the bytes are kept only with `load` set, and a
    // failure to hold them leaves the file without bytes. 0; 6 for a null
    // stream; 24 for damage.
    [[nodiscard]] long SetupFromPersistencyBlock(gCStream* stream, long load);
    // Installing does nothing in this version. 0.
    long InstallFile(gCStream* stream);

    CQK3PackageFileGroup* Owner() const { return m_pOwner; }
    const gCFRef& File() const { return m_FileRef; }
    // The name and suffix the file had; never a path.
    gCString FullName() const { return m_FileRef.FullName(); }
    const CMemBlock* Bytes() const { return m_pBytes.get(); }
    const gCString& Message() const { return m_csMessage; }

private:
    CQK3PackageFileGroup* m_pOwner;
    gCFRef m_FileRef;
    std::unique_ptr<CMemBlock> m_pBytes;
    gCString m_csMessage;
};
