#pragma once
#include <atomic>
#include <cstdint>

class CThreadPool;

// Fork and join over a thread pool: start every job of a batch with RunThread,
// then call WaitForThreads once; it returns when each job has run its
// procedure, and what the jobs wrote is then visible to the caller. A group
// serves one batch, is a local object of the function running the batch, and
// only its owner starts jobs through it.
//
// The jobs run at once on the caller's thread, and RunThread returns after
// the procedure, when there is no pool, when the application's multithreading
// switch is off, and when the caller is itself a pool worker (waiting for the
// pool from inside it could take every thread and never end).
//
// Otherwise the jobs go on the batch's queue, in the order started, and pool
// threads take them from it: a thread that finishes one job takes the next
// instead of going back to the pool, so that a batch of many small jobs costs
// a few hand-overs rather than one each. A job that finds no thread looking
// for work brings one in, as long as the pool has a thread to give, so jobs
// that wait (for a lock, for the disc) still run side by side.
class CThreadGroup
{
public:
    explicit CThreadGroup(CThreadPool* pool) : m_pPool(pool) {}
    CThreadGroup(const CThreadGroup&) = delete;
    CThreadGroup& operator=(const CThreadGroup&) = delete;
    // Waits for jobs still running (an owner that left early must not leave
    // them a group that is gone).
    ~CThreadGroup();

    // 0, or 5 when the job cannot be made (the procedure has then not run).
    long RunThread(void (*procedure)(void*), void* data);
    long RunThread(void (*procedure)(void*, void*), void* user, void* data);

    void AddCount();
    void RemoveCount();
    void WaitForThreads();
    // WaitForThreads, after the caller has run itself every job that no
    // thread has taken yet. For a batch whose jobs take shares of one piece
    // of work in turn until none is left, any thread running any job: a job
    // that starts late finds nothing to do, and the caller would otherwise
    // wait for a thread to wake only to learn that. The jobs then run on
    // the caller's thread, which is not a pool thread.
    void RunLeftAndWait();

    CThreadPool* GetPool() const { return m_pPool; }

private:
    friend class CThreadPool;
    struct SBatch;

    bool RunsInline() const;
    void LetGoOfBatch();
    // True when it woke the caller sleeping in WaitForThreads.
    bool RemoveCount(uint32_t jobs);
    long Post(void (*simple)(void*), void (*handler)(void*, void*), void* user, void* data);
    // The pool's list of spare batch records, and their end.
    static SBatch** SpareLink(SBatch* batch);
    static void FreeBatch(SBatch* batch);

    CThreadPool* m_pPool;
    // The count of jobs not yet finished, plus one for the caller, in the low
    // bits; the top bit is set while the caller sleeps in WaitForThreads, so
    // that only the job that ends the batch makes the system call to wake it.
    std::atomic<uint32_t> m_nCount{1};
    // The queue and the threads serving it, taken from the pool's spares at
    // the first job; threads still holding it after the batch give it back.
    SBatch* m_pBatch = nullptr;
    // Raised on the count ahead of the jobs posted and not yet used.
    uint32_t m_nUnused = 0;
};
