#pragma once
// The application's thread pool, with a chosen processor count (0: all of
// them), for as long as a benchmark runs; the previous count comes back after.
#include "CAppBase.h"
#include "CThreadPool.h"

class CBenchPool
{
public:
    explicit CBenchPool(long processors)
        : m_nSavedProcessors(CAppBase::m_nProcessorCount), m_fSavedEnabled(CAppBase::m_fMultiThreadEnabled),
          m_Pool(64)
    {
        CAppBase::m_nProcessorCount = processors > 0 ? processors : CThreadPool::CalculateProcessorCount();
        CAppBase::m_fMultiThreadEnabled = 1;
        CThreadPool::SetApplicationPool(&m_Pool);
    }
    ~CBenchPool()
    {
        CThreadPool::SetApplicationPool(nullptr);
        CAppBase::m_nProcessorCount = m_nSavedProcessors;
        CAppBase::m_fMultiThreadEnabled = m_fSavedEnabled;
    }
    CBenchPool(const CBenchPool&) = delete;
    CBenchPool& operator=(const CBenchPool&) = delete;

    CThreadPool* Pool() { return &m_Pool; }
    long Processors() const { return CAppBase::m_nProcessorCount; }

private:
    long m_nSavedProcessors;
    long m_fSavedEnabled;
    CThreadPool m_Pool;
};
