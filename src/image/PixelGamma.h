#pragma once
// Blending in linear light through the 16-bit gamma tables, inline, for the
// loops that blend a row at a time (CPixel's gamma blends are these). The
// steps are chosen without branches on the channels, which the random
// colours of paint would mispredict.
#include <algorithm>
#include <cstdint>

#include "CPixel.h"

namespace PixelGamma
{
// a toward b by a 16-bit opacity, rounded: CPixel::Step in 16 bits.
inline uint32_t Step16(uint32_t a, uint32_t b, uint32_t t)
{
    const bool down = a > b;
    const uint32_t q = ((down ? a - b : b - a) * t + 32767) >> 16;
    return down ? a - q : a + q;
}

// The colour of dst moved toward src in linear light by src's 16-bit alpha
// s; opaque.
inline uint32_t GammaMix(uint32_t dst, uint32_t src, uint32_t s, const CPixel::CGammaTable& table)
{
    uint32_t result = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t ld = table.m_aToLinear[(dst >> shift) & 0xFF];
        const uint32_t ls = table.m_aToLinear[(src >> shift) & 0xFF];
        result |= uint32_t(table.m_aFromLinear[Step16(ld, ls, s)]) << shift;
    }
    return result;
}

// Over-composite in linear light of src (16-bit alpha s) onto dst (16-bit
// alpha d, neither 0 nor opaque).
inline uint32_t GammaOver(uint32_t dst, uint32_t src, uint32_t d, uint32_t s, bool keepEqualColour,
                          const CPixel::CGammaTable& table)
{
    const uint32_t ao = 65535 - (((65535 - d) * (65535 - s)) >> 16);
    if (keepEqualColour && ((dst ^ src) & 0x00FFFFFF) == 0)
        return (dst & 0x00FFFFFF) | (ao >> 8) << 24;
    const uint32_t dw = (d * (65536 - s)) >> 16;
    uint32_t result = (ao >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t ld = table.m_aToLinear[(dst >> shift) & 0xFF];
        const uint32_t ls = table.m_aToLinear[(src >> shift) & 0xFF];
        uint32_t index = (ld * dw + ls * s) / ao;
        if (index > 4095)
            index = 4095;
        result |= uint32_t(table.m_aFromLinear[index]) << shift;
    }
    return result;
}

// CPixel::GammaBlend(dst, src, table).
inline CPixel Blend(CPixel dst, CPixel src, const CPixel::CGammaTable& table)
{
    const uint32_t s = src.A() * 257;
    if (s == 0)
        return dst;
    if (s == 65535)
        return src;
    return CPixel(GammaMix(dst.Value(), src.Value(), s, table));
}

// CPixel::GammaAlphaBlend(dst, src, table).
inline CPixel AlphaBlend(CPixel dst, CPixel src, const CPixel::CGammaTable& table)
{
    const uint32_t s = src.A() * 257;
    if (s == 0)
        return dst;
    if (s == 65535 || dst.A() == 0)
        return src;
    if (dst.A() == 255)
        return Blend(dst, src, table);
    return CPixel(GammaOver(dst.Value(), src.Value(), dst.A() * 257, s, false, table));
}

// The lanes a vector over-composite left to the general form (bit j of
// `lanes` set: pixel j), made singly from the destination pixels as they
// were before it, `below`.
inline void OverLanes(CPixel* dest, const CPixel* src, const uint32_t* below, uint32_t lanes, int n,
                      const CPixel::CGammaTable& table)
{
    for (int j = 0; j < n; ++j)
        if (lanes & (1u << j))
            dest[j] = CPixel(GammaOver(below[j], src[j].Value(), (below[j] >> 24) * 257, src[j].A() * 257, false,
                                       table));
}

// AlphaBlend over pixels from..count - 1, the rest a vector row leaves.
inline void AlphaBlendRest(CPixel* dest, const CPixel* src, int32_t from, int32_t count,
                           const CPixel::CGammaTable& table)
{
    for (int32_t i = from; i < count; ++i)
        if (src[i].A() != 0)
            dest[i] = AlphaBlend(dest[i], src[i], table);
}
} // namespace PixelGamma

#include <immintrin.h>

namespace PixelGamma
{
// AlphaBlend of eight pixels at once with the processor's AVX2: the same
// integer steps lane by lane, the tables read by gathers. A lane whose
// destination is neither transparent nor opaque (and whose source is
// neither) needs the general over-composite and its division; those lanes
// come back set in `over` (all ones), their result to be made singly.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i AlphaBlend8Linear(__m256i dst, __m256i src,
                                                                              const __m256i ld[3],
                                                                              const __m256i ls[3],
                                                                              const CPixel::CGammaTable& table,
                                                                              __m256i& over)
{
    const __m256i bytes = _mm256_set1_epi32(0xFF), zero = _mm256_setzero_si256();
    const __m256i as = _mm256_srli_epi32(src, 24), ad = _mm256_srli_epi32(dst, 24);
    const __m256i s = _mm256_or_si256(_mm256_slli_epi32(as, 8), as);
    // A linear byte as the top byte of the 32 bits ending at it (reaching
    // back three bytes, into the table before it), so that no read passes
    // the table's end.
    const int* fromLinear = reinterpret_cast<const int*>(table.m_aFromLinear);
    const __m256i back = _mm256_set1_epi32(3);
    __m256i mix = _mm256_set1_epi32(int(0xFF000000u));
    #pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
    {
        const __m256i down = _mm256_cmpgt_epi32(ld[c], ls[c]);
        const __m256i q = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(_mm256_sub_epi32(ld[c], ls[c])), s),
                             _mm256_set1_epi32(32767)),
            16);
        const __m256i index =
            _mm256_blendv_epi8(_mm256_add_epi32(ld[c], q), _mm256_sub_epi32(ld[c], q), down);
        const __m256i linear =
            _mm256_srli_epi32(_mm256_i32gather_epi32(fromLinear, _mm256_sub_epi32(index, back), 1), 24);
        mix = _mm256_or_si256(mix, _mm256_slli_epi32(linear, 8 * c));
    }
    const __m256i none = _mm256_cmpeq_epi32(as, zero);
    const __m256i whole = _mm256_or_si256(_mm256_cmpeq_epi32(as, bytes), _mm256_cmpeq_epi32(ad, zero));
    over = _mm256_andnot_si256(_mm256_or_si256(none, _mm256_or_si256(whole, _mm256_cmpeq_epi32(ad, bytes))),
                               _mm256_set1_epi32(-1));
    return _mm256_blendv_epi8(_mm256_blendv_epi8(mix, src, whole), dst, none);
}

