#pragma once
#include <cstdint>
#include <memory>

#include "gCBaseObject.h"

class gCFolderRef;
class gCStream;

// The folder the user last used for one file kind, remembered between runs
// as a run of records {tag 0: int32 kind; tag 1: the folder's path as a
// persistence string}. The folder is kept as read and is only a proposal:
// whoever uses it checks that it still names a folder.
class CQK3FileLocation : public gCBaseObject
{
public:
    CQK3FileLocation();
    // A copy of the folder (none for null) for the kind.
    CQK3FileLocation(const gCFolderRef* folder, int32_t kind);
    virtual ~CQK3FileLocation();
    CQK3FileLocation(const CQK3FileLocation&) = delete;
    CQK3FileLocation& operator=(const CQK3FileLocation&) = delete;

    // Copies the folder's path into the owned folder, made when there is
    // none: 0, 6 for no folder, 24 when it cannot be made.
    [[nodiscard]] long SetFolderRef(const gCFolderRef* folder);
    gCFolderRef* FolderRef() const { return m_pFolderRef.get(); }

    // The two records: 0; 6 for no stream; 2, with nothing written, while
    // no valid folder is held; else the failing write's code.
    [[nodiscard]] long WritePersistencyData(gCStream* stream);
    // Reads the records from the stream's position to its end; a record that
    // does not fit in what remains ends the reading, keeping what was read.
    // A path of blanks only leaves the folder unset. 0; 6 for no stream; 24
    // when a value cannot be read.
    [[nodiscard]] long ReadPersistencyData(gCStream* stream);

    // The file kind; -1 until set.
    int32_t m_nLocationID = -1;

private:
    std::unique_ptr<gCFolderRef> m_pFolderRef;
};
