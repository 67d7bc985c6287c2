/*
 * Tests the application's listening, connecting and messaging with sockets that work in the
 * process's own memory, so no network is needed. The fixture installs a maker through which the
 * application creates loopback sockets, and the application double records incoming connections
 * and messages. A connection waits in the listener's queue and a message in the peer's inbox until
 * a networking heartbeat lets the sockets process them, so the tests call a heartbeat between an
 * action and the check of its effect. The table of listening ports and the counters are static and
 * shared by all loopback sockets.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CTCPAppSocketFace.h"
#include "AppDouble.h"

namespace
{
// A framed socket over the process's own memory: listening sockets register
// their port, a connection to a port being listened on is accepted by the
// listener's next Process, and messages reach the peer's application at the
// peer's next Process. Port 1 cannot be bound (27), a host name "refused"
// or a port nobody listens on refuses the connection (28).
class CLoopbackSocket : public CTCPAppSocketFace
{
public:
    // Takes itself out of the port table and out of its peer, so neither keeps a pointer to a
    // deleted socket. The peer's next SendMessage then answers 27.
    ~CLoopbackSocket() override
    {
        Unlisten();
        if (m_pPeer)
            m_pPeer->m_pPeer = nullptr;
        ++s_nDeleted;
    }

    long InitialiseNewSession(const gCString& host) override
    {
        if (host == u"refused")
            return 28;
        return InitialiseNewSession(0x7F000001, 9000);
    }
    long InitialiseNewSession(uint32_t address, uint16_t port) override
    {
        auto listener = s_aListening.find(port);
        if (listener == s_aListening.end())
            return 28;
        m_nAddress = address;
        // The call answers 0 although nobody has accepted yet. Until the listener's next Process
        // the caller has no peer, and sending answers 27.
        listener->second->m_aPending.push_back(this);
        return 0;
    }
    long Initialise(uint16_t port) override
    {
        m_nPort = port;
        return 0;
    }
    long BindSocket(uint16_t port, uint32_t) override { return port == 1 ? 27 : 0; }
    long ListenToSocket() override
    {
        // A second listener on a port takes over the entry of the first.
        s_aListening[m_nPort] = this;
        return 0;
    }
    void CloseSocket() override
    {
        Unlisten();
        m_fClosed = 1;
    }
    long Process() override
    {
        ++m_nProcessed;
        std::vector<CLoopbackSocket*> pending;
        // The queue is emptied by a swap before it is walked. Whatever the application adds from
        // its callback waits for the next Process and cannot disturb the loop.
        pending.swap(m_aPending);
        for (CLoopbackSocket* caller : pending)
        {
            auto* accepted = new CLoopbackSocket;
            accepted->m_fAccepted = 1;
            accepted->m_nAddress = 0x7F000001;
            // Both ends are linked before the application hears of the connection, so it could
            // already send from within the callback.
            accepted->m_pPeer = caller;
            caller->m_pPeer = accepted;
            CAppBase::m_pApp->AddIncomingConnSocket(accepted);
        }
        std::vector<uint32_t> inbox;
        inbox.swap(m_aInbox);
        for (uint32_t message : inbox)
        {
            // The ID is that of the receiving socket, so the application learns which of its
            // connections the message came in on.
            CNetInfo info{m_nUniqueID, m_nAddress};
            CAppBase::m_pApp->NetMessageReceived(&info, message, nullptr);
        }
        return 0;
    }
    long SendMessage(uint32_t message, gCMemFile*) override
    {
        if (!m_pPeer)
            return 27;
        m_pPeer->m_aInbox.push_back(message);
        return 0;
    }

    static CTCPAppSocketFace* Make() { return new CLoopbackSocket; }

    CLoopbackSocket* m_pPeer = nullptr;
    std::vector<CLoopbackSocket*> m_aPending;
    std::vector<uint32_t> m_aInbox;
    long m_fClosed = 0;
    long m_nProcessed = 0;
    static inline std::map<uint16_t, CLoopbackSocket*> s_aListening;
    static inline long s_nDeleted = 0;
    static inline long s_nInitialised = 0;

private:
    void Unlisten()
    {
        auto at = s_aListening.find(m_nPort);
        // The entry is removed only if it is this socket's own. An old listener that closes late
        // must not unregister the one that replaced it on the same port.
        if (at != s_aListening.end() && at->second == this)
            s_aListening.erase(at);
    }
};

class CNetApp : public CAppDouble
{
public:
    long IncomingConnection(CNetInfo* info) override
    {
        // The record is copied, because the pointer need not stay valid after the call.
        m_aIncoming.push_back(*info);
        return m_nAnswer;
    }
    long NetMessageReceived(CNetInfo* info, uint32_t message, gCMemFile*) override
    {
        m_aReceived.push_back({info->m_nID, message});
        return 0;
    }
    // The answer given for an incoming connection: 0 keeps it, 1 refuses it, and other values are
    // passed on to the caller.
    long m_nAnswer = 0;
    std::vector<CNetInfo> m_aIncoming;
    std::vector<std::pair<int32_t, uint32_t>> m_aReceived;
};

class NetworkingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTCPAppSocketFace::m_pMaker = &CLoopbackSocket::Make;
        CTCPAppSocketFace::m_pInitialiseProc = [] { ++CLoopbackSocket::s_nInitialised; };
        // The counters are static and would otherwise carry over the numbers of the test before.
        CLoopbackSocket::s_nDeleted = 0;
        CLoopbackSocket::s_nInitialised = 0;
    }
    void TearDown() override
    {
        CTCPAppSocketFace::m_pMaker = nullptr;
        CTCPAppSocketFace::m_pInitialiseProc = nullptr;
    }

    // Takes the listing method as a member pointer, so the same helper reads all, inward or
    // outward connections.
    static std::vector<int32_t> Ids(long (CAppBase::*list)(gCArray<CNetInfo>&), CAppBase& app)
    {
        gCArray<CNetInfo> infos;
        EXPECT_EQ((app.*list)(infos), 0);
        std::vector<int32_t> ids;
        for (long k = 0; k < infos.GetSize(); ++k)
            ids.push_back(infos[k].m_nID);
        return ids;
    }
};

TEST_F(NetworkingTest, EnquiriesDoNotStartNetworkingAndEverythingElseStartsItOnce)
{
    CNetApp app;
    gCArray<CNetInfo> infos;
    EXPECT_EQ(app.NetGetConns(infos), 0);
    EXPECT_EQ(app.NetGetInwardConns(infos), 0);
    EXPECT_EQ(app.NetGetOutwardConns(infos), 0);
    EXPECT_EQ(app.IsNetworkingActive(), 0);
    EXPECT_EQ(CLoopbackSocket::s_nInitialised, 0);
    // There is no connection 5, hence the 1, but even this failed call starts networking.
    EXPECT_EQ(app.NetDisconnect(5), 1);
    EXPECT_EQ(app.IsNetworkingActive(), 1);
    EXPECT_EQ(app.NetListen(9000), 0);
    EXPECT_EQ(app.NetMessageSend(5, 1, nullptr), 6);
    EXPECT_EQ(CLoopbackSocket::s_nInitialised, 1);
}

TEST_F(NetworkingTest, NetListenReplacesTheOldListenerWhichGoesAtTheNextHeartbeat)
{
    CNetApp app;
    ASSERT_EQ(app.NetListen(9000), 0);
    // The pointer is taken now because the next NetListen replaces the table entry. Reading the
    // old socket afterwards is possible only because it is not deleted before the heartbeat.
    CLoopbackSocket* first = CLoopbackSocket::s_aListening[9000];
    ASSERT_EQ(app.NetListen(9000), 0);
    EXPECT_NE(CLoopbackSocket::s_aListening[9000], first);
    EXPECT_EQ(first->m_fClosed, 1);
    EXPECT_EQ(first->m_nPort, 0);
    EXPECT_EQ(first->m_fClose, 1);
    EXPECT_EQ(app.GetListenerCount(), 2);
    app.AppNetworkingHeartbeat();
    EXPECT_EQ(app.GetListenerCount(), 1);
    EXPECT_EQ(CLoopbackSocket::s_nDeleted, 1);
    EXPECT_EQ(app.NetListenStop(9000), 0);
    // A stopped listener no longer counts as listening on 9000, so the second stop finds nothing
    // and answers 1, even before the heartbeat removes the socket.
    EXPECT_EQ(app.NetListenStop(9000), 1);
    app.AppNetworkingHeartbeat();
    EXPECT_EQ(app.GetListenerCount(), 0);
}

TEST_F(NetworkingTest, AFailingListenStepGivesItsCodeAndKeepsNoSocket)
{
    CNetApp app;
    EXPECT_EQ(app.NetListen(1), 27);
    EXPECT_EQ(app.GetListenerCount(), 0);
    // The socket that could not be bound is deleted at once, with no heartbeat in between.
    EXPECT_EQ(CLoopbackSocket::s_nDeleted, 1);
    // Without a maker no socket can be created. Both calls answer 24, and the caller's ID is left
    // as it was.
    CTCPAppSocketFace::m_pMaker = nullptr;
    EXPECT_EQ(app.NetListen(9000), 24);
    int32_t id = -1;
    EXPECT_EQ(app.NetConnect(id, gCString(u"localhost")), 24);
    EXPECT_EQ(id, -1);
}

TEST_F(NetworkingTest, ConnectionsAreAcceptedAndCarryMessagesBothWays)
{
    CNetApp app;
    ASSERT_EQ(app.NetListen(9000), 0);
    int32_t out = 0;
    ASSERT_EQ(app.NetConnect(out, 0x7F000001, 9000), 0);
    app.AppNetworkingHeartbeat(); // the listener accepts
    ASSERT_EQ(app.m_aIncoming.size(), 1u);
    const int32_t in = app.m_aIncoming[0].m_nID;
    // IDs rise in the order of creation, and the outward socket was made before the accepted one.
    EXPECT_GT(in, out);
    EXPECT_EQ(Ids(&CAppBase::NetGetConns, app), (std::vector<int32_t>{out, in}));
    EXPECT_EQ(Ids(&CAppBase::NetGetInwardConns, app), (std::vector<int32_t>{in}));
    EXPECT_EQ(Ids(&CAppBase::NetGetOutwardConns, app), (std::vector<int32_t>{out}));
    EXPECT_EQ(app.NetMessageSend(out, 0xFF001234, nullptr), 0);
    EXPECT_EQ(app.NetMessageSend(in, 42, nullptr), 0);
    app.AppNetworkingHeartbeat();
    // Each message arrives at the other end: the 42 sent from the inward side is received under
    // the outward ID. One heartbeat is enough, as both were in the inboxes before it began.
    EXPECT_EQ(app.m_aReceived,
              (std::vector<std::pair<int32_t, uint32_t>>{{out, 42}, {in, 0xFF001234}}));
}

TEST_F(NetworkingTest, ARefusedConnectionIsDeletedAtTheNextHeartbeat)
{
    CNetApp app;
    app.m_nAnswer = 1;
    auto* accepted = new CLoopbackSocket;
    accepted->m_fAccepted = 1;
    // The application takes the socket over even when it refuses it. The socket is only marked,
    // still counts as a connection, and goes at the heartbeat.
    EXPECT_EQ(app.AddIncomingConnSocket(accepted), 1);
    EXPECT_EQ(accepted->m_fClose, 1);
    EXPECT_EQ(app.GetConnectionCount(), 1);
    app.AppNetworkingHeartbeat();
    EXPECT_EQ(app.GetConnectionCount(), 0);
    EXPECT_EQ(CLoopbackSocket::s_nDeleted, 1);

    // Any other answer but 0 and 1 is passed on, and the connection stays.
    app.m_nAnswer = 3;
    EXPECT_EQ(app.AddIncomingConnSocket(new CLoopbackSocket), 3);
    app.AppNetworkingHeartbeat();
    EXPECT_EQ(app.GetConnectionCount(), 1);
}

TEST_F(NetworkingTest, IdsAreNeverReusedAndDisconnectingAnUnknownIdChangesNothing)
{
    CNetApp app;
    ASSERT_EQ(app.NetListen(9000), 0);
    std::vector<int32_t> ids;
    for (int k = 0; k < 3; ++k)
    {
        int32_t id = 0;
        ASSERT_EQ(app.NetConnect(id, gCString(u"localhost")), 0);
        ids.push_back(id);
    }
    app.AppNetworkingHeartbeat();
    const long count = app.GetConnectionCount();
    // Three outward sockets and the three accepted for them, all within one application, make 6.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(app.NetDisconnect(ids.back() + 1000), 1);
    app.AppNetworkingHeartbeat();
    EXPECT_EQ(app.GetConnectionCount(), count);

    EXPECT_EQ(app.NetDisconnect(ids[2]), 0);
    app.AppNetworkingHeartbeat();
    // Only the disconnected end goes. Its accepted partner remains, so 6 becomes 5.
    EXPECT_EQ(app.GetConnectionCount(), count - 1);
    int32_t next = 0;
    ASSERT_EQ(app.NetConnect(next, gCString(u"localhost")), 0);
    // The new ID lies above the accepted ones too, and above the one just freed, so a stale ID
    // cannot come to mean another connection.
    for (const CNetInfo& info : app.m_aIncoming)
        EXPECT_GT(next, info.m_nID);
    EXPECT_GT(next, ids[2]);
}

TEST_F(NetworkingTest, AConnectionThatFailsToStartGoesAtTheNextHeartbeat)
{
    CNetApp app;
    int32_t id = -1;
    EXPECT_EQ(app.NetConnect(id, gCString(u"refused")), 28);
    EXPECT_EQ(app.NetConnect(id, 0x7F000001, 4444), 28);
    // Neither failure writes to the caller's ID.
    EXPECT_EQ(id, -1);
    app.AppNetworkingHeartbeat();
    EXPECT_EQ(app.GetConnectionCount(), 0);
    // Both failed sockets had been kept until the heartbeat, which deleted them together.
    EXPECT_EQ(CLoopbackSocket::s_nDeleted, 2);
}

TEST_F(NetworkingTest, TheApplicationDeletesItsSocketsWhenItGoes)
{
    {
        // The inner block ends the application's life before the final checks, so they see what
        // its destructor left behind.
        CNetApp app;
        ASSERT_EQ(app.NetListen(9000), 0);
        int32_t id = 0;
        ASSERT_EQ(app.NetConnect(id, gCString(u"localhost")), 0);
        app.AppNetworkingHeartbeat();
        EXPECT_EQ(CLoopbackSocket::s_nDeleted, 0);
    }
    // The three are the listener, the connecting socket and the accepted one. The empty port table
    // shows that the listener also unregistered.
    EXPECT_EQ(CLoopbackSocket::s_nDeleted, 3);
    EXPECT_TRUE(CLoopbackSocket::s_aListening.empty());
}
} // namespace
