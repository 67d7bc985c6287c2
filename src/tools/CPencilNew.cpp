#include "CPencilNew.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <immintrin.h>

#include "CPaintCell.h"
#include "HeadToolMaths.h"
#include "MessageIds.h"
#include "SpanCoverage.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace pencilnew
{
constexpr float kTwoPi = 6.2831855f;

constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {{CToolBase::kSettingSize, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingSize, 0.0f},
                                                           {CPencilNew::kSettingSoftness, 1.0f}};
} // namespace pencilnew

// The body's cells eight at a time: the same float and double operations,
// in the same order, as PutToSurface takes for each cell, so every lane
// lays what the cell by cell path lays. The lead's head value comes in `a`;
// the heights are scraped and the alphas N come out, for the caller to
// blend. Every whole value in the lanes fits 32 bits.
namespace pencilnew
{
struct SBodyRun
{
    float hcA, dP, Ps, S5, S, small;
    bool scaleSmall;
    int32_t startMax, endMax, startMin, endMin;
};

// Halves away from zero, as Nint, lane by lane.
using SpanCoverage::RoundLanes;

// The low halves of four 64-bit lanes.
[[gnu::target("avx2")]] inline __m128i LowHalves(__m256d v)
{
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(v), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
}

[[gnu::target("avx2")]] inline __m128i RoundLanes(__m256d v)
{
    const __m256d whole = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d rest = _mm256_sub_pd(v, whole);
    const __m128i up = LowHalves(_mm256_cmp_pd(rest, _mm256_set1_pd(0.5), _CMP_GE_OQ));
    const __m128i down = LowHalves(_mm256_cmp_pd(rest, _mm256_set1_pd(-0.5), _CMP_LE_OQ));
    return _mm_add_epi32(_mm_sub_epi32(_mm256_cvttpd_epi32(whole), up), down);
}

// RoundedLerp(v, w, k) lane by lane, with |w - v| · 256 within 32 bits.
[[gnu::target("avx2")]] inline __m256i Lerp8(int32_t v, int32_t w, __m256i k)
{
    const __m256i r = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(w >= v ? w - v : v - w), k), _mm256_set1_epi32(127)), 8);
    return w >= v ? _mm256_add_epi32(_mm256_set1_epi32(v), r) : _mm256_sub_epi32(_mm256_set1_epi32(v), r);
}

