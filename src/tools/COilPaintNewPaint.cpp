// The oil brush's strokes: the per-segment values, the head's width and
// loading, the exchange of paint between the head and the canvas, and the
// laying of paint into one cell.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>

#include "COilPaintNew.h"
#include "CPaintCell.h"
#include "HeadToolMaths.h"
#include "LatticeNoise.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace oilpaintnewpaint
{
constexpr float kTwoPi = 6.2831855f;

// The canvas cell an empty layer holds everywhere.
const CPaintCell kBlankCell;

// Rounded byte lerp of a gloss or metallicity toward the canvas's.
int32_t TowardByte(int32_t v, int32_t w, int32_t k)
{
    return std::clamp(RoundedLerp(v, w, k), 0, 255);
}

// Halves away from zero lane by lane, as RoundToLong: the truncated whole
// and the rest are exact in the lanes' own type.
[[gnu::target("avx2")]] inline __m256d RoundHalvesOut(__m256d v)
{
    const __m256d whole = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d rest = _mm256_sub_pd(v, whole);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d up = _mm256_and_pd(_mm256_cmp_pd(rest, _mm256_set1_pd(0.5), _CMP_GE_OQ), one);
    const __m256d down = _mm256_and_pd(_mm256_cmp_pd(rest, _mm256_set1_pd(-0.5), _CMP_LE_OQ), one);
    return _mm256_sub_pd(_mm256_add_pd(whole, up), down);
}

[[gnu::target("avx2")]] inline __m256 RoundHalvesOut(__m256 v)
{
    const __m256 whole = _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 rest = _mm256_sub_ps(v, whole);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 up = _mm256_and_ps(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ), one);
    const __m256 down = _mm256_and_ps(_mm256_cmp_ps(rest, _mm256_set1_ps(-0.5f), _CMP_LE_OQ), one);
    return _mm256_sub_ps(_mm256_add_ps(whole, up), down);
}

// What eight head cells over blank canvas take in (O) and lose to thinning
// (K), in the float and double steps MixCell takes for each, in the same
// order: the bristle noise n, the texture G, the amount capped at E twice
// and its rounding. False where a lane leaves the range the lanes round
// in, which finite settings never do; the cells are then mixed one by one.
[[gnu::target("avx2")]] bool BlankAmounts8(const COilPaintNew::SBlankLanes& in, float T, float P, float E,
                                           int64_t* O, int64_t* K)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 n = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.noise))),
                                   _mm256_set1_ps(65535.0f));
    const __m256 g = _mm256_add_ps(n, _mm256_mul_ps(_mm256_set1_ps(0.8f * T), _mm256_sub_ps(one, n)));
    const __m256 metal = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.metal)));
    const __m256 G = _mm256_add_ps(
        g, _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(one, g), _mm256_set1_ps(0.5f)), metal),
                         _mm256_set1_ps(255.0f)));
    const __m256 pg = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(P), G), _mm256_set1_ps(0.5f)), G);
    const __m256 B = _mm256_loadu_ps(in.B);
    const __m256i F = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.F));
    const __m256d e = _mm256_set1_pd(double(E));
    alignas(32) double amounts[8];
    for (int half = 0; half < 2; ++half)
    {
        const __m256d pgd = _mm256_cvtps_pd(half ? _mm256_extractf128_ps(pg, 1) : _mm256_castps256_ps128(pg));
        const __m256d Bd = _mm256_cvtps_pd(half ? _mm256_extractf128_ps(B, 1) : _mm256_castps256_ps128(B));
        const __m256d held = _mm256_cvtepi32_pd(half ? _mm256_extracti128_si256(F, 1) : _mm256_castsi256_si128(F));
        // std::min(a, b) is (b < a) ? b : a, which _mm256_min_pd(b, a) is.
        const __m256d inner = _mm256_min_pd(e, _mm256_mul_pd(Bd, held));
        const __m256d outer = _mm256_min_pd(_mm256_mul_pd(pgd, inner), e);
        _mm256_store_pd(amounts + 4 * half, RoundHalvesOut(outer));
    }
    alignas(32) float thinned[8] = {};
    if (T > 0.5f)
        _mm256_store_ps(thinned, RoundHalvesOut(_mm256_mul_ps(
                                     _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f * T - 1.0f), n), _mm256_set1_ps(P)),
                                     _mm256_set1_ps(500.0f))));
    for (int j = 0; j < 8; ++j)
    {
        if (!(amounts[j] > -1.0e9 && amounts[j] < 1.0e9 && thinned[j] > -1.0e9f && thinned[j] < 1.0e9f))
            return false;
        O[j] = int64_t(amounts[j]);
        K[j] = int64_t(thinned[j]);
    }
    return true;
}

