// Tier 2's layer commands: each acts on one layer of the painting, named by
// its index in the value or by a record at the value's address.
#include <cmath>
#include <string>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK3CommandRecords.h"
#include "CQK3PaneFace.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CQK4ToolboxFace.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "gCErrors.h"

using namespace tiercommands;

// Named, so that its helpers never meet another file's in a unity build.
namespace tierlayers
{
constexpr uint32_t kRemoveReferenceImage = 0xB2DFA169;
constexpr uint32_t kToggleSpecificLayerGroupOpen = 0xB2DFA16C;
constexpr uint32_t kMergeSpecificGroup = 0xB2DFA174;
constexpr uint32_t kDuplicateLayerWithLayerOp = 0xB2DFA176;
constexpr uint32_t kRasteriseSpecificLayer = 0xB2DFA17D;
constexpr uint32_t kMoveSpecificLayer = 0xB2DFA180;
constexpr uint32_t kAddSpecificLayerToToolbox = 0xB2DFA184;

// The pane of a layer's paper settings.
constexpr long kLayerCanvasControlsPanel = 151200;
// The prompt, the keys of the records it carries back, and the commands
// that apply its answer.

// The commands that send the layer's index as their value and record it.
template <uint32_t Command, uint32_t Message>
long SendIndex(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    int32_t layer = 0;
    if (!AsIndex(value, layer))
        return kRefused;
    (void)ui.SetBackboneData(Message, &ui, layer); // the stack reports what fails
    ui.Script(Command, layer);
    return 0;
}

// The commands that pass the caller's property record on and record the
// layer with its real value: visibility and the locks.
template <uint32_t Command, uint32_t Message>
long SendProperty(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const auto* record = At<SLayerPropertyRecord>(value);
    if (!record)
        return kRefused;
    (void)ui.SetBackboneData(Message, &ui, value);
    if (Command == cidToggleSpecificLayerVisible)
        if (CBackdrop* backdrop = ui.Backdrop())
            (void)backdrop->PassRedraw();
    ui.ScriptLayerProp(Command, uint32_t(record->m_nLayer), record->RealValue());
    return 0;
}

// The commands that pass the caller's move record on and record the layer
// with its operand: blend modes and moves.
template <uint32_t Command, uint32_t Message>
long SendOperand(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    const auto* record = At<SLayerPropertyRecord>(value);
    if (!record)
        return kRefused;
    (void)ui.SetBackboneData(Message, &ui, value);
    ui.Script(Command, uint32_t(record->m_nLayer), uint32_t(uint64_t(record->m_nValue)));
    return 0;
}

// The layer and a second index in the pair record the stack takes.
long SendPair(CQK3UIManager& ui, uint32_t message, int32_t layer, int32_t second)
{
    SLayerPropertyRecord pair;
    pair.m_nLayer = layer;
    pair.m_nValue = second;
    return ui.SetBackboneData(message, &ui, AddressOf(&pair));
}

// The group commands: closing the group that holds the layer, or opening
// a closed group and closing an open one. A layer that is no group, or in
// none, is left alone and nothing is recorded.
long SetGroupState(CQK3UIManager& ui, int64_t value, bool holder)
{
    int32_t layer = 0;
    if (!AsIndex(value, layer))
        return kRefused;
    SGroupQueryRecord query;
    query.m_nLayerIndex = layer;
    // Unanswered: no group.
    (void)ui.GetBackboneData(msgLayerGroupProperties, &ui, AddressOf(&query));
    int32_t group = layer;
    int32_t state = 0;
    if (holder)
    {
        group = query.m_nGroupParentIndex;
        state = group >= 0 ? kGroupClosed : 0;
    }
    else if (query.m_nLayerType == kGroupClosed)
        state = kGroupOpen;
    else if (query.m_nLayerType == kGroupOpen)
        state = kGroupClosed;
    if (!state)
        return 0;
    (void)SendPair(ui, msgLayerGroupOpen, group, state);
    ui.Script(holder ? cidCloseSpecificLayerGroup : kToggleSpecificLayerGroupOpen, layer);
    return 0;
}

long ExportLayer(CQK3UIManager& ui, int64_t value, long channels,
                 long (*run)(CQK3UIManager&, long, long))
{
    int32_t layer = 0;
    if (!AsIndex(value, layer))
        return kRefused;
    // Shown here, at once: the command itself answers 0.
    if (const long r = run(ui, layer, channels); r && CAppBase::m_pApp)
        (void)CAppBase::m_pApp->ShowErrorMessage(
            r, ApplicationText(CQK3UIManager::kLayerExportFailedText));
    return 0;
}

long AddLayerToToolbox(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    int32_t index = 0;
    if (!AsIndex(value, index))
        return kRefused;
    CQK4ToolboxFace* toolbox = ui.Toolbox();
    if (!toolbox)
        return 0;
    long layer = index;
    if (layer == -1)
        // No painting: -1 stays.
        (void)ui.GetBackboneData(msgSetActiveLayer, &ui, AddressOf(&layer));
    (void)toolbox->AddLayer(layer); // the toolbox tells the user what it could not keep
    return 0;
}

long ShowPaperSettings(CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
{
    int32_t layer = 0;
    if (!AsIndex(value, layer))
        return kRefused;
    // The pane takes the layer it edits from the show's value.
    if (CQK3PaneFace* pane = ui.GetPanel(kLayerCanvasControlsPanel, target, 1, nullptr))
        // A refusal to show is the pane's to tell.
        (void)pane->Show(1, 1, layer, target ? target : &ui);
    return 0;
}

long LoadReferenceImage(CQK3UIManager& ui, int64_t value, gCCmdTarget*)
{
    // No stream: the manager asks the user for a picture.
    auto* stream = At<gCStream>(value);
    CQK3ReferenceManagerFace* references = ui.ReferenceManager();
    if (!references)
        return 0;
    if (const long text = references->LoadReferenceImage(stream, 0))
        ReportError(16, ApplicationText(uint32_t(text)));
    return 0;
}

// The opacity and name prompts ask at the pointer, carrying the command
// that applies the answer and the layer it is for.
long ShowLayerPrompt(CQK3UIManager& ui, int64_t value, bool name)
{
    int32_t layer = 0;
    if (!AsIndex(value, layer))
        return kRefused;
    gCString text;
    SLayerPropertyRecord query;
    query.m_nLayer = layer;
    if (name)
    {
        query.SetPointerValue(&text);
        // No layer: the name stays empty.
        (void)ui.GetBackboneData(msgLayerName, &ui, AddressOf(&query));
        if (text.IsEmpty())
            text = ApplicationText(CQK3UIManager::kUnnamedLayerText);
    }
    else
    {
        (void)ui.GetBackboneData(msgLayerOpacity, &ui, AddressOf(&query)); // no layer: 0
        text = gCString(std::to_string(std::lround(query.RealValue() * 100.0f)).c_str());
    }
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    CQK3StringPromptSetup setup(
        int32_t(name ? CQK3UIManager::kLayerNameTitleText : CQK3UIManager::kLayerOpacityTitleText),
        at, text, name ? CQK3StringPromptSetup::kAnyText : CQK3StringPromptSetup::kWholeNumbers,
        gCString(), -1, 0);
    if (setup.m_aCustomData.Add(CQK3StringPromptCustomData(
            int32_t(cidPurposeKey), name ? cidSetLayerName : cidSetLayerOpacity)) ||
        setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(cidLayerKey), layer)))
        return 0; // no room for the records: no prompt rather than one whose answer goes nowhere
    // The prompt's answer comes back to this manager.
    (void)ui.ExecuteCommand(long(cidShowStringPrompt), AddressOf(&setup), &ui, 1);
    return 0;
}
} // namespace tierlayers

