#include "CLayerMixColour.h"

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>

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
// The powers of CColourSpace::PowThird and PowGamma, four doubles a time:
// the same seed, Newton steps, logarithm and constants, so every estimate
// is the scalar one to the bit and lanes near a float midpoint (or outside
// the estimate's bounds) go to the scalar power, as it would itself.

#define PIGMORA_AVX2 [[gnu::target("avx2")]] inline

constexpr uint64_t kMagic52 = 0x4330000000000000ull; // 2^52 as a double
constexpr double kTwo52 = 4503599627370496.0;

PIGMORA_AVX2 __m256d Pd(double v)
{
    return _mm256_set1_pd(v);
}

PIGMORA_AVX2 __m256i Epi64(uint64_t v)
{
    return _mm256_set1_epi64x(int64_t(v));
}

// x^(−1/3) for a positive normal x that is a float widened. Its low 29 bits
// are 0, so bits = u·2^29 with u below 2^35, and bits / 3 (the scalar seed's
// 64-bit division, which the vector unit lacks) is (u / 3)·2^29 plus
// ⌊(u mod 3)·2^29 / 3⌋. u / 3 is found in double: (u + 1/2) / 3 lies at
// least 1/6 from an integer, far beyond the product's rounding.
PIGMORA_AVX2 __m256d InverseCubeRoot4(__m256d x)
{
    const __m256i u = _mm256_srli_epi64(_mm256_castpd_si256(x), 29);
    const __m256d du = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(u, Epi64(kMagic52))), Pd(kTwo52));
    const __m256d qd = _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(du, Pd(0.5)), Pd(1.0 / 3.0)));
    const __m256i q = _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(qd, Pd(kTwo52))), Epi64(kMagic52));
    const __m256i rem = _mm256_sub_epi64(u, _mm256_add_epi64(q, _mm256_add_epi64(q, q)));
    // ⌊2^29 / 3⌋ = 178956970 and ⌊2^30 / 3⌋ = 357913941 = 2 × 178956970 + 1.
    const __m256i low = _mm256_add_epi64(_mm256_mul_epu32(rem, Epi64(178956970)), _mm256_srli_epi64(rem, 1));
    const __m256i third = _mm256_add_epi64(_mm256_slli_epi64(q, 29), low);
    __m256d r = _mm256_castsi256_pd(_mm256_sub_epi64(Epi64(0x553EF0FF289DD796ull), third));
    for (int i = 0; i < 4; ++i)
        r = _mm256_mul_pd(
            _mm256_mul_pd(r, _mm256_sub_pd(Pd(4.0), _mm256_mul_pd(x, _mm256_mul_pd(_mm256_mul_pd(r, r), r)))),
            Pd(1.0 / 3.0));
    return r;
}

PIGMORA_AVX2 __m256d CubeRoot4(__m256d x)
{
    const __m256d r = InverseCubeRoot4(x);
    return _mm256_mul_pd(_mm256_mul_pd(x, r), r);
}

PIGMORA_AVX2 __m256d RoughLog4(__m256d x)
{
    const __m256i bits = _mm256_castpd_si256(x);
    const __m256i field = _mm256_and_si256(_mm256_srli_epi64(bits, 52), Epi64(0x7FF));
    // The exponent field less 1023, exactly, through 2^52's mantissa.
    __m256d exponent =
        _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(field, Epi64(kMagic52))), Pd(kTwo52 + 1023.0));
    __m256d m = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(bits, Epi64(0x000FFFFFFFFFFFFFull)),
                                                    Epi64(0x3FF0000000000000ull)));
    const __m256d high = _mm256_cmp_pd(m, Pd(1.4142135623730951), _CMP_GT_OQ);
    m = _mm256_blendv_pd(m, _mm256_mul_pd(m, Pd(0.5)), high);
    exponent = _mm256_add_pd(exponent, _mm256_and_pd(high, Pd(1.0)));
    const __m256d s = _mm256_sub_pd(m, Pd(1.0));
    const double c[] = {1.0,      -1.0 / 2, 1.0 / 3,  -1.0 / 4, 1.0 / 5,
                        -1.0 / 6, 1.0 / 7,  -1.0 / 8, 1.0 / 9};
    __m256d p = Pd(c[8]);
    for (int k = 7; k >= 0; --k)
        p = _mm256_add_pd(Pd(c[k]), _mm256_mul_pd(s, p));
    return _mm256_add_pd(_mm256_mul_pd(exponent, Pd(0.6931471805599453)), _mm256_mul_pd(s, p));
}

// As a lane mask, whether y may lie too close to a float midpoint to round.
PIGMORA_AVX2 int NearFloatMidpoint4(__m256d y)
{
    const __m256i low = _mm256_and_si256(_mm256_castpd_si256(y), Epi64(0x1FFFFFFF));
    const __m256i near = _mm256_and_si256(_mm256_cmpgt_epi64(low, Epi64(0x10000000 - 0x20000)),
                                          _mm256_cmpgt_epi64(Epi64(0x10000000 + 0x20000), low));
    return _mm256_movemask_pd(_mm256_castsi256_pd(near));
}

enum class EPower
{
    kThird,
    kGamma
};

template <EPower P> PIGMORA_AVX2 __m256d Estimate4(__m256d x)
{
    const __m256d log = RoughLog4(x);
    if constexpr (P == EPower::kThird)
    {
        const double e = double(1.0f / 3.0f);
        return _mm256_mul_pd(CubeRoot4(x), _mm256_add_pd(Pd(1.0), _mm256_mul_pd(Pd(e - 1.0 / 3.0), log)));
    }
    else
    {
        const double e = double(1.0f / 2.4f);
        const __m256d c = CubeRoot4(x);
        return _mm256_mul_pd(_mm256_mul_pd(c, _mm256_sqrt_pd(_mm256_sqrt_pd(c))),
                             _mm256_add_pd(Pd(1.0), _mm256_mul_pd(Pd(e - 5.0 / 12.0), log)));
    }
}

