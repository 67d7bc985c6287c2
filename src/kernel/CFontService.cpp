/*
 * Keeps the one font service in use, in a slot initialised at compile time, for Current and
 * Install.
 */
#include "CFontService.h"

#include "CHeadlessFontService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CFontService, CHeadlessFontService> g_FontSlot;
} // namespace

CFontService::~CFontService() = default;

CFontService* CFontService::Current()
{
    return g_FontSlot.Current();
}

CFontService* CFontService::Install(CFontService* service)
{
    return g_FontSlot.Install(service);
}
