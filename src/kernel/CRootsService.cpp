/*
 * Holds the process-wide slot behind Current and Install; constinit makes it ready before any
 * static constructor can ask for it.
 */
#include "CRootsService.h"

#include "CExecutableRootsService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CRootsService, CExecutableRootsService> g_RootsSlot;
} // namespace

CRootsService::~CRootsService() = default;

CRootsService* CRootsService::Current()
{
    return g_RootsSlot.Current();
}

CRootsService* CRootsService::Install(CRootsService* service)
{
    return g_RootsSlot.Install(service);
}
