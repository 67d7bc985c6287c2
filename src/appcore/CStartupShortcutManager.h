#pragma once
#include <cstdint>

#include "CShortcutManagerBase.h"

// The shortcuts the start-up interface knows until the command system's
// table exists: Ctrl+Z undoes a step and Ctrl+Shift+Z redoes one, through
// the backbone. It registers itself as the application's shortcut manager
// for its lifetime (when none is registered). Main thread only.
class CStartupShortcutManager : public CShortcutManagerBase
{
public:
    CStartupShortcutManager();
    ~CStartupShortcutManager() override = default;

    // 2 for the two shortcuts (sent to the backbone), else 0.
    long ProcessShortcut(uint32_t key, long shift, long control, long alt) override;
};
