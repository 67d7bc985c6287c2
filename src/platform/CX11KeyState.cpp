/*
 * Reads Escape's state as one bit of the server's key map, at the key code found by searching the
 * keyboard mapping. The time, answer, connection and key code persist in unlocked statics, so
 * calls belong on one thread.
 */
#include "CX11KeyState.h"

#include <QGuiApplication>

#include <chrono>

#if __has_include(<xcb/xcb.h>) && defined(PIGMORA_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#define PIGMORA_X11_KEYS 1
#endif

namespace
{
#ifdef PIGMORA_X11_KEYS
// The key code the server gives Escape (keysym 0xFF1B); 0 when none.
xcb_keycode_t EscapeKeycode(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // X key codes run from 8 to 255, so count is at most 248 and fits the request's uint8_t.
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, xcb_keycode_t(first), uint8_t(count)), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    // The symbols lie flat, perCode to a key: with first 8 and perCode 7, a match at index 7 is k
    // = 1, key code 9.
    for (int k = 0; k < count && !found; ++k)
        for (int s = 0; s < perCode; ++s)
            if (symbols[k * perCode + s] == 0xFF1B)
            {
                found = xcb_keycode_t(first + k);
                break;
            }
    free(reply);
    return found;
}
#endif
} // namespace

int CX11KeyState::EscapeDown()
{
#ifdef PIGMORA_X11_KEYS
    static int64_t lastAsked = -1;
    static int lastAnswer = -1;
    static xcb_connection_t* mapped = nullptr;
    static xcb_keycode_t escape = 0;
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // Failed questions are cached too: asked at 1000 ms, a call at 1009 repeats the answer and one
    // at 1010 asks again.
    if (lastAsked >= 0 && now - lastAsked < kCacheMilliSeconds)
        return lastAnswer;
    lastAsked = now;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return lastAnswer = -1;
    if (mapped != connection)
    {
        mapped = connection;
        escape = EscapeKeycode(connection);
    }
    if (!escape)
        return lastAnswer = -1;
    xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!keys)
        return lastAnswer = -1;
    // One bit per key code, lowest first: code 9 is bit 1 of byte 1.
    lastAnswer = (keys->keys[escape / 8] >> (escape % 8)) & 1;
    free(keys);
    return lastAnswer;
#else
    return -1;
#endif
}
