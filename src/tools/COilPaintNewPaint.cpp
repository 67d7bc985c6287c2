// The oil brush's strokes: the per-segment values, the head's width and
// loading, the exchange of paint between the head and the canvas, and the
// laying of paint into one cell.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <immintrin.h>

#include "CCanvasFace.h"
#include "CLayerNavs.h"
#include "COilPaintNew.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "HeadToolMaths.h"
#include "LatticeNoise.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace oilpaintnewpaint
{
constexpr float kTwoPi = 6.2831855f;

// The canvas cell an empty layer holds everywhere.
const CPaintCell kBlankCell;

// A head cell's alpha after a pass that gave it no paint: 93 % of what it
// held, one entry an alpha.
const struct SFadedAlphas
{
    uint8_t of[256];
    SFadedAlphas()
    {
        for (int32_t a = 0; a < 256; ++a)
            of[a] = uint8_t(std::clamp<long>(Nint(0.93f * float(a)), 0, 255));
    }
} kFadedAlphas;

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

// Whether RoundedLerp between the segment's ends of the paper's extremes
// stays in 32-bit lanes, as for any paper it is given.
bool LerpsInLanes(const COilPaintNew::SLayValues& values)
{
    auto small = [](int32_t v, int32_t w) { return std::llabs(int64_t(w) - int64_t(v)) < int64_t(1) << 22; };
    return small(values.paperMax0, values.paperMax1) && small(values.paperMin0, values.paperMin1);
}

// RoundedLerp(v, w, k) of eight k from 0 to 256, in 32-bit lanes (see
// LerpsInLanes).
[[gnu::target("avx2")]] inline __m256i RoundedLerp8(int32_t v, int32_t w, __m256i k)
{
    const __m256i d = _mm256_set1_epi32(w >= v ? w - v : v - w);
    const __m256i r = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d, k), _mm256_set1_epi32(127)), 8);
    return w >= v ? _mm256_add_epi32(_mm256_set1_epi32(v), r) : _mm256_sub_epi32(_mm256_set1_epi32(v), r);
}

// The lanes within 32 bits, and numbers: the comparisons fail for those
// that are not.
[[gnu::target("avx2")]] inline __m256 Fits32(__m256 f)
{
    return _mm256_and_ps(_mm256_cmp_ps(f, _mm256_set1_ps(-2147483648.0f), _CMP_GE_OQ),
                         _mm256_cmp_ps(f, _mm256_set1_ps(2147483520.0f), _CMP_LE_OQ));
}

