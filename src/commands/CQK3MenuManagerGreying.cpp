// Which items are greyed: asked each time a menu shows, and by the
// shortcut handler (menu id -1) before a key runs its command. The rules
// are tried in order; a rule names the menus it answers for and those whose
// question ends with it (the item enabled when its condition does not
// hold). Menu id -1 runs through every rule that answers for it.
#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "BackbonePayload.h"
#include "CLayerBase.h"
#include "CLayerGroupProperties.h"
#include "CQK3MenuManager.h"
#include "CQK3PanelStateManager.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK3SwatchManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CQK3UIManager.h"
#include "CQK4ToolboxFace.h"
#include "CScriptManagerFace.h"
#include "CToolBase.h"
#include "CVTLBackboneFace.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "MenuManagerSupport.h"

using menusupport::At;

namespace menugreying
{
// Layer requests and properties.
constexpr uint32_t kLayerCount = 0xFF001002;
constexpr uint32_t kCanDeleteLayer = 0xFF001024;
constexpr uint32_t kLayerIsEmpty = 0xFF001032;
constexpr uint32_t kLayerIsEditable = 0xFF001033;
constexpr uint32_t kLayerObject = 0xFF001035;
constexpr uint32_t kCanPaste = 0xFF001023;

// Items.
constexpr uint32_t kDeselectAll = 0xB2DFA118, kInvertSelection = 0xB2DFA11A;
constexpr uint32_t kLockedLayerMenuA = 0xB2DFA1F2, kLockedLayerMenuB = 0xB2DFA1F4;
constexpr uint32_t kShowInstalledPackages = 0xB2DFA147;
constexpr int32_t kInstalledPackagesPanel = 129300;
constexpr uint32_t kConvertTracing = 0xB2DFA0F7, kConvertTracingMenu = 0xB2DFA1F1;
constexpr uint32_t kResetTracingScale = 0xB2DFA0F8;
constexpr uint32_t kAddTraceToToolbox = 0xB2DFA15D, kAddTraceMenu = 0xB2DFA1F6;
constexpr uint32_t kHideStencils = 0xB2DFA102, kShowStencils = 0xB2DFA103, kRemoveStencils = 0xB2DFA104;
constexpr uint32_t kCreatePreset = 0xB2DFA10B;
constexpr uint32_t kExportGlobal = 0xB2DFA0D3, kClearGlobal = 0xB2DFA0D7, kGlobalToCollection = 0xB2DFA0E0;
constexpr uint32_t kExportLocal = 0xB2DFA0D4, kClearLocal = 0xB2DFA0D8, kLocalToCollection = 0xB2DFA0E1;
constexpr uint32_t kRecordScript = 0xB2DFA149, kLoadScript = 0xB2DFA14A;
constexpr uint32_t kFirstSymmetryItem = cidSymmetryMirror, kLastSymmetryItem = cidAllowAxisDrag;
constexpr uint32_t kRemoveSymmetryAxis = 0xB2DFA155;
constexpr uint32_t kSaveToolbox = 0xB2DFA15A, kClearToolbox = 0xB2DFA15C;
// A stencil's and a ruler's menu, and their item that keeps the stencil in
// the toolbox.
constexpr long kStencilItemMenu = 51200, kRulerItemMenu = 51201;
constexpr uint32_t kStencilToToolbox = 3000000691u;
// The canvas's own menu (a right click on the painting).
constexpr long kCanvasMenu = 100053;

bool In(uint32_t item, std::initializer_list<uint32_t> items)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// A rule: the menus it answers for (menu -1 too unless `local`), the menus
// whose question ends with it (0 ends each list), and its condition.
struct SRule
{
    long m_aMenus[5];
    long m_aEnds[3];
    bool m_fLocal;
    long (CQK3MenuManager::*m_pfnGreyed)(uint32_t item);
};

template <size_t N> bool Listed(long menu, const long (&menus)[N])
{
    for (long listed : menus)
        // Ids compare as the 32-bit words they are: a menu read from a
        // resource with the high bit set comes back negative.
        if (listed != 0 && uint32_t(listed) == uint32_t(menu))
            return true;
    return false;
}
} // namespace menugreying

