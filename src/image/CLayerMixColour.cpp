#include "CLayerMixColour.h"

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "CColourSpace.h"

namespace
{
// Linear light of each 8-bit channel as the mode reads it (v × 0.003921569):
// the same floats the power would give, without the power.
const std::array<float, 256>& Linear()
{
    static const std::array<float, 256> table = []
    {
        std::array<float, 256> t{};
        for (uint32_t v = 0; v < 256; ++v)
            t[v] = CColourSpace::Linearise(float(v) * 0.003921569f);
        return t;
    }();
    return table;
}

// v × 255, half away from zero, then toward zero.
uint32_t Byte(float v)
{
    v *= 255.0f;
    return uint32_t(long(v > 0.0f ? v + 0.5f : v - 0.5f));
}

CPixel PixelFrom(const std::array<float, 256>& linear, CPixel top, CPixel bottom)
{
    if (top.A() == 0)
        return bottom;
    // Only the top's a* and b* and the bottom's L* are kept, so the bottom's
    // a* and b* (two of its three powers) are never computed.
    float lt, at, bt, r, g, b;
    CColourSpace::XYZtoLAB(
        CColourSpace::LinearRGBtoXYZ(linear[top.R()], linear[top.G()], linear[top.B()]), lt, at, bt);
    const float lb = CColourSpace::LinearRGBtoL(linear[bottom.R()], linear[bottom.G()],
                                                linear[bottom.B()]);
    CColourSpace::LABtoRGB(lb, at, bt, r, g, b);
    return CPixel::Blend(bottom, CPixel(top.A(), Byte(r), Byte(g), Byte(b)));
}

void RowScalar(CPixel* dst, const CPixel* top, int32_t topStep, const CPixel* bottom,
               int32_t bottomStep, int32_t count)
{
    const std::array<float, 256>& linear = Linear();
    for (int32_t i = 0; i < count; ++i)
        dst[i] = PixelFrom(linear, top[ptrdiff_t(i) * topStep], bottom[ptrdiff_t(i) * bottomStep]);
}

const bool kHaveAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// ------------------------------------------------------------------ AVX2 --
// The powers of CColourSpace::PowThird and PowGamma, eight at a time, on the
// same reasoning with a cheaper estimate: the inverse cube root to float
// precision in floats, then one Newton step in double, which squares its
// error to about 2e-13; and the logarithm the exponent's excess over 1/3 or
// 5/12 (about 1e-8) multiplies, in floats. So close an estimate rounds to
// the float std::pow gives everywhere except near a midpoint between
// floats; there, and outside the bounds the estimate was checked over
// (every float from 2^-10 to 2^5), the scalar power decides. Each lane is
// thus the float the scalar power gives.

#define PIGMORA_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

PIGMORA_AVX2 __m256 Ps(float v)
{
    return _mm256_set1_ps(v);
}

PIGMORA_AVX2 __m256d Pd(double v)
{
    return _mm256_set1_pd(v);
}

// x^(−1/3) to float precision: a seed within 3.5 % from the bits (a third
// of them, found in floats, is far closer than the seed needs), then three
// Newton steps.
PIGMORA_AVX2 __m256 InverseCubeRoot8(__m256 x)
{
    const __m256i third =
        _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_castps_si256(x)), Ps(1.0f / 3.0f)));
    __m256 r = _mm256_castsi256_ps(_mm256_sub_epi32(_mm256_set1_epi32(0x54A232A4), third));
    for (int i = 0; i < 3; ++i)
        r = _mm256_mul_ps(
            _mm256_mul_ps(r, _mm256_sub_ps(Ps(4.0f), _mm256_mul_ps(x, _mm256_mul_ps(_mm256_mul_ps(r, r), r)))),
            Ps(1.0f / 3.0f));
    return r;
}

// ln x to about 1e-7: the exponent, and the mantissa brought within
// [0.7, 1.42) by 2 atanh(s / (2 + s)) for s = m − 1, summed to the 7th power.
PIGMORA_AVX2 __m256 Log8(__m256 x)
{
    const __m256i bits = _mm256_castps_si256(x);
    const __m256i e = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127));
    __m256 m = _mm256_castsi256_ps(_mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)),
                                                   _mm256_set1_epi32(0x3F800000)));
    const __m256 high = _mm256_cmp_ps(m, Ps(1.41421356f), _CMP_GT_OQ);
    m = _mm256_blendv_ps(m, _mm256_mul_ps(m, Ps(0.5f)), high);
    const __m256 exponent = _mm256_add_ps(_mm256_cvtepi32_ps(e), _mm256_and_ps(high, Ps(1.0f)));
    const __m256 s = _mm256_sub_ps(m, Ps(1.0f));
    const __m256 u = _mm256_div_ps(s, _mm256_add_ps(Ps(2.0f), s));
    const __m256 u2 = _mm256_mul_ps(u, u);
    __m256 p = _mm256_add_ps(Ps(2.0f / 5.0f), _mm256_mul_ps(u2, Ps(2.0f / 7.0f)));
    p = _mm256_add_ps(Ps(2.0f / 3.0f), _mm256_mul_ps(u2, p));
    p = _mm256_add_ps(Ps(2.0f), _mm256_mul_ps(u2, p));
    return _mm256_add_ps(_mm256_mul_ps(exponent, Ps(0.693147181f)), _mm256_mul_ps(u, p));
}

