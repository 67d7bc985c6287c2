#pragma once
#include "CMemBlock.h"
#include "gCValueStream.h"

// The stream over a block of memory: a growable buffer to write into before
// the bytes are stored or handed on, and a fast reader over data already in
// memory. It either owns its block or works over a block of the caller's,
// which it may grow but never frees.
//
// The block's element count is the capacity; the data are its first
// `GetSize()` bytes. Growth happens only when a write reaches the capacity,
// and then to the new end plus 2048 bytes or plus the new length, whichever
// is more (so a small file grows by the margin and a large one doubles).
// Strings are written
// followed by a NUL (16-bit for UTF-16, one byte for 8-bit text).
class gCMemFile : public gCValueStream<gCMemFile>
{
public:
    static constexpr int64_t kGrowMargin = 2048;

    // An owning memory file with 2048 bytes of capacity and no data.
    gCMemFile();
    // Over the caller's block, which must outlive the memory file; the data
    // are the whole block.
    explicit gCMemFile(CMemBlock* block);
    ~gCMemFile() override;

    // Mac OS Roman bytes up to the next NUL byte (or the end); a CR LF or LF
    // CR at the end of the text becomes one LF.
    [[nodiscard]] long ReadAsciiString(gCString& text) override;
    // UTF-16 units up to the next 16-bit NUL; without one, the units up to
    // the end and 16.
    [[nodiscard]] long ReadString(gCString& text) override;
    // One line, as `gCStream::ReadPairedLine` reads it.
    [[nodiscard]] long ReadString2(gCString& text) override;
    // Fewer bytes left than asked: those are copied, the position goes to
    // the end, and the result is 16.
    [[nodiscard]] long ReadBlock(void* buffer, int64_t n) override;

    // The bytes, then 0D 0A when asked, then a NUL byte; nothing at all for
    // an empty string without line end.
    [[nodiscard]] long WriteAsciiString(const gCString& text, long addLineEnd) override;
    // The units, then CR LF when asked, then a 16-bit NUL; nothing at all
    // for an empty string without line end.
    [[nodiscard]] long WriteString(const gCString& text, long addLineEnd) override;
    [[nodiscard]] long WriteBlock(const void* bytes, int64_t n) override;
    [[nodiscard]] long WriteStream(gCStream* source, uint64_t start, uint64_t count) override;

    [[nodiscard]] long Rewind() override;
    [[nodiscard]] long FastForward() override;
    [[nodiscard]] long GetFilePos(int64_t& position) override;
    int64_t GetFilePos() override;
    // A position past the end is kept, the data not grown: reads there
    // meet the end, and a write there first fills the gap with zeros.
    [[nodiscard]] long SetFilePos(int64_t position) override;
    // Zeroes what lies beyond the old end and moves the position to the new
    // end; the block keeps one spare byte, or 2048 when it had to grow.
    [[nodiscard]] long SetLength(uint64_t length) override;
    long FileEnd() override;
    int64_t Length() override;

    virtual uint64_t GetSize() const;
    // Moves the end of the data on by n bytes; 0, 5 when the block cannot
    // grow (nothing changes then), 6 for a negative n.
    [[nodiscard]] virtual long GrowBy(int64_t n);
    // Replaces the destination's data with `count` bytes (-1: all there are)
    // from the start (from-position 0) or from this file's position; the
    // destination's position mirrors this one's for a whole copy and is 0
    // otherwise.
    [[nodiscard]] virtual long CopyTo(gCMemFile& destination, int64_t fromPosition, int64_t count);
    // Up to n bytes and how many came; always 0.
    [[nodiscard]] virtual long ReadBufferLen(void* buffer, int64_t n, int64_t& got);

    // Becomes an owning copy of the other memory file's data, positioned at
    // the start; 0, or 24 when no block can be had.
    [[nodiscard]] long Copy(const gCMemFile& source);

    // The bytes the block holds, data and spare room.
    uint64_t GetCapacity() const { return m_pBlock ? uint64_t(m_pBlock->m_nCount) : 0; }
    CMemBlock* GetBlock() const { return m_pBlock; }

protected:
    [[nodiscard]] long ReadChunk(void* buffer, int64_t n, int64_t& got) override;

private:
    friend class gCValueStream<gCMemFile>;

    bool HasData() const { return m_pBlock && m_pBlock->m_nCount > 0 && m_pBlock->m_pData; }
    // A block of the caller's may have shrunk under us.
    void ClampLength();
    // The block resized to `size` bytes, its bytes kept; false, with the
    // block as it was, when the memory cannot be had.
    [[nodiscard]] bool ResizeBlock(uint64_t size);
    [[nodiscard]] long ReadFixed(void* value, int64_t n);
    // Through WriteBlock, which a derived stream may take over.
    [[nodiscard]] long WriteFixed(const void* value, int64_t n) { return WriteBlock(value, n); }

    uint64_t m_nLength = 0;
    int64_t m_nPosition = 0;
    int32_t m_fOwnsBlock = 0;
    CMemBlock* m_pBlock = nullptr;
};

extern template class gCValueStream<gCMemFile>;
