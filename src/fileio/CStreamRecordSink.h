#pragma once
#include "CAudioRecordSink.h"
#include "gCBaseObject.h"

class gCStream;

// A stream of this library as the place a recording's bytes go.
class CStreamRecordSink : public gCBaseObject, public CAudioRecordSink
{
public:
    // The stream is not owned and must outlive the sink.
    explicit CStreamRecordSink(gCStream* stream) : m_pStream(stream) {}
    ~CStreamRecordSink() override;

    [[nodiscard]] long WriteBlock(const void* bytes, int64_t n) override;
    [[nodiscard]] long GetFilePos(int64_t& position) override;
    [[nodiscard]] long SetFilePos(int64_t position) override;

private:
    gCStream* m_pStream;
};
