#pragma once
#include <cstdint>

#include "C3Point.h"
#include "C3RPoint.h"
#include "gCBaseObject.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"
#include "gCString.h"

// A stream of typed values with a current position: the one road by which
// every stored byte of the system travels, so its layouts are the layouts of
// every file. Values are stored little-endian; rectangles travel as top,
// left, bottom, right. UTF-16 text is little-endian units; 8-bit text is Mac
// OS Roman; a written line end is CR LF.
//
// Every operation answers a result code: 0 success, 5 out of memory, 6 bad
// parameter, 14 file not created or opened, 16 end of data (or a failed read
// or write), 17 no file or data. A read that fails leaves its destination
// unchanged; fixed-size reads that meet the end of the data part way fail
// with 16 and consume what was left.
class gCStream : public gCBaseObject
{
public:
    gCStream() = default;
    gCStream(const gCStream&) = delete;
    gCStream& operator=(const gCStream&) = delete;
    virtual ~gCStream();

    [[nodiscard]] virtual long ReadInt32(int32_t& value) = 0;
    [[nodiscard]] virtual long ReadInt8(char& value) = 0;
    [[nodiscard]] virtual long ReadInt16(int16_t& value) = 0;
    [[nodiscard]] virtual long ReadInt64(int64_t& value) = 0;
    [[nodiscard]] virtual long ReadUint8(uint8_t& value) = 0;
    [[nodiscard]] virtual long ReadUint16(uint16_t& value) = 0;
    [[nodiscard]] virtual long ReadUint32(uint32_t& value) = 0;
    [[nodiscard]] virtual long ReadUint64(uint64_t& value) = 0;
    [[nodiscard]] virtual long ReadReal(float& value) = 0;
    [[nodiscard]] virtual long ReadReal64(double& value) = 0;
    // A flag is stored as a whole 32-bit value.
    [[nodiscard]] virtual long ReadFlag(int32_t& value) = 0;
    // 8-bit text, whatever the text mode.
    [[nodiscard]] virtual long ReadAsciiString(gCString& text) = 0;
    // UTF-16 text (8-bit while the stream reads text as ASCII); where it ends
    // depends on the stream.
    [[nodiscard]] virtual long ReadString(gCString& text) = 0;
    [[nodiscard]] virtual long ReadString2(gCString& text) = 0;
    [[nodiscard]] virtual long ReadBlock(void* buffer, int64_t n) = 0;

    // The plain read of the same width with the bytes reversed, for data
    // stored big-endian. A failed read leaves the value as it was.
    [[nodiscard]] virtual long ReadInt16Flip(int16_t& value);
    [[nodiscard]] virtual long ReadInt32Flip(int32_t& value);
    [[nodiscard]] virtual long ReadInt64Flip(int64_t& value);
    [[nodiscard]] virtual long ReadUint16Flip(uint16_t& value);
    [[nodiscard]] virtual long ReadUint32Flip(uint32_t& value);
    [[nodiscard]] virtual long ReadUint64Flip(uint64_t& value);
    [[nodiscard]] virtual long ReadRealFlip(float& value);
    [[nodiscard]] virtual long ReadReal64Flip(double& value);

    [[nodiscard]] virtual long WriteInt32(int32_t value) = 0;
    [[nodiscard]] virtual long WriteInt8(char value) = 0;
    [[nodiscard]] virtual long WriteInt16(int16_t value) = 0;
    [[nodiscard]] virtual long WriteInt64(int64_t value) = 0;
    [[nodiscard]] virtual long WriteUint8(uint8_t value) = 0;
    [[nodiscard]] virtual long WriteUint16(uint16_t value) = 0;
    [[nodiscard]] virtual long WriteUint32(uint32_t value) = 0;
    [[nodiscard]] virtual long WriteUint64(uint64_t value) = 0;
    [[nodiscard]] virtual long WriteReal(float value) = 0;
    [[nodiscard]] virtual long WriteReal64(double value) = 0;
    [[nodiscard]] virtual long WriteFlag(int32_t value) = 0;
    [[nodiscard]] virtual long WriteAsciiString(const gCString& text, long addLineEnd) = 0;
    [[nodiscard]] virtual long WriteString(const gCString& text, long addLineEnd) = 0;
    [[nodiscard]] virtual long WriteBlock(const void* bytes, int64_t n) = 0;
    // The byte-order mark 0xFEFF (bytes FF FE).
    [[nodiscard]] virtual long WriteUnicodeEndianID();
    // Copies up to `count` bytes of another stream from `start` (both
    // clamped to the source's length) to this stream's position.
    [[nodiscard]] virtual long WriteStream(gCStream* source, uint64_t start, uint64_t count) = 0;

    // Element by element through the 32-bit reads and writes, stopping at the
    // first failure.
    [[nodiscard]] virtual long ReadPoint(gCPoint& point);
    [[nodiscard]] virtual long ReadRPoint(gCRPoint& point);
    [[nodiscard]] virtual long Read3Point(C3Point& point);
    [[nodiscard]] virtual long Read3RPoint(C3RPoint& point);
    [[nodiscard]] virtual long ReadRect(gCRect& rect);
    [[nodiscard]] virtual long ReadRRect(gCRRect& rect);
    [[nodiscard]] virtual long WritePoint(const gCPoint& point);
    [[nodiscard]] virtual long WriteRPoint(const gCRPoint& point);
    [[nodiscard]] virtual long Write3Point(const C3Point& point);
    [[nodiscard]] virtual long Write3RPoint(const C3RPoint& point);
    [[nodiscard]] virtual long WriteRect(const gCRect& rect);
    [[nodiscard]] virtual long WriteRRect(const gCRRect& rect);

    [[nodiscard]] virtual long Rewind() = 0;
    [[nodiscard]] virtual long FastForward() = 0;
    [[nodiscard]] virtual long GetFilePos(int64_t& position) = 0;
    virtual int64_t GetFilePos() = 0;
    [[nodiscard]] virtual long SetFilePos(int64_t position) = 0;
    [[nodiscard]] virtual long SetLength(uint64_t length) = 0;
    // Non-zero at or after the end, and when there is nothing to read.
    virtual long FileEnd() = 0;
    virtual int64_t Length() = 0;
    // Non-zero switches every string operation to 8-bit text.
    virtual long SetReadWriteTextAsAscii(long asAscii);

    // 1 for a disk file, 2 for a memory file owning its block, 0 for a memory
    // file over a block of the caller's.
    int32_t m_nStreamKind = 0;
    // Set while UTF-16 text of this stream is read byte-swapped: from a
    // swapped byte-order mark until a native one.
    int32_t m_fFlipUnicode = 0;
    int32_t m_fTextAsAscii = 0;

protected:
    // Up to n bytes from the position, with how many came; a short count
    // means the data ended.
    [[nodiscard]] virtual long ReadChunk(void* buffer, int64_t n, int64_t& got) = 0;

    // One line of UTF-16 text: the units up to a line end (CR LF, LF CR, a
    // lone CR or a lone LF, each handed back as one LF) or a NUL (handed back
    // as nothing), or to the end of the data. Byte-order marks set and clear
    // the swapped reading and are dropped. The position is left after the
    // line end. The caller has checked that there is data.
    [[nodiscard]] long ReadPairedLine(gCString& line);

    // The part of the source that WriteStream copies: `start` and `count`
    // clamped to the source's length.
    static void ClampToLength(gCStream& source, uint64_t& start, uint64_t& count);
};
