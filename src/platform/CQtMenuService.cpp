/*
 * Serves menu requests by handle and index: Widget turns a handle into the bar or a menu, Item
 * finds the action at an index, and the item methods read or change that action. Item queries
 * answer a null menu or an index out of range with null, 0, false or an empty string, and the
 * setters then change nothing. Menus and items that are dropped are deleted through deleteLater,
 * so code still running inside them can finish. Holds on the bar form a stack, and each release
 * undoes the newest.
 */
#include "CQtMenuService.h"

#include <QAction>
#include <QCursor>

#include "CAppBase.h"
#include "CQtMenu.h"
#include "CQtMenuBar.h"
#include "CQtWindow.h"
#include "CQtWindowController.h"
#include "CWindowBase.h"

namespace
{
QString QStringOf(const gCString& text)
{
    return QString::fromUtf16(text.c_str(), text.GetLength());
}

gCString TextOf(const QString& text)
{
    gCString result;
    result.CopySystemString(reinterpret_cast<const char16_t*>(text.utf16()), long(text.size()));
    return result;
}

// The Qt side of the application's main window; null without one.
CQtWindowController* MainWindow()
{
    auto* window = dynamic_cast<CQtWindow*>(CAppBase::m_pMainWnd);
    return window ? window->m_pController : nullptr;
}
} // namespace

CQtMenuService::CQtMenuService() = default;

// The bar may already have been destroyed with the window it sat in; the QPointer is then null and
// the delete does nothing.
CQtMenuService::~CQtMenuService()
{
    // The bar's menus are its children and go with it.
    delete m_pBar.data();
}

void* CQtMenuService::MenuBar()
{
    CQtWindowController* window = MainWindow();
    if (!window)
        return nullptr;
    if (!m_pBar)
        m_pBar = new CQtMenuBar;
    window->SetMenuBar(m_pBar);
    // A void pointer keeps no type, so the handle must be made with the same cast that Widget
    // compares against.
    return static_cast<QMenuBar*>(m_pBar.data());
}

// Any handle that is neither null nor the bar's is taken for a CQtMenu without a check, so callers
// must pass only CQtMenu handles whose menu still exists.
QWidget* CQtMenuService::Widget(void* menu) const
{
    if (!menu)
        return nullptr;
    if (m_pBar && menu == static_cast<QMenuBar*>(m_pBar.data()))
        return m_pBar;
    return static_cast<CQtMenu*>(menu);
}

// The new menu has no parent: until SetItemSubmenu gives it to the menu that opens it, it stays
// until DeleteMenu is called.
void* CQtMenuService::NewMenu(const gCString& title, gCCmdTarget* handler, uint32_t menuID)
{
    // The glue hears it from its making on.
    return static_cast<CQtMenu*>(new CQtMenu(CQtMenu::LiteralText(QStringOf(title)), handler, menuID));
}

void CQtMenuService::DeleteMenu(void* menu)
{
    QWidget* widget = Widget(menu);
    if (!widget || widget == m_pBar)
        return;
    // Deletion waits for the event loop, so the menu is hidden now to leave the screen at once.
    widget->hide();
    widget->deleteLater();
}

uint32_t CQtMenuService::MenuID(void* menu)
{
    QWidget* widget = Widget(menu);
    return widget && widget != m_pBar ? static_cast<CQtMenu*>(widget)->MenuID() : 0;
}

gCCmdTarget* CQtMenuService::MenuHandler(void* menu)
{
    QWidget* widget = Widget(menu);
    return widget && widget != m_pBar ? static_cast<CQtMenu*>(widget)->Handler() : nullptr;
}

QAction* CQtMenuService::Item(void* menu, long index) const
{
    QWidget* widget = Widget(menu);
    if (!widget || index < 0)
        return nullptr;
    const QList<QAction*> items = widget->actions();
    return index < items.size() ? items[qsizetype(index)] : nullptr;
}

long CQtMenuService::ItemCount(void* menu)
{
    QWidget* widget = Widget(menu);
    return widget ? long(widget->actions().size()) : 0;
}

bool CQtMenuService::IsSeparator(void* menu, long index)
{
    QAction* item = Item(menu, index);
    return item && item->isSeparator();
}

uint32_t CQtMenuService::ItemTag(void* menu, long index)
{
    QAction* item = Item(menu, index);
    return item && !item->isSeparator() ? CQtMenu::TagOf(item) : 0;
}

gCString CQtMenuService::ItemTitle(void* menu, long index)
{
    QAction* item = Item(menu, index);
    return item && !item->isSeparator() ? TextOf(CQtMenu::TitleOf(item)) : gCString();
}

void* CQtMenuService::ItemSubmenu(void* menu, long index)
{
    QAction* item = Item(menu, index);
    // A submenu that is not a CQtMenu counts as none, because Widget would later cast its handle
    // to that class unchecked.
    auto* submenu = item ? dynamic_cast<CQtMenu*>(item->menu()) : nullptr;
    return submenu;
}

