// Tier 1's general commands: help and the web pages, the brush cleaning,
// the surprise, the window, the language, the last filter again, the
// cursors, the pods, packages and scripts, the symmetry prompts, the
// toolbox and the stylus panes, and the content folders shown in the file
// browser.
#include <cmath>
#include <cstdint>

#include "BackbonePayload.h"
#include "CollectionPaths.h"
#include "CAppBase.h"
#include "CQK2CursorManager.h"
#include "CQK3FileLocationManager.h"
#include "CQK3PodManager.h"
#include "CQK3PresetManagerFace.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CQK4ToolboxFace.h"
#include "CVTLApp.h"
#include "CVTLBackdrop.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFolderRef.h"
#include "gCPoint.h"

using namespace tiercommands;

// Named, so that its helpers never meet another file's in a unity build.
namespace tier1general
{
constexpr uint32_t kShowHelpFile = 0xB2DFA10E;
constexpr uint32_t kLaunchSupport = 0xB2DFA10F;
constexpr uint32_t kCleanBrush = 0xB2DFA110;
constexpr uint32_t kForums = 0xB2DFA112;
constexpr uint32_t kMemberArea = 0xB2DFA113;
constexpr uint32_t kToggleSurprise = 0xB2DFA116;
constexpr uint32_t kHideWindow = 0xB2DFA11D;
constexpr uint32_t kToggleWindowSize = 0xB2DFA11E;
constexpr uint32_t kAutoDetectLanguage = 0xB2DFA120;
constexpr uint32_t kRedoLastFilter = 0xB2DFA122;
constexpr uint32_t kUsePreciseCursors = 0xB2DFA124;
constexpr uint32_t kUseOutlineCursors = 0xB2DFA125;
constexpr uint32_t kUseToolCursors = 0xB2DFA126;
constexpr uint32_t kToggleFadeCursors = 0xB2DFA127;
constexpr uint32_t kToggleMagnifyCursor = 0xB2DFA128;
constexpr uint32_t kImportBrush = 0xB2DFA143;
constexpr uint32_t kInstallPackage = 0xB2DFA145;
constexpr uint32_t kCreatePackage = 0xB2DFA146;
constexpr uint32_t kInstalledPackages = 0xB2DFA147;
constexpr uint32_t kRecordScript = 0xB2DFA149;
constexpr uint32_t kLoadScript = 0xB2DFA14A;
constexpr uint32_t kToggleRecordControls = 0xB2DFA14B;
constexpr uint32_t kSetSymmetryAngle = 0xB2DFA151;
constexpr uint32_t kSetSymmetryAxes = 0xB2DFA152;
constexpr uint32_t kToggleToolbox = 0xB2DFA159;
constexpr uint32_t kSaveToolbox = 0xB2DFA15A;
constexpr uint32_t kLoadToolbox = 0xB2DFA15B;
constexpr uint32_t kClearToolbox = 0xB2DFA15C;
constexpr uint32_t kAddTraceToToolbox = 0xB2DFA15D;
constexpr uint32_t kAddPresetToToolbox = 0xB2DFA15E;
constexpr uint32_t kAddLayerToToolbox = 0xB2DFA15F;
constexpr uint32_t kAddPatternCategory = 0xB2DFA161;
constexpr uint32_t kAddGradientCategory = 0xB2DFA163;
constexpr uint32_t kStylusPropertyPanel = 0xB2DFA165;
constexpr uint32_t kStylusControlCenter = 0xB2DFA166;

constexpr uint32_t kSetCursorStyle = 0xB2DFA1AF;
constexpr uint32_t kSetFadeToolCursor = 0xB2DFA1B0;
constexpr uint32_t kSetMagnifyPreciseCursor = 0xB2DFA1B1;
constexpr uint32_t kAddSpecificLayerToToolbox = 0xB2DFA184;

// The panes the commands show.
constexpr long kPackageCreatorPanel = 129100;
constexpr long kInstalledPackagesPanel = 129300;
constexpr long kScriptRecorderPanel = 129750;
constexpr long kRecordControlsPanel = 129700;
constexpr long kToolboxPanel = 150550;
constexpr long kStylusPropertyPanelID = 151100;
constexpr long kStylusControlPanelID = 151150;

// What the user is told when a folder does not open.
constexpr uint32_t kBrowseFailedText = 0xB2D05EE9;

// The sound of a brush being cleaned.
constexpr int64_t kCleanBrushSound = 4;
// A filter item of -1 asks the filter host for the last one run.
constexpr int32_t kLastFilter = -1;
// The titles of the symmetry prompts.
constexpr int32_t kSymmetryAngleTitle = int32_t(0xB2D0608C);
constexpr int32_t kSymmetryAxesTitle = int32_t(0xB2D0608D);

// Show p: a hidden panel shows, a visible one stays. Toggle p: a visible
// one hides. ShowPanel tells the user what fails; the command has done its
// part either way.
template <long Panel, long Toggle, bool ToUI>
long ShowPane(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    (void)ui.ShowPanel(Panel, 0, ToUI ? &ui : nullptr, Toggle, 1, nullptr);
    return 0;
}

template <int32_t Style> long SetCursorStyle(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    return ui.ExecuteTier2Command(kSetCursorStyle, Style, &ui);
}

// The cursor manager's switch turned over; nothing without a manager.
template <bool Fade> long ToggleCursorFlag(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    auto* cursors = dynamic_cast<CQK2CursorManager*>(ui.CursorManager());
    if (!cursors)
        return 0;
    int32_t toggled = (Fade ? cursors->m_fFadeToolCursors : cursors->m_fMagnifyPreciseCursor) ? 0 : 1;
    return ui.ExecuteTier2Command(Fade ? kSetFadeToolCursor : kSetMagnifyPreciseCursor,
                                  AddressOf(&toggled), &ui);
}

template <long Pod> long TogglePod(CQK3UIManager&, int64_t, gCCmdTarget*)
{
    CQK3PodManager* pods = CQK3PodManager::Current();
    return pods ? pods->TogglePodVisibilityOverride(Pod, 1) : 0;
}

// The last filter again on the current layer, over the selection when
// there is one; the filter host does nothing when none has run.
long RedoLastFilter(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    BackbonePayload::CPluginFilterStartInfo request;
    request.m_nValue = CurrentLayer(ui);
    request.m_nFilterID = kLastFilter;
    request.m_fFlag = 0;
    if (request.m_nValue >= 0)
    {
        (void)ui.GetBackboneData(msgHasSelection, &ui, AddressOf(&request.m_fFlag)); // unanswered: none
        if (const long r = ui.SetBackboneData(msgApplyFilter, &ui, AddressOf(&request)))
        {
            ReportError(r);
            return r;
        }
    }
    ui.Script(kRedoLastFilter);
    return 0;
}

gCString NumberText(long number)
{
    gCString text;
    text.Format(u"%d", int(number));
    return text;
}

// The symmetry's angle (in whole degrees) or number of axes as the prompt's
// first text; the answer comes back to the manager by the command's id.
template <uint32_t Command> long AskSymmetryNumber(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    long shown = 0;
    if (Command == kSetSymmetryAngle)
    {
        float turns = 0.0f;
        (void)ui.GetBackboneData(msgSymmetryAngle, &ui, AddressOf(&turns)); // none: 0
        shown = std::lround(double(turns) * 360.0);
    }
    else
    {
        int32_t axes = 0;
        (void)ui.GetBackboneData(msgSymmetrySegments, &ui, AddressOf(&axes)); // none: 0
        shown = axes;
    }
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    CQK3StringPromptSetup setup(Command == kSetSymmetryAngle ? kSymmetryAngleTitle : kSymmetryAxesTitle,
                                at, NumberText(shown),
                                CQK3StringPromptSetup::kAnyText, gCString(), -1, 0);
    if (setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(cidPurposeKey), int64_t(Command))))
        return 0; // no room for the purpose: no prompt whose answer goes nowhere
    (void)ui.ExecuteCommand(long(cidShowStringPrompt), AddressOf(&setup), &ui, 1);
    return 0;
}

