#pragma once
#include <cstdint>

#include "CShortcutManagerBase.h"

class CQK3UIManagerFace;

// The keys the interface binds until the shortcut manager with its file of
// shortcuts takes them: Ctrl+Z runs Undo and Ctrl+Shift+Z Redo, as commands
// of the UI manager. It registers itself as the application's shortcut
// manager for its lifetime (when none is registered). Main thread only.
class CQK3InterimShortcuts : public CShortcutManagerBase
{
public:
    explicit CQK3InterimShortcuts(CQK3UIManagerFace& ui);
    ~CQK3InterimShortcuts() override = default;

    // 2 for a bound key (its command run, whatever it answers), else 0.
    // While the menu manager greys the command (menu id -1) the key is
    // taken and nothing runs; a command it says never runs here leaves the
    // key untaken.
    long ProcessShortcut(uint32_t key, long shift, long control, long alt) override;
    bool GetShortcutForCommandID(uint32_t id, uint32_t& key, long& shift, long& control, long& alt) const override;

private:
    CQK3UIManagerFace& m_rUI;
};