// Halves away from zero, as RoundFloatToLong, lane by lane to 32 bits, for
// lanes the caller has checked lie well inside that range.
[[gnu::target("avx2")]] inline __m256i RoundToInt8(__m256 v)
{
    const __m256 whole = _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 rest = _mm256_sub_ps(v, whole);
    const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ));
    const __m256i down = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(-0.5f), _CMP_LE_OQ));
    // A true comparison is -1 in every bit.
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_cvttps_epi32(whole), up), down);
}

// Which lanes lie strictly between -limit and limit (none that is no number).
[[gnu::target("avx2")]] inline int Inside(__m256 v, float limit)
{
    return _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(v, _mm256_set1_ps(-limit), _CMP_GT_OQ),
                                            _mm256_cmp_ps(v, _mm256_set1_ps(limit), _CMP_LT_OQ)));
}

// RoundedLerp(v, w, k) lane by lane, with |w - v| · k within 32 bits.
[[gnu::target("avx2")]] inline __m256i Lerp8(int32_t v, int32_t w, __m256i k)
{
    const __m256i r = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(w >= v ? w - v : v - w), k), _mm256_set1_epi32(127)), 8);
    return w >= v ? _mm256_add_epi32(_mm256_set1_epi32(v), r) : _mm256_sub_epi32(_mm256_set1_epi32(v), r);
}

// Eight cells' body as LayBody builds it, in the same float and integer
// steps: what each cell brings in, and what it leaves (the new height, the
// alpha to blend E, the body Dh and its share d). False, with nothing
// written, where a lane leaves the range the lanes hold exactly (an amount
// that is no number, or far past 1); the cells are then laid one by one.
struct SBodyIn
{
    float a[8], x[8];
    int32_t alpha[8], v[8], grain[8], height[8], wet[8], hh[8];
};

struct SBodyOut
{
    int32_t height[8], E[8], Dh[8];
    float d[8];
};

[[gnu::target("avx2")]] inline __m256i Ints(const int32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

[[gnu::target("avx2")]] bool Body8(const SBodyIn& in, float thickness, const int32_t* extremes, SBodyOut& out)
{
    const __m256 a = _mm256_loadu_ps(in.a), x = _mm256_loadu_ps(in.x);
    const __m256i v = Ints(in.v), height = Ints(in.height), wet = Ints(in.wet);
    const __m256 kdIn = _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(Ints(in.alpha)), _mm256_cvtepi32_ps(v)), a);
    const __m256 sIn = _mm256_mul_ps(
        _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(256.0f), _mm256_sub_ps(_mm256_set1_ps(3.0f),
                                                                          _mm256_mul_ps(_mm256_set1_ps(2.0f), x))),
                      x),
        x);
    const __m256 dhIn = _mm256_mul_ps(_mm256_cvtepi32_ps(Ints(in.hh)), _mm256_set1_ps(thickness));
    // Kd within a thousand or so keeps (Kd + 1) times a height difference
    // inside 32 bits, and s within 512 the extremes' lerps (the caller
    // holds the extremes within 2^20).
    if ((Inside(kdIn, 300000.0f) & Inside(sIn, 512.0f) & Inside(dhIn, 1.0e6f)) != 0xFF)
        return false;
    const __m256i Kd = _mm256_srai_epi32(RoundToInt8(kdIn), 8);
    const __m256i s = RoundToInt8(sIn);
    const __m256i gmax = Lerp8(extremes[0], extremes[1], s), gmin = Lerp8(extremes[2], extremes[3], s);
    __m256i g = _mm256_min_epi32(_mm256_max_epi32(Ints(in.grain), _mm256_min_epi32(gmin, gmax)),
                                 _mm256_max_epi32(gmin, gmax));
    // Wet paint under the head (M 256) adds nothing of its height here.
    g = _mm256_add_epi32(g, _mm256_srli_epi32(_mm256_andnot_si256(wet, _mm256_slli_epi32(height, 8)), 9));
    const __m256i Dh = RoundToInt8(dhIn);
    // (Dh · Kd) / 1900 toward zero: the product is exact in doubles and the
    // quotient of a whole number by 1900 never rounds onto the next one.
    __m128i q[2];
    for (int half = 0; half < 2; ++half)
    {
        const __m128i dh = half ? _mm256_extracti128_si256(Dh, 1) : _mm256_castsi256_si128(Dh);
        const __m128i kd = half ? _mm256_extracti128_si256(Kd, 1) : _mm256_castsi256_si128(Kd);
        const __m256d p = _mm256_mul_pd(_mm256_cvtepi32_pd(dh), _mm256_cvtepi32_pd(kd));
        q[half] = _mm256_cvttpd_epi32(_mm256_div_pd(p, _mm256_set1_pd(1900.0)));
    }
    const __m256i Z = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_add_epi32(_mm256_sub_epi32(gmin, g), _mm256_set_m128i(q[1], q[0])),
                         _mm256_setzero_si256()),
        _mm256_set1_epi32(65535));
    const __m256i delta = _mm256_srai_epi32(
        _mm256_mullo_epi32(_mm256_add_epi32(Kd, _mm256_set1_epi32(1)), _mm256_sub_epi32(Z, _mm256_and_si256(wet, height))),
        8);
    const __m256i newHeight = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(height, delta), _mm256_setzero_si256()),
                                               _mm256_set1_epi32(65535));
    // Thin paint: d = Dh / 32 and the grain's share of the alpha.
    const __m256i thick = _mm256_cmpgt_epi32(Dh, _mm256_set1_epi32(32));
    const __m256 d = _mm256_div_ps(_mm256_cvtepi32_ps(Dh), _mm256_set1_ps(32.0f));
    const __m256i r = _mm256_max_epi32(_mm256_sub_epi32(_mm256_max_epi32(gmax, g), gmin), _mm256_set1_epi32(1));
    const __m256 kdf = _mm256_cvtepi32_ps(Kd), one = _mm256_set1_ps(1.0f);
    const __m256 N2 = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(256), Kd)), d), kdf);
    const __m256 share = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(one, d), N2),
                                                     _mm256_cvtepi32_ps(_mm256_sub_epi32(g, gmin))),
                                       _mm256_cvtepi32_ps(r));
    const __m256 eIn = _mm256_mul_ps(kdf, _mm256_add_ps(_mm256_mul_ps(N2, d), share));
    if ((Inside(eIn, 1.0e9f) | _mm256_movemask_ps(_mm256_castsi256_ps(thick))) != 0xFF)
        return false;
    const __m256i thinE = _mm256_srai_epi32(RoundToInt8(eIn), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.height), newHeight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.E), _mm256_blendv_epi8(thinE, Kd, thick));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.Dh), Dh);
    _mm256_storeu_ps(out.d, _mm256_blendv_ps(d, one, _mm256_castsi256_ps(thick)));
    return true;
}
} // namespace oilpaintnewpaint

