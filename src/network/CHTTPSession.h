#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CTCPSocket.h"
#include "gCArray.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCString.h"


// One HTTP/1.1 exchange over a TCP socket. As a client it sends one GET
// (optionally resuming from a byte offset), reads the reply header and
// streams the body into a file in the download folder, or into m_mfBody
// when no file name is given, decoding chunked bodies. As a server it
// answers one GET per connection with the content held in m_mfBody, in
// pieces of 64000 bytes, one per pump. Interface thread only; the owner
// pumps Process every heartbeat and deletes the session.
class CHTTPSession : public CTCPSocket
{
public:
    // The most bytes one pump queues of a reply's content.
    static constexpr uint32_t kSendPiece = 64000;

    CHTTPSession();
    ~CHTTPSession() override;

    // --- Client ---
    // client 0 makes a server-side session and does nothing more. Otherwise
    // connects to "host[:port]" (port 80 by default) and queues the request
    // for `path`, the body going to `file` in `folder` (in memory when the
    // file name is empty), resuming at rangeStart when it is not 0. The
    // first failing step's code.
    [[nodiscard]] long InitialiseNewSession(long client, const gCString& hostAndPort, const gCString& path,
                                            const gCString& folder, const gCString& file, uint64_t rangeStart);
    [[nodiscard]] long InitialiseNewSession(long client, uint32_t address, uint16_t port, const gCString& path,
                                            const gCString& folder, const gCString& file, uint64_t rangeStart);
    // Builds the request into the send queue: 0, or 6 when the path, host
    // or user agent holds a line break (which would start a header line of
    // its own).
    [[nodiscard]] long InitialiseDownload(const gCString& path, const gCString& folder, const gCString& file,
                                          uint64_t rangeStart);
    // The output file's name: the name with * ? \ / : and NUL made '_', and
    // a name of dots only made underscores, so it stays in its folder.
    void SetFileName(const gCString& name);
    long GetHTTPClientHeaderInfo(gCArray<gCString>& names, gCArray<gCString>& values, uint64_t rangeStart);
    // Appends "name value\r\n" per pair ("name\r\n" without a value) and a
    // final "\r\n": 0, or 1 when the arrays differ in length.
    static long ConvertHTTPHeaderInfoToString(const gCArray<gCString>& names, const gCArray<gCString>& values,
                                              gCString& text);
    // Splits a header into its first line and upper-cased, trimmed
    // name/value pairs: 0, or 1 when a line has no "\r\n" after it.
    static long HTTPHeaderConverter(const gCString& text, gCString& firstLine, gCArray<gCString>& names,
                                    gCArray<gCString>& values);
    // The reply header, once all of it is there; then the body.
    long ClientHTTPParser();
    long ClientHTTPLineParser(const gCString& name, const gCString& value);
    // To the output file when one is open, else onto m_mfBody.
    long WriteReceivedDataToFile(const char* data, long count);
    // Appends to the send queue: 0, or 24 when it cannot grow.
    long QueueDataForSocket(const char* data, long count);
    long CleanUpAfterOldSession();

    // --- Server ---
    // A socket to listen on the port with (then BindSocket, ListenToSocket).
    [[nodiscard]] long Initialise(uint16_t port) { return CreateSocket(port); }
    long ServerHTTPParser();
    long ServerHTTPLineParser(const gCString& name, const gCString& value);
    // Decodes each %XX once, left to right, into the character of that
    // byte's code (%e9 is U+00E9; no UTF-8 decoding).
    static long ServerConvertHTTPStringToPath(gCString& path);
    // Whether a path may be served: no "..", no absolute or empty parts, no
    // NUL or backslash.
    static bool IsSafePath(const gCString& path);
    static long IsText(const gCString& path);
    long GetHTTPServerHeaderInfo(gCArray<gCString>& names, gCArray<gCString>& values, long isText, uint64_t size,
                                 uint64_t rangeStart, uint64_t rangeEnd);
    long ServerInitiateDataSend();
    // Queues the next piece of content when the queue is empty.
    virtual long ServerSendData();
    // Accepted sessions this listening session pumps and owns.
    long GetSessionCount() const { return long(m_aSessions.size()); }
    CHTTPSession* GetSession(long index) const;

    // --- Pump and call-backs ---
    long Process() override;
    long ChangeState(eSocketState state) override;
    long AcceptCallBackProc(CTCPSocket* socket) override;
    long ConnRequestCallBackProc(uint32_t) override { return AcceptSocket(); }
    long ConnectCallBackProc(uint32_t error, long) override;
    long ReadCallBackProc(uint32_t error) override;
    long CloseCallBackProc(uint32_t error) override;
    CTCPSocket* NewInstance() override { return new CHTTPSession; }
    // Once, when an accepted reply header is parsed: a non-zero answer ends
    // the transfer before the body.
    virtual long HeaderCallback(gCArray<gCString>& names, gCArray<gCString>& values);
    // Decodes the body bytes waiting in the receive buffer.
    virtual long StreamDataReceived();
    // Once, when the body is complete: closes the output file.
    virtual long DownloadComplete();

    // Received bytes not yet consumed: those from m_nReceiveStart on.
    std::vector<char> m_mfReceive;
    size_t m_nReceiveStart = 0;
    CMemBlockT<char> m_mbSendQueue;
    int32_t m_fFinished = 0;
    int32_t m_fServer = 0;
    int32_t m_fClient = 0;
    int32_t m_fBodyUntilClose = 0;
    uint16_t m_nPort = 0;
    gCString m_csRequestedFile;
    gCString m_csDownloadFolder;
    gCString m_csHost;
    gCString m_csContentType;
    std::unique_ptr<gCFile> m_pOutputFile;
    // A client: the first and last byte of the reply's Content-Range. A
    // server: the request's range, the last byte inclusive.
    uint64_t m_nRangeStart = 0;
    uint64_t m_nRangeEnd = 0;
    uint64_t m_nTransferred = 0;
    uint64_t m_nTotal = 0;
    uint64_t m_nToSend = 0;
    int32_t m_fInBody = 0;
    gCMemFile m_mfBody;
    gCString m_csHTTPVersion;
    gCString m_csUserAgent;
    int32_t m_fHeaderReceived = 0;
    int32_t m_fDownloadComplete = 0;
    int32_t m_fChunked = 0;
    gCString m_csLocalFileName;
    // The zero-size chunk arrived: a chunked body is whole.
    int32_t m_fLastChunk = 0;
    // A body kept in memory stops growing once it is past this many bytes
    // (0: no limit); the rest is counted and dropped.
    uint64_t m_nMaxMemoryBody = 0;
    // The request named a byte range (server).
    int32_t m_fRangeAsked = 0;
    // The code that finished the session, when one did.
    long m_nError = 0;

private:
    size_t ReceivedSize() const { return m_mfReceive.size() - m_nReceiveStart; }
    const char* ReceivedData() const { return m_mfReceive.data() + m_nReceiveStart; }
    void Consume(size_t count);
    long StreamChunks();
    long OpenOutputFile();
    void CloseOutputFile();

    std::vector<std::unique_ptr<CHTTPSession>> m_aSessions;
    // The chunk being received: its data bytes still to come, then the
    // bytes of the line break after them, and whether it is the last.
    uint64_t m_nChunkLeft = 0;
    uint32_t m_nChunkTail = 0;
    bool m_fInLastChunk = false;
};
