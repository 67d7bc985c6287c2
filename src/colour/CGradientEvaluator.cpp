// The gradient's evaluation with the work that depends on the points alone
// done once.
#include "CGradientEvaluator.h"

#include "GradientSupport.h"

using gradients::Unit;
using CQKGradient = CGradientManager::CQKGradient;
using SRGBA = CGradientManager::SRGBA;

// Prepares the stretch between two neighbouring points: d and m are their positions, c and t their
// values, and h is the midpoint as a fraction of the width. pm and nm are the outer control values
// that shape the curve at either end.
template <int N>
typename CGradientEvaluator::STrack<N>::SSegment
CGradientEvaluator::STrack<N>::MakeSegment(float d, float m, float h, const Values& pm, const Values& c,
                                           const Values& t, const Values& nm)
{
    SSegment s;
    s.m_rStart = d;
    // This is 0 for two points at the same position. Run divides by it, but At does not choose
    // such a segment.
    s.m_rWidth = m - d;
    s.m_rMidpoint = h;
    s.m_rRest = 1.0f - h;
    // The curve through p0 … p3 as 0.5 (K0 + K1 r + K2 r² + K3 r³), each
    // coefficient summed in the order the curve's formula sums it.
    const auto half = [](SHalf& out, int k, float start, float end, float p0, float p1, float p2, float p3)
    {
        // These two give the straight line and the K terms a Catmull-Rom curve. Both run from p1
        // at r = 0 to p2 at r = 1, so blending them leaves the ends in place.
        out.m_Start[size_t(k)] = start;
        out.m_Rise[size_t(k)] = end - start;
        out.m_K0[size_t(k)] = 2.0f * p1;
        out.m_K1[size_t(k)] = p2 - p0;
        out.m_K2[size_t(k)] = 2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3;
        out.m_K3[size_t(k)] = 3.0f * p1 - p0 - 3.0f * p2 + p3;
    };
    for (int k = 0; k < N; ++k)
    {
        const size_t i = size_t(k);
        // The value reached at the midpoint is the mean of both ends: 0.2 and 0.6 meet at 0.4, and
        // with h = 0.25 that happens a quarter of the way along.
        const float f = (c[i] + t[i]) * 0.5f;
        half(s.m_First, k, c[i], f, pm[i], c[i], f, t[i]);
        half(s.m_Second, k, f, t[i], c[i], f, t[i], nm[i]);
    }
    return s;
}

// Positions must be in ascending order, because At searches them by halving, and the three lists
// must have equal length.
template <int N>
void CGradientEvaluator::STrack<N>::Build(const std::vector<float>& positions, const std::vector<float>& midpoints,
                                          const std::vector<Values>& values)
{
    m_aPositions = positions;
    m_aValues = values;
    const size_t n = positions.size();
    // The test for an empty list keeps the unsigned n - 1 from wrapping round.
    m_aSegments.assign(n > 0 ? n - 1 : 0, SSegment());
    for (size_t p = 0; p + 1 < n; ++p)
    {
        // The outer controls start as the end values themselves. They stay so at the ends of the
        // track and beside two points sharing a position, so a hard edge does not bend the curve
        // next to it. Otherwise each becomes the mean value of the adjoining segment.
        Values pm = values[p], nm = values[p + 1];
        if (p > 0 && positions[p - 1] != positions[p])
            for (size_t k = 0; k < size_t(N); ++k)
                pm[k] = (values[p - 1][k] + values[p][k]) * 0.5f;
        if (p + 2 < n && positions[p + 2] != positions[p + 1])
            for (size_t k = 0; k < size_t(N); ++k)
                nm[k] = (values[p + 1][k] + values[p + 2][k]) * 0.5f;
        // A segment's midpoint is taken from the point that ends it, so the first point's midpoint
        // goes unused.
        m_aSegments[p] = MakeSegment(positions[p], positions[p + 1], midpoints[p + 1], pm, values[p],
                                     values[p + 1], nm);
    }
}

