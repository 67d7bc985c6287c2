#pragma once
// The renderer's walks over runs of stored cells: a tile's run of a row at a
// time, the relief of a run (the bump mode compiled in) and its colour (the
// row's gloss and metal moved toward each cell's, the cells' colours
// weighted into the tops the blend procedures take), in portable and AVX2
// forms that give the same integers. Internal to the canvas library.
#include <algorithm>
#include <cstdint>

#include <immintrin.h>

#include "CLayerBlend.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CPaintCellTileRow.h"
#include "CPixel.h"

#define PIGMORA_RUNS_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline
#define PIGMORA_RUNS_WIDE_TARGET "avx2,avx512f,avx512bw,avx512vl,avx512dq"
#define PIGMORA_RUNS_WIDE [[gnu::target(PIGMORA_RUNS_WIDE_TARGET), gnu::always_inline]] inline

namespace RendererCellRuns
{
inline uint32_t GlossOf(uint32_t gm)
{
    return gm >> 16;
}

// Gloss and metal of the row moved toward the cell's by wc in 256ths,
// rounded toward minus infinity.
inline uint32_t TowardCell(uint32_t gm, uint32_t gloss, uint32_t metal, int32_t wc)
{
    int32_t g = int32_t(GlossOf(gm)), m = int32_t(gm & 0xFF);
    g += ((int32_t(gloss) - g) * wc) >> 8;
    m += ((int32_t(metal) - m) * wc) >> 8;
    return uint32_t(g) << 16 | uint32_t(m);
}
// The cells of a run asked into the cache.
inline void PrefetchRun(const CPaintCell* cells, int32_t n)
{
    const char* at = reinterpret_cast<const char*>(cells);
    for (int32_t b = 0; b < n * int32_t(sizeof(CPaintCell)); b += 64)
        __builtin_prefetch(at + b, 0, 3);
}

// The first two runs with cells of cells x0..x1 of row y asked into the
// second cache, a layer's walk ahead of their turn: a walk asks for its
// runs two ahead, and the first two of each layer's row, asked for only as
// it starts, came from memory while it waited.
inline void PrefetchFirstRuns(CPaintCellTileRow& tiles, int32_t x0, int32_t x1, int32_t y)
{
    int32_t found = 0;
    for (int32_t x = x0, steps = 0, n = 0; x <= x1 && found < 2 && steps < 4; ++steps, x += n)
        if (const CPaintCell* first = tiles.RunAt(x, x1, y, n))
        {
            const char* at = reinterpret_cast<const char*>(first);
            for (int32_t b = 0; b < n * int32_t(sizeof(CPaintCell)); b += 64)
                __builtin_prefetch(at + b, 0, 2);
            ++found;
        }
}


// The vector forms multiply factors that fit 16 signed bits (alphas, weights
// in 256ths, the steps of gloss and metal) as the low words of their lanes,
// the high words of the weights being 0: one product of words a lane, where
// a product of whole lanes costs two steps and twice the wait.

// Eight cells' colours and second words, each in cell order.
PIGMORA_RUNS_AVX2 void LoadCells8(const CPaintCell* cells, __m256i& colour, __m256i& second)
{
    const __m256 a = _mm256_loadu_ps(reinterpret_cast<const float*>(cells));
    const __m256 b = _mm256_loadu_ps(reinterpret_cast<const float*>(cells + 4));
    colour = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                      _MM_SHUFFLE(3, 1, 2, 0));
    second = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
                                      _MM_SHUFFLE(3, 1, 2, 0));
}

// One layer's cells j0..n-1 of a run: the row's gloss and metal moved toward
// each cell's, and the cell's colour weighted by the opacity o into tops
// (transparent where less than a step of alpha is left); true when any
// shows.
inline bool CellRun(const CPaintCell* cells, int32_t j0, int32_t n, uint32_t o, uint32_t* g, CPixel* tops)
{
    bool any = false;
    for (int32_t j = j0; j < n; ++j)
    {
        const uint32_t colour = cells[j].m_pxColour.Value();
        const int32_t wc = int32_t((((colour >> 25) + (colour >> 24) * 257) * o) >> 16);
        g[j] = TowardCell(g[j], cells[j].m_nShine & 0xFEu, cells[j].m_nMetal, wc);
        const uint32_t a = (colour >> 8) * o;
        const bool shows = a >= 0x1000000u;
        tops[j] = CPixel(shows ? (a & 0xFF000000u) | (colour & 0xFFFFFFu) : 0u);
        any |= shows;
    }
    return any;
}

