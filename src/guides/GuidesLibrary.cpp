/*
 * Supplies the functions that build the guides' managers, panes and pods. Registration hands over
 * makers, not finished objects. A manager maker takes the interface, gives it the new manager
 * under that manager's key and returns 0, or a setup error; the pane and pod makers take nothing
 * and return a new object as a bare pointer.
 */
#include "GuidesLibrary.h"

#include <memory>

#include "CQK3FrisketManager.h"
#include "CQK3FrisketPane.h"
#include "CQK3PodManager.h"
#include "CQK3ReferenceManager.h"
#include "CQK3RefsPane.h"
#include "CQK3RefsPod.h"
#include "CQK3TracePod.h"
#include "CQK3TracingPane.h"
#include "CQK3UIManagerFace.h"
#include "CVTLBackbone.h"
#include "CXFormOverlayManager.h"

namespace
{
// The one stencil manager, made with the interface's managers: it finds its
// host under the interface's root and sets up the stencil collection.
long MakeFrisketManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK3FrisketManager>();
    // Setup comes before adoption: on a nonzero code the unique_ptr destroys the manager here, and
    // the interface never receives it.
    if (long r = manager->SetupRoot(ui.ControlRoot()))
        return r;
    ui.AdoptManager(CQK3FrisketManagerFace::kManagerKey, std::move(manager));
    return 0;
}

long MakeReferenceManager(CQK3UIManagerFace& ui)
{
    // Unlike the stencil manager, this one has no setup step that could fail.
    ui.AdoptManager(CQK3ReferenceManagerFace::kManagerKey, std::make_unique<CQK3ReferenceManager>());
    return 0;
}
} // namespace

void RegisterGuidesLibrary()
{
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kStencils, &MakeFrisketManager);
    // The spelled-out return type makes the lambda yield the Face pointer; deduced, it would be
    // the concrete class's.
    CVTLBackbone::m_sMakers.m_pfnXFormOverlayManager = []() -> CXFormOverlayManagerFace*
    { return new CXFormOverlayManager; };
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kReferences, &MakeReferenceManager);
    CQK3UIManagerFace::RegisterPanelMaker(CQK3RefsPane::kPanelID, []() -> CQK3PaneFace* { return new CQK3RefsPane; });
    CQK3PodManager::RegisterPodMaker(CQK3RefsPod::kPodID, []() -> CQK3Pod* { return new CQK3RefsPod; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3TracingPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3TracingPane; });
    CQK3PodManager::RegisterPodMaker(CQK3TracePod::kPodID, []() -> CQK3Pod* { return new CQK3TracePod; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3FrisketPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3FrisketPane; });
}
