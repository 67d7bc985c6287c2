#pragma once
// What the sticker dialogs' end-to-end checks read from the program's test
// log: the screen places a dialog tells of its widgets, whether a line was
// logged, and the log's end for a failure's message.
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>

#include "../platform/PigmoraSession.h"

namespace stickersessionlog
{
// The last place told for each widget under the tag ("tag id x y w h").
inline std::map<uint32_t, QRect> Places(const CPigmoraSession& session, const std::string& tag)
{
    std::map<uint32_t, QRect> places;
    for (const std::string& line : TestLogLines(session.Log()))
    {
        std::istringstream words(line);
        std::string word;
        uint32_t id = 0;
        int x = 0, y = 0, w = 0, h = 0;
        if (words >> word && word == tag && words >> id >> x >> y >> w >> h)
            places[id] = QRect(x, y, w, h);
    }
    return places;
}

inline bool Logged(const CPigmoraSession& session, const std::string& wanted)
{
    for (const std::string& line : TestLogLines(session.Log()))
        if (line == wanted)
            return true;
    return false;
}

// The end of the program's test log, to tell what it did last.
inline std::string LogTail(const CPigmoraSession& session)
{
    return TestLogTail(session.Log(), 12);
}

// An xdotool command clicking at the screen point.
inline std::string ClickAt(QPoint p)
{
    return "xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " sleep 0.2 click 1";
}
} // namespace stickersessionlog
