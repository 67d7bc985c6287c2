#include "CQK3InterimShortcuts.h"

#include "CAppBase.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CommandIds.h"

namespace
{
struct SBinding
{
    uint32_t m_nKey; // upper case; the lower case key is the same
    long m_fShift;
    long m_fControl;
    long m_fAlt;
    uint32_t m_nCommand;
};
constexpr SBinding kBindings[] = {
    {'Z', 0, 1, 0, cidUndo},
    {'Z', 1, 1, 0, cidRedo},
};
} // namespace

CQK3InterimShortcuts::CQK3InterimShortcuts(CQK3UIManagerFace& ui) : m_rUI(ui)
{
    if (CAppBase::m_pApp && !CAppBase::m_pApp->m_pShortcutManager)
        CAppBase::m_pApp->m_pShortcutManager = this;
}

long CQK3InterimShortcuts::ProcessShortcut(uint32_t key, long shift, long control, long alt)
{
    const uint32_t upper = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    for (const SBinding& binding : kBindings)
        if (binding.m_nKey == upper && binding.m_fShift == (shift ? 1 : 0) &&
            binding.m_fControl == (control ? 1 : 0) && binding.m_fAlt == (alt ? 1 : 0))
        {
            // The key runs what the menus would let run: a command that
            // never runs here leaves the key to others; one greyed now
            // (nothing to undo) takes the key and stays unrun.
            if (CQK3MenuManagerFace* menus = m_rUI.m_pMenuManager)
            {
                if (!menus->IsItemValidForThisOS(long(binding.m_nCommand)))
                    return 0;
                if (menus->IsItemDisabled(-1, binding.m_nCommand))
                    return 2;
            }
            // The command's own result (a busy canvas) is no concern of the
            // key: it is taken either way.
            (void)m_rUI.ExecuteCommand(long(binding.m_nCommand), 0, nullptr, 1);
            return 2;
        }
    return 0;
}

bool CQK3InterimShortcuts::GetShortcutForCommandID(uint32_t id, uint32_t& key, long& shift, long& control,
                                                   long& alt) const
{
    for (const SBinding& binding : kBindings)
        if (binding.m_nCommand == id)
        {
            key = binding.m_nKey;
            shift = binding.m_fShift;
            control = binding.m_fControl;
            alt = binding.m_fAlt;
            return true;
        }
    return CShortcutManagerBase::GetShortcutForCommandID(id, key, shift, control, alt);
}
