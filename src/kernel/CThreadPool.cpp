#include "CThreadPool.h"

#include <unistd.h>

#include <sched.h>

#include "CThreadGroup.h"
#include "CThreadWait.h"

namespace
{
thread_local CThreadPool::CPoolThr* tCurrentThread = nullptr;
}

// ---------------------------------------------------------------------------
// CThread

CThreadPool::CThread::~CThread()
{
    if (m_fJoinable)
        pthread_detach(m_Thread);
}

long CThreadPool::CThread::Start(long detached, long systemScope)
{
    if (m_fRunning)
        return 0;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return 24;
    pthread_attr_setdetachstate(&attributes, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    if (systemScope)
        pthread_attr_setscope(&attributes, PTHREAD_SCOPE_SYSTEM);
    pthread_attr_setstacksize(&attributes, kStackSize);
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, &RunThread, this);
    pthread_attr_destroy(&attributes);
    if (result != 0)
        return 24;
    m_Thread = thread;
    m_fJoinable = !detached;
    m_fRunning = 1;
    return 0;
}

void CThreadPool::CThread::Join()
{
    if (!m_fJoinable)
        return;
    pthread_join(m_Thread, nullptr);
    m_fJoinable = false;
}

void* CThreadPool::CThread::RunThread(void* thread)
{
    static_cast<CThread*>(thread)->Run();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Jobs

void CThreadPool::CSimpleJob::Run(void* data)
{
    // The group owns the job object and may free it, and itself, as soon as
    // the count is lowered: nothing of the job is read after that.
    CThreadGroup* group = m_pGroup;
    if (m_pProc)
        m_pProc(data);
    if (group)
        group->RemoveCount();
}

void CThreadPool::CHandlerJob::Run(void* data)
{
    CThreadGroup* group = m_pGroup;
    if (m_pProc)
        m_pProc(m_pUser, data);
    if (group)
        group->RemoveCount();
}

// ---------------------------------------------------------------------------
// CPoolThr

namespace
{
// A worker's state word. The handing-out thread swaps in eJob and wakes the
// worker only when it found it asleep.
enum : uint32_t
{
    eIdle,
    eSleeping,
    eJob,
    eStop,
};

// Locks the pool's idle list for a few instructions. After a short spin it
// yields: the holder may have been taken off its processor.
class CIdleListLock
{
public:
    explicit CIdleListLock(std::atomic<bool>& locked) : m_fLocked(locked)
    {
        int spins = 0;
        while (m_fLocked.exchange(true, std::memory_order_acquire))
            while (m_fLocked.load(std::memory_order_relaxed))
                if (++spins < 64)
                    CThreadWait::Spin(0);
                else
                    sched_yield();
    }
    ~CIdleListLock() { m_fLocked.store(false, std::memory_order_release); }
    CIdleListLock(const CIdleListLock&) = delete;
    CIdleListLock& operator=(const CIdleListLock&) = delete;

private:
    std::atomic<bool>& m_fLocked;
};

class CListLock
{
public:
    explicit CListLock(CMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~CListLock() { m_Mutex.Unlock(); }
    CListLock(const CListLock&) = delete;
    CListLock& operator=(const CListLock&) = delete;

private:
    CMutex& m_Mutex;
};
} // namespace

bool CThreadPool::CPoolThr::WaitForJob()
{
    CThreadWait::CAfterWork spin;
    const bool worked = m_fWorked;
    m_fWorked = true;
    for (int round = 0;; ++round)
    {
        uint32_t state = m_nState.load(std::memory_order_acquire);
        if (state == eJob)
            return true;
        if (state == eStop)
            return false;
        if (worked ? spin.Spin() : CThreadWait::Spin(round))
            continue;
        // Announce the sleep, so that the next hand-over wakes us.
        if (state == eIdle && !m_nState.compare_exchange_strong(state, eSleeping, std::memory_order_acq_rel))
            continue;
        CThreadWait::Sleep(m_nState, eSleeping);
    }
}

void CThreadPool::CPoolThr::WaitUntilFree(const CJob* job)
{
    uint32_t busy = m_nBusy.load(std::memory_order_acquire);
    while (busy != 0 && (!job || m_pJob.load(std::memory_order_acquire) == job))
    {
        if (busy == 1 && !m_nBusy.compare_exchange_weak(busy, 2, std::memory_order_acq_rel))
            continue;
        CThreadWait::Sleep(m_nBusy, 2);
        busy = m_nBusy.load(std::memory_order_acquire);
    }
}

void CThreadPool::CPoolThr::Run()
{
    tCurrentThread = this;
    while (WaitForJob())
    {
        CJob* job = m_pJob.load(std::memory_order_relaxed);
        void* data = m_pJobData;
        const long mode = m_nJobMode;
        // No lock is held while the job runs: it may hand out jobs itself.
        job->Run(data);
        if (mode != eGroupJob)
            job->m_pThread.store(nullptr, std::memory_order_release);
        if (mode == eDeleteJob)
            delete job;
        m_pJob.store(nullptr, std::memory_order_release);
        m_pJobData = nullptr;
        m_nJobMode = eKeepJob;
        // Idle before it is listed, so that the next hand-over finds it so.
        m_nState.store(eIdle, std::memory_order_release);
        if (m_nBusy.exchange(0, std::memory_order_acq_rel) == 2)
            CThreadWait::Wake(m_nBusy, 1 << 30);
        m_pPool->AppendIdle(this);
    }
    tCurrentThread = nullptr;
}

// ---------------------------------------------------------------------------
// CThreadPool

CThreadPool::CThreadPool(unsigned long limit)
    : m_nLimit(limit < kHardLimit ? uint32_t(limit) : kHardLimit), m_nProcessors(CalculateProcessorCount())
{
}

CThreadPool::~CThreadPool()
{
    SyncAll();
    // Nobody else uses the pool now, and only GetIdle changes the array of
    // all threads, so it is read without the list mutex. A worker may list
    // itself as idle once more on its way out; the list is discarded.
    const long count = m_aAllThreads.GetSize();
    for (long i = 0; i < count; ++i)
    {
        CPoolThr* thread = m_aAllThreads[i];
        if (thread->m_nState.exchange(eStop, std::memory_order_acq_rel) == eSleeping)
            CThreadWait::Wake(thread->m_nState, 1);
    }
    for (long i = 0; i < count; ++i)
    {
        CPoolThr* thread = m_aAllThreads[i];
        thread->Join();
        delete thread;
    }
    m_aAllThreads.RemoveAll();
    m_aIdleThreads.RemoveAll();
    // Every thread has let go of its batch by now.
    while (CThreadGroup::SBatch* batch = m_pSpareBatches)
    {
        m_pSpareBatches = *CThreadGroup::SpareLink(batch);
        CThreadGroup::FreeBatch(batch);
    }
}

long CThreadPool::CalculateProcessorCount()
{
    // A program confined to some processors (taskset, a container's cpuset)
    // that made a worker for every processor online would crowd its few.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        if (const int count = CPU_COUNT(&set); count > 0)
            return count;
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1 : count;
}

CThreadPool::CPoolThr* CThreadPool::CurrentThread()
{
    return tCurrentThread;
}

long CThreadPool::Run(CJob* job, void* data, long deleteAfter)
{
    if (!job)
        return 6;
    Hand(job, data, deleteAfter ? eDeleteJob : eKeepJob);
    return 0;
}

void CThreadPool::Hand(CJob* job, void* data, EJobMode mode)
{
    CPoolThr* thread = GetIdle();
    if (!thread)
    {
        job->Run(data);
        if (mode == eDeleteJob)
            delete job;
        return;
    }
    HandTo(thread, job, data, mode);
}

bool CThreadPool::TryHand(CJob* job, void* data, EJobMode mode)
{
    CPoolThr* thread = PopIdle();
    if (!thread)
    {
        CListLock lock(m_ListMutex);
        if (m_aAllThreads.GetSize() < long(m_nLimit))
            thread = MakeThread();
    }
    if (!thread)
        return false;
    HandTo(thread, job, data, mode);
    return true;
}

void CThreadPool::HandTo(CPoolThr* thread, CJob* job, void* data, EJobMode mode)
{
    thread->m_nBusy.store(1, std::memory_order_relaxed);
    thread->m_pJob.store(job, std::memory_order_relaxed);
    thread->m_pJobData = data;
    thread->m_nJobMode = mode;
    // Set before the worker can see the job, so that its clearing comes last.
    if (mode != eGroupJob)
        job->m_pThread.store(thread, std::memory_order_release);
    // Threads live as long as the pool, so the thread is still there to wake.
    if (thread->m_nState.exchange(eJob, std::memory_order_acq_rel) == eSleeping)
        CThreadWait::Wake(thread->m_nState, 1);
}

// Called with the list mutex held. A new thread is not put on the idle list:
// its first job follows at once.
CThreadPool::CPoolThr* CThreadPool::MakeThread()
{
    const long count = m_aAllThreads.GetSize();
    CPoolThr* thread = new CPoolThr(count, this);
    if (!thread)
        return nullptr;
    if (m_aAllThreads.Add(thread) != 0)
    {
        delete thread;
        return nullptr;
    }
    // Room on the idle list for every thread, made now, so that a worker
    // going idle never needs memory and can never be lost from the list.
    bool room;
    {
        CIdleListLock lock(m_fIdleLocked);
        const long idle = m_aIdleThreads.GetSize();
        room = m_aIdleThreads.SetSize(count + 1, -1) == 0;
        m_aIdleThreads.RemoveAt(idle, m_aIdleThreads.GetSize() - idle);
    }
    // The worker's first hand-over may come before it has started to wait.
    if (!room || thread->Start(0, 0) != 0)
    {
        m_aAllThreads.RemoveAt(count, 1);
        delete thread;
        return nullptr;
    }
    return thread;
}

CThreadPool::CPoolThr* CThreadPool::PopIdle()
{
    CIdleListLock lock(m_fIdleLocked);
    while (!m_aIdleThreads.IsEmpty())
    {
        const long last = m_aIdleThreads.GetSize() - 1;
        CPoolThr* thread = m_aIdleThreads[last];
        m_aIdleThreads.RemoveAt(last, 1);
        if (thread)
            return thread;
    }
    return nullptr;
}

CThreadPool::CPoolThr* CThreadPool::GetIdle()
{
    const bool fromWorker = CurrentThread() != nullptr;
    for (;;)
    {
        if (CPoolThr* thread = PopIdle())
            return thread;
        long count;
        {
            CListLock lock(m_ListMutex);
            count = m_aAllThreads.GetSize();
            // When this fails the caller runs the job itself rather than
            // wait for a thread that may never come.
            if (count < long(m_nLimit))
                return MakeThread();
        }
        // Waiting is safe only for a caller that is not a worker, and only
        // while there are threads that will become idle.
        if (count == 0 || fromWorker)
            return nullptr;
        WaitForIdle();
    }
}

// Returns once a thread may have become idle. The waiter counts itself before
// it looks at the list, and AppendIdle lists before it looks at the count, so
// either the waiter sees the thread or AppendIdle sees the waiter; and a wake
// that comes before the sleep finds the epoch changed.
void CThreadPool::WaitForIdle()
{
    m_nIdleWaiters.fetch_add(1, std::memory_order_seq_cst);
    const uint32_t epoch = m_nIdleEpoch.load(std::memory_order_seq_cst);
    bool empty;
    {
        CIdleListLock lock(m_fIdleLocked);
        empty = m_aIdleThreads.IsEmpty();
    }
    for (int round = 0; empty && m_nIdleEpoch.load(std::memory_order_seq_cst) == epoch; ++round)
        if (!CThreadWait::Spin(round))
        {
            CThreadWait::Sleep(m_nIdleEpoch, epoch);
            break;
        }
    m_nIdleWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

void CThreadPool::AppendIdle(CPoolThr* thread)
{
    if (!thread)
        return;
    {
        CIdleListLock lock(m_fIdleLocked);
        bool listed = false;
        for (long i = m_aIdleThreads.GetSize() - 1; i >= 0 && !listed; --i)
            listed = m_aIdleThreads[i] == thread;
        // Room for every thread was made when it was created, so this never fails.
        if (!listed)
            (void)m_aIdleThreads.Add(thread);
    }
    m_nIdleEpoch.fetch_add(1, std::memory_order_seq_cst);
    if (m_nIdleWaiters.load(std::memory_order_seq_cst) != 0)
        CThreadWait::Wake(m_nIdleEpoch, 1);
}

void CThreadPool::Sync(CJob* job)
{
    if (!job)
        return;
    // Threads live as long as the pool, so the pointer stays valid even if
    // the job has finished meanwhile.
    if (CPoolThr* thread = job->GetThread())
        thread->WaitUntilFree(job);
}

void CThreadPool::SyncAll()
{
    for (long i = 0;; ++i)
    {
        CPoolThr* thread;
        {
            CListLock lock(m_ListMutex);
            thread = i < m_aAllThreads.GetSize() ? m_aAllThreads[i] : nullptr;
        }
        if (!thread)
            return;
        thread->WaitUntilFree(nullptr);
    }
}

CThreadGroup::SBatch* CThreadPool::TakeSpareBatch()
{
    CIdleListLock lock(m_fSparesLocked);
    CThreadGroup::SBatch* batch = m_pSpareBatches;
    if (batch)
        m_pSpareBatches = *CThreadGroup::SpareLink(batch);
    return batch;
}

void CThreadPool::GiveSpareBatch(CThreadGroup::SBatch* batch)
{
    CIdleListLock lock(m_fSparesLocked);
    *CThreadGroup::SpareLink(batch) = m_pSpareBatches;
    m_pSpareBatches = batch;
}

long CThreadPool::GetThreadCount()
{
    CListLock lock(m_ListMutex);
    return m_aAllThreads.GetSize();
}

long CThreadPool::GetIdleCount()
{
    CIdleListLock lock(m_fIdleLocked);
    return m_aIdleThreads.GetSize();
}
