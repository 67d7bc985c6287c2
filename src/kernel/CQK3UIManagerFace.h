#pragma once
#include <cstdint>

#include "gCCmdTarget.h"

class CQK2CursorManagerFace;
class CQK3FrisketManagerFace;
class CQK3MenuManagerFace;
class CQK3ReferenceManagerFace;
class CWidget;

// The command system's UI manager as the framework and the canvas call it:
// the registered UI module of the command targets, holding the menu manager,
// the interface's root widget, the reference panels' manager and the
// cursor manager. The command
// system's manager derives from it; tests use a recording double.
class CQK3UIManagerFace : public gCCmdTarget
{
public:
    ~CQK3UIManagerFace() override = default;

    // The registered UI module when it is one; null otherwise.
    static CQK3UIManagerFace* Current() { return dynamic_cast<CQK3UIManagerFace*>(m_pUIModule); }

    // Ends the tooltip that is showing; the glue calls it with (1, 0) when
    // the application is hidden or loses the focus.
    virtual long EndToolTip(long, long) = 0;
    // The root of the interface's widgets, in which the canvas finds its
    // widget (id 5); null before the interface is built.
    virtual CWidget* ControlRoot() = 0;
    // The manager of the reference panels; null when the interface has none.
    virtual CQK3ReferenceManagerFace* ReferenceManager() = 0;
    // The pane framework's cursor manager; null when the interface has none.
    virtual CQK2CursorManagerFace* CursorManager() { return nullptr; }
    // Runs a user command by its id with a value (a number or an address),
    // a target and a flag (1 as controls run theirs): the command's result.
    [[nodiscard]] virtual long ExecuteCommand(long id, int64_t value, gCCmdTarget* target, long flag) = 0;
    // The stencil manager; null when the interface has none.
    virtual CQK3FrisketManagerFace* FrisketManager() { return nullptr; }

    // Null until the command system has made it.
    CQK3MenuManagerFace* m_pMenuManager = nullptr;
};
