#pragma once
// The preferences pane's layout as the program logs it (prefview, prefok,
// prefpage, prefcontrol, closed by prefend), and opening one of its pages
// the way a painter does: Window ▸ Preferences…, then a click on the page's
// header.
#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>

#include "PickerSession.h"
#include "PigmoraSession.h"

namespace preflayout
{
struct SPrefLayout
{
    int serial = -1; // the log line that began it; -1: none logged yet
    QRect ok;
    std::map<int, std::pair<bool, QRect>> pages;     // collapsed, header
    std::map<int, std::pair<double, QRect>> controls; // value, place
};

inline QRect ReadPrefRect(std::istringstream& words)
{
    int x = 0, y = 0, w = 0, h = 0;
    words >> x >> y >> w >> h;
    return QRect(x, y, w, h);
}

// The last layout logged whole: one still being written, read before its
// closing line, would show a pane without pages.
inline SPrefLayout LastPrefLayout(const CPigmoraSession& session)
{
    SPrefLayout whole, layout;
    const std::vector<std::string> lines = TestLogLines(session.Log());
    for (size_t k = 0; k < lines.size(); ++k)
    {
        std::istringstream words(lines[k]);
        std::string word;
        words >> word;
        if (word == "prefview")
            layout = SPrefLayout{int(k), {}, {}, {}};
        else if (word == "prefok")
            layout.ok = ReadPrefRect(words);
        else if (word == "prefpage")
        {
            int id = 0, collapsed = 0;
            words >> id >> collapsed;
            layout.pages[id] = {collapsed != 0, ReadPrefRect(words)};
        }
        else if (word == "prefcontrol")
        {
            int id = 0;
            double value = 0.0;
            words >> id >> value;
            layout.controls[id] = {value, ReadPrefRect(words)};
        }
        else if (word == "prefend" && layout.serial >= 0)
            whole = layout;
    }
    return whole;
}

// The first layout logged after line `after` that passes the check.
inline std::optional<SPrefLayout> NextPrefLayout(const CPigmoraSession& session, int after,
                                                 const std::function<bool(const SPrefLayout&)>& check)
{
    std::optional<SPrefLayout> found;
    (void)WaitUntil(
        [&]
        {
            const SPrefLayout layout = LastPrefLayout(session);
            if (layout.serial > after && check(layout))
                found = layout;
            return found.has_value();
        },
        kXvfbPatienceMs, 50);
    return found;
}

inline bool ClickOnScreen(CPigmoraSession& session, QPoint at)
{
    return session.Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
                       " sleep 0.1 click 1");
}

// Window ▸ Preferences…, then the page opened: its layout with the control
// shown.
inline std::optional<SPrefLayout> OpenPrefPage(CPigmoraSession& session, xcb_window_t window, int page,
                                               int control)
{
    if (!session.ClickBarItem(window, "Window") || !session.ClickMenuItem("Preferences…"))
        return std::nullopt;
    // The pane lays its pages out once before it is placed on the screen,
    // where they lie off the screen's top left: only a layout logged after
    // the pane came to its place can be clicked.
    std::optional<SPrefLayout> layout = NextPrefLayout(session, -1, [page](const SPrefLayout& l) {
        return !l.ok.isEmpty() && l.ok.left() >= 0 && l.ok.top() >= 0 && l.pages.count(page) &&
               !l.pages.at(page).second.isEmpty();
    });
    if (!layout)
        return std::nullopt;
    // The pane comes in with its transition: the header is clicked where it
    // rests, and once more should the first click land before it did.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        (void)pickersession::Rest(session, window, 300);
        layout = LastPrefLayout(session);
        if (!layout->pages.count(page))
            return std::nullopt;
        if (!layout->pages[page].first && layout->controls.count(control))
            return layout;
        if (!ClickOnScreen(session, layout->pages[page].second.center()))
            return std::nullopt;
        const std::optional<SPrefLayout> open =
            NextPrefLayout(session, layout->serial, [page, control](const SPrefLayout& l) {
                return l.pages.count(page) && !l.pages.at(page).first && l.controls.count(control);
            });
        if (open)
        {
            (void)pickersession::Rest(session, window, 300);
            return LastPrefLayout(session);
        }
    }
    return std::nullopt;
}
} // namespace preflayout