// Eight cells: x along, a the head's value, v the coverage, grain, and the
// heights; the heights are replaced by the scraped ones and N receives the
// graphite's alpha (0 lays nothing).
[[gnu::target("avx2")]] void Body8(const SBodyRun& p, const float* xs, const float* as, const uint32_t* vs,
                                   const int32_t* grains, int32_t* heights, int32_t* N)
{
    const __m256 x = _mm256_loadu_ps(xs), a = _mm256_loadu_ps(as);
    const __m256i vi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vs));
    const __m256 v = _mm256_cvtepi32_ps(vi);
    const __m256i Kd = _mm256_srai_epi32(RoundLanes(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(p.hcA), a), v)), 8);
    const __m256i s = RoundLanes(_mm256_mul_ps(_mm256_set1_ps(256.0f), x));
    const __m256i gmax = Lerp8(p.startMax, p.endMax, s), gmin = Lerp8(p.startMin, p.endMin, s);
    const __m256i g = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(grains)), _mm256_min_epi32(gmin, gmax)),
        _mm256_max_epi32(gmin, gmax));
    const __m256 F = _mm256_min_ps(
        _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(p.Ps), _mm256_mul_ps(_mm256_set1_ps(p.dP), x)), _mm256_set1_ps(p.S5)),
        _mm256_set1_ps(1.0f));
    const __m256 q = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_sub_epi32(g, gmin), _mm256_set1_epi32(3))),
                                   _mm256_cvtepi32_ps(_mm256_sub_epi32(gmax, gmin)));
    const __m256 flat = _mm256_castsi256_ps(_mm256_cmpeq_epi32(gmax, gmin));
    const __m256 H = _mm256_andnot_ps(
        flat, _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.25f), F), _mm256_set1_ps(0.75f)), q));
    // The scrape, in doubles, four lanes at a time.
    const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(heights));
    __m128i J[2];
    for (int half = 0; half < 2; ++half)
    {
        const __m128i hh = half ? _mm256_extracti128_si256(h, 1) : _mm256_castsi256_si128(h);
        const __m128i vv = half ? _mm256_extracti128_si256(vi, 1) : _mm256_castsi256_si128(vi);
        const __m128 ff = half ? _mm256_extractf128_ps(F, 1) : _mm256_castps256_ps128(F);
        const __m128 aa = half ? _mm256_extractf128_ps(a, 1) : _mm256_castps256_ps128(a);
        const __m256d Fd = _mm256_cvtps_pd(ff);
        __m256d j = _mm256_add_pd(_mm256_cvtepi32_pd(hh), _mm256_set1_pd(280.0));
        j = _mm256_mul_pd(j, _mm256_cvtepi32_pd(vv));
        j = _mm256_mul_pd(j, Fd);
        j = _mm256_mul_pd(j, Fd);
        j = _mm256_mul_pd(j, _mm256_cvtps_pd(aa));
        J[half] = RoundLanes(_mm256_div_pd(j, _mm256_set1_pd(240.0)));
    }
    const __m256i Jall = _mm256_max_epi32(_mm256_set_m128i(J[1], J[0]), _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(heights),
                        _mm256_max_epi32(_mm256_sub_epi32(h, Jall), _mm256_setzero_si256()));
    const __m256 o = _mm256_mul_ps(a, F);
    __m256 K = _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(Kd), o), o);
    K = _mm256_blendv_ps(K, _mm256_mul_ps(K, _mm256_mul_ps(H, o)), _mm256_cmp_ps(H, o, _CMP_GT_OQ));
    if (p.scaleSmall)
        K = _mm256_mul_ps(K, _mm256_set1_ps(p.small));
    const __m256 Fp = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.2f), F), _mm256_set1_ps(0.2f));
    const __m256 inner = _mm256_div_ps(_mm256_sub_ps(H, _mm256_mul_ps(_mm256_set1_ps(0.9f), o)), Fp);
    const __m256 M = _mm256_add_ps(
        K, _mm256_mul_ps(_mm256_set1_ps(p.S), _mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(Fp, inner), K), K)));
    // Below 0, or not a number, lays nothing; above 255.5 lays 255.
    const __m256 held = _mm256_min_ps(_mm256_max_ps(M, _mm256_setzero_ps()), _mm256_set1_ps(1024.0f));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(N), _mm256_min_epi32(RoundLanes(held), _mm256_set1_epi32(255)));
}

// Graphite of alpha N (1 .. 255) laid in linear light, the cell left dry.
// Over a cell without paint, or at full alpha, the blend only puts the
// graphite down with the cell's height, which is done here in its place:
// most of a stroke's cells are one or the other.
inline void LayGraphite(CPaintCell& C, CPixel colour, uint32_t N, int32_t shine, int32_t metal,
                        const CPixel::CGammaTable& gamma)
{
    if (N >= 255 || C.m_pxColour.A() == 0)
    {
        C.m_pxColour = WithAlpha(colour, N);
        C.m_nShine = uint8_t(shine & 0xFE);
        C.m_nMetal = uint8_t(metal);
        return;
    }
    C.GammaAlphaBlend(WithAlpha(colour, N), shine, metal, gamma);
    C.m_nShine &= 0xFE;
}

// Whether the grain extremes' lerps stay within 32-bit lanes.
inline bool LanesHoldGrain(const CToolBase::CSegInterp& start, const CToolBase::CSegInterp& end)
{
    auto fits = [](int32_t v, int32_t w) { return std::llabs(int64_t(w) - int64_t(v)) < (int64_t(1) << 22); };
    return fits(start.m_nPaperMax, end.m_nPaperMax) && fits(start.m_nPaperMin, end.m_nPaperMin);
}
} // namespace pencilnew

CPencilNew::CPencilNew()
{
    m_nType = kPencil;
}

void CPencilNew::ResetTool()
{
    m_rTilt = 0.0f;
    m_rSoftness = 0.5f;
    m_fContinuousFlow = 0;
    m_rSmoothing = 0.3f;
    CToolBase::ResetTool();
}

void CPencilNew::SetupInputEffects()
{
    // Fixed lists of a few entries.
    (void)SetSettingAffectedByInput(kInputPressure, pencilnew::kPressureEffects, 1);
    (void)SetSettingAffectedByInput(kInputWheel, pencilnew::kWheelEffects, 2);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
}

long CPencilNew::SaveLocalToolData(gCStream& stream)
{
    CLocalBlockWriter w(stream);
    w.Real(m_rTilt);
    w.Real(m_rSoftness);
    w.Flag(m_fContinuousFlow);
    w.Real(m_rSmoothing);
    return w.Result();
}

