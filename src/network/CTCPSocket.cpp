/*
 * Runs the socket in two halves: readiness reports from the watch do the system calls, and Process
 * later turns the flags they raise into call-backs. A connect goes from CreateSocket through
 * ConnectToSocket to ConnectFinished, and the next Process marks the socket connected and able to
 * send. Arriving bytes take a shorter path: DataDelivered appends them to m_mbReceived and calls
 * ReadCallBackProc, which drains them with ReadData. Each change of phase has to be followed by
 * UpdateWatch, since the watch follows the phase flags only when asked.
 */
#include "CTCPSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CNetText.h"
#include "CResolver.h"
#include "CSocketWatchService.h"

namespace
{
// What one pass of the receive loop takes from the system at most.
constexpr size_t kReceiveStep = 256 * 1024;

// Both values come in host order and are swapped here: 0x7F000001 and port 80 become the bytes
// 127, 0, 0, 1 and 0, 80 in memory.
sockaddr_in AddressOf(uint32_t address, uint16_t port)
{
    sockaddr_in socketAddress;
    std::memset(&socketAddress, 0, sizeof socketAddress);
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    socketAddress.sin_addr.s_addr = htonl(address);
    return socketAddress;
}
} // namespace

CTCPSocket::CTCPSocket() = default;

CTCPSocket::~CTCPSocket()
{
    // A pending look-up holds this object as a bare pointer that ConnResolveDone casts back and
    // calls, so it must be withdrawn before the object goes.
    CancelAsyncResolveByThis(this);
    ForgetDescriptor();
}

long CTCPSocket::InitialiseNetworking()
{
    return 0;
}

void CTCPSocket::ForgetDescriptor()
{
    if (m_nFd < 0)
        return;
    // Unwatch comes before close: once closed, the number can be given to another socket, and the
    // removal would then hit that one's watch.
    CSocketWatchService::Current()->Unwatch(m_nFd);
    close(m_nFd);
    m_nFd = -1;
    m_fListening = 0;
    m_fConnecting = 0;
}

long CTCPSocket::CreateSocket(uint16_t port)
{
    m_nLocalPort = port;
    ForgetDescriptor();
    m_nFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_nFd < 0)
    {
        m_nLastError = 24;
        return 24;
    }
    return 0;
}

