#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CMemBlockT.h"
#include "gCCmdTarget.h"
#include "gCString.h"

class CResolver;

// Where a socket stands. 3 is not used.
enum eSocketState : int32_t
{
    kSocketIdle = 0,
    // A connect was started, or the connection is up.
    kSocketConnecting = 1,
    // The name did not resolve, the connect failed, or the connection
    // closed before anything usable arrived.
    kSocketFailed = 2,
    // The transfer completed when the connection closed.
    kSocketFinished = 4,
    // A refused reply or an incomplete transfer.
    kSocketRefused = 5,
    kSocketListening = 6,
};

// The answer to a name look-up: the name as asked, its IPv4 address (0 when
// it did not resolve), the asker's value and the asker.
using TResolveProc = long (*)(const gCString& host, uint32_t address, uint32_t userData, void* caller);

// One TCP endpoint over IPv4. The platform's socket watch reports readiness;
// bytes that arrive are handed at once to ReadCallBackProc, while connect,
// accept and close are raised as events that the owner's Process replays as
// the call-back procedures, in a fixed order, on the interface thread.
// Addresses are host-order words, the first dotted field in the top byte.
class CTCPSocket : public gCCmdTarget
{
public:
    // The most bytes one read hands on; callers read into a buffer of
    // kReadBufferSize, which leaves room for a terminator.
    static constexpr uint32_t kMaxRead = 64000;
    static constexpr uint32_t kReadBufferSize = 64002;

    CTCPSocket();
    // Closes the socket without calling the close procedure, and makes sure
    // no name look-up it asked for answers it later.
    ~CTCPSocket() override;
    CTCPSocket(const CTCPSocket&) = delete;
    CTCPSocket& operator=(const CTCPSocket&) = delete;

    // --- Connection set-up: 0 or an error code ---
    // A non-blocking IPv4 stream socket; the port is kept as the default
    // peer port of a connect by name. 24 when no socket can be made.
    [[nodiscard]] long CreateSocket(uint16_t port);
    // 27 (kept in m_nLastError, the socket closed) when the address cannot
    // be bound. Port 0 takes a free port, which m_nLocalPort then holds.
    [[nodiscard]] long BindSocket(uint16_t port, uint32_t address);
    // State 6; connections are then accepted as they come (27 when the
    // socket cannot listen).
    [[nodiscard]] long ListenToSocket();
    // Starts connecting without waiting: state 1; the connect event follows.
    [[nodiscard]] long ConnectToSocket(uint32_t address, uint16_t port);
    // Resolves the host first (port 0: m_nLocalPort), then connects.
    [[nodiscard]] long ConnectToSocket(const gCString& host, uint16_t port);
    // Connections are accepted as they arrive; nothing is left to do here.
    long AcceptSocket() { return 0; }
    // The close event follows at the next Process.
    long CloseSocket();
    static long InitialiseNetworking();
    static long CloseDownNetworking() { return 0; }

    // --- Data ---
    // Takes up to *count bytes (at most kMaxRead, and the destination's size)
    // of what has arrived and not been read; *count gets the number taken.
    // 28 when nothing is waiting, else DataRecCount's result.
    [[nodiscard]] long ReadData(uint32_t* count, CMemBlockT<char>* dest);
    // Sends what the socket takes now of the block's first *count bytes and
    // removes them from the block's front, so an unsent rest stays queued;
    // *count gets the number sent (possibly 0). 27 when the send fails
    // (m_fCanSend cleared, *count 0), else DataSendCount's result.
    [[nodiscard]] long SendData(uint32_t* count, CMemBlockT<char>* block);
    // Replays the raised events (see the .cpp); a procedure's error stops the
    // pass and is answered, its event staying raised for the next pass.
    virtual long Process();

    // The data callback: a delivery of bytes (length 0: the peer closed).
    // The platform's watch calls it; tests deliver through it directly.
    void DataDelivered(const char* data, size_t count);

    static long GetErrFatality(uint32_t) { return 27; }
    // "a.b.c.d:port" of the peer.
    gCString GetPeerIPAddressString() const;

