#pragma once
#include <cstdint>

#include "gCValueStream.h"

// A read-only window on another stream: the bytes of one stored block, so
// that whatever reads the block's body cannot read past its end into the
// next block, however its own lengths are damaged. Positions are those of
// the stream beneath (a reader that steps back to the block's tag finds it),
// and the window's end is its length: reads, seeks and lengths stop there.
// The stream beneath must outlive the window and is not moved by anything
// but the window's own reads and seeks while the window is in use.
class CBlockStream : public gCValueStream<CBlockStream>
{
public:
    // The bytes from `begin` up to `end` of the stream, positioned at the
    // stream's position (held into the window).
    CBlockStream(gCStream& base, int64_t begin, int64_t end);
    ~CBlockStream() override;

    // 8-bit text up to a NUL or a line end (a CR LF or LF CR pair, or a lone
    // CR or LF, read as one LF), or to the window's end.
    [[nodiscard]] long ReadAsciiString(gCString& text) override;
    // One line of UTF-16 text, as gCStream::ReadPairedLine reads it.
    [[nodiscard]] long ReadString(gCString& text) override;
    [[nodiscard]] long ReadString2(gCString& text) override;
    // Fewer bytes left than asked: those are copied, the position goes to
    // the end, and the result is 16.
    [[nodiscard]] long ReadBlock(void* buffer, int64_t n) override;
    // A window is never written: 16.
    [[nodiscard]] long WriteAsciiString(const gCString& text, long addLineEnd) override;
    [[nodiscard]] long WriteString(const gCString& text, long addLineEnd) override;
    [[nodiscard]] long WriteBlock(const void* bytes, int64_t n) override;
    [[nodiscard]] long WriteStream(gCStream* source, uint64_t start, uint64_t count) override;
    [[nodiscard]] long SetLength(uint64_t length) override;
    [[nodiscard]] long Rewind() override;
    [[nodiscard]] long FastForward() override;
    [[nodiscard]] long GetFilePos(int64_t& position) override;
    int64_t GetFilePos() override;
    // 16 for a position outside the window.
    [[nodiscard]] long SetFilePos(int64_t position) override;
    long FileEnd() override;
    // The window's end.
    int64_t Length() override { return m_nEnd; }

protected:
    [[nodiscard]] long ReadChunk(void* buffer, int64_t n, int64_t& got) override;

private:
    friend class gCValueStream<CBlockStream>;
    int64_t Remaining();
    [[nodiscard]] long ReadFixed(void* value, int64_t n);
    [[nodiscard]] long WriteFixed(const void*, int64_t) { return 16; }

    gCStream& m_Base;
    int64_t m_nBegin;
    int64_t m_nEnd;
};

extern template class gCValueStream<CBlockStream>;
