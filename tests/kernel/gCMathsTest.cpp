/*
 * Checks the numeric helpers against an independent answer: the standard library, the same formula
 * written out in the test, or values worked out by hand. Results that must not change by a bit are
 * compared exactly, the others within a tolerance. Random inputs come from generators with fixed
 * seeds, so a failing run can be repeated. The sine and cosine tests share one table made on first
 * use, which is why the threaded test stands ahead of the suite that initialises it. The date
 * tests put their own clock in place of the real one for the length of a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <numeric>
#include <pthread.h>
#include <random>
#include <thread>
#include <vector>

#include "CHeadlessClockService.h"
#include "CMatrix2x2.h"
#include "CMatrix3x3.h"
#include "CScopedService.h"
#include "gCMaths.h"
#include "gCString.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace mathstest
{
constexpr double kPi = 3.14159265358979323846;

// Before the suite below makes the table: here threads are its first users.
TEST(SinCosTable, EveryEntryIsItsAnglesSineAndCosineWhicheverThreadsAskFirst)
{
    // Sized before the threads start and never resized while they run. Each thread writes only its
    // own element, so no lock is needed, and the joins below make the results visible here.
    std::vector<const SSinCos*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < seen.size(); ++k)
        threads.emplace_back([&seen, k] { seen[k] = SinCosLut(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const SSinCos* lut : seen)
        ASSERT_EQ(lut, seen[0]);
    // A further initialisation must keep the table where it is, since callers may still hold the
    // pointer they got earlier.
    InitSinCosLut();
    ASSERT_EQ(SinCosLut(), seen[0]);
    for (int i = 0; i < kSinCosLutSize; ++i)
    {
        // The angle is worked out in single precision and only then widened for the sine. Dividing
        // by 7999 puts the full turn at entry 7999. Bits are compared because == would accept -0.0
        // for 0.0.
        const float angle = float(i) * 6.2831855f / 7999.0f;
        ASSERT_EQ(std::bit_cast<uint32_t>(seen[0][i].rSin), std::bit_cast<uint32_t>(float(std::sin(double(angle)))))
            << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(seen[0][i].rCos), std::bit_cast<uint32_t>(float(std::cos(double(angle)))))
            << i;
    }
}

class LutSinCosTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of this suite, so the tests can read the table directly.
    static void SetUpTestSuite() { InitSinCosLut(); }
};

TEST_F(LutSinCosTest, TheTableCoversOneTurnInSteps)
{
    EXPECT_EQ(SinCosLut()[0].rSin, 0.0f);
    EXPECT_EQ(SinCosLut()[0].rCos, 1.0f);
    EXPECT_NEAR(SinCosLut()[7999].rSin, 0.0f, 1e-6);
    EXPECT_NEAR(SinCosLut()[7999].rCos, 1.0f, 1e-6);
    // Interpolation reads entry i + 1 as well. An angle that comes out at the full turn can have i
    // = 7999, so entry 8000 must exist and continue the curve.
    const float a = 8000.0f * 6.2831855f / 7999.0f; // one step beyond the turn
    EXPECT_EQ(SinCosLut()[8000].rSin, float(std::sin(double(a))));
}

TEST_F(LutSinCosTest, KnownAnglesAndAnyAngleWithinTheTablesPrecision)
{
    struct
    {
        double angle, sine, cosine;
    } cases[] = {
        {0, 0, 1},       {-kPi / 2, -1, 0}, {4 * kPi, 0, 1},
        {kPi / 2, 1, 0}, {kPi, 0, -1},      {-7 * kPi, 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "angle " << c.angle);
        // 9 lies outside the range of sine and cosine, so an output that was not written fails the
        // check.
        float s = 9, co = 9;
        LutSinCos(float(c.angle), s, co);
        EXPECT_NEAR(s, c.sine, 1e-4) << c.angle;
        EXPECT_NEAR(co, c.cosine, 1e-4) << c.angle;
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angles(-50.0f, 50.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float a = angles(random);
        float s, co;
        LutSinCos(a, s, co);
        // The table's 2π is single precision: allow for it at large angles.
        EXPECT_NEAR(s, std::sin(double(a)), 2e-5) << a;
        EXPECT_NEAR(co, std::cos(double(a)), 2e-5) << a;
    }
}

TEST_F(LutSinCosTest, FollowsTheTableLookupBitForBit)
{
    // The lookup as written down: fmod by single-precision 2π in double,
    // brought into one turn, scaled in single precision and interpolated.
    auto reference = [](float angle, float& s, float& c)
    {
        float h = float(std::fmod(double(angle), double(6.2831855f)));
        if (h < 0)
            h += 6.2831855f;
        if (h < 0)
            h += 6.2831855f;
        // 63992 is 8 × 7999 and 50.265484 is about 8 × 2π, so this scales one turn to 7999 steps.
        // A quarter turn gives about 1999.75: entry 1999 plus three quarters of the way to entry
        // 2000. Shortening the constants would change the rounding and with it the last bits.
        const float f = h * 63992.0f / 50.265484f;
        const int i = int(f);
        const float frac = f - float(i);
        s = SinCosLut()[i].rSin + (SinCosLut()[i + 1].rSin - SinCosLut()[i].rSin) * frac;
        c = SinCosLut()[i].rCos + (SinCosLut()[i + 1].rCos - SinCosLut()[i].rCos) * frac;
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angles(-30.0f, 30.0f);
    // These sit at the seams of the turn. For -1e-30 the added 2π swallows the tiny value, so h
    // becomes 6.2831855 itself, which fmod alone never returns, and the lookup lands at the very
    // end of the table.
    std::vector<float> cases{0.0f,        6.2831850f, -6.2831850f, 6.2831855f,
                             -6.2831855f, -1e-30f,    1e-30f,      3.1415927f};
    for (int i = 0; i < 5000; ++i)
        cases.push_back(angles(random));
    for (float a : cases)
    {
        SCOPED_TRACE(::testing::Message() << "angle " << a);
        float s, c, rs, rc;
        LutSinCos(a, s, c);
        reference(a, rs, rc);
        // Exact equality on purpose: a different order of the same operations in LutSinCos could
        // already fail here.
        ASSERT_EQ(s, rs) << a;
        ASSERT_EQ(c, rc) << a;
    }
}

TEST_F(LutSinCosTest, AnAngleThatIsNotANumberReadsInsideTheTable)
{
    // The remainder of an infinity is NaN too, so the three inputs meet in one case. Converting
    // NaN to an integer is undefined, so it must not become an index unchecked. The expected 0 and
    // 1 are the values of entry 0.
    for (float a : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
    {
        float s = 9, co = 9;
        LutSinCos(a, s, co);
        EXPECT_EQ(s, 0.0f);
        EXPECT_EQ(co, 1.0f);
    }
}

TEST(gCMathsRounding, RoundsHalvesAwayFromZeroAsTheLibraryDoes)
{
    // The cases where a naive floor(v + 0.5) goes wrong sit next to the halves.
    const double below = std::nextafter(0.5, 0.0);
    const double cases[] = {0.0,   -0.0,         0.5,          -0.5,          1.5,   -1.5,
                            2.5,   -2.5,         below,        -below,        0.49999999999999994,
                            4503599627370495.5, -4503599627370495.5, 9007199254740993.0,
                            1e15 + 0.5, -1e15 - 0.5, 123456.49999999999, 7.0, -7.0,
                            // No integer names these: the library's answer, without undefined behaviour.
                            std::nan(""), HUGE_VAL, -HUGE_VAL, 1e30, -1e30, 9.3e18};
    for (double v : cases)
    {
        EXPECT_EQ(RoundToLong(v), std::lround(v)) << v;
        EXPECT_EQ(RoundFloatToLong(float(v)), std::lround(float(v))) << v;
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-70000.0, 70000.0);
    for (int i = 0; i < 200000; ++i)
    {
        const double v = spread(random);
        // For v = -3.2 this is -4 + 0.5 = -3.5, which has to go to -4, away from zero, and not to
        // -3.
        const double half = std::floor(v) + 0.5; // exact halves as well as arbitrary values
        ASSERT_EQ(RoundToLong(v), std::lround(v)) << v;
        ASSERT_EQ(RoundToLong(half), std::lround(half)) << half;
    }
}

TEST(gCMathsRounding, FloatsRoundAsTheirDoubles)
{
    const float below = std::nextafter(0.5f, 0.0f);
    // 8388607.5 is the largest float that still has a half; from 2^23 upwards floats are whole
    // numbers. Each float converts to double exactly, so the double version is a fair reference.
    const float cases[] = {0.0f,    -0.0f,    0.5f,       -0.5f,       1.5f,        -2.5f,     below,
                           -below,  8388607.5f, -8388607.5f, 16777217.0f, 4194303.5f, 1.0e15f, -3.0e17f,
                           // Where a half added in double precision is no longer exact.
                           1.0e-30f, -1.0e-30f, 1.4e-45f, 4503599627370496.0f, -6755399441055744.0f,
                           9007199254740992.0f};
    for (float v : cases)
        EXPECT_EQ(RoundFloatToLong(v), RoundToLong(double(v))) << v;
    // Every float bit pattern of a range of magnitudes, halves among them.
    std::mt19937 random(11);
    for (int i = 0; i < 400000; ++i)
    {
        uint32_t bits = random();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // NaN and infinities have no integer, and a 64-bit long ends near 9.22e18, so larger
        // magnitudes are left out.
        if (!std::isfinite(v) || std::fabs(v) >= 9.0e18f)
            continue;
        // For large v the sum rounds back to a whole number, so real halves come from the smaller
        // magnitudes.
        const float half = std::floor(v) + 0.5f;
        ASSERT_EQ(RoundFloatToLong(v), RoundToLong(double(v))) << v;
        ASSERT_EQ(RoundFloatToLong(half), RoundToLong(double(half))) << half;
    }
}

TEST(gCMathsLines, SegmentsCrossTouchOrMiss)
{
    // The answer for no single crossing point. Overlapping collinear segments give it as well,
    // although they share many points, so callers cannot read it as proof that the segments are
    // apart.
    const gCRPoint none(-1e7f, -1e7f);
    // The last two misses differ. In the fifth case the x ranges 0 to 4 and 6 to 10 do not overlap
    // at all. In the sixth they do, but the lines meet at (5, 5) and b only spans x from 6 to 10.
    struct
    {
        gCRPoint a1, a2, b1, b2, expected;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 5}},  // crossing
        {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 0}}, // touching at an end
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, none},      // parallel
        {{0, 0}, {10, 0}, {2, 0}, {8, 0}, none},       // collinear
        {{0, 0}, {4, 4}, {6, 0}, {10, -4}, none},      // ranges apart
        {{0, 0}, {10, 10}, {10, 0}, {6, 4}, none},     // lines cross outside b
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineSegmentIntersection(c.a1, c.a2, c.b1, c.b2), c.expected)
            << c.b1.x << "," << c.b1.y;

    // The result is the x at which the line reaches the given y. From (2, 1) to (6, 9) x grows by
    // 0.5 per unit of y, so y = 5 gives 2 + 4 × 0.5 = 4. At y = 10 the segment has ended and the
    // first form gives -1e7, while the extrapolating one goes on to 6.5.
    EXPECT_FLOAT_EQ(YIntersection({2, 1}, {6, 9}, 1), 2); // an end point's y
    EXPECT_FLOAT_EQ(YIntersection({2, 1}, {6, 9}, 5), 4);
    EXPECT_FLOAT_EQ(YIntersection({2, 1}, {6, 9}, 10), -1e7f);
    EXPECT_FLOAT_EQ(YIntersection({2, 1}, {6, 1}, 1), -1e7f); // horizontal
    EXPECT_FLOAT_EQ(YIntersectionExtrapolate({2, 1}, {6, 9}, 10), 6.5f);
    EXPECT_FLOAT_EQ(YIntersectionExtrapolate({2, 1}, {6, 1}, 1), -1e7f);
}

TEST(gCMathsLines, DistancesToLinesAndSegmentsAreSigned)
{
    const gCRPoint p1(0, 0), p2(10, 0);
    // Below the line (y grows downwards) is to the right of the direction.
    EXPECT_FLOAT_EQ(DistanceToLine(p1, p2, {5, 3}), -3);
    // The two functions use opposite signs for the same side: -3 above, 3 here. Replacing one by
    // the other means flipping the sign.
    EXPECT_FLOAT_EQ(DistanceToLineSegment(p1, p2, {5, 3}), 3);
    EXPECT_FLOAT_EQ(DistanceToLine(p1, p2, {5, -3}), 3);
    EXPECT_FLOAT_EQ(DistanceToLineSegment(p1, p2, {5, -3}), -3);
    // Beyond an end: the distance to the nearer end, signed.
    EXPECT_FLOAT_EQ(DistanceToLineSegment(p1, p2, {13, 4}), 5);
    // The nearer end is (0, 0), 3 across and 4 up from the point, hence 5; the point lies above
    // the line, hence the minus.
    EXPECT_FLOAT_EQ(DistanceToLineSegment(p1, p2, {-3, -4}), -5);
    EXPECT_FLOAT_EQ(DistanceToLine(p1, p2, {13, 4}), -4); // the whole line
    // A line of one point.
    EXPECT_FLOAT_EQ(DistanceToLine(p1, p1, {3, 4}), 5);
    // Without a direction there is no side, so both functions give the plain distance, positive.
    EXPECT_FLOAT_EQ(DistanceToLineSegment(p1, p1, {3, 4}), 5);
}

TEST(gCMathsLines, CircleThroughThreePoints)
{
    gCRPoint centre(-9, -9);
    float radius = -1;
    // The corner at (0, 0) is a right angle, so the centre is the middle of the opposite side, (1,
    // 1), and the radius is √2.
    CircleFromThreePoints({0, 0}, {2, 0}, {0, 2}, centre, radius);
    EXPECT_FLOAT_EQ(centre.x, 1);
    EXPECT_FLOAT_EQ(centre.y, 1);
    EXPECT_FLOAT_EQ(radius, std::sqrt(2.0f));

    centre = gCRPoint(-9, -9);
    // Three points on one line have no circle. Radius 0 is the only sign of that, so a caller has
    // to test it before using the centre.
    CircleFromThreePoints({0, 0}, {1, 1}, {2, 2}, centre, radius);
    EXPECT_EQ(radius, 0);
    EXPECT_EQ(centre, gCRPoint(-9, -9)); // left as it was
}

TEST(gCMathsCurves, OvershootRisesPastOneDipsAndSettles)
{
    EXPECT_FLOAT_EQ(Overshoot(0, 0.75f), 0);
    // The climb to the peak of 1.075 takes the first 0.8 of the range, so 0.4 is half way up. At
    // 0.92, half way through the rest, the curve is below 1 at 0.9625, and it ends at exactly 1.
    EXPECT_FLOAT_EQ(Overshoot(0.4f, 0.75f), 1.075f * 0.5f);
    EXPECT_FLOAT_EQ(Overshoot(0.8f, 0.75f), 1.075f);
    EXPECT_FLOAT_EQ(Overshoot(0.92f, 0.75f), 0.9625f);
    EXPECT_FLOAT_EQ(Overshoot(1, 0.75f), 1);
    // No amount: the plain smooth curve stretched over 0.8.
    EXPECT_FLOAT_EQ(Overshoot(0.5f, 0), 0.68359375f);
}

TEST(gCMathsPixels, BlerpBlendsEachChannelWithRoundedSteps)
{
    const uint32_t a = 0x10203040, b = 0xF0E0D0C0, c = 0x00FF00FF, d = 0xFF00FF00;
    EXPECT_EQ(Blerp(a, b, c, d, 0, 0), a);
    EXPECT_EQ(Blerp(a, b, c, d, 256, 256), d);
    // Fixes the order of the arguments: the first weight moves from a to b, the second from a to
    // c. A weight of 256 means entirely the far pixel, so the full range is 0 to 256.
    EXPECT_EQ(Blerp(a, b, c, d, 256, 0), b);
    EXPECT_EQ(Blerp(a, b, c, d, 0, 256), c);
    // 0 towards 255 by 128/256: (255 × 128 + 127) >> 8 = 127; 255 towards 0: 128.
    EXPECT_EQ(Blerp(0x00FF00FF, 0xFF00FF00, 0x00FF00FF, 0xFF00FF00, 128, 0), 0x7F807F80u);
}

TEST(gCMathsPixels, SafeBlerpKeepsTransparentPixelsFromDarkening)
{
    const uint32_t clear = 0x00000000, red = 0xFFFF0000;
    // Only the top left weighs, and it is transparent.
    EXPECT_EQ(SafeBlerp(clear, 0x80102030, 0x40FFFFFF, red, 0, 0), 0u);
    EXPECT_EQ(SafeBlerp(clear, clear, clear, clear, 100, 100), 0u);
    // Equal alphas: the plain blend.
    EXPECT_EQ(SafeBlerp(0x80102030, 0x80405060, 0x80708090, 0x80A0B0C0, 77, 200),
              Blerp(0x80102030, 0x80405060, 0x80708090, 0x80A0B0C0, 77, 200));
    // Half way from red to transparent black: half alpha, still full red.
    EXPECT_EQ(SafeBlerp(red, clear, red, clear, 128, 0), 0x7FFF0000u);
    // The little red left at these weights comes to an alpha of 0, and then the colour has to be 0
    // too.
    EXPECT_EQ(SafeBlerp(red, clear, red, clear, 255, 255), 0u);
    // Mixed alphas weight the colours: 3/4 of the weight is white.
    const uint32_t p = SafeBlerp(0xFFFFFFFF, 0x55000000, 0xFFFFFFFF, 0x55000000, 128, 0);
    // Alpha is the plain middle of 255 and 85, which is 170 or 0xAA. The colours weigh 255 to 85,
    // or 3 to 1, so white over black gives 255 × 3/4 = 191.25, stored as 0xBF.
    EXPECT_EQ(p >> 24, 0xAAu);
    EXPECT_EQ((p >> 16) & 0xFF, 0xBFu);
}

// The inline form gives the out-of-line one's bytes: random pixels whose
// alphas are drawn from a few values, so that equal, zero and mixed alphas
// all come up, at every weight including both ends.
TEST(gCMathsPixels, SafeBlerpInlineGivesSafeBlerpsBytes)
{
    std::mt19937 random(11);
    const uint32_t alphas[] = {0, 1, 2, 127, 128, 254, 255};
    auto pixel = [&]
    {
        const uint32_t a = random() % 3 == 0 ? random() & 0xFF : alphas[random() % std::size(alphas)];
        return a << 24 | (random() & 0xFFFFFF);
    };
    for (int i = 0; i < 400000; ++i)
    {
        // One round in five repeats the first pixel as its neighbour, a match that independent
        // random pixels would hardly ever produce.
        const uint32_t p00 = pixel(), p10 = i % 5 == 0 ? p00 : pixel(), p01 = pixel(), p11 = pixel();
        // Each seventh round forces an end of the range, by turns 0 and 255: i = 7 gives 255, i =
        // 14 gives 0. The other rounds draw from 0 to 255.
        const uint32_t fx = i % 7 == 0 ? (i / 7) % 2 * 255 : random() % 256, fy = random() % 256;
        ASSERT_EQ(SafeBlerpInline(p00, p10, p01, p11, fx, fy), SafeBlerp(p00, p10, p01, p11, fx, fy))
            << std::hex << p00 << " " << p10 << " " << p01 << " " << p11 << std::dec << " " << fx << " " << fy;
    }
}

TEST(gCMathsPixels, SafeBlerp64TakesPartnersInPlaceOfTransparentPixels)
{
    // Four channels of 16 bits with alpha at the top; the weights run to 65535, so 32768 is half
    // way. Between 0xFFFF and 0x8000 the middle is 0xBFFF and a half, which rounds to 0xC000.
    const uint64_t white = 0xFFFFFFFFFFFFFFFFull, grey = 0xFFFF800080008000ull;
    const uint64_t clear = 0x0000123412341234ull; // transparent with stray colour bits
    EXPECT_EQ(SafeBlerp64(clear, clear, clear, clear, 100, 100), 0u);
    EXPECT_EQ(SafeBlerp64(white, grey, white, grey, 0, 0), white);
    EXPECT_EQ(SafeBlerp64(white, grey, white, grey, 32768, 0), 0xFFFFC000C000C000ull);
    // A transparent pixel takes its row partner's value, not its own colour.
    EXPECT_EQ(SafeBlerp64(clear, grey, white, white, 0, 0), grey);
    // A transparent row takes the other row's values.
    EXPECT_EQ(SafeBlerp64(clear, clear, grey, white, 0, 0), grey);
    // The transparent lower row takes the values of the upper one, so both rows are equal and the
    // vertical weight stops mattering. That is why the right side may use 0 for it.
    EXPECT_EQ(SafeBlerp64(grey, white, clear, clear, 65535, 65535),
              SafeBlerp64(grey, white, grey, white, 65535, 0));
}

long CompareInts(const void* a, const void* b, uint64_t data)
{
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    const long order = x < y ? -1 : x > y ? 1 : 0;
    return data ? -order : order; // the caller's data reverses the order
}

// Gets the record size through the caller's data. For records of equal length memcmp orders bytes
// as the comparison of unsigned char vectors does, so std::sort below gives a valid reference.
long CompareBytesOfRecord(const void* a, const void* b, uint64_t size)
{
    return long(std::memcmp(a, b, size_t(size)));
}

// The sort passes the address of an element, and the element is itself a pointer, hence the two
// dereferences.
long ComparePointed(const void* a, const void* b, uint64_t)
{
    const int x = **static_cast<const int*const*>(a), y = **static_cast<const int*const*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

TEST(QuickSort, SortsElementsOfAnySizeWithTheCallersData)
{
    std::mt19937 random(3);
    // Sizes such as 3 and 100 catch a swap that only works for whole machine words; counts 0 and 1
    // leave nothing to swap.
    for (long size : {1L, 3L, 4L, 12L, 100L})
    {
        for (long count : {0L, 1L, 2L, 7L, 500L})
        {
            std::vector<unsigned char> bytes(size_t(size * count));
            for (auto& byte : bytes)
                byte = static_cast<unsigned char>(random() % 4); // many equal records
            std::vector<std::vector<unsigned char>> expected;
            for (long i = 0; i < count; ++i)
                expected.emplace_back(bytes.begin() + i * size, bytes.begin() + (i + 1) * size);
            std::sort(expected.begin(), expected.end());
            QuickSort(bytes.data(), count, size, &CompareBytesOfRecord, uint64_t(size));
            for (long i = 0; i < count; ++i)
                EXPECT_TRUE(std::equal(expected[size_t(i)].begin(), expected[size_t(i)].end(),
                                       bytes.begin() + i * size))
                    << "size " << size << " count " << count << " record " << i;
        }
    }
    std::vector<int> numbers(300);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), random);
    // The data of 1 turns the comparison round, so the result descends and is checked from the
    // back.
    QuickSort(numbers.data(), long(numbers.size()), long(sizeof(int)), &CompareInts, 1);
    EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend()));
}

TEST(QuickSort, SortsPointersByWhatTheyPointTo)
{
    int values[] = {5, -2, 9, 0, 5, 3};
    std::vector<int*> pointers;
    for (int& v : values)
        pointers.push_back(&v);
    QuickSort(pointers.data(), long(pointers.size()), &ComparePointed, 0);
    std::vector<int> seen;
    for (int* p : pointers)
        seen.push_back(*p);
    EXPECT_EQ(seen, (std::vector<int>{-2, 0, 3, 5, 5, 9}));
    // The sized form with the size of a pointer is the same sort.
    std::reverse(pointers.begin(), pointers.end());
    QuickSort(pointers.data(), long(pointers.size()), long(sizeof(int*)), &ComparePointed, 0);
    EXPECT_EQ(*pointers.front(), -2);
    EXPECT_EQ(*pointers.back(), 9);
    QuickSort(nullptr, 0, &ComparePointed, 0); // nothing to sort
}

TEST(QuickSort, ManyEqualElementsSortOnASmallStack)
{
    // Equal elements all go to the pivot's left. Were that side sorted by
    // recursion, 20000 equal elements would nest 20000 calls deep and overflow
    // the small stack of a worker thread.
    std::vector<int> same(20000, 42);
    // Plain pthreads, because std::thread offers no way to choose the stack size.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Spread over 20000 nested calls, 256 KiB would leave about 13 bytes for each, far less than a
    // stack frame.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    auto sort = [](void* data) -> void*
    {
        auto* v = static_cast<std::vector<int>*>(data);
        QuickSort(v->data(), long(v->size()), long(sizeof(int)), &CompareInts, 0);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, sort, &same), 0);
    // The worker sorts a local vector of this test, so it must have finished before the test goes
    // on to read it or returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(std::all_of(same.begin(), same.end(), [](int v) { return v == 42; }));
}

TEST(GenerateUUID, GivesFreshVersionFourIds)
{
    unsigned char a[16], b[16];
    GenerateUUID(a);
    GenerateUUID(b);
    EXPECT_NE(std::memcmp(a, b, 16), 0);
    // The upper half of byte 6 holds the version, 4. The top two bits of byte 8 hold the variant,
    // binary 10, which reads as 2 after the shift.
    for (const unsigned char* id : {a, b})
    {
        EXPECT_EQ(id[6] >> 4, 4);
        EXPECT_EQ(id[8] >> 6, 2);
    }
    // Passes by returning: a null destination must not be written to.
    GenerateUUID(nullptr);
}

class DaysSinceTest : public ::testing::Test
{
protected:
    // Months count from 0 as in std::tm, so 11 is December. mktime reads the fields in the local
    // time zone, and noon leaves twelve hours to either side before the day changes.
    static int64_t LocalNoon(int year, int month, int day)
    {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month;
        t.tm_mday = day;
        t.tm_hour = 12;
        t.tm_isdst = 0;
        return int64_t(std::mktime(&t));
    }
    // Declared before m_Install, so the clock outlives its installation.
    CHeadlessClockService clock;

private:
    CScopedService<CClockService> m_Install{&clock};
};

TEST_F(DaysSinceTest, CountsWholeDaysFromNoonOfABuildDate)
{
    const int64_t noon = LocalNoon(2024, 0, 5);
    // The difference in days is rounded, with halves away from zero: 10.5 days give 11, one second
    // less gives 10, and -3.5 days give -4.
    struct
    {
        int64_t now;
        long days;
    } cases[] = {
        {noon, 0},
        {noon + 10 * 86400, 10},
        {noon + 10 * 86400 + 43200, 11}, // half a day rounds away from zero
        {noon + 10 * 86400 + 43199, 10},
        {noon - 3 * 86400 - 43200, -4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "now " << c.now);
        clock.SetCalendarSeconds(c.now);
        // The form of the compiler's __DATE__, which pads a day of one digit with a space, hence
        // the two spaces.
        EXPECT_EQ(DaysSince(gCString(u"Jan  5 2024")), c.days) << c.now - noon;
    }
    // The last month and a step into the next year: one day after December 31 must still be 1.
    clock.SetCalendarSeconds(LocalNoon(2024, 11, 31) + 86400);
    EXPECT_EQ(DaysSince(gCString(u"Dec 31 2024")), 1);
}

TEST_F(DaysSinceTest, AnythingButABuildDateIsZero)
{
    // Years after the dates in the texts, so one that was parsed by mistake would give a large
    // count and not 0.
    clock.SetCalendarSeconds(LocalNoon(2030, 0, 1));
    for (const char16_t* text : {u"", u"Jan  5 202", u"jan  5 2024", u"Foo 05 2024", u"January 5"})
        EXPECT_EQ(DaysSince(gCString(text)), 0) << std::u16string(text).size();
}

TEST(CMatrix2x2, InvertsOrReportsASingularMatrix)
{
    // The determinant is 1 × 4 - 2 × 2 = 0. A failed inversion returns nonzero and leaves the
    // matrix as it was.
    CMatrix2x2 singular(1, 2, 2, 4);
    EXPECT_EQ(singular.Invert(), 6);
    EXPECT_EQ(singular, CMatrix2x2(1, 2, 2, 4));

    // The determinant is 4 × 6 - 7 × 2 = 10, so the inverse is (6, -7, -2, 4) divided by 10.
    CMatrix2x2 m(4, 7, 2, 6);
    ASSERT_EQ(m.Invert(), 0);
    EXPECT_FLOAT_EQ(m.m00, 0.6f);
    EXPECT_FLOAT_EQ(m.m01, -0.7f);
    EXPECT_FLOAT_EQ(m.m10, -0.2f);
    EXPECT_FLOAT_EQ(m.m11, 0.4f);
}

TEST(CMatrix3x3, InvertsWithPivotingOrReportsASingularMatrix)
{
    // A zero on the diagonal needs a row swap.
    CMatrix3x3 m;
    const float rows[3][3] = {{0, 2, 1}, {1, 1, 0}, {3, 0, 1}};
    std::memcpy(m.m, rows, sizeof rows);
    // Invert overwrites the matrix in place, so the product check below needs this copy.
    const CMatrix3x3 original = m;
    ASSERT_EQ(m.Invert(), 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // One entry of original times inverse, which has to be the identity: 1 on the diagonal
            // and 0 elsewhere, up to rounding.
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += original.m[r][k] * m.m[k][c];
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5) << r << "," << c;
        }

    CMatrix3x3 singular;
    // The second row is twice the first, so elimination turns it into zeros and finds no pivot.
    const float flat[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 1, 1}};
    std::memcpy(singular.m, flat, sizeof flat);
    // The failure only shows after elimination has begun, so this copy proves that no
    // half-finished step reaches the caller's matrix.
    const CMatrix3x3 before = singular;
    EXPECT_EQ(singular.Invert(), 6);
    EXPECT_EQ(singular, before);
}
} // namespace mathstest
