#include "WaterColourRim.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

namespace WaterColourRim
{
namespace
{
// Only the upper half of the map paints: n / 65535 in floats passes one half
// from n = 32768 on (32767 / 65535 lies 7.6e-6 below it, far beyond
// rounding), so the test is made on the integer.
constexpr int32_t kLeastPainting = 32768;
} // namespace

void RowPortable(const SRow& p, float dy, int32_t x0, int32_t x1, const int32_t* strength, const SOut& out)
{
    const float r2 = p.r * p.r, half = p.r / 2.0f, dy2 = dy * dy;
    for (int32_t i = 0; x0 + i < x1; ++i)
    {
        const float dx = float(x0 + i) - p.X;
        const float d2 = dx * dx + dy2;
        if (!(d2 < r2))
        {
            out.state[i] = kOutside;
            continue;
        }
        float G = 1.0f;
        if (!p.flat)
        {
            if (strength[i] < kLeastPainting)
            {
                out.state[i] = kHeld;
                continue;
            }
            G = float(strength[i]) / 65535.0f;
        }
        const float d = std::sqrt(d2);
        const float Ie = d <= half ? 1.0f : 1.0f - std::min(1.0f, 2.0f * (d - half) / p.r);
        // The rim: L rises across it, K is the extra paint it gathers and
        // falls off toward the inside.
        const float aD = 0.5f * (0.5f - 0.38f * Ie), J = 0.5f + aD;
        float L, K;
        if (G < J)
        {
            L = (G - 0.5f) / aD;
            K = p.E1 * L;
        }
        else
        {
            L = 1.0f;
            const float M2 = (1.0f - J) * p.E2;
            K = G < J + M2 ? p.E1 * (1.0f - (G - J) / M2) : 0.0f;
        }
        out.state[i] = kPaints;
        out.K[i] = K;
        out.L[i] = L;
        out.M[i] = Ie * L;
        out.Ie[i] = Ie;
    }
}

[[gnu::target("avx2")]] void RowAvx2(const SRow& p, float dy, int32_t x0, int32_t x1, const int32_t* strength,
                                     const SOut& out)
{
    const float r2s = p.r * p.r, halfs = p.r / 2.0f;
    const __m256 X = _mm256_set1_ps(p.X), dy2 = _mm256_set1_ps(dy * dy), r2 = _mm256_set1_ps(r2s);
    const __m256 half = _mm256_set1_ps(halfs), r = _mm256_set1_ps(p.r);
    const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f), point5 = _mm256_set1_ps(0.5f);
    const __m256 E1 = _mm256_set1_ps(p.E1), E2 = _mm256_set1_ps(p.E2), zero = _mm256_setzero_ps();
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i least = _mm256_set1_epi32(kLeastPainting - 1);
    for (int32_t i = 0; x0 + i < x1; i += 8)
    {
        const __m256 xf = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x0 + i), lane));
        const __m256 dx = _mm256_sub_ps(xf, X);
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), dy2);
        const __m256 inside = _mm256_cmp_ps(d2, r2, _CMP_LT_OQ);
        const int insideBits = _mm256_movemask_ps(inside);
        if (insideBits == 0)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.state + i), _mm256_setzero_si256());
            continue;
        }
        __m256 G = one;
        __m256 paints = inside;
        if (!p.flat)
        {
            const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(strength + i));
            paints = _mm256_and_ps(inside, _mm256_castsi256_ps(_mm256_cmpgt_epi32(n, least)));
            G = _mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(65535.0f));
        }
        // kOutside 0, kHeld 1, kPaints 2: one for inside, one more for
        // painting (a true comparison is -1).
        const __m256i state = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), _mm256_castps_si256(inside)),
                                               _mm256_castps_si256(paints));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.state + i), state);
        if (_mm256_testz_ps(paints, paints))
            continue;
        const __m256 d = _mm256_sqrt_ps(d2);
        const __m256 far = _mm256_sub_ps(one, _mm256_min_ps(_mm256_div_ps(_mm256_mul_ps(two, _mm256_sub_ps(d, half)), r), one));
        const __m256 Ie = _mm256_blendv_ps(far, one, _mm256_cmp_ps(d, half, _CMP_LE_OQ));
        const __m256 aD = _mm256_mul_ps(point5, _mm256_sub_ps(point5, _mm256_mul_ps(_mm256_set1_ps(0.38f), Ie)));
        const __m256 J = _mm256_add_ps(point5, aD);
        const __m256 rising = _mm256_cmp_ps(G, J, _CMP_LT_OQ);
        const __m256 L1 = _mm256_div_ps(_mm256_sub_ps(G, point5), aD);
        const __m256 K1 = _mm256_mul_ps(E1, L1);
        const __m256 M2 = _mm256_mul_ps(_mm256_sub_ps(one, J), E2);
        const __m256 falling = _mm256_cmp_ps(G, _mm256_add_ps(J, M2), _CMP_LT_OQ);
        const __m256 K2 = _mm256_mul_ps(E1, _mm256_sub_ps(one, _mm256_div_ps(_mm256_sub_ps(G, J), M2)));
        const __m256 K = _mm256_blendv_ps(_mm256_blendv_ps(zero, K2, falling), K1, rising);
        const __m256 L = _mm256_blendv_ps(one, L1, rising);
        _mm256_storeu_ps(out.K + i, K);
        _mm256_storeu_ps(out.L + i, L);
        _mm256_storeu_ps(out.M + i, _mm256_mul_ps(Ie, L));
        _mm256_storeu_ps(out.Ie + i, Ie);
    }
}

bool HaveAvx2()
{
    static const bool have = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
} // namespace WaterColourRim
