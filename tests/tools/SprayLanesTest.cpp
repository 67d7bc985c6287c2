// The airbrush spot's shortened lane steps against the forms they stand
// for, over every input they can be given.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "HeadToolMaths.h"
#include "SprayColumns.h"
#include "SprayCoverage.h"
#include "SprayLanes.h"

namespace
{
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 FloatsFrom(uint32_t bits)
{
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_set1_epi32(int32_t(bits)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}

// The first bit pattern (from `from` on, eight at a time) whose roundings
// differ, or `to` when none does.
[[gnu::target("avx2")]] uint64_t FirstRoundingApart(uint64_t from, uint64_t to, bool clampedOnly)
{
    for (uint64_t bits = from; bits < to; bits += 8)
    {
        const __m256 v = FloatsFrom(uint32_t(bits));
        __m256i exact = SprayLanes::RoundLanes(v), quick = SprayLanes::RoundNonNegativeLanes(v);
        if (clampedOnly)
        {
            exact = _mm256_max_epi32(exact, _mm256_setzero_si256());
            quick = _mm256_max_epi32(quick, _mm256_setzero_si256());
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(exact, quick)) != -1)
            return bits;
    }
    return to;
}

[[gnu::target("avx2")]] int32_t Rounded(float v)
{
    return _mm256_cvtsi256_si32(SprayLanes::RoundLanes(_mm256_set1_ps(v)));
}

// Every non-negative float (infinity and NaNs too) rounds as the full form
// rounds it, and with the amounts' floor at 0 every float does; the full
// form is Nint on the values where the two could part.
TEST(CSprayLanes, TheShortRoundingIsTheFullOneForEveryFloat)
{
    if (!SprayCoverage::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    const float ends[] = {0.0f, 0.49999997f, 0.5f, 0.50000006f, 1.5f, 2.5f, 39999.5f, 4194304.5f, 8388607.0f, 8388608.0f};
    for (float v : ends)
        EXPECT_EQ(Rounded(v), HeadTool::Nint(v)) << v;
    const uint64_t signBit = uint64_t(1) << 31, all = uint64_t(1) << 32;
    const uint64_t apart = FirstRoundingApart(0, signBit, false);
    EXPECT_EQ(apart, signBit) << "a non-negative float rounds apart near bits " << std::hex << apart;
    const uint64_t clampedApart = FirstRoundingApart(signBit, all, true);
    EXPECT_EQ(clampedApart, all) << "a negative float rounds apart near bits " << std::hex << clampedApart;
}

// The first float u from `from` up to `to` (eight at a time) whose upright
// share is not a half, or `to` when none.
[[gnu::target("avx2")]] uint32_t FirstShareNotHalf(uint32_t from, uint32_t to)
{
    for (uint32_t bits = from; bits < to; bits += 8)
    {
        const __m256 C = SprayLanes::ShareLanes(FloatsFrom(bits), _mm256_set1_ps(1.0f));
        if (_mm256_movemask_ps(_mm256_cmp_ps(C, _mm256_set1_ps(0.5f), _CMP_EQ_OQ)) != 0xFF)
            return bits;
    }
    return to;
}

// An upright spot (G = 1) skips the share for lanes whose u is not negative:
// every such u the spot can reach (below 200; checked to 400) gives a half.
// A negative u need not, which is why it is worked out there.
TEST(CSprayLanes, AnUprightShareIsAHalfForEveryUThatIsNotNegative)
{
    if (!SprayCoverage::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    uint32_t end;
    const float reach = 400.0f;
    std::memcpy(&end, &reach, sizeof end);
    const uint32_t first = FirstShareNotHalf(0, end);
    float u;
    std::memcpy(&u, &first, sizeof u);
    EXPECT_EQ(first, end) << "u = " << u;
    uint32_t negative;
    const float minusOne = -1.0f;
    std::memcpy(&negative, &minusOne, sizeof negative);
    EXPECT_LT(FirstShareNotHalf(0x80000000u, negative), negative);
}

// The first float u from `from` up to `to` (eight at a time) whose upright
// share without the product and the clamp is not ShareLanes', or `to`.
[[gnu::target("avx2")]] uint32_t FirstUprightShareApart(uint32_t from, uint32_t to)
{
    for (uint32_t bits = from; bits < to; bits += 8)
    {
        const __m256 u = FloatsFrom(bits);
        const __m256 full = SprayLanes::ShareLanes(u, _mm256_set1_ps(1.0f)), quick = SprayLanes::UprightShareLanes(u);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_castps_si256(full), _mm256_castps_si256(quick))) != -1)
            return bits;
    }
    return to;
}

