/*
 * Translates system key characters to framework codes and back, and passes each offered key with
 * its modifiers to the virtual ProcessShortcut.
 */
#include "CShortcutManagerBase.h"

#include "CAppBase.h"
#include "CBackdropFace.h"

CShortcutManagerBase::~CShortcutManagerBase()
{
    // Clears the registration only if it still names this manager, so one registered later stays.
    if (CAppBase* app = CAppBase::m_pApp; app && app->m_pShortcutManager == this)
        app->m_pShortcutManager = nullptr;
}

uint32_t CShortcutManagerBase::OSKeyToFenwixKey(uint32_t key)
{
    for (const auto& row : m_nKeyMap)
        if (row[0] == key)
            return row[1];
    return key;
}

uint32_t CShortcutManagerBase::FenwixKeyToOSKey(uint32_t key)
{
    // Several keys share a code, so a round trip can change the key: 0xF728 becomes 8, which comes
    // back as 0x7F.
    for (const auto& row : m_nKeyMap)
        if (row[1] == key)
            return row[0];
    return key;
}

long CShortcutManagerBase::OSEntry(uint32_t key, const CBackdropFace* backdrop)
{
    const uint32_t mapped = OSKeyToFenwixKey(key);
    // Returns before m_fShortcutConsumed is written, so the flag keeps its earlier value.
    if (!m_fActiveInModal && backdrop && backdrop->ModalWidgetUp())
        return 0;
    long shift = 0, control = 0, alt = 0;
    if (CAppBase* app = CAppBase::m_pApp)
    {
        shift = app->IsShiftKeyDown() ? 1 : 0;
        control = app->IsCtrlKeyDown() ? 1 : 0;
        alt = app->IsAltKeyDown() ? 1 : 0;
    }
    const long r = ProcessShortcut(mapped, shift, control, alt);
    m_fShortcutConsumed = r == 2 ? 1 : 0;
    return r;
}

long CShortcutManagerBase::ProcessShortcut(uint32_t, long, long, long)
{
    return 0;
}
