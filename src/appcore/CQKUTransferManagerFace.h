#pragma once
#include "gCBaseObject.h"
#include "gCString.h"

// The update client as the backbone calls it: initialised at the end of
// InitBackbone, pumped by the heartbeat once a transfer has been started,
// and driven by the update requests.
// The networking library's CQKUTransferManager derives from it; this base
// alone refuses a version check with 10 and stays stopped.
class CQKUTransferManagerFace : public gCBaseObject
{
public:
    enum : long
    {
        kBusy = 1,
        kStopped = 5,
    };

    virtual ~CQKUTransferManagerFace() = default;

    [[nodiscard]] virtual long Initialise() { return 0; }
    [[nodiscard]] virtual long Heartbeat() { return 0; }
    // The request: the server, '|', then the path with its query.
    [[nodiscard]] virtual long StartVersionCheck(const gCString&) { return 10; }
    [[nodiscard]] virtual long AbortTransfers() { return 0; }
    [[nodiscard]] virtual long CancelDownload() { return 0; }
    // Does nothing.
    [[nodiscard]] virtual long DoInstallerDownload() { return 0; }
    [[nodiscard]] virtual long Install(int64_t) { return 10; }
    virtual long State() const { return kStopped; }

    // Whether the client checks for updates by itself.
    int32_t m_fAutomaticCheck = 0;
};
