#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QApplication>
#include <QImage>
#include <QRect>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "CImageCodecService.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CPaintingWorld.h"
#include "CQK3ProjectIO.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "QtTestSupport.h"
#include "gCFTypeList.h"

// The program itself, started as a user starts it, on an X server of its
// own: it shows its window with the first painting and ends when the window
// is asked to close.
namespace
{
xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

std::string WindowName(xcb_connection_t* c, xcb_window_t window)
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

// The mapped top-level window of that name (or whose name holds it), or
// none. Windows that come and go meanwhile, as the splash screen does, only
// fail their own questions.
xcb_window_t FindWindow(xcb_connection_t* c, xcb_window_t root, const std::string& name,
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

TEST(Pigmora, StartsShowsItsWindowAndEndsWhenItIsClosed)
{
    ASSERT_TRUE(OnPath("Xvfb")) << "Xvfb is part of the machine's packages";
    CXvfb server("1440x900x24");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";

    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0)
    {
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        execl(PIGMORA_EXECUTABLE, PIGMORA_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    auto ended = [&] { return waitpid(program, &status, WNOHANG) == program; };
    // Whatever happens, the program does not outlive the test.
    std::unique_ptr<void, std::function<void(void*)>> reaper(reinterpret_cast<void*>(1),
                                                              [&](void*)
                                                              {
                                                                  if (status == -1 && !ended())
                                                                  {
                                                                      kill(program, SIGKILL);
                                                                      waitpid(program, &status, 0);
                                                                  }
                                                              });

    const XcbConnection connection = ConnectToX(server.Display());
    xcb_connection_t* c = connection.get();
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ASSERT_NE(screen, nullptr);

    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return (window = FindWindow(c, screen->root, "Untitled")) != XCB_WINDOW_NONE || ended();
        }))
        << "no window titled Untitled, the first painting's name";
    ASSERT_NE(window, XCB_WINDOW_NONE) << "the program ended early, status " << status;

    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    ASSERT_NE(geometry, nullptr);
    const int x = geometry->x, y = geometry->y, width = geometry->width, height = geometry->height;
    free(geometry);
    // Nine tenths of a screen no larger than 1280 x 1024.
    EXPECT_EQ(width, 1296);
    EXPECT_EQ(height, 810);
    EXPECT_EQ(x, (1440 - 1296) / 2) << "centred";

    // The screen shows the window's own pixels: the painting, 1280 wide,
    // lies centred between two strips of the backdrop's grey, where the
    // bare screen is a pattern.
    constexpr uint32_t kBackground = 0x535353;
    auto allBackground = [&]
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(x), int16_t(y), uint16_t(width),
                             uint16_t(height), ~0u),
            nullptr);
        if (!image)
            return false;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        bool all = xcb_get_image_data_length(image) >= width * height * 4;
        for (int py = 0; all && py < height; py += 37)
            for (int px = 0; all && px < 3; ++px) // the painting's shadow falls on the rest
                all = (pixels[py * width + px] & 0xFFFFFF) == kBackground;
        // The paper is light.
        all = all && (pixels[(height / 2) * width + width / 2] & 0xFF) > 0xC0;
        free(image);
        return all;
    };
    EXPECT_TRUE(WaitUntil(allBackground)) << "the screenshot does not show the window";
    xcb_get_image_reply_t* corner = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, 8, 8, ~0u), nullptr);
    ASSERT_NE(corner, nullptr);
    bool cornerBackground = true;
    for (int k = 0; k < 64; ++k)
        cornerBackground = cornerBackground &&
                           (reinterpret_cast<const uint32_t*>(xcb_get_image_data(corner))[k] & 0xFFFFFF) == kBackground;
    free(corner);
    EXPECT_FALSE(cornerBackground) << "beside the window the screen shows something else";

    // The close request a window manager sends for the close button.
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = Atom(c, "WM_PROTOCOLS");
    close.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    xcb_flush(c);
    ASSERT_TRUE(WaitUntil(ended)) << "still running after the close request";
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
} // namespace

