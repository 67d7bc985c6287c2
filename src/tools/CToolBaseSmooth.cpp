// The smoothing of a stroke's samples into stroke points: a Catmull-Rom
// spline through the buffered samples, walked at the tool's spacing (or in
// fine steps for a tool that keeps flowing), each point taken into a window
// of three that sets the segment's tangents and normals. And hover, which
// keeps the segment records following the pointer between strokes.
#include <algorithm>
#include <cmath>

#include <immintrin.h>

#include "CCanvas.h"
#include "CToolBase.h"
#include "StrokeGeometry.h"

using namespace StrokeGeometry;

// Named, so that its helpers never meet another file's in a unity build.
namespace toolbasesmooth
{
constexpr float kTurn = 6.2831855f;
// A continuous-flow tool's standing point repeats at most this often.
constexpr uint32_t kStandingMs = 4;

gCRPoint Pos(const CTabletPoint& p)
{
    return gCRPoint(p.m_rX, p.m_rY);
}

// The span's curve at u, in x and y.
gCRPoint Curve(const CToolBase::CStrokePoint (&p)[4], float u)
{
    auto c = [u](float p0, float p1, float p2, float p3)
    {
        return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u * u +
                       (3.0f * p1 - 3.0f * p2 + p3 - p0) * u * u * u);
    };
    return gCRPoint(c(p[0].m_rX, p[1].m_rX, p[2].m_rX, p[3].m_rX), c(p[0].m_rY, p[1].m_rY, p[2].m_rY, p[3].m_rY));
}

// The curve's sums for one axis, fixed for the span: the point at u is
// 0.5 (two + a u + (b u) u + ((c u) u) u), the order of Curve's own sums.
struct SAxis
{
    float two, a, b, c;
    SAxis(float p0, float p1, float p2, float p3)
        : two(2.0f * p1), a(p2 - p0), b(2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3), c(3.0f * p1 - 3.0f * p2 + p3 - p0)
    {
    }
};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256 AxisAvx2(const SAxis& k, __m256 u)
{
    const __m256 sum =
        _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(k.two), _mm256_mul_ps(_mm256_set1_ps(k.a), u)),
                                    _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(k.b), u), u)),
                      _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(k.c), u), u), u));
    return _mm256_mul_ps(_mm256_set1_ps(0.5f), sum);
}

// The lengths of the steps between the curve's points at u's eight lanes,
// the step to the first from `from`, eight at once: each lane the float
// sums Curve and Length take, in their order. The last point is left in
// `to`.
[[gnu::target("avx2"), gnu::always_inline]] inline void StepLengthsAvx2(const SAxis& ax, const SAxis& ay, __m256 uv,
                                                                        const gCRPoint& from, float* lengths,
                                                                        gCRPoint& to)
{
    const __m256 x = AxisAvx2(ax, uv), y = AxisAvx2(ay, uv);
    // Each lane's previous point: the lane before it, the first's `from`.
    const __m256i back = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    const __m256 px = _mm256_blend_ps(_mm256_permutevar8x32_ps(x, back), _mm256_set1_ps(from.x), 1);
    const __m256 py = _mm256_blend_ps(_mm256_permutevar8x32_ps(y, back), _mm256_set1_ps(from.y), 1);
    const __m256 dx = _mm256_sub_ps(x, px), dy = _mm256_sub_ps(y, py);
    _mm256_storeu_ps(lengths, _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy))));
    alignas(32) float xs[8], ys[8];
    _mm256_store_ps(xs, x);
    _mm256_store_ps(ys, y);
    to = gCRPoint(xs[7], ys[7]);
}

// Step k of a block of eight: u = a goes into lane k and every lane after
// it (so that no lane past a block's last u works out a point off the
// span), then a moves on by the step. False when the walk ends with
// this u: a step too small to move along the span (a span of points
// immeasurably far apart, or not finite) would walk it forever, and the
// span ends at 1.
template <int k>
[[gnu::target("avx2"), gnu::always_inline]] inline bool StepAvx2(__m256& uv, float& a, float step, int& n)
{
    uv = k == 0 ? _mm256_set1_ps(a) : _mm256_blend_ps(uv, _mm256_set1_ps(a), (0xFF << k) & 0xFF);
    n = k + 1;
    if (!(a + step > a))
        return false;
    a += step;
    return !(a >= 1.0f);
}

