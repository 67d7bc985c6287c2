#pragma once
#include "gCCmdTarget.h"

class CQK3MenuManager;

// The command system's UI manager as the framework calls it: the registered
// UI module of the command targets, holding the menu manager.
// INCOMPLETE: only the interface the platform's application glue needs; the
// command system brings the manager itself, and tests use a recording
// double.
class CQK3UIManager : public gCCmdTarget
{
public:
    ~CQK3UIManager() override = default;

    // Ends the tooltip that is showing; the glue calls it with (1, 0) when
    // the application is hidden or loses the focus.
    virtual long EndToolTip(long, long) = 0;

    // Null until the command system has made it.
    CQK3MenuManager* m_pMenuManager = nullptr;
};
