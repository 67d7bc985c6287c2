/*
 * Computes both directions of two quad-to-rectangle maps, each by way of a unit square (u, v). The
 * constructors turn corners and rectangle into coefficients once, and the point methods only read
 * them. Transform solves for (u, v), tests it against the square and scales it to the rectangle;
 * Reverse turns a rectangle point into (u, v) and evaluates the map there, with nothing to solve.
 */
#include "CDistortion.h"

#include <cmath>

namespace
{
const gCRPoint kOutsidePoint(CDistortion::kOutside, CDistortion::kOutside);

// (u, v) inside the unit square, bounds included; a NaN is outside.
bool Inside(float u, float v)
{
    return v <= 1.0f && u <= 1.0f && u >= 0.0f && v >= 0.0f;
}

// Three of the corners on one line: the quad encloses no proper area at that
// corner, and neither map is one-to-one.
bool Degenerate(const gCRPoint* p)
{
    // Takes each corner with its two neighbours: k = 0 tests corners 3, 0 and 1. Two equal
    // neighbouring corners also give an exact zero.
    for (int k = 0; k < 4; ++k)
    {
        const gCRPoint& a = p[(k + 3) % 4];
        const gCRPoint& b = p[k];
        const gCRPoint& c = p[(k + 1) % 4];
        const double cross =
            (double(a.x) - b.x) * (double(c.y) - b.y) - (double(a.y) - b.y) * (double(c.x) - b.x);
        if (cross == 0.0)
            return true;
    }
    return false;
}
} // namespace

CDistortion::CPerspective::CPerspective(const gCRPoint* p, const gCRRect& rect)
{
    m_rWidth = rect.right - rect.left;
    m_rHeight = rect.bottom - rect.top;
    m_rLeft = rect.left;
    m_rTop = rect.top;
    m_rOriginX = p[0].x;
    m_rOriginY = p[0].y;
    // The columns are the edges from corner 0 to corners 1 and 3, so the inverse gives a point's
    // coordinates (a, b) along those edges.
    m_Frame = CMatrix2x2(p[1].x - p[0].x, p[3].x - p[0].x, p[1].y - p[0].y, p[3].y - p[0].y);
    m_Inverse = m_Frame;
    const bool inverted = m_Inverse.Invert() == 0;
    const float qx = p[2].x - p[0].x, qy = p[2].y - p[0].y;
    // (alpha, beta) is corner 2 in that frame. A parallelogram has (1, 1), which makes m_rG, m_rH,
    // m_rR0 and m_rR1 zero and the map affine.
    const float alpha = m_Inverse.m00 * qx + m_Inverse.m01 * qy;
    const float beta = m_Inverse.m10 * qx + m_Inverse.m11 * qy;
    m_rG = (beta - 1.0f) / alpha;
    m_rH = (alpha - 1.0f) / beta;
    m_rG1 = m_rG + 1.0f;
    m_rH1 = m_rH + 1.0f;
    const float d = 1.0f / (alpha + beta - 1.0f);
    m_rR0 = (1.0f - beta) * d;
    m_rR1 = (1.0f - alpha) * d;
    m_rR2 = alpha * d;
    m_rR3 = beta * d;
    // A zero alpha, beta or alpha + beta - 1 has divided by zero above; the infinity or NaN is
    // caught here, so the point methods need only test the flag.
    m_fDegenerate = !inverted || Degenerate(p) || !std::isfinite(m_rG) || !std::isfinite(m_rH) ||
                    !std::isfinite(m_rR0) || !std::isfinite(m_rR1) || !std::isfinite(m_rR2) ||
                    !std::isfinite(m_rR3);
}

gCRPoint CDistortion::CPerspective::Transform(const gCRPoint& pt) const
{
    if (m_fDegenerate)
        return kOutsidePoint;
    const float px = pt.x - m_rOriginX, py = pt.y - m_rOriginY;
    const float a = m_Inverse.m00 * px + m_Inverse.m01 * py;
    const float b = m_Inverse.m10 * px + m_Inverse.m11 * py;
    const float w = 1.0f / (m_rG * a + m_rH * b + 1.0f);
    const float v = b * w * m_rH1;
    const float u = a * w * m_rG1;
    if (!Inside(u, v))
        return kOutsidePoint;
    return gCRPoint(u * m_rWidth + m_rLeft, v * m_rHeight + m_rTop);
}

