#pragma once
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include "QtTestSupport.h"

// What the X server says of windows, asked through a connection of our own.
inline xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The close request a window manager sends for a window's close button.
inline void SendCloseRequest(xcb_connection_t* c, xcb_window_t window)
{
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = Atom(c, "WM_PROTOCOLS");
    close.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    xcb_flush(c);
}

// The mapped top-level window of that name (or whose name holds it), or
// none. Windows that come and go meanwhile, as the splash screen does, only
// fail their own questions.
inline xcb_window_t FindWindow(xcb_connection_t* c, xcb_window_t root, const std::string& name,
                        bool holding = false)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return XCB_WINDOW_NONE;
    xcb_window_t found = XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int k = 0; k < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++k)
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[k]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (viewable)
        {
            const std::string title = WindowName(c, children[k]);
            if (holding ? title.find(name) != std::string::npos : title == name)
                found = children[k];
        }
    }
    free(tree);
    return found;
}

// The lines of the program's test log (PIGMORA_TEST_LOG); none when it has
// written none.
// The program's lines as far as it has written them whole: read while the
// program writes, a file can end part way through a line, and the part
// would read as a line of other numbers.
inline std::vector<std::string> TestLogLines(const std::filesystem::path& log)
{
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
    {
        if (in.eof())
            break; // no line end: still being written
        lines.push_back(line);
    }
    return lines;
}

// The last lines of the program's test log, each on a line of its own
// after a line end, to tell in a failure's message what it did last.
inline std::string TestLogTail(const std::filesystem::path& log, size_t count = 30)
{
    const std::vector<std::string> lines = TestLogLines(log);
    std::string tail;
    for (size_t k = lines.size() > count ? lines.size() - count : 0; k < lines.size(); ++k)
        tail += "\n" + lines[k].substr(0, 200);
    return tail;
}

// Where the program last said its main window's content lies in the
// top-level window: below the menu bar, whatever the fonts make its height.
inline std::optional<QRect> LoggedContent(const std::filesystem::path& log)
{
    std::optional<QRect> content;
    for (const std::string& line : TestLogLines(log))
    {
        std::istringstream words(line);
        std::string word;
        int x = 0, y = 0, w = 0, h = 0;
        if (words >> word && word == "content" && words >> x >> y >> w >> h)
            content = QRect(x, y, w, h);
    }
    return content;
}

// The window's place on the screen, as the server holds it.
inline QRect Geometry(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return {};
    const QRect place(geometry->x, geometry->y, geometry->width, geometry->height);
    free(geometry);
    return place;
}

// The top-level windows on screen now, in stacking order; with
// `withMenus` false, menus and other windows that bypass a window manager
// are left out.
inline std::vector<xcb_window_t> ViewableTopWindows(xcb_connection_t* c, bool withMenus = true)
{
    std::vector<xcb_window_t> shown;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return shown;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int k = 0; k < xcb_query_tree_children_length(tree); ++k)
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[k]), nullptr);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            (withMenus || !attributes->override_redirect))
            shown.push_back(children[k]);
        free(attributes);
    }
    free(tree);
    return shown;
}

// The top-level windows that show now, menus left out.
inline std::set<xcb_window_t> ShownWindows(xcb_connection_t* c)
{
    const std::vector<xcb_window_t> shown = ViewableTopWindows(c, false);
    return std::set<xcb_window_t>(shown.begin(), shown.end());
}

inline bool Shown(xcb_connection_t* c, xcb_window_t window)
{
    return ShownWindows(c).count(window) != 0;
}

// A window at least that large that shows and was not shown before; none
// when none comes in time.
inline xcb_window_t NewWindow(xcb_connection_t* c, const std::set<xcb_window_t>& before, QSize least)
{
    xcb_window_t found = XCB_WINDOW_NONE;
    (void)WaitUntil(
        [&]
        {
            for (xcb_window_t window : ShownWindows(c))
            {
                const QRect place = Geometry(c, window);
                if (!before.count(window) && place.width() >= least.width() && place.height() >= least.height())
                    found = window;
            }
            return found != XCB_WINDOW_NONE;
        });
    return found;
}