// A round spot's share is worked out without the product by G² = 1 and the
// clamp: for every u of either sign the spot can reach (below 200 either
// way) it is the full form's to the bit.
TEST(CSprayLanes, AnUprightShareNeedsNoProductOrClampWithinTheSpot)
{
    if (!SprayCoverage::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    uint32_t end;
    const float reach = 200.0f;
    std::memcpy(&end, &reach, sizeof end);
    for (const uint32_t sign : {0u, 0x80000000u})
    {
        const uint32_t first = FirstUprightShareApart(sign, sign | end);
        float u;
        std::memcpy(&u, &first, sizeof u);
        EXPECT_EQ(first, sign | end) << "u = " << u;
    }
}

// The first float u from `from` up to `to` (sign and magnitude bits, eight
// at a time) whose upright share's short factor is not 1 / C - 2, or `to`
// when none; `others` counts the shares that are neither a half nor the
// float below it.
[[gnu::target("avx2")]] uint32_t FirstFactorApart(uint32_t from, uint32_t to, uint64_t& others)
{
    const __m256 half = _mm256_set1_ps(0.5f), below = _mm256_set1_ps(std::nextafter(0.5f, 0.0f));
    for (uint32_t bits = from; bits < to; bits += 8)
    {
        const __m256 C = SprayLanes::UprightShareLanes(FloatsFrom(bits));
        const __m256 full = _mm256_sub_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), C), _mm256_set1_ps(2.0f));
        const __m256 quick = SprayLanes::UprightFactorLanes(C, 0xFF);
        const __m256i same = _mm256_cmpeq_epi32(_mm256_castps_si256(full), _mm256_castps_si256(quick));
        const int known = _mm256_movemask_ps(_mm256_or_ps(_mm256_cmp_ps(C, half, _CMP_EQ_OQ), _mm256_cmp_ps(C, below, _CMP_EQ_OQ)));
        others += uint64_t(8 - __builtin_popcount(unsigned(known)));
        if (_mm256_movemask_epi8(same) != -1)
            return bits;
    }
    return to;
}

// A round spot's lanes where u < 0 take the factor 1 / C - 2 without the
// division wherever the share is a half or the float below it: for every
// negative u the spot can reach (above -200; checked to -400) the factor
// is the division's to the bit, and the shares that are neither, from
// just within the edge on, take the division.
TEST(CSprayLanes, AnUprightShareGivesTheDivisionsFactorForEveryNegativeU)
{
    if (!SprayCoverage::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    uint32_t end;
    const float reach = -400.0f;
    std::memcpy(&end, &reach, sizeof end);
    uint64_t others = 0;
    const uint32_t first = FirstFactorApart(0x80000000u, end, others);
    float u;
    std::memcpy(&u, &first, sizeof u);
    EXPECT_EQ(first, end) << "u = " << u;
    EXPECT_GT(others, 0u);
}

[[gnu::target("avx2")]] void Entries(const float* table, const int32_t* indices, float* out)
{
    _mm256_store_ps(out, SprayLanes::TableLanes(table, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices))));
}

// Each lane takes its own index's entry, whatever the others hold.
TEST(CSprayLanes, EachLaneTakesTheEntryOfItsIndex)
{
    if (!SprayCoverage::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    std::vector<float> table(40000);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = float(i) * 0.25f + 1.0f;
    const int32_t cases[][8] = {
        {0, 1, 2, 3, 4, 5, 6, 7},
        {39999, 0, 39999, 0, 12345, 12345, 1, 39998},
        {7, 6, 5, 4, 3, 2, 1, 0},
        {100, 100, 100, 100, 100, 100, 100, 100},
        {0, 0, 0, 0, 0, 0, 0, 39999},
    };
    for (const auto& indices : cases)
    {
        alignas(32) float out[8];
        Entries(table.data(), indices, out);
        for (int lane = 0; lane < 8; ++lane)
            EXPECT_EQ(out[lane], table[size_t(indices[lane])]) << "lane " << lane << " index " << indices[lane];
    }
}
// The bounds worked out four rows at a time are those of each row on its
// own: round, stretched and turned spots, from tiny to wide, centred on and
// off the rectangle, over bands that start anywhere and end within a group
// of four; with rows the spot misses and rows clipped at either side.
TEST(CSprayLanes, FourRowsAtOnceGiveEachRowsColumns)
{
    if (!SprayCoverage::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    struct SSpot
    {
        float turn, tilt, radius, centre;
    };
    const SSpot spots[] = {
        {0.0f, 1.0f, 25.0f, 30.3f},   {0.37f, 1.0f, 4.5f, 4.9f},   {1.1f, 0.45f, 60.0f, 10.0f},
        {2.9f, 0.2f, 100.0f, 180.5f}, {4.71f, 0.8f, 0.7f, 0.5f},   {5.5f, 0.05f, 150.0f, 75.25f},
        {0.785f, 0.6f, 12.0f, -3.0f}, {3.14159f, 1.0f, 200.0f, 100.0f},
    };
    const int32_t width = 160;
    int64_t reached = 0, clipped = 0, missed = 0;
    for (const SSpot& spot : spots)
    {
        const float k = 199.9975f / spot.radius, cy = spot.radius * 1.3f + 0.4f;
        const SprayColumns::SSpotColumns columns(std::sin(spot.turn), std::cos(spot.turn), spot.tilt, k, spot.centre,
                                                 40000);
        const int32_t rows = int32_t(spot.radius * 3.0f) + 8;
        for (int32_t first : {0, 1, 3, rows / 2})
            for (int32_t count : {1, 2, 3, 4, 5, rows - first})
            {
                std::vector<int32_t> bounds(size_t(2 * count + 8), -7);
                columns.RowsAvx2(cy, k, first, count, width, bounds.data());
                for (int32_t y = first; y < first + count; ++y)
                {
                    int32_t x0, x1;
                    columns.Row((cy - float(y)) * k, width, x0, x1);
                    const size_t at = size_t(2 * (y - first));
                    ASSERT_EQ(bounds[at], x0) << spot.turn << " " << spot.radius << " row " << y;
                    ASSERT_EQ(bounds[at + 1], x1) << spot.turn << " " << spot.radius << " row " << y;
                    reached += x0 < x1;
                    clipped += x0 < x1 && (x0 == 0 || x1 == width);
                    missed += x0 == x1;
                }
            }
    }
    EXPECT_GT(reached, 0);
    EXPECT_GT(clipped, 0);
    EXPECT_GT(missed, 0);
}
} // namespace
