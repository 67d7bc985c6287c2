/*
 * Sends text as UTF-8 over a TCP connection and feeds what arrives to an XML parser. Send only
 * gathers text, so it may be called before the connection is up; Process converts and sends it
 * once m_fCanSend is set.
 */
#include "CTCPXMLStream.h"

#include <cstring>

#include "CNetText.h"
#include "CXMLParser.h"

long CTCPXMLStream::Initialise()
{
    return CreateSocket(80);
}

long CTCPXMLStream::InitialiseNewSession(long connect, uint32_t address, uint16_t port)
{
    if (!connect)
        return 0;
    m_csRemoteHost = ConvertIPAddress(address);
    if (long r = CreateSocket(80))
        return r;
    return ConnectToSocket(address, port);
}

long CTCPXMLStream::InitialiseNewSession(long connect, const gCString& address)
{
    gCString host;
    uint16_t port = 0;
    SplitIPPort(address, host, port);
    if (!port)
        port = 80;
    // Without connect no socket is made and m_csRemoteHost keeps its value.
    if (!connect)
        return 0;
    m_csRemoteHost = host;
    if (long r = CreateSocket(80))
        return r;
    return ConnectToSocket(host, port);
}

long CTCPXMLStream::Send(const gCString& text)
{
    m_csPending += text;
    return 0;
}

long CTCPXMLStream::Process()
{
    if (long r = CTCPSocket::Process())
        return r;
    if (!m_fCanSend)
        return 0;
    if (!m_csPending.IsEmpty())
    {
        // Converted into a buffer of the text's own size, however long.
        const std::string bytes = CNetText::UTF8Bytes(m_csPending);
        const unsigned long queued = m_mbSendQueue.m_nCount;
        // When memory is short the text stays in m_csPending and the next pass tries again; it is
        // cleared only after the copy.
        if (!m_mbSendQueue.Resize(queued + bytes.size(), 0))
            return 0;
        std::memcpy(m_mbSendQueue.m_pData + queued, bytes.data(), bytes.size());
        m_csPending = gCString();
    }
    if (m_mbSendQueue.m_nCount)
    {
        uint32_t count = uint32_t(m_mbSendQueue.m_nCount);
        // What the socket does not take now stays queued; after a failure
        // the socket no longer sends.
        (void)SendData(&count, &m_mbSendQueue);
    }
    return 0;
}

long CTCPXMLStream::ReadCallBackProc(uint32_t)
{
    CMemBlockT<char> block;
    if (!block.Resize(kReadBufferSize, 1))
        return 24;
    long result = 0;
    // Reads until nothing waits: 150000 bytes come as 64000, 64000 and 22000.
    for (;;)
    {
        uint32_t count = kMaxRead;
        if (ReadData(&count, &block) || !count)
            break;
        if (!m_pXMLParser)
        {
            // Without a parser the bytes are still drained, and 1 is answered.
            result = 1;
            continue;
        }
        const long r = m_pXMLParser->XMLReceived(block, count);
        // The first parser error is kept while later pieces are still parsed.
        if (r && !result)
            result = r;
    }
    return result;
}

long CTCPXMLStream::AcceptCallBackProc(CTCPSocket* socket)
{
    delete socket;
    return 0;
}
