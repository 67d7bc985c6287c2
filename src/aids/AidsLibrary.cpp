#include "AidsLibrary.h"

#include "CPaintSymmetryManager.h"
#include "CSelectionUtils.h"
#include "CVTLBackbone.h"

void RegisterAidsLibrary()
{
    CVTLBackbone::m_sMakers.m_pfnSymmetryManager = []() -> CPaintSymmetryManagerFace*
    { return new CPaintSymmetryManager; };
    static CSelectionUtils utilities;
    CSelectionUtilsFace::m_pInstalled = &utilities;
}
