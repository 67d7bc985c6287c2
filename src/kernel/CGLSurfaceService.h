#pragma once
#include <cstdint>

#include "gCRect.h"

// Borderless surfaces over desktop rectangles that carry an accelerated
// OpenGL context (double-buffered RGBA with a 16-bit depth buffer), for the
// GL widget. Surfaces and contexts are opaque handles of the service.
// Current() never answers null: until a platform service is installed it is
// a built-in headless one without an accelerated renderer. The installed
// service must outlive its use. Main thread only.
class CGLSurfaceService
{
public:
    virtual ~CGLSurfaceService();

    // A hidden, frameless surface over the rectangle (desktop coordinates);
    // null when it cannot be made.
    virtual void* MakeSurface(const gCRect& desktop) = 0;
    virtual void MoveSurface(void* surface, int32_t left, int32_t top) = 0;
    virtual void SizeSurface(void* surface, int32_t width, int32_t height) = 0;
    virtual void ShowSurface(void* surface, long show) = 0;
    virtual void DestroySurface(void* surface) = 0;
    // The surface's drawable area: (0, 0, width, height).
    virtual gCRect SurfaceBounds(void* surface) = 0;
    // 1 when an accelerated renderer exists, else 0.
    virtual long HasAcceleratedRenderer() = 0;
    // A current context drawing on the surface; null when none can be made.
    virtual void* MakeContext(void* surface) = 0;
    // Finishes the context's drawing and destroys it.
    virtual void DestroyContext(void* context) = 0;
    virtual void SetViewport(void* context, int32_t width, int32_t height) = 0;
    virtual void SwapBuffers(void* context) = 0;

    static CGLSurfaceService* Current();
    // Answers the service that was installed before.
    static CGLSurfaceService* Install(CGLSurfaceService* service);
};