gCRPoint CDistortion::CPerspective::Reverse(const gCRPoint& pt) const
{
    if (m_fDegenerate || m_rWidth == 0.0f || m_rHeight == 0.0f)
        return kOutsidePoint;
    const float u = (pt.x - m_rLeft) / m_rWidth, v = (pt.y - m_rTop) / m_rHeight;
    const float w = 1.0f / (u * m_rR0 + v * m_rR1 + 1.0f);
    const float a = m_rR2 * u, b = m_rR3 * v;
    return gCRPoint(m_rOriginX + (m_Frame.m00 * a + m_Frame.m01 * b) * w,
                    m_rOriginY + (m_Frame.m10 * a + m_Frame.m11 * b) * w);
}

CDistortion::CBilinear::CBilinear(const gCRPoint* p, const gCRRect& rect)
{
    m_E1 = gCRPoint(p[1].x - p[0].x, p[1].y - p[0].y);
    m_E2 = gCRPoint(p[3].x - p[0].x, p[3].y - p[0].y);
    // A point of the quad is corner 0 + u * m_E1 + v * m_E2 + u * v * m_E3; m_E3 is zero for a
    // parallelogram.
    m_E3 = gCRPoint(p[2].x + p[0].x - p[1].x - p[3].x, p[2].y + p[0].y - p[1].y - p[3].y);
    auto cross = [](const gCRPoint& u, const gCRPoint& v)
    { return double(u.x) * double(v.y) - double(u.y) * double(v.x); };
    m_rA = cross(m_E1, m_E2);
    m_rB = cross(m_E1, m_E3);
    m_rC = cross(m_E2, m_E3);
    m_rWidth = rect.right - rect.left;
    m_rHeight = rect.bottom - rect.top;
    m_rLeft = rect.left;
    m_rTop = rect.top;
    for (int k = 0; k < 4; ++k)
        m_P[k] = p[k];
    m_fDegenerate = Degenerate(p);
}

gCRPoint CDistortion::CBilinear::Transform(const gCRPoint& pt) const
{
    if (m_fDegenerate)
        return kOutsidePoint;
    const gCRPoint q(m_P[0].x - pt.x, m_P[0].y - pt.y);
    const double k1 = double(q.x) * double(m_E1.y) - double(q.y) * double(m_E1.x);
    const double k2 = double(q.x) * double(m_E2.y) - double(q.y) * double(m_E2.x);
    // Eliminating v from that equation leaves a2 * u * u + a1 * u + a0 = 0; v then follows as k1 /
    // (m_rA + u * m_rB).
    const double a2 = m_rA * m_rB;
    const double a1 = m_rA * m_rA + m_rB * k2 - m_rC * k1;
    const double a0 = m_rA * k2;
    auto answer = [&](float u, float v, bool& found)
    {
        found = Inside(u, v);
        return found ? gCRPoint(u * m_rWidth + m_rLeft, v * m_rHeight + m_rTop) : kOutsidePoint;
    };
    bool found = false;
    // When edges 0-1 and 3-2 are parallel a2 is zero and the quadratic formula would divide by it,
    // so the linear equation is solved. Unit square, point (0.25, 0.5): k1 = 0.5, k2 = -0.25, a1 =
    // 1, hence u = 0.25 and v = 0.5.
    if (std::fabs(a2) <= 1e-9)
    {
        const double u = -a0 / a1;
        const double v = k1 / (m_rA + u * m_rB);
        return answer(float(u), float(v), found);
    }
    const double disc = a1 * a1 - 4.0 * a2 * a0;
    if (!(disc > 0.0))
        return kOutsidePoint;
    const double s = std::sqrt(disc);
    double u = (-a1 - s) * (0.5 / a2);
    float uf = float(u), vf = float(k1 / (m_rA + u * m_rB));
    const gCRPoint first = answer(uf, vf, found);
    if (found)
        return first;
    // The other root is tried only when the first falls outside the square.
    u = (s - a1) * (0.5 / a2);
    uf = float(u);
    vf = float(k1 / (m_rA + u * m_rB));
    return answer(uf, vf, found);
}

gCRPoint CDistortion::CBilinear::Reverse(const gCRPoint& pt) const
{
    if (m_rWidth == 0.0f || m_rHeight == 0.0f)
        return kOutsidePoint;
    const float u = (pt.x - m_rLeft) / m_rWidth, v = (pt.y - m_rTop) / m_rHeight;
    // Corners 0 and 1 blend along the top, 3 and 2 along the bottom, then v blends the two
    // results.
    const float x = (m_P[0].x * (1.0f - u) + m_P[1].x * u) * (1.0f - v) +
                    (m_P[3].x * (1.0f - u) + m_P[2].x * u) * v;
    const float y = (m_P[0].y * (1.0f - u) + m_P[1].y * u) * (1.0f - v) +
                    (m_P[3].y * (1.0f - u) + m_P[2].y * u) * v;
    return gCRPoint(x, y);
}