long CTCPSocket::BindSocket(uint16_t port, uint32_t address)
{
    bool bound = false;
    if (m_nFd >= 0)
    {
        // Lets a listener take its port again while old connections on it are still in TIME_WAIT.
        // A failure here needs no handling, as bind reports what matters.
        const int one = 1;
        (void)setsockopt(m_nFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const sockaddr_in socketAddress = AddressOf(address, port);
        bound = bind(m_nFd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) == 0;
    }
    if (!bound)
    {
        // CloseSocket raises the close event, so the next Process also passes this 27 to
        // CloseCallBackProc.
        m_nLastError = 27;
        CloseSocket();
        return 27;
    }
    sockaddr_in local;
    socklen_t length = sizeof local;
    if (getsockname(m_nFd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        m_nLocalPort = ntohs(local.sin_port);
    return 0;
}

long CTCPSocket::ListenToSocket()
{
    if (m_nFd < 0 || listen(m_nFd, SOMAXCONN) != 0)
    {
        m_nLastError = 27;
        return 27;
    }
    m_fListening = 1;
    UpdateWatch();
    ChangeState(kSocketListening);
    return 0;
}

// Answers 0 even when the connect fails at once. The caller learns of a failure from
// ChangeState(kSocketFailed) and the close event, so a 0 must not be read as connected.
long CTCPSocket::ConnectToSocket(uint32_t address, uint16_t port)
{
    ChangeState(kSocketConnecting);
    m_nPeerAddress = address;
    m_nPeerPort = port;
    if (m_nFd < 0)
    {
        // Nothing to connect with: the socket fails as a refused one does.
        m_nLastError = 27;
        ChangeState(kSocketFailed);
        m_fCloseEvent = 1;
        return 0;
    }
    const sockaddr_in socketAddress = AddressOf(address, port);
    if (connect(m_nFd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) == 0)
    {
        // Only the event is raised, so that ConnectCallBackProc runs from Process however fast the
        // connect was.
        m_fConnectEvent = 1;
        UpdateWatch();
    }
    else if (errno == EINPROGRESS || errno == EINTR)
    {
        // An interrupted connect carries on in the system just like one in progress, so both wait
        // for the socket to become writable.
        m_fConnecting = 1;
        UpdateWatch();
    }
    else
    {
        m_nLastError = 27;
        ChangeState(kSocketFailed);
        CloseSocket();
    }
    return 0;
}

long CTCPSocket::ConnectToSocket(const gCString& host, uint16_t port)
{
    // The look-up request carries no port. It waits in m_nPeerPort until ConnResolveDone reads it,
    // so the field must not change in between.
    m_nPeerPort = port ? port : m_nLocalPort;
    return AsyncResolve(host, &CTCPSocket::ConnResolveDone, 0);
}

long CTCPSocket::CloseSocket()
{
    m_fConnected = 0;
    // Unread bytes stay in m_mbReceived and ReadData can still take them, but Process no longer
    // offers them.
    m_fReadPending = 0;
    ForgetDescriptor();
    m_fCloseEvent = 1;
    return 0;
}

void CTCPSocket::UpdateWatch()
{
    if (m_nFd < 0)
        return;
    uint32_t events = 0;
    // Writability is watched only while connecting, because an established socket is writable
    // nearly all the time and would report without end. A raised connect event already counts as
    // readable, so bytes that come before Process has set m_fConnected are still collected.
    if (m_fConnecting)
        events = CSocketWatchService::kWritable;
    else if (m_fListening || m_fConnectEvent || m_fConnected)
        events = CSocketWatchService::kReadable;
    if (!events)
    {
        CSocketWatchService::Current()->Unwatch(m_nFd);
        return;
    }
    CSocketWatchService::Current()->Watch(m_nFd, events, [this](uint32_t ready) { SocketReady(ready); });
}

void CTCPSocket::SocketReady(uint32_t events)
{
    if (m_fConnecting)
    {
        if (events & CSocketWatchService::kWritable)
            ConnectFinished();
        return;
    }
    if (!(events & CSocketWatchService::kReadable))
        return;
    if (m_fListening)
        AcceptWaiting();
    else
        ReceiveWaiting();
}

void CTCPSocket::ConnectFinished()
{
    m_fConnecting = 0;
    int error = 0;
    socklen_t length = sizeof error;
    // Writable says only that the attempt has ended; SO_ERROR tells whether it succeeded.
    if (getsockopt(m_nFd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error)
    {
        m_nLastError = 27;
        ChangeState(kSocketFailed);
        CloseSocket();
        return;
    }
    m_fConnectEvent = 1;
    UpdateWatch();
}

void CTCPSocket::AcceptWaiting()
{
    for (;;)
    {
        sockaddr_in peer;
        socklen_t length = sizeof peer;
        const int fd = accept4(m_nFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            // These two concern a single call or a single connection, so the loop goes on to the
            // next. Anything else, including an empty queue, ends this round.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        std::unique_ptr<CTCPSocket> socket(NewInstance());
        if (!socket)
        {
            close(fd);
            continue;
        }
        socket->m_nFd = fd;
        socket->m_nPeerAddress = ntohl(peer.sin_addr.s_addr);
        socket->m_nPeerPort = ntohs(peer.sin_port);
        socket->m_nLocalPort = m_nLocalPort;
        // Set directly, so no ChangeState override runs before AcceptCallBackProc has received the
        // socket.
        socket->m_eState = kSocketConnecting;
        socket->m_fConnected = 1;
        socket->m_fCanSend = 1;
        // The new socket is watched from here on, so its own ReadCallBackProc can run before the
        // listener's Process hands it over.
        socket->UpdateWatch();
        m_aAccepted.push_back(std::move(socket));
        m_fAcceptEvent = 1;
    }
}

void CTCPSocket::ReceiveWaiting()
{
    // Everything the system holds now, so that nothing waits behind a
    // delivery that was not read through.
    std::vector<char> buffer(kReceiveStep);
    // The descriptor is tested on each pass because the read procedure called through
    // DataDelivered may close the socket.
    while (m_nFd >= 0)
    {
        const ssize_t got = recv(m_nFd, buffer.data(), buffer.size(), 0);
        if (got > 0)
        {
            DataDelivered(buffer.data(), size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got < 0)
            m_nLastError = 28;
        // An orderly close by the peer and a failed receive end the same way; only the failure
        // leaves 28 in m_nLastError.
        DataDelivered(nullptr, 0);
        return;
    }
}

void CTCPSocket::DataDelivered(const char* data, size_t count)
{
    if (!count)
    {
        CloseSocket();
        return;
    }
    // Bytes a read left behind stay in front of the new ones.
    if (m_nReceivedStart)
    {
        // With 10 bytes held and 4 of them read, the 6 unread ones move to the front, and a
        // delivery of 5 then makes 11.
        m_mbReceived.erase(m_mbReceived.begin(), m_mbReceived.begin() + std::ptrdiff_t(m_nReceivedStart));
        m_nReceivedStart = 0;
    }
    try
    {
        m_mbReceived.insert(m_mbReceived.end(), data, data + count);
    }
    catch (...)
    {
        return;
    }
    m_fReadEvent = 1;
    (void)ReadCallBackProc(0);
    m_fReadEvent = 0;
    // Bytes the procedure left are offered again by the next Process, unless it closed the socket
    // meanwhile.
    if (m_nReceivedStart < m_mbReceived.size() && m_fConnected)
        m_fReadPending = 1;
}

long CTCPSocket::ReadData(uint32_t* count, CMemBlockT<char>* dest)
{
    // Cleared even when this read leaves bytes behind, and only DataDelivered sets it again. A
    // procedure called from Process should therefore read until 28, or the rest waits for the next
    // delivery.
    m_fReadPending = 0;
    if (!count)
        return 6;
    const size_t waiting = m_mbReceived.size() - m_nReceivedStart;
    if (!waiting)
    {
        *count = 0;
        return 28;
    }
    // With 70000 bytes waiting, a count of 64000 and a block of 64002, the first call takes 64000
    // and the next 6000. Without a destination the bytes are dropped but still counted.
    size_t n = std::min<size_t>({*count, waiting, kMaxRead});
    if (dest)
        n = std::min<size_t>(n, dest->m_nCount);
    if (n && dest && dest->m_pData)
        std::memcpy(dest->m_pData, m_mbReceived.data() + m_nReceivedStart, n);
    m_nReceivedStart += n;
    if (m_nReceivedStart == m_mbReceived.size())
    {
        m_mbReceived.clear();
        m_nReceivedStart = 0;
    }
    *count = uint32_t(n);
    m_nBytesReceived += uint32_t(n);
    return DataRecCount(static_cast<long long>(n));
}

long CTCPSocket::SendData(uint32_t* count, CMemBlockT<char>* block)
{
    if (!count || !block)
        return 6;
    const size_t wanted = std::min<size_t>(*count, block->m_nCount);
    size_t sent = 0;
    while (sent < wanted)
    {
        // MSG_NOSIGNAL turns a broken connection into an error here instead of a SIGPIPE, which by
        // default ends the process.
        const ssize_t n = m_nFd < 0 ? -1 : send(m_nFd, block->m_pData + sent, wanted - sent, MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full system buffer is no failure: the loop stops and *count tells how much went out.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        m_fCanSend = 0;
        *count = 0;
        m_nLastError = 27;
        return 27;
    }
    if (sent)
    {
        // With 100000 bytes queued and 64000 sent, the last 36000 slide to the front. The two
        // ranges can overlap, hence memmove.
        const size_t rest = block->m_nCount - sent;
        if (rest)
            std::memmove(block->m_pData, block->m_pData + sent, rest);
        (void)block->Resize(rest, 0);
    }
    *count = uint32_t(sent);
    m_nBytesSent += uint32_t(sent);
    return DataSendCount(static_cast<long long>(sent));
}

long CTCPSocket::Process()
{
    if (m_fStateChangePending)
    {
        // Cleared before the call, so a ChangeState override can ask for a further change, which
        // the next pass makes.
        m_fStateChangePending = 0;
        ChangeState(m_ePendingState);
    }
    if (m_fCreateEvent)
    {
        if (long r = CreateSocketCallBackProc(m_nLastError))
            return r;
        m_fCreateEvent = 0;
    }
    if (m_fConnectEvent)
    {
        // Set before the procedure runs, so that it can already send.
        m_fConnected = 1;
        m_fCanSend = 1;
        if (long r = ConnectCallBackProc(m_nLastError, 1))
            return r;
        m_fConnectEvent = 0;
    }
    if (m_fBindEvent)
    {
        if (long r = BindCallBackProc(m_nLastError))
            return r;
        m_fBindEvent = 0;
    }
    m_fListenEvent = 0;
    if (m_fAcceptEvent)
    {
        // Each accepted socket goes to the procedure once, whatever it
        // answers; an error leaves the rest for the next pass.
        while (!m_aAccepted.empty())
        {
            CTCPSocket* socket = m_aAccepted.front().release();
            m_aAccepted.erase(m_aAccepted.begin());
            if (long r = AcceptCallBackProc(socket))
                return r;
        }
        m_fAcceptEvent = 0;
    }
    if (m_fReadPending || m_fReadEvent)
    {
        if (long r = ReadCallBackProc(m_nLastError))
            return r;
        m_fReadEvent = 0;
    }
    if (m_fCloseEvent)
    {
        if (long r = CloseCallBackProc(m_nLastError))
            return r;
        // Cleared after the procedure, as with the other events, so a CloseSocket made inside it
        // does not bring a second call.
        m_fCloseEvent = 0;
    }
    return 0;
}

long CTCPSocket::ChangeState(eSocketState state)
{
    m_eState = state;
    return 0;
}

long CTCPSocket::AcceptCallBackProc(CTCPSocket* socket)
{
    delete socket;
    return 0;
}

gCString CTCPSocket::GetPeerIPAddressString() const
{
    gCString text = ConvertIPAddress(m_nPeerAddress);
    text += u":";
    text += uint32_t(m_nPeerPort);
    return text;
}

long CTCPSocket::ConnResolveDone(const gCString&, uint32_t address, uint32_t)
{
    if (address)
    {
        // ConnectToSocket answers 0 for a refused connect too, so ConnectResolve tells that the
        // name resolved, not that the connection stands.
        if (long r = ConnectToSocket(address, m_nPeerPort))
            return r;
        return ConnectResolve(0);
    }
    // No close event is raised on this path; ConnectResolveFailed is the notice.
    ChangeState(kSocketFailed);
    return ConnectResolveFailed(0);
}

long CTCPSocket::ConnResolveDone(const gCString& host, uint32_t address, uint32_t userData, void* caller)
{
    if (!caller)
        return 0;
    return static_cast<CTCPSocket*>(caller)->ConnResolveDone(host, address, userData);
}

long CTCPSocket::AsyncResolve(const gCString& host, TResolveProc proc, uint32_t userData)
{
    if (IsNumericHost(host))
        return proc ? proc(host, ConvertIPAddress(host), userData, this) : 0;
    std::unique_ptr<CResolveReq> request(new CResolveReq);
    if (!request)
        return 24;
    request->m_nUserData = userData;
    request->m_pCaller = this;
    request->m_pfnCallback = proc;
    request->m_csHostName = host;
    return CResolver::Instance().Add(std::move(request));
}

void CTCPSocket::CancelAsyncResolveByThis(void* caller)
{
    CResolver::Instance().CancelByCaller(caller);
}

void CTCPSocket::CancelAsyncResolveByUserData(uint32_t userData)
{
    CResolver::Instance().CancelByUserData(userData);
}

long CTCPSocket::GetIPFromHostName(const gCString& host, uint32_t* address)
{
    if (!address)
        return 6;
    if (IsNumericHost(host))
    {
        *address = ConvertIPAddress(host);
        return 0;
    }
    std::vector<uint32_t> addresses;
    // Success has to mean at least one address, since front() is taken unchecked.
    if (!CResolver::Lookup(CNetText::Bytes(host), addresses))
        return 28;
    *address = addresses.front();
    return 0;
}
