#pragma once
#include "CQK3UIManagerFace.h"
#include "gCArray.h"
#include "gCRPoint.h"
#include "gCString.h"

class CBackdrop;
class gCFRef;

// The UI manager the application makes at start-up until the command system
// exists: it answers what the start-up and the saved interface state ask of
// the interface.
// INCOMPLETE: no settings store, no panels or pods, no menus, no cursor
// manager and no drop manager yet; the persistency records, the tool the
// interface remembers and the opening of dropped paintings come with the
// command system's CQK3UIManager.
class CStartupUIManager : public CQK3UIManagerFace
{
public:
    long EndToolTip(long, long) override { return 0; }
    CWidget* ControlRoot() override;
    CQK3ReferenceManagerFace* ReferenceManager() override { return nullptr; }
    // There are no commands yet: every one answers 10.
    long ExecuteCommand(long, int64_t, gCCmdTarget*, long) override { return 10; }

    // The main window's backdrop, not owned.
    virtual void SetBackdrop(CBackdrop* backdrop) { m_pBackdrop = backdrop; }
    CBackdrop* Backdrop() const { return m_pBackdrop; }
    // The start-up's three set-up steps: 0.
    virtual long Setup() { return 0; }
    virtual long DoBuildTypeSetup() { return 0; }
    virtual long DoPostConstructionSetup() { return 0; }
    // Non-zero when there is a settings store; never yet.
    virtual long HasSettingsStore() { return 0; }
    // The main window's size when no size was remembered.
    virtual gCRPoint WindowSize() { return gCRPoint(1024, 768); }
    // Dropped or launched files: there is nothing yet that opens them, so
    // they are ignored (0).
    virtual long HandleDropFiles(const gCArray<gCString>& paths);
    // The localised name of a command id; empty while there are no
    // commands.
    virtual gCString GetLocalisedStringForCommandID(long id);
    // The interface state into a state file (withPrefs 0 leaves out what
    // only the preferences hold) and back from one named in the preferences
    // folder. The state written is an empty record list; reading answers 9
    // when the file is not there.
    virtual long WritePersistency(gCFRef& file, long withPrefs);
    virtual long ReadPersistency(const gCString& name);
    // The tool type the interface remembers as the current one.
    virtual int64_t CurrentToolType() { return 0; }

private:
    CBackdrop* m_pBackdrop = nullptr;
};
