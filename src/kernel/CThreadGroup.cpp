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

// A job waiting on the batch's queue.
struct SRoom
{
    void (*pSimple)(void*);
    void (*pHandler)(void*, void*);
    void* pUser;
    void* pData;
};

// Rooms beyond the batch record's own follow in blocks that double, to a
// point; the rooms follow the header.
struct SRoomBlock
{
    SRoomBlock* pNext;
    uint32_t nRooms;
    uint32_t nPad;
    SRoom* Rooms() { return reinterpret_cast<SRoom*>(this + 1); }
};
static_assert(sizeof(SRoomBlock) % alignof(SRoom) == 0);

// The batch record holds a typical batch (the bands of a render, the chunks
// of a stroke) without further memory.
constexpr uint32_t kFirstRooms = 64;
constexpr uint32_t kMostRooms = 4096;

// Keeps the words that different threads write on lines of their own.
constexpr std::size_t kLine = 64;

// How far the owner raises the group's count ahead of the jobs it posts.
constexpr uint32_t kCountAhead = 16;
} // namespace

// What a batch shares with the threads that serve it. Only the group's owner
// posts jobs; any thread holding the record may take them. The record lives
// while the group or a serving thread holds it, then goes back to the pool.
struct CThreadGroup::SBatch
{
    // Handed to every thread that serves the batch; its data is the record.
    class CServer : public CThreadPool::CJob
    {
    public:
        void Run(void* data) override { static_cast<SBatch*>(data)->Serve(); }
    };

    CServer server;
    CThreadPool* pPool = nullptr;
    CThreadGroup* pGroup = nullptr;
    SBatch* pNextSpare = nullptr;
    // Threads the owner brings in at once while jobs outnumber those
    // looking; more come only when every one is inside a job.
    uint32_t nTeam = 1;
    // The owner's side: rooms beyond the record's own.
    SRoomBlock* pExtra = nullptr;
    SRoomBlock* pLastExtra = nullptr;
    uint32_t nRoomsMade = kFirstRooms;
    uint32_t nSummoned = 0; // threads the owner brought in

    char aPad0[kLine];
    std::atomic<uint32_t> nPosted{0}; // jobs on the queue, taken or not
    char aPad1[kLine];
    std::atomic<uint32_t> nTaken{0}; // jobs taken by a thread
    char aPad2[kLine];
    // Threads serving the batch, those of them not inside a job, and the
    // holders of the record (the group and each serving thread).
    std::atomic<uint32_t> nServers{0};
    std::atomic<uint32_t> nLooking{0};
    std::atomic<uint32_t> nRefs{1};
    std::atomic<bool> fClosed{false}; // no more jobs will come
    char aPad3[kLine];

    SRoom aFirst[kFirstRooms];

    void Reset(CThreadPool* pool, CThreadGroup* group)
    {
        pPool = pool;
        pGroup = group;
        pNextSpare = nullptr;
        nTeam = uint32_t(std::clamp<long>(std::min<long>(pool->GetProcessors(), long(pool->GetLimit())), 1, 1024));
        pExtra = pLastExtra = nullptr;
        nRoomsMade = kFirstRooms;
        nSummoned = 0;
        nPosted.store(0, std::memory_order_relaxed);
        nTaken.store(0, std::memory_order_relaxed);
        nServers.store(0, std::memory_order_relaxed);
        nLooking.store(0, std::memory_order_relaxed);
        nRefs.store(1, std::memory_order_relaxed);
        fClosed.store(false, std::memory_order_relaxed);
    }

    SRoom* Room(uint32_t index)
    {
        if (index < kFirstRooms)
            return &aFirst[index];
        index -= kFirstRooms;
        SRoomBlock* block = pExtra;
        while (index >= block->nRooms)
        {
            index -= block->nRooms;
            block = block->pNext;
        }
        return &block->Rooms()[index];
    }

    // The owner's room for the next job; null without memory.
    SRoom* NextRoom()
    {
        const uint32_t index = nPosted.load(std::memory_order_relaxed);
        if (index == nRoomsMade)
        {
            const uint32_t rooms = pLastExtra ? std::min(pLastExtra->nRooms * 2, kMostRooms) : kFirstRooms;
            void* memory = gCMemory::m_pAllocProc(static_cast<unsigned long>(sizeof(SRoomBlock) + rooms * sizeof(SRoom)));
            if (!memory)
                return nullptr;
            // Linked before any of its rooms is posted, so that a thread
            // that has seen a job posted also sees the way to it.
            auto* block = new (memory) SRoomBlock{nullptr, rooms, 0};
            (pLastExtra ? pLastExtra->pNext : pExtra) = block;
            pLastExtra = block;
            nRoomsMade += rooms;
        }
        return Room(index);
    }

    // The owner frees the further rooms once every job has run: no thread
    // reads a room it has not taken, and none is left to take.
    void FreeExtraRooms()
    {
        while (SRoomBlock* block = pExtra)
        {
            pExtra = block->pNext;
            gCMemory::m_pFreeProc(block);
        }
        pLastExtra = nullptr;
        nRoomsMade = kFirstRooms;
    }

