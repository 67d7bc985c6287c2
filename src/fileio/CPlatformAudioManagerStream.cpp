// The audio manager's recording into a stream of this library. It is here,
// with the streams, because the kernel library does not link them;
// CPlatformAudioManager.cpp in the kernel holds the rest.
#include "CPlatformAudioManager.h"
#include "CStreamRecordSink.h"

long CPlatformAudioManager::StartRecording(gCStream* stream, long rate, long bits16, long stereo)
{
    StopRecording();
    CStreamRecordSink* sink = nullptr;
    if (stream)
    {
        sink = new CStreamRecordSink(stream);
        if (!sink)
            return 24;
    }
    m_pRecord = new CRecordInstance(sink, true, rate, bits16, stereo, stream != nullptr);
    if (!m_pRecord)
    {
        delete sink;
        return 24;
    }
    return 0;
}
