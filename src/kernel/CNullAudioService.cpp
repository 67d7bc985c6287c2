/*
 * Answers null to each request for a queue and ignores the format and client.
 */
#include "CNullAudioService.h"

CAudioQueue* CNullAudioService::NewOutputQueue(const SAudioFormat&, CAudioQueueClient*)
{
    return nullptr;
}

CAudioQueue* CNullAudioService::NewInputQueue(const SAudioFormat&, CAudioQueueClient*)
{
    return nullptr;
}
