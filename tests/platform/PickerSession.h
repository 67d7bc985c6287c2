#pragma once
// The colour picker in the real program's window corner, as the Xvfb checks
// drive it: where it stands, its quarter shapes, drags across it and the
// strokes that show the paint it chose.
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QSize>

#include "PictureChecks.h"
#include "PigmoraSession.h"

namespace pickersession
{
// The picker is 300 pixels square, its quarter shapes anchored on its
// bottom-right corner, and stands 10 pixels in from the content's corner.
constexpr int kPickerSide = 300;
constexpr int kCornerMargin = 10;

inline QPoint PickerOrigin(QSize content)
{
    return {content.width() - kCornerMargin - kPickerSide, content.height() - kCornerMargin - kPickerSide};
}

// A point of the picker at a radius from its corner pixel and an angle value
// (0 along the bottom, 1 up the right side), in the content's pixels.
inline QPoint Quarter(QPoint origin, double radius, double v)
{
    const double a = v * M_PI / 2.0;
    return origin + QPoint(int(std::lround(kPickerSide - 1 - radius * std::cos(a))),
                           int(std::lround(kPickerSide - 1 - radius * std::sin(a))));
}

// The arc at its middle in the start style shows the hue ring: cyan half
// way up.
inline bool ArcShowsTheHueRing(const QImage& shot, QPoint origin)
{
    using picturechecks::Channel;
    const QRgb c = shot.pixel(Quarter(origin, 232, 0.5));
    return Channel(c, 16) < 90 && Channel(c, 8) > 160 && Channel(c, 0) > 160;
}

// A press at the path's start, moves along it and a release.
inline bool Drag(CPigmoraSession& session, xcb_window_t window, const std::vector<QPoint>& path)
{
    if (!session.Run("xdotool " + session.MoveTo(window, path.front().x(), path.front().y()) + " mousedown 1"))
        return false;
    for (const QPoint& p : path)
        if (!session.Run("xdotool " + session.MoveTo(window, p.x(), p.y()) + " sleep 0.02"))
            return false;
    return session.Run("xdotool sleep 0.1 mouseup 1");
}

// A short stroke down and to the right from (x, y).
inline bool Stroke(CPigmoraSession& session, xcb_window_t window, int x, int y)
{
    if (!session.Run("xdotool " + session.MoveTo(window, x, y) + " mousedown 1"))
        return false;
    for (int step = 1; step <= 16; ++step)
        if (!session.Run("xdotool " + session.MoveTo(window, x + 15 * step, y + 4 * step) + " sleep 0.01"))
            return false;
    return session.Run("xdotool mouseup 1");
}

// The pointer put aside at the content's left edge, at the height given.
inline bool Rest(CPigmoraSession& session, xcb_window_t window, int y)
{
    return session.Run("xdotool " + session.MoveTo(window, 3, y));
}
// What the paint of a stroke looks like: the middle colour (channel by
// channel) of the pixels the stroke covered, and how much their lightness
// spreads.
struct SPaint
{
    QRgb median = 0;
    double spread = 0.0;
    int pixels = 0;
};

inline SPaint PaintOf(const QImage& before, const QImage& after, const QRect& area)
{
    std::vector<int> r, g, b;
    std::vector<double> light;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picturechecks::Difference(before.pixel(x, y), after.pixel(x, y)) > 40)
            {
                const QRgb c = after.pixel(x, y);
                r.push_back(picturechecks::Channel(c, 16));
                g.push_back(picturechecks::Channel(c, 8));
                b.push_back(picturechecks::Channel(c, 0));
                light.push_back(0.299 * r.back() + 0.587 * g.back() + 0.114 * b.back());
            }
    SPaint paint;
    paint.pixels = int(r.size());
    if (r.empty())
        return paint;
    const auto middle = [](std::vector<int>& v)
    {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    paint.median = qRgb(middle(r), middle(g), middle(b));
    double mean = 0;
    for (double l : light)
        mean += l;
    mean /= double(light.size());
    for (double l : light)
        paint.spread += (l - mean) * (l - mean);
    paint.spread = std::sqrt(paint.spread / double(light.size()));
    return paint;
}
} // namespace pickersession
