#pragma once
#include <cstdint>

#include <immintrin.h>

// The airbrush spot's steps on eight lanes at a time where the processor
// has AVX2, kept here so that the tests can hold each shortened form to the
// form it stands for over every input.
namespace SprayLanes
{
#define PIGMORA_SPRAY_LANES [[gnu::target("avx2"), gnu::always_inline]] inline

// Halves away from zero, as Nint, for floats whose whole part fits 32 bits:
// v - trunc(v) is exact in floats.
PIGMORA_SPRAY_LANES __m256i RoundLanes(__m256 v)
{
    const __m256 whole = _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 rest = _mm256_sub_ps(v, whole);
    const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ));
    const __m256i down = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(-0.5f), _CMP_LE_OQ));
    // A true comparison is -1 in every bit.
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_cvttps_epi32(whole), up), down);
}

// RoundLanes in two steps for a v that is not negative: v plus the float
// just below a half, truncated. The sum reaches the next whole number
// exactly when v's fraction is a half or more: a fraction just under a
// half sums to just under one, and where floats step by a half or more
// the addend is less than half a step. Every non-negative float,
// infinity and NaN included, gives RoundLanes' value; and since a negative
// v gives at most 0 here, as it does there, max(0, ...) of the two agree for
// every float.
PIGMORA_SPRAY_LANES __m256i RoundNonNegativeLanes(__m256 v)
{
    return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.49999997f)));
}

// The table's entries at eight indices: each loaded into every lane and
// blended into its own. The processors the benches run on guard the gather
// in microcode, and taking the indices out of the register one by one and
// inserting each entry kept one port busy for the whole row; these loads
// and blends spread over the others.
PIGMORA_SPRAY_LANES __m256 TableLanes(const float* table, __m256i i)
{
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), i);
    // Read back from memory: the compiler would take them out of the
    // register again.
    asm("" : "+m"(at));
    const __m256 a = _mm256_blend_ps(_mm256_broadcast_ss(table + at[0]), _mm256_broadcast_ss(table + at[1]), 0x02);
    const __m256 b = _mm256_blend_ps(_mm256_broadcast_ss(table + at[2]), _mm256_broadcast_ss(table + at[3]), 0x08);
    const __m256 c = _mm256_blend_ps(_mm256_broadcast_ss(table + at[4]), _mm256_broadcast_ss(table + at[5]), 0x20);
    const __m256 d = _mm256_blend_ps(_mm256_broadcast_ss(table + at[6]), _mm256_broadcast_ss(table + at[7]), 0x80);
    return _mm256_blend_ps(_mm256_blend_ps(a, b, 0x0C), _mm256_blend_ps(c, d, 0xC0), 0xF0);
}

// The share C = q + (0.5 - q) G² of the spot at u (q = u / 399.995),
// clamped to 0 .. 1.
PIGMORA_SPRAY_LANES __m256 ShareLanes(__m256 u, __m256 G2)
{
    const __m256 q = _mm256_div_ps(u, _mm256_set1_ps(399.995f));
    const __m256 C = _mm256_add_ps(q, _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(0.5f), q), G2));
    return _mm256_min_ps(_mm256_max_ps(C, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}

// ShareLanes for an upright spot (G² = 1) at every u the spot reaches
// (|u| below 200): (0.5 - q) 1 is 0.5 - q, and such a C lies well within
// 0 .. 1, so it needs neither the product nor the clamp.
PIGMORA_SPRAY_LANES __m256 UprightShareLanes(__m256 u)
{
    const __m256 q = _mm256_div_ps(u, _mm256_set1_ps(399.995f));
    return _mm256_add_ps(q, _mm256_sub_ps(_mm256_set1_ps(0.5f), q));
}

// The factor 1 / C - 2 of an upright spot's shares C, in the lanes set in
// `lanes` (the others may hold anything). Almost every u within the spot
// gives a half or the float below it, which vary from lane to lane: each
// lane then takes 0 or the lower one's factor without a division or a
// question of which the vector holds. Only a u at the spot's very edge
// gives another share, and such a vector divides.
PIGMORA_SPRAY_LANES __m256 UprightFactorLanes(__m256 C, int lanes)
{
    const __m256 below = _mm256_set1_ps(0.49999997f);
    const __m256 belows = _mm256_cmp_ps(C, below, _CMP_EQ_OQ);
    const int known = _mm256_movemask_ps(_mm256_or_ps(_mm256_cmp_ps(C, _mm256_set1_ps(0.5f), _CMP_EQ_OQ), belows));
    if ((known & lanes) == lanes)
        return _mm256_and_ps(belows, _mm256_set1_ps(1.0f / 0.49999997f - 2.0f));
    return _mm256_sub_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), C), _mm256_set1_ps(2.0f));
}
} // namespace SprayLanes
