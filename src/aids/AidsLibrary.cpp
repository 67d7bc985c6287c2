/*
 * Plugs this library's classes into the makers and registries of the backbone, the selection
 * utilities and the UI manager, so that other code can create them without naming the concrete
 * types. Apart from one shared utilities object nothing is built here: each captureless lambda
 * runs its new when it is called and hands back a raw pointer.
 */
#include "AidsLibrary.h"

#include "CFillTool.h"
#include "CMoveTool.h"
#include "CPaintSymmetryManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4SymmetryPuck.h"
#include "CRotateTool.h"
#include "CSampleTool.h"
#include "CSelectionTool.h"
#include "CSelectionUtils.h"
#include "CTextTool.h"
#include "CVurerUruda2000.h"
#include "CVTLBackbone.h"
#include "CZoomTool.h"

void RegisterAidsLibrary()
{
    CVTLBackbone::m_sMakers.m_pfnAutoPainter = []() -> CVurerUruda2000Face* { return new CVurerUruda2000; };
    CVTLBackbone::m_sMakers.m_pfnSymmetryManager = []() -> CPaintSymmetryManagerFace*
    { return new CPaintSymmetryManager; };
    // Static, so the pointer installed on the next line stays valid after this function returns. A
    // second call would install the same object again.
    static CSelectionUtils utilities;
    CSelectionUtilsFace::m_pInstalled = &utilities;
    CVTLBackbone::RegisterTool(CToolBase::kFillTool, [] { return static_cast<CToolBase*>(new CFillTool); });
    CVTLBackbone::RegisterTool(CToolBase::kSelectionTool, [] { return static_cast<CToolBase*>(new CSelectionTool); });
    CVTLBackbone::RegisterTool(CToolBase::kColourSampler, [] { return static_cast<CToolBase*>(new CSampleTool); });
    CVTLBackbone::RegisterTool(CToolBase::kMoveTool, [] { return static_cast<CToolBase*>(new CMoveTool); });
    CVTLBackbone::RegisterTool(CToolBase::kRotateTool, [] { return static_cast<CToolBase*>(new CRotateTool); });
    CVTLBackbone::RegisterTool(CToolBase::kZoomTool, [] { return static_cast<CToolBase*>(new CZoomTool); });
    CVTLBackbone::RegisterTool(CToolBase::kTextTool, [] { return static_cast<CToolBase*>(new CTextTool); });
    // The UI manager shows the puck when the symmetry manager asks for it.
    CQK3UIManagerFace::RegisterPanelMaker(CQK4SymmetryPuck::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4SymmetryPuck; });
}
