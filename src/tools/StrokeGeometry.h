#pragma once
#include <cmath>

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
    return std::lround(v);
}
} // namespace StrokeGeometry