// The same with the channels' linear values read by gathers.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i AlphaBlend8(__m256i dst, __m256i src,
                                                                        const CPixel::CGammaTable& table,
                                                                        __m256i& over)
{
    // The 16-bit entries read as the low half of 32 bits (the entry after
    // the last is still inside the table).
    const int* toLinear = reinterpret_cast<const int*>(table.m_aToLinear);
    const __m256i bytes = _mm256_set1_epi32(0xFF), low = _mm256_set1_epi32(0xFFFF);
    __m256i ld[3], ls[3];
    #pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
    {
        const __m256i cd = _mm256_and_si256(_mm256_srli_epi32(dst, 8 * c), bytes);
        const __m256i cs = _mm256_and_si256(_mm256_srli_epi32(src, 8 * c), bytes);
        ld[c] = _mm256_and_si256(_mm256_i32gather_epi32(toLinear, cd, 2), low);
        ls[c] = _mm256_and_si256(_mm256_i32gather_epi32(toLinear, cs, 2), low);
    }
    return AlphaBlend8Linear(dst, src, ld, ls, table, over);
}

// dest[i] = AlphaBlend(dest[i], src[i]) for count pixels (a source of
// alpha 0 leaving its pixel as it is), eight at a time.
[[gnu::target("avx2")]] inline void AlphaBlendRowAvx2(CPixel* dest, const CPixel* src, int32_t count,
                                                      const CPixel::CGammaTable& table)
{
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (_mm256_testz_si256(s, _mm256_set1_epi32(int(0xFF000000u))))
            continue;
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        __m256i over;
        const __m256i r = AlphaBlend8(d, s, table, over);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), r);
        if (const int lanes = _mm256_movemask_ps(_mm256_castsi256_ps(over)))
        {
            alignas(32) uint32_t below[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(below), d);
            OverLanes(dest + i, src + i, below, uint32_t(lanes), 8, table);
        }
    }
    AlphaBlendRest(dest, src, i, count, table);
}

// The processors with 64-byte registers but without the byte permutes look
// the to-linear table up as words held in eight registers, by word permutes,
// where the gathers of the eight-lane form would read memory a lane at a
// time: nine gathers for every eight pixels, most of an over-composite's
// time there. The 4096 from-linear entries are looked up so by their split
// form, and gathered only from a table without one.
#define PIGMORA_WORD_TABLE "avx2,avx512f,avx512bw,avx512vl,avx512dq"

inline bool HaveWordTable()
{
    static const bool have = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512dq") != 0;
    }();
    return have;
}

// The to-linear table's 256 entries, 32 to a register; and, for a table
// with the split form, its from-linear side as one more table of 256 words
// (m_aSplitWords).
struct SLinearWords
{
    __m512i t[8];
    __m512i splitWords[8];
    // The table's first 256 from-linear entries, two to a word.
    __m512i first[4];
    bool split;
};

[[gnu::target(PIGMORA_WORD_TABLE), gnu::always_inline]] inline SLinearWords LinearWords(
    const CPixel::CGammaTable& table)
{
    SLinearWords w;
    for (int k = 0; k < 8; ++k)
        w.t[k] = _mm512_loadu_si512(table.m_aToLinear + 32 * k);
    w.split = table.m_fSplit;
    if (w.split)
        for (int k = 0; k < 8; ++k)
            w.splitWords[k] = _mm512_loadu_si512(table.m_aSplitWords + 32 * k);
    if (w.split)
        for (int k = 0; k < 4; ++k)
            w.first[k] = _mm512_loadu_si512(table.m_aFromLinear + 64 * k);
    return w;
}

// The entry of each word of index (0..255) in a table of 256 words: a word
// permute reads 64 entries, bits 6 and 7 (second, upper) choose which of the
// four.
[[gnu::target(PIGMORA_WORD_TABLE), gnu::always_inline]] inline __m512i WordEntries(__m512i index, const __m512i t[8],
                                                                                  __mmask32 second, __mmask32 upper)
{
    const __m512i a = _mm512_permutex2var_epi16(t[0], index, t[1]);
    const __m512i b = _mm512_permutex2var_epi16(t[2], index, t[3]);
    const __m512i c = _mm512_permutex2var_epi16(t[4], index, t[5]);
    const __m512i d = _mm512_permutex2var_epi16(t[6], index, t[7]);
    return _mm512_mask_blend_epi16(upper, _mm512_mask_blend_epi16(second, a, b),
                                   _mm512_mask_blend_epi16(second, c, d));
}

