#pragma once
// Comparisons of window captures that the Xvfb checks of the real program
// share: channels, differences beyond noise, and where two pictures differ.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace picturechecks
{
inline int Channel(QRgb c, int shift)
{
    return int((c >> shift) & 0xFF);
}

// The largest difference of the three channels.
inline int Difference(QRgb a, QRgb b)
{
    return std::max({std::abs(Channel(a, 16) - Channel(b, 16)), std::abs(Channel(a, 8) - Channel(b, 8)),
                     std::abs(Channel(a, 0) - Channel(b, 0))});
}

// Pixels of the area that differ between the pictures by more than noise;
// `shift` is where the area lies in the second picture against the first.
inline int Changed(const QImage& before, const QImage& after, const QRect& area, int noise = 6, QPoint shift = {})
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += Difference(before.pixel(x, y), after.pixel(x + shift.x(), y + shift.y())) > noise;
    return n;
}
// Pixels of the area, as far as it lies in the first picture, that differ
// between the pictures by more than noise.
inline long ChangedCount(const QImage& before, const QImage& after, const QRect& area,
                         int noise = 6)
{
    long n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), before.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), before.width() - 1); ++x)
            n += Difference(before.pixel(x, y), after.pixel(x, y)) > noise;
    return n;
}

// Pixels of the panel colour (a strong yellow-green) in the area: a lit
// button.
inline int Tinted(const QImage& shot, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
        {
            const QColor c(shot.pixel(x, y));
            n += c.saturation() > 90 && c.green() > c.blue() + 60;
        }
    return n;
}

// A colour as six hexadecimal digits, for messages.
inline std::string Hex(QRgb c)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(c & 0xFFFFFF));
    return text;
}
} // namespace picturechecks
