/*
 * Keeps the current launcher service in one file-local slot, which Current and Install both go
 * through, so callers share a single launcher.
 */
#include "CLauncherService.h"

#include "CHeadlessLauncherService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CLauncherService, CHeadlessLauncherService> g_LauncherSlot;
} // namespace

CLauncherService::~CLauncherService() = default;

CLauncherService* CLauncherService::Current()
{
    return g_LauncherSlot.Current();
}

CLauncherService* CLauncherService::Install(CLauncherService* service)
{
    return g_LauncherSlot.Install(service);
}