long CQK3MenuManager::LayerCount()
{
    long count = 0;
    (void)GetBackboneData(menugreying::kLayerCount, this, At(&count)); // no painting: none
    return count;
}

bool CQK3MenuManager::LayerType(long layer, int32_t& type, int32_t& parent)
{
    CLayerGroupProperties record;
    record.m_nLayerIndex = int32_t(layer);
    if (GetBackboneData(msgLayerGroupProperties, this, At(&record)))
        return false;
    type = record.m_nLayerType;
    parent = record.m_nGroupParentIndex;
    return true;
}

long CQK3MenuManager::EditGreyed(uint32_t item)
{
    switch (item)
    {
    case cidUndo:
        return BackboneValue(msgCanUndo) == 0;
    case cidRedo:
        return BackboneValue(msgCanRedo) == 0;
    case cidPaste:
        return BackboneValue(menugreying::kCanPaste) == 0;
    case cidCropToSelection:
    case cidClear:
    case menugreying::kDeselectAll:
    case menugreying::kInvertSelection:
        return BackboneValue(msgHasSelection) == 0;
    default:
        return 0;
    }
}

long CQK3MenuManager::LayerGreyed(uint32_t item)
{
    if (!menugreying::In(item, {cidDeleteLayer, cidClearLayer, cidTransformLayer, cidMakeStencilFromLayer, cidMergeLayerDown, cidMergeAllLayers, cidEditPaperSettings,
                   cidSetLayerOpacity, menugreying::kLockedLayerMenuA, menugreying::kLockedLayerMenuB, cidCloseLayerGroup}))
        return 0;
    const long layer = RuleLayer();
    const auto set = [&](uint32_t property) { return LayerProperty(property, layer) != 0; };
    switch (item)
    {
    case cidDeleteLayer:
        return LayerCount() < 2 || !set(menugreying::kCanDeleteLayer);
    case cidClearLayer:
        return !set(menugreying::kLayerIsEditable);
    case cidTransformLayer:
        return set(msgLayerLockAll) || set(msgLayerPositionLock);
    case cidMakeStencilFromLayer:
        return LayerProperty(menugreying::kLayerIsEmpty, layer) == 1;
    case cidMergeLayerDown:
    {
        if (layer <= 0)
            return 1;
        int32_t type = -1, parent = -1;
        return !LayerType(layer - 1, type, parent) || (type != 0 && type != 4 && type != 5);
    }
    case cidMergeAllLayers:
        return LayerCount() < 2;
    case cidCloseLayerGroup:
    {
        int32_t type = -1, parent = -1;
        if (!LayerType(layer, type, parent) || type != 0)
            return 0;
        int32_t parentType = -1, grandparent = -1;
        return parent < 0 || !LayerType(parent, parentType, grandparent) || parentType != 1;
    }
    default: // the paper, the opacity and their menu-only items
        return set(msgLayerLockAll) || set(msgLayerPaintLock);
    }
}

long CQK3MenuManager::LayerPaneGreyed(uint32_t item)
{
    const long layer = RuleLayer();
    switch (item)
    {
    case cidToggleLayerLock:
        return LayerProperty(msgLayerLockAll, layer) != 0 || LayerProperty(msgLayerPaintLock, layer) != 0;
    case cidTogglePaintLock:
    case cidTogglePositionLock:
        return LayerProperty(msgLayerLockAll, layer) != 0;
    case menugreying::kShowInstalledPackages:
        return 1;
    default:
        return 0;
    }
}

