// The toolbox panel's clicks and menus: a click activates, Alt-click
// removes, a right click opens the item's or swatch's menu, the menu
// button the panel menu; and what each menu entry does.
//
// A menu's choice may arrive after what the item stands for has gone (a
// layer deleted, a stencil or reference closed while the menu was open):
// every choice finds the object, the layer, the stencil or the reference
// again by the unique id the menu carries, and does nothing when it is gone.
#include <vector>

#include "CAppBase.h"
#include "CFrisketWidget.h"
#include "CQK2Reference.h"
#include "CQK3FrisketManager.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ReferenceManager.h"
#include "CQK3SwatchInfo.h"
#include "CQK3UIManagerFace.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxObject.h"
#include "CQK4ToolboxPanel.h"
#include "CTextList.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "ToolboxSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace toolboxpanelclicks
{
// Counts a handler of the panel for as long as it runs, so that widgets it
// removes are deleted only once it has returned.
class CHandlerScope
{
public:
    // The reference is to the panel's own m_nHandlerDepth, so scopes nest by counting. If a menu's
    // choice is handled while the handler that opened the menu is still running, the depth goes 1,
    // 2 and back to 1, and FreeDetached keeps the removed widgets until it is 0.
    explicit CHandlerScope(int& depth) : m_nDepth(depth) { ++m_nDepth; }
    // Leaving a scope only counts down and frees nothing. What was detached meanwhile waits for
    // the next FreeDetached call at depth 0, often the one at the top of the next handler.
    ~CHandlerScope() { --m_nDepth; }
    CHandlerScope(const CHandlerScope&) = delete;
    CHandlerScope& operator=(const CHandlerScope&) = delete;

private:
    int& m_nDepth;
};

// The text of an entry the panel adds: a command's name for the command
// ids, else the application's string; separators have none.
gCString EntryText(uint32_t id)
{
    // This test has to come first: kSeparatorCommand lies in the command range checked below and
    // would otherwise be looked up as a command name.
    if (id == CQK4ToolboxPanel::kSeparator || id == CQK4ToolboxPanel::kSeparatorCommand)
        return gCString();
    // The mask drops the low 12 bits, so 0xB2DFA15A gives 0xB2DFA000 and counts as a command,
    // while 0xB2D060B4 gives 0xB2D06000 and goes to the string table. A command whose localised
    // name is empty, or asked for without a UI manager, falls through to the table as well.
    if ((id & 0xFFFFF000u) == 0xB2DFA000u)
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        {
            const gCString name = ui->GetLocalisedStringForCommandID(long(id));
            if (!name.IsEmpty())
                return name;
        }
    return toolbox::TableText(id);
}

// Hands on the result of the list's Add; ShowPanelMenu stops appending at the first result that is
// not zero.
long Append(CTextList* list, uint32_t id)
{
    return list->Add(EntryText(id), int32_t(id));
}

// Tells by its last entry whether a shared list still has its initial form or was already
// extended. A null or empty list gives false. The stored id is cast back to unsigned because these
// ids have their top bit set and would be negative as int32_t.
bool EndsWith(const CTextList* list, uint32_t id)
{
    return list && list->GetCount() > 0 && uint32_t(list->ID(list->GetCount() - 1)) == id;
}

// Gives null without a UI manager or reference manager, for an id of 0 or less, and when the
// manager finds no such reference. Callers treat all of these alike, as a reference that is gone.
CQK2Reference* ReferenceOf(int64_t uid)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    auto* references = ui ? dynamic_cast<CQK3ReferenceManager*>(ui->ReferenceManager()) : nullptr;
    return references && uid > 0 ? references->ReferenceByUID(int32_t(uid)) : nullptr;
}

// Follows the same rule as ReferenceOf: null covers a missing manager, an id that is not positive
// and a stencil no longer found.
CFrisketWidget* StencilOf(int64_t uid)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    auto* stencils = ui ? dynamic_cast<CQK3FrisketManager*>(ui->FrisketManager()) : nullptr;
    return stencils && uid > 0 ? stencils->GetFrisketByUniqueID(uint32_t(uid)) : nullptr;
}
} // namespace toolboxpanelclicks

