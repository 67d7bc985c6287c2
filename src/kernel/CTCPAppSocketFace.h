#pragma once
#include <cstdint>

#include "gCBaseObject.h"

class gCMemFile;
class gCString;

// The framed TCP socket as the application's connection registry calls it.
// A framed connection sends and receives whole numbered messages; a
// listening socket hands every connection it accepts to
// CAppBase::AddIncomingConnSocket (with m_fAccepted set), and a connection
// hands every whole message it receives to the application's
// NetMessageReceived. The networking library derives its socket from this
// and installs its maker in m_pMaker; until then no socket can be made, and
// tests install a loopback double.
class CTCPAppSocketFace : public gCBaseObject
{
public:
    virtual ~CTCPAppSocketFace() = default;

    // Start an outgoing connection to a host name, or to a numeric address
    // and port: 0 or an error code.
    virtual long InitialiseNewSession(const gCString& host) = 0;
    virtual long InitialiseNewSession(uint32_t address, uint16_t port) = 0;
    // Prepares a socket that is to listen on the port: 0 or an error code.
    virtual long Initialise(uint16_t port) = 0;
    // Each answers 0 or an error code.
    virtual long BindSocket(uint16_t port, uint32_t address) = 0;
    virtual long ListenToSocket() = 0;
    virtual void CloseSocket() = 0;
    // The socket's own step, run by the registry at every idle step.
    virtual long Process() = 0;
    // Queues one framed message; the data may be null. 0, or 24 when memory
    // runs out.
    virtual long SendMessage(uint32_t message, gCMemFile* data) = 0;

    // A new socket on the heap (through the memory hooks), or null when
    // memory runs out or no maker is installed.
    static CTCPAppSocketFace* New() { return m_pMaker ? m_pMaker() : nullptr; }
    static inline CTCPAppSocketFace* (*m_pMaker)() = nullptr;

    // Prepares the socket layer; the registry calls it once per run. Until
    // the networking library installs its own preparation there is nothing
    // to prepare.
    static void InitialiseNetworking()
    {
        if (m_pInitialiseProc)
            m_pInitialiseProc();
    }
    static inline void (*m_pInitialiseProc)() = nullptr;

    // The last id given to a registered socket. Ids only ever increase, so a
    // deleted connection's id is never given again within a run.
    static inline int32_t m_snGenUniqueID = 0;

    int32_t m_nUniqueID = 0;
    // The peer's IPv4 address, as the networking library stores it.
    uint32_t m_nAddress = 0;
    // Set on sockets made by accepting a connection.
    int32_t m_fAccepted = 0;
    uint16_t m_nPort = 0;
    // Once set, the registry deletes the socket at its next heartbeat.
    int32_t m_fClose = 0;
};
