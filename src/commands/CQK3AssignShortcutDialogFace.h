#pragma once
#include <cstdint>

// The assign-shortcut dialog (pane 124820) as the shortcut handler calls
// it: while it is shown it captures every key combination, commands'
// shortcuts included, and sets the handler's m_fActiveInModal so that keys
// reach it under its own modality. The dialog derives from this beside its
// pane base.
class CQK3AssignShortcutDialogFace
{
public:
    static constexpr long kPanelID = 124820;

    virtual ~CQK3AssignShortcutDialogFace() = default;

    // A combination pressed (framework key code, each modifier 0 or 1):
    // 2 when the dialog took it.
    virtual long HandleIncomingShortcut(uint32_t key, long shift, long command, long option) = 0;
};
