#include "CLauncherService.h"

#include "CHeadlessLauncherService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CLauncherService, CHeadlessLauncherService> g_Slot;
} // namespace

CLauncherService::~CLauncherService() = default;

CLauncherService* CLauncherService::Current()
{
    return g_Slot.Current();
}

CLauncherService* CLauncherService::Install(CLauncherService* service)
{
    return g_Slot.Install(service);
}