using toolboxpanelclicks::CHandlerScope;

// On failure the value is left as the caller set it, so callers preload a default and must check
// the result before relying on it.
bool CQK4ToolboxPanel::MenuValue(uint32_t key, int64_t& value) const
{
    CQK3MenuManagerFace* menus = MenuManager();
    const CQK3MenuCustomData* data = menus ? menus->GetCustomData(key) : nullptr;
    if (!data)
        return false;
    value = data->m_nValue;
    return true;
}

// The direction is decided by asking the toolbox now, not by the tick the menu showed, so a pin
// changed meanwhile is still toggled from its present state. A null object is accepted and does
// nothing, which lets callers pass a failed lookup straight in.
long CQK4ToolboxPanel::TogglePin(CQK4ToolboxObject* object)
{
    CQK4Toolbox* box = Box();
    if (!object || !box)
        return 0;
    return box->IsOnPinboard(object) ? object->RemoveFromPinboard() : object->PinToPinboard();
}

// --- Presses and clicks ---

long CQK4ToolboxPanel::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kMenuButtonID)
        return 0;
    // Must run before the scope below is opened: once the depth is above 0, FreeDetached returns
    // without freeing anything.
    FreeDetached();
    CHandlerScope scope(m_nHandlerDepth);
    (void)ShowPanelMenu(control->Root());
    return 2;
}

long CQK4ToolboxPanel::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    FreeDetached();
    CHandlerScope scope(m_nHandlerDepth);
    CWidget* widget = control ? control->Root() : nullptr;
    if (!widget)
        return 0;
    const CAppBase* app = CAppBase::m_pApp;
    // Read once for the whole click; only the swatch and item cases use it, to remove instead of
    // activate.
    const bool alt = app && app->IsAltKeyDown();
    switch (control->ID())
    {
    case kSwatchID:
    {
        CQK3SwatchManager* swatches = Swatches();
        const long uid = UIDOf(widget);
        CQK3SwatchInfo* swatch = swatches ? swatches->SwatchByUID(uid) : nullptr;
        if (!swatch)
            return 2;
        if (alt)
        {
            (void)swatches->RemoveSwatch(uid, -1, 1);
            return 2;
        }
        // A swatch without a colour leaves the current colour alone.
        if (swatch->m_pxColour.Value() == CQK3SwatchInfo::kNoColour)
            return 0;
        // Only red, green and blue: the current colour keeps its alpha.
        float rgb[3] = {float(double(swatch->m_pxColour.R()) / 255.0), float(double(swatch->m_pxColour.G()) / 255.0),
                        float(double(swatch->m_pxColour.B()) / 255.0)};
        (void)SetBackboneData(msgSetCurrentColour, this, toolbox::At(rgb));
        return 2;
    }
    // The plus widget and the add button send the same command and differ only in the target: the
    // panel itself here, none for the button.
    case kPlusID:
        (void)Command(kCmdAddLocalSwatch, 0, this);
        return 0;
    case kAddSwatchButtonID:
        (void)Command(kCmdAddLocalSwatch, 0, nullptr);
        return 0;
    case kItemID:
    {
        CQK4ToolboxObject* object = ObjectOfItem(widget);
        CQK4Toolbox* box = Box();
        if (!object || !box)
            return 0;
        if (alt)
            // Only the toolbox's object goes; the layer, preset or file it
            // stands for stays as it is.
            (void)box->RemoveUserObject(object->m_nUID, 1);
        else
            (void)object->ActivateUserObject();
        return 0;
    }
    case kPinButtonID:
        // The pin button sits on its item.
        for (CWidget* w = widget->Parent(); w; w = w->Parent())
            if (w->GetResourceID() == kItemID)
            {
                (void)TogglePin(ObjectOfItem(w));
                // Stops at the nearest item above the button, so one click toggles one pin at
                // most. If no ancestor is an item, nothing happens.
                break;
            }
        return 0;
    case kHeaderID:
        (void)ToggleBlockCollapsed(KindOf(widget), 1);
        return 0;
    default:
        return 0;
    }
}

