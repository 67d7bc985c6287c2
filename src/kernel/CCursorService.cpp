/*
 * Keeps the cursor service in one constant-initialised slot, so a replacement takes effect at the
 * next Current call.
 */
#include "CCursorService.h"

#include "CHeadlessCursorService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CCursorService, CHeadlessCursorService> g_CursorSlot;
} // namespace

CCursorService::~CCursorService() = default;

CCursorService* CCursorService::Current()
{
    return g_CursorSlot.Current();
}

CCursorService* CCursorService::Install(CCursorService* service)
{
    return g_CursorSlot.Install(service);
}
