#pragma once

#include "gCCmdTarget.h"
#include "gCString.h"

// The one application object: INCOMPLETE. So far it holds only what the
// kernel's error report needs of it: the registration in m_pApp, the
// heartbeat switch, the cursor operations behind the cursor guards and the
// localisable error message hook. Windows, resources, pools, the hub, the idle
// step and the platform side join it with the full application class.
class CAppBase : public gCCmdTarget
{
public:
    // Registers the object in m_pApp.
    CAppBase();
    // Clears m_pApp when it is this object.
    ~CAppBase() override;
    CAppBase(const CAppBase&) = delete;
    CAppBase& operator=(const CAppBase&) = delete;

    // The heartbeat: while it is stopped the idle step gives no heartbeats.
    virtual long IsBeating() const { return m_fBeating; }
    virtual void StartHeartbeat() { m_fBeating = 1; }
    virtual void StopHeartbeat() { m_fBeating = 0; }

    // The two cursors: the operating system's and the framework's own, which
    // the main window draws. Supplied by the platform side.
    virtual long IsSystemCursorVisible() const = 0;
    virtual void HideSystemCursor() = 0;
    virtual void ShowSystemCursor() = 0;
    virtual long IsFenwixCursorVisible() const = 0;
    virtual void HideFenwixCursor() = 0;
    virtual void ShowFenwixCursor() = 0;
    // Hides both.
    virtual void HideCursor();

    // An error shown under a title looked up by its code; the application
    // overrides it. The framework's own does nothing and answers 0.
    virtual long ShowErrorMessage(long code, gCString message);

    static inline constinit CAppBase* m_pApp = nullptr;

protected:
    long m_fBeating = 0;
};
