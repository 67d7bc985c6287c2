#pragma once
#include <cstdint>

// The one table of heap procedures behind every container, string, memory
// block and framework object. A replacement set must keep the defaults'
// contract: reallocate with a null block allocates, allocate and reallocate
// return null on failure and leave the old block untouched, free accepts null,
// and all four may be called from several threads at once. The table is
// changed only while no other thread runs, and a block must be freed by the
// set that allocated it.
class gCMemory
{
public:
    using AllocProcType = void* (*)(unsigned long size);
    using FreeProcType = void (*)(void* block);
    using ReallocProcType = void* (*)(void* block, unsigned long size);
    using FreeSpaceProcType = int64_t (*)();
    using AvailableBytesProcType = int64_t (*)();

    // Blocks of at least kHugeBlock bytes are aligned to kHugePage and asked
    // to be backed by huge pages.
    static constexpr unsigned long kHugePage = 2ul << 20;
    static constexpr unsigned long kHugeBlock = 8ul << 20;
    static void* MallocProc(unsigned long size);
    static void FreeProc(void* block);
    static void* ReallocProc(void* block, unsigned long size);
    static int64_t FreeSpaceProc();
    // What the system can still give, in bytes, unclamped; -1 when it does
    // not say, which is all the default knows. The free-space figure above
    // stops at 2 GB, too little to weigh a painting by.
    static int64_t AvailableBytesProc();

    // Constant-initialised, so they are valid before any static constructor.
    static inline constinit AllocProcType m_pAllocProc = &MallocProc;
    static inline constinit FreeProcType m_pFreeProc = &FreeProc;
    static inline constinit ReallocProcType m_pReallocProc = &ReallocProc;
    static inline constinit FreeSpaceProcType m_pFreeSpaceProc = &FreeSpaceProc;
    static inline constinit AvailableBytesProcType m_pAvailableBytesProc = &AvailableBytesProc;

    static void ResetProcs();

    // A block of `size` zero bytes from the table, freed with m_pFreeProc;
    // null on failure. With the default procs the C library hands it over
    // zeroed, which for a fresh mapping costs no write and leaves the pages
    // untouched until they are used; any other set is asked for a block,
    // which is then cleared.
    static void* ZeroedBlock(unsigned long size);

    // Kept for callers that report allocations; it shows nothing.
    static void DisplayAllocationInfo(void* block, const char* source, long number);
};
