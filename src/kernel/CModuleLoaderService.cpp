/*
 * Keeps the current module loader in one file-local slot: Install changes it and Current reads it,
 * so a module should be unloaded through the service that loaded it.
 */
#include "CModuleLoaderService.h"

#include "CHeadlessModuleLoaderService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CModuleLoaderService, CHeadlessModuleLoaderService> g_ModuleLoaderSlot;
} // namespace

CModuleLoaderService::~CModuleLoaderService() = default;

CModuleLoaderService* CModuleLoaderService::Current()
{
    return g_ModuleLoaderSlot.Current();
}

CModuleLoaderService* CModuleLoaderService::Install(CModuleLoaderService* service)
{
    return g_ModuleLoaderSlot.Install(service);
}
