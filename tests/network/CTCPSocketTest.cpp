#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CTCPSocket.h"
#include "NetworkTestSupport.h"

// Helpers and tests in one namespace of their own: the test program is
// compiled in batches.
namespace socket_test
{
constexpr uint32_t kLoopback = 0x7F000001u;

// Records the call-back procedures in order and reads every delivery
// through.
class CRecordingSocket : public CTCPSocket
{
public:
    long ConnectCallBackProc(uint32_t, long) override
    {
        m_aCalls.push_back("connect");
        return m_nConnectAnswer;
    }
    long ReadCallBackProc(uint32_t) override
    {
        CMemBlockT<char> buffer;
        (void)buffer.Resize(kReadBufferSize, 1);
        for (;;)
        {
            uint32_t count = kMaxRead;
            if (ReadData(&count, &buffer) == 28 || !count)
                break;
            EXPECT_LE(count, kMaxRead);
            m_sReceived.append(buffer.m_pData, count);
        }
        return 0;
    }
    long CloseCallBackProc(uint32_t) override
    {
        m_aCalls.push_back("close");
        return 0;
    }
    long AcceptCallBackProc(CTCPSocket* socket) override
    {
        m_aAccepted.emplace_back(static_cast<CRecordingSocket*>(socket));
        return 0;
    }
    CTCPSocket* NewInstance() override { return new CRecordingSocket; }

