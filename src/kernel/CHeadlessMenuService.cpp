/*
 * Keeps a tree of menu records behind untyped handles and passes openings and choices on to the
 * current menu manager. Items are addressed by position from 0, and most item methods go through
 * Item, whose null for a bad handle or position becomes a neutral answer or no change. A menu
 * belongs to the caller of NewMenu until SetItemSubmenu gives it to an item, which then destroys
 * it. PopUp runs a whole tracking pass: Open, the test's callback, then EndTracking.
 */
#include "CHeadlessMenuService.h"

#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"

namespace
{
// Looked up afresh at each use, and null while there is no UI manager, so callers must check it.
CQK3MenuManagerFace* MenuManager()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->m_pMenuManager : nullptr;
}

// The item's menu and position, searched depth first.
bool FindTag(CHeadlessMenuService::SMenu* menu, uint32_t tag, CHeadlessMenuService::SMenu*& owner)
{
    for (CHeadlessMenuService::SItem& item : menu->m_aItems)
    {
        // An item with a submenu never matches by its own tag: it is only a way down. With tag 5
        // on such an item and on an item inside it, the inner one is found.
        if (!item.m_fSeparator && item.m_nTag == tag && !item.m_pSubmenu)
        {
            // The owner is the menu that directly holds the item, which may lie deeper than the
            // one the search began with.
            owner = menu;
            return true;
        }
        if (item.m_pSubmenu && FindTag(item.m_pSubmenu.get(), tag, owner))
            return true;
    }
    return false;
}
} // namespace

CHeadlessMenuService::CHeadlessMenuService() = default;
CHeadlessMenuService::~CHeadlessMenuService() = default;

void* CHeadlessMenuService::NewMenu(const gCString& title, gCCmdTarget* handler, uint32_t menuID)
{
    auto* menu = new SMenu;
    menu->m_csTitle = title;
    menu->m_pHandler = handler;
    menu->m_nID = menuID;
    ++m_nLiveMenus;
    return menu;
}

void CHeadlessMenuService::DeleteMenu(void* menu)
{
    // The bar is a member of this service and not allocated by NewMenu, so it must not reach
    // delete.
    if (!menu || menu == &m_Bar)
        return;
    delete AsMenu(menu);
    --m_nLiveMenus;
}

uint32_t CHeadlessMenuService::MenuID(void* menu)
{
    return menu ? AsMenu(menu)->m_nID : 0;
}

gCCmdTarget* CHeadlessMenuService::MenuHandler(void* menu)
{
    return menu ? AsMenu(menu)->m_pHandler : nullptr;
}

// The pointer leads into the menu's vector, so adding or removing items there can leave it
// dangling; use it at once.
CHeadlessMenuService::SItem* CHeadlessMenuService::Item(void* menu, long index)
{
    if (!menu || index < 0 || index >= long(AsMenu(menu)->m_aItems.size()))
        return nullptr;
    return &AsMenu(menu)->m_aItems[size_t(index)];
}

long CHeadlessMenuService::ItemCount(void* menu)
{
    return menu ? long(AsMenu(menu)->m_aItems.size()) : 0;
}

bool CHeadlessMenuService::IsSeparator(void* menu, long index)
{
    SItem* item = Item(menu, index);
    return item && item->m_fSeparator;
}

uint32_t CHeadlessMenuService::ItemTag(void* menu, long index)
{
    SItem* item = Item(menu, index);
    return item ? item->m_nTag : 0;
}

gCString CHeadlessMenuService::ItemTitle(void* menu, long index)
{
    SItem* item = Item(menu, index);
    return item ? item->m_csTitle : gCString();
}

void* CHeadlessMenuService::ItemSubmenu(void* menu, long index)
{
    SItem* item = Item(menu, index);
    return item ? item->m_pSubmenu.get() : nullptr;
}

void CHeadlessMenuService::SetItem(void* menu, long index, bool separator, const gCString& title, uint32_t tag)
{
    if (!menu || index < 0)
        return;
    std::vector<SItem>& items = AsMenu(menu)->m_aItems;
    // The position just past the end appends and anything beyond is ignored: with 3 items, 3 adds
    // a fourth and 4 does nothing.
    if (index > long(items.size()))
        return;
    if (index == long(items.size()))
        items.emplace_back();
    SItem& item = items[size_t(index)];
    // A change of kind starts from a blank item, which drops the key text, submenu and marks.
    // Without one, only title and tag are replaced and the rest stays.
    if (item.m_fSeparator != separator)
    {
        // The submenu is destroyed with the old item contents, so it leaves the live count here.
        if (item.m_pSubmenu)
            --m_nLiveMenus;
        item = SItem();
        item.m_fSeparator = separator;
    }
    item.m_csTitle = separator ? gCString() : title;
    item.m_nTag = separator ? 0 : tag;
}

