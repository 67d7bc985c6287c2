/*
 * Rereads collections such as stickers, presets, stencils and patterns on request. A list of kinds
 * is worked through in order, each kind going to the manager that holds it, and for some kinds a
 * visible panel is then told to refresh. A missing manager or a failed rescan is passed over, so
 * one collection does not stop the ones after it.
 */
#include "CQK3UIManager.h"

#include "CGradientManagerFace.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3CustomPickerManagerFace.h"
#include "CQK3FrisketManagerFace.h"
#include "CQK3PaneFace.h"
#include "CQK3PresetManagerFace.h"
#include "CQK4PatternManagerFace.h"
#include "CStickerManagerFace.h"
#include "CVTLBackbone.h"
#include "MessageIds.h"

long CQK3UIManager::RescanCollections(const gCArray<gCPoint>* kinds)
{
    if (!kinds)
        return 6;
    // Each point is a pair, not a position: x is the kind and y its parameter, which only tool
    // presets use. An empty list does nothing and returns 0.
    for (long k = 0; k < kinds->GetSize(); ++k)
        RescanKind((*kinds)[k].x, (*kinds)[k].y);
    return 0;
}

void CQK3UIManager::RescanKind(long kind, long parameter)
{
    // A collection that cannot be read again keeps what it showed: nothing
    // here has more to tell the user than the collection did.
    switch (kind)
    {
    case kRescanStickerSheets:
    {
        // This manager is fetched by message: the backbone gets the address of the pointer to fill
        // in, and the pointer stays null if nothing answers.
        CStickerManagerFace* stickers = nullptr;
        (void)GetBackboneData(msgStickerManager, this, int64_t(reinterpret_cast<intptr_t>(&stickers)));
        if (!stickers)
            return;
        (void)stickers->RescanSheets();
        (void)SetBackboneData(msgStickerSheetsRescanned, this, 0); // a notice
        // Told after the rescan, so that a pane reading the collection on this message meets the
        // new contents. The other cases keep the same order.
        TellVisiblePane(kStickerSheetsPanel, msgCollectionsRescanned, 0);
        return;
    }
    case kRescanToolPresets:
        if (CQK3PresetManagerFace* presets = PresetManager())
        {
            (void)presets->RescanToolPresets(parameter);
            // The parameter goes to the pane as well as to the manager, under a message of its
            // own.
            TellVisiblePane(kToolPresetsPanel, msgToolPresetsRescanned, parameter);
        }
        return;
    case kRescanStencils:
        if (CQK3FrisketManagerFace* stencils = FrisketManager())
        {
            (void)stencils->RescanStencils();
            TellVisiblePane(kStencilsPanel, msgCollectionsRescanned, 0);
        }
        return;
    case kRescanCustomPickers:
        if (CQK3CustomPickerManagerFace* pickers = CustomPickerManager())
        {
            (void)pickers->RescanPickers();
            TellVisiblePane(kCustomPickersPanel, msgCollectionsRescanned, 0);
        }
        return;
    case kRescanPaperGrains:
        if (CQK3CanvasPresetManagerFace* canvases = CanvasPresetManager())
            (void)canvases->RescanGrains();
        return;
    case kRescanCanvasPresets:
        if (CQK3CanvasPresetManagerFace* canvases = CanvasPresetManager())
        {
            (void)canvases->RescanCanvasPresets();
            TellVisiblePane(kCanvasPresetsPanel, msgCollectionsRescanned, 0);
        }
        return;
    case kRescanGradientFiles:
        // The gradient manager is reached through a member of the concrete backbone class, hence
        // the cast. It gives null for no backbone or one of another type, and the rescan is then
        // skipped.
        if (auto* backbone = dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current()))
            if (backbone->m_mgrGradient)
                (void)backbone->m_mgrGradient->RescanGradientFiles();
        return;
    case kRescanPatterns:
        if (CQK4PatternManagerFace* patterns = PatternManager())
            (void)patterns->RescanPatterns();
        return;
    default:
        return;
    }
}

// Passes a message to a panel only if it exists and is showing. A hidden pane is not told, so it
// has to pick up the change by other means when it is next shown.
void CQK3UIManager::TellVisiblePane(long panelId, uint32_t message, int64_t value)
{
    CQK3PaneFace* pane = GetPanel(panelId, nullptr, 0, nullptr);
    if (pane && pane->Visible())
        (void)pane->ProcessData(message, this, value, 1); // a notice
}
