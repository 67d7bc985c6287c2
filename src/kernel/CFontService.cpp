#include "CFontService.h"

#include "CHeadlessFontService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CFontService, CHeadlessFontService> g_Slot;
} // namespace

CFontService::~CFontService() = default;

CFontService* CFontService::Current()
{
    return g_Slot.Current();
}

CFontService* CFontService::Install(CFontService* service)
{
    return g_Slot.Install(service);
}