long CQK4ToolboxPanel::HandleLocalButtonRightClick(CQK2Control* control, int64_t)
{
    FreeDetached();
    CHandlerScope scope(m_nHandlerDepth);
    if (!control || !control->Root())
        return 0;
    // Only swatches and items have a menu of their own. The plus widget is built like a swatch but
    // has its own id, so it ends in the default case.
    switch (control->ID())
    {
    case kSwatchID:
        return ShowSwatchMenu(control);
    case kItemID:
        return ShowItemMenu(control);
    default:
        return 0;
    }
}

// --- Showing the menus ---

long CQK4ToolboxPanel::ShowPanelMenu(CWidget* anchor)
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kPanelMenu;
    info.m_nMenuID = kPanelMenu;
    info.m_pAnchor = anchor;
    // The untouched list ends in kSeparator. After the additions its last entry is
    // kCmdSwatchesWithNames, so this test fails at the next opening and nothing is appended twice.
    // Appending another entry at the end must keep that property.
    if (CTextList* list = menus->MenuList(kPanelMenu); list && toolboxpanelclicks::EndsWith(list, kSeparator))
    {
        // Once a run: the shared list keeps what was appended.
        for (uint32_t id : {kCmdSaveToolbox, kCmdLoadToolbox, kSeparator, kCmdClearToolbox, kSeparator, kCmdToolboxHelp,
                            kCmdSwatchesWithNames})
            if (toolboxpanelclicks::Append(list, id))
                break;
        m_fPanelMenuExtended = true;
    }
    // The toolbox's help entry has nothing behind it here.
    info.m_aDisabled.push_back(kCmdToolboxHelp);
    // Without blocks there is nothing to fold or unfold.
    if (m_aBlocks.GetSize() == 0)
    {
        info.m_aDisabled.push_back(kItemExpandAll);
        info.m_aDisabled.push_back(kItemCollapseAll);
    }
    if (NamesShown())
        info.m_aTicked.push_back(kCmdSwatchesWithNames);
    return menus->DoPopupMenu(&info, this);
}

long CQK4ToolboxPanel::ShowSwatchMenu(CQK2Control* control)
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 2;
    // Taken before the menu opens and carried as its custom data; HandlePopupSelection finds the
    // swatch by this id, never by the widget.
    const long uid = UIDOf(control->Root());
    CQK3MenuInfo info;
    info.m_nTextListID = kSwatchMenuList;
    info.m_nMenuID = kSwatchMenu;
    info.m_pAnchor = control->Root();
    info.m_fOnlyTheseTicks = 1;
    // Renaming is offered only while the swatches show their names.
    if (!NamesShown())
        info.m_aDisabled.push_back(kItemRenameSwatch);
    if (CQK4Toolbox* box = Box(); box && box->IsSwatchOnBoard(uid))
        info.m_aTicked.push_back(kItemPin);
    info.m_aCustomData.push_back({kKeyObject, int64_t(uid)});
    (void)menus->DoPopupMenu(&info, this);
    return 2;
}