void CHeadlessMenuService::SetItemKeyText(void* menu, long index, const gCString& text)
{
    if (SItem* item = Item(menu, index))
        item->m_csKey = text;
}

gCString CHeadlessMenuService::ItemKeyText(void* menu, long index)
{
    SItem* item = Item(menu, index);
    return item ? item->m_csKey : gCString();
}

void CHeadlessMenuService::SetItemSubmenu(void* menu, long index, void* submenu)
{
    SItem* item = Item(menu, index);
    // Giving an item the submenu it already has must stop here, since the reset below would delete
    // the menu and keep pointing at it.
    if (!item || item->m_pSubmenu.get() == submenu)
        return;
    if (item->m_pSubmenu)
        --m_nLiveMenus;
    // The item takes ownership and its former submenu is destroyed; null just removes it. The new
    // one stays in the live count, as it still exists.
    item->m_pSubmenu.reset(AsMenu(submenu));
    // The submenu takes the item's title as it is now; a later SetItem does not carry a new title
    // over.
    if (submenu)
        AsMenu(submenu)->m_csTitle = item->m_csTitle;
}

void CHeadlessMenuService::SetItemEnabled(void* menu, long index, bool enabled)
{
    if (SItem* item = Item(menu, index))
        item->m_fEnabled = enabled;
}

bool CHeadlessMenuService::IsItemEnabled(void* menu, long index)
{
    SItem* item = Item(menu, index);
    return item && item->m_fEnabled;
}

void CHeadlessMenuService::SetItemChecked(void* menu, long index, bool checked)
{
    if (SItem* item = Item(menu, index))
        item->m_fChecked = checked;
}

bool CHeadlessMenuService::IsItemChecked(void* menu, long index)
{
    SItem* item = Item(menu, index);
    return item && item->m_fChecked;
}

void CHeadlessMenuService::RemoveAllItems(void* menu)
{
    if (!menu)
        return;
    // Clearing the vector destroys the submenus the items own, so they are counted off first.
    for (SItem& item : AsMenu(menu)->m_aItems)
        if (item.m_pSubmenu)
            --m_nLiveMenus;
    AsMenu(menu)->m_aItems.clear();
}

long CHeadlessMenuService::PopUp(void* menu)
{
    if (!menu || !m_fHasWindow)
        return 6;
    ++m_nPopUps;
    m_pLastPopUp = menu;
    Open(menu);
    if (m_fnWhileShown)
        m_fnWhileShown(menu);
    // Ends the pass only after the callback, so menus opened from it share the validation pass
    // this popup began.
    EndTracking();
    return 0;
}

void CHeadlessMenuService::Open(void* menu)
{
    CQK3MenuManagerFace* manager = MenuManager();
    if (!menu || !manager)
        return;
    SMenu* shown = AsMenu(menu);
    // This comes before the items are walked because the manager may change them while refreshing
    // the menu. The bar is not refreshed this way.
    if (shown != &m_Bar)
        (void)manager->UpdateMenuBeforeDisplay(long(shown->m_nID), menu);
    const long menuID = shown == &m_Bar ? -1 : long(shown->m_nID);
    for (SItem& item : shown->m_aItems)
    {
        if (item.m_fSeparator || item.m_pSubmenu)
            continue;
        // The flag stays set until EndTracking, so opening several menus in one pass clears the
        // custom data once. A menu holding only separators and submenus does not start a pass.
        if (!manager->m_fValidationPass)
        {
            manager->ClearCustomData();
            manager->m_fValidationPass = 1;
        }
        item.m_fChecked = manager->IsItemTicked(menuID, item.m_nTag) != 0;
        item.m_fEnabled = manager->IsItemDisabled(menuID, item.m_nTag) == 0;
    }
}

long CHeadlessMenuService::Choose(void* menu, uint32_t tag)
{
    SMenu* owner = nullptr;
    if (!menu || !FindTag(AsMenu(menu), tag, owner))
        return -1;
    CQK3MenuManagerFace* manager = MenuManager();
    // The id and handler come from the owner, not from the menu passed in: an item found in a
    // submenu with id 7 is sent with 7.
    return manager ? manager->HandleMenuMessage(owner->m_nID, long(tag), owner->m_pHandler) : 0;
}

void CHeadlessMenuService::EndTracking()
{
    if (CQK3MenuManagerFace* manager = MenuManager())
        manager->m_fValidationPass = 0;
}
