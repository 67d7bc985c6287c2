#pragma once
#include "CGLSurfaceService.h"

// GL surfaces of the Qt application: frameless tool windows over desktop
// rectangles. No accelerated renderer is offered on this platform, so no
// context is ever made and the GL widget stays an image widget; the
// surfaces are only made, placed and let go. Made after the QApplication.
class CQtGLSurfaceService : public CGLSurfaceService
{
public:
    void* MakeSurface(const gCRect& desktop) override;
    void MoveSurface(void* surface, int32_t left, int32_t top) override;
    void SizeSurface(void* surface, int32_t width, int32_t height) override;
    void ShowSurface(void* surface, long show) override;
    void DestroySurface(void* surface) override;
    gCRect SurfaceBounds(void* surface) override;
    long HasAcceleratedRenderer() override { return 0; }
    void* MakeContext(void*) override { return nullptr; }
    void DestroyContext(void*) override {}
    void SetViewport(void*, int32_t, int32_t) override {}
    void SwapBuffers(void*) override {}
};