// Whether a window that bypasses a window manager (a menu) is on screen
// over part of the area, or over the point.
inline bool MenuCovers(xcb_connection_t* c, const QRect& area)
{
    for (const xcb_window_t window : ViewableTopWindows(c))
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool menu = attributes && attributes->override_redirect;
        free(attributes);
        if (menu && Geometry(c, window).intersects(area))
            return true;
    }
    return false;
}

inline bool MenuShowsAt(xcb_connection_t* c, QPoint point)
{
    return MenuCovers(c, QRect(point, QSize(1, 1)));
}

// Whether a window a window manager would place (a pane's), other than
// `except`, lies over the screen's area now; menus and tooltips are left out.
inline bool PaneWindowOver(xcb_connection_t* c, const QRect& area, xcb_window_t except)
{
    for (const xcb_window_t window : ViewableTopWindows(c, false))
        if (window != except && Geometry(c, window).intersects(area))
            return true;
    return false;
}

// The tallest shown top-level window but the painting's (the panes' windows
// carry no title of their own to look for), narrower than `widest` (the
// splash screen, which may still be up, is wider than a dialog). None when
// none is taller than `least` (the progress and busy panes' windows are low
// strips). Menus are never panes: the menu whose item opened the pane stays
// on the screen, taller than most panes, until a busy program takes the
// click that closes it.
inline xcb_window_t TallestPaneWindow(xcb_connection_t* c, int least, int widest, xcb_window_t except)
{
    xcb_window_t found = XCB_WINDOW_NONE;
    int tallest = least;
    for (const xcb_window_t window : ViewableTopWindows(c, false))
    {
        if (window == except)
            continue;
        const QRect place = Geometry(c, window);
        if (place.height() > tallest && place.width() < widest)
        {
            tallest = place.height();
            found = window;
        }
    }
    return found;
}

