// Tier 1's layer commands: each finds the layer it acts on and hands it to
// its tier-2 command, or sends one request to the layer stack.
#include <cstdint>

#include "CQK3CommandRecords.h"
#include "CQK3MenuManager.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CommandIds.h"
#include "MessageIds.h"

using namespace tiercommands;

namespace
{
constexpr uint32_t kAddNewLayer = 0xB2DFA053;
constexpr uint32_t kDuplicateLayer = 0xB2DFA056;
constexpr uint32_t kExportLayer = 0xB2DFA057;
constexpr uint32_t kExportLayerToChannels = 0xB2DFA058;
constexpr uint32_t kTransformAllLayers = 0xB2DFA05A;
constexpr uint32_t kImportImageToLayer = 0xB2DFA05F;
constexpr uint32_t kAddLayerGroup = 0xB2DFA061;
constexpr uint32_t kRevealCurrentLayer = 0xB2DFA062;
constexpr uint32_t kSelectNextLayer = 0xB2DFA065;
constexpr uint32_t kSelectPreviousLayer = 0xB2DFA066;
constexpr uint32_t kToggleLockAll = 0xB2DFA06B;
// The layers panel, which its command shows or puts away.
constexpr uint32_t kToggleLayerPanel = 0xB2DFA0AF;
constexpr long kLayerPanel = 113001;

// What the stack's add request makes: a paint layer, or a group.
constexpr int64_t kNewPaintLayer = -1;
constexpr int64_t kNewLayerGroup = 2;
// Every layer of the painting, for the transform.
constexpr int64_t kEveryLayer = -1;

// The layer a command acts on: the layer of the layer popup whose item is
// being chosen, else the current one. The popup's record holds the layer
// it opened on; one that names no 32-bit index (or -1, no layer) leaves
// the current layer to answer, rather than a wrapped index.
long LayerIndex(CQK3UIManager& ui)
{
    if (auto* menus = dynamic_cast<CQK3MenuManager*>(ui.m_pMenuManager))
        if (const CQK3MenuCustomData* popup = menus->GetCustomData(cidLayerKey))
            if (int32_t layer = 0; popup->m_nValue != -1 && AsIndex(popup->m_nValue, layer))
                return layer;
    return CurrentLayer(ui);
}

// The commands that hand the layer (moved by Offset) to their tier-2
// command.
template <uint32_t Command, long Offset = 0>
long ForLayer(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    return ui.ExecuteTier2Command(Command, int64_t(LayerIndex(ui)) + Offset, target);
}

// The toggles: the layer's present state, asked of the stack, turned over
// (any value but 0 goes to 0) and handed to the tier-2 command in the
// property record.
template <uint32_t Query, uint32_t Command>
long ToggleProperty(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    SLayerPropertyRecord property;
    property.m_nLayer = int32_t(LayerIndex(ui));
    // Unanswered (no painting), the value stays 0.
    (void)ui.GetBackboneData(Query, &ui, AddressOf(&property));
    property.SetRealValue(property.RealValue() == 0.0f ? 1.0f : 0.0f);
    return ui.ExecuteTier2Command(Command, AddressOf(&property), target);
}
} // namespace

CQK3UIManager::STierTable CQK3UIManager::Tier1LayerCommands()
{
    static constexpr STierHandler kRows[] = {
        {kAddNewLayer,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.SetBackboneData(msgLayerListChanged, &ui,
                                      kNewPaintLayer); // the stack adds it
             ui.Script(kAddNewLayer);
             return 0L;
         }},
        {cidDeleteLayer, &ForLayer<cidDeleteSpecificLayer>},
        {kToggleLayerPanel,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         {
             // A panel that cannot be made or shown is told to the user by
             // ShowPanel; the command has done its part.
             (void)ui.ShowPanel(kLayerPanel, 0, target, 1, 1, nullptr);
             return 0L;
         }},
        {cidClearLayer, &ForLayer<cidClearSpecificLayer>},
        {kDuplicateLayer, &ForLayer<cidDuplicateSpecificLayer>},
        {kExportLayer, &ForLayer<cidExportSpecificLayer>},
        {kExportLayerToChannels, &ForLayer<cidExportSpecificLayerToChannels>},
        {cidTransformLayer, &ForLayer<cidTransformSpecificLayer>},
        {kTransformAllLayers, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(cidTransformSpecificLayer, kEveryLayer, target); }},
        {cidMakeStencilFromLayer, &ForLayer<cidCreateStencilFromSpecificLayer>},
        {cidMergeLayerDown, &ForLayer<cidMergeSpecificLayerDown>},
        {cidMergeAllLayers, &SendAndRecord<cidMergeAllLayers, msgMergeAllLayers, EAbout::kManager>},
        {cidEditPaperSettings, &ForLayer<cidLayerPaperSettingsForLayer>},
        // No stream: the user is asked for an image.
        {kImportImageToLayer,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.DoLayerImport(nullptr); }},
        {cidCloseLayerGroup, &ForLayer<cidCloseSpecificLayerGroup>},
        {kAddLayerGroup,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             const long r = ui.SetBackboneData(msgLayerListChanged, &ui, kNewLayerGroup);
             if (!r)
                 ui.Script(kAddLayerGroup);
             return r;
         }},
        // The current layer, whichever layer a popup opened on.
        {kRevealCurrentLayer,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget* target) {
             return ui.ExecuteTier2Command(cidRevealSpecificLayer, int64_t(CurrentLayer(ui)), target);
         }},
        {cidSetLayerOpacity, &ForLayer<cidSetSpecificLayerOpacity>},
        {cidSetLayerName, &ForLayer<cidSetSpecificLayerName>},
        {kSelectNextLayer, &ForLayer<cidSelectSpecificLayer, 1>},
        {kSelectPreviousLayer, &ForLayer<cidSelectSpecificLayer, -1>},
        {cidToggleLayerVisibility, &ToggleProperty<msgLayerVisibility, cidToggleSpecificLayerVisible>},
        {cidToggleLayerLock, &ToggleProperty<msgLayerLock, cidToggleSpecificLayerLocked>},
        {cidTogglePaintLock, &ToggleProperty<msgLayerPaintLock, cidSetSpecificLayerPaintLocked>},
        {cidTogglePositionLock, &ToggleProperty<msgLayerPositionLock, cidSetSpecificLayerPosLocked>},
        {kToggleLockAll, &ToggleProperty<msgLayerLockAll, cidSetSpecificLayerLockAll>},
    };
    return {kRows, std::size(kRows)};
}
