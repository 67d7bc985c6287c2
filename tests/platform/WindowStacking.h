#pragma once
#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QRect>

#include "QtTestSupport.h"
#include "XvfbServer.h"

// What the X server says of the order windows lie in and of the keyboard,
// whether or not a window manager frames them, and a window manager for the
// time of a scope. Without one the root's children are the program's own
// windows; with one they are the manager's frames, each holding a window of
// the program.

namespace windowstacking
{
inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

inline xcb_window_t Root(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

inline std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t window)
{
    std::vector<xcb_window_t> children;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return children;
    const xcb_window_t* list = xcb_query_tree_children(tree);
    children.assign(list, list + xcb_query_tree_children_length(tree));
    free(tree);
    return children;
}

inline xcb_window_t Parent(xcb_connection_t* c, xcb_window_t window)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    free(tree);
    return parent;
}

// Whether a window manager manages the window (it carries WM_STATE).
inline bool Managed(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t state = InternAtom(c, "WM_STATE");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    const bool managed = reply && reply->type != XCB_ATOM_NONE;
    free(reply);
    return managed;
}

// The program's window that a child of the root holds: itself without a
// window manager, the managed window inside a manager's frame.
inline xcb_window_t ClientOf(xcb_connection_t* c, xcb_window_t top)
{
    if (Managed(c, top))
        return top;
    std::vector<xcb_window_t> look = Children(c, top);
    for (size_t k = 0; k < look.size(); ++k)
    {
        if (Managed(c, look[k]))
            return look[k];
        for (xcb_window_t child : Children(c, look[k]))
            look.push_back(child);
    }
    return top;
}

struct SStacked
{
    xcb_window_t top = XCB_WINDOW_NONE;    // the root's child
    xcb_window_t client = XCB_WINDOW_NONE; // the program's window
    bool menu = false;                     // bypasses a window manager
};

// The windows on screen now, bottom to top, as the root lists its children.
inline std::vector<SStacked> Stacked(xcb_connection_t* c)
{
    std::vector<SStacked> shown;
    for (xcb_window_t top : Children(c, Root(c)))
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            shown.push_back({top, ClientOf(c, top), attributes->override_redirect != 0});
        free(attributes);
    }
    return shown;
}

// The program's windows on screen now, menus left out, bottom to top.
inline std::vector<xcb_window_t> StackedClients(xcb_connection_t* c)
{
    std::vector<xcb_window_t> clients;
    for (const SStacked& s : Stacked(c))
        if (!s.menu)
            clients.push_back(s.client);
    return clients;
}

// The topmost window on screen that is not a menu; none when none shows.
inline xcb_window_t TopClient(xcb_connection_t* c)
{
    const std::vector<xcb_window_t> clients = StackedClients(c);
    return clients.empty() ? xcb_window_t(XCB_WINDOW_NONE) : clients.back();
}

// Where the window lies on the screen.
inline QRect ScreenPlace(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return {};
    QRect place(0, 0, geometry->width, geometry->height);
    free(geometry);
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, Root(c), 0, 0), nullptr);
    if (!at)
        return {};
    place.moveTopLeft(QPoint(at->dst_x, at->dst_y));
    free(at);
    return place;
}

// The program's windows on screen now, menus left out.
inline std::set<xcb_window_t> ClientSet(xcb_connection_t* c)
{
    const std::vector<xcb_window_t> clients = StackedClients(c);
    return std::set<xcb_window_t>(clients.begin(), clients.end());
}

// A window of the program's that was not on screen before, at least that
// tall (a pane, a prompt, a dialog; not a tooltip); none while none shows.
inline xcb_window_t NewClient(xcb_connection_t* c, const std::set<xcb_window_t>& before, int least = 100)
{
    for (xcb_window_t client : StackedClients(c))
        if (!before.count(client) && ScreenPlace(c, client).height() >= least)
            return client;
    return XCB_WINDOW_NONE;
}

