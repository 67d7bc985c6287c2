#pragma once
// Stencils of the running program as a test reads and reaches them: the
// list the program writes to its test log, the points of a ruler's bar a
// press reaches, and the menu commands that make them.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"

namespace stencilsession
{
// A stencil as the log tells it: its id and the two ends of its bar, in the
// content's pixels.
struct SStencil
{
    unsigned id = 0;
    long type = -1;
    QPointF a, b;
    QPointF Along(double fromA) const
    {
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        return a + d * (fromA / length);
    }
    double Length() const { return std::hypot(b.x() - a.x(), b.y() - a.y()); }
    double DistanceTo(const QPointF& p) const
    {
        const QPointF d = b - a;
        const double squared = d.x() * d.x() + d.y() * d.y();
        const double t =
            squared > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / squared, 0.0, 1.0) : 0.0;
        const QPointF nearest = a + d * t;
        return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
    }
};

// Whether a ruler that came between the two pictures shows about the
// point: most pixels of a small square round it changed. A pane of the
// program over the point (the panes are drawn over the painting, and a
// press there is theirs) hides the ruler, and nothing changes there.
inline bool Shows(const QImage& without, const QImage& with, QPointF p)
{
    constexpr int kHalf = 6;
    const QRect square(QPoint(int(std::lround(p.x())) - kHalf, int(std::lround(p.y())) - kHalf),
                       QSize(2 * kHalf + 1, 2 * kHalf + 1));
    return without.size() == with.size() && with.rect().adjusted(2, 2, -2, -2).contains(square) &&
           picturechecks::Changed(without, with, square, 2) >= square.width() * square.height() / 2;
}

// A point of the bar's middle line a press reaches: away from the grips at
// its ends and the pin at its centre, showing in the picture `with` the
// ruler that `without` lacks, and farther from every other ruler's line
// than a bar is wide. None when the bar has none.
inline std::optional<QPointF> Reachable(const SStencil& stencil, const QImage& without,
                                        const QImage& with,
                                        const std::vector<SStencil>& others = {})
{
    constexpr double kApart = 45; // half a bar's width of 65, and some
    for (int k = 6; k <= 34; ++k)
    {
        const double f = k / 40.0;
        if (f > 0.4 && f < 0.6)
            continue;
        const QPointF p = stencil.Along(stencil.Length() * f);
        if (Shows(without, with, p) &&
            std::all_of(others.begin(), others.end(),
                        [&](const SStencil& other) { return other.DistanceTo(p) > kApart; }))
            return p;
    }
    return std::nullopt;
}

// The stencils as the program last listed them; none before its first list.
inline std::optional<std::vector<SStencil>> LastStencils(const CPigmoraSession& session)
{
    std::optional<std::vector<SStencil>> last;
    for (const std::string& line : TestLogLines(session.Log()))
    {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        long n = 0;
        if (word == "stencils" && words >> n)
            last = std::vector<SStencil>();
        else if (word == "stencil" && last)
        {
            SStencil s;
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (words >> s.id >> s.type >> x0 >> y0 >> x1 >> y1)
            {
                s.a = QPointF(x0, y0);
                s.b = QPointF(x1, y1);
                last->push_back(s);
            }
        }
    }
    return last;
}

// The list once it has that many stencils and passes the check; the last
// one told when that does not come in time.
inline std::vector<SStencil>
Stencils(const CPigmoraSession& session, size_t count,
         const std::function<bool(const std::vector<SStencil>&)>& check = {})
{
    std::vector<SStencil> found;
    (void)WaitUntil(
        [&]
        {
            found = LastStencils(session).value_or(std::vector<SStencil>());
            return found.size() == count && (!check || check(found));
        },
        kXvfbPatienceMs, 50);
    return found;
}

// Clicks the item of the menu bar (none: a menu is open already), then the
// items of the menus it opens in turn, and waits until the menus have closed
// and, for the bar's, the program has run the command: a press before that
// may go to a menu, which still holds the pointer. (A stencil's menu runs no
// command of the bar's.)
inline bool Choose(CPigmoraSession& session, xcb_window_t window, const std::string& bar,
                   const std::vector<std::string>& items)
{
    const size_t before = session.Commands().size();
    if (!bar.empty() && !session.ClickBarItem(window, bar))
        return false;
    for (const std::string& item : items)
        if (!session.ClickMenuItem(item))
            return false;
    return WaitUntil(
        [&] {
            return session.OpenMenus().empty() &&
                   (bar.empty() || session.Commands().size() > before);
        });
}

inline bool CreateRuler(CPigmoraSession& session, xcb_window_t window)
{
    return Choose(session, window, "Canvas", {"Stencils", "Create Ruler"});
}
} // namespace stencilsession
