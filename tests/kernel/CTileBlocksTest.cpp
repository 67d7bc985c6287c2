#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CTileBlocks.h"
#include "FailingMemory.h"

namespace
{
bool AllZero(const void* block, size_t bytes = CTileBlocks::kBlockBytes)
{
    const auto* at = static_cast<const unsigned char*>(block);
    return std::all_of(at, at + bytes, [](unsigned char b) { return b == 0; });
}

// The bound on emptied mappings kept, for as long as a test runs.
class CKeptBound
{
public:
    explicit CKeptBound(size_t bytes, CTileBlocks::EKind kind = CTileBlocks::kCells)
        : m_eKind(kind), m_nBefore(CTileBlocks::SetKeptBytes(bytes, kind))
    {
    }
    ~CKeptBound() { (void)CTileBlocks::SetKeptBytes(m_nBefore, m_eKind); }
    CKeptBound(const CKeptBound&) = delete;
    CKeptBound& operator=(const CKeptBound&) = delete;

private:
    CTileBlocks::EKind m_eKind;
    size_t m_nBefore;
};

// Blocks over three mappings, written whole, some given back and taken
// again, the rest given back afterwards: every block taken reads zero, no
// two overlap, and with one mapping's worth kept the mappings go back to
// the system but one.
TEST(CTileBlocks, BlocksReadZeroWhenTakenAgainAndEmptyMappingsGoBack)
{
    if (!CTileBlocks::InUse())
        GTEST_SKIP() << "the store is off in this build";
    CKeptBound bound(CTileBlocks::kSlabBytes);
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

// Blocks of four mappings, written whole and all given back, then as many
// taken again: within the bound they come from the same mappings, none is
// asked of the system, and each reads zero although its pages were kept.
TEST(CTileBlocks, EmptiedMappingsWithinTheBoundServeTheNextBlocks)
{
    if (!CTileBlocks::InUse())
        GTEST_SKIP() << "the store is off in this build";
    CKeptBound bound(CTileBlocks::kKeptBytes);
    constexpr int kBlocks = 4 * CTileBlocks::kBlocksPerSlab;
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < kBlocks; ++i)
    {
        blocks.push_back(static_cast<unsigned char*>(CTileBlocks::Take()));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 0x5A, CTileBlocks::kBlockBytes);
    }
    const size_t held = CTileBlocks::SlabCount();
    const size_t made = CTileBlocks::MappingsMade();
    for (unsigned char* block : blocks)
        CTileBlocks::Give(block);
    EXPECT_EQ(CTileBlocks::SlabCount(), held);
    EXPECT_GE(CTileBlocks::EmptySlabCount(), size_t(4));

    std::vector<unsigned char*> again;
    for (int i = 0; i < kBlocks; ++i)
    {
        again.push_back(static_cast<unsigned char*>(CTileBlocks::Take()));
        ASSERT_NE(again.back(), nullptr);
        EXPECT_TRUE(AllZero(again.back())) << i;
    }
    EXPECT_EQ(CTileBlocks::MappingsMade(), made);
    EXPECT_EQ(CTileBlocks::SlabCount(), held);
    std::sort(blocks.begin(), blocks.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, blocks);
    for (unsigned char* block : again)
        CTileBlocks::Give(block);
}

// Past the bound emptied mappings go back to the system as they empty, and
// a lowered bound gives back at once what it no longer keeps.
TEST(CTileBlocks, EmptiedMappingsPastTheBoundGoBack)
{
    if (!CTileBlocks::InUse())
        GTEST_SKIP() << "the store is off in this build";
    CKeptBound bound(0);
    const size_t before = CTileBlocks::SlabCount();
    ASSERT_EQ(CTileBlocks::EmptySlabCount(), size_t(0));
    (void)CTileBlocks::SetKeptBytes(2 * CTileBlocks::kSlabBytes + CTileBlocks::kSlabBytes / 2);
    std::vector<void*> blocks;
    for (int i = 0; i < 5 * CTileBlocks::kBlocksPerSlab; ++i)
    {
        blocks.push_back(CTileBlocks::Take());
        ASSERT_NE(blocks.back(), nullptr);
    }
    EXPECT_GE(CTileBlocks::SlabCount(), before + 5);
    for (void* block : blocks)
        CTileBlocks::Give(block);
    EXPECT_EQ(CTileBlocks::EmptySlabCount(), size_t(2));
    EXPECT_EQ(CTileBlocks::SlabCount(), before + 2);

    (void)CTileBlocks::SetKeptBytes(CTileBlocks::kSlabBytes);
    EXPECT_EQ(CTileBlocks::EmptySlabCount(), size_t(1));
    EXPECT_EQ(CTileBlocks::SlabCount(), before + 1);
    (void)CTileBlocks::SetKeptBytes(0);
    EXPECT_EQ(CTileBlocks::EmptySlabCount(), size_t(0));
    EXPECT_EQ(CTileBlocks::SlabCount(), before);
}

