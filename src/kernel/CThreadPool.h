#pragma once
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "CMutex.h"
#include "CThreadGroup.h"
#include "gCArray.h"
#include "gCBaseObject.h"

// The pool of worker threads that runs the heavy pixel work. Threads are made
// when a job finds none idle, up to the pool's limit, and live until the pool
// is destroyed. A job is handed to one particular idle thread; there is no
// shared queue, so a caller waits only when every thread is busy.
//
// The pool never lets a caller wait for ever: when no thread is idle and none
// can be made (a limit of 0, no memory, the system refuses a thread) or the
// caller is itself a worker, the job runs at once on the caller's thread.
class CThreadPool : public gCBaseObject
{
public:
    class CPoolThr;

    // Enough for the deep call chains of 64-bit code, small enough that a
    // pool at its hard limit stays within a sensible address space.
    static constexpr std::size_t kStackSize = 1024 * 1024;
    static constexpr uint32_t kHardLimit = 10000;

    // A framework thread: Start runs Run() on a new system thread.
    class CThread : public gCBaseObject
    {
    public:
        CThread() = default;
        CThread(const CThread&) = delete;
        CThread& operator=(const CThread&) = delete;
        // The owner ends and joins the thread first; a thread that was never
        // joined is detached so that its resources go back to the system.
        virtual ~CThread();

        virtual void Run() = 0;
        // 0 once the thread runs (a running thread is left as it is), 24 when
        // the system refuses the thread.
        virtual long Start(long detached, long systemScope);
        virtual void Stop() { Cancel(); }
        virtual void Cancel() {}

        // Waits until Run() has returned; nothing for a detached thread, one
        // never started or one joined already.
        void Join();
        bool IsRunning() const { return m_fRunning != 0; }

        static void* RunThread(void* thread);

    protected:
        long m_fRunning = 0;
        bool m_fJoinable = false;
        pthread_t m_Thread{};
    };

    // A unit of work. GetThread() is the pool thread running it, null when
    // it is not running on one.
    class CJob : public gCBaseObject
    {
    public:
        CJob() = default;
        CJob(const CJob&) = delete;
        CJob& operator=(const CJob&) = delete;
        virtual ~CJob() = default;
        virtual void Run(void* data) = 0;

        CPoolThr* GetThread() const { return m_pThread.load(std::memory_order_acquire); }

    private:
        friend class CThreadPool;
        std::atomic<CPoolThr*> m_pThread{nullptr};
    };

    // Calls procedure(data), then lowers the group's count when there is one.
    class CSimpleJob : public CJob
    {
    public:
        using ProcType = void (*)(void*);
        CSimpleJob(ProcType procedure, CThreadGroup* group) : m_pProc(procedure), m_pGroup(group) {}
        void Run(void* data) override;

    private:
        ProcType m_pProc;
        CThreadGroup* m_pGroup;
    };

    // Calls procedure(user, data), then lowers the group's count when there
    // is one.
    class CHandlerJob : public CJob
    {
    public:
        using ProcType = void (*)(void*, void*);
        CHandlerJob(ProcType procedure, void* user, CThreadGroup* group)
            : m_pProc(procedure), m_pUser(user), m_pGroup(group)
        {
        }
        void Run(void* data) override;

    private:
        ProcType m_pProc;
        void* m_pUser;
        CThreadGroup* m_pGroup;
    };

    // A worker of the pool: waits for a job, runs it, offers itself as idle.
    class CPoolThr : public CThread
    {
    public:
        CPoolThr(long number, CThreadPool* pool) : m_nNumber(number), m_pPool(pool) {}
        void Run() override;

        long GetNumber() const { return m_nNumber; }
        CThreadPool* GetPool() const { return m_pPool; }

    private:
        friend class CThreadPool;
        friend struct CThreadGroup::SBatch;

        // Spins a moment, then sleeps, until a job is handed over (true) or
        // the thread is told to stop (false). The spin is long only right
        // after work: a thread woken for a batch whose jobs others took goes
        // back to sleep at once, leaving the processors to those that work.
        bool WaitForJob();
        // Waits until the thread has finished its job, or has moved on from
        // the given one (any job when null).
        void WaitUntilFree(const CJob* job);

