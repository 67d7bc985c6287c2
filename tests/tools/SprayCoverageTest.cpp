// The airbrush's vector growing of coverage against the formula it stands
// for, one cell at a time.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "SprayCoverage.h"

namespace
{
uint16_t Grown(uint16_t c, int32_t n)
{
    if (n <= 0)
        return c;
    return uint16_t(std::min<uint64_t>(65535, c + ((uint64_t(n) * (65535u - c)) >> 16)));
}

// Every coverage grown by each amount of a table (the ends of the 16-bit
// products, the first amounts past them and those that grow nothing), and
// every amount up to the largest growing each coverage of a table, in
// every lane; the changed cells reported as the first and last that
// changed.
TEST(CSprayCoverage, EveryCellGrowsAsTheFormulaGrowsIt)
{
    if (!SprayCoverage::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    const std::vector<int32_t> amounts = {-65536, -1, 0, 1, 2, 3, 255, 256, 257, 32767, 32768, 40000, 65534, 65535, 65536};
    const int32_t count = 65536;
    std::vector<uint16_t> values(count);
    std::vector<int32_t> n(count + 16);
    std::vector<uint16_t> packed(count + 16);
    // The 16-bit form too wherever every amount fits it.
    auto check = [&](const std::vector<uint16_t>& before, const char* what)
    {
        const bool fits = std::all_of(n.begin(), n.begin() + count, [](int32_t a) { return a >= 0 && a <= 65535; });
        for (bool sixteen : {false, true})
        {
            if (sixteen && !fits)
                continue;
            std::copy(n.begin(), n.end(), packed.begin());
            int32_t first = INT32_MAX, last = -1, firstChanged = INT32_MAX, lastChanged = -1;
            values = before;
            if (sixteen)
                SprayCoverage::GrowAvx2(values.data(), packed.data(), count, count, first, last);
            else
                SprayCoverage::GrowAvx2(values.data(), n.data(), count, count, first, last);
            for (int32_t i = 0; i < count; ++i)
            {
                const uint16_t expected = Grown(before[size_t(i)], n[size_t(i)]);
                if (values[size_t(i)] != expected)
                    FAIL() << what << (sixteen ? " (16 bits)" : "") << ": " << before[size_t(i)] << " by "
                           << n[size_t(i)] << " gave " << values[size_t(i)];
                if (expected != before[size_t(i)])
                {
                    firstChanged = std::min(firstChanged, i);
                    lastChanged = std::max(lastChanged, i);
                }
            }
            EXPECT_EQ(first, firstChanged) << what << (sixteen ? " (16 bits)" : "");
            EXPECT_EQ(last, lastChanged) << what << (sixteen ? " (16 bits)" : "");
        }
    };
    std::vector<uint16_t> every(count);
    for (int32_t i = 0; i < count; ++i)
        every[size_t(i)] = uint16_t(i);
    for (int32_t amount : amounts)
    {
        std::fill(n.begin(), n.end(), amount);
        check(every, "every coverage");
    }
    for (uint16_t c : {0, 1, 2, 255, 32767, 32768, 65533, 65534, 65535})
    {
        for (int32_t i = 0; i < count; ++i)
            n[size_t(i)] = i + 1;
        check(std::vector<uint16_t>(count, c), "every amount");
        for (int32_t i = 0; i < count; ++i)
            n[size_t(i)] = 65536 - i;
        check(std::vector<uint16_t>(count, c), "every amount, falling");
        for (int32_t i = 0; i < count; ++i)
            n[size_t(i)] = 65535 - i;
        check(std::vector<uint16_t>(count, c), "every amount of 16 bits");
    }
}

// Runs of every length up to 40, read in place and through the copy of a
// row's end (the row just as long as its room, so that a reader past it
// shows under the address checker): the cells past the run keep their
// values however the amounts past it read, and first .. last only widen.
TEST(CSprayCoverage, ARunWritesOnlyItsCellsAndWidensTheChangedSpan)
{
    if (!SprayCoverage::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 random(7);
    for (int32_t count = 1; count <= 40; ++count)
        for (int32_t spare = 0; spare <= 17; ++spare)
        {
            const int32_t room = count + spare;
            std::vector<uint16_t> row(static_cast<size_t>(room));
            for (uint16_t& v : row)
                v = uint16_t(random());
            const std::vector<uint16_t> start = row;
            std::vector<int32_t> n(size_t(count) + 16);
            std::vector<uint16_t> packed(n.size());
            // The 16-bit form with amounts of 0 .. 65535, those past the run
            // anything.
            for (bool sixteen : {false, true})
            {
                for (size_t i = 0; i < n.size(); ++i)
                {
                    n[i] = sixteen ? int32_t(random() % 65536) : int32_t(random() % 70000) - 3000;
                    packed[i] = uint16_t(n[i]);
                }
                row = start;
                const std::vector<uint16_t> before = row;
                int32_t first = 1000, last = -5;
                if (sixteen)
                    SprayCoverage::GrowAvx2(row.data(), packed.data(), count, room, first, last);
                else
                    SprayCoverage::GrowAvx2(row.data(), n.data(), count, room, first, last);
                int32_t firstChanged = 1000, lastChanged = -5;
                for (int32_t i = 0; i < int32_t(row.size()); ++i)
                {
                    const uint16_t expected = i < count ? Grown(before[size_t(i)], n[size_t(i)]) : before[size_t(i)];
                    ASSERT_EQ(row[size_t(i)], expected)
                        << count << " cells, room " << room << ", cell " << i << (sixteen ? " (16 bits)" : "");
                    if (expected != before[size_t(i)])
                    {
                        firstChanged = std::min(firstChanged, i);
                        lastChanged = std::max(lastChanged, i);
                    }
                }
                EXPECT_EQ(first, firstChanged) << count << " cells, room " << room << (sixteen ? " (16 bits)" : "");
                EXPECT_EQ(last, lastChanged) << count << " cells, room " << room << (sixteen ? " (16 bits)" : "");
            }
        }
}
} // namespace