void CQtMenuService::Discard(QWidget* owner, QAction* action)
{
    owner->removeAction(action);
    if (QMenu* submenu = action->menu())
    {
        action->setMenu(static_cast<QMenu*>(nullptr));
        submenu->hide();
        submenu->deleteLater();
    }
    action->deleteLater();
}

// With three items, index 0 to 2 changes an existing one, 3 appends and 4 is ignored. An item of
// the same kind is rewritten in place and so keeps its submenu, key text and enabled state;
// changing between separator and ordinary item puts a new action in its place, without them.
void CQtMenuService::SetItem(void* menu, long index, bool separator, const gCString& title, uint32_t tag)
{
    QWidget* widget = Widget(menu);
    if (!widget || index < 0)
        return;
    const QList<QAction*> items = widget->actions();
    if (index > items.size())
        return;
    QAction* old = index < items.size() ? items[qsizetype(index)] : nullptr;
    if (old && old->isSeparator() == separator)
    {
        if (!separator)
        {
            // SetTitle writes title and key text together, so the present key is passed back in or
            // it would be lost.
            CQtMenu::SetTitle(old, QStringOf(title), CQtMenu::KeyTextOf(old));
            CQtMenu::SetTag(old, tag);
        }
        return;
    }
    auto* item = new QAction(widget);
    if (separator)
        item->setSeparator(true);
    else
    {
        CQtMenu::SetTitle(item, QStringOf(title), QString());
        CQtMenu::SetTag(item, tag);
    }
    // The new action goes in before the old one, which then leaves, so it ends up at the same
    // index; with no old one, a null position makes Qt append.
    widget->insertAction(old, item);
    if (old)
        Discard(widget, old);
}

void CQtMenuService::SetItemKeyText(void* menu, long index, const gCString& text)
{
    QAction* item = Item(menu, index);
    if (item && !item->isSeparator())
        CQtMenu::SetTitle(item, CQtMenu::TitleOf(item), QStringOf(text));
}

gCString CQtMenuService::ItemKeyText(void* menu, long index)
{
    QAction* item = Item(menu, index);
    return item ? TextOf(CQtMenu::KeyTextOf(item)) : gCString();
}

void CQtMenuService::SetItemSubmenu(void* menu, long index, void* submenu)
{
    QWidget* widget = Widget(menu);
    QAction* item = Item(menu, index);
    // The bar is no one's submenu.
    QWidget* submenuWidget = Widget(submenu);
    auto* given = submenuWidget && submenuWidget != m_pBar ? static_cast<CQtMenu*>(submenuWidget) : nullptr;
    // Giving an item the submenu it already has must stop here: the steps below would hide it and
    // schedule it for deletion as the old one.
    if (!item || item->menu() == given)
        return;
    if (QMenu* old = item->menu())
    {
        item->setMenu(static_cast<QMenu*>(nullptr));
        old->hide();
        old->deleteLater();
    }
    if (!given)
        return;
    // Owned by the menu that opens it, as Qt's own submenus are; still a
    // popup. The item becomes the submenu's own action, which titles it.
    given->setParent(widget, given->windowFlags());
    item->setMenu(static_cast<QMenu*>(given));
}

void CQtMenuService::SetItemEnabled(void* menu, long index, bool enabled)
{
    if (QAction* item = Item(menu, index))
        item->setEnabled(enabled);
}

bool CQtMenuService::IsItemEnabled(void* menu, long index)
{
    QAction* item = Item(menu, index);
    return item && item->isEnabled();
}

void CQtMenuService::SetItemChecked(void* menu, long index, bool checked)
{
    QAction* item = Item(menu, index);
    if (!item)
        return;
    // Unticked items show no box at all.
    item->setCheckable(checked);
    item->setChecked(checked);
}

bool CQtMenuService::IsItemChecked(void* menu, long index)
{
    QAction* item = Item(menu, index);
    return item && item->isChecked();
}

void CQtMenuService::RemoveAllItems(void* menu)
{
    QWidget* widget = Widget(menu);
    if (!widget)
        return;
    // actions() returns the list by value, so taking items out of the widget does not disturb the
    // loop.
    for (QAction* item : widget->actions())
        Discard(widget, item);
}

void CQtMenuService::HoldBarChanges()
{
    if (m_pBar)
        m_pBar->HoldChanges();
    // An entry is pushed even without a bar, so that holds and releases stay paired. If the bar is
    // made between two holds, the stack is null, bar: the first release reaches the bar and the
    // second does nothing.
    m_aHeld.push_back(m_pBar);
}

void CQtMenuService::ReleaseBarChanges()
{
    if (m_aHeld.empty())
        return;
    const QPointer<CQtMenuBar> bar = m_aHeld.back();
    m_aHeld.pop_back();
    if (bar)
        bar->ReleaseChanges();
}

long CQtMenuService::PopUp(void* menu)
{
    QWidget* widget = Widget(menu);
    if (!widget || widget == m_pBar || !MainWindow())
        return 6;
    (void)static_cast<CQtMenu*>(widget)->exec(QCursor::pos());
    // Closing the menu without a choice is also 0, since the action that exec returns is dropped.
    return 0;
}
