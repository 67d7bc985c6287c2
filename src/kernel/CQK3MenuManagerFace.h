#pragma once
#include <cstdint>

#include "gCCmdTarget.h"

class CTextList;
struct CQK3MenuCustomData;
struct CQK3MenuInfo;

// The command system's menu manager as the platform's menus call it. The
// command system's manager derives from it; tests use a recording double.
// It is a command target (shared with the interface object base the manager
// also derives from), so that popups can name it as their handler.
class CQK3MenuManagerFace : public virtual gCCmdTarget
{
public:
    ~CQK3MenuManagerFace() override = default;

    // Forgets what the menus showed last time; once per validation pass.
    virtual void ClearCustomData() = 0;
    // Non-zero when the item of the menu is to be shown ticked, or disabled.
    // The menu id is -1 for a menu that is not one of the framework's.
    virtual long IsItemTicked(long menuID, uint32_t tag) = 0;
    virtual long IsItemDisabled(long menuID, uint32_t tag) = 0;
    // Runs the command of the chosen item.
    virtual long HandleMenuMessage(uint32_t menuID, long tag, gCCmdTarget* handler) = 0;
    // Rebuilds the items of the platform's menu (a CQtMenu) before it shows.
    virtual long UpdateMenuBeforeDisplay(long menuID, void* menu) = 0;
    // Shows a popup menu at the current event from the record; the chosen
    // item reaches the target. 0 or a code.
    virtual long DoPopupMenu(CQK3MenuInfo* info, gCCmdTarget* target) = 0;
    // The first custom record of the popup shown last with the key; null
    // when none.
    virtual CQK3MenuCustomData* GetCustomData(uint32_t) { return nullptr; }
    // The shared list of a menu of the menu resources, loaded as a popup's
    // (a list that cannot be loaded is reported there); null then. Owners
    // of a menu extend it with their own entries.
    virtual CTextList* MenuList(long) { return nullptr; }
    // Disable, or enable again, every item of the application's menu bar
    // (while a modal pane is up). 0.
    virtual long DisableAllMenus() { return 0; }
    virtual long EnableAllMenus() { return 0; }
    // 0 for a command that never runs on this system, whatever key is bound
    // to it; the shortcut handler skips it. 1 otherwise.
    virtual long IsItemValidForThisOS(long) { return 1; }

    // Set by the first validation of a pass (after ClearCustomData), cleared
    // when menu tracking ends.
    long m_fValidationPass = 0;
};
