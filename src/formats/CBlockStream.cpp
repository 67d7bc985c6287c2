/*
 * Confines reading to a byte range of another stream. No position is kept here: each read takes
 * the base stream's current one, and Remaining turns it into the count that caps the read. Moving
 * the base stream elsewhere therefore moves the window's reader too.
 */
#include "CBlockStream.h"

#include <algorithm>
#include <cstring>

template class gCValueStream<CBlockStream>;

// A negative begin becomes 0 and an end below begin becomes begin, so the clamp has ordered
// bounds: 100 and 40 give an empty window at 100.
CBlockStream::CBlockStream(gCStream& base, int64_t begin, int64_t end)
    : m_Base(base), m_nBegin(std::max<int64_t>(begin, 0)), m_nEnd(std::max(end, std::max<int64_t>(begin, 0)))
{
    const int64_t at = base.GetFilePos();
    if (at < m_nBegin || at > m_nEnd)
        (void)base.SetFilePos(std::clamp(at, m_nBegin, m_nEnd)); // a failed seek shows at the first read
}

CBlockStream::~CBlockStream() = default;

int64_t CBlockStream::Remaining()
{
    // A position outside the window counts as nothing left, so reads stop there instead of taking
    // foreign bytes.
    const int64_t at = m_Base.GetFilePos();
    return at >= m_nBegin && at < m_nEnd ? m_nEnd - at : 0;
}

long CBlockStream::ReadChunk(void* buffer, int64_t n, int64_t& got)
{
    got = 0;
    if (n <= 0)
        return 0;
    // At the window's end this gives 0 with nothing got, where ReadBlock gives 16.
    const int64_t take = std::min(n, Remaining());
    if (take <= 0)
        return 0;
    const int64_t before = m_Base.GetFilePos();
    const long r = m_Base.ReadBlock(buffer, take);
    // Measured from the position, so bytes taken before a failure still count.
    got = std::max<int64_t>(0, m_Base.GetFilePos() - before);
    return r;
}

long CBlockStream::ReadFixed(void* value, int64_t n)
{
    // Read into scratch first, so that a read cut short leaves the value
    // as it was.
    unsigned char scratch[16];
    if (n > int64_t(sizeof scratch))
        return 6;
    if (n > Remaining())
    {
        (void)SetFilePos(m_nEnd); // what was left is consumed, as every stream does
        return 16;
    }
    if (long r = m_Base.ReadBlock(scratch, n))
        return r;
    std::memcpy(value, scratch, size_t(n));
    return 0;
}

long CBlockStream::ReadBlock(void* buffer, int64_t n)
{
    if (n < 0 || (n > 0 && !buffer))
        return 6;
    // With 3 bytes left and 8 asked, 3 are copied and the result is 16.
    const int64_t take = std::min(n, Remaining());
    if (take > 0)
        if (long r = m_Base.ReadBlock(buffer, take))
            return r;
    return take < n ? 16 : 0;
}

long CBlockStream::ReadAsciiString(gCString& text)
{
    if (Remaining() <= 0)
        return 16;
    gCString line;
    while (Remaining() > 0)
    {
        uint8_t byte = 0;
        if (long r = m_Base.ReadUint8(byte))
            return r;
        if (byte == 0)
            break;
        if (byte == '\r' || byte == '\n')
        {
            // The other half of a pair belongs to this line end.
            const uint8_t other = byte == '\r' ? '\n' : '\r';
            // Kept so that a byte which is no partner can be given back: in CR CR the second CR
            // ends the next, empty line.
            const int64_t at = m_Base.GetFilePos();
            uint8_t next = 0;
            if (Remaining() > 0 && (m_Base.ReadUint8(next) != 0 || next != other))
                (void)m_Base.SetFilePos(at); // not a pair: the byte is the next line's
            line += u'\n';
            break;
        }
        line += char16_t(byte);
    }
    // Reached only without a read failure, so a failure leaves the caller's text alone; an unended
    // last line still counts as read.
    text = line;
    return 0;
}

long CBlockStream::ReadString(gCString& text)
{
    if (Remaining() <= 0)
        return 16;
    return ReadPairedLine(text);
}

long CBlockStream::ReadString2(gCString& text)
{
    return ReadString(text);
}

long CBlockStream::WriteAsciiString(const gCString&, long)
{
    return 16;
}

long CBlockStream::WriteString(const gCString&, long)
{
    return 16;
}

long CBlockStream::WriteBlock(const void*, int64_t)
{
    return 16;
}

long CBlockStream::WriteStream(gCStream*, uint64_t, uint64_t)
{
    return 16;
}

long CBlockStream::SetLength(uint64_t)
{
    return 16;
}

long CBlockStream::Rewind()
{
    return SetFilePos(m_nBegin);
}

long CBlockStream::FastForward()
{
    return SetFilePos(m_nEnd);
}

long CBlockStream::GetFilePos(int64_t& position)
{
    return m_Base.GetFilePos(position);
}

int64_t CBlockStream::GetFilePos()
{
    return m_Base.GetFilePos();
}

long CBlockStream::SetFilePos(int64_t position)
{
    // The end itself is a valid position, which FastForward needs.
    if (position < m_nBegin || position > m_nEnd)
        return 16;
    return m_Base.SetFilePos(position);
}

long CBlockStream::FileEnd()
{
    return Remaining() <= 0 ? 1 : 0;
}