// LayCell's terms of eight body cells (the head's amount and height as
// sampled), in the same float steps lane by lane, and the roundings in
// whole floats. False where a rounded value would not fit 32 bits (or is no
// number), which finite settings never give; the cells are then laid one by
// one.
[[gnu::target("avx2")]] bool CellTerms8(const COilPaintNew::SLayValues& values, const CPaintCell* heads,
                                        const float* amounts, const float* along, const uint32_t* coverage,
                                        COilPaintNew::SCellTerms* terms)
{
    alignas(32) int32_t alpha[8], height[8];
    for (int32_t j = 0; j < 8; ++j)
    {
        alpha[j] = int32_t(heads[j].m_pxColour.A());
        height[j] = heads[j].m_nHeight;
    }
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coverage));
    // A coverage from 2^31 would read as negative in the lanes.
    if (_mm256_movemask_ps(_mm256_castsi256_ps(v)) != 0)
        return false;
    const __m256 A = _mm256_cvtepi32_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(alpha)));
    const __m256 kd = _mm256_mul_ps(_mm256_mul_ps(A, _mm256_cvtepi32_ps(v)), _mm256_loadu_ps(amounts));
    const __m256 x = _mm256_loadu_ps(along);
    const __m256 s = _mm256_mul_ps(
        _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(256.0f), _mm256_sub_ps(_mm256_set1_ps(3.0f),
                                                                          _mm256_mul_ps(_mm256_set1_ps(2.0f), x))),
                      x),
        x);
    const __m256 dh = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(height))),
                                    _mm256_set1_ps(values.flatten));
    if (_mm256_movemask_ps(_mm256_and_ps(_mm256_and_ps(Fits32(kd), Fits32(s)), Fits32(dh))) != 0xFF)
        return false;
    const __m256i Kd = _mm256_srai_epi32(_mm256_cvttps_epi32(RoundHalvesOut(kd)), 8);
    const __m256i k = _mm256_cvttps_epi32(RoundHalvesOut(s));
    // RoundedLerp's weight is held from 0 to 256 by the along's own range.
    const __m256i outside =
        _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), k), _mm256_cmpgt_epi32(k, _mm256_set1_epi32(256)));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(outside)) != 0)
        return false;
    alignas(32) int32_t Kds[8], gmins[8], gmaxs[8], Dhs[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(Kds), Kd);
    _mm256_store_si256(reinterpret_cast<__m256i*>(gmaxs), RoundedLerp8(values.paperMax0, values.paperMax1, k));
    _mm256_store_si256(reinterpret_cast<__m256i*>(gmins), RoundedLerp8(values.paperMin0, values.paperMin1, k));
    _mm256_store_si256(reinterpret_cast<__m256i*>(Dhs), _mm256_cvttps_epi32(RoundHalvesOut(dh)));
    for (int32_t j = 0; j < 8; ++j)
        terms[j] = {Kds[j], gmins[j], gmaxs[j], int64_t(Dhs[j])};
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
    m_fBlankCellsStay = BlankCellsStay();
    // A cell takes the grain only held between the extremes under the
    // head; where the lowest and highest are one at both ends, as on paper
    // too shallow for the head, they are one all along the segment.
    m_fGrainUnread = m_segStart.m_nPaperMin == m_segStart.m_nPaperMax && m_segEnd.m_nPaperMin == m_segEnd.m_nPaperMax;
    // Only which way pays hangs on this: the runs lay the same cells.
    auto narrow = [](const CSegInterp& end)
    {
        const float dx = end.m_ptRight.x - end.m_ptLeft.x, dy = end.m_ptRight.y - end.m_ptLeft.y;
        return dx * dx + dy * dy >= float(kHeadCells * kHeadCells);
    };
    m_fCellRuns = m_fWideLanes && narrow(m_segStart) && narrow(m_segEnd);
    const long result = CToolBase::TraverseSegment(navs, mode, crossing);
    m_fCellRuns = false;
    m_fBlankCellsStay = false;
    m_fGrainUnread = false;
    DropHeadLanes();
    return result;
}

