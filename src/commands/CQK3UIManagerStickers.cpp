#include "CQK3UIManager.h"

#include <cstring>
#include <memory>

#include "CAppBase.h"
#include "CQK3FloatingStickerSheetFace.h"
#include "CQK3PanelStateManager.h"
#include "CQK3Pane.h"
#include "CQK4WorkbenchFace.h"
#include "CStickerManagerFace.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCStringTable.h"

void CQK3UIManager::ReportText(long code, uint32_t text)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    ReportError(code, strings ? strings->GetString(text, 0) : gCStringTable::ErrorText());
}

CQK3FloatingStickerSheetFace* CQK3UIManager::FindFloatingSheet(const uint8_t* sheetId) const
{
    if (!sheetId)
        return nullptr;
    for (long k = 0; k < PanelCount(); ++k)
    {
        CQK3PaneFace* pane = GetPanelFromArray(k);
        if (pane->PanelID() != CQK3FloatingStickerSheetFace::kPanelID)
            continue;
        auto* sheet = dynamic_cast<CQK3FloatingStickerSheetFace*>(pane);
        if (sheet && sheet->SheetID() &&
            std::memcmp(sheet->SheetID(), sheetId, CQK3FloatingStickerSheetFace::kSheetIDSize) == 0)
            return sheet;
    }
    return nullptr;
}

long CQK3UIManager::ShowFloatingStickerSheet(const uint8_t* sheetId)
{
    if (!sheetId)
        return 6;
    if (CQK3FloatingStickerSheetFace* open = FindFloatingSheet(sheetId))
    {
        CWindowBase* window = open->PaneWindow();
        if (window && open->Visible())
            (void)window->BringToFront(); // a window that stays behind is no failure
        else if (CQK4WorkbenchFace* bench = window ? Workbench(0) : nullptr; bench && bench->BarVisible())
        {
            // A sheet put away while the workbench took the panes' place is
            // asked for from the workbench: it comes back now, and is no
            // longer the view's to bring back when the workbench goes.
            if (open->Show(0, 1, 0, nullptr))
                ReportText(24, kPanelNotMadeText);
            auto* states = dynamic_cast<CQK3PanelStateManager*>(Manager(CQK3PanelStateManager::kManagerKey));
            if (auto* pane = dynamic_cast<CQK3Pane*>(open->Pane()); states && pane)
                (void)states->RemovePanelFromWorkbenchVisibleArray(pane);
        }
        return 0;
    }
    CStickerManagerFace* stickers = nullptr;
    (void)GetBackboneData(msgStickerManager, this, int64_t(reinterpret_cast<intptr_t>(&stickers)));
    CStickerSheet* sheet = stickers ? stickers->StickerSheetFromID(sheetId) : nullptr;
    if (!sheet)
    {
        ReportText(6, kPanelNotMadeText);
        return 0;
    }
    if (long r = stickers->LoadSheet(sheet))
        return r;
    std::unique_ptr<CQK3FloatingStickerSheetFace> pane(m_pfnFloatingSheetMaker ? m_pfnFloatingSheetMaker() : nullptr);
    // The sheet's address travels whole in the set-up's value.
    if (!pane || pane->SetupRoot(this, nullptr, int64_t(reinterpret_cast<intptr_t>(sheet))))
    {
        ReportText(24, kPanelNotMadeText);
        return 0;
    }
    CQK3FloatingStickerSheetFace* shown = pane.release();
    AddOpenPanel(shown->Pane());
    if (shown->Show(1, 1, 0, nullptr))
        ReportText(24, kPanelNotMadeText);
    return 0;
}

long CQK3UIManager::HideFloatingStickerSheet(const uint8_t* sheetId)
{
    if (CQK3FloatingStickerSheetFace* sheet = FindFloatingSheet(sheetId))
        return HideFloatingStickerSheet(sheet);
    return 0;
}

long CQK3UIManager::HideFloatingStickerSheet(CQK3FloatingStickerSheetFace* sheet)
{
    // From the end: a hidden sheet takes itself off the open panes.
    for (long k = PanelCount(); k-- > 0;)
        if (k < PanelCount() && GetPanelFromArray(k) == sheet->Pane())
            (void)sheet->Hide(0, 1, 0); // hiding refused leaves it up, which the user sees
    return 0;
}

long CQK3UIManager::ToggleFloatingStickerSheetVisibility(const uint8_t* sheetId)
{
    if (CQK3FloatingStickerSheetFace* sheet = FindFloatingSheet(sheetId))
        return HideFloatingStickerSheet(sheet);
    return ShowFloatingStickerSheet(sheetId);
}
