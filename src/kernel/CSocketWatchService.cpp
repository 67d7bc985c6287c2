/*
 * Holds the one slot through which all callers reach the socket watch; being constinit, it needs
 * no start-up code and can be used from static constructors.
 */
#include "CSocketWatchService.h"

#include "CHeadlessSocketWatchService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CSocketWatchService, CHeadlessSocketWatchService> g_SocketWatchSlot;
} // namespace

CSocketWatchService::~CSocketWatchService() = default;

CSocketWatchService* CSocketWatchService::Current()
{
    return g_SocketWatchSlot.Current();
}

CSocketWatchService* CSocketWatchService::Install(CSocketWatchService* service)
{
    return g_SocketWatchSlot.Install(service);
}