bool COilPaintNew::BlankCellsStay() const
{
    // A head run dry over blank canvas keeps a faint alpha (its fade stops
    // at 7) and no height, for most of a long stroke. With every head
    // cell's alpha under 16 and every amount within 0 .. 1, a body
    // segment's deposit on a blank cell is at most 15 (the sampled alpha
    // and amount are means of the cells' and pairs'), and the thin paint's
    // share of it, at most 15 times itself over 256, is 0; with no height
    // under or in the head and the grain no lower than its lowest, the body
    // does not move and no finish is set: the cell stays as it was. The
    // single dab shapes a height of its own, and thinning that is no number
    // makes one.
    if (m_nSegmentKind != kSegmentBody || !std::isfinite(m_rSegThinning))
        return false;
    if (m_segStart.m_nPaperMin > m_segStart.m_nPaperMax || m_segEnd.m_nPaperMin > m_segEnd.m_nPaperMax)
        return false;
    // A head cell is four words: its colour (alpha on top), its load and
    // height (height below), gloss and metallicity; both heads' in one
    // pass of ors, and the amounts beside their pick-up shares likewise.
    static_assert(sizeof(CHeadCell) == sizeof(__m128i));
    // The bits sought are masked once from the or of every cell.
    const __m128i mask = _mm_setr_epi32(int32_t(0xF0000000u), 0xFFFF, 0, 0);
    __m128i seen = _mm_setzero_si128();
    for (const CHeadCell* head : {m_segStart.m_aHead, m_segEnd.m_aHead})
#pragma GCC unroll 8
        for (int32_t i = 0; i < kHeadCells; ++i)
            seen = _mm_or_si128(seen, _mm_loadu_si128(reinterpret_cast<const __m128i*>(head + i)));
    seen = _mm_and_si128(seen, mask);
    static_assert(kHeadCells % 2 == 0);
    const __m128 amounts = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
    __m128 outside = _mm_setzero_ps();
#pragma GCC unroll 4
    for (int32_t i = 0; i < kHeadCells; i += 2)
    {
        const __m128 v = _mm_loadu_ps(&m_aHeadPairs[i][0]);
        // Not at or above 0 (so also no number), or above 1.
        outside = _mm_or_ps(outside, _mm_and_ps(amounts, _mm_or_ps(_mm_cmpnge_ps(v, _mm_setzero_ps()),
                                                                    _mm_cmpgt_ps(v, _mm_set1_ps(1.0f)))));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi32(seen, _mm_setzero_si128())) == 0xFFFF &&
           _mm_movemask_ps(outside) == 0;
}

void COilPaintNew::MixFromSurface(CLayerNavs* navs)
{
    m_rNoiseStep = 10650.0f * (m_rSize + 1.0f) + 21300.0f * m_segEnd.m_Point.m_rPressure;
    m_pxPassColour = CurrentColour();
    if (HeadAtRest() && CanvasBlankUnderHead(navs))
    {
        std::copy(std::begin(m_segEnd.m_aHead), std::end(m_segEnd.m_aHead), m_segStart.m_aHead);
        return;
    }
    CToolBase::MixFromSurface(navs);
}

bool COilPaintNew::HeadAtRest() const
{
    // A head cell run dry keeps no load and no height, and its fade stops
    // at an alpha of 7 (93 % of it rounds back to it); a cell whose alpha
    // is 0 holds no colour either. Over blank canvas or none such a cell
    // comes out of the pass as it went in, while the pass's values are
    // ordinary numbers: the dry cell's fade gives its alpha back, and off
    // the canvas its empty load takes nothing. A head cell is four words:
    // its colour (alpha on top), its load and height, gloss and metallicity.
    static_assert(sizeof(CHeadCell) == sizeof(__m128i));
    const __m128i high = _mm_setr_epi32(int32_t(0xF8000000u), -1, 0, 0);
    // Below this and not 0: a colour without alpha, or with 128 or more.
    const __m128i noAlpha = _mm_set1_epi32(0x01000000);
    __m128i seen = _mm_setzero_si128(), moved = _mm_setzero_si128();
    static_assert(kHeadCells % 4 == 0);
    // Four cells a step, their colours gathered into one register.
    for (int32_t i = 0; i < kHeadCells; i += 4)
    {
        const __m128i* cells = reinterpret_cast<const __m128i*>(m_segEnd.m_aHead + i);
        const __m128i v0 = _mm_loadu_si128(cells), v1 = _mm_loadu_si128(cells + 1), v2 = _mm_loadu_si128(cells + 2),
                      v3 = _mm_loadu_si128(cells + 3);
        seen = _mm_or_si128(seen, _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3)));
        const __m128i colours = _mm_unpacklo_epi64(_mm_unpacklo_epi32(v0, v1), _mm_unpacklo_epi32(v2, v3));
        moved = _mm_or_si128(moved, _mm_andnot_si128(_mm_cmpeq_epi32(colours, _mm_setzero_si128()),
                                                     _mm_cmpgt_epi32(noAlpha, colours)));
    }
    moved = _mm_or_si128(moved, _mm_and_si128(seen, high));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(moved, _mm_setzero_si128())) != 0xFFFF)
        return false;
    const float T = m_rSegThinning, P = m_segEnd.m_Point.m_rPressure;
    if (!TamePass(T, P, PickUpLimit(T, P)))
        return false;
    // Every pick-up share a number: an empty load times it is then nothing.
    static_assert(kHeadCells % 2 == 0);
    const __m128 shares = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, -1));
    const __m128 most = _mm_set1_ps(std::numeric_limits<float>::max());
    __m128 outside = _mm_setzero_ps();
