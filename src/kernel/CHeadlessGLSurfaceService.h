#pragma once
#include <cstdint>
#include <map>

#include "CGLSurfaceService.h"

// GL surfaces without a display: each surface is a recorded rectangle and
// visibility, each context a token. By default there is no accelerated
// renderer, as on a machine without one; a test can claim one, refuse
// surfaces or contexts, and read what was asked.
class CHeadlessGLSurfaceService : public CGLSurfaceService
{
public:
    struct SSurface
    {
        gCRect m_rcDesktop;
        long m_fShown = 0;
    };

    void* MakeSurface(const gCRect& desktop) override;
    void MoveSurface(void* surface, int32_t left, int32_t top) override;
    void SizeSurface(void* surface, int32_t width, int32_t height) override;
    void ShowSurface(void* surface, long show) override;
    void DestroySurface(void* surface) override;
    gCRect SurfaceBounds(void* surface) override;
    long HasAcceleratedRenderer() override { return m_fAccelerated; }
    void* MakeContext(void* surface) override;
    void DestroyContext(void* context) override;
    void SetViewport(void* context, int32_t width, int32_t height) override;
    void SwapBuffers(void* context) override;

    // The surface a handle stands for, or null.
    const SSurface* Surface(void* surface) const;

    // Script.
    long m_fAccelerated = 0;
    long m_fRefuseSurface = 0;
    long m_fRefuseContext = 0;
    // Record.
    long m_nSurfacesMade = 0;
    long m_nSurfacesDestroyed = 0;
    long m_nMoves = 0;
    long m_nSizes = 0;
    // Times a surface was shown.
    long m_nShown = 0;
    long m_nContextsMade = 0;
    long m_nContextsDestroyed = 0;
    long m_nSwaps = 0;
    gCRect m_rcViewport;

private:
    std::map<uintptr_t, SSurface> m_Surfaces;
    uintptr_t m_nNext = 0x1000;
};
