/*
 * Plugs the sticker classes into the maker hooks of the backbone and the UI manager, which can
 * then create them without naming them. The lambdas build nothing at registration; each allocates
 * a new object per call and returns it as a raw base pointer.
 */
#include "StickersLibrary.h"

#include "CQK3FloatingStickerSheet.h"
#include "CQK3SprayVariantPanel.h"
#include "CQK3StickerCreatorDialog.h"
#include "CQK3StickerPane.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CStickerGun.h"
#include "CStickerImportDlg.h"
#include "CStickerLayer.h"
#include "CStickerManager.h"
#include "CVTLBackbone.h"

void RegisterStickersLibrary()
{
    CVTLBackbone::m_sMakers.m_pfnStickerManager = []() -> CStickerManagerFace* { return new CStickerManager; };
    RegisterStickerLayerMaker();
    RegisterStickerPanes();
    RegisterSprayVariantPanel();
    // The cast fixes the lambda's return type, which would otherwise be deduced as CStickerGun*.
    CVTLBackbone::RegisterTool(CToolBase::kStickerSpray, [] { return static_cast<CToolBase*>(new CStickerGun); });
    CQK3UIManager::m_pfnStickerImportDialogMaker = []() -> gCCmdTarget* { return new CStickerImportDlg; };
    // The dialog that makes a sheet from the user's pictures.
    CQK3UIManagerFace::RegisterPanelMaker(CQK3StickerCreatorDialog::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3StickerCreatorDialog; });
}