#pragma GCC unroll 4
    for (int32_t i = 0; i < kHeadCells; i += 2)
    {
        const __m128 v = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_loadu_ps(&m_aHeadPairs[i][0]));
        outside = _mm_or_ps(outside, _mm_and_ps(shares, _mm_cmpnle_ps(v, most)));
    }
    return _mm_movemask_ps(outside) == 0;
}

bool COilPaintNew::CanvasBlankUnderHead(CLayerNavs* navs) const
{
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (!map)
        return true;
    const gCRPoint left = m_segEnd.m_ptLeft, right = m_segEnd.m_ptRight;
    // Far points (and those that are no numbers) are left to the pass.
    const float far = 1.0e6f;
    if (!(std::fabs(left.x) < far && std::fabs(left.y) < far && std::fabs(right.x) < far && std::fabs(right.y) < far))
        return false;
    const gCRPoint span(right.x - left.x, right.y - left.y);
    const int32_t width = m_pCanvas ? m_pCanvas->DocumentWidth() : 0;
    const int32_t height = m_pCanvas ? m_pCanvas->DocumentHeight() : 0;
    const int32_t endX = std::min(width, map->Width()) - 1, endY = std::min(height, map->Height()) - 1;
    // The head cells' canvas rows as the pass finds them, in the same float
    // steps four at a time; their columns likewise where a row's run of
    // them starts and ends.
    alignas(16) int32_t y0s[kHeadCells];
    static_assert(kHeadCells % 4 == 0);
    const __m128 ly = _mm_set1_ps(left.y), sy = _mm_set1_ps(span.y), count = _mm_set1_ps(float(kHeadCells));
    for (int32_t i = 0; i < kHeadCells; i += 4)
    {
        const __m128 fi = _mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3));
        _mm_store_si128(reinterpret_cast<__m128i*>(y0s + i),
                        _mm_cvttps_epi32(_mm_add_ps(ly, _mm_div_ps(_mm_mul_ps(sy, fi), count))));
    }
    auto column = [&](int32_t i) { return int32_t(left.x + span.x * float(i) / float(kHeadCells)); };
    // Each step of the points' float steps keeps their order, so along the
    // head a row's points come one after another and their columns run
    // from the first's to the last's. Each such run of a row reads that
    // row and the next over its columns and one more: the very cells the
    // pass would read, and those of points a selection then masks.
    CPaintCellNav nav(map, nullptr);
    auto bitsOf = [](const CPaintCell* c) { return c ? c->Bits() : 0; };
    auto rowBlank = [&](int32_t y, int32_t lo, int32_t hi)
    {
        uint64_t seen = 0;
        if ((lo >> CPaintCellMap::kTileShift) != (hi >> CPaintCellMap::kTileShift))
        {
            for (int32_t x = lo; x <= hi; ++x)
                seen |= bitsOf(nav.GetRandomCell(x, y));
        }
        else if (const CPaintCell* c = nav.GetRandomCell(lo, y))
        {
            // One tile's row: its cells lie side by side.
            for (int32_t x = lo; x <= hi; ++x)
                seen |= bitsOf(c + (x - lo));
        }
        return seen == 0;
    };
    for (int32_t i = 0; i < kHeadCells;)
    {
        const int32_t y0 = y0s[i];
        int32_t j = i + 1;
        const __m128i row = _mm_set1_epi32(y0);
        for (; j + 4 <= kHeadCells; j += 4)
        {
            const int32_t same = _mm_movemask_ps(_mm_castsi128_ps(
                _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y0s + j)), row)));
            if (same != 15)
            {
                j += std::countr_one(uint32_t(same));
                break;
            }
        }
        while (j < kHeadCells && y0s[j] == y0)
            ++j;
        const int32_t first = column(i), last = column(j - 1);
        const int32_t lo = std::max(0, std::min(first, last));
        const int32_t hi = std::min(endX - 1, std::max(first, last));
        if (y0 >= 0 && y0 < endY && lo <= hi && !(rowBlank(y0, lo, hi + 1) && rowBlank(y0 + 1, lo, hi + 1)))
            return false;
        i = j;
    }
    return true;
}

