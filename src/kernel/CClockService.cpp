#include "CClockService.h"

#include <atomic>

#include "CHeadlessClockService.h"

namespace
{
std::atomic<CClockService*> g_pInstalledClock{nullptr};

CClockService* BuiltInClock()
{
    static CHeadlessClockService clock;
    return &clock;
}
} // namespace

CClockService::~CClockService() = default;

CClockService* CClockService::Current()
{
    CClockService* service = g_pInstalledClock.load(std::memory_order_acquire);
    return service ? service : BuiltInClock();
}

CClockService* CClockService::Install(CClockService* service)
{
    CClockService* previous = g_pInstalledClock.exchange(service, std::memory_order_acq_rel);
    return previous ? previous : BuiltInClock();
}
