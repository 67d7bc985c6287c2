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
// Lives in the sound module, made there for the platform's CQtAudioService
// after the QCoreApplication; every queue must be gone before the service
// goes. Without a device (or for a format the device refuses) no queue is
// made.
class CQtMultimediaAudioService : public CAudioService
{
public:
    CQtMultimediaAudioService();
    ~CQtMultimediaAudioService() override;

    CAudioQueue* NewOutputQueue(const SAudioFormat& format, CAudioQueueClient* client) override;
    CAudioQueue* NewInputQueue(const SAudioFormat& format, CAudioQueueClient* client) override;

    bool HasOutputDevice();
    bool HasInputDevice();

    struct SState;

private:
    std::unique_ptr<SState> m_pState;
};