// The walk from u = a in steps along the span (the curve's point at a is
// `previous`), `walked` summing the steps' lengths until it reaches
// `advance`: true with that step's u in `at`, false at the span's end. The
// steps' u are summed one after another as a loop adds them, and built
// into their lanes as they are: eight stored one by one and loaded as a
// vector could not be forwarded from the stores, and each block waited
// for them to reach the cache.
[[gnu::target("avx2")]] bool WalkAvx2(const SAxis& ax, const SAxis& ay, float a, float step, float advance,
                                      gCRPoint previous, float& walked, float& at)
{
    alignas(32) float u[8];
    float lengths[8];
    for (bool more = true; more;)
    {
        __m256 uv;
        int n = 0;
        more = StepAvx2<0>(uv, a, step, n) && StepAvx2<1>(uv, a, step, n) && StepAvx2<2>(uv, a, step, n) &&
               StepAvx2<3>(uv, a, step, n) && StepAvx2<4>(uv, a, step, n) && StepAvx2<5>(uv, a, step, n) &&
               StepAvx2<6>(uv, a, step, n) && StepAvx2<7>(uv, a, step, n);
        gCRPoint last;
        StepLengthsAvx2(ax, ay, uv, previous, lengths, last);
        for (int k = 0; k < n; ++k)
        {
            walked += lengths[k];
            if (walked >= advance)
            {
                _mm256_store_ps(u, uv);
                at = u[k];
                return true;
            }
        }
        previous = last;
    }
    return false;
}

const bool kHaveAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// A point between two samples: position, pressure and tilt altitude
// interpolated by u, the rest of the later sample.
CToolBase::CStrokePoint Between(const CToolBase::CStrokePoint& p1, const CToolBase::CStrokePoint& p2,
                                const gCRPoint& at, float u)
{
    CToolBase::CStrokePoint x = p2;
    x.m_rX = at.x;
    x.m_rY = at.y;
    x.m_rPressure = std::max(0.0f, p1.m_rPressure + (p2.m_rPressure - p1.m_rPressure) * u);
    x.m_rTiltAltitude = std::clamp(p1.m_rTiltAltitude + (p2.m_rTiltAltitude - p1.m_rTiltAltitude) * u, 0.0f, 1.0f);
    x.m_fBreak = 0;
    return x;
}

// The midpoint the window smooths with: position, pressure, tilt altitude
// and wheel averaged, the direction and rotation of `direction`.
CToolBase::CStrokePoint Midpoint(const CToolBase::CStrokePoint& a, const CToolBase::CStrokePoint& b,
                                 const CToolBase::CStrokePoint& direction)
{
    CToolBase::CStrokePoint m = direction;
    m.m_rX = (a.m_rX + b.m_rX) / 2.0f;
    m.m_rY = (a.m_rY + b.m_rY) / 2.0f;
    m.m_rPressure = (a.m_rPressure + b.m_rPressure) / 2.0f;
    m.m_rTiltAltitude = (a.m_rTiltAltitude + b.m_rTiltAltitude) / 2.0f;
    m.m_rWheel = (a.m_rWheel + b.m_rWheel) / 2.0f;
    m.m_nReserved = a.m_nReserved || b.m_nReserved;
    m.m_fBreak = 0;
    return m;
}

gCRPoint Perpendicular(const gCRPoint& t)
{
    return gCRPoint(-t.y, t.x);
}
} // namespace toolbasesmooth

void CToolBase::ComputeNormals()
{
    if (m_fUseToolAngle)
    {
        const float a = (1.75f - m_segEnd.m_Point.m_rTiltDirection + CalcLockedRotation()) * toolbasesmooth::kTurn;
        m_segStart.m_ptNormal = m_segEnd.m_ptNormal;
        m_segEnd.m_ptNormal = gCRPoint(std::sin(a), std::cos(a));
        return;
    }
    m_segStart.m_ptNormal = toolbasesmooth::Perpendicular(m_segStart.m_ptTangent);
    m_segEnd.m_ptNormal = toolbasesmooth::Perpendicular(m_segEnd.m_ptTangent);
}

