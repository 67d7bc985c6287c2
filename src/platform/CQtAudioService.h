#pragma once
#include <memory>

#include "CAudioService.h"

// Sound through QtMultimedia: an output queue is a QAudioSink and an input
// queue a QAudioSource on the default device, both living on the service's
// own thread, where every buffer callback runs. Output buffers are written
// to the sink as it has room and come back once written, so that the sink
// never runs dry; after Flush they come back only once the sink has played
// them out, so a sound is finished only when it has been heard.
//
// Made after the QCoreApplication and installed with
// CAudioService::Install; every queue must be gone before the service goes.
// Without a device (or for a format the device refuses) no queue is made.
class CQtAudioService : public CAudioService
{
public:
    CQtAudioService();
    ~CQtAudioService() override;

    CAudioQueue* NewOutputQueue(const SAudioFormat& format, CAudioQueueClient* client) override;
    CAudioQueue* NewInputQueue(const SAudioFormat& format, CAudioQueueClient* client) override;

    bool HasOutputDevice();
    bool HasInputDevice();

    struct SState;

private:
    std::unique_ptr<SState> m_pState;
};