    // --- Call-back procedures: each 0 here ---
    virtual long ChangeState(eSocketState state);
    // A connection the listening socket accepted, made by NewInstance and
    // already connected. The callee takes the socket; here it is closed and
    // deleted, as nobody asked for it.
    virtual long AcceptCallBackProc(CTCPSocket* socket);
    virtual long ConnRequestCallBackProc(uint32_t) { return 0; }
    virtual long ConnectCallBackProc(uint32_t, long) { return 0; }
    virtual long CreateSocketCallBackProc(uint32_t) { return 0; }
    virtual long BindCallBackProc(uint32_t) { return 0; }
    virtual long ReadCallBackProc(uint32_t) { return 0; }
    virtual long SendCallBackProc(uint32_t) { return 0; }
    virtual long CloseCallBackProc(uint32_t) { return 0; }
    virtual long DataRecCount(long long) { return 0; }
    virtual long DataSendCount(long long) { return 0; }
    virtual long ConnectResolve(uint32_t) { return 0; }
    virtual long ConnectResolveFailed(uint32_t) { return 0; }
    virtual CTCPSocket* NewInstance() { return new CTCPSocket; }
    // A non-zero address connects to it (then ConnectResolve); 0 fails the
    // socket (state 2, then ConnectResolveFailed).
    virtual long ConnResolveDone(const gCString& host, uint32_t address, uint32_t userData);

    // --- Name resolution ---
    // A dotted numeric host is answered before this returns, with the
    // procedure's result; any other name is looked up on the resolver's
    // thread and answered later through the procedure, on the interface
    // thread, with this socket as the caller. 24 when the request cannot be
    // made.
    [[nodiscard]] long AsyncResolve(const gCString& host, TResolveProc proc, uint32_t userData);
    // Pending requests of the caller, or with the value, are never answered.
    static void CancelAsyncResolveByThis(void* caller);
    static void CancelAsyncResolveByUserData(uint32_t userData);
    // The procedure connects by name use: the caller's ConnResolveDone.
    static long ConnResolveDone(const gCString& host, uint32_t address, uint32_t userData, void* caller);
    // A dotted numeric host into *address (0); any other name is looked up
    // here and now, waiting for the answer: 0 and its first address, or 28.
    [[nodiscard]] static long GetIPFromHostName(const gCString& host, uint32_t* address);

    // --- Address text ---
    // "host:port" at the first ':'; without one the port is 0.
    static void SplitIPPort(const gCString& text, gCString& host, uint16_t& port);
    static uint32_t ConvertIPAddress(const gCString& text);
    static gCString ConvertIPAddress(uint32_t address);
    // Field n of the dotted form, 1 the leftmost.
    static uint32_t GetSegmentFromIPAddress(uint32_t address, long n);
    // Whether a talks to b on a private network (a on the loopback always).
    static bool IsIPLocal(uint32_t a, uint32_t b);
    // Whether a may be used by a peer at b: never 0.x, 1.x or the loopback;
    // a private address only from the same private range.
    static bool IsIPLegal(uint32_t a, uint32_t b);
    // Whether the dotted text is four integer fields, as AsyncResolve tells
    // a numeric host from a name.
    static bool IsNumericHost(const gCString& text);

    int GetDescriptor() const { return m_nFd; }

    int32_t m_fCanSend = 0;
    int32_t m_fConnected = 0;
    uint32_t m_nPeerAddress = 0;
    uint16_t m_nPeerPort = 0;
    eSocketState m_eState = kSocketIdle;
    int32_t m_fCreateEvent = 0;
    int32_t m_fConnectEvent = 0;
    int32_t m_fBindEvent = 0;
    int32_t m_fListenEvent = 0;
    int32_t m_fAcceptEvent = 0;
    int32_t m_fReadEvent = 0;
    int32_t m_fCloseEvent = 0;
    uint32_t m_nLastError = 0;
    uint16_t m_nLocalPort = 0;
    int32_t m_fStateChangePending = 0;
    eSocketState m_ePendingState = kSocketIdle;
    uint32_t m_nBytesSent = 0;
    uint32_t m_nBytesReceived = 0;
    int32_t m_fReadPending = 0;

protected:
    // Applies a read-and-write watch fitting the socket's phase.
    void UpdateWatch();

private:
    void SocketReady(uint32_t events);
    void ConnectFinished();
    void AcceptWaiting();
    void ReceiveWaiting();
    void ForgetDescriptor();

    int m_nFd = -1;
    int32_t m_fListening = 0;
    int32_t m_fConnecting = 0;
    // What has arrived and not yet been read: the bytes from
    // m_nReceivedStart on.
    std::vector<char> m_mbReceived;
    size_t m_nReceivedStart = 0;
    // Connections accepted and not yet handed to AcceptCallBackProc.
    std::vector<std::unique_ptr<CTCPSocket>> m_aAccepted;
};