void CToolBase::ProducePoint(CStrokePoint x)
{
    m_aWindow[0] = m_aWindow[1];
    m_aWindow[1] = m_aWindow[2];
    m_aWindow[2] = x;
    CStrokePoint& o = m_aWindow[0];
    CStrokePoint& m = m_aWindow[1];
    CStrokePoint& n = m_aWindow[2];
    if (m_nSegmentIndex > 0 && TurnsSharply(n, m, o))
        n.m_fBreak = 1;
    const gCRPoint e = toolbasesmooth::Pos(m_segEnd.m_Point);
    gCRPoint& tS = m_segStart.m_ptTangent;
    gCRPoint& tE = m_segEnd.m_ptTangent;
    if (o.m_fBreak || m.m_fBreak || n.m_fBreak)
    {
        tS = tE;
        tE = Sub(toolbasesmooth::Pos(o), e);
    }
    else
    {
        if (!m_fPathRecursion)
            m = toolbasesmooth::Midpoint(n, o, n);
        tS = tE;
        if (m_nSegmentIndex > 0)
        {
            tE = Add(Sub(toolbasesmooth::Pos(o), e), Mul(tS, DirectionSmoothing()));
        }
        else
        {
            o = m;
            m = toolbasesmooth::Midpoint(n, o, n);
            tE = Sub(toolbasesmooth::Pos(n), toolbasesmooth::Pos(o));
            tS = tE;
        }
    }
    tE = Unit(tE);
    if (tS.x == 0.0f && tS.y == 0.0f)
        tS = tE;
    ComputeNormals();
    m_rStepCarry = 0.0f;
    m_timLastEmit.StartTimer();
}

int CToolBase::WalkSpan(const CStrokePoint (&p)[4], long i, float t, float advance, float scale)
{
    const float s0 = std::max(1.0f, scale) / 10000.0f;
    const float d = Length(Sub(toolbasesmooth::Curve(p, 0.375f + s0), toolbasesmooth::Curve(p, 0.375f)));
    // About a fortieth of a screen pixel along the curve per step.
    const float step = (d == 0.0f ? 1000000.0f : s0 / d) / (40.0f * scale);
    float a = Length(Sub(toolbasesmooth::Pos(p[2]), toolbasesmooth::Pos(p[1]))) < 0.0002f ? std::max(0.0f, 1.0f - 0.9f * step) : t;
    if (a < 1.0f && m_fVectorWalk && toolbasesmooth::kHaveAvx2)
        return WalkSpanWide(p, i, a, step, advance);
    if (a < 1.0f)
    {
        float walked = m_rStepCarry;
        gCRPoint previous = toolbasesmooth::Curve(p, a);
        for (;;)
        {
            const gCRPoint x = toolbasesmooth::Curve(p, a);
            walked += Length(Sub(x, previous));
            if (walked >= advance)
            {
                m_rSplinePos = float(i) + a;
                CStrokePoint point = toolbasesmooth::Between(p[1], p[2], x, a);
                point.m_nReserved = 0;
                ProducePoint(point);
                return 1;
            }
            // A step too small to move along the span (a span of points
            // immeasurably far apart, or not finite) would walk it forever.
            if (!(a + step > a))
                break;
            a += step;
            if (a >= 1.0f)
                break;
            previous = x;
        }
        m_rStepCarry = walked;
    }
    return StandSpan(p, i);
}

bool CToolBase::m_fVectorWalk = true;

int CToolBase::WalkSpanWide(const CStrokePoint (&p)[4], long i, float a, float step, float advance)
{
    // The walk's steps eight at a time: their u one after another as the
    // loop adds them (each sum rounded on its own), the curve's points and
    // step lengths in wide lanes, and the walked length summed in order,
    // so that the point produced and what carries over are the loop's.
    const toolbasesmooth::SAxis ax(p[0].m_rX, p[1].m_rX, p[2].m_rX, p[3].m_rX);
    const toolbasesmooth::SAxis ay(p[0].m_rY, p[1].m_rY, p[2].m_rY, p[3].m_rY);
    float walked = m_rStepCarry, at = 0.0f;
    if (toolbasesmooth::WalkAvx2(ax, ay, a, step, advance, toolbasesmooth::Curve(p, a), walked, at))
    {
        m_rSplinePos = float(i) + at;
        CStrokePoint point = toolbasesmooth::Between(p[1], p[2], toolbasesmooth::Curve(p, at), at);
        point.m_nReserved = 0;
        ProducePoint(point);
        return 1;
    }
    m_rStepCarry = walked;
    return StandSpan(p, i);
}

