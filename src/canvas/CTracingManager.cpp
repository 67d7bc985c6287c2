#include "CTracingManager.h"

long CTracingManager::ProcessData(uint32_t, const void*, int64_t, long)
{
    return 0;
}

long CTracingManager::RenderNoRotation(const gCRect&, CImNav&)
{
    return 0;
}

long CTracingManager::RenderWithRotation(const gCRect&, CImNav&)
{
    return 0;
}

long CTracingManager::CheckForCloneColour(const gCPoint&)
{
    return 0;
}

CPixel CTracingManager::GetCloneColourAtPoint(const gCRPoint&)
{
    return CPixel(0);
}
