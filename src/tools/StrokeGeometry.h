#pragma once
#include <cmath>

#include "CTabletPoint.h"
#include "gCMaths.h"
#include "gCRPoint.h"

// The small vector arithmetic of the stroke engine, on document points, in
// single precision as the engine's other sums.
namespace StrokeGeometry
{
inline gCRPoint Add(const gCRPoint& a, const gCRPoint& b)
{
    return gCRPoint(a.x + b.x, a.y + b.y);
}
inline gCRPoint Sub(const gCRPoint& a, const gCRPoint& b)
{
    return gCRPoint(a.x - b.x, a.y - b.y);
}
inline gCRPoint Mul(const gCRPoint& a, float k)
{
    return gCRPoint(a.x * k, a.y * k);
}
inline float Dot(const gCRPoint& a, const gCRPoint& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float Length(const gCRPoint& a)
{
    return std::sqrt(Dot(a, a));
}
// Unit length; a zero vector stays zero.
inline gCRPoint Unit(const gCRPoint& a)
{
    const float l = Length(a);
    return l == 0.0f ? a : Mul(a, 1.0f / l);
}
inline gCRPoint Mid(const gCRPoint& a, const gCRPoint& b)
{
    return gCRPoint((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}
// Halves away from zero, as every rounding of the engine.
inline long Round(float v)
{
    return RoundToLong(v);
}
// Squared distance between two samples.
inline float Distance2(const CTabletPoint& a, const CTabletPoint& b)
{
    const float dx = a.m_rX - b.m_rX, dy = a.m_rY - b.m_rY;
    return dx * dx + dy * dy;
}
// The path s, l, p turns by more than a right angle at l.
inline bool TurnsSharply(const CTabletPoint& s, const CTabletPoint& l, const CTabletPoint& p)
{
    return Distance2(s, l) + Distance2(l, p) > Distance2(s, p);
}
// The same, and s and p lie apart: the break flag of a sample s after l and
// p.
inline bool Breaks(const CTabletPoint& s, const CTabletPoint& l, const CTabletPoint& p)
{
    return TurnsSharply(s, l, p) && Distance2(s, p) > 0.0f;
}
} // namespace StrokeGeometry
