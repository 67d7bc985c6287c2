#include "CAudioService.h"

#include "CNullAudioService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CAudioService, CNullAudioService> g_Slot;
} // namespace

CAudioQueueClient::~CAudioQueueClient() = default;

CAudioQueue::~CAudioQueue() = default;

CAudioService::~CAudioService() = default;

CAudioService* CAudioService::Current()
{
    return g_Slot.Current();
}

CAudioService* CAudioService::Install(CAudioService* service)
{
    return g_Slot.Install(service);
}
