/*
 * Tests how CTCPAppSocket packs messages into marked frames, sends them in pieces, rebuilds them
 * from arbitrarily cut deliveries and closes on broken framing. Frame() builds the expected wire
 * bytes, CRecordingAppSocket feeds bytes straight into the parser and notes the pieces queued for
 * sending, and CNetApp collects what comes out. The later tests use real loopback connections,
 * where the listener's Process and the application's heartbeat have to be called in turn until the
 * awaited state appears.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppDouble.h"
#include "CNetText.h"
#include "CTCPAppSocket.h"
#include "NetworkLibrary.h"
#include "NetworkTestSupport.h"

// Helpers and tests in one namespace of their own: the test program is
// compiled in batches.
namespace app_socket_test
{
// One message as the application saw it, with the payload copied out of the memory file so that it
// can be checked after the call has ended.
struct SMessage
{
    int32_t id = 0;
    uint32_t message = 0;
    std::string payload;
    // Stays -1 when the message came without a data file, which sets that case apart from a file
    // standing at position 0.
    int64_t position = -1;
};

class CNetApp : public CAppDouble
{
public:
    // Notes the file position before reading, since ReadBlock moves it, then copies the payload.
    // If the message number equals m_nEchoFrom, the same payload goes back to the sender under the
    // next number: with m_nEchoFrom 2, message 2 is answered by message 3.
    long NetMessageReceived(CNetInfo* info, uint32_t message, gCMemFile* data) override
    {
        SMessage received{info->m_nID, message, {}, -1};
        if (data)
        {
            (void)data->GetFilePos(received.position);
            received.payload.resize(data->GetSize());
            if (!received.payload.empty())
            {
                EXPECT_EQ(data->ReadBlock(received.payload.data(), int64_t(received.payload.size())), 0);
            }
        }
        m_aReceived.push_back(received);
        if (m_nEchoFrom && message == m_nEchoFrom)
        {
            gCMemFile echo;
            EXPECT_EQ(echo.WriteBlock(received.payload.data(), int64_t(received.payload.size())), 0);
            EXPECT_EQ(NetMessageSend(info->m_nID, message + 1, &echo), 0);
        }
        return 0;
    }
    std::vector<SMessage> m_aReceived;
    // 0 turns the echo off, so message number 0 can't be echoed.
    uint32_t m_nEchoFrom = 0;
};

// Lowest byte first, whatever the byte order of the machine: 0xFB91746A becomes 6A 74 91 FB.
std::string Word(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int k = 0; k < 4; ++k)
        bytes[size_t(k)] = char(value >> (8 * k));
    return bytes;
}

// Five words come before the payload, 20 bytes in total: marker, message number, marker, payload
// length, marker. The length leaves out the header, so a payload of 3 bytes carries the length 3
// and makes a frame of 23.
std::string Frame(uint32_t message, const std::string& payload)
{
    return Word(0xFB91746Au) + Word(message) + Word(0xFB92746Au) + Word(uint32_t(payload.size())) +
           Word(0xFB93746Au) + payload;
}

// The period of 251 doesn't divide the piece size of 64000, so a piece that is lost, repeated or
// swapped shifts the pattern and shows up in a comparison. Byte 64000, for example, is 246 and not
// 0.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t k = 0; k < size; ++k)
        bytes[k] = char(k % 251);
    return bytes;
}

class CRecordingAppSocket : public CTCPAppSocket
{
public:
    // Notes the queue's size after the base class has run. Without a connection the queue keeps
    // its piece, so its size is the piece's length; an empty queue adds no entry.
    long ServerSendData() override
    {
        const long r = CTCPAppSocket::ServerSendData();
        if (m_mbSendQueue.m_nCount)
            m_aPieces.push_back(m_mbSendQueue.m_nCount);
        return r;
    }
    // Hands bytes to the parser as if they had just been read, so a test decides exactly where a
    // delivery is cut.
    void Deliver(const std::string& bytes) { DataDelivered(bytes.data(), bytes.size()); }
    std::vector<unsigned long> m_aPieces;
};

// Rewinds first because a read starts at the current position, and leaves the file at its end.
std::string Bytes(gCMemFile& file)
{
    std::string bytes(file.GetSize(), '\0');
    (void)file.Rewind();
    EXPECT_EQ(file.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
    return bytes;
}

TEST(CTCPAppSocket, FramesOnTheWire)
{
    CTCPAppSocket socket;
    ASSERT_EQ(socket.SendMessage(7, nullptr), 0);
    ASSERT_EQ(socket.m_aOutgoing.size(), 1u);
    // Written out by hand instead of through Frame(), so that a mistake in the helper can't hide
    // one in the socket. No data file gives length 0 and a bare header of 20 bytes.
    const unsigned char expected[] = {0x6A, 0x74, 0x91, 0xFB, 0x07, 0x00, 0x00, 0x00, 0x6A, 0x74,
                                      0x92, 0xFB, 0x00, 0x00, 0x00, 0x00, 0x6A, 0x74, 0x93, 0xFB};
    EXPECT_EQ(Bytes(*socket.m_aOutgoing[0]), std::string(reinterpret_cast<const char*>(expected), sizeof expected));

    // The whole payload, whatever its position, which stays the caller's.
    gCMemFile payload;
    ASSERT_EQ(payload.WriteBlock("abc", 3), 0);
    ASSERT_EQ(socket.SendMessage(8, &payload), 0);
    int64_t position = 0;
    ASSERT_EQ(payload.GetFilePos(position), 0);
    EXPECT_EQ(position, 3);
    // Index 1, because no pump has run and the first frame is still waiting in m_aOutgoing.
    EXPECT_EQ(Bytes(*socket.m_aOutgoing[1]), Frame(8, "abc"));
}

TEST(CTCPAppSocket, LongFramesGoInPiecesOnePerPump)
{
    CRecordingAppSocket socket;
    gCMemFile payload;
    const std::string bytes = Pattern(100000);
    ASSERT_EQ(payload.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    ASSERT_EQ(socket.SendMessage(9, &payload), 0);
    // Not connected: the first piece waits in the queue.
    EXPECT_EQ(socket.Process(), 0);
    // 100000 bytes of payload plus the header of 20; the pieces below add up to the same, 64000 +
    // 36020.
    EXPECT_EQ(socket.m_nSendLength, 100020u);
    ASSERT_EQ(socket.m_aPieces, std::vector<unsigned long>{64000});
    (void)socket.m_mbSendQueue.Resize(0, 0);
    // Emptying the queue by hand plays the part of the connection taking the piece, which lets the
    // next call queue the remaining 36020 bytes.
    EXPECT_EQ(socket.ServerSendData(), 0);
    EXPECT_EQ(socket.m_aPieces, (std::vector<unsigned long>{64000, 36020}));
    (void)socket.m_mbSendQueue.Resize(0, 0);
    // With the queue emptied once more and the frame used up, this call has nothing to add and the
    // socket no longer counts as sending.
    EXPECT_EQ(socket.ServerSendData(), 0);
    EXPECT_EQ(socket.m_fSending, 0);
}

TEST(CTCPAppSocket, FramesAreReassembled)
{
    const std::string big = Pattern(5000);
    // The cuts fall at different places in a frame. "header split" cuts after byte 7, inside the
    // message number, and after byte 17, inside the last marker. "frame and a half" ends its first
    // delivery one byte into the second payload, 20 + 1 = 21.
    const struct
    {
        const char* name;
        std::vector<std::string> deliveries;
        std::vector<std::pair<uint32_t, std::string>> messages;
    } rows[] = {
        {"empty payload", {Frame(4, "")}, {{4, ""}}},
        {"two in one", {Frame(1, "ab") + Frame(2, "cde")}, {{1, "ab"}, {2, "cde"}}},
        {"payload over three", {Frame(5, big).substr(0, 100), Frame(5, big).substr(100, 2000), Frame(5, big).substr(2100)},
         {{5, big}}},
        {"header split", {Frame(6, "xyz").substr(0, 7), Frame(6, "xyz").substr(7, 10), Frame(6, "xyz").substr(17)},
         {{6, "xyz"}}},
        {"frame and a half", {Frame(1, "a") + Frame(2, "bcd").substr(0, 21), Frame(2, "bcd").substr(21)},
         {{1, "a"}, {2, "bcd"}}},
    };
    for (const auto& row : rows)
    {
        CNetApp app;
        CRecordingAppSocket socket;
        // Comes back as the id in the CNetInfo handed to the application, which is checked below.
        socket.m_nUniqueID = 12;
        for (const std::string& delivery : row.deliveries)
            socket.Deliver(delivery);
        ASSERT_EQ(app.m_aReceived.size(), row.messages.size()) << row.name;
        for (size_t k = 0; k < row.messages.size(); ++k)
        {
            EXPECT_EQ(app.m_aReceived[k].id, 12) << row.name;
            EXPECT_EQ(app.m_aReceived[k].message, row.messages[k].first) << row.name;
            // A plain comparison under EXPECT_TRUE keeps a failure from printing thousands of
            // pattern bytes.
            EXPECT_TRUE(app.m_aReceived[k].payload == row.messages[k].second) << row.name;
            EXPECT_EQ(app.m_aReceived[k].position, 0) << row.name;
        }
        // Back to 0 means that no half-read frame is left over after the last delivery.
        EXPECT_EQ(socket.m_fInMessage, 0) << row.name;
        EXPECT_EQ(socket.m_fClose, 0) << row.name;
    }
}

TEST(CTCPAppSocket, BrokenFramingClosesTheConnection)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"too long", Word(0xFB91746Au) + Word(1) + Word(0xFB92746Au) + Word(0x04000001u) + Word(0xFB93746Au)},
        {"no markers", std::string(20, 'x')},
    };
    for (const auto& row : rows)
    {
        CNetApp app;
        CRecordingAppSocket socket;
        // A good frame follows the broken bytes in the same delivery. It must not reach the
        // application, as the parser gives up instead of searching for the next marker.
        socket.Deliver(row.bytes + Frame(1, "a"));
        EXPECT_TRUE(app.m_aReceived.empty()) << row.name;
        EXPECT_EQ(socket.m_fClose, 1) << row.name;
        EXPECT_EQ(socket.m_fCloseEvent, 1) << row.name;
    }
    // A frame cut by the close: state 5; after whole frames: 4.
    CNetApp app;
    CRecordingAppSocket cut;
    // 23 bytes are the whole header and 3 of the 6 payload bytes.
    cut.Deliver(Frame(1, "abcdef").substr(0, 23));
    cut.CloseSocket();
    (void)cut.Process();
    EXPECT_EQ(cut.m_eState, kSocketRefused);
    CRecordingAppSocket whole;
    whole.Deliver(Frame(1, "abcdef"));
    whole.CloseSocket();
    (void)whole.Process();
    EXPECT_EQ(whole.m_eState, kSocketFinished);
    // Set after an orderly end as well as after broken framing, so the state is what tells the two
    // apart.
    EXPECT_EQ(whole.m_fClose, 1);
}

// Through the application's registry, against a peer in another process
// that cuts its writes unevenly: the messages arrive whole and the answer
// goes back.
TEST(CTCPAppSocket, ExchangesWithAPeerThroughTheRegistry)
{
    if (!nettest::HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    nettest::CWatchScope scope;
    CNetApp app;
    app.m_nEchoFrom = 2;
    CTCPAppSocket listener;
    ASSERT_EQ(listener.Initialise(0), 0);
    // Port 0 lets the system choose a free one, which m_nLocalPort then holds for the peer's
    // command line.
    ASSERT_EQ(listener.BindSocket(0, 0x7F000001u), 0);
    ASSERT_EQ(listener.ListenToSocket(), 0);
    nettest::CChild peer({"python3", "-u", nettest::Script("framed_peer.py"), std::to_string(listener.m_nLocalPort)});
    ASSERT_TRUE(peer.Started());
    int status = -1;
    ASSERT_TRUE(scope.PumpUntil([&] { return peer.Exited(status); }, [&] {
        (void)listener.Process();
        app.AppNetworkingHeartbeat();
    }));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(app.m_aReceived.size(), 2u);
    EXPECT_EQ(app.m_aReceived[0].message, 1u);
    EXPECT_TRUE(app.m_aReceived[0].payload.empty());
    EXPECT_EQ(app.m_aReceived[1].message, 2u);
    EXPECT_TRUE(app.m_aReceived[1].payload == Pattern(100000));
    // The peer's close finishes the connection, which the heartbeat drops.
    ASSERT_TRUE(scope.PumpUntil([&] { return app.GetConnectionCount() == 0; }, [&] { app.AppNetworkingHeartbeat(); }));
    app.ShutDownNetworking();
}

// The registry's own sockets, made by the maker the library installs: a
// connection by name reaches a listener, a message crosses, and the
// registry's disconnect ends both sides.
TEST(CTCPAppSocket, RegistryConnectsByNameWithTheInstalledMaker)
{
    nettest::CWatchScope scope;
    RegisterNetworkLibrary();
    CNetApp app;
    CTCPAppSocket listener;
    ASSERT_EQ(listener.Initialise(0), 0);
    ASSERT_EQ(listener.BindSocket(0, 0x7F000001u), 0);
    ASSERT_EQ(listener.ListenToSocket(), 0);
    int32_t id = 0;
    ASSERT_EQ(app.NetConnect(id, CNetText::Text("localhost:" + std::to_string(listener.m_nLocalPort))), 0);
    auto pump = [&] {
        (void)listener.Process();
        app.AppNetworkingHeartbeat();
    };
    // The two are the outgoing connection and the one accepted for it; the listener is not
    // counted, which is why the pump calls its Process separately.
    ASSERT_TRUE(scope.PumpUntil([&] { return app.GetConnectionCount() == 2; }, pump));
    gCMemFile payload;
    ASSERT_EQ(payload.WriteBlock("ping", 4), 0);
    ASSERT_EQ(app.NetMessageSend(id, 42, &payload), 0);
    ASSERT_TRUE(scope.PumpUntil([&] { return !app.m_aReceived.empty(); }, pump));
    // Both ends live in this one application, each under its own id, and the message arrives at
    // the accepted end.
    EXPECT_NE(app.m_aReceived[0].id, id);
    EXPECT_EQ(app.m_aReceived[0].message, 42u);
    EXPECT_EQ(app.m_aReceived[0].payload, "ping");
    gCArray<CNetInfo> outward;
    ASSERT_EQ(app.NetGetOutwardConns(outward), 0);
    ASSERT_EQ(outward.GetSize(), 1);
    EXPECT_EQ(outward[0].m_nAddress, 0x7F000001u);
    ASSERT_EQ(app.NetDisconnect(id), 0);
    ASSERT_TRUE(scope.PumpUntil([&] { return app.GetConnectionCount() == 0; }, pump));
    app.ShutDownNetworking();
    // The maker and the initialise procedure are static, so they are cleared for the tests that
    // run later in the same program.
    CTCPAppSocketFace::m_pMaker = nullptr;
    CTCPAppSocketFace::m_pInitialiseProc = nullptr;
}

// socat as an independent peer, writing the frames seven bytes at a time.
TEST(CTCPAppSocket, FramesFromSocatInSevenByteWrites)
{
    if (!nettest::HaveTool("socat"))
        GTEST_SKIP() << "socat is not installed";
    nettest::CWatchScope scope;
    CNetApp app;
    CTCPAppSocket listener;
    ASSERT_EQ(listener.Initialise(0), 0);
    ASSERT_EQ(listener.BindSocket(0, 0x7F000001u), 0);
    ASSERT_EQ(listener.ListenToSocket(), 0);
    const nettest::CTempFolder folderScope("socat");
    const std::string& folder = folderScope.path;
    nettest::WriteFile(folder + "/frames", Frame(1, "") + Frame(2, Pattern(3000)) + Frame(3, "xyz"));
    // Blocks of 7 bytes don't line up with the header of 20, so frame boundaries fall inside
    // writes; -u makes the transfer one-way, from file to socket.
    nettest::CChild peer({"socat", "-b", "7", "-u", "OPEN:" + folder + "/frames",
                          "TCP:127.0.0.1:" + std::to_string(listener.m_nLocalPort)});
    ASSERT_TRUE(peer.Started());
    int status = -1;
    auto pump = [&] {
        (void)listener.Process();
        app.AppNetworkingHeartbeat();
    };
    // The peer may exit while its last bytes are still on their way, so both conditions are
    // needed.
    ASSERT_TRUE(scope.PumpUntil([&] { return app.m_aReceived.size() == 3 && peer.Exited(status); }, pump));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(app.m_aReceived[0].message, 1u);
    EXPECT_TRUE(app.m_aReceived[0].payload.empty());
    EXPECT_EQ(app.m_aReceived[1].message, 2u);
    EXPECT_TRUE(app.m_aReceived[1].payload == Pattern(3000));
    EXPECT_EQ(app.m_aReceived[2].payload, "xyz");
    ASSERT_TRUE(scope.PumpUntil([&] { return app.GetConnectionCount() == 0; }, pump));
    app.ShutDownNetworking();
}
} // namespace app_socket_test
