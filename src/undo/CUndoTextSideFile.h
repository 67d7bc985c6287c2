#pragma once
#include <cstdint>
#include <vector>

#include "gCFile.h"
#include "gCString.h"

class CUndoRecorder;

// The texts too long for a text layer's fixed-size undo property record.
// They go to a scratch file beside the undo files, so that a session editing
// long texts keeps none of them in memory (only an index of 16 bytes a
// text), and the record's padding names its text by the key handed out
// here. The undo manager owns one, installs it (CScope) while layers write
// or read its property records, and deletes the file with the history.
// Outside such a scope there is none: a long text is then left out of the
// record, as the record's fixed size demands.
//
// Interface thread only.
class CUndoTextSideFile
{
public:
    // The file's name comes from the recorder's scratch names when the
    // first text arrives.
    explicit CUndoTextSideFile(CUndoRecorder& namer);
    ~CUndoTextSideFile();
    CUndoTextSideFile(const CUndoTextSideFile&) = delete;
    CUndoTextSideFile& operator=(const CUndoTextSideFile&) = delete;

    // Appends the text: 0 and its key; 16 when no file could be had; the
    // write's error, in which case no key is handed out.
    [[nodiscard]] long Keep(const uint8_t* bytes, int64_t length, uint64_t& key);
    // The text a key names: 0 and its bytes; 2 for a key this file has not
    // handed out since it was last emptied; a read error.
    [[nodiscard]] long Find(uint64_t key, std::vector<uint8_t>& bytes);
    // Deletes the file and forgets every key.
    void Clear();

    long TextCount() const { return long(m_aEntries.size()); }
    // The bytes the texts take in the file.
    int64_t FileBytes() const { return m_nEnd; }
    // Empty while no text is kept.
    const gCString& Path() const { return m_csPath; }

    // The file the records written or replayed now belong to; null outside
    // the undo manager's work.
    static CUndoTextSideFile* Active() { return m_pActive; }

    // Makes a file the active one for the scope's life.
    class CScope
    {
    public:
        explicit CScope(CUndoTextSideFile* file) : m_pPrevious(m_pActive) { m_pActive = file; }
        ~CScope() { m_pActive = m_pPrevious; }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CUndoTextSideFile* m_pPrevious;
    };

private:
    struct SEntry
    {
        int64_t m_nOffset;
        int64_t m_nLength;
    };

    [[nodiscard]] long Open();

    CUndoRecorder& m_Namer;
    gCFile m_File;
    gCString m_csPath;
    std::vector<SEntry> m_aEntries;
    int64_t m_nEnd = 0;
    // Part of every key, and advanced by Clear, so that a key from before
    // never names a text written after.
    uint32_t m_nGeneration = 1;

    static inline CUndoTextSideFile* m_pActive = nullptr;
};
