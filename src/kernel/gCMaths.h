#pragma once
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gCRPoint.h"

class gCString;

// --- The sine and cosine table ---
// 8001 pairs: entry i holds the sine and cosine of i × 2π / 7999 (2π in single
// precision), so entry 7999 is the full turn and entry 8000 lies one step
// beyond it for the interpolation that starts at the last step. Made when it
// is first asked for, from whichever thread asks (the language makes the
// making race-free): a start that draws nothing turned pays nothing for it.
// Only read afterwards, from any thread.
struct SSinCos
{
    float rSin;
    float rCos;
};
enum
{
    kSinCosLutSize = 8001
};
struct SSinCosTable
{
    SSinCosTable();
    SSinCos aEntries[kSinCosLutSize];
};
inline const SSinCos* SinCosLut()
{
    static const SSinCosTable table;
    return table.aEntries;
}
// Makes the table now, unless it is made.
void InitSinCosLut();

// Sine and cosine of an angle in radians, interpolated from the table. An
// angle that is not a finite number gives the values of 0.
void LutSinCos(float angle, float& sine, float& cosine);

// --- Rounding ---
// Rounds halves away from zero, as std::lround does, for every v whose result
// fits a long, but inline: the library call costs more than a per-cell loop's
// whole body. v − trunc(v) is exact for |v| < 2^53, so the comparison with
// one half is the library's; beyond 2^52 every double is already whole.
// A value that is not a number or does not fit goes to the library, as
// converting it to an integer here would be undefined.
inline long RoundToLong(double v)
{
    if (!(v > -9.2e18 && v < 9.2e18)) [[unlikely]]
        return std::lround(v);
    const long whole = long(v);
    const double rest = v - double(whole);
    return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

// The same for a float, without branches on the fraction (per-cell values
// fall either side of a half at random), and RoundToLong(double(v)) for
// every v whose result fits a long: a half of v's sign added in double
// precision, then truncated, rounds halves away from zero. The sum is exact
// but for floats far below a half, where it stays short of 1, and whole
// floats from 2^52, which it leaves whole. Paths that round a few values a
// cell wait on this: one addition where the fraction taken off as a float
// and compared took three steps more.
inline long RoundFloatToLong(float v)
{
    if (!(v > -9.2e18f && v < 9.2e18f)) [[unlikely]]
        return std::lround(v);
    const double d = v;
    return long(d + std::copysign(0.5, d));
}

// --- Turns ---
// A turn brought into [0, 1). A value just below 0 would round to 1 when 1
// is added in single precision, so that case is 0.
inline float NormalisedTurns(float turns)
{
    float r = std::fmod(turns, 1.0f);
    if (r < 0.0f)
        r += 1.0f;
    return r >= 1.0f ? 0.0f : r;
}

// --- Lines and circles (y grows downwards) ---
// With collinear points the radius is 0 and the centre is left as it was.
void CircleFromThreePoints(const gCRPoint& p1, const gCRPoint& p2, const gCRPoint& p3,
                           gCRPoint& centre, float& radius);
// The point where segment a1–a2 crosses segment b1–b2 (ends included), or
// (−1e7, −1e7) when they do not cross or are parallel.
gCRPoint LineSegmentIntersection(const gCRPoint& a1, const gCRPoint& a2, const gCRPoint& b1,
                                 const gCRPoint& b2);
// The x where the segment p1–p2 meets the horizontal line at y; −1e7 when it
// does not reach y or is horizontal. The Extrapolate form uses the whole line.
float YIntersection(const gCRPoint& p1, const gCRPoint& p2, float y);
float YIntersectionExtrapolate(const gCRPoint& p1, const gCRPoint& p2, float y);
// Signed distance of q from the line through p1 and p2; with p1 = p2, the
// distance from q to p1.
float DistanceToLine(const gCRPoint& p1, const gCRPoint& p2, const gCRPoint& q);
// Signed distance of q from the segment p1–p2, of the opposite sign to
// DistanceToLine: positive to the right of the direction p1 to p2.
float DistanceToLineSegment(const gCRPoint& p1, const gCRPoint& p2, const gCRPoint& q);

// An easing curve over t in 0..1 that rises past 1 by 0.1 × amount, dips below
// it by 0.05 × amount and settles at 1.
float Overshoot(float t, float amount);

// --- Pixels: alpha in the top byte (16 bits for 64-bit pixels) ---
// Bilinear blend of four pixels, top left, top right, bottom left, bottom
// right, by fx (left to right) and fy (top to bottom) in 256ths (0 to 256),
// every channel alike and each step rounded.
uint32_t Blerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy);
// The same by fx, fy in 255ths, with colours weighted by their alpha so that
// transparent pixels do not darken the result; transparent where the blended
// alpha is below one half.
uint32_t SafeBlerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                   uint32_t fy);
// SafeBlerp inline, for loops that sample once per cell: the same bytes.
// Where the alphas differ, the alpha and the three weighted channels go
// through the same float steps side by side in one vector (each lane's
// multiplications, additions and division are the scalar ones, so each
// lane rounds as the scalar code does).
[[gnu::always_inline]] inline uint32_t SafeBlerpInline(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11,
                                                       uint32_t fx, uint32_t fy)
{
    const uint32_t a00 = p00 >> 24, a10 = p10 >> 24, a01 = p01 >> 24, a11 = p11 >> 24;
    if (a00 == a10 && a00 == a01 && a00 == a11)
    {
        if (a00 == 0)
            return 0;
        auto lerp8 = [](uint32_t a, uint32_t b, uint32_t w)
        { return b < a ? a - (((a - b) * w + 127) >> 8) : a + (((b - a) * w + 127) >> 8); };
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            const uint32_t top = lerp8((p00 >> shift) & 0xFF, (p10 >> shift) & 0xFF, fx);
            const uint32_t bottom = lerp8((p01 >> shift) & 0xFF, (p11 >> shift) & 0xFF, fx);
            result |= (lerp8(top, bottom, fy) & 0xFF) << shift;
        }
        return result;
    }
    const float u = float(fx) / 255.0f, v = float(fy) / 255.0f;
