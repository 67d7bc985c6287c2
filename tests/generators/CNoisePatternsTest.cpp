/*
 * Calls the CNoise pattern procedures directly and checks the levels they return, which must lie
 * in 0 to 65535 at whatever position they are asked for. A test builds a generator from chosen
 * seed words, passes it with a position to a procedure, and compares the result with a fixed
 * number, with a recomputation, or with a related procedure. Plain procedures are reached by name
 * or through a CNoise set to the type, seamless ones by name or by lookup on the type. The table
 * of Perlin vectors is shared by the whole class, so tests that read it or depend on its contents
 * fill it first.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "CImNav16.h"
#include "CImage16.h"
#include "CLattice.h"
#include "CNoise.h"
#include "CNoiseMaths.h"

namespace
{
// The generator whose first word the procedures take as their seed.
CRandom Seeded(uint32_t first, uint32_t second = 0)
{
    return CRandom(first, second);
}

// Selects the type on a temporary CNoise and hands back the procedure it installed. This is a
// plain function pointer, called without an object, so it stays valid after the temporary is gone.
CNoise::TPatternProc Proc(int type)
{
    CNoise noise;
    noise.SetNoiseType(CNoise::ENoiseType(type));
    return noise.m_pNoiseProc;
}

TEST(CNoisePatterns, SpotValues)
{
    // The procedures take the generator by const reference, so one generator serves all the cases.
    const CRandom rnd = Seeded(0);
    CNoise::FillPerlinVectors();
    // Some rows belong together. CircularWave depends on distance alone: (60, 80) is sqrt(3600 +
    // 6400) = 100 from the origin and must give the same 12541 as (100, 0). SineWave is sampled at
    // y = 123 and y = -40 to show that y plays no part; it is at its middle for x = 0 and at twice
    // that level for x = 25 pi.
    struct
    {
        long (*proc)(float, float, const CRandom&);
        float x, y;
        long expected;
    } const cases[] = {
        {&CNoise::Checkers, -1.0f, 0.0f, 65535},
        {&CNoise::Checkers, 0.0f, 0.0f, 0},
        {&CNoise::Checkers, 200.0f, 0.0f, 65535},
        {&CNoise::Checkers, 200.0f, 200.0f, 0},
        {&CNoise::Pyramids, 0.0f, 0.0f, 32767},
        {&CNoise::PerlinClouds, 0.0f, 0.0f, 31743},
        {&CNoise::PerlinTurbulence, 0.0f, 0.0f, 2048},
        {&CNoise::PerlinMarbleStripe, 0.0f, 0.0f, 65306},
        {&CNoise::CircularWave, 100.0f, 0.0f, 12541},
        {&CNoise::CircularWave, 0.0f, 0.0f, 65534},
        {&CNoise::CircularWave, 60.0f, 80.0f, 12541},
        {&CNoise::Bricks, 128.0f, 64.0f, 65535},
        {&CNoise::Bricks, 0.0f, 0.0f, 0},
        {&CNoise::SineWave, 0.0f, 123.0f, 32767},
        {&CNoise::SineWave, float(25.0 * 3.14159265358979323846), -40.0f, 65534},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.proc(c.x, c.y, rnd), c.expected) << c.x << ", " << c.y;
}

TEST(CNoisePatterns, RealsBecomeIntegersAsThe32BitConversionDoes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(CNoiseMaths::ToInt32(1.9), 1);
    EXPECT_EQ(CNoiseMaths::ToInt32(-1.9), -1);
    EXPECT_EQ(CNoiseMaths::ToInt32(2147483647.0), INT32_MAX);
    EXPECT_EQ(CNoiseMaths::ToInt32(-2147483648.0), INT32_MIN);
    // Both ends of the range are inclusive: 2147483647 and -2147483648 convert, one step beyond
    // either gives INT32_MIN, as do the infinities and NaN. A bare C++ cast of these values would
    // be undefined behaviour, so the conversion has to test the range first.
    for (double out : {2147483648.0, -2147483649.0, 3e9, -1e30, double(inf), -double(inf),
                       double(nan)})
        EXPECT_EQ(CNoiseMaths::ToInt32(out), INT32_MIN) << out;
    // Halves go away from zero on both sides: 0.5 becomes 1 and -2.5 becomes -3.
    EXPECT_EQ(CNoiseMaths::Round(0.5f), 1);
    EXPECT_EQ(CNoiseMaths::Round(-0.5f), -1);
    EXPECT_EQ(CNoiseMaths::Round(2.4f), 2);
    EXPECT_EQ(CNoiseMaths::Round(nan), INT32_MIN);
    EXPECT_EQ(CNoiseMaths::RoundD(-2.5), -3);
    // Truncation alone would put -0.5 into cell 0 together with 0.5; the index has to be -1 for
    // cells to keep their width across the origin.
    EXPECT_EQ(CNoiseMaths::FloorIndex(-0.5f), -1);
    EXPECT_EQ(CNoiseMaths::FloorIndex(-2.0f), -3); // one below for whole negatives
    EXPECT_EQ(CNoiseMaths::FloorIndex(2.0f), 2);
}

TEST(CNoisePatterns, EveryProcedureIsDefinedAnywhere)
{
    // Positions and periods that are not numbers, infinite or huge give
    // values in range, never undefined behaviour.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 3e38 is close to the largest float, so even doubling it overflows to infinity, while 1e9
    // stays finite but leaves the int32_t range once it is scaled by 3 or more.
    const float odd[] = {nan, inf, -inf, 3e38f, -3e38f, 1e9f, -1e9f, 0.0f, -0.0f};
    const CRandom rnd = Seeded(0xFFFFFFFFu, 0xFFFFFFFFu);
    CNoise::FillPerlinVectors();
    for (int type = 0; type < CNoise::NoiseCount; ++type)
    {
        const CNoise::TPatternProc plain = Proc(type);
        const CNoise::TTiledProc tiled = CNoise::NoiseProcTiled(CNoise::ENoiseType(type));
        for (float x : odd)
            for (float y : odd)
            {
                const long p = plain(x, y, rnd);
                ASSERT_TRUE(p >= 0 && p <= 65535) << type << " " << x << " " << y;
                // A zero period is a zero divisor, and 1e-3 makes the quotient huge, so the
                // seamless forms must cope with both before converting to integers.
                for (float period : {0.0f, nan, 1e-3f, 3e38f, -500.0f})
                    for (int32_t quadrant : {0, 3})
                    {
                        // The integer arguments sit at the ends of int32_t, where adding or
                        // subtracting one in signed arithmetic would already overflow.
                        const long t = tiled(x, quadrant, y, INT32_MAX, INT32_MIN, 0, x, y, period,
                                             period, INT32_MIN, rnd);
                        ASSERT_TRUE(t >= 0 && t <= 65535)
                            << type << " " << x << " " << y << " " << period;
                    }
            }
    }
    // Values outside the range of real types give a null pointer, so a caller has to check the
    // result before calling through it.
    EXPECT_EQ(CNoise::NoiseProcTiled(CNoise::NoNoise), nullptr);
    EXPECT_EQ(CNoise::NoiseProcTiled(CNoise::NoiseCount), nullptr);
}

TEST(CNoisePatterns, RendersAreDefinedForDegenerateSettings)
{
    CImage16 image(9, 7);
    for (int type = 0; type < CNoise::NoiseCount; ++type)
        for (float scale : {-0.00005f, 0.0f, 1e30f})
            for (float zoom : {0.0f, 1.0f})
            {
                CNoise noise;
                noise.SetNoiseType(CNoise::ENoiseType(type));
                noise.m_rScaleH = noise.m_rScaleV = scale;
                CImNav16 nav(&image);
                // Only the result code is compared; which levels a degenerate scale or zoom paints
                // is left open.
                EXPECT_EQ(noise.Render(&nav, zoom, 9, 7, 0, 0, 0), 0);
                EXPECT_EQ(noise.RenderTiled(&nav, zoom, 9, 7, 0, 0, 0), 0);
                // An empty area is a success, not an error, and must not lead to a division by the
                // zero width or height.
                EXPECT_EQ(noise.RenderTiled(&nav, zoom, 0, 0, 0, 0, 0), 0);
            }
}

TEST(CNoisePatterns, PerlinLatticePointsAreMidGreyWhateverTheSeed)
{
    // 204 x a whole multiple of 32768.
    const float step = 32768.0f / 204.0f;
    for (uint32_t s : {0u, 1u, 0xDEADBEEFu})
    {
        const CRandom rnd = Seeded(s);
        // At a lattice point of gradient noise the offset to that corner is zero, so its vector
        // contributes nothing whichever one the seed picks. The vector table is therefore not
        // filled here. Negative indices check that the lattice continues across the origin.
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                ASSERT_EQ(CNoise::PerlinNoise(float(i) * step, float(j) * step, rnd), 32767)
                    << s << " " << i << " " << j;
    }
}

TEST(CNoisePatterns, PerlinVectorsComeFromTheMutationGenerator)
{
    CNoise::FillPerlinVectors();
    // The table is rebuilt from the same fixed seed words, one draw per entry, so a draw added or
    // skipped would shift all later entries.
    CRandom r(10000, 0);
    for (int k = 0; k < 4096; ++k)
    {
        const uint32_t d = r.Next();
        // The low 28 bits of the mixed word, times 2^-28, give a fraction of a full turn:
        // 0x08000000 gives 0.5, an angle of pi and a vector near (0, -32767). The products are
        // taken in float before widening, because double products would round differently and
        // could move an entry by one.
        const double angle = double(float((d ^ (d << 16)) & 0x0FFFFFFF) * 3.7252903e-9f * 6.2831855f);
        const double x = std::sin(angle) * 32767.0, y = std::cos(angle) * 32767.0;
        ASSERT_EQ(CNoise::m_ptPerlinVector[k].x, int32_t(x > 0 ? x + 0.5 : x - 0.5)) << k;
        ASSERT_EQ(CNoise::m_ptPerlinVector[k].y, int32_t(y > 0 ? y + 0.5 : y - 0.5)) << k;
    }
}

TEST(CNoisePatterns, EveryTypeStaysIn16BitsAndSeedFreeTypesIgnoreTheSeed)
{
    CNoise::FillPerlinVectors();
    // The list is checked in both directions: a type in it must never differ between the two
    // seeds, and a type missing from it must differ somewhere. A new type that ignores the seed
    // has to be added here.
    const std::set<int> seedFree = {CNoise::NoiseCheckers, CNoise::NoisePyramids,
                                    CNoise::NoiseCircularWave, CNoise::NoiseSineWave,
                                    CNoise::NoiseBricks};
    for (int type = 0; type < CNoise::NoiseCount; ++type)
    {
        const CNoise::TPatternProc proc = Proc(type);
        ASSERT_NE(proc, nullptr) << type;
        bool differs = false;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
            {
                // Around the origin and far from it, negative positions included.
                const float x = float(i - 20) * 37.3f + (i % 2 ? 0.0f : 10000.0f);
                const float y = float(j - 20) * 41.7f;
                long a, b;
                {
                    const CRandom rnd = Seeded(17, 5);
                    a = proc(x, y, rnd);
                }
                {
                    // Only the first word changes, so a difference between a and b can come from
                    // nothing else.
                    const CRandom rnd = Seeded(4242, 5);
                    b = proc(x, y, rnd);
                }
                ASSERT_GE(a, 0) << type;
                ASSERT_LE(a, 65535) << type;
                differs = differs || a != b;
            }
        EXPECT_EQ(differs, seedFree.count(type) == 0) << type;
    }
}

TEST(CNoisePatterns, TurbulenceFoldsTheCloudAboutMidGrey)
{
    // The fold as the pattern defines it, on the cloud it folds.
    auto fold = [](long c) {
        // For example, 40000 gives 80000 - 65536 = 14464 and 20000 gives 65535 - 40000 = 25535.
        // The cloud can exceed 16 bits, hence the masks: 65536 folds to 0.
        return (c >= 32768 && c <= 65536) ? (2 * c - 65536) & 0xFFFF : (65535 - 2 * c) & 0xFFFF;
    };
    EXPECT_EQ(fold(32768), 0);
    EXPECT_EQ(fold(32767), 1);
    EXPECT_EQ(fold(65536), 0);
    const CRandom rnd = Seeded(99);
    bool wrapped = false;
    for (int i = 0; i < 400; ++i)
    {
        const float x = float(i) * 3.1f, y = float(i % 37) * 7.7f;
        // This must round exactly as the procedures do, since one step of X or Y may change the
        // cloud. Adding 0.5 and truncating rounds correctly here because no sampled position is
        // negative.
        const int32_t X = int32_t(5024.0f * x + 0.5f), Y = int32_t(5024.0f * y + 0.5f);
        const long c = rnd.SCloud16(X, Y);
        wrapped = wrapped || c > 65535;
        ASSERT_EQ(CNoise::TurbulenceNoise(x, y, rnd), fold(c)) << x << ", " << y;
        // The plain cloud keeps its low 16 bits, so a sum of 65540 wraps to 4 instead of stopping
        // at white.
        ASSERT_EQ(CNoise::CloudNoise(x, y, rnd), c & 0xFFFF);
    }
}

TEST(CNoisePatterns, CirclesAndBallsAtCentresAndCorners)
{
    const CRandom rnd = Seeded(7);
    // 480 x = 0x17FFF: the centre of cell 1 (fraction 0x7FFF).
    const float centre = float(0x17FFF) / 480.0f;
    // The cell index is the part above the low 16 bits, 0x17FFF >> 16 = 1 on both axes, and the
    // last argument repeats the generator's first word.
    const long level = long(CLattice::V(1, 1, 7));
    EXPECT_EQ(CNoise::Circles(centre, centre, rnd), level);
    EXPECT_EQ(CNoise::Balls(centre, centre, rnd), level);
    // 480 x = 0x20000: a corner.
    const float corner = float(0x20000) / 480.0f;
    EXPECT_EQ(CNoise::Circles(corner, corner, rnd), 0);
    EXPECT_EQ(CNoise::Balls(corner, corner, rnd), 0);
    // Fraction 0xFFFF on both axes: dx = dy = 0x8000 and dx² + dy² is 2^31,
    // outside the disc (not a 32-bit sum that wrapped negative).
    const float edge = float(0x1FFFF) / 480.0f;
    EXPECT_EQ(CNoise::Circles(edge, edge, rnd), 0);
    EXPECT_EQ(CNoise::Balls(edge, edge, rnd), 0);
}

TEST(CNoisePatterns, LogSpiralsAtACellCentre)
{
    // x / 230.5 = 0.5 exactly: the centre of cell 0, where the logarithm is
    // infinite.
    for (uint32_t s = 0; s < 8; ++s)
    {
        const CRandom rnd = Seeded(s);
        const uint32_t e = CLattice::V(0, 0, s);
        // The low bit of the cell's value decides at which end the infinity is clamped: odd gives
        // 0, even gives 65535.
        EXPECT_EQ(CNoise::LogSpirals(115.25f, 115.25f, rnd), (e & 1) ? 0 : 65535) << s;
    }
}

TEST(CNoisePatterns, ZebresqueStaysBelowHalf)
{
    const CRandom rnd = Seeded(3);
    long top = 0;
    for (int i = 0; i < 300; ++i)
        for (int j = 0; j < 30; ++j)
            top = std::max(top, CNoise::Zebresque(float(i) * 1.37f, float(j) * 13.1f, rnd));
    EXPECT_LE(top, 32764);
    // The lower bound keeps a procedure that returns a constant 0 from passing.
    EXPECT_GT(top, 20000);
}

TEST(CNoisePatterns, FacetsFollowTheirHelper)
{
    const CRandom rnd = Seeded(11);
    int saturated = 0;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
        {
            const float x = float(i) * 9.1f, y = float(j) * 8.3f;
            const long f = CNoise::FacetedHelper(x, y, rnd);
            ASSERT_GE(f, 0);
            const long facets = CNoise::Facets(x, y, rnd);
            // The inner cast to float matters: above 2^24 it rounds f, and the root has to be
            // taken of that rounded value to match. The cap is reached once the root passes 65535
            // / 6, about 10922.
            ASSERT_EQ(facets, std::min<long>(long(std::sqrt(double(float(f))) * 6.0), 65535));
            // 0x4000000 >> 10 is 65536, the first index that no longer fits 16 bits, so the curve
            // S is consulted only below this limit.
            if (f >= 0x4000000)
            {
                ++saturated;
                ASSERT_EQ(CNoise::SmoothFacets(x, y, rnd), 65535);
            }
            else
                ASSERT_EQ(CNoise::SmoothFacets(x, y, rnd), long(CLattice::S(uint32_t(f >> 10))));
        }
    // Without a saturated sample the branch above would go untested.
    EXPECT_GT(saturated, 0);
}

TEST(CNoisePatterns, DendriteInsideAndOutside)
{
    // 0 escapes nowhere under z² + i (it cycles through i, -1 + i, -i).
    EXPECT_EQ(CNoise::Dendrite(0.0f, 0.0f, 0.5f, 4.0f), 1.0f);
    // Outside the circle of radius 2 before any step.
    EXPECT_EQ(CNoise::Dendrite(3.0f, 0.0f, 0.5f, 1.0f), 0.0f);
    EXPECT_EQ(CNoise::Dendrite(0.0f, 2.5f, 0.0f, 1.0f), 0.0f);
    // A point that escapes late is shaded between 0 and 1.
    bool between = false;
    // Moves right in steps of 0.01 and stops at the first partly shaded point, so the range checks
    // cover only the points visited.
    for (int i = 0; i < 200 && !between; ++i)
    {
        const float v = CNoise::Dendrite(float(i) * 0.01f, 0.3f, 0.5f, 1.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        between = v > 0.0f && v < 1.0f;
    }
    EXPECT_TRUE(between);
}

TEST(CNoisePatterns, BombLimits)
{
    const CRandom rnd = Seeded(21);
    long tendril = 0;
    int rainMid = 0, caramelZero = 0;
    for (int i = 0; i < 120; ++i)
        for (int j = 0; j < 120; ++j)
        {
            const float x = float(i) * 11.3f, y = float(j) * 12.9f;
            tendril = std::max(tendril, CNoise::TendrilBomb(x, y, rnd));
            // The comparison is exact and adds 1 for each place left at the mid grey background.
            rainMid += CNoise::RainBomb(x, y, rnd) == 0x7FFF;
            caramelZero += CNoise::CaramelBomb(x, y, rnd) == 0;
        }
    EXPECT_LE(tendril, 33726);
    EXPECT_GT(tendril, 0);
    // Places reached by no drop sit at mid grey, places reached by no caramel
    // at 0.
    EXPECT_GT(rainMid, 0);
    EXPECT_GT(caramelZero, 0);
}

TEST(CNoisePatterns, SeamlessFormsAgreeWithPlainFormsAwayFromTheWrap)
{
    // With periods of many cells nothing wraps near the origin, so the
    // seamless forms compute what the plain forms do.
    struct
    {
        CNoise::TPatternProc plain;
        CNoise::TTiledProc tiled;
    } const pairs[] = {
        {&CNoise::Checkers, &CNoise::CheckersTiled},
        {&CNoise::Pyramids, &CNoise::PyramidsTiled},
        {&CNoise::Bricks, &CNoise::BricksTiled},
        {&CNoise::Bubbles, &CNoise::BubblesTiled},
        {&CNoise::SparseBubbles, &CNoise::SparseBubblesTiled},
        {&CNoise::Dimples, &CNoise::DimplesTiled},
        {&CNoise::Circles, &CNoise::CirclesTiled},
        {&CNoise::Balls, &CNoise::BallsTiled},
        {&CNoise::Spirals, &CNoise::SpiralsTiled},
        {&CNoise::LogSpirals, &CNoise::LogSpiralsTiled},
        {&CNoise::Voronoi, &CNoise::VoronoiTiled},
        {&CNoise::Facets, &CNoise::FacetsTiled},
        {&CNoise::SmoothFacets, &CNoise::SmoothFacetsTiled},
        {&CNoise::SoftObject, &CNoise::SoftObjectTiled},
        {&CNoise::CaramelBomb, &CNoise::CaramelBombTiled},
        {&CNoise::Corpuscles, &CNoise::CorpusclesTiled},
        {&CNoise::RainBomb, &CNoise::RainBombTiled},
    };
    const CRandom rnd = Seeded(31);
    // The samples reach 59 x 23.7 = 1398.3 at most, less than a hundredth of the period.
    const float period = 200000.0f;
    for (const auto& p : pairs)
        for (int i = 1; i < 60; ++i)
            for (int j = 1; j < 60; ++j)
            {
                const float x = float(i) * 23.7f, y = float(j) * 19.1f;
                // The levels must be identical, not merely close. Only x, y and the generator vary
                // or are shared with the plain call; the remaining arguments stay the same for
                // each pair.
                ASSERT_EQ(p.tiled(1.0f, 0, 0.0f, 0, 0, 1000000, x, y, period, period, 0, rnd),
                          p.plain(x, y, rnd))
                    << x << ", " << y;
            }
}
} // namespace
