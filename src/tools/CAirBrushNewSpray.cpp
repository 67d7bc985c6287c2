// The airbrush's spraying of one segment: the footprint, the main spot in
// row bands and the spatter, all into the stroke's transit coverage.
#include <algorithm>
#include <cmath>
#include <vector>

#include <immintrin.h>

#include "CAirBrushNew.h"
#include "CAppBase.h"
#include "CCanvas.h"
#include "CImNav16.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CTabletServices.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CTransitWriter.h"
#include "CWorkSplit.h"
#include "HeadToolMaths.h"
#include "SprayColumns.h"
#include "SprayCoverage.h"
#include "SprayLanes.h"
#include "gCMaths.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace airbrushnewspray
{
constexpr float kTurn = 6.2831855f;

// Coverage c grown by n (0 .. 65536) of what it lacks to full.
uint16_t Accumulate(uint16_t c, long n)
{
    return uint16_t(std::min<long>(65535, long(c) + ((n * (65535 - long(c))) >> 16)));
}

float Distance(const gCRPoint& a, const gCRPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}
} // namespace airbrushnewspray

long CAirBrushNew::StrokeStart(CLayerNavs*, gCRect& area)
{
    area = gCRect();
    m_ptDrawn = m_ptLastDrawn = gCRPoint(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    return 0;
}

bool CAirBrushNew::Footprint(float X, float Y, float r, float s, float c, float G, gCRect& rect) const
{
    const float back = r / std::sqrt(G);
    const float f = r * (0.9f * G * G / (1.0f - 0.7654321f * (1.0f - G * G)) + 0.1f);
    const float corners[4][2] = {{-r, -back}, {r, -back}, {r, f}, {-r, f}};
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const auto& k : corners)
    {
        const float x = k[0] * c + k[1] * s + X, y = -k[0] * s + k[1] * c + Y;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    rect = gCRect(int32_t(Nint(minX)), int32_t(Nint(minY)), int32_t(Nint(maxX)), int32_t(Nint(maxY)));
    if (m_nType == kCloneBrush)
        rect = gCRect(rect.left - 4, rect.top - 4, rect.right + 4, rect.bottom + 4);
    const int32_t width = m_pCanvas ? m_pCanvas->DocumentWidth() : 0;
    const int32_t height = m_pCanvas ? m_pCanvas->DocumentHeight() : 0;
    rect = gCRect(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
                  std::min(rect.bottom, height));
    return rect.left < rect.right && rect.top < rect.bottom;
}

float CAirBrushNew::Intensity(float p0, float p1)
{
    const float e = InputEffect(kInputPressure, kSettingWeight);
    const float P = std::max(0.0f, (p0 + p1) / 2.0f);
    float d;
    if (e == 0.0f)
    {
        // Without pressure control the tablet's weight curve sets the flow.
        const float g = Bias(CTabletServices::m_rLocalWeight, CTabletServices::m_rGlobalWeight);
        d = g < 0.5f ? 1.2f * g + 0.05f : std::min(1.0f, 0.65f + 0.35f * (2.0f * g - 1.0f));
    }
    else if (e <= kNoEffect)
        d = 1.0f;
    else if (e > 0.0f)
        d = P * e;
    else
        d = 1.0f + P * e;
    float I = std::min(65535.0f, 66000.0f * d * d);
    // Small sprays are weaker.
    if (m_rLastPixelSize < 3.0f)
        I *= m_rLastPixelSize / 3.0f;
    return I;
}

void CAirBrushNew::SprayMainSpot(long count)
{
    m_nBands = count;
    m_nNextBand.store(0, std::memory_order_relaxed);
    if (count == 1)
    {
        ChunkThreadEntry(this);
        return;
    }
    // The workers and this thread take bands in turn until none is left:
    // the short bands at the spot's top and bottom even out, and no thread
    // waits while bands remain. Each band writes only its own rows, so who
    // runs it changes nothing.
    const long processors = std::max(1L, CAppBase::m_nProcessorCount.load(std::memory_order_relaxed));
    const long helpers = std::min(count, processors) - 1;
    CThreadGroup group(CThreadPool::GetApplicationPool());
    for (long k = 0; k < helpers; ++k)
        if (group.RunThread(ChunkThreadEntry, this))
            break; // no job: the bands left run here
    ChunkThreadEntry(this);
    group.RunLeftAndWait();
}

long CAirBrushNew::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    // The tables are the class's: spots held are laid with the tables they
    // were held with, before a build changes them.
    if (!m_aHeld.empty() &&
        (m_rHardness != m_rLastBuildHard || m_rSpatter != m_rLastBuildSpat || m_nLutRebuiltBy != m_nType))
        FlushHeldWork();
    BuildLUT();
    const CStrokePoint& p0 = m_segStart.m_Point;
    const CStrokePoint& p1 = m_segEnd.m_Point;
    const float X = p1.m_rX, Y = p1.m_rY;
    m_ptDrawn = gCRPoint(X, Y);
    m_rStepDistance = airbrushnewspray::Distance(m_ptLastDrawn, m_ptDrawn);
    m_nSegmentKind = kSegmentBody;
    CStrokePoint averaged = p1;
    averaged.m_rPressure = std::clamp((p0.m_rPressure + p1.m_rPressure) / 2.0f, 0.0f, 1.0f);
    const float A = (p0.m_rTiltAltitude + p1.m_rTiltAltitude) / 2.0f;
    if (p1.m_fBreak)
        m_fReversed = !m_fReversed;
    float w = p1.m_rTiltDirection;
    if (A > 0.95f)
    {
        // An upright stylus sprays along the stroke.
        w = std::atan2(m_segEnd.m_ptTangent.y, m_segEnd.m_ptTangent.x) / airbrushnewspray::kTurn;
        if (m_fReversed)
            w += 0.5f;
    }
    const float theta = (1.5f - w) * airbrushnewspray::kTurn;
    const float s = std::sin(theta), c = std::cos(theta);
    const float r = ToolPixelSize(averaged) / 2.0f;

    const float I = Intensity(p0.m_rPressure, p1.m_rPressure);
    const float G = TiltFactor(A);

    gCRect rect;
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (r > 0.0f && map && Footprint(X, Y, r, s, c, G, rect))
    {
        area = rect;
        // The spatter reaches the whole spray radius (and a particle's
        // radius beyond) in every direction, also behind a stretched spot's
        // footprint: undo must restore every cell written.
        const float f = std::max(1.0f, 2.0f * r / 60.0f);
        const float reach = m_rSpatter > 0.0f ? r + f + 2.0f : 0.0f;
        gCRect protect = rect;
        if (reach > 0.0f)
        {
            protect = protect.Union(gCRect(int32_t(std::floor(X - reach)), int32_t(std::floor(Y - reach)),
                                           int32_t(std::ceil(X + reach)) + 1, int32_t(std::ceil(Y + reach)) + 1));
            protect = gCRect(std::max(protect.left, 0), std::max(protect.top, 0),
                             std::min(protect.right, map->Width()), std::min(protect.bottom, map->Height()));
            area = protect;
        }
        const int32_t h = rect.bottom - rect.top;
        // Four bands for each thread taking part, so that the threads end
        // together although the spot's middle rows hold more cells than its
        // ends, and one that starts late leaves its share to the others.
        const long jobs = CWorkSplit::Jobs(h, int64_t(h) * (rect.right - rect.left));
        const long processors = std::max(1L, CAppBase::m_nProcessorCount.load(std::memory_order_relaxed));
        const long bands = jobs > 1 ? 4 * std::min(jobs, processors) : 1;
        const int32_t per = bands > 1 ? int32_t(CWorkSplit::RowsPerJob(h, bands)) : h;
        // Nothing is protected or sprayed for a segment that cannot run.
        if (m_aThreadData.GetSize() < bands)
            if (long rr = m_aThreadData.SetSize(bands, -1))
                return rr;
        if (CCanvas* canvas = StrokeCanvas())
            if (long rr = canvas->ProtectArea(navs, protect))
                return rr;
        const SThreadData spot{this, navs, rect, 0, h, r, s, c, G, I, X, Y, m_rHardness};
        if (m_fHoldWork && m_rSpatter == 0.0f && m_nType == kAirbrush)
        {
            HoldSpot(spot);
        }
        else
        {
            // The spatter's particles land after the spots before them.
            FlushHeldWork();
            if (m_rSpatter < 1.0f)
            {
                long count = 0;
                for (int32_t first = 0; first < h && count < bands; first += per, ++count)
                {
                    SThreadData& band = m_aThreadData.GetData()[count];
                    band = spot;
                    band.m_nFirstRow = first;
                    band.m_nEndRow = std::min(h, first + per);
                }
                SprayMainSpot(count);
            }
            if (m_rSpatter > 0.0f)
                StrokeSpatterChunk(navs, X, Y, r, s, c, G, I);
        }
    }
    m_rStrokeLength += airbrushnewspray::Distance(m_ptLastDrawn, m_ptDrawn);
    m_ptLastDrawn = m_ptDrawn;
    return 2;
}

