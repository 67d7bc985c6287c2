#include "CAlertService.h"

#include "CHeadlessAlertService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CAlertService, CHeadlessAlertService> g_Slot;
} // namespace

CAlertService::~CAlertService() = default;

CAlertService* CAlertService::Current()
{
    return g_Slot.Current();
}

CAlertService* CAlertService::Install(CAlertService* service)
{
    return g_Slot.Install(service);
}
