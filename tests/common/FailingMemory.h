#pragma once
#include <atomic>
#include <cstdint>

#include "gCMemory.h"

// Installs memory procedures that refuse every allocation and reallocation
// while the guard lives; frees still go to the C library, so blocks made
// before stay valid and are released normally.
class CFailingMemory
{
public:
    CFailingMemory()
    {
        gCMemory::m_pAllocProc = [](unsigned long) -> void* { return nullptr; };
        gCMemory::m_pReallocProc = [](void*, unsigned long) -> void* { return nullptr; };
    }
    ~CFailingMemory() { gCMemory::ResetProcs(); }
};

// Lets the first `budget` allocations and reallocations through and refuses
// the next one; with `once` set only that one, otherwise every later one too.
// Refused() tells whether the refusal came: a run that never reached it made
// every allocation it wanted, so a loop over growing budgets ends there.
class CFailingMemoryAfter
{
public:
    CFailingMemoryAfter(long budget, bool once)
    {
        s_nLeft = budget;
        s_fOnce = once;
        s_fRefused = false;
        gCMemory::m_pAllocProc = [](unsigned long size) -> void*
        { return Pass() ? gCMemory::MallocProc(size) : nullptr; };
        gCMemory::m_pReallocProc = [](void* block, unsigned long size) -> void*
        { return Pass() ? gCMemory::ReallocProc(block, size) : nullptr; };
    }
    ~CFailingMemoryAfter() { gCMemory::ResetProcs(); }
    CFailingMemoryAfter(const CFailingMemoryAfter&) = delete;
    CFailingMemoryAfter& operator=(const CFailingMemoryAfter&) = delete;

    static bool Refused() { return s_fRefused; }

private:
    static bool Pass()
    {
        if (s_nLeft-- > 0)
            return true;
        if (s_fOnce && s_fRefused)
            return true;
        s_fRefused = true;
        return false;
    }
    static inline std::atomic<long> s_nLeft{0};
    static inline std::atomic<bool> s_fOnce{false};
    static inline std::atomic<bool> s_fRefused{false};
};

// Refuses every allocation and reallocation of more than `limit` bytes while
// the guard lives, so that one large block fails while small ones are made.
class CFailingMemoryAbove
{
public:
    explicit CFailingMemoryAbove(unsigned long limit)
    {
        s_nLimit = limit;
        gCMemory::m_pAllocProc = [](unsigned long size) -> void*
        { return size > s_nLimit ? nullptr : gCMemory::MallocProc(size); };
        gCMemory::m_pReallocProc = [](void* block, unsigned long size) -> void*
        { return size > s_nLimit ? nullptr : gCMemory::ReallocProc(block, size); };
    }
    ~CFailingMemoryAbove() { gCMemory::ResetProcs(); }
    CFailingMemoryAbove(const CFailingMemoryAbove&) = delete;
    CFailingMemoryAbove& operator=(const CFailingMemoryAbove&) = delete;

private:
    static inline std::atomic<unsigned long> s_nLimit{0};
};

// The system says it can still give this many bytes (-1: it does not say)
// while the guard lives.
class CAvailableMemory
{
public:
    explicit CAvailableMemory(int64_t bytes)
    {
        s_nBytes = bytes;
        gCMemory::m_pAvailableBytesProc = [] { return int64_t(s_nBytes); };
    }
    ~CAvailableMemory() { gCMemory::m_pAvailableBytesProc = &gCMemory::AvailableBytesProc; }
    CAvailableMemory(const CAvailableMemory&) = delete;
    CAvailableMemory& operator=(const CAvailableMemory&) = delete;

private:
    static inline std::atomic<int64_t> s_nBytes{-1};
};