// The power of each lane of x that `used` marks; the other lanes are
// whatever the estimate makes of them.
template <EPower P> PIGMORA_AVX2 __m256 Power8(__m256 x, __m256 used)
{
    const __m256d yLow = Estimate4<P>(_mm256_cvtps_pd(_mm256_castps256_ps128(x)));
    const __m256d yHigh = Estimate4<P>(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)));
    __m256 y = _mm256_set_m128(_mm256_cvtpd_ps(yHigh), _mm256_cvtpd_ps(yLow));
    const __m256 domain = _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(1e-30f), _CMP_GT_OQ),
                                        _mm256_cmp_ps(x, _mm256_set1_ps(1e30f), _CMP_LT_OQ));
    const int near = NearFloatMidpoint4(yLow) | NearFloatMidpoint4(yHigh) << 4;
    unsigned redo = unsigned(_mm256_movemask_ps(used) & (near | ~_mm256_movemask_ps(domain)));
    if (redo != 0) [[unlikely]]
    {
        alignas(32) float xs[8], ys[8];
        _mm256_store_ps(xs, x);
        _mm256_store_ps(ys, y);
        for (; redo != 0; redo &= redo - 1)
        {
            const int i = std::countr_zero(redo);
            ys[i] = P == EPower::kThird ? CColourSpace::PowThird(xs[i]) : CColourSpace::PowGamma(xs[i]);
        }
        y = _mm256_load_ps(ys);
    }
    return y;
}

PIGMORA_AVX2 __m256 Ps(float v)
{
    return _mm256_set1_ps(v);
}

// The curves of the L*a*b* and sRGB conversions, as CColourSpace has them.
PIGMORA_AVX2 __m256 LabF8(__m256 t)
{
    const __m256 used = _mm256_cmp_ps(t, Ps(0.008856f), _CMP_GT_OQ);
    const __m256 line = _mm256_add_ps(_mm256_mul_ps(Ps(7.787f), t), Ps(0.13793103f));
    return _mm256_blendv_ps(line, Power8<EPower::kThird>(t, used), used);
}

PIGMORA_AVX2 __m256 LabG8(__m256 t)
{
    const __m256 used = _mm256_cmp_ps(t, Ps(0.20689304f), _CMP_GT_OQ);
    const __m256 line = _mm256_div_ps(_mm256_sub_ps(t, Ps(0.13793103f)), Ps(7.787f));
    return _mm256_blendv_ps(line, _mm256_mul_ps(_mm256_mul_ps(t, t), t), used);
}

PIGMORA_AVX2 __m256 Encode8(__m256 c)
{
    const __m256 used = _mm256_cmp_ps(c, Ps(0.0031308f), _CMP_GT_OQ);
    const __m256 power = _mm256_sub_ps(_mm256_mul_ps(Ps(1.055f), Power8<EPower::kGamma>(c, used)), Ps(0.055f));
    __m256 v = _mm256_blendv_ps(_mm256_mul_ps(Ps(12.92f), c), power, used);
    v = _mm256_blendv_ps(v, Ps(1.0f), _mm256_cmp_ps(v, Ps(1.0f), _CMP_GT_OQ));
    return _mm256_blendv_ps(v, _mm256_setzero_ps(), _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_LE_OQ));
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
    // The top to a* and b*.
    const __m256 fx = LabF8(_mm256_div_ps(Sum3(0.4124f, tr, 0.3576f, tg, 0.1805f, tb), Ps(0.95047f)));
    const __m256 fy = LabF8(Sum3(0.2126f, tr, 0.7152f, tg, 0.0722f, tb));
    const __m256 fz = LabF8(_mm256_div_ps(Sum3(0.0193f, tr, 0.1192f, tg, 0.9505f, tb), Ps(1.08883f)));
    const __m256 a = _mm256_sub_ps(fx, fy), b = _mm256_sub_ps(fy, fz);
    // The bottom to L*.
    const __m256 l =
        _mm256_sub_ps(_mm256_mul_ps(Ps(1.16f), LabF8(Sum3(0.2126f, br, 0.7152f, bg, 0.0722f, bb))), Ps(0.16f));
    // Back to XYZ and sRGB.
    const __m256 gy = _mm256_div_ps(_mm256_add_ps(l, Ps(0.16f)), Ps(1.16f));
    const __m256 x = _mm256_mul_ps(Ps(0.95047f), LabG8(_mm256_add_ps(a, gy)));
    const __m256 y = LabG8(gy);
    const __m256 z = _mm256_mul_ps(Ps(1.08883f), LabG8(_mm256_sub_ps(gy, b)));
    const __m256 red = Encode8(_mm256_sub_ps(
        _mm256_sub_ps(_mm256_mul_ps(Ps(3.2406f), x), _mm256_mul_ps(Ps(1.5372f), y)), _mm256_mul_ps(Ps(0.4986f), z)));
    const __m256 green = Encode8(Sum3(-0.9689f, x, 1.8758f, y, 0.0415f, z));
    const __m256 blue = Encode8(_mm256_add_ps(
        _mm256_sub_ps(_mm256_mul_ps(Ps(0.0557f), x), _mm256_mul_ps(Ps(0.204f), y)), _mm256_mul_ps(Ps(1.057f), z)));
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