CQK3UIManager::STierTable CQK3UIManager::LayerCommands()
{
    static constexpr STierHandler kRows[] = {
        {cidUserLoadReferenceImage, &tierlayers::LoadReferenceImage, ETierValue::kRecordAt},
        // Kept free: removing a reference is the reference panel's own.
        {tierlayers::kRemoveReferenceImage, [](CQK3UIManager&, int64_t, gCCmdTarget*) { return 0L; }},
        {cidTransformSpecificLayer,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
         {
             int32_t layer = 0;
             return AsIndex(value, layer) ? ui.SetBackboneData(msgTransformLayer, target, layer)
                                          : kRefused;
         }},
        {cidCloseSpecificLayerGroup,
         [](CQK3UIManager& ui, int64_t v, gCCmdTarget*) { return tierlayers::SetGroupState(ui, v, true); }},
        {tierlayers::kToggleSpecificLayerGroupOpen,
         [](CQK3UIManager& ui, int64_t v, gCCmdTarget*) { return tierlayers::SetGroupState(ui, v, false); }},
        {cidRevealSpecificLayer,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
         {
             int32_t layer = 0;
             if (!AsIndex(value, layer))
                 return kRefused;
             (void)ui.SetUIData(msgRevealLayer, target, layer); // a notice to the layer pane
             ui.Script(cidRevealSpecificLayer, layer);
             return 0L;
         }},
        {cidDeleteSpecificLayer, &tierlayers::SendIndex<cidDeleteSpecificLayer, msgDeleteLayer>},
        {cidClearSpecificLayer, &tierlayers::SendIndex<cidClearSpecificLayer, msgClearLayerCommand>},
        {cidExportSpecificLayer,
         [](CQK3UIManager& ui, int64_t v, gCCmdTarget*)
         {
             return tierlayers::ExportLayer(ui, v, 0,
                                [](CQK3UIManager& u, long l, long c)
                                { return u.DoLayerExport(l, nullptr, c); });
         }},
        {cidExportSpecificLayerToChannels,
         [](CQK3UIManager& ui, int64_t v, gCCmdTarget*)
         {
             return tierlayers::ExportLayer(ui, v, 1,
                                [](CQK3UIManager& u, long l, long c)
                                { return u.DoLayerExport(l, nullptr, c); });
         }},
        {cidCreateStencilFromSpecificLayer,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget* target)
         {
             int32_t layer = 0;
             if (!AsIndex(value, layer))
                 return kRefused;
             SStencilFromLayerRecord request;
             request.m_nLayer = layer;
             request.m_nFlag = 1;
             // What fails is told by the stencils.
             (void)ui.SetBackboneData(msgMakeFrisketFromLayer, target, AddressOf(&request));
             ui.Script(cidCreateStencilFromSpecificLayer, layer);
             return 0L;
         }},
        {cidMergeSpecificLayerDown,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             int32_t layer = 0;
             if (!AsIndex(value, layer))
                 return kRefused;
             // The lowest layer has nothing below it to merge into.
             if (layer < 1)
                 return 0L;
             (void)tierlayers::SendPair(ui, msgMergeLayerDown, layer, layer - 1);
             ui.Script(cidMergeSpecificLayerDown, layer);
             return 0L;
         }},
        {tierlayers::kMergeSpecificGroup, &tierlayers::SendIndex<tierlayers::kMergeSpecificGroup, msgMergeGroup>},
        {cidDuplicateSpecificLayer,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             int32_t layer = 0;
             if (!AsIndex(value, layer))
                 return kRefused;
             (void)tierlayers::SendPair(ui, msgCopyLayer, layer, layer + 1);
             ui.Script(cidDuplicateSpecificLayer, layer);
             return 0L;
         }},
        {tierlayers::kDuplicateLayerWithLayerOp, &tierlayers::SendOperand<tierlayers::kDuplicateLayerWithLayerOp, msgCopyLayer>,
         ETierValue::kLayerOperandAt},
        {cidLayerPaperSettingsForLayer, &tierlayers::ShowPaperSettings},
        {cidSelectSpecificLayer,
         [](CQK3UIManager& ui, int64_t value, gCCmdTarget*)
         {
             int32_t index = 0;
             if (!AsIndex(value, index))
                 return kRefused;
             long layer = index; // the stack reads a long
             (void)ui.SetBackboneData(msgSetActiveLayer, &ui, AddressOf(&layer));
             ui.Script(cidSelectSpecificLayer, index);
             return 0L;
         }},
        {cidSetSpecificLayerOpacity,
         [](CQK3UIManager& ui, int64_t v, gCCmdTarget*) { return tierlayers::ShowLayerPrompt(ui, v, false); }},
        {cidSetSpecificLayerName,
         [](CQK3UIManager& ui, int64_t v, gCCmdTarget*) { return tierlayers::ShowLayerPrompt(ui, v, true); }},
        {cidToggleSpecificLayerVisible,
         &tierlayers::SendProperty<cidToggleSpecificLayerVisible, msgLayerVisibility>, ETierValue::kLayerPropertyAt},
        {cidToggleSpecificLayerLocked, &tierlayers::SendProperty<cidToggleSpecificLayerLocked, msgLayerLock>,
         ETierValue::kLayerPropertyAt},
        {tierlayers::kRasteriseSpecificLayer, &tierlayers::SendIndex<tierlayers::kRasteriseSpecificLayer, msgConvertLayerToPaint>},
        {cidSetSpecificLayerBlend, &tierlayers::SendOperand<cidSetSpecificLayerBlend, msgLayerBlendMode>,
         ETierValue::kLayerOperandAt},
        {cidSetSpecificLayerBumpBlend,
         &tierlayers::SendOperand<cidSetSpecificLayerBumpBlend, msgLayerBumpBlendMode>, ETierValue::kLayerOperandAt},
        {tierlayers::kMoveSpecificLayer, &tierlayers::SendOperand<tierlayers::kMoveSpecificLayer, msgMoveLayer>, ETierValue::kLayerOperandAt},
        {cidSetSpecificLayerPaintLocked,
         &tierlayers::SendProperty<cidSetSpecificLayerPaintLocked, msgLayerPaintLock>, ETierValue::kLayerPropertyAt},
        {cidSetSpecificLayerPosLocked,
         &tierlayers::SendProperty<cidSetSpecificLayerPosLocked, msgLayerPositionLock>, ETierValue::kLayerPropertyAt},
        {cidSetSpecificLayerLockAll, &tierlayers::SendProperty<cidSetSpecificLayerLockAll, msgLayerLockAll>,
         ETierValue::kLayerPropertyAt},
        {tierlayers::kAddSpecificLayerToToolbox, &tierlayers::AddLayerToToolbox},
    };
    return {kRows, std::size(kRows)};
}