float COilPaintNew::PickUpLimit(float T, float P)
{
    return 2000.0f * P * (1.3f - std::min(1.0f, 2.0f * T));
}

bool COilPaintNew::TamePass(float T, float P, float E) const
{
    bool tame = E >= 0.0f && E < 1.0e9f && P >= 0.0f && P <= 1000.0f && T >= -1000.0f && T <= 1000.0f;
    if (m_rBristleTexture > 0.5f)
    {
        const float s = 2.0f * (m_rBristleTexture - 0.5f);
        tame = tame && std::isfinite(s / ((1.0f - s) * -0.92473114f + 1.0f));
    }
    return tame;
}

COilPaintNew::SPickUp COilPaintNew::PickUpValues() const
{
    const float T = m_rSegThinning, P = m_segEnd.m_Point.m_rPressure;
    // The bristle texture's column of the noise; the head cells walk along it.
    const int32_t u = int32_t(uint32_t(Nint(512.0f * (1.0f - m_rBristleTexture))) * m_nSmoothNoiseX);
    return {T, P, PickUpLimit(T, P), m_rPaintLoad == 1.0f, LatticeNoiseColumn(u, m_Random.GetFirst())};
}

const SLatticeRow* COilPaintNew::NoiseRows()
{
    if (m_rNoiseRowsStep != m_rNoiseStep)
    {
        for (int32_t i = 0; i < kHeadCells; ++i)
            m_aNoiseRows[i] = LatticeNoiseRow(int32_t(Nint(float(i) * m_rNoiseStep)));
        m_rNoiseRowsStep = m_rNoiseStep;
        m_fNoiseEdgesReady = false;
    }
    return m_aNoiseRows;
}

const SLatticeEdges* COilPaintNew::NoiseEdges(const SLatticeColumn& column)
{
    const SLatticeRow* rows = NoiseRows();
    if (!m_fNoiseEdgesReady || column.gu0 != m_nEdgesGu0 || column.gu1 != m_nEdgesGu1)
    {
        for (int32_t i = 0; i < kHeadCells; ++i)
            m_aNoiseEdges[i] = LatticeNoiseEdges(column, rows[i]);
        m_nEdgesGu0 = column.gu0;
        m_nEdgesGu1 = column.gu1;
        m_fNoiseEdgesReady = true;
    }
    return m_aNoiseEdges;
}

