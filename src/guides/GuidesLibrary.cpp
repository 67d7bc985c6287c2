#include "GuidesLibrary.h"

#include "CVTLBackbone.h"
#include "CXFormOverlayManager.h"

void RegisterGuidesLibrary()
{
    CVTLBackbone::m_sMakers.m_pfnXFormOverlayManager = []() -> CXFormOverlayManagerFace*
    { return new CXFormOverlayManager; };
}