// Picks the menu by the object's kind: references and stencils get a list filled at each opening,
// layers a shared list extended once, and other kinds the plain object menu. Without the object,
// the menu manager or the toolbox no menu opens.
long CQK4ToolboxPanel::ShowItemMenu(CQK2Control* control)
{
    CWidget* item = control->Root();
    CQK4ToolboxObject* object = ObjectOfItem(item);
    CQK3MenuManagerFace* menus = MenuManager();
    CQK4Toolbox* box = Box();
    if (!object || !menus || !box)
        return 0;
    const uint32_t uid = object->m_nUID;
    const bool pinned = box->IsOnPinboard(object);
    CQK3MenuInfo info;
    info.m_pAnchor = item;
    info.m_aCustomData.push_back({kKeyObject, int64_t(uid)});
    // Filled only in the reference and stencil case, by the object itself; for the other kinds
    // both stay empty and the copying loops below add nothing.
    gCArray<long> ticked, greyed;
    switch (object->m_nType)
    {
    case CQK4ToolboxObject::kReference:
    case CQK4ToolboxObject::kStencil:
    {
        const bool reference = object->m_nType == CQK4ToolboxObject::kReference;
        // The id AddItem stored on the widget. It is resolved now, so that no menu opens for a
        // guide that has gone, and again when a choice arrives.
        const uint32_t guide = item->GetUserData(kDataGuide);
        void* target = reference ? static_cast<void*>(toolboxpanelclicks::ReferenceOf(guide))
                                 : static_cast<void*>(toolboxpanelclicks::StencilOf(guide));
        if (!target)
            return 0;
        const int32_t menuID = reference ? kReferenceMenu : kStencilMenu;
        // Emptied and filled again at each opening: the guide's own entries
        // follow its state.
        CTextList* list = menus->MenuList(menuID);
        // When the menu manager has no list for this id, the panel builds one and keeps it in a
        // member, because the menu info only points to it. Each such opening replaces the list
        // before.
        if (!list)
        {
            m_pGuideMenu = std::make_unique<CTextList>();
            m_pGuideMenu->SetResourceID(menuID);
            list = m_pGuideMenu.get();
        }
        (void)list->Clear();
        // The pin entry comes first for both kinds; only the stencil's head also has the remove
        // entry.
        const std::vector<uint32_t> head = reference ? std::vector<uint32_t>{kItemPin, kSeparatorCommand}
                                                     : std::vector<uint32_t>{kItemPin, kItemRemove, kSeparator};
        for (uint32_t id : head)
            (void)toolboxpanelclicks::Append(list, id);
        (void)object->AppendRightClickItems(list, &ticked, &greyed);
        (void)object->SetRightClickItemStates(&ticked, &greyed, target);
        info.m_aDisabled.push_back(kItemGuideGreyed);
        info.m_pTextList = list;
        info.m_nTextListID = menuID;
        info.m_nMenuID = menuID;
        info.m_aCustomData.push_back({kKeyTarget, int64_t(guide)});
        break;
    }
    case CQK4ToolboxObject::kLayer:
    {
        SLayerProp ask;
        ask.m_nUID = item->GetUserData(kDataGuide);
        // Preset to -1, so that a query nobody answers reads the same as a layer that no longer
        // exists, and no menu opens.
        ask.m_nValue = -1;
        (void)GetBackboneData(msgLayerIndexByUID, this, toolbox::At(&ask));
        if (ask.m_nValue == -1)
            return 2;
        CTextList* list = menus->MenuList(kLayerMenu);
        if (!list)
            return 0;
        // A closing separator marks the list as not yet extended. Inserting at 0 and then at 1
        // puts pin above remove, with the list's former first entry moved to place 2.
        if (toolboxpanelclicks::EndsWith(list, kSeparatorCommand) || toolboxpanelclicks::EndsWith(list, kSeparator))
        {
            // Once a run: the pin and remove entries first, the layer's own
            // entries after the list's.
            (void)list->Insert(0, toolboxpanelclicks::EntryText(kItemPin), int32_t(kItemPin));
            (void)list->Insert(1, toolboxpanelclicks::EntryText(kItemRemove), int32_t(kItemRemove));
            (void)object->AppendRightClickItems(list, nullptr, nullptr);
            m_fLayerMenuExtended = true;
        }
        info.m_aDisabled.push_back(kItemAddLayer);
        info.m_nTextListID = kLayerMenu;
        info.m_nMenuID = kLayerMenu;
        // Here the key carries the layer's index, whereas the reference and stencil menus store a
        // unique id under it. The meaning of the target therefore depends on the menu.
        info.m_aCustomData.push_back({kKeyTarget, ask.m_nValue});
        break;
    }
    default:
        info.m_nTextListID = kObjectMenu;
        info.m_nMenuID = kObjectMenu;
        break;
    }
    for (long k = 0; k < ticked.GetSize(); ++k)
        info.m_aTicked.push_back(uint32_t(ticked[k]));
    for (long k = 0; k < greyed.GetSize(); ++k)
        info.m_aDisabled.push_back(uint32_t(greyed[k]));
    if (pinned)
        info.m_aTicked.push_back(kItemPin);
    // The object may be gone once the menu returns: nothing of it is
    // touched from here on.
    object = nullptr;
    (void)menus->DoPopupMenu(&info, this);
    return 0;
}

// --- Choices ---

