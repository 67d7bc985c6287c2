#pragma once
#include "CCondition.h"
#include "CMutex.h"

class CThreadPool;

// Fork and join over a thread pool: start every job of a batch with RunThread,
// then call WaitForThreads once; it returns when each job has run its
// procedure, and what the jobs wrote is then visible to the caller. A group
// serves one batch and is a local object of the function running the batch.
//
// The jobs run at once on the caller's thread, and RunThread returns after
// the procedure, when there is no pool, when the pool's multithreading is
// off, and when the caller is itself a pool worker (waiting for the pool from
// inside it could take every thread and never end).
class CThreadGroup
{
public:
    explicit CThreadGroup(CThreadPool* pool) : m_pPool(pool) {}
    CThreadGroup(const CThreadGroup&) = delete;
    CThreadGroup& operator=(const CThreadGroup&) = delete;

    // 0, or 5 when the job cannot be made (the procedure has then not run).
    long RunThread(void (*procedure)(void*), void* data);
    long RunThread(void (*procedure)(void*, void*), void* user, void* data);

    void AddCount();
    void RemoveCount();
    void WaitForThreads();

    CThreadPool* GetPool() const { return m_pPool; }

private:
    CThreadPool* m_pPool;
    long m_nCount = 1; // jobs not yet finished, plus one for the caller
    CMutex m_CountMutex;
    CCondition m_DoneCondition;
};