long CPencilNew::LoadLocalToolData(gCStream& stream, long length)
{
    CLocalBlockReader r(stream, length);
    r.Real(m_rTilt);
    r.Real(m_rSoftness);
    r.Flag(m_fContinuousFlow);
    r.Real(m_rSmoothing);
    m_rSmoothing = Clamp01(m_rSmoothing);
    return r.Result();
}

long CPencilNew::GetPropertyList(gCArray<CToolProperty*>* list)
{
    // Smoothing belongs to continuous flow, tilt to the head.
    const SSetting settings[] = {
        {kSettingWeight, CToolProperty::kSliderAlt},
        {kSettingSoftness, CToolProperty::kSliderAlt},
        {m_fContinuousFlow ? kSettingSmoothing : kSettingTilt, CToolProperty::kSliderAlt},
        {kSettingContinuousFlow, CToolProperty::kToggle},
        {kSettingSize, CToolProperty::kSize},
    };
    return AppendProperties(list, settings, int(std::size(settings)));
}

long CPencilNew::SetToolProperty(uint32_t id, float value)
{
    switch (id)
    {
    case kSettingSize:
        SetToolSize(value);
        return 0;
    case kSettingWeight:
        SetToolWeight(value);
        break;
    case kSettingSoftness:
        m_rSoftness = value;
        break;
    case kSettingTilt:
        m_rTilt = value;
        break;
    case kSettingSmoothing:
        m_rSmoothing = value;
        break;
    case kSettingContinuousFlow:
    {
        const int32_t on = value >= 0.5f;
        if (on != m_fContinuousFlow)
        {
            m_fContinuousFlow = on;
            // The settings list swaps smoothing and tilt.
            if (SpeaksForCopies())
                (void)SetUIData(msgToolPropertiesChanged, this, int64_t(kSettingContinuousFlow)); // a notice
        }
        break;
    }
    default:
        break;
    }
    SetupDerivedTool();
    return 0;
}

float CPencilNew::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingSize:
        return ToolSize();
    case kSettingWeight:
        return ToolWeight();
    case kSettingSoftness:
        return m_rSoftness;
    case kSettingTilt:
        return m_rTilt;
    case kSettingSmoothing:
        return m_rSmoothing;
    case kSettingContinuousFlow:
        return m_fContinuousFlow ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void CPencilNew::CalcInputEffectsBeforeStrokeSegment()
{
    m_rSegSoftness = m_rSoftness;
    const float e = InputEffect(kInputPressure, kSettingSoftness);
    if (e > kNoEffect)
        m_rSegSoftness *=
            InputTerm(e, Clamp01((m_segStart.m_Point.m_rPressure + m_segEnd.m_Point.m_rPressure) / 2.0f));
    m_pxSegColour = CurrentColour();
    m_nSegMetallicity = int32_t(Nint(255.0f * CurrentMetallicity()));
}

float CPencilNew::ToolPixelSize(const CTabletPoint& point)
{
    const float a = m_rSize * InputTerm(InputEffect(kInputPressure, kSettingSize), point.m_rPressure);
    if (m_fContinuousFlow)
    {
        m_rLastPixelSize = 2.0f + 6.0f * a;
        return std::max(3.0f, m_rLastPixelSize);
    }
    const float c = 0.3f * point.m_rPressure + 2.0f + 6.0f * std::max(a, 0.1f);
    return m_rTilt < 0.75f ? c * (1.0f + 2.6666667f * m_rTilt) : 3.0f * c;
}

void CPencilNew::SetupDerivedTool()
{
    const float t = m_rTilt;
    for (int32_t i = 0; i < kHeadCells; ++i)
    {
        const float fi = float(i);
        float g;
        if (t <= 0.75f)
        {
            // A point whose peak moves from the middle toward one side.
            const float e = 12.0f + 48.0f * (1.0f - t / 0.75f);
            g = fi <= e ? fi / e : 1.0f - (fi - e) / (119.0f - e);
        }
        else
        {
            // The side of the lead.
            const float b = 4.0f - 4.0f * t, c = 0.7f * (1.0f - b), d = 0.3f * b + 0.7f;
            const float h = 119.0f - 12.0f * (1.0f - b);
            if (i <= 12)
                g = d * fi / 12.0f;
            else if (fi <= h)
                g = d + (c - d) * (1.0f - (h - fi) / (h - 12.0f));
            else
                g = c * (1.0f - (fi - h) / (120.0f - h));
        }
        m_aHeadPairs[i][0] = 0.8f * g + 0.2f;
    }
}