// The toolbox's own commands: nothing without a toolbox.
template <long (CQK4ToolboxFace::*Action)()> long ToolboxAction(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    if (CQK4ToolboxFace* toolbox = ui.Toolbox())
        (void)(toolbox->*Action)(); // the toolbox tells what fails
    return 0;
}
// The content folders: the user's folder of a file kind, made when
// missing, in the file browser; nothing without the file location manager.
template <uint32_t Kind> long BrowseKind(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    if (CQK3FileLocationManager* locations = ui.FileLocationManager())
        (void)locations->BrowseUserFolderForID(long(Kind)); // tells what fails
    return 0;
}

// The user's resources; with Shift, the application's own data folder, and
// in it the resources sub-folder when there is one. Only these folders of
// ours are ever handed to the file browser: the sub-folder's name comes
// from the application's texts and must stay inside the data folder.
long ShowCustomContentFolder(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    if (!CAppBase::m_pApp || !CAppBase::m_pApp->IsShiftKeyDown())
        return BrowseKind<CQK3FileLocationManager::kResourceRoot>(ui, 0, nullptr);
    gCFolderRef folder;
    if (CQK3FileLocationManager::GetPigmoraAppDataFolder(folder))
        return 24;
    const gCString name = ApplicationText(kResourceFolderText);
    gCFolderRef resources;
    if (!CQK3FileLocationManager::IsNoText(name) && CollectionPaths::IsSafeName(name) &&
        !folder.GetChildFolder(name, resources) && CQK3FileLocationManager::IsExistingFolder(resources))
        folder = resources;
    if (folder.Browse())
        ReportError(24, ApplicationText(kBrowseFailedText));
    return 0;
}

