#pragma once
#include "gCCmdTarget.h"

class CQK3MenuManagerFace;

// The command system's UI manager as the framework calls it: the registered
// UI module of the command targets, holding the menu manager. The command
// system's manager derives from it; tests use a recording double.
class CQK3UIManagerFace : public gCCmdTarget
{
public:
    ~CQK3UIManagerFace() override = default;

    // Ends the tooltip that is showing; the glue calls it with (1, 0) when
    // the application is hidden or loses the focus.
    virtual long EndToolTip(long, long) = 0;

    // Null until the command system has made it.
    CQK3MenuManagerFace* m_pMenuManager = nullptr;
};
