#include "FiltersLibrary.h"

#include "CBlurDlg.h"
#include "CQK3UIManagerFace.h"

void RegisterFiltersLibrary()
{
    CQK3UIManagerFace::RegisterPanelMaker(CBlurDlg::kPanelID, []() -> CQK3PaneFace* { return new CBlurDlg; });
}