void CAirBrushNew::HoldSpot(const SThreadData& spot)
{
    const gCRect& rect = spot.m_rcSegment;
    if (m_aHeld.empty())
    {
        m_nHeldTop = rect.top;
        m_nHeldBottom = rect.bottom;
    }
    m_aHeld.push_back(spot);
    m_nHeldTop = std::min(m_nHeldTop, rect.top);
    m_nHeldBottom = std::max(m_nHeldBottom, rect.bottom);
    m_nHeldCells += int64_t(rect.bottom - rect.top) * (rect.right - rect.left);
    if (m_nHeldCells >= kMostHeldCells || m_aHeld.size() >= kMostHeld)
        FlushHeldWork();
}

void CAirBrushNew::FlushHeldWork()
{
    if (m_aHeld.empty())
        return;
    const int32_t rows = m_nHeldBottom - m_nHeldTop;
    // Many small spots together make no more than the cells they cover: a
    // worker is called only for the share of them that pays for it.
    const long threads = CWorkSplit::Threads(rows, m_nHeldCells);
    if (threads <= 1)
    {
        SChunkScratch scratch;
        for (const SThreadData& spot : m_aHeld)
            StrokeMainChunk(spot, scratch);
    }
    else
    {
        // Each band of rows lays every spot's rows within it, in the
        // spots' order: a cell sees the spots in the order they were laid,
        // whoever runs its band.
        m_nHeldBandRows = int32_t(CWorkSplit::RowsPerJob(rows, 4 * threads));
        m_nBands = (rows + m_nHeldBandRows - 1) / m_nHeldBandRows;
        m_nNextBand.store(0, std::memory_order_relaxed);
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (long k = 0; k < std::min(threads, m_nBands) - 1; ++k)
            if (group.RunThread(HeldThreadEntry, this))
                break; // no job: the bands left run here
        HeldThreadEntry(this);
        group.RunLeftAndWait();
    }
    m_aHeld.clear();
    m_nHeldCells = 0;
}

