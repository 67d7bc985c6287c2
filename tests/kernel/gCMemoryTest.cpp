/*
 * Exercises the replaceable allocation hooks that gCMemory keeps in static pointers, and the code
 * that allocates through them: zeroed blocks, objects derived from gCBaseObject, resizable blocks
 * and a guard that deletes a pointer. The hooks are shared by the whole process, so a test that
 * swaps one puts the defaults back with ResetProcs. Allocation failure is provoked by a
 * CFailingMemory object that lives in an inner scope, and the checks on what survived follow after
 * that scope. Object tests count in static members that keep counting across tests, so a test sets
 * a counter to zero before relying on it.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "CDeleter.h"
#include "CMemBlock.h"
#include "FailingMemory.h"
#include "gCBaseObject.h"
#include "gCMemory.h"

namespace
{
TEST(gCMemory, DefaultsAreInstalledAndReset)
{
    EXPECT_EQ(gCMemory::m_pAllocProc, &gCMemory::MallocProc);
    EXPECT_EQ(gCMemory::m_pFreeSpaceProc(), 2147483647);
    EXPECT_EQ(gCMemory::m_pAvailableBytesProc(), -1) << "the default cannot tell";
    // All five pointers are cleared first, so the checks below prove that ResetProcs sets each one
    // and does not merely leave a value that was already right.
    gCMemory::m_pAllocProc = nullptr;
    gCMemory::m_pFreeProc = nullptr;
    gCMemory::m_pReallocProc = nullptr;
    gCMemory::m_pFreeSpaceProc = nullptr;
    gCMemory::m_pAvailableBytesProc = nullptr;
    gCMemory::ResetProcs();
    EXPECT_EQ(gCMemory::m_pAllocProc, &gCMemory::MallocProc);
    EXPECT_EQ(gCMemory::m_pFreeProc, &gCMemory::FreeProc);
    EXPECT_EQ(gCMemory::m_pReallocProc, &gCMemory::ReallocProc);
    EXPECT_EQ(gCMemory::m_pFreeSpaceProc, &gCMemory::FreeSpaceProc);
    EXPECT_EQ(gCMemory::m_pAvailableBytesProc, &gCMemory::AvailableBytesProc);
}

TEST(gCMemory, ZeroBytesStillGiveABlock)
{
    void* p = gCMemory::m_pAllocProc(0);
    ASSERT_NE(p, nullptr);
    // C's own realloc may free the block and return null for a size of zero; the hook must still
    // return a block. From here on q stands for the memory, and p must not be freed as well.
    void* q = gCMemory::m_pReallocProc(p, 0);
    ASSERT_NE(q, nullptr);
    gCMemory::m_pFreeProc(q);
    gCMemory::m_pFreeProc(nullptr); // allowed
    void* r = gCMemory::m_pReallocProc(nullptr, 16); // allocates
    ASSERT_NE(r, nullptr);
    gCMemory::m_pFreeProc(r);
}

// Takes new and delete from gCBaseObject, so creating one goes through the hooks, and counts how
// often its constructor and destructor run.
struct CCounted : gCBaseObject
{
    static inline int constructed = 0;
    static inline int destroyed = 0;
    CCounted() { ++constructed; }
    ~CCounted() { ++destroyed; }
    int payload[4] = {};
};

// Layer-sized blocks start on a huge-page boundary (so the system can back
// them with huge pages) and behave as any block: writable to the end,
// carried over by a reallocation, freed by the default free.
TEST(gCMemory, LargeBlocksStartOnAHugePageBoundaryAndStayOrdinaryBlocks)
{
    // The sizes are the threshold itself, one that is no multiple of a page, and 64 MiB.
    for (unsigned long size : {gCMemory::kHugeBlock, gCMemory::kHugeBlock + 12345, 64ul << 20})
    {
        SCOPED_TRACE(size);
        auto* block = static_cast<unsigned char*>(gCMemory::m_pAllocProc(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % gCMemory::kHugePage, 0u);
        block[0] = 0x5A;
        // The last byte is marked as well as the first, so that a reallocation which carried over
        // only part of the old contents is noticed.
        block[size - 1] = 0xA5;
        auto* grown = static_cast<unsigned char*>(gCMemory::m_pReallocProc(block, size * 2));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(grown[0], 0x5A);
        EXPECT_EQ(grown[size - 1], 0xA5);
        gCMemory::m_pFreeProc(grown);
    }
    // Below the threshold the C library's own alignment is enough.
    void* small = gCMemory::m_pAllocProc(gCMemory::kHugeBlock - 1);
    ASSERT_NE(small, nullptr);
    gCMemory::m_pFreeProc(small);
}

TEST(gCMemory, ZeroedBlocksAreZeroEvenWhereFreedBlocksWereWritten)
{
    // Heap blocks, fresh mappings and huge-page blocks, each made again
    // after a block of its size was filled and freed, so that reused memory
    // shows.
    for (unsigned long size : {0ul, 1ul, 4096ul, 100000ul, 1ul << 20, (3ul << 20) + 7, gCMemory::kHugeBlock + 5})
    {
        SCOPED_TRACE(size);
        for (int round = 0; round < 2; ++round)
        {
            auto* block = static_cast<unsigned char*>(gCMemory::ZeroedBlock(size));
            ASSERT_NE(block, nullptr);
            size_t nonZero = 0;
            // Counting gives one check per block instead of one per byte. For size 0 the loop does
            // not run, and only the non-null pointer is tested.
            for (unsigned long k = 0; k < size; ++k)
                nonZero += block[k] != 0;
            EXPECT_EQ(nonZero, 0u);
            std::memset(block, 0xC3, size);
            gCMemory::m_pFreeProc(block);
        }
    }
}

TEST(gCMemory, ZeroedBlocksComeFromReplacedProcsAndTheirFailures)
{
    {
        CFailingMemory failing;
        // A failed allocation must come back as null; clearing the block without testing the
        // pointer would crash here.
        EXPECT_EQ(gCMemory::ZeroedBlock(64), nullptr);
    }
    // Static, because a lambda can become a plain function pointer only if it captures nothing. It
    // is set to zero separately so that a repeated run starts afresh.
    static int allocs;
    allocs = 0;
    // Hands out dirty memory, which must come back cleared.
    gCMemory::m_pAllocProc = [](unsigned long n) -> void*
    {
        ++allocs;
        void* block = std::malloc(n);
        if (block)
            std::memset(block, 0xC3, n);
        return block;
    };
    auto* block = static_cast<unsigned char*>(gCMemory::ZeroedBlock(300));
    // The defaults return before the first assertion, because a failed ASSERT leaves the test at
    // once and would keep this hook installed for the tests that follow.
    gCMemory::ResetProcs();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(allocs, 1);
    EXPECT_EQ(std::count(block, block + 300, 0), 300);
    // The hook took this block from std::malloc, so it goes back through std::free.
    std::free(block);
}

TEST(gCBaseObject, FailingHookYieldsNullWithoutConstructing)
{
    CCounted::constructed = 0;
    {
        CFailingMemory failing;
        // A null from operator new skips the constructor only if that operator is declared
        // non-throwing. Without the declaration the constructor would run on a null pointer.
        CCounted* p = new CCounted;
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(CCounted::constructed, 0);
}

TEST(gCBaseObject, NewAndDeleteGoThroughTheHooks)
{
    static int allocs, frees;
    allocs = frees = 0;
    gCMemory::m_pAllocProc = [](unsigned long n) -> void* {
        ++allocs;
        return std::malloc(n);
    };
    gCMemory::m_pFreeProc = [](void* p) {
        // Freeing null is allowed, so only real blocks are counted; otherwise a harmless call
        // could spoil the expected count of one.
        if (p)
            ++frees;
        std::free(p);
    };
    CCounted::destroyed = 0;
    CCounted* p = new CCounted;
    ASSERT_NE(p, nullptr);
    delete p;
    gCMemory::ResetProcs();
    EXPECT_EQ(allocs, 1);
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(CCounted::destroyed, 1);
}

// Resize takes the new element count and a clear flag, and returns 1 on success and 0 on failure.
// A count of zero leaves a null pointer.
TEST(CMemBlock, ResizeKeepsClearsAndEmpties)
{
    CMemBlock block;
    EXPECT_EQ(block.Resize(0, 0), 1); // empty to empty
    EXPECT_EQ(block.m_nCount, 0u);
    EXPECT_EQ(block.m_pData, nullptr);

    ASSERT_EQ(block.Resize(10, 0), 1);
    for (int i = 0; i < 10; ++i)
        block.m_pData[i] = static_cast<unsigned char>(i + 1);
    ASSERT_EQ(block.Resize(20, 0), 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(block.m_pData[i], i + 1);

    unsigned char* same = block.m_pData;
    ASSERT_EQ(block.Resize(20, 1), 1); // same count with clear: zeroes in place
    EXPECT_EQ(block.m_pData, same);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(block.m_pData[i], 0);

    // One old byte is made non-zero, since clearing only the ten added bytes, 20 to 29, would
    // otherwise pass unnoticed.
    block.m_pData[0] = 7;
    ASSERT_EQ(block.Resize(30, 1), 1); // growing with clear zeroes all, old ones too
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(block.m_pData[i], 0);

    EXPECT_EQ(block.Resize(0, 0), 1);
    EXPECT_EQ(block.m_nCount, 0u);
    EXPECT_EQ(block.m_pData, nullptr);
}

TEST(CMemBlock, CountsElementsNotBytes)
{
    CMemBlockT<uint32_t> block;
    ASSERT_EQ(block.Resize(4, 1), 1);
    EXPECT_EQ(block.m_nCount, 4u);
    // Index 3 covers bytes 12 to 15. If Resize took its count as bytes, four would hold a single
    // element and this write would land outside the block.
    block.m_pData[3] = 0xFFFFFFFF; // the fourth element is inside the block
    EXPECT_EQ(block.m_pData[3], 0xFFFFFFFFu);
}

TEST(CMemBlock, FailedResizeLeavesTheBlock)
{
    CMemBlock block;
    ASSERT_EQ(block.Resize(10, 1), 1);
    // The old address is kept to show that a failed growth neither moves nor drops the data:
    // pointer and count must still agree.
    unsigned char* data = block.m_pData;
    {
        CFailingMemory failing;
        EXPECT_EQ(block.Resize(100, 0), 0);
    }
    EXPECT_EQ(block.m_nCount, 10u);
    EXPECT_EQ(block.m_pData, data);

    CMemBlock empty;
    {
        CFailingMemory failing;
        EXPECT_EQ(empty.Resize(5, 1), 0);
    }
    EXPECT_EQ(empty.m_nCount, 0u);
    EXPECT_EQ(empty.m_pData, nullptr);
}

// A block over memory it does not own: clears its fields so that the base
// destructor frees nothing, and refuses to resize.
class CWrappedBlock : public CMemBlock
{
public:
    CWrappedBlock(unsigned char* data, unsigned long n)
    {
        m_pData = data;
        m_nCount = n;
    }
    ~CWrappedBlock() override
    {
        // A derived destructor runs before that of its base, so the fields are already empty when
        // CMemBlock looks at them.
        m_pData = nullptr;
        m_nCount = 0;
    }
    long Resize(unsigned long, long) override { return 0; }
};

TEST(CMemBlock, DerivedBlockCanWrapForeignMemory)
{
    unsigned char stack[8] = {1, 2, 3};
    {
        CWrappedBlock wrapped(stack, 8);
        // Calling through the base pointer shows that Resize is virtual: the refusal is reached,
        // not the base version, which would try to reallocate the stack array.
        CMemBlock* base = &wrapped;
        EXPECT_EQ(base->Resize(16, 1), 0);
        EXPECT_EQ(base->m_pData[2], 3);
    } // must not free the stack array
    EXPECT_EQ(stack[0], 1);
}

TEST(CDeleter, DeletesUnlessDisarmed)
{
    CCounted::destroyed = 0;
    CCounted* kept = new CCounted;
    {
        // The guard is given the address of the pointer, not its value, which lets it set the
        // caller's variable to null after deleting.
        CDeleter<CCounted*> guard(&kept);
        guard.m_fArmed = 0; // handed on
    }
    EXPECT_NE(kept, nullptr);
    EXPECT_EQ(CCounted::destroyed, 0);

    CCounted* dropped = new CCounted;
    {
        CDeleter<CCounted*> guard(&dropped);
    }
    EXPECT_EQ(dropped, nullptr);
    EXPECT_EQ(CCounted::destroyed, 1);

    // The object in kept is still alive because the first guard was disarmed, so the count goes
    // from 1 to 2 here. This guard stays armed and meets a null pointer when it is destroyed at
    // the end of the test.
    CDeleter<CCounted*> early(&kept);
    early.Delete();
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(CCounted::destroyed, 2);
    early.Delete(); // nothing left to delete
    EXPECT_EQ(CCounted::destroyed, 2);
}
} // namespace