// CellRun's steps for eight cells whose colours and second words are given;
// the lanes that show come back set. The row's gloss and metal are moved as
// the two words of each lane they are held in (gloss in the high word, metal
// in the low, each 0..255), both at once: the cell's shine and metal
// shuffled into the same words, the weight into both words, and each step's
// product (at most 17 bits with its sign) taken shifted down by 8 from its
// low and high halves, the same floor as the steps in 32 bits.
PIGMORA_RUNS_AVX2 __m256i Cell8(__m256i colour, __m256i second, __m256i weight, uint32_t* g, CPixel* tops)
{
    // The weight wc is the high word of the product: copied into the low.
    const __m256i product =
        _mm256_mullo_epi32(_mm256_add_epi32(_mm256_srli_epi32(colour, 25),
                                            _mm256_mullo_epi32(_mm256_srli_epi32(colour, 24), _mm256_set1_epi32(257))),
                           weight);
    const __m256i wc = _mm256_shuffle_epi8(
        product, _mm256_setr_epi32(0x03020302, 0x07060706, 0x0B0A0B0A, 0x0F0E0F0E, 0x03020302, 0x07060706,
                                   0x0B0A0B0A, 0x0F0E0F0E));
    // The cell's metal (byte 3 of its second word) to the low word, its even
    // shine (byte 2) to the high.
    const __m256i cell = _mm256_and_si256(
        _mm256_shuffle_epi8(second, _mm256_setr_epi32(int(0x80028003u), int(0x80068007u), int(0x800A800Bu),
                                                      int(0x800E800Fu), int(0x80028003u), int(0x80068007u),
                                                      int(0x800A800Bu), int(0x800E800Fu))),
        _mm256_set1_epi32(0x00FE00FF));
    const __m256i gm = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g));
    const __m256i d = _mm256_sub_epi16(cell, gm);
    const __m256i step = _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epi16(d, wc), 8),
                                         _mm256_srli_epi16(_mm256_mullo_epi16(d, wc), 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(g), _mm256_add_epi16(gm, step));
    const __m256i a = _mm256_mullo_epi32(_mm256_srli_epi32(colour, 8), weight);
    const __m256i shows = _mm256_cmpgt_epi32(_mm256_srli_epi32(a, 24), _mm256_setzero_si256());
    // The weighted alpha byte beside the cell's colour, by one byte blend.
    const __m256i top = _mm256_blendv_epi8(colour, a, _mm256_set1_epi32(int(0xFF000000u)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(tops), _mm256_and_si256(top, shows));
    return shows;
}

// CellRun eight cells at a time with AVX2, the same integer steps.
[[gnu::target("avx2")]] inline bool CellRunAvx2(const CPaintCell* cells, int32_t n, uint32_t o, uint32_t* g,
                                         CPixel* tops)
{
    const __m256i weight = _mm256_set1_epi32(int(o));
    __m256i any = _mm256_setzero_si256();
    int32_t j = 0;
    for (; j + 8 <= n; j += 8)
    {
        __m256i colour, second;
        LoadCells8(cells + j, colour, second);
        any = _mm256_or_si256(any, Cell8(colour, second, weight, g + j, tops + j));
    }
    const bool rest = CellRun(cells, j, n, o, g, tops);
    return rest || !_mm256_testz_si256(any, any);
}

// One layer's relief over a run of heights, the bump mode compiled in. An
// empty cell (weight 0) leaves a height as it is in every mode. The fresh
// forms (kFresh) lay the first relief of a row whose heights were never
// cleared: each step of the mode from a height of 0, which they do not read.
template <long (*kBump)(long, long, long), bool kFresh = false>
void BumpRun(uint32_t* heights, const CPaintCell* cells, int32_t j0, int32_t n, uint32_t o)
{
    for (int32_t j = j0; j < n; ++j)
    {
        const long wh = long((cells[j].m_pxColour.A() * o) >> 8);
        heights[j] = uint32_t(kBump(kFresh ? 0 : long(heights[j]), long(cells[j].m_nHeight) * wh, wh));
    }
}

template <long (*kBump)(long, long, long), bool kFresh = false>
void BumpRunAll(uint32_t* heights, const CPaintCell* cells, int32_t n, uint32_t o)
{
    BumpRun<kBump, kFresh>(heights, cells, 0, n, o);
}

// Which vector form a bump procedure takes. Told by specialisation rather
// than by comparing the procedures' addresses, which not every compiler
// folds to a constant (gcc with the sanitizers does not).
enum class EBumpVector
{
    kReplace,
    kMax,
    kAdd
};
template <long (*kBump)(long, long, long)> inline constexpr EBumpVector kBumpVector = EBumpVector::kReplace;
template <> inline constexpr EBumpVector kBumpVector<&CLayerBlend::BumpBlendMax> = EBumpVector::kMax;
template <> inline constexpr EBumpVector kBumpVector<&CLayerBlend::BumpBlendAdd> = EBumpVector::kAdd;