// The program driven as a person drives it, on an X server of its own with a
// home of its own: the pointer and keys come from xdotool; the windows are
// found and their pictures taken through a connection of the test's own,
// which, unlike a program that ends at the first error, outlives windows
// that vanish while it looks (the splash screen).
//
// Points and pictures of the main window are its content's (below the menu
// bar): the program's test log tells where the content lies, so that a
// test's coordinates hold whatever the bar's height.
class CPigmoraSession
{
public:
    // Starts the program on the files; false when the server or the program
    // cannot start. The home is new unless `keepHome` (a start after the one
    // before ended); `prepare` may put files into it first.
    bool Start(const std::vector<std::string>& files, bool keepHome = false,
               const std::function<void(const std::filesystem::path&)>& prepare = {})
    {
        if (!OnPath("xdotool") || m_Server.Display().empty())
            return false;
        if (!m_Connection)
            m_Connection = ConnectToX(m_Server.Display());
        if (xcb_connection_has_error(m_Connection.get()))
            return false;
        if (!keepHome)
        {
            m_Home = std::filesystem::temp_directory_path() / ("pigmora-session-" + std::to_string(getpid()));
            std::filesystem::remove_all(m_Home);
            std::filesystem::create_directories(m_Home / "tmp");
        }
        std::filesystem::remove(Log());
        if (prepare)
            prepare(m_Home);
        m_nProgram = fork();
        if (m_nProgram < 0)
            return false;
        if (m_nProgram == 0)
        {
            setenv("DISPLAY", m_Server.Display().c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
            setenv("HOME", m_Home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (m_Home / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (m_Home / "data").c_str(), 1);
            setenv("TMPDIR", (m_Home / "tmp").c_str(), 1);
            setenv("PIGMORA_TEST_LOG", Log().c_str(), 1);
            if (m_fCaptureErrors)
                (void)!freopen(ErrorOutput().c_str(), "w", stderr);
            std::vector<char*> argv{const_cast<char*>(m_csExecutable.c_str())};
            for (const std::string& file : files)
                argv.push_back(const_cast<char*>(file.c_str()));
            argv.push_back(nullptr);
            execv(m_csExecutable.c_str(), argv.data());
            _exit(127);
        }
        return true;
    }
    ~CPigmoraSession()
    {
        // What the program did last tells a failure's story; its home goes.
        if (::testing::Test::HasFailure() && std::filesystem::exists(Log()))
            std::fprintf(stderr, "the end of the program's test log:%s\n", TestLogTail(Log(), 40).c_str());
        if (::testing::Test::HasFailure())
            ReportScreen();
        if (m_nProgram > 0)
        {
            kill(m_nProgram, SIGKILL);
            waitpid(m_nProgram, nullptr, 0);
        }
        std::error_code error;
        std::filesystem::remove_all(m_Home, error);
    }
    // The windows on screen, and the screen's picture, when a check failed:
    // a box the program put up, a dialog still open or a popup left over
    // tells one failure from another where the log says nothing. The
    // picture lands in failed-checks/ of the working folder (the build's).
    void ReportScreen() const
    {
        xcb_connection_t* c = m_Connection.get();
        if (!c || xcb_connection_has_error(c))
            return;
        std::string shown;
        for (const xcb_window_t window : ViewableTopWindows(c))
        {
            const QRect place = Geometry(c, window);
            shown += "\n  " + std::to_string(window) + " at " + std::to_string(place.x()) + "," +
                     std::to_string(place.y()) + " " + std::to_string(place.width()) + "x" +
                     std::to_string(place.height()) + " \"" + WindowName(c, window) + "\"";
        }
        std::fprintf(stderr, "the windows on screen, bottom to top:%s\n", shown.c_str());
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const QImage shot = CaptureArea(screen->root, QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (shot.isNull() || !test)
            return;
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::current_path(error) / "failed-checks";
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path picture =
            folder / (std::string(test->test_suite_name()) + "." + test->name() + ".png");
        if (shot.save(QString::fromStdString(picture.string()), "PNG"))
            std::fprintf(stderr, "the screen's picture: %s\n", picture.c_str());
    }
    // Asks the window to close as a window manager's close button does, and
    // waits for the program to end: its exit status, or -1 when it did not
    // end in time.
    int Close(xcb_window_t window)
    {
        SendCloseRequest(m_Connection.get(), window);
        int status = -1;
        if (!WaitUntil([&] { return waitpid(m_nProgram, &status, WNOHANG) == m_nProgram; }, kXvfbPatienceMs, 50))
            return -1;
        m_nProgram = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Asks the window to close when its painting has unsaved changes: the
    // save prompt that shows (the tallest pane window) is given the
    // keyboard, as a window manager gives a new dialog, and the key (n:
    // don't save, Escape: cancel). True once the prompt has gone with the
    // answer; false when no prompt shows or it stays.
    bool AnswerClose(xcb_window_t window, const char* key)
    {
        SendCloseRequest(m_Connection.get(), window);
        return AnswerSavePrompt(window, key);
    }
    // The save prompt something else brought up over the window (a menu's
    // quit, a key) answered with the key, as AnswerClose answers it.
    bool AnswerSavePrompt(xcb_window_t window, const char* key)
    {
        constexpr int kTallerThanAStrip = 120;
        constexpr int kNarrowerThanTheSplash = 440;
        const auto prompt = [&]
        { return TallestPaneWindow(m_Connection.get(), kTallerThanAStrip, kNarrowerThanTheSplash, window); };
        xcb_window_t shown = XCB_WINDOW_NONE;
        if (!WaitUntil([&] { return (shown = prompt()) != XCB_WINDOW_NONE; }))
            return false;
        const std::string id = std::to_string(shown);
        if (!Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key " + key))
            return false;
        return WaitUntil([&] { return prompt() != shown; });
    }
    // Waits for the program to end: its exit status, or -1 when it did not
    // end in time.
    int WaitForEnd()
    {
        int status = -1;
        if (!WaitUntil([&] { return waitpid(m_nProgram, &status, WNOHANG) == m_nProgram; }, kXvfbPatienceMs, 50))
            return -1;
        m_nProgram = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The close answered with the key, and the end it leads to.
    int CloseAnswering(xcb_window_t window, const char* key)
    {
        return AnswerClose(window, key) ? WaitForEnd() : -1;
    }
    // Sends the program the signal and waits for it to end.
    int Terminate(int signal)
    {
        if (m_nProgram <= 0 || kill(m_nProgram, signal) != 0)
            return -1;
        return WaitForEnd();
    }
    // The session's home.
    const std::filesystem::path& Home() const { return m_Home; }
    // The preferences file of the session's home.
    std::filesystem::path PreferencesFile() const { return m_Home / "config" / "Pigmora" / "Pigmora4.prs"; }
    // A command run against the session's display: true when it succeeded.
    // A command for the display. Keys are typed as a person types them, into
    // the window that has the keyboard, and never with xdotool's --window:
    // that sends each key through the server's own input while the window
    // has the focus and as a bare event once it has not, so a key that opens
    // a dialog has its release never reach the server, which then holds the
    // key down and drops its next press.
    bool Run(const std::string& command) const
    {
        if (command.find("key --window") != std::string::npos || command.find("type --window") != std::string::npos ||
            command.find("keydown --window") != std::string::npos || command.find("keyup --window") != std::string::npos)
        {
            ADD_FAILURE() << "keys with --window can stay held down in the X server: " << command;
            return false;
        }
        const std::string line =
            "DISPLAY=" + m_Server.Display() + " " + command + " >/dev/null 2>&1";
        const int status = std::system(line.c_str());
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The visible window whose title holds the text, once it shows; none
    // when it does not, or the program ended first.
    xcb_window_t FindWindow(const std::string& title) const
    {
        xcb_connection_t* c = m_Connection.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_window_t window = XCB_WINDOW_NONE;
        (void)WaitUntil(
            [&]
            {
                window = ::FindWindow(c, root, title, true);
                return window != XCB_WINDOW_NONE ||
                       waitpid(m_nProgram, nullptr, WNOHANG) == m_nProgram;
            },
            kXvfbPatienceMs, 100);
        // The window is the painter's once its menu bar is in: a test that
        // measured it before would find it growing under its hands.
        if (window != XCB_WINDOW_NONE)
            (void)WaitForMenuBar(window);
        return window;
    }
    // Waits until the menu bar has been filled and the window has grown by
    // it, the content lying below the bar: false when that does not come in
    // time.
    bool WaitForMenuBar(xcb_window_t window) const
    {
        return WaitUntil(
            [&]
            {
                const std::optional<QRect> content = LoggedContent(Log());
                const QSize whole = WindowSize(window);
                if (!content || content->y() <= 0 || content->bottom() != whole.height() - 1)
                    return false;
                // The splash lies over the window until the interface is
                // whole: a click or drop before then meets the splash.
                const std::vector<std::string> lines = TestLogLines(Log());
                return std::find(lines.begin(), lines.end(), "interface ready") != lines.end();
            },
            kXvfbPatienceMs, 20);
    }
    // The program's test log.
    std::filesystem::path Log() const { return m_Home / "test.log"; }
    // Where the program's error output goes when the test keeps it (set
    // before Start).
    std::filesystem::path ErrorOutput() const { return m_Home / "stderr.log"; }
    bool m_fCaptureErrors = false;
    // The content's place in the window, once the program has told one
    // that fills the window below its top (as the server holds the window's
    // size); the last one told, or none, when that does not come in time.
    QRect Content(xcb_window_t window) const
    {
        std::optional<QRect> content;
        (void)WaitUntil(
            [&]
            {
                content = LoggedContent(Log());
                const QSize whole = WindowSize(window);
                return content && !whole.isEmpty() && content->right() == whole.width() - 1 &&
                       content->bottom() == whole.height() - 1;
            },
            kXvfbPatienceMs, 20);
        return content.value_or(QRect());
    }
    // The top-level window's size as the server holds it, the menu bar
    // included.
    QSize WindowSize(xcb_window_t window) const
    {
        xcb_connection_t* c = m_Connection.get();
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        if (!geometry)
            return {};
        const QSize size(geometry->width, geometry->height);
        free(geometry);
        return size;
    }
    // The content's size.
    QSize Size(xcb_window_t window) const { return Content(window).size(); }
    // The xdotool words that move the pointer to a point of the content.
    std::string MoveTo(xcb_window_t window, int x, int y) const
    {
        const QPoint at = Content(window).topLeft() + QPoint(x, y);
        return "mousemove --window " + std::to_string(window) + " " + std::to_string(at.x()) + " " +
               std::to_string(at.y());
    }
    // Gives the content the size, as a person resizing the window does:
    // true when xdotool did it.
    bool ResizeContent(xcb_window_t window, QSize size) const
    {
        const QRect content = Content(window);
        const QSize whole = WindowSize(window);
        return Run("xdotool windowsize " + std::to_string(window) + " " +
                   std::to_string(size.width() + whole.width() - content.width()) + " " +
                   std::to_string(size.height() + whole.height() - content.height()));
    }
    // The content's picture now; null when the server gives none.
    QImage Capture(xcb_window_t window) const
    {
        const QRect content = Content(window);
        if (content.isEmpty())
            return {};
        return CaptureArea(window, content);
    }
    // A part of the top-level window's picture (its menu bar, say), in the
    // window's pixels; null when the server gives none.
    QImage CaptureArea(xcb_window_t window, const QRect& area) const
    {
        xcb_connection_t* c = m_Connection.get();
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr);
        if (!image)
            return {};
        QImage shot;
        // 24-bit colour in 32-bit pixels, rows unpadded.
        if (xcb_get_image_data_length(image) == area.width() * area.height() * 4)
        {
            shot = QImage(area.size(), QImage::Format_RGB32);
            const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
            for (int y = 0; y < area.height(); ++y)
                for (int x = 0; x < area.width(); ++x)
                    shot.setPixel(x, y, 0xFF000000u | pixels[y * area.width() + x]);
        }
        free(image);
        return shot;
    }

    // --- The menu bar ---
    // The item of the bar titled so, in the top-level window's pixels, once
    // the program has told it; empty when it does not in time.
    QRect BarItem(const std::string& title) const
    {
        QRect item;
        (void)WaitUntil(
            [&]
            {
                item = QRect();
                for (const std::string& line : TestLogLines(Log()))
                {
                    std::istringstream words(line);
                    std::string word, rest;
                    int x = 0, y = 0, w = 0, h = 0;
                    if (!(words >> word))
                        continue;
                    // A new list of the bar's items replaces the one before.
                    if (word == "menubar")
                        item = QRect();
                    else if (word == "baritem" && words >> x >> y >> w >> h && std::getline(words >> std::ws, rest) &&
                             rest == title)
                        item = QRect(x, y, w, h);
                }
                return !item.isEmpty();
            },
            kXvfbPatienceMs, 20);
        return item;
    }
    // Clicks the bar's item titled so: true when it is there and xdotool
    // clicked it.
    bool ClickBarItem(xcb_window_t window, const std::string& title) const
    {
        const QRect item = BarItem(title);
        return !item.isEmpty() && Run("xdotool mousemove --window " + std::to_string(window) + " " +
                                      std::to_string(item.center().x()) + " " + std::to_string(item.center().y()) +
                                      " click 1");
    }
    // An item of an open menu: its place on the screen and how the menu
    // manager left it.
    struct SMenuItem
    {
        QRect place;
        bool enabled = false;
        bool ticked = false;
        // The key text shown beside it, if any.
        std::string keyText;
    };
    // The menus open now, as the log tells, the last opened last: each its
    // id and items by title.
    struct SOpenMenu
    {
        long id = 0;
        std::vector<std::pair<std::string, SMenuItem>> items;
    };
    std::vector<SOpenMenu> OpenMenus() const
    {
        std::vector<SOpenMenu> open;
        for (const std::string& line : TestLogLines(Log()))
        {
            std::istringstream words(line);
            std::string word;
            if (!(words >> word))
                continue;
            long id = 0;
            if (word == "menu" && words >> id)
                open.push_back({id, {}});
            else if (word == "menuclosed" && words >> id)
            {
                for (auto k = open.rbegin(); k != open.rend(); ++k)
                    if (k->id == id)
                    {
                        open.erase(std::next(k).base());
                        break;
                    }
            }
            else if (word == "menukey" && !open.empty() && !open.back().items.empty())
                std::getline(words >> std::ws, open.back().items.back().second.keyText);
            else if (word == "menuitem" && !open.empty())
            {
                SMenuItem item;
                int x = 0, y = 0, w = 0, h = 0, enabled = 0, ticked = 0;
                std::string title;
                if (words >> x >> y >> w >> h >> enabled >> ticked && std::getline(words >> std::ws, title))
                    open.back().items.push_back({title, {QRect(x, y, w, h), enabled != 0, ticked != 0, {}}});
            }
        }
        return open;
    }
    // The item titled so of the open menus (the last opened first), once
    // one shows it; none when none does in time.
    std::optional<SMenuItem> OpenMenuItem(const std::string& title) const
    {
        std::optional<SMenuItem> found;
        (void)WaitUntil(
            [&]
            {
                const std::vector<SOpenMenu> open = OpenMenus();
                for (auto menu = open.rbegin(); menu != open.rend() && !found; ++menu)
                    for (const auto& [name, item] : menu->items)
                        if (name == title)
                        {
                            found = item;
                            break;
                        }
                return found.has_value();
            },
            kXvfbPatienceMs, 20);
        return found;
    }
    // Clicks the item of an open menu titled so: true when it is there and
    // xdotool clicked it. The menu logs its items as Qt shows it, before the
    // server maps its window; a click before that lands on what lies below.
    // An enabled item's click is over once the program has told its menu
    // closed (or a submenu opened) and the menu's window has left the
    // screen: until then the menu holds the pointer, and a busy program's
    // menu takes the next click (on the menu bar, say) and drops it.
    bool ClickMenuItem(const std::string& title) const
    {
        const std::optional<SMenuItem> item = OpenMenuItem(title);
        if (!item || !WaitUntil([&] { return MenuShowsAt(m_Connection.get(), item->place.center()); }))
            return false;
        const std::vector<SOpenMenu> open = OpenMenus();
        const size_t mark = TestLogLines(Log()).size();
        if (!Run("xdotool mousemove " + std::to_string(item->place.center().x()) + " " +
                 std::to_string(item->place.center().y()) + " click 1"))
            return false;
        if (!item->enabled || open.empty())
            return true;
        const std::string closed = "menuclosed " + std::to_string(open.back().id);
        bool submenu = false;
        (void)WaitUntil(
            [&]
            {
                const std::vector<std::string> lines = TestLogLines(Log());
                for (size_t k = mark; k < lines.size(); ++k)
                {
                    if (lines[k] == closed)
                        return true;
                    if (lines[k].rfind("menu ", 0) == 0)
                        return submenu = true;
                }
                return false;
            },
            kXvfbPatienceMs, 20);
        if (!submenu)
            (void)WaitUntil([&] { return !MenuShowsAt(m_Connection.get(), item->place.center()); });
        return true;
    }
    // The commands the program ran, in order, as it logged them.
    std::vector<uint32_t> Commands() const
    {
        std::vector<uint32_t> commands;
        for (const std::string& line : TestLogLines(Log()))
            if (line.rfind("command 0x", 0) == 0)
                commands.push_back(uint32_t(std::stoul(line.substr(10), nullptr, 16)));
        return commands;
    }
    // How many times the program has run the command so far.
    size_t CommandCount(uint32_t command) const
    {
        const std::vector<uint32_t> commands = Commands();
        return size_t(std::count(commands.begin(), commands.end(), command));
    }
    // Picks the Tools menu's item, rests the pointer with `rest` (an xdotool
    // line) and waits until the tool's command has run once more than it
    // had: false when a step fails or the command does not come.
    bool ChooseTool(xcb_window_t window, const std::string& item, uint32_t command,
                    const std::string& rest) const
    {
        const size_t before = CommandCount(command);
        return ClickBarItem(window, "Tools") && ClickMenuItem(item) && Run(rest) &&
               WaitUntil([&] { return CommandCount(command) > before; });
    }

    // The cursor the program chose last for the pointer (its log's "cursor"
    // lines), looking only from the log's line `after` on: the system arrow
    // it starts with (-1) when it chose none there.
    int ChosenCursor(size_t after = 0) const
    {
        int chosen = -1;
        const std::vector<std::string> lines = TestLogLines(Log());
        for (size_t k = after; k < lines.size(); ++k)
            if (lines[k].rfind("cursor ", 0) == 0)
                chosen = std::stoi(lines[k].substr(7));
        return chosen;
    }
    // Waits until the cursor chosen last from the log's line `after` on
    // passes the check: false when it does not in time.
    bool WaitForCursor(size_t after, const std::function<bool(int)>& check) const
    {
        return WaitUntil([&] { return check(ChosenCursor(after)); }, kXvfbPatienceMs, 20);
    }
    // Moves the pointer away from the windows (`away`, an xdotool line) at
    // the end of a drag, and waits until the program has taken it in. The
    // drag must end on the canvas in sight (under no pane), where the
    // program shows a cursor of its own once the pointer rests: waited for
    // first, whenever it was chosen (a drag that began with the outline
    // already up, as after a drag on the tool pod, chooses none anew), and
    // the arrow is then awaited among the lines told after the move, so that
    // it is the leaving's. The program takes its outline or cursor picture
    // off the canvas only at its next beat, which under load can come after
    // a quiet while. False when a step fails or does not come.
    bool LeaveAfterDrag(const std::string& away) const
    {
        if (!WaitForCursor(0, [](int id) { return id != -1; }))
            return false;
        const size_t leaving = TestLogLines(Log()).size();
        return Run(away) && WaitUntil(
                                [&]
                                {
                                    const std::vector<std::string> lines = TestLogLines(Log());
                                    for (size_t k = lines.size(); k-- > leaving;)
                                        if (lines[k].rfind("cursor ", 0) == 0)
                                            return std::stoi(lines[k].substr(7)) == -1;
                                    return false;
                                },
                                kXvfbPatienceMs, 20);
    }

    // The picture once it has stopped changing: two captures alike in a row,
    // and, when given, the check passing; the last capture when that does
    // not come in time.
    QImage Settled(xcb_window_t window, const std::function<bool(const QImage&)>& check = {}) const
    {
        QImage last = Capture(window), now;
        (void)WaitUntil(
            [&]
            {
                now = Capture(window);
                const bool settled = !now.isNull() && now == last && (!check || check(now));
                last = now;
                return settled;
            },
            kXvfbPatienceMs, 100);
        return last;
    }

    // The test's own connection to the session's server.
    xcb_connection_t* Connection() const { return m_Connection.get(); }
    // The session's display (":N"), for other clients of the test's own.
    const std::string& Display() const { return m_Server.Display(); }

    std::filesystem::path m_Home;
    // The program started: the one built, or a copy beside resources of the
    // test's own.
    std::string m_csExecutable = PIGMORA_EXECUTABLE;

private:
    CXvfb m_Server{"1440x900x24"};
    XcbConnection m_Connection{nullptr, xcb_disconnect};
    pid_t m_nProgram = -1;
};

// A pane's window and where it lies on the screen.
struct SPane
{
    xcb_window_t window = XCB_WINDOW_NONE;
    QRect place;
};

// The pane's window beside the painting's: the tallest shown one taller than
// `least` and narrower than `widest` (see TallestPaneWindow), waited for up
// to `patience` milliseconds. None when none shows.
inline SPane FindPane(CPigmoraSession& session, xcb_window_t main, int least = 200, int widest = 600,
                      int patience = kXvfbPatienceMs)
{
    SPane pane;
    (void)WaitUntil(
        [&]
        {
            pane.window = TallestPaneWindow(session.Connection(), least, widest, main);
            return pane.window != XCB_WINDOW_NONE;
        },
        patience, 100);
    if (pane.window != XCB_WINDOW_NONE)
        pane.place = Geometry(session.Connection(), pane.window);
    return pane;
}

// The lines the program's test log holds so far: a mark to read on from.
inline size_t LogSize(const CPigmoraSession& session)
{
    return TestLogLines(session.Log()).size();
}

// Where the program last told a palette window's drag by the pointer ended
// (its window's content on the screen), since the log's line `after`, once
// it has: none when it does not in time. A busy program takes the release
// late, and a window that looks still meanwhile is not yet where it stays.
inline std::optional<QRect> PaletteDragEnd(const CPigmoraSession& session, size_t after)
{
    std::optional<QRect> ended;
    (void)WaitUntil(
        [&]
        {
            const std::vector<std::string> lines = TestLogLines(session.Log());
            for (size_t k = after; k < lines.size(); ++k)
            {
                std::istringstream words(lines[k]);
                std::string word;
                int x = 0, y = 0, w = 0, h = 0;
                if (words >> word && word == "palettedrag" && words >> x >> y >> w >> h)
                    ended = QRect(x, y, w, h);
            }
            return ended.has_value();
        },
        kXvfbPatienceMs, 50);
    return ended;
}

// The buttons of the question of the id (as the log writes it) shown since
// the log's line `after`, each with its place on the screen; none when it
// does not show in time.
inline std::map<int, QRect> QuestionButtons(const CPigmoraSession& session, const std::string& question,
                                            size_t after = 0)
{
    std::map<int, QRect> buttons;
    (void)WaitUntil(
        [&]
        {
            const std::vector<std::string> lines = TestLogLines(session.Log());
            for (size_t k = after; k < lines.size(); ++k)
            {
                std::istringstream words(lines[k]);
                std::string word, id;
                if (!(words >> word >> id) || word != "question" || id != question)
                    continue;
                int button = 0, x = 0, y = 0, w = 0, h = 0;
                while (words >> button >> x >> y >> w >> h)
                    buttons[button] = QRect(x, y, w, h);
            }
            return !buttons.empty();
        },
        kXvfbPatienceMs, 50);
    return buttons;
}

// The question a start asks when the last run ended by a signal with the
// painting changed (0xB2D05FDF as the log writes an id), and its button that
// leaves the kept painting unopened.
inline constexpr const char* kRestartQuestion = "-1294966817";
inline constexpr int kRestartDontOpenButton = 124802;

// A click at a point of the pane's window, the pane brought over the
// painting first (no window manager raises it). A menu chosen just before
// can still be closing over the point: the click would go to it.
inline bool ClickInPane(CPigmoraSession& session, const SPane& pane, QPoint inPane)
{
    const QPoint at = pane.place.topLeft() + inPane;
    (void)WaitUntil([&] { return !MenuShowsAt(session.Connection(), at); });
    return session.Run("xdotool windowraise " + std::to_string(pane.window)) &&
           session.Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
}

// The largest part of `area` (in the content of the painting's window) that
// the pane's window leaves in sight: a capture of the painting's window
// shows nothing of what another window covers.
inline QRect UncoveredPart(CPigmoraSession& session, xcb_window_t window, const SPane& pane, const QRect& area)
{
    const QPoint content = Geometry(session.Connection(), window).topLeft() + session.Content(window).topLeft();
    const QRect covered = pane.place.translated(-content);
    if (!covered.intersects(area))
        return area;
    const QRect parts[] = {QRect(QPoint(area.left(), area.top()), QPoint(covered.left() - 1, area.bottom())),
                           QRect(QPoint(covered.right() + 1, area.top()), QPoint(area.right(), area.bottom())),
                           QRect(QPoint(area.left(), area.top()), QPoint(area.right(), covered.top() - 1)),
                           QRect(QPoint(area.left(), covered.bottom() + 1), QPoint(area.right(), area.bottom()))};
    QRect best;
    for (const QRect& part : parts)
        if (part.isValid() && part.width() * part.height() > best.width() * best.height())
            best = part;
    return best;
}

// The pane's whole picture once it stops changing (and passes the check),
// the pane brought over the painting first. A capture smaller than the pane
// (caught while its window changes) is never taken.
inline QImage PaneShot(CPigmoraSession& session, const SPane& pane,
                       const std::function<bool(const QImage&)>& check = {})
{
    (void)session.Run("xdotool windowraise " + std::to_string(pane.window));
    const QRect whole(QPoint(0, 0), pane.place.size());
    QImage last = session.CaptureArea(pane.window, whole), now;
    (void)WaitUntil(
        [&]
        {
            now = session.CaptureArea(pane.window, whole);
            const bool settled = now.size() == whole.size() && now == last && (!check || check(now));
            last = now;
            return settled;
        },
        10000, 100);
    return last;
}

// Paints a stroke across the middle of the painting and waits until the
// window shows it: the server may hand the program a request the test sends
// next (a close) before the input it made up for the stroke.
inline void StrokeAcrossThePainting(CPigmoraSession& session, xcb_window_t window)
{
    const QImage before = session.Settled(window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 550, 360) + " mousedown 1"));
    for (int step = 1; step <= 16; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 550 + 15 * step, 360 + 4 * step) + " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_NE(session.Settled(window, [&](const QImage& now) { return now != before; }), before)
        << "the stroke shows";
}
