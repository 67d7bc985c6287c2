#include "AidsLibrary.h"

#include "CFillTool.h"
#include "CPaintSymmetryManager.h"
#include "CSelectionUtils.h"
#include "CVTLBackbone.h"

void RegisterAidsLibrary()
{
    CVTLBackbone::m_sMakers.m_pfnSymmetryManager = []() -> CPaintSymmetryManagerFace*
    { return new CPaintSymmetryManager; };
    static CSelectionUtils utilities;
    CSelectionUtilsFace::m_pInstalled = &utilities;
    CVTLBackbone::RegisterTool(CToolBase::kFillTool, [] { return static_cast<CToolBase*>(new CFillTool); });
}