// The program driven as a person drives it, on an X server of its own with a
// home of its own: the pointer and keys come from xdotool; the windows are
// found and their pictures taken through a connection of the test's own,
// which, unlike a program that ends at the first error, outlives windows
// that vanish while it looks (the splash screen).
namespace
{
class CPigmoraSession
{
public:
    // Starts the program on the files; false when the server or the program
    // cannot start.
    bool Start(const std::vector<std::string>& files)
    {
        if (!OnPath("xdotool") || m_Server.Display().empty())
            return false;
        m_Connection = ConnectToX(m_Server.Display());
        if (xcb_connection_has_error(m_Connection.get()))
            return false;
        m_Home = std::filesystem::temp_directory_path() / ("pigmora-session-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_Home);
        std::filesystem::create_directories(m_Home / "tmp");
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
            std::vector<char*> argv{const_cast<char*>(PIGMORA_EXECUTABLE)};
            for (const std::string& file : files)
                argv.push_back(const_cast<char*>(file.c_str()));
            argv.push_back(nullptr);
            execv(PIGMORA_EXECUTABLE, argv.data());
            _exit(127);
        }
        return true;
    }
    ~CPigmoraSession()
    {
        if (m_nProgram > 0)
        {
            kill(m_nProgram, SIGKILL);
            waitpid(m_nProgram, nullptr, 0);
        }
        std::error_code error;
        std::filesystem::remove_all(m_Home, error);
    }
    // A command run against the session's display: true when it succeeded.
    bool Run(const std::string& command) const
    {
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
        return window;
    }
    // The window's size as the server holds it.
    QSize Size(xcb_window_t window) const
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
    // The window's picture now; null when the server gives none.
    QImage Capture(xcb_window_t window) const
    {
        const QSize size = Size(window);
        if (size.isEmpty())
            return {};
        xcb_connection_t* c = m_Connection.get();
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                              uint16_t(size.width()), uint16_t(size.height()), ~0u),
                                nullptr);
        if (!image)
            return {};
        QImage shot;
        // 24-bit colour in 32-bit pixels, rows unpadded.
        if (xcb_get_image_data_length(image) == size.width() * size.height() * 4)
        {
            shot = QImage(size, QImage::Format_RGB32);
            const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    shot.setPixel(x, y, 0xFF000000u | pixels[y * size.width() + x]);
        }
        free(image);
        return shot;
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

    std::filesystem::path m_Home;

private:
    CXvfb m_Server{"1440x900x24"};
    XcbConnection m_Connection{nullptr, xcb_disconnect};
    pid_t m_nProgram = -1;
};

int Channel(QRgb c, int shift)
{
    return int((c >> shift) & 0xFF);
}

// Differs in any channel by more than a trace of noise.
bool Differs(QRgb a, QRgb b)
{
    return std::abs(Channel(a, 16) - Channel(b, 16)) > 6 || std::abs(Channel(a, 8) - Channel(b, 8)) > 6 ||
           std::abs(Channel(a, 0) - Channel(b, 0)) > 6;
}

