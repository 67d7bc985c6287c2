#include "gCStream.h"

#include <bit>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "streams copy values as they lie in memory, which must be little-endian");

// Named, so that its helpers never meet another file's in a unity build.
namespace stream
{
constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
// A line longer than a string can hold is refused rather than cut.
constexpr size_t kMaxLineUnits = 0x3FFFFFF0;

template <class T> T Reversed(T value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t k = 0; k < sizeof(T) / 2; ++k)
    {
        const unsigned char b = bytes[k];
        bytes[k] = bytes[sizeof(T) - 1 - k];
        bytes[sizeof(T) - 1 - k] = b;
    }
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// Hands each field to `step` in order, stopping at the first failure, whose
// code it answers.
template <class Step, class... Fields> long InOrder(Step step, Fields&... fields)
{
    long result = 0;
    (void)(((result = step(fields)) == 0) && ...);
    return result;
}

template <class T, class Read> long ReadFlipped(T& value, Read read)
{
    T raw = value;
    const long result = read(raw);
    if (result == 0)
        value = Reversed(raw);
    return result;
}
} // namespace stream

gCStream::~gCStream() = default;

long gCStream::ReadInt16Flip(int16_t& value)
{
    return stream::ReadFlipped(value, [this](int16_t& v) { return ReadInt16(v); });
}

long gCStream::ReadInt32Flip(int32_t& value)
{
    return stream::ReadFlipped(value, [this](int32_t& v) { return ReadInt32(v); });
}

long gCStream::ReadInt64Flip(int64_t& value)
{
    return stream::ReadFlipped(value, [this](int64_t& v) { return ReadInt64(v); });
}

long gCStream::ReadUint16Flip(uint16_t& value)
{
    return stream::ReadFlipped(value, [this](uint16_t& v) { return ReadUint16(v); });
}

long gCStream::ReadUint32Flip(uint32_t& value)
{
    return stream::ReadFlipped(value, [this](uint32_t& v) { return ReadUint32(v); });
}

long gCStream::ReadUint64Flip(uint64_t& value)
{
    return stream::ReadFlipped(value, [this](uint64_t& v) { return ReadUint64(v); });
}

long gCStream::ReadRealFlip(float& value)
{
    return stream::ReadFlipped(value, [this](float& v) { return ReadReal(v); });
}

long gCStream::ReadReal64Flip(double& value)
{
    return stream::ReadFlipped(value, [this](double& v) { return ReadReal64(v); });
}

long gCStream::WriteUnicodeEndianID()
{
    return WriteUint16(0xFEFF);
}

long gCStream::ReadPoint(gCPoint& point)
{
    return stream::InOrder([this](int32_t& v) { return ReadInt32(v); }, point.x, point.y);
}

long gCStream::ReadRPoint(gCRPoint& point)
{
    return stream::InOrder([this](float& v) { return ReadReal(v); }, point.x, point.y);
}

long gCStream::Read3Point(C3Point& point)
{
    return stream::InOrder([this](int32_t& v) { return ReadInt32(v); }, point.x, point.y, point.z);
}

long gCStream::Read3RPoint(C3RPoint& point)
{
    return stream::InOrder([this](float& v) { return ReadReal(v); }, point.x, point.y, point.z);
}

long gCStream::ReadRect(gCRect& rect)
{
    return stream::InOrder([this](int32_t& v) { return ReadInt32(v); }, rect.top, rect.left, rect.bottom,
                   rect.right);
}

long gCStream::ReadRRect(gCRRect& rect)
{
    return stream::InOrder([this](float& v) { return ReadReal(v); }, rect.top, rect.left, rect.bottom,
                   rect.right);
}

long gCStream::WritePoint(const gCPoint& point)
{
    return stream::InOrder([this](int32_t v) { return WriteInt32(v); }, point.x, point.y);
}

long gCStream::WriteRPoint(const gCRPoint& point)
{
    return stream::InOrder([this](float v) { return WriteReal(v); }, point.x, point.y);
}

long gCStream::Write3Point(const C3Point& point)
{
    return stream::InOrder([this](int32_t v) { return WriteInt32(v); }, point.x, point.y, point.z);
}

long gCStream::Write3RPoint(const C3RPoint& point)
{
    return stream::InOrder([this](float v) { return WriteReal(v); }, point.x, point.y, point.z);
}

