#pragma once
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "CPixel.h"

// The tracing sheet's pixel for the drawing loops: the same bytes as
// CTracingManager::SheetOverWeighted, without branches on the channels,
// which vary too unpredictably in a photograph for branches to pay.
namespace tracingsheet
{
// CPixel::Step, branch-free.
[[gnu::always_inline]] inline uint32_t StepTo(uint32_t from, uint32_t to, uint32_t w)
{
    const int32_t d = int32_t(to) - int32_t(from);
    const int32_t sign = d >> 31;
    const auto t = int32_t((uint32_t((d ^ sign) - sign) * w + 127) >> 8);
    return uint32_t(int32_t(from) + ((t ^ sign) - sign));
}

[[gnu::always_inline]] inline CPixel SheetOver(CPixel painting, CPixel sample, uint32_t weight256)
{
    // The picture never shows more than 120 of 255 on the sheet; white
    // toward the sample only ever steps down.
    const uint32_t a = CPixel::Weight((sample.A() * 121) >> 8);
    const uint32_t r = 255 - (((255 - sample.R()) * a + 127) >> 8), g = 255 - (((255 - sample.G()) * a + 127) >> 8),
                   b = 255 - (((255 - sample.B()) * a + 127) >> 8);
    return CPixel((painting.Value() & 0xFF000000u) | StepTo(painting.R(), r, weight256) << 16 |
                  StepTo(painting.G(), g, weight256) << 8 | StepTo(painting.B(), b, weight256));
}

#if defined(__SSE2__)
// Two sheet pixels at a time, each channel in a 16-bit lane (blue, green,
// red, alpha per pixel). Every step is the scalar one above, lane by lane,
// so the bytes are the same; every product stays below 65536.
namespace pair
{
// StepTo in every lane: from toward to by w (0 to 256), given also as
// 256 - w. Rounding half away from `from`, as StepTo does, is
// (from × (256 - w) + to × w + 127, plus one when to < from) / 256, whose
// every term is below 65536.
[[gnu::always_inline]] inline __m128i StepTo(__m128i from, __m128i to, __m128i w, __m128i rest)
{
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(from, rest), _mm_mullo_epi16(to, w));
    const __m128i half = _mm_sub_epi16(_mm_set1_epi16(127), _mm_cmpgt_epi16(from, to));
    return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
}

[[gnu::always_inline]] inline __m128i StepTo(__m128i from, __m128i to, __m128i w)
{
    return StepTo(from, to, w, _mm_sub_epi16(_mm_set1_epi16(256), w));
}

// The four pixels a sample blends, as [top left, bottom left, top right,
// bottom right]: `top` and `bottom` point at the left pixel of each row.
[[gnu::always_inline]] inline __m128i Quad(const CPixel* top, const CPixel* bottom)
{
    return _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
}

// Whether each of the two quads has one alpha: the bilinear blend is then
// plain per channel (SafeBlerp's first road; all transparent gives a sample
// of no alpha, which the sheet treats alike whatever its colour).
[[gnu::always_inline]] inline bool OneAlphaEach(__m128i first, __m128i second)
{
    const __m128i mask = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i a = _mm_and_si128(first, mask), b = _mm_and_si128(second, mask);
    return _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(a, _mm_shuffle_epi32(a, 0)),
                                           _mm_cmpeq_epi32(b, _mm_shuffle_epi32(b, 0)))) == 0xFFFF;
}

// The quad's left pixels toward its right ones by fx (0 to 255): the
// sample's [top, bottom].
[[gnu::always_inline]] inline __m128i Across(__m128i quad, uint32_t fx)
{
    const __m128i zero = _mm_setzero_si128();
    return StepTo(_mm_unpacklo_epi8(quad, zero), _mm_unpackhi_epi8(quad, zero), _mm_set1_epi16(int16_t(fx)));
}

// Two samples' [top, bottom] down by their fy (lanes 0-3 the first's, 4-7
// the second's): the two samples.
[[gnu::always_inline]] inline __m128i Down(__m128i first, __m128i second, __m128i fy)
{
    return StepTo(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second), fy);
}

// SheetOver of two samples onto the two painting pixels at `row`, the
// sheet's weight given also as 256 - weight.
[[gnu::always_inline]] inline void SheetOver(CPixel* row, __m128i samples, __m128i weight256, __m128i rest256)
{
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(samples, 0xFF), 0xFF);
    // CPixel::Weight is the identity below 128.
    const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(alpha, _mm_set1_epi16(121)), 8);
    const __m128i toward = _mm_sub_epi16(
        k255, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, samples), a), _mm_set1_epi16(127)), 8));
    const __m128i painting = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
    const __m128i mixed = StepTo(_mm_unpacklo_epi8(painting, _mm_setzero_si128()), toward, weight256, rest256);
    const __m128i keep = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i result =
        _mm_or_si128(_mm_andnot_si128(keep, _mm_packus_epi16(mixed, mixed)), _mm_and_si128(keep, painting));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row), result);
}
} // namespace pair
#endif

#if defined(__x86_64__)
// Four sheet pixels at a time where the processor has AVX2: the pair steps
// above, two pairs side by side in the two halves of a register. Whether
// they run is decided once; tests turn them off to check the pairs.
inline bool g_fFourAtATime = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

