#pragma once
#include "CThreadPool.h"
#include "CThreadSettings.h"

// The application's pool for one test, with a chosen processor count and
// multithreading switch; none again afterwards.
class CPoolForTest
{
public:
    explicit CPoolForTest(long processors, long multiThreadEnabled = 1)
        : m_Settings(multiThreadEnabled, processors), m_Pool(20)
    {
        CThreadPool::SetApplicationPool(&m_Pool);
    }
    ~CPoolForTest() { CThreadPool::SetApplicationPool(nullptr); }
    CPoolForTest(const CPoolForTest&) = delete;
    CPoolForTest& operator=(const CPoolForTest&) = delete;
    CThreadPool& Pool() { return m_Pool; }

private:
    CThreadSettings m_Settings;
    CThreadPool m_Pool;
};
