#include "GuidesLibrary.h"

#include <memory>

#include "CQK3ReferenceManager.h"
#include "CQK3UIManagerFace.h"
#include "CVTLBackbone.h"
#include "CXFormOverlayManager.h"

namespace
{
long MakeReferenceManager(CQK3UIManagerFace& ui)
{
    ui.AdoptManager(CQK3ReferenceManagerFace::kManagerKey, std::make_unique<CQK3ReferenceManager>());
    return 0;
}
} // namespace

void RegisterGuidesLibrary()
{
    CVTLBackbone::m_sMakers.m_pfnXFormOverlayManager = []() -> CXFormOverlayManagerFace*
    { return new CXFormOverlayManager; };
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kReferences, &MakeReferenceManager);
}