float COilPaintNew::SmoothedRotation(float barrel, float extra, float previous) const
{
    float r = const_cast<COilPaintNew*>(this)->CalcLockedRotation();
    const float e = InputEffect(kInputRotation, kSettingToolAngle);
    if (e > kNoEffect)
        r -= InputTerm(e, barrel);
    r = Frac(r + extra);
    if (m_nSegmentIndex > 0)
    {
        if (std::fabs(r - previous) > 0.5f)
            r += r > previous ? -1.0f : 1.0f;
        r = Frac(0.9f * previous + 0.1f * r);
    }
    return r;
}

void COilPaintNew::CalcInputEffectsBeforeStrokeSegment()
{
    m_rSegAspect = m_rHeadAspect;
    m_rSegThinning = m_rThinning;
    m_rSegRotation = SmoothedRotation(m_segEnd.m_Point.m_rRotation, 0.0f, m_rPrevRotation);
    if (m_rSegThinning != m_rPrevThinning)
        SetupDerivedTool();
    m_rPrevRotation = m_rSegRotation;
    m_rPrevThinning = m_rSegThinning;
}

float COilPaintNew::BaseWidth(const CTabletPoint& point)
{
    const float e = InputEffect(kInputPressure, kSettingSize);
    const float k = 0.8f * InputTerm(e, point.m_rPressure);
    const float lo = SizeLowLimit(), hi = SizeHighLimit();
    return lo + (hi - lo) * k * m_rSize;
}

float COilPaintNew::ToolPixelSize(const CTabletPoint& point)
{
    float w = BaseWidth(point);
    // A tapered start: the stroke widens over its first 50 pixels.
    if (m_rStrokeLength < 50.0f && m_rPaintLoad > 0.0f && !m_fSquareEnds)
        w = std::max(1.5f, w * std::log(1.1f - m_rSize / 50.0f + m_rStrokeLength / 2.5f) / 2.995732273553991f);
    m_rSegAspect = m_rHeadAspect;
    if (m_rSegAspect < 1.0f)
    {
        // A narrow head is narrowest where its angle lies along the stroke.
        const float h = SmoothedRotation(point.m_rRotation, point.m_rTiltDirection, m_rWidthRotation);
        m_rWidthRotation = h;
        const float theta = std::atan2(m_segEnd.m_ptTangent.x, m_segEnd.m_ptTangent.y);
        float m = 0.5f + 0.5f * std::cos(2.0f * (oilpaintnewpaint::kTwoPi * h + theta));
        if (m_nSegmentIndex > 0)
            m = m_nSegmentIndex == m_nWidthSegment ? m_rWidthModulation : 0.1f * m + 0.9f * m_rWidthModulation;
        m_rWidthModulation = m;
        m_nWidthSegment = m_nSegmentIndex;
        w += ((0.9f * m_rSegAspect + 0.1f) * w - w) * m;
    }
    return w;
}

float COilPaintNew::CursorSize(const CTabletPoint& point)
{
    return BaseWidth(point);
}

