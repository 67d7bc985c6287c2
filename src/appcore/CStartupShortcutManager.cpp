#include "CStartupShortcutManager.h"

#include "CAppBase.h"
#include "MessageIds.h"

CStartupShortcutManager::CStartupShortcutManager()
{
    if (CAppBase::m_pApp && !CAppBase::m_pApp->m_pShortcutManager)
        CAppBase::m_pApp->m_pShortcutManager = this;
}

long CStartupShortcutManager::ProcessShortcut(uint32_t key, long shift, long control, long alt)
{
    if (!control || alt || (key != 'Z' && key != 'z'))
        return 0;
    // The history step's own result (nothing to undo, a busy canvas) is no
    // concern of the key: it is taken either way.
    (void)SetBackboneData(shift ? msgRedo : msgUndo, this, 0);
    return 2;
}