void CAirBrushNew::HeldThreadEntry(void* data)
{
    auto* tool = static_cast<CAirBrushNew*>(data);
    SChunkScratch scratch;
    for (long k = tool->m_nNextBand.fetch_add(1, std::memory_order_relaxed); k < tool->m_nBands;
         k = tool->m_nNextBand.fetch_add(1, std::memory_order_relaxed))
    {
        const int32_t top = tool->m_nHeldTop + int32_t(k) * tool->m_nHeldBandRows;
        const int32_t bottom = std::min(tool->m_nHeldBottom, top + tool->m_nHeldBandRows);
        for (const SThreadData& spot : tool->m_aHeld)
        {
            const int32_t first = std::max(top, spot.m_rcSegment.top);
            const int32_t end = std::min(bottom, spot.m_rcSegment.bottom);
            if (first >= end)
                continue;
            SThreadData band = spot;
            band.m_nFirstRow = first - spot.m_rcSegment.top;
            band.m_nEndRow = end - spot.m_rcSegment.top;
            tool->StrokeMainChunk(band, scratch);
        }
    }
}

void CAirBrushNew::ChunkThreadEntry(void* data)
{
    auto* tool = static_cast<CAirBrushNew*>(data);
    SChunkScratch scratch;
    for (long k = tool->m_nNextBand.fetch_add(1, std::memory_order_relaxed); k < tool->m_nBands;
         k = tool->m_nNextBand.fetch_add(1, std::memory_order_relaxed))
        tool->StrokeMainChunk(tool->m_aThreadData.GetData()[k], scratch);
}

