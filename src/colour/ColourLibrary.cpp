#include "ColourLibrary.h"

#include "CQK3ColourPod.h"
#include "CQK3PodManager.h"

// INCOMPLETE: the pod colour picker's panel joins the pane factory once the
// picker is built; until then its pod opens nothing.
void RegisterColourLibrary()
{
    CQK3PodManager::RegisterPodMaker(CQK3ColourPod::kPodID, []() -> CQK3Pod* { return new CQK3ColourPod; });
}
