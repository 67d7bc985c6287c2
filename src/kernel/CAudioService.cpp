/*
 * Keeps the program's one audio service slot, which Current reads and Install changes.
 */
#include "CAudioService.h"

#include "CNullAudioService.h"
#include "CServiceSlot.h"

namespace
{
// Constant-initialised, so other static initialisers can already use the slot.
constinit CServiceSlot<CAudioService, CNullAudioService> g_AudioSlot;
} // namespace

CAudioQueueClient::~CAudioQueueClient() = default;

CAudioQueue::~CAudioQueue() = default;

CAudioService::~CAudioService() = default;

CAudioService* CAudioService::Current()
{
    return g_AudioSlot.Current();
}

CAudioService* CAudioService::Install(CAudioService* service)
{
    return g_AudioSlot.Install(service);
}