long gCStream::WriteRect(const gCRect& rect)
{
    return stream::InOrder([this](int32_t v) { return WriteInt32(v); }, rect.top, rect.left, rect.bottom,
                   rect.right);
}

long gCStream::WriteRRect(const gCRRect& rect)
{
    return stream::InOrder([this](float v) { return WriteReal(v); }, rect.top, rect.left, rect.bottom,
                   rect.right);
}

long gCStream::SetReadWriteTextAsAscii(long asAscii)
{
    m_fTextAsAscii = asAscii ? 1 : 0;
    return 0;
}

void gCStream::ClampToLength(gCStream& source, uint64_t& start, uint64_t& count)
{
    const int64_t length = source.Length();
    const uint64_t size = length > 0 ? uint64_t(length) : 0;
    if (start > size)
        start = size;
    if (count > size - start)
        count = size - start;
}

long gCStream::ReadPairedLine(gCString& line)
{
    const int64_t start = GetFilePos();
    // The units of a chunk gather in `run` and join `text` only when the
    // line goes on past the chunk: most lines end inside their first, and
    // are copied once, into the line handed back.
    std::u16string text;
    unsigned char chunk[2048];
    char16_t run[sizeof(chunk) / 2 + 1];
    // Most lines are a few dozen units long: the first chunk is a small one,
    // so that a short line does not copy a whole large chunk.
    int64_t want = 256;
    int64_t offset = 0;
    char16_t previous = 0;
    // Whether the line has anything but byte-order marks: data that holds
    // nothing else has ended.
    bool anything = false;
    for (;;)
    {
        int64_t got = 0;
        const long result = ReadChunk(chunk, want, got);
        if (result != 0 && result != 2)
            return result;
        const int64_t units = got / 2;
        int64_t kept = 0;
        for (int64_t i = 0; i < units; ++i)
        {
            // Units that are neither a line end, a NUL nor a mark, read in
            // the native order after anything but a line end, only join
            // the line: they are taken in a loop of their own.
            if (!m_fFlipUnicode && previous != stream::kCR && previous != stream::kLF)
            {
                const int64_t from = i;
                for (; i < units; ++i)
                {
                    const char16_t plain = char16_t(chunk[2 * i] | chunk[2 * i + 1] << 8);
                    if (plain <= stream::kCR || plain >= 0xFEFF)
                        break;
                    run[kept++] = plain;
                }
                if (i > from)
                {
                    previous = run[kept - 1];
                    anything = true;
                }
                if (i == units)
                    break;
            }
            char16_t unit = char16_t(chunk[2 * i] | chunk[2 * i + 1] << 8);
            // Swapping every unit (marks included) keeps characters such as
            // U+00FF intact in swapped text; a mark then reads as 0xFEFF in
            // the order being read and as 0xFFFE in the other.
            if (m_fFlipUnicode)
                unit = char16_t(unit << 8 | unit >> 8);
            int64_t end = -1;
            if (previous == stream::kCR)
            {
                // The CR is the last unit kept, in this chunk's run or, when
                // it ended the previous chunk, in the text.
                (kept > 0 ? run[kept - 1] : text.back()) = stream::kLF;
                end = unit == stream::kLF ? i + 1 : i;
            }
            else if (previous == stream::kLF)
                end = unit == stream::kCR ? i + 1 : i;
            else if (unit == 0xFEFF)
                continue;
            else if (unit == 0)
            {
                end = i + 1;
                anything = true;
            }
            else if (unit == 0xFFFE)
            {
                m_fFlipUnicode = m_fFlipUnicode ? 0 : 1;
                continue;
            }
            else
            {
                run[kept++] = unit;
                anything = true;
            }
            if (end >= 0)
            {
                if (text.empty())
                {
                    run[kept] = 0;
                    line = run;
                }
                else
                {
                    text.append(run, size_t(kept));
                    line = text.c_str();
                }
                return SetFilePos(start + offset + 2 * end);
            }
            previous = unit;
        }
        text.append(run, size_t(kept));
        if (text.size() > stream::kMaxLineUnits)
            return 5;
        offset += got;
        if (got < want)
            break;
        want = int64_t(sizeof(chunk));
    }
    if (!anything)
        return 16;
    if (previous == stream::kCR)
        text.back() = stream::kLF;
    line = text.c_str();
    return 0;
}
