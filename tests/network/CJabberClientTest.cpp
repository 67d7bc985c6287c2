/*
 * Checks CJabberClient in two ways: over a socket against a child process playing a scripted
 * server, and without a connection by feeding server text to the parser and reading what the
 * client queued. The callbacks installed by Listen write short strings into an SLog, so tests can
 * compare ordered events and exact outgoing XML. Offline tests that feed stanzas open the stream
 * with kServerStream first, because stanzas are children of the stream element. They read Sent
 * after a step to see that step's output alone, since reading empties the queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CJabberClient.h"
#include "CJabberService.h"
#include "CNetText.h"
#include "NetworkTestSupport.h"

namespace jabber_client_test
{
// Expected values are written as UTF-8 literals, so client text is converted before it is
// compared; Wide goes the other way for text fed in.
std::string Narrow(const gCString& text)
{
    return CNetText::UTF8Bytes(text);
}

gCString Wide(const std::string& text)
{
    return CNetText::UTF8Text(text.data(), text.size());
}

// The exact text the client opens a stream with. The address in it must equal the m_csServer that
// the scripted tests set.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><stream:stream xmlns=\"jabber:client\" "
                            "xmlns:stream=\"http://etherx.jabber.org/streams\" to=\"127.0.0.1\">";
// The stream element is left open on purpose, so that whatever is fed next becomes its child.
const std::string kServerStream = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                  "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='127.0.0.1'>";

// What the owner hears, in order.
struct SLog
{
    std::vector<std::string> events;
    // Copied into the answer of the subscribe callback: 1 leads to a subscribed reply and 0 to an
    // unsubscribed one.
    long accept = 1;
};

// The user data of this and the following callbacks is the SLog that Listen registered, which is
// why the casts hold.
long LogLoginSuccess(CJabberClient*, void* log)
{
    static_cast<SLog*>(log)->events.push_back("login");
    return 0;
}
// The error text is logged too, because it is what tells an unknown user from a bad password.
long LogLoginFailure(CJabberClient* client, void* log)
{
    static_cast<SLog*>(log)->events.push_back("failed " + Narrow(client->m_csLastError));
    return 0;
}
long LogRegSuccess(CJabberClient*, void* log)
{
    static_cast<SLog*>(log)->events.push_back("registered");
    return 0;
}
long LogRegFailure(CJabberClient*, void* log)
{
    static_cast<SLog*>(log)->events.push_back("refused");
    return 0;
}
long LogDeregister(CJabberClient*, void* log)
{
    static_cast<SLog*>(log)->events.push_back("removed");
    return 0;
}
// The count is read from the client during the call, so the new list must already be in place when
// the callback runs.
long LogServices(CJabberClient* client, void* log)
{
    static_cast<SLog*>(log)->events.push_back("services " + std::to_string(client->GetEntityCount()));
    return 0;
}
// The five values are joined with bars, so an empty one still shows: a message without a type
// gives "message a@x|r||1|" before its body.
long LogMessage(CJabberClient*, const gCString& from, const gCString& resource, const gCString& type,
                const gCString& id, const gCString& body, void* log)
{
    static_cast<SLog*>(log)->events.push_back("message " + Narrow(from) + "|" + Narrow(resource) + "|" +
                                              Narrow(type) + "|" + Narrow(id) + "|" + Narrow(body));
    return 0;
}
// The presence is logged as its number: 5 for an unavailable contact, 0 for a presence that
// carries no type.
long LogPresence(CJabberClient*, const gCString& from, EPresence presence, const gCString& status, void* log)
{
    static_cast<SLog*>(log)->events.push_back("presence " + Narrow(from) + "|" + std::to_string(presence) + "|" +
                                              Narrow(status));
    return 0;
}
// The answer goes back through the accept reference, not through the return value.
long LogSubscribe(CJabberClient*, const gCString& from, long& accept, void* log)
{
    static_cast<SLog*>(log)->events.push_back("subscribe " + Narrow(from));
    accept = static_cast<SLog*>(log)->accept;
    return 0;
}
long LogServiceRegistered(CJabberClient*, CJabberEntity* entity, void* log)
{
    static_cast<SLog*>(log)->events.push_back("service registered " + Narrow(entity->m_csJID));
    return 0;
}
// Roster callbacks receive the item and not the client, so one item's address and name are all
// there is to log.
long LogItemAdded(CJabberRosterItem* item, void* log)
{
    static_cast<SLog*>(log)->events.push_back("added " + Narrow(item->m_csJID) + "=" + Narrow(item->m_csName));
    return 0;
}
long LogItemChanged(CJabberRosterItem* item, void* log)
{
    static_cast<SLog*>(log)->events.push_back("changed " + Narrow(item->m_csJID));
    return 0;
}
long LogItemPresence(CJabberRosterItem* item, void* log)
{
    static_cast<SLog*>(log)->events.push_back("item presence " + Narrow(item->m_csJID) + "|" +
                                              std::to_string(item->m_ePresence));
    return 0;
}

// Client and roster callbacks share one log, which lets a test check their order relative to each
// other. The roster manager keeps its own procedures and user data, so they are set separately.
void Listen(CJabberClient& client, SLog& log)
{
    client.m_pLoginSuccessProc = LogLoginSuccess;
    client.m_pLoginSuccessUserData = &log;
    client.m_pLoginFailureProc = LogLoginFailure;
    client.m_pLoginFailureUserData = &log;
    client.m_pRegSuccessProc = LogRegSuccess;
    client.m_pRegSuccessUserData = &log;
    client.m_pRegFailureProc = LogRegFailure;
    client.m_pRegFailureUserData = &log;
    client.m_pDeregisterProc = LogDeregister;
    client.m_pDeregisterUserData = &log;
    client.m_pServicesProc = LogServices;
    client.m_pServicesUserData = &log;
    client.m_pMessageProc = LogMessage;
    client.m_pMessageUserData = &log;
    client.m_pPresenceProc = LogPresence;
    client.m_pPresenceUserData = &log;
    client.m_pSubscribeProc = LogSubscribe;
    client.m_pSubscribeUserData = &log;
    client.m_pServiceRegisteredProc = LogServiceRegistered;
    client.m_pServiceRegisteredUserData = &log;
    client.m_RosterManager.m_pItemAddedProc = LogItemAdded;
    client.m_RosterManager.m_pItemAddedUserData = &log;
    client.m_RosterManager.m_pItemChangedProc = LogItemChanged;
    client.m_RosterManager.m_pItemChangedUserData = &log;
    client.m_RosterManager.m_pPresenceChangedProc = LogItemPresence;
    client.m_RosterManager.m_pPresenceChangedUserData = &log;
}

// A client whose parser is wired as Initialise wires it, without a
// connection: the server's text is fed straight in and what the client
// queues is read from the stream.
struct SOffline
{
    SOffline()
    {
        client.m_XMLParser.m_pTagOpenProc = CJabberClient::XMLTagOpenCallback;
        client.m_XMLParser.m_pTagOpenUserData = &client;
        client.m_XMLParser.m_pTagCloseProc = CJabberClient::XMLTagCloseCallback;
        client.m_XMLParser.m_pTagCloseUserData = &client;
        // Requests addressed to the server carry this name, as in to="example.net" on the service
        // query.
        client.m_csServer = u"example.net";
        Listen(client, log);
    }
    // The text may hold several stanzas or part of a document; the result is the parser's own, 0
    // when it accepted the text.
    long Server(const std::string& text) { return client.m_XMLParser.XMLReceived(Wide(text)); }
    // Takes the queued text and empties the queue, so each call returns what was queued since the
    // one before.
    std::string Sent()
    {
        std::string text = Narrow(client.m_XMLStream.m_csPending);
        client.m_XMLStream.m_csPending = gCString();
        return text;
    }
    // A short way to the logged-in state. The user name is still empty, so opening the stream
    // queues no login request, and the auth_2 result alone sets the flag. The service query and
    // the login event this causes are thrown away, so that a test starts with an empty queue and
    // log.
    void LogIn()
    {
        EXPECT_EQ(Server(kServerStream), 0);
        EXPECT_EQ(Server("<iq type='result' id='auth_2'/>"), 0);
        EXPECT_EQ(client.m_fLoggedIn, 1);
        (void)Sent();
        log.events.clear();
    }
    // The tree holds the document and the stream element alone.
    bool Bare()
    {
        // Handled stanzas must be taken out of the tree, or it would grow for as long as the
        // stream lasts. The count is tested before the first child is read, so an empty document
        // gives false.
        CXMLDocument* root = client.m_XMLParser.m_pRootDocument;
        return root->m_aChildren.GetSize() == 1 &&
               static_cast<CXMLSection*>(root->m_aChildren[0])->m_aChildren.GetSize() == 0;
    }

    CJabberClient client;
    SLog log;
};

// A scripted peer on a free loopback port.
struct SPeer
{
    // The comma expression writes the script file while the child's arguments are being evaluated,
    // hence before the process starts, and then yields the second argument.
    explicit SPeer(const std::string& name, const std::string& script)
        : folder(name), child({"python3", nettest::Script("xmpp_peer.py"), folder.path + "/script", folder.path + "/log"},
                              (nettest::WriteFile(folder.path + "/script", script), std::string()))
    {
        // The child prints its port as its first line. Text that is not a number becomes 0, which
        // the tests reject before they connect.
        port = std::atoi(child.FirstLine().c_str());
    }
    // Reads the file as it is now, so tests call it after the child has exited and the log is
    // complete.
    std::string Log() { return nettest::ReadFile(folder.path + "/log"); }

    // The folder must stay declared before the child: members are built in this order and
    // destroyed in reverse, so the folder exists before the process starts and is still there when
    // the child object goes.
    nettest::CTempFolder folder;
    nettest::CChild child;
    int port = 0;
};

// Dropping the newlines makes the comparison independent of how the log was divided into lines.
std::string Joined(const std::string& log)
{
    std::string text;
    for (char c : log)
        if (c != '\n')
            text += c;
    return text;
}

// Follows one session through: stream opening, the auth_1 form, the auth_2 answer, and the service
// query that the client sends by itself after logging in.
TEST(CJabberClient, LogsInAgainstAScriptedServer)
{
    nettest::CWatchScope scope;
    // The user name u&1 has to appear as u&amp;1. The form also offers a digest field, which the
    // answer leaves out.
    const std::string login2 = "<iq type=\"set\" id=\"auth_2\"><query xmlns=\"jabber:iq:auth\"><username>u&amp;1</username>"
                               "<resource>Fenwix-Jabber</resource></query></iq>";
    SPeer peer("jabber-login",
               "expect " + kHeader + "\nsend " + kServerStream +
                   "\nexpect <iq type=\"get\" id=\"auth_1\"><query xmlns=\"jabber:iq:auth\"><username>u&amp;1</username></query></iq>"
                   "\nsend <iq type='result' id='auth_1'><query xmlns='jabber:iq:auth'><username/><digest/><resource/></query></iq>"
                   "\nexpect " + login2 +
                   "\nsend <iq type='result' id='auth_2'/>"
                   "\nexpect <iq type=\"get\" to=\"127.0.0.1\" id=\"checkservices_1\"><query xmlns=\"jabber:iq:browse\"/></iq>"
                   "\nsend <iq type='result' id='checkservices_1' from='127.0.0.1'><service type='jabber' jid='127.0.0.1'>"
                   "<service jid='icq.local' name='ICQ' type='icq'><ns>jabber:iq:register</ns></service></service></iq>"
                   "\nexpect </stream:stream>\nend\n");
    ASSERT_GT(peer.port, 0);
    CJabberClient client;
    SLog log;
    Listen(client, log);
    client.m_csServer = u"127.0.0.1";
    client.m_nPort = uint16_t(peer.port);
    client.m_csUsername = u"u&1";
    client.m_csPassword = u"secret";
    ASSERT_EQ(client.Initialise(), 0);
    // Learning the services is the last step of the exchange, so once this flag is set the stream
    // and login flags and the full event list can be checked.
    ASSERT_TRUE(scope.PumpUntil([&] { return client.m_fServicesKnown != 0; }, [&] { (void)client.Process(); }));
    EXPECT_EQ(client.m_fStreamOpen, 1);
    EXPECT_EQ(client.m_fLoggedIn, 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"login", "services 1"}));
    ASSERT_NE(client.GetEntityByName(gCString(u"ICQ")), nullptr);
    // After a login this sends an unavailable presence and then the closing stream tag. It has to
    // come before the wait for the child, whose script expects that tag before it ends.
    EXPECT_EQ(client.Finalise(), 0);
    int status = -1;
    ASSERT_TRUE(scope.PumpUntil([&] { return peer.child.Exited(status); }));
    EXPECT_EQ(status, 0);
    // No password was asked for, and none went out.
    EXPECT_EQ(Joined(peer.Log()),
              kHeader +
                  "<iq type=\"get\" id=\"auth_1\"><query xmlns=\"jabber:iq:auth\"><username>u&amp;1</username></query></iq>" +
                  login2 +
                  "<iq type=\"get\" to=\"127.0.0.1\" id=\"checkservices_1\"><query xmlns=\"jabber:iq:browse\"/></iq>"
                  "<presence type=\"unavailable\"></presence></stream:stream>");
}

TEST(CJabberClient, RegistersAnAccountAgainstAScriptedServer)
{
    nettest::CWatchScope scope;
    // The answer does not follow the order of the form: email, password and username go out
    // although the form lists username first. The phone field, for which no value was given, is
    // left out, and in p<é the < is escaped while é stays as UTF-8.
    const std::string answer = "<iq type=\"set\" to=\"127.0.0.1\" id=\"reg_2\"><query xmlns=\"jabber:iq:register\">"
                               "<email>e@x.org</email><password>p&lt;é</password><username>new</username></query></iq>";
    SPeer peer("jabber-register",
               "expect " + kHeader + "\nsend " + kServerStream +
                   "\nexpect <iq type=\"get\" to=\"127.0.0.1\" id=\"reg_1\"><query xmlns=\"jabber:iq:register\"/></iq>"
                   "\nsend <iq type='result' id='reg_1'><query xmlns='jabber:iq:register'><instructions>Fill</instructions>"
                   "<username/><password/><email/><phone/></query></iq>"
                   "\nexpect " + answer + "\nsend <iq type='result' id='reg_2'/>\nexpect </stream:stream>\nend\n");
    ASSERT_GT(peer.port, 0);
    CJabberClient client;
    SLog log;
    Listen(client, log);
    client.m_csServer = u"127.0.0.1";
    client.m_nPort = uint16_t(peer.port);
    // The registration answer contains the password as plain text, so the permission has to be
    // given first.
    client.m_fAllowPlainPassword = 1;
    ASSERT_EQ(client.Initialise(), 0);
    // Returns 0 although the stream is not open yet. The reg_1 request goes out once the server
    // has answered the header, as the script's order requires.
    EXPECT_EQ(client.RequestNewAccount(gCString(u"new"), gCString(u"p<é"), gCString(u"e@x.org")), 0);
    // Any event ends the wait, so a refusal shows up as a wrong list in the next check and not as
    // a timeout.
    ASSERT_TRUE(scope.PumpUntil([&] { return !log.events.empty(); }, [&] { (void)client.Process(); }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"registered"}));
    // A new account does not log the client in; that takes a login of its own.
    EXPECT_EQ(client.m_fLoggedIn, 0);
    // Without a login only the stream's end goes out.
    EXPECT_EQ(client.Finalise(), 0);
    int status = -1;
    ASSERT_TRUE(scope.PumpUntil([&] { return peer.child.Exited(status); }));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Joined(peer.Log()),
              kHeader + "<iq type=\"get\" to=\"127.0.0.1\" id=\"reg_1\"><query xmlns=\"jabber:iq:register\"/></iq>" +
                  answer + "</stream:stream>");
}

TEST(CJabberClient, FinalisingBeforeTheStreamOpensWritesNothingMore)
{
    nettest::CWatchScope scope;
    // This peer reads the header and never answers, so the client connects but its stream stays
    // unopened.
    SPeer peer("jabber-unopened", "expect " + kHeader + "\nend\n");
    ASSERT_GT(peer.port, 0);
    CJabberClient client;
    client.m_csServer = u"127.0.0.1";
    client.m_nPort = uint16_t(peer.port);
    client.m_csUsername = u"u";
    ASSERT_EQ(client.Initialise(), 0);
    // Waits until the socket can send and the queue is empty, which means the header has been
    // handed over. Finalising sooner could leave it out of the peer's log.
    ASSERT_TRUE(scope.PumpUntil([&] { return client.m_XMLStream.m_fCanSend && client.m_XMLStream.m_csPending.IsEmpty(); },
                                [&] { (void)client.Process(); }));
    // The closing tag belongs to an open stream, so here nothing follows the header.
    EXPECT_EQ(client.Finalise(), 0);
    int status = -1;
    ASSERT_TRUE(scope.PumpUntil([&] { return peer.child.Exited(status); }));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Joined(peer.Log()), kHeader);
    EXPECT_EQ(client.m_fStreamOpen, 0);
}

// With no user name the client stops after the stream opens, which leaves the connection free for
// a registration.
TEST(CJabberClient, AnEmptyUserNameOpensTheStreamWithoutALogin)
{
    SOffline offline;
    EXPECT_EQ(offline.Server(kServerStream), 0);
    EXPECT_EQ(offline.client.m_fStreamOpen, 1);
    EXPECT_EQ(offline.Sent(), "");
    // Setting the name queues nothing by itself; the login begins with the explicit call.
    offline.client.m_csUsername = u"u";
    EXPECT_EQ(offline.client.SendLoginRequest(), 0);
    EXPECT_EQ(offline.Sent(),
              "<iq type=\"get\" id=\"auth_1\"><query xmlns=\"jabber:iq:auth\"><username>u</username></query></iq>");
}

// The fields of the server's form decide what the answer holds, and m_fAllowPlainPassword can
// still hold back the password.
TEST(CJabberClient, ThePasswordGoesOutOnlyWhenAllowedAndEveryValueIsEscaped)
{
    struct SCase
    {
        long allow;
        const char* fields;
        const char* answer;
    };
    // With allow 0 the requested password is dropped and the rest is sent. PassWord shows that
    // field names match in any letter case, and the last form has no field the client fills, yet
    // an answer with an empty query still goes out.
    const SCase cases[] = {
        {0, "<username/><password/><resource/>",
         "<username>a&lt;/username&gt;&lt;x&gt;</username><resource>Fenwix-Jabber</resource>"},
        {1, "<username/><password/><resource/>",
         "<username>a&lt;/username&gt;&lt;x&gt;</username><password>p&quot;&amp;&apos;</password>"
         "<resource>Fenwix-Jabber</resource>"},
        {1, "<PassWord/>", "<password>p&quot;&amp;&apos;</password>"},
        {1, "<digest/><sequence/><token/>", ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.fields);
        SOffline offline;
        // Unescaped, this name would close its own element and open another; the expected text
        // shows each of its special characters replaced.
        offline.client.m_csUsername = u"a</username><x>";
        offline.client.m_csPassword = u"p\"&'";
        offline.client.m_fAllowPlainPassword = c.allow;
        EXPECT_EQ(offline.Server(kServerStream), 0);
        EXPECT_EQ(offline.Sent(), "<iq type=\"get\" id=\"auth_1\"><query xmlns=\"jabber:iq:auth\"><username>"
                                  "a&lt;/username&gt;&lt;x&gt;</username></query></iq>");
        EXPECT_EQ(offline.Server(std::string("<iq type='result' id='auth_1'><query xmlns='jabber:iq:auth'>") + c.fields +
                                 "</query></iq>"),
                  0);
        EXPECT_EQ(offline.Sent(), std::string("<iq type=\"set\" id=\"auth_2\"><query xmlns=\"jabber:iq:auth\">") +
                                      c.answer + "</query></iq>");
    }
}

// A reply counts by its id together with its type. No request needs to have been sent before it,
// so each row can feed its stanza alone.
TEST(CJabberClient, RepliesAreToldApartByIdAndType)
{
    struct SCase
    {
        const char* stanza;
        std::vector<std::string> events;
        const char* sent;
        long loggedIn;
    };
    // An event needs a known pair: auth_2 with result logs in and with error fails, while set, a
    // missing type or a missing id do nothing. An error for reg_1 is silent, unlike one for reg_2,
    // which is reported as refused.
    const SCase cases[] = {
        {"<iq type='error' id='auth_1'/>", {"failed Login failure - Unknown user"}, "", 0},
        {"<iq type='error' id='auth_2'/>", {"failed Login failure - Bad password"}, "", 0},
        {"<iq type='result' id='auth_2'/>", {"login"},
         "<iq type=\"get\" to=\"example.net\" id=\"checkservices_1\"><query xmlns=\"jabber:iq:browse\"/></iq>", 1},
        {"<iq type='result' id='unreg_2'/>", {}, "", 0},
        {"<iq type='error' id='reg_1'/>", {}, "", 0},
        {"<iq type='result' id='reg_2'/>", {"registered"}, "", 0},
        {"<iq type='error' id='reg_2'/>", {"refused"}, "", 0},
        {"<iq type='result' id='unreg_1'/>", {"removed"}, "", 0},
        {"<iq type='set' id='auth_2'/>", {}, "", 0},
        {"<iq id='auth_2'/>", {}, "", 0},
        {"<iq type='result'/>", {}, "", 0},
        // A query of another namespace is not a login form.
        {"<iq type='result' id='auth_1'><query xmlns='jabber:iq:register'><username/></query></iq>", {}, "", 0},
        {"<iq type='result' id='reg_1'><query xmlns='jabber:iq:auth'><username/></query></iq>", {}, "", 0},
        {"<message type='error' from='a@b'><body>x</body></message>", {}, "", 0},
        {"<presence type='subscribed' from='a@b'/><presence type='' from='a@b'/><presence type='error' from='a@b'/>",
         {}, "", 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.stanza);
        // A new client for each row keeps the login state and the queue of one case out of the
        // next.
        SOffline offline;
        EXPECT_EQ(offline.Server(kServerStream), 0);
        EXPECT_EQ(offline.Server(c.stanza), 0);
        EXPECT_EQ(offline.log.events, c.events);
        EXPECT_EQ(offline.Sent(), c.sent);
        EXPECT_EQ(offline.client.m_fLoggedIn, c.loggedIn);
        // Stanzas that were passed over must leave the tree as well.
        EXPECT_TRUE(offline.Bare());
    }
}

// A stanza is handled when its closing tag arrives, so an inner one comes before the one around
// it.
TEST(CJabberClient, NestedStanzasAreHandledInnermostFirstAndEveryStanzaIsFreed)
{
    SOffline offline;
    EXPECT_EQ(offline.Server(kServerStream), 0);
    EXPECT_EQ(offline.Server("<message from='a@b/r' type='chat' id='9'><presence from='c@d/s'/>"
                             "<body>x &lt; y</body></message>"),
              0);
    // The inner presence is reported first, and the message still has its body afterwards. A
    // presence keeps its whole address, c@d/s, while a message has it split into a@b and r.
    EXPECT_EQ(offline.log.events,
              (std::vector<std::string>{"presence c@d/s|0|", "message a@b|r|chat|9|x < y"}));
    EXPECT_TRUE(offline.Bare());
    // Three rounds show that nothing builds up, neither from a request the client does not answer
    // nor from an unknown element.
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(offline.Server("<iq type='get' id='x'><query><a/></query></iq><junk/>"), 0);
        EXPECT_TRUE(offline.Bare());
    }
}

// Before a login each of these calls returns 1 and queues nothing, so a caller can tell a refused
// call from a queued stanza, which returns 0.
TEST(CJabberClient, SendingNeedsALogin)
{
    SOffline offline;
    CJabberClient& client = offline.client;
    const gCString a(u"a@b");
    EXPECT_EQ(client.SetPresence(ePresenceAway, a), 1);
    EXPECT_EQ(client.SendMessage(a, a), 1);
    EXPECT_EQ(client.SendExtendedMessage(a, a, a, a), 1);
    EXPECT_EQ(client.Subscribe(a, a), 1);
    EXPECT_EQ(client.Unsubscribe(a), 1);
    EXPECT_EQ(client.GetRoster(), 1);
    EXPECT_EQ(client.DeregisterAccount(), 1);
    EXPECT_EQ(offline.Sent(), "");
}

TEST(CJabberClient, OutgoingStanzasCarryEscapedValues)
{
    SOffline offline;
    // The calls below return 1 without a login, so the client must be brought to that state first.
    offline.LogIn();
    CJabberClient& client = offline.client;
    struct SCase
    {
        EPresence presence;
        const char* status;
        const char* sent;
    };
    // Offline is expressed by the type attribute, available by the absence of a show element, and
    // the others by a show code. An empty status leaves the element out, and the unknown value 7
    // gives an empty show.
    const SCase presences[] = {
        {ePresenceDoNotDisturb, "a & b", "<presence><show>dnd</show><status>a &amp; b</status></presence>"},
        {EPresence(7), "", "<presence><show></show></presence>"},
        {ePresenceOffline, "bye", "<presence type=\"unavailable\"><status>bye</status></presence>"},
        {ePresenceAvailable, "", "<presence></presence>"},
        {ePresenceAway, "", "<presence><show>away</show></presence>"},
        {ePresenceChat, "日本", "<presence><show>chat</show><status>日本</status></presence>"},
        {ePresenceExtendedAway, "", "<presence><show>xa</show></presence>"},
    };
    for (const SCase& c : presences)
    {
        EXPECT_EQ(client.SetPresence(c.presence, Wide(c.status)), 0);
        EXPECT_EQ(offline.Sent(), c.sent);
    }
    // The address lands in an attribute and the body in element text. Quotes have to be escaped in
    // the first, and < and & in the second.
    EXPECT_EQ(client.SendMessage(gCString(u"x\"y@z"), gCString(u"<b>&")), 0);
    EXPECT_EQ(offline.Sent(), "<message to=\"x&quot;y@z\"><body>&lt;b&gt;&amp;</body></message>");
    EXPECT_EQ(client.SendExtendedMessage(gCString(u"a@b"), gCString(u"chat"), gCString(u"'1"), gCString(u"é")), 0);
    EXPECT_EQ(offline.Sent(), "<message to=\"a@b\" type=\"chat\" id=\"&apos;1\"><body>é</body></message>");
    // Two stanzas go out in a fixed order: the roster entry, whose iq uses the address itself as
    // its id, and then the subscription request.
    EXPECT_EQ(client.Subscribe(gCString(u"a@b"), gCString(u"A&B")), 0);
    EXPECT_EQ(offline.Sent(), "<iq type=\"set\" id=\"a@b\"><query xmlns=\"jabber:iq:roster\"><item jid=\"a@b\" "
                              "name=\"A&amp;B\"/></query></iq><presence to=\"a@b\" type=\"subscribe\"><status>I would "
                              "like to add you to my roster.</status></presence>");
    EXPECT_EQ(client.GetRoster(), 0);
    EXPECT_EQ(offline.Sent(), "<iq type=\"get\" id=\"roster_1\"><query xmlns=\"jabber:iq:roster\"/></iq>");
    EXPECT_EQ(client.DeregisterAccount(), 0);
    EXPECT_EQ(offline.Sent(), "<iq type=\"set\" to=\"example.net\" id=\"unreg_1\"><query "
                              "xmlns=\"jabber:iq:register\"><remove/></query></iq>");

    struct SDescription
    {
        EPresence presence;
        const char* text;
    };
    // The values 6 and -1 stand outside the known presences and must give empty text.
    const SDescription descriptions[] = {{ePresenceAvailable, "Available"},    {ePresenceAway, "Away"},
                                         {ePresenceChat, "Available for Chat"}, {ePresenceExtendedAway, "Extended Away"},
                                         {ePresenceDoNotDisturb, "Do Not Disturb"}, {ePresenceOffline, "Offline"},
                                         {EPresence(6), ""},                    {EPresence(-1), ""}};
    for (const SDescription& d : descriptions)
        EXPECT_EQ(Narrow(CJabberClient::GetPresenceDescription(d.presence)), d.text);
}

TEST(CJabberClient, RosterAnswersFillTheRosterAndReportOnlyChanges)
{
    SOffline offline;
    offline.LogIn();
    // Covers the item variants: a@x has no name and takes its address instead, b@x has an empty
    // name and keeps it, and c@x has a subscription word that is not known. The item without a jid
    // is skipped, so four items give three entries.
    const std::string roster = "<iq type='result' id='roster_1'><query xmlns='jabber:iq:roster'>"
                               "<item jid='a@x' subscription='both'/><item jid='b@x' name='' subscription='to'/>"
                               "<item name='nojid'/><item jid='c@x' name='C &amp; D' subscription='odd'/></query></iq>";
    EXPECT_EQ(offline.Server(roster), 0);
    EXPECT_EQ(offline.log.events, (std::vector<std::string>{"added a@x=a@x", "added b@x=", "added c@x=C & D"}));
    CJabberRosterManager& manager = offline.client.m_RosterManager;
    ASSERT_EQ(manager.m_aItems.GetSize(), 3);
    EXPECT_EQ(manager.m_aItems[0]->m_eSubscription, eSubscriptionBoth);
    // The answer says nothing about presence, so new items start as offline until a presence
    // arrives.
    EXPECT_EQ(manager.m_aItems[0]->m_ePresence, ePresenceOffline);
    EXPECT_EQ(manager.m_aItems[2]->m_eSubscription, eSubscriptionUnknown);
    offline.log.events.clear();
    // An identical answer finds its items by address and changes nothing, so it raises no event.
    EXPECT_EQ(offline.Server(roster), 0);
    EXPECT_TRUE(offline.log.events.empty());
    std::string changed = roster;
    // Just b@x has the subscription 'to', so this edit alters one item; the 4 counts the two
    // quotes as well.
    changed.replace(changed.find("'to'"), 4, "'from'");
    EXPECT_EQ(offline.Server(changed), 0);
    EXPECT_EQ(offline.log.events, (std::vector<std::string>{"changed b@x"}));
    // Looking up an empty name finds b@x, the one item that kept an empty name.
    EXPECT_EQ(manager.GetRosterItemByName(gCString()), manager.GetRosterItemByJID(gCString(u"b@x")));

    // Unsubscribing leaves the local item; removing an unknown one fails.
    EXPECT_EQ(offline.client.Unsubscribe(gCString(u"a@x")), 0);
    // The presence goes before the roster removal, and the iq carries no id.
    EXPECT_EQ(offline.Sent(), "<presence to=\"a@x\" type=\"unsubscribe\"/><iq type=\"set\"><query "
                              "xmlns=\"jabber:iq:roster\"><item jid=\"a@x\" subscription=\"remove\"/></query></iq>");
    EXPECT_NE(manager.GetRosterItemByJID(gCString(u"a@x")), nullptr);
    // The result is 1 for an address that is not in the roster and 0 once an item has been
    // removed.
    EXPECT_EQ(manager.RemoveRosterItem(gCString(u"zz@x")), 1);
    EXPECT_EQ(manager.RemoveRosterItem(gCString(u"a@x")), 0);
    EXPECT_EQ(manager.GetRosterItemByJID(gCString(u"a@x")), nullptr);
    EXPECT_TRUE(offline.Bare());
}

TEST(CJabberClient, PresencesAndSubscriptionRequestsAreAnswered)
{
    SOffline offline;
    offline.LogIn();
    // Puts one contact into the roster, so that the presences below have an item to update. The
    // query has no namespace here and is still taken.
    EXPECT_EQ(offline.Server("<iq type='result' id='roster_1'><query><item jid='a@x' name='A'/></query></iq>"), 0);
    offline.log.events.clear();
    EXPECT_EQ(offline.Server("<presence from='a@x/home'><status>at &amp; home</status></presence>"), 0);
    EXPECT_EQ(offline.Server("<presence from='a@x/home' type='unavailable'/>"), 0);
    EXPECT_EQ(offline.Server("<presence/>"), 0);
    // The roster item is found by the address without its resource and is reported before the
    // client's own callback, which gets the full address. A presence without a sender is reported
    // as Unknown and touches no item.
    EXPECT_EQ(offline.log.events,
              (std::vector<std::string>{"item presence a@x|0", "presence a@x/home|0|at & home", "item presence a@x|5",
                                        "presence a@x/home|5|", "presence Unknown|0|"}));
    EXPECT_EQ(offline.client.m_RosterManager.GetRosterItemByJID(gCString(u"a@x"))->m_ePresence, ePresenceOffline);

    struct SCase
    {
        const char* stanza;
        long accept;
        std::vector<std::string> events;
        const char* sent;
    };
    // The request from icq.local/registered is accepted without asking, although the log would
    // have refused it. The others go to the callback, and the reply uses the sender's full
    // address, resource included. Without a sender there is neither an event nor a reply.
    const SCase cases[] = {
        {"<presence type='subscribe' from='icq.local/registered'/>", 0, {},
         "<presence to=\"icq.local/registered\" type=\"subscribed\"/>"},
        {"<presence type='subscribe' from='b@x'/>", 1, {"subscribe b@x"}, "<presence to=\"b@x\" type=\"subscribed\"/>"},
        {"<presence type='subscribe' from='b@x/r'/>", 0, {"subscribe b@x/r"},
         "<presence to=\"b@x/r\" type=\"unsubscribed\"/>"},
        {"<presence type='subscribe'/>", 0, {}, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.stanza);
        offline.log.events.clear();
        // Must be set before the stanza is fed, because the callback reads it while the text is
        // being parsed.
        offline.log.accept = c.accept;
        EXPECT_EQ(offline.Server(c.stanza), 0);
        EXPECT_EQ(offline.log.events, c.events);
        EXPECT_EQ(offline.Sent(), c.sent);
    }
    // Without a procedure every request is accepted.
    offline.client.m_pSubscribeProc = nullptr;
    EXPECT_EQ(offline.Server("<presence type='subscribe' from='e@x'/>"), 0);
    EXPECT_EQ(offline.Sent(), "<presence to=\"e@x\" type=\"subscribed\"/>");
}

TEST(CJabberClient, MessagesArriveUnescaped)
{
    SOffline offline;
    offline.LogIn();
    // The escaped body arrives as <日本>, and the subject is not passed on. The second message has
    // neither sender nor body, so its sender becomes Unknown and its body stays empty.
    EXPECT_EQ(offline.Server("<message from='a@x/r' id='1'><body>&lt;日本&gt;</body><subject>s</subject></message>"
                             "<message type='chat'/>"),
              0);
    EXPECT_EQ(offline.log.events, (std::vector<std::string>{"message a@x|r||1|<日本>", "message Unknown||chat||"}));
}

TEST(CJabberClient, AddressesSplitAtTheFirstSlash)
{
    struct SCase
    {
        const char16_t* address;
        const char* left;
        const char* right;
    };
    // Later slashes stay in the right part, so a@b/r/s gives a@b and r/s. Without a slash the
    // whole text is the left part.
    const SCase cases[] = {
        {u"a@b/r/s", "a@b", "r/s"}, {u"a@b", "a@b", ""}, {u"", "", ""}, {u"/r", "", "r"}};
    for (const SCase& c : cases)
    {
        // Both outputs start with old text to show that they are overwritten even when the result
        // is empty.
        gCString left(u"old");
        gCString right(u"old");
        CJabberClient::SplitServiceName(gCString(c.address), left, right);
        EXPECT_EQ(Narrow(left), c.left);
        EXPECT_EQ(Narrow(right), c.right);
    }
    // The words match by exact letter case: both is known, while Both counts as unknown.
    const std::pair<const char16_t*, ESubscription> subscriptions[] = {
        {u"none", eSubscriptionNone}, {u"both", eSubscriptionBoth}, {u"from", eSubscriptionFrom},
        {u"to", eSubscriptionTo},     {u"Both", eSubscriptionUnknown}, {u"", eSubscriptionUnknown}};
    for (const auto& [text, subscription] : subscriptions)
        EXPECT_EQ(CJabberRosterManager::GetSubscriptionByName(gCString(text)), subscription);
}

TEST(CJabberClient, BrowseAnswersReplaceTheServiceList)
{
    SOffline offline;
    offline.LogIn();
    CJabberClient& client = offline.client;
    // The outer service of type jabber is a container and is not counted. Its service and
    // conference children become entities in their given order and the other element is dropped,
    // which makes three.
    EXPECT_EQ(offline.Server("<iq type='result' id='checkservices_1'><service type='jabber' jid='example.net'>"
                             "<service jid='icq.example.net' name='ICQ' type='icq'><ns>jabber:iq:register</ns>"
                             "<ns>jabber:iq:search</ns><ns><x/>jabber:iq:gateway</ns><NS>jabber:iq:reminder</NS></service>"
                             "<service jid='aim.example.net' name='AIM' type='aim'/>"
                             "<conference jid='conf.example.net' name='Rooms' type='public'/>"
                             "<other jid='o'/></service></iq>"),
              0);
    EXPECT_EQ(offline.log.events, (std::vector<std::string>{"services 3"}));
    ASSERT_EQ(client.GetEntityCount(), 3);
    auto* icq = dynamic_cast<CJabberService*>(client.GetEntityByIndex(0));
    ASSERT_NE(icq, nullptr);
    // The flags come from the ns elements. Register and search are set; the gateway text follows a
    // child element and does not count, and neither does the upper-case NS element for reminder.
    EXPECT_EQ((std::vector<long>{icq->m_fRegister, icq->m_fReminder, icq->m_fGateway, icq->m_fSearch}),
              (std::vector<long>{1, 0, 0, 1}));
    EXPECT_EQ(Narrow(icq->m_csJID) + "|" + Narrow(icq->m_csName) + "|" + Narrow(icq->m_csType), "icq.example.net|ICQ|icq");
    EXPECT_NE(dynamic_cast<CJabberService*>(client.GetEntityByIndex(1)), nullptr);
    CJabberEntity* rooms = client.GetEntityByIndex(2);
    ASSERT_NE(rooms, nullptr);
    // A conference is held as a plain entity, so code that reads the service flags has to check
    // the type first.
    EXPECT_EQ(dynamic_cast<CJabberService*>(rooms), nullptr);
    EXPECT_EQ(client.GetEntityByType(gCString(u"public")), rooms);
    EXPECT_EQ(client.GetEntityByJabberID(gCString(u"conf.example.net")), rooms);
    // Names are compared by letter case, so rooms does not find Rooms.
    EXPECT_EQ(client.GetEntityByName(gCString(u"rooms")), nullptr);
    // An index just outside the list on either side gives null.
    EXPECT_EQ(client.GetEntityByIndex(-1), nullptr);
    EXPECT_EQ(client.GetEntityByIndex(3), nullptr);

    // Answers of another shape keep the list.
    for (const char* other : {"<iq type='result' id='checkservices_1'><service jid='x'><service jid='y'/></service></iq>",
                              "<iq type='result' id='checkservices_1'><item type='jabber'/></iq>",
                              "<iq type='result' id='checkservices_1'>text<service type='jabber'/></iq>"})
    {
        // The three answers lack the jabber type, use another element, or have text ahead of the
        // service. Each is passed over without an event, and the three entities stay.
        offline.log.events.clear();
        EXPECT_EQ(offline.Server(other), 0);
        EXPECT_TRUE(offline.log.events.empty());
        EXPECT_EQ(client.GetEntityCount(), 3);
    }
    // A proper answer replaces the list and does not add to it: the count goes from 3 to 1.
    EXPECT_EQ(offline.Server("<iq type='result' id='checkservices_1'><service type='jabber'>"
                             "<conference jid='c2'/></service></iq>"),
              0);
    ASSERT_EQ(client.GetEntityCount(), 1);
    EXPECT_TRUE(client.GetEntityByIndex(0)->m_csJID == u"c2");
    EXPECT_TRUE(offline.Bare());
}

// Registering with a service takes two steps: the service's form is requested, and its key is then
// sent back with the name and password.
TEST(CJabberClient, RegistersWithAServiceUsingItsFormKey)
{
    SOffline offline;
    offline.LogIn();
    CJabberClient& client = offline.client;
    client.m_fAllowPlainPassword = 1;
    EXPECT_EQ(offline.Server("<iq type='result' id='checkservices_1'><service type='jabber'>"
                             "<service jid='icq.example.net' name='ICQ'/></service></iq>"),
              0);
    CJabberEntity* icq = client.GetEntityByIndex(0);
    ASSERT_NE(icq, nullptr);
    offline.log.events.clear();
    // A missing entity is refused with 6 before anything is queued.
    EXPECT_EQ(client.RegisterWithEntity(nullptr, gCString(), gCString()), 6);
    // The name and password are kept on the entity until its form arrives, because the first
    // request does not contain them.
    EXPECT_EQ(client.RegisterWithEntity(icq, gCString(u"12<3"), gCString(u"pw")), 0);
    EXPECT_EQ(offline.Sent(), "<iq type=\"get\" to=\"icq.example.net\" id=\"servregister_1\"><query "
                              "xmlns=\"jabber:iq:register\"/></iq>");
    // Forms from elsewhere or without a key are passed over.
    for (const char* ignored :
         {"<iq type='result' id='servregister_1' from='aim.example.net'><query><key>k</key></query></iq>",
          "<iq type='result' id='servregister_1'><query><key>k</key></query></iq>",
          "<iq type='result' id='servregister_1' from='icq.example.net'><query><nokey/></query></iq>"})
    {
        // The three forms come from another service, name no sender, or hold no key. None is
        // answered, so the entity keeps its name and password for the right form.
        EXPECT_EQ(offline.Server(ignored), 0);
        EXPECT_EQ(offline.Sent(), "");
    }
    EXPECT_TRUE(icq->m_csUsername == u"12<3");
    // The sender matches and there is a key, so the answer goes out. QUERY and Key are recognised
    // in any letter case, and the key is unescaped on arrival and escaped again when it is
    // returned.
    EXPECT_EQ(offline.Server("<iq type='result' id='servregister_1' from='icq.example.net'><QUERY><instructions/>"
                             "<Key>a&amp;b</Key><username/><password/></QUERY></iq>"),
              0);
    EXPECT_EQ(offline.Sent(), "<iq type=\"set\" id=\"servregister_2\" to=\"icq.example.net\"><query "
                              "xmlns=\"jabber:iq:register\"><key>a&amp;b</key><username>12&lt;3</username>"
                              "<password>pw</password></query></iq>");
    // Once the answer is queued the entity no longer holds the name and password.
    EXPECT_TRUE(icq->m_csUsername.IsEmpty());
    EXPECT_TRUE(icq->m_csPassword.IsEmpty());
    // The final result must come from the service itself; from any other sender it raises no
    // event.
    EXPECT_EQ(offline.Server("<iq type='result' id='servregister_2' from='other'/>"), 0);
    EXPECT_TRUE(offline.log.events.empty());
    EXPECT_EQ(offline.Server("<iq type='result' id='servregister_2' from='icq.example.net'/>"), 0);
    EXPECT_EQ(offline.log.events, (std::vector<std::string>{"service registered icq.example.net"}));
}
} // namespace jabber_client_test
