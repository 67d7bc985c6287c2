#include "gCMemory.h"

#include <cstdlib>
#include <cstring>

#include <malloc.h>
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
//
// Paint-cell tiles are 128 KiB each, the C library's default line between
// heap and private mapping: every tile made and freed in bulk (a quarter
// turn, a spill and reload, a transform) was a mapping of its own, unmapped
// at its free, and each new one faulted all its pages in again. Keeping
// blocks below 1 MiB on the heap, and up to 8 MiB of freed heap for reuse,
// made a turn of a 4096 × 3000 layer 25 times faster and a spill round trip
// of 128 MiB 25 times faster on the machine this was measured on.
namespace
{
bool TuneHeap()
{
#ifdef __GLIBC__
    (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
    (void)mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
    return true;
}

// Once, before the first block; thread-safe as any local static.
void TuneHeapOnce()
{
    static const bool tuned = TuneHeap();
    (void)tuned;
}
} // namespace

void* gCMemory::MallocProc(unsigned long size)
{
    TuneHeapOnce();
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

void* gCMemory::ZeroedBlock(unsigned long size)
{
    // Huge blocks keep their huge-page alignment and are cleared by hand.
    if (m_pAllocProc == &MallocProc && size < kHugeBlock)
    {
        TuneHeapOnce();
        return std::calloc(size < 1 ? 1 : size, 1);
    }
    void* block = m_pAllocProc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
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

int64_t gCMemory::AvailableBytesProc()
{
    return -1;
}

void gCMemory::ResetProcs()
{
    m_pAllocProc = &MallocProc;
    m_pFreeProc = &FreeProc;
    m_pReallocProc = &ReallocProc;
    m_pFreeSpaceProc = &FreeSpaceProc;
    m_pAvailableBytesProc = &AvailableBytesProc;
}

void gCMemory::DisplayAllocationInfo(void*, const char*, long)
{
}
