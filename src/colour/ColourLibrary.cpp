/*
 * Connects the concrete colour classes to the face classes and managers through which other code
 * asks for them. RegisterColourLibrary hands over makers rather than finished objects. Swatch,
 * pattern and custom picker managers come from the three functions below, which set a manager up
 * before the UI manager adopts it. Panes, the pod, the gradient manager and the gradient control
 * come from lambdas that only call new.
 */
#include "ColourLibrary.h"

#include <memory>

#include "CGradientManager.h"
#include "CQK2CustomColour.h"
#include "CQK3ColourPod.h"
#include "CQK3CustomPickerManager.h"
#include "CQK3CustomPickerPane.h"
#include "CQK3FloatingColourPicker.h"
#include "CQK3FloatingPreciseColourPane.h"
#include "CQK3PodColourPicker.h"
#include "CQK3PodManager.h"
#include "CQK3PreciseColourPane.h"
#include "CQK3SwatchManager.h"
#include "CQK3SwatchPane.h"
#include "CQK3UIManagerFace.h"
#include "CQK4GradientControl.h"
#include "CQK4GradientPane.h"
#include "CQK4PatternManager.h"
#include "CQK4GradientCollectionPane.h"
#include "CQK4PSGradientImportPane.h"
#include "CQK4PatternPane.h"
#include "CQK4SampleCollectionPane.h"
#include "CVTLBackbone.h"

namespace
{
// The unique_ptr owns the manager during setup, so a failure destroys it, adopts nothing and
// returns SetupManager's own code.
long MakeSwatchManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK3SwatchManager>();
    if (long r = manager->SetupManager())
        return r;
    // The move leaves `manager` empty, so any further preparation belongs above this line. The key
    // comes from the face class, so code that knows only the face can name it.
    ui.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::move(manager));
    return 0;
}

long MakePatternManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK4PatternManager>();
    // Setup comes before adoption here too, so a pattern manager that failed it is never handed
    // over.
    if (long r = manager->SetupManager())
        return r;
    ui.AdoptManager(CQK4PatternManagerFace::kManagerKey, std::move(manager));
    return 0;
}

long MakeCustomPickerManager(CQK3UIManagerFace& ui)
{
    auto manager = std::make_unique<CQK3CustomPickerManager>();
    if (long r = manager->SetupManager())
        return r;
    ui.AdoptManager(CQK3CustomPickerManagerFace::kManagerKey, std::move(manager));
    return 0;
}
} // namespace

void RegisterColourLibrary()
{
    // The lambda captures nothing, so it depends on no object that ends with this call.
    CVTLBackbone::m_sMakers.m_pfnGradientManager = []() -> CGradientManagerFace* { return new CGradientManager; };
    CGradientManagerFace::m_pfnDeliverGradientFile = &CGradientManager::DeliverGradientFile;
    // Manager makers are named functions with a result code because their setup can fail; the pane
    // makers have no such step.
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kSwatches, &MakeSwatchManager);
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kCustomPickers, &MakeCustomPickerManager);
    // The explicit return type gives every pane maker the same signature, whichever class it
    // makes. A new pane class needs its own registration under its kPanelID.
    CQK3UIManagerFace::RegisterPanelMaker(CQK3CustomPickerPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3CustomPickerPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PodColourPicker::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3PodColourPicker; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3FloatingColourPicker::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3FloatingColourPicker; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3SwatchPane::kPanelID, []() -> CQK3PaneFace* { return new CQK3SwatchPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK2CustomColour::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK2CustomColour; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PreciseColourPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3PreciseColourPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3FloatingPreciseColourPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3FloatingPreciseColourPane; });
    // The pod is registered with the pod manager under a pod id, not with the UI manager's panels.
    CQK3PodManager::RegisterPodMaker(CQK3ColourPod::kPodID, []() -> CQK3Pod* { return new CQK3ColourPod; });
    CQK3UIManagerFace::RegisterManagerMaker(CQK3UIManagerFace::ManagerSlot::kPatterns, &MakePatternManager);
    CQK3UIManagerFace::RegisterPanelMaker(CQK4PatternPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4PatternPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK4PSGradientImportPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4PSGradientImportPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK4GradientCollectionPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4GradientCollectionPane; });
    // Filed under 151350, the id of the whole pane; its tiles (151355) and buttons have ids of
    // their own and are not registered here.
    CQK3UIManagerFace::RegisterPanelMaker(CQK4SampleCollectionPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4SampleCollectionPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK4GradientPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK4GradientPane; });
    // This maker is registered without an id or slot, on the control's own face class.
    CQK4GradientControlFace::RegisterMaker([]() -> CQK4GradientControlFace* { return new CQK4GradientControl; });
}
