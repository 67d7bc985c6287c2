#include "CClockService.h"

#include "CHeadlessClockService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CClockService, CHeadlessClockService> g_Slot;
} // namespace

CClockService::~CClockService() = default;

CClockService* CClockService::Current()
{
    return g_Slot.Current();
}

CClockService* CClockService::Install(CClockService* service)
{
    return g_Slot.Install(service);
}