#if defined(__SSE2__)
    // Lanes: alpha, blue, green, red.
    auto weighted = [](uint32_t p)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i bgra = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), zero), zero);
        const __m128 values = _mm_cvtepi32_ps(_mm_shuffle_epi32(bgra, _MM_SHUFFLE(2, 1, 0, 3)));
        const __m128 alpha = _mm_shuffle_ps(values, values, 0);
        return _mm_mul_ps(values, _mm_move_ss(alpha, _mm_set_ss(1.0f)));
    };
    const __m128 w00 = weighted(p00), w10 = weighted(p10), w01 = weighted(p01), w11 = weighted(p11);
    const __m128 ku = _mm_set1_ps(u), ku1 = _mm_set1_ps(1.0f - u);
    const __m128 kv = _mm_set1_ps(v), kv1 = _mm_set1_ps(1.0f - v);
    const __m128 top = _mm_add_ps(_mm_mul_ps(w00, ku1), _mm_mul_ps(w10, ku));
    const __m128 bottom = _mm_add_ps(_mm_mul_ps(w01, ku1), _mm_mul_ps(w11, ku));
    const __m128 mixed = _mm_add_ps(_mm_mul_ps(top, kv1), _mm_mul_ps(bottom, kv));
    const float alpha = _mm_cvtss_f32(mixed);
    if (alpha < 0.5f)
        return 0;
    __m128 channels = _mm_div_ps(mixed, _mm_set1_ps(alpha));
    channels = _mm_move_ss(channels, mixed);
    channels = _mm_add_ps(channels, _mm_set1_ps(0.5f));
    channels = _mm_max_ps(_mm_min_ps(channels, _mm_set1_ps(255.0f)), _mm_setzero_ps());
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_cvttps_epi32(channels));
    return uint32_t(lanes[0]) << 24 | uint32_t(lanes[3]) << 16 | uint32_t(lanes[2]) << 8 | uint32_t(lanes[1]);
#else
    auto mix = [u, v](float c00, float c10, float c01, float c11)
    {
        const float top = c00 * (1.0f - u) + c10 * u;
        const float bottom = c01 * (1.0f - u) + c11 * u;
        return top * (1.0f - v) + bottom * v;
    };
    auto round = [](float c)
    {
        const float r = c + 0.5f;
        return r >= 255.0f ? 255u : r > 0.0f ? uint32_t(r) : 0u;
    };
    const float alpha = mix(float(a00), float(a10), float(a01), float(a11));
    if (alpha < 0.5f)
        return 0;
    uint32_t result = round(alpha) << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        auto weighted = [shift](uint32_t p, uint32_t a) { return float((p >> shift) & 0xFF) * float(a); };
        const float c = mix(weighted(p00, a00), weighted(p10, a10), weighted(p01, a01), weighted(p11, a11)) / alpha;
        result |= round(c) << shift;
    }
    return result;
#endif
}
// 64-bit pixels, fx and fy in 65536ths; a transparent pixel takes the colour
// of its row partner, a transparent row that of the other row.
uint64_t SafeBlerp64(uint64_t p00, uint64_t p10, uint64_t p01, uint64_t p11, uint32_t fx,
                     uint32_t fy);

// --- Sorting ---
// Answers negative, zero or positive for the elements at a and b.
using QuickSortCompare = long (*)(const void* a, const void* b, uint64_t data);
// Sorts an array of pointers; the comparator gets the addresses of two
// elements (pointers to the pointers). Not stable.
void QuickSort(void* array, long count, QuickSortCompare compare, uint64_t data);
// Sorts an array of elements of a fixed size. Not stable.
void QuickSort(void* array, long count, long size, QuickSortCompare compare, uint64_t data);

// --- Identity and dates ---
// 16 bytes of a new random (version 4) UUID.
void GenerateUUID(unsigned char* out);
// Whole days, rounded, from noon (local time) of a date written like the
// compiler's build date ("Mmm dd yyyy") to now; 0 for a text that is not one.
long DaysSince(const gCString& date);
