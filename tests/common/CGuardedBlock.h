#pragma once
#include <cstddef>

#include <sys/mman.h>
#include <unistd.h>

// Readable memory of at least the bytes asked for, whole pages, between two
// pages that cannot be read: a vector load or gather past either end stops
// the test where it reads, where within a heap block it would pass unseen
// (no sanitizer watches a gather's bytes).
class CGuardedBlock
{
public:
    explicit CGuardedBlock(size_t bytes)
        : m_nPage(size_t(sysconf(_SC_PAGESIZE))), m_nRoom((bytes + m_nPage - 1) / m_nPage * m_nPage)
    {
        void* block = mmap(nullptr, Mapped(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            return;
        m_pBlock = static_cast<char*>(block);
        if (mprotect(m_pBlock, m_nPage, PROT_NONE) != 0 || mprotect(End(), m_nPage, PROT_NONE) != 0)
        {
            munmap(m_pBlock, Mapped());
            m_pBlock = nullptr;
        }
    }
    ~CGuardedBlock()
    {
        if (m_pBlock)
            munmap(m_pBlock, Mapped());
    }
    CGuardedBlock(const CGuardedBlock&) = delete;
    CGuardedBlock& operator=(const CGuardedBlock&) = delete;

    // False when the system gave no such memory.
    bool IsMade() const { return m_pBlock != nullptr; }
    // The first readable byte, just after the first unreadable page.
    char* Start() const { return m_pBlock + m_nPage; }
    // Just past the last readable byte: the second unreadable page.
    char* End() const { return m_pBlock + m_nPage + m_nRoom; }
    // The first of `count` values of T that end at End().
    template <class T> T* Last(size_t count) const { return reinterpret_cast<T*>(End()) - count; }

private:
    size_t Mapped() const { return m_nRoom + 2 * m_nPage; }

    size_t m_nPage, m_nRoom;
    char* m_pBlock = nullptr;
};
