// Tier 1's layer commands: each finds the layer it acts on and hands it to
// its tier-2 command, or sends one request to the layer stack.
#include <cstdint>

#include "CQK3CommandRecords.h"
#include "CQK3MenuManager.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "MessageIds.h"

using namespace tiercommands;

namespace
{
constexpr uint32_t kAddNewLayer = 0xB2DFA053;
constexpr uint32_t kDeleteLayer = 0xB2DFA054;
constexpr uint32_t kClearLayer = 0xB2DFA055;
constexpr uint32_t kDuplicateLayer = 0xB2DFA056;
constexpr uint32_t kExportLayer = 0xB2DFA057;
constexpr uint32_t kExportLayerToChannels = 0xB2DFA058;
constexpr uint32_t kTransformLayer = 0xB2DFA059;
constexpr uint32_t kTransformAllLayers = 0xB2DFA05A;
constexpr uint32_t kMakeStencilFromLayer = 0xB2DFA05B;
constexpr uint32_t kMergeLayerDown = 0xB2DFA05C;
constexpr uint32_t kMergeAllLayers = 0xB2DFA05D;
constexpr uint32_t kEditPaperSettings = 0xB2DFA05E;
constexpr uint32_t kImportImageToLayer = 0xB2DFA05F;
constexpr uint32_t kCloseLayerGroup = 0xB2DFA060;
constexpr uint32_t kAddLayerGroup = 0xB2DFA061;
constexpr uint32_t kRevealCurrentLayer = 0xB2DFA062;
constexpr uint32_t kSetLayerOpacity = 0xB2DFA063;
constexpr uint32_t kSetLayerName = 0xB2DFA064;
constexpr uint32_t kSelectNextLayer = 0xB2DFA065;
constexpr uint32_t kSelectPreviousLayer = 0xB2DFA066;
constexpr uint32_t kToggleLayerVisibility = 0xB2DFA067;
constexpr uint32_t kToggleLayerLock = 0xB2DFA068;
constexpr uint32_t kTogglePaintLock = 0xB2DFA069;
constexpr uint32_t kTogglePositionLock = 0xB2DFA06A;
constexpr uint32_t kToggleLockAll = 0xB2DFA06B;

// The tier-2 commands they hand their layer to.
constexpr uint32_t kTransformSpecificLayer = 0xB2DFA16A;
constexpr uint32_t kCloseSpecificLayerGroup = 0xB2DFA16B;
constexpr uint32_t kRevealSpecificLayer = 0xB2DFA16D;
constexpr uint32_t kDeleteSpecificLayer = 0xB2DFA16E;
constexpr uint32_t kClearSpecificLayer = 0xB2DFA16F;
constexpr uint32_t kExportSpecificLayer = 0xB2DFA170;
constexpr uint32_t kExportSpecificLayerToChannels = 0xB2DFA171;
constexpr uint32_t kCreateStencilFromSpecificLayer = 0xB2DFA172;
constexpr uint32_t kMergeSpecificLayerDown = 0xB2DFA173;
constexpr uint32_t kDuplicateSpecificLayer = 0xB2DFA175;
constexpr uint32_t kLayerPaperSettingsForLayer = 0xB2DFA177;
constexpr uint32_t kSelectSpecificLayer = 0xB2DFA178;
constexpr uint32_t kSetSpecificLayerOpacity = 0xB2DFA179;
constexpr uint32_t kSetSpecificLayerName = 0xB2DFA17A;
constexpr uint32_t kToggleSpecificLayerVisible = 0xB2DFA17B;
constexpr uint32_t kToggleSpecificLayerLocked = 0xB2DFA17C;
constexpr uint32_t kSetSpecificLayerPaintLocked = 0xB2DFA181;
constexpr uint32_t kSetSpecificLayerPosLocked = 0xB2DFA182;
constexpr uint32_t kSetSpecificLayerLockAll = 0xB2DFA183;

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
        if (const CQK3MenuCustomData* popup = menus->GetCustomData(CQK3MenuManager::kLayerKey))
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
        {kDeleteLayer, &ForLayer<kDeleteSpecificLayer>},
        {kClearLayer, &ForLayer<kClearSpecificLayer>},
        {kDuplicateLayer, &ForLayer<kDuplicateSpecificLayer>},
        {kExportLayer, &ForLayer<kExportSpecificLayer>},
        {kExportLayerToChannels, &ForLayer<kExportSpecificLayerToChannels>},
        {kTransformLayer, &ForLayer<kTransformSpecificLayer>},
        {kTransformAllLayers, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(kTransformSpecificLayer, kEveryLayer, target); }},
        {kMakeStencilFromLayer, &ForLayer<kCreateStencilFromSpecificLayer>},
        {kMergeLayerDown, &ForLayer<kMergeSpecificLayerDown>},
        {kMergeAllLayers,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.SetBackboneData(msgMergeAllLayers, &ui, 0); // the stack tells what fails
             ui.Script(kMergeAllLayers);
             return 0L;
         }},
        {kEditPaperSettings, &ForLayer<kLayerPaperSettingsForLayer>},
        // No stream: the user is asked for an image.
        {kImportImageToLayer,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*) { return ui.DoLayerImport(nullptr); }},
        {kCloseLayerGroup, &ForLayer<kCloseSpecificLayerGroup>},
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
             return ui.ExecuteTier2Command(kRevealSpecificLayer, int64_t(CurrentLayer(ui)), target);
         }},
        {kSetLayerOpacity, &ForLayer<kSetSpecificLayerOpacity>},
        {kSetLayerName, &ForLayer<kSetSpecificLayerName>},
        {kSelectNextLayer, &ForLayer<kSelectSpecificLayer, 1>},
        {kSelectPreviousLayer, &ForLayer<kSelectSpecificLayer, -1>},
        {kToggleLayerVisibility, &ToggleProperty<msgLayerVisibility, kToggleSpecificLayerVisible>},
        {kToggleLayerLock, &ToggleProperty<msgLayerLock, kToggleSpecificLayerLocked>},
        {kTogglePaintLock, &ToggleProperty<msgLayerPaintLock, kSetSpecificLayerPaintLocked>},
        {kTogglePositionLock, &ToggleProperty<msgLayerPositionLock, kSetSpecificLayerPosLocked>},
        {kToggleLockAll, &ToggleProperty<msgLayerLockAll, kSetSpecificLayerLockAll>},
    };
    return {kRows, std::size(kRows)};
}