long CPencilNew::HeadModeStep(int kind, CLayerNavs* navs, gCRect& area)
{
    auto base = [&]
    {
        switch (kind)
        {
        case 0:
            return CToolBase::StrokeStart(navs, area);
        case 1:
            return CToolBase::StrokeMain(navs, area);
        default:
            return CToolBase::StrokeEnd(navs, area);
        }
    };
    CStrokePoint& e = m_segEnd.m_Point;
    if (!(m_rTilt > 0.1f && e.m_rTiltAltitude < 0.95f))
        return base();
    // The lead's line follows the tilt instead of lying across the stroke.
    const float theta = pencilnew::kTwoPi * (1.5f - e.m_rTiltDirection);
    const gCRPoint startNormal = m_segStart.m_ptNormal, endNormal = m_segEnd.m_ptNormal;
    m_segStart.m_ptNormal = m_segEnd.m_ptNormal = gCRPoint(std::sin(theta), std::cos(theta));
    m_fReversed = 0;
    e.m_fBreak = 0;
    const long r = base();
    m_segStart.m_ptNormal = startNormal;
    m_segEnd.m_ptNormal = endNormal;
    return r;
}

long CPencilNew::StrokeStart(CLayerNavs* navs, gCRect& area)
{
    if (!m_fContinuousFlow)
        return HeadModeStep(0, navs, area);
    const CStrokePoint& e = m_segEnd.m_Point;
    m_ptLastDrawn = m_ptDrawn = gCRPoint(e.m_rX, e.m_rY);
    m_fRedrawing = 0;
    m_aStrokePoints.RemoveAll();
    return 0;
}

long CPencilNew::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    if (!m_fContinuousFlow)
        return HeadModeStep(1, navs, area);
    // A smoothed stroke is protected when it is drawn again.
    return StrokeMain(navs, area, 0, m_rSmoothing < kRedrawSmoothing ? 1 : 0);
}

long CPencilNew::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    if (!m_fContinuousFlow)
        return HeadModeStep(2, navs, area);
    return StrokeMain(navs, area, 0, m_rSmoothing < kRedrawSmoothing ? 1 : 0);
}

float CPencilNew::LeadAmount(float x, float y, float width)
{
    // The lead reads only the first of the head's pairs.
    float a = GetToolHeadFirst(m_fReversed ? 1.0f - y : y, width);
    float q, lo, hi;
    if (PenShape(m_nSegmentKind, x, y, q, lo, hi))
    {
        if (m_nSegmentKind == kSegmentSingleDab)
        {
            const float r = std::hypot(x - 0.5f, y - 0.5f);
            a = GetToolHeadFirst(0.4f - r, width);
        }
        a = Ramp(a, q, lo, hi);
    }
    return a;
}

long CPencilNew::PutToSurface(CPaintCell& C, long grain, const gCRPoint& position, float width, uint32_t v)
{
    // In continuous flow the mark lives in the transit only.
    if (m_fContinuousFlow)
        return 0;
    const float x = position.x, y = position.y, S = m_rSegSoftness;
    const CPixel hc = m_pxSegColour;
    const int32_t mv = m_nSegMetallicity;
    const float a = LeadAmount(x, y, width);
    const int32_t Kd = int32_t(Nint(float(hc.A()) * a * float(v))) >> 8;
    // The grain between the local extremes under the head.
    const int32_t s = int32_t(Nint(256.0f * x));
    const int32_t gmax = RoundedLerp(m_segStart.m_nPaperMax, m_segEnd.m_nPaperMax, s);
    const int32_t gmin = RoundedLerp(m_segStart.m_nPaperMin, m_segEnd.m_nPaperMin, s);
    const int32_t g = int32_t(std::clamp<long>(grain, std::min(gmin, gmax), std::max(gmin, gmax)));
    const float Ps = m_segStart.m_Point.m_rPressure, Pe = m_segEnd.m_Point.m_rPressure;
    const float F = std::min(1.0f, (Ps + (Pe - Ps) * x) * (1.0f + 0.5f * S));
    const float H = gmax == gmin ? 0.0f : 0.25f * F + 0.75f - float(g - gmin + 3) / float(gmax - gmin);
    // The lead scrapes paint; computed wide, as a tall cell under full
    // pressure and coverage asks for more than 16 bits.
    const int64_t J = Nint((double(C.m_nHeight) + 280.0) * double(v) * double(F) * double(F) * double(a) / 240.0);
    C.m_nHeight = Saturated16(int64_t(C.m_nHeight) - std::max<int64_t>(0, J));
    const float o = a * F;
    float K = float(Kd) * o * o;
    if (H > o)
        K *= H * o;
    if (m_rSize <= 0.1f)
        K *= 8.0f * m_rSize + 0.2f;
    const float Fp = 0.2f * F + 0.2f;
    const float M = K + S * ((Fp - (H - 0.9f * o) / Fp) * K - K);
    const long N = std::clamp<long>(Nint(M), 0, 255);
    if (N > 0)
        pencilnew::LayGraphite(C, hc, uint32_t(N), ((mv * 105) >> 8) + 150, mv, GammaTable());
    return 0;
}