long CQK3MenuManager::TracingGreyed(uint32_t item)
{
    if (!menugreying::In(item, {menugreying::kConvertTracing, menugreying::kConvertTracingMenu, menugreying::kResetTracingScale, menugreying::kAddTraceToToolbox, menugreying::kAddTraceMenu}))
        return 0;
    void* image = nullptr;
    (void)GetBackboneData(msgTracingImage, this, At(&image)); // none: null stays
    if (!image)
        return 1;
    if (item == menugreying::kResetTracingScale)
    {
        const int32_t mode = BackboneValue(msgTracingTransformMode);
        return mode != 3 && mode != 4;
    }
    if (item == menugreying::kConvertTracing || item == menugreying::kConvertTracingMenu)
    {
        long current = -1;
        (void)GetBackboneData(msgSetActiveLayer, this, At(&current)); // no painting: -1 stays
        SLayerProp lookup;
        lookup.m_nLayer = int32_t(current);
        (void)GetBackboneData(menugreying::kLayerObject, this, At(&lookup)); // unanswered: no layer
        const CLayerBase* layer = lookup.PointerValue<CLayerBase>();
        return !layer || layer->LayerType() != 0;
    }
    return 0;
}

long CQK3MenuManager::ReferenceGreyed(uint32_t item)
{
    if (!menugreying::In(item, {cidHideAllReferences, cidShowAllReferences, cidRemoveAllReferences}))
        return 0;
    const CQK3ReferenceManagerFace* references = m_pUI ? m_pUI->ReferenceManager() : nullptr;
    return references && references->ReferenceCount() == 0;
}

long CQK3MenuManager::StencilGreyed(uint32_t item)
{
    if (!menugreying::In(item, {menugreying::kHideStencils, menugreying::kShowStencils, menugreying::kRemoveStencils}))
        return 0;
    int32_t count = 0;
    (void)GetUIData(msgFrisketCount, this, At(&count)); // no stencil manager: none
    return count < 1;
}

long CQK3MenuManager::PresetGreyed(uint32_t item)
{
    if (item != menugreying::kCreatePreset)
        return 0;
    CToolBase* tool = nullptr;
    (void)GetBackboneData(msgCurrentTool, this, At(&tool)); // no tool: null stays
    return !tool || !tool->CanCreatePresets();
}

long CQK3MenuManager::SwatchGreyed(uint32_t item)
{
    const bool global = menugreying::In(item, {menugreying::kExportGlobal, menugreying::kClearGlobal, menugreying::kGlobalToCollection});
    if (!global && !menugreying::In(item, {menugreying::kExportLocal, menugreying::kClearLocal, menugreying::kLocalToCollection}))
        return 0;
    const CQK3SwatchManagerFace* swatches = m_pUI ? m_pUI->SwatchManager() : nullptr;
    return !swatches || swatches->SwatchCount(global ? 0 : 1) < 1;
}

long CQK3MenuManager::ScriptGreyed(uint32_t item)
{
    if (item != menugreying::kRecordScript && item != menugreying::kLoadScript)
        return 0;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (!backbone)
        return 1;
    const CScriptManagerFace* script = backbone->ScriptManager();
    const long state = script ? script->State() : 0;
    return state == 1 || state == 3;
}

long CQK3MenuManager::SymmetryGreyed(uint32_t item)
{
    if (item < menugreying::kFirstSymmetryItem || item > menugreying::kLastSymmetryItem)
        return 0;
    if (BackboneValue(msgSymmetryUse) == 0)
        return 1;
    if (item != menugreying::kRemoveSymmetryAxis)
        return 0;
    const int32_t axes = BackboneValue(msgSymmetrySegments);
    return axes < (BackboneValue(msgSymmetryKind) == 4 ? 3 : 2);
}

long CQK3MenuManager::ToolboxGreyed(uint32_t item)
{
    if (item != menugreying::kSaveToolbox && item != menugreying::kClearToolbox)
        return 0;
    const CQK4ToolboxFace* toolbox = m_pUI ? m_pUI->Toolbox() : nullptr;
    return toolbox && !toolbox->HasContent();
}

