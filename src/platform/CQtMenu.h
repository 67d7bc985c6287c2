#pragma once
#include <QMenu>

#include <cstdint>

class gCCmdTarget;

// A menu the command system builds the menu bar from: it carries the
// framework's id of the menu and the command target that handles its items.
// Each item (a QAction) carries its command or item number as its tag
// (TagOf). The application glue validates the items and runs the chosen one
// through the command system's menu manager.
class CQtMenu : public QMenu
{
public:
    CQtMenu(const QString& title, gCCmdTarget* handler, uint32_t menuID, QWidget* parent = nullptr);
    ~CQtMenu() override;

    gCCmdTarget* Handler() const { return m_pHandler; }
    uint32_t MenuID() const { return m_nMenuID; }

    // The item's tag (its data as an unsigned number; 0 without one), and
    // setting it.
    static uint32_t TagOf(const QAction* action);
    static void SetTag(QAction* action, uint32_t tag);
    // The item's title and the key it shows beside it ("Ctrl+Z"; empty for
    // none). The key is only drawn, in the menu's shortcut column: nothing
    // binds it. An '&' of the title shows as itself, never as a mnemonic.
    static void SetTitle(QAction* action, const QString& title, const QString& keyText);
    // As set; the action's text for an item not titled through SetTitle.
    static QString TitleOf(const QAction* action);
    static QString KeyTextOf(const QAction* action);
    // The text Qt shows as the title itself, '&' and all.
    static QString LiteralText(const QString& title);

protected:
    // The test log hears where the items lie on the screen and how they
    // were validated, and that the menu closed.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    gCCmdTarget* m_pHandler;
    uint32_t m_nMenuID;
};