namespace four
{
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i StepTo(__m256i from, __m256i to, __m256i w, __m256i rest)
{
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(from, rest), _mm256_mullo_epi16(to, w));
    const __m256i half = _mm256_sub_epi16(_mm256_set1_epi16(127), _mm256_cmpgt_epi16(from, to));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, half), 8);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i StepTo(__m256i from, __m256i to, __m256i w)
{
    return StepTo(from, to, w, _mm256_sub_epi16(_mm256_set1_epi16(256), w));
}

// A weight in each 16-bit lane of a quarter (64 bits) of a register.
[[gnu::always_inline]] inline int64_t Lanes(uint32_t w)
{
    return int64_t(uint64_t(w) * 0x0001000100010001ull);
}

// The sheet over the four painting pixels at `row` from the four quads
// (pair::Quad), with the fractions across as [fx0 x 8 | fx1 x 8] and
// [fx2 x 8 | fx3 x 8] and down as [fy0, fy2 | fy1, fy3], each four lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline void SheetOverWeighted(CPixel* row, __m128i q0, __m128i q1,
                                                                          __m128i q2, __m128i q3, __m256i across01,
                                                                          __m256i across23, __m256i down,
                                                                          __m256i weight256, __m256i rest256)
{
    const __m256i zero = _mm256_setzero_si256();
    // Across: each half of a register one sample's [top, bottom].
    const __m256i q01 = _mm256_inserti128_si256(_mm256_castsi128_si256(q0), q1, 1);
    const __m256i q23 = _mm256_inserti128_si256(_mm256_castsi128_si256(q2), q3, 1);
    const __m256i h01 = StepTo(_mm256_unpacklo_epi8(q01, zero), _mm256_unpackhi_epi8(q01, zero), across01);
    const __m256i h23 = StepTo(_mm256_unpacklo_epi8(q23, zero), _mm256_unpackhi_epi8(q23, zero), across23);
    // Down: the samples in the order 0, 2, 1, 3, put back in order.
    const __m256i mixed = StepTo(_mm256_unpacklo_epi64(h01, h23), _mm256_unpackhi_epi64(h01, h23), down);
    const __m256i samples = _mm256_permute4x64_epi64(mixed, _MM_SHUFFLE(3, 1, 2, 0));
    // The sheet, as pair::SheetOver.
    const __m256i k255 = _mm256_set1_epi16(255);
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(samples, 0xFF), 0xFF);
    const __m256i a = _mm256_srli_epi16(_mm256_mullo_epi16(alpha, _mm256_set1_epi16(121)), 8);
    const __m256i toward = _mm256_sub_epi16(
        k255, _mm256_srli_epi16(
                  _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, samples), a), _mm256_set1_epi16(127)), 8));
    const __m128i painting = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m256i result = StepTo(_mm256_cvtepu8_epi16(painting), toward, weight256, rest256);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(result, result), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i keep = _mm_set1_epi32(int32_t(0xFF000000u));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(row),
        _mm_or_si128(_mm_andnot_si128(keep, _mm256_castsi256_si128(packed)), _mm_and_si128(keep, painting)));
}

// The same with the fractions given one by one.
[[gnu::target("avx2"), gnu::always_inline]] inline void SheetOver(CPixel* row, __m128i q0, __m128i q1, __m128i q2,
                                                                  __m128i q3, const uint32_t fx[4],
                                                                  const uint32_t fy[4], __m256i weight256,
                                                                  __m256i rest256)
{
    SheetOverWeighted(row, q0, q1, q2, q3, _mm256_setr_epi64x(Lanes(fx[0]), Lanes(fx[0]), Lanes(fx[1]), Lanes(fx[1])),
                      _mm256_setr_epi64x(Lanes(fx[2]), Lanes(fx[2]), Lanes(fx[3]), Lanes(fx[3])),
                      _mm256_setr_epi64x(Lanes(fy[0]), Lanes(fy[2]), Lanes(fy[1]), Lanes(fy[3])), weight256, rest256);
}

// The same with the fractions in the 32-bit lanes of two registers.
[[gnu::target("avx2"), gnu::always_inline]] inline void SheetOver(CPixel* row, __m128i q0, __m128i q1, __m128i q2,
                                                                  __m128i q3, __m128i fx, __m128i fy, __m256i weight256,
                                                                  __m256i rest256)
{
    // [f0 x 4, f1 x 4] and [f2 x 4, f3 x 4] of each.
    const __m128i x16 = _mm_packs_epi32(fx, fx), y16 = _mm_packs_epi32(fy, fy);
    const __m128i xPairs = _mm_unpacklo_epi16(x16, x16), yPairs = _mm_unpacklo_epi16(y16, y16);
    const __m128i x01 = _mm_unpacklo_epi32(xPairs, xPairs), x23 = _mm_unpackhi_epi32(xPairs, xPairs);
    const __m128i y01 = _mm_unpacklo_epi32(yPairs, yPairs), y23 = _mm_unpackhi_epi32(yPairs, yPairs);
    const __m256i across01 = _mm256_permute4x64_epi64(_mm256_castsi128_si256(x01), _MM_SHUFFLE(1, 1, 0, 0));
    const __m256i across23 = _mm256_permute4x64_epi64(_mm256_castsi128_si256(x23), _MM_SHUFFLE(1, 1, 0, 0));
    const __m256i down =
        _mm256_permute4x64_epi64(_mm256_inserti128_si256(_mm256_castsi128_si256(y01), y23, 1), _MM_SHUFFLE(3, 1, 2, 0));
    SheetOverWeighted(row, q0, q1, q2, q3, across01, across23, down, weight256, rest256);
}
} // namespace four
#endif
} // namespace tracingsheet
