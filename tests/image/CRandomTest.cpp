/*
 * Checks the generator and its noise functions against fixed numbers, so a change in the
 * arithmetic shows up as a changed value. The early tests follow the two state words through
 * drawing, copying and seeding from a clock. The middle ones compare lattice noise at chosen
 * points, where the expected numbers depend on the first word. The last group walks CRandomPlace
 * over areas of several shapes and relies on its return code, 0 while more places follow and 3 at
 * the end.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CClockService.h"
#include "CHeadlessClockService.h"
#include "CLattice.h"
#include "CRandom.h"
#include "CRandomPlace.h"
#include "CScopedService.h"

namespace
{
TEST(CRandom, DrawsFromZeroAreFixed)
{
    CRandom r;
    EXPECT_EQ(r.Next(), 0x9E343A44u);
    EXPECT_EQ(r.Next(), 0x99FBC105u);
    EXPECT_EQ(r.Next(), 0x93B2D478u);

    CRandom real;
    EXPECT_FLOAT_EQ(real.NextReal(), 0.27739932f);
    EXPECT_FLOAT_EQ(real.NextReal(), 0.5621958f);
    EXPECT_FLOAT_EQ(real.NextReal(), 0.48701903f);

    // ((r & 0xFFFF) × n) >> 16 of the same first draw.
    CRandom integer;
    // 0x3A44 is 14916, and 14916 × 1000 >> 16 is 227, so the result stays below n.
    EXPECT_EQ(integer.NextInt(1000), (0x3A44u * 1000) >> 16);
}

TEST(CRandom, WordsCanBeWrittenAndRead)
{
    CRandom r;
    r.Next();
    r.Next();
    CRandom copy;
    // The two words are the whole state: a copy given them mid-sequence goes on with the same
    // draws.
    copy.SetWords(r.GetFirst(), r.GetSecond());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(copy.Next(), r.Next());
    CRandom zero(0, 0);
    EXPECT_EQ(zero.Next(), 0x9E343A44u);
}

TEST(CRandom, RandomizeSeedsFromTheCalendarSeconds)
{
    CHeadlessClockService clock;
    // Randomize reads the installed clock. The clock is declared first so that it outlives this
    // scope object, as locals are destroyed in reverse order.
    CScopedService<CClockService> install(&clock);
    const uint32_t times[] = {uint32_t(CClockService::kReferenceDate), 1700000000u, 2000000123u};
    for (uint32_t t : times)
    {
        clock.SetCalendarSeconds(t);
        CRandom r;
        r.Randomize();
        // No step can wrap 32 bits: the largest sum is 65535 + 65535 × 36969 + 214013 =
        // 2423042963. The second word comes from this first step and the first word from the step
        // after it, so swapping them breaks the seeding.
        const uint32_t a = (t >> 16) + (t & 0xFFFF) * 36969u + 214013u;
        const uint32_t b = (a >> 16) + (a & 0xFFFF) * 36969u + 214013u;
        EXPECT_EQ(r.GetSecond(), (a & 0xFFFF) ^ 0x79B9u) << t;
        EXPECT_EQ(r.GetFirst(), (b & 0xFFFF) ^ 0xB7C0u) << t;
    }
}

TEST(CLattice, SmoothStepAndInterpolation)
{
    EXPECT_EQ(CLattice::S(0), 0u);
    // The curve is 3t² - 2t³ with 65536 as one: a quarter gives 0.15625, which is 10240.
    EXPECT_EQ(CLattice::S(16384), 10240u);
    EXPECT_EQ(CLattice::S(32768), 32768u);
    EXPECT_EQ(CLattice::S(65535), 65535u);
    EXPECT_EQ(CLattice::L(1000, 3000, 32768), 2000u);
    // Downhill: the signed difference, the wrapped product's upper half.
    EXPECT_EQ(CLattice::L(3000, 1000, 32768), 2000u);
    // The exact value, 65535 - 65535 × 65535 / 65536, lies just below 1 and is rounded down to 0.
    EXPECT_EQ(CLattice::L(65535, 0, 65535), 0u);
    EXPECT_EQ(CLattice::V(0, 0, 0), 17236u);
}

TEST(CRandom, LatticeNoisesForSeedZeroAtTheOrigin)
{
    const CRandom r(0, 0);
    // At the origin the fractions are zero and S(0) is 0, so the plain and smooth forms agree
    // here. Away from it they part, as the seed-one test shows.
    EXPECT_EQ(r.Cloud16(0, 0), 17740);
    EXPECT_EQ(r.SCloud16(0, 0), 17740);
    EXPECT_EQ(r.SCloud21(0, 0), 534316);
    EXPECT_EQ(r.Marble(0, 0), 32611);
    EXPECT_EQ(r.SMarble(0, 0), 32611);
    EXPECT_EQ(r.SSMarble(0, 0), 32733);
    EXPECT_EQ(r.SNoise(0, 0, 0), 52492);
}

TEST(CRandom, LatticeNoisesForSeedOne)
{
    const CRandom r(1, 0);
    const int32_t x = 0x18000, y = 0x28000;
    EXPECT_EQ(r.Cloud16(x, y), 38649);
    EXPECT_EQ(r.SCloud16(x, y), 39122);
    EXPECT_EQ(r.SCloud21(x, y), 1178281);
    EXPECT_EQ(r.Marble(x, y), 33714);
    EXPECT_EQ(r.SMarble(x, y), 29814);
    EXPECT_EQ(r.SSMarble(x, y), 29452);
    EXPECT_EQ(r.SNoise(x, y, 0x8000), 34593);
    EXPECT_EQ(r.SCloud16(C3Point(x, y, 0x8000)), 43150);
    // The second word is no part of the seed.
    EXPECT_EQ(CRandom(1, 12345).SCloud16(x, y), 39122);
}

TEST(CRandom, PlainFormJumpsAtZeroWhereTheSmoothFormDoesNot)
{
    const CRandom r(5, 0);
    // One step in x moves the plain form by 36363 but the smooth form by 1.
    EXPECT_EQ(r.Cloud16(-1, 0), 15262);
    EXPECT_EQ(r.Cloud16(0, 0), 51625);
    EXPECT_EQ(r.SCloud16(-1, 0), 51624);
    EXPECT_EQ(r.SCloud16(0, 0), 51625);
}

TEST(CRandom, OctaveSums)
{
    const CRandom r(7, 0);
    // An octave needs a period above 2. Zero belongs in the list because the position is scaled by
    // dividing by the period.
    for (int32_t period : {0, 1, 2, -1, -100})
    {
        EXPECT_EQ(r.FractalSum(1000, 2000, period), 0) << period;
        EXPECT_EQ(r.Turbulence(1000, 2000, period), 0) << period;
    }
    // A period of 3 has one octave: the smooth level at twice the scaled
    // position.
    const int32_t x = 0x12345, y = 0x6789A;
    // x scales to 74565 × 64 / 3 = 1590720 and is then doubled to 3181440.
    const uint32_t v = r.SmoothLevel((x * 64 / 3) * 2, (y * 64 / 3) * 2, 16);
    EXPECT_EQ(r.FractalSum(x, y, 3), long(v));
    // Turbulence is twice the distance from the middle level: 40000 gives 2 × 7232 = 14464. The
    // casts to long keep the subtraction signed.
    EXPECT_EQ(r.Turbulence(x, y, 3), 2 * (v >= 32768 ? long(v) - 32768 : 32768 - long(v)));
}

TEST(CRandomPlace, FirstPlacesOfAHundredSquare)
{
    CRandom::CRandomPlace place;
    place.SetSize(100, 100);
    // Seven bits reach 127, enough for 0 to 99. The count is not the total for both sides, which
    // would be 14.
    EXPECT_EQ(place.GetBitCount(), 7u);
    const gCPoint expected[] = {{12, 83}, {70, 41}, {99, 20}, {27, 81}, {90, 90}, {45, 45}};
    for (const gCPoint& e : expected)
    {
        gCPoint p;
        EXPECT_EQ(place.GetPlace(p), 0);
        EXPECT_EQ(p, e);
    }
    CRandomPlace wide;
    wide.SetSize(640, 1);
    EXPECT_EQ(wide.GetBitCount(), 10u);
}

// Walks one whole cycle: every place of the area exactly once, none outside,
// 3 with the last and only with it; the walk then starts again.
void ExpectEveryPlaceOnce(uint32_t width, uint32_t height)
{
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    CRandomPlace place;
    place.SetSize(width, height);
    std::vector<uint8_t> seen(size_t(width) * height, 0);
    gCPoint first;
    size_t count = 0;
    long result = 0;
    while (result != 3)
    {
        // A start outside the area makes a call that writes no place fail the range check.
        gCPoint p(-1, -1);
        result = place.GetPlace(p);
        // This must come before the indexing below, which would otherwise reach outside the
        // vector.
        ASSERT_TRUE(p.x >= 0 && uint32_t(p.x) < width && p.y >= 0 && uint32_t(p.y) < height)
            << p.x << "," << p.y;
        uint8_t& s = seen[size_t(p.y) * width + size_t(p.x)];
        ASSERT_EQ(s, 0) << "visited twice: " << p.x << "," << p.y;
        s = 1;
        if (count++ == 0)
            first = p;
        // Bounds the loop should 3 never be returned.
        ASSERT_LE(count, seen.size());
    }
    EXPECT_EQ(count, seen.size());
    gCPoint again;
    place.GetPlace(again);
    EXPECT_EQ(again, first);
}

TEST(CRandomPlace, VisitsEveryPlaceOnceInsideTheArea)
{
    ExpectEveryPlaceOnce(100, 100);
    // Only column 0 of a one-wide area, although the codes have two columns.
    ExpectEveryPlaceOnce(1, 5);
    ExpectEveryPlaceOnce(1, 1);
    // Two bits for 3 columns and three for 7 rows make 32 codes for 21 places, so 11 codes have to
    // be passed over.
    ExpectEveryPlaceOnce(3, 7);
}

TEST(CRandomPlace, ServesAreasLargerThanTheRegister)
{
    // 12 + 11 bits of code: beyond the 21-bit register.
    ExpectEveryPlaceOnce(2049, 1100);
    // Scrambled, not in order.
    CRandomPlace place;
    // 2049 is one more than 11 bits can number, hence the 12 for the columns.
    place.SetSize(2049, 1100);
    gCPoint a, b;
    place.GetPlace(a);
    place.GetPlace(b);
    EXPECT_FALSE(a.y == b.y && b.x == a.x + 1);
}

TEST(CRandomPlace, EmptyAreaHasNoPlace)
{
    for (auto [w, h] : {std::pair{0u, 10u}, std::pair{10u, 0u}, std::pair{0u, 0u}})
    {
        CRandomPlace place;
        place.SetSize(w, h);
        gCPoint p(-7, -7);
        // An empty area reports the end on the first call and leaves the caller's point as it was.
        EXPECT_EQ(place.GetPlace(p), 3);
        EXPECT_EQ(p, gCPoint(-7, -7));
    }
    CRandomPlace unsized;
    gCPoint p(-7, -7);
    EXPECT_EQ(unsized.GetPlace(p), 3);
}
} // namespace
