// Tier 2's tool and canvas commands: the tool in hand and its settings,
// the language, the view's zoom, the paper's colour and lighting, canvas
// presets and opening a painting.
#include <string>

#include "CCanvasInfo.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3CommandRecords.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CVTLApp.h"
#include "CommandIds.h"
#include "MessageIds.h"

using namespace tiercommands;

namespace
{
constexpr uint32_t kSetLanguage = 0xB2DFA188;
constexpr uint32_t kSetCanvasColour = 0xB2DFA18A;
constexpr uint32_t kShowCanvasGrainPicker = 0xB2DFA18C;

constexpr long kGrainPanel = 124500;
// The painting as a whole, not one of its layers.
constexpr int64_t kWholePainting = -1;

// The commands that pass the caller's real on and record it.
template <uint32_t Command, uint32_t Message>
long SendReal(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const float* real = At<float>(value);
    if (!real)
        return kRefused;
    (void)ui.SetBackboneData(Message, &ui, value); // the view and the tool keep to their own limits
    ui.Script(Command, *real);
    return 0;
}

// The tool as a script names it: its type, and its name for whoever reads
// the script.
gCString ToolText(int64_t value)
{
    const auto type = uint32_t(uint64_t(value));
    gCString text(std::to_string(type).c_str());
    text += u" (";
    text += ApplicationText(type);
    text += u")";
    return text;
}

long SetToolPressure(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const float* pressure = At<float>(value);
    if (!pressure)
        return kRefused;
    // A typed pressure keeps to what the slider allows; no number at all
    // is none.
    SToolSettingRecord setting;
    setting.m_nSettingID = kPressureSetting;
    setting.m_rValue = *pressure >= 0.0f ? (*pressure <= 1.0f ? *pressure : 1.0f) : 0.0f;
    (void)ui.SetBackboneData(msgToolProperty, &ui, AddressOf(&setting));
    (void)ui.SetUIData(msgToolSettingsChanged, nullptr, 0); // a notice to the panes
    // The script keeps what was asked, as the user gave it.
    ui.Script(cidSetSpecificToolPressure, *pressure);
    return 0;
}

long SetCanvasColour(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const CPixel colour{uint32_t(uint64_t(value))};
    CCanvasInfo canvas;
    // No painting: nothing to change.
    (void)ui.GetBackboneData(msgCanvasInfo, &canvas, kWholePainting);
    canvas.m_pxPaperColour = colour;
    (void)ui.SetBackboneData(msgCanvasInfo, &canvas, kWholePainting);
    ui.Script(kSetCanvasColour, colour);
    return 0;
}

long SetCanvasLighting(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const int32_t* on = At<int32_t>(value);
    if (!on)
        return kRefused;
    (void)ui.SetBackboneData(msgCanvasLighting, &ui, value);
    ui.ScriptF(cidSetCanvasLightingState, *on);
    return 0;
}
} // namespace

CQK3UIManager::STierTable CQK3UIManager::ToolAndCanvasCommands()
{
    static constexpr STierHandler kRows[] = {
        {cidToolSelect,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             (void)ui.SetBackboneData(msgSelectTool, &ui, value); // an unknown type selects nothing
             ui.ScriptValue(cidToolSelect, u"ToolID", ToolText(value));
             return 0L;
         }},
        {cidSetSpecificToolSize, &SendReal<cidSetSpecificToolSize, msgToolSize>,
         ETierValue::kRealAt},
        {cidSetSpecificToolPressure, &SetToolPressure, ETierValue::kRealAt},
        {kSetLanguage,
         [](CQK3UIManager&, int64_t value, gCCmdTarget*)
         {
             int32_t language = 0;
             if (!AsIndex(value, language))
                 return kRefused;
             auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
             return app ? app->SetSelectedLanguage(long(language)) : 0L;
         }},
        {cidCanvasSetZoomLevel, &SendReal<cidCanvasSetZoomLevel, msgSetViewScale>,
         ETierValue::kRealAt},
        {kSetCanvasColour, &SetCanvasColour},
        {cidSetCanvasLightingState, &SetCanvasLighting, ETierValue::kInt32At},
        {kShowCanvasGrainPicker,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
         {
             // Told to the user when it fails.
             (void)ui.ShowPanel(kGrainPanel, value, target, 0, 1, nullptr);
             return 0L;
         }},
        {cidAddCanvasPresetForCategory,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             int32_t category = 0;
             if (!AsIndex(value, category))
                 return kRefused;
             // 0 is no category given: the user's own.
             if (CQK3CanvasPresetManagerFace* presets = ui.CanvasPresetManager())
                 (void)presets->AddPreset(category ? category : -1); // the manager tells what fails
             return 0L;
         }},
        {cidLoadSpecificFile,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         // No file: the user is asked for one.
         { return ui.DoLoadFile(At<const gCFRef>(value), 0); },
         ETierValue::kRecordAt},
    };
    return {kRows, std::size(kRows)};
}
