#include "CRootsService.h"

#include "CExecutableRootsService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CRootsService, CExecutableRootsService> g_Slot;
} // namespace

CRootsService::~CRootsService() = default;

CRootsService* CRootsService::Current()
{
    return g_Slot.Current();
}

CRootsService* CRootsService::Install(CRootsService* service)
{
    return g_Slot.Install(service);
}
