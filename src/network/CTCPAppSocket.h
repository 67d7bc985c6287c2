#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CTCPAppSocketFace.h"
#include "CTCPSocket.h"
#include "gCMemFile.h"
#include "gCString.h"

// A gCMemFile that can be cut or grown to a length in one step.
class CASMemFile : public gCMemFile
{
public:
    // 1, the length set and the position clamped to it; 0 when out of
    // memory.
    virtual long Resize(unsigned long size, long clear);
};

// Whole numbered messages over one TCP connection. Each goes as a 20-byte
// frame header (marker, id, marker, payload length, marker; 32-bit words,
// little-endian) and its payload, queued and sent in pieces of 64000 bytes,
// one per pump. Frames that arrive are reassembled and handed whole to the
// application's NetMessageReceived. The application's registry owns every
// such socket: m_fClose (set when the socket is finished) has it deleted at
// the next heartbeat.
class CTCPAppSocket : public CTCPSocket, public CTCPAppSocketFace
{
public:
    static constexpr uint32_t kMarker1 = 0xFB91746Au;
    static constexpr uint32_t kMarker2 = 0xFB92746Au;
    static constexpr uint32_t kMarker3 = 0xFB93746Au;
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr uint32_t kSendPiece = 64000;
    // The longest payload taken from a peer; a longer frame closes the
    // connection rather than have a peer claim the memory.
    static constexpr uint32_t kMaxPayload = 64u * 1024u * 1024u;
    // The port when "host" names none.
    static constexpr uint16_t kDefaultPort = 52990;

    // Both bases allocate through the memory hooks; one of them answers.
    using CTCPSocket::operator new;
    using CTCPSocket::operator delete;

    CTCPAppSocket();
    ~CTCPAppSocket() override;

    // --- The registry's calls ---
    long InitialiseNewSession(const gCString& hostAndPort) override;
    long InitialiseNewSession(uint32_t address, uint16_t port) override;
    long Initialise(uint16_t port) override { return CreateSocket(port); }
    long BindSocket(uint16_t port, uint32_t address) override { return CTCPSocket::BindSocket(port, address); }
    long ListenToSocket() override { return CTCPSocket::ListenToSocket(); }
    void CloseSocket() override { (void)CTCPSocket::CloseSocket(); }
    long Process() override;
    long SendMessage(uint32_t message, gCMemFile* data) override;

    // --- Call-backs ---
    long ChangeState(eSocketState state) override;
    long AcceptCallBackProc(CTCPSocket* socket) override;
    long ConnRequestCallBackProc(uint32_t) override { return AcceptSocket(); }
    long ConnectCallBackProc(uint32_t error, long) override;
    long ReadCallBackProc(uint32_t error) override;
    long CloseCallBackProc(uint32_t error) override;
    CTCPSocket* NewInstance() override { return new CTCPAppSocket; }

    // --- Receiving and sending steps ---
    // Reads a frame header once all 20 bytes are there.
    long IncomingDataInit();
    long StreamDataReceived();
    long ReceiveComplete();
    // Queues the next piece of the frame being sent once the queue is empty.
    virtual long ServerSendData();
    // Appends to the payload being received.
    long WriteReceivedDataToFile(const char* data, long count);

    std::vector<std::unique_ptr<gCMemFile>> m_aOutgoing;
    CMemBlockT<char> m_mbSendQueue;
    gCString m_csHost;
    uint32_t m_nMessageID = 0xFFFFFFFFu;
    uint32_t m_nBytesInMessage = 0;
    uint32_t m_nMessageLength = 0;
    uint32_t m_nSendLength = 0;
    int32_t m_fSending = 0;
    int32_t m_fInMessage = 0;
    std::unique_ptr<gCMemFile> m_pSending;
    CASMemFile m_mfMessage;

private:
    // Reads a frame header once all of it is there (m_fInMessage then set):
    // 0, or 1 for a header this socket does not take.
    long ReadFrameHeader();
    size_t ReceivedSize() const { return m_mfReceive.size() - m_nReceiveStart; }
    void Consume(size_t count);

    // Received bytes not yet consumed: those from m_nReceiveStart on.
    std::vector<char> m_mfReceive;
    size_t m_nReceiveStart = 0;
};