enum class EPower
{
    kThird,
    kGamma
};

// The power in double from the float root r and logarithm of x.
template <EPower P> PIGMORA_AVX2 __m256d Finish4(__m256d x, __m256d r, __m256d log)
{
    r = _mm256_mul_pd(_mm256_mul_pd(r, _mm256_sub_pd(Pd(4.0), _mm256_mul_pd(x, _mm256_mul_pd(_mm256_mul_pd(r, r), r)))),
                      Pd(1.0 / 3.0));
    const __m256d c = _mm256_mul_pd(_mm256_mul_pd(x, r), r);
    if constexpr (P == EPower::kThird)
    {
        const double e = double(1.0f / 3.0f);
        return _mm256_mul_pd(c, _mm256_add_pd(Pd(1.0), _mm256_mul_pd(Pd(e - 1.0 / 3.0), log)));
    }
    else
    {
        // x^(5/12) is c^(5/4).
        const double e = double(1.0f / 2.4f);
        return _mm256_mul_pd(_mm256_mul_pd(c, _mm256_sqrt_pd(_mm256_sqrt_pd(c))),
                             _mm256_add_pd(Pd(1.0), _mm256_mul_pd(Pd(e - 5.0 / 12.0), log)));
    }
}

// As a lane mask, whether y may lie too close to a float midpoint to round
// by: the same window as the scalar powers use.
PIGMORA_AVX2 int NearFloatMidpoint4(__m256d y)
{
    const __m256i low = _mm256_and_si256(_mm256_castpd_si256(y), _mm256_set1_epi64x(0x1FFFFFFF));
    const __m256i near = _mm256_and_si256(_mm256_cmpgt_epi64(low, _mm256_set1_epi64x(0x10000000 - 0x20000)),
                                          _mm256_cmpgt_epi64(_mm256_set1_epi64x(0x10000000 + 0x20000), low));
    return _mm256_movemask_pd(_mm256_castsi256_pd(near));
}

// The low and the high four lanes of a float vector, widened.
PIGMORA_AVX2 __m256d Low4(__m256 v)
{
    return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}

PIGMORA_AVX2 __m256d High4(__m256 v)
{
    return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}

template <EPower P> [[gnu::target("avx2"), gnu::noinline]] __m256 RedoLanes(__m256 x, __m256 y, unsigned lanes)
{
    alignas(32) float xs[8], ys[8];
    std::memcpy(xs, &x, sizeof xs);
    std::memcpy(ys, &y, sizeof ys);
    for (; lanes != 0; lanes &= lanes - 1)
    {
        const int i = std::countr_zero(lanes);
        ys[i] = P == EPower::kThird ? CColourSpace::PowThird(xs[i]) : CColourSpace::PowGamma(xs[i]);
    }
    std::memcpy(&y, ys, sizeof ys);
    return y;
}

// The power of each lane of N vectors that `used` marks (the other lanes
// are whatever the estimate makes of them), the N taken side by side so
// that their chains of steps overlap.
template <EPower P, int N>
PIGMORA_AVX2 void Power8(const __m256 (&x)[N], const __m256 (&used)[N], __m256 (&y)[N])
{
    __m256 root[N], log[N];
    for (int j = 0; j < N; ++j)
        root[j] = InverseCubeRoot8(x[j]);
    for (int j = 0; j < N; ++j)
        log[j] = Log8(x[j]);
    unsigned redo[N];
    for (int j = 0; j < N; ++j)
    {
        const __m256d low = Finish4<P>(Low4(x[j]), Low4(root[j]), Low4(log[j]));
        const __m256d high = Finish4<P>(High4(x[j]), High4(root[j]), High4(log[j]));
        y[j] = _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
        const __m256 domain = _mm256_and_ps(_mm256_cmp_ps(x[j], Ps(0x1p-10f), _CMP_GE_OQ),
                                            _mm256_cmp_ps(x[j], Ps(0x1p5f), _CMP_LT_OQ));
        const int near = NearFloatMidpoint4(low) | NearFloatMidpoint4(high) << 4;
        redo[j] = unsigned(_mm256_movemask_ps(used[j]) & (near | ~_mm256_movemask_ps(domain)));
    }
    for (int j = 0; j < N; ++j)
        if (redo[j] != 0) [[unlikely]]
            y[j] = RedoLanes<P>(x[j], y[j], redo[j]);
}