float COilPaintNew::CursorRotation(const CTabletPoint& point)
{
    float r = 1.0f - CalcLockedRotation() + 0.25f - point.m_rTiltDirection;
    const float e = InputEffect(kInputRotation, kSettingToolAngle);
    if (e > kNoEffect)
        r += InputTerm(e, point.m_rRotation);
    return oilpaintnewpaint::kTwoPi * Frac(r);
}

void COilPaintNew::LoadToolHead()
{
    CPixel c = CurrentColour();
    if (m_rSegThinning > 0.5f)
        c = AlphaScaled(c, uint32_t(Nint(255.0f * (1.0f - 0.95f * (2.0f * m_rSegThinning - 1.0f)))) + 1);
    const uint32_t hA = c.A();
    const int32_t m = int32_t(Nint(255.0f * CurrentMetallicity()));
    const uint32_t h = uint32_t(Nint(55000.0f * m_rPaintLoad * m_rPaintLoad));
    const bool fresh = m_fNeedsSetup != 0;
    for (CHeadCell& cell : m_segEnd.m_aHead)
    {
        if (m_rPaintLoad <= 0.0f)
        {
            if (m_fAutoClean || fresh)
                cell.m_pxColour = CPixel(0u);
        }
        else
        {
            cell.m_pxColour = fresh ? c : m_BlendProfile.LerpPixel(cell.m_pxColour, c, 50.0f / 255.0f);
            if (!m_fAutoClean && cell.m_pxColour.A() < hA)
                cell.m_pxColour = cell.m_pxColour.A() == 0 ? c : WithAlpha(cell.m_pxColour, hA);
        }
        cell.m_nHeightLoad = h << 16;
        cell.m_nGloss = 250;
        cell.m_nMetallicity = m;
    }
}

long COilPaintNew::TraverseSegment(CLayerNavs* navs, uint32_t mode, const gCRPoint& crossing)
{
    // The workers only read the heads while the segment's cells are laid.
    PrepareHeadLanes();
    const long result = CToolBase::TraverseSegment(navs, mode, crossing);
    DropHeadLanes();
    return result;
}

void COilPaintNew::MixFromSurface(CLayerNavs* navs)
{
    m_rNoiseStep = 10650.0f * (m_rSize + 1.0f) + 21300.0f * m_segEnd.m_Point.m_rPressure;
    m_pxPassColour = CurrentColour();
    CToolBase::MixFromSurface(navs);
}

COilPaintNew::SPickUp COilPaintNew::PickUpValues() const
{
    const float T = m_rSegThinning, P = m_segEnd.m_Point.m_rPressure;
    // The bristle texture's column of the noise; the head cells walk along it.
    const int32_t u = int32_t(uint32_t(Nint(512.0f * (1.0f - m_rBristleTexture))) * m_nSmoothNoiseX);
    return {T, P, 2000.0f * P * (1.3f - std::min(1.0f, 2.0f * T)), m_rPaintLoad == 1.0f,
            LatticeNoiseColumn(u, m_Random.GetFirst())};
}

const SLatticeRow* COilPaintNew::NoiseRows()
{
    if (m_rNoiseRowsStep != m_rNoiseStep)
    {
        for (int32_t i = 0; i < kHeadCells; ++i)
            m_aNoiseRows[i] = LatticeNoiseRow(int32_t(Nint(float(i) * m_rNoiseStep)));
        m_rNoiseRowsStep = m_rNoiseStep;
    }
    return m_aNoiseRows;
}

void COilPaintNew::MixCellsFromSurface(const CPaintCell* surfaces, const bool* onCanvas)
{
    const SPickUp pass = PickUpValues();
    const SLatticeRow* rows = NoiseRows();
    auto blank = [&](int32_t i)
    {
        uint64_t bits = 0;
        if (onCanvas[i])
            std::memcpy(&bits, &surfaces[i], sizeof bits);
        return onCanvas[i] && bits == 0;
    };
    auto headCell = [&](int32_t i) { return &m_segEnd.m_aHead[m_fReversed ? kHeadCells - 1 - i : i]; };
    for (int32_t i = 0; i < kHeadCells;)
    {
        // Eight cells over blank canvas, as most of a stroke on an empty
        // layer takes up, have their amounts worked out together.
        if (m_fWideLanes && i + 8 <= kHeadCells)
        {
            bool allBlank = true;
            for (int32_t j = 0; j < 8 && allBlank; ++j)
                allBlank = blank(i + j);
            SBlankLanes lanes;
            int64_t O[8], K[8];
            if (allBlank)
            {
                for (int32_t j = 0; j < 8; ++j)
                {
                    const CHeadCell* head = headCell(i + j);
                    lanes.noise[j] = int32_t(LatticeNoise(pass.noise, rows[i + j]));
                    lanes.F[j] = 20 * int32_t(head->m_nHeightLoad >> 16);
                    lanes.metal[j] = head->m_nMetallicity;
                    lanes.B[j] = m_aHeadPairs[i + j][1];
                }
            }
            if (allBlank && oilpaintnewpaint::BlankAmounts8(lanes, pass.T, pass.P, pass.E, O, K))
            {
                for (int32_t j = 0; j < 8; ++j)
                    MixBlankCell(pass, uint32_t(lanes.noise[j]), O[j], K[j], headCell(i + j));
                i += 8;
                continue;
            }
        }
        const uint32_t noise = LatticeNoise(pass.noise, rows[i]);
        if (blank(i))
            MixCell<true>(pass, noise, &surfaces[i], headCell(i), i);
        else
            MixCell<false>(pass, noise, onCanvas[i] ? &surfaces[i] : nullptr, headCell(i), i);
        ++i;
    }
}

