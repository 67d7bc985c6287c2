#include "CGLSurfaceService.h"

#include "CHeadlessGLSurfaceService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CGLSurfaceService, CHeadlessGLSurfaceService> g_Slot;
} // namespace

CGLSurfaceService::~CGLSurfaceService() = default;

CGLSurfaceService* CGLSurfaceService::Current()
{
    return g_Slot.Current();
}

CGLSurfaceService* CGLSurfaceService::Install(CGLSurfaceService* service)
{
    return g_Slot.Install(service);
}