// The program's shown window whose title holds the text; none when none.
inline xcb_window_t ClientNamed(xcb_connection_t* c, const std::string& title)
{
    for (xcb_window_t client : StackedClients(c))
        if (WindowName(c, client).find(title) != std::string::npos)
            return client;
    return XCB_WINDOW_NONE;
}

// Whether the keyboard goes to the window (or to a window inside it).
inline bool HasFocus(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    free(reply);
    const xcb_window_t root = Root(c);
    while (focus != XCB_WINDOW_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus != root)
    {
        if (focus == window)
            return true;
        focus = Parent(c, focus);
    }
    return false;
}

// The windows on screen, bottom to top, one a line: id, title, place and
// whether it has the keyboard (for a failure's message).
inline std::string StackingReport(xcb_connection_t* c)
{
    std::string report = "\nthe windows, bottom to top:";
    for (const SStacked& s : Stacked(c))
    {
        const QRect place = ScreenPlace(c, s.client);
        report += "\n  " + std::to_string(s.client) + (s.menu ? " (menu)" : "") + " '" + WindowName(c, s.client) + "' " +
                  std::to_string(place.x()) + "," + std::to_string(place.y()) + " " + std::to_string(place.width()) +
                  "x" + std::to_string(place.height()) + (HasFocus(c, s.client) ? " with the keyboard" : "");
    }
    return report;
}

// A window manager on the display from construction to destruction. The
// checks that want one start it before the program, so that it manages
// every window the program makes. Its settings and cache go to a folder of
// its own, never the user's.
class COpenbox
{
public:
    explicit COpenbox(const std::string& display)
    {
        if (!OnPath("openbox"))
        {
            m_csError = "openbox is not installed (tools/bootstrap.sh installs it)";
            return;
        }
        m_Home = std::filesystem::temp_directory_path() / ("pigmora-openbox-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Home);
        m_nPid = fork();
        if (m_nPid == 0)
        {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", m_Home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (m_Home / "config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (m_Home / "cache").c_str(), 1);
            setenv("XDG_DATA_HOME", (m_Home / "data").c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_nPid < 0)
        {
            m_csError = "openbox could not be started";
            return;
        }
        XcbConnection connection = ConnectToX(display);
        if (xcb_connection_has_error(connection.get()) || !WaitUntil([&] { return Running(connection.get()); }))
            m_csError = "openbox did not take the display";
    }
    ~COpenbox()
    {
        if (m_nPid > 0)
        {
            kill(m_nPid, SIGTERM);
            int status = 0;
            if (!WaitUntil([&] { return waitpid(m_nPid, &status, WNOHANG) == m_nPid; }, 10000))
            {
                kill(m_nPid, SIGKILL);
                waitpid(m_nPid, nullptr, 0);
            }
        }
        std::error_code error;
        if (!m_Home.empty())
            std::filesystem::remove_all(m_Home, error);
    }
    COpenbox(const COpenbox&) = delete;
    COpenbox& operator=(const COpenbox&) = delete;

    // Empty once the manager runs; else what went wrong.
    const std::string& Error() const { return m_csError; }

private:
    // A manager that runs names its check window on the root, and the
    // window names itself.
    bool Running(xcb_connection_t* c) const
    {
        if (waitpid(m_nPid, nullptr, WNOHANG) == m_nPid)
            return false;
        const xcb_atom_t check = InternAtom(c, "_NET_SUPPORTING_WM_CHECK");
        const auto named = [&](xcb_window_t on)
        {
            xcb_get_property_reply_t* reply =
                xcb_get_property_reply(c, xcb_get_property(c, 0, on, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            xcb_window_t window = XCB_WINDOW_NONE;
            if (reply && xcb_get_property_value_length(reply) == 4)
                std::memcpy(&window, xcb_get_property_value(reply), 4);
            free(reply);
            return window;
        };
        const xcb_window_t window = named(Root(c));
        return window != XCB_WINDOW_NONE && named(window) == window;
    }

    pid_t m_nPid = -1;
    std::filesystem::path m_Home;
    std::string m_csError;
};
} // namespace windowstacking