void COilPaintNew::MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index)
{
    const SPickUp pass = PickUpValues();
    MixCell<false>(pass, LatticeNoise(pass.noise, int32_t(Nint(float(index) * m_rNoiseStep))), surface, head, index);
}

void COilPaintNew::MixBlankCell(const SPickUp& pass, uint32_t noise, int64_t O, int64_t K, CHeadCell* head)
{
    // MixCell<true> with its amounts given: the canvas holds no paint to
    // share, so the load and the alpha are all that change.
    const int64_t L = head->m_nHeightLoad >> 16, F = 20 * L;
    // Without body under the head, both of MixCell's branches leave this.
    const int64_t Ln = std::max<int64_t>(0, F - O - K);
    if (m_rBristleTexture > 0.5f)
    {
        const float n = float(noise) / 65535.0f;
        const float s = 2.0f * (m_rBristleTexture - 0.5f), beta = s / ((1.0f - s) * -0.92473114f + 1.0f);
        const float o = float(O);
        O = Nint(o + (n * n * n * n * o - o) * beta);
    }
    const uint32_t hi = pass.fullLoad ? uint32_t(L) : uint32_t(std::clamp<int64_t>(Ln / 20, 0, 65535));
    head->m_nHeightLoad = hi << 16 | Saturated16(O);
    const CPixel c = head->m_pxColour;
    const int32_t ab = int32_t(c.A());
    if (O <= 0 || ab == 0)
        head->m_pxColour = ab > 0 ? WithAlpha(c, uint32_t(std::clamp<long>(Nint(0.93f * float(ab)), 0, 255))) : CPixel(0u);
    else if (m_rPaintLoad <= 0.0f && Ln == 0)
        head->m_pxColour = WithAlpha(c, 0);
}