// The curves of the L*a*b* and sRGB conversions, as CColourSpace has them,
// over N vectors in place.
template <int N> PIGMORA_AVX2 void LabF8(__m256 (&t)[N])
{
    __m256 used[N], power[N];
    for (int j = 0; j < N; ++j)
        used[j] = _mm256_cmp_ps(t[j], Ps(0.008856f), _CMP_GT_OQ);
    Power8<EPower::kThird, N>(t, used, power);
    for (int j = 0; j < N; ++j)
        t[j] = _mm256_blendv_ps(_mm256_add_ps(_mm256_mul_ps(Ps(7.787f), t[j]), Ps(0.13793103f)), power[j],
                                used[j]);
}

template <int N> PIGMORA_AVX2 void Encode8(__m256 (&c)[N])
{
    __m256 used[N], power[N];
    for (int j = 0; j < N; ++j)
        used[j] = _mm256_cmp_ps(c[j], Ps(0.0031308f), _CMP_GT_OQ);
    Power8<EPower::kGamma, N>(c, used, power);
    for (int j = 0; j < N; ++j)
    {
        const __m256 curve = _mm256_sub_ps(_mm256_mul_ps(Ps(1.055f), power[j]), Ps(0.055f));
        __m256 v = _mm256_blendv_ps(_mm256_mul_ps(Ps(12.92f), c[j]), curve, used[j]);
        v = _mm256_blendv_ps(v, Ps(1.0f), _mm256_cmp_ps(v, Ps(1.0f), _CMP_GT_OQ));
        c[j] = _mm256_blendv_ps(v, _mm256_setzero_ps(), _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_LE_OQ));
    }
}

PIGMORA_AVX2 __m256 LabG8(__m256 t)
{
    const __m256 used = _mm256_cmp_ps(t, Ps(0.20689304f), _CMP_GT_OQ);
    const __m256 line = _mm256_div_ps(_mm256_sub_ps(t, Ps(0.13793103f)), Ps(7.787f));
    return _mm256_blendv_ps(line, _mm256_mul_ps(_mm256_mul_ps(t, t), t), used);
}

// A channel of 0..1 as Byte rounds it: every value here is 0 or above.
PIGMORA_AVX2 __m256i Byte8(__m256 v)
{
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, Ps(255.0f)), Ps(0.5f)));
}

PIGMORA_AVX2 __m256i Channel8(__m256i p, int shift)
{
    return _mm256_and_si256(_mm256_srli_epi32(p, shift), _mm256_set1_epi32(0xFF));
}

// kr·r + kg·g + kb·b, added left to right.
PIGMORA_AVX2 __m256 Sum3(float kr, __m256 r, float kg, __m256 g, float kb, __m256 b)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(Ps(kr), r), _mm256_mul_ps(Ps(kg), g)),
                         _mm256_mul_ps(Ps(kb), b));
}

// The colour word (0x00RRGGBB) of eight pixels.
PIGMORA_AVX2 __m256i Colour8(const float* linear, __m256i top, __m256i bottom)
{
    const __m256 tr = _mm256_i32gather_ps(linear, Channel8(top, 16), 4);
    const __m256 tg = _mm256_i32gather_ps(linear, Channel8(top, 8), 4);
    const __m256 tb = _mm256_i32gather_ps(linear, Channel8(top, 0), 4);
    const __m256 br = _mm256_i32gather_ps(linear, Channel8(bottom, 16), 4);
    const __m256 bg = _mm256_i32gather_ps(linear, Channel8(bottom, 8), 4);
    const __m256 bb = _mm256_i32gather_ps(linear, Channel8(bottom, 0), 4);
    // The top to a* and b*, the bottom to L*.
    __m256 f[4] = {_mm256_div_ps(Sum3(0.4124f, tr, 0.3576f, tg, 0.1805f, tb), Ps(0.95047f)),
                   Sum3(0.2126f, tr, 0.7152f, tg, 0.0722f, tb),
                   _mm256_div_ps(Sum3(0.0193f, tr, 0.1192f, tg, 0.9505f, tb), Ps(1.08883f)),
                   Sum3(0.2126f, br, 0.7152f, bg, 0.0722f, bb)};
    LabF8(f);
    const __m256 a = _mm256_sub_ps(f[0], f[1]), b = _mm256_sub_ps(f[1], f[2]);
    const __m256 l = _mm256_sub_ps(_mm256_mul_ps(Ps(1.16f), f[3]), Ps(0.16f));
    // Back to XYZ and sRGB.
    const __m256 gy = _mm256_div_ps(_mm256_add_ps(l, Ps(0.16f)), Ps(1.16f));
    const __m256 x = _mm256_mul_ps(Ps(0.95047f), LabG8(_mm256_add_ps(a, gy)));
    const __m256 y = LabG8(gy);
    const __m256 z = _mm256_mul_ps(Ps(1.08883f), LabG8(_mm256_sub_ps(gy, b)));
    __m256 rgb[3] = {
        _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(Ps(3.2406f), x), _mm256_mul_ps(Ps(1.5372f), y)),
                      _mm256_mul_ps(Ps(0.4986f), z)),
        Sum3(-0.9689f, x, 1.8758f, y, 0.0415f, z),
        _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(Ps(0.0557f), x), _mm256_mul_ps(Ps(0.204f), y)),
                      _mm256_mul_ps(Ps(1.057f), z))};
    Encode8(rgb);
    const __m256 red = rgb[0], green = rgb[1], blue = rgb[2];
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(Byte8(red), 16), _mm256_slli_epi32(Byte8(green), 8)),
                           Byte8(blue));
}

