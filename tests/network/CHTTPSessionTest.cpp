/*
 * Drives the client side of CHTTPSession. Most tests prepare a request without a connection, hand
 * reply bytes to DataDelivered in chosen portions, and then close, since the final state is
 * settled by the Process call after the close. The counters in CClient show when the header was
 * accepted and the download completed. Two tests at the end use real connections to python3
 * servers, where the session advances only while it is pumped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CHTTPSession.h"
#include "CNetText.h"
#include "NetworkTestSupport.h"

// Helpers and tests in one namespace of their own: the test program is
// compiled in batches.
namespace http_client_test
{
gCString G(const std::string& text)
{
    return CNetText::Text(text);
}

std::string Queue(const CHTTPSession& session)
{
    return std::string(session.m_mbSendQueue.m_pData, session.m_mbSendQueue.m_nCount);
}

// Rewinds first, because writing has moved the position in the body. Reading moves it again, so
// this belongs after the last delivery.
std::string Body(CHTTPSession& session)
{
    const uint64_t size = session.m_mfBody.GetSize();
    std::string bytes(size, '\0');
    (void)session.m_mfBody.Rewind();
    if (size)
    {
        EXPECT_EQ(session.m_mfBody.ReadBlock(bytes.data(), int64_t(size)), 0);
    }
    return bytes;
}

// A client session that records its hooks.
class CClient : public CHTTPSession
{
public:
    // The hooks count and then call the base, so the session behaves as it would without them.
    long HeaderCallback(gCArray<gCString>& names, gCArray<gCString>& values) override
    {
        ++m_nHeaders;
        return CHTTPSession::HeaderCallback(names, values);
    }
    long DownloadComplete() override
    {
        ++m_nCompleted;
        return CHTTPSession::DownloadComplete();
    }
    // A client without a connection, its request built; deliveries are
    // made by hand.
    void Prepare(const std::string& folder = {}, const std::string& file = {})
    {
        // The host is set by hand because InitialiseDownload takes none, yet the request has to
        // name it. A failed ASSERT leaves only this method, not the calling test.
        m_csHost = G("localhost");
        ASSERT_EQ(InitialiseDownload(G("/f"), G(folder), G(file), 0), 0);
    }
    void Deliver(const std::string& bytes) { DataDelivered(bytes.data(), bytes.size()); }
    // Closing alone does not settle the outcome: the Process call that follows decides between
    // finished, refused and failed, so tests read the final state after this.
    void Close()
    {
        (void)CloseSocket();
        (void)Process();
    }

    int m_nHeaders = 0;
    int m_nCompleted = 0;
};

const char kHeader200[] = "HTTP/1.1 200 OK\r\n";

TEST(CHTTPSession, RequestLinesAndTargets)
{
    // Spaces and tabs in a path are escaped, but a carriage return or line feed is refused with 6
    // and nothing is queued, since it would end the request line and start header lines of its
    // own. A range start of 0 sends no Range line.
    const struct
    {
        const char* path;
        uint64_t rangeStart;
        long result;
        const char* request;
    } rows[] = {
        {"/dir/file.bin", 0, 0,
         "GET /dir/file.bin HTTP/1.1\r\nHost: localhost\r\nUser-Agent: Fenwix HTTP\r\nConnection: close\r\n"
         "Accept-Encoding:\r\n\r\n"},
        {"/file.bin", 1000, 0,
         "GET /file.bin HTTP/1.1\r\nHost: localhost\r\nUser-Agent: Fenwix HTTP\r\nConnection: close\r\n"
         "Accept-Encoding:\r\nRange: bytes=1000-\r\n\r\n"},
        {"/a b\tc", 0, 0,
         "GET /a%20b%09c HTTP/1.1\r\nHost: localhost\r\nUser-Agent: Fenwix HTTP\r\nConnection: close\r\n"
         "Accept-Encoding:\r\n\r\n"},
        {"/x HTTP/1.1\r\nX-Injected: 1\r\n", 0, 6, ""},
        {"/x\ny", 0, 6, ""},
    };
    for (const auto& row : rows)
    {
        CHTTPSession session;
        session.m_csHost = G("localhost");
        EXPECT_EQ(session.InitialiseDownload(G(row.path), G(""), G(""), row.rangeStart), row.result) << row.path;
        EXPECT_EQ(Queue(session), row.request) << row.path;
    }
    CHTTPSession session;
    // The host is written into the request as well, so a line break in it is refused with the same
    // code.
    EXPECT_EQ(session.InitialiseNewSession(1, G("bad\r\nhost:80"), G("/"), G(""), G(""), 0), 6);
}

// A send the socket refuses stops sending; the session waits for the close.
TEST(CHTTPSession, RefusedSendKeepsTheSession)
{
    CClient session;
    session.Prepare();
    // The session is told it may send although it has no socket, so the send inside Process must
    // fail. The flag is cleared, but the request stays queued in full.
    session.m_fCanSend = 1;
    const unsigned long queued = session.m_mbSendQueue.m_nCount;
    EXPECT_EQ(session.Process(), 27);
    EXPECT_EQ(session.m_fCanSend, 0);
    EXPECT_EQ(session.m_fFinished, 0);
    EXPECT_EQ(session.m_mbSendQueue.m_nCount, queued);
}

TEST(CHTTPSession, FileNamesStayInTheirFolder)
{
    // Separators and the characters : * ? become underscores, so the name cannot lead out of the
    // folder. The dot in "plain.txt" stays, while ".." as a whole name is replaced. The name as
    // given is kept in m_csRequestedFile.
    const struct
    {
        const char* given;
        const char* local;
    } rows[] = {
        {"a/b:c*d?.txt", "a_b_c_d_.txt"},
        {"back\\slash", "back_slash"},
        {"..", "__"},
        {"plain.txt", "plain.txt"},
    };
    for (const auto& row : rows)
    {
        CHTTPSession session;
        session.SetFileName(G(row.given));
        EXPECT_EQ(CNetText::Bytes(session.m_csLocalFileName), row.local);
        EXPECT_EQ(CNetText::Bytes(session.m_csRequestedFile), row.given);
    }
}

TEST(CHTTPSession, HeaderWaitsForItsEmptyLine)
{
    CClient session;
    session.Prepare();
    // The last header line has ended, but the empty line is still to come, so nothing may be
    // interpreted yet.
    session.Deliver(std::string(kHeader200) + "Content-Length: 5\r\n");
    EXPECT_EQ(session.m_fHeaderReceived, 0);
    EXPECT_EQ(session.m_nHeaders, 0);
    // One delivery ends the header and brings 3 of the 5 body bytes; what follows the empty line
    // must go to the body.
    session.Deliver("\r\nhel");
    EXPECT_EQ(session.m_fHeaderReceived, 1);
    EXPECT_EQ(session.m_nHeaders, 1);
    EXPECT_EQ(session.m_nTotal, 5u);
    EXPECT_EQ(session.m_nCompleted, 0);
    // The fifth byte completes the download at once, without waiting for the connection to close.
    session.Deliver("lo");
    EXPECT_EQ(session.m_nCompleted, 1);
    EXPECT_EQ(Body(session), "hello");
    session.Close();
    EXPECT_EQ(session.m_eState, kSocketFinished);
    // Still 1: the close must not complete the same download a second time.
    EXPECT_EQ(session.m_nCompleted, 1);
}

TEST(CHTTPSession, ContentLengthForms)
{
    // Header names match in any case, and spaces and tabs around the value are ignored. 6000000000
    // does not fit in 32 bits. A range of 1000-1009 includes both ends, so it gives 10 and
    // outweighs the Content-Length after it. A range in units other than bytes sets no total.
    const struct
    {
        const char* lines;
        uint64_t total;
    } rows[] = {
        {"Content-Length: 10\r\n", 10},
        {"content-length:\t  10  \r\n", 10},
        {"CONTENT-LENGTH:10\r\n", 10},
        {"Content-Length: 6000000000\r\n", 6000000000ull},
        // The part a resumed reply carries, not the whole file.
        {"Content-Range: bytes 1000-1009/5000\r\nContent-Length: 4000\r\n", 10},
        {"Content-Range: items 1-2/3\r\n", 0},
    };
    for (const auto& row : rows)
    {
        CClient session;
        session.Prepare();
        session.Deliver(std::string(kHeader200) + row.lines + "\r\n");
        EXPECT_EQ(session.m_nTotal, row.total) << row.lines;
    }
}

// The header and the whole body in one delivery complete there; bytes past
// the announced length are not written.
// Header text is Mac OS Roman on the wire.
TEST(CHTTPSession, HeaderTextIsMacRoman)
{
    CClient session;
    session.Prepare();
    session.Deliver(std::string(kHeader200) + "Content-Type: text/caf\x8E\r\nContent-Length: 1\r\n\r\n");
    // Byte 0x8E is é in Mac OS Roman; read as UTF-8 it would be invalid on its own.
    EXPECT_TRUE(session.m_csContentType == u"text/caf\u00E9");
}

TEST(CHTTPSession, OneDeliveryCompletesAndResumesCount)
{
    const nettest::CTempFolder folderScope("one-delivery");
    const std::string& folder = folderScope.path;
    CClient session;
    session.Prepare(folder, "a/b:c*d?.txt");
    // With no Content-Length, the total comes from the range: 3 to 7 is 5 bytes, so "world" is
    // kept and "EXTRA" dropped.
    session.Deliver("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 3-7/8\r\n\r\nworldEXTRA");
    EXPECT_EQ(session.m_nCompleted, 1);
    // The file is read before the close, so the bytes must have reached it by the time the
    // download completes.
    EXPECT_EQ(nettest::ReadFile(folder + "/a_b_c_d_.txt"), "world");
    session.Close();
    EXPECT_EQ(session.m_eState, kSocketFinished);
}

TEST(CHTTPSession, LargeDeliveryIsWrittenWhole)
{
    // 70000 is more than a 16-bit count can hold, and the repeating letters reveal a part that is
    // lost or out of place.
    std::string body(70000, '\0');
    for (size_t k = 0; k < body.size(); ++k)
        body[k] = char('a' + k % 26);
    CClient session;
    session.Prepare();
    session.Deliver(std::string(kHeader200) + "Content-Length: 70000\r\n\r\n" + body);
    EXPECT_EQ(session.m_nTransferred, 70000u);
    EXPECT_EQ(session.m_nCompleted, 1);
    EXPECT_TRUE(Body(session) == body);
}

TEST(CHTTPSession, RefusedAndEmptyReplies)
{
    const nettest::CTempFolder folderScope("refused");
    const std::string& folder = folderScope.path;
    {
        CClient session;
        session.Prepare(folder, "missing.txt");
        session.Deliver("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
        EXPECT_EQ(session.m_eState, kSocketRefused);
        // An error status is refused before the header hook runs, and its text must not end up in
        // the file.
        EXPECT_EQ(session.m_nHeaders, 0);
        session.Close();
        EXPECT_EQ(session.m_eState, kSocketRefused);
        EXPECT_FALSE(std::filesystem::exists(folder + "/missing.txt"));
    }
    {
        CClient session;
        session.Prepare(folder, "empty.txt");
        session.Deliver(std::string(kHeader200) + "Content-Length: 0\r\n\r\n");
        EXPECT_EQ(session.m_nHeaders, 1);
        // The file is not created for a body of length 0, although the download still counts as
        // completed after the close.
        EXPECT_FALSE(std::filesystem::exists(folder + "/empty.txt"));
        session.Close();
        EXPECT_EQ(session.m_eState, kSocketFinished);
        EXPECT_EQ(session.m_nCompleted, 1);
    }
    {
        // Not an HTTP reply: finished, and failed at the close.
        CClient session;
        session.Prepare();
        session.Deliver("SSH-2.0-x\r\n\r\n");
        EXPECT_EQ(session.m_fFinished, 1);
        EXPECT_EQ(session.m_nError, 1);
        session.Close();
        EXPECT_EQ(session.m_eState, kSocketFailed);
    }
    {
        // A folder that is not there: the open's code finishes the session,
        // and the short body gives 5 at the close.
        CClient session;
        session.Prepare(folder + "/absent", "x.txt");
        session.Deliver(std::string(kHeader200) + "Content-Length: 3\r\n\r\nabc");
        EXPECT_EQ(session.m_fFinished, 1);
        // The code comes from the failed open and may differ between systems, so only its being
        // non-zero is checked.
        EXPECT_NE(session.m_nError, 0);
        session.Close();
        EXPECT_EQ(session.m_eState, kSocketRefused);
    }
    {
        // A body cut short.
        CClient session;
        session.Prepare();
        session.Deliver(std::string(kHeader200) + "Content-Length: 10\r\n\r\nabc");
        session.Close();
        EXPECT_EQ(session.m_eState, kSocketRefused);
        EXPECT_EQ(session.m_nCompleted, 0);
    }
}

TEST(CHTTPSession, ChunkedBodies)
{
    // Chunk sizes are hexadecimal, so A is 10 bytes. The transferred count includes the line end
    // after each chunk's data and the final one, but not size lines or trailers: 5 + 2 + 2 = 9,
    // and 5 + 2 + 3 + 2 + 2 = 14. The second row breaks inside a line end, inside the data and
    // before the last chunk.
    const struct
    {
        std::vector<std::string> deliveries;
        const char* body;
        uint64_t transferred;
        eSocketState state;
    } rows[] = {
        {{"5\r\nhello\r\n0\r\n\r\n"}, "hello", 9, kSocketFinished},
        {{"5\r", "\nhe", "llo\r\n3;ext=1\r\nabc\r\n", "0\r\n\r\n"}, "helloabc", 14, kSocketFinished},
        {{"A\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n"}, "0123456789", 14, kSocketFinished},
        // No last chunk: cut short.
        {{"5\r\nhello\r\n"}, "hello", 7, kSocketRefused},
    };
    for (const auto& row : rows)
    {
        CClient session;
        session.Prepare();
        session.Deliver(std::string(kHeader200) + "Transfer-Encoding: chunked\r\n\r\n");
        for (const std::string& delivery : row.deliveries)
            session.Deliver(delivery);
        session.Close();
        EXPECT_EQ(Body(session), row.body) << row.body;
        EXPECT_EQ(session.m_nTransferred, row.transferred) << row.body;
        EXPECT_EQ(session.m_eState, row.state) << row.body;
    }
}

// A chunk's bytes are passed on as they come, not held until all its
// announced bytes are there: a chunk announced far larger than what is sent
// leaves nothing waiting in the receive buffer.
TEST(CHTTPSession, AChunkIsPassedOnAsItsBytesArrive)
{
    CClient session;
    session.Prepare();
    // FFFFFFF announces 268435455 bytes, far more than the 20 pieces below deliver.
    session.Deliver(std::string(kHeader200) + "Transfer-Encoding: chunked\r\n\r\nFFFFFFF\r\n");
    std::string sent;
    for (int k = 0; k < 20; ++k)
    {
        const std::string piece(CTCPSocket::kMaxRead, char('a' + k));
        session.Deliver(piece);
        sent += piece;
        // Bytes before m_nReceiveStart are already used up, so the difference is what still waits
        // in the buffer.
        ASSERT_EQ(session.m_mfReceive.size() - session.m_nReceiveStart, 0u) << k;
    }
    EXPECT_EQ(Body(session), sent);
    // Equal to the data alone, because the line end that would be counted after the chunk has not
    // come.
    EXPECT_EQ(session.m_nTransferred, sent.size());
    // The chunk never ended: the reply is cut short.
    session.Close();
    EXPECT_EQ(session.m_eState, kSocketRefused);
}

TEST(CHTTPSession, BodyUntilClose)
{
    CClient session;
    // Without a length or chunks only the close marks the end. The download therefore must not
    // complete on a delivery, and the close counts as success here instead of as a body cut short.
    session.m_fBodyUntilClose = 1;
    session.Prepare();
    session.Deliver(std::string(kHeader200) + "\r\nsome ");
    session.Deliver("bytes");
    EXPECT_EQ(session.m_nCompleted, 0);
    session.Close();
    EXPECT_EQ(session.m_nCompleted, 1);
    EXPECT_EQ(session.m_eState, kSocketFinished);
    EXPECT_EQ(Body(session), "some bytes");
}

// Against python3's own server: a file downloaded into the folder, and a
// missing one refused.
TEST(CHTTPSession, DownloadsFromPythonServer)
{
    if (!nettest::HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    nettest::CWatchScope scope;
    const nettest::CTempFolder servedScope("served");
    const std::string& served = servedScope.path;
    const nettest::CTempFolder downloadsScope("downloads");
    const std::string& downloads = downloadsScope.path;
    // The k / 97 term shifts the pattern as it goes, so blocks that are swapped or repeated do not
    // look alike.
    std::string content(150001, '\0');
    for (size_t k = 0; k < content.size(); ++k)
        content[k] = char(k * 13 + k / 97);
    nettest::WriteFile(served + "/big.bin", content);
    // The server binds port 0 and prints the port it was given; flushing that line at once lets
    // FirstLine return it while the server keeps running.
    nettest::CChild server({"python3", "-u", "-c",
                            "import http.server,socketserver,sys\n"
                            "h=http.server.SimpleHTTPRequestHandler\n"
                            "h.log_message=lambda *a:None\n"
                            "s=http.server.HTTPServer(('127.0.0.1',0),h)\n"
                            "print(s.server_address[1],flush=True)\n"
                            "s.serve_forever()\n"},
                           served);
    ASSERT_TRUE(server.Started());
    const std::string port = server.FirstLine();
    ASSERT_FALSE(port.empty());

    CClient download;
    ASSERT_EQ(download.InitialiseNewSession(1, G("localhost:" + port), G("/big.bin"), G(downloads), G("big.bin"), 0),
              0);
    // States from kSocketFailed up are final, so the wait ends on failure too and the next check
    // tells which one it was.
    ASSERT_TRUE(scope.PumpUntil([&] { return download.m_eState >= kSocketFailed; }, [&] { (void)download.Process(); }));
    EXPECT_EQ(download.m_eState, kSocketFinished);
    EXPECT_TRUE(nettest::ReadFile(downloads + "/big.bin") == content);

    CClient missing;
    ASSERT_EQ(missing.InitialiseNewSession(1, G("127.0.0.1:" + port), G("/nothing.bin"), G(downloads),
                                           G("nothing.bin"), 0),
              0);
    // Waits until the descriptor is gone as well, so that the whole exchange is over before the
    // folder is checked for a file.
    ASSERT_TRUE(scope.PumpUntil([&] { return missing.m_fFinished && missing.GetDescriptor() < 0; },
                                [&] { (void)missing.Process(); }));
    EXPECT_FALSE(std::filesystem::exists(downloads + "/nothing.bin"));
}

// The exact request on the wire, and a resumed reply over several
// deliveries, against a scripted server.
TEST(CHTTPSession, ResumesAgainstScriptedServer)
{
    if (!nettest::HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    nettest::CWatchScope scope;
    const nettest::CTempFolder folderScope("scripted");
    const std::string& folder = folderScope.path;
    std::string part(9000, 'r');
    // The reply carries 1000 to 9999, both included, which is 9000 bytes and agrees with the start
    // of 1000 requested below.
    nettest::WriteFile(folder + "/reply",
                       "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-9999/10000\r\n"
                       "Content-Length: 9000\r\n\r\n" +
                           part);
    nettest::CChild server({"python3", "-u", nettest::Script("scripted_server.py"), folder + "/request",
                            folder + "/reply", "3000"});
    ASSERT_TRUE(server.Started());
    const std::string port = server.FirstLine();
    ASSERT_FALSE(port.empty());
    CClient session;
    ASSERT_EQ(session.InitialiseNewSession(1, G("localhost:" + port), G("/f.bin"), G(folder), G("f.bin"), 1000), 0);
    ASSERT_TRUE(scope.PumpUntil([&] { return session.m_eState >= kSocketFailed; }, [&] { (void)session.Process(); }));
    EXPECT_EQ(session.m_eState, kSocketFinished);
    EXPECT_EQ(session.m_nTransferred, 9000u);
    // The file holds the part alone, from its first byte: the 1000 bytes skipped by the request
    // leave no gap.
    EXPECT_TRUE(nettest::ReadFile(folder + "/f.bin") == part);
    int status = -1;
    // The request file is read only after the server has exited, when it has surely finished
    // writing it.
    ASSERT_TRUE(scope.PumpUntil([&] { return server.Exited(status); }));
    // The Host line leaves out the port, although the session was opened with one.
    EXPECT_EQ(nettest::ReadFile(folder + "/request"),
              "GET /f.bin HTTP/1.1\r\nHost: localhost\r\nUser-Agent: Fenwix HTTP\r\nConnection: close\r\n"
              "Accept-Encoding:\r\nRange: bytes=1000-\r\n\r\n");
}
} // namespace http_client_test