[[gnu::target(PIGMORA_WORD_TABLE), gnu::always_inline]] inline __m512i WordEntries(__m512i index, const __m512i t[8])
{
    return WordEntries(index, t, _mm512_test_epi16_mask(index, _mm512_set1_epi16(0x40)),
                       _mm512_test_epi16_mask(index, _mm512_set1_epi16(0x80)));
}

[[gnu::target(PIGMORA_WORD_TABLE), gnu::always_inline]] inline __m512i LinearOfWords(__m512i index,
                                                                                    const SLinearWords& w)
{
    return WordEntries(index, w.t);
}

// The from-linear bytes of words of index (0..4095) by the split form, as
// SplitLookup makes them: below 256 the index itself looks the first
// entries up, else its bits 4 to 11 (h) the base and the steps less one,
// which the low four bits must pass.
[[gnu::target(PIGMORA_WORD_TABLE), gnu::always_inline]] inline __m512i FromLinearOfWords(__m512i index,
                                                                                        const SLinearWords& w)
{
    const __mmask32 words = ~__mmask32(0);
    const __m512i h = _mm512_maskz_srli_epi16(words, index, 4), bytes = _mm512_set1_epi16(0xFF);
    const __m512i entry = WordEntries(h, w.splitWords);
    const __m512i one = _mm512_set1_epi16(1);
    // The low four bits passing a step less one, each held in the top four
    // bits of a word: whatever lies below a step there, the low bits above
    // it exceed the word only where they exceed the step.
    const __m512i lo = _mm512_maskz_slli_epi16(words, index, 12);
    __m512i r = _mm512_and_si512(entry, bytes);
    r = _mm512_mask_add_epi16(r, _mm512_cmpgt_epu16_mask(lo, _mm512_maskz_slli_epi16(words, entry, 4)), r, one);
    r = _mm512_mask_add_epi16(r, _mm512_cmpgt_epu16_mask(lo, entry), r, one);
    // Below 256: the table's own entries two to a word, the index's half
    // choosing the word and its bit 0 the byte.
    const __m512i half = _mm512_maskz_srli_epi16(words, index, 1);
    const __m512i pair = _mm512_mask_blend_epi16(_mm512_test_epi16_mask(index, _mm512_set1_epi16(0x80)),
                                                 _mm512_permutex2var_epi16(w.first[0], half, w.first[1]),
                                                 _mm512_permutex2var_epi16(w.first[2], half, w.first[3]));
    const __m512i first = _mm512_and_si512(_mm512_mask_srli_epi16(pair, _mm512_test_epi16_mask(index, one), pair, 8), bytes);
    return _mm512_mask_blend_epi16(_mm512_cmplt_epu16_mask(h, _mm512_set1_epi16(16)), r, first);
}

// The from-linear bytes of sixteen indices 0..4095, gathered: each as the
// top byte of the 32 bits ending at it (reaching back three bytes, into the
// table before it), so that no read passes the table's end.
[[gnu::target(PIGMORA_WORD_TABLE), gnu::always_inline]] inline __m512i FromLinear16(__m512i index,
                                                                                   const CPixel::CGammaTable& table)
{
    const __mmask16 all = 0xFFFF;
    const __m512i at = _mm512_sub_epi32(index, _mm512_set1_epi32(3));
    return _mm512_maskz_srli_epi32(
        all, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), all, at, table.m_aFromLinear, 1), 24);
}

// Each word's linear channel ld moved toward ls by its 16-bit opacity s:
// q = (|ld - ls| s + 32767) >> 16 from the high and low halves of the
// 16-bit products.
[[gnu::target(PIGMORA_WORD_TABLE), gnu::always_inline]] inline __m512i StepWords(__m512i ld, __m512i ls,
                                                                                __m512i opacity)
{
    const __m512i toward = _mm512_sub_epi16(ld, ls), diff = _mm512_abs_epi16(toward);
    const __m512i up = _mm512_mulhi_epu16(diff, opacity), under = _mm512_mullo_epi16(diff, opacity);
    // (P + 32767) >> 16 is the high half, plus one where the low half
    // passes 32768.
    const __m512i q = _mm512_mask_add_epi16(up, _mm512_cmpgt_epu16_mask(under, _mm512_set1_epi16(-32768)), up,
                                            _mm512_set1_epi16(1));
    // Toward a greater ls where ld - ls is below 0.
    return _mm512_mask_add_epi16(_mm512_sub_epi16(ld, q), _mm512_movepi16_mask(toward), ld, q);
}

