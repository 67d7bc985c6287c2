// Steps shared by the checks of recording and loading scripts in the real
// program: a dialog brought by an action, a key sent to a window, and the
// File menu's Scripting submenu opened.
#pragma once

#include <xcb/xcb.h>

#include <set>
#include <string>

#include <QSize>

#include "PigmoraSession.h"

namespace scriptsession
{
// A window that shows after the action, given the keyboard as a window
// manager gives a new dialog; none when none shows.
template <class TAction> xcb_window_t Brings(CPigmoraSession& session, QSize least, TAction action)
{
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!action())
        return XCB_WINDOW_NONE;
    const xcb_window_t shown = NewWindow(session.Connection(), before, least);
    if (shown != XCB_WINDOW_NONE)
    {
        const std::string id = std::to_string(shown);
        (void)session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3");
    }
    return shown;
}

inline bool Key(CPigmoraSession& session, xcb_window_t window, const std::string& key)
{
    const std::string id = std::to_string(window);
    return session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key " + key);
}

// File > Scripting, once its submenu shows: true. A click that lands while
// the File menu is still settling closes it; the menu is opened again then.
inline bool OpenScriptingMenu(CPigmoraSession& session, xcb_window_t window)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (session.ClickBarItem(window, "File") && session.ClickMenuItem("Scripting") &&
            WaitUntil([&] { return session.OpenMenus().size() >= 2; }, 3000, 50))
            return true;
        (void)session.Run("xdotool key Escape sleep 0.2 key Escape");
        (void)WaitUntil([&] { return session.OpenMenus().empty(); });
    }
    return false;
}
} // namespace scriptsession
