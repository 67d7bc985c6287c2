#include "CLauncherService.h"

#include <atomic>

#include "CHeadlessLauncherService.h"

namespace
{
std::atomic<CLauncherService*> g_pInstalledLauncher{nullptr};

CLauncherService* BuiltInLauncher()
{
    static CHeadlessLauncherService launcher;
    return &launcher;
}
} // namespace

CLauncherService::~CLauncherService() = default;

CLauncherService* CLauncherService::Current()
{
    CLauncherService* service = g_pInstalledLauncher.load(std::memory_order_acquire);
    return service ? service : BuiltInLauncher();
}

CLauncherService* CLauncherService::Install(CLauncherService* service)
{
    CLauncherService* previous = g_pInstalledLauncher.exchange(service, std::memory_order_acq_rel);
    return previous ? previous : BuiltInLauncher();
}