long CQK3MenuManager::StencilItemGreyed(uint32_t item)
{
    if (item != menugreying::kStencilToToolbox)
        return 0;
    const CQK4ToolboxFace* toolbox = m_pUI ? m_pUI->Toolbox() : nullptr;
    return !toolbox && !CQK4ToolboxFace::Installed();
}

long CQK3MenuManager::RecentFilesGreyed(uint32_t)
{
    return BackboneValue(msgRecentFileCount) < 1;
}

long CQK3MenuManager::FiltersGreyed(uint32_t)
{
    BackbonePayload::CPluginFilterStartInfo last;
    (void)GetBackboneData(msgApplyFilter, this, At(&last)); // none run: -1 stays
    return last.m_nFilterID == -1;
}

long CQK3MenuManager::PackagesGreyed(uint32_t item)
{
    // Live once the presets library has given the pane that lists them.
    return item == menugreying::kShowInstalledPackages && !CQK3UIManagerFace::PanelMaker(menugreying::kInstalledPackagesPanel);
}

long CQK3MenuManager::IsItemDisabled(long menuID, uint32_t itemID)
{
    // A modal pane holds the application's menus, whatever else holds.
    if (menuID == -1 || (menuID >= 100000 && menuID <= 100004))
    {
        const CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
        if (states && states->m_aModalPanes.GetSize() > 0)
            return 1;
    }
    // Only the popup being shown greys its ids: once it has closed they are
    // emptied, so a menu bar item or a shortcut is never held by a popup
    // that is gone.
    if (std::find(m_aPopupDisabled.begin(), m_aPopupDisabled.end(), itemID) != m_aPopupDisabled.end())
        return 1;

    static constexpr menugreying::SRule kRules[] = {
        {{100001}, {100001}, false, &CQK3MenuManager::EditGreyed},
        {{10057, 10058, 100006, 100030}, {100006, 100030}, false, &CQK3MenuManager::LayerGreyed},
        {{10056}, {10056}, true, &CQK3MenuManager::LayerPaneGreyed},
        {{100008}, {100008}, false, &CQK3MenuManager::TracingGreyed},
        {{100036}, {}, false, &CQK3MenuManager::ReferenceGreyed},
        {{100007}, {}, false, &CQK3MenuManager::StencilGreyed},
        {{100019}, {100019}, false, &CQK3MenuManager::PresetGreyed},
        {{100022, 100039, 100052}, {100022, 100052}, false, &CQK3MenuManager::SwatchGreyed},
        {{long(0xB2DFA148)}, {}, false, &CQK3MenuManager::ScriptGreyed},
        {{100050}, {}, false, &CQK3MenuManager::SymmetryGreyed},
        {{100051, 150557}, {150557}, false, &CQK3MenuManager::ToolboxGreyed},
        {{100011}, {}, true, &CQK3MenuManager::RecentFilesGreyed},
        {{100012}, {}, true, &CQK3MenuManager::FiltersGreyed},
        {{menugreying::kStencilItemMenu, menugreying::kRulerItemMenu}, {}, true, &CQK3MenuManager::StencilItemGreyed},
    };
    // The canvas's menu gathers commands of the Edit, Layer and Canvas
    // menus: its items are greyed by every rule, as a shortcut's are.
    const long rulesOf = menuID == menugreying::kCanvasMenu ? -1 : menuID;
    for (const menugreying::SRule& rule : kRules)
    {
        const bool asked = menugreying::Listed(rulesOf, rule.m_aMenus) || (rulesOf == -1 && !rule.m_fLocal);
        if (!asked)
            continue;
        if ((this->*rule.m_pfnGreyed)(itemID))
            return 1;
        if (menugreying::Listed(rulesOf, rule.m_aEnds))
            return 0;
    }
    return PackagesGreyed(itemID);
}