// BumpRun's steps for eight cells (heights and cells from index 0) with
// AVX2. The replace mode's step (|below - layer| w + 127) >> 8 reaches 40
// bits once layers added below pass 2^24, but the step itself never passes
// |below - layer|: made from the difference's two halves, its 32 bits are
// the whole of it.
template <long (*kBump)(long, long, long), bool kFresh = false>
PIGMORA_RUNS_AVX2 void Bump8(__m256i colour, __m256i second, __m256i weight, uint32_t* heights)
{
    const __m256i wh = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_srli_epi32(colour, 24), weight), 8);
    const __m256i layer = _mm256_mullo_epi32(_mm256_and_si256(second, _mm256_set1_epi32(0xFFFF)), wh);
    const __m256i below =
        kFresh ? _mm256_setzero_si256() : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(heights));
    __m256i result;
    if constexpr (kBumpVector<kBump> == EBumpVector::kMax)
        result = _mm256_max_epu32(below, layer);
    else if constexpr (kBumpVector<kBump> == EBumpVector::kAdd)
        result = _mm256_add_epi32(below, layer);
    else
    {
        const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi32(wh, _mm256_set1_epi32(0x40807F)), 22);
        const __m256i least = _mm256_min_epu32(below, layer);
        const __m256i down = _mm256_xor_si256(_mm256_cmpeq_epi32(least, below), _mm256_set1_epi32(-1));
        const __m256i d = _mm256_sub_epi32(_mm256_max_epu32(below, layer), least);
        const __m256i q = _mm256_add_epi32(
            _mm256_slli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(d, 16), w), 8),
            _mm256_srli_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, _mm256_set1_epi32(0xFFFF)), w),
                                 _mm256_set1_epi32(127)),
                8));
        result = _mm256_blendv_epi8(_mm256_add_epi32(below, q), _mm256_sub_epi32(below, q), down);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(heights), result);
}

// BumpRun eight cells at a time with AVX2.
template <long (*kBump)(long, long, long), bool kFresh = false>
[[gnu::target("avx2")]] void BumpRunAvx2(uint32_t* heights, const CPaintCell* cells, int32_t n, uint32_t o)
{
    const __m256i weight = _mm256_set1_epi32(int(o));
    int32_t j = 0;
    for (; j + 8 <= n; j += 8)
    {
        __m256i colour, second;
        LoadCells8(cells + j, colour, second);
        Bump8<kBump, kFresh>(colour, second, weight, heights + j);
    }
    BumpRun<kBump, kFresh>(heights, cells, j, n, o);
}

// BumpRun and CellRun over the same cells, each eight read once. The cells
// of a run to come (ahead, aheadN of them) are asked into the cache a line
// for every eight done, rather than all at once, which would stall on the
// processor's queue of misses.
template <long (*kBump)(long, long, long), bool kFresh = false>
[[gnu::target("avx2")]] bool BumpCellRunAvx2(uint32_t* heights, const CPaintCell* cells, int32_t n, uint32_t o,
                                             uint32_t* g, CPixel* tops, const CPaintCell* ahead, int32_t aheadN)
{
    const __m256i weight = _mm256_set1_epi32(int(o));
    __m256i any = _mm256_setzero_si256();
    int32_t j = 0;
    for (; j + 8 <= n; j += 8)
    {
        if (j < aheadN)
            __builtin_prefetch(ahead + j, 0, 3);
        __m256i colour, second;
        LoadCells8(cells + j, colour, second);
        Bump8<kBump, kFresh>(colour, second, weight, heights + j);
        any = _mm256_or_si256(any, Cell8(colour, second, weight, g + j, tops + j));
    }
    // The rest of the run to come, and its last line, which a run not
    // starting on a line reaches into. Counted apart from j: this run's
    // last cells, fewer than eight, are still to go singly below.
    for (int32_t a = j; a < aheadN; a += 8)
        __builtin_prefetch(ahead + a, 0, 3);
    if (aheadN > 0)
        __builtin_prefetch(ahead + aheadN - 1, 0, 3);
    BumpRun<kBump, kFresh>(heights, cells, j, n, o);
    const bool rest = CellRun(cells, j, n, o, g, tops);
    return rest || !_mm256_testz_si256(any, any);
}

// The same steps sixteen cells at a time in 64-byte registers, for the
// processors with AVX-512 (the masked forms throughout: the unmasked ones
// start from an undefined register, which the compiler warns of).
constexpr __mmask16 kAll16 = 0xFFFF;

