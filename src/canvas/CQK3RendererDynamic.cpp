#include "CQK3Renderer.h"

void CQK3Renderer::ResetDynamicRenderer()
{
    m_rDynRotation = 0.0f;
    m_rDynScaleX = 1.0f;
    m_rDynScaleY = 1.0f;
    m_rDynOffsetX = 0.0f;
    m_rDynOffsetY = 0.0f;
    m_fDynFlipX = 0;
    m_fDynFlipY = 0;
    m_nDynMode = 0;
    m_rrDynSource = gCRRect();
    m_nDynLayer = -2;
    m_fDynLayerLocal = 0;
}

long CQK3Renderer::RenderDynamic(CImage*, CCanvas&, gCRect&, long, long)
{
    return 0;
}

long CQK3Renderer::RenderDynamicBand(const SDynamicRenderThreadData&)
{
    return 0;
}

void CQK3Renderer::RenderDynamicThreadEntry(void*) {}