// AlphaBlend8 for sixteen pixels with the to-linear table in registers.
// Each pixel's two words are looked up by their low bytes (blue and red),
// and the greens of both pixels together, the destination's in the low
// word and the source's in the high; each channel's step is made in its
// word: q = (|ld - ls| s + 32767) >> 16 from the high and low halves of the
// 16-bit products. The high words of the greens' step are dropped. The lanes
// wanting the general over-composite come back set.
[[gnu::target(PIGMORA_WORD_TABLE), gnu::always_inline]] inline __m512i AlphaBlend16WordTable(
    __m512i dst, __m512i src, const SLinearWords& words, const CPixel::CGammaTable& table, __mmask16& over)
{
    const __mmask16 all = 0xFFFF;
    const __m512i bytes = _mm512_set1_epi32(0xFF), zero = _mm512_setzero_si512(), low = _mm512_set1_epi32(0xFFFF);
    const __m512i as = _mm512_maskz_srli_epi32(all, src, 24), ad = _mm512_maskz_srli_epi32(all, dst, 24);
    // The source alpha as a 16-bit opacity (a × 257) in both words.
    const __m512i s = _mm512_or_si512(_mm512_maskz_slli_epi32(all, as, 8), as);
    const __m512i opacity = _mm512_or_si512(_mm512_maskz_slli_epi32(all, s, 16), s);
    const __m512i lowBytes = _mm512_set1_epi16(0xFF);
    const __m512i greens = LinearOfWords(
        _mm512_or_si512(_mm512_and_si512(_mm512_maskz_srli_epi32(all, dst, 8), bytes),
                        _mm512_and_si512(_mm512_maskz_slli_epi32(all, src, 8), _mm512_set1_epi32(0xFF0000))),
        words);
    const __m512i ld[2] = {LinearOfWords(_mm512_and_si512(dst, lowBytes), words), greens};
    const __m512i ls[2] = {LinearOfWords(_mm512_and_si512(src, lowBytes), words),
                           _mm512_maskz_srli_epi32(all, greens, 16)};
    const __m512i index[2] = {StepWords(ld[0], ls[0], opacity), StepWords(ld[1], ls[1], opacity)};
    __m512i mix;
    if (words.split)
    {
        // Blue and red in the words of one, green in the low words of the
        // other.
        const __m512i blueRed = FromLinearOfWords(index[0], words), green = FromLinearOfWords(index[1], words);
        mix = _mm512_or_si512(_mm512_or_si512(_mm512_set1_epi32(int(0xFF000000u)), blueRed),
                              _mm512_maskz_slli_epi32(all, _mm512_and_si512(green, low), 8));
    }
    else
    {
        const __m512i blue = FromLinear16(_mm512_and_si512(index[0], low), table);
        const __m512i red = FromLinear16(_mm512_maskz_srli_epi32(all, index[0], 16), table);
        const __m512i green = FromLinear16(_mm512_and_si512(index[1], low), table);
        mix = _mm512_or_si512(_mm512_or_si512(_mm512_set1_epi32(int(0xFF000000u)), _mm512_maskz_slli_epi32(all, red, 16)),
                              _mm512_or_si512(_mm512_maskz_slli_epi32(all, green, 8), blue));
    }
    const __mmask16 none = _mm512_cmpeq_epi32_mask(as, zero);
    const __mmask16 whole = _mm512_cmpeq_epi32_mask(as, bytes) | _mm512_cmpeq_epi32_mask(ad, zero);
    over = __mmask16(~(none | whole | _mm512_cmpeq_epi32_mask(ad, bytes)));
    return _mm512_mask_blend_epi32(none, _mm512_mask_blend_epi32(whole, mix, src), dst);
}

// AlphaBlend16WordTable for two sixteens of pixels at once by a table with
// the split form: the greens of both, 32 words, come back from linear light
// in one register, where one sixteen's greens fill only half of one and
// cost as many lookups as its blues and reds. In two halves: the linear
// indices of the mixed channels (the two sixteens' blues and reds, then
// both greens) from the to-linear table, and from them the pixels by the
// from-linear one; a row takes the first half over a stretch of pixels
// before the second, so that each loop keeps only its own table in
// registers and its steps of one stretch do not wait on one another.
[[gnu::target(PIGMORA_WORD_TABLE), gnu::always_inline]] inline void OverIndices32(const __m512i (&dst)[2],
                                                                                 const __m512i (&src)[2],
                                                                                 const SLinearWords& words,
                                                                                 __m512i (&index)[3])
{
    const __mmask16 all = 0xFFFF;
    // The high words of each pixel.
    const __mmask32 odd = 0xAAAAAAAAu;
    // Each pixel's source alpha as a 16-bit opacity (a × 257) in both its
    // words: the alpha byte four times.
    const __m512i alphas = _mm512_maskz_broadcast_i32x4(all, _mm_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15));
    // Each word's index is the word of the pixel that holds it, unmasked:
    // the permutes read only its low six bits, and WordEntries tests only
    // bits 6 and 7.
    __m512i opacity[2], greens[2];
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g)
    {
        opacity[g] = _mm512_shuffle_epi8(src[g], alphas);
        greens[g] = LinearOfWords(
            _mm512_mask_blend_epi16(odd, _mm512_maskz_srli_epi32(all, dst[g], 8), _mm512_maskz_slli_epi32(all, src[g], 8)),
            words);
        index[g] = StepWords(LinearOfWords(dst[g], words), LinearOfWords(src[g], words), opacity[g]);
    }
    // The destinations' greens in one register, the first sixteen's in the
    // low words; the sources' and the opacities likewise.
    const __m512i ld = _mm512_mask_blend_epi16(odd, greens[0], _mm512_maskz_slli_epi32(all, greens[1], 16));
    const __m512i ls = _mm512_mask_blend_epi16(odd, _mm512_maskz_srli_epi32(all, greens[0], 16), greens[1]);
    index[2] = StepWords(ld, ls, _mm512_mask_blend_epi16(odd, opacity[0], opacity[1]));
}