int CToolBase::StandSpan(const CStrokePoint (&p)[4], long i)
{
    m_rSplinePos = float(i + 1);
    if (ContinuousFlowRegulation() == 1 || m_fPathRecursion || m_timLastEmit.ElapsedMilliSeconds() < toolbasesmooth::kStandingMs)
        return 0;
    // Paint keeps flowing where the stylus stands; symmetry copies take
    // turns, so that each copy's standing paint flows alike.
    if (m_nCopyIndex != m_nMultiToolDabSeqIndex)
        return -1;
    ProducePoint(p[2]);
    m_nMultiToolDabSeqIndex = (m_nMultiToolDabSeqIndex + 1) % std::max(1, int(m_nMultiToolCount));
    return 1;
}

int CToolBase::DabSpan(const CStrokePoint (&p)[4], long i, float t, float advance, float scale)
{
    const float minimum = m_nType == kOilBrush || m_nType == kPaletteKnife ? 1.1f : 0.5f;
    const float spacing = scale > 1.0f ? std::max(minimum, advance / scale) : advance;
    const float d = Length(Sub(toolbasesmooth::Pos(p[2]), toolbasesmooth::Pos(p[1])));
    const float carry = m_rStepCarry;
    if (spacing <= d + carry && d > 0.0f)
    {
        const float l = t * d + (spacing - carry);
        if (l >= d)
        {
            // The next dab lies in a later span: what was walked of this
            // one carries over.
            m_rStepCarry = carry + d * (1.0f - t);
            m_rSplinePos = float(i + 1);
            return 0;
        }
        const float u = std::max(0.0f, l / d);
        if (!(float(i) + u > m_rSplinePos) && carry == 0.0f)
        {
            // The next dab does not move along the span (points
            // immeasurably far apart, or not finite): it would be laid at
            // the same place over and over. The span is passed over.
            m_rSplinePos = float(i + 1);
            return 0;
        }
        m_rSplinePos = float(i) + u;
        m_rStepCarry = 0.0f;
        CStrokePoint point = toolbasesmooth::Between(p[1], p[2], toolbasesmooth::Curve(p, u), u);
        point.m_nReserved = p[1].m_nReserved || p[2].m_nReserved;
        ProducePoint(point);
        return 1;
    }
    m_rStepCarry = carry + d * (1.0f - t);
    m_rSplinePos = float(i + 1);
    return 0;
}

long CToolBase::GenSmoothPoint(CCanvas* canvas)
{
    const float scale = canvas ? canvas->m_rScale : 1.0f;
    int produced = 0;
    while (produced == 0 && m_aPointBuffer.GetSize() > 3)
    {
        const long m = m_aPointBuffer.GetSize() - 1;
        const long i = long(m_rSplinePos);
        const float t = m_rSplinePos - float(i);
        if (i < m)
        {
            const CStrokePoint* b = m_aPointBuffer.GetData();
            CStrokePoint p[4] = {b[std::max(i - 1, 0L)], b[i], b[std::min(i + 1, m)], b[std::min(i + 2, m)]};
            // No span bends round a corner.
            if (p[2].m_fBreak || m_fPathRecursion)
            {
                p[0].m_rX = 2.0f * p[1].m_rX - p[2].m_rX;
                p[0].m_rY = 2.0f * p[1].m_rY - p[2].m_rY;
            }
            if (p[3].m_fBreak || m_fPathRecursion)
            {
                p[3].m_rX = 2.0f * p[2].m_rX - p[1].m_rX;
                p[3].m_rY = 2.0f * p[2].m_rY - p[1].m_rY;
            }
            CStrokePoint q = p[2];
            q.m_rPressure = std::clamp(p[1].m_rPressure + (p[2].m_rPressure - p[1].m_rPressure) * t, 0.0f, 1.0f);
            const float advance = ToolAdvance(ToolPixelSize(q));
            produced = ContinuousFlow() ? WalkSpan(p, i, t, advance, scale) : DabSpan(p, i, t, advance, scale);
            if (produced < 0)
                return 0;
        }
        if (m_rSplinePos >= 2.0f)
        {
            m_aPointBuffer.RemoveAt(0, 1);
            m_rSplinePos -= 1.0f;
        }
    }
    return produced;
}

void CToolBase::ShiftHoverWindow()
{
    m_segStart.m_Point = m_segEnd.m_Point;
    m_segStart.m_ptTangent = m_segEnd.m_ptTangent;
    m_aWindow[2] = m_aWindow[1];
    m_aWindow[1] = m_aWindow[0];
}

