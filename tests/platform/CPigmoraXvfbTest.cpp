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

#include "QtTestSupport.h"

// The program itself, started as a user starts it, on an X server of its
// own: it shows its window with the first painting and ends when the window
// is asked to close.
namespace
{
bool WaitFor(const std::function<bool()>& check, int milliSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliSeconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (check())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return check();
}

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

// The mapped top-level window of that name, or none.
xcb_window_t FindWindow(xcb_connection_t* c, xcb_window_t root, const std::string& name)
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
        if (viewable && WindowName(c, children[k]) == name)
            found = children[k];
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

    xcb_connection_t* c = xcb_connect(server.Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(c, xcb_disconnect);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ASSERT_NE(screen, nullptr);

    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(c, screen->root, "Untitled")) != XCB_WINDOW_NONE || ended(); },
                        20000))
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
    EXPECT_TRUE(WaitFor(allBackground, 10000)) << "the screenshot does not show the window";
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
    ASSERT_TRUE(WaitFor(ended, 10000)) << "still running after the close request";
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
} // namespace
