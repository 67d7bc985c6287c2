/*
 * Routes clock lookup and replacement through one constant-initialised slot, so static
 * initialisers elsewhere can already ask for the clock.
 */
#include "CClockService.h"

#include "CHeadlessClockService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CClockService, CHeadlessClockService> g_ClockSlot;
} // namespace

CClockService::~CClockService() = default;

CClockService* CClockService::Current()
{
    return g_ClockSlot.Current();
}

CClockService* CClockService::Install(CClockService* service)
{
    return g_ClockSlot.Install(service);
}
