#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCString.h"

class gCFile;

// The table of a resource file's chunks, built once from the whole file,
// that maps resource ids and names to the offsets of their chunks. A stale or
// missing index only makes loading slower: FindBlock scans from wherever the
// index put the file.
class gCResourceIndex
{
public:
    struct SResEntry : public gCBaseObject
    {
        int32_t m_nID = 0;
        // Of the chunk's tag field.
        int64_t m_nOffset = 0;
        // Without the line end.
        gCString m_csName;
        // The version in force where the chunk lies (the last version chunk
        // before it, 1 when none): the layout its payload was written in.
        int32_t m_nVersion = 1;
    };

    gCResourceIndex() = default;
    // Deletes the entries.
    ~gCResourceIndex();
    gCResourceIndex(const gCResourceIndex&) = delete;
    gCResourceIndex& operator=(const gCResourceIndex&) = delete;

    // Reads the open file's chunk headers, stepping over their payloads, and
    // appends one entry per resource chunk, in file order; a version chunk
    // ('vers') sets the version instead. The index is not cleared first. 0;
    // 6 without an open file; 5 when an entry cannot be made; 23 for a chunk
    // whose size is negative or runs past the end of the file; read errors as
    // they come (a file shorter than one chunk header fails with the file's
    // read error). Entries appended before a failure stay. The file is left
    // at its end.
    [[nodiscard]] long SetupIndex(gCFile* file);

    // The offset of the first entry with that id, or with exactly that name
    // (an empty name matches an empty name); -1 when none.
    int64_t GetLocation(int32_t id) const;
    int64_t GetLocation(const gCString& name) const;

    // Deletes every entry.
    void ClearContents();

    long GetEntryCount() const { return m_aEntries.GetSize(); }
    // Null outside the index.
    const SResEntry* GetEntry(long index) const
    {
        return index >= 0 && index < m_aEntries.GetSize() ? m_aEntries[index] : nullptr;
    }
    // 1 until a version chunk has been read.
    int32_t GetVersion() const { return m_nVersion; }
    // The version in force at the chunk holding the file position (the
    // indexed chunk starting last at or before it); GetVersion when the
    // position lies before every indexed chunk.
    int32_t VersionAt(int64_t position) const;

private:
    // The chunks from the file's position on, the file's length given.
    [[nodiscard]] long ScanChunks(gCFile* file, int64_t length);

    gCArray<SResEntry*> m_aEntries;
    int32_t m_nVersion = 1;
};
