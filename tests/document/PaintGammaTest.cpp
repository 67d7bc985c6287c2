/*
 * Checks the shared gamma table entry by entry against a power curve of exponent 1.7, and that
 * threads racing for it get one object.
 */
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PaintGamma.h"

TEST(PaintGamma, EntriesFollowGamma17)
{
    const CPixel::CGammaTable& t = PaintGammaTable();
    // Entry 128, for example, is 4095 * 0.3098, rounded to 1269.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t.m_aToLinear[i], std::lround(4095.0 * std::pow(i / 255.0, 1.7))) << "forward " << i;
    for (int j = 0; j < 4096; ++j)
        ASSERT_EQ(t.m_aFromLinear[j], std::lround(255.0 * std::pow(j / 4095.0, 1.0 / 1.7))) << "inverse " << j;
    EXPECT_EQ(t.m_aToLinear[255], 4095);
    EXPECT_EQ(t.m_aFromLinear[4095], 255);
}

TEST(PaintGamma, ConcurrentFirstCallsShareOneTable)
{
    // Workers compositing rows may be the first to ask.
    std::vector<const CPixel::CGammaTable*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < seen.size(); ++k)
        threads.emplace_back([&seen, k] { seen[k] = &PaintGammaTable(); });
    // Joining first makes each thread's write to its own slot visible to the comparison below.
    for (auto& t : threads)
        t.join();
    for (size_t k = 0; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], &PaintGammaTable()) << "thread " << k;
}
