#pragma once
#include <cstdint>

#include "gCBaseObject.h"

// INCOMPLETE: the framework's TCP socket as far as the application's
// networking registry uses it. The sockets themselves (the system socket,
// the run-loop source, the framing) come with the networking library; this
// header only fixes what the registry calls.
class CTCPSocket : public gCBaseObject
{
public:
    virtual ~CTCPSocket() = default;

    // Each answers 0 or an error code.
    virtual long BindSocket(uint16_t port, uint32_t address) = 0;
    virtual long ListenToSocket() = 0;
    virtual void CloseSocket() = 0;

    // Prepares the socket layer; the registry calls it once per run. Until
    // the networking library installs its own preparation there is nothing
    // to prepare.
    static void InitialiseNetworking()
    {
        if (m_pInitialiseProc)
            m_pInitialiseProc();
    }
    static inline void (*m_pInitialiseProc)() = nullptr;
};
