/*
 * Drives the server side of CHTTPSession, mostly without a socket: a request is handed to
 * DataDelivered, and the reply is read from the send queue. The queue first holds the header
 * alone; each later ServerSendData call, made by SendAll once the queue is emptied, brings the
 * next piece of content. Content follows a fixed byte pattern, so any slice of it can be rebuilt
 * and compared. The last test runs a real listener and fetches from it with curl.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHTTPSession.h"
#include "CNetText.h"
#include "NetworkTestSupport.h"

// Helpers and tests in one namespace of their own: the test program is
// compiled in batches.
namespace http_server_test
{
gCString G(const std::string& text)
{
    return CNetText::Text(text);
}

// Copies by count, because queued content may hold zero bytes.
std::string Queue(const CHTTPSession& session)
{
    return std::string(session.m_mbSendQueue.m_pData, session.m_mbSendQueue.m_nCount);
}

// A server-side session over content of the given size (byte k is k mod
// 251), its pieces recorded as they are queued.
class CServed : public CHTTPSession
{
public:
    // The content goes into the session's body, from which replies are served. It is written here,
    // before any request, because the reply header states its length.
    explicit CServed(size_t size = 1000)
    {
        m_fServer = 1;
        std::string content(size, '\0');
        for (size_t k = 0; k < size; ++k)
            content[k] = char(k % 251);
        // Size 0 leaves the body empty, which the refused requests use to get error 17.
        if (size)
        {
            EXPECT_EQ(m_mfBody.WriteBlock(content.data(), int64_t(size)), 0);
        }
    }
    // Being virtual, this also records pieces that the session queues on its own, not just those
    // asked for by SendAll.
    long ServerSendData() override
    {
        const long r = CHTTPSession::ServerSendData();
        // The call that finds nothing more to send leaves the queue empty and is not counted as a
        // piece.
        if (m_mbSendQueue.m_nCount)
            m_aPieces.push_back(Queue(*this));
        return r;
    }
    // An accepted connection gets its content from m_nContent, not from the size the listener was
    // built with; a test that listens must set both.
    CTCPSocket* NewInstance() override { return new CServed(m_nContent); }
    void Deliver(const std::string& bytes) { DataDelivered(bytes.data(), bytes.size()); }
    // Takes what is queued as if it had been sent, and queues the next
    // piece; the pieces in order, until nothing more comes.
    std::string SendAll()
    {
        std::string sent;
        // The first round takes the header that the request left in the queue. The limit of 100
        // rounds stops a session that never finishes from hanging the test.
        for (int guard = 0; guard < 100 && !m_fFinished; ++guard)
        {
            sent += Queue(*this);
            (void)m_mbSendQueue.Resize(0, 0);
            (void)ServerSendData();
        }
        return sent;
    }

    std::vector<std::string> m_aPieces;
    size_t m_nContent = 1000;
};

// Gives bytes from up to but not including to, by the same rule as CServed. The period of 251 does
// not divide 64000 (246 remain), so a piece that is skipped or repeated breaks the pattern.
std::string Content(size_t from, size_t to)
{
    std::string bytes;
    for (size_t k = from; k < to; ++k)
        bytes += char(k % 251);
    return bytes;
}

TEST(CHTTPServer, RequestedPaths)
{
    // A malformed escape such as %zz stays as written while valid ones around it are decoded. The
    // type follows the extension, whatever its case; the empty path counts as text/html, and a
    // name without an extension as binary.
    const struct
    {
        const char* target;
        const char* path;
        const char* type;
    } rows[] = {
        {"/a%20b.txt", "a b.txt", "text/html"},
        {"/", "", "text/html"},
        {"/%41%zz.bin", "A%zz.bin", "application/binary"},
        // Decoded once: the escape an escape gives stays as it is.
        {"/%2541", "%41", "application/binary"},
        {"/page.HTM", "page.HTM", "text/html"},
    };
    for (const auto& row : rows)
    {
        CServed session;
        session.Deliver(std::string("GET ") + row.target + " HTTP/1.1\r\nHost: x\r\nUser-Agent: probe\r\n\r\n");
        EXPECT_EQ(CNetText::Bytes(session.m_csLocalFileName), row.path) << row.target;
        EXPECT_EQ(CNetText::Bytes(session.m_csUserAgent), "probe");
        // The comparison covers the whole queue, so it also shows that no content is queued along
        // with the header.
        EXPECT_EQ(Queue(session), std::string("HTTP/1.1 200 OK\r\nServer: Fenwix HTTP\r\nContent-type: ") + row.type +
                                      "\r\nContent-length: 1000\r\n\r\n")
            << row.target;
    }
}

// An escaped byte becomes the one character of that code, whatever the
// byte: above 0x7F too, and a UTF-8 sequence is not read as one.
TEST(CHTTPServer, EscapedBytesBecomeTheCharacterOfTheirCode)
{
    const struct
    {
        const char16_t* target;
        std::u16string path;
    } rows[] = {
        {u"%41", u"A"},
        {u"%7f", u"\x007F"},
        {u"%80", u"\x0080"},
        {u"%ff", u"\x00FF"},
        {u"%FFx", u"\x00FFx"},
        {u"%C3%A9", u"\x00C3\x00A9"},
        {u"caf%e9.txt", u"caf\x00E9.txt"},
        {u"%a0%AD%b5", u"\x00A0\x00AD\x00B5"},
    };
    for (const auto& row : rows)
    {
        gCString path{row.target};
        // The conversion works in place and answers 0 on success, so the row's target is wrapped
        // in a string of its own.
        ASSERT_EQ(CHTTPSession::ServerConvertHTTPStringToPath(path), 0);
        std::u16string decoded;
        for (long k = 0; k < path.GetLength(); ++k)
            decoded += path[k];
        EXPECT_EQ(decoded, row.path) << CNetText::Bytes(gCString{row.target});
        // The check is made on the decoded path, since an escape can hide a separator or a dot.
        EXPECT_TRUE(CHTTPSession::IsSafePath(path));
    }
}

// Requests that are not answered: nothing is queued, and the code says why.
TEST(CHTTPServer, RefusedRequests)
{
    // The third row decodes to "../secret" and the fifth keeps a slash after the first is taken
    // off, leaving an absolute path. Lines ended by a bare line feed are refused too. The last
    // request is well formed, but there is no content to serve, hence 17 instead of 1.
    const struct
    {
        const char* request;
        size_t content;
        long error;
    } rows[] = {
        {"POST /a HTTP/1.1\r\n\r\n", 1000, 1},
        {"GET /a HTTP/1.1\n\n", 1000, 1},
        {"GET /%2e%2e/secret HTTP/1.1\r\n\r\n", 1000, 1},
        {"GET /a/../../b HTTP/1.1\r\n\r\n", 1000, 1},
        {"GET //etc/passwd HTTP/1.1\r\n\r\n", 1000, 1},
        {"GET /a%00.txt HTTP/1.1\r\n\r\n", 1000, 1},
        {"GET /a HTTP/1.1\r\n\r\n", 0, 17},
    };
    for (const auto& row : rows)
    {
        CServed session(row.content);
        session.Deliver(row.request);
        EXPECT_EQ(session.m_mbSendQueue.m_nCount, 0u) << row.request;
        EXPECT_EQ(session.m_nError, row.error) << row.request;
        EXPECT_EQ(session.m_fFinished, 1) << row.request;
    }
}

TEST(CHTTPServer, ContentGoesInPiecesOfSixtyFourThousand)
{
    CServed session(150000);
    session.Deliver("GET /big.bin HTTP/1.1\r\n\r\n");
    // Taken before SendAll, which empties the queue.
    const std::string header = Queue(session);
    EXPECT_NE(header.find("Content-length: 150000\r\n"), std::string::npos);
    const std::string sent = session.SendAll();
    // 150000 is 64000 + 64000 + 22000. The header is not among the pieces, because it is queued
    // without going through ServerSendData.
    ASSERT_EQ(session.m_aPieces.size(), 3u);
    EXPECT_EQ(session.m_aPieces[0].size(), 64000u);
    EXPECT_EQ(session.m_aPieces[1].size(), 64000u);
    EXPECT_EQ(session.m_aPieces[2].size(), 22000u);
    EXPECT_TRUE(sent == header + Content(0, 150000));
}

TEST(CHTTPServer, Ranges)
{
    // The range on the wire includes its last byte, while to is one past it: 100-199 is 100 bytes
    // and ends at 200. In 990-5000 the end is cut to 999, which leaves 10 bytes.
    const struct
    {
        const char* range;
        const char* lines;
        size_t from;
        size_t to;
    } rows[] = {
        {"bytes=100-", "HTTP/1.1 206 Partial Content\r\nServer: Fenwix HTTP\r\nContent-type: application/binary\r\n"
                       "Content-length: 900\r\nContent-Range: bytes 100-999/1000\r\n\r\n",
         100, 1000},
        {"bytes=100-199", "HTTP/1.1 206 Partial Content\r\nServer: Fenwix HTTP\r\nContent-type: application/binary\r\n"
                          "Content-length: 100\r\nContent-Range: bytes 100-199/1000\r\n\r\n",
         100, 200},
        {"bytes=990-5000", "HTTP/1.1 206 Partial Content\r\nServer: Fenwix HTTP\r\nContent-type: application/binary\r\n"
                           "Content-length: 10\r\nContent-Range: bytes 990-999/1000\r\n\r\n",
         990, 1000},
        // Beyond the content: the whole of it.
        {"bytes=5000-", "HTTP/1.1 200 OK\r\nServer: Fenwix HTTP\r\nContent-type: application/binary\r\n"
                        "Content-length: 1000\r\n\r\n",
         0, 1000},
    };
    for (const auto& row : rows)
    {
        CServed session;
        session.Deliver(std::string("GET /r.bin HTTP/1.1\r\nRange: ") + row.range + "\r\n\r\n");
        const std::string sent = session.SendAll();
        EXPECT_TRUE(sent == row.lines + Content(row.from, row.to)) << row.range;
    }
}

// A listening session answers curl over the loopback.
TEST(CHTTPServer, AnswersCurl)
{
    if (!nettest::HaveTool("curl"))
        GTEST_SKIP() << "curl is not installed";
    nettest::CWatchScope scope;
    CServed listener(150000);
    listener.m_nContent = 150000;
    ASSERT_EQ(listener.Initialise(0), 0);
    // Port 0 lets the system choose a free port, and 0x7F000001 is 127.0.0.1. The chosen port is
    // known only after binding, so the address is built further down.
    ASSERT_EQ(listener.BindSocket(0, 0x7F000001u), 0);
    ASSERT_EQ(listener.ListenToSocket(), 0);
    const nettest::CTempFolder folderScope("curl");
    const std::string& folder = folderScope.path;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.m_nLocalPort) + "/file.bin";
    {
        nettest::CChild curl({"curl", "-s", "-S", "--max-time", "60", "-o", folder + "/whole", url});
        int status = -1;
        // The listener runs only when Process is called, so it has to be pumped while curl waits
        // for its answer.
        ASSERT_TRUE(scope.PumpUntil([&] { return curl.Exited(status); }, [&] { (void)listener.Process(); }));
        EXPECT_EQ(status, 0);
    }
    EXPECT_TRUE(nettest::ReadFile(folder + "/whole") == Content(0, 150000));
    {
        // Asks for everything from byte 100 on and saves the reply header to a file of its own, so
        // that status and range can be checked apart from the content.
        nettest::CChild curl({"curl", "-s", "-S", "--max-time", "60", "-r", "100-", "-D", folder + "/header", "-o",
                              folder + "/part", url});
        int status = -1;
        ASSERT_TRUE(scope.PumpUntil([&] { return curl.Exited(status); }, [&] { (void)listener.Process(); }));
        EXPECT_EQ(status, 0);
    }
    EXPECT_TRUE(nettest::ReadFile(folder + "/part") == Content(100, 150000));
    const std::string header = nettest::ReadFile(folder + "/header");
    EXPECT_EQ(header.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u) << header;
    EXPECT_NE(header.find("Content-Range: bytes 100-149999/150000\r\n"), std::string::npos) << header;
}
} // namespace http_server_test
