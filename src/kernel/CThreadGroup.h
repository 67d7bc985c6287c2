#pragma once
#include <atomic>
#include <cstdint>

class CThreadPool;

// Fork and join over a thread pool: start every job of a batch with RunThread,
// then call WaitForThreads once; it returns when each job has run its
// procedure, and what the jobs wrote is then visible to the caller. A group
// serves one batch and is a local object of the function running the batch.
//
// The jobs run at once on the caller's thread, and RunThread returns after
// the procedure, when there is no pool, when the application's multithreading
// switch is off, and when the caller is itself a pool worker (waiting for the
// pool from inside it could take every thread and never end).
class CThreadGroup
{
public:
    explicit CThreadGroup(CThreadPool* pool) : m_pPool(pool) {}
    CThreadGroup(const CThreadGroup&) = delete;
    CThreadGroup& operator=(const CThreadGroup&) = delete;
    // Waits for jobs still running (an owner that left early must not leave
    // them a group that is gone), then frees the job objects.
    ~CThreadGroup();

    // 0, or 5 when the job cannot be made (the procedure has then not run).
    long RunThread(void (*procedure)(void*), void* data);
    long RunThread(void (*procedure)(void*, void*), void* user, void* data);

    void AddCount();
    void RemoveCount();
    void WaitForThreads();

    CThreadPool* GetPool() const { return m_pPool; }

private:
    struct SJobBlock;

    bool RunsInline() const;
    // Room for one job object, from the group's blocks; null without memory.
    void* TakeJobRoom();

    CThreadPool* m_pPool;
    // The count of jobs not yet finished, plus one for the caller, in the low
    // bits; the top bit is set while the caller sleeps in WaitForThreads, so
    // that only the job that ends the batch makes the system call to wake it.
    std::atomic<uint32_t> m_nCount{1};
    // The batch's job objects, made through the memory procedures a block at
    // a time and freed with the group: the group outlives its jobs.
    SJobBlock* m_pBlocks = nullptr;
};
