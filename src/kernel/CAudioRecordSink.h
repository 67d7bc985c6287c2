#pragma once
#include <cstdint>

// Where a recording's bytes go. The kernel knows no streams; the streams
// library hands a gCStream over as a CStreamRecordSink. Writes come from the
// audio service's thread, one at a time.
class CAudioRecordSink
{
public:
    CAudioRecordSink() = default;
    CAudioRecordSink(const CAudioRecordSink&) = delete;
    CAudioRecordSink& operator=(const CAudioRecordSink&) = delete;
    virtual ~CAudioRecordSink();

    // 0, or the stream's error.
    virtual long WriteBlock(const void* bytes, int64_t n) = 0;
    virtual long GetFilePos(int64_t& position) = 0;
    virtual long SetFilePos(int64_t position) = 0;
};
