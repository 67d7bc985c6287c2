#include "gCMemory.h"

#include <cstdlib>

// No request ever reaches the C library as zero bytes: malloc(0) may answer
// null, which callers would take for exhaustion.
void* gCMemory::MallocProc(unsigned long size)
{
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