namespace airbrushnewspray
{
// What a row of the main spot needs, fixed for the segment. The hardness
// curve's two factors 1/b - 2 are worked out once here, as each cell's
// would give them.
struct SSpotRow
{
    float k = 0.0f, cx = 0.0f, s = 0.0f, c = 0.0f, G = 1.0f, G2 = 1.0f, I = 0.0f, h = 0.0f;
    float zero = 0.0f, biasFactor = 0.0f, gainFactor = 0.0f;
    const float* gauss = nullptr;
};

// The density the spot gives each column x0 .. x1 - 1 of a row (ty the
// row's scaled offset): -1 for a column outside the spot, else the amount n
// (0 .. 65535) it adds. The portable form; the vector form below gives the
// same numbers lane by lane.
void SpotRowPortable(const SSpotRow& p, float ty, int32_t x0, int32_t x1, int32_t* out)
{
    for (int32_t x = x0; x < x1; ++x)
    {
        const float tx = (p.cx - float(x)) * p.k;
        const float u = tx * p.s + ty * p.c, t = tx * p.c - ty * p.s;
        const long i = Nint(t * t + p.G * u * u);
        if (i > CAirBrushNew::kGaussEntries - 1)
        {
            *out++ = -1;
            continue;
        }
        const float q = u / 399.995f;
        const float C = std::clamp(q + (0.5f - q) * p.G2, 0.0f, 1.0f);
        const float g = p.gauss[i] - p.zero;
        float K = g > 0.0f && C > 0.0f ? g / ((1.0f / C - 2.0f) * (1.0f - g) + 1.0f) : 0.0f;
        if (p.h > 0.0f)
        {
            K = K > 0.0f ? K / (p.biasFactor * (1.0f - K) + 1.0f) : 0.0f;
            const float e = p.gainFactor * (1.0f - 2.0f * K);
            K = K < 0.5f ? K / (e + 1.0f) : (e - K) / (e - 1.0f);
            if (p.h == 1.0f)
                K = K >= 0.5f ? 1.0f : 0.0f;
        }
        *out++ = int32_t(std::max(0L, Nint(K * p.I)));
    }
}

using SprayLanes::RoundNonNegativeLanes;
using SprayLanes::TableLanes;

// Where a row's amounts go: 32-bit amounts with -1 outside the spot, or
// (`packed`) 16-bit ones with 0 outside and a byte of inside lanes for
// each eight columns.
struct SRowOut
{
    int32_t* amounts = nullptr;
    uint16_t* packed = nullptr;
    uint8_t* inside = nullptr;
};

// The spot's values in every lane, set up once for all the rows laid with
// them: each row's own steps before its cells are then only its offset's.
struct SSpotLanes
{
    __m256 k, cx, s, c, G, G2, zeroPoint, I, biasFactor, gainFactor;
    bool full, upright;
    const float* gauss;
};

[[gnu::target("avx2")]] inline SSpotLanes SpotLanes(const SSpotRow& p)
{
    return {_mm256_set1_ps(p.k),    _mm256_set1_ps(p.cx),         _mm256_set1_ps(p.s),
            _mm256_set1_ps(p.c),    _mm256_set1_ps(p.G),          _mm256_set1_ps(p.G2),
            _mm256_set1_ps(p.zero), _mm256_set1_ps(p.I),          _mm256_set1_ps(p.biasFactor),
            _mm256_set1_ps(p.gainFactor), p.h == 1.0f, p.G2 == 1.0f, p.gauss};
}

// The row's lanes for one kind of spot: `Round` where G is 1 (an upright
// stylus), `Hard` where the hardness curve applies, `Packed` for 16-bit
// amounts. False when a packed amount would not fit 16 bits (the row then
// needs the 32-bit form).
template <bool Round, bool Hard, bool Packed>
[[gnu::target("avx2"), gnu::always_inline]] inline bool SpotRowLanes(const SSpotLanes& L, float ty, int32_t x0, int32_t x1, SRowOut to)
{
    int32_t* out = to.amounts;
    uint16_t* packed = to.packed;
    uint8_t* insides = to.inside;
    __m256i most = _mm256_setzero_si256();
    const __m256 k = L.k, cx = L.cx, s = L.s, c = L.c, G = L.G, G2 = L.G2;
    const __m256 tyv = _mm256_set1_ps(ty), tys = _mm256_mul_ps(tyv, s), tyc = _mm256_mul_ps(tyv, c);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f);
    const __m256 half = _mm256_set1_ps(0.5f), edge = _mm256_set1_ps(float(CAirBrushNew::kGaussEntries) - 0.5f);
    const __m256 zeroPoint = L.zeroPoint, I = L.I;
    const __m256 biasFactor = L.biasFactor, gainFactor = L.gainFactor;
    const bool full = L.full;
    const float* gauss = L.gauss;
    // An upright spot's C = q + (0.5 - q) is a half, or for some q < 0 the
    // float just below it: its 1 / C - 2 is then 0 or that float's, and a
    // vector of halves has K = g. Any other C takes the division, so every
    // lane gives what the division gives.
    const bool upright = L.upright;
    const float belowHalf = std::nextafter(0.5f, 0.0f);
    const __m256 below = _mm256_set1_ps(belowHalf), belowFactor = _mm256_set1_ps(1.0f / belowHalf - 2.0f);
    // The columns count up in floats exactly: they stay far below 2^24.
    __m256 xf = _mm256_add_ps(_mm256_set1_ps(float(x0)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 eight = _mm256_set1_ps(8.0f);
    // The last vector may run past x1 (the buffer has room): its extra
    // lanes are never read.
    for (int32_t x = x0; x < x1; x += 8, xf = _mm256_add_ps(xf, eight))
    {
        if (Packed)
            packed += 8, ++insides;
        else
            out += 8;
        const __m256 tx = _mm256_mul_ps(_mm256_sub_ps(cx, xf), k);
        const __m256 u = _mm256_add_ps(_mm256_mul_ps(tx, s), tyc);
        const __m256 t = _mm256_sub_ps(_mm256_mul_ps(tx, c), tys);
        // G u is u itself where G is 1.
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(t, t), _mm256_mul_ps(Round ? u : _mm256_mul_ps(G, u), u));
        // Nint(v) > 39999 exactly where v >= 39999.5.
        const __m256 inside = _mm256_cmp_ps(v, edge, _CMP_LT_OQ);
        const int insideBits = _mm256_movemask_ps(inside);
        if (insideBits == 0)
        {
            if (Packed)
            {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(packed - 8), _mm_setzero_si128());
                insides[-1] = 0;
            }
            else
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out - 8), _mm256_set1_epi32(-1));
            continue;
        }
        // v is a sum of two squares: never negative.
        const __m256i i = _mm256_and_si256(RoundNonNegativeLanes(v), _mm256_castps_si256(inside));
        const __m256 g = _mm256_sub_ps(TableLanes(gauss, i), zeroPoint);
        const __m256 positive = _mm256_cmp_ps(g, zero, _CMP_GT_OQ);
        __m256 K;
        // Within the spot an upright u lies below 200, so q below a half: a
        // q that is not negative makes C a half, and a vector whose inside
        // lanes all have such a u needs no q.
        if (Round && (_mm256_movemask_ps(u) & insideBits) == 0)
            K = _mm256_and_ps(g, positive);
        else if (Round)
        {
            // Every lane divides, whether its share is a half or not: a
            // factor of 0 divides g by 1, which is g, and whether a vector's
            // lanes are all halves was a turn the processor could not
            // foresee, in the half of the spot where u < 0.
            // Within the spot C is a half or near it, never 0.
            const __m256 C = SprayLanes::UprightShareLanes(u);
            const __m256 factor = SprayLanes::UprightFactorLanes(C, insideBits);
            const __m256 den = _mm256_add_ps(_mm256_mul_ps(factor, _mm256_sub_ps(one, g)), one);
            K = _mm256_and_ps(_mm256_div_ps(g, den), positive);
        }
        else
        {
            const __m256 C = SprayLanes::ShareLanes(u, G2);
            const __m256 halves = _mm256_cmp_ps(C, half, _CMP_EQ_OQ);
            const int halfBits = _mm256_movemask_ps(halves);
            if (upright && (halfBits & insideBits) == insideBits)
                K = _mm256_and_ps(g, positive);
            else
            {
                __m256 factor;
                const __m256 belows = _mm256_cmp_ps(C, below, _CMP_EQ_OQ);
                if (upright && ((halfBits | _mm256_movemask_ps(belows)) & insideBits) == insideBits)
                    factor = _mm256_and_ps(belows, belowFactor);
                else
                    factor = _mm256_sub_ps(_mm256_div_ps(one, C), two);
                const __m256 den = _mm256_add_ps(_mm256_mul_ps(factor, _mm256_sub_ps(one, g)), one);
                const __m256 biased = _mm256_and_ps(positive, _mm256_cmp_ps(C, zero, _CMP_GT_OQ));
                K = _mm256_and_ps(_mm256_div_ps(g, den), biased);
            }
        }
        if (Hard)
        {
            const __m256 b = _mm256_div_ps(K, _mm256_add_ps(_mm256_mul_ps(biasFactor, _mm256_sub_ps(one, K)), one));
            K = _mm256_and_ps(b, _mm256_cmp_ps(K, zero, _CMP_GT_OQ));
            const __m256 e = _mm256_mul_ps(gainFactor, _mm256_sub_ps(one, _mm256_mul_ps(two, K)));
            const __m256 low = _mm256_div_ps(K, _mm256_add_ps(e, one));
            const __m256 high = _mm256_div_ps(_mm256_sub_ps(e, K), _mm256_sub_ps(e, one));
            K = _mm256_blendv_ps(high, low, _mm256_cmp_ps(K, half, _CMP_LT_OQ));
            if (full)
                K = _mm256_and_ps(one, _mm256_cmp_ps(K, half, _CMP_GE_OQ));
        }
        // max(0, ...) of the short rounding is max(0, Nint) for every float.
        const __m256i n = _mm256_max_epi32(RoundNonNegativeLanes(_mm256_mul_ps(K, I)), _mm256_setzero_si256());
        if (Packed)
        {
            const __m256i within = _mm256_and_si256(n, _mm256_castps_si256(inside));
            most = _mm256_max_epi32(most, within);
            const __m128i low = _mm256_castsi256_si128(within), high = _mm256_extracti128_si256(within, 1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(packed - 8), _mm_packus_epi32(low, high));
            insides[-1] = uint8_t(insideBits);
        }
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out - 8),
                                _mm256_blendv_epi8(_mm256_set1_epi32(-1), n, _mm256_castps_si256(inside)));
    }
    return !Packed || _mm256_movemask_epi8(_mm256_cmpgt_epi32(most, _mm256_set1_epi32(65535))) == 0;
}

