#include "CQuarterGeometry.h"

#include <algorithm>
#include <cmath>

CQuarterGeometry::CQuarterGeometry(long width, long height)
    : m_nWidth(std::max(0L, width)), m_nHeight(std::max(0L, height))
{
}

double CQuarterGeometry::RadiusSquared(double column, double row) const
{
    const double x = X(column), y = Y(row);
    return x * x + y * y;
}

double CQuarterGeometry::Radius(double column, double row) const
{
    return std::sqrt(RadiusSquared(column, row));
}

double CQuarterGeometry::Angle(double column, double row) const
{
    const double x = X(column), y = Y(row);
    if (x == 0.0 && y == 0.0)
        return 0.0;
    return 2.0 * std::atan2(y, x) / M_PI;
}

bool CQuarterGeometry::InRing(double column, double row, double inner, double outer) const
{
    if (Degenerate())
        return false;
    const double r2 = RadiusSquared(column, row);
    return r2 >= inner * inner && r2 <= outer * outer;
}

long CQuarterGeometry::ClampColumn(long column) const
{
    return std::clamp(column, 0L, std::max(0L, m_nWidth - 1));
}

long CQuarterGeometry::ClampRow(long row) const
{
    return std::clamp(row, 0L, std::max(0L, m_nHeight - 1));
}

double CQuarterGeometry::RadialFraction(double column, double row, double start, double span) const
{
    if (Degenerate() || !(span > 0.0))
        return 0.0;
    const double f = (Radius(column, row) - start) / span;
    return f > 0.0 ? f : 0.0;
}

void CQuarterRing::Prepare(long width, long height, double inner, double outer, double start,
                           double span)
{
    if (width == m_nWidth && height == m_nHeight && inner == m_rInner && outer == m_rOuter &&
        start == m_rStart && span == m_rSpan)
        return;
    m_nWidth = width, m_nHeight = height;
    m_rInner = inner, m_rOuter = outer, m_rStart = start, m_rSpan = span;
    m_aPixels.clear();
    const CQuarterGeometry quarter(width, height);
    if (quarter.Degenerate())
        return; // nothing lies in its ring
    // The first column from `from` on at which `holds` stops being false,
    // or the row's end: along a row the distance from the corner never
    // grows from one column to the next (the corner is the right column's),
    // so each of the ring's two bounds holds over one run of columns.
    auto firstHolding = [&](long from, auto holds)
    {
        long low = from, high = quarter.Width();
        while (low < high)
        {
            const long middle = low + (high - low) / 2;
            if (holds(middle))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    // Each row's run is found first and the pixels held at once in room
    // for all of them: grown pixel by pixel, the main area's ring of some
    // tens of thousands was copied into ever larger blocks, each fresh from
    // the system and faulted in page by page.
    struct SRun
    {
        long first = 0, end = 0;
    };
    std::vector<SRun> runs(size_t(quarter.Height()));
    size_t count = 0;
    for (long row = 0; row < quarter.Height(); ++row)
    {
        // A row whose nearest pixel (the right column) lies past the ring
        // holds none of it.
        if (quarter.Y(double(row)) > outer)
            continue;
        // The ring's pixels of the row are the run within the outer bound
        // up to the first column inside the inner one, tested as InRing
        // tests them.
        const auto within = [&](long column)
        { return quarter.RadiusSquared(double(column), double(row)) <= outer * outer; };
        const auto inside = [&](long column)
        { return !(quarter.RadiusSquared(double(column), double(row)) >= inner * inner); };
        SRun& run = runs[size_t(row)];
        run.first = firstHolding(0, within);
        run.end = firstHolding(run.first, inside);
        count += size_t(run.end - run.first);
    }
    m_aPixels.reserve(count);
    for (long row = 0; row < quarter.Height(); ++row)
        for (long column = runs[size_t(row)].first; column < runs[size_t(row)].end; ++column)
            m_aPixels.push_back({int32_t(column), int32_t(row), quarter.Angle(double(column), double(row)),
                                 quarter.RadialFraction(double(column), double(row), start, span)});
}
