#pragma once

#include "gCCmdTarget.h"

class CQK3UIManagerFace;
class CWidget;

// The base of every pane and interface manager: for its whole life it stands
// on the UI manager's list, so every message the manager does not consume
// reaches it (newest objects first). ProcessData of a derived class answers 0
// for ids that are not its own: every broadcast passes by.
//
// The manager is the application's at the moment of asking: an object made
// before there is one stays unregistered until RegisterSelf, and the
// destructor asks again rather than trusting the pointer it kept, which a
// manager destroyed first would leave dangling.
//
// The command target is a virtual base, so that a pane is one target with the
// faces it also answers to.
//
// Interface thread only.
class CQK3UIBaseObject : public virtual gCCmdTarget
{
public:
    CQK3UIBaseObject();
    ~CQK3UIBaseObject() override;
    CQK3UIBaseObject(const CQK3UIBaseObject&) = delete;
    CQK3UIBaseObject& operator=(const CQK3UIBaseObject&) = delete;

    // The widget that holds the object's controls; none for a manager.
    virtual CWidget* ControlRoot() { return nullptr; }

    // Registers with the application's UI manager, when there is one: 0.
    long RegisterSelf();
    // Leaves the manager's list without going away: 0.
    long UnregisterSelf();

    // The manager this object registered with; null when there was none.
    CQK3UIManagerFace* m_pUIManager = nullptr;

private:
    static CQK3UIManagerFace* ApplicationUIManager();
};