[[gnu::target(PIGMORA_WORD_TABLE), gnu::always_inline]] inline void OverPixels32(const __m512i (&dst)[2],
                                                                                const __m512i (&src)[2],
                                                                                const __m512i (&index)[3],
                                                                                const SLinearWords& words,
                                                                                __m512i (&out)[2],
                                                                                __mmask16 (&over)[2])
{
    const __mmask16 all = 0xFFFF;
    const __m512i low = _mm512_set1_epi32(0xFFFF), shown = _mm512_set1_epi32(1 << 24),
                  opaque = _mm512_set1_epi32(int(0xFF000000u));
    const __m512i green = FromLinearOfWords(index[2], words);
    const __m512i greenOf[2] = {_mm512_and_si512(green, low), _mm512_maskz_srli_epi32(all, green, 16)};
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g)
    {
        const __m512i blueRed = FromLinearOfWords(index[g], words);
        const __m512i mix = _mm512_or_si512(_mm512_or_si512(_mm512_set1_epi32(int(0xFF000000u)), blueRed),
                                            _mm512_maskz_slli_epi32(all, greenOf[g], 8));
        // The alphas compared as the pixels themselves: an alpha is 0
        // below 2^24 and 255 from 255 × 2^24 on.
        const __mmask16 none = _mm512_cmplt_epu32_mask(src[g], shown), whole = _mm512_cmpge_epu32_mask(src[g], opaque) |
                                                                          _mm512_cmplt_epu32_mask(dst[g], shown);
        over[g] = __mmask16(~(none | whole | _mm512_cmpge_epu32_mask(dst[g], opaque)));
        out[g] = _mm512_mask_blend_epi32(none, _mm512_mask_blend_epi32(whole, mix, src[g]), dst[g]);
    }
}

// AlphaBlendRowAvx2 sixteen pixels at a time with the to-linear table in
// registers.
[[gnu::target(PIGMORA_WORD_TABLE)]] inline void AlphaBlendRowWordTable(CPixel* dest, const CPixel* src, int32_t count,
                                                                       const CPixel::CGammaTable& table)
{
    const SLinearWords words = LinearWords(table);
    int32_t i = 0;
    if (words.split)
    {
        constexpr int32_t kStretch = 4;
        alignas(64) __m512i index[kStretch][3];
        while (i + 32 <= count)
        {
            const int32_t n = std::min(kStretch, (count - i) / 32);
            uint32_t shows = 0;
            for (int32_t k = 0; k < n; ++k)
            {
                const CPixel* at = src + i + 32 * k;
                const __m512i s[2] = {_mm512_loadu_si512(at), _mm512_loadu_si512(at + 16)};
                if (!_mm512_test_epi32_mask(_mm512_or_si512(s[0], s[1]), _mm512_set1_epi32(int(0xFF000000u))))
                    continue;
                shows |= 1u << k;
                const __m512i d[2] = {_mm512_loadu_si512(dest + i + 32 * k), _mm512_loadu_si512(dest + i + 32 * k + 16)};
                OverIndices32(d, s, words, index[k]);
            }
            for (int32_t k = 0; k < n; ++k)
            {
                if (!(shows & (1u << k)))
                    continue;
                CPixel* to = dest + i + 32 * k;
                const CPixel* at = src + i + 32 * k;
                const __m512i s[2] = {_mm512_loadu_si512(at), _mm512_loadu_si512(at + 16)};
                const __m512i d[2] = {_mm512_loadu_si512(to), _mm512_loadu_si512(to + 16)};
                __m512i r[2];
                __mmask16 over[2];
                OverPixels32(d, s, index[k], words, r, over);
                for (int g = 0; g < 2; ++g)
                {
                    _mm512_storeu_si512(to + 16 * g, r[g]);
                    if (over[g])
                    {
                        alignas(64) uint32_t below[16];
                        _mm512_store_si512(below, d[g]);
                        OverLanes(to + 16 * g, at + 16 * g, below, uint32_t(over[g]), 16, table);
                    }
                }
            }
            i += 32 * n;
        }
    }
    for (; i + 16 <= count; i += 16)
    {
        const __m512i s = _mm512_loadu_si512(src + i);
        if (!_mm512_test_epi32_mask(s, _mm512_set1_epi32(int(0xFF000000u))))
            continue;
        const __m512i d = _mm512_loadu_si512(dest + i);
        __mmask16 over;
        _mm512_storeu_si512(dest + i, AlphaBlend16WordTable(d, s, words, table, over));
        if (over)
        {
            alignas(64) uint32_t below[16];
            _mm512_store_si512(below, d);
            OverLanes(dest + i, src + i, below, uint32_t(over), 16, table);
        }
    }
    AlphaBlendRowAvx2(dest + i, src + i, count - i, table);
}

// The processors with AVX-512's byte permutes (VBMI) look the 256-entry
// linear table up in registers, 64 channels at a time, where gathers would
// read memory a lane at a time: the table's low and high bytes each fill four
// 64-byte registers.
#define PIGMORA_PERMUTES "avx2,avx512f,avx512bw,avx512vl,avx512vbmi"

inline bool HavePermutes()
{
    static const bool have = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512vbmi") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0;
    }();
    return have;
}

