#pragma once
#include "CShortcutManagerBase.h"

// The command system's shortcut handler: runs the command bound to a key.
// INCOMPLETE: only the interface the content view reaches through the
// shortcut base; the command system brings the handler itself, and tests use
// a recording double.
class CQK3ShortcutHandler : public CShortcutManagerBase
{
public:
    // Runs the command bound to the key with these modifiers (or hands the
    // key to an open shortcut-assignment dialog): 2 when the key was taken,
    // else 0. Keys are refused while the backbone or the interface reports a
    // state that blocks shortcuts.
    long ProcessShortcut(uint32_t key, long shift, long control, long alt) override = 0;
};
