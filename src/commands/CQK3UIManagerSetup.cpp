#include "CQK3UIManager.h"

#include <array>
#include <cstring>

#include "CAppBase.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3CustomPickerManagerFace.h"
#include "CQK3FloatingStickerSheetFace.h"
#include "CQK3PanelStateManager.h"
#include "CQK3PresetManagerFace.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK3SharingManagerFace.h"
#include "CQK3SpotlightAnnotationEditorFace.h"
#include "CScriptManagerFace.h"
#include "CQK3PromptPane.h"
#include "CQK3SwatchManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK4PatternManagerFace.h"
#include "CQK4PointInputFace.h"
#include "CQK4ToolboxFace.h"
#include "CQK4WorkbenchFace.h"
#include "CStringPrompt.h"
#include "CVTLApp.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "SGroupCommand.h"

long CQK3UIManager::Setup()
{
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    if (app)
        (void)app->SetSplashString(long(kSettingUpText)); // the text only informs
    // The command names and the menu file first: the menu manager, made
    // with the other managers, builds the menus from them.
    if (long r = SetupCommandIDStrings())
        return r;
    if (long r = CStartupUIManager::Setup())
        return r;
    if (app)
        (void)app->SetSplashString(-1);
    return 0;
}

long CQK3UIManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (id == msgSavePromptSave || id == msgSavePromptDontSave || id == msgSavePromptCancel)
        return HandleSavePromptResponse(id, long(value));
    switch (id)
    {
    case msgPromptAccepted:
    {
        // Both prompts answer as their common base; only the one-line
        // prompt carries the purposes answered here.
        const auto* prompt = dynamic_cast<const CStringPrompt*>(static_cast<const CQK3PromptPane*>(data));
        const auto* text = reinterpret_cast<const gCString*>(static_cast<intptr_t>(value));
        if (prompt && text && HandleStringPrompt(const_cast<CStringPrompt*>(prompt), *text) == 2)
            return 0;
        break;
    }
    case msgPointInput:
        if (auto* point = reinterpret_cast<gCPoint*>(static_cast<intptr_t>(value)))
            (void)HandlePointInput(
                const_cast<CQK4PointInputFace*>(static_cast<const CQK4PointInputFace*>(data)), *point);
        break;
    case msgYesNoAnswer:
        if (HandleYesNoDialog(const_cast<CQK3YesNoDialog*>(static_cast<const CQK3YesNoDialog*>(data)),
                              long(value)) == 2)
            return 0;
        break;
    case msgAskRasterise:
        return TriggerYesNoDialog(long(msgAskRasterise));
    case msgFloatingColourChosen:
        // A colour this manager asked the floating picker for is the
        // painter's main colour; the panes hear of it as of any other.
        if (data == this)
            (void)SetBackboneData(msgCurrentColour, data, value); // a refused colour leaves the old one
        break;
    case msgApplyColourAdjustment:
    case msgApplyBlur:
    case msgApplyNoise:
    case msgReplayAdjustment:
        OpenAdjustmentDialog(id, data, value, flag);
        break;
    case msgToolSettingsModified:
        if (flag && !data)
            ForgetToolPreset();
        break;
    case msgStickerImport:
        if (!m_pStickerImportDialog && m_pfnStickerImportDialogMaker)
            m_pStickerImportDialog.reset(m_pfnStickerImportDialogMaker());
        if (!m_pStickerImportDialog)
            return 5;
        return m_pStickerImportDialog->ProcessData(id, data, value, flag);
    default:
        break;
    }
    if (id == msgSelectTool)
    {
        // The tool pickers and menus mark the tool in hand from this, not
        // from the backbone's message, which carries a tool type.
        const long active = GetActiveCommandIDForGroup(cidToolGroup, value);
        SGroupCommand group;
        group.m_nGroup = cidToolGroup;
        group.m_nCommand = uint32_t(active);
        NotifyAll(msgGroupCommand, this, int64_t(reinterpret_cast<intptr_t>(&group)), 1);
    }
    else if (id == msgStickerSheetChanged && value)
    {
        // The floating pane shows the sheet as it was read: shown again, it
        // reads it anew. A sheet that went as it hid is made anew, from a
        // copy of the id: the one the pane held went with it.
        std::array<uint8_t, CQK3FloatingStickerSheetFace::kSheetIDSize> sheetId;
        std::memcpy(sheetId.data(), reinterpret_cast<const void*>(value), sheetId.size());
        if (CQK3FloatingStickerSheetFace* sheet = FindFloatingSheet(sheetId.data()))
        {
            (void)sheet->Hide(0, 1, 0);
            if (CQK3FloatingStickerSheetFace* kept = FindFloatingSheet(sheetId.data()))
                (void)kept->Show(0, 1, 0, nullptr); // a refusal leaves it hidden, as the user sees
            else
                (void)ShowFloatingStickerSheet(sheetId.data()); // failures are told there
        }
    }
    return CStartupUIManager::ProcessData(id, data, value, flag);
}

