/*
 * Steps through a stream of records, each a 4-byte tag and an 8-byte length followed by the
 * payload, and reads the current payload as text, integer or raw bytes. Next comes first: it
 * checks each head itself, then lets the reader take the same record. The payload methods rely on
 * the size and overrun flag it leaves and read from the stream's current position. After the end
 * or a failure the walk stays finished.
 */
#include "CQK3PackageRecordWalk.h"

#include <algorithm>
#include <new>
#include <string>

#include "gCStream.h"

namespace
{
// A record head: the tag and the length.
constexpr int64_t kPackageRecordHead = 12;
} // namespace

CQK3PackageRecordWalk::CQK3PackageRecordWalk(gCStream* stream) : m_pStream(stream), m_Reader(stream)
{
}

long CQK3PackageRecordWalk::Next(bool& more)
{
    more = false;
    if (!m_pStream)
        return 6;
    if (m_fDone)
        return 0;
    if (!m_fOpened)
    {
        // A failure is returned once; with the walk marked done, later calls give 0 and no record.
        if (long r = m_Reader.OpenRun())
            return m_fDone = true, r;
        if (long r = m_pStream->GetFilePos(m_nNext))
            return m_fDone = true, r;
        m_fOpened = true;
    }
    // A record needs its head and at least one payload byte before the end:
    // a shorter rest, an empty last record included, ends the walk.
    const int64_t length = m_pStream->Length();
    // With the next record at 100, a stream of 112 bytes ends the walk, while 113 lets the head be
    // read.
    if (length - m_nNext <= kPackageRecordHead)
        return m_fDone = true, 0;
    if (long r = m_pStream->SetFilePos(m_nNext))
        return m_fDone = true, r;
    int32_t tag = 0;
    int64_t size = 0;
    if (long r = m_pStream->ReadInt32(tag))
        return m_fDone = true, r;
    if (long r = m_pStream->ReadInt64(size))
        return m_fDone = true, r;
    if (size < 0)
        return m_fDone = true, 24;
    const int64_t payload = m_nNext + kPackageRecordHead;
    m_nTag = tag;
    m_nSize = size;
    // Compared by subtraction, so a huge size cannot overflow. With length 150 and payload at 112,
    // size 38 fits and 40 overruns.
    m_fOverrun = size > length - payload;
    if (m_fOverrun)
    {
        // Handed out for its owner to skip; nothing lies after it.
        m_fDone = true;
        more = true;
        return 0;
    }
    // A whole record: the reader takes it from its head.
    if (long r = m_pStream->SetFilePos(m_nNext))
        return m_fDone = true, r;
    bool found = false;
    if (long r = m_Reader.Next(found))
        return m_fDone = true, r;
    if (!found)
        return m_fDone = true, 0;
    // Computed from the head, so it does not matter how much of the payload the caller reads.
    m_nNext = payload + size;
    more = true;
    return 0;
}

long CQK3PackageRecordWalk::ReadText(gCString& text)
{
    text = gCString();
    const int64_t position = m_pStream->GetFilePos();
    // An overrunning size is cut to what the stream still holds, so such a record can still give
    // text.
    const int64_t within = std::max<int64_t>(0, std::min(m_nSize, m_pStream->Length() - position));
    std::vector<unsigned char> bytes;
    try
    {
        bytes.resize(size_t(within));
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    if (within > 0 && m_pStream->ReadBlock(bytes.data(), within) != 0)
        return 16;
    std::u16string units;
    // Pairs are low byte first: 41 00 gives 0x0041. An odd last byte is dropped.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2)
    {
        const char16_t unit = char16_t(bytes[k] | (bytes[k + 1] << 8));
        if (unit == 0 || unit == u'\r' || unit == u'\n')
            break;
        units.push_back(unit);
    }
    text = Trimmed(gCString(units.c_str()));
    return 0;
}

long CQK3PackageRecordWalk::ReadInt32(int32_t& value)
{
    if (!HoldsInt32())
        return 16;
    return m_pStream->ReadInt32(value) ? 16 : 0;
}

long CQK3PackageRecordWalk::ReadPayload(std::vector<unsigned char>& bytes)
{
    bytes.clear();
    // Unlike ReadText, this refuses a cut-off record.
    if (m_fOverrun)
        return 24;
    try
    {
        bytes.resize(size_t(m_nSize));
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    if (m_nSize > 0 && m_pStream->ReadBlock(bytes.data(), m_nSize) != 0)
        return 16;
    return 0;
}

gCString CQK3PackageRecordWalk::Trimmed(const gCString& text)
{
    gCString trimmed = text;
    trimmed.Trim(gCString(u"\t \n\r"));
    return trimmed;
}
