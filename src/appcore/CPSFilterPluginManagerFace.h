#pragma once
#include "gCCmdTarget.h"
#include "gCString.h"

// The filter plug-in host as the backbone calls it: made on the first
// msgSetupPrinting, set up, and offered every request of the relay. The
// face alone scans nothing and answers every request with 0; the filter
// host's CPSFilterPluginManager derives from it.
class CPSFilterPluginManagerFace : public gCCmdTarget
{
public:
    [[nodiscard]] virtual long SetupManager() { return 0; }
    // The bundle folder ("Name.plugin") of the DLL entry at the index, which
    // a filter's run loads; empty when there is no such entry.
    virtual gCString GetDLLBundlePath(long) const { return gCString(); }
};