void COilPaintNew::MixCellsFromSurface(const CPaintCell* surfaces, const bool* onCanvas)
{
    const SPickUp pass = PickUpValues();
    const SLatticeEdges* edges = NoiseEdges(pass.noise);
    auto blank = [&](int32_t i) { return onCanvas[i] && surfaces[i].Bits() == 0; };
    auto headCell = [&](int32_t i) { return &m_segEnd.m_aHead[m_fReversed ? kHeadCells - 1 - i : i]; };
    // A head cell run dry takes nothing from blank canvas and keeps no
    // load: whatever its bristle noise, its amount and load come out 0 and
    // its alpha fades, as most of a long stroke's head does on an empty
    // layer. That holds while the pass's values are ordinary numbers (the
    // products with the empty load stay zeros and the thinning loses
    // nothing below zero), as every stroke's are.
    const bool tame = TamePass(pass.T, pass.P, pass.E);
    for (int32_t i = 0; i < kHeadCells;)
    {
        // Eight such cells side by side, as most of the head is once it has
        // run dry, are told apart and faded together.
        if (tame && i + 8 <= kHeadCells)
        {
            CHeadCell* const first = headCell(i);
            const ptrdiff_t step = m_fReversed ? -1 : 1;
            bool dry = true;
#pragma GCC unroll 8
            for (int32_t j = 0; j < 8; ++j)
                dry &= onCanvas[i + j];
            if (dry)
            {
                uint64_t paint = 0;
                uint32_t load = 0;
#pragma GCC unroll 8
                for (int32_t j = 0; j < 8; ++j)
                {
                    paint |= surfaces[i + j].Bits();
                    load |= first[j * step].m_nHeightLoad >> 16;
                    dry &= std::isfinite(m_aHeadPairs[i + j][1]);
                }
                dry &= paint == 0 && load == 0;
            }
            if (dry)
            {
#pragma GCC unroll 8
                for (int32_t j = 0; j < 8; ++j)
                {
                    CHeadCell* head = first + j * step;
                    const uint32_t ab = head->m_pxColour.A();
                    head->m_nHeightLoad = 0;
                    head->m_pxColour =
                        ab > 0 ? WithAlpha(head->m_pxColour, oilpaintnewpaint::kFadedAlphas.of[ab]) : CPixel(0u);
                }
                i += 8;
                continue;
            }
        }
        if (tame && blank(i) && (headCell(i)->m_nHeightLoad >> 16) == 0 && std::isfinite(m_aHeadPairs[i][1]))
        {
            CHeadCell* head = headCell(i);
            const uint32_t ab = head->m_pxColour.A();
            head->m_nHeightLoad = 0;
            head->m_pxColour = ab > 0 ? WithAlpha(head->m_pxColour, oilpaintnewpaint::kFadedAlphas.of[ab]) : CPixel(0u);
            ++i;
            continue;
        }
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
                    lanes.noise[j] = int32_t(LatticeNoise(edges[i + j], pass.noise.su));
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
        const uint32_t noise = LatticeNoise(edges[i], pass.noise.su);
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
        head->m_pxColour = ab > 0 ? WithAlpha(c, oilpaintnewpaint::kFadedAlphas.of[ab]) : CPixel(0u);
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

COilPaintNew::SLayValues COilPaintNew::LayValues() const
{
    const float T = m_rSegThinning, l = std::min(1.0f, 2.0f * T);
    // Body segments keep the head's amount and height as sampled.
    const bool shaped = m_nSegmentKind == kSegmentSingleDab ||
                        (m_nSegmentKind >= kSegmentStartCap && m_nSegmentKind <= kSegmentCornerIn);
    return {T,
            l,
            1.0f - 0.8f * l,
            shaped,
            m_fDryPaint != 0,
            m_segStart.m_nPaperMax,
            m_segEnd.m_nPaperMax,
            m_segStart.m_nPaperMin,
            m_segEnd.m_nPaperMin};
}

long COilPaintNew::PutToSurface(CPaintCell& C, long grain, const gCRPoint& position, float width, uint32_t v)
{
    const float x = position.x, y = position.y;
    float yh = m_fReversed ? 1.0f - y : y;
    if (m_nSegmentKind == kSegmentSingleDab)
    {
        const float jitter = (float(Noise(int32_t(Nint(500000.0f * x)) + int32_t(m_nSmoothNoiseX),
                                          int32_t(Nint(1000000.0f * y)))) -
                              32768.0f) /
                             524287.0f;
        yh = std::clamp(yh + jitter, 0.0f, 1.0f);
    }
    CPaintCell head;
    float a = 0.0f;
    CToolBase::GetToolHeadCell(head, a, x, yh, width);
    LayCell(LayValues(), C, grain, x, y, width, v, head, a);
    return 0;
}

[[gnu::always_inline]] inline void COilPaintNew::LayCell(const SLayValues& values, CPaintCell& C, long grain, float x,
                                                         float y, float width, uint32_t v, const CPaintCell& head,
                                                         float a) const
{
    const CPixel hc = head.m_pxColour;
    int32_t hh = head.m_nHeight;
    if (values.shaped)
        ShapeAmount(x, y, width, a, hh);
    SCellTerms terms;
    terms.Kd = int32_t(RoundFloatToLong(float(hc.A()) * float(v) * a)) >> 8;
    // The paper grain between the local extremes under the head.
    const int32_t s = int32_t(RoundFloatToLong(256.0f * (3.0f - 2.0f * x) * x * x));
    terms.gmax = RoundedLerp(values.paperMax0, values.paperMax1, s);
    terms.gmin = RoundedLerp(values.paperMin0, values.paperMin1, s);
    terms.Dh = RoundFloatToLong(float(hh) * values.flatten);
    LayCellBody(values, C, grain, v, head, a, terms);
}

[[gnu::always_inline]] inline void COilPaintNew::LayCellBody(const SLayValues& values, CPaintCell& C, long grain,
                                                             uint32_t v, const CPaintCell& head, float a,
                                                             const SCellTerms& terms) const
{
    const float T = values.T;
    const CPixel hc = head.m_pxColour;
    const int32_t Kd = terms.Kd, gmin = terms.gmin, gmax = terms.gmax;
    const int64_t Dh = terms.Dh;
    const bool wetUnder = C.IsWet() && !values.dry;
    int64_t g = std::clamp<int64_t>(grain, std::min(gmin, gmax), std::max(gmin, gmax));
    const int64_t height = C.m_nHeight;
    // Wet paint under the head (M = 256) sets the grain's level and is
    // moved toward the target; dry paint (M = 0) raises the level by half
    // its height and is added to: (256 - M) · height / 512 and
    // M · height / 256, whole for a height that is never negative.
    g += wetUnder ? 0 : height >> 1;
    // The body: wet paint moves toward the target, dry paint adds to it.
    const int64_t Z = std::clamp<int64_t>((gmin - g) + (Dh * Kd) / 1900, 0, 65535);
    // Floor of a 256th: the product stays far inside 53 bits, where the
    // division in doubles was exact.
    const int64_t delta = ((Kd + 1) * (Z - (wetUnder ? height : 0))) >> 8;
    C.m_nHeight = Saturated16(height + delta);
    if (values.dry)
        C.m_nShine &= 0xFE;
    else if (Dh > 10)
        C.m_nShine |= 1;
    int32_t E;
    float d = 1.0f;
    if (Dh > 32)
    {
        E = Kd;
    }
    else
    {
        // Thin paint shows the grain: more opaque on the grain's tops.
        d = float(Dh) / 32.0f;
        const int64_t gtop = std::max<int64_t>(gmax, g), r = std::max<int64_t>(1, gtop - gmin);
        const float N2 = float(256 - Kd) * d + float(Kd);
        E = int32_t(RoundFloatToLong(float(Kd) * (N2 * d + (1.0f - d) * N2 * float(g - gmin) / float(r)))) >> 8;
    }
    if (C.m_nHeight == 0 && T > 0.5f && !values.dry)
    {
        // Thinned paint stains the canvas it cannot build on.
        const long k = Nint((Dh > 32 ? 1.0f : d) * (T - 0.5f) * float(v) * a);
        if (C.m_pxColour.A() == 0 && Dh > 32)
            C.m_pxColour = WithAlpha(hc, 0);
        C.m_pxColour.SetAlpha(uint32_t(RoundedLerp(int32_t(C.m_pxColour.A()), int32_t(hc.A()), int32_t(k))));
    }
    if (E > 0)
        m_BlendProfile.Blend(C, WithAlpha(hc, uint32_t(std::min(E, 255))), head.m_nShine & 0xFE, head.m_nMetal);
}

void COilPaintNew::PutCellRun(const CCellRun& run)
{
    const SLayValues values = LayValues();
    auto blank = [](const CPaintCell& cell) { return cell.Bits() == 0; };
    // A dab's cells each sample the head at a place of their own.
    if (m_nSegmentKind == kSegmentSingleDab)
    {
        for (int32_t i = 0; i < run.m_nCount; ++i)
            if (!m_fBlankCellsStay || !blank(*run.m_pCells[i]))
                (void)COilPaintNew::PutToSurface(*run.m_pCells[i], m_fGrainUnread ? 0 : run.m_pGrain[i],
                                                 gCRPoint(run.m_pAlong[i], run.m_pAcross[i]), run.m_pWidth[i],
                                                 run.m_pCoverage[i]); // its answer is not used
        return;
    }
    // Body segments keep the head's amount and height as sampled, so that
    // what a cell's laying shares with its canvas cell can be worked out
    // for eight at once; the paper's extremes move along the segment in
    // steps that stay in 32 bits.
    const bool lanes = m_fWideLanes && !values.shaped && oilpaintnewpaint::LerpsInLanes(values);
    for (int32_t i = 0; i < run.m_nCount; i += 8)
    {
        // The head is sampled for eight cells at once; a short last group
        // repeats its last cell in the lanes past the run, which only the
        // run's own cells read.
        const int32_t n = std::min(8, run.m_nCount - i);
        // Cells a cell at a time would pass by: blank ones that stay so.
        bool skip[8] = {};
        int32_t kept = n;
        if (m_fBlankCellsStay)
            for (int32_t j = 0; j < n; ++j)
                kept -= skip[j] = blank(*run.m_pCells[i + j]);
        if (kept == 0)
            continue;
        // A whole group reads the run's own arrays, and its across turned
        // for a reversed head.
        const float* along = run.m_pAlong + i;
        const float* across = run.m_pAcross + i;
        const float* width = run.m_pWidth + i;
        const uint32_t* coverage = run.m_pCoverage + i;
        float alongShort[8], acrossTurned[8], widthShort[8];
        uint32_t coverageShort[8];
        if (n < 8)
        {
            for (int32_t j = 0; j < 8; ++j)
            {
                const int32_t at = std::min(j, n - 1);
                alongShort[j] = along[at];
                acrossTurned[j] = across[at];
                widthShort[j] = width[at];
                coverageShort[j] = coverage[at];
            }
            along = alongShort;
            across = acrossTurned;
            width = widthShort;
            coverage = coverageShort;
        }
        if (m_fReversed)
        {
            for (int32_t j = 0; j < 8; ++j)
                acrossTurned[j] = 1.0f - across[j];
            across = acrossTurned;
        }
        CPaintCell heads[8];
        // The lanes past a short group the head leaves unsampled are read
        // as zeros.
        float amounts[8] = {};
        GetToolHeadCell8(heads, amounts, along, across, width, n);
        SCellTerms terms[8];
        if (lanes && oilpaintnewpaint::CellTerms8(values, heads, amounts, along, coverage, terms))
        {
            for (int32_t j = 0; j < n; ++j)
                if (!skip[j])
                    LayCellBody(values, *run.m_pCells[i + j], m_fGrainUnread ? 0 : run.m_pGrain[i + j], coverage[j],
                                heads[j], amounts[j], terms[j]);
            continue;
        }
        for (int32_t j = 0; j < n; ++j)
            if (!skip[j])
                LayCell(values, *run.m_pCells[i + j], m_fGrainUnread ? 0 : run.m_pGrain[i + j], along[j],
                        run.m_pAcross[i + j], width[j], coverage[j], heads[j], amounts[j]);
    }
}
