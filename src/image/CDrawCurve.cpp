/*
 * Keeps the curve in one array and passes single points and segments through AddCurvePoint, which
 * tests index and value, so one refused point leaves the rest of a segment in place. Positions on
 * a length are scaled to indexes first. The writers of the whole curve fill the array directly,
 * and GetValueAtPoint resamples on reading without changing it.
 */
#include "CDrawCurve.h"

#include <cmath>

CDrawCurve::CDrawCurve(uint32_t count) : m_nCount(count)
{
    if (count == 0)
        return;
    // The upper bound keeps the count positive where long has 32 bits. A count of 0 stays valid
    // but holds no values.
    if (count > uint32_t(INT32_MAX) || m_aValues.SetSize(long(count), -1) != 0)
    {
        m_fValid = 0;
    }
}

CDrawCurve::~CDrawCurve() = default;

long CDrawCurve::AddCurvePoint(uint32_t index, float value)
{
    if (!HasValues() || index >= m_nCount || !(value >= -1.0f && value <= 1.0f))
        return 0;
    m_aValues.GetData()[index] = value;
    return 1;
}

long CDrawCurve::AddCurvePointOnLength(uint32_t position, float value, uint32_t length)
{
    // A curve laid over no length has no position to set.
    if (length == 0)
        return 0;
    return AddCurvePoint(position * m_nCount / length, value);
}

long CDrawCurve::AddLineOnLength(int32_t p, float vp, int32_t q, float vq, int32_t length)
{
    if (length == 0)
        return 0;
    const int32_t lo = p <= q ? p : q, hi = p <= q ? q : p;
    const float vlo = p <= q ? vp : vq, vhi = p <= q ? vq : vp;
    const uint32_t start = uint32_t(lo) * m_nCount / uint32_t(length);
    const uint32_t end = uint32_t(hi) * m_nCount / uint32_t(length);
    if (int32_t(start) < 0 || end > m_nCount)
        return 0;
    // A position before the curve, or products that wrapped in 32 bits,
    // leave no segment on the curve.
    const int64_t n = int64_t(end) - int64_t(start) + 1;
    if (lo < 0 || n <= 0)
        return 0;
    // n counts both ends: from 0 to 1 over indexes 0 to 4, n is 5 and the step 0.2, which sets 0,
    // 0.2, 0.4, 0.6 and 0.8.
    const float step = (vhi - vlo) / float(n);
    for (int64_t i = 0; i < n; ++i)
        AddCurvePoint(uint32_t(start + i), vlo + float(i) * step);
    return 1;
}

void CDrawCurve::ResetCurve()
{
    SetAll(0.0f);
}

void CDrawCurve::SetAll(float value)
{
    if (!HasValues())
        return;
    float* v = m_aValues.GetData();
    for (uint32_t i = 0; i < m_nCount; ++i)
        v[i] = value;
}

float CDrawCurve::GetValueAtIndex(uint32_t index) const
{
    if (!HasValues() || index >= m_nCount)
        return -2.0f;
    return m_aValues.GetData()[index];
}

float CDrawCurve::GetValueAtPoint(uint32_t position, uint32_t points) const
{
    const uint32_t n = m_nCount;
    if (points == 0)
        points = n;
    if (position >= points)
        return -2.0f;
    if (points == n)
        return GetValueAtIndex(position);
    // A single point takes the middle value; the formulas below would divide by points - 1 = 0.
    if (points == 1)
        return GetValueAtIndex(n / 2);
    if (!HasValues())
        return -2.0f;
    const float* v = m_aValues.GetData();
    if (points > n)
    {
        // First and last points coincide with first and last values: 3 values over 5 points put
        // position 1 at e = 2 / 4 = 0.5, halfway between v[0] and v[1].
        const float e = float(uint64_t(position) * (n - 1)) / float(points - 1);
        const float f = std::floor(e);
        uint32_t i = uint32_t(f);
        if (i >= n)
            i = n - 1;
        const float t = e - f;
        // At the last point the next value does not exist; its weight is 0.
        const float next = i + 1 < n ? v[i + 1] : v[i];
        return v[i] + (next - v[i]) * t;
    }
    // Averages the values from first up to, not including, last: 9 values in 3 points give v[0] to
    // v[3], v[4] to v[7], and v[8] alone.
    const uint32_t first = uint32_t(uint64_t(position) * (n - 1) / (points - 1));
    uint32_t last = uint32_t(uint64_t(position + 1) * (n - 1) / (points - 1));
    if (last > n - 1)
        last = n - 1;
    if (first == last)
        return v[first];
    float sum = 0.0f;
    for (uint32_t i = first; i < last; ++i)
        sum += v[i];
    return sum / float(last - first);
}

void CDrawCurve::SetLinearCurve(float from, float to)
{
    if (!HasValues())
        return;
    float* v = m_aValues.GetData();
    for (uint32_t i = 0; i < m_nCount; ++i)
        v[i] = from + float(i) * (to - from) / float(m_nCount);
}

void CDrawCurve::Evolve(float, float) {}

void CDrawCurve::Smooth(const gCPoint&)
{
    if (!HasValues() || m_nCount < 3)
        return;
    float* v = m_aValues.GetData();
    // The pass works in place, so the left neighbour's old value is carried along: 0, 1, 0 becomes
    // 0, 0.5, 0.
    float previous = v[0];
    for (uint32_t i = 1; i + 1 < m_nCount; ++i)
    {
        const float current = v[i];
        v[i] = (previous + 2.0f * current + v[i + 1]) * 0.25f;
        previous = current;
    }
}