    bool Pending() const
    {
        return nTaken.load(std::memory_order_seq_cst) < nPosted.load(std::memory_order_seq_cst);
    }

    bool Take(uint32_t& index)
    {
        uint32_t taken = nTaken.load(std::memory_order_relaxed);
        do
        {
            if (taken >= nPosted.load(std::memory_order_acquire))
                return false;
        } while (!nTaken.compare_exchange_weak(taken, taken + 1, std::memory_order_acq_rel,
                                               std::memory_order_relaxed));
        index = taken;
        return true;
    }

    // Brings in one more thread to serve the batch. With wait, as a job of
    // its own would be handed out (it may wait for a thread, or serve here
    // when none can be had); otherwise only when a thread is to be had now.
    bool Bring(bool wait)
    {
        nServers.fetch_add(1, std::memory_order_seq_cst);
        nLooking.fetch_add(1, std::memory_order_seq_cst);
        nRefs.fetch_add(1, std::memory_order_relaxed);
        if (wait)
        {
            pPool->Hand(&server, this, CThreadPool::eGroupJob);
            return true;
        }
        if (pPool->TryHand(&server, this, CThreadPool::eGroupJob))
            return true;
        // The caller is the owner or a server inside a job; either comes
        // back to the queue, so nothing is left without a thread.
        nRefs.fetch_sub(1, std::memory_order_relaxed);
        nLooking.fetch_sub(1, std::memory_order_seq_cst);
        nServers.fetch_sub(1, std::memory_order_seq_cst);
        return false;
    }

    // The owner, after posting a job. A server that leaves lowers its counts
    // before it looks at the queue a last time, and the owner posts before
    // it looks at the counts, so either the server sees the job or the owner
    // sees it gone.
    void Summon()
    {
        const uint32_t looking = nLooking.load(std::memory_order_seq_cst);
        if (looking == 0)
        {
            // None looking: a new thread, unless those inside jobs will come
            // back and none is to be had now.
            const bool none = nServers.load(std::memory_order_seq_cst) == 0;
            nSummoned += Bring(none);
            return;
        }
        // While jobs come faster than the threads wake, a team of them is
        // woken at once, as many as there are processors.
        if (nSummoned < nTeam && nPosted.load(std::memory_order_relaxed) - nTaken.load(std::memory_order_relaxed) > looking)
            nSummoned += Bring(false);
    }

    void Run(uint32_t index)
    {
        const SRoom room = *Room(index);
        if (room.pHandler)
            room.pHandler(room.pUser, room.pData);
        else if (room.pSimple)
            room.pSimple(room.pData);
    }

    // A serving thread's loop: takes jobs until none is left, then, on a
    // pool thread and while the owner may still post, looks a little longer
    // before it leaves.
    void Serve()
    {
        CThreadPool::CPoolThr* const worker = CThreadPool::CurrentThread();
        const bool onWorker = worker != nullptr;
        // Spins long only once it has run a job of the batch; a thread
        // brought in that found every job taken leaves soon, and so does
        // one that woke the caller, which the system likes to wake on the
        // waker's processor.
        bool worked = false, woke = false;
        // Jobs this thread has finished and not yet taken off the group's
        // count: lowered once per run of jobs rather than once per job, as
        // the owner adds to it. The group may be gone as soon as its count
        // falls.
        uint32_t done = 0;
        CThreadWait::CAfterWork spin;
        for (int round = 0;; ++round)
        {
            uint32_t index;
            if (Take(index))
            {
                ++done;
                worked = true;
                spin.Restart();
                // The last one looking goes into a job: bring in another
                // while jobs wait, so that jobs that block still run side by
                // side.
                if (nLooking.fetch_sub(1, std::memory_order_seq_cst) == 1 && Pending())
                    (void)Bring(false);
                Run(index);
                nLooking.fetch_add(1, std::memory_order_seq_cst);
                continue;
            }
            if (done)
            {
                woke = pGroup->RemoveCount(done) || woke;
                done = 0;
            }
            if (onWorker && !fClosed.load(std::memory_order_acquire) &&
                (worked ? spin.Spin() : CThreadWait::Spin(round)))
                continue;
            nServers.fetch_sub(1, std::memory_order_seq_cst);
            nLooking.fetch_sub(1, std::memory_order_seq_cst);
            if (!Pending())
                break;
            nServers.fetch_add(1, std::memory_order_seq_cst);
            nLooking.fetch_add(1, std::memory_order_seq_cst);
        }
        if (worker)
            worker->m_fWorked = worked && !woke;
        Release();
    }

