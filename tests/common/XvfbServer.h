#pragma once
#include <xcb/xcb.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The one place the tests start an X server of their own, and the patience
// every test of a real server shares. Nothing of Qt here: the tests of the
// program itself use it from outside the program.

// How long a test waits for the server, a window, a picture or another
// program before it fails. A loaded machine can take many seconds for what
// an idle one does at once; a passing test never waits it out.
inline constexpr int kXvfbPatienceMs = 60000;

// A window's title as the X server holds it; empty when it has none.
inline std::string WindowName(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string name;
    if (reply)
        name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
    free(reply);
    return name;
}

// Polls until the check passes or the time is up; the check is asked once
// more at the end.
inline bool WaitUntil(const std::function<bool()>& check, int milliSeconds = kXvfbPatienceMs,
                      int stepMilliSeconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliSeconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (check())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMilliSeconds));
    }
    return check();
}

using XcbConnection = std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)>;

// A connection to the display, tried until the server takes it; a
// connection in error when it never does.
inline XcbConnection ConnectToX(const std::string& display, int milliSeconds = kXvfbPatienceMs)
{
    XcbConnection connection(nullptr, xcb_disconnect);
    WaitUntil(
        [&]
        {
            connection.reset(xcb_connect(display.c_str(), nullptr));
            return !xcb_connection_has_error(connection.get());
        },
        milliSeconds, 50);
    return connection;
}

// An X server of its own: Xvfb picks a free display number and writes it
// once it listens (-displayfd); the server counts as started only once a
// client's connection has been taken, so nothing the test starts next can
// come before it. It never resets (-noreset): a server whose last client
// leaves starts over, and refuses whoever connects meanwhile, which each
// short-lived client (xdotool, xclip, this very check) would otherwise race.
// Keys never repeat (-r): xdotool releases a key's modifiers before the key
// itself, and on a busy machine it can stall between the two for longer
// than the repeat delay; the server would then type the bare key over and
// over where the check pressed a shortcut once.
// The screen is given as Xvfb takes it ("1440x900x24").
class CXvfb
{
public:
    explicit CXvfb(const char* screen = "320x240x24")
    {
        int fds[2];
        if (pipe(fds))
            return;
        m_nPid = fork();
        if (m_nPid == 0)
        {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                   "tcp", "-noreset", "-r", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        const std::string number = m_nPid > 0 ? ReadLine(fds[0]) : std::string();
        close(fds[0]);
        if (number.empty())
            return;
        const std::string display = ":" + number;
        if (!xcb_connection_has_error(ConnectToX(display).get()))
            m_sDisplay = display;
    }
    ~CXvfb()
    {
        if (m_nPid <= 0)
            return;
        // A termination that lands just as the server goes to sleep waiting
        // for its clients is noted and never acted on: with no client left
        // nothing wakes it, and a test that had passed waited for ever. It is
        // asked again until it ends, and killed should it not end at all.
        for (int k = 0; k < 100; ++k)
        {
            kill(m_nPid, SIGTERM);
            if (WaitUntil([this] { return waitpid(m_nPid, nullptr, WNOHANG) != 0; }, 100, 10))
                return;
        }
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
    }
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;
    // ":N" once the server takes connections; empty when it did not start.
    const std::string& Display() const { return m_sDisplay; }

private:
    // The first line the server writes, up to the patience; empty when it
    // ends or says nothing.
    static std::string ReadLine(int fd)
    {
        std::string line;
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kXvfbPatienceMs);
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return {};
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            char c;
            if (ready <= 0 || read(fd, &c, 1) != 1)
                return {};
            if (c == '\n')
                return line;
            line += c;
        }
    }

    pid_t m_nPid = -1;
    std::string m_sDisplay;
};
