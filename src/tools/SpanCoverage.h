#pragma once
#include <algorithm>
#include <cstdint>
#include <immintrin.h>

#include "CToolBase.h"
#include "StrokeGeometry.h"

// How much of each cell of a row of a segment's quadrilateral the
// anti-aliased sides cover, 0 to 256, a cell at a time or a stretch of
// cells at once.
namespace SpanCoverage
{
// A row's span: its two ends, and where each anti-aliasing ramp is measured
// from and where it ends.
struct SSpan
{
    CToolBase::CAACalcVar left, right;
    float leftOrigin = 0.0f, rightOrigin = 0.0f;
    int32_t leftRampEnd = 0, rightRampStart = 0;
    int32_t first = 0, end = 0;
};

inline uint32_t Coverage(const SSpan& s, int32_t x)
{
    long c = 256;
    if (s.left.m_fRamp && x < s.leftRampEnd)
        c = StrokeGeometry::Round((float(x) - s.leftOrigin) * 256.0f * s.left.m_rSlope);
    if (s.right.m_fRamp && x >= s.rightRampStart)
        c = std::min(c, StrokeGeometry::Round((s.rightOrigin - float(x)) * 256.0f * s.right.m_rSlope));
    return uint32_t(std::clamp(c, 0L, 256L));
}

// Halves away from zero, lane by lane, for values within ±2^23: the whole
// part by truncation, then the rest, which is exact.
[[gnu::target("avx2")]] inline __m256i RoundLanes(__m256 v)
{
    const __m256 whole = _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 rest = _mm256_sub_ps(v, whole);
    const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ));
    const __m256i down = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(-0.5f), _CMP_LE_OQ));
    // A true comparison is -1 in every bit.
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_cvttps_epi32(whole), up), down);
}

// One ramp's coverage before the hold to 0 .. 256, in the same float
// steps: only whether it lies below 0, above 256 or where between counts,
// so the product is first held to -1 .. 257, where its rounding is exact.
// A product from 2^63 up or that is no number does not fit the cell's
// rounding, which gives the least long for it, and so is held to -1.
[[gnu::target("avx2")]] inline __m256i RampLanes(__m256 distance, float slope)
{
    const __m256 v = _mm256_mul_ps(_mm256_mul_ps(distance, _mm256_set1_ps(256.0f)), _mm256_set1_ps(slope));
    const __m256 unfit = _mm256_cmp_ps(v, _mm256_set1_ps(9.223372e18f), _CMP_NLT_UQ);
    const __m256 held = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-1.0f)), _mm256_set1_ps(257.0f));
    return RoundLanes(_mm256_blendv_ps(held, _mm256_set1_ps(-1.0f), unfit));
}

// Coverage for the `count` columns from x, eight at a time; `out` holds
// count rounded up to eight.
[[gnu::target("avx2")]] inline void Coverages8(const SSpan& s, int32_t x, int32_t count, uint32_t* out)
{
    for (int32_t i = 0; i < count; i += 8)
    {
        const __m256i xi = _mm256_add_epi32(_mm256_set1_epi32(x + i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256 xf = _mm256_cvtepi32_ps(xi);
        __m256i c = _mm256_set1_epi32(256);
        if (s.left.m_fRamp)
        {
            const __m256i ramp = RampLanes(_mm256_sub_ps(xf, _mm256_set1_ps(s.leftOrigin)), s.left.m_rSlope);
            c = _mm256_blendv_epi8(c, ramp, _mm256_cmpgt_epi32(_mm256_set1_epi32(s.leftRampEnd), xi));
        }
        if (s.right.m_fRamp)
        {
            const __m256i ramp = RampLanes(_mm256_sub_ps(_mm256_set1_ps(s.rightOrigin), xf), s.right.m_rSlope);
            c = _mm256_blendv_epi8(_mm256_min_epi32(c, ramp), c,
                                   _mm256_cmpgt_epi32(_mm256_set1_epi32(s.rightRampStart), xi));
        }
        c = _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), _mm256_set1_epi32(256));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), c);
    }
}

// Coverage for the `count` columns from x, in the wide lanes or not, the
// same values; `out` holds count rounded up to eight.
inline void Coverages(const SSpan& s, int32_t x, int32_t count, uint32_t* out, bool wide)
{
    if (wide)
    {
        Coverages8(s, x, count, out);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        out[i] = Coverage(s, x + i);
}
} // namespace SpanCoverage
