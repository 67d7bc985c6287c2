#pragma once
#include <cstdint>

#include "gCString.h"

class gCCmdTarget;

// The platform's menus as the command system builds them: the application's
// menu bar and menus of items, each menu carrying the framework's menu id
// and the command target that handles its items, each item its tag (a
// command id or an id its menu defines), a title, a key text, an enabled
// state, a tick and an optional submenu. Menus are opaque handles; a
// submenu given to an item belongs to it from then on and goes with it.
//
// Items are validated and chosen through the application's menu manager
// (CQK3MenuManagerFace) as the menu shows: the service only holds them.
// Current() never answers null: until a platform service is installed it
// is a built-in headless one that records menus (CHeadlessMenuService).
// Main thread only.
class CMenuService
{
public:
    virtual ~CMenuService();

    // The application's menu bar; null while there is no main window.
    virtual void* MenuBar() = 0;
    // A new, empty menu; the caller deletes it (DeleteMenu) unless it is
    // given to an item as its submenu.
    virtual void* NewMenu(const gCString& title, gCCmdTarget* handler, uint32_t menuID) = 0;
    virtual void DeleteMenu(void* menu) = 0;
    // The menu's id and handler; 0 and null for the menu bar.
    virtual uint32_t MenuID(void* menu) = 0;
    virtual gCCmdTarget* MenuHandler(void* menu) = 0;

    // --- Items, by position from 0 ---
    virtual long ItemCount(void* menu) = 0;
    virtual bool IsSeparator(void* menu, long index) = 0;
    virtual uint32_t ItemTag(void* menu, long index) = 0;
    virtual gCString ItemTitle(void* menu, long index) = 0;
    // The submenu of the item; null when it has none.
    virtual void* ItemSubmenu(void* menu, long index) = 0;
    // The item at the position becomes one of the kind with the title and
    // tag: an item of the same kind is kept and changed, one of the other
    // kind replaced; at the position one past the last a new item is
    // appended. A separator's title and tag mean nothing. Positions
    // further on are ignored.
    virtual void SetItem(void* menu, long index, bool separator, const gCString& title, uint32_t tag) = 0;
    // The key the item shows beside its title ("Ctrl+Z"); only shown, no
    // key is bound by it. Empty: none.
    virtual void SetItemKeyText(void* menu, long index, const gCString& text) = 0;
    virtual gCString ItemKeyText(void* menu, long index) = 0;
    // The item opens the submenu, titled as the item; the submenu belongs
    // to the item from now on (an earlier one goes).
    virtual void SetItemSubmenu(void* menu, long index, void* submenu) = 0;
    virtual void SetItemEnabled(void* menu, long index, bool enabled) = 0;
    virtual bool IsItemEnabled(void* menu, long index) = 0;
    virtual void SetItemChecked(void* menu, long index, bool checked) = 0;
    virtual bool IsItemChecked(void* menu, long index) = 0;
    // Removes every item (their submenus with them).
    virtual void RemoveAllItems(void* menu) = 0;

    // Between a hold and its release the bar's changes reach its window as
    // one, at the last release: a bar filled item by item is measured and
    // given its room once it is whole, not once for every item. Holds nest.
    virtual void HoldBarChanges() {}
    virtual void ReleaseBarChanges() {}
    // A hold for the time of a scope.
    class CBarChangesHeld
    {
    public:
        explicit CBarChangesHeld(CMenuService& menus) : m_Menus(menus) { m_Menus.HoldBarChanges(); }
        ~CBarChangesHeld() { m_Menus.ReleaseBarChanges(); }
        CBarChangesHeld(const CBarChangesHeld&) = delete;
        CBarChangesHeld& operator=(const CBarChangesHeld&) = delete;

    private:
        CMenuService& m_Menus;
    };

    // Shows the menu at the pointer over the application's main window and
    // returns when it has closed: a chosen item has by then reached the
    // menu manager. 0; 6 without a menu or a window to show it in.
    [[nodiscard]] virtual long PopUp(void* menu) = 0;

    static CMenuService* Current();
    // Answers the service that was installed before.
    static CMenuService* Install(CMenuService* service);
};
