/*
 * Starts a prosody process with a generated configuration and runs two clients against it in turn:
 * the first registers an account and is finalised, the second logs in with the same name and
 * password. Both report success through ProsodyDone, which sets the int that the pumping loop
 * watches. The port helpers pick a port before the configuration is written and tell when the
 * server accepts connections. The test skips itself unless the variable is exactly 1 and the
 * prosody tool is found.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "CJabberClient.h"
#include "NetworkTestSupport.h"

// A real XMPP server on the loopback, when one is installed and asked for
// (PIGMORA_PROSODY_SMOKE=1): the account is made in-band, then logged into
// with the legacy login. Never part of an ordinary test run.
namespace jabber_prosody_test
{
// Binding with port 0 lets the kernel choose an unused port, which getsockname then reads back.
// The socket is closed again so that the server can bind the port itself; 0 means that no port was
// obtained.
int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// A completed connect is the sign that the server is up; the connection is dropped at once without
// sending anything.
bool Listening(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return up;
}

// Serves as both the registration and the login callback, so the user data must point to an int.
long ProsodyDone(CJabberClient*, void* done)
{
    *static_cast<int*>(done) = 1;
    return 0;
}

TEST(CJabberClientProsody, RegistersAndLogsInWithTheLegacyLogin)
{
    const char* wanted = std::getenv("PIGMORA_PROSODY_SMOKE");
    if (!wanted || std::string(wanted) != "1" || !nettest::HaveTool("prosody"))
        GTEST_SKIP() << "set PIGMORA_PROSODY_SMOKE=1 with prosody installed";
    nettest::CTempFolder folder("prosody");
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    nettest::WriteFile(folder.path + "/prosody.cfg.lua",
                       "daemonize = false\npidfile = \"" + folder.path + "/prosody.pid\"\ndata_path = \"" +
                           folder.path + "\"\nlog = { { levels = { min = \"error\" }, to = \"console\" } }\n"
                           "interfaces = { \"127.0.0.1\" }\nc2s_ports = { " + std::to_string(port) +
                           " }\ns2s_ports = {}\ncomponent_ports = {}\nhttp_ports = {}\nhttps_ports = {}\n"
                           "modules_enabled = { \"roster\", \"legacyauth\", \"register\", \"presence\", \"message\" }\n"
                           "modules_disabled = { \"s2s\", \"tls\" }\nallow_registration = true\n"
                           "c2s_require_encryption = false\nallow_unencrypted_plain_auth = true\n"
                           "authentication = \"internal_plain\"\nVirtualHost \"localhost\"\n");
    nettest::CChild server({"prosody", "--config", folder.path + "/prosody.cfg.lua"}, folder.path);
    ASSERT_TRUE(server.Started());
    // The server needs a moment to open its port, so it is tried each 100 ms for up to 20 seconds.
    // The assertion after the loop tries once more and turns a timeout into a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Listening(port) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(Listening(port));

    nettest::CWatchScope scope;
    int registered = 0;
    {
        // The inner block ends the first client and its resolver double before the second pair is
        // made.
        CJabberClient client;
        client.m_csServer = u"localhost";
        client.m_nPort = uint16_t(port);
        client.m_fAllowPlainPassword = 1;
        client.m_pRegSuccessProc = ProsodyDone;
        client.m_pRegSuccessUserData = &registered;
        nettest::CResolverDouble names({{"localhost", {0x7F000001u}}});
        ASSERT_EQ(client.Initialise(), 0);
        // The request is made before Process has run, and its outcome arrives later through the
        // callback. The & and < in the password must survive escaping, or the later login would
        // not match.
        EXPECT_EQ(client.RequestNewAccount(gCString(u"painter"), gCString(u"p&<ss"), gCString(u"p@localhost")), 0);
        EXPECT_TRUE(scope.PumpUntil([&] { return registered != 0; }, [&] { (void)client.Process(); }, 20));
        (void)client.Finalise();
    }
    int loggedIn = 0;
    CJabberClient client;
    client.m_csServer = u"localhost";
    client.m_nPort = uint16_t(port);
    client.m_csUsername = u"painter";
    client.m_csPassword = u"p&<ss";
    client.m_fAllowPlainPassword = 1;
    client.m_pLoginSuccessProc = ProsodyDone;
    client.m_pLoginSuccessUserData = &loggedIn;
    nettest::CResolverDouble names({{"localhost", {0x7F000001u}}});
    ASSERT_EQ(client.Initialise(), 0);
    // Error text also ends the wait, so a refused login fails at the checks below instead of using
    // up the timeout.
    EXPECT_TRUE(scope.PumpUntil([&] { return loggedIn != 0 || !client.m_csLastError.IsEmpty(); },
                                [&] { (void)client.Process(); }, 20));
    EXPECT_EQ(client.m_fLoggedIn, 1);
    EXPECT_EQ(client.GetRoster(), 0);
    (void)client.Finalise();
}
} // namespace jabber_prosody_test
