/*
 * Presents a memory block as a stream with one position for reading and writing. The logical
 * length is kept apart from the block's capacity: reads end at the length, while `WriteBlock`,
 * which the text and stream writers go through, has `GrowBy` and `ResizeBlock` make room. The
 * block is either owned or borrowed, and the length is clamped to its capacity before it is relied
 * on. Growth may move the bytes, so a pointer into the block must not be kept across a write.
 * Among the error codes, 16 stands for the end of the data and 17 for no data.
 */
#include "gCMemFile.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gCMemory.h"
#include "gCTrySizing.h"

namespace
{
// Two margins below the limit of `int64_t`, so that adding a margin to an allowed length cannot
// overflow.
constexpr int64_t kMaxLength = INT64_MAX - 2 * gCMemFile::kGrowMargin;
} // namespace

// The typed reads and writes, here where ReadFixed and WriteFixed are seen.
template class gCValueStream<gCMemFile>;

gCMemFile::gCMemFile()
{
    // Kind 2 lets `WriteStream` copy straight from the block; a stream on a borrowed block has
    // kind 0 and is read in pieces.
    m_nStreamKind = 2;
    m_fOwnsBlock = 1;
    m_pBlock = new CMemBlock;
    if (m_pBlock)
        m_pBlock->Resize(kGrowMargin, 0);
}

gCMemFile::gCMemFile(CMemBlock* block)
{
    m_nStreamKind = 0;
    m_fOwnsBlock = 0;
    m_pBlock = block;
    m_nLength = block ? uint64_t(block->m_nCount) : 0;
}

gCMemFile::~gCMemFile()
{
    if (m_fOwnsBlock)
        delete m_pBlock;
}

void gCMemFile::ClampLength()
{
    // The owner of a borrowed block can shrink it between calls; a length beyond it would let
    // copies run off its end.
    const uint64_t capacity = GetCapacity();
    if (m_nLength > capacity)
        m_nLength = capacity;
}

// ---------------------------------------------------------------------------
// Growth and positions

bool gCMemFile::ResizeBlock(uint64_t size)
{
    const uint64_t old = GetCapacity();
    // Shrinking has to take this way: the copy below moves all `old` bytes and needs a fresh block
    // at least that large.
    if (size < gCMemory::kHugeBlock || size <= old || !m_pBlock->m_pData)
        return m_pBlock->Resize(static_cast<unsigned long>(size), 0) != 0;
    // A large block is made afresh rather than lengthened by the C library:
    // a fresh one that large is asked for huge pages, and on a virtual
    // machine the page faults of every byte written would cost several
    // times the copy of the bytes there are. Growth doubles, so each byte is
    // copied about once more in all.
    CMemBlock fresh;
    if (!fresh.Resize(static_cast<unsigned long>(size), 0))
        return false;
    std::memcpy(fresh.m_pData, m_pBlock->m_pData, size_t(old));
    // The contents are swapped, not the block objects, so whoever lent `m_pBlock` still holds the
    // one in use. `fresh` goes out of scope with the old bytes.
    std::swap(fresh.m_pData, m_pBlock->m_pData);
    std::swap(fresh.m_nCount, m_pBlock->m_nCount);
    return true;
}

uint64_t gCMemFile::GetSize() const
{
    return m_nLength;
}

long gCMemFile::GrowBy(int64_t n)
{
    if (n < 0)
        return 6;
    if (!m_pBlock)
        return 5;
    ClampLength();
    if (n > kMaxLength - int64_t(m_nLength))
        return 5;
    const uint64_t length = m_nLength + uint64_t(n);
    // Equality grows too, which keeps room behind the data.
    if (length >= GetCapacity())
    {
        // The room left after the new end is the margin or the data's own
        // length, whichever is more: a file written in small pieces is then
        // copied a bounded number of times over, not once a margin.
        const uint64_t room = length > uint64_t(kGrowMargin) ? length : uint64_t(kGrowMargin);
        const uint64_t wanted = room > uint64_t(kMaxLength) - length ? uint64_t(kMaxLength) : length + room;
        // If the generous size cannot be had, the bare margin is tried, unless that was the size
        // just refused.
        if (!ResizeBlock(wanted) && (wanted == length + kGrowMargin || !ResizeBlock(length + kGrowMargin)))
            return 5;
        m_pBlock->m_pData[m_pBlock->m_nCount - 1] = 0;
    }
    if (!HasData())
        return 17;
    m_nLength = length;
    return 0;
}

