/*
 * Walks tagged records within a fixed range of the stream. OpenBlock or OpenRun sets the range and
 * has to succeed before Next is called. Next seeks to the stored start itself, so a payload may be
 * read in part or not at all between calls.
 */
#include "gCRecordReader.h"

#include "gCPersistencyUtils.h"
#include "gCStream.h"

long gCRecordReader::OpenBlock(uint32_t tag)
{
    if (!m_pStream)
        return 6;
    int32_t blockTag = 0;
    if (long r = m_pStream->ReadInt32(blockTag))
        return r;
    if (uint32_t(blockTag) != tag)
        return 6;
    int64_t size = 0;
    if (long r = m_pStream->ReadInt64(size))
        return r;
    int64_t start = 0;
    if (long r = m_pStream->GetFilePos(start))
        return r;
    m_nNext = start;
    // Tested before the size, so a header at the very end opens an empty block whatever size it
    // names.
    if (m_pStream->FileEnd())
    {
        m_nEnd = start;
        return 0;
    }
    if (size < 0 || size > m_pStream->Length() - start)
        return 16;
    m_nEnd = start + size;
    return 0;
}

long gCRecordReader::OpenRun()
{
    if (!m_pStream)
        return 6;
    int64_t start = 0;
    if (long r = m_pStream->GetFilePos(start))
        return r;
    m_nNext = start;
    const int64_t length = m_pStream->Length();
    m_nEnd = length > start ? length : start;
    return 0;
}

long gCRecordReader::Next(bool& more)
{
    more = false;
    if (!m_pStream)
        return 6;
    if (long r = m_pStream->SetFilePos(m_nNext))
        return r;
    if (m_nEnd - m_nNext <= 0 || m_pStream->FileEnd())
        return 0;
    int32_t tag = 0;
    int64_t size = 0;
    if (long r = gCPersistencyUtils::ReadPersistencyHeader(m_pStream, tag, size, m_nEnd))
        return r;
    m_nTag = tag;
    m_nSize = size;
    // A record at 100 with a 20-byte payload puts the next one at 132.
    m_nNext += 12 + size;
    more = true;
    return 0;
}
