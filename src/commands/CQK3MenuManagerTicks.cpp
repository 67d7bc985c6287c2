// Which items show a tick: asked each time a menu shows, never stored.
#include <algorithm>
#include <cstdint>

#include "CQK2CursorManager.h"
#include "CQK3MenuManager.h"
#include "CQK3PaneFace.h"
#include "CQK3PanelStateManager.h"
#include "CQK3PodManager.h"
#include "CQK3UIManager.h"
#include "CToolBase.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "MenuManagerSupport.h"

using menusupport::At;

namespace menuticks
{
// Asked through BackboneValue by number, just as the msg requests are; a nonzero answer ticks
// kToggleSymmetryUI.
constexpr uint32_t kSymmetryUIShown = 0xFF00116C;
// The pickers' styles as the preferences keep them (a value outside 0..6
// reads as 2).
constexpr uint32_t kColourPodPickerRecord = 0xFF003F85;
constexpr long kDefaultPickerStyle = 2;

// One row ties a menu item to the layer property whose nonzero value ticks it.
struct SItemRequest
{
    uint32_t m_nItem;
    uint32_t m_nRequest;
};
// The layer pane's lock items and the layer properties they show.
constexpr SItemRequest kLockItems[] = {
    {cidToggleLayerLock, msgLayerLock},
    {cidTogglePaintLock, msgLayerPaintLock},
    {cidTogglePositionLock, msgLayerPositionLock},
    {0xB2DFA06B, msgLayerLockAll}, // Toggle Lock All
};

// The meaning of m_nPanel depends on the table: a panel or pod id in the pane, corner and pod
// tables, but a mode from 0 to 4 in kTracingScaleItems, where it is compared with the backbone's
// answer.
struct SItemPanel
{
    uint32_t m_nItem;
    long m_nPanel;
};
// The pane toggles and the panes they show.
constexpr SItemPanel kPaneItems[] = {
    {0xB2DFA0AB, 122000}, {0xB2DFA0AC, 150850}, {0xB2DFA0AD, 124300}, {0xB2DFA0AF, 113001},
    {0xB2DFA0B0, 119001}, {0xB2DFA0B1, 118601}, {0xB2DFA0B2, 150200}, {0xB2DFA0B3, 112160},
    {0xB2DFA0B4, 124200}, {0xB2DFA0B5, 124100}, {0xB2DFA0B6, 124000}, {0xB2DFA0B9, 140250},
    {0xB2DFA0BB, 128000}, {0xB2DFA14B, 129700}, {0xB2DFA159, 150550},
};
// The corner panels the pod manager keeps.
constexpr SItemPanel kCornerItems[] = {{0xB2DFA0BE, 109200}, {0xB2DFA0BF, 122300}, {0xB2DFA0C0, 109100}};
// The pod toggles and their pods.
constexpr SItemPanel kPodItems[] = {
    {0xB2DFA13A, 109021}, {0xB2DFA13B, 109020}, {0xB2DFA13C, 109022}, {0xB2DFA13D, 109023},
    {0xB2DFA13E, 109036}, {0xB2DFA13F, 109035}, {0xB2DFA140, 109032}, {0xB2DFA141, 109030},
};
// The tracing scale items and the mode each stands for.
constexpr SItemPanel kTracingScaleItems[] = {
    {0xB2DFA0FA, 0}, {0xB2DFA0FC, 1}, {0xB2DFA0FD, 2}, {0xB2DFA0F9, 3}, {0xB2DFA0FB, 4},
};

// Kept out of kPaneItems because its tick comes from a flag of the panel state manager, not from a
// pane being visible.
constexpr uint32_t kToggleClearCanvas = 0xB2DFA0AE;
// The tool commands are tested as one range, so a tool command whose id falls outside these two
// ends gets no tick in the tools menu.
constexpr uint32_t kFirstToolCommand = cidOilBrush;
constexpr uint32_t kLastToolCommand = cidCloner;
constexpr uint32_t kToggleAutoTrace = 0xB2DFA0F3;
constexpr uint32_t kToggleTraceVisibility = 0xB2DFA0F4;
// The same id and panel as a row of kPaneItems; change both together, or the colour menus and the
// window menu will disagree about the swatch pane.
constexpr uint32_t kToggleSwatchPanel = 0xB2DFA0B0;
constexpr long kSwatchPanel = 119001;
constexpr uint32_t kFirstPickerCommand = cidUseHLSPicker;
constexpr uint32_t kLastPickerCommand = cidUseTintTonePicker;
constexpr uint32_t kToggleRealBlending = 0xB2DFA0CC;
constexpr uint32_t kSwatchesWithNames = 0xB2DFA0D9;
constexpr uint32_t kToggleSymmetry = 0xB2DFA14E;
constexpr uint32_t kSymmetryRotate = 0xB2DFA150;
constexpr uint32_t kToggleSymmetryUI = 0xB2DFA156;
constexpr uint32_t kFirstCursorStyle = 0xB2DFA124; // precise, outline, tool
constexpr uint32_t kToggleFadeCursors = 0xB2DFA127;
constexpr uint32_t kToggleMagnifyCursor = 0xB2DFA128;

// Menus by id.
constexpr long kLayerPaneMenu = 10056;
constexpr long kLayerMenus[] = {10057, 10058, 100006, 100030};
constexpr long kWindowMenu = 100003;
// The cast turns negative where long has 32 bits, so a menu id must reach IsItemTicked converted
// the same way for the comparison to match.
constexpr long kPanelMenu = long(0xB2DFA0A3);
constexpr long kCanvasContextMenu = 100053;
constexpr long kToolsMenu = 100005;
constexpr long kTracingMenus[] = {100008, 100020};
constexpr long kColourMenus[] = {100009, 100022, 100024, 100031, 100039, 100052};
// Also listed in kColourMenus, which is what brings this menu to the picker test; there it selects
// a different source for the style.
constexpr long kPreciseColourMenu = 100031;
constexpr long kPodsMenu = 100042;
constexpr long kSymmetryMenu = 100050;
constexpr long kCursorMenu = long(0xB2DFA123);
// The stylus input menus, one per input type; the preset manager acts on
// their choices.
constexpr long kFirstInputMenu = long(0xB2D05EA2);
// The input menus are matched as a range of four consecutive ids. Both ends go through the same
// cast, so their order holds even where long is 32 bits and they are negative.
constexpr long kLastInputMenu = long(0xB2D05EA5);

template <class T, size_t N> bool Contains(const T (&table)[N], long value)
{
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// Returns the first row for the item, or null when the table has none. The pointer is into the
// table itself, so it stays valid and nobody frees it.
template <size_t N> const SItemPanel* Find(const SItemPanel (&table)[N], uint32_t item)
{
    for (const SItemPanel& row : table)
        if (row.m_nItem == item)
            return &row;
    return nullptr;
}

// False without a UI manager or when it gives no such pane, so an item whose pane is missing shows
// as unticked.
bool PaneShows(CQK3UIManager* ui, long panel)
{
    CQK3PaneFace* pane = ui ? ui->GetPanel(panel, nullptr, 0, nullptr) : nullptr;
    return pane && pane->Visible();
}
} // namespace menuticks

// The answer is written into a local through its address, so only requests answered with 32 bits
// may be asked here. Zero also stands for no answer: most callers then show no tick, but the
// tracing scale item for mode 0 does get one.
int32_t CQK3MenuManager::BackboneValue(uint32_t request)
{
    int32_t value = 0;
    (void)GetBackboneData(request, this, At(&value)); // unanswered: 0
    return value;
}

// The same structure carries the layer in and the value out, so m_nLayer must be set before the
// request is made.
int64_t CQK3MenuManager::LayerProperty(uint32_t request, long layer)
{
    SLayerProp property;
    property.m_nLayer = int32_t(layer);
    (void)GetBackboneData(request, this, At(&property)); // unanswered: 0
    return property.m_nValue;
}

long CQK3MenuManager::InputEffectTicked(uint32_t itemID)
{
    // The item names an input type plus 1 in its high half and an entry of
    // that input's list plus 1 in its low half, as the choice reads it.
    CToolBase* tool = nullptr;
    (void)GetBackboneData(msgCurrentTool, this, At(&tool)); // no tool: null stays
    // For example, item 0x00020003 has 2 in its high half and 3 in its low half: input type 1,
    // entry 2. A high half of 0 gives type -1, which the next test turns down.
    const long inputType = long(itemID >> 16) - 1;
    if (!tool || inputType < 0 || inputType >= CToolBase::kInputTypeCount)
        return 0;
    const gCArray<CToolBase::CStylusInputEffect>& effects = tool->m_aInputEffects[inputType];
    // Must come before the clamp: with an empty list the upper bound would be -1, below the lower
    // bound, which std::clamp does not allow.
    if (effects.IsEmpty())
        return 0;
    // An entry number out of range is pulled to the nearest entry instead of being refused: with 4
    // effects, a low half of 9 gives index 3, and a low half of 0 gives index 0.
    const long index = std::clamp(long(itemID & 0xFFFF) - 1, 0L, effects.GetSize() - 1);
    return effects[index].m_rAmount != 0.0f;
}

// The popup's state is asked first, then the menu id picks one block. Each block returns for all
// its items, so an item is judged by the rules of the menu it sits in and the order of the blocks
// matters only where menu ids overlap. The popup list is searched without looking at m_fPopupOpen,
// so ids left in it after a popup closes would stay ticked.
long CQK3MenuManager::IsItemTicked(long menuID, uint32_t itemID)
{
    // While a popup shows, the ids it ticks are ticked in any of its menus;
    // a popup that names its ticks alone ticks nothing else.
    if (std::find(m_aPopupTicked.begin(), m_aPopupTicked.end(), itemID) != m_aPopupTicked.end())
        return 1;
    if (m_fPopupOpen && m_fOnlyTheseTicks)
        return 0;

    if (menuID == menuticks::kLayerPaneMenu)
    {
        for (const menuticks::SItemRequest& row : menuticks::kLockItems)
            if (row.m_nItem == itemID)
                return LayerProperty(row.m_nRequest, RuleLayer()) != 0;
        return 0;
    }
    // The item is compared first, so the other items of these menus cost no backbone request.
    if (menuticks::Contains(menuticks::kLayerMenus, menuID))
        return itemID == cidToggleLayerVisibility && LayerProperty(msgLayerVisibility, RuleLayer()) != 0;
    if (menuID == menuticks::kWindowMenu || menuID == menuticks::kPanelMenu || menuID == menuticks::kCanvasContextMenu)
    {
        if (itemID == menuticks::kToggleClearCanvas)
        {
            const CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
            return states && states->m_fClearCanvas;
        }
        // The canvas context menu shares just the clear canvas toggle with the other two; the pane
        // rows below are for the window and panel menus.
        if (menuID == menuticks::kCanvasContextMenu)
            return 0;
        if (const menuticks::SItemPanel* row = menuticks::Find(menuticks::kPaneItems, itemID))
            return menuticks::PaneShows(m_pUI, row->m_nPanel);
        // Corner panels are asked of the pod manager instead of the UI manager, hence their own
        // table.
        if (const menuticks::SItemPanel* row = menuticks::Find(menuticks::kCornerItems, itemID))
        {
            CQK3PodManager* pods = CQK3PodManager::Current();
            return pods && pods->IsPanelVisible(row->m_nPanel);
        }
        return 0;
    }
    if (menuID == menuticks::kToolsMenu)
    {
        // cidRotate and cidScale are taken out by name, so they get no tick here even while such a
        // tool is current.
        if (itemID < menuticks::kFirstToolCommand || itemID > menuticks::kLastToolCommand || itemID == cidRotate || itemID == cidScale)
            return 0;
        int32_t toolType = -1;
        (void)GetBackboneData(msgCurrentToolType, this, At(&toolType)); // no tool: -1 stays
        return CQK3UIManager::ToolCommandFromToolID(toolType) == long(itemID);
    }
    if (menuticks::Contains(menuticks::kTracingMenus, menuID))
    {
        if (itemID == menuticks::kToggleAutoTrace)
            return BackboneValue(msgTracingAutoTrace) != 0;
        if (itemID == menuticks::kToggleTraceVisibility)
            return BackboneValue(msgTracingVisibility) != 0;
        // The modes are compared by value, so at most one scale item is ticked at a time.
        if (const menuticks::SItemPanel* row = menuticks::Find(menuticks::kTracingScaleItems, itemID))
            return BackboneValue(msgTracingTransformMode) == row->m_nPanel;
        return 0;
    }
    if (menuticks::Contains(menuticks::kColourMenus, menuID))
    {
        if (itemID == menuticks::kToggleSwatchPanel)
            return menuticks::PaneShows(m_pUI, menuticks::kSwatchPanel);
        if (const menuticks::SItemPanel* row = menuticks::Find(menuticks::kPaneItems, itemID))
            return menuticks::PaneShows(m_pUI, row->m_nPanel);
        // The command is translated to a picker style and compared with the style in use, so the
        // range must hold only commands that GetColourPickerForCommand knows.
        if (itemID >= menuticks::kFirstPickerCommand && itemID <= menuticks::kLastPickerCommand)
        {
            // The precise panes' type is the UI manager's own, kept with the
            // interface state, not in the settings store.
            long style = menuticks::kDefaultPickerStyle;
            if (m_pUI)
                style = menuID == menuticks::kPreciseColourMenu
                            ? m_pUI->PrecisePickerStyle()
                            : m_pUI->PersistedLong(menuticks::kColourPodPickerRecord, menuticks::kDefaultPickerStyle, nullptr);
            // A stored 9, say, becomes 2, so the menu still ticks the default picker. Without a UI
            // manager the style is 2 from the start.
            if (style < 0 || style > 6)
                style = menuticks::kDefaultPickerStyle;
            return CQK3UIManager::GetColourPickerForCommand(itemID) == style;
        }
        if (itemID == menuticks::kToggleRealBlending)
            return BackboneValue(msgRealBlending) != 0;
        if (itemID == menuticks::kSwatchesWithNames)
        {
            // Asked of the interface, not the backbone, so BackboneValue cannot serve here.
            int32_t mode = 0;
            (void)GetUIData(msgSwatchDisplayMode, this, At(&mode)); // unanswered: without names
            return mode != 0;
        }
        return 0;
    }
    // Matched as a range: a further blend list menu is answered here only if its id lies between
    // these two.
    if (menuID >= kBlendList && menuID <= kBlendListSticker)
    {
        const bool bump = menuID == kBumpBlendList;
        const uint32_t first = bump ? kFirstBumpItem : kFirstBlendItem;
        // Mode 27 is never the answer of a layer's mode: only a popup ticks it.
        const uint32_t last = bump ? kFirstBumpItem + 2 : kFirstBlendItem + 26;
        if (itemID < first || itemID > last)
            return 0;
        // The item id is itself the blend mode's value, so it is compared without an offset; the
        // ids and the layer's stored modes must keep the same numbering.
        return LayerProperty(bump ? msgLayerBumpBlendMode : msgLayerBlendMode, RuleLayer()) == int64_t(itemID);
    }
    if (menuID == menuticks::kPodsMenu)
    {
        const menuticks::SItemPanel* row = menuticks::Find(menuticks::kPodItems, itemID);
        CQK3PodManager* pods = CQK3PodManager::Current();
        // The pod manager is asked whether the pod is hidden, so the answer is negated; the row
        // and manager tests come first so that an unknown item or a missing manager does not count
        // as shown.
        return row && pods && !pods->IsPodHidden(row->m_nPanel);
    }
    if (menuID == menuticks::kSymmetryMenu)
    {
        switch (itemID)
        {
        case menuticks::kToggleSymmetry:
            return BackboneValue(msgSymmetryUse) != 0;
        case cidSymmetryMirror:
            // Mirror and rotate read the same kind, 4 or 3, so they cannot both be ticked. Neither
            // looks at msgSymmetryUse: the kind keeps its tick while symmetry is off.
            return BackboneValue(msgSymmetryKind) == 4;
        case menuticks::kSymmetryRotate:
            return BackboneValue(msgSymmetryKind) == 3;
        case menuticks::kToggleSymmetryUI:
            return BackboneValue(menuticks::kSymmetryUIShown) != 0;
        case cidAllowAxisDrag:
            return BackboneValue(msgSymmetryAxisDrag) != 0;
        default:
            return 0;
        }
    }
    if (menuID == menuticks::kCursorMenu)
    {
        // A dynamic_cast of null gives null, so the one test below covers no UI manager, no cursor
        // manager and a cursor manager of another class.
        auto* cursors = dynamic_cast<CQK2CursorManager*>(m_pUI ? m_pUI->CursorManager() : nullptr);
        if (!cursors)
            return 0;
        // The three style ids must stay consecutive and in the order of the style values:
        // 0xB2DFA125 less 0xB2DFA124 is 1, so that item is ticked while m_nCursorStyle is 1.
        if (itemID >= menuticks::kFirstCursorStyle && itemID < menuticks::kFirstCursorStyle + 3)
            return cursors->m_nCursorStyle == int32_t(itemID - menuticks::kFirstCursorStyle);
        if (itemID == menuticks::kToggleFadeCursors)
            return cursors->m_fFadeToolCursors != 0;
        if (itemID == menuticks::kToggleMagnifyCursor)
            return cursors->m_fMagnifyPreciseCursor != 0;
        return 0;
    }
    if (menuID >= menuticks::kFirstInputMenu && menuID <= menuticks::kLastInputMenu)
        return InputEffectTicked(itemID);
    // Reached for menus that no block above claimed; there the canvas lighting item is the only
    // one that can be ticked.
    return itemID == cidSetCanvasLightingState && BackboneValue(msgCanvasLighting) != 0;
}
