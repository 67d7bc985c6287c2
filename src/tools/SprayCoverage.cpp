#include "SprayCoverage.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

namespace
{
#define PIGMORA_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

// The lanes from `from` up to `to` of sixteen, in every bit.
PIGMORA_AVX2 __m256i LanesWithin(int32_t from, int32_t to)
{
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm256_andnot_si256(_mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(from)), lane),
                               _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(to)), lane));
}

// Sixteen cells grown by 16-bit amounts n, those set in `full` made full.
// n (65535 - c) >> 16 is the high half of a 16-bit product, and it never
// reaches 65536 - c, so the sum needs no limit. The lanes that changed, two
// bits each; the values are stored only when one did.
PIGMORA_AVX2 unsigned GrowLanes(uint16_t* values, __m256i n, __m256i full)
{
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
    // 65535 - c is c's complement.
    const __m256i grown = _mm256_add_epi16(c, _mm256_mulhi_epu16(n, _mm256_xor_si256(c, _mm256_set1_epi32(-1))));
    const __m256i after = _mm256_or_si256(grown, full);
    const unsigned changed = ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi16(after, c)));
    if (changed)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values), after);
    return changed;
}

// Sixteen cells grown, the lanes outside from .. to given no amount. Amounts
// are packed to 16 bits, those below 0 to 0 (which grows nothing) and those
// above 65535 to 65535 with their cells set full, as the formula sets them.
PIGMORA_AVX2 unsigned GrowSixteen(uint16_t* values, const int32_t* amounts, int32_t from, int32_t to)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(amounts));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(amounts + 8));
    const __m256i most = _mm256_set1_epi32(65535);
    // packs work within each half of the register: the permute puts the
    // sixteen back in order.
    const __m256i n = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    const __m256i over = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_cmpgt_epi32(a, most), _mm256_cmpgt_epi32(b, most)), 0xD8);
    const __m256i within = LanesWithin(from, to);
    return GrowLanes(values, _mm256_and_si256(n, within), _mm256_and_si256(over, within));
}

PIGMORA_AVX2 unsigned GrowSixteen(uint16_t* values, const uint16_t* amounts, int32_t from, int32_t to)
{
    const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(amounts));
    return GrowLanes(values, _mm256_and_si256(n, LanesWithin(from, to)), _mm256_setzero_si256());
}

// Sixteen cells of the run's middle, every lane given its amount.
PIGMORA_AVX2 unsigned GrowSixteen(uint16_t* values, const int32_t* amounts)
{
    return GrowSixteen(values, amounts, 0, 16);
}

PIGMORA_AVX2 unsigned GrowSixteen(uint16_t* values, const uint16_t* amounts)
{
    return GrowLanes(values, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(amounts)), _mm256_setzero_si256());
}

// The run sixteen at a time. Where the row ends within sixteen of the last
// few cells, the last sixteen cells of the run are read instead, those
// already grown given no amount; a run shorter than that goes through a
// copy.
template <class Amount>
PIGMORA_AVX2 void GrowRun(uint16_t* values, const Amount* amounts, int32_t count, int32_t room, int32_t& first,
                          int32_t& last)
{
    // Only cells from i on are given an amount, so a sixteen changes none
    // before those an earlier one changed: the span's first cell lies in
    // the first sixteen that changed and its last in the last, and only
    // those two are kept (in locals: the stores of the values may alias
    // any integer, and through the references each sixteen would read and
    // write them).
    unsigned firstChanged = 0, lastChanged = 0;
    int32_t firstAt = 0, lastAt = 0;
    for (int32_t i = 0; i < count; i += 16)
    {
        const int32_t lanes = std::min(16, count - i);
        int32_t at = i;
        unsigned changed;
        if (lanes == 16)
            changed = GrowSixteen(values + i, amounts + i);
        else if (i + 16 <= room)
            changed = GrowSixteen(values + i, amounts + i, 0, lanes);
        else if (count >= 16)
        {
            at = count - 16;
            changed = GrowSixteen(values + at, amounts + at, i - at, 16);
        }
        else
        {
            uint16_t tail[16] = {};
            std::memcpy(tail, values + i, size_t(lanes) * sizeof *values);
            changed = GrowSixteen(tail, amounts + i, 0, lanes);
            std::memcpy(values + i, tail, size_t(lanes) * sizeof *values);
        }
        if (!changed)
            continue;
        if (!firstChanged)
        {
            firstChanged = changed;
            firstAt = at;
        }
        lastChanged = changed;
        lastAt = at;
    }
    if (!lastChanged)
        return;
    // Two bits a lane.
    first = std::min(first, firstAt + int32_t(unsigned(__builtin_ctz(firstChanged)) >> 1));
    last = std::max(last, lastAt + int32_t(unsigned(31 - __builtin_clz(lastChanged)) >> 1));
}
} // namespace

namespace SprayCoverage
{
bool HaveAvx2()
{
    static const bool have = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

[[gnu::target("avx2")]] void GrowAvx2(uint16_t* values, const int32_t* amounts, int32_t count, int32_t room,
                                      int32_t& first, int32_t& last)
{
    GrowRun(values, amounts, count, room, first, last);
}

[[gnu::target("avx2")]] void GrowAvx2(uint16_t* values, const uint16_t* amounts, int32_t count, int32_t room,
                                      int32_t& first, int32_t& last)
{
    GrowRun(values, amounts, count, room, first, last);
}
} // namespace SprayCoverage