// Threads emptying and filling mappings at once, and the bound lowered and
// raised meanwhile: the kept mappings never pass the bound, and every block
// taken reads zero and is the taker's alone.
TEST(CTileBlocks, TheBoundHoldsWhileThreadsGiveAndTake)
{
    if (!CTileBlocks::InUse())
        GTEST_SKIP() << "the store is off in this build";
    CKeptBound bound(3 * CTileBlocks::kSlabBytes);
    constexpr int kThreads = 4, kEach = 2 * CTileBlocks::kBlocksPerSlab, kRounds = 6;
    std::atomic<bool> dirty{false}, overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    std::vector<unsigned char*> mine;
                    for (int i = 0; i < kEach; ++i)
                    {
                        auto* block = static_cast<unsigned char*>(CTileBlocks::Take());
                        if (!block)
                            return;
                        if (!AllZero(block))
                            dirty = true;
                        std::memset(block, t + 1, CTileBlocks::kBlockBytes);
                        mine.push_back(block);
                    }
                    for (unsigned char* block : mine)
                        if (!std::all_of(block, block + CTileBlocks::kBlockBytes,
                                         [t](unsigned char b) { return b == t + 1; }))
                            overlapped = true;
                    for (unsigned char* block : mine)
                        CTileBlocks::Give(block);
                }
            });
    for (int k = 0; k < 20; ++k)
    {
        (void)CTileBlocks::SetKeptBytes(size_t(k % 4) * CTileBlocks::kSlabBytes);
        EXPECT_LE(CTileBlocks::EmptySlabCount(), size_t(3));
        std::this_thread::yield();
    }
    (void)CTileBlocks::SetKeptBytes(2 * CTileBlocks::kSlabBytes);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(dirty);
    EXPECT_FALSE(overlapped);
    EXPECT_LE(CTileBlocks::EmptySlabCount(), size_t(2));
}

// Coverage blocks, a quarter of a cell block, 64 to a mapping of their
// own: written whole and given back, every one taken again reads zero, none
// overlaps another, the emptied mappings within their bound serve the next
// blocks, and the cells' mappings are never touched.
TEST(CTileBlocks, CoverageBlocksComeFromMappingsOfTheirOwnAndReadZeroWhenTakenAgain)
{
    if (!CTileBlocks::InUse())
        GTEST_SKIP() << "the store is off in this build";
    constexpr CTileBlocks::EKind kKind = CTileBlocks::kCoverage;
    constexpr size_t kBytes = CTileBlocks::kCoverageBytes;
    static_assert(CTileBlocks::BlockBytes(kKind) == kBytes && CTileBlocks::kCoveragePerSlab == 64);
    CKeptBound bound(2 * CTileBlocks::kSlabBytes, kKind);
    const size_t cells = CTileBlocks::SlabCount();
    const size_t before = CTileBlocks::SlabCount(kKind);
    constexpr int kBlocks = 2 * CTileBlocks::kCoveragePerSlab;
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < kBlocks; ++i)
    {
        auto* block = static_cast<unsigned char*>(CTileBlocks::Take(kKind));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AllZero(block, kBytes)) << i;
        std::memset(block, 0xC3, kBytes);
        blocks.push_back(block);
    }
    std::vector<unsigned char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(sorted[i] - sorted[i - 1], ptrdiff_t(kBytes));
    EXPECT_EQ(CTileBlocks::SlabCount(kKind), before + 2);
    EXPECT_EQ(CTileBlocks::SlabCount(), cells);

    const size_t made = CTileBlocks::MappingsMade(kKind);
    for (unsigned char* block : blocks)
        CTileBlocks::Give(block, kKind);
    EXPECT_GE(CTileBlocks::EmptySlabCount(kKind), size_t(2));
    std::vector<unsigned char*> again;
    for (int i = 0; i < kBlocks; ++i)
    {
        again.push_back(static_cast<unsigned char*>(CTileBlocks::Take(kKind)));
        ASSERT_NE(again.back(), nullptr);
        EXPECT_TRUE(AllZero(again.back(), kBytes)) << i;
    }
    EXPECT_EQ(CTileBlocks::MappingsMade(kKind), made);
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, sorted);
    for (unsigned char* block : again)
        CTileBlocks::Give(block, kKind);
    EXPECT_EQ(CTileBlocks::SlabCount(), cells);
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