QRect ChangedArea(const QImage& before, const QImage& after)
{
    QRect area;
    for (int y = 0; y < before.height() && y < after.height(); ++y)
        for (int x = 0; x < before.width() && x < after.width(); ++x)
            if (Differs(before.pixel(x, y), after.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
    return area;
}
} // namespace

TEST(Pigmora, ADragPaintsTheStartColourAlongItsPathAndUndoGivesTheBlankPaintingBack)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "no window titled by the first painting's name";
    EXPECT_EQ(session.Size(window), QSize(1296, 810));
    const std::string id = std::to_string(window);

    // The blank painting: light paper 1280 wide, centred.
    const QImage before = session.Settled(window, [](const QImage& shot)
                                          { return Channel(shot.pixel(648, 405), 8) > 0xC0; });
    ASSERT_EQ(before.size(), QSize(1296, 810));
    EXPECT_GT(Channel(before.pixel(10, 405), 8), 0xC0) << "the painting reaches 8 pixels from the edge";
    EXPECT_LT(Channel(before.pixel(2, 405), 8), 0x80) << "the backdrop's grey beside the painting";

    ASSERT_TRUE(session.Run("xdotool mousemove --window " + id + " 300 300 mousedown 1"));
    for (int step = 1; step <= 20; ++step)
        ASSERT_TRUE(session.Run("xdotool mousemove --window " + id + " " +
                                std::to_string(300 + 15 * step) + " " +
                                std::to_string(300 + 5 * step)));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    const QImage after = session.Settled(window, [&](const QImage& shot) { return shot != before; });
    const QRect changed = ChangedArea(before, after);
    ASSERT_FALSE(changed.isEmpty()) << "the drag left no paint";
    // Paint along the path and nowhere else: within the brush's reach of it.
    EXPECT_TRUE(QRect(QPoint(300 - 40, 300 - 40), QPoint(600 + 40, 400 + 40)).contains(changed))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    // Away from both ends, where the stroke tapers and the smoothing lags,
    // most of the path's neighbourhood holds the start colour (198, 255, 0)
    // as the paper's light shows it; the bristles leave a few light streaks.
    auto paintLike = [](QRgb c)
    { return Channel(c, 16) > 150 && Channel(c, 16) < 245 && Channel(c, 8) > 200 && Channel(c, 0) < 100; };
    for (int k = 5; k <= 15; k += 2)
    {
        SCOPED_TRACE(k);
        int painted = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                painted += paintLike(after.pixel(300 + 15 * k + dx, 300 + 5 * k + dy));
        EXPECT_GT(painted, 81 * 6 / 10);
    }

    ASSERT_TRUE(session.Run("xdotool key --window " + id + " ctrl+z"));
    const QImage undone = session.Settled(window, [&](const QImage& shot) { return shot == before; });
    EXPECT_TRUE(undone == before) << "undo did not give the first picture back";
}

TEST(Pigmora, APaintingNamedAtTheStartShowsWithItsNameInTheTitle)
{
    CPigmoraSession session;
    // The painting: 400 x 300, a blue block in the middle of white paint.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-painting-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Harbour.ptg";
    {
        int argc = 1;
        QApplication application(argc, g_argv);
        CQtImageCodecService codecs;
        CScopedService<CImageCodecService> installCodecs(&codecs);
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        CPaintingDoubles painting;
        ASSERT_EQ(painting.MakeDocument(400, 300), 0);
        auto* layer = dynamic_cast<CLayer*>(painting.m_Layers.Layer(painting.m_Layers.m_aLayers.GetSize() - 1));
        ASSERT_NE(layer, nullptr);
        CPaintCell white, blue;
        white.m_pxColour = CPixel(0xFFFFFFFFu);
        blue.m_pxColour = CPixel(0xFF1030C0u);
        white.m_nHeight = blue.m_nHeight = 200;
        const gCRect all(0, 0, 400, 300), middle(150, 100, 250, 200);
        CPaintCellNav(&layer->PaintCellMap(), &all).Fill(white);
        CPaintCellNav(&layer->PaintCellMap(), &middle).Fill(blue);
        CProjectInfo request;
        request.m_csName = gCString(u"Harbour");
        request.m_frFile = gCFRef(gCString(file.c_str()));
        ASSERT_EQ(CQK3ProjectIO::SaveProject(&request), 0);
        gCFTypeList::ClearOSImageTypeList();
    }
    ASSERT_TRUE(session.Start({file.string()}))
        << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Harbour");
    std::filesystem::remove_all(folder);
    ASSERT_NE(window, XCB_WINDOW_NONE) << "no window titled by the painting's name";
    auto countBlueish = [](const QImage& shot)
    {
        long blueish = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
            {
                const QRgb c = shot.pixel(x, y);
                blueish += Channel(c, 0) > 120 && Channel(c, 16) < 90 && Channel(c, 8) < 110;
            }
        return blueish;
    };
    // The block, scaled to the window, covers thousands of pixels.
    const QImage shot =
        session.Settled(window, [&](const QImage& now) { return countBlueish(now) > 5000; });
    EXPECT_GT(countBlueish(shot), 5000);
}