// Two halves as one register.
[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline __m512i Join(__m256i low, __m256i high)
{
    const __m512i z = _mm512_maskz_inserti64x4(__mmask8(0xFF), _mm512_setzero_si512(), low, 0);
    return _mm512_maskz_inserti64x4(__mmask8(0xFF), z, high, 1);
}

// The halves of a register.
[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline __m256i Low(__m512i x)
{
    return _mm512_maskz_extracti64x4_epi64(__mmask8(0xFF), x, 0);
}

[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline __m256i High(__m512i x)
{
    return _mm512_maskz_extracti64x4_epi64(__mmask8(0xFF), x, 1);
}

// The tables the byte permutes read, 256 bytes each (CGammaTable's byte
// forms): the to-linear entries' low and high bytes, and the from-linear
// table's split form and first 256 entries, used only when the table has
// the split form. Read from the table where each permute wants them rather
// than gathered into registers for every run of pixels: the loops need more
// of them than there are registers, so that they went out to the stack and
// back each time, and a run of 128 pixels spent a seventh of its time on
// setting them up.
struct SLinearBytes
{
    const uint8_t *lo, *hi;
    const uint8_t *base, *steps, *first;
    bool split;
};

[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline SLinearBytes LinearBytes(
    const CPixel::CGammaTable& table)
{
    return SLinearBytes{table.m_aToLinearLow, table.m_aToLinearHigh, table.m_aSplitBase, table.m_aSplitSteps,
                        table.m_aFromLinear, table.m_fSplit};
}

// A 256-entry byte table's four quarters of 64.
[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline __m512i Quarter(const uint8_t* t, int k)
{
    return _mm512_loadu_si512(t + 64 * k);
}

// Each byte of index looked up in a 256-entry byte table.
[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline __m512i Permute256(__m512i index, const uint8_t* t)
{
    const __m512i a = _mm512_permutex2var_epi8(Quarter(t, 0), index, Quarter(t, 1));
    const __m512i b = _mm512_permutex2var_epi8(Quarter(t, 2), index, Quarter(t, 3));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), a, b);
}

// The from-linear bytes of 64 indices 0..4095 by the split form, each given
// as its low byte p and its bits 4 to 11 h: below 256 the index itself
// looks the table up, else h the base and the steps less one, which the low
// four bits must pass. The low bits are compared held in the top four bits
// of a byte, each step in the top four bits of the other: whatever lies
// below the step there, the low bits exceed the byte only where they exceed
// the step, so that one table of both steps serves both.
[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline __m512i SplitLookup(__m512i p, __m512i h,
                                                                                 const SLinearBytes& t)
{
    const __mmask32 words = ~__mmask32(0);
    const __m512i lo = _mm512_and_si512(_mm512_maskz_slli_epi16(words, p, 4), _mm512_set1_epi8(int8_t(0xF0)));
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i steps = Permute256(h, t.steps);
    __m512i r = Permute256(h, t.base);
    r = _mm512_mask_add_epi8(r, _mm512_cmpgt_epu8_mask(lo, _mm512_maskz_slli_epi16(words, steps, 4)), r, one);
    r = _mm512_mask_add_epi8(r, _mm512_cmpgt_epu8_mask(lo, steps), r, one);
    return _mm512_mask_blend_epi8(_mm512_cmplt_epu8_mask(h, _mm512_set1_epi8(16)), r, Permute256(p, t.first));
}

// AlphaBlend8 with the linear values permuted out of registers.
[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline __m256i AlphaBlend8Permutes(
    __m256i dst, __m256i src, const SLinearBytes& linear, const CPixel::CGammaTable& table, __m256i& over)
{
    const __m512i both = Join(dst, src);
    const __m512i lo = Permute256(both, linear.lo);
    // The high byte of each channel's entry one byte up, beside its low byte.
    const __m512i hi = _mm512_maskz_slli_epi32(__mmask16(0xFFFF), Permute256(both, linear.hi), 8);
    const __m256i loD = Low(lo), loS = High(lo);
    const __m256i hiD = Low(hi), hiS = High(hi);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    __m256i ld[3], ls[3];
    #pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
    {
        const __mmask32 up = 0x22222222u << c;
        ld[c] = _mm256_and_si256(_mm256_srli_epi32(_mm256_mask_blend_epi8(up, loD, hiD), 8 * c), low);
        ls[c] = _mm256_and_si256(_mm256_srli_epi32(_mm256_mask_blend_epi8(up, loS, hiS), 8 * c), low);
    }
    return AlphaBlend8Linear(dst, src, ld, ls, table, over);
}

// AlphaBlend8Permutes sixteen pixels at a time in 64-byte registers, for a
// table without the split form (whose from-linear entries are gathered);
// the lanes wanting the general over-composite come back set in the mask.
[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline __m512i AlphaBlend16Permutes(
    __m512i dst, __m512i src, const SLinearBytes& linear, const CPixel::CGammaTable& table, __mmask16& over)
{
    const __m512i bytes = _mm512_set1_epi32(0xFF), zero = _mm512_setzero_si512(), low = _mm512_set1_epi32(0xFFFF);
    const __mmask16 all = 0xFFFF;
    const __m512i as = _mm512_maskz_srli_epi32(all, src, 24), ad = _mm512_maskz_srli_epi32(all, dst, 24);
    const __m512i s = _mm512_or_si512(_mm512_maskz_slli_epi32(all, as, 8), as);
    const __m512i loD = Permute256(dst, linear.lo), loS = Permute256(src, linear.lo);
    // The high byte of each channel's entry one byte up, beside its low byte.
    const __m512i hiD = _mm512_maskz_slli_epi32(all, Permute256(dst, linear.hi), 8);
    const __m512i hiS = _mm512_maskz_slli_epi32(all, Permute256(src, linear.hi), 8);
    // A linear byte as the top byte of the 32 bits ending at it (reaching
    // back three bytes, into the table before it), so that no read passes
    // the table's end.
    const void* fromLinear = table.m_aFromLinear;
    const __m512i back = _mm512_set1_epi32(3);
    __m512i mix = _mm512_set1_epi32(int(0xFF000000u));
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
    {
        const __mmask64 up = 0x2222222222222222ull << c;
        const __m512i ld =
            _mm512_and_si512(_mm512_maskz_srli_epi32(all, _mm512_mask_blend_epi8(up, loD, hiD), 8 * c), low);
        const __m512i ls =
            _mm512_and_si512(_mm512_maskz_srli_epi32(all, _mm512_mask_blend_epi8(up, loS, hiS), 8 * c), low);
        const __mmask16 down = _mm512_cmpgt_epi32_mask(ld, ls);
        const __m512i q = _mm512_maskz_srli_epi32(
            all,
            _mm512_add_epi32(_mm512_mullo_epi32(_mm512_maskz_abs_epi32(all, _mm512_sub_epi32(ld, ls)), s),
                             _mm512_set1_epi32(32767)),
            16);
        const __m512i index = _mm512_mask_blend_epi32(down, _mm512_add_epi32(ld, q), _mm512_sub_epi32(ld, q));
        const __m512i got = _mm512_mask_i32gather_epi32(zero, all, _mm512_sub_epi32(index, back), fromLinear, 1);
        mix = _mm512_or_si512(mix, _mm512_maskz_slli_epi32(all, _mm512_maskz_srli_epi32(all, got, 24), 8 * c));
    }
    const __mmask16 none = _mm512_cmpeq_epi32_mask(as, zero);
    const __mmask16 whole = _mm512_cmpeq_epi32_mask(as, bytes) | _mm512_cmpeq_epi32_mask(ad, zero);
    over = __mmask16(~(none | whole | _mm512_cmpeq_epi32_mask(ad, bytes)));
    return _mm512_mask_blend_epi32(none, _mm512_mask_blend_epi32(whole, mix, src), dst);
}

// AlphaBlend16Permutes for a table with the split form, the channels'
// arithmetic in 16-bit lanes: each channel's linear value (12 bits) beside
// the others as words, the step q = (|ld - ls| s + 32767) >> 16 from the high
// and low halves of the 16-bit products, the from-linear bytes of all
// channels looked up together. The alpha bytes go through the same steps
// and are dropped. kN registers of sixteen pixels at once, at most four
// (over: bit j for pixel j of them all), each step made for all before the
// next: the steps of one register wait on each other (the lookups, the
// products, the packing and the lookup back), and the processor's queue,
// filled with one register's chain, found little else to run beside it.
template <int kN>
[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline void AlphaBlendWords(const __m512i* dst,
                                                                                 const __m512i* src,
                                                                                 const SLinearBytes& linear,
                                                                                 __m512i* out, uint64_t& over)
{
    const __mmask16 all = 0xFFFF;
    // Each pixel's source alpha as a 16-bit opacity (a × 257) in its four
    // words: the alpha byte twice.
    const __m512i alphaFirst = _mm512_maskz_broadcast_i32x4(all, _mm_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7));
    const __m512i alphaSecond =
        _mm512_maskz_broadcast_i32x4(all, _mm_setr_epi8(11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15));
    // Register r's channels as words in halves 2r and 2r + 1.
    __m512i ld[2 * kN], ls[2 * kN], opacity[2 * kN], index[2 * kN];
#pragma GCC unroll 4
    for (int r = 0; r < kN; ++r)
    {
        const __m512i loD = Permute256(dst[r], linear.lo), hiD = Permute256(dst[r], linear.hi);
        const __m512i loS = Permute256(src[r], linear.lo), hiS = Permute256(src[r], linear.hi);
        ld[2 * r] = _mm512_unpacklo_epi8(loD, hiD);
        ld[2 * r + 1] = _mm512_unpackhi_epi8(loD, hiD);
        ls[2 * r] = _mm512_unpacklo_epi8(loS, hiS);
        ls[2 * r + 1] = _mm512_unpackhi_epi8(loS, hiS);
        opacity[2 * r] = _mm512_shuffle_epi8(src[r], alphaFirst);
        opacity[2 * r + 1] = _mm512_shuffle_epi8(src[r], alphaSecond);
    }
#pragma GCC unroll 8
    for (int half = 0; half < 2 * kN; ++half)
    {
        const __m512i diff = _mm512_abs_epi16(_mm512_sub_epi16(ld[half], ls[half]));
        const __m512i up = _mm512_mulhi_epu16(diff, opacity[half]), under = _mm512_mullo_epi16(diff, opacity[half]);
        // (P + 32767) >> 16 is the high half, plus one where the low half
        // passes 32768.
        const __m512i q = _mm512_mask_add_epi16(up, _mm512_cmpgt_epu16_mask(under, _mm512_set1_epi16(-32768)), up,
                                                _mm512_set1_epi16(1));
        const __mmask32 down = _mm512_cmpgt_epi16_mask(ld[half], ls[half]);
        index[half] = _mm512_mask_sub_epi16(_mm512_add_epi16(ld[half], q), down, ld[half], q);
    }
    // The bytes packed back within each 16-byte lane, which undoes the
    // unpacks: the channels come back in the pixels' order. Both parts are
    // under 256, so that the packing saturates none.
    const __mmask32 words = ~__mmask32(0);
    const __m512i low8 = _mm512_set1_epi16(0xFF);
    __m512i low[kN], high[kN];
#pragma GCC unroll 4
    for (int r = 0; r < kN; ++r)
    {
        low[r] = _mm512_packus_epi16(_mm512_and_si512(index[2 * r], low8), _mm512_and_si512(index[2 * r + 1], low8));
        high[r] = _mm512_packus_epi16(_mm512_maskz_srli_epi16(words, index[2 * r], 4),
                                      _mm512_maskz_srli_epi16(words, index[2 * r + 1], 4));
    }
    // The alphas compared as the pixels themselves: an alpha is 0 below
    // 2^24 and 255 from 255 × 2^24 on.
    const __m512i shown = _mm512_set1_epi32(1 << 24), opaque = _mm512_set1_epi32(int(0xFF000000u));
    over = 0;
#pragma GCC unroll 4
    for (int r = 0; r < kN; ++r)
    {
        const __m512i mix = _mm512_or_si512(SplitLookup(low[r], high[r], linear), opaque);
        const __mmask16 none = _mm512_cmplt_epu32_mask(src[r], shown);
        const __mmask16 whole = _mm512_cmpge_epu32_mask(src[r], opaque) | _mm512_cmplt_epu32_mask(dst[r], shown);
        over |= uint64_t(__mmask16(~(none | whole | _mm512_cmpge_epu32_mask(dst[r], opaque)))) << (16 * r);
        out[r] = _mm512_mask_blend_epi32(none, _mm512_mask_blend_epi32(whole, mix, src[r]), dst[r]);
    }
}

// One step of AlphaBlendWords over kN times sixteen pixels, stored unless
// no source pixel of them shows; true when it leaves lanes to the general
// over-composite, which come back in over, their bases in below.
template <int kN>
[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline bool StepWords(CPixel* dest, const CPixel* src,
                                                                           const SLinearBytes& linear, uint64_t& over,
                                                                           __m512i* below)
{
    __m512i s[kN], d[kN], r[kN];
    __m512i shows = _mm512_setzero_si512();
    for (int k = 0; k < kN; ++k)
    {
        s[k] = _mm512_loadu_si512(src + 16 * k);
        shows = _mm512_or_si512(shows, s[k]);
    }
    if (!_mm512_test_epi32_mask(shows, _mm512_set1_epi32(int(0xFF000000u))))
        return false;
    for (int k = 0; k < kN; ++k)
        d[k] = _mm512_loadu_si512(dest + 16 * k);
    AlphaBlendWords<kN>(d, s, linear, r, over);
    for (int k = 0; k < kN; ++k)
        _mm512_storeu_si512(dest + 16 * k, r[k]);
    if (!over)
        return false;
    for (int k = 0; k < kN; ++k)
        below[k] = d[k];
    return true;
}

// The steps of AlphaBlendRowPermutes from pixel i on, of the split form or
// not, until a step leaves lanes to the general over-composite: that step's
// result is stored, its lanes come back in over (bit j: its pixel j) and its
// bases in below, its first pixel in from, and the first pixel past it is
// returned (past the last step when none does). The split form steps 64
// pixels at a time while it can, then 32, the others and the rest 16. The
// loop calls nothing, so that its constants stay in registers: with the call
// to the general form in it, every step made them again after the call's
// possible return.
template <bool kSplit>
[[gnu::target(PIGMORA_PERMUTES), gnu::always_inline]] inline int32_t AlphaBlendStepsPermutes(
    CPixel* dest, const CPixel* src, int32_t i, int32_t count, const SLinearBytes& linear,
    const CPixel::CGammaTable& table, uint64_t& over, int32_t& from, __m512i* below)
{
    if constexpr (kSplit)
    {
        for (; i + 64 <= count; i += 64)
            if (StepWords<4>(dest + i, src + i, linear, over, below))
            {
                from = i;
                return i + 64;
            }
        for (; i + 32 <= count; i += 32)
            if (StepWords<2>(dest + i, src + i, linear, over, below))
            {
                from = i;
                return i + 32;
            }
    }
    for (; i + 16 <= count; i += 16)
    {
        const __m512i s = _mm512_loadu_si512(src + i);
        if (!_mm512_test_epi32_mask(s, _mm512_set1_epi32(int(0xFF000000u))))
            continue;
        const __m512i d = _mm512_loadu_si512(dest + i);
        __m512i r;
        uint64_t lanes;
        if constexpr (kSplit)
            AlphaBlendWords<1>(&d, &s, linear, &r, lanes);
        else
        {
            __mmask16 general;
            r = AlphaBlend16Permutes(d, s, linear, table, general);
            lanes = general;
        }
        _mm512_storeu_si512(dest + i, r);
        if (lanes)
        {
            below[0] = d;
            over = lanes;
            from = i;
            return i + 16;
        }
    }
    over = 0;
    return i;
}

// AlphaBlendRowAvx2 with the linear table in registers.
[[gnu::target(PIGMORA_PERMUTES)]] inline void AlphaBlendRowPermutes(CPixel* dest, const CPixel* src, int32_t count,
                                                                    const CPixel::CGammaTable& table)
{
    const SLinearBytes linear = LinearBytes(table);
    int32_t i = 0;
    for (;;)
    {
        uint64_t over = 0;
        int32_t from = 0;
        __m512i d[4];
        i = linear.split ? AlphaBlendStepsPermutes<true>(dest, src, i, count, linear, table, over, from, d)
                         : AlphaBlendStepsPermutes<false>(dest, src, i, count, linear, table, over, from, d);
        if (!over)
            break;
        alignas(64) uint32_t below[64];
        for (int32_t k = 0; k < (i - from) / 16; ++k)
            _mm512_store_si512(below + 16 * k, d[k]);
        for (int32_t k = 0; k < i - from; k += 32)
            OverLanes(dest + from + k, src + from + k, below + k, uint32_t(over >> k),
                      std::min(32, i - from - k), table);
    }
    for (; i + 8 <= count; i += 8)
    {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (_mm256_testz_si256(s, _mm256_set1_epi32(int(0xFF000000u))))
            continue;
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        __m256i over;
        const __m256i r = AlphaBlend8Permutes(d, s, linear, table, over);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), r);
        if (const int lanes = _mm256_movemask_ps(_mm256_castsi256_ps(over)))
        {
            alignas(32) uint32_t below[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(below), d);
            OverLanes(dest + i, src + i, below, uint32_t(lanes), 8, table);
        }
    }
    AlphaBlendRest(dest, src, i, count, table);
}
} // namespace PixelGamma
