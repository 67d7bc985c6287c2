#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <immintrin.h>

// The columns (relative to the rectangle) of a row that the airbrush spot
// may reach: where t^2 + G u^2 stays below the table's edge, solved for tx
// in doubles with a margin that float rounding cannot cross. Columns outside
// are never within the spot, so the row's walk leaves them as the cell by
// cell test would: untouched and without a tile. The quadratic's
// coefficients are the spot's, worked out once, so that a row costs one
// square root: the margin (a thousandth of the edge and two columns) is far
// beyond the rounding of either order of the same sums. Kept here so that
// the tests can hold the four-row form to the row by row one.
namespace SprayColumns
{
struct SSpotColumns
{
    // The spot's sine and cosine, tilt factor G, scale k and centre column
    // cx; `edge` is the number of the density table's entries.
    SSpotColumns(float sine, float cosine, float tilt, float scale, float centre, int32_t edge)
    {
        const double s = sine, c = cosine, G = tilt;
        const double A = c * c + G * s * s, B = s * c * (G - 1.0), Cc = s * s + G * c * c;
        const double limit = (double(edge) - 0.5) * 1.001 + 1.0;
        valid = A > 0.0 && scale > 0.0f;
        if (!valid)
            return;
        // disc = B^2 t^2 - A (Cc t^2 - limit); tx = (-B t -+ root) / A and
        // x = cx - tx / k.
        square = B * B - A * Cc;
        constant = A * limit;
        const double k = scale;
        slope = B / (A * k);
        spread = 1.0 / (A * k);
        cx = centre;
    }

    void Row(float ty, int32_t width, int32_t& x0, int32_t& x1) const { Bounds(ty, width, x0, x1); }

    // Row's bounds of `count` rows at once, row y's ty being
    // (cy - y) k for y from `first` on: pairs x0, x1 into `bounds`, which
    // has room for four rows past count. Four rows share each square root,
    // and no row waits for the one before: a row at a time, each row's
    // lanes waited for its root's latency. Every step is the one Row takes,
    // rounded alike, so the bounds are Row's.
    [[gnu::target("avx2")]] void RowsAvx2(float cy, float k, int32_t first, int32_t count, int32_t width,
                                          int32_t* bounds) const
    {
        if (!valid)
        {
            std::fill_n(bounds, 2 * count, 0);
            return;
        }
        const __m256d square4 = _mm256_set1_pd(square), constant4 = _mm256_set1_pd(constant);
        const __m256d slope4 = _mm256_set1_pd(slope), spread4 = _mm256_set1_pd(spread), cx4 = _mm256_set1_pd(cx);
        const __m256d two = _mm256_set1_pd(2.0), one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
        const __m256d right = _mm256_set1_pd(double(width));
        const __m128 cy4 = _mm_set1_ps(cy), k4 = _mm_set1_ps(k);
        for (int32_t y = 0; y < count; y += 4)
        {
            const __m128 rows = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first + y), _mm_setr_epi32(0, 1, 2, 3)));
            const __m256d t = _mm256_cvtps_pd(_mm_mul_ps(_mm_sub_ps(cy4, rows), k4));
            const __m256d disc = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(square4, t), t), constant4);
            const __m256d reached = _mm256_cmp_pd(disc, zero, _CMP_GE_OQ);
            const __m256d middle = _mm256_add_pd(cx4, _mm256_mul_pd(slope4, t));
            const __m256d half = _mm256_mul_pd(spread4, _mm256_sqrt_pd(disc));
            const __m256d from = _mm256_sub_pd(_mm256_floor_pd(_mm256_sub_pd(middle, half)), two);
            const __m256d to = _mm256_add_pd(_mm256_add_pd(_mm256_ceil_pd(_mm256_add_pd(middle, half)), two), one);
            // The rows the spot misses get 0, 0; the others' roots are not NaN.
            const __m256d x0 = _mm256_and_pd(_mm256_min_pd(_mm256_max_pd(from, zero), right), reached);
            const __m256d x1 = _mm256_and_pd(_mm256_min_pd(_mm256_max_pd(to, zero), right), reached);
            const __m128i a = _mm256_cvttpd_epi32(x0), b = _mm256_cvttpd_epi32(x1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bounds + 2 * y), _mm_unpacklo_epi32(a, b));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bounds + 2 * y + 4), _mm_unpackhi_epi32(a, b));
        }
    }

    [[gnu::always_inline]] void Bounds(float ty, int32_t width, int32_t& x0, int32_t& x1) const
    {
        const double t = ty;
        const double disc = square * t * t + constant;
        if (!valid || !(disc >= 0.0))
        {
            x0 = x1 = 0;
            return;
        }
        const double middle = cx + slope * t, half = spread * std::sqrt(disc);
        const double first = std::floor(middle - half) - 2.0;
        const double last = std::ceil(middle + half) + 2.0;
        x0 = int32_t(std::clamp(first, 0.0, double(width)));
        x1 = int32_t(std::clamp(last + 1.0, 0.0, double(width)));
    }

    bool valid = false;
    double square = 0.0, constant = 0.0, slope = 0.0, spread = 0.0, cx = 0.0;
};
} // namespace SprayColumns
