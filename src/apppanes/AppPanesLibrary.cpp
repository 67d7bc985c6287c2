/*
 * Tells the interface how to make the application's panes, pods and pattern picker without the
 * interface naming their classes. Registration builds none of them: it stores makers, and an
 * object comes into being only when a maker is called. Panes go to CQK3UIManagerFace under their
 * panel ids, pods to CQK3PodManager under their pod ids, and the picker to its own face class.
 */
#include "AppPanesLibrary.h"

#include "CQK3CanvasMoverPane.h"
#include "CQK3CanvasPane.h"
#include "CQK3LayerCanvasPane.h"
#include "CQK3GlassPod.h"
#include "CQK3LayerPane.h"
#include "CQK3LayerPod.h"
#include "CQK3PodManager.h"
#include "CQK3PreferencesPane.h"
#include "CQK3PSBrushImportPane.h"
#include "CQK3PresetsPod.h"
#include "CQK3ShadowEditPane.h"
#include "CQK3ToolPod.h"
#include "CQK3ToolSettingsPane.h"
#include "CQK3UIManagerFace.h"
#include "CQK4PatternPicker.h"
// The paper grain picker.
#include "CQK3GrainPane.h"

void RegisterAppPanesLibrary()
{
    // The id comes from the same class the maker creates, so the two must be changed together. The
    // written return type gives the pane makers one common signature; without it each lambda would
    // return a pointer to its own class. A maker captures nothing and keeps no pointer to what it
    // made, so whoever calls it receives the only one.
    CQK3UIManagerFace::RegisterPanelMaker(CQK3LayerPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3LayerPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3ToolSettingsPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3ToolSettingsPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3ShadowEditPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3ShadowEditPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3CanvasMoverPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3CanvasMoverPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PreferencesPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3PreferencesPane; });
    // Pods follow the same pattern with CQK3Pod as the common type, in a registry separate from
    // the panes'.
    CQK3PodManager::RegisterPodMaker(CQK3ToolPod::kPodID, []() -> CQK3Pod* { return new CQK3ToolPod; });
    CQK3PodManager::RegisterPodMaker(CQK3GlassPod::kPodID, []() -> CQK3Pod* { return new CQK3GlassPod; });
    CQK3PodManager::RegisterPodMaker(CQK3PresetsPod::kPodID, []() -> CQK3Pod* { return new CQK3PresetsPod; });
    CQK3PodManager::RegisterPodMaker(CQK3LayerPod::kPodID, []() -> CQK3Pod* { return new CQK3LayerPod; });
    // No id is passed here: the picker is asked for by its face class alone.
    CQK4PatternPickerFace::RegisterMaker([]() -> CQK4PatternPickerFace* { return new CQK4PatternPicker; });
    // The canvas preset pane (also the modal canvas picker) and the layer
    // paper pane.
    CQK3UIManagerFace::RegisterPanelMaker(CQK3CanvasPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3CanvasPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3LayerCanvasPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3LayerCanvasPane; });
    // The paper grain picker.
    CQK3UIManagerFace::RegisterPanelMaker(CQK3GrainPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3GrainPane; });
    // The brush import pane.
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PSBrushImportPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3PSBrushImportPane; });
}