template <bool Blank>
inline void COilPaintNew::MixCell(const SPickUp& pass, uint32_t noise, const CPaintCell* surface, CHeadCell* head,
                                  long index)
{
    const float T = pass.T, P = pass.P, E = pass.E;
    const float A = m_aHeadPairs[index][0], B = m_aHeadPairs[index][1];
    const int64_t L = head->m_nHeightLoad >> 16, F = 20 * L;
    const bool fullLoad = pass.fullLoad;
    // The bristle texture of this cell of the head.
    const float n = float(noise) / 65535.0f;
    const float g = n + 0.8f * T * (1.0f - n);
    const float G = g + (1.0f - g) * 0.5f * float(head->m_nMetallicity) / 255.0f;
    auto amount = [&](double held) { return int64_t(Nint(std::min<double>(E, (P * G + 0.5f) * G * std::min<double>(B * held, E)))); };
    auto setLoad = [&](int64_t low, int64_t high)
    {
        const uint32_t hi = fullLoad ? uint32_t(L) : uint32_t(std::clamp<int64_t>(high, 0, 65535));
        head->m_nHeightLoad = hi << 16 | Saturated16(low);
    };
    if (!surface)
    {
        const int64_t O = amount(double(F));
        setLoad(O, F - O <= 0 ? 0 : (F - O) / 20);
        return;
    }
    // A blank cell is dry and clear: it holds no body to share, and the
    // head's finite pairs times its zero alpha round to nothing.
    const CPaintCell& C = Blank ? oilpaintnewpaint::kBlankCell : *surface;
    const int64_t W = !Blank && C.IsWet() && !m_fDryPaint ? 256 * int64_t(C.m_nHeight) : 0, I = W / 3;
    const float G2 = 0.8f * G + 0.2f;
    const int32_t aC = Blank ? 0 : int32_t(C.m_pxColour.A());
    const int32_t Hp = Blank ? 0 : int32_t(Nint(B * float(aC) * G2)), J = Blank ? 0 : int32_t(Nint(A * float(aC) * G2));
    const int64_t K = T > 0.5f ? Nint((2.0f * T - 1.0f) * n * P * 500.0f) : 0;
    int64_t O, Ln;
    if (F > I)
    {
        O = amount(double(F - I));
        Ln = std::max<int64_t>(0, F - O - K);
    }
    else
    {
        O = amount(double(I + F));
        Ln = F + std::max<int64_t>(0, I - O - K);
    }
    if (m_rBristleTexture > 0.5f)
    {
        const float s = 2.0f * (m_rBristleTexture - 0.5f), beta = s / ((1.0f - s) * -0.92473114f + 1.0f);
        const float o = float(O);
        O = Nint(o + (n * n * n * n * o - o) * beta);
    }
    setLoad(O, Ln / 20);

    // Colour pick-up.
    const CPixel before = head->m_pxColour;
    const bool wasEmpty = before.A() == 0;
    auto takeFinish = [&](int32_t q)
    {
        const int32_t gloss = C.m_nShine & 0xFE, metal = C.m_nMetal;
        head->m_nGloss = wasEmpty ? gloss : oilpaintnewpaint::TowardByte(head->m_nGloss, gloss, q);
        head->m_nMetallicity = wasEmpty ? metal : oilpaintnewpaint::TowardByte(head->m_nMetallicity, metal, q);
    };
    bool dryPick = false;
    if (m_rPaintLoad <= 0.0f && W <= 2)
    {
        dryPick = true;
        if (Hp != 0)
        {
            const int32_t Q = int32_t(Nint(float(Hp) * T));
            head->m_pxColour = m_BlendProfile.Blend(head->m_pxColour, AlphaScaled(C.m_pxColour, uint32_t(256 - Q)));
            takeFinish(Q);
        }
    }
    else if (W >= 3 && Hp > 0)
    {
        const int32_t Q = I <= F ? int32_t(std::min<int64_t>(255, Hp - (int64_t(Hp) * I / (I + F)) / 2))
                                 : int32_t(Hp - (F * Hp / I) / 2);
        head->m_pxColour = m_BlendProfile.Blend(head->m_pxColour, WithAlpha(C.m_pxColour, uint32_t(Q)));
        takeFinish(Q);
    }

    // The head colour's alpha.
    const CPixel c = head->m_pxColour;
    const int32_t ab = int32_t(before.A());
    if (O <= 0 || c.A() == 0)
    {
        if (Hp < ab)
            head->m_pxColour = WithAlpha(c, uint32_t(std::clamp<long>(Nint(0.07f * float(Hp) + 0.93f * float(ab)), 0, 255)));
        else if (int32_t(c.A()) <= J)
        {
            const CPixel base = c.A() == 0 ? WithAlpha(C.m_pxColour, 0) : c;
            const int32_t a = int32_t(base.A());
            head->m_pxColour = WithAlpha(base, uint32_t(a + Nint(float(J - a) * T)));
        }
    }
    else if (dryPick && Ln == 0)
    {
        head->m_pxColour = WithAlpha(c, uint32_t(std::min<long>(255, Nint(A * float(aC) * G2))));
    }
    else if (T > 0.5f && int32_t(c.A()) <= J)
    {
        const CPixel c1 = m_BlendProfile.LerpPixel(c, C.m_pxColour, float(J) * (2.0f * T - 1.0f) / 5.0f / 255.0f);
        const long k = Nint(255.0f * (1.0f - 0.9f * (2.0f * T - 1.0f)));
        const CPixel cc = AlphaScaled(m_pxPassColour, uint32_t(k + 1));
        head->m_pxColour = m_rPaintLoad > 0.0f ? m_BlendProfile.LerpPixel(c1, cc, 40.0f / 255.0f) : c1;
    }
}