// Sixteen cells' colours and second words, each in cell order.
PIGMORA_RUNS_WIDE void LoadCells16(const CPaintCell* cells, __m512i& colour, __m512i& second)
{
    const __m512i a = _mm512_loadu_si512(cells), b = _mm512_loadu_si512(cells + 8);
    colour = _mm512_permutex2var_epi32(a, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), b);
    second = _mm512_permutex2var_epi32(a, _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), b);
}

// Bump8 for sixteen cells.
template <long (*kBump)(long, long, long), bool kFresh = false>
PIGMORA_RUNS_WIDE void Bump16(__m512i colour, __m512i second, __m512i weight, uint32_t* heights)
{
    const __m512i wh = _mm512_maskz_srli_epi32(kAll16, _mm512_madd_epi16(_mm512_maskz_srli_epi32(kAll16, colour, 24), weight), 8);
    const __m512i layer = _mm512_mullo_epi32(_mm512_and_si512(second, _mm512_set1_epi32(0xFFFF)), wh);
    const __m512i below = kFresh ? _mm512_setzero_si512() : _mm512_loadu_si512(heights);
    __m512i result;
    if constexpr (kBumpVector<kBump> == EBumpVector::kMax)
        result = _mm512_maskz_max_epu32(kAll16, below, layer);
    else if constexpr (kBumpVector<kBump> == EBumpVector::kAdd)
        result = _mm512_add_epi32(below, layer);
    else
    {
        const __m512i w = _mm512_maskz_srli_epi32(kAll16, _mm512_mullo_epi32(wh, _mm512_set1_epi32(0x40807F)), 22);
        const __mmask16 down = _mm512_cmpgt_epu32_mask(below, layer);
        const __m512i d = _mm512_sub_epi32(_mm512_maskz_max_epu32(kAll16, below, layer),
                                           _mm512_maskz_min_epu32(kAll16, below, layer));
        const __m512i q = _mm512_add_epi32(
            _mm512_maskz_slli_epi32(kAll16, _mm512_mullo_epi32(_mm512_maskz_srli_epi32(kAll16, d, 16), w), 8),
            _mm512_maskz_srli_epi32(
                kAll16,
                _mm512_add_epi32(_mm512_mullo_epi32(_mm512_and_si512(d, _mm512_set1_epi32(0xFFFF)), w),
                                 _mm512_set1_epi32(127)),
                8));
        result = _mm512_mask_sub_epi32(_mm512_add_epi32(below, q), down, below, q);
    }
    _mm512_storeu_si512(heights, result);
}

// Cell8 for sixteen cells; the lanes that show come back set.
PIGMORA_RUNS_WIDE __mmask16 Cell16(__m512i colour, __m512i second, __m512i weight, uint32_t* g, CPixel* tops)
{
    const __mmask32 words = ~__mmask32(0);
    // The weight wc is the high word of the product: copied into the low.
    const __m512i product =
        _mm512_mullo_epi32(_mm512_add_epi32(_mm512_maskz_srli_epi32(kAll16, colour, 25),
                                            _mm512_mullo_epi32(_mm512_maskz_srli_epi32(kAll16, colour, 24),
                                                               _mm512_set1_epi32(257))),
                           weight);
    const __m512i wc = _mm512_shuffle_epi8(
        product, _mm512_set4_epi32(0x0F0E0F0E, 0x0B0A0B0A, 0x07060706, 0x03020302));
    // The cell's metal (byte 3 of its second word) to the low word, its even
    // shine (byte 2) to the high.
    const __m512i cell = _mm512_and_si512(
        _mm512_shuffle_epi8(second, _mm512_set4_epi32(int(0x800E800Fu), int(0x800A800Bu), int(0x80068007u),
                                                      int(0x80028003u))),
        _mm512_set1_epi32(0x00FE00FF));
    const __m512i gm = _mm512_loadu_si512(g);
    const __m512i d = _mm512_sub_epi16(cell, gm);
    const __m512i step = _mm512_or_si512(_mm512_maskz_slli_epi16(words, _mm512_mulhi_epi16(d, wc), 8),
                                         _mm512_maskz_srli_epi16(words, _mm512_mullo_epi16(d, wc), 8));
    _mm512_storeu_si512(g, _mm512_add_epi16(gm, step));
    const __m512i a = _mm512_mullo_epi32(_mm512_maskz_srli_epi32(kAll16, colour, 8), weight);
    const __mmask16 shows = _mm512_test_epi32_mask(a, _mm512_set1_epi32(int(0xFF000000u)));
    // The weighted alpha byte beside the cell's colour where it shows, 0
    // elsewhere, by one bitwise select (0xCA: the first operand's bits
    // choose the second's, else the third's).
    _mm512_storeu_si512(tops, _mm512_maskz_ternarylogic_epi32(shows, _mm512_set1_epi32(int(0xFF000000u)), a, colour,
                                                              0xCA));
    return shows;
}

