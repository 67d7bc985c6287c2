#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "SpanCoverage.h"

namespace
{
// A stretch of a row's cells covered at once, in the wide lanes or not, is
// covered as each cell alone: a ramp on either side, on both or on none,
// its end before, inside or past the stretch, slopes steep and shallow,
// origins near and far, and origins and slopes that are infinite or no
// number, or whose products run past what a long holds, all of which the
// lanes hold before they round them.
TEST(SpanCoverageTest, StretchesCoverWhatEachCellCovers)
{
    std::mt19937 random(20261220);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto whole = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f, 1.0e16f, 3.6e15f};
    const bool wide = CToolBase::m_fWideLanes;
    long partial = 0;
    for (int round = 0; round < 6000; ++round)
    {
        SpanCoverage::SSpan s;
        const int32_t x = whole(0, 5000), count = whole(1, 136);
        s.left.m_fRamp = round % 4 != 0;
        s.right.m_fRamp = round % 3 != 0;
        s.leftOrigin = float(x) + uniform(-30.0f, 40.0f);
        s.rightOrigin = float(x + count) + uniform(-40.0f, 30.0f);
        s.left.m_rSlope = round % 5 == 0 ? uniform(1.0f, 3000.0f) : uniform(0.0005f, 1.0f);
        s.right.m_rSlope = round % 7 == 0 ? uniform(1.0f, 3000.0f) : uniform(0.0005f, 1.0f);
        s.leftRampEnd = x + whole(-10, 150);
        s.rightRampStart = x + whole(-10, 150);
        if (round % 13 == 0)
            s.leftOrigin = odd[round % 5];
        if (round % 17 == 0)
            s.right.m_rSlope = odd[(round / 17) % 7];
        uint32_t out[144];
        for (bool lanes : {false, wide})
        {
            SpanCoverage::Coverages(s, x, count, out, lanes);
            for (int32_t i = 0; i < count; ++i)
            {
                const uint32_t own = SpanCoverage::Coverage(s, x + i);
                ASSERT_EQ(out[i], own) << "round " << round << ", cell " << i << (lanes ? ", wide" : "");
                partial += own > 0 && own < 256;
            }
        }
    }
    EXPECT_GT(partial, 20000);
}
} // namespace
