#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "CMenuService.h"

// The platform's menus without a display: menus are records a test reads,
// a menu bar is there while `m_fHasWindow` says a main window is, and a
// popup runs `m_fnWhileShown` (a test's stand-in for the person choosing)
// before it closes. Opening a menu and choosing an item go to the
// application's menu manager as the platform's glue sends them.
class CHeadlessMenuService : public CMenuService
{
public:
    struct SMenu;
    struct SItem
    {
        bool m_fSeparator = false;
        gCString m_csTitle;
        uint32_t m_nTag = 0;
        gCString m_csKey;
        bool m_fEnabled = true;
        bool m_fChecked = false;
        std::unique_ptr<SMenu> m_pSubmenu;
    };
    struct SMenu
    {
        gCString m_csTitle;
        gCCmdTarget* m_pHandler = nullptr;
        uint32_t m_nID = 0;
        std::vector<SItem> m_aItems;
    };

    CHeadlessMenuService();
    ~CHeadlessMenuService() override;

    void* MenuBar() override { return m_fHasWindow ? &m_Bar : nullptr; }
    void* NewMenu(const gCString& title, gCCmdTarget* handler, uint32_t menuID) override;
    void DeleteMenu(void* menu) override;
    uint32_t MenuID(void* menu) override;
    gCCmdTarget* MenuHandler(void* menu) override;
    long ItemCount(void* menu) override;
    bool IsSeparator(void* menu, long index) override;
    uint32_t ItemTag(void* menu, long index) override;
    gCString ItemTitle(void* menu, long index) override;
    void* ItemSubmenu(void* menu, long index) override;
    void SetItem(void* menu, long index, bool separator, const gCString& title, uint32_t tag) override;
    void SetItemKeyText(void* menu, long index, const gCString& text) override;
    gCString ItemKeyText(void* menu, long index) override;
    void SetItemSubmenu(void* menu, long index, void* submenu) override;
    void SetItemEnabled(void* menu, long index, bool enabled) override;
    bool IsItemEnabled(void* menu, long index) override;
    void SetItemChecked(void* menu, long index, bool checked) override;
    bool IsItemChecked(void* menu, long index) override;
    void RemoveAllItems(void* menu) override;
    // Counts the popup, opens it (Open), runs `m_fnWhileShown` with it and
    // ends the tracking (EndTracking). 6 without a menu or a window.
    long PopUp(void* menu) override;

    // As the platform opens a menu: the menu manager refreshes it
    // (UpdateMenuBeforeDisplay) and then ticks and greys each item that is
    // no separator; the first question of a tracking pass empties the
    // custom data a popup left. The menu bar's own items are asked with
    // menu id -1. Submenus are asked when they are opened themselves.
    void Open(void* menu);
    // As the platform hands a chosen item on: the first item with the tag
    // in the menu or, depth first, its submenus goes with its own menu's id
    // and handler to the menu manager's HandleMenuMessage: its answer; -1
    // when no item has the tag, 0 without a menu manager.
    long Choose(void* menu, uint32_t tag);
    // As the platform ends menu tracking: the menu manager's validation
    // pass ends.
    void EndTracking();

    // The menus made by NewMenu and not yet deleted (or given away with
    // their item).
    long LiveMenus() const { return m_nLiveMenus; }

    bool m_fHasWindow = true;
    std::function<void(void* menu)> m_fnWhileShown;
    long m_nPopUps = 0;
    // The last menu shown as a popup (it may be gone since).
    void* m_pLastPopUp = nullptr;

private:
    static SMenu* AsMenu(void* menu) { return static_cast<SMenu*>(menu); }
    SItem* Item(void* menu, long index);

    SMenu m_Bar;
    long m_nLiveMenus = 0;
};