// Expects u inside the segment. With start 0.2, width 0.4 and midpoint 0.25, u = 0.45 gives s =
// 0.625, which lies in the second half at r = 0.375 / 0.75 = 0.5.
template <int N>
typename CGradientEvaluator::STrack<N>::Values CGradientEvaluator::STrack<N>::Run(const SSegment& segment, float u,
                                                                                   float g)
{
    const float s = (u - segment.m_rStart) / segment.m_rWidth;
    const float h = segment.m_rMidpoint;
    float r;
    const SHalf* half;
    if (s <= h)
    {
        // A midpoint at 0 leaves no first half: at its start the value is
        // the previous point's.
        r = h > 0.0f ? Unit(s / h) : 0.0f;
        half = &segment.m_First;
    }
    else
    {
        r = Unit((s - h) / segment.m_rRest);
        half = &segment.m_Second;
    }
    Values out;
    const float r2 = r * r;
    const float r3 = r2 * r;
    for (size_t k = 0; k < size_t(N); ++k)
    {
        const float straight = half->m_Start[k] + half->m_Rise[k] * r;
        // Without smoothness the straight value is returned unclamped; PointAt clamps it.
        if (g <= 0.0f)
        {
            out[k] = straight;
            continue;
        }
        const float curved =
            0.5f * (half->m_K0[k] + half->m_K1[k] * r + half->m_K2[k] * r2 + half->m_K3[k] * r3);
        // The curve can overshoot its end values, so it is clamped before blending. A g of 1 gives
        // the curve alone, 0.5 the value halfway between line and curve.
        out[k] = Unit(straight + (Unit(curved) - straight) * g);
    }
    return out;
}

// Needs at least one point. PointAt checks the constructor's flags first, so an empty track is not
// asked.
template <int N>
typename CGradientEvaluator::STrack<N>::Values CGradientEvaluator::STrack<N>::At(float u, float g) const
{
    const long n = long(m_aPositions.size());
    if (n == 1)
        return m_aValues[0];
    // The last point at or before u.
    long low = 0, high = n;
    // Finds the first position beyond u. For 0, 0.5, 0.5, 1 and u = 0.5 it ends at index 3, so p
    // is 2: the later of the two equal points wins and the zero-width segment is skipped.
    while (low < high)
    {
        const long mid = low + (high - low) / 2;
        if (m_aPositions[size_t(mid)] <= u)
            low = mid + 1;
        else
            high = mid;
    }
    const long p = low - 1;
    if (p < 0)
        return m_aValues[0];
    // From the last point on its value holds, and there is no segment with this index.
    if (p == n - 1)
        return m_aValues[size_t(p)];
    return Run(m_aSegments[size_t(p)], u, g);
}

// Copies what it needs and resolves the current colours once, so a later change to the points or
// those colours needs a new evaluator.
CGradientEvaluator::CGradientEvaluator(const CQKGradient& gradient, CGradientManager::CCurrentColours& colours)
{
    m_rSmoothness = Unit(gradient.m_rSmoothness);
    {
        const long n = gradient.m_aAlphaPoints.GetSize();
        const CGradientManager::CQKAlphaPoint* a = gradient.m_aAlphaPoints.GetData();
        std::vector<float> positions, midpoints;
        std::vector<STrack<1>::Values> values;
        for (long i = 0; i < n; ++i)
        {
            positions.push_back(a[i].m_rPosition);
            midpoints.push_back(a[i].m_rMidpoint);
            values.push_back({a[i].m_rOpacity});
        }
        // Without alpha points PointAt takes the gradient as fully opaque.
        m_fAlphas = n > 0;
        m_Alpha.Build(positions, midpoints, values);
    }
    const long n = gradient.m_aColourPoints.GetSize();
    const CGradientManager::CQKGradientPoint* cp = gradient.m_aColourPoints.GetData();
    const auto channels = [](const C3RPoint& c) { return STrack<3>::Values{c.x, c.y, c.z}; };
    if (n == 0)
    {
        m_fTwoColours = true;
        const STrack<3>::Values c = channels(colours.Main()), t = channels(colours.Secondary());
        // The ends serve as their own outer controls, just as Build does for a track of two
        // points. m_Colour stays empty, and m_fTwoColours keeps PointAt away from it.
        m_TwoColours = STrack<3>::MakeSegment(0.0f, 1.0f, 0.5f, c, c, t, t);
        return;
    }
    std::vector<float> positions, midpoints;
    std::vector<STrack<3>::Values> values;
    for (long i = 0; i < n; ++i)
    {
        positions.push_back(cp[i].m_rPosition);
        midpoints.push_back(cp[i].m_rMidpoint);
        values.push_back(channels(colours.Resolve(cp[i])));
    }
    m_Colour.Build(positions, midpoints, values);
}

SRGBA CGradientEvaluator::PointAt(float position, long reversed) const
{
    // Reversing mirrors the position, so 0.2 reads the gradient at 0.8.
    const float u = Unit(reversed ? 1.0f - position : position);
    const float g = m_rSmoothness;
    const float alpha = Unit(m_fAlphas ? m_Alpha.At(u, g)[0] : 1.0f);
    // A fully transparent result skips the colour work and carries no gradient colour.
    if (alpha == 0.0f)
        return SRGBA{};
    const STrack<3>::Values rgb = m_fTwoColours ? STrack<3>::Run(m_TwoColours, u, g) : m_Colour.At(u, g);
    return SRGBA{Unit(rgb[0]), Unit(rgb[1]), Unit(rgb[2]), alpha};
}
