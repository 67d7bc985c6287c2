/*
 * Tests the update client's transfer manager and its HTTP session, from the queued request to the
 * parsed reply. Recorders stand in for the interface and the backbone, so a test reads the outcome
 * from the messages sent, the manager's state and the result codes. Some tests feed headers and
 * bodies by hand into a session without a connection, others run a check over loopback, and the
 * last group passes reply bodies straight to the parsers. A finished or replaced session is let go
 * only by a later Heartbeat, so the tests call it before they look for the session to be gone.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CNetText.h"
#include "CQK3NewsBundle.h"
#include "CQKUHTTPSession.h"
#include "CQKUTransferManager.h"
#include "MessageIds.h"
#include "UpdateMessageIds.h"
#include "NetworkTestSupport.h"
#include "gCCmdTarget.h"

namespace qku_manager_test
{
gCString G(const std::string& text)
{
    return CNetText::Text(text);
}

std::string B(const gCString& text)
{
    return CNetText::Bytes(text);
}

struct SMessage
{
    // The data pointer is kept as it came and may dangle once the sender returns; read the text
    // copy instead.
    uint32_t id;
    const void* data;
    int64_t value;
    // The text of a status message, copied while it lives.
    std::string text;
};

// Stands in for one side (interface or backbone) and keeps what it is sent;
// a news result is copied while its bundle still lives.
class CRecorder : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (flag)
        {
            // For these two ids data points to a gCString; for others its type is not known here,
            // so it is not followed.
            const bool text = id == msgUpdateStatusText || id == msgUpdateFailureHeading;
            m_aSeen.push_back({id, data, value, text ? B(*static_cast<const gCString*>(data)) : std::string()});
        }
        if (id == msgNewsResult && flag)
        {
            const auto* bundle = reinterpret_cast<const CQK3NewsBundle*>(intptr_t(value));
            ++m_nBundles;
            m_nNewVersion = bundle->m_fNewVersion;
            m_sLatest = B(bundle->m_csLatestVersion);
            m_sNews = B(bundle->m_csNews);
        }
        return 0;
    }
    // Gives the values of one id in the order they arrived, so an empty result means the message
    // was not sent.
    std::vector<int64_t> Values(uint32_t id) const
    {
        std::vector<int64_t> values;
        for (const SMessage& message : m_aSeen)
            if (message.id == id)
                values.push_back(message.value);
        return values;
    }
    std::vector<SMessage> m_aSeen;
    int m_nBundles = 0;
    // Stays -1 until a bundle arrives, so a missing bundle cannot pass for the answer 0 or 1.
    long m_nNewVersion = -1;
    std::string m_sLatest;
    std::string m_sNews;
};

// Both sides recorded for the life of the scope.
struct CSides
{
    // The modules are process-wide, so the destructor has to clear them before the recorders die.
    // Tests declare this object before their manager; the manager is then destroyed first, while
    // messages still have a place to go.
    CSides()
    {
        gCCmdTarget::SetUIModule(&ui);
        gCCmdTarget::SetBackboneModule(&backbone);
    }
    ~CSides()
    {
        gCCmdTarget::SetUIModule(nullptr);
        gCCmdTarget::SetBackboneModule(nullptr);
    }
    CRecorder ui;
    CRecorder backbone;
};

// A manager with a session that has no connection: its reply is put in by
// hand.
struct CIdleManager : CQKUTransferManager
{
    CQKUHTTPSession& Session()
    {
        if (!m_pSession)
        {
            m_pSession = new CQKUHTTPSession;
            // The owner link is what lets the session's callbacks change the manager's state and
            // download name.
            m_pSession->m_pOwner = this;
        }
        return *m_pSession;
    }
    // Feeds the pairs as two parallel lists, the form in which the session takes a reply's
    // headers. An ASSERT that fails in here only leaves this function; the calling test runs on.
    void Headers(const std::vector<std::pair<std::string, std::string>>& headers)
    {
        gCArray<gCString> names;
        gCArray<gCString> values;
        for (const auto& [name, value] : headers)
        {
            ASSERT_EQ(names.Add(G(name)), 0);
            ASSERT_EQ(values.Add(G(value)), 0);
        }
        ASSERT_EQ(Session().HeaderCallback(names, values), 0);
    }
};

void Fill(gCMemFile& body, const std::string& bytes)
{
    if (!bytes.empty())
    {
        EXPECT_EQ(body.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
}

// Lets the name look-ups of a test end while its sessions still live, so
// none is left for the next test.
void SettleLookups(nettest::CWatchScope& scope, CQKUTransferManager& manager)
{
    EXPECT_TRUE(scope.PumpUntil([] { return CResolver::Instance().GetPendingCount() == 0; },
                                [&] { (void)manager.Heartbeat(); }, 20.0));
}

// --- The session ---

TEST(CQKUHTTPSession, RequestIsHTTP10WithSpacesRemoved)
{
    CSides sides;
    nettest::CWatchScope scope;
    // The look-up is answered by the double with the loopback address, so the test does not depend
    // on the machine's name service.
    nettest::CResolverDouble names({{"localhost", {0x7F000001u}}});
    CQKUTransferManager manager;
    // Nothing listens on the port: only the request queued is looked at.
    ASSERT_EQ(manager.StartVersionCheck(G("localhost:8080|/check?a=1 &b=2")), 0);
    ASSERT_NE(manager.m_pSession, nullptr);
    const CMemBlockT<char>& queue = manager.m_pSession->m_mbSendQueue;
    // The bar splits the argument into host and path, and the blank before the ampersand is
    // dropped from the request line. The port 8080 goes to m_nPort and is left out of the Host
    // header. The string is built from pointer and count, as the queue is a block of bytes with
    // its own length.
    EXPECT_EQ(std::string(queue.m_pData, queue.m_nCount),
              "GET /check?a=1&b=2 HTTP/1.0\r\nHost: localhost\r\nUser-Agent: Fenwix HTTP\r\nConnection: close\r\n"
              "Accept-Encoding:\r\n\r\n");
    EXPECT_EQ(manager.m_nState, 1);
    EXPECT_EQ(manager.m_pSession->m_nPort, 8080);
    SettleLookups(scope, manager);
}

TEST(CQKUHTTPSession, HeadersMatchedWithoutRegardToCase)
{
    CSides sides;
    CIdleManager manager;
    manager.m_csDownloadName = G("earlier.bin");
    // The three names are written in different cases on purpose. The file name given by the
    // service replaces "earlier.bin" both in the session and in the manager.
    manager.Headers({{"qku-file", "new.bin"}, {"QKU-TYPE", "Update"}, {"Qku-Command", "rm -rf /"}});
    const CQKUHTTPSession& session = *manager.m_pSession;
    EXPECT_EQ(B(session.m_csFile), "new.bin");
    EXPECT_EQ(B(session.m_csType), "Update");
    EXPECT_EQ(B(session.m_csCommand), "rm -rf /");
    EXPECT_EQ(B(manager.m_csDownloadName), "new.bin");
    // "Download ready" in black went out first.
    ASSERT_FALSE(sides.ui.m_aSeen.empty());
    EXPECT_EQ(sides.ui.m_aSeen[0].id, msgUpdateStatusText);
    EXPECT_EQ(sides.ui.m_aSeen[0].text, "Download ready");
    EXPECT_EQ(sides.ui.m_aSeen[0].value, int64_t(0xFF000000));
    // Whatever the service sent, nothing is run.
    EXPECT_EQ(manager.m_pSession->Install(1), 10);
    EXPECT_EQ(manager.Install(0), 10);
}

TEST(CQKUHTTPSession, ReplyWithoutFileKeepsTheSuggestedName)
{
    CSides sides;
    CIdleManager manager;
    manager.m_csDownloadName = G("earlier.bin");
    manager.Session().m_csFile = G("earlier.bin");
    // The reply carries a type but no file name, so neither the session's name nor the manager's
    // may be emptied.
    manager.Headers({{"QKU-type", "update"}});
    EXPECT_EQ(B(manager.m_csDownloadName), "earlier.bin");
    EXPECT_EQ(B(manager.m_pSession->m_csFile), "earlier.bin");
}

TEST(CQKUHTTPSession, HeaderLookups)
{
    CQKUHTTPSession session;
    ASSERT_EQ(session.m_aHeaderNames.Add(G("QKU-FAILTYPE")), 0);
    ASSERT_EQ(session.m_aHeaderValues.Add(G(" 2 ")), 0);
    // The preset text shows whether the output was touched. A hit copies the value with its
    // blanks, while a miss answers 1 and leaves the output alone.
    gCString value = G("unchanged");
    EXPECT_EQ(session.GetHeaderData(G("qku-failtype"), value), 0);
    EXPECT_EQ(B(value), " 2 ");
    value = G("unchanged");
    EXPECT_EQ(session.GetHeaderData(G("QKU-FailReason"), value), 1);
    EXPECT_EQ(B(value), "unchanged");
    // Lists out of step find nothing.
    ASSERT_EQ(session.m_aHeaderNames.Add(G("EXTRA")), 0);
    // There are now two names and one value. The look-up answers 12 although the name it asks for
    // is the first entry and has a value.
    EXPECT_EQ(session.GetHeaderData(G("QKU-FailType"), value), 12);
    EXPECT_EQ(B(session.GetLocalisedJapaneseErrorMessage(3)), "Ja Err Not Found");
}

TEST(CQKUHTTPSession, ProgressReportsOnlyMovesOfFive)
{
    CSides sides;
    CQKUHTTPSession session;
    session.m_nTotal = 1000;
    session.m_fInBody = 1;
    // With a total of 1000, the running sums 30, 60, 90 and 1000 give 3, 6, 9 and 100 percent, and
    // each is sent. The remembered percentage moves only at 6, which is more than five past 0; 9
    // is just three past 6, and the final 100 leaves it at 6 as well.
    const struct
    {
        size_t bytes;
        long lastPercent;
    } steps[] = {{30, 0}, {30, 6}, {30, 6}, {910, 6}};
    for (const auto& step : steps)
    {
        // Each step replaces the receive buffer and resets the read position, so the session sees
        // only the new bytes.
        session.m_mfReceive.assign(step.bytes, 'x');
        session.m_nReceiveStart = 0;
        ASSERT_EQ(session.StreamDataReceived(), 0);
        EXPECT_EQ(session.m_nLastPercent, step.lastPercent);
    }
    EXPECT_EQ(sides.ui.Values(msgUpdateProgress), (std::vector<int64_t>{3, 6, 9, 100}));
    EXPECT_EQ(session.m_nTransferred, 1000u);
}

TEST(CQKUHTTPSession, ConnectFailuresTellThePane)
{
    CSides sides;
    CIdleManager manager;
    manager.m_nState = 1;
    CQKUHTTPSession& session = manager.Session();
    EXPECT_EQ(session.ResolveFailedCallback(0), 0);
    // The literal is unsigned, so the expected value is positive in 64 bits. A sender that passed
    // the code through a signed 32-bit type would deliver a negative number and fail the
    // comparison.
    EXPECT_EQ(sides.ui.Values(msgNewsCheckFailed), (std::vector<int64_t>{int64_t(0xB2D060E0)}));
    EXPECT_EQ(manager.m_nState, 5);
    EXPECT_EQ(session.m_fAbort, 1);
}

// --- The manager ---

TEST(CQKUTransferManager, CheckArgumentWithoutBarIsAllHost)
{
    CSides sides;
    nettest::CWatchScope scope;
    nettest::CResolverDouble names({{"localhost", {0x7F000001u}}});
    CQKUTransferManager manager;
    ASSERT_EQ(manager.StartVersionCheck(G("localhost:8080")), 0);
    ASSERT_NE(manager.m_pSession, nullptr);
    const CMemBlockT<char>& queue = manager.m_pSession->m_mbSendQueue;
    // Without a bar the path is empty, which leaves two blanks side by side after GET. The 15
    // characters compared are exactly the request line with its line end.
    EXPECT_EQ(std::string(queue.m_pData, queue.m_nCount).substr(0, 15), "GET  HTTP/1.0\r\n");
    SettleLookups(scope, manager);
}

TEST(CQKUTransferManager, NoServiceAddressFailsAtOnce)
{
    CSides sides;
    CQKUTransferManager manager;
    // The part before the bar is empty, so there is no host. The call itself fails, the pane gets
    // the same code as for a failed look-up, and the state is already 5 when the call returns.
    EXPECT_NE(manager.StartVersionCheck(G("|/check")), 0);
    EXPECT_EQ(sides.ui.Values(msgNewsCheckFailed), (std::vector<int64_t>{int64_t(0xB2D060E0)}));
    EXPECT_EQ(manager.m_nState, 5);
    (void)manager.Heartbeat();
    EXPECT_EQ(manager.m_pSession, nullptr);
}

TEST(CQKUTransferManager, NewCheckRetiresTheOldSessionUntilTheNextHeartbeat)
{
    CSides sides;
    nettest::CWatchScope scope;
    nettest::CResolverDouble names({{"localhost", {0x7F000001u}}});
    CQKUTransferManager manager;
    ASSERT_EQ(manager.StartVersionCheck(G("localhost:8080|/a")), 0);
    CQKUHTTPSession* first = manager.m_pSession;
    ASSERT_EQ(manager.StartVersionCheck(G("localhost:8080|/b")), 0);
    // The comparison means something only because the first session still lives in the retired
    // list; had it been freed, the new one could have been given the same address.
    EXPECT_NE(manager.m_pSession, first);
    ASSERT_EQ(manager.m_aRetiredSessions.size(), 1u);
    EXPECT_EQ(manager.m_aRetiredSessions[0], first);
    (void)manager.Heartbeat();
    EXPECT_TRUE(manager.m_aRetiredSessions.empty());
    // The heartbeat clears the retired list but must keep the session of the running check.
    EXPECT_NE(manager.m_pSession, nullptr);
    SettleLookups(scope, manager);
}

TEST(CQKUTransferManager, AbortWithoutSessionStops)
{
    CSides sides;
    CQKUTransferManager manager;
    // State 1 is that of a running version check. Even with no session to stop, the abort must
    // move it to 5, which State() reports as kStopped.
    manager.m_nState = 1;
    EXPECT_EQ(manager.AbortTransfers(), 0);
    EXPECT_EQ(manager.m_nState, 5);
    EXPECT_EQ(manager.State(), CQKUTransferManagerFace::kStopped);
}

TEST(CQKUTransferManager, FailedConnectionDuringCheckTellsThePane)
{
    CSides sides;
    // Only a failure during a version check, state 1, tells the pane. The backbone hears of each
    // failure and gets the state the manager was in before it, so the value has to be taken before
    // the state becomes 4. A socket that is merely connecting changes nothing.
    const struct
    {
        long state;
        eSocketState socket;
        std::vector<int64_t> failures;
        long after;
    } rows[] = {
        {1, kSocketFailed, {int64_t(0xB2D060E0)}, 4},
        {1, kSocketRefused, {int64_t(0xB2D060E0)}, 4},
        {2, kSocketFailed, {}, 4},
        {1, kSocketConnecting, {}, 1},
    };
    for (const auto& row : rows)
    {
        // The recorders outlive the rows, so messages of the row before must be cleared or they
        // would be counted again.
        sides.ui.m_aSeen.clear();
        sides.backbone.m_aSeen.clear();
        CIdleManager manager;
        manager.m_nState = row.state;
        EXPECT_EQ(manager.Session().ChangeState(row.socket), 0);
        EXPECT_EQ(sides.ui.Values(msgNewsCheckFailed), row.failures);
        EXPECT_EQ(manager.m_nState, row.after);
        const bool failed = row.after == 4;
        EXPECT_EQ(sides.backbone.Values(msgUpdateTransferFailed),
                  failed ? std::vector<int64_t>{row.state} : std::vector<int64_t>{});
    }
}

TEST(CQKUTransferManager, VersionReplyAlwaysEndsTheCheck)
{
    CSides sides;
    // A readable reply sends one bundle and no failure; an unreadable one sends no bundle and a
    // code that ends in E1, not the E0 used when the service cannot be reached. Both count as a
    // completed download, so DownloadComplete answers 0 and the state ends at 5.
    const struct
    {
        const char* body;
        int bundles;
        std::vector<int64_t> failures;
    } rows[] = {
        {"Results:[UPTODATE:yes,LATESTVER:4.5%%]News:[hello%%]", 1, {}},
        {"garbage", 0, {int64_t(0xB2D060E1)}},
    };
    for (const auto& row : rows)
    {
        sides.ui.m_aSeen.clear();
        sides.backbone.m_nBundles = 0;
        CIdleManager manager;
        manager.m_nState = 1;
        CQKUHTTPSession& session = manager.Session();
        ASSERT_EQ(session.m_mfBody.WriteBlock(row.body, int64_t(std::strlen(row.body))), 0);
        session.m_fClient = 1;
        EXPECT_EQ(session.DownloadComplete(), 0);
        EXPECT_EQ(sides.backbone.m_nBundles, row.bundles);
        EXPECT_EQ(sides.ui.Values(msgNewsCheckFailed), row.failures);
        EXPECT_EQ(manager.m_nState, 5);
        (void)manager.Heartbeat();
        // The session has to survive DownloadComplete, which runs inside it; it is gone only after
        // the heartbeat.
        EXPECT_EQ(manager.m_pSession, nullptr);
    }
}

TEST(CQKUTransferManager, UnguardedCallsAnswerSix)
{
    CQKUTransferManager manager;
    EXPECT_EQ(manager.UpdaterReceived(nullptr), 6);
    gCMemFile body;
    Fill(body, "bytes");
    // No operation says which file an updater belongs to.
    EXPECT_EQ(manager.UpdaterReceived(&body), 6);
    EXPECT_EQ(manager.DownloadReceived(nullptr), 6);
    EXPECT_EQ(manager.DownloadFinished(), 6);
    gCString value;
    // With no session there are no headers to search, and the answer is the 1 of a missing header,
    // not the 6 of a bad argument.
    EXPECT_EQ(manager.GetHeaderData(G("QKU-type"), value), 1);
}

TEST(CQKUTransferManager, NumberedTemporaryNames)
{
    nettest::CTempFolder folder("qku-temp");
    // The name takes the lowest free number, not one past the highest. With 1 and 2 present the
    // next is 3; once 2 is removed and 3 exists, the gap at 2 is filled.
    const auto next = [&] { return B(CQKUTransferManager::NextFreeName(G(folder.path), u"QKUTemp", u".qku")); };
    EXPECT_EQ(next(), folder.path + "/QKUTemp1.qku");
    nettest::WriteFile(folder.path + "/QKUTemp1.qku", "");
    nettest::WriteFile(folder.path + "/QKUTemp2.qku", "");
    EXPECT_EQ(next(), folder.path + "/QKUTemp3.qku");
    std::filesystem::remove(folder.path + "/QKUTemp2.qku");
    nettest::WriteFile(folder.path + "/QKUTemp3.qku", "");
    EXPECT_EQ(next(), folder.path + "/QKUTemp2.qku");
    CQKUTransferManager manager;
    gCFRef ref;
    ASSERT_EQ(manager.GetNextUpdaterTempFileRef(ref), 0);
    EXPECT_NE(B(ref.Reference()).find("PigmoraUpdater"), std::string::npos);
}

TEST(CQKUTransferManager, RelativePathsFromTheServiceStayInside)
{
    // A colon separates folders just as a slash does, so ".." is refused between colons too. A
    // leading separator, a backslash anywhere and an empty path are refused as well.
    const struct
    {
        const char16_t* path;
        bool safe;
    } rows[] = {
        {u"Resources:Languages:system.gsf", true}, {u"a.txt", true},         {u"../a.txt", false},
        {u"Resources:..:..:etc", false},           {u"/etc/passwd", false},  {u":abs", false},
        {u"", false},                              {u"a\\b", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CQKUTransferManager::IsSafeRelativePath(gCString(row.path)), row.safe) << B(gCString(row.path));
    CFileData entry;
    // The folder alone makes this path climb out; the move must answer 6 although the file name is
    // harmless.
    entry.m_csFolder = G("..");
    entry.m_csName = G("x.txt");
    CQKUTransferManager manager;
    EXPECT_EQ(manager.MoveTempFileToFinalLocation(&entry), 6);
}

// --- Over loopback, against a stand-in service ---

TEST(CQKUTransferManager, VersionCheckOverLoopback)
{
    CSides sides;
    nettest::CWatchScope scope;
    nettest::CTempFolder folder("qku-check");
    // The reply gives no length, so its body ends when the service closes the connection. It holds
    // two news items, of which only the second reaches the backbone, and UPTODATE:No is what turns
    // m_nNewVersion into 1.
    nettest::WriteFile(folder.path + "/reply",
                       "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nQKU-type: news\r\n\r\n"
                       "Results:[UPTODATE:No,LATESTVER:4.5%%]News:[first%%{TEXTCOL=RGB-0,0,0}Welcome%%]");
    // The -u switch turns off Python's output buffering, so the line with the port arrives at once
    // and FirstLine does not wait for the script to end.
    nettest::CChild server({"python3", "-u", nettest::Script("scripted_server.py"), folder.path + "/request",
                            folder.path + "/reply"});
    ASSERT_TRUE(server.Started());
    const std::string port = server.FirstLine();
    ASSERT_FALSE(port.empty());
    CQKUTransferManager manager;
    ASSERT_EQ(manager.StartVersionCheck(G("127.0.0.1:" + port + "|/check?lang=en &platform=Linux")), 0);
    // State 1 lasts as long as the check runs. The heartbeat is called on each turn of the pump,
    // as it would be in the running program.
    ASSERT_TRUE(scope.PumpUntil([&] { return manager.m_nState != 1; }, [&] { (void)manager.Heartbeat(); }));
    EXPECT_EQ(manager.m_nState, 5);
    EXPECT_EQ(sides.backbone.m_nBundles, 1);
    EXPECT_EQ(sides.backbone.m_nNewVersion, 1);
    EXPECT_EQ(sides.backbone.m_sLatest, "4.5");
    EXPECT_EQ(sides.backbone.m_sNews, "{TEXTCOL=RGB-0,0,0}Welcome");
    (void)manager.Heartbeat();
    EXPECT_EQ(manager.m_pSession, nullptr);
    int status = -1;
    // The request file is read only after the child has exited, when it is sure to be completely
    // written.
    ASSERT_TRUE(scope.PumpUntil([&] { return server.Exited(status); }));
    EXPECT_EQ(nettest::ReadFile(folder.path + "/request").substr(0, 42),
              "GET /check?lang=en&platform=Linux HTTP/1.0");
}

TEST(CQKUTransferManager, RefusedConnectionDuringCheckTellsThePane)
{
    CSides sides;
    nettest::CWatchScope scope;
    // A port that was free a moment ago: nothing listens there.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port is left at zero, so bind picks a free one and getsockname tells which. Closing the
    // socket frees it again, and a connection to it is then refused.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    close(probe);
    CQKUTransferManager manager;
    (void)manager.StartVersionCheck(G("127.0.0.1:" + std::to_string(port) + "|/check"));
    // The result of the start call is not checked, because a refusal can show at once or only
    // after some heartbeats. The message to the pane is the sign that counts in both cases.
    ASSERT_TRUE(scope.PumpUntil([&] { return !sides.ui.Values(msgNewsCheckFailed).empty(); },
                                [&] { (void)manager.Heartbeat(); }, 10.0));
    EXPECT_EQ(sides.ui.Values(msgNewsCheckFailed), (std::vector<int64_t>{int64_t(0xB2D060E0)}));
    EXPECT_NE(manager.m_nState, 1);
}
} // namespace qku_manager_test

namespace qku_manager_test
{
// --- The reply bodies ---

struct SVersionRow
{
    std::string body;
    // The result is 0 for an accepted reply and 16 for a malformed one. The fields after it are
    // compared only when it is 0, so refused rows fill them with dummies.
    long result;
    long newVersion;
    const char* latest;
    const char* news;
};

void CheckVersionReplies(const std::vector<SVersionRow>& rows)
{
    for (const SVersionRow& row : rows)
    {
        // Fresh recorders for each row keep the bundle count at 0 or 1 and the fields free of the
        // previous row's values.
        CSides sides;
        CQKUTransferManager manager;
        gCMemFile body;
        Fill(body, row.body);
        EXPECT_EQ(manager.VersionAndNewsInfoReceived(&body), row.result) << row.body;
        EXPECT_EQ(sides.backbone.m_nBundles, row.result == 0 ? 1 : 0) << row.body;
        if (row.result == 0)
        {
            EXPECT_EQ(sides.backbone.m_nNewVersion, row.newVersion) << row.body;
            EXPECT_EQ(sides.backbone.m_sLatest, row.latest) << row.body;
            EXPECT_EQ(sides.backbone.m_sNews, row.news) << row.body;
        }
    }
}

TEST(CQKUTransferManagerBodies, VersionAndNewsReplies)
{
    // An item ends with "%%" and a section with one more byte. UPTODATE is required and may not be
    // empty: "No" means a new version, while "yes" and "0" do not. LATESTVER may be missing, so
    // the row with a blank before that key is accepted with an empty version.
    CheckVersionReplies({
        {"Results:[UPTODATE:yes,LATESTVER:4.5%%]News:[{TEXTCOL=RGB-0,0,0}Welcome%%]", 0, 0, "4.5",
         "{TEXTCOL=RGB-0,0,0}Welcome"},
        // Section markers are case-sensitive; keys are not.
        {"results:[UPTODATE:yes%%]News:[a%%]", 16, 0, "", ""},
        {"Results:[uptodate:yes,latestver:5%%]News:[a%%]", 0, 0, "5", "a"},
        // Keys are not trimmed.
        {"Results:[UPTODATE:yes, LATESTVER:5%%]News:[a%%]", 0, 0, "", "a"},
        {"Results:[UPTODATE:No%%]News:[a%%]", 0, 1, "", "a"},
        {"Results:[UPTODATE:0%%]News:[a%%]", 0, 0, "", "a"},
        {"Results:[UPTODATE:%%]News:[a%%]", 16, 0, "", ""},
        {"Results:[LATESTVER:5%%]News:[a%%]", 16, 0, "", ""},
        {"Results:[UPTODATE:yes%%]", 16, 0, "", ""},
        // Only the last item goes on; the news may come first.
        {"News:[one%%two%%]Results:[UPTODATE:yes%%]", 0, 0, "", "two"},
        // A ']' straight after the marker is the first item's first byte.
        {"Results:[UPTODATE:yes%%]News:[]x%%]", 0, 0, "", "]x"},
        // A stray last byte closes the section too.
        {"Results:[UPTODATE:yes%%]News:[a%%z", 0, 0, "", "a"},
        // The body ends where a byte must be read.
        {"Results:[UPTODATE:yes%%]News:[", 16, 0, "", ""},
        {"Results:[UPTODATE:yes%%]News:[a%%", 16, 0, "", ""},
    });
}

TEST(CQKUTransferManagerBodies, UTF16NewsItemsInEitherOrder)
{
    const std::string head = "Results:[UPTODATE:yes%%]News:[";
    // "hé" little-endian, then big-endian, each ending with the bytes "%%".
    const std::string little = std::string("\xFF\xFE", 2) + std::string("h\0\xE9\0", 4) + "%%";
    const std::string big = std::string("\xFE\xFF", 2) + std::string("\0h\0\xE9", 4) + "%%";
    for (const std::string& item : {little, big})
    {
        CSides sides;
        CQKUTransferManager manager;
        gCMemFile body;
        Fill(body, head + item + "]");
        ASSERT_EQ(manager.VersionAndNewsInfoReceived(&body), 0);
        EXPECT_EQ(sides.backbone.m_sNews, B(gCString(u"h\u00E9")));
    }
}

TEST(CQKUTransferManagerBodies, OversizedReplyRefused)
{
    std::string bytes = "Results:[UPTODATE:yes%%]News:[a%%]";
    // The padding leaves a well-formed reply at the front, so it is the size of 2 MiB that gets
    // the body refused, not its text.
    bytes.resize(2 * 1048576, ' ');
    CSides sides;
    CQKUTransferManager manager;
    gCMemFile body;
    Fill(body, bytes);
    EXPECT_EQ(manager.VersionAndNewsInfoReceived(&body), 16);
    EXPECT_EQ(sides.backbone.m_nBundles, 0);
    EXPECT_EQ(manager.VersionAndNewsInfoReceived(nullptr), 6);
}

TEST(CQKUTransferManagerBodies, SessionStopsKeepingAnOversizedBody)
{
    CQKUHTTPSession session;
    session.m_fInBody = 1;
    // The first block brings the body exactly to the limit, which still lets the second one in.
    // The third finds it past the limit and is not kept, but m_nTransferred goes on counting, so
    // it ends at three blocks while the body holds two.
    for (int k = 0; k < 3; ++k)
    {
        session.m_mfReceive.assign(CQKUHTTPSession::kMaxMemoryBody, 'x');
        session.m_nReceiveStart = 0;
        ASSERT_EQ(session.StreamDataReceived(), 0);
    }
    EXPECT_EQ(session.m_mfBody.GetSize(), 2 * CQKUHTTPSession::kMaxMemoryBody);
    EXPECT_EQ(session.m_nTransferred, 3 * CQKUHTTPSession::kMaxMemoryBody);
}

// A chunked reply is held to the same limit, fed as the socket hands it
// over: in many chunks, or in one chunk announced larger than all that
// comes. Neither the body nor the bytes waiting to be decoded grow past the
// limit by more than one read.
TEST(CQKUTransferManagerBodies, SessionStopsKeepingAnOversizedChunkedBody)
{
    constexpr size_t kReply = 4 * 1048576;
    constexpr size_t kChunk = 0x10000;
    std::string chunks;
    // Each chunk is announced in hexadecimal: "10000" stands for 65536 bytes, so 4 MiB makes 64
    // chunks. The closing zero chunk marks the end of the body.
    for (size_t sent = 0; sent < kReply; sent += kChunk)
        chunks += "10000\r\n" + std::string(kChunk, 'x') + "\r\n";
    chunks += "0\r\n\r\n";
    // The expected count includes the two-byte line end after each of the 64 chunks and the one
    // that ends the reply, but not the size lines: 4194304 + 65 * 2 = 4194434. In the second row
    // 268435455 bytes are announced and only 4194304 come, so the last chunk is not seen and
    // m_fLastChunk stays 0.
    const struct
    {
        const char* what;
        std::string bytes;
        uint64_t transferred;
        int32_t whole;
    } rows[] = {
        {"many chunks", chunks, kReply + (kReply / kChunk + 1) * 2, 1},
        {"one chunk announced larger than sent", "FFFFFFF\r\n" + std::string(kReply, 'y'), kReply, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        CQKUHTTPSession session;
        session.m_fInBody = 1;
        session.m_fChunked = 1;
        size_t held = 0;
        for (size_t at = 0; at < row.bytes.size(); at += CTCPSocket::kMaxRead)
        {
            // As the socket's read does: what was consumed goes, the read
            // is appended.
            session.m_mfReceive.erase(session.m_mfReceive.begin(),
                                      session.m_mfReceive.begin() + std::ptrdiff_t(session.m_nReceiveStart));
            session.m_nReceiveStart = 0;
            const size_t count = std::min<size_t>(CTCPSocket::kMaxRead, row.bytes.size() - at);
            session.m_mfReceive.insert(session.m_mfReceive.end(), row.bytes.data() + at, row.bytes.data() + at + count);
            const long r = session.StreamDataReceived();
            ASSERT_TRUE(r == 0 || r == 28) << r;
            // Remembers the largest number of undecoded bytes left after any read, since looking
            // only at the end would miss a buffer that grew in between.
            held = std::max(held, session.m_mfReceive.size() - session.m_nReceiveStart);
        }
        // The limit is tested before a read is stored, so the body may pass it by up to one read.
        // The lower bound proves that the limit was really reached.
        EXPECT_LE(session.m_mfBody.GetSize(), CQKUHTTPSession::kMaxMemoryBody + CTCPSocket::kMaxRead);
        EXPECT_GT(session.m_mfBody.GetSize(), CQKUHTTPSession::kMaxMemoryBody);
        EXPECT_LT(held, size_t(CTCPSocket::kMaxRead));
        EXPECT_EQ(session.m_nTransferred, row.transferred);
        EXPECT_EQ(session.m_fLastChunk, row.whole);
    }
}

TEST(CQKUTransferManagerBodies, Refusals)
{
    // Without headers the type falls back to -1 and the reason to a fixed text. The blanks around
    // " 2 " do not keep it from being read as 2, the one type here with its own colour and the
    // additional quiet message.
    const struct
    {
        std::vector<std::pair<std::string, std::string>> headers;
        long type;
        const char* reason;
        int64_t colour;
    } rows[] = {
        {{}, -1, "Header Not Found", int64_t(0xFFFF0000)},
        {{{"QKU-FailType", " 2 "}, {"QKU-FailReason", "Busy"}}, 2, "Busy", int64_t(0xFF008000)},
        {{{"qku-failtype", "4"}, {"QKU-FAILREASON", "Old"}}, 4, "Old", int64_t(0xFFFF0000)},
    };
    for (const auto& row : rows)
    {
        CSides sides;
        CIdleManager manager;
        manager.Headers(row.headers);
        // Drops whatever the headers themselves sent, so that only messages of the refusal are
        // examined.
        sides.ui.m_aSeen.clear();
        EXPECT_EQ(manager.DownloadRefused(), 0);
        EXPECT_EQ(sides.backbone.Values(msgUpdateRefused), std::vector<int64_t>{row.type});
        bool shown = false;
        for (const SMessage& message : sides.ui.m_aSeen)
            if (message.id == msgUpdateStatusText && message.text == row.reason)
            {
                shown = true;
                EXPECT_EQ(message.value, row.colour);
            }
        EXPECT_TRUE(shown) << row.reason;
        EXPECT_EQ(sides.ui.Values(msgUpdateRefusedQuietly).size(), row.type == 2 ? 1u : 0u);
    }
}

TEST(CQKUTransferManagerBodies, FileDefinitionLines)
{
    // A line reads folder, bar, digits, percent sign, name. The first two digits are the id and
    // the next two the version: "0712" gives 7 and 12, and "07" gives 7 and 0. A single digit or a
    // missing bar leaves both at 0, and without a percent sign the name is empty. None of these is
    // an error.
    const struct
    {
        const char* line;
        const char* folder;
        const char* name;
        long id;
        long version;
    } rows[] = {
        {"|0712%a.txt", "", "a.txt", 7, 12},
        {"x|07%a.txt", "x", "a.txt", 7, 0},
        {"Resources:Languages|0312%system.gsf", "Resources:Languages", "system.gsf", 3, 12},
        {" y | 0105 % b.txt ", "y", "b.txt", 1, 5},
        {"noname|0203", "noname", "", 2, 3},
        {"nobar%c.txt", "nobar", "c.txt", 0, 0},
        {"z|7%d.txt", "z", "d.txt", 0, 0},
    };
    for (const auto& row : rows)
    {
        CQKUTransferManager manager;
        CFileData entry;
        gCString line = G(row.line);
        // Only the outer blanks are removed here; those around the bar and the percent sign in the
        // fourth row are left for the parser.
        line.Trim(gCString(u" "));
        EXPECT_EQ(manager.ParseFileDefLine(line, &entry), 0);
        EXPECT_EQ(B(entry.m_csFolder), row.folder) << row.line;
        EXPECT_EQ(B(entry.m_csName), row.name) << row.line;
        EXPECT_EQ(entry.m_nID, row.id) << row.line;
        EXPECT_EQ(entry.m_nVersion, row.version) << row.line;
    }
}

TEST(CQKUTransferManagerBodies, FileDefinitionList)
{
    CSides sides;
    CQKUTransferManager manager;
    // The first entry of id 1 has version 5 and the second has 6. The line with 0106 therefore
    // counts as newer only if the search stops at the first match.
    manager.m_aCurrentFileDefs.resize(3);
    manager.m_aCurrentFileDefs[0].m_nID = 1;
    manager.m_aCurrentFileDefs[0].m_nVersion = 5;
    // A second entry of the same id is never looked at.
    manager.m_aCurrentFileDefs[1].m_nID = 1;
    manager.m_aCurrentFileDefs[1].m_nVersion = 6;
    manager.m_aCurrentFileDefs[2].m_nID = 2;
    manager.m_aCurrentFileDefs[2].m_nVersion = 1;
    gCMemFile body;
    // The body mixes both kinds of line end and has one blank line, which must not add an entry.
    Fill(body, "*Pigmora 4.5\r\n+Faster brushes\n\n|0105%same.txt\n|0106%newer.txt\r\n"
               "|0900%unknown.txt\n|0201%PigmoraUpdater.exe\n");
    ASSERT_EQ(manager.FileDefsReceived(&body), 0);
    EXPECT_EQ(B(manager.m_csVersionText), "Pigmora 4.5");
    ASSERT_EQ(manager.m_aVersionNotes.size(), 1u);
    EXPECT_EQ(B(manager.m_aVersionNotes[0]), "Faster brushes");
    // The '*' and '+' lines leave empty entries; the updater is kept apart.
    ASSERT_EQ(manager.m_aNewFileDefs.size(), 5u);
    // By position: the '*' and '+' lines give 1, "same.txt" gives 0 because version 5 equals the
    // stored one, "newer.txt" gives 1 because 6 is above 5, and "unknown.txt" gives 1 because id 9
    // is not in the current list.
    const long expected[] = {1, 1, 0, 1, 1};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(manager.m_aNewFileDefs[k].m_fNeedsUpdate, expected[k]) << k;
    EXPECT_EQ(B(manager.m_aNewFileDefs[2].m_csName), "same.txt");
    EXPECT_EQ(B(manager.m_fdUpdater.m_csName), "PigmoraUpdater.exe");
    // The received list is also kept whole, byte for byte in size, beside the parsed entries.
    EXPECT_EQ(manager.m_mbFileDefs.size(), body.GetSize());
    EXPECT_EQ(manager.m_nState, 5);
    EXPECT_EQ(sides.backbone.Values(msgUpdateFileDefsRead).size(), 1u);
}
} // namespace qku_manager_test
