/*
 * Tests the address side of CTCPSocket: dotted text and numbers, host and port splitting, the
 * private network rules, and name look-ups both immediate and asynchronous. A resolver double
 * supplies fixed answers for names, so the results don't depend on a real name server.
 * Asynchronous answers arrive through Record, which gathers them in one shared list while the test
 * pumps the watch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CNetText.h"
#include "CResolver.h"
#include "CTCPSocket.h"
#include "NetworkTestSupport.h"

// Helpers and tests in one namespace of their own: the test program is
// compiled in batches.
namespace address_test
{
std::string Text(const gCString& text)
{
    return CNetText::Bytes(text);
}

// Together with Text() this lets the tables hold plain C strings while the calls get the gCString
// they need.
gCString G(const char* text)
{
    return CNetText::Text(std::string(text));
}

struct SAnswer
{
    std::string host;
    uint32_t address = 0;
    uint32_t userData = 0;
};

// Global because Record is passed as a plain function and can't capture a test's locals. Tests
// that use it clear it first, or answers from an earlier test would be counted.
std::vector<SAnswer> g_aAnswers;

// Copies the host text and keeps userData, which is how a test tells apart requests for the same
// name.
long Record(const gCString& host, uint32_t address, uint32_t userData, void*)
{
    g_aAnswers.push_back({Text(host), address, userData});
    return 0;
}

TEST(CTCPSocketAddress, DottedTextBothWays)
{
    const struct
    {
        const char* text;
        uint32_t address;
    } rows[] = {
        {"192.168.1.10", 0xC0A8010Au},
        {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"127.0.0.1", 0x7F000001u},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(CTCPSocket::ConvertIPAddress(G(row.text)), row.address) << row.text;
        EXPECT_EQ(Text(CTCPSocket::ConvertIPAddress(row.address)), row.text);
    }
    // Segments count from 1 at the highest byte: 0xC0 is 192, 0xA8 is 168, and segment 4 is the
    // lowest byte, 0x0A.
    EXPECT_EQ(CTCPSocket::GetSegmentFromIPAddress(0xC0A8010Au, 1), 192u);
    EXPECT_EQ(CTCPSocket::GetSegmentFromIPAddress(0xC0A8010Au, 2), 168u);
    EXPECT_EQ(CTCPSocket::GetSegmentFromIPAddress(0xC0A8010Au, 4), 10u);
}

TEST(CTCPSocketAddress, HostAndPortSplitAtTheFirstColon)
{
    const struct
    {
        const char* text;
        const char* host;
        uint16_t port;
    } rows[] = {
        {"example:8080", "example", 8080},
        {"example", "example", 0},
        {"a:b:c", "a", 0},
        {"host:443", "host", 443},
        {"host:70000", "host", 0},
    };
    for (const auto& row : rows)
    {
        gCString host;
        // The port starts at 1 so that a result of 0 proves it was written, even for text without
        // a colon.
        uint16_t port = 1;
        CTCPSocket::SplitIPPort(G(row.text), host, port);
        EXPECT_EQ(Text(host), row.host) << row.text;
        EXPECT_EQ(port, row.port) << row.text;
    }
}

TEST(CTCPSocketAddress, PrivateNetworkTests)
{
    auto ip = [](const char* text) { return CTCPSocket::ConvertIPAddress(G(text)); };
    const struct
    {
        const char* a;
        const char* b;
        bool local;
        bool legal;
    } rows[] = {
        {"127.0.0.1", "8.8.8.8", true, false},
        {"10.1.1.1", "192.168.0.2", false, false},
        {"10.1.1.1", "10.200.3.4", true, true},
        {"1.2.3.4", "1.2.3.4", false, false},
        {"0.1.2.3", "5.6.7.8", false, false},
        {"172.20.0.1", "172.31.9.9", true, true},
        {"172.20.0.1", "5.6.7.8", false, false},
        {"172.32.0.1", "172.20.0.1", false, true},
        {"192.168.5.5", "192.168.9.9", true, true},
        {"8.8.8.8", "10.0.0.1", false, true},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(CTCPSocket::IsIPLocal(ip(row.a), ip(row.b)), row.local) << row.a << " " << row.b;
        EXPECT_EQ(CTCPSocket::IsIPLegal(ip(row.a), ip(row.b)), row.legal) << row.a << " " << row.b;
    }
}

// Dotted numbers are answered before AsyncResolve returns; names wait for
// the resolver's thread and are answered while the watch is pumped.
TEST(CTCPSocketAddress, NumericHostsAreAnsweredAtOnceNamesLater)
{
    nettest::CWatchScope scope;
    // Both names look almost like dotted numbers, but one has a letter and the other an empty
    // part, so they have to go to the resolver.
    nettest::CResolverDouble names({{"10.0.0.x", {0x0A000005u}}, {"1..2.3", {0x01020304u}}});
    CTCPSocket socket;
    g_aAnswers.clear();
    ASSERT_EQ(socket.AsyncResolve(G("10.0.0.1"), &Record, 7), 0);
    // Checked before any pumping, which shows the answer came from within the call.
    ASSERT_EQ(g_aAnswers.size(), 1u);
    EXPECT_EQ(g_aAnswers[0].address, 0x0A000001u);
    EXPECT_EQ(g_aAnswers[0].userData, 7u);

    ASSERT_EQ(socket.AsyncResolve(G("10.0.0.x"), &Record, 8), 0);
    ASSERT_EQ(socket.AsyncResolve(G("1..2.3"), &Record, 9), 0);
    // Still the numeric answer alone, as the watch has not been pumped since the names were asked
    // for.
    EXPECT_EQ(g_aAnswers.size(), 1u);
    ASSERT_TRUE(scope.PumpUntil([] { return g_aAnswers.size() == 3; }));
    // One worker answers in the order asked.
    EXPECT_EQ(g_aAnswers[1].host, "10.0.0.x");
    EXPECT_EQ(g_aAnswers[1].address, 0x0A000005u);
    EXPECT_EQ(g_aAnswers[2].host, "1..2.3");
    EXPECT_EQ(g_aAnswers[2].address, 0x01020304u);
    EXPECT_EQ(CResolver::Instance().GetPendingCount(), 0);
}

TEST(CTCPSocketAddress, TwoRequestsShareOneAnswerOldestFirst)
{
    nettest::CWatchScope scope;
    nettest::CResolverDouble names({{"twin.test", {0x01010101u, 0x02020202u}}});
    CTCPSocket socket;
    g_aAnswers.clear();
    ASSERT_EQ(socket.AsyncResolve(G("twin.test"), &Record, 1), 0);
    ASSERT_EQ(socket.AsyncResolve(G("twin.test"), &Record, 2), 0);
    // Waits for the look-ups to finish as well as for the answers, so that a surplus third answer
    // would have its chance to appear before the count is checked.
    ASSERT_TRUE(scope.PumpUntil([] { return CResolver::Instance().GetPendingCount() == 0 && g_aAnswers.size() >= 2; }));
    // The second look-up finds nobody left to answer.
    for (int k = 0; k < 5; ++k)
        scope.watch.Pump(0);
    ASSERT_EQ(g_aAnswers.size(), 2u);
    EXPECT_EQ(g_aAnswers[0].userData, 1u);
    EXPECT_EQ(g_aAnswers[0].address, 0x01010101u);
    EXPECT_EQ(g_aAnswers[1].userData, 2u);
    EXPECT_EQ(g_aAnswers[1].address, 0x02020202u);
}

// A name that does not resolve is answered with 0, so a connect by name
// fails (state 2) instead of waiting for ever; a cancelled request is
// dropped without its procedure.
TEST(CTCPSocketAddress, FailedAndCancelledLookUps)
{
    nettest::CWatchScope scope;
    nettest::CResolverDouble names({{"known.test", {0x0A000001u}}});
    CTCPSocket socket;
    ASSERT_EQ(socket.CreateSocket(80), 0);
    // Returns 0 although the name is unknown, because the failure shows later in m_eState. Port 0
    // falls back to the 80 given to CreateSocket.
    ASSERT_EQ(socket.ConnectToSocket(G("nowhere.test"), 0), 0);
    EXPECT_EQ(socket.m_nPeerPort, 80);
    ASSERT_TRUE(scope.PumpUntil([&] { return socket.m_eState == kSocketFailed; }));
    EXPECT_EQ(CResolver::Instance().GetPendingCount(), 0);

    g_aAnswers.clear();
    {
        // The socket is destroyed at the end of this block with its request still open, which
        // cancels it; the request after the block is cancelled by its user data instead, while its
        // socket lives on.
        CTCPSocket gone;
        ASSERT_EQ(gone.AsyncResolve(G("known.test"), &Record, 3), 0);
    }
    ASSERT_EQ(socket.AsyncResolve(G("known.test"), &Record, 4), 0);
    CTCPSocket::CancelAsyncResolveByUserData(4);
    // Cancelling doesn't stop the look-ups, so the test waits for them to end before it checks
    // that neither was answered.
    ASSERT_TRUE(scope.PumpUntil([] { return CResolver::Instance().GetPendingCount() == 0; }));
    EXPECT_TRUE(g_aAnswers.empty());
}

TEST(CTCPSocketAddress, HostNameLookUpNow)
{
    // No watch scope here, since GetIPFromHostName gives its answer before it returns.
    nettest::CResolverDouble names({{"known.test", {0x0A000009u}}});
    uint32_t address = 0;
    EXPECT_EQ(CTCPSocket::GetIPFromHostName(G("192.168.1.10"), &address), 0);
    EXPECT_EQ(address, 0xC0A8010Au);
    EXPECT_EQ(CTCPSocket::GetIPFromHostName(G("known.test"), &address), 0);
    EXPECT_EQ(address, 0x0A000009u);
    // 28 reports a name that can't be resolved, unlike the asynchronous way, which answers with
    // address 0.
    EXPECT_EQ(CTCPSocket::GetIPFromHostName(G("nowhere.test"), &address), 28);
}
} // namespace address_test