void CQK3UIManager::OpenAdjustmentDialog(uint32_t id, const void* data, int64_t value, long flag)
{
    if (!flag || !data || !value)
        return;
    long panel = 0;
    switch (id)
    {
    case msgApplyColourAdjustment:
        panel = kContrastPanel;
        break;
    case msgApplyBlur:
        panel = kBlurPanel;
        break;
    case msgApplyNoise:
        panel = kNoisePanel;
        break;
    default:
    {
        // The request: the layer's index, then the adjustment's id.
        uint32_t adjustment = 0;
        std::memcpy(&adjustment, static_cast<const uint8_t*>(data) + sizeof(int32_t), sizeof adjustment);
        if (adjustment == kAdjustmentContrast)
            panel = kContrastPanel;
        else if (adjustment == kAdjustmentBlur)
            panel = kBlurPanel;
        else if (adjustment == kAdjustmentNoise)
            panel = kNoisePanel;
        break;
    }
    }
    // The dialog applies what goes round next; one that cannot be made has
    // been reported, and the adjustment is then not applied.
    if (panel)
        (void)GetPanel(panel, this, 1, nullptr);
}

void CQK3UIManager::ForgetToolPreset()
{
    CQK3PresetManagerFace* presets = PresetManager();
    if (!presets)
        return;
    int32_t toolType = -1;
    if (GetBackboneData(msgCurrentToolType, this, int64_t(reinterpret_cast<intptr_t>(&toolType))))
        return;
    const long command = ToolCommandFromToolID(toolType);
    if (command != -1)
        (void)presets->ForgetSelectedPreset(command);
}

CPixel CQK3UIManager::GlobalColourLight() const
{
    const CPixel colour(PanelColour());
    const auto light = [](uint32_t c) { return c + (256 - c) * 204 / 256; };
    return CPixel(colour.A(), light(colour.R()), light(colour.G()), light(colour.B()));
}

CQK3SwatchManagerFace* CQK3UIManager::SwatchManager() const
{
    return dynamic_cast<CQK3SwatchManagerFace*>(Manager(CQK3SwatchManagerFace::kManagerKey));
}

CQK4ToolboxFace* CQK3UIManager::Toolbox() const
{
    return dynamic_cast<CQK4ToolboxFace*>(Manager(CQK4ToolboxFace::kManagerKey));
}

CQK3CanvasPresetManagerFace* CQK3UIManager::CanvasPresetManager() const
{
    return dynamic_cast<CQK3CanvasPresetManagerFace*>(Manager(CQK3CanvasPresetManagerFace::kManagerKey));
}

CQK3PresetManagerFace* CQK3UIManager::PresetManager() const
{
    return dynamic_cast<CQK3PresetManagerFace*>(Manager(CQK3PresetManagerFace::kManagerKey));
}

gCString CQK3UIManager::SelectedToolPreset(long toolCommand)
{
    CQK3PresetManagerFace* presets = PresetManager();
    return presets ? presets->SelectedPresetFile(toolCommand) : gCString();
}

CQK3CustomPickerManagerFace* CQK3UIManager::CustomPickerManager() const
{
    return dynamic_cast<CQK3CustomPickerManagerFace*>(Manager(CQK3CustomPickerManagerFace::kManagerKey));
}

CQK4PatternManagerFace* CQK3UIManager::PatternManager() const
{
    return dynamic_cast<CQK4PatternManagerFace*>(Manager(CQK4PatternManagerFace::kManagerKey));
}

CQK3SharingManagerFace* CQK3UIManager::SharingManager()
{
    if (!m_pSharingManager && m_pfnSharingManagerMaker)
    {
        std::unique_ptr<CQK3SharingManagerFace> made(m_pfnSharingManagerMaker());
        if (made && made->SetupManager() == 0)
            m_pSharingManager = std::move(made);
    }
    return m_pSharingManager.get();
}

CQK4WorkbenchFace* CQK3UIManager::Workbench(long create)
{
    if (!m_pWorkbench && create && m_pfnWorkbenchMaker)
    {
        std::unique_ptr<CQK4WorkbenchFace> made(m_pfnWorkbenchMaker());
        if (made && made->SetupWorkbench(Backdrop()) == 0)
            m_pWorkbench = std::move(made);
    }
    return m_pWorkbench.get();
}

long CQK3UIManager::SetWorkbenchVisibility(long show, long a, long b)
{
    if (!show)
    {
        if (m_pWorkbench)
            (void)m_pWorkbench->Hide(b);
        return 0;
    }
    CQK4WorkbenchFace* workbench = Workbench(1);
    if (!workbench)
        return 24;
    (void)workbench->Show(a, b); // a bar not built yet shows nothing, which is all there is to say
    return 0;
}

void CQK3UIManager::HideWorkbenchPopup()
{
    if (auto* states = dynamic_cast<CQK3PanelStateManager*>(Manager(CQK3PanelStateManager::kManagerKey)))
        (void)states->HideWorkbenchPopup();
}

long CQK3UIManager::DeletePanels()
{
    if (PanelsDeleted())
        return 0;
    // Nothing may play into, or record from, panes that are closing.
    if (CScriptManagerFace* script = ScriptManager())
        (void)script->Stop(); // stopping at quit has nobody to tell
    if (m_pSpotlightEditor)
        m_pSpotlightEditor->HideEditor(0);
    (void)CStartupUIManager::DeletePanels();
    if (CQK3ReferenceManagerFace* references = ReferenceManager())
        (void)references->DeletePanels();
    return 0;
}
