#include "FiltersLibrary.h"

#include "CBlurDlg.h"
#include "CContrastDlg.h"
#include "CPSFilterPluginManager.h"
#include "CPSBrushImportAdapter.h"
#include "CQK3UIManagerFace.h"
#include "CSimpleNoiseDialog.h"
#include "CVTLBackbone.h"

void RegisterFiltersLibrary()
{
    CQK3UIManagerFace::RegisterPanelMaker(CBlurDlg::kPanelID, []() -> CQK3PaneFace* { return new CBlurDlg; });
    // The colour and noise adjustments.
    CQK3UIManagerFace::RegisterPanelMaker(CContrastDlg::kPanelID, []() -> CQK3PaneFace* { return new CContrastDlg; });
    CQK3UIManagerFace::RegisterPanelMaker(CSimpleNoiseDialog::kPanelID,
                                          []() -> CQK3PaneFace* { return new CSimpleNoiseDialog; });
    // The filter plug-in host, made by the backbone on its start-up request.
    CVTLBackbone::m_sMakers.m_pfnFilterPluginManager = []() -> CPSFilterPluginManagerFace*
    { return new CPSFilterPluginManager; };
    // The brush file reader behind the brush import pane.
    CPSBrushImportFace::RegisterMaker([]() -> std::unique_ptr<CPSBrushImportFace>
                                      { return std::make_unique<CPSBrushImportAdapter>(); });
}
