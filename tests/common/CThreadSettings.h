#pragma once
#include "CAppBase.h"

// Sets the application's multithreading switch and processor count while the
// guard lives and puts back what was there before, so that a test sees a
// known state and leaves none behind.
class CThreadSettings
{
public:
    explicit CThreadSettings(long multiThreadEnabled, long processorCount = CAppBase::m_nProcessorCount)
        : m_fSavedEnabled(CAppBase::m_fMultiThreadEnabled), m_nSavedProcessors(CAppBase::m_nProcessorCount)
    {
        CAppBase::m_fMultiThreadEnabled = multiThreadEnabled;
        CAppBase::m_nProcessorCount = processorCount;
    }
    ~CThreadSettings()
    {
        CAppBase::m_fMultiThreadEnabled = m_fSavedEnabled;
        CAppBase::m_nProcessorCount = m_nSavedProcessors;
    }
    CThreadSettings(const CThreadSettings&) = delete;
    CThreadSettings& operator=(const CThreadSettings&) = delete;

private:
    long m_fSavedEnabled;
    long m_nSavedProcessors;
};
