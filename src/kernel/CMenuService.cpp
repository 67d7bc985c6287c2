/*
 * Keeps the current menu service in one file-local slot shared by Current and Install; building
 * menus is left to that service.
 */
#include "CMenuService.h"

#include "CHeadlessMenuService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CMenuService, CHeadlessMenuService> g_MenuSlot;
} // namespace

CMenuService::~CMenuService() = default;

CMenuService* CMenuService::Current()
{
    return g_MenuSlot.Current();
}

CMenuService* CMenuService::Install(CMenuService* service)
{
    return g_MenuSlot.Install(service);
}
