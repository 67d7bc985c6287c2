/*
 * Runs CTCPXMLStream against a scripted Python peer on the loopback and checks what it writes,
 * when it writes it and what reaches its parser. Text given to Send gathers in m_csPending until
 * Process writes it, and CCountingStream notes the size of each write. Incoming bytes are read
 * while the watch is pumped and go to the parser, whose callback may call Send again. The peer is
 * a child process: its first line of output gives the port, and its log is read after it has
 * ended. The last two tests need no peer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CNetText.h"
#include "CTCPXMLStream.h"
#include "CXMLParser.h"
#include "NetworkTestSupport.h"

namespace xml_stream_test
{
// Counts the sends the stream makes.
class CCountingStream : public CTCPXMLStream
{
public:
    // Keeps the counts apart instead of adding them up, so that a test can tell one write of 8
    // bytes from two of 4.
    long DataSendCount(long long count) override
    {
        m_aSends.push_back(count);
        return 0;
    }
    std::vector<long long> m_aSends;
};

// A scripted peer on a free loopback port.
struct SPeer
{
    // The script has to be on disk before the child starts, so the comma expression in the child's
    // second argument writes it while the arguments are still being evaluated.
    explicit SPeer(const std::string& name, const std::string& script)
        : folder(name), child({"python3", nettest::Script("xmpp_peer.py"), folder.path + "/script", folder.path + "/log"},
                              (nettest::WriteFile(folder.path + "/script", script), std::string()))
    {
        // FirstLine waits up to a minute. A child that never printed a port leaves 0 here, which
        // the tests reject before they connect.
        port = std::atoi(child.FirstLine().c_str());
    }
    std::string Log() { return nettest::ReadFile(folder.path + "/log"); }
    // Does not block, so a test can poll it while it goes on pumping the sockets.
    bool Finished(int& status) { return child.Exited(status); }

    // The order of these members matters: folder is built before child, which uses its path, and
    // is removed only after child's destructor has stopped the process.
    nettest::CTempFolder folder;
    nettest::CChild child;
    int port = 0;
};

gCString Address(int port)
{
    return CNetText::Text("127.0.0.1:" + std::to_string(port));
}

// Called by the parser in the middle of a read, with the stream as user pointer; it shows that
// Send may be called from there.
long ReplyOnOpen(CXMLParser*, CXMLSection* element, void* stream)
{
    if (element->m_csName == u"ping")
        (void)static_cast<CTCPXMLStream*>(stream)->Send(gCString(u"<pong/>"));
    return 0;
}

TEST(CTCPXMLStream, TextQueuedBeforeTheConnectionGoesOutInOneWriteOnceItIsUp)
{
    // Declared first, so the watch is installed before the stream opens its socket and is removed
    // only after the stream is gone.
    nettest::CWatchScope scope;
    SPeer peer("xmlstream-queue", "expect <a/><b>é日本</b>\nsend <ping/>\nexpect <pong/>\nend\n");
    ASSERT_GT(peer.port, 0);
    CXMLParser parser;
    CCountingStream stream;
    EXPECT_EQ(stream.SetXMLParser(&parser), &parser);
    parser.m_pTagOpenProc = ReplyOnOpen;
    parser.m_pTagOpenUserData = &stream;
    // One text is queued before the session is opened and one after it; both have to leave in the
    // same write.
    EXPECT_EQ(stream.Send(gCString(u"<a/>")), 0);
    EXPECT_EQ(stream.InitialiseNewSession(1, Address(peer.port)), 0);
    EXPECT_EQ(stream.Send(gCString(u"<b>é日本</b>")), 0);
    EXPECT_TRUE(stream.m_csRemoteHost == u"127.0.0.1");
    // Until the connection completes nothing is written.
    ASSERT_TRUE(scope.PumpUntil([&] { return stream.m_fCanSend != 0; }, [&] {
        if (!stream.m_fCanSend)
        {
            EXPECT_TRUE(stream.m_aSends.empty());
        }
        (void)stream.Process();
    }));
    // Counts are bytes of UTF-8, not characters: the 14 characters take 4 + 3 + 2 + 6 + 4 = 19
    // bytes.
    EXPECT_EQ(stream.m_aSends, (std::vector<long long>{static_cast<long long>(std::string("<a/><b>é日本</b>").size())}));
    EXPECT_TRUE(stream.m_csPending.IsEmpty());

    // The reply made while reading waits for the next Process.
    ASSERT_TRUE(scope.PumpUntil([&] { return !stream.m_csPending.IsEmpty(); }));
    // The pump above was given no step, so Process has not run since the reply was queued and the
    // first write is still the only one.
    EXPECT_EQ(stream.m_aSends.size(), 1u);
    EXPECT_TRUE(stream.m_csPending == u"<pong/>");
    (void)stream.Process();
    EXPECT_EQ(stream.m_aSends.size(), 2u);
    (void)stream.CloseSocket();
    (void)stream.Process();
    int status = -1;
    ASSERT_TRUE(scope.PumpUntil([&] { return peer.Finished(status); }));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(peer.Log(), "<a/><b>é日本</b>\n<pong/>\n");
    EXPECT_NE(parser.m_pRootDocument->GetSubElementByName(gCString(u"ping")), nullptr);
}

TEST(CTCPXMLStream, TwoSendsBetweenPumpsGoOutAsOneWrite)
{
    nettest::CWatchScope scope;
    // Far more than fits a 4096-byte conversion buffer.
    std::string big = "<big>";
    // Each round adds 15 bytes (2 + 6 for the letters, 5 for the entity, 2 blanks), so big comes
    // to 5 + 45000 + 6 = 45011 bytes.
    for (int k = 0; k < 3000; ++k)
        big += "é日本 &amp; ";
    big += "</big>";
    SPeer peer("xmlstream-pair", "expect <c/>\nexpect <x/><y/>\nexpect " + big + "\nend\n");
    ASSERT_GT(peer.port, 0);
    CXMLParser parser;
    CCountingStream stream;
    (void)stream.SetXMLParser(&parser);
    EXPECT_EQ(stream.InitialiseNewSession(1, Address(peer.port)), 0);
    EXPECT_EQ(stream.Send(gCString(u"<c/>")), 0);
    ASSERT_TRUE(scope.PumpUntil([&] { return !stream.m_aSends.empty(); }, [&] { (void)stream.Process(); }));
    EXPECT_EQ(stream.Send(gCString(u"<x/>")), 0);
    EXPECT_EQ(stream.Send(gCString(u"<y/>")), 0);
    (void)stream.Process();
    EXPECT_EQ(stream.m_aSends, (std::vector<long long>{4, 8}));
    EXPECT_EQ(stream.Send(CNetText::UTF8Text(big.data(), big.size())), 0);
    // A text this long may leave in several writes, so the counts are summed: the 12 bytes of the
    // short elements plus big.
    ASSERT_TRUE(scope.PumpUntil([&] {
        long long sent = 0;
        for (long long count : stream.m_aSends)
            sent += count;
        return sent == 12 + static_cast<long long>(big.size());
    }, [&] { (void)stream.Process(); }));
    (void)stream.CloseSocket();
    (void)stream.Process();
    int status = -1;
    ASSERT_TRUE(scope.PumpUntil([&] { return peer.Finished(status); }));
    EXPECT_EQ(status, 0);
    // The peer may take both writes in one read; the sends counted above
    // are what shows the stream's writes.
    std::string log = peer.Log();
    std::erase(log, '\n');
    EXPECT_EQ(log, "<c/><x/><y/>" + big);
}

TEST(CTCPXMLStream, DataWithoutAParserIsDropped)
{
    CXMLParser parser;
    CTCPXMLStream stream;
    // These 7 bytes are not kept for later: after a parser is set, only the second element turns
    // up in its tree.
    stream.DataDelivered("<lost/>", 7);
    EXPECT_EQ(stream.ReadCallBackProc(0), 0);
    (void)stream.SetXMLParser(&parser);
    stream.DataDelivered("<kept/>", 7);
    EXPECT_EQ(parser.m_pRootDocument->m_aChildren.GetSize(), 1);
    EXPECT_NE(parser.m_pRootDocument->GetSubElementByName(gCString(u"kept")), nullptr);
}

TEST(CTCPXMLStream, SessionsOpenOnlyWhenAskedAndDefaultToPort80)
{
    nettest::CWatchScope scope;
    CTCPXMLStream stream;
    // With 0 as first argument both overloads answer 0 but open no socket and store no host.
    EXPECT_EQ(stream.InitialiseNewSession(0, gCString(u"127.0.0.1:5222")), 0);
    EXPECT_EQ(stream.InitialiseNewSession(0, 0x7F000001u, 5222), 0);
    EXPECT_LT(stream.GetDescriptor(), 0);
    EXPECT_TRUE(stream.m_csRemoteHost.IsEmpty());

    struct SCase
    {
        const char16_t* address;
        uint16_t port;
    };
    // A missing port and port 0 both become 80. Nothing has to listen there, as the port is noted
    // by the call itself and its answer is ignored.
    for (const SCase& c : {SCase{u"127.0.0.1", 80}, SCase{u"127.0.0.1:0", 80}, SCase{u"127.0.0.1:5222", 5222}})
    {
        CTCPXMLStream session;
        (void)session.InitialiseNewSession(1, gCString(c.address));
        EXPECT_EQ(session.m_nPeerPort, c.port) << CNetText::Bytes(gCString(c.address));
        (void)session.CloseSocket();
    }
    // The number holds the first octet in its highest byte, so 0x7F000001 is kept as the text
    // 127.0.0.1.
    CTCPXMLStream numeric;
    (void)numeric.InitialiseNewSession(1, 0x7F000001u, 5223);
    EXPECT_EQ(numeric.m_nPeerPort, 5223);
    EXPECT_TRUE(numeric.m_csRemoteHost == u"127.0.0.1");
    (void)numeric.CloseSocket();
}
} // namespace xml_stream_test
