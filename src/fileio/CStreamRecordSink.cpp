/*
 * Forwards each call unchanged to the stream given at construction, so positions and error codes
 * are the stream's own.
 */
#include "CStreamRecordSink.h"

#include "gCStream.h"

CStreamRecordSink::~CStreamRecordSink() = default;

long CStreamRecordSink::WriteBlock(const void* bytes, int64_t n)
{
    return m_pStream->WriteBlock(bytes, n);
}

long CStreamRecordSink::GetFilePos(int64_t& position)
{
    return m_pStream->GetFilePos(position);
}

long CStreamRecordSink::SetFilePos(int64_t position)
{
    return m_pStream->SetFilePos(position);
}
