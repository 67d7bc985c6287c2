#include "CScreenService.h"

#include "CHeadlessScreenService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CScreenService, CHeadlessScreenService> g_Slot;
} // namespace

CScreenService::~CScreenService() = default;

CScreenService* CScreenService::Current()
{
    return g_Slot.Current();
}

CScreenService* CScreenService::Install(CScreenService* service)
{
    return g_Slot.Install(service);
}
