#include "gCMemory.h"

#include <cstdlib>

#include <sys/mman.h>

// No request ever reaches the C library as zero bytes: malloc(0) may answer
// null, which callers would take for exhaustion.
//
// A whole layer or work image is a fresh mapping that the C library gives
// back at its free, so every pixel of it costs a page fault on first touch:
// on a virtual machine that is about 150 ms for 64 MiB, ten times the work
// of decompressing or blurring it. Blocks that large start on a huge-page
// boundary and ask for huge pages, which brings the faults down 512-fold.
// The request is only advice: where the system has none, nothing changes.
void* gCMemory::MallocProc(unsigned long size)
{
    if (size >= kHugeBlock)
    {
        // posix_memalign, unlike aligned_alloc, takes any size.
        void* block = nullptr;
        if (posix_memalign(&block, kHugePage, size) != 0)
            return nullptr;
        (void)madvise(block, size, MADV_HUGEPAGE);
        return block;
    }
    return std::malloc(size < 1 ? 1 : size);
}

void gCMemory::FreeProc(void* block)
{
    std::free(block);
}

void* gCMemory::ReallocProc(void* block, unsigned long size)
{
    return std::realloc(block, size < 1 ? 1 : size);
}

int64_t gCMemory::FreeSpaceProc()
{
    return 2147483647;
}

void gCMemory::ResetProcs()
{
    m_pAllocProc = &MallocProc;
    m_pFreeProc = &FreeProc;
    m_pReallocProc = &ReallocProc;
    m_pFreeSpaceProc = &FreeSpaceProc;
}

void gCMemory::DisplayAllocationInfo(void*, const char*, long)
{
}