// CPixel::Blend of the colour at the top's alpha onto the bottom, lane by
// lane: Blend255's rounded steps, its special alphas and its early return
// for an unchanged colour chosen by mask.
PIGMORA_AVX2 __m256i Blend8(__m256i bottom, __m256i colour, __m256i alpha)
{
    const __m256i zero = _mm256_setzero_si256(), rgb = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi32(alpha, _mm256_set1_epi32(4227199)), 22);
    __m256i stepped = _mm256_and_si256(bottom, _mm256_set1_epi32(int(0xFF000000u)));
    for (int shift = 0; shift < 24; shift += 8)
    {
        const __m256i a = Channel8(bottom, shift), b = Channel8(colour, shift);
        const __m256i diff = _mm256_sub_epi32(b, a);
        const __m256i step = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(diff), w), _mm256_set1_epi32(127)), 8);
        const __m256i c =
            _mm256_blendv_epi8(_mm256_add_epi32(a, step), _mm256_sub_epi32(a, step), _mm256_cmpgt_epi32(zero, diff));
        stepped = _mm256_or_si256(stepped, _mm256_slli_epi32(c, shift));
    }
    const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi32(alpha, zero),
                                         _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(bottom, colour), rgb), zero));
    __m256i r = _mm256_blendv_epi8(stepped, bottom, keep);
    return _mm256_blendv_epi8(r, _mm256_or_si256(colour, _mm256_slli_epi32(alpha, 24)),
                              _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255)));
}

PIGMORA_AVX2 __m256i Load8(const CPixel* p, int32_t step, int32_t i)
{
    if (step == 0)
        return _mm256_set1_epi32(int(p->Value()));
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
}

[[gnu::target("avx2")]] void RowAvx2(CPixel* dst, const CPixel* top, int32_t topStep,
                                     const CPixel* bottom, int32_t bottomStep, int32_t count)
{
    const float* linear = Linear().data();
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i t = Load8(top, topStep, i), b = Load8(bottom, bottomStep, i);
        const __m256i alpha = _mm256_srli_epi32(t, 24);
        __m256i out = b;
        // A clear stretch of the top leaves the bottom without a conversion.
        if (!_mm256_testz_si256(alpha, alpha))
            out = Blend8(b, Colour8(linear, t, b), alpha);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    RowScalar(dst + i, top + ptrdiff_t(i) * topStep, topStep, bottom + ptrdiff_t(i) * bottomStep,
              bottomStep, count - i);
}

#undef PIGMORA_AVX2

bool Overlaps(const CPixel* a, const CPixel* b, int32_t count)
{
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    const uintptr_t bytes = uintptr_t(count) * sizeof(CPixel);
    return x != y && x < y + bytes && y < x + bytes;
}
} // namespace

CPixel CLayerMixColour::Pixel(CPixel top, CPixel bottom)
{
    return PixelFrom(Linear(), top, bottom);
}

void CLayerMixColour::Row(CPixel* dst, const CPixel* top, int32_t topStep, const CPixel* bottom,
                          int32_t bottomStep, int32_t count)
{
    // A constant read once cannot be overwritten before it is used; a row
    // that is read eight pixels ahead of the writes can, unless it is the
    // destination itself.
    if (count <= 0)
        return;
    const bool overlap = (topStep != 0 && Overlaps(dst, top, count)) ||
                         (bottomStep != 0 && Overlaps(dst, bottom, count));
    if (kHaveAvx2 && !overlap)
        RowAvx2(dst, top, topStep, bottom, bottomStep, count);
    else
        RowScalar(dst, top, topStep, bottom, bottomStep, count);
}
