#pragma once
#include "CAudioService.h"

// Sound for a machine without a sound device: no queue can be made, so
// every sound ends at once (its playback id is -1) and recordings record
// nothing.
class CNullAudioService : public CAudioService
{
public:
    CAudioQueue* NewOutputQueue(const SAudioFormat& format, CAudioQueueClient* client) override;
    CAudioQueue* NewInputQueue(const SAudioFormat& format, CAudioQueueClient* client) override;
};
