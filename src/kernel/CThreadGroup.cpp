#include "CThreadGroup.h"

#include "CThreadPool.h"

namespace
{
bool RunsInline(CThreadPool* pool)
{
    return !pool || !pool->IsMultiThreadEnabled() || CThreadPool::CurrentThread() != nullptr;
}
}

long CThreadGroup::RunThread(void (*procedure)(void*), void* data)
{
    if (RunsInline(m_pPool))
    {
        if (procedure)
            procedure(data);
        return 0;
    }
    CThreadPool::CJob* job = new CThreadPool::CSimpleJob(procedure, this);
    if (!job)
        return 5;
    AddCount();
    m_pPool->Run(job, data, 1);
    return 0;
}

long CThreadGroup::RunThread(void (*procedure)(void*, void*), void* user, void* data)
{
    if (RunsInline(m_pPool))
    {
        if (procedure)
            procedure(user, data);
        return 0;
    }
    CThreadPool::CJob* job = new CThreadPool::CHandlerJob(procedure, user, this);
    if (!job)
        return 5;
    AddCount();
    m_pPool->Run(job, data, 1);
    return 0;
}

void CThreadGroup::AddCount()
{
    m_CountMutex.Lock();
    ++m_nCount;
    m_CountMutex.Unlock();
}

void CThreadGroup::RemoveCount()
{
    // The broadcast happens under the count mutex: the waiter cannot return,
    // and its owner destroy the group, before this call is done with it.
    m_CountMutex.Lock();
    if (--m_nCount == 0)
        m_DoneCondition.Broadcast();
    m_CountMutex.Unlock();
}

void CThreadGroup::WaitForThreads()
{
    m_CountMutex.Lock();
    if (m_nCount > 0)
        --m_nCount;
    while (m_nCount > 0)
        m_DoneCondition.Wait(m_CountMutex);
    m_CountMutex.Unlock();
}