void COilPaintNew::ShapeAmount(float x, float y, float width, float& a, int32_t& hh) const
{
    const float l = std::min(1.0f, 2.0f * m_rSegThinning), D2 = m_rPaintLoad * m_rPaintLoad;
    const float V = m_rBristleTexture;
    const int32_t sx = int32_t(m_nSmoothNoiseX);
    float q, lo, hi;
    if (m_nSegmentKind == kSegmentSingleDab)
    {
        const float X = m_rNoiseStep * x * width, Y = m_rNoiseStep * y * width;
        const float nv = float(Noise(int32_t(Nint((0.8f * width + 40.0f) * x)) + sx,
                                     int32_t(Nint((2.0f - 1.5f * l * D2) * Y)))) /
                         65535.0f;
        const float gx = std::exp(-std::pow(3.5f * (x - 0.5f), 2.0f) / 2.0f);
        float y2 = y;
        if (m_fSquareEnds)
        {
            const float j = -0.75f * (1.0f - 2.0f * y);
            y2 = y < 0.5f ? y / (j + 1.0f) : (j - y) / (j - 1.0f);
        }
        const float gy = std::exp(-std::pow(3.5f * (y2 - 0.5f), 2.0f) / 2.0f);
        lo = 0.3f * (1.0f - D2) + 0.1f;
        hi = lo + 0.23f;
        q = gx * gy + lo * std::min(1.0f, 0.5f * l + nv) - 0.2f;
        // Ridges of the bristles across the dab.
        int64_t c1 = m_Random.SCloud16(int32_t(Nint(1.5f * X)), int32_t(Nint(4.0f * Y)));
        const int64_t c2 = m_Random.SCloud16(int32_t(Nint(5.0f * X)), int32_t(Nint(10.0f * Y)));
        if (V > 0.5f)
        {
            const int64_t k = Nint(2.0f * (V - 0.5f) * 65535.0f);
            const int64_t step = (k * std::llabs(c2 - c1) + 0x7FFF) / 65536;
            c1 += c2 >= c1 ? step : -step;
        }
        const int64_t R = (0x8000 - std::llabs(c1 - 0x8000)) >> 1;
        if (V > 0.5f && lo < q)
            q += float(R) * (V - 0.5f) * (lo - q) / 8192.0f;
        const int64_t ridge = std::max<int64_t>(0, R * R / 32768 - 512);
        const float M = 60.0f - float(c2) / 256.0f + (1.0f - 0.8f * l) * D2 * float(ridge);
        if (M < 0.0f)
            a = std::max(0.0f, a + M / 100.0f);
        hh = int32_t(std::max<long>(0, Nint(M)));
    }
    else if (m_nSegmentKind >= kSegmentStartCap && m_nSegmentKind <= kSegmentCornerIn)
    {
        const float nv = float(Noise(int32_t(Nint(40.0f * x)) + sx, int32_t(Nint(3.0f * m_rNoiseStep * y * width)))) / 65535.0f;
        const bool start = m_nSegmentKind == kSegmentStartCap || m_nSegmentKind == kSegmentCornerIn;
        const float t = start ? 1.0f - x : x;
        q = 0.475f * nv + std::exp(-(3.5f * t) * (3.5f * t) / 2.0f);
        lo = 0.5f;
        hi = 0.73f;
    }
    else
    {
        return;
    }
    if (q <= lo)
        a = 0.0f;
    else if (q < hi)
        a = a * (q - lo) / (hi - lo);
}

void COilPaintNew::SampleHead(float x, float y, float width, SLaying& s)
{
    float yh = m_fReversed ? 1.0f - y : y;
    if (m_nSegmentKind == kSegmentSingleDab)
    {
        const float jitter = (float(Noise(int32_t(Nint(500000.0f * x)) + int32_t(m_nSmoothNoiseX),
                                          int32_t(Nint(1000000.0f * y)))) -
                              32768.0f) /
                             524287.0f;
        yh = std::clamp(yh + jitter, 0.0f, 1.0f);
    }
    s.head = CPaintCell();
    s.a = 0.0f;
    CToolBase::GetToolHeadCell(s.head, s.a, x, yh, width);
    s.hh = s.head.m_nHeight;
    // Body segments keep the head's amount and height as sampled.
    if (m_nSegmentKind == kSegmentSingleDab || (m_nSegmentKind >= kSegmentStartCap && m_nSegmentKind <= kSegmentCornerIn))
        ShapeAmount(x, y, width, s.a, s.hh);
}

inline void COilPaintNew::LayBody(CPaintCell& C, long grain, float x, uint32_t v, SLaying& s) const
{
    const CPixel hc = s.head.m_pxColour;
    const float T = m_rSegThinning, l = std::min(1.0f, 2.0f * T);
    const int32_t Kd = int32_t(RoundFloatToLong(float(hc.A()) * float(v) * s.a)) >> 8;
    const bool wetUnder = C.IsWet() && !m_fDryPaint;
    const int64_t M = wetUnder ? 256 : 0;
    // The paper grain between the local extremes under the head.
    const int32_t sx = int32_t(RoundFloatToLong(256.0f * (3.0f - 2.0f * x) * x * x));
    const int32_t gmax = RoundedLerp(m_segStart.m_nPaperMax, m_segEnd.m_nPaperMax, sx);
    const int32_t gmin = RoundedLerp(m_segStart.m_nPaperMin, m_segEnd.m_nPaperMin, sx);
    int64_t g = std::clamp<int64_t>(grain, std::min(gmin, gmax), std::max(gmin, gmax));
    const int64_t height = C.m_nHeight;
    g += ((256 - M) * height) / 512;
    // The body: wet paint moves toward the target, dry paint adds to it.
    const int64_t Dh = RoundFloatToLong(float(s.hh) * (1.0f - 0.8f * l));
    const int64_t Z = std::clamp<int64_t>((gmin - g) + (Dh * Kd) / 1900, 0, 65535);
    // Floor of a 256th: the product stays far inside 53 bits, where the
    // division in doubles was exact.
    const int64_t delta = ((Kd + 1) * (Z - M * height / 256)) >> 8;
    C.m_nHeight = Saturated16(height + delta);
    if (m_fDryPaint)
        C.m_nShine &= 0xFE;
    else if (Dh > 10)
        C.m_nShine |= 1;
    float d = 1.0f;
    if (Dh > 32)
    {
        s.E = Kd;
    }
    else
    {
        // Thin paint shows the grain: more opaque on the grain's tops.
        d = float(Dh) / 32.0f;
        const int64_t gtop = std::max<int64_t>(gmax, g), r = std::max<int64_t>(1, gtop - gmin);
        const float N2 = float(256 - Kd) * d + float(Kd);
        s.E = int32_t(RoundFloatToLong(float(Kd) * (N2 * d + (1.0f - d) * N2 * float(g - gmin) / float(r)))) >> 8;
    }
    s.Dh = Dh;
    s.d = d;
}