    std::vector<std::string> m_aCalls;
    std::string m_sReceived;
    long m_nConnectAnswer = 0;
    std::vector<std::unique_ptr<CRecordingSocket>> m_aAccepted;
};

struct SPair
{
    CRecordingSocket listener;
    CRecordingSocket client;
};

void Connect(nettest::CWatchScope& scope, SPair& pair)
{
    ASSERT_EQ(pair.listener.CreateSocket(0), 0);
    ASSERT_EQ(pair.listener.BindSocket(0, kLoopback), 0);
    ASSERT_NE(pair.listener.m_nLocalPort, 0);
    ASSERT_EQ(pair.listener.ListenToSocket(), 0);
    EXPECT_EQ(pair.listener.m_eState, kSocketListening);
    ASSERT_EQ(pair.client.CreateSocket(0), 0);
    ASSERT_EQ(pair.client.ConnectToSocket(kLoopback, pair.listener.m_nLocalPort), 0);
    EXPECT_EQ(pair.client.m_eState, kSocketConnecting);
    ASSERT_TRUE(scope.PumpUntil([&] { return pair.client.m_fConnected && !pair.listener.m_aAccepted.empty(); },
                                [&] {
                                    (void)pair.listener.Process();
                                    (void)pair.client.Process();
                                }));
}

TEST(CTCPSocket, ConnectAcceptExchangeAndClose)
{
    nettest::CWatchScope scope;
    SPair pair;
    Connect(scope, pair);
    CRecordingSocket& server = *pair.listener.m_aAccepted[0];
    EXPECT_EQ(server.m_nPeerAddress, kLoopback);
    EXPECT_EQ(pair.client.m_aCalls, std::vector<std::string>{"connect"});
    EXPECT_EQ(pair.client.m_fCanSend, 1);
    EXPECT_EQ(pair.client.GetPeerIPAddressString().GetLength(),
              gCString(u"127.0.0.1:").GetLength() + long(std::to_string(pair.listener.m_nLocalPort).size()));

    // More than one read's worth in one go is read through, in order.
    std::string sent(300000, '\0');
    for (size_t k = 0; k < sent.size(); ++k)
        sent[k] = char(k * 7 + k / 251);
    CMemBlockT<char> queue;
    ASSERT_EQ(queue.Resize(sent.size(), 0), 1);
    std::memcpy(queue.m_pData, sent.data(), sent.size());
    ASSERT_TRUE(scope.PumpUntil([&] { return server.m_sReceived.size() == sent.size(); }, [&] {
        if (!queue.m_nCount)
            return;
        uint32_t count = uint32_t(queue.m_nCount);
        const unsigned long before = queue.m_nCount;
        ASSERT_EQ(pair.client.SendData(&count, &queue), 0);
        // What did not go stays queued, at the front.
        EXPECT_EQ(queue.m_nCount, before - count);
    }));
    EXPECT_TRUE(server.m_sReceived == sent);
    EXPECT_EQ(pair.client.m_nBytesSent, sent.size());
    EXPECT_EQ(server.m_nBytesReceived, sent.size());

    // The peer's close reaches the server's close procedure once.
    (void)pair.client.CloseSocket();
    (void)pair.client.Process();
    EXPECT_EQ(pair.client.m_aCalls.back(), "close");
    ASSERT_TRUE(scope.PumpUntil([&] { return !server.m_aCalls.empty(); }, [&] { (void)server.Process(); }));
    (void)server.Process();
    EXPECT_EQ(server.m_aCalls, std::vector<std::string>{"close"});
}

// A procedure's error stops the pass at its step; the close waits for the
// next pass, and the failing step runs again first.
TEST(CTCPSocket, ErrorStopsTheProcessPass)
{
    CRecordingSocket socket;
    socket.m_fConnectEvent = 1;
    socket.m_fCloseEvent = 1;
    socket.m_nConnectAnswer = 5;
    EXPECT_EQ(socket.Process(), 5);
    EXPECT_EQ(socket.m_aCalls, std::vector<std::string>{"connect"});
    socket.m_nConnectAnswer = 0;
    EXPECT_EQ(socket.Process(), 0);
    EXPECT_EQ(socket.m_aCalls, (std::vector<std::string>{"connect", "connect", "close"}));
    EXPECT_EQ(socket.Process(), 0);
    EXPECT_EQ(socket.m_aCalls.size(), 3u);
}

TEST(CTCPSocket, FailuresAreReported)
{
    nettest::CWatchScope scope;
    SPair pair;
    Connect(scope, pair);
    // The port is taken: 27, and the socket is closed.
    CTCPSocket second;
    ASSERT_EQ(second.CreateSocket(0), 0);
    EXPECT_EQ(second.BindSocket(pair.listener.m_nLocalPort, kLoopback), 27);
    EXPECT_EQ(second.m_nLastError, 27u);
    EXPECT_LT(second.GetDescriptor(), 0);
    EXPECT_EQ(second.m_fCloseEvent, 1);

    // Nobody listens on a port just freed: the connect fails (state 2) and
    // the close follows.
    CTCPSocket probe;
    ASSERT_EQ(probe.CreateSocket(0), 0);
    ASSERT_EQ(probe.BindSocket(0, kLoopback), 0);
    const uint16_t freed = probe.m_nLocalPort;
    (void)probe.CloseSocket();
    CRecordingSocket refused;
    ASSERT_EQ(refused.CreateSocket(0), 0);
    ASSERT_EQ(refused.ConnectToSocket(kLoopback, freed), 0);
    ASSERT_TRUE(scope.PumpUntil([&] { return !refused.m_aCalls.empty(); }, [&] { (void)refused.Process(); }));
    EXPECT_EQ(refused.m_eState, kSocketFailed);
    EXPECT_EQ(refused.m_aCalls, std::vector<std::string>{"close"});

    // No descriptor left for a socket: 24.
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit tight = limit;
    tight.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    CTCPSocket starved;
    const long created = starved.CreateSocket(0);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(created, 24);
    EXPECT_LT(starved.GetDescriptor(), 0);

    // A send on a closed socket: 27, nothing sent, sending stops.
    CMemBlockT<char> queue;
    ASSERT_EQ(queue.Resize(10, 1), 1);
    uint32_t count = 10;
    pair.client.m_fCanSend = 1;
    (void)pair.client.CloseSocket();
    EXPECT_EQ(pair.client.SendData(&count, &queue), 27);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(pair.client.m_fCanSend, 0);
    EXPECT_EQ(queue.m_nCount, 10u);
}
} // namespace socket_test