void CPencilNew::PutCellRun(const CCellRun& run)
{
    // In continuous flow the mark lives in the transit only.
    if (m_fContinuousFlow)
        return;
    if (!m_fWideLanes || !pencilnew::LanesHoldGrain(m_segStart, m_segEnd))
    {
        for (int32_t i = 0; i < run.m_nCount; ++i)
            (void)CPencilNew::PutToSurface(*run.m_pCells[i], run.m_pGrain[i],
                                           gCRPoint(run.m_pAlong[i], run.m_pAcross[i]), run.m_pWidth[i],
                                           run.m_pCoverage[i]); // always 0
        return;
    }
    const CPixel hc = m_pxSegColour;
    const int32_t mv = m_nSegMetallicity, shine = ((mv * 105) >> 8) + 150;
    const float Ps = m_segStart.m_Point.m_rPressure, Pe = m_segEnd.m_Point.m_rPressure, S = m_rSegSoftness;
    const pencilnew::SBodyRun p{float(hc.A()),
                                Pe - Ps,
                                Ps,
                                1.0f + 0.5f * S,
                                S,
                                8.0f * m_rSize + 0.2f,
                                m_rSize <= 0.1f,
                                m_segStart.m_nPaperMax,
                                m_segEnd.m_nPaperMax,
                                m_segStart.m_nPaperMin,
                                m_segEnd.m_nPaperMin};
    const bool body = m_nSegmentKind == kSegmentBody;
    for (int32_t i = 0; i < run.m_nCount; i += 8)
    {
        // A whole group reads the run's own arrays. A short last group
        // repeats its last cell in the lanes past the run; only the run's
        // own lanes are written.
        const int32_t n = std::min(8, run.m_nCount - i);
        const float* along = run.m_pAlong + i;
        const float* across = run.m_pAcross + i;
        const float* width = run.m_pWidth + i;
        const uint32_t* coverage = run.m_pCoverage + i;
        const int32_t* grain = run.m_pGrain + i;
        float alongShort[8], acrossShort[8], widthShort[8], a[8];
        uint32_t coverageShort[8];
        int32_t grainShort[8], h[8], N[8];
        if (n < 8)
        {
            for (int32_t j = 0; j < 8; ++j)
            {
                const int32_t k = i + std::min(j, n - 1);
                alongShort[j] = run.m_pAlong[k];
                acrossShort[j] = run.m_pAcross[k];
                widthShort[j] = run.m_pWidth[k];
                coverageShort[j] = run.m_pCoverage[k];
                grainShort[j] = run.m_pGrain[k];
            }
            along = alongShort;
            across = acrossShort;
            width = widthShort;
            coverage = coverageShort;
            grain = grainShort;
        }
        if (n == 8)
            for (int32_t j = 0; j < 8; ++j)
                h[j] = run.m_pCells[i + j]->m_nHeight;
        else
            for (int32_t j = 0; j < 8; ++j)
                h[j] = run.m_pCells[i + std::min(j, n - 1)]->m_nHeight;
        if (body)
        {
            float reversed[8];
            const float* lead = across;
            if (m_fReversed)
            {
                for (int32_t j = 0; j < 8; ++j)
                    reversed[j] = 1.0f - across[j];
                lead = reversed;
            }
            GetToolHeadFirst8(lead, width, a);
        }
        else
        {
            for (int32_t j = 0; j < 8; ++j)
                a[j] = j < n ? LeadAmount(along[j], across[j], width[j]) : a[n - 1];
        }
        pencilnew::Body8(p, along, a, coverage, grain, h, N);
        for (int32_t j = 0; j < n; ++j)
        {
            CPaintCell& C = *run.m_pCells[i + j];
            C.m_nHeight = uint16_t(h[j]);
            if (N[j] > 0)
                pencilnew::LayGraphite(C, hc, uint32_t(N[j]), shine, mv, GammaTable());
        }
    }
}