long CToolBase::MouseMove(CCanvas* canvas, CTabletPoint& sample)
{
    m_pCanvas = canvas;
    const float scale = canvas ? canvas->m_rScale : 1.0f;
    if (m_nType == kAirbrush || m_nType == kCloneBrush)
    {
        HoverBuffered(sample, scale);
        return 0;
    }
    const CStrokePoint s(sample);
    if (!m_fHoverStarted)
    {
        std::fill(std::begin(m_aWindow), std::end(m_aWindow), s);
        m_fHoverStarted = 1;
    }
    const gCRPoint e = toolbasesmooth::Pos(m_segEnd.m_Point);
    if (std::sqrt(Distance2(s, m_segEnd.m_Point)) * scale > 0.901f)
    {
        ShiftHoverWindow();
        CStrokePoint& first = m_aWindow[0];
        CStrokePoint& second = m_aWindow[1];
        CStrokePoint& third = m_aWindow[2];
        first.m_rX = s.m_rX;
        first.m_rY = s.m_rY;
        first.m_fBreak = 0;
        gCRPoint move = Sub(toolbasesmooth::Pos(s), e);
        if (Distance2(third, second) < 1.42f * 1.42f && Distance2(second, s) < 1.42f * 1.42f)
        {
            second = toolbasesmooth::Midpoint(third, first, third);
            move = Sub(toolbasesmooth::Pos(s), toolbasesmooth::Pos(third));
        }
        m_segEnd.m_ptTangent = Unit(Add(move, Mul(m_segStart.m_ptTangent, 8.0f)));
    }
    ComputeNormals();
    m_segEnd.m_Point = s;
    return 0;
}

void CToolBase::HoverBuffered(const CTabletPoint& sample, float scale)
{
    const CStrokePoint s(sample);
    if (!m_fHoverStarted)
    {
        std::fill(std::begin(m_aWindow), std::end(m_aWindow), s);
        m_ptPrev = m_ptLast;
        m_ptLast = s;
        m_fHoverStarted = 1;
        m_aPointBuffer.RemoveAll();
        (void)m_aPointBuffer.Add(s); // the hover buffer: without memory it stays empty
    }
    const float limit = scale > 1.0f ? 1.0f / scale : 1.0f;
    if (Distance2(s, m_ptLast) > limit)
    {
        ShiftHoverWindow();
        CStrokePoint& first = m_aWindow[0];
        CStrokePoint& second = m_aWindow[1];
        CStrokePoint& third = m_aWindow[2];
        first = s;
        first.m_fBreak = Breaks(s, m_ptLast, m_ptPrev) ? 1 : 0;
        m_ptPrev = m_ptLast;
        m_ptLast = s;
        if (m_nSegmentIndex > 0 && TurnsSharply(second, third, s))
            third.m_fBreak = 1;
        const gCRPoint e = toolbasesmooth::Pos(m_segEnd.m_Point);
        if (first.m_fBreak || second.m_fBreak || third.m_fBreak)
        {
            m_segEnd.m_ptTangent = Sub(toolbasesmooth::Pos(s), e);
        }
        else
        {
            second = toolbasesmooth::Midpoint(third, s, third);
            m_segEnd.m_ptTangent = Add(Sub(toolbasesmooth::Pos(s), e), Mul(m_segStart.m_ptTangent, 8.0f));
        }
        m_segEnd.m_ptTangent = Unit(m_segEnd.m_ptTangent);
        if (m_segStart.m_ptTangent.x == 0.0f && m_segStart.m_ptTangent.y == 0.0f)
            m_segStart.m_ptTangent = m_segEnd.m_ptTangent;
        m_segStart.m_ptNormal = toolbasesmooth::Perpendicular(m_segStart.m_ptTangent);
        m_segEnd.m_ptNormal = toolbasesmooth::Perpendicular(m_segEnd.m_ptTangent);
        m_segEnd.m_Point = first;
        if (first.m_fBreak)
            m_fReversed = !m_fReversed;
        // The hover buffer keeps the last three samples, oldest first.
        if (m_aPointBuffer.GetSize() >= 3)
            m_aPointBuffer.RemoveAt(0, m_aPointBuffer.GetSize() - 2);
        (void)m_aPointBuffer.Add(s); // without memory the hover buffer keeps what it had
    }
    if ((m_segStart.m_Point.m_rTiltAltitude + m_segEnd.m_Point.m_rTiltAltitude) / 2.0f <= 0.98f)
    {
        const float a = (1.75f - m_segEnd.m_Point.m_rTiltDirection) * toolbasesmooth::kTurn;
        m_segEnd.m_ptNormal = gCRPoint(std::sin(a), std::cos(a));
    }
}
