/*
 * Keeps the one OpenGL surface service in use, in a slot initialised at compile time, which
 * Current reads and Install replaces.
 */
#include "CGLSurfaceService.h"

#include "CHeadlessGLSurfaceService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CGLSurfaceService, CHeadlessGLSurfaceService> g_GLSurfaceSlot;
} // namespace

CGLSurfaceService::~CGLSurfaceService() = default;

CGLSurfaceService* CGLSurfaceService::Current()
{
    return g_GLSurfaceSlot.Current();
}

CGLSurfaceService* CGLSurfaceService::Install(CGLSurfaceService* service)
{
    return g_GLSurfaceSlot.Install(service);
}
