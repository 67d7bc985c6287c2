// Times a program's start to its window on the screen: connects to the X
// server of $DISPLAY, watches for top-level windows being mapped, starts the
// program and prints the milliseconds from the moment before it is started to
// the moment a mapped top-level window carries a title that contains the
// given text; then ends the program (SIGKILL, so that it writes nothing a
// later start would read). Exit status 1 when no such window came in time.
// With FIRST set in the environment it prints, after a space, the
// milliseconds to the first top-level window mapped at all (a splash, say):
// when the painter first sees the program answer. With READY naming a line of
// the program's test log, the program writes its log into a pipe this reads
// (PIGMORA_TEST_LOG names it), and, after another space, the milliseconds to
// that line come last; the window and the line are both waited for.
//
//   app_startup_map TITLE SECONDS PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <set>
#include <string>

namespace
{
double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::string Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string text;
    if (reply)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
}
// The program's test log, written into a pipe: the reader holds a writing
// end of its own too, so that the program's closing the log after each line
// never reads as the end.
struct SLogPipe
{
    std::string folder, path;
    int reader = -1, writer = -1;
    std::string pending;

    bool Open()
    {
        char name[] = "/tmp/app_startup_map.XXXXXX";
        if (!mkdtemp(name))
            return false;
        folder = name;
        path = folder + "/log";
        if (mkfifo(path.c_str(), 0600) != 0)
            return false;
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer = reader < 0 ? -1 : open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    }
    ~SLogPipe()
    {
        if (reader >= 0)
            close(reader);
        if (writer >= 0)
            close(writer);
        if (!path.empty())
            unlink(path.c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
    }
    // Whether the line came among what can be read now.
    bool Came(const std::string& line)
    {
        char buffer[4096];
        bool found = false;
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
            pending.append(buffer, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            found = found || pending.compare(0, end, line) == 0;
        return found;
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: %s TITLE SECONDS PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const double patience = std::atof(argv[2]) * 1e3;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
    {
        std::fprintf(stderr, "no X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    const xcb_atom_t wmName = XCB_ATOM_WM_NAME;
    const xcb_atom_t netWmName = Atom(c, "_NET_WM_NAME");
    xcb_flush(c);

    const char* readyLine = std::getenv("READY");
    SLogPipe log;
    if (readyLine && !log.Open())
    {
        std::fprintf(stderr, "no pipe for the test log\n");
        return 2;
    }
    if (readyLine)
        setenv("PIGMORA_TEST_LOG", log.path.c_str(), 1);

    const double start = Now();
    const pid_t child = fork();
    if (child == 0)
    {
        execv(argv[3], argv + 3);
        _exit(127);
    }
    if (child < 0)
        return 2;

    // Windows mapped before their title was set are watched for it.
    std::set<xcb_window_t> mapped;
    auto titled = [&](xcb_window_t window) {
        return Property(c, window, netWmName).find(title) != std::string::npos ||
               Property(c, window, wmName).find(title) != std::string::npos;
    };
    double found = -1;
    double first = -1;
    double ready = -1;
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {log.reader, POLLIN, 0}};
    while ((found < 0 || (readyLine && ready < 0)) && Now() - start < patience)
    {
        if (readyLine && ready < 0 && log.Came(readyLine))
            ready = Now();
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event)
        {
            if (xcb_connection_has_error(c) || waitpid(child, nullptr, WNOHANG) == child)
                break;
            (void)poll(fds, readyLine ? 2 : 1, 50);
            continue;
        }
        const double when = Now();
        switch (event->response_type & 0x7f)
        {
        case XCB_MAP_NOTIFY:
        {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (map->event == root && !map->override_redirect)
            {
                if (first < 0)
                    first = when;
                if (titled(map->window))
                    found = when;
                else
                {
                    mapped.insert(map->window);
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, map->window, XCB_CW_EVENT_MASK, &events);
                    xcb_flush(c);
                    if (titled(map->window)) // set while we asked
                        found = when;
                }
            }
            break;
        }
        case XCB_UNMAP_NOTIFY:
            mapped.erase(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
            break;
        case XCB_PROPERTY_NOTIFY:
        {
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if ((change->atom == wmName || change->atom == netWmName) && mapped.count(change->window) &&
                titled(change->window))
                found = when;
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    xcb_disconnect(c);
    if (found < 0)
    {
        std::fprintf(stderr, "no window titled \"%s\" within %.0f s\n", title.c_str(), patience / 1e3);
        return 1;
    }
    if (readyLine && ready < 0)
    {
        std::fprintf(stderr, "no line \"%s\" in the test log within %.0f s\n", readyLine, patience / 1e3);
        return 1;
    }
    std::printf("%.1f", found - start);
    if (std::getenv("FIRST"))
        std::printf(" %.1f", first - start);
    if (readyLine)
        std::printf(" %.1f", ready - start);
    std::printf("\n");
    return 0;
}