template <bool Packed>
[[gnu::target("avx2")]] bool SpotRowAvx2(const SSpotRow& p, float ty, int32_t x0, int32_t x1, SRowOut to)
{
    const bool round = p.G == 1.0f, hard = p.h > 0.0f;
    const SSpotLanes lanes = SpotLanes(p);
    if (round)
        return hard ? SpotRowLanes<true, true, Packed>(lanes, ty, x0, x1, to)
                    : SpotRowLanes<true, false, Packed>(lanes, ty, x0, x1, to);
    return hard ? SpotRowLanes<false, true, Packed>(lanes, ty, x0, x1, to)
                : SpotRowLanes<false, false, Packed>(lanes, ty, x0, x1, to);
}

// The 16-bit amounts of `rows` rows from `first` on (x0, x1 pairs in
// `bounds`), row r's into packed and inside at r strides and r strides / 8;
// fits[r] false where a row's amounts would not fit 16 bits. The spot's
// lanes are set up once for the rows rather than once a row, and ty is the
// row loop's own (cy - y) k.
template <bool Round, bool Hard>
[[gnu::target("avx2")]] void SpotRowsLanes(const SSpotRow& spot, float cy, int32_t first, int32_t rows,
                                           const int32_t* bounds, uint16_t* packed, uint8_t* inside, size_t stride,
                                           bool* fits)
{
    // Lanes that the rows' byte stores cannot reach, so that they are not
    // set up again for each row.
    const SSpotLanes lanes = SpotLanes(spot);
    const float k = spot.k;
    for (int32_t r = 0; r < rows; ++r)
    {
        const int32_t x0 = bounds[2 * r], x1 = bounds[2 * r + 1];
        fits[r] = true;
        if (x0 >= x1)
            continue;
        const float ty = (cy - float(first + r)) * k;
        fits[r] = SpotRowLanes<Round, Hard, true>(lanes, ty, x0, x1,
                                                  {nullptr, packed + size_t(r) * stride, inside + size_t(r) * stride / 8});
    }
}