template <long (CQK3PresetManagerFace::*Action)()> long PresetAction(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    if (CQK3PresetManagerFace* presets = ui.PresetManager())
        (void)(presets->*Action)();
    return 0;
}
} // namespace tier1general

CQK3UIManager::STierTable CQK3UIManager::Tier1GeneralCommands()
{
    static constexpr STierHandler kRows[] = {
        {tier1general::kShowHelpFile, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.ShowHelp();
             return 0L;
         }},
        {tier1general::kLaunchSupport, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.ShowSupport();
             return 0L;
         }},
        {tier1general::kForums, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.ShowForums();
             return 0L;
         }},
        {tier1general::kMemberArea, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.ShowMemberArea();
             return 0L;
         }},
        {tier1general::kCleanBrush,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.SetUIData(msgPlaySound, &ui, tier1general::kCleanBrushSound);
             (void)ui.SetBackboneData(msgToolColourChanged, &ui, 0);
             ui.Script(tier1general::kCleanBrush);
             return 0L;
         }},
        {tier1general::kToggleSurprise,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.SetUIData(CVTLBackdrop::kFootprints, nullptr, 0);
             ui.Script(tier1general::kToggleSurprise);
             return 0L;
         }},
        {tier1general::kHideWindow,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.EndToolTip(0, 0);
             ui.DeleteToolTip();
             return CAppBase::m_pApp ? CAppBase::m_pApp->Hide() : 0L;
         }},
        {tier1general::kToggleWindowSize,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             auto* backdrop = dynamic_cast<CVTLBackdrop*>(ui.Backdrop());
             return backdrop ? backdrop->ToggleWindowSize() : 0L;
         }},
        {tier1general::kAutoDetectLanguage,
         [](CQK3UIManager&, int64_t, gCCmdTarget*)
         {
             auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
             return app ? app->SetSelectedLanguage(CVTLApp::kAutoDetectLanguage) : 0L;
         }},
        {tier1general::kRedoLastFilter, &tier1general::RedoLastFilter},
        {tier1general::kUsePreciseCursors, &tier1general::SetCursorStyle<0>},
        {tier1general::kUseOutlineCursors, &tier1general::SetCursorStyle<1>},
        {tier1general::kUseToolCursors, &tier1general::SetCursorStyle<2>},
        {tier1general::kToggleFadeCursors, &tier1general::ToggleCursorFlag<true>},
        {tier1general::kToggleMagnifyCursor, &tier1general::ToggleCursorFlag<false>},
        {0xB2DFA13A, &tier1general::TogglePod<109021>}, // "Toggle Stickers Pod"
        {0xB2DFA13B, &tier1general::TogglePod<109020>}, // "Toggle Stencils Pod"
        {0xB2DFA13C, &tier1general::TogglePod<109022>}, // "Toggle Settings Pod"
        {0xB2DFA13D, &tier1general::TogglePod<109023>}, // "Toggle Presets Pod"
        {0xB2DFA13E, &tier1general::TogglePod<109036>}, // "Toggle Samples Pod"
        {0xB2DFA13F, &tier1general::TogglePod<109035>}, // "Toggle Refs Pod"
        {0xB2DFA140, &tier1general::TogglePod<109032>}, // "Toggle Tracing Pod"
        {0xB2DFA141, &tier1general::TogglePod<109030>}, // "Toggle Layers Pod"
        {0xB2DFA12A, &tier1general::ShowCustomContentFolder},
        {0xB2DFA12B, &tier1general::BrowseKind<CQK3FileLocationManager::kCanvasPresets>}, // "Manage Canvas Presets"
        {0xB2DFA12C, &tier1general::BrowseKind<CQK3FileLocationManager::kPaperGrains>},   // "Manage Paper Grains"
        {0xB2DFA12D, &tier1general::BrowseKind<CQK3FileLocationManager::kCustomPickers>}, // no record: by id only
        {0xB2DFA12E, &tier1general::BrowseKind<CQK3FileLocationManager::kStencils>},      // "Manage Stencils"
        {0xB2DFA12F, &tier1general::BrowseKind<CQK3FileLocationManager::kStickerSheets>}, // "Manage Stickers"
        {0xB2DFA130, &tier1general::PresetAction<&CQK3PresetManagerFace::ShowUserPresetsFolder>}, // "Manage Presets"
        {0xB2DFA131, &tier1general::BrowseKind<CQK3FileLocationManager::kSizePresets>},   // "Manage Size Presets"
        {0xB2DFA132, &tier1general::BrowseKind<CQK3FileLocationManager::kFilterPlugins>}, // "Manage Filters"
        {0xB2DFA133, &tier1general::BrowseKind<CQK3FileLocationManager::kPatterns>},      // "Manage Patterns"
        {0xB2DFA134, &tier1general::BrowseKind<CQK3FileLocationManager::kGradients>},     // "Manage Gradients"
        {0xB2DFA135, &tier1general::BrowseKind<CQK3FileLocationManager::kSwatches>},      // "Manage Samples"
        {0xB2DFA14C, &tier1general::BrowseKind<CQK3FileLocationManager::kScripts>},       // no record: by id only
        {tier1general::kImportBrush, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.DoPSBrushImport();
             return 0L;
         }},
        // No file: the user is asked which.
        {tier1general::kInstallPackage, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.InstallPackageFile(nullptr);
             return 0L;
         }},
        {tier1general::kCreatePackage, &tier1general::ShowPane<tier1general::kPackageCreatorPanel, 0, false>},
        {tier1general::kInstalledPackages, &tier1general::ShowPane<tier1general::kInstalledPackagesPanel, 0, false>},
        {tier1general::kRecordScript, &tier1general::ShowPane<tier1general::kScriptRecorderPanel, 0, false>},
        {tier1general::kLoadScript, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.LoadScript(nullptr, 0, 0); }},
        {tier1general::kToggleRecordControls, &tier1general::ShowPane<tier1general::kRecordControlsPanel, 1, true>},
        {tier1general::kSetSymmetryAngle, &tier1general::AskSymmetryNumber<tier1general::kSetSymmetryAngle>},
        {tier1general::kSetSymmetryAxes, &tier1general::AskSymmetryNumber<tier1general::kSetSymmetryAxes>},
        {tier1general::kToggleToolbox,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             if (ui.Toolbox())
                 (void)ui.ShowPanel(tier1general::kToolboxPanel, 0, &ui, 1, 1, nullptr);
             return 0L;
         }},
        {tier1general::kSaveToolbox, &tier1general::ToolboxAction<&CQK4ToolboxFace::SaveToolbox>},
        {tier1general::kLoadToolbox, &tier1general::ToolboxAction<&CQK4ToolboxFace::LoadToolbox>},
        {tier1general::kClearToolbox,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             if (CQK4ToolboxFace* toolbox = ui.Toolbox())
                 (void)toolbox->ClearToolbox(1); // asks first
             return 0L;
         }},
        {tier1general::kAddTraceToToolbox, &tier1general::ToolboxAction<&CQK4ToolboxFace::AddTracingImage>},
        {tier1general::kAddPresetToToolbox,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.Toolbox() ? tier1general::PresetAction<&CQK3PresetManagerFace::AddPresetToToolbox>(ui, 0, nullptr) : 0L; }},
        {tier1general::kAddLayerToToolbox,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             if (!ui.Toolbox())
                 return 0L;
             return ui.ExecuteTier2Command(tier1general::kAddSpecificLayerToToolbox, CurrentLayer(ui), nullptr);
         }},
        {tier1general::kAddPatternCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(tier1general::kAddPatternCategory); }},
        {tier1general::kAddGradientCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(tier1general::kAddGradientCategory); }},
        {tier1general::kStylusPropertyPanel, &tier1general::ShowPane<tier1general::kStylusPropertyPanelID, 0, false>},
        {tier1general::kStylusControlCenter, &tier1general::ShowPane<tier1general::kStylusControlPanelID, 0, false>},
    };
    return {kRows, std::size(kRows)};
}
