// Tier 2's settings commands: the interface's state (panel views, colour
// picking, cursors, the tablet), the tracing image and stencils, the
// symmetry guides, painting swatches and packages.
#include <algorithm>

#include "CBackdrop.h"
#include "CFrisketConstructionInfo.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3FrisketManagerFace.h"
#include "CQK3Pane.h"
#include "CQK3PaneFace.h"
#include "CQK3PanelStateManager.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManagerFace.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CommandIds.h"
#include "MessageIds.h"

using namespace tiercommands;

// Named, so that its helpers never meet another file's in a unity build.
namespace tierstate
{
constexpr uint32_t kSetClearCanvas = 0xB2DFA192;
constexpr uint32_t kSetGlobalPanelScale = 0xB2DFA198;
constexpr uint32_t kSetGlobalPanelRotation = 0xB2DFA199;
constexpr uint32_t kPromptForAutoUpdate = 0xB2DFA19A;
constexpr uint32_t kSetPanelSoloMode = 0xB2DFA19C;
constexpr uint32_t kColourPickerSetMode = 0xB2DFA1A0;
constexpr uint32_t kSetMetallicValue = 0xB2DFA1A1;
constexpr uint32_t kActivateCustomPickerFromImage = 0xB2DFA1A2;
constexpr uint32_t kSetRealBlendState = 0xB2DFA1A3;
constexpr uint32_t kSetSwatchDisplayMode = 0xB2DFA1A6;
constexpr uint32_t kSetAutoTrace = 0xB2DFA1A7;
constexpr uint32_t kSetTraceVisibility = 0xB2DFA1A8;
constexpr uint32_t kSetTraceScaleMode = 0xB2DFA1A9;
constexpr uint32_t kSetTraceOpacityValue = 0xB2DFA1AA;
constexpr uint32_t kSetStencilsVisibility = 0xB2DFA1AB;
constexpr uint32_t kRemoveSpecificStencil = 0xB2DFA1AC;
constexpr uint32_t kCreateRulerAtPoint = 0xB2DFA1AD;
constexpr uint32_t kSetCursorStyle = 0xB2DFA1AF;
constexpr uint32_t kSetFadeToolCursor = 0xB2DFA1B0;
constexpr uint32_t kSetMagnifyPreciseCursor = 0xB2DFA1B1;
constexpr uint32_t kSetPreciseCursorOpacity = 0xB2DFA1B2;
constexpr uint32_t kSetPreciseMode = 0xB2DFA1B3;
constexpr uint32_t kSetInkServices = 0xB2DFA1B4;
constexpr uint32_t kInstallPackageFileFromData = 0xB2DFA1B7;
constexpr uint32_t kSetSymmetryState = 0xB2DFA1BD;
constexpr uint32_t kSetSymmetryCenter = 0xB2DFA1C1;
constexpr uint32_t kSetSymmetryAxisDrag = 0xB2DFA1C3;
constexpr uint32_t kAddLocalSwatch = 0xB2DFA1C4;

// The symmetry controls over the canvas.
constexpr long kSymmetryPuckPanel = 151250;

long Nothing(CQK3UIManager&, int64_t, gCCmdTarget*)
{
    return 0;
}

CQK3PanelStateManager* PanelStates(CQK3UIManager& ui)
{
    return dynamic_cast<CQK3PanelStateManager*>(ui.Manager(CQK3PanelStateManager::kManagerKey));
}

// The commands that pass the caller's flag on to the backbone (its
// address, or the flag itself) and record it.
template <uint32_t Command, uint32_t Message, bool ByValue, bool ToTarget>
long SendFlag(CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
{
    const int32_t* flag = At<int32_t>(value);
    if (!flag)
        return kRefused;
    gCCmdTarget* data = ToTarget ? target : &ui;
    (void)ui.SetBackboneData(Message, data, ByValue ? (*flag ? 1 : 0) : value);
    ui.ScriptF(Command, *flag);
    return 0;
}

// The commands that pass a copy of the caller's flag on, unrecorded.
template <uint32_t Message> long SendFlagCopy(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const int32_t* flag = At<int32_t>(value);
    if (!flag)
        return kRefused;
    int32_t copy = *flag;
    (void)ui.SetBackboneData(Message, &ui, AddressOf(&copy));
    return 0;
}

// The commands that pass the value on as it came.
template <uint32_t Message, bool ToInterface>
long Pass(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    if (ToInterface)
        (void)ui.SetUIData(Message, &ui, value); // a notice to the panes
    else
        (void)ui.SetBackboneData(Message, &ui, value);
    return 0;
}

// The panel views' scale and rotation: set when the panel states are kept,
// recorded either way.
template <uint32_t Command> long SetPanelView(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const float* real = At<float>(value);
    if (!real)
        return kRefused;
    if (CQK3PanelStateManager* states = PanelStates(ui))
        (void)(Command == kSetGlobalPanelScale ? states->SetGlobalScale(*real)
                                               : states->SetGlobalRotation(*real));
    ui.Script(Command, *real);
    return 0;
}

long SetClearCanvas(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const int32_t* on = At<int32_t>(value);
    if (!on)
        return kRefused;
    // Recorded first: the view it switches to may hide what records.
    ui.ScriptF(kSetClearCanvas, *on);
    CQK3PanelStateManager* states = PanelStates(ui);
    return states ? states->SetUseClearCanvas(*on, 1) : 0;
}

long SetPanelSolo(CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
{
    int32_t mode = 0;
    if (!AsIndex(value, mode))
        return kRefused;
    CQK3PanelStateManager* states = PanelStates(ui);
    if (!states)
        return 0;
    // The pane shown alone is the one that asked.
    auto* pane = dynamic_cast<CQK3Pane*>(target);
    (void)(mode == 1 ? states->DoPanelSolo(pane, 1) : states->UndoPanelSolo(pane, 1));
    ui.Script(kSetPanelSoloMode, mode);
    return 0;
}

// The cursor commands: nothing without a cursor manager.
template <uint32_t Command> long SetCursor(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const bool byIndex = Command == kSetCursorStyle || Command == kSetPreciseCursorOpacity;
    int32_t setting = 0;
    if (byIndex ? !AsIndex(value, setting) : !At<int32_t>(value))
        return kRefused;
    if (!byIndex)
        setting = *At<int32_t>(value);
    CQK2CursorManagerFace* cursors = ui.CursorManager();
    if (!cursors)
        return 0;
    // The three styles, and the precise cursor's opacity from -1 (the
    // stored one) to fully opaque.
    if (Command == kSetCursorStyle)
        cursors->SetCursorStyle(std::clamp(setting, 0, 2));
    else if (Command == kSetFadeToolCursor)
        cursors->SetFadeToolCursors(setting);
    else if (Command == kSetMagnifyPreciseCursor)
        cursors->SetMagnifyPreciseCursor(setting);
    else
        (void)cursors->SetPreciseCursorOpacity(std::clamp(setting, -1, 256));
    return 0;
}

long SetTraceScaleMode(CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
{
    int32_t mode = 0;
    if (!AsIndex(value, mode))
        return kRefused;
    // The image is made visible to be fitted; the window shows the result
    // once, fitted, rather than the image first at its old scale.
    CBackdrop* backdrop = ui.Backdrop();
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    (void)ui.SetBackboneData(msgTracingVisibility, target, 1);
    if (backdrop)
        backdrop->SetRedrawPrevented(0);
    (void)ui.SetBackboneData(msgTracingTransformMode, target, AddressOf(&mode));
    (void)ui.SetBackboneData(msgTracingChanged, &ui, 0);
    ui.Script(kSetTraceScaleMode, mode);
    return 0;
}

long SetStencilsVisibility(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const int32_t* shown = At<int32_t>(value);
    if (!shown)
        return kRefused;
    CQK3FrisketManagerFace* stencils = ui.FrisketManager();
    if (!stencils)
        return 0;
    (void)stencils->SetAllStencilVisibilityStates(*shown, 1);
    ui.ScriptF(kSetStencilsVisibility, *shown);
    return 0;
}

// The symmetry switches: the caller's flag, or with no address the
// opposite of what the symmetry has now.
template <uint32_t Message> long SetSymmetrySwitch(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    int32_t on = 0;
    if (const int32_t* given = At<int32_t>(value))
        on = *given;
    else
    {
        (void)ui.GetBackboneData(Message, &ui, AddressOf(&on)); // no symmetry: off, so on now
        on = on ? 0 : 1;
    }
    (void)ui.SetBackboneData(Message, &ui, AddressOf(&on));
    return 0;
}

long SetSymmetryControlsShown(CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
{
    const int32_t* shown = At<int32_t>(value);
    if (!shown || !*shown)
    {
        if (CQK3PaneFace* puck = ui.GetPanel(kSymmetryPuckPanel, target, 0, nullptr))
            (void)puck->Hide(1, 1, 0); // a refusal to hide is the pane's to tell
        return 0;
    }
    if (CQK3PaneFace* puck = ui.GetPanel(kSymmetryPuckPanel, target, 1, ui.Backdrop()))
        (void)puck->Show(1, 1, 0, target ? target : &ui);
    return 0;
}

long AddLocalSwatch(CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
{
    const auto* swatch = At<const CQK3SwatchInfo>(value);
    CQK3SwatchManagerFace* swatches = ui.SwatchManager();
    if (!swatch || !swatches)
        return 0;
    int32_t uid = 0;
    // The manager tells the user what it could not add.
    if (swatches->AddSwatch(1, swatch->m_pxColour, gCString(swatch->m_csName), 1, &uid))
        return 0;
    // The swatch pane lets the user name the new swatch.
    (void)ui.SetUIData(msgLocalSwatchAdded, target ? target : &ui, int64_t(uid));
    return 0;
}
} // namespace tierstate

CQK3UIManager::STierTable CQK3UIManager::StateCommands()
{
    static constexpr STierHandler kRows[] = {
        {tierstate::kSetClearCanvas, &tierstate::SetClearCanvas, ETierValue::kInt32At},
        {tierstate::kSetGlobalPanelScale, &tierstate::SetPanelView<tierstate::kSetGlobalPanelScale>, ETierValue::kRealAt},
        {tierstate::kSetGlobalPanelRotation, &tierstate::SetPanelView<tierstate::kSetGlobalPanelRotation>, ETierValue::kRealAt},
        // Kept free: no update is ever looked for.
        {tierstate::kPromptForAutoUpdate, &tierstate::Nothing},
        {tierstate::kSetPanelSoloMode, &tierstate::SetPanelSolo},
        {tierstate::kColourPickerSetMode,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             int32_t style = 0;
             if (!AsIndex(value, style))
                 return kRefused;
             ui.m_nColourPickerStyle = style;
             (void)ui.SetUIData(msgColourPickerStyle, &ui, AddressOf(&ui.m_nColourPickerStyle));
             ui.Script(tierstate::kColourPickerSetMode, style);
             return 0L;
         }},
        {tierstate::kSetMetallicValue, &tierstate::Pass<msgSetCurrentMetallicity, false>, ETierValue::kRealAt},
        {tierstate::kActivateCustomPickerFromImage, &tierstate::Pass<msgActivateCustomPickerFromImage, true>,
         ETierValue::kRecordAt},
        {tierstate::kSetRealBlendState, &tierstate::SendFlag<tierstate::kSetRealBlendState, msgRealBlending, false, false>,
         ETierValue::kInt32At},
        {tierstate::kSetSwatchDisplayMode,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             const int32_t* mode = At<int32_t>(value);
             if (!mode)
                 return kRefused;
             // The swatch pane may settle on another mode than the one asked.
             int32_t shown = *mode;
             (void)ui.SetUIData(msgSwatchDisplayMode, &ui, AddressOf(&shown));
             ui.m_nSwatchDisplayMode = shown;
             // The mode, not the address it came at: a script plays it back.
             ui.Script(tierstate::kSetSwatchDisplayMode, *mode);
             return 0L;
         },
         ETierValue::kInt32At},
        {tierstate::kSetAutoTrace, &tierstate::SendFlag<tierstate::kSetAutoTrace, msgTracingAutoTrace, false, true>,
         ETierValue::kInt32At},
        {tierstate::kSetTraceVisibility, &tierstate::SendFlag<tierstate::kSetTraceVisibility, msgTracingVisibility, true, true>,
         ETierValue::kInt32At},
        {tierstate::kSetTraceScaleMode, &tierstate::SetTraceScaleMode},
        {tierstate::kSetTraceOpacityValue,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             const float* opacity = At<float>(value);
             if (!opacity)
                 return kRefused;
             (void)ui.SetBackboneData(msgTracingOpacity, &ui, value);
             ui.Script(tierstate::kSetTraceOpacityValue, *opacity);
             return 0L;
         },
         ETierValue::kRealAt},
        {tierstate::kSetStencilsVisibility, &tierstate::SetStencilsVisibility, ETierValue::kInt32At},
        // Tier 1's "Remove All Stencils" passes 0.
        {tierstate::kRemoveSpecificStencil, &tierstate::Pass<msgRemoveFrisket, false>, ETierValue::kRecordAt},
        {tierstate::kCreateRulerAtPoint,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             // No record makes the standard ruler. A failure is told to the
             // user where it happens.
             (void)ui.CreateRuler(At<CFrisketConstructionInfo>(value));
             return 0L;
         },
         ETierValue::kRecordAt},
        {cidStyleSetInterfaceTint,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             CPixel tint{uint32_t(uint64_t(value))};
             ui.Script(cidStyleSetInterfaceTint, tint);
             return ui.SetBackboneData(msgPanelColour, &ui, AddressOf(&tint));
         }},
        {tierstate::kSetCursorStyle, &tierstate::SetCursor<tierstate::kSetCursorStyle>},
        {tierstate::kSetFadeToolCursor, &tierstate::SetCursor<tierstate::kSetFadeToolCursor>, ETierValue::kInt32At},
        {tierstate::kSetMagnifyPreciseCursor, &tierstate::SetCursor<tierstate::kSetMagnifyPreciseCursor>, ETierValue::kInt32At},
        {tierstate::kSetPreciseCursorOpacity, &tierstate::SetCursor<tierstate::kSetPreciseCursorOpacity>},
        {tierstate::kSetPreciseMode, &tierstate::SendFlagCopy<msgTabletMouseMode>, ETierValue::kInt32At},
        {tierstate::kSetInkServices, &tierstate::SendFlagCopy<msgInkServices>, ETierValue::kInt32At},
        {tierstate::kInstallPackageFileFromData,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             // A failure is told to the user where it happens.
             (void)ui.InstallPackageFile(At<const gCFRef>(value));
             return 0L;
         },
         ETierValue::kRecordAt},
        {tierstate::kSetSymmetryState, &tierstate::SetSymmetrySwitch<msgSymmetryUse>, ETierValue::kInt32At},
        {cidSetSymmetryAngle, &tierstate::Pass<msgSymmetryAngle, false>, ETierValue::kRealAt},
        {cidSetSymmetryAxes, &tierstate::Pass<msgSymmetrySegments, false>, ETierValue::kInt32At},
        // Kept free: the centre moves by its handle on the canvas.
        {tierstate::kSetSymmetryCenter, &tierstate::Nothing},
        {cidSetSymmetryUIVisibility, &tierstate::SetSymmetryControlsShown, ETierValue::kInt32At},
        {tierstate::kSetSymmetryAxisDrag, &tierstate::SetSymmetrySwitch<msgSymmetryAxisDrag>, ETierValue::kInt32At},
        {tierstate::kAddLocalSwatch, &tierstate::AddLocalSwatch, ETierValue::kRecordAt},
    };
    return {kRows, std::size(kRows)};
}
