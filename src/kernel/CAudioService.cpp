#include "CAudioService.h"

#include <atomic>

#include "CNullAudioService.h"

namespace
{
std::atomic<CAudioService*> g_pInstalledAudio{nullptr};

CAudioService* BuiltInAudio()
{
    static CNullAudioService audio;
    return &audio;
}
} // namespace

CAudioQueueClient::~CAudioQueueClient() = default;

CAudioQueue::~CAudioQueue() = default;

CAudioService::~CAudioService() = default;

CAudioService* CAudioService::Current()
{
    CAudioService* service = g_pInstalledAudio.load(std::memory_order_acquire);
    return service ? service : BuiltInAudio();
}

CAudioService* CAudioService::Install(CAudioService* service)
{
    CAudioService* previous = g_pInstalledAudio.exchange(service, std::memory_order_acq_rel);
    return previous ? previous : BuiltInAudio();
}
