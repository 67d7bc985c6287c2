// Steps shared by the checks of recording and loading scripts in the real
// program: a dialog brought by an action, a key sent to a window, and the
// File menu's Scripting submenu opened.
#pragma once

#include <xcb/xcb.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <QPoint>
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

// A saved script as UTF-16 text (the byte order mark left out).
inline std::u16string ScriptText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (size_t k = 2; k + 1 < bytes.size(); k += 2)
        text += char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
    return text;
}

// Stop on the record control pane, the name typed in the saver, OK and the
// proposed file taken: the script written, or an empty path. The stop
// button lies under the pane's frame strip; the saver's name line under its
// 160-pixel preview.
inline std::filesystem::path StopAndSave(CPigmoraSession& session, const SPane& controls, const std::string& name)
{
    const QPoint stop = QPoint(0, 24) + QPoint(134 + 58, 34 + 12);
    const QPoint saverName = QPoint(0, 24) + QPoint(60, 170 + 8 + 10);
    const xcb_window_t saver = Brings(session, QSize(280, 200), [&] { return ClickInPane(session, controls, stop); });
    if (saver == XCB_WINDOW_NONE)
        return {};
    const SPane saverPane{saver, Geometry(session.Connection(), saver)};
    (void)PaneShot(session, saverPane); // clicked once it stands still
    const xcb_window_t prompt =
        Brings(session, QSize(100, 40), [&] { return ClickInPane(session, saverPane, saverName); });
    if (prompt == XCB_WINDOW_NONE ||
        !session.Run("xdotool windowfocus --sync " + std::to_string(prompt) + " key ctrl+a") ||
        !session.Run("xdotool type --delay 15 '" + name + "'") || !session.Run("xdotool key Return") ||
        !WaitUntil([&] { return !Shown(session.Connection(), prompt); }))
        return {};
    // Off the windows before the saver goes: the name line lies over the
    // canvas, and a program behind its events shows the brush outline there
    // once the saver has gone, however soon the pointer left, and takes it
    // off only at its next beat, after a capture that found the picture
    // still may have been taken.
    if (!session.Run("xdotool mousemove 1430 890"))
        return {};
    // Qt's file dialog is wider than any of the program's panes.
    const xcb_window_t files = Brings(session, QSize(441, 200), [&] { return Key(session, saver, "Return"); });
    if (files == XCB_WINDOW_NONE || !Key(session, files, "Return"))
        return {};
    std::filesystem::path target;
    (void)WaitUntil(
        [&]
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(session.Home()))
                if (entry.path().filename() == name + ".pigscript" && std::filesystem::file_size(entry.path()) > 1000)
                    target = entry.path();
            return !target.empty();
        });
    (void)WaitUntil([&] { return !Shown(session.Connection(), saver); });
    return target;
}
} // namespace scriptsession
