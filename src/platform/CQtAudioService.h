#pragma once
#include <memory>
#include <string>

#include "CAudioService.h"

// Sound through Qt's multimedia libraries, which live in the sound module
// (SAudioModule.h) and load only with the first request for a queue or a
// device, not with the program: they and what they pull in would cost the
// launch a fifth of its time. The module's service plays an output queue on
// the default device through an audio sink and records an input queue from
// it, on a thread of its own where every buffer callback runs.
//
// Made after the QCoreApplication and installed with
// CAudioService::Install; every queue must be gone before the service goes.
// Without the module (missing, or one that does not load), without a device,
// or for a format the device refuses, no queue is made.
class CQtAudioService : public CAudioService
{
public:
    // The module beside the executable.
    CQtAudioService();
    // The module at the given file.
    explicit CQtAudioService(std::string modulePath);
    ~CQtAudioService() override;

    CAudioQueue* NewOutputQueue(const SAudioFormat& format, CAudioQueueClient* client) override;
    CAudioQueue* NewInputQueue(const SAudioFormat& format, CAudioQueueClient* client) override;

    bool HasOutputDevice();
    bool HasInputDevice();

    // The sound module's file beside the executable.
    static std::string DefaultModulePath();

    struct SState;

private:
    std::unique_ptr<SState> m_pState;
};
