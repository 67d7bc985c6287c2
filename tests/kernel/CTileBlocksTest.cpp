#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CTileBlocks.h"
#include "FailingMemory.h"

namespace
{
bool AllZero(const void* block)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    return std::all_of(bytes, bytes + CTileBlocks::kBlockBytes, [](unsigned char b) { return b == 0; });
}

// Blocks over three mappings, written whole, some given back and taken
// again, the rest given back afterwards: every block taken reads zero, no
// two overlap, and the mappings go back to the system but one.
TEST(CTileBlocks, BlocksReadZeroWhenTakenAgainAndEmptyMappingsGoBack)
{
    if (!CTileBlocks::InUse())
        GTEST_SKIP() << "the store is off in this build";
    const size_t before = CTileBlocks::SlabCount();
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 3 * CTileBlocks::kBlocksPerSlab; ++i)
    {
        auto* block = static_cast<unsigned char*>(CTileBlocks::Take());
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AllZero(block)) << i;
        std::memset(block, 0xA5, CTileBlocks::kBlockBytes);
        blocks.push_back(block);
    }
    std::vector<unsigned char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(sorted[i] - sorted[i - 1], ptrdiff_t(CTileBlocks::kBlockBytes));
    EXPECT_GE(CTileBlocks::SlabCount(), before + 3);

    // Every other block back, then as many taken: the written ones come back
    // cleared.
    for (size_t i = 0; i < blocks.size(); i += 2)
        CTileBlocks::Give(blocks[i]);
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        blocks[i] = static_cast<unsigned char*>(CTileBlocks::Take());
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_TRUE(AllZero(blocks[i])) << i;
        blocks[i][CTileBlocks::kBlockBytes - 1] = 1;
    }

    for (unsigned char* block : blocks)
        CTileBlocks::Give(block);
    CTileBlocks::Give(nullptr);
    EXPECT_LE(CTileBlocks::SlabCount(), before + 1);

    // The mapping kept for later hands out zero blocks too.
    std::vector<void*> again;
    for (int i = 0; i < CTileBlocks::kBlocksPerSlab + 1; ++i)
    {
        again.push_back(CTileBlocks::Take());
        ASSERT_NE(again.back(), nullptr);
        EXPECT_TRUE(AllZero(again.back())) << i;
    }
    for (void* block : again)
        CTileBlocks::Give(block);
}

// Blocks taken and given back by several threads at once stay apart.
TEST(CTileBlocks, ThreadsTakingAtOnceGetBlocksOfTheirOwn)
{
    if (!CTileBlocks::InUse())
        GTEST_SKIP() << "the store is off in this build";
    constexpr int kThreads = 4, kEach = 24;
    std::vector<std::vector<unsigned char*>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&taken, t]
            {
                for (int round = 0; round < 3; ++round)
                {
                    for (int i = 0; i < kEach; ++i)
                    {
                        auto* block = static_cast<unsigned char*>(CTileBlocks::Take());
                        if (!block)
                            return;
                        std::memset(block, t + 1, CTileBlocks::kBlockBytes);
                        taken[size_t(t)].push_back(block);
                    }
                    if (round < 2)
                    {
                        for (unsigned char* block : taken[size_t(t)])
                            CTileBlocks::Give(block);
                        taken[size_t(t)].clear();
                    }
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        ASSERT_EQ(taken[size_t(t)].size(), size_t(kEach));
        for (unsigned char* block : taken[size_t(t)])
        {
            unsigned char* end = block + CTileBlocks::kBlockBytes;
            EXPECT_TRUE(std::all_of(block, end, [t](unsigned char b) { return b == t + 1; }));
            CTileBlocks::Give(block);
        }
    }
}

// With the memory procedures replaced the store stands aside, so that the
// replacement sees (and may refuse) every tile.
TEST(CTileBlocks, ReplacedMemoryProceduresSeeEveryBlock)
{
    CFailingMemory failing;
    EXPECT_FALSE(CTileBlocks::InUse());
    EXPECT_EQ(CTileBlocks::Take(), nullptr);
}
} // namespace