long gCMemFile::Rewind()
{
    if (!HasData())
        return 17;
    m_nPosition = 0;
    return 0;
}

long gCMemFile::FastForward()
{
    ClampLength();
    m_nPosition = int64_t(m_nLength);
    return 0;
}

long gCMemFile::GetFilePos(int64_t& position)
{
    if (!HasData())
        return 17;
    position = m_nPosition;
    return 0;
}

int64_t gCMemFile::GetFilePos()
{
    return m_nPosition;
}

long gCMemFile::SetFilePos(int64_t position)
{
    if (position < 0)
        return 6;
    if (position != 0 && !HasData())
        return 6;
    // A position past the end grows nothing: a reader that seeks by a
    // length it was handed must meet the end, not bytes made up to meet it
    // (a damaged record could ask for gigabytes). A write there fills the
    // gap, as on a disk file.
    m_nPosition = position;
    return 0;
}

long gCMemFile::SetLength(uint64_t length)
{
    if (!m_pBlock)
        return 5;
    if (length > uint64_t(kMaxLength))
        return 5;
    ClampLength();
    const uint64_t capacity = GetCapacity();
    // One byte more than the length is kept. With a capacity of 100, length 40 gives a block of 41
    // and length 101 one of 102, while length 102 gets the whole margin on top.
    const uint64_t blockSize = length <= capacity + 1 ? length + 1 : length + kGrowMargin;
    if (!m_pBlock->Resize(static_cast<unsigned long>(blockSize), 0))
        return 5;
    if (m_nLength < blockSize)
        std::memset(m_pBlock->m_pData + m_nLength, 0, size_t(blockSize - m_nLength));
    m_nLength = length;
    return SetFilePos(int64_t(length));
}

long gCMemFile::FileEnd()
{
    if (!HasData())
        return 1;
    // The readers depend on this clamp: once `FileEnd` has answered 0, length minus position is
    // above zero and lies within the block.
    ClampLength();
    return uint64_t(m_nPosition) >= m_nLength ? 1 : 0;
}

int64_t gCMemFile::Length()
{
    ClampLength();
    return int64_t(m_nLength);
}

// ---------------------------------------------------------------------------
// Reading

long gCMemFile::ReadBlock(void* buffer, int64_t n)
{
    if (!HasData())
        return 17;
    if (n == 0)
        return 0;
    if (n < 0 || !buffer)
        return 6;
    if (FileEnd())
        return 16;
    // A short read keeps what there is: with length 10, position 8 and `n` 4, two bytes are
    // copied, the position becomes 10 and the answer is 16.
    const int64_t available = int64_t(m_nLength) - m_nPosition;
    const int64_t count = n < available ? n : available;
    std::memcpy(buffer, m_pBlock->m_pData + m_nPosition, size_t(count));
    m_nPosition += count;
    return count < n ? 16 : 0;
}

long gCMemFile::ReadFixed(void* value, int64_t n)
{
    if (!HasData())
        return 17;
    if (FileEnd())
        return 16;
    if (int64_t(m_nLength) - m_nPosition < n)
    {
        // A value cut short by the end is no value: nothing of it is kept.
        m_nPosition = int64_t(m_nLength);
        return 16;
    }
    std::memcpy(value, m_pBlock->m_pData + m_nPosition, size_t(n));
    m_nPosition += n;
    return 0;
}

long gCMemFile::ReadBufferLen(void* buffer, int64_t n, int64_t& got)
{
    // Set first, so the caller sees 0 bytes on each refusal. The answer is 0 even at the end of
    // the data: `got` is what tells.
    got = 0;
    if (!HasData() || n <= 0 || !buffer || FileEnd())
        return 0;
    const int64_t available = int64_t(m_nLength) - m_nPosition;
    got = n < available ? n : available;
    std::memcpy(buffer, m_pBlock->m_pData + m_nPosition, size_t(got));
    m_nPosition += got;
    return 0;
}

