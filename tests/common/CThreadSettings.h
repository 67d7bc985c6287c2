#pragma once
#include "CAppBase.h"
#include "CWorkSplit.h"

// Sets the application's multithreading switch and processor count while the
// guard lives and puts back what was there before, so that a test sees a
// known state and leaves none behind. Work of any size is split meanwhile,
// so that the small fixtures of the tests reach the workers too.
class CThreadSettings
{
public:
    explicit CThreadSettings(long multiThreadEnabled, long processorCount = CAppBase::m_nProcessorCount)
        : m_fSavedEnabled(CAppBase::m_fMultiThreadEnabled), m_nSavedProcessors(CAppBase::m_nProcessorCount),
          m_nSavedLeastCells(CWorkSplit::m_nLeastCells)
    {
        CWorkSplit::m_nLeastCells = 0;
        CAppBase::m_fMultiThreadEnabled = multiThreadEnabled;
        CAppBase::m_nProcessorCount = processorCount;
    }
    ~CThreadSettings()
    {
        CAppBase::m_fMultiThreadEnabled = m_fSavedEnabled;
        CAppBase::m_nProcessorCount = m_nSavedProcessors;
        CWorkSplit::m_nLeastCells = m_nSavedLeastCells;
    }
    CThreadSettings(const CThreadSettings&) = delete;
    CThreadSettings& operator=(const CThreadSettings&) = delete;

private:
    long m_fSavedEnabled;
    long m_nSavedProcessors;
    int64_t m_nSavedLeastCells;
};
