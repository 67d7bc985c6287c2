#pragma once
#include "CTCPSocket.h"

class CXMLParser;

// A TCP connection that carries an XML stream both ways in UTF-8: what
// arrives goes straight to the parser, and text to send is queued and
// written by the next Process once the connection is up.
class CTCPXMLStream : public CTCPSocket
{
public:
    CTCPXMLStream() = default;
    ~CTCPXMLStream() override = default;

    // A socket whose later connect by name defaults to port 80.
    [[nodiscard]] long Initialise();
    // connect 0 does nothing and answers 0. Otherwise a new socket connects
    // to the address; a name is resolved first. A missing or zero port in
    // "host:port" is 80.
    [[nodiscard]] long InitialiseNewSession(long connect, uint32_t address, uint16_t port);
    [[nodiscard]] long InitialiseNewSession(long connect, const gCString& address);
    CXMLParser* SetXMLParser(CXMLParser* parser)
    {
        m_pXMLParser = parser;
        return m_pXMLParser;
    }
    // Queues the text; nothing is written here. 0.
    long Send(const gCString& text);

    // Runs the socket's events, then writes everything queued in one send
    // while the connection may send. The socket's errors are answered before
    // anything is written; a failed send keeps the text queued.
    long Process() override;
    // Hands every byte waiting to the parser; 1 (the bytes dropped) without
    // one, else the parser's first error.
    long ReadCallBackProc(uint32_t) override;
    // The stream takes no connections.
    long AcceptCallBackProc(CTCPSocket* socket) override;
    long ConnRequestCallBackProc(uint32_t) override { return AcceptSocket(); }
    long ConnectCallBackProc(uint32_t, long) override { return 0; }

    // Not owned.
    CXMLParser* m_pXMLParser = nullptr;
    gCString m_csRemoteHost;
    gCString m_csPending;

private:
    // Bytes converted from m_csPending that the socket has not taken yet.
    CMemBlockT<char> m_mbSendQueue;
};
