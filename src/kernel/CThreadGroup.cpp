#include "CThreadGroup.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "CAppBase.h"
#include "CThreadPool.h"
#include "CThreadWait.h"
#include "gCMemory.h"

namespace
{
constexpr uint32_t kSleeping = 0x80000000u;
constexpr uint32_t kCountMask = ~kSleeping;

// One room fits either kind of job.
constexpr std::size_t kRoomAlign = std::max(alignof(CThreadPool::CSimpleJob), alignof(CThreadPool::CHandlerJob));
constexpr std::size_t kRoomSize =
    (std::max(sizeof(CThreadPool::CSimpleJob), sizeof(CThreadPool::CHandlerJob)) + kRoomAlign - 1) / kRoomAlign *
    kRoomAlign;
// The first block holds a typical batch; later ones double, to a point.
constexpr uint32_t kFirstRooms = 16;
constexpr uint32_t kMostRooms = 1024;
} // namespace

// A block of job rooms; the rooms follow the header.
struct CThreadGroup::SJobBlock
{
    SJobBlock* pNext;
    uint32_t nRooms;
    uint32_t nUsed;

    static constexpr std::size_t kHeader = (sizeof(SJobBlock*) + 2 * sizeof(uint32_t) + kRoomAlign - 1) /
                                           kRoomAlign * kRoomAlign;
    CThreadPool::CJob* Job(uint32_t room)
    {
        return std::launder(reinterpret_cast<CThreadPool::CJob*>(reinterpret_cast<unsigned char*>(this) + kHeader +
                                                                 room * kRoomSize));
    }
};

CThreadGroup::~CThreadGroup()
{
    if ((m_nCount.load(std::memory_order_acquire) & kCountMask) != 0)
        WaitForThreads();
    while (SJobBlock* block = m_pBlocks)
    {
        m_pBlocks = block->pNext;
        for (uint32_t room = 0; room < block->nUsed; ++room)
            block->Job(room)->~CJob();
        gCMemory::m_pFreeProc(block);
    }
}

bool CThreadGroup::RunsInline() const
{
    return !m_pPool || !CAppBase::m_fMultiThreadEnabled.load(std::memory_order_relaxed) ||
           CThreadPool::CurrentThread() != nullptr;
}

void* CThreadGroup::TakeJobRoom()
{
    SJobBlock* block = m_pBlocks;
    if (!block || block->nUsed == block->nRooms)
    {
        const uint32_t rooms = block ? std::min(block->nRooms * 2, kMostRooms) : kFirstRooms;
        void* memory = gCMemory::m_pAllocProc(static_cast<unsigned long>(SJobBlock::kHeader + rooms * kRoomSize));
        if (!memory)
            return nullptr;
        block = new (memory) SJobBlock{m_pBlocks, rooms, 0};
        m_pBlocks = block;
    }
    return block->Job(block->nUsed++);
}

long CThreadGroup::RunThread(void (*procedure)(void*), void* data)
{
    if (RunsInline())
    {
        if (procedure)
            procedure(data);
        return 0;
    }
    void* room = TakeJobRoom();
    if (!room)
        return 5;
    auto* job = new (room) CThreadPool::CSimpleJob(procedure, this);
    AddCount();
    m_pPool->Hand(job, data, CThreadPool::eGroupJob);
    return 0;
}

long CThreadGroup::RunThread(void (*procedure)(void*, void*), void* user, void* data)
{
    if (RunsInline())
    {
        if (procedure)
            procedure(user, data);
        return 0;
    }
    void* room = TakeJobRoom();
    if (!room)
        return 5;
    auto* job = new (room) CThreadPool::CHandlerJob(procedure, user, this);
    AddCount();
    m_pPool->Hand(job, data, CThreadPool::eGroupJob);
    return 0;
}

void CThreadGroup::AddCount()
{
    m_nCount.fetch_add(1, std::memory_order_relaxed);
}

void CThreadGroup::RemoveCount()
{
    // After the decrement the group may be gone at once; the wake uses only
    // the word's address.
    if (m_nCount.fetch_sub(1, std::memory_order_acq_rel) == (kSleeping | 1))
        CThreadWait::Wake(m_nCount, 1);
}

void CThreadGroup::WaitForThreads()
{
    // The caller's own share, unless the group is spent already.
    uint32_t count = m_nCount.load(std::memory_order_acquire);
    while ((count & kCountMask) != 0 &&
           !m_nCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel, std::memory_order_acquire))
    {
    }
    if ((count & kCountMask) == 0)
        return;
    --count;
    for (int round = 0; (count & kCountMask) != 0; ++round)
    {
        if (!CThreadWait::Spin(round))
        {
            if (!(count & kSleeping) &&
                !m_nCount.compare_exchange_weak(count, count | kSleeping, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
                continue;
            CThreadWait::Sleep(m_nCount, count | kSleeping);
        }
        count = m_nCount.load(std::memory_order_acquire);
    }
}