long gCMemFile::ReadChunk(void* buffer, int64_t n, int64_t& got)
{
    return ReadBufferLen(buffer, n, got);
}

long gCMemFile::ReadAsciiString(gCString& text)
{
    if (!HasData())
        return 17;
    if (FileEnd())
        return 16;
    const unsigned char* from = m_pBlock->m_pData + m_nPosition;
    const size_t available = size_t(int64_t(m_nLength) - m_nPosition);
    const void* nul = std::memchr(from, 0, available);
    const size_t n = nul ? size_t(static_cast<const unsigned char*>(nul) - from) : available;
    gCString read;
    if (long r = read.CopyStringFromBuffer(reinterpret_cast<const char*>(from), long(n)))
        return r;
    m_nPosition = nul ? m_nPosition + int64_t(n) + 1 : int64_t(m_nLength);
    const long length = read.GetLength();
    // The line end that `WriteAsciiString` adds comes back as one '\n': "ab", 13, 10 reads as
    // "ab\n". A lone 13 or 10 stays.
    if (length >= 2 && ((read[length - 2] == 13 && read[length - 1] == 10) ||
                        (read[length - 2] == 10 && read[length - 1] == 13)))
        read = read.GetLeft(length - 2) + u'\n';
    text = read;
    return 0;
}

long gCMemFile::ReadString(gCString& text)
{
    if (m_fTextAsAscii)
        return ReadAsciiString(text);
    if (!HasData())
        return 17;
    if (FileEnd())
        return 16;
    const unsigned char* from = m_pBlock->m_pData + m_nPosition;
    const int64_t units = (int64_t(m_nLength) - m_nPosition) / 2;
    std::u16string read;
    int64_t k = 0;
    for (; k < units; ++k)
    {
        // Put together from single bytes, low byte first, so the position need not be even.
        const char16_t unit = char16_t(from[2 * k] | from[2 * k + 1] << 8);
        if (unit == 0)
            break;
        read += unit;
    }
    text = read.c_str();
    // Without a closing zero the text read so far is still handed over, but with 16, where
    // `ReadAsciiString` answers 0.
    if (k == units)
    {
        m_nPosition = int64_t(m_nLength);
        return 16;
    }
    m_nPosition += 2 * (k + 1);
    return 0;
}

long gCMemFile::ReadString2(gCString& text)
{
    if (m_fTextAsAscii)
        return ReadAsciiString(text);
    if (!HasData())
        return 17;
    if (FileEnd())
        return 16;
    return ReadPairedLine(text);
}

// ---------------------------------------------------------------------------
// Writing

long gCMemFile::WriteBlock(const void* bytes, int64_t n)
{
    if (n <= 0)
        return 0;
    if (!bytes)
        return 6;
    ClampLength();
    // A position set beyond `kMaxLength` makes the right side negative, so a write there is
    // refused.
    if (n > kMaxLength - m_nPosition)
        return 5;
    const uint64_t oldLength = m_nLength;
    if (uint64_t(m_nPosition + n) > m_nLength)
        if (long r = GrowBy(m_nPosition + n - int64_t(m_nLength)))
            return r;
    if (!HasData())
        return 17;
    // With length 10, position 15 and 4 bytes to write, the length has grown to 19; bytes 10 to 14
    // become zero and the data fills 15 to 18.
    if (uint64_t(m_nPosition) > oldLength)
        std::memset(m_pBlock->m_pData + oldLength, 0, size_t(uint64_t(m_nPosition) - oldLength));
    std::memmove(m_pBlock->m_pData + m_nPosition, bytes, size_t(n));
    m_nPosition += n;
    return 0;
}

long gCMemFile::WriteAsciiString(const gCString& text, long addLineEnd)
{
    if (text.IsEmpty() && !addLineEnd)
        return 0;
    const gCString::CAscii ascii = text.Ascii();
    std::vector<char> bytes(ascii.c_str(), ascii.c_str() + ascii.GetLength());
    if (addLineEnd)
    {
        bytes.push_back(13);
        bytes.push_back(10);
    }
    // One write carries text, line end and NUL, so a refused growth leaves no half string behind.
    bytes.push_back(0);
    return WriteBlock(bytes.data(), int64_t(bytes.size()));
}

