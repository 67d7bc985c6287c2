/*
 * Carries messages over a TCP connection as frames: a header of five words (marker, message id,
 * marker, payload length, marker), then the payload. SendMessage only queues a frame; Process
 * takes one at a time and ServerSendData feeds it piecewise into m_mbSendQueue. Incoming bytes
 * gather in m_mfReceive, from which ReadFrameHeader and StreamDataReceived cut frames, and
 * ReceiveComplete gives each to the application. Closing is mostly requested through m_fClose.
 */
#include "CTCPAppSocket.h"

#include <algorithm>
#include <cstring>

#include "CAppBase.h"
#include "CNetInfo.h"

namespace
{
// Puts the word together low byte first, whatever the machine's byte order or the pointer's
// alignment: bytes 01 02 00 00 give 513.
uint32_t ReadWord(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void WriteWord(unsigned char* p, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<unsigned char>(value >> (8 * k));
}
} // namespace

// Answers 1 for success and 0 for failure, the reverse of the socket methods here. With `clear`
// the old contents are dropped before the new length is set.
long CASMemFile::Resize(unsigned long size, long clear)
{
    if (clear)
    {
        if (SetLength(0))
            return 0;
    }
    if (SetLength(size))
        return 0;
    // Shrinking must not leave the position beyond the end: position 10 with a new size of 4
    // becomes 4.
    int64_t position = 0;
    if (!GetFilePos(position) && uint64_t(position) > size)
        (void)SetFilePos(int64_t(size));
    return 1;
}

CTCPAppSocket::CTCPAppSocket()
{
    m_nUniqueID = -1;
}

CTCPAppSocket::~CTCPAppSocket() = default;

long CTCPAppSocket::InitialiseNewSession(uint32_t address, uint16_t port)
{
    m_csHost = ConvertIPAddress(address);
    m_nAddress = address;
    if (long r = CreateSocket(port))
        return r;
    if (long r = ConnectToSocket(address, port))
        return r;
    m_nPort = port;
    return 0;
}

// A port of 0 after splitting falls back to kDefaultPort. m_nPort is set only once both the socket
// and the connection call have succeeded.
long CTCPAppSocket::InitialiseNewSession(const gCString& hostAndPort)
{
    gCString host;
    uint16_t port = 0;
    SplitIPPort(hostAndPort, host, port);
    if (!port)
        port = kDefaultPort;
    m_csHost = host;
    if (long r = CreateSocket(port))
        return r;
    if (long r = ConnectToSocket(host, port))
        return r;
    m_nPort = port;
    return 0;
}

// Copies the payload into a frame of its own, so the caller keeps `data`. Null data sends a header
// with length 0. Answers 6 for a payload over kMaxPayload and 24 for other failures; 0 means
// queued, not sent.
long CTCPAppSocket::SendMessage(uint32_t message, gCMemFile* data)
{
    std::unique_ptr<gCMemFile> frame(new gCMemFile);
    if (!frame)
        return 24;
    const uint64_t length = data ? data->GetSize() : 0;
    if (length > kMaxPayload)
        return 6;
    unsigned char header[kHeaderSize];
    WriteWord(header, kMarker1);
    WriteWord(header + 4, message);
    WriteWord(header + 8, kMarker2);
    WriteWord(header + 12, uint32_t(length));
    WriteWord(header + 16, kMarker3);
    if (frame->WriteBlock(header, kHeaderSize))
        return 24;
    if (length)
    {
        // The whole payload, wherever its position stands; the caller's
        // position is put back.
        int64_t position = 0;
        (void)data->GetFilePos(position);
        long r = data->Rewind();
        if (!r)
            r = frame->WriteStream(data, 0, length);
        (void)data->SetFilePos(position);
        if (r)
            return 24;
    }
    (void)frame->Rewind();
    try
    {
        m_aOutgoing.push_back(std::move(frame));
    }
    catch (...)
    {
        return 24;
    }
    return 0;
}

long CTCPAppSocket::ChangeState(eSocketState state)
{
    m_eState = state;
    return 0;
}

// Takes over the accepted socket: it is deleted here when it is of another type or there is no
// application, and otherwise passed to AddIncomingConnSocket.
long CTCPAppSocket::AcceptCallBackProc(CTCPSocket* socket)
{
    auto* accepted = dynamic_cast<CTCPAppSocket*>(socket);
    if (!accepted)
    {
        delete socket;
        return 0;
    }
    accepted->m_fAccepted = 1;
    accepted->m_nAddress = accepted->m_nPeerAddress;
    accepted->m_csHost = ConvertIPAddress(accepted->m_nPeerAddress);
    if (!CAppBase::m_pApp)
    {
        delete accepted;
        return 0;
    }
    return CAppBase::m_pApp->AddIncomingConnSocket(accepted);
}

long CTCPAppSocket::ConnectCallBackProc(uint32_t, long)
{
    if (m_eState == kSocketFailed)
        m_fClose = 1;
    // The registry tells the peer by this address, known now also for a
    // connection made by name.
    m_nAddress = m_nPeerAddress;
    return 0;
}

long CTCPAppSocket::CloseCallBackProc(uint32_t)
{
    m_fClose = 1;
    // A connection that never came up stays failed.
    if (m_eState == kSocketFailed)
        return 0;
    // Closing 300 bytes into a 1000-byte payload ends as kSocketRefused, while closing between
    // frames ends as kSocketFinished.
    ChangeState(m_fInMessage && m_nBytesInMessage < m_nMessageLength ? kSocketRefused : kSocketFinished);
    return 0;
}

long CTCPAppSocket::Process()
{
    // The next frame is taken only after the current one has been queued to its end, so frames
    // never mix on the wire.
    if (!m_aOutgoing.empty() && !m_fSending)
    {
        m_pSending = std::move(m_aOutgoing.front());
        m_aOutgoing.erase(m_aOutgoing.begin());
        m_fSending = 1;
        m_nSendLength = uint32_t(m_pSending->GetSize());
        if (long r = ServerSendData())
            return r;
    }
    if (long r = CTCPSocket::Process())
        return r;
    if (!m_fCanSend || m_fClose)
        return 0;
    if (m_mbSendQueue.m_nCount)
    {
        uint32_t count = uint32_t(m_mbSendQueue.m_nCount);
        if (long r = SendData(&count, &m_mbSendQueue))
        {
            // Result 27 is passed on with the connection kept; any other error marks it for
            // closing.
            if (r != 27)
                m_fClose = 1;
            return r;
        }
        return ServerSendData();
    }
    return 0;
}

// Refills the send queue with the next piece, but only when it is empty. The frame's stream
// position records the progress, which is why SendMessage rewinds the frame. If kSendPiece were
// 1000, a 2500-byte frame would go as 1000, 1000 and 500.
long CTCPAppSocket::ServerSendData()
{
    if (m_mbSendQueue.m_nCount || !m_pSending)
        return 0;
    int64_t position = 0;
    if (m_pSending->GetFilePos(position))
        return 17;
    const uint64_t size = m_pSending->GetSize();
    if (uint64_t(position) >= size)
    {
        m_fSending = 0;
        return 0;
    }
    const uint64_t piece = std::min<uint64_t>(size - uint64_t(position), kSendPiece);
    if (!m_mbSendQueue.Resize((unsigned long)piece, 0))
        return 24;
    if (long r = m_pSending->ReadBlock(m_mbSendQueue.m_pData, int64_t(piece)))
    {
        (void)m_mbSendQueue.Resize(0, 0);
        return r;
    }
    return 0;
}

// Moves the start offset instead of erasing, which would shift the remaining bytes for every
// frame. The count is capped, so the offset cannot pass the end.
void CTCPAppSocket::Consume(size_t count)
{
    m_nReceiveStart += std::min(count, ReceivedSize());
    if (m_nReceiveStart == m_mfReceive.size())
    {
        m_mfReceive.clear();
        m_nReceiveStart = 0;
    }
}

long CTCPAppSocket::ReadCallBackProc(uint32_t)
{
    CMemBlockT<char> buffer;
    if (!buffer.Resize(kReadBufferSize, 1))
        return 24;
    for (;;)
    {
        // Set again on each pass, because ReadData overwrites it with the number of bytes read.
        uint32_t count = kMaxRead;
        if (ReadData(&count, &buffer) == 28 || !count)
            return 0;
        if (count > kMaxRead)
            count = 0;
        // Once closing is requested, the remaining input is still read but thrown away.
        if (m_fClose)
            continue;
        // Bytes already parsed are removed before new ones are added, so the buffer does not grow
        // with the life of the connection.
        if (m_nReceiveStart)
        {
            m_mfReceive.erase(m_mfReceive.begin(), m_mfReceive.begin() + std::ptrdiff_t(m_nReceiveStart));
            m_nReceiveStart = 0;
        }
        m_mfReceive.insert(m_mfReceive.end(), buffer.m_pData, buffer.m_pData + count);
        const long r = m_fInMessage ? StreamDataReceived() : IncomingDataInit();
        if (r)
        {
            // Nothing more is taken from a peer that breaks the framing.
            m_fClose = 1;
            (void)CTCPSocket::CloseSocket();
            return 0;
        }
    }
}

long CTCPAppSocket::IncomingDataInit()
{
    if (long r = ReadFrameHeader())
        return r;
    return m_fInMessage ? StreamDataReceived() : 0;
}

// Answers 0 without consuming anything while the header is incomplete, so the next read can finish
// it. A non-zero answer makes ReadCallBackProc close the connection.
long CTCPAppSocket::ReadFrameHeader()
{
    if (m_eState == kSocketRefused || m_fInMessage || ReceivedSize() < kHeaderSize)
        return 0;
    const char* header = m_mfReceive.data() + m_nReceiveStart;
    // Markers out of place mean the stream has lost its framing.
    if (ReadWord(header) != kMarker1 || ReadWord(header + 8) != kMarker2 || ReadWord(header + 16) != kMarker3)
        return 1;
    const uint32_t length = ReadWord(header + 12);
    if (length > kMaxPayload)
        return 1;
    m_fInMessage = 1;
    m_nMessageID = ReadWord(header + 4);
    m_nMessageLength = length;
    m_nBytesInMessage = 0;
    Consume(kHeaderSize);
    return 0;
}

long CTCPAppSocket::StreamDataReceived()
{
    // Frame after frame, as long as whole ones are there.
    while (m_fInMessage)
    {
        // With a length of 10 and 4 bytes at hand, 4 are stored and the method returns; the next
        // read wants 6. A length of 0 goes straight on to ReceiveComplete.
        const size_t wanted = m_nMessageLength - m_nBytesInMessage;
        const size_t take = std::min(wanted, ReceivedSize());
        if (take)
        {
            if (long r = WriteReceivedDataToFile(m_mfReceive.data() + m_nReceiveStart, long(take)))
                return r;
            Consume(take);
            m_nBytesInMessage += uint32_t(take);
        }
        if (m_nBytesInMessage < m_nMessageLength)
            return 0;
        const long r = ReceiveComplete();
        (void)m_mfMessage.Resize(0, 1);
        // Reset even when the message failed, and before the next header, since ReadFrameHeader
        // does nothing while m_fInMessage is set.
        m_nBytesInMessage = 0;
        m_fInMessage = 0;
        if (r)
            return r;
        // The application may have asked for closing while handling the message; frames behind it
        // are then left unread.
        if (m_fClose)
            return 0;
        if (long next = ReadFrameHeader())
            return next;
    }
    return 0;
}

long CTCPAppSocket::ReceiveComplete()
{
    if (!m_mfMessage.Resize(m_nMessageLength, 0))
        return 24;
    (void)m_mfMessage.Rewind();
    if (!CAppBase::m_pApp)
        return 0;
    CNetInfo info;
    info.m_nID = m_nUniqueID;
    info.m_nAddress = m_nPeerAddress;
    // The message file is emptied right after this call, so the application must copy what it
    // wants to keep. A non-zero answer travels up to ReadCallBackProc and ends the connection.
    return CAppBase::m_pApp->NetMessageReceived(&info, m_nMessageID, &m_mfMessage);
}

long CTCPAppSocket::WriteReceivedDataToFile(const char* data, long count)
{
    if (count <= 0)
        return 0;
    return m_mfMessage.WriteBlock(data, count);
}
