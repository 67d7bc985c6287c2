#include "AppPanesLibrary.h"

#include "CQK3LayerPane.h"
#include "CQK3UIManagerFace.h"

void RegisterAppPanesLibrary()
{
    CQK3UIManagerFace::RegisterPanelMaker(CQK3LayerPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3LayerPane; });
}