long gCMemFile::WriteString(const gCString& text, long addLineEnd)
{
    if (m_fTextAsAscii)
        return WriteAsciiString(text, addLineEnd);
    if (text.IsEmpty() && !addLineEnd)
        return 0;
    std::vector<char16_t> units(text.c_str(), text.c_str() + text.GetLength());
    if (addLineEnd)
    {
        units.push_back(13);
        units.push_back(10);
    }
    units.push_back(0);
    return WriteBlock(units.data(), int64_t(units.size() * 2));
}

long gCMemFile::WriteStream(gCStream* source, uint64_t start, uint64_t count)
{
    if (!source)
        return 6;
    ClampToLength(*source, start, count);
    if (count == 0)
        return 0;
    gCMemFile* memory = dynamic_cast<gCMemFile*>(source);
    // This way leaves the position of another source alone; the loop further down moves it past
    // the last byte read.
    if (source->m_nStreamKind == 2 && memory && memory->HasData())
    {
        const unsigned char* from = memory->m_pBlock->m_pData + start;
        if (memory != this)
            return WriteBlock(from, int64_t(count));
        // Growing this block would move the bytes being copied.
        std::vector<unsigned char> copy;
        if (long r = gCTrySizing([&] { copy.assign(from, from + count); }))
            return r;
        return WriteBlock(copy.data(), int64_t(count));
    }
    if (long r = source->SetFilePos(int64_t(start)))
        return r;
    unsigned char buffer[1024];
    // 2500 bytes go as 1024, 1024 and 452. An error midway leaves the earlier pieces written.
    while (count > 0)
    {
        const int64_t chunk = count < sizeof(buffer) ? int64_t(count) : int64_t(sizeof(buffer));
        if (long r = source->ReadBlock(buffer, chunk))
            return r;
        if (long r = WriteBlock(buffer, chunk))
            return r;
        count -= uint64_t(chunk);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Copies

long gCMemFile::CopyTo(gCMemFile& destination, int64_t fromPosition, int64_t count)
{
    // The destination is emptied first, which would destroy the data of a stream copied to itself.
    if (&destination == this)
        return 6;
    if (destination.m_pBlock && !destination.m_pBlock->Resize(kGrowMargin, 0))
        return 5;
    destination.m_nLength = 0;
    destination.m_nPosition = 0;
    ClampLength();
    // `fromPosition` is a switch, not an offset. With length 10, position 4 and `count` -1, a 0
    // copies all 10 bytes and leaves the copy at position 4; another value copies the 6 bytes from
    // position 4 and leaves it at 0.
    const int64_t begin = fromPosition == 0 ? 0 : m_nPosition;
    const int64_t available = begin < int64_t(m_nLength) ? int64_t(m_nLength) - begin : 0;
    if (count == -1 || count > available)
        count = available;
    if (count < 0)
        return 6;
    if (count > 0)
        if (long r = destination.WriteBlock(m_pBlock->m_pData + begin, count))
            return r;
    return destination.SetFilePos(fromPosition == 0 ? m_nPosition : 0);
}

long gCMemFile::Copy(const gCMemFile& source)
{
    if (&source == this)
        return 0;
    const uint64_t size =
        source.m_nLength < source.GetCapacity() ? source.m_nLength : source.GetCapacity();
    // The new block is complete before the old one goes, so a failure leaves this stream as it
    // was.
    CMemBlock* block = new CMemBlock;
    if (!block || !block->Resize(static_cast<unsigned long>(size ? size : kGrowMargin), 0))
    {
        delete block;
        return 24;
    }
    if (size)
        std::memcpy(block->m_pData, source.m_pBlock->m_pData, size_t(size));
    // A borrowed block is let go without being deleted; from here on the stream owns its block.
    if (m_fOwnsBlock)
        delete m_pBlock;
    m_pBlock = block;
    m_fOwnsBlock = 1;
    m_nStreamKind = 2;
    m_nLength = size;
    m_nPosition = 0;
    return 0;
}