long CQK4ToolboxPanel::HandlePopupSelection(long menu, long entry)
{
    FreeDetached();
    CHandlerScope scope(m_nHandlerDepth);
    const uint32_t chosen = uint32_t(entry);
    // MenuValue leaves this at -1 when the menu has no such record, and a stored -1 also counts as
    // no object.
    int64_t uid = -1;
    const bool hasObject = MenuValue(kKeyObject, uid) && uid != -1;
    int64_t target = 0;
    const bool hasTarget = MenuValue(kKeyTarget, target);
    switch (menu)
    {
    case kLayerMenu:
    case kObjectMenu:
    case kReferenceMenu:
    case kStencilMenu:
    {
        CQK4Toolbox* box = Box();
        CQK4ToolboxObject* object = hasObject && box ? box->GetUserObjectWithID(uint32_t(uid)) : nullptr;
        if (chosen == kItemRemove)
        {
            if (object)
                (void)box->RemoveUserObject(object->m_nUID, 1);
            return 2;
        }
        if (chosen == kItemPin)
        {
            (void)TogglePin(object);
            return 2;
        }
        // Pin and remove are dealt with above because they need only the object. The plain object
        // menu carries no target, so its other entries end here.
        if (!hasTarget)
            return 2;
        // The guide's own entries go to the guide, found again by its id.
        if (menu == kReferenceMenu)
        {
            // The reference is given its own menu id in place of the panel's, along with the
            // unchanged entry.
            if (CQK2Reference* reference = toolboxpanelclicks::ReferenceOf(target))
                (void)reference->HandlePopupSelection(reference->MenuID(), entry);
        }
        else if (menu == kStencilMenu)
        {
            if (CFrisketWidget* stencil = toolboxpanelclicks::StencilOf(target))
                (void)stencil->HandlePopupSelection(stencil->MenuID(), entry);
        }
        return 2;
    }
    // The submenu's id is passed on unchanged, unlike the main stencil menu's, which is replaced
    // by the stencil's own.
    case kStencilSubMenus[0]:
    case kStencilSubMenus[1]:
        if (CFrisketWidget* stencil = hasTarget ? toolboxpanelclicks::StencilOf(target) : nullptr)
            (void)stencil->HandlePopupSelection(menu, entry);
        return 2;
    // ShowSwatchMenu sets different ids for the text list and the menu; a choice under either one
    // is handled here.
    case kSwatchMenuList:
    case kSwatchMenu:
        switch (chosen)
        {
        case kItemPin:
        {
            CQK4Toolbox* box = Box();
            if (!box || !hasObject)
                return 0;
            // Asked again at the time of the choice, so the swatch's present state decides between
            // pinning and unpinning.
            if (box->IsSwatchOnBoard(long(uid)))
                (void)box->UnpinSwatchFromBoard(long(uid));
            else
                (void)box->PinSwatchToBoard(long(uid), 1);
            return 2;
        }
        case kItemRenameSwatch:
            if (hasObject)
                (void)ShowEditForSwatch(long(uid), 1);
            return 2;
        case kItemDeleteSwatch:
            if (CQK3SwatchManager* swatches = hasObject ? Swatches() : nullptr)
                (void)swatches->RemoveSwatch(long(uid), -1, 1);
            Redraw();
            return 2;
        default:
            return 2;
        }
    case kPanelMenu:
        if (chosen == kItemExpandAll || chosen == kItemCollapseAll)
        {
            const bool collapse = chosen == kItemCollapseAll;
            // ToggleBlockCollapsed only flips, so blocks already in the wanted state must be left
            // out. Collapsing three blocks with flags 1, 0 and 0 lists the second and third;
            // toggling all three would have opened the first.
            std::vector<long> kinds;
            for (long k = 0; k < m_aBlocks.GetSize(); ++k)
                if ((m_aBlocks[k]->GetUserData(kDataCollapsed) != 0) != collapse)
                    kinds.push_back(KindOf(m_aBlocks[k]));
            // Each toggle restacks the blocks with redraw off; the single Redraw afterwards shows
            // the final state.
            for (long kind : kinds)
                (void)ToggleBlockCollapsed(kind, 0);
            Redraw();
        }
        return 2;
    default:
        return 2;
    }
}
