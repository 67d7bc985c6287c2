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
    for (long row = 0; row < quarter.Height(); ++row)
    {
        // A row whose nearest pixel (the right column) lies past the ring
        // holds none of it.
        if (quarter.Y(double(row)) > outer)
            continue;
        for (long column = 0; column < quarter.Width(); ++column)
            if (quarter.InRing(double(column), double(row), inner, outer))
                m_aPixels.push_back(
                    {int32_t(column), int32_t(row), quarter.Angle(double(column), double(row)),
                     quarter.RadialFraction(double(column), double(row), start, span)});
    }
}
