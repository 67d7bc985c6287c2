#pragma once
#include <QPointer>

#include <vector>

#include "CMenuService.h"

class CQtMenu;
class CQtMenuBar;
class QAction;
class QWidget;

// The menus on Qt: a menu is a CQtMenu (its handle the CQtMenu itself, as
// the application glue hands it to the menu manager), an item a QAction
// tagged with its id (CQtMenu::SetTag), and the menu bar the main window's
// (CQtWindowController::SetMenuBar): made by the first question once there
// is a main window, kept by the service, and moved to the main window
// whenever it shows. Every menu is heard by the glue, which has the menu
// manager validate it as it opens and run what is chosen.
//
// Items that go are taken out of their menu at once and deleted once the
// event loop is back, as are their submenus: a menu rebuilt by the command
// its own item ran must outlive that run.
class CQtMenuService : public CMenuService
{
public:
    CQtMenuService();
    ~CQtMenuService() override;
    CQtMenuService(const CQtMenuService&) = delete;
    CQtMenuService& operator=(const CQtMenuService&) = delete;

    void* MenuBar() override;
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
    void HoldBarChanges() override;
    void ReleaseBarChanges() override;
    // QMenu::exec at the pointer; the glue has run the chosen item by the
    // time it returns. 6 without a menu (the bar is none) or a main window.
    long PopUp(void* menu) override;

private:
    // The widget of a handle: the bar, or a menu.
    QWidget* Widget(void* menu) const;
    QAction* Item(void* menu, long index) const;
    // Out of its menu now, deleted with its submenu later.
    static void Discard(QWidget* owner, QAction* action);

    QPointer<CQtMenuBar> m_pBar;
    // The bar each hold held (none while there was no bar), released in
    // turn even if the bar went or was made meanwhile.
    std::vector<QPointer<CQtMenuBar>> m_aHeld;
};