void SpotRowsAvx2(const SSpotRow& p, float cy, int32_t first, int32_t rows, const int32_t* bounds, uint16_t* packed,
                  uint8_t* inside, size_t stride, bool* fits)
{
    const bool round = p.G == 1.0f, hard = p.h > 0.0f;
    if (round)
        return hard ? SpotRowsLanes<true, true>(p, cy, first, rows, bounds, packed, inside, stride, fits)
                    : SpotRowsLanes<true, false>(p, cy, first, rows, bounds, packed, inside, stride, fits);
    return hard ? SpotRowsLanes<false, true>(p, cy, first, rows, bounds, packed, inside, stride, fits)
                : SpotRowsLanes<false, false>(p, cy, first, rows, bounds, packed, inside, stride, fits);
}

const bool kHaveAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
} // namespace airbrushnewspray

bool CAirBrushNew::m_fVectorRows = true;

void CAirBrushNew::StrokeMainChunk(const SThreadData& band, SChunkScratch& scratch)
{
    CPaintCellMap* map = band.m_pNavs->m_pLayerCells->m_pMap;
    const gCRect& rc = band.m_rcSegment;
    const float r = band.m_rRadius;
    const float X = band.m_rX, Y = band.m_rY;
    airbrushnewspray::SSpotRow p;
    p.k = 199.9975f / r;
    p.cx = X - float(rc.left);
    const float cy = Y - float(rc.top);
    p.s = band.m_rSine;
    p.c = band.m_rCosine;
    p.G = band.m_rTilt;
    p.G2 = p.G * p.G;
    p.I = band.m_rIntensity;
    p.h = band.m_rHardness;
    p.zero = m_rAirGaussZeroPoint;
    p.biasFactor = 1.0f / (0.5f + 0.495f * p.h) - 2.0f;
    p.gainFactor = 1.0f / (0.5f - 0.495f * p.h) - 2.0f;
    p.gauss = m_rAirGauss;
    const bool clone = m_nType == kCloneBrush;
    const bool cloneCounts = clone && (m_rHardnessSetting > 0.9f || (m_rSize < 0.2f && m_rHardnessSetting > 0.5f));
    const bool vector = m_fVectorRows && airbrushnewspray::kHaveAvx2;
    const int32_t width = rc.right - rc.left;
    std::vector<int32_t>& amounts = scratch.amounts;
    // The growing reads sixteen past a row's last amount.
    if (amounts.size() < static_cast<size_t>(std::max(width, 0)) + 16)
        amounts.resize(static_cast<size_t>(std::max(width, 0)) + 16);
    // The packed amounts of kChunkRows rows at a time, a row's stride apart:
    // the lanes run past a row's last eight, and the growing reads sixteen
    // past it.
    constexpr int32_t kChunkRows = 8;
    const size_t stride = size_t((std::max(width, 0) + 7) / 8 * 8 + 16);
    std::vector<uint16_t>& packedAmounts = scratch.packedAmounts;
    std::vector<uint8_t>& insideLanes = scratch.insideLanes;
    if (packedAmounts.size() < kChunkRows * stride)
    {
        packedAmounts.resize(kChunkRows * stride);
        insideLanes.resize(kChunkRows * stride / 8 + 1);
    }
    bool fits[kChunkRows] = {};
    // The walks are the map's: another map starts them afresh.
    if (scratch.map != map)
    {
        scratch.walks.clear();
        scratch.walks.resize(size_t(map->TilesPerRow()));
        scratch.held.assign(size_t(map->TilesPerRow()), {});
        scratch.map = map;
    }
    const int32_t firstColumn = rc.left >> CPaintCellMap::kTileShift;
    const int32_t lastColumn = (rc.right - 1) >> CPaintCellMap::kTileShift;
    for (int32_t column = firstColumn; column <= lastColumn; ++column)
        if (!scratch.walks[size_t(column)])
            scratch.walks[size_t(column)] = std::make_unique<CPaintCellNav>(map, nullptr);
    if (scratch.writerNavs != band.m_pNavs || !scratch.writer)
    {
        scratch.writer.reset();
        scratch.writer.emplace(*this, band.m_pNavs);
        scratch.writerNavs = band.m_pNavs;
    }
    CTransitWriter& writer = *scratch.writer;
    const bool masked = writer.Masked();
    const bool fast = vector && !masked && !clone;
    const SprayColumns::SSpotColumns columns(p.s, p.c, p.G, p.k, p.cx, kGaussEntries);
    std::vector<int32_t>& bounds = scratch.rowBounds;
    if (vector)
    {
        const int32_t rows = std::max(0, band.m_nEndRow - band.m_nFirstRow);
        if (bounds.size() < size_t(2 * rows + 8))
            bounds.resize(size_t(2 * rows + 8));
        columns.RowsAvx2(cy, p.k, band.m_nFirstRow, rows, width, bounds.data());
    }
    // A small spot's band is a dozen rows, and each row's own steps before
    // its cells count: its place in the chunk is a mask of its count from
    // the band's top, its bounds a pointer stepped along, and ty is worked
    // out only for the rows that need it.
    static_assert((kChunkRows & (kChunkRows - 1)) == 0, "the chunk's rows are a power of two");
    const int32_t* rowBounds = vector ? bounds.data() : nullptr;
    for (int32_t y = band.m_nFirstRow; y < band.m_nEndRow; ++y, rowBounds += vector ? 2 : 0)
    {
        const int32_t docY = rc.top + y;
        const uint32_t inChunk = uint32_t(y - band.m_nFirstRow) & uint32_t(kChunkRows - 1);
        int32_t x0, x1;
        if (vector)
        {
            x0 = rowBounds[0];
            x1 = rowBounds[1];
        }
        else
            columns.Row((cy - float(y)) * p.k, width, x0, x1);
        // The walk's fast growing takes 16-bit amounts, the row's read and
        // written once each; a row with an amount past 16 bits is worked out
        // again in 32.
        if (fast && inChunk == 0)
            airbrushnewspray::SpotRowsAvx2(p, cy, y, std::min(kChunkRows, band.m_nEndRow - y), rowBounds,
                                           packedAmounts.data(), insideLanes.data(), stride, fits);
        if (x0 >= x1)
            continue;
        const bool packed = fast && fits[inChunk];
        const uint16_t* packedRow = packedAmounts.data() + size_t(inChunk) * stride;
        const uint8_t* insideRow = insideLanes.data() + size_t(inChunk) * stride / 8;
        if (!packed && vector)
            (void)airbrushnewspray::SpotRowAvx2<false>(p, (cy - float(y)) * p.k, x0, x1,
                                                       {amounts.data(), nullptr, nullptr});
        else if (!packed)
            airbrushnewspray::SpotRowPortable(p, (cy - float(y)) * p.k, x0, x1, amounts.data());
        int32_t changedLeft = INT32_MAX, changedRight = -1;
        // The row is walked a tile's run at a time: once the run's first
        // value is had, the tile exists and the rest of the run follows it.
        for (int32_t x = x0; x < x1;)
        {
            const int32_t docX = rc.left + x;
            const int32_t tileEnd = (((docX >> CPaintCellMap::kTileShift) + 1) << CPaintCellMap::kTileShift) - rc.left;
            const int32_t runEnd = std::min(x1, tileEnd);
            const int32_t at = x - x0;
            // The walk keeps its transit tile until it is moved to another
            // tile, so while the run lies in the tile it holds, the run's
            // values are where the walk would put it.
            SChunkScratch::SHeldTransit& held = scratch.held[size_t(docX >> CPaintCellMap::kTileShift)];
            const int32_t tileRow = docY >> CPaintCellMap::kTileShift;
            const int32_t offset = ((docY & (CPaintCellMap::kTileSize - 1)) << CPaintCellMap::kTileShift) +
                                   (docX & (CPaintCellMap::kTileSize - 1));
            uint16_t* values;
            if (held.values && held.tileRow == tileRow)
                values = held.values + offset;
            else
            {
                CPaintCellNav& cells = *scratch.walks[size_t(docX >> CPaintCellMap::kTileShift)];
                cells.StartTransitOnlyAt(docX, docY);
                const bool outside =
                    packed ? !((insideRow[size_t(at >> 3)] >> (at & 7)) & 1) : amounts[size_t(at)] < 0;
                values = cells.GetNextTransit(outside ? 1 : 0);
                held.tileRow = tileRow;
                held.values = values ? values - offset : nullptr;
            }
            if (!values)
            {
                // No tile, and the cell needs none.
                ++x;
                continue;
            }
            if (fast)
            {
                // Without a mask or the clone brush's spans every cell with
                // an amount is grown alike.
                int32_t first = INT32_MAX, last = -1;
                if (packed)
                    SprayCoverage::GrowAvx2(values, packedRow + at, runEnd - x, tileEnd - x, first, last);
                else
                    SprayCoverage::GrowAvx2(values, &amounts[size_t(at)], runEnd - x, tileEnd - x, first, last);
                if (last >= 0)
                {
                    changedLeft = std::min(changedLeft, rc.left + x + first);
                    changedRight = std::max(changedRight, rc.left + x + last);
                }
                x = runEnd;
                continue;
            }
            for (; x < runEnd; ++x, ++values)
            {
                const int32_t n = amounts[size_t(x - x0)];
                if (n < 0)
                    continue;
                const int32_t cellX = rc.left + x;
                if (masked && !writer.MayWrite(cellX, docY))
                    continue;
                if (cloneCounts)
                {
                    changedLeft = std::min(changedLeft, cellX);
                    changedRight = std::max(changedRight, cellX);
                }
                if (n == 0)
                    continue;
                const uint16_t before = *values;
                const uint16_t after = airbrushnewspray::Accumulate(before, n);
                if (after != before)
                {
                    *values = after;
                    changedLeft = std::min(changedLeft, cellX);
                    changedRight = std::max(changedRight, cellX);
                }
            }
        }
        if (clone && changedRight >= 0)
        {
            changedLeft = std::max(rc.left, changedLeft - 4);
            changedRight = std::min(rc.right - 1, changedRight + 4);
        }
        writer.RowChanged(docY, changedLeft, changedRight);
    }
}