inline void COilPaintNew::LayColour(CPaintCell& C, uint32_t v, const SLaying& s) const
{
    const CPixel hc = s.head.m_pxColour;
    const float T = m_rSegThinning;
    if (C.m_nHeight == 0 && T > 0.5f && !m_fDryPaint)
    {
        // Thinned paint stains the canvas it cannot build on.
        const long k = Nint((s.Dh > 32 ? 1.0f : s.d) * (T - 0.5f) * float(v) * s.a);
        if (C.m_pxColour.A() == 0 && s.Dh > 32)
            C.m_pxColour = WithAlpha(hc, 0);
        C.m_pxColour.SetAlpha(uint32_t(RoundedLerp(int32_t(C.m_pxColour.A()), int32_t(hc.A()), int32_t(k))));
    }
    if (s.E > 0)
        m_BlendProfile.Blend(C, WithAlpha(hc, uint32_t(std::min(s.E, 255))), s.head.m_nShine & 0xFE, s.head.m_nMetal);
}

long COilPaintNew::PutToSurface(CPaintCell& C, long grain, const gCRPoint& position, float width, uint32_t v)
{
    SLaying s;
    SampleHead(position.x, position.y, width, s);
    LayBody(C, grain, position.x, v, s);
    LayColour(C, v, s);
    return 0;
}

void COilPaintNew::PutCellRun(const CCellRun& run)
{
    // The heads are sampled a group of cells at a time, the group's bodies
    // built in wide lanes where the processor has them, then the colour
    // laid cell by cell; each cell takes PutToSurface's steps in its order.
    constexpr int32_t kGroup = 8;
    auto fits = [](int32_t v, int32_t w)
    { return std::llabs(int64_t(v)) < (int64_t(1) << 20) && std::llabs(int64_t(w)) < (int64_t(1) << 20); };
    const bool lanes = m_fWideLanes && fits(m_segStart.m_nPaperMax, m_segEnd.m_nPaperMax) &&
                       fits(m_segStart.m_nPaperMin, m_segEnd.m_nPaperMin);
    const int32_t extremes[4] = {m_segStart.m_nPaperMax, m_segEnd.m_nPaperMax, m_segStart.m_nPaperMin,
                                 m_segEnd.m_nPaperMin};
    const float thickness = 1.0f - 0.8f * std::min(1.0f, 2.0f * m_rSegThinning);
    SLaying s[kGroup];
    for (int32_t i = 0; i < run.m_nCount; i += kGroup)
    {
        const int32_t n = std::min(kGroup, run.m_nCount - i);
        for (int32_t j = 0; j < n; ++j)
            SampleHead(run.m_pAlong[i + j], run.m_pAcross[i + j], run.m_pWidth[i + j], s[j]);
        oilpaintnewpaint::SBodyIn in;
        oilpaintnewpaint::SBodyOut out;
        if (lanes)
        {
            // A short group repeats its last cell in the lanes past it.
            for (int32_t j = 0; j < kGroup; ++j)
            {
                const int32_t k = std::min(j, n - 1);
                const CPaintCell& C = *run.m_pCells[i + k];
                in.a[j] = s[k].a;
                in.x[j] = run.m_pAlong[i + k];
                in.alpha[j] = int32_t(s[k].head.m_pxColour.A());
                in.v[j] = int32_t(run.m_pCoverage[i + k]);
                in.grain[j] = run.m_pGrain[i + k];
                in.height[j] = C.m_nHeight;
                in.wet[j] = C.IsWet() && !m_fDryPaint ? -1 : 0;
                in.hh[j] = s[k].hh;
            }
        }
        if (lanes && oilpaintnewpaint::Body8(in, thickness, extremes, out))
        {
            for (int32_t j = 0; j < n; ++j)
            {
                CPaintCell& C = *run.m_pCells[i + j];
                C.m_nHeight = uint16_t(out.height[j]);
                if (m_fDryPaint)
                    C.m_nShine &= 0xFE;
                else if (out.Dh[j] > 10)
                    C.m_nShine |= 1;
                s[j].E = out.E[j];
                s[j].Dh = out.Dh[j];
                s[j].d = out.d[j];
            }
        }
        else
        {
            for (int32_t j = 0; j < n; ++j)
                LayBody(*run.m_pCells[i + j], run.m_pGrain[i + j], run.m_pAlong[i + j], run.m_pCoverage[i + j], s[j]);
        }
        for (int32_t j = 0; j < n; ++j)
            LayColour(*run.m_pCells[i + j], run.m_pCoverage[i + j], s[j]);
    }
}
