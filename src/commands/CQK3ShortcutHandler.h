#pragma once
#include <cstdint>

#include "CShortcutManagerBase.h"

class CQK3ShortcutManager;

// The application's shortcut manager as the content view sees it: every
// key combination typed into the window comes here before the window's own
// key handling. In this order it
//   - gives the combination to the assign-shortcut dialog while that
//     captures keys (even under a modal widget);
//   - lets it go to the window while the canvas is in a stroke or a view
//     gesture, while a text layer is edited and while the transform
//     overlay is active, whose keys those are;
//   - nudges the selection with the arrows while the selection tool is in
//     hand and there is a selection (one unit, ten with Shift);
//   - else has the shortcut manager run the command bound to it.
// Made, registered and deleted by CQK3ShortcutManager. Interface thread
// only.
class CQK3ShortcutHandler : public CShortcutManagerBase
{
public:
    // The selection tool's type.
    static constexpr long kSelectionTool = 4922;

    CQK3ShortcutHandler() = default;
    ~CQK3ShortcutHandler() override = default;

    // The manager to ask: 0; 6 for none.
    long SetupHandler(CQK3ShortcutManager* manager);

    // 2 when the combination was used, else 0 (it goes on to the window).
    long ProcessShortcut(uint32_t key, long shift, long control, long alt) override;
    // The command's first shortcut, for its menu item to show.
    bool GetShortcutForCommandID(uint32_t id, uint32_t& key, long& shift, long& control,
                                 long& alt) const override;

    CQK3ShortcutManager* m_pShortcutManager = nullptr;

private:
    // Whether the keys belong to something else now: a stroke, a view
    // gesture, text being edited, the transform overlay.
    bool KeysBelongElsewhere();
    // 2 when the arrow moved the selection; 0 when there is none to move.
    long NudgeSelection(uint32_t key, long shift);
};