// BumpCellRunAvx2 sixteen cells at a time, the last fewer than sixteen by
// it; the run to come is asked for two lines for every sixteen done, into
// the second cache only: asked into the first, its lines held the first
// cache's few outstanding misses from the run's own cells, and the walk
// waited at each asking for one to come free.
template <long (*kBump)(long, long, long), bool kFresh = false>
[[gnu::target(PIGMORA_RUNS_WIDE_TARGET)]] bool BumpCellRunWide(uint32_t* heights, const CPaintCell* cells, int32_t n,
                                                             uint32_t o, uint32_t* g, CPixel* tops,
                                                             const CPaintCell* ahead, int32_t aheadN)
{
    const __m512i weight = _mm512_set1_epi32(int(o));
    __mmask16 any = 0;
    int32_t j = 0;
    for (; j + 16 <= n; j += 16)
    {
        if (j < aheadN)
            __builtin_prefetch(ahead + j, 0, 2);
        if (j + 8 < aheadN)
            __builtin_prefetch(ahead + j + 8, 0, 2);
        __m512i colour, second;
        LoadCells16(cells + j, colour, second);
        Bump16<kBump, kFresh>(colour, second, weight, heights + j);
        any = __mmask16(any | Cell16(colour, second, weight, g + j, tops + j));
    }
    const bool rest = BumpCellRunAvx2<kBump, kFresh>(heights + j, cells + j, n - j, o, g + j, tops + j,
                                             aheadN > j ? ahead + j : nullptr, std::max(aheadN - j, 0));
    if (aheadN > 0)
        __builtin_prefetch(ahead + aheadN - 1, 0, 3);
    return rest || any != 0;
}

using BumpRunProc = void (*)(uint32_t* heights, const CPaintCell* cells, int32_t n, uint32_t o);
using BumpCellRunProc = bool (*)(uint32_t* heights, const CPaintCell* cells, int32_t n, uint32_t o, uint32_t* g,
                                 CPixel* tops, const CPaintCell* ahead, int32_t aheadN);

// The joint run of a bump procedure, in its vector forms only: sixteen
// lanes where the processor has them (wide), else eight; fresh, the first
// relief of a row of heights not cleared.
template <long (*kBump)(long, long, long)> BumpCellRunProc BumpCellRunOf(bool wide, bool fresh)
{
    if (fresh)
        return wide ? &BumpCellRunWide<kBump, true> : &BumpCellRunAvx2<kBump, true>;
    return wide ? &BumpCellRunWide<kBump> : &BumpCellRunAvx2<kBump>;
}
inline BumpCellRunProc BumpCellRunFor(CLayerBlend::BumpBlendProc bump, bool wide, bool fresh = false)
{
    if (bump == &CLayerBlend::BumpBlendReplace)
        return BumpCellRunOf<&CLayerBlend::BumpBlendReplace>(wide, fresh);
    if (bump == &CLayerBlend::BumpBlendAdd)
        return BumpCellRunOf<&CLayerBlend::BumpBlendAdd>(wide, fresh);
    return BumpCellRunOf<&CLayerBlend::BumpBlendMax>(wide, fresh);
}

// The run of a bump procedure, in its vector form or its portable one.
template <long (*kBump)(long, long, long)> BumpRunProc BumpRunOf(bool vector, bool fresh)
{
    if (fresh)
        return vector ? &BumpRunAvx2<kBump, true> : &BumpRunAll<kBump, true>;
    return vector ? &BumpRunAvx2<kBump> : &BumpRunAll<kBump>;
}
inline BumpRunProc BumpRunFor(CLayerBlend::BumpBlendProc bump, bool vector, bool fresh = false)
{
    if (bump == &CLayerBlend::BumpBlendReplace)
        return BumpRunOf<&CLayerBlend::BumpBlendReplace>(vector, fresh);
    if (bump == &CLayerBlend::BumpBlendAdd)
        return BumpRunOf<&CLayerBlend::BumpBlendAdd>(vector, fresh);
    return BumpRunOf<&CLayerBlend::BumpBlendMax>(vector, fresh);
}
} // namespace RendererCellRuns

#undef PIGMORA_RUNS_AVX2
#undef PIGMORA_RUNS_WIDE
#undef PIGMORA_RUNS_WIDE_TARGET
