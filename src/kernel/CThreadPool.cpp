#include "CThreadPool.h"

#include <unistd.h>

#include "CThreadGroup.h"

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
    if (m_pProc)
        m_pProc(data);
    // The group may be gone as soon as its count is lowered.
    if (m_pGroup)
        m_pGroup->RemoveCount();
}

void CThreadPool::CHandlerJob::Run(void* data)
{
    if (m_pProc)
        m_pProc(m_pUser, data);
    if (m_pGroup)
        m_pGroup->RemoveCount();
}

// ---------------------------------------------------------------------------
// CPoolThr

void CThreadPool::CPoolThr::Run()
{
    tCurrentThread = this;
    m_JobMutex.Lock();
    for (;;)
    {
        while (!m_pJob && !m_fStop)
            m_JobCondition.Wait(m_JobMutex);
        if (m_fStop)
            break;
        CJob* job = m_pJob;
        void* data = m_pJobData;
        const long deleteJob = m_fDeleteJob;
        // No lock is held while the job runs: it may hand out jobs itself.
        m_JobMutex.Unlock();
        job->Run(data);
        job->m_pThread.store(nullptr, std::memory_order_release);
        if (deleteJob)
            delete job;
        m_JobMutex.Lock();
        m_pJob = nullptr;
        m_pJobData = nullptr;
        m_fDeleteJob = 0;
        m_fBusy = 0;
        m_BusyCondition.Broadcast();
        m_JobMutex.Unlock();
        m_pPool->AppendIdle(this);
        m_JobMutex.Lock();
    }
    m_JobMutex.Unlock();
    tCurrentThread = nullptr;
}

// ---------------------------------------------------------------------------
// CThreadPool

CThreadPool::CThreadPool(unsigned long limit)
    : m_nLimit(limit < kHardLimit ? uint32_t(limit) : kHardLimit),
      m_nProcessorCount(CalculateProcessorCount())
{
}

CThreadPool::~CThreadPool()
{
    SyncAll();
    // Nobody else uses the pool now, and only GetIdle changes the array of
    // all threads, so it is read without the list mutex (which the workers
    // need on their way out).
    const long count = m_aAllThreads.GetSize();
    for (long i = 0; i < count; ++i)
    {
        CPoolThr* thread = m_aAllThreads[i];
        thread->m_JobMutex.Lock();
        thread->m_fStop = 1;
        thread->m_pJob = nullptr;
        thread->m_pJobData = nullptr;
        thread->m_fDeleteJob = 0;
        thread->m_JobCondition.Signal();
        thread->m_JobMutex.Unlock();
    }
    for (long i = 0; i < count; ++i)
    {
        CPoolThr* thread = m_aAllThreads[i];
        thread->Join();
        delete thread;
    }
    m_aAllThreads.RemoveAll();
    m_aIdleThreads.RemoveAll();
}

long CThreadPool::CalculateProcessorCount()
{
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
    CPoolThr* thread = GetIdle();
    if (!thread)
    {
        job->Run(data);
        if (deleteAfter)
            delete job;
        return 0;
    }
    thread->m_JobMutex.Lock();
    thread->m_fBusy = 1;
    thread->m_pJob = job;
    thread->m_pJobData = data;
    thread->m_fDeleteJob = deleteAfter;
    // Set before the worker can see the job, so that its clearing comes last.
    job->m_pThread.store(thread, std::memory_order_release);
    thread->m_JobMutex.Unlock();
    // Signalled after the unlock, so that the woken worker does not at once
    // block on the mutex we still hold. Threads live as long as the pool.
    thread->m_JobCondition.Signal();
    return 0;
}

// Called with the wait and list mutexes held. A new thread is not put on the
// idle list: its first job follows at once.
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
    const long idle = m_aIdleThreads.GetSize();
    if (m_aIdleThreads.SetSize(count + 1, -1) != 0 || thread->Start(0, 0) != 0)
    {
        m_aIdleThreads.RemoveAt(idle, m_aIdleThreads.GetSize() - idle);
        m_aAllThreads.RemoveAt(count, 1);
        delete thread;
        return nullptr;
    }
    m_aIdleThreads.RemoveAt(idle, m_aIdleThreads.GetSize() - idle);
    return thread;
}

CThreadPool::CPoolThr* CThreadPool::GetIdle()
{
    const bool fromWorker = CurrentThread() != nullptr;
    m_WaitMutex.Lock();
    for (;;)
    {
        m_ListMutex.Lock();
        while (!m_aIdleThreads.IsEmpty())
        {
            CPoolThr* thread = m_aIdleThreads[0];
            m_aIdleThreads.RemoveAt(0, 1);
            if (thread)
            {
                m_ListMutex.Unlock();
                m_WaitMutex.Unlock();
                return thread;
            }
        }
        const long count = m_aAllThreads.GetSize();
        if (count < long(m_nLimit))
        {
            // When this fails the caller runs the job itself rather than
            // wait for a thread that may never come.
            CPoolThr* thread = MakeThread();
            m_ListMutex.Unlock();
            m_WaitMutex.Unlock();
            return thread;
        }
        m_ListMutex.Unlock();
        // Waiting is safe only for a caller that is not a worker, and only
        // while there are threads that will become idle.
        if (count == 0 || fromWorker)
        {
            m_WaitMutex.Unlock();
            return nullptr;
        }
        // AppendIdle broadcasts under the wait mutex, which we hold from the
        // test above until the wait begins: no wakeup is lost.
        m_IdleCondition.Wait(m_WaitMutex);
    }
}

void CThreadPool::AppendIdle(CPoolThr* thread)
{
    if (!thread)
        return;
    m_ListMutex.Lock();
    bool listed = false;
    for (long i = 0; i < m_aIdleThreads.GetSize() && !listed; ++i)
        listed = m_aIdleThreads[i] == thread;
    // Room for every thread was made when it was created, so this never fails.
    if (!listed)
        (void)m_aIdleThreads.Add(thread);
    m_ListMutex.Unlock();
    m_WaitMutex.Lock();
    m_IdleCondition.Broadcast();
    m_WaitMutex.Unlock();
}

void CThreadPool::Sync(CJob* job)
{
    if (!job)
        return;
    CPoolThr* thread = job->GetThread();
    if (!thread)
        return;
    // Threads live as long as the pool, so the pointer stays valid even if
    // the job has finished meanwhile.
    thread->m_JobMutex.Lock();
    while (thread->m_fBusy && thread->m_pJob == job)
        thread->m_BusyCondition.Wait(thread->m_JobMutex);
    thread->m_JobMutex.Unlock();
}

void CThreadPool::SyncAll()
{
    m_ListMutex.Lock();
    const long count = m_aAllThreads.GetSize();
    m_ListMutex.Unlock();
    for (long i = 0; i < count; ++i)
    {
        m_ListMutex.Lock();
        CPoolThr* thread = m_aAllThreads[i];
        m_ListMutex.Unlock();
        thread->m_JobMutex.Lock();
        while (thread->m_fBusy)
            thread->m_BusyCondition.Wait(thread->m_JobMutex);
        thread->m_JobMutex.Unlock();
    }
}

long CThreadPool::GetThreadCount()
{
    m_ListMutex.Lock();
    const long count = m_aAllThreads.GetSize();
    m_ListMutex.Unlock();
    return count;
}

long CThreadPool::GetIdleCount()
{
    m_ListMutex.Lock();
    const long count = m_aIdleThreads.GetSize();
    m_ListMutex.Unlock();
    return count;
}