        const long m_nNumber;
        CThreadPool* const m_pPool;
        // The hand-over: job, data and mode are written by the handing-out
        // thread before it publishes the job through m_nState, and read by
        // the worker after it has seen it there.
        std::atomic<CJob*> m_pJob{nullptr};
        void* m_pJobData = nullptr;
        long m_nJobMode = 0;
        std::atomic<uint32_t> m_nState{0}; // idle, sleeping, job or stop
        // From the hand-over until the job has finished, so it is set on one
        // thread and cleared on another; 2 while somebody waits for it.
        std::atomic<uint32_t> m_nBusy{0};
        // Whether the last job did any work: false when it served a batch
        // and found every job taken. Only the worker itself uses it.
        bool m_fWorked = true;
    };

    explicit CThreadPool(unsigned long limit);
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;
    // Waits for the running jobs, then ends and joins every worker.
    virtual ~CThreadPool();

    // Hands the job to a thread and returns once it is handed over (or, when
    // no thread can be had, once it has run here). With deleteAfter the job
    // object is deleted after running. 6 for a null job, otherwise 0.
    long Run(CJob* job, void* data, long deleteAfter);

    // The thread for the next job: the one that went idle last (it is the
    // likeliest to be awake still), or a new one while under the limit;
    // waits while the pool is at its limit and every thread is busy. Null
    // when the caller should run the job itself (see the class comment).
    CPoolThr* GetIdle();
    void AppendIdle(CPoolThr* thread);

    // Waits until a job handed over without deleteAfter has finished.
    void Sync(CJob* job);
    // Waits until no thread of the pool is busy.
    void SyncAll();

    uint32_t GetLimit() const { return m_nLimit; }
    // The processors the pool's threads may run on, counted when it was made.
    long GetProcessors() const { return m_nProcessors; }
    long GetThreadCount();
    long GetIdleCount();

    // The processors the calling thread may run on (and the threads it
    // makes, which inherit its affinity), else the system's count of
    // processors online; never below 1.
    static long CalculateProcessorCount();

    // The pool thread the caller runs on, null on any other thread.
    static CPoolThr* CurrentThread();

    // The application's pool, which the application object makes and
    // registers here; null before then (and in tests that set none), when
    // work over it runs on the caller's thread.
    static CThreadPool* GetApplicationPool() { return m_pApplicationPool; }
    static void SetApplicationPool(CThreadPool* pool) { m_pApplicationPool = pool; }

private:
    friend class CThreadGroup;
    friend struct CThreadGroup::SBatch;

    // What the worker does with a job object once it has run it.
    enum EJobMode : long
    {
        eKeepJob,    // the owner syncs and reuses it
        eDeleteJob,  // deleted by the worker
        eGroupJob,   // owned by a thread group, which may be gone once the
                     // job has lowered its count: never touched after Run
    };

    void Hand(CJob* job, void* data, EJobMode mode);
    // Hands the job to an idle thread, or a new one while under the limit;
    // false, with nothing done, when there is none. Never waits.
    bool TryHand(CJob* job, void* data, EJobMode mode);
    void HandTo(CPoolThr* thread, CJob* job, void* data, EJobMode mode);
    // A thread group's batch record from the spares, or null; and back.
    CThreadGroup::SBatch* TakeSpareBatch();
    void GiveSpareBatch(CThreadGroup::SBatch* batch);

    CPoolThr* MakeThread();
    CPoolThr* PopIdle();
    void WaitForIdle();

    const uint32_t m_nLimit;
    const long m_nProcessors;
    gCArray<CPoolThr*> m_aAllThreads;  // every thread made, in order; owned
    gCArray<CPoolThr*> m_aIdleThreads; // waiting for a job, latest last
    CMutex m_ListMutex;                // all threads and making threads
    // Guards the idle list. Held for a few instructions at a time by every
    // hand-over and every finished job, so a spin lock: a sleeping mutex
    // would cost a system call whenever two of them meet.
    std::atomic<bool> m_fIdleLocked{false};
    // Counts threads going idle, so that a caller waiting for one (the pool
    // at its limit) can sleep on it; woken only when somebody waits.
    std::atomic<uint32_t> m_nIdleEpoch{0};
    std::atomic<uint32_t> m_nIdleWaiters{0};
    // Batch records of finished thread groups, kept so that the next group
    // needs no memory; freed with the pool. Guarded by a spin lock, as the
    // idle list is: taken once per batch for a few instructions.
    CThreadGroup::SBatch* m_pSpareBatches = nullptr;
    std::atomic<bool> m_fSparesLocked{false};
    static inline constinit CThreadPool* m_pApplicationPool = nullptr;
};