    void Release()
    {
        if (nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            pPool->GiveSpareBatch(this);
    }
};

CThreadGroup::~CThreadGroup()
{
    if ((m_nCount.load(std::memory_order_acquire) & kCountMask) != 0)
        WaitForThreads();
}

void CThreadGroup::LetGoOfBatch()
{
    // The pool may be gone by the time a spent group is destroyed, so the
    // batch goes back as soon as the last job has run.
    if (SBatch* batch = m_pBatch)
    {
        m_pBatch = nullptr;
        batch->FreeExtraRooms();
        batch->Release();
    }
}

CThreadGroup::SBatch** CThreadGroup::SpareLink(SBatch* batch)
{
    return &batch->pNextSpare;
}

void CThreadGroup::FreeBatch(SBatch* batch)
{
    batch->~SBatch();
    gCMemory::m_pFreeProc(batch);
}

bool CThreadGroup::RunsInline() const
{
    return !m_pPool || !CAppBase::m_fMultiThreadEnabled.load(std::memory_order_relaxed) ||
           CThreadPool::CurrentThread() != nullptr;
}

long CThreadGroup::Post(void (*simple)(void*), void (*handler)(void*, void*), void* user, void* data)
{
    SBatch* batch = m_pBatch;
    if (!batch)
    {
        batch = m_pPool->TakeSpareBatch();
        if (!batch)
        {
            void* memory = gCMemory::m_pAllocProc(static_cast<unsigned long>(sizeof(SBatch)));
            if (!memory)
                return 5;
            batch = new (memory) SBatch;
        }
        batch->Reset(m_pPool, this);
        m_pBatch = batch;
    }
    SRoom* room = batch->NextRoom();
    if (!room)
        return 5;
    *room = SRoom{simple, handler, user, data};
    // The count is raised ahead for several jobs at a time, so that the
    // owner writes the word the threads lower only now and then; the wait
    // takes back what was raised and not used.
    if (m_nUnused == 0)
    {
        m_nCount.fetch_add(kCountAhead, std::memory_order_relaxed);
        m_nUnused = kCountAhead;
    }
    --m_nUnused;
    batch->nPosted.fetch_add(1, std::memory_order_seq_cst);
    batch->Summon();
    return 0;
}

long CThreadGroup::RunThread(void (*procedure)(void*), void* data)
{
    if (RunsInline())
    {
        if (procedure)
            procedure(data);
        return 0;
    }
    return Post(procedure, nullptr, nullptr, data);
}

long CThreadGroup::RunThread(void (*procedure)(void*, void*), void* user, void* data)
{
    if (RunsInline())
    {
        if (procedure)
            procedure(user, data);
        return 0;
    }
    return Post(nullptr, procedure, user, data);
}

void CThreadGroup::AddCount()
{
    m_nCount.fetch_add(1, std::memory_order_relaxed);
}

void CThreadGroup::RemoveCount()
{
    RemoveCount(1);
}

bool CThreadGroup::RemoveCount(uint32_t jobs)
{
    // After the decrement the group may be gone at once; the wake uses only
    // the word's address.
    if (m_nCount.fetch_sub(jobs, std::memory_order_acq_rel) != (kSleeping | jobs))
        return false;
    CThreadWait::Wake(m_nCount, 1);
    return true;
}

void CThreadGroup::RunLeftAndWait()
{
    if (SBatch* batch = m_pBatch)
    {
        uint32_t done = 0, index;
        while (batch->Take(index))
        {
            batch->Run(index);
            ++done;
        }
        // The caller's own share keeps the count above what it takes off,
        // so nobody is woken here.
        if (done)
            m_nCount.fetch_sub(done, std::memory_order_acq_rel);
    }
    WaitForThreads();
}

void CThreadGroup::WaitForThreads()
{
    // Threads that run out of jobs now leave at once instead of looking on.
    if (m_pBatch)
        m_pBatch->fClosed.store(true, std::memory_order_release);
    // The caller's own share and what was raised ahead and not used,
    // unless the group is spent already.
    const uint32_t share = 1 + m_nUnused;
    m_nUnused = 0;
    uint32_t count = m_nCount.load(std::memory_order_acquire);
    while ((count & kCountMask) != 0 &&
           !m_nCount.compare_exchange_weak(count, count - std::min(share, count & kCountMask),
                                           std::memory_order_acq_rel, std::memory_order_acquire))
    {
    }
    if ((count & kCountMask) == 0)
    {
        LetGoOfBatch();
        return;
    }
    count -= std::min(share, count & kCountMask);
    CThreadWait::CAfterWork spin;
    for (int round = 0; (count & kCountMask) != 0; ++round)
    {
        // A job no thread has taken yet waits for one to wake, likely on
        // this processor: only a short spin then, so as not to keep it off.
        // Once every job runs, the end is near, and the caller spins as long
        // as a worker after its work.
        const bool untaken = m_pBatch && m_pBatch->Pending();
        if (!(untaken ? CThreadWait::Spin(round) : spin.Spin()))
        {
            if (!(count & kSleeping) &&
                !m_nCount.compare_exchange_weak(count, count | kSleeping, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
                continue;
            CThreadWait::Sleep(m_nCount, count | kSleeping);
        }
        count = m_nCount.load(std::memory_order_acquire);
    }
    LetGoOfBatch();
}