void CAirBrushNew::StrokeSpatterChunk(CLayerNavs* navs, float X, float Y, float r, float s, float c, float G,
                                      float I)
{
    CPaintCellMap* map = navs->m_pLayerCells->m_pMap;
    const float f = std::max(1.0f, 2.0f * r / 60.0f);
    const long N = Nint(r * r / (f * f));
    const bool hard = m_rHardness == 1.0f;
    CPaintCellNav cells(map, nullptr);
    CTransitWriter writer(*this, navs);
    for (long p = 0; p < N; ++p)
    {
        const long chosen = Nint(float(kParticleCount - 1) * Draw());
        CImage16& image = m_aParticle[size_t(std::clamp<long>(chosen, 0, kParticleCount - 1))];
        const float E = std::sqrt(Draw()) * (r - f);
        const float F = airbrushnewspray::kTurn * Draw();
        float sinF, cosF;
        LutSinCos(F, sinF, cosF);
        const float dx = E * sinF, dy = E * cosF;
        const float L = -(dx * s + dy * c) * 199.0f / r;
        const float M = std::max(0.0f, L / 398.0f + (0.5f - L / 398.0f) * G * G);
        const float across = (dx * c - dy * s) * 199.0f / r;
        const float J = (across * across + L * L * G) / 39601.0f;
        const long o = std::clamp<long>(Nint(std::sqrt(std::max(0.0f, Bias(J, 1.0f - M)) * 39601.0f)), 0,
                                        kSpatterEntries - 1);
        if (!(m_rSpatterLut[o] >= Draw()))
            continue;
        const float px = X + dx, py = Y + dy;
        const int32_t S = int32_t(Nint(f + 1.0f) - Nint(-1.0f - f));
        const int32_t left = std::max<int32_t>(0, int32_t(Nint(px)) - S / 2);
        const int32_t top = std::max<int32_t>(0, int32_t(Nint(py)) - S / 2);
        const int32_t right = std::min<int32_t>(map->Width(), int32_t(Nint(px)) - S / 2 + S);
        const int32_t bottom = std::min<int32_t>(map->Height(), int32_t(Nint(py)) - S / 2 + S);
        if (left >= right || top >= bottom)
            continue;
        float sinPhi, cosPhi;
        LutSinCos(airbrushnewspray::kTurn * Draw(), sinPhi, cosPhi);
        CImNav16 particle(&image);
        if (!particle.IsLocked() || particle.m_nWidth <= 0)
            return;
        const float hw = float(particle.m_nWidth - 1) * 0.5f * 65536.0f;
        for (int32_t y = top; y < bottom; ++y)
        {
            int32_t changedLeft = INT32_MAX, changedRight = -1;
            const float ey = (float(y) - py) / f;
            cells.StartTransitAt(left, y);
            for (int32_t x = left; x < right; ++x)
            {
                const float ex = (float(x) - px) / f;
                if (ex * ex + ey * ey >= 1.0f)
                {
                    (void)cells.GetNextTransit(1);
                    continue;
                }
                long sample = particle.SubSample(int32_t(Nint(hw * (1.0f + ex * cosPhi - ey * sinPhi))),
                                                 int32_t(Nint(hw * (1.0f + ex * sinPhi + ey * cosPhi))));
                if (sample == 0)
                {
                    (void)cells.GetNextTransit(1);
                    continue;
                }
                uint16_t* value = cells.GetNextTransit(0);
                if (!value || !writer.MayWrite(x, y))
                    continue;
                if (hard)
                    sample = sample >= 0x8000 ? 65536 : 0;
                const long n = std::clamp<long>(Nint(float(sample) * I / 65535.0f), 0, 65536);
                if (n == 0)
                    continue;
                const uint16_t before = *value;
                *value = airbrushnewspray::Accumulate(before, n);
                if (*value != before)
                {
                    changedLeft = std::min(changedLeft, x);
                    changedRight = std::max(changedRight, x);
                }
            }
            writer.RowChanged(y, changedLeft, changedRight);
        }
    }
}
